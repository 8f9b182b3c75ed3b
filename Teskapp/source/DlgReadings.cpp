/*
 * The live readings window: per-cylinder petrol and gas injection-time bars, an RPM gauge with the
 * driver's switch picture below it, and grouped digital displays of temperatures, pressures, loads
 * and other values. The constructor builds the widgets, binds them read-only to UI-state
 * variables, then attaches a resize helper whose moves feed UpdateControlSize.
 * ShowLiveReadingsDialog creates the dialog through the logic and keeps it in GDlgReadings,
 * refusing a second one while it exists. It must assign the two actions and the switch callback
 * before ShowModal, because FormShow throws without them. Each cyclic tick recolours the displays
 * and refreshes the status line.
 */
#include "Teskapp/DlgReadings.h"

#include "Application/core/Custom.h"
#include "Application/core/Logic.h"
#include "Binding/BindingEngine.h"
#include "Device/Manager.h"
#include "Model/Variables.h"
#include "Services/Translation.h"
#include "Teskapp/DriverPanel.h"

#include "Application/ui/QtFormFactory.h"
#include "Teskapp/ReadingsGauges.h"
#include "Teskapp/core/LockedReader.h"
#include "Tesk/TeskModule.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/DigitalDisplay.h"
#include "Widgets/ResizeHelper.h"
#include "ui/QtBoundControl.h"
#include "Widgets/QtText.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace tesk {

namespace {

// Passed with every binding and to the driver panel, so ForceBindingEvents(kCategory) in FormShow
// refires this dialog's bindings.
constexpr const char* kCategory = "DlgReadings";
// The hidden panels whose fonts the resize helper scales for the readings titles, group titles,
// captions and buttons, with their designed pixel sizes.
constexpr std::array<std::pair<const char*, int>, 4> kFontHelpers{{{"PnlFontHelperReadings", 16},
                                                                   {"PnlFontHelperGroup", 13},
                                                                   {"PnlFontHelperCaption", 17},
                                                                   {"PnlFontHelperButton", 12}}};
// The background of the three outer panels when the logic has no custom edition to supply a dialog
// colour.
constexpr uint32_t kDefaultDialogColor = Rgb(0xE9F1FA);



// A plain QWidget paints no palette background unless auto-fill is on, so both steps are needed
// for the colour to show.
void Fill(QWidget* w, uint32_t color) {
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, ToQColor(color));
    w->setPalette(pal);
}

// Returns early when size and weight already match, because this runs for many widgets on every
// resize. Bold is the default.
void SetPixelFont(QWidget* w, int pixels, bool bold = true) {
    QFont f = w->font();
    if (f.pixelSize() == pixels && f.bold() == bold) return;
    f.setPixelSize(pixels);
    f.setBold(bold);
    w->setFont(f);
}

// The one open readings dialog. It is set by CreateForm and cleared by the destructor only when it
// still points at that dialog.
IForm* GDlgReadings = nullptr;

} // namespace

TReadingShape::TReadingShape(QWidget* parent) : QWidget(parent) {}

// Repaints only on a real change, since UpdateCyclicValues calls this on every tick.
void TReadingShape::SetFill(uint color) {
    if (color == FFill) return;
    FFill = color;
    update();
}

// The half-pixel inset keeps the 1-pixel antialiased border inside the widget's rectangle, with
// corners of radius 8.
void TReadingShape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(ToQColor(FFill));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

// Order matters here: the font helpers exist before any control reads FontSizes, and the bindings
// need the controls CreateControls makes.
TDlgReadings::TDlgReadings(TLogic& logic, QWidget* owner) : QDialog(owner), FLogic(logic) {
    setObjectName("DlgReadings");
    setWindowTitle(Q(_("Readings")));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    resize(kDesignWidth, kDesignHeight);
    // These helpers are never shown. The resize helper scales their fonts, and FontSizes reads
    // them back by index: 0 readings titles, 1 group titles, 2 captions, 3 buttons.
    for (size_t i = 0; i < kFontHelpers.size(); ++i) {
        FPnlFontHelpers[i] = new QWidget(this);
        FPnlFontHelpers[i]->setObjectName(kFontHelpers[i].first);
        FPnlFontHelpers[i]->hide();
        SetPixelFont(FPnlFontHelpers[i], kFontHelpers[i].second);
    }
    CreateControls();
    MakeBindings();
    // The snapshot at the designed size; the helper scales ahead of the dialog's own resize handling.
    FResizeHelperDlg = new TResizeHelper(this);
    FResizeHelperDlg->setObjectName("ResizeHelperDlg");
    // Its target is set here, after the rows are registered, as the form's creation would.
    FResizeHelperDlg->SetAutoFormCreate(false);
    // The rows are excluded before SetTarget, so the helper's first snapshot never includes them.
    PrepareControls(FResizeHelperDlg);
    FResizeHelperDlg->SetTarget(this);
    // Each control the helper moves comes back here, so geometry that depends on it is recomputed.
    connect(FResizeHelperDlg, &TResizeHelper::UpdateControlLocation, this,
            [this](QWidget* control) { UpdateControlSize(control); });
}

