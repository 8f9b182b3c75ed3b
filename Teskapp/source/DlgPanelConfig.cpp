/*
 * Builds the driver panel configuration dialog entirely in code and connects each of its widgets
 * to a device variable. Widgets get object names and are found again through `Control<T>` by name.
 * Captions go into `FTexts` untranslated, so that `RefillTexts` can translate them again. The
 * constructor's order matters: `Build` creates every widget, `FillCombos` fills the catalogue
 * lists, `Bind` registers bindings under `kCategory` with the binding engine, and `RetranslateUI`
 * sets the texts and forces the bindings to show their values. Rules and decisions come from
 * `FCore`. On each show, `FormShow` refreshes the device view and reapplies the saved LED link.
 * Colours are edited through the shared `TDlgColorSelect` picker.
 */
#include "Teskapp/DlgPanelConfig.h"

#include "Application/core/Logic.h"
#include "Application/core/Custom.h"
#include "Binding/BindingEngine.h"
#include "Device/Manager.h"
#include "Model/DevState.h"
#include "Services/Translation.h"
#include "Teskapp/DlgColorSelect.h"
#include "Teskapp/core/DriverPanelRules.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/ResizeHelper.h"
#include "ui/FormPicture.h"
#include "ui/QtBoundControl.h"
#include "Widgets/core/Colors.h"
#include "Widgets/QtText.h"
#include "Services/TranslationMark.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QResizeEvent>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

namespace tesk {

namespace {

// Chooses which property, flags and event `BindStandard` uses for a control; each value has its
// own case in that switch.
enum Kind { kCaption, kTrackBar, kCheckBox, kVisible, kBrush, kItemIndex };

// A combo of the edition's catalogue: the type code rides on each item.
class TQtCatalogueCombo : public ICatalogueCombo {
public:
    // Wraps one combo without owning it. `FillCombos` builds one on the stack for a single refill.
    explicit TQtCatalogueCombo(QComboBox* combo) : FCombo(combo) {}
    int ItemCount() const override { return FCombo->count(); }
    // Reads the code stored as the item's data; an item without data yields 0.
    int ItemCode(int index) const override { return FCombo->itemData(index).toInt(); }
    void Clear() override { FCombo->clear(); }
    void AddItem(const std::string& text, int code) override { FCombo->addItem(Q(text), code); }
    IBoundControl* BoundControl() const override {
        // Looks only among direct children and returns null when the combo has no bound-control
        // child.
        return FCombo->findChild<TQtBoundControl*>(QString(), Qt::FindDirectChildrenOnly);
    }

private:
    QComboBox* FCombo;
};

// Selects the item whose code is the value (none when absent); whether the selection changed.
bool SelectCode(QComboBox* combo, int32_t code) {
    // `findData` gives -1 for a code that is not listed, and index -1 clears the selection. For
    // example, code 7 missing from a list with nothing selected gives -1 == -1, and the call
    // reports no change.
    const int index = combo->findData(code);
    if (combo->currentIndex() == index) return false;
    // Signals are blocked so that showing a stored code does not reach the combo's change
    // handlers, which would treat it as the user's choice.
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(index);
    return true;
}

// Creates a horizontal slider; callers choose the range and page step, e.g. 1..255 with pages of
// 16 for LED thresholds.
QSlider* NewTrackBar(QWidget* parent, const QString& name, int min, int max, int page) {
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setObjectName(name);
    bar->setRange(min, max);
    bar->setPageStep(page);
    bar->setMinimumWidth(120);
    return bar;
}

// Creates a sunken, centred read-only box that bindings fill with a caption.
QLabel* NewValue(QWidget* parent, const QString& name) {
    auto* value = new QLabel(parent);
    value->setObjectName(name);
    value->setFrameShape(QFrame::Panel);
    value->setFrameShadow(QFrame::Sunken);
    value->setAlignment(Qt::AlignCenter);
    // The value keeps clear of the box's sunken edge, also where the row squeezes the box to its
    // least width (a threshold's "0.00 V").
    value->setMargin(3);
    value->setMinimumWidth(50);
    return value;
}

// Returns the same pointer with its own type, so a `new` expression can be named and used in one
// step.
template <class W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

} // namespace

// ---- LED shape

TLedShape::TLedShape(const QString& name, uint32_t color, int diameter, QWidget* parent)
    // A dark outline, as drawn LEDs have: an unlit LED in light grey stays visible on the dialog.
    : QWidget(parent), FBrush(static_cast<int>(color)), FPen(0) {
    setObjectName(name);
    // The shape is a fixed square; `AddLed` relies on this to lay the lit shape exactly over its
    // same-sized twin.
    setFixedSize(diameter, diameter);
}

void TLedShape::SetBrushColor(int color) {
    // Equal colours skip the repaint, since bindings may report the same value again and again.
    if (FBrush == color) return;
    FBrush = color;
    update();
}

void TLedShape::SetPenColor(int color) {
    if (FPen == color) return;
    FPen = color;
    update();
}

void TLedShape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A 2-pixel pen is centred on the ellipse's edge. Insetting the ellipse by 1.5 keeps the
    // stroke inside the widget: for diameter 16 the path runs from 1.5 to 14.5 and the stroke from
    // 0.5 to 15.5.
    p.setPen(QPen(ToQColor(static_cast<uint32_t>(FPen)), 2));
    p.setBrush(ToQColor(static_cast<uint32_t>(FBrush)));
    p.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
}

void TLedShape::mousePressEvent(QMouseEvent* event) {
    // Only the left button counts. Both a lit shape and its twin emit this signal, so a click
    // works whichever one is visible.
    if (event->button() == Qt::LeftButton) emit pressed();
}

// ---- The dialog

TDlgPanelConfig::TDlgPanelConfig(TBaseLogic& logic, TModuleTesk& tesk, TCommon& common, TConfig* config,
                                 TCustom* custom, QWidget* parent)
    : QDialog(parent), FLogic(logic), FEngine(logic.Bindings()), FCommon(common), FCustom(custom),
      FCore(logic, tesk, common, config) {
    setObjectName("DlgPanelConfig");
    QFont f = font();
    f.setPointSize(9);
    setFont(f);
    // Every later step looks up widgets by name, so they must all exist first.
    Build();
    // The lists are filled before `Bind`, so the first display of a stored code finds its item.
    FillCombos();
    // The saved link shows from the start; its colours are copied once the device's are shown.
    Control<QToolButton>("QvwRgbSpBSelectAllLevelLeds")->setChecked(FCore.SavedLink());
    Bind();
    // Runs after `Bind`, because its forced binding events need the bindings in place.
    RetranslateUI();
    // Snapshot at each show: the dialog sizes itself to the panel type's options then.
    FResizeHelperDlg = new TResizeHelper(this);
    FResizeHelperDlg->setObjectName("ResizeHelperDlg");
    FResizeHelperDlg->SetAutoFormShow(true);
    // Driven from resizeEvent, which tells the user's resize from the dialog's own growth.
    FResizeHelperDlg->SetAutoFormResize(false);
    connect(FResizeHelperDlg, &TResizeHelper::UpdateControlLocation, this, [this](QWidget* control) {
        // The picture windows of a picture button it moved show again over it.
        const QString name = control->objectName();
        if (name == "SpBConfPhotoDriverPanel" || name == "SpBConfPhotoGasLev") TFormPicture::ActivateImages(this, true);
    });
}

TDlgPanelConfig::~TDlgPanelConfig() {
    // A destructor body runs before QObject deletes the children, so the bindings are removed
    // while their controls still exist.
    FEngine.UnbindControls(*TQtBoundControl::For(this));
    RemoveControlOverlays(this);
    TFormPicture::DestroyImages(this);
}

// Returns the "page" property of the stack's current page, e.g. "QVWrgb" while the RGB page shows.
// The result is empty when the stack is missing or empty.
QString TDlgPanelConfig::PageOf(const char* notebook) const {
    auto* book = Control<QStackedWidget>(notebook);
    return book && book->currentWidget() ? book->currentWidget()->property("page").toString() : QString();
}

bool TDlgPanelConfig::RgbOptionsShown() const {
    auto* tabs = Control<QTabWidget>("PgCPanelConfOptions");
    // Tab 1 is the RGB options tab, the second one `BuildOptions` adds.
    return tabs && tabs->isTabVisible(1);
}

// The unlit twin is the parent of the lit shape, so callers put `shape->parentWidget()` into
// layouts. Both move together, and the lit shape covers the twin from (0, 0). The twin's name is
// the shape's name plus "Empty", which `RgbShapes` and the outline bindings look up.
TLedShape* TDlgPanelConfig::AddLed(QWidget* parent, const QString& name, uint32_t lit, uint32_t unlit, int diameter) {
    // The lit shape lies over its unlit twin: hiding it shows the twin.
    auto* twin = new TLedShape(name + "Empty", unlit, diameter, parent);
    auto* shape = new TLedShape(name, lit, diameter, twin);
    shape->move(0, 0);
    return shape;
}

void TDlgPanelConfig::AddThresholds(QWidget* parent, QGridLayout* grid, const char* prefix, int from, int row) {
    // Rows count down from `from` to 0, each with a caption, a slider and a value box. With from =
    // 3 and row = 0, threshold 3 lands on row 0 and threshold 0 on row 3, as
    // "QvxTrBLedStateThreshold3" down to "QvxTrBLedStateThreshold0".
    for (int i = from; i >= 0; --i, ++row) {
        auto* caption = new QLabel(QString("%1:").arg(i), parent);
        grid->addWidget(caption, row, 0);
        grid->addWidget(NewTrackBar(parent, QString("%1TrBLedStateThreshold%2").arg(prefix).arg(i), 1, 255, 16), row, 1);
        grid->addWidget(NewValue(parent, QString("%1PnlLedStateThreshold%2").arg(prefix).arg(i)), row, 2);
    }
}

