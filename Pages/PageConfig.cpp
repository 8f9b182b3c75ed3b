/*
 * Builds the configuration pages: a base class lays out group boxes in vertical columns of one
 * page grid, and the basic and strategies pages fill those columns with groups of controls made by
 * object name. Each control gets the configuration engine's name so that Wire, called last in each
 * page constructor, can bind the events to them; after that the base forwards every page lifecycle
 * call to the engine's wrapper. Groups put in FColoured get a background colour and a matching
 * disabled-text colour. The basic page also builds the installation group, with catalogue combos
 * whose toggle buttons show pictures and an RPM-source notebook whose label column follows the
 * group's. Both pages set the settings bar's read, write and standard actions when a logic is
 * given.
 */
#include "Pages/PageConfig.h"

#include "Application/core/Custom.h"
#include "Application/core/Logic.h"
#include "Application/ui/EventEngineQt.h"
#include "Pages/EngineConfiguration.h"
#include "Model/UserWrite.h"
#include "Services/Translation.h"
#include "Tesk/TeskModule.h"
#include "Tesk/TeskUIState.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/core/Colors.h"
#include "Widgets/Indicators.h"
#include "ui/FormPicture.h"
#include "Widgets/QtText.h"
#include "Services/TranslationMark.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QSpacerItem>
#include <QAbstractButton>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string_view>