// The bar rows are positioned and hidden by LayoutRows according to the cylinder count, so the
// helper must leave them alone. A null helper does nothing.
void TDlgReadings::PrepareControls(TResizeHelper* helper) {
    if (helper == nullptr) return;
    for (const auto* column : {&FPnlReadingsTb_, &FPnlReadingsTg_})
        for (QWidget* row : *column) helper->AddIgnoredControl(row, false, false);
    // The switch's picture has one size: its panel keeps it, centred by the dialog.
    helper->AddIgnoredControl(FPnlBSwitch, true, false);
}

// The driver panel is deleted only if its registry still lists it, which avoids a second delete if
// it has already gone. The controls are unbound so the engine stops writing to widgets that are
// being destroyed.
TDlgReadings::~TDlgReadings() {
    if (FDriverPanel && TCtlDriverPanel::Registry().Alive(FDriverPanel)) delete FDriverPanel;
    FLogic.Bindings().UnbindControls(*TQtBoundControl::For(this));
    RemoveControlOverlays(this);
    if (GDlgReadings == this) GDlgReadings = nullptr;
}

// Builds a status row above a main row. The main row splits its stretch 36:34:30 between the two
// bar columns, the middle column and the value groups.
void TDlgReadings::CreateControls() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    FPnlLiveReadings = new QWidget(this);
    FPnlLiveReadings->setObjectName("PnlLiveReadings");
    outer->addWidget(FPnlLiveReadings);
    auto* column = new QVBoxLayout(FPnlLiveReadings);
    column->setContentsMargins(6, 4, 6, 6);

    FPnlLiveReadingsControls = new QWidget(FPnlLiveReadings);
    FPnlLiveReadingsControls->setObjectName("PnlLiveReadingsControls");
    auto* top = new QHBoxLayout(FPnlLiveReadingsControls);
    top->setContentsMargins(4, 2, 4, 2);
    FLblReadingsStatus = new QLabel(FPnlLiveReadingsControls);
    FLblReadingsStatus->setObjectName("LblReadingsStatus");
    top->addWidget(FLblReadingsStatus, 1);
    FChBReadingsOffline = new QCheckBox(Q(_("Off-line")), FPnlLiveReadingsControls);
    FChBReadingsOffline->setObjectName("ChBReadingsOffline");
    FChBReadingsOffline->setToolTip(Q(_("Off-line mode")));
    top->addWidget(FChBReadingsOffline);
    FBtnAutoConnect = new QToolButton(FPnlLiveReadingsControls);
    FBtnAutoConnect->setObjectName("BtnAutoConnect");
    FBtnAutoConnect->setText(Q(_("Connect [Ctrl+R]")));
    FBtnAutoConnect->setToolTip(Q(_("Auto connect")));
    FBtnAutoConnect->setToolButtonStyle(Qt::ToolButtonTextOnly);
    top->addWidget(FBtnAutoConnect);
    // Escape triggers this window-wide action. The close button shows its text, and the action
    // ends in reject.
    FActReadingsClose = new QAction(Q(_("CLOSE")), this);
    FActReadingsClose->setObjectName("ActReadingsClose");
    FActReadingsClose->setShortcut(QKeySequence(Qt::Key_Escape));
    FActReadingsClose->setShortcutContext(Qt::WindowShortcut);
    addAction(FActReadingsClose);
    connect(FActReadingsClose, &QAction::triggered, this, [this] { ActReadingsCloseExecute(); });
    FBtnReadingsClose = new QToolButton(FPnlLiveReadingsControls);
    FBtnReadingsClose->setObjectName("BtnReadingsClose");
    FBtnReadingsClose->setDefaultAction(FActReadingsClose);
    FBtnReadingsClose->setToolButtonStyle(Qt::ToolButtonTextOnly);
    top->addWidget(FBtnReadingsClose);
    for (QToolButton* b : {FBtnAutoConnect, FBtnReadingsClose}) b->setMinimumWidth(110);
    column->addWidget(FPnlLiveReadingsControls);

    FPnlLiveReadingsMain = new QWidget(FPnlLiveReadings);
    FPnlLiveReadingsMain->setObjectName("PnlLiveReadingsMain");
    auto* main = new QHBoxLayout(FPnlLiveReadingsMain);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(10);
    auto* bars = new QVBoxLayout;
    bars->addWidget(BarColumn(true), 1);
    bars->addWidget(BarColumn(false), 1);
    main->addLayout(bars, 36);

    // The middle column has no layout. UpdateControlSize positions the gauge and the switch by
    // hand, and this filter reports the column's own moves and resizes.
    FMiddle = new QWidget(FPnlLiveReadingsMain);
    FMiddle->setObjectName("PnlReadingsMiddle");
    FMiddle->installEventFilter(this);
    FGugReadingsRPM = new TRoundGauge(FMiddle);
    FGugReadingsRPM->setObjectName("GugReadingsRPM");
    FPnlBSwitch = new QWidget(FMiddle);
    FPnlBSwitch->setObjectName("PnlBSwitch");
    // Fixed at 90×90 and excluded from scaling in PrepareControls, so the embedded picture keeps
    // its single size.
    FPnlBSwitch->setFixedSize(90, 90);
    Fill(FPnlBSwitch, 0);
    FPnlBSwitch->setCursor(Qt::PointingHandCursor);
    main->addWidget(FMiddle, 34);

    auto* groups = new QVBoxLayout;
    // FGroups keeps the order temperature, pressure, load, others, which UpdateControlColors
    // relies on. Display names that match no kReadingsDisplays entry are silently skipped by
    // Group.
    FGroups[0] = FGrBReadingsTemperature =
        Group("GrBReadingsTemperature", " Temperature [C.deg] ",
              {"DgDReadingsValueTgas", "DgDReadingsValueTred", "DgDReadingsValuePCB", "DgDReadingsValueCalcSwitchTemp"});
    FGroups[1] = Group("GrBReadingsPressure", " Pressure [bar] ", {"DgDReadingsValuePcol", "DgDReadingsValuePsys"});
    FGroups[2] = Group("GrBReadingsLoad", " Load [%] ",
                       {"DgDReadingsValueLoadTb", "DgDReadingsValueLoadTg", "DgDReadingsValueLoadEngine"});
    FGroups[3] = Group("GrBReadingsOthers", "", {"DgDReadingsValueVoltage", "DgDReadingsValuePressSensorInput"});
    for (QWidget* g : FGroups) groups->addWidget(g);
    // The petrol column's right edge and the temperature group's left edge bound the gauge, so
    // moving or resizing either one re-places it.
    FPnlReadingsTb->installEventFilter(this);
    FGrBReadingsTemperature->installEventFilter(this);
    groups->addStretch();
    main->addLayout(groups, 30);
    column->addWidget(FPnlLiveReadingsMain, 1);

    // The dialog's own switch picture, fed by a driver panel of its own; its bindings are the
    // dialog's, so the first showing draws the controller's design and LEDs as they are now.
    FDriverPanel = new TCtlDriverPanel(FLogic.Bindings(), *FLogic.UIState(), this);
    // The panel itself stays hidden; only its switch picture is embedded into FPnlBSwitch.
    FDriverPanel->hide();
    FDriverPanel->PreparePanel(kCategory);
    FDriverPanel->SetOffLine([this] { return FLogic.Manager().OffLineMode(); });
    // The callback is assigned only later, by ShowLiveReadingsDialog, so each press checks it
    // before forwarding.
    FDriverPanel->SetSwitchHandler([this](const TSwitchPress& press) {
        if (PanelSwitchMouseDown) PanelSwitchMouseDown(press);
    });
    if (const TCustom* custom = FLogic.Custom()) FDriverPanel->SetPanelSwitchStyler(custom->PanelSwitchStyler());
    QWidget* picture = FDriverPanel->PnlBSwitch();
    picture->move(0, 0);
    EmbedFormPanel(&FLogic, FPnlBSwitch, picture, false);
}