void TDlgPanelConfig::Build() {
    auto* root = new QVBoxLayout(this);
    auto* dialog = Named(new QWidget(this), "PnlDialog");
    dialog->setAutoFillBackground(true);
    root->addWidget(dialog, 1);
    auto* main = new QVBoxLayout(dialog);

    auto* types = new QGridLayout;
    // Records the object with its untranslated caption and returns it, so widget creation and
    // caption registration fit in one expression.
    auto text = [this](QObject* o, const char* t) {
        FTexts.emplace_back(o, t);
        return o;
    };
    auto label = [&](QWidget* parent, const char* t) {
        auto* l = new QLabel(parent);
        text(l, t);
        return l;
    };
    types->addWidget(label(dialog, "Driver panel type:"), 0, 0);
    types->addWidget(Named(new QComboBox(dialog), "CmBDriverPanelType"), 0, 1);
    auto* photoPanel = Named(new QToolButton(dialog), "SpBConfPhotoDriverPanel");
    photoPanel->setCheckable(true);
    photoPanel->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    types->addWidget(photoPanel, 0, 2);
    types->addWidget(label(dialog, "Gas level sensor:"), 1, 0);
    types->addWidget(Named(new QComboBox(dialog), "CmBConfGasLevelSensor"), 1, 1);
    auto* photoSensor = Named(new QToolButton(dialog), "SpBConfPhotoGasLev");
    photoSensor->setCheckable(true);
    photoSensor->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    types->addWidget(photoSensor, 1, 2);
    types->setColumnStretch(1, 1);
    main->addLayout(types);

    auto* columns = new QHBoxLayout;
    auto* gas = Named(new QGroupBox(dialog), "GrBGasLevelControl");
    text(gas, "Gas level control");
    auto* gasLayout = new QVBoxLayout(gas);
    auto* pages = Named(new QStackedWidget(gas), "NtBPanelConf");
    // Pages are found later by their "page" property, not by position in the stack.
    // `BuildModelPage` strips "..", so "..QVZ" shows as "QVZ".
    for (QWidget* page : {BuildUnknownPage(), BuildQvxPage(), BuildQvyPage(), BuildModelPage("..QVZ"), BuildRgbPage(),
                          BuildModelPage("..QVWwrls")})
        pages->addWidget(page);
    gasLayout->addWidget(pages, 1);
    auto* level = new QHBoxLayout;
    level->addWidget(label(gas, "Current gas level value:"));
    level->addWidget(NewValue(gas, "PnlGasLevel"));
    level->addWidget(NewValue(gas, "PnlRealTankLevelATD"));
    level->addWidget(new QLabel("[V]", gas));
    level->addStretch();
    gasLayout->addLayout(level);
    columns->addWidget(gas, 3);

    auto* right = new QVBoxLayout;
    right->addWidget(BuildBrightness());
    right->addWidget(BuildBuzzer());
    right->addWidget(BuildOptions(), 1);
    columns->addLayout(right, 2);
    main->addLayout(columns, 1);

    auto* buttons = Named(new QWidget(this), "PnlButtons");
    buttons->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(buttons);
    row->addStretch();
    // The captions are stored untranslated in `FTexts`; `RefillTexts` translates them.
    for (const auto& [name, caption] : {std::pair{"BtnRead", N_("Read")}, std::pair{"BtnStandard", N_("Standard")},
                                        std::pair{"BtnWrite", N_("Write")}, std::pair{"BtnClose", N_("Close")}}) {
        auto* b = Named(new QPushButton(buttons), name);
        b->setAutoDefault(false);
        text(b, caption);
        row->addWidget(b);
    }
    row->addStretch();
    root->addWidget(buttons);
    // The Close button and Escape both call `reject`, which goes through the overridden `done` and
    // its `CloseQuery` check.
    connect(Control<QPushButton>("BtnClose"), &QPushButton::clicked, this, &QDialog::reject);
    auto* close = Named(new QAction(this), "MnIDialogClose");
    close->setShortcut(Qt::Key_Escape);
    addAction(close);
    connect(close, &QAction::triggered, this, &QDialog::reject);

    // Without `FCustom` the name list is empty, but the picture window is still asked to show.
    connect(photoPanel, &QToolButton::clicked, this, [this, photoPanel] {
        std::vector<std::string> names;
        if (FCustom) FCustom->GetNamesForDriverPanelTypes(names);
        QStringList list;
        for (const auto& n : names) list << Q(n);
        TFormPicture::ShowImages(photoPanel, Control<QComboBox>("CmBDriverPanelType"), list, nullptr);
    });
    connect(photoSensor, &QToolButton::clicked, this, [this, photoSensor] {
        std::vector<std::string> names;
        if (FCustom) FCustom->GetNamesForGasLevelSensorTypes(names);
        QStringList list;
        for (const auto& n : names) list << Q(n);
        TFormPicture::ShowImages(photoSensor, Control<QComboBox>("CmBConfGasLevelSensor"), list, nullptr);
    });
}

// Shown for panel types that are not recognised; `ShowPanelType` writes the type's caption into
// its value label.
QWidget* TDlgPanelConfig::BuildUnknownPage() {
    auto* page = new QWidget;
    page->setProperty("page", "Unknown");
    auto* l = new QHBoxLayout(page);
    auto* caption = new QLabel(page);
    FTexts.emplace_back(caption, "Driver panel type:");
    l->addWidget(caption);
    l->addWidget(Named(new QLabel(page), "LblDriverPanelTypeUnknownValue"));
    l->addStretch();
    return page;
}

QWidget* TDlgPanelConfig::BuildModelPage(const char* name) {
    auto* page = new QWidget;
    page->setProperty("page", name);
    auto* l = new QHBoxLayout(page);
    auto* caption = new QLabel(page);
    FTexts.emplace_back(caption, "Driver panel type:");
    l->addWidget(caption);
    l->addWidget(new QLabel(QString(name).remove(".."), page));
    l->addStretch();
    return page;
}

// The combo gets no items here; `RefillTexts` fills it with translated colour names.
void TDlgPanelConfig::AddLedStateColorRow(QWidget* page, QGridLayout* grid, const char* prefix) {
    auto* caption = new QLabel(page);
    FTexts.emplace_back(caption, "LED state color:");
    grid->addWidget(caption, 0, 0);
    grid->addWidget(Named(new QComboBox(page), (std::string(prefix) + "CmBLedStateColor").c_str()), 0, 1);
    auto* off = Named(new QCheckBox(page), (std::string(prefix) + "ChBLedStateColorDisabled").c_str());
    FTexts.emplace_back(off, "Turn off");
    grid->addWidget(off, 0, 2);
}

// Clicks are connected in `Bind`, which passes the button's object name to `DeviceDoAction`.
QPushButton* TDlgPanelConfig::NewAutoButton(QWidget* box, const char* prefix) {
    auto* button = Named(new QPushButton(box), (std::string(prefix) + "BtnSetAutoCalibrationMode").c_str());
    FTexts.emplace_back(button, "Auto");
    return button;
}

// The thresholds box holds two pages: "Default" with thresholds 3..0, and "4Levels" with 2..0 and
// the prefix "Qvx4". The schema binding shows page 1 when the display schema value is 3.
QWidget* TDlgPanelConfig::BuildQvxPage() {
    auto* page = new QWidget;
    page->setProperty("page", "QVX");
    auto* grid = new QGridLayout(page);
    AddLedStateColorRow(page, grid, "Qvx");
    auto* schema = Named(new QWidget(page), "QvxPnlGasLevelDisplaySchema");
    auto* schemaRow = new QHBoxLayout(schema);
    schemaRow->setContentsMargins(0, 0, 0, 0);
    auto* schemaCaption = new QLabel(schema);
    FTexts.emplace_back(schemaCaption, "Schema of displaying:");
    schemaRow->addWidget(schemaCaption);
    schemaRow->addWidget(Named(new QComboBox(schema), "QvxCmBlGasLevelDisplaySchema"), 1);
    grid->addWidget(schema, 1, 0, 1, 3);
    auto* box = new QGroupBox(page);
    FTexts.emplace_back(box, "Thresholds for gas level LEDs");
    auto* boxLayout = new QHBoxLayout(box);
    auto* leds = new QVBoxLayout;
    constexpr uint32_t kUnlit = RgbColor(232, 232, 232);
    auto* state = new QHBoxLayout;
    // Clicking either the lit or the unlit red LED selects the first state colour (true); blue
    // selects the second.
    for (const auto& [name, c] : {std::pair{"QvxShpLedStateRed", RgbColor(255, 0, 0)}, std::pair{"QvxShpLedStateBlue", RgbColor(0, 0, 255)}}) {
        TLedShape* shape = AddLed(box, name, c, kUnlit, 16);
        state->addWidget(shape->parentWidget());
        const bool red = std::string_view(name) == "QvxShpLedStateRed";
        for (TLedShape* s : {shape, static_cast<TLedShape*>(shape->parentWidget())})
            connect(s, &TLedShape::pressed, this, [this, red] { FCore.SetStateColor(red); });
    }
    leds->addLayout(state);
    // Threshold LEDs run from 3 to 0. LED 0 lights red, the others green.
    for (int i = 3; i >= 0; --i) {
        TLedShape* shape = AddLed(box, QString("QvxShpLedStateThreshold%1").arg(i), i == 0 ? RgbColor(255, 0, 0) : RgbColor(0, 255, 0),
                                  kUnlit, 16);
        leds->addWidget(shape->parentWidget());
    }
    boxLayout->addLayout(leds);
    auto* thresholds = Named(new QStackedWidget(box), "NtBQvxLedStateThresholds");
    auto* def = new QWidget;
    def->setProperty("page", "Default");
    auto* defGrid = new QGridLayout(def);
    AddThresholds(def, defGrid, "Qvx", 3, 0);
    auto* four = new QWidget;
    four->setProperty("page", "4Levels");
    auto* fourGrid = new QGridLayout(four);
    AddThresholds(four, fourGrid, "Qvx4", 2, 0);
    thresholds->addWidget(def);
    thresholds->addWidget(four);
    boxLayout->addWidget(thresholds, 1);
    boxLayout->addWidget(NewAutoButton(box, "Qvx"), 0, Qt::AlignBottom);
    grid->addWidget(box, 2, 0, 1, 3);
    grid->setRowStretch(3, 1);
    return page;
}