namespace tesk {

namespace {

// Background colours paired with groups in FColoured by the page constructors and painted by
// UpdateControlColors.
const QColor kAmber(240, 192, 15);
const QColor kSilver(192, 192, 192);

// Makes a control from its engine name. A plain-binding row wins. Otherwise a few names get fixed
// item lists or the camshaft divider edit, names starting with "Btn" become push buttons, and
// every other name becomes an empty combo box. The object name is set on every widget made below
// this line.
QWidget* CreateControl(const char* name, QWidget* parent) {
    if (const TPlainBinding* row = FindPlainBinding(name)) return CreatePlainControl(*row, parent);
    const std::string n = name;
    // Each item goes through Tr, so the cylinder counts "1" to "8" are looked up for translation
    // too.
    auto combo = [&](std::initializer_list<const char*> items) {
        auto* cb = new QComboBox(parent);
        for (const char* item : items) cb->addItem(Tr(item));
        return cb;
    };
    QWidget* w = nullptr;
    // Names are compared exactly, so a name that differs only in case falls through to the plain
    // combo box at the end.
    if (n == "CmBConfFuelType") w = combo({N_("LPG"), N_("CNG")});
    else if (n == "CmBConfCylindersCount") w = combo({"1", "2", "3", "4", "5", "6", "8"});
    else if (n == "CmBConfRpmSource")
        w = combo({N_("Wire not connected"), N_("RPM signal"), N_("Signal \"engine running\""), N_("Camshaft sensor")});
    else if (n == "YedRpmCamshaftDividerVal")
        w = CreateCamshaftDividerEdit(parent);
    else if (n.rfind("Btn", 0) == 0) {
        w = new QPushButton(parent);
    } else {
        w = new QComboBox(parent);
    }
    w->setObjectName(name);
    return w;
}

// The status indicator beside a strategy's control: whether the controller applies it now.
const char* IndicatorBeside(std::string_view control) {
    // Each strategy control maps to the name of its lamp. A control not in the table gets null,
    // and BuildGroup then adds no lamp to that row.
    static constexpr std::pair<std::string_view, const char*> kBeside[] = {
        {"CmBConfAutoRetRpmMin", "StILowRPMModeActive"},
        {"CmBConfAutoRetRpmMax", "StIHighRPMModeActive"},
        {"CmBConfAutoRetTbMax", "StIRealAutoRetTbMaxActive"},
        {"CmBConfAutoRetLoadTbMax", "StIHighLoadPetrolActive"},
        {"CmBConfAutoRetLoadEngineMax", "StIRealHighEngineLoadActive"},
        {"CmBConfAutoRetPcolMin", "StILowPcolActive"},
        {"CmBConfAutoRetTgasMin", "StILowTgasAndHighLoadPetrolActive"},
        {"CmBConfAutoRetTredMin", "StILowTredAndHighLoadPetrolActive"},
        {"CmBConfAutoRetLongCutOffTime", "StILongCutOffActive"},
        {"TrBConfAccelerationCorrect", "StIAccelerationCorrActive"},
        {"CmBConfPetrolAddRpmMin", "StIAddingPetrolOnGasActive"},
        {"CmBConfCutOffPressLettingOff", "StIPressLettingOffActive"},
        {"CmBConfCutOffEnrichTb", "StIPreinjectionsDuringCutOffForLowRpmActive"},
        {"TrBConfInjectionSystemCorr", "StIIgnitionTypeCorrActive"},
    };
    for (const auto& [c, indicator] : kBeside)
        if (c == control) return indicator;
    return nullptr;
}

// The label before a control; the cut-off labels carry the engine's names (their hints show the
// advanced cut-off values).
QString CaptionLabelName(std::string_view control) {
    // Two cut-off controls keep the engine's own label names. Every other control gets "Lbl_" plus
    // its name, e.g. "CmBConfAutoRetRpmMin" gives "Lbl_CmBConfAutoRetRpmMin". The view is passed
    // with its size because it need not end in a null character.
    if (control == "CmBConfCutOffPressLettingOff") return "LblConfCutOffPressLettingOff";
    if (control == "CmBConfCutOffEnrichTb") return "LblConfCutOffEnrichTb";
    return QString("Lbl_%1").arg(QString::fromUtf8(control.data(), static_cast<qsizetype>(control.size())));
}

// A track bar between its "-" and "+" buttons, on a panel of its own (the filtration's panel is
// gated by release as a whole).
QWidget* StepPanel(QWidget* trackBar, const char* stem, QWidget* parent) {
    // The panel is named "Pnl" plus the bar's name, e.g. "TrBConfAccelerationCorrect" gives
    // "PnlTrBConfAccelerationCorrect". The filter bar "TbSignalFilterVal" is the one exception and
    // gives "PnlTbSignalFiltration".
    auto* panel = new QWidget(parent);
    panel->setObjectName(trackBar->objectName() == "TbSignalFilterVal" ? QString("PnlTbSignalFiltration")
                                                                       : "Pnl" + trackBar->objectName());
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // The loop adds the "-" button (stem + "Less"), then the bar with stretch 1, then the "+"
    // button (stem + "More"). The bar gets all the width left over by the two 20-pixel buttons.
    for (const auto& [suffix, caption] : {std::pair{"Less", "-"}, std::pair{"More", "+"}}) {
        auto* button = new QPushButton(panel);
        button->setObjectName(QString("%1%2").arg(stem, suffix));
        button->setText(caption);
        button->setFixedWidth(20);
        button->setMaximumHeight(20);
        row->addWidget(button);
        if (*caption == '-') row->addWidget(trackBar, 1);
    }
    return panel;
}

// Keeps the label columns of the given grids as wide as the first column of a group's grid, each
// time the group is laid out, so controls placed apart line up with the group's own.
class TColumnAligner : public QObject {
public:
    // Parented to the group, so it is deleted with it. It does nothing until the caller installs
    // it as the group's event filter.
    TColumnAligner(QWidget* group, QGridLayout* grid, std::vector<QGridLayout*> followers)
        : QObject(group), FGrid(grid), FFollowers(std::move(followers)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Both a resize and a layout request can change the width of the group's label column, so
        // either one triggers a new read.
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) {
            const int width = FGrid->cellRect(0, 0).width();
            // Before the first layout the cell is zero wide. Skipping that case keeps the
            // followers from being held at zero. A follower is written only when its width differs
            // from the new one.
            if (width > 0)
                for (QGridLayout* g : FFollowers)
                    if (g->columnMinimumWidth(0) != width) g->setColumnMinimumWidth(0, width);
        }
        // The event is never consumed, so the group still lays itself out as usual.
        return QObject::eventFilter(watched, event);
    }

private:
    QGridLayout* FGrid;
    std::vector<QGridLayout*> FFollowers;
};

// A caption that takes a second line rather than widening its group. The page's notebook does
// not lay out height for width, so the label asks for the height its lines need at its width.
class TWrapLabel : public QLabel {
public:
    // Word wrap alone would make the label report height-for-width. Turning that policy off keeps
    // the layout from asking for it.
    TWrapLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
        setWordWrap(true);
        // A notebook page asking every label's height for width would take its tallest page's.
        QSizePolicy policy = sizePolicy();
        policy.setHeightForWidth(false);
        setSizePolicy(policy);
    }
    // Once the label has a width, the minimum height becomes the height its wrapped lines need at
    // that width. Before the first resize the width is 0 and Qt's own hint is used.
    QSize minimumSizeHint() const override {
        QSize size = QLabel::minimumSizeHint();
        if (width() > 0) size.setHeight(std::max(size.height(), heightForWidth(width())));
        return size;
    }
    // On one line where there is room.
    QSize sizeHint() const override {
        // Flags 0 measure the text without wrapping, so the preferred width is the one-line width
        // plus margins. The height is never less than the wrapped minimum.
        const QMargins m = contentsMargins();
        const QSize line = fontMetrics().size(0, text()) + QSize(m.left() + m.right() + 2 * margin(), m.top() + m.bottom() + 2 * margin());
        return {line.width(), std::max(line.height(), minimumSizeHint().height())};
    }

protected:
    // Only a change of width alters the wrapped height. updateGeometry makes the layout read
    // minimumSizeHint again at the new width.
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        if (event->size().width() != event->oldSize().width()) updateGeometry();
    }
};

// A check box's caption that may break into lines; a click on it is a click on the box.
class TClickLabel : public TWrapLabel {
public:
    // The label acts as the box's buddy. The filter on the box lets the label follow the box's
    // enabled state.
    TClickLabel(const QString& text, QAbstractButton* box, QWidget* parent) : TWrapLabel(text, parent), FBox(box) {
        setBuddy(box);
        // Greyed with its box.
        box->installEventFilter(this);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The label reacts only to a left-button release inside itself while the box is enabled.
        // click() toggles the box and emits its signals as a direct click would.
        if (event->button() == Qt::LeftButton && FBox->isEnabled() && rect().contains(event->position().toPoint())) FBox->click();
        TWrapLabel::mouseReleaseEvent(event);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The label copies the box's state on each EnabledChange of the box. It does not copy the
        // state at construction.
        if (watched == FBox && event->type() == QEvent::EnabledChange) setEnabled(FBox->isEnabled());
        return TWrapLabel::eventFilter(watched, event);
    }

private:
    QAbstractButton* FBox;
};