// Builds a title, the column's summary row (table entry 0 for petrol, 1 for gas) and
// kReadingsRowCount hidden rows. Petrol bars fill the first half of FBars and gas bars the second,
// so gas row 3 is FBars[kReadingsRowCount + 2].
QWidget* TDlgReadings::BarColumn(bool petrol) {
    const char* kind = petrol ? "Tb" : "Tg";
    auto* panel = new QFrame(FPnlLiveReadingsMain);
    panel->setObjectName(QString("PnlReadings") + kind);
    (petrol ? FPnlReadingsTb : FPnlReadingsTg) = panel;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->setSpacing(3);
    auto* title = new QLabel(Q(_(petrol ? "Petrol injection time [ms]" : "Gas injection time [ms]")), panel);
    title->setObjectName(panel->objectName() + "Title");
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addWidget(ReadingRow(kReadingsDisplays[petrol ? 0 : 1], panel));
    // This container has no layout, because LayoutRows sets each row's geometry. The filter
    // reports its resizes.
    QWidget* all = new QWidget(panel);
    all->setObjectName(QString("PnlReadings") + kind + "All");
    all->installEventFilter(this);
    (petrol ? FPnlReadingsTbAll : FPnlReadingsTgAll) = all;
    layout->addWidget(all, 1);
    auto& rows = petrol ? FPnlReadingsTb_ : FPnlReadingsTg_;
    for (int n = 1; n <= kReadingsRowCount; ++n) {
        auto* row = new QWidget(all);
        row->setObjectName(QString("PnlReadings%1%2").arg(kind).arg(n));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 1, 0, 1);
        auto* label = new QLabel(QString("%1%2:").arg(petrol ? "P" : "G").arg(n), row);
        label->setObjectName(QString("LblReadings%1%2").arg(kind).arg(n));
        label->setMinimumWidth(36);
        auto* bar = new TReadingsBar(row);
        bar->setObjectName(QString("PrBReadings%1%2").arg(kind).arg(n));
        bar->SetMaximum(kReadingsBarMaximum);
        h->addWidget(label);
        h->addWidget(bar, 1);
        rows[static_cast<size_t>(n - 1)] = row;
        FBars[static_cast<size_t>((petrol ? 0 : kReadingsRowCount) + n - 1)] = bar;
        row->hide();
    }
    return panel;
}