// Like the QVX page, but with five level LEDs (4..0) and one threshold set (3..0) with no schema
// choice. Orange maps to the first state colour.
QWidget* TDlgPanelConfig::BuildQvyPage() {
    auto* page = new QWidget;
    page->setProperty("page", "QVY");
    auto* grid = new QGridLayout(page);
    AddLedStateColorRow(page, grid, "Qvy");
    auto* box = new QGroupBox(page);
    FTexts.emplace_back(box, "Thresholds for gas level LEDs");
    auto* boxLayout = new QHBoxLayout(box);
    auto* leds = new QVBoxLayout;
    constexpr uint32_t kUnlit = RgbColor(204, 204, 204);
    auto* state = new QHBoxLayout;
    for (const auto& [name, c] :
         {std::pair{"QvyShpLedStateOrange", RgbColor(255, 140, 0)}, std::pair{"QvyShpLedStateWhite", RgbColor(255, 255, 255)}}) {
        TLedShape* shape = AddLed(box, name, c, kUnlit, 16);
        state->addWidget(shape->parentWidget());
        const bool orange = std::string_view(name) == "QvyShpLedStateOrange";
        for (TLedShape* s : {shape, static_cast<TLedShape*>(shape->parentWidget())})
            connect(s, &TLedShape::pressed, this, [this, orange] { FCore.SetStateColor(orange); });
    }
    leds->addLayout(state);
    for (int i = 4; i >= 0; --i) {
        TLedShape* shape = AddLed(box, QString("QvyShpLedStateThreshold%1").arg(i),
                                  i == 0 ? RgbColor(255, 140, 0) : RgbColor(255, 255, 255), kUnlit, 16);
        leds->addWidget(shape->parentWidget());
    }
    boxLayout->addLayout(leds);
    auto* grid2 = new QGridLayout;
    AddThresholds(box, grid2, "Qvy", 3, 0);
    boxLayout->addLayout(grid2, 1);
    boxLayout->addWidget(NewAutoButton(box, "Qvy"), 0, Qt::AlignBottom);
    grid->addWidget(box, 1, 0, 1, 3);
    grid->setRowStretch(2, 1);
    return page;
}

// The "..." labels and the RGB LEDs let each LED's colour be edited. Labels whose names start with
// "QvwRgbLbl" open the picker through `eventFilter`, and clicks on the state LED select the second
// state colour (false).
QWidget* TDlgPanelConfig::BuildRgbPage() {
    auto* page = new QWidget;
    page->setProperty("page", "QVWrgb");
    auto* grid = new QGridLayout(page);
    auto* caption = new QLabel(page);
    FTexts.emplace_back(caption, "Color schema:");
    grid->addWidget(caption, 0, 0);
    grid->addWidget(Named(new QComboBox(page), "QvwRgbCmBColorSchema"), 0, 1, 1, 2);

    auto* box = new QGroupBox(page);
    FTexts.emplace_back(box, "Thresholds for gas level LEDs");
    auto* boxLayout = new QHBoxLayout(box);
    auto* leds = new QGridLayout;
    auto dots = [this, box](const char* name) {
        auto* l = Named(new QLabel("...", box), name);
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
        return l;
    };
    TLedShape* stateShape = AddLed(box, "QvwRgbShpLedStateColor", RgbColor(255, 0, 0), kRgbLedUnlit, 16);
    stateShape->setToolTip("State LED");
    leds->addWidget(stateShape->parentWidget(), 0, 0);
    leds->addWidget(dots("QvwRgbLblLedStateColor"), 0, 1);
    for (TLedShape* s : {stateShape, static_cast<TLedShape*>(stateShape->parentWidget())})
        connect(s, &TLedShape::pressed, this, [this] { FCore.SetStateColor(false); });
    // This panel holds the four linkable level LEDs; `LinkClick` sets its background to show the
    // link state.
    auto* linked = Named(new QWidget(box), "QvwrgbPnlSelectAllLevelsLeds");
    linked->setAutoFillBackground(true);
    auto* linkedGrid = new QGridLayout(linked);
    linkedGrid->setContentsMargins(2, 2, 2, 2);
    for (int i = 4; i >= 1; --i) {
        TLedShape* shape = AddLed(linked, QString("QvwRgbShpLedStateThreshold%1").arg(i), RgbColor(0, 255, 0), kRgbLedUnlit, 16);
        // Row 4 - i puts LED 4 on row 0 and LED 1 on row 3.
        linkedGrid->addWidget(shape->parentWidget(), 4 - i, 0);
        auto* l = Named(new QLabel("...", linked), "");
        l->setObjectName(QString("QvwRgbLblLedStateThreshold%1").arg(i));
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
        linkedGrid->addWidget(l, 4 - i, 1);
    }
    auto* link = Named(new QToolButton(linked), "QvwRgbSpBSelectAllLevelLeds");
    link->setCheckable(true);
    link->setText("⇕");
    connect(link, &QToolButton::clicked, this, [this] { LinkClick(true); });
    // Three bevels draw a bracket beside the LEDs: a line at row 0, a vertical line over rows 1
    // and 2, and a line at row 3. The link button spans rows 1 and 2 next to it.
    for (int b = 1; b <= 3; ++b) {
        auto* bevel = Named(new QFrame(linked), "");
        bevel->setObjectName(QString("QvwRgbBvlSelectAllLevelLeds%1").arg(b));
        bevel->setFrameShape(b == 2 ? QFrame::VLine : QFrame::HLine);
        linkedGrid->addWidget(bevel, b == 1 ? 0 : b == 2 ? 1 : 3, 2, b == 2 ? 2 : 1, 1);
    }
    linkedGrid->addWidget(link, 1, 3, 2, 1);
    leds->addWidget(linked, 1, 0, 1, 2);
    // The reserve LED (threshold 0) sits outside the linked panel, so linking never covers it.
    TLedShape* reserve = AddLed(box, "QvwRgbShpLedStateThreshold0", RgbColor(255, 0, 0), kRgbLedUnlit, 16);
    leds->addWidget(reserve->parentWidget(), 2, 0);
    leds->addWidget(dots("QvwRgbLblLedStateThreshold0"), 2, 1);
    boxLayout->addLayout(leds);
    auto* right = new QVBoxLayout;
    auto* malfunction = Named(new QLabel(box), "QvwRgbLblMalfunction");
    FTexts.emplace_back(malfunction, "MALFUNCTION");
    malfunction->setStyleSheet("color: black; font-weight: bold;");
    right->addWidget(malfunction);
    auto* thresholds = new QGridLayout;
    AddThresholds(box, thresholds, "QvwRgb", 3, 0);
    right->addLayout(thresholds);
    right->addWidget(NewAutoButton(box, "QvwRgb"), 0, Qt::AlignRight);
    boxLayout->addLayout(right, 1);
    grid->addWidget(box, 1, 0, 1, 3);

    auto* off = Named(new QCheckBox(page), "QvwRgbChBLedStateDisabled");
    FTexts.emplace_back(off, "Turn off");
    grid->addWidget(off, 2, 0);
    auto* backlight = new QGroupBox(page);
    auto* bl = new QHBoxLayout(backlight);
    for (const auto& [name, t] : {std::pair{"QvwRgbChBLedSwitchOnPetrol", N_("Petrol")}, std::pair{"QvwRgbChBLedSwitchOnGas", N_("Gas")}}) {
        auto* c = Named(new QCheckBox(backlight), name);
        FTexts.emplace_back(c, t);
        bl->addWidget(c);
    }
    TLedShape* sw = AddLed(backlight, "QvwRgbShpLedSwitchColor", RgbColor(255, 255, 255), kRgbLedUnlit, 16);
    bl->addWidget(sw->parentWidget());
    auto* swDots = Named(new QLabel("...", backlight), "QvwRgbLblLedSwitchColor");
    swDots->setCursor(Qt::PointingHandCursor);
    swDots->installEventFilter(this);
    bl->addWidget(swDots);
    bl->addStretch();
    grid->addWidget(backlight, 2, 1, 1, 2);
    auto* tests = new QHBoxLayout;
    for (const auto& [name, t] : {std::pair{"QvwRgbBtnTestLedBright", N_("Test Bright")}, std::pair{"QvwRgbBtnTestLedDark", N_("Test Dark")}}) {
        auto* b = Named(new QPushButton(page), name);
        b->setAutoDefault(false);
        FTexts.emplace_back(b, t);
        tests->addWidget(b);
    }
    grid->addLayout(tests, 3, 0, 1, 3);
    auto* malfCaption = new QLabel(page);
    FTexts.emplace_back(malfCaption, "Malfunction colors:");
    grid->addWidget(malfCaption, 4, 0);
    grid->addWidget(Named(new QComboBox(page), "QvwRgbCmBMalfunctionColor"), 4, 1, 1, 2);
    grid->setRowStretch(5, 1);
    return page;
}