// A flag of the UI state as the user would set it (a bit view writes its flag word).
void SetFlag(TUIStateTesk& ui, const char* name, bool value) {
    // A name that is missing, or that is not a bool variable, makes dynamic_cast give null, and
    // nothing is written.
    if (auto* flag = dynamic_cast<TBoolVariable*>(ui.FindVariable(name))) UserSetEnabled(*flag, value);
}
// Any nonzero value read for the name counts as set.
bool Flag(TUIStateTesk& ui, const char* name) { return UserReadInt(ui, name) != 0; }

} // namespace

TPageConfigBase::TPageConfigBase(const QString& name, TLogic* logic, TEventEngine& events, QWidget* parent)
    : TBasePage(name, true, parent), FLogic(logic), FEvents(events) {
    // The page grid holds one vertical column layout per grid column in row 0; AddToColumn fills
    // it.
    FGrid = new QGridLayout(PnlPage());
    FGrid->setContentsMargins(6, 6, 6, 6);
    FGrid->setSpacing(6);
}

// Builds the group on the page panel, then stacks it at the bottom of the given column.
QGroupBox* TPageConfigBase::AddGroup(const char* name, const char* caption, const std::vector<TRow>& rows, int column) {
    QGroupBox* group = BuildGroup(name, caption, rows, PnlPage());
    AddToColumn(group, column);
    return group;
}

// Each group grid uses column 0 for captions, column 1 for controls and column 2 for status lamps.
// Check boxes, buttons, captionless rows and the two special controls below span columns 0 and 1.
QGroupBox* TPageConfigBase::BuildGroup(const char* name, const char* caption, const std::vector<TRow>& rows, QWidget* parent) {
    auto* group = new QGroupBox(Tr(caption), parent);
    group->setObjectName(name);
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(3);
    int r = 0;
    for (const TRow& row : rows) {
        // The hot-start option takes a single row: the check box in column 0, then the temperature
        // combo "CmBConfHotEngineStartOnGas" and its unit in column 1.
        if (std::string_view(row.control) == "ChBConfHotEngineStartOnGas") {
            // The hot start temperature and its unit sit beside the option and show only with it.
            auto* check = static_cast<QCheckBox*>(CreateControl(row.control, group));
            check->setText(Tr(row.caption));
            auto* temperature = new QHBoxLayout;
            temperature->addWidget(CreateControl("CmBConfHotEngineStartOnGas", group), 1);
            // The unit text is set as is, without Tr.
            auto* unit = new QLabel("[C.deg]", group);
            unit->setObjectName("LblOptionHotEngineStartonGasUnit");
            temperature->addWidget(unit);
            grid->addWidget(check, r, 0);
            grid->addLayout(temperature, r, 1);
            ++r;
            continue;
        }
        if (std::string_view(row.control) == "CmBConfInjectorsHeatingTemp") {
            // Its choices are long sentences: the list takes the group's whole width under its caption.
            auto* label = new TWrapLabel(Tr(row.caption), group);
            label->setObjectName(CaptionLabelName(row.control));
            // The heating temperature uses two rows, the caption first and the list under it, so r
            // advances twice here.
            grid->addWidget(label, r++, 0, 1, 2);
            grid->addWidget(CreateControl(row.control, group), r++, 0, 1, 2);
            continue;
        }
        QWidget* control = CreateControl(row.control, group);
        // A track bar with step buttons is replaced by its panel. The casts below then see a plain
        // widget, and the bar gets a caption label like a combo box.
        if (const char* stem = TrackBarStepButtons(row.control)) control = StepPanel(control, stem, group);
        if (auto* check = qobject_cast<QCheckBox*>(control)) check->setText(Tr(row.caption));
        else if (auto* button = qobject_cast<QPushButton*>(control)) button->setText(Tr(row.caption));
        // A separate caption label is used only for a non-empty caption on a control that cannot
        // show its own text. Rows with an empty caption, e.g. "CmBConfAutoRetTgasLoadType", span
        // both columns directly under the row above.
        if (*row.caption && !qobject_cast<QCheckBox*>(control) && !qobject_cast<QPushButton*>(control)) {
            auto* label = new TWrapLabel(Tr(row.caption), group);
            label->setObjectName(CaptionLabelName(row.control));
            grid->addWidget(label, r, 0);
            grid->addWidget(control, r, 1);
        } else {
            grid->addWidget(control, r, 0, 1, 2);
        }
        // The lamp sits in column 2 of the same row as its control and shows "-" until its state
        // is set.
        if (const char* name = IndicatorBeside(row.control)) {
            auto* lamp = new TRoundIndicator(group);
            lamp->setObjectName(name);
            lamp->setFixedSize(20, 20);
            lamp->SetCaption("-");
            grid->addWidget(lamp, r, 2);
        }
        ++r;
    }
    // The stretch row after the last one keeps the rows packed at the top when the group is taller
    // than its contents.
    grid->setRowStretch(r, 1);
    return group;
}

void TPageConfigBase::SetColumnStretch(int column, int stretch) { FGrid->setColumnStretch(column, stretch); }
// This is the column's vertical layout once AddToColumn has filled the column, and null for a
// column that holds no group yet.
QLayoutItem* TPageConfigBase::FGridItem(int column) const { return FGrid->itemAtPosition(0, column); }