// The index comes from pointer arithmetic, so spec must be an element of kReadingsDisplays itself,
// and FReadings runs parallel to that table. Names drop the first three characters:
// "DgDReadingsValueTgas" gives "PnlRowReadingsValueTgas" and "ShpReadingsValueTgas".
QWidget* TDlgReadings::ReadingRow(const TReadingsDisplay& spec, QWidget* parent) {
    const std::string display = spec.Display;
    const size_t index = static_cast<size_t>(&spec - kReadingsDisplays.data());
    auto* row = new QWidget(parent);
    if (display == "DgDReadingsValueCalcSwitchTemp") {
        row->setObjectName("PnlCalcSwitchTemp");
        row->setToolTip(Q(_("Calculated switch-over temperature")));
        FPnlCalcSwitchTemp = row;
    } else if (display == "DgDReadingsValuePressSensorInput") {
        row->setObjectName("PnlPressSensorInputValue");
        FPnlPressSensorInputValue = row;
    } else {
        row->setObjectName(Q("PnlRow" + display.substr(3)));
    }
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 1, 0, 1);
    TReading& r = FReadings[index];
    r.Caption = new QLabel(Q(_(spec.Text)), row);
    r.Caption->setObjectName(spec.Caption);
    h->addWidget(r.Caption, 1);
    r.Shape = new TReadingShape(row);
    r.Shape->setObjectName(Q("Shp" + display.substr(3)));
    r.Shape->setMinimumSize(110, 34);
    auto* inShape = new QHBoxLayout(r.Shape);
    inShape->setContentsMargins(6, 3, 6, 3);
    r.Display = new TDigitalDisplay(r.Shape);
    r.Display->setObjectName(spec.Display);
    r.Display->SetDigitsColor(0);
    r.Display->SetDigitsBorder(0);
    r.Display->SetColorBorder(kReadingsYellow);
    r.Display->SetColorFill(kReadingsYellow);
    r.Display->setText(QString());
    inShape->addWidget(r.Display, 1);
    // Only the pressure-sensor row gets the enrichment label inside its shape and the type label
    // between caption and shape.
    if (row == FPnlPressSensorInputValue) {
        FLblEnrichPressSensorInput = new QLabel(r.Shape);
        FLblEnrichPressSensorInput->setObjectName("LblEnrichPressSensorInput");
        SetPixelFont(FLblEnrichPressSensorInput, 14);
        FLblEnrichPressSensorInput->hide();
        inShape->addWidget(FLblEnrichPressSensorInput);
        FLblPressSensorInputType = new QLabel(row);
        FLblPressSensorInputType->setObjectName("LblPressSensorInputType");
        h->insertWidget(1, FLblPressSensorInputType);
    }
    h->addWidget(r.Shape, 1);
    // May be null. Bindings and cyclic updates skip readings that have no variable.
    r.Variable = FLogic.UIState()->FindVariable(spec.Variable);
    return row;
}