QWidget* TDlgPanelConfig::BuildBrightness() {
    auto* group = Named(new QGroupBox(this), "GrBPanelConfDarkThreshold");
    FTexts.emplace_back(group, "Diodes brightness");
    auto* grid = new QGridLayout(group);
    auto* light = new QLabel(group);
    FTexts.emplace_back(light, "Current sunlight level value:");
    grid->addWidget(light, 0, 0);
    auto* values = new QHBoxLayout;
    values->addWidget(NewValue(group, "PnlLightLevel"));
    values->addWidget(NewValue(group, "PnlLightLevelATD"));
    values->addStretch();
    grid->addLayout(values, 0, 1);
    auto* threshold = new QLabel(group);
    FTexts.emplace_back(threshold, "Bright/dark threshold:");
    grid->addWidget(threshold, 1, 0);
    auto* row = new QHBoxLayout;
    auto* low = Named(new QToolButton(group), "SelImgAtdLevLow");
    low->setArrowType(Qt::LeftArrow);
    auto* bar = NewTrackBar(group, "TrBDarkAtdLevel", 1, 255, 20);
    auto* high = Named(new QToolButton(group), "SelImgAtdLevHigh");
    high->setArrowType(Qt::RightArrow);
    // The arrow buttons move the slider by one single step through the slider's own action, so its
    // change signal fires as for a user step.
    connect(low, &QToolButton::clicked, this, [bar] { bar->triggerAction(QAbstractSlider::SliderSingleStepSub); });
    connect(high, &QToolButton::clicked, this, [bar] { bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); });
    row->addWidget(low);
    row->addWidget(bar, 1);
    row->addWidget(high);
    row->addWidget(NewValue(group, "LblDarkAtdLevel"));
    grid->addLayout(row, 1, 1);
    auto* dimming = Named(new QGroupBox(group), "PnlDimmingScale");
    FTexts.emplace_back(dimming, "Dimming");
    auto* dl = new QHBoxLayout(dimming);
    // Two identical dimming panels for bright and dark mode, each with a 0..80 slider.
    // `ShowModeFrames` colours the frame of the active mode.
    for (const auto& [panel, frame, caption, track, value] :
         {std::tuple{"PnlBrightScale", "PnlBrightScaleMode", N_("Bright mode:"), "TrBBrightScale", "PnlBrightScaleValue"},
          std::tuple{"PnlDarkScale", "PnlDarkScaleMode", N_("Dark mode:"), "TrBDarkScale", "PnlDarkScaleValue"}}) {
        auto* outer = Named(new QWidget(dimming), panel);
        outer->setAutoFillBackground(true);
        auto* ol = new QVBoxLayout(outer);
        auto* l = new QLabel(outer);
        FTexts.emplace_back(l, caption);
        ol->addWidget(l);
        auto* modeFrame = Named(new QFrame(outer), frame);
        modeFrame->setAutoFillBackground(true);
        modeFrame->setFrameShape(QFrame::Box);
        auto* fl = new QHBoxLayout(modeFrame);
        fl->addWidget(NewTrackBar(modeFrame, track, 0, 80, 5), 1);
        fl->addWidget(NewValue(modeFrame, value));
        ol->addWidget(modeFrame);
        dl->addWidget(outer);
    }
    grid->addWidget(dimming, 2, 0, 1, 2);
    return group;
}

// The buzzer stack has three pages, "Unknown", "QVXQVY" and "QVZQVW". `ShowPanelType` picks one by
// matching the buzzer page name.
QWidget* TDlgPanelConfig::BuildBuzzer() {
    auto* group = Named(new QGroupBox(this), "GrBBuzzer");
    FTexts.emplace_back(group, "Buzzer");
    auto* l = new QVBoxLayout(group);
    auto* book = Named(new QStackedWidget(group), "NtBBuzzerConf");
    auto* unknown = new QWidget;
    unknown->setProperty("page", "Unknown");
    auto* ul = new QHBoxLayout(unknown);
    auto* uc = new QLabel(unknown);
    FTexts.emplace_back(uc, "Buzzer");
    ul->addWidget(uc);
    ul->addWidget(Named(new QLabel(unknown), "LblBuzzerTypeUnknownValue"));
    ul->addStretch();
    auto* qvx = new QWidget;
    qvx->setProperty("page", "QVXQVY");
    auto* xl = new QHBoxLayout(qvx);
    auto* vc = new QLabel(qvx);
    FTexts.emplace_back(vc, "Volume");
    xl->addWidget(vc);
    xl->addWidget(NewTrackBar(qvx, "TrBBuzzerVolume", 0, 20, 1), 1);
    auto* test = Named(new QPushButton(qvx), "BtnBuzzerTest");
    FTexts.emplace_back(test, "Buzzer test");
    xl->addWidget(test);
    auto* qvz = new QWidget;
    qvz->setProperty("page", "QVZQVW");
    auto* zl = new QGridLayout(qvz);
    auto* zc = new QLabel(qvz);
    FTexts.emplace_back(zc, "Volume");
    zl->addWidget(zc, 0, 0);
    zl->addWidget(NewTrackBar(qvz, "TrBBuzzerPwm", 8, 128, 16), 0, 1);
    zl->addWidget(NewValue(qvz, "PnlBuzzerPwmValue"), 0, 2);
    auto* fc = new QLabel(qvz);
    FTexts.emplace_back(fc, "Frequency");
    zl->addWidget(fc, 1, 0);
    auto* freq = Named(new QComboBox(qvz), "CmBBuzzerFrequency");
    // The items' order matches the value array given in `Bind`: "2.8 kHz" is at index 5, as 2800
    // is.
    for (const char* item : {"0.5 kHz", "1.0 kHz", "1.5 kHz", "2.0 kHz", "2.5 kHz", "2.8 kHz", "3.0 kHz", "3.5 kHz",
                             "4.0 kHz", "4.5 kHz", "5.0 kHz"})
        freq->addItem(item);
    zl->addWidget(freq, 1, 1);
    auto* rgbTest = Named(new QPushButton(qvz), "BtnRgbBuzzerTest");
    FTexts.emplace_back(rgbTest, "Buzzer test");
    zl->addWidget(rgbTest, 1, 2);
    book->addWidget(unknown);
    book->addWidget(qvx);
    book->addWidget(qvz);
    l->addWidget(book);
    return group;
}

QWidget* TDlgPanelConfig::BuildOptions() {
    auto* tabs = Named(new QTabWidget(this), "PgCPanelConfOptions");
    auto* options = Named(new QWidget, "TbSPanelConfOptions");
    auto* ol = new QVBoxLayout(options);
    for (const auto& [name, t] : {
             std::pair{"ChBBlinkingTempToGasSwitching", N_("Display temperature for switching to gas")},
             std::pair{"ChBGasReserveSoundAtStart", N_("Enable additional sound for gas reserve at start")},
             std::pair{"ChBBlinkingErrorCodes", N_("Display flash/color codes for detected errors")},
             std::pair{"ChBBuzzerEnabled", N_("Enable sounds (switching, errors, etc)")},
             std::pair{"ChBHideSwitchingToPetrol", N_("Hide switching to petrol")},
             std::pair{"ChBSignalizingDrivingOnPetrol", N_("Signaling driving on petrol")},
             std::pair{"ChBAutoSwitchToSilenMalf", N_("Switch automatically to silent malfunction mode")},
             std::pair{"ChBSignalingSwitchingToGas", N_("Signaling switching to gas")}}) {
        auto* c = Named(new QCheckBox(options), name);
        FTexts.emplace_back(c, t);
        ol->addWidget(c);
    }
    ol->addStretch();
    auto* rgb = Named(new QWidget, "TbSPanelConfRgbOptions");
    auto* rl = new QVBoxLayout(rgb);
    for (const auto& [name, t] : {std::pair{"ChBPanelLedRAlwaysOn", N_("Gas level reserve LED always on")},
                                  std::pair{"ChBPanelLedRuseG1color", N_("Auto change colors of gas level reserve LED")}}) {
        auto* c = Named(new QCheckBox(rgb), name);
        FTexts.emplace_back(c, t);
        rl->addWidget(c);
    }
    auto* schemas = Named(new QGroupBox(rgb), "GrBLevelDisplaySchema");
    FTexts.emplace_back(schemas, "LEDs visualisation");
    auto* sl = new QHBoxLayout(schemas);
    for (const auto& [name, t] : {std::pair{"RdBLevelDisplaySchemaStd", N_("Standard bar")},
                                  std::pair{"RdBLevelDisplaySchemaFull", N_("Full colors")},
                                  std::pair{"RdBLevelDisplaySchemaLine", N_("Color line")}}) {
        auto* r = Named(new QRadioButton(schemas), name);
        FTexts.emplace_back(r, t);
        sl->addWidget(r);
    }
    rl->addWidget(schemas);
    auto* scheme = Named(new QCheckBox(rgb), "ChBPanelLedRgbButtonScheme");
    FTexts.emplace_back(scheme, "Long press of panel button to change color scheme");
    // The checkbox is hidden when built but still bound in `Bind`.
    scheme->hide();
    rl->addWidget(scheme);
    rl->addStretch();
    // The first tab is index 0 and the RGB tab index 1. Titles are empty here and set in
    // `RefillTexts`, and `ShowPanelType` hides tab 1 for panel types without RGB options.
    tabs->addTab(options, QString());
    tabs->addTab(rgb, QString());
    return tabs;
}