void TPageConfigBase::AddToColumn(QGroupBox* group, int column) {
    // A column's layout is made on its first group; later groups in that column are stacked under
    // it.
    auto* col = qobject_cast<QVBoxLayout*>(FGrid->itemAtPosition(0, column) ? FGrid->itemAtPosition(0, column)->layout() : nullptr);
    if (!col) {
        col = new QVBoxLayout;
        FGrid->addLayout(col, 0, column);
    }
    col->addWidget(group);
}

// Run once, after every named control exists. The events are bound to the form's controls first,
// the wrapper is kept for the forwarding methods below, and then the colours are painted.
// AfterCreation runs only when a logic is given.
void TPageConfigBase::Wire() {
    TQtEventForm* form = TQtEventForm::For(this);
    FEvents.WireEvents(*form);
    FWrapper = &FEvents.Wrapper(*form);
    UpdateControlColors();
    if (FLogic) AfterCreation(FLogic);
}

// These forwarders use the wrapper that Wire stores, so they need Wire to have run first.
void TPageConfigBase::InitDependencies() { FWrapper->InitDependencies(); }
void TPageConfigBase::CleanDependencies() { FWrapper->CleanDependencies(); }
void TPageConfigBase::PrepareControls(TResizeHelper* helper) { FWrapper->PrepareControls(helper); }
void TPageConfigBase::RetranslateUI() { FWrapper->RetranslateUI(); }
void TPageConfigBase::UpdateCyclicValues() { FWrapper->UpdateCyclicValues(); }
void TPageConfigBase::UpdateGUIToHardware() { FWrapper->UpdateGUIToHardware(); }
// The control argument is ignored; the wrapper always updates every control.
void TPageConfigBase::UpdateControlSize(QWidget*) { FWrapper->UpdateControlSize(); }

void TPageConfigBase::UpdateControlColors() {
    for (auto& [group, colour] : FColoured) {
        // Without autoFillBackground the group would not paint the Window colour set in its
        // palette.
        group->setAutoFillBackground(true);
        // The contents panel paints in the base colour; the group paints in its own.
        group->setBackgroundRole(QPalette::Window);
        QPalette pal = group->palette();
        pal.setColor(QPalette::Window, colour);
        // The default grey of disabled text hardly reads on amber.
        const QColor disabled = ToQColor(DisabledTextOn(FromQColor(colour)));
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            pal.setColor(QPalette::Disabled, role, disabled);
        group->setPalette(pal);
    }
}

void TPageConfigBase::UpdateUI(bool pageActive) {
    // Only the active page with a logic copies its sections from the device state, in both the
    // read-only and write-only copy modes.
    if (pageActive && FLogic) FLogic->CopySectionsFromDevState(CopiedSections(), {vcopyReadOnly, vcopyWriteOnly});
}

TPageConfigBasic::TPageConfigBasic(TLogic* logic, TEventEngine& events, QWidget* parent)
    : TPageConfigBase("PageConfigBasic", logic, events, parent) {
    AddToColumn(BuildInstallation(logic), 0);
    // The installation group's labels and catalogue names need the widest column.
    SetColumnStretch(0, 4);
    SetColumnStretch(1, 3);
    SetColumnStretch(2, 3);
    AddGroup("GrBConfGasSwitching", N_("Switching to gas"),
             {{N_("Temperature [C.deg]"), "CmBConfSwitchingTemp"},
              {N_("Auto"), "ChBConfSwitchingTempAuto"},
              {N_("RPM [r/min]"), "CmBConfSwitchingRpm"},
              {N_("Delay [s]"), "CmBConfSwitchingDelay"},
              {N_("Valve open time [s]"), "CmBConfValveOpenTime"},
              {N_("Cylinder switch time [s]"), "CmBConfCylinderSwitchTime"},
              {N_("Fuel overlap [cycles]"), "CmBConfFuelOverlapCycles"},
              {N_("Fuel overlap time [ms]"), "CmBConfFuelOverlapTime"},
              {N_("Injectors heating"), "CmBConfInjectorsHeatingTemp"},
              {N_("Hot start"), "ChBConfHotEngineStartOnGas"}},
             1);
    // The group is paired with its colour here. Wire paints it later through UpdateControlColors.
    FColoured.emplace_back(
        AddGroup("GrBConfPetrolSwitching", N_("Switching to petrol"),
                 {{N_("Minimal pressure [bar]"), "CmBConfMinimalPressure"},
                  {N_("Minimal pressure delay [s]"), "CmBConfMinimalPressureDelay"},
                  {N_("Petrol sequential return [s]"), "CmBConfPetrolSeqReturnTime"},
                  {N_("Micro injection [ms]"), "CmBConfMicroInjectionTime"}},
                 2),
        kAmber);
    FColoured.emplace_back(AddGroup("GrBConfEngineOptions", N_("Engine options"),
                                    {{N_("Petrol injectors PLUS controlled"), "ChBConfPetrolInjPlusControl"},
                                     {N_("HEMI"), "ChBConfEngineHemi"},
                                     {N_("TURBO"), "ChBConfEngineTurbo"},
                                     {N_("Valvetronic"), "ChBConfEngineValvetronic"},
                                     {N_("MAZDA"), "ChBConfEngineMazda"},
                                     {N_("Start&&Stop"), "ChBConfEngineStartStop"}},
                                    2),
                           kSilver);
    // The actions keep a reference to the Tesk module and a copy of the block names, so the module
    // has to outlive the page's settings actions.
    if (logic) {
        // The whole configuration block travels; standard values switch "MAZDA" and the merge mode off.
        TModuleTesk& tesk = logic->Setup().Tesk();
        const std::vector<std::string> block{"AppBasic", "AppStrategies", "AppConfExtd"};
        Settings().SetAction(sbRead, [&tesk, block] { return tesk.ReadConfiguration(block); });
        Settings().SetAction(sbWrite, [&tesk, block] { return tesk.WriteConfiguration(block); });
        // Standard first resets the basic section, then clears the two flags through the same path
        // a user's change takes. It always reports success.
        Settings().SetAction(sbStandard, [logic, &tesk] {
            logic->SetStandardSettings(TSectionNames{snAppBasic});
            SetFlag(tesk.UIState(), "OptionAdvInjSysChangesSensing", false);
            SetFlag(tesk.UIState(), "OptionAutoConfigDriveGasInjFromRpm", false);
            return true;
        });
    }
    // Called last, so that the events are bound to every control built above.
    Wire();
}