// An empty title adds no title label, as with the "others" group. Rows follow the order of the
// displays list, not the order of the table.
QWidget* TDlgReadings::Group(const char* name, const char* title, std::initializer_list<const char*> displays) {
    auto* group = new QFrame(FPnlLiveReadingsMain);
    group->setObjectName(name);
    auto* v = new QVBoxLayout(group);
    v->setContentsMargins(4, 0, 4, 4);
    v->setSpacing(2);
    if (*title) {
        auto* label = new QLabel(Q(_(title)), group);
        label->setObjectName(QString(name) + "Title");
        v->addWidget(label);
    }
    for (const char* display : displays)
        for (const TReadingsDisplay& spec : kReadingsDisplays)
            if (std::string(spec.Display) == display) v->addWidget(ReadingRow(spec, group));
    return group;
}

// Every binding is read-only. A missing variable simply leaves its control unbound. The
// cylinder-count change re-lays the bar columns, except while device communication is still
// initialising.
void TDlgReadings::MakeBindings() {
    TBindingEngine& engine = FLogic.Bindings();
    TGlobalUIState& ui = *FLogic.UIState();
    const TBindOptions asDouble{boReadOnly, boDoubleValue};
    for (int n = 1; n <= kReadingsRowCount; ++n) {
        const auto i = static_cast<size_t>(n - 1);
        if (TVariable* v = ui.FindVariable("RealTimePetrol_" + std::to_string(n)))
            engine.Bind(*v, *TQtBoundControl::For(FBars[i]), "Position", asDouble, "", kCategory);
        if (TVariable* v = ui.FindVariable("RealTimeLPG_" + std::to_string(n)))
            engine.Bind(*v, *TQtBoundControl::For(FBars[kReadingsRowCount + i]), "Position", asDouble, "", kCategory);
    }
    FRPM = ui.FindVariable("RealRPM");
    if (FRPM) engine.Bind(*FRPM, *TQtBoundControl::For(FGugReadingsRPM), "Value", asDouble, "", kCategory);
    if (TVariable* v = ui.FindVariable("ConfigPressureSensorInputType"))
        engine.Bind(*v, *TQtBoundControl::For(FLblPressSensorInputType), "Caption", {boReadOnly, boFormatted}, "",
                    kCategory);
    if (TVariable* v = ui.FindVariable("ConfigCylindersCount"))
        engine.BindReadOnly(*v, *TQtBoundControl::For(FPnlReadingsTb),
                            [this](const TVariableChange&) {
                                if (!FLogic.Manager().InitCommunicationInProgress()) LayoutBarColumns();
                            },
                            kCategory);
    for (TReading& r : FReadings) {
        if (!r.Variable) continue;
        engine.Bind(*r.Variable, *TQtBoundControl::For(r.Display), "Caption", {boReadOnly, boFormatted}, "", kCategory);
        engine.Bind(*r.Variable, *TQtBoundControl::For(r.Caption), "Hint", {boReadOnly, boVarHint}, "", kCategory);
        engine.Bind(*r.Variable, *TQtBoundControl::For(r.Shape), "Hint", {boReadOnly, boVarHint}, "", kCategory);
    }
}

// FormShow runs first, so its precondition checks throw before the modal loop starts.
int TDlgReadings::ShowModal() {
    FormShow();
    return exec();
}