void TDlgPanelConfig::FillCombos() {
    // Without `FCustom` the catalogue combos stay as they are, empty after `Build`.
    if (!FCustom) return;
    {
        // These flags are held during the refill, so the handlers in `Bind` skip the selection
        // changes clearing and refilling cause, and no stored value is rewritten.
        FConfGasLevelSensorsUpdating = true;
        TQtCatalogueCombo sensors(Control<QComboBox>("CmBConfGasLevelSensor"));
        FCustom->UpdateGasLevelSensorTypes(sensors);
        FConfGasLevelSensorsUpdating = false;
    }
    FConfDriverPanelTypeUpdating = true;
    TQtCatalogueCombo types(Control<QComboBox>("CmBDriverPanelType"));
    FCustom->UpdateDriverPanelTypes(types);
    FConfDriverPanelTypeUpdating = false;
}

// ---- Bindings

void TDlgPanelConfig::BindStandard(const char* variable, const char* control, int kind) {
    TVariable* v = FCore.Find(variable);
    QObject* c = Control<QObject>(control);
    // A variable or control that is not found is skipped silently, so names missing for this panel
    // or edition bind nothing.
    if (!v || !c) return;
    IBoundControl& bound = *TQtBoundControl::For(c);
    switch (kind) {
    case kCaption: FEngine.Bind(*v, bound, "Caption", {boReadOnly, boFormatted}, {}, kCategory); break;
    case kTrackBar: FEngine.Bind(*v, bound, "Position", {boReadWrite, boIntValue}, "OnChange", kCategory); break;
    case kCheckBox: FEngine.Bind(*v, bound, "Checked", {boReadWrite, boBoolValue}, "OnClick", kCategory); break;
    case kVisible: FEngine.Bind(*v, bound, "Visible", {boReadOnly, boBoolValue}, {}, kCategory); break;
    case kBrush: FEngine.Bind(*v, bound, "Brush.Color", {boReadOnly, boIntValue}, {}, kCategory); break;
    case kItemIndex:
        // One-based: variable value 1 selects item 0.
        FEngine.Bind(*v, bound, "ItemIndex", {boReadWrite, boIntValue, boOneBased}, "OnChange", kCategory);
        break;
    }
}

// `onVariable` runs whenever the variable changes. With `onControl` the binding is read-write and
// runs `onControl` on the control's named event; without it, the binding is read-only.
void TDlgPanelConfig::BindCustom(const char* variable, QObject* control, std::function<void()> onVariable,
                                 std::function<void()> onControl, const char* event) {
    TVariable* v = FCore.Find(variable);
    if (!v || !control) return;
    IBoundControl& bound = *TQtBoundControl::For(control);
    auto onVar = [f = std::move(onVariable)](const TVariableChange&) { f(); };
    if (onControl)
        FEngine.BindReadWrite(*v, bound, onVar, [f = std::move(onControl)](const TVariableChange&) { f(); }, event,
                              kCategory);
    else
        FEngine.BindReadOnly(*v, bound, onVar, kCategory);
}

void TDlgPanelConfig::ResetCombo(QComboBox* combo, const char* variable) {
    const QSignalBlocker block(combo);
    // This combo is positional: schema value 1 is item 0. Every other combo is matched by item
    // code.
    if (combo->objectName() == "QvxCmBlGasLevelDisplaySchema")
        combo->setCurrentIndex(FCore.Value(variable) - 1);
    else
        SelectCode(combo, FCore.Value(variable));
}