// Removes the picture windows that TFormPicture made for this page's buttons.
TPageConfigBasic::~TPageConfigBasic() { TFormPicture::DestroyImages(this); }

QGroupBox* TPageConfigBasic::BuildInstallation(TLogic* logic) {
    auto* group = new QGroupBox(Tr("Installation"), PnlPage());
    group->setObjectName("GrBConfBasicParameters");
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(3);
    grid->setColumnStretch(1, 1);
    int r = 0;
    // Installation labels are always named "Lbl_" plus the control's name; CaptionLabelName's two
    // exceptions do not apply here.
    const auto label = [](const char* caption, const char* control, QWidget* parent) {
        auto* l = new TWrapLabel(Tr(caption), parent);
        l->setObjectName(QString("Lbl_%1").arg(control));
        return l;
    };
    // Adds caption, control and an optional column-2 widget on the current row, then moves to the
    // next row. The label is named from the control's object name, so the control must already
    // have one.
    const auto row = [&](const char* caption, QWidget* control, QWidget* extra = nullptr) {
        grid->addWidget(label(caption, qPrintable(control->objectName()), group), r, 0);
        grid->addWidget(control, r, 1);
        if (extra) grid->addWidget(extra, r, 2);
        ++r;
    };
    const auto pictureButton = [&](const char* name, const char* hint) {
        auto* b = new QToolButton(group);
        b->setObjectName(name);
        b->setCheckable(true);
        b->setText("...");
        b->setToolTip(Tr(hint));
        return b;
    };
    // Without a logic, custom is null and goes to FillCatalogueCombo as null.
    const TCustom* custom = logic ? logic->Custom() : nullptr;
    const auto catalogueRow = [&](const char* caption, const TCatalogueControl& cat, QToolButton* button) {
        auto* combo = new QComboBox(group);
        combo->setObjectName(cat.control);
        // Long catalogue names are elided rather than widening the column.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(12);
        FillCatalogueCombo(combo, cat.catalogue, custom);
        row(caption, combo, button);
        // row() has already moved r on, so the caption label of the row just added is at r - 1.
        // The catalogue is kept as an int and turned back into TTeskCatalogue in ShowPicture.
        FPictures.push_back({button, combo, qobject_cast<QLabel*>(grid->itemAtPosition(r - 1, 0)->widget()),
                             static_cast<int>(cat.catalogue)});
    };

    row("Fuel type", CreateControl("CmBConfFuelType", group));
    catalogueRow("Gas injectors", kCatalogueControls[0], pictureButton("SpBConfPhotoInj", "Injector picture"));
    // The option sits beside the short count, not in a column of its own that would widen the group.
    auto* cylinders = new QWidget(group);
    cylinders->setObjectName("PnlConfCylindersCount");
    auto* cylindersRow = new QHBoxLayout(cylinders);
    cylindersRow->setContentsMargins(0, 0, 0, 0);
    QWidget* count = CreateControl("CmBConfCylindersCount", cylinders);
    auto* master = CreateControl("ChBConfMasterMode", cylinders);
    // Its caption is set by hand because CreateControl gives check boxes no text.
    static_cast<QCheckBox*>(master)->setText(Tr("MASTER"));
    cylindersRow->addWidget(count, 1);
    cylindersRow->addWidget(master);
    grid->addWidget(label("Number of cylinders", "CmBConfCylindersCount", group), r, 0);
    grid->addWidget(cylinders, r++, 1);
    row("Injection system", CreateControl("CmBConfInjectionSystem", group));
    row("RPM wire connection", CreateControl("CmBConfRpmSource", group));

    // What the RPM source needs: the divider, the ignition system or the camshaft sensor's divider.
    auto* rpm = new QStackedWidget(group);
    rpm->setObjectName("NtBRpmConfiguration");
    const auto notebookPage = [rpm](const char* name) {
        auto* page = new QWidget(rpm);
        page->setObjectName(name);
        auto* g = new QGridLayout(page);
        g->setContentsMargins(0, 0, 0, 0);
        g->setColumnStretch(1, 1);
        rpm->addWidget(page);
        return std::pair{page, g};
    };
    std::vector<QGridLayout*> rpmLabels;
    auto [divPage, divGrid] = notebookPage("PgRpmDivider");
    divGrid->addWidget(label("RPM divider", "CmBConfIgnitionSystemDivider", divPage), 0, 0);
    divGrid->addWidget(CreateControl("CmBConfIgnitionSystemDivider", divPage), 0, 1);
    auto [ignPage, ignGrid] = notebookPage("PgIgnitionSystem");
    ignGrid->addWidget(label("Ignition system", "CmBConfIgnitionSystem", ignPage), 0, 0);
    ignGrid->addWidget(CreateControl("CmBConfIgnitionSystem", ignPage), 0, 1);
    auto [camPage, camGrid] = notebookPage("PgCamshaft");
    camGrid->addWidget(label("Camshaft divider", "YedRpmCamshaftDividerVal", camPage), 0, 0);
    camGrid->addWidget(CreateControl("YedRpmCamshaftDividerVal", camPage), 0, 1);
    auto* determine = new QPushButton(Tr("Determine divider"), camPage);
    determine->setObjectName("BtnDetermineCamshaftDiv");
    determine->setToolTip(Tr("Determine divider automatically"));
    camGrid->addWidget(determine, 0, 2);
    auto* busy = new TBusyIndicator(camPage);
    busy->setObjectName("AdvCirProgressCamshDivider");
    busy->setFixedSize(24, 24);
    busy->hide();
    camGrid->addWidget(busy, 0, 3);
    camGrid->addWidget(label("Actual RPM", "YedActualRpmValue", camPage), 1, 0);
    camGrid->addWidget(CreateControl("YedActualRpmValue", camPage), 1, 1);
    // Each page as tall as its own contents, so the divider page leaves no gap under it.
    for (QWidget* page : {divPage, ignPage, camPage}) page->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    // On each page change only the new current page is Preferred, and adjustSize recomputes the
    // height: a switch from the camshaft page's two rows to the divider page's one row shrinks the
    // notebook.
    connect(rpm, &QStackedWidget::currentChanged, rpm, [rpm] {
        for (int i = 0; i < rpm->count(); ++i)
            rpm->widget(i)->setSizePolicy(QSizePolicy::Preferred, i == rpm->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored);
        rpm->adjustSize();
    });
    // The divider page is index 0, the page shown first, so it starts as the one page that counts.
    divPage->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // As wide as the rows around it: its labels follow the group's column, which must not in turn
    // hold the group at the width it once had.
    rpm->setSizePolicy(QSizePolicy::Ignored, rpm->sizePolicy().verticalPolicy());
    grid->addWidget(rpm, r++, 0, 1, 3);
    // The grids are gathered only after all three pages exist, for the aligner made further down.
    rpmLabels = {divGrid, ignGrid, camGrid};

    row("Working pressure [bar]", CreateControl("CmBConfWorkingPressure", group));
    auto* red = pictureButton("SpBConfPhotoRed", "Sensor picture");
    red->hide();
    catalogueRow("Reducer temperature sensor", kCatalogueControls[1], red);
    catalogueRow("Pressure sensor", kCatalogueControls[2], pictureButton("SpBConfPhotoPressureSensor", "Pressure sensor picture"));

    auto* options = new QWidget(group);
    options->setObjectName("PnlPressureSensorOptions");
    auto* optionsRow = new QHBoxLayout(options);
    optionsRow->setContentsMargins(0, 0, 0, 0);
    // Its name comes out as "Lbl_CmBPressureSensorInputType" through the same label helper.
    optionsRow->addWidget(label("Input type", "CmBPressureSensorInputType", options));
    optionsRow->addWidget(CreateControl("CmBPressureSensorInputType", options), 1);
    auto* inputValue = new QLabel(options);
    inputValue->setObjectName("LblPressureSensorInputValue");
    inputValue->setMinimumWidth(60);
    inputValue->setAlignment(Qt::AlignCenter);
    optionsRow->addWidget(inputValue);
    grid->addWidget(options, r++, 0, 1, 3);

    auto* buttons = new QHBoxLayout;
    // The grid's spacings differ down and across, so a nested row has none of its own: the
    // buttons would touch.
    buttons->setSpacing(6);
    for (auto [name, caption] : {std::pair{"BtnConfDriverPanel", N_("Driver's panel configuration...")},
                                  {"BtnConfGasInjectorsBanks", N_("Banks...")}}) {
        auto* b = new QPushButton(Tr(caption), group);
        b->setObjectName(name);
        buttons->addWidget(b);
    }
    grid->addLayout(buttons, r++, 0, 1, 3);

    // The merge group starts hidden and is not shown anywhere in this code.
    auto* merge = new QGroupBox(group);
    merge->setObjectName("GrBAutoConfigDriveGasInjFromRpm");
    merge->hide();
    auto* mergeRow = new QHBoxLayout(merge);
    mergeRow->setContentsMargins(6, 2, 6, 2);
    // The box's caption is a label of its own, so it can take a second line in a narrow group.
    auto* mergeBox = new QCheckBox(merge);
    mergeBox->setObjectName("ChBAutoConfigDriveGasInjFromRpm");
    mergeRow->addWidget(mergeBox);
    // Clicking the caption toggles mergeBox, and the caption greys out along with it.
    auto* mergeCaption = new TClickLabel(Tr("Petrol injection merge mode"), mergeBox, merge);
    mergeCaption->setObjectName("LblAutoConfigDriveGasInjFromRpm");
    mergeRow->addWidget(mergeCaption, 1);
    auto* info = new QPushButton("?", merge);
    info->setObjectName("BtBAutoConfigDriveGasInjFromRpmInfo");
    info->setFixedWidth(28);
    mergeRow->addWidget(info);
    auto* lampPanel = new QWidget(merge);
    lampPanel->setObjectName("PnlRealDriveGasInjFromRpm");
    auto* lampRow = new QHBoxLayout(lampPanel);
    lampRow->setContentsMargins(0, 0, 0, 0);
    auto* lamp = new TRoundIndicator(lampPanel);
    lamp->setObjectName("StIRealDriveGasInjFromRpm");
    lamp->setFixedSize(22, 22);
    lamp->SetCaption("-");
    lampRow->addWidget(lamp);
    mergeRow->addWidget(lampPanel);
    grid->addWidget(merge, r++, 0, 1, 3);

    auto* filter = new QGroupBox(Tr("RPM filter"), group);
    filter->setObjectName("GrBRpmAvgSamplesCount");
    auto* filterRow = new QHBoxLayout(filter);
    filterRow->setContentsMargins(6, 2, 6, 2);
    filterRow->addWidget(CreateControl("CmBRpmAvgSamplesCount", filter), 1);
    grid->addWidget(filter, r++, 0, 1, 3);
    // The group's spare height goes under its last row, not between the rows.
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), r, 0);
    grid->setRowStretch(r, 1);
    // The notebook's labels as wide as the group's, so its controls line up with the others: the
    // group's label column is known once it is laid out.
    auto* aligner = new TColumnAligner(group, grid, rpmLabels);
    group->installEventFilter(aligner);

    // Toggle buttons of one group that may all be up: pressing one lifts the others.
    for (const TPicture& picture : FPictures) {
        connect(picture.button, &QToolButton::toggled, this, [this, picture](bool down) {
            // Only pressing a button down lifts the others. Each one lifted sends its own
            // toggled(false), which runs ShowPicture for that button too.
            if (down)
                for (const TPicture& other : FPictures)
                    if (other.button != picture.button && other.button->isChecked()) other.button->setChecked(false);
            ShowPicture(picture);
        });
        // A selection (the user's, or the variable's) refreshes the picture.
        connect(picture.combo, &QComboBox::currentIndexChanged, this, [this, picture] { ShowPicture(picture); });
        // The page filters its resizes so that its picture window can be placed again.
        picture.button->installEventFilter(this);
    }
    return group;
}