// Requires ActDeviceOffLine, ActDeviceConnect and PanelSwitchMouseDown to be set. After the active
// view is registered, the hardware gating applies, then the bindings refire to fill the controls
// with current values.
void TDlgReadings::FormShow() {
    if (!ActDeviceOffLine) throw std::logic_error("TDlgReadings.ActDeviceOffLine cannot be nil");
    SyncOffLineBox();
    // One showing per dialog: these connections are made once.
    connect(ActDeviceOffLine, &QAction::changed, this, [this] { SyncOffLineBox(); });
    connect(ActDeviceOffLine, &QAction::toggled, this, [this] { SyncOffLineBox(); });
    // Clicking the box triggers the action. The action's toggled signal then mirrors its state
    // back into the box through SyncOffLineBox.
    connect(FChBReadingsOffline, &QCheckBox::clicked, ActDeviceOffLine, &QAction::trigger);
    if (!ActDeviceConnect) throw std::logic_error("TDlgReadings.ActDeviceConnect cannot be nil");
    FBtnAutoConnect->setDefaultAction(ActDeviceConnect);
    if (!PanelSwitchMouseDown) throw std::logic_error("TDlgReadings.PanelSwitchMouseDown cannot be nil");
    // The connect and off-line keys work inside the modal dialog too.
    addAction(ActDeviceConnect);
    addAction(ActDeviceOffLine);
    FLogic.UpdateActiveView(*this, true);
    UpdateGUIToHardware();
    FLogic.Bindings().ForceBindingEvents(kCategory);
}

void TDlgReadings::SyncOffLineBox() {
    if (!ActDeviceOffLine) return;
    // Signals are blocked so that mirroring the action into the box emits nothing back.
    const QSignalBlocker block(FChBReadingsOffline);
    FChBReadingsOffline->setChecked(ActDeviceOffLine->isChecked());
    FChBReadingsOffline->setEnabled(ActDeviceOffLine->isEnabled());
}

// Every route that ends the dialog, including Escape's reject and the close button, passes through
// here, so CloseQuery can veto all of them.
void TDlgReadings::done(int result) {
    if (CloseQuery && !CloseQuery()) return;
    QDialog::done(result);
}

void TDlgReadings::ActReadingsCloseExecute() {
    // The dialog wrote nothing: page edits made before it opened are still unwritten, so the
    // modified mark stays for them.
    reject();
}

// Copies the readings section, including read-only and write-only variables, from the device
// state, but only while the page is active.
void TDlgReadings::UpdateUI(bool pageActive) {
    if (pageActive)
        FLogic.CopySectionsFromDevState(TSectionNames{snAppReadings}, TVariableCopyOptions{vcopyReadOnly, vcopyWriteOnly});
}

// Each size has a floor of 6 pixels, so a strongly shrunken dialog still gets legible text.
std::array<int, 4> TDlgReadings::FontSizes() const {
    std::array<int, 4> sizes{};
    for (size_t i = 0; i < sizes.size(); ++i) sizes[i] = std::max(FPnlFontHelpers[i]->font().pixelSize(), 6);
    return sizes;
}

// The cylinder count is read under the lock, and BarRowPlace gives each row its visibility and
// vertical slot in the container. Rows beyond what it shows are hidden, which is why rows cannot
// be left to a layout.
void TDlgReadings::LayoutRows(QWidget* container, const std::array<QWidget*, kReadingsRowCount>& rows) {
    const int cylinders = TLockedReader(*FLogic.UIState()).Int("ConfigCylindersCount");
    const int captionFont = FontSizes()[2];
    const int barFont = BarFontSize(cylinders, container->height());
    for (int n = 1; n <= kReadingsRowCount; ++n) {
        QWidget* row = rows[static_cast<size_t>(n - 1)];
        const TBarRowPlace place = BarRowPlace(n, cylinders, container->height());
        if (!place.Visible) {
            row->hide();
            continue;
        }
        row->setGeometry(0, place.Top, container->width(), place.Height);
        if (auto* label = row->findChild<QLabel*>()) SetPixelFont(label, captionFont);
        if (auto* bar = row->findChild<TReadingsBar*>()) bar->SetFontPixels(barFont);
        row->show();
    }
}

void TDlgReadings::LayoutBarColumns() {
    LayoutRows(FPnlReadingsTbAll, FPnlReadingsTb_);
    LayoutRows(FPnlReadingsTgAll, FPnlReadingsTg_);
}