void TDlgPanelConfig::Bind() {
    auto* sensor = Control<QComboBox>("CmBConfGasLevelSensor");
    // Showing the stored type never writes it back: only the user's choice goes through the gate.
    BindCustom("ConfigGasLevelSensor", sensor, [this, sensor] { SelectCode(sensor, FCore.Value("ConfigGasLevelSensor")); },
               [this, sensor] {
                   // Changes made by `FillCombos` or with nothing selected are ignored. If
                   // `ChooseGasLevelSensor` refuses the choice, the combo returns to the stored
                   // sensor.
                   if (FConfGasLevelSensorsUpdating || sensor->currentIndex() < 0) return;
                   if (!FCore.ChooseGasLevelSensor(sensor->currentData().toInt(), sensor->currentText().toStdString()))
                       ResetCombo(sensor, "ConfigGasLevelSensor");
               },
               "OnChange");
    auto* schema = Control<QComboBox>("QvxCmBlGasLevelDisplaySchema");
    BindCustom("PanelLowGasLevelIndicMethod", schema,
               [this, schema] {
                   const int32_t value = FCore.Value("PanelLowGasLevelIndicMethod");
                   const QSignalBlocker block(schema);
                   schema->setCurrentIndex(value - 1);
                   // Value 3 ("4 levels", the third item) shows the three-threshold "4Levels"
                   // page; any other value shows "Default".
                   Control<QStackedWidget>("NtBQvxLedStateThresholds")->setCurrentIndex(value == 3 ? 1 : 0);
               },
               [this, schema] {
                   if (schema->currentIndex() < 0) return;
                   // The zero-based index is passed to `ChooseLowGasSchema`; a refused choice puts
                   // back the stored schema.
                   if (!FCore.ChooseLowGasSchema(schema->currentIndex(), schema->currentText().toStdString()))
                       ResetCombo(schema, "PanelLowGasLevelIndicMethod");
               },
               "OnChange");
    for (const auto& [v, c] : {std::pair{"RealLightLevelSensor", "PnlLightLevel"}, std::pair{"RealLightLevelATD", "PnlLightLevelATD"},
                               std::pair{"RealTankLevel", "PnlGasLevel"}, std::pair{"RealTankLevelATD", "PnlRealTankLevelATD"},
                               std::pair{"PanelDarkAtdValue", "LblDarkAtdLevel"}, std::pair{"PanelRgbBuzzerPwm", "PnlBuzzerPwmValue"}})
        BindStandard(v, c, kCaption);
    // `PanelDarkAtdValue` and `PanelRgbBuzzerPwm` each drive both a slider and the value caption
    // beside it.
    BindStandard("PanelDarkAtdValue", "TrBDarkAtdLevel", kTrackBar);
    BindStandard("PanelRgbBuzzerPwm", "TrBBuzzerPwm", kTrackBar);
    // Signals are blocked while the slider shows the variable, so only the user's moves reach
    // `SetValue`.
    auto positionBinding = [this](const char* variable, const char* control) {
        auto* bar = Control<QSlider>(control);
        BindCustom(variable, bar,
                   [this, bar, variable] {
                       const QSignalBlocker block(bar);
                       bar->setValue(FCore.Value(variable));
                   },
                   [this, bar, variable] { FCore.SetValue(variable, bar->value()); }, "OnChange");
    };
    positionBinding("PanelBuzzerVolume", "TrBBuzzerVolume");
    positionBinding("PanelRgbBrightScale", "TrBBrightScale");
    positionBinding("PanelRgbDarkScale", "TrBDarkScale");
    for (const auto& [variable, control] :
         {std::pair{"PanelRgbBrightScale", "PnlBrightScaleValue"}, std::pair{"PanelRgbDarkScale", "PnlDarkScaleValue"}}) {
        auto* value = Control<QLabel>(control);
        BindCustom(variable, value, [this, value, name = variable] { value->setText(Q(NegatedScaleCaption(FCore.Value(name)))); });
    }
    // Each threshold variable drives up to four slider and caption pairs, one per page, so moving
    // one slider updates the others. "Qvx4" has no threshold 3, because its page was built from 2.
    for (int i = 3; i >= 0; --i) {
        const std::string var = "PanelLedThreshold" + std::to_string(i);
        for (const char* prefix : {"Qvx", "Qvx4", "Qvy", "QvwRgb"}) {
            if (std::string_view(prefix) == "Qvx4" && i == 3) continue;
            BindStandard(var.c_str(), (std::string(prefix) + "TrBLedStateThreshold" + std::to_string(i)).c_str(), kTrackBar);
            BindStandard(var.c_str(), (std::string(prefix) + "PnlLedStateThreshold" + std::to_string(i)).c_str(), kCaption);
        }
    }

    // State LED colour of the square and round panels.
    for (const char* name : {"QvxCmBLedStateColor", "QvyCmBLedStateColor"}) {
        auto* combo = Control<QComboBox>(name);
        BindCustom("OptionPanelLedStateColor", combo, [this] { ShowStateColor(); },
                   [this, combo] { FCore.SetStateColor(combo->currentIndex() == 0); }, "OnChange");
    }
    for (const char* name : {"QvxChBLedStateColorDisabled", "QvyChBLedStateColorDisabled"}) {
        auto* box = Control<QCheckBox>(name);
        BindCustom("OptionPanelLedStateColorDisabled", box, [this] { ShowStateColor(); },
                   [this, box] {
                       // The LEDs and combos are shown again at once instead of waiting for the
                       // variable's change to come back.
                       FCore.SetStateColorDisabled(box->isChecked());
                       ShowStateColor();
                   },
                   "OnClick");
    }
    for (int i = 4; i >= 0; --i) {
        const std::string var = "RealPanelLedLevel" + std::to_string(i);
        // The QVX page has no level LED 4, so level 4 binds only to QVY and RGB.
        if (i < 4) BindStandard(var.c_str(), ("QvxShpLedStateThreshold" + std::to_string(i)).c_str(), kVisible);
        BindStandard(var.c_str(), ("QvyShpLedStateThreshold" + std::to_string(i)).c_str(), kVisible);
        auto* rgb = Control<QWidget>(("QvwRgbShpLedStateThreshold" + std::to_string(i)).c_str());
        // Whether an RGB level LED shows depends on the level and on whether the device is
        // offline, as `RgbLevelLedShown` decides.
        BindCustom(var.c_str(), rgb, [this, rgb, var] { rgb->setVisible(RgbLevelLedShown(FCore.Value(var) != 0, FCore.OffLine())); });
    }
    auto* rgbState = Control<QWidget>("QvwRgbShpLedStateColor");
    BindCustom("RealPanelLedState", rgbState, [this, rgbState] {
        rgbState->setVisible(RgbStateLedShown(FCore.Value("RealPanelLedState") != 0, FCore.OffLine(),
                                              FCore.Value("OptionPanelLedStateColorDisabled") != 0,
                                              FCore.Value("RealMalfunction") != 0));
    });
    // A second binding on the same shape: only while offline, the state LED shows exactly when the
    // state colour is not turned off.
    BindCustom("OptionPanelLedStateColorDisabled", rgbState, [this, rgbState] {
        if (FCore.OffLine()) rgbState->setVisible(FCore.Value("OptionPanelLedStateColorDisabled") == 0);
    });
    // Position i in both arrays belongs to threshold LED i: 0 is R, 1 to 4 are G1 to G4.
    const char* const fills[] = {"DisplayPanelRgbLedLevelR", "DisplayPanelRgbLedLevelG1", "DisplayPanelRgbLedLevelG2",
                                 "DisplayPanelRgbLedLevelG3", "DisplayPanelRgbLedLevelG4"};
    const char* const colors[] = {"PanelRgbLedLevelR", "PanelRgbLedLevelG1", "PanelRgbLedLevelG2", "PanelRgbLedLevelG3",
                                  "PanelRgbLedLevelG4"};
    auto outline = [this](const char* colorVariable, const QString& shapeName) {
        for (const QString& name : {shapeName, shapeName + "Empty"}) {
            auto* shape = findChild<TLedShape*>(name);
            BindCustom(colorVariable, shape, [this, shape, colorVariable] {
                // The colour schema decides which colour variable the outline reads, through
                // `OutlineVariable`. Both the lit shape and its twin take that pen.
                const std::string source = OutlineVariable(colorVariable, UserDefinedColors(FCore.Value("PanelRgbColorSchema")));
                shape->SetPenColor(FCore.Value(source));
            });
        }
    };
    for (int i = 0; i < 5; ++i) {
        const QString shape = QString("QvwRgbShpLedStateThreshold%1").arg(i);
        BindStandard(fills[i], shape.toLatin1().constData(), kBrush);
        outline(colors[i], shape);
    }
    BindStandard("DisplayPanelRgbLedState", "QvwRgbShpLedStateColor", kBrush);
    outline("PanelRgbLedState", "QvwRgbShpLedStateColor");

    auto* link = Control<QWidget>("QvwRgbSpBSelectAllLevelLeds");
    for (const char* variable : {"PanelRgbColorSchema", "RealMalfunction"})
        BindCustom(variable, link, [this] { ShowColorEditing(); });
    BindStandard("RealMalfunction", "QvwRgbLblMalfunction", kVisible);
    for (const char* name : {"QvwRgbCmBColorSchema", "QvwRgbBtnSetAutoCalibrationMode"}) {
        auto* w = Control<QWidget>(name);
        // Both the colour schema and the auto calibration button are disabled while a malfunction
        // is reported.
        BindCustom("RealMalfunction", w, [this, w] { w->setEnabled(FCore.Value("RealMalfunction") == 0); });
    }
    for (const auto& [button, flag] : {std::pair{"QvwRgbBtnTestLedBright", "RealPanelRgbDiodesTestBright"},
                                       std::pair{"QvwRgbBtnTestLedDark", "RealPanelRgbDiodesTestDark"}}) {
        // The button's state depends on the malfunction and on its own test flag, so a change in
        // either one updates it.
        for (const char* variable : {"RealMalfunction", flag})
            BindCustom(variable, Control<QWidget>(button), [this, b = button, f = flag] { ShowTestButton(b, f); });
        connect(Control<QPushButton>(button), &QPushButton::clicked, this, [this, b = button] { FCore.DeviceDoAction(b); });
    }
    for (const char* name : {"QvxBtnSetAutoCalibrationMode", "QvyBtnSetAutoCalibrationMode", "QvwRgbBtnSetAutoCalibrationMode",
                             "BtnBuzzerTest", "BtnRgbBuzzerTest"})
        connect(Control<QPushButton>(name), &QPushButton::clicked, this, [this, name] { FCore.DeviceDoAction(name); });

    for (const auto& [v, c] : {std::pair{"OptionPanelBlinkingTempToGasSwitching", "ChBBlinkingTempToGasSwitching"},
                               std::pair{"OptionPanelGasReserveSoundAtStart", "ChBGasReserveSoundAtStart"},
                               std::pair{"OptionPanelBlinkingErrorCodes", "ChBBlinkingErrorCodes"},
                               std::pair{"OptionPanelBuzzerEnabled", "ChBBuzzerEnabled"},
                               std::pair{"OptionPanelHideSwitchingToPetrol", "ChBHideSwitchingToPetrol"},
                               std::pair{"OptionPanelSignalizingDrivingOnPetrol", "ChBSignalizingDrivingOnPetrol"},
                               std::pair{"OptionPanelAutoSwitchToSilenMalf", "ChBAutoSwitchToSilenMalf"},
                               std::pair{"OptionPanelSignalingSwitchingToGas", "ChBSignalingSwitchingToGas"},
                               std::pair{"OptionPanelRgbLedSwitchOnPetrol", "QvwRgbChBLedSwitchOnPetrol"},
                               std::pair{"OptionPanelRgbLedSwitchOnGas", "QvwRgbChBLedSwitchOnGas"},
                               std::pair{"OptionPanelLedStateColorDisabled", "QvwRgbChBLedStateDisabled"},
                               std::pair{"OptionPanelRgbLedRalwaysOn", "ChBPanelLedRAlwaysOn"},
                               std::pair{"OptionPanelRgbLedRuseG1color", "ChBPanelLedRuseG1color"},
                               std::pair{"OptionPanelRgbButtonScheme", "ChBPanelLedRgbButtonScheme"}})
        BindStandard(v, c, kCheckBox);

    auto* type = Control<QComboBox>("CmBDriverPanelType");
    BindCustom("DriverPanelType", type, [this] { ShowPanelType(); },
               [this, type] {
                   if (FConfDriverPanelTypeUpdating || type->currentIndex() < 0) return;
                   if (!FCore.ChoosePanelType(type->currentData().toInt(), type->currentText().toStdString()))
                       ShowPanelType();
               },
               "OnChange");
    BindStandard("PanelRgbColorSchema", "QvwRgbCmBColorSchema", kItemIndex);
    BindStandard("PanelRgbMalfunctionColorSchema", "QvwRgbCmBMalfunctionColor", kItemIndex);
    // The frequency binding has both array and one-based flags, and its value list matches the
    // combo's items position by position.
    if (TVariable* freq = FCore.Find("PanelRgbBuzzerFreq"))
        FEngine
            .Bind(*freq, *TQtBoundControl::For(Control<QObject>("CmBBuzzerFrequency")), "ItemIndex",
                  {boReadWrite, boIntArray, boOneBased}, "OnChange", kCategory)
            .SetArray(std::vector<int32_t>{500, 1000, 1500, 2000, 2500, 2800, 3000, 3500, 4000, 4500, 5000}, 2800);

    auto* sw = Control<TLedShape>("QvwRgbShpLedSwitchColor");
    auto* swTwin = Control<TLedShape>("QvwRgbShpLedSwitchColorEmpty");
    // The lit backlight shape takes the switch colour for fill and outline. The twin takes it only
    // as outline, so even the unlit LED shows the chosen colour.
    BindCustom("PanelRgbLedSwitch", sw, [this, sw] {
        const int32_t c = FCore.Value("PanelRgbLedSwitch");
        sw->SetBrushColor(c);
        sw->SetPenColor(c);
    });
    BindCustom("PanelRgbLedSwitch", swTwin, [this, swTwin] { swTwin->SetPenColor(FCore.Value("PanelRgbLedSwitch")); });
    BindCustom("RealPanelRgbLedSwitchActive", sw,
               [this, sw] { sw->setVisible(FCore.Value("RealPanelRgbLedSwitchActive") != 0 || FCore.OffLine()); });

    auto* bright = Control<QWidget>("PnlBrightScaleMode");
    for (const char* variable : {"PanelDarkAtdValue", "RealLightLevelSensor"})
        BindCustom(variable, bright, [this] { ShowModeFrames(); });
    for (const char* name : {"ChBPanelLedRAlwaysOn", "ChBPanelLedRuseG1color"}) {
        auto* box = Control<QWidget>(name);
        BindCustom("PanelRgbLevelDisplaySchema", box,
                   [this, box] { box->setEnabled(RgbReserveOptionsEnabled(FCore.Value("PanelRgbLevelDisplaySchema"))); });
    }
    const char* const radios[] = {"RdBLevelDisplaySchemaStd", "RdBLevelDisplaySchemaFull", "RdBLevelDisplaySchemaLine"};
    for (int i = 0; i < 3; ++i) {
        auto* radio = Control<QRadioButton>(radios[i]);
        BindCustom("PanelRgbLevelDisplaySchema", radio,
                   [this, radio, i] {
                       const QSignalBlocker block(radio);
                       // An auto-exclusive radio that is checked cannot be unchecked by
                       // `setChecked(false)`. Exclusivity is lifted for the call so each radio can
                       // follow the value; value 2 checks only "Full colors".
                       radio->setAutoExclusive(false);
                       radio->setChecked(FCore.Value("PanelRgbLevelDisplaySchema") == i + 1);
                       radio->setAutoExclusive(true);
                   },
                   [this, i] { FCore.SetValue("PanelRgbLevelDisplaySchema", i + 1); }, "OnClick");
    }
    Control<QWidget>("SpBConfPhotoDriverPanel")->show();
}