void TPageConfigBasic::ShowPicture(const TPicture& picture) {
    // While the page is inactive a toggle or selection changes nothing on screen.
    if (!IsActive()) return;
    TFormPicture::ShowImages(picture.button, picture.combo,
                             CataloguePictureNames(picture.combo, static_cast<TTeskCatalogue>(picture.catalogue)), picture.label);
}

// The picture windows are turned on and off together with the page.
void TPageConfigBasic::SetThreadOptions(bool pageActive) { TFormPicture::ActivateImages(this, pageActive); }

void TPageConfigBasic::UpdateControlSize(QWidget* control) {
    TPageConfigBase::UpdateControlSize(control);
    for (const TPicture& picture : FPictures)
        if (control == picture.button) TFormPicture::ActivateImages(this, true);
}

bool TPageConfigBasic::eventFilter(QObject* watched, QEvent* event) {
    // A picture button resized: its picture window is placed and shown again.
    if (event->type() == QEvent::Resize)
        for (const TPicture& picture : FPictures)
            if (watched == picture.button) UpdateControlSize(picture.button);
    return TPageConfigBase::eventFilter(watched, event);
}

TPageConfigStrategies::TPageConfigStrategies(TLogic* logic, TEventEngine& events, QWidget* parent)
    : TPageConfigBase("PageConfigStrategies", logic, events, parent) {
    // One check box: the group stays as low as it and on top, leaving the column to the automatic
    // return (hidden while strategies are off).
    QGroupBox* active = AddGroup("GrBConfStrategies", N_("Activate strategies"), {{N_("Activate strategies"), "ChBConfStrategiesActive"}}, 0);
    // The Maximum vertical policy stops this group from taking spare height from its column.
    active->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // The group is aligned to the top of column 0's layout, which is the one FGridItem(0) returns
    // here.
    if (QLayoutItem* column = FGridItem(0)) column->layout()->setAlignment(active, Qt::AlignTop);
    AddGroup("GrBConfPetrolAutoRet", N_("Switching to PETROL with automatic return to GAS when:"),
             {{N_("RPM <"), "CmBConfAutoRetRpmMin"},
              {N_("RPM >"), "CmBConfAutoRetRpmMax"},
              {N_("Petrol time >"), "CmBConfAutoRetTbMax"},
              {N_("Load (petrol) >"), "CmBConfAutoRetLoadTbMax"},
              {N_("Engine load >"), "CmBConfAutoRetLoadEngineMax"},
              {N_("Vacuum <"), "CmBConfAutoRetPcolMin"},
              {N_("Gas temperature <"), "CmBConfAutoRetTgasMin"},
              {"", "CmBConfAutoRetTgasLoadType"},
              {"", "CmBConfAutoRetTgasLoadValue"},
              {N_("Reducer temperature <"), "CmBConfAutoRetTredMin"},
              {"", "CmBConfAutoRetTredLoadType"},
              {"", "CmBConfAutoRetTredLoadValue"},
              {N_("Long cut-off >"), "CmBConfAutoRetLongCutOffTime"},
              {N_("with cylinder switch-over"), "CmBConfAutoRetLongCutOffCylTime"}},
             0);
    FColoured.emplace_back(AddGroup("GrBConfAccelerationCorrect", N_("Correction for acceleration"),
                                    {{N_("Correction [%]"), "TrBConfAccelerationCorrect"},
                                     {"", "LblConfAccelerationCorrect"},
                                     {N_("Sensitivity"), "TrBConfAccelerationAggressiveness"}},
                                    1),
                           kAmber);
    FColoured.emplace_back(AddGroup("GrBConfPetrolAdd", N_("Add petrol for high RPM"),
                                    {{N_("RPM >"), "CmBConfPetrolAddRpmMin"},
                                     {N_("to"), "CmBConfPetrolAddRpmMax"},
                                     {N_("Petrol injection time >"), "CmBConfPetrolAddTbMin"},
                                     {N_("Max. added petrol value"), "CmBConfPetrolAddTbValue"},
                                     {N_("Enrichment"), "TrBConfPetrolAddPetrolTimeDiv"}},
                                    1),
                           kSilver);
    AddGroup("GrBConfCutOff", N_("Cut-off"),
             {{N_("Pressure letting off"), "CmBConfCutOffPressLettingOff"},
              {N_("Injection enrichment"), "CmBConfCutOffEnrichTb"},
              {N_("for RPM <"), "CmBConfCutOffEnrichRpm"}},
             1);
    // Min and Max are for every release; the cold-engine limits below them come with "J".
    QGroupBox* injectionTime =
        AddGroup("GrBConfInjectionTime", N_("Gas injection time [ms]"),
                 {{N_("Min"), "CmBConfMinInjectionTime"}, {N_("Max"), "CmBConfMaxInjectionTime"}}, 2);
    // Built straight into the injection time group with no caption, and not added to a page
    // column.
    QGroupBox* coldVag = BuildGroup("GrBColdVag", "",
                                    {{N_("If Tred [C.deg] <"), "CmBConfColdVagTred"},
                                     {N_("and RPM <"), "CmBConfColdVagRpm"},
                                     {N_("Max gas time"), "CmBConfColdVagMaxGasTime"},
                                     {N_("Auto"), "ChBConfColdVagAutoMaxGasTime"}},
                                    injectionTime);
    // No frame of its own: its rows continue those of Min and Max.
    coldVag->setFlat(true);
    // The style rule targets this object name only, so other group boxes keep their frames.
    coldVag->setStyleSheet("QGroupBox#GrBColdVag { border: none; margin: 0; padding: 0; }");
    coldVag->layout()->setContentsMargins(0, 0, 0, 0);
    auto* timeGrid = static_cast<QGridLayout*>(injectionTime->layout());
    // Min and Max fill rows 0 and 1, so the cold limits go into row 2 and span every column the
    // grid has.
    timeGrid->addWidget(coldVag, 2, 0, 1, timeGrid->columnCount()); // under Min and Max
    // BuildGroup's stretch was on row 2, the row after Max. It is moved to row 3 so the cold rows
    // stay packed under Min and Max.
    timeGrid->setRowStretch(2, 0);
    timeGrid->setRowStretch(3, 1);
    FColoured.emplace_back(AddGroup("GrBConfInjectionSystemCorr", N_("Correction for injection system change"),
                                    {{"", "TrBConfInjectionSystemCorr"}, {"", "LblConfInjectionSystemCorrVal"}}, 2),
                           kAmber);
    FColoured.emplace_back(
        AddGroup("GrBConfSemiSeq", "", {{N_("Semi-sequential gas injectors control - CARS WITHOUT OBD ONLY"), "ChBConfSemiSeqGasControl"}}, 2),
        kSilver);
    // The long caption goes on two lines at its dash rather than widening the page past its edge.
    if (auto* semiSeq = findChild<QCheckBox*>("ChBConfSemiSeqGasControl")) {
        QString text = semiSeq->text();
        if (const int dash = text.indexOf(" - "); dash > 0) text.replace(dash, 3, " -\n");
        semiSeq->setText(text);
    }
    FColoured.emplace_back(AddGroup("GrBShiftedInjSystem", N_("Shifted injection system"),
                                    {{N_("Number of shifted injections"), "CmBNumberOfShiftedInj"}}, 2),
                           kSilver);
    FColoured.emplace_back(AddGroup("GrBTbSignalFilter", N_("Petrol times signals filter"),
                                    {{N_("Filter enabled"), "ChBTbSignalFilter"}, {N_("Filtration:"), "TbSignalFilterVal"}}, 2),
                           kAmber);
    if (logic) {
        // Standard strategies never change the "MAZDA" option.
        TModuleTesk& tesk = logic->Setup().Tesk();
        Settings().SetAction(sbRead, [&tesk] { return tesk.ReadConfiguration({"AppStrategies"}); });
        Settings().SetAction(sbWrite, [&tesk] { return tesk.WriteConfiguration({"AppStrategies"}); });
        // Standard reads the "MAZDA" flag before resetting the strategies section and writes it
        // back afterwards, so the reset leaves it as it was. It always reports success.
        Settings().SetAction(sbStandard, [logic, &tesk] {
            const bool mazda = Flag(tesk.UIState(), "OptionAdvInjSysChangesSensing");
            logic->SetStandardSettings(TSectionNames{snAppStrategies});
            SetFlag(tesk.UIState(), "OptionAdvInjSysChangesSensing", mazda);
            return true;
        });
    }
    // Called last, so that the events are bound to every control built in this constructor.
    Wire();
}

} // namespace tesk