// A null control means a full relayout: gauge and switch, every font, and both bar columns. With a
// middle column 400 high and 200 wide, switchTop is 400 − 90 − 10 = 300, and the switch goes to x
// = (200 − 90) / 2 = 55.
void TDlgReadings::UpdateControlSize(QWidget* control) {
    if (!control || control == FGugReadingsRPM || control == FMiddle) {
        // In the middle column's coordinates: right of the petrol bars, above the switch, left of
        // the temperature group.
        const int tbRight = FPnlReadingsTb->geometry().right() - FMiddle->x();
        const int switchTop = FMiddle->height() - FPnlBSwitch->height() - 10;
        const int temperatureLeft = FGrBReadingsTemperature->x() - FMiddle->x();
        const TGaugePlace g = GaugePlace(tbRight, switchTop, temperatureLeft);
        // The gauge is a square, Height on each side, 10 pixels from the top, at the left edge
        // GaugePlace computes.
        FGugReadingsRPM->setGeometry(g.Left, 10, g.Height, g.Height);
        FPnlBSwitch->move((FMiddle->width() - FPnlBSwitch->width()) / 2, switchTop);
    }
    if (control == FPnlReadingsTbAll) LayoutRows(FPnlReadingsTbAll, FPnlReadingsTb_);
    if (control == FPnlReadingsTgAll) LayoutRows(FPnlReadingsTgAll, FPnlReadingsTg_);
    if (!control) {
        const std::array<int, 4> fonts = FontSizes();
        for (QFrame* panel : {FPnlReadingsTb, FPnlReadingsTg})
            if (auto* title = panel->findChild<QLabel*>(panel->objectName() + "Title")) SetPixelFont(title, fonts[0]);
        for (QWidget* group : FGroups)
            if (auto* title = group->findChild<QLabel*>(group->objectName() + "Title")) SetPixelFont(title, fonts[1]);
        for (TReading& r : FReadings) SetPixelFont(r.Caption, fonts[2]);
        for (QToolButton* b : {FBtnReadingsClose, FBtnAutoConnect}) SetPixelFont(b, fonts[3]);
        SetPixelFont(FLblReadingsStatus, fonts[0]);
        LayoutBarColumns();
    }
    // Runs for every call, whichever control triggered it.
    ResizeControlOverlays();
}

void TDlgReadings::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Runs after the base handler has applied the new size, and as a full relayout.
    UpdateControlSize(nullptr);
}

// A move or resize of the gauge's three neighbours re-places the gauge. A resize of a bar
// container re-lays only that column. The event is always passed on.
bool TDlgReadings::eventFilter(QObject* watched, QEvent* event) {
    const bool placed = event->type() == QEvent::Resize || event->type() == QEvent::Move;
    if (placed && (watched == FMiddle || watched == FPnlReadingsTb || watched == FGrBReadingsTemperature))
        UpdateControlSize(FGugReadingsRPM);
    else if (event->type() == QEvent::Resize && (watched == FPnlReadingsTbAll || watched == FPnlReadingsTgAll))
        UpdateControlSize(static_cast<QWidget*>(watched));
    return QDialog::eventFilter(watched, event);
}

// The four groups and both bar columns share the group fill. Their title labels are yellow and
// centred.
void TDlgReadings::UpdateControlColors() {
    const uint32_t dialog = FLogic.Custom() ? FLogic.Custom()->CustomDialogColor() : kDefaultDialogColor;
    for (QWidget* w : {FPnlLiveReadings, FPnlLiveReadingsControls, FPnlLiveReadingsMain}) Fill(w, dialog);
    for (TReadingsBar* bar : FBars) bar->SetFillColor(kReadingsYellow);
    std::array<QWidget*, 6> titled{FGroups[0], FGroups[1], FGroups[2], FGroups[3], FPnlReadingsTb, FPnlReadingsTg};
    for (QWidget* w : titled) {
        Fill(w, kReadingsGroupFill);
        if (auto* title = w->findChild<QLabel*>(w->objectName() + "Title")) {
            Fill(title, kReadingsYellow);
            title->setAlignment(Qt::AlignCenter);
        }
    }
}

// The display's fill and border always take the same colour, so comparing the fill alone is enough
// to skip an unchanged one. The shape does its own change check.
void TDlgReadings::SetFill(TReading& reading, uint color) {
    if (reading.Display->ColorFill() != color) {
        reading.Display->SetColorFill(color);
        reading.Display->SetColorBorder(color);
    }
    reading.Shape->SetFill(color);
}