// ---- What the bindings show

void TDlgPanelConfig::ShowPanelType() {
    const int32_t value = FCore.Value("DriverPanelType");
    SelectCode(Control<QComboBox>("CmBDriverPanelType"), value);
    const TPanelTypePages pages = PanelTypePages(value);
    for (const auto& [book, page] : {std::pair{"NtBPanelConf", pages.PanelPage}, std::pair{"NtBBuzzerConf", pages.BuzzerPage}}) {
        auto* notebook = Control<QStackedWidget>(book);
        // Both stacks are searched by "page" property. If no page matches, the stack keeps its
        // current page.
        for (int i = 0; i < notebook->count(); ++i)
            if (notebook->widget(i)->property("page").toString() == page) notebook->setCurrentIndex(i);
    }
    // For an unrecognised type, both "unknown" labels show its caption.
    if (!PanelTypeKnown(value))
        for (const char* label : {"LblDriverPanelTypeUnknownValue", "LblBuzzerTypeUnknownValue"})
            Control<QLabel>(label)->setText(Q(UnknownPanelTypeCaption(value)));
    Control<QWidget>("PnlDimmingScale")->setVisible(pages.Dimming);
    // The RGB options tab and the dimming panel show only for types whose pages allow them.
    Control<QTabWidget>("PgCPanelConfOptions")->setTabVisible(1, pages.RgbOptions);
}

void TDlgPanelConfig::ShowStateColor() {
    const bool off = FCore.Value("OptionPanelLedStateColorDisabled") != 0;
    const TStateColorControls c = StateColorControls(FCore.Value("OptionPanelLedStateColor") != 0, off);
    for (const char* name : {"QvxCmBLedStateColor", "QvyCmBLedStateColor"}) {
        auto* combo = Control<QComboBox>(name);
        // Signals are blocked so setting the index does not trigger the combo handler, which would
        // write the state colour back.
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(c.ComboIndex);
        combo->setEnabled(c.CombosEnabled);
    }
    for (const char* name : {"QvxChBLedStateColorDisabled", "QvyChBLedStateColorDisabled"})
        SafeSetChecked(Control<QCheckBox>(name), off);
    // The QVX and QVY state LEDs follow the same two flags, so both pages agree.
    Control<QWidget>("QvxShpLedStateRed")->setVisible(c.FirstShown);
    Control<QWidget>("QvyShpLedStateOrange")->setVisible(c.FirstShown);
    Control<QWidget>("QvxShpLedStateBlue")->setVisible(c.SecondShown);
    Control<QWidget>("QvyShpLedStateWhite")->setVisible(c.SecondShown);
}

void TDlgPanelConfig::ShowColorEditing() {
    const bool shown = ColorEditingShown(FCore.Value("PanelRgbColorSchema"), FCore.Value("RealMalfunction") != 0);
    for (const char* name : {"QvwRgbLblLedStateColor", "QvwRgbLblLedStateThreshold4", "QvwRgbLblLedStateThreshold3",
                             "QvwRgbLblLedStateThreshold2", "QvwRgbLblLedStateThreshold1", "QvwRgbLblLedStateThreshold0",
                             "QvwRgbSpBSelectAllLevelLeds", "QvwRgbBvlSelectAllLevelLeds1", "QvwRgbBvlSelectAllLevelLeds2",
                             "QvwRgbBvlSelectAllLevelLeds3"})
        Control<QWidget>(name)->setVisible(shown);
    // The link is applied again without counting as a user click, since the editable controls may
    // have just appeared or gone.
    LinkClick(false);
    // The outline pens are refreshed on the next `UpdateCyclicValues`, not here.
    FUpdateAllLedStateShapePens = true;
}

void TDlgPanelConfig::ShowTestButton(const char* button, const char* flag) {
    auto* b = Control<QPushButton>(button);
    const bool malfunction = FCore.Value("RealMalfunction") != 0;
    const int32_t running = FCore.Value(flag) != 0 ? 1 : 0; // a bit view reads as its mask
    const bool hadFocus = b->hasFocus();
    b->setEnabled(TestButtonEnabled(running, malfunction));
    // When the focused button's test starts, focus moves to the other test button, enabled first
    // so it can take focus. This happens only if no malfunction is reported.
    if (hadFocus && running == 1 && !malfunction) {
        auto* other = Control<QPushButton>(std::string_view(button) == "QvwRgbBtnTestLedBright" ? "QvwRgbBtnTestLedDark"
                                                                                               : "QvwRgbBtnTestLedBright");
        other->setEnabled(true);
        SetFocusControl(other);
    }
}

void TDlgPanelConfig::ShowModeFrames() {
    const bool bright = BrightModeActive(FCore.Value("RealLightLevelSensor"), FCore.Value("PanelDarkAtdValue"));
    const QColor window = ToQColor(FCustom ? FCustom->CustomWindowColor() : kColorSystemWindow);
    const QColor active = ToQColor(kActiveModeFrame);
    // The active mode's frame gets the highlight colour and the other gets the window colour;
    // `FCustom`'s window colour is used when present.
    for (const auto& [name, color] : {std::pair{"PnlBrightScaleMode", bright ? window : active},
                                      std::pair{"PnlDarkScaleMode", bright ? active : window}}) {
        auto* frame = Control<QWidget>(name);
        QPalette pal = frame->palette();
        pal.setColor(QPalette::Window, color);
        frame->setPalette(pal);
    }
}

QList<QObject*> TDlgPanelConfig::RgbShapes() const {
    QList<QObject*> shapes;
    for (const QString& base : {QString("QvwRgbShpLedStateColor"), QString("QvwRgbShpLedStateThreshold4"),
                                QString("QvwRgbShpLedStateThreshold3"), QString("QvwRgbShpLedStateThreshold2"),
                                QString("QvwRgbShpLedStateThreshold1"), QString("QvwRgbShpLedStateThreshold0")})
        for (const QString& name : {base, base + "Empty"}) shapes << findChild<QObject*>(name);
    return shapes;
}

// ---- The user's actions

void TDlgPanelConfig::LinkClick(bool userClick) {
    auto* link = Control<QToolButton>("QvwRgbSpBSelectAllLevelLeds");
    // `ApplyLink` returns the link state that results. The button is set to it with its signals
    // blocked, so the change does not run `LinkClick` again.
    const bool linked = FCore.ApplyLink(link->isChecked(), userClick);
    const QSignalBlocker block(link);
    link->setChecked(linked);
    auto* panel = Control<QWidget>("QvwrgbPnlSelectAllLevelsLeds");
    // The palette starts from the parent's, so an unlinked panel matches its surroundings and only
    // a linked one gets its own colour.
    QPalette pal = panel->parentWidget()->palette();
    if (FCore.LinkedBackground()) pal.setColor(QPalette::Window, ToQColor(kLinkedLevelsBackground));
    panel->setPalette(pal);
}

void TDlgPanelConfig::EditColor(const std::string& label) {
    // Which variable the label edits, and whether changes spread to the linked levels, depends on
    // the label's name and on `FCore.Linked()`. A label with no target opens nothing.
    const TColorEditTarget target = ColorEditTarget(label, FCore.Linked());
    TVariable* variable = target.Variable ? FCore.Find(target.Variable) : nullptr;
    if (!variable) return;
    TVariableChangeEvent handler;
    // With link handling, each colour change tried in the picker also updates every linked G level
    // through `UpdateAllLedLevelG`.
    if (target.LinkHandler) handler = [this](const TVariableChange& c) { if (c.Variable) FCore.UpdateAllLedLevelG(*c.Variable); };
    const bool confirmed = TDlgColorSelect::ShowEditor(Control<QWidget>("GrBPanelConfDarkThreshold"), variable, handler);
    // After confirmation the handler runs once more, with a user change of the final variable.
    if (confirmed && handler) handler({nullptr, variable, crUserChange});
}