// The status is recomputed each tick, but the label is touched only on the first tick or when the
// status changes.
void TDlgReadings::UpdateCyclicValues() {
    TManager& manager = FLogic.Manager();
    TReadingsStatusInput in;
    in.OffLine = manager.OffLineMode();
    in.DeviceCompatible = manager.DeviceCompatible();
    in.Bootloader = manager.BootloaderMode();
    in.ThreadEnabled = manager.TimerThread().Enabled();
    const TReadingsStatus status = ReadingsStatus(in);
    if (!FShownStatusValid || !(status == FShownStatus)) {
        FLblReadingsStatus->setText(Q(status.Text));
        QPalette pal = FLblReadingsStatus->palette();
        pal.setColor(QPalette::WindowText, ToQColor(status.Color));
        FLblReadingsStatus->setPalette(pal);
        FShownStatus = status;
        FShownStatusValid = true;
    }
    if (FRPM) FGugReadingsRPM->SetInnerColor(VariableColorOr(*FRPM, kReadingsWhite));
    for (size_t i = 0; i < FReadings.size(); ++i) {
        TReading& r = FReadings[i];
        if (!r.Variable) continue;
        // Only table entries marked Coloured follow their variable's colour. The others keep their
        // fill.
        if (kReadingsDisplays[i].Coloured) SetFill(r, VariableColorOr(*r.Variable, kReadingsYellow));
    }
    // The table's last entry is treated as the pressure-sensor input, the only row built with the
    // enrichment label. An empty mark hides that label.
    TReading& sensor = FReadings.back();
    if (sensor.Variable) {
        const uint32_t c = VariableColorOr(*sensor.Variable, kReadingsYellow);
        SetFill(sensor, c);
        const std::string mark = EnrichmentText(c);
        if (mark != FShownEnrichment) {
            FLblEnrichPressSensorInput->setText(Q(mark));
            FLblEnrichPressSensorInput->setVisible(!mark.empty());
            FShownEnrichment = mark;
        }
    }
}

// The pressure-sensor and switch-temperature panels are enabled or disabled, with a hint,
// according to device compatibility, a minimum release and the chosen version.
void TDlgReadings::UpdateGUIToHardware() {
    TModuleTesk& tesk = FLogic.Setup().Tesk();
    const bool compatible = FLogic.Manager().DeviceCompatible();
    const TSensorPanelsGate gate =
        SensorPanelsGate(compatible, compatible && tesk.CheckMinReleaseVersion("J"), tesk.ChooseVersion({"4.0J"}));
    for (QWidget* panel : {FPnlPressSensorInputValue, FPnlCalcSwitchTemp})
        EnableControls(panel, gate.Enabled, gate.WithChildren, Q(gate.Hint));
}

// The variables lock is held while the hints are read.
void TDlgReadings::RetranslateUI() {
    TVariablesLockGuard lock(VariablesLock());
    for (TReading& r : FReadings)
        if (r.Variable) r.Display->setToolTip(Q(r.Variable->VarHint()));
}

// Null when no dialog is open or the open form is not a TDlgReadings.
TDlgReadings* LiveReadingsDialog() { return dynamic_cast<TDlgReadings*>(GDlgReadings); }

// Returns at once if a dialog already exists. Actions and callbacks are assigned before ShowModal
// because FormShow throws without them.
void ShowLiveReadingsDialog(TLogic& logic, QAction* offLine, QAction* connect,
                            std::function<void(const TSwitchPress&)> switchHandler, std::function<bool()> closeQuery) {
    if (GDlgReadings) return;
    logic.CreateForm("TDlgReadings", GDlgReadings);
    // Closed through the logic however the showing ends.
    struct TCloser {
        TLogic& Logic;
        ~TCloser() { Logic.CloseForm(GDlgReadings); }
    } closer{logic};
    auto* dialog = dynamic_cast<TDlgReadings*>(GDlgReadings);
    if (!dialog) return;
    dialog->ActDeviceOffLine = offLine;
    dialog->ActDeviceConnect = connect;
    dialog->PanelSwitchMouseDown = std::move(switchHandler);
    dialog->CloseQuery = std::move(closeQuery);
    if (QWidget* owner = dialog->parentWidget()) {
        const QRect frame = owner->frameGeometry();
        // Centres the dialog on its owner's frame. With the frame centred at (500, 400) and an
        // 800×600 dialog, it moves to (100, 100).
        dialog->move(frame.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
    }
    const QWidget* active = QApplication::activeWindow();
    // The dialog opens maximised when the active window is maximised.
    if (active && active->isMaximized()) dialog->setWindowState(dialog->windowState() | Qt::WindowMaximized);
    dialog->ShowModal();
}

} // namespace tesk