bool TDlgPanelConfig::eventFilter(QObject* watched, QEvent* event) {
    // Only labels given this filter in `BuildRgbPage` reach here. `QvwRgbLblMalfunction` shares
    // the prefix but has no filter, so it never opens the picker.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        watched->objectName().startsWith("QvwRgbLbl")) {
        EditColor(watched->objectName().toStdString());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TDlgPanelConfig::CenterButtons() {
    // The buttons "BtnStandard" and "BtnClose" are centred in the button panel.
    CenterControlsHorizInParent(Control<QWidget>("PnlButtons"), {Control<QWidget>("BtnStandard"), Control<QWidget>("BtnClose")});
}

// ---- View operations

void TDlgPanelConfig::UpdateControlColors() {
    // Without `FCustom` the panels keep their palettes.
    if (!FCustom) return;
    const QColor color = ToQColor(FCustom->CustomDialogColor());
    for (const char* name : {"PnlButtons", "PnlDialog", "PnlBrightScale", "PnlDarkScale"}) {
        auto* w = Control<QWidget>(name);
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, color);
        w->setPalette(pal);
    }
}

void TDlgPanelConfig::RefillTexts() {
    for (const auto& [object, t] : FTexts) {
        // Group boxes show their text as a title. Every other recorded object takes it through its
        // "text" property.
        if (auto* box = qobject_cast<QGroupBox*>(object))
            box->setTitle(Q(_(t)));
        else
            object->setProperty("text", Q(_(t)));
    }
    // Refills a combo with translated items, keeping its current index and blocking its signals,
    // so translation never looks like a user choice.
    auto fill = [](QComboBox* combo, std::initializer_list<const char*> items) {
        const QSignalBlocker block(combo);
        const int index = combo->currentIndex();
        combo->clear();
        for (const char* item : items) combo->addItem(Q(_(item)));
        combo->setCurrentIndex(index);
    };
    fill(Control<QComboBox>("QvxCmBLedStateColor"), {N_("RED"), N_("BLUE")});
    fill(Control<QComboBox>("QvyCmBLedStateColor"), {N_("ORANGE"), N_("WHITE")});
    fill(Control<QComboBox>("QvxCmBlGasLevelDisplaySchema"), {N_("Blinking red"), N_("Red and green"), N_("4 levels")});
    fill(Control<QComboBox>("QvwRgbCmBColorSchema"),
         {N_("User defined colors"), N_("QVX: square + BLUE"), N_("QVX: square + RED"), N_("QVY: round + ORANGE"),
          N_("QVY: round + WHITE"), N_("Colorful + WHITE")});
    fill(Control<QComboBox>("QvwRgbCmBMalfunctionColor"), {N_("WHITE + ORANGE"), N_("BLUE + RED")});
    auto* tabs = Control<QTabWidget>("PgCPanelConfOptions");
    tabs->setTabText(0, Q(_("Options")));
    tabs->setTabText(1, Q(_("RGB Options")));
    setWindowTitle(Q(_("Driver's panel configuration")));
    Control<QWidget>("PnlGasLevel")->setToolTip(Q(_("Current gas level value - average")));
    Control<QWidget>("PnlRealTankLevelATD")->setToolTip(Q(_("Current gas level value - fast")));
    Control<QWidget>("PnlLightLevel")->setToolTip(Q(_("Current sunlight level value - average")));
    Control<QWidget>("PnlLightLevelATD")->setToolTip(Q(_("Current sunlight level value - fast")));
    Control<QWidget>("SpBConfPhotoDriverPanel")->setToolTip(Q(_("Driver panel picture")));
    Control<QWidget>("SpBConfPhotoGasLev")->setToolTip(Q(_("Sensor picture")));
    Control<QWidget>("CmBBuzzerFrequency")->setToolTip(Q(_("QVW: buzzer frequency")));
    Control<QWidget>("QvwRgbSpBSelectAllLevelLeds")->setToolTip(Q(_("Link gas level LEDs")));
    Control<QWidget>("QvwRgbShpLedStateColor")->setToolTip(Q(_("State LED")));
    Control<QWidget>("QvwRgbShpLedSwitchColor")->setToolTip(Q(_("Backlight LED")));
    Control<QWidget>("QvwRgbChBLedStateDisabled")->setToolTip(Q(_("Turn off LED state")));
    Control<QWidget>("QvwRgbChBLedSwitchOnPetrol")->setToolTip(Q(_("Turn on/off backlight LED on petrol")));
    Control<QWidget>("QvwRgbChBLedSwitchOnGas")->setToolTip(Q(_("Turn on/off backlight LED on gas")));
}

void TDlgPanelConfig::RetranslateUI() {
    RefillTexts();
    FillCombos();
    // Refilled lists show their variables again.
    FEngine.ForceBindingEvents(kCategory);
}

void TDlgPanelConfig::SetThreadOptions(bool pageActive) { TFormPicture::ActivateImages(this, pageActive); }

void TDlgPanelConfig::UpdateCyclicValues() {
    // A malfunction closes an open colour picker as cancelled, which puts the old colour back.
    if (FCore.Value("RealMalfunction") != 0)
        if (TDlgColorSelect* picker = TDlgColorSelect::Shown()) picker->CancelForm();
    // Runs once per request from `ShowColorEditing`: the flag is cleared before the pens are
    // refreshed.
    if (!FUpdateAllLedStateShapePens) return;
    FUpdateAllLedStateShapePens = false;
    std::vector<IBoundControl*> controls;
    for (QObject* shape : RgbShapes())
        if (shape) controls.push_back(TQtBoundControl::For(shape));
    // The binding events are forced one control at a time, for each RGB shape and twin that was
    // found.
    for (IBoundControl* c : controls) FEngine.ForceBindingEvent(std::span<IBoundControl* const>(&c, 1));
}

void TDlgPanelConfig::UpdateGUIToHardware() {
    const bool compatible = FCore.DeviceCompatible();
    const TeskReleaseTest has = FCore.ReleaseHas();
    for (const TPanelReleaseGate& gate : PanelConfigReleaseGates()) {
        auto* control = Control<QWidget>(gate.Control);
        if (!control) continue;
        // With an incompatible device every gated control is enabled with no hint. Otherwise each
        // control is enabled only if the release has its feature, with a hint naming the version
        // that adds it.
        if (!compatible)
            EnableControls(control, true, true, QString());
        else
            EnableControls(control, has(gate.Release), false, Q(AvailableFromVersionHint(gate.Release)));
    }
}

void TDlgPanelConfig::UIStateChange(const TUIStateChange&) {
    // A change made on another thread reaches the button on the UI thread, and not after the
    // dialog has gone.
    if (QThread::currentThread() != thread()) {
        // Queued to the UI thread and run there, then this function finishes on the UI thread.
        QMetaObject::invokeMethod(this, [this] { UIStateChange({}); }, Qt::QueuedConnection);
        return;
    }
    SetModificationStatus(Control<QPushButton>("BtnWrite"), FLogic.UIState()->Modified(), false);
}

// ---- Showing

int TDlgPanelConfig::ShowModal() { return exec(); }

// Closing by result also goes through `done`, so `CloseQuery` can still keep the dialog open.
void TDlgPanelConfig::SetModalResult(int result) { done(result); }

void TDlgPanelConfig::done(int result) {
    // A set `CloseQuery` that returns false keeps the dialog open. This applies to Close, Escape
    // and `SetModalResult` alike.
    if (CloseQuery && !CloseQuery()) return;
    QDialog::done(result);
}

void TDlgPanelConfig::FormShow() {
    // A full logic object refreshes this view through `UpdateActiveView`; any other only updates
    // the UI.
    if (auto* logic = dynamic_cast<TLogic*>(&FLogic))
        logic->UpdateActiveView(*this, true);
    else
        UpdateUI(true);
    UpdateGUIToHardware();
    FEngine.ForceBindingEvents(kCategory);
    // The saved link is applied to what the device holds, not to values the update replaces.
    const bool linked = FCore.ApplySavedLink();
    auto* link = Control<QToolButton>("QvwRgbSpBSelectAllLevelLeds");
    const QSignalBlocker block(link);
    link->setChecked(linked);
    LinkClick(false);
    // Processes the binding events queued by the steps above, while the dialog is being shown.
    FEngine.ProcessBindingEvents(kCategory);
}

void TDlgPanelConfig::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TDlgPanelConfig::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (FResizeHelperDlg->Target()) {
        // Grown for more options, its contents need the room: that is its size as designed now,
        // or their larger print would grow it again without end.
        const QSize least = minimumSizeHint();
        // If the size before this resize was smaller than the contents now need, the current size
        // becomes the helper's new design size. Any other resize only updates its target.
        if (event->oldSize().isValid() && (least.width() > event->oldSize().width() || least.height() > event->oldSize().height()))
            FResizeHelperDlg->SetTarget(this);
        else
            FResizeHelperDlg->UpdateTarget();
    }
    // Grown while shown (another panel type brings more options): it keeps its centre, so it
    // stays centred over the window it was opened on.
    const QSize old = event->oldSize();
    if (isVisible() && old.isValid() && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) &&
        (event->size().width() > old.width() || event->size().height() > old.height()))
        move(pos() - QPoint((event->size().width() - old.width()) / 2, (event->size().height() - old.height()) / 2));
    ResizeControlOverlays();
    // The buttons are centred only when the logic saves changes automatically.
    if (auto* logic = dynamic_cast<TLogic*>(&FLogic); logic && logic->AutoSaveChanges()) CenterButtons();
}

} // namespace tesk
