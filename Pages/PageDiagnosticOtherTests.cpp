/*
 * A diagnostics page for the emulators, the gas valve, three ECU counters and a timed gas-injector
 * cleaning procedure. Clicks on the round indicators reach eventFilter, and buttons reach their
 * lambdas. Each handler first checks authorisation, then writes the variable without flagging the
 * settings and runs one device action inside the manager's atomic section. RefreshIndicators then
 * repaints every lamp from the emulator mask and the valve pin. The cleaning procedure is the
 * FCleaning state machine: each timeout of FTimerCleaning feeds it fresh inputs, and
 * SendCleaningOutput applies the mask and valve commands it returns. Bindings made in the
 * constructor keep the counters, the checkbox and the cylinder rows in step with the variables.
 */
#include "Pages/PageDiagnosticOtherTests.h"

#include "Application/core/Logic.h"
#include "Binding/BindingEngine.h"
#include "Device/Manager.h"
#include "Model/UserWrite.h"
#include "Services/Common.h"
#include "Services/Translation.h"
#include "Tesk/TeskCommands.h"
#include "Tesk/TeskDiagnosticsBlock.h"
#include "Tesk/TeskModule.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/Indicators.h"
#include "Widgets/QtText.h"
#include "Widgets/ReleaseGates.h"
#include "Widgets/ResizeHelper.h"
#include "ui/QtBoundControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace tesk {

namespace {

// Tag passed to every Bind and BindReadOnly call this page makes.
constexpr const char* kCategory = "PageDiagnosticOtherTests";
// Compared with RealSystemState in CleaningInputs and EndCleaning to tell whether the system is
// running on gas.
constexpr int kSystemStateOnGas = 5;

// Unpacks a 0xRRGGBB value into its three channels, e.g. 0x008000 gives (0, 128, 0); any bits
// above the low 24 are dropped.
QColor Colour(uint32_t rrggbb) { return QColor((rrggbb >> 16) & 0xFF, (rrggbb >> 8) & 0xFF, rrggbb & 0xFF); }

// Every indicator state change goes through these four setters together, so a look never leaves a
// stale caption or colour from the previous state.
void ApplyLook(TRoundIndicator* indicator, const TIndicatorLook& look) {
    indicator->SetCaption(Q(look.Caption));
    indicator->setToolTip(Q(look.Hint));
    indicator->SetFillColor(Colour(look.Fill));
    indicator->SetTextColor(Colour(look.Text));
}

// The bold font is a copy of the label's own font, so only the weight changes and family and size
// are kept.
QLabel* Label(const QString& name, const std::string& text, QWidget* parent, bool bold = false) {
    auto* l = new QLabel(Q(text), parent);
    l->setObjectName(name);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

QPushButton* Button(const char* name, const std::string& text, QWidget* parent) {
    auto* b = new QPushButton(Q(text), parent);
    b->setObjectName(name);
    return b;
}

QSlider* TrackBar(const char* name, int min, int max, int position, QWidget* parent) {
    auto* t = new QSlider(Qt::Horizontal, parent);
    t->setObjectName(name);
    t->setRange(min, max);
    t->setSingleStep(100);
    t->setPageStep(100);
    // Ticks fall every 1000 when the range spans more than 40 hundreds, otherwise every 100. The
    // cycle delay slider, 1000..40000, gives 39000/100 = 390, so ticks every 1000. The cylinder
    // time slider, 300..3000, gives 27, so ticks every 100.
    t->setTickInterval(100 * ((max - min) / 100 > 40 ? 10 : 1));
    t->setValue(position);
    return t;
}

// Stops the timers and shows the hourglass for one device operation, also when it throws.
struct TDeviceWork {
    // The timers guard is built before the cursor is set, and the destructor restores the cursor
    // before the guard goes. Every set override cursor is matched by exactly one restore, even
    // when the work throws.
    TDeviceWork(TLogic& logic, const std::string& sender) : timers(logic, sender) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TDeviceWork() { QApplication::restoreOverrideCursor(); }
    TTimersGuard timers;
};

// The emulator and valve changes of the page are the program's own: they neither mark the
// settings modified nor queue a write.
struct TUnmonitored {
    // The variables lock is held only while the flags change. The destructor clears the modified
    // flag before monitoring resumes, so writes made in between do not leave the settings marked
    // modified.
    explicit TUnmonitored(TGlobalUIState& ui) : FUI(ui) {
        TVariablesLockGuard lock(VariablesLock());
        FUI.SetMonitorChanges(false);
    }
    ~TUnmonitored() {
        TVariablesLockGuard lock(VariablesLock());
        FUI.SetModified(false);
        FUI.SetMonitorChanges(true);
    }
    TGlobalUIState& FUI;
};

} // namespace

TPageDiagnosticOtherTests::TPageDiagnosticOtherTests(TLogic* logic, QWidget* parent)
    : TBasePage("PageDiagnosticOtherTests", true, parent), FLogic(logic)
{
    // A repeating timer: each timeout calls CleaningTick until the procedure stops or is ended.
    FTimerCleaning.setObjectName("TimerCleaningGasInjectors");
    FTimerCleaning.setSingleShot(false);
    // Each interval is how long a cylinder is held on gas: a coarse timer may end a 1 s hold 50 ms
    // early or late.
    FTimerCleaning.setTimerType(Qt::PreciseTimer);
    connect(&FTimerCleaning, &QTimer::timeout, this, [this] { CleaningTick(); });

    // Grid: channels in row 0 over two columns with the valve beside them, the three counters in
    // row 1, cleaning in row 2 over three columns, and row 3 stretches to take the spare height.
    auto* page = new QGridLayout(PnlPage());
    page->setContentsMargins(8, 8, 8, 8);
    page->setSpacing(8);

    // Channels.
    auto* channels = new QGroupBox(Q(_("Channels/cylinders testing")), PnlPage());
    channels->setObjectName("GrBCylindersTesting");
    auto* cl = new QVBoxLayout(channels);
    auto* allButtons = new QHBoxLayout;
    auto* toPetrol = Button("BtnEmulatorSwitchAllToPetrol", _("Switch all to PETROL"), channels);
    auto* toGas = Button("BtnEmulatorSwitchAllToGas", _("Switch all to GAS"), channels);
    allButtons->addWidget(toPetrol);
    allButtons->addWidget(toGas);
    cl->addLayout(allButtons);
    auto* row = new QHBoxLayout;
    // Cylinders are numbered 1..8 on screen and stored at index n - 1 in every per-cylinder array.
    for (int n = 1; n <= 8; ++n) {
        auto* pnl = new QWidget(channels);
        pnl->setObjectName(QString("PnlGasEmulatorMask%1").arg(n));
        pnl->setMinimumSize(72, 72);
        // The page centres the indicator in its panel as the largest square that fits, so it and
        // its caption grow with the page.
        auto* st = new TRoundIndicator(pnl);
        st->resize(72, 72);
        // The panel's resize and font events reach eventFilter, which re-centres and rescales its
        // indicator; the indicator's own filter below catches the clicks.
        pnl->installEventFilter(this);
        st->setObjectName(QString("StIGasEmulatorMask%1").arg(n));
        st->setCursor(Qt::PointingHandCursor);
        // A placeholder look: RefreshIndicators at the end of the constructor replaces it with the
        // real state.
        ApplyLook(st, {std::to_string(n) + ": Gas", "", 0x008000, 0xFFFFFF});
        st->installEventFilter(this);
        FPnlChannel[static_cast<size_t>(n - 1)] = pnl;
        FStIChannel[static_cast<size_t>(n - 1)] = st;
        row->addWidget(pnl);
    }
    cl->addLayout(row);
    // Hidden, and used only as a binding target for ConfigCylindersCount, so a count change calls
    // RefreshCylinderRows.
    FLblCylindersHelper = Label("LblCylindersCountHelper", "", channels);
    FLblCylindersHelper->hide();
    connect(toPetrol, &QPushButton::clicked, this, [this] { SetAllGasEmulatorState(false); });
    connect(toGas, &QPushButton::clicked, this, [this] { SetAllGasEmulatorState(true); });
    page->addWidget(channels, 0, 0, 1, 2);

    // Valve.
    auto* valve = new QGroupBox(Q(_("Valve testing")), PnlPage());
    valve->setObjectName("GrBValveTesting");
    auto* vl = new QHBoxLayout(valve);
    FStIValve = new TRoundIndicator(valve);
    FStIValve->setObjectName("StIGasValve");
    FStIValve->setCursor(Qt::PointingHandCursor);
    FStIValve->setFixedSize(120, 72);
    ApplyLook(FStIValve, {_("Valve OPEN"), "", 0xFFFF00, 0x000000});
    FStIValve->installEventFilter(this);
    vl->addWidget(FStIValve);
    page->addWidget(valve, 0, 2);

    // Counters.
    auto* temperature = new QGroupBox(Q(_("ECU temperature")), PnlPage());
    temperature->setObjectName("GrBEcuTemperature");
    auto* tl = new QGridLayout(temperature);
    tl->addWidget(Label("LblMaxEcuTemp", _("Max ECU temperature:"), temperature), 0, 0, 1, 3);
    FLblMaxEcuTemp = Label("LblMaxEcuTempVal", "", temperature, true);
    tl->addWidget(FLblMaxEcuTemp, 1, 0);
    tl->addWidget(Label("LblMaxEcuTempUnit", _("[C.deg]"), temperature), 1, 1);
    tl->setColumnStretch(2, 1);
    // Its counter cannot be reset from here: the button stays hidden.
    auto* resetTemp = Button("BtnResetMaxEcuTemperature", _("Reset"), temperature);
    // Hidden, so the user cannot reach its lambda.
    resetTemp->hide();
    tl->addWidget(resetTemp, 1, 3);
    connect(resetTemp, &QPushButton::clicked, this,
            [this] { ResetCounter("BtnResetMaxEcuTemperatureClick", "ECU temperature", doACT_APP_clearRealHighestTempPCBerature); });
    page->addWidget(temperature, 1, 0);

    auto* starts = new QGroupBox(Q(_("Emergency starts")), PnlPage());
    starts->setObjectName("GrBEmergencyStarts");
    auto* sl = new QGridLayout(starts);
    sl->addWidget(Label("LblEmergencyStarts", _("Number of emergency starts:"), starts), 0, 0, 1, 3);
    FLblEmergencyStarts = Label("LblEmergencyStartsCount", "", starts, true);
    sl->addWidget(FLblEmergencyStarts, 1, 0);
    auto* resetStarts = Button("BtnResetEmergencyStarts", _("Reset"), starts);
    sl->addWidget(resetStarts, 1, 2);
    sl->setColumnStretch(1, 1);
    FPnlMaxStarts = new QWidget(starts);
    FPnlMaxStarts->setObjectName("PnlMaxNumOfEmergencyStarts");
    auto* ml = new QHBoxLayout(FPnlMaxStarts);
    ml->setContentsMargins(0, 0, 0, 0);
    ml->addWidget(Label("LblMaxNumOfEmergencyStart", _("Max:"), FPnlMaxStarts));
    auto* down = Button("UpDMaxNumOfEmergencyStart_Down", "<", FPnlMaxStarts);
    auto* up = Button("UpDMaxNumOfEmergencyStart_Up", ">", FPnlMaxStarts);
    down->setFixedWidth(24);
    up->setFixedWidth(24);
    // Read-only: the value changes only through the arrow buttons, which write MaxEmergencyStarts.
    // The binding then shows it in place of the initial "50".
    FEdtMaxStarts = new QLineEdit("50", FPnlMaxStarts);
    FEdtMaxStarts->setObjectName("EdtMaxNumOfEmergencyStart");
    FEdtMaxStarts->setReadOnly(true);
    FEdtMaxStarts->setMaximumWidth(50);
    QFont bold = FEdtMaxStarts->font();
    bold.setBold(true);
    FEdtMaxStarts->setFont(bold);
    ml->addWidget(down);
    ml->addWidget(up);
    ml->addWidget(FEdtMaxStarts);
    ml->addStretch(1);
    sl->addWidget(FPnlMaxStarts, 2, 0, 1, 3);
    connect(resetStarts, &QPushButton::clicked, this,
            [this] { ResetCounter("BtnResetEmergencyStartsClick", "Emergency starts", doACT_APP_clearNumberOfEmergencyStarts); });
    // The Shift state is read when the button is clicked, not when the lambda is connected.
    const auto shiftHeld = [] { return (QApplication::keyboardModifiers() & Qt::ShiftModifier) != 0; };
    connect(up, &QPushButton::clicked, this, [this, shiftHeld] { StepMaxEmergencyStarts(1, shiftHeld()); });
    connect(down, &QPushButton::clicked, this, [this, shiftHeld] { StepMaxEmergencyStarts(-1, shiftHeld()); });
    page->addWidget(starts, 1, 1);

    auto* resets = new QGroupBox(Q(_("Number of ECU resets/starts")), PnlPage());
    resets->setObjectName("GrBNumberOfResets");
    auto* rl = new QGridLayout(resets);
    rl->addWidget(Label("LblNumberOfResets", _("Number of ECU resets/starts:"), resets), 0, 0, 1, 3);
    FLblResets = Label("LblNumberOfResetsValue", "", resets, true);
    rl->addWidget(FLblResets, 1, 0);
    rl->setColumnStretch(1, 1);
    auto* resetResets = Button("BtnResetNumberOfResets", _("Reset"), resets);
    rl->addWidget(resetResets, 1, 2);
    connect(resetResets, &QPushButton::clicked, this,
            [this] { ResetCounter("BtnResetNumberOfResetsClick", "Number of resets", doACT_APP_clearNumberOfResets); });
    page->addWidget(resets, 1, 2);

    // Cleaning.
    auto* cleaning = new QGroupBox(Q(_("Cleaning gas injectors procedure (requires additional cleaning fluid)")), PnlPage());
    cleaning->setObjectName("GrBCleaningGasInjectors");
    auto* gl = new QGridLayout(cleaning);
    FChBActive = new QCheckBox(Q(_("Active")), cleaning);
    FChBActive->setObjectName("ChBActiveCleaningGasInjectorsProcedure");
    gl->addWidget(FChBActive, 0, 0);
    gl->addWidget(Label("LblCylTime", _("Cyl time"), cleaning), 0, 1);
    // Cylinder hold: 300..3000 ms, starting at 300. Cycle delay: 1000..40000 ms, starting at 9000.
    FTrBCyl = TrackBar("TrBClearGasInjectorsCyl", 300, 3000, 300, cleaning);
    gl->addWidget(FTrBCyl, 0, 2);
    FLblCylTime = Label("LblCylTimeValue", "", cleaning, true);
    gl->addWidget(FLblCylTime, 0, 3);
    gl->addWidget(Label("LblCycleDelay", _("Cycle delay"), cleaning), 1, 1);
    FTrBDelay = TrackBar("TrBClearGasInjectorsDelay", 1000, 40000, 9000, cleaning);
    gl->addWidget(FTrBDelay, 1, 2);
    FLblDelay = Label("LblCycleDelayValue", "", cleaning, true);
    gl->addWidget(FLblDelay, 1, 3);
    auto* boxes = new QWidget(cleaning);
    boxes->setObjectName("PnlCleaningCylinders");
    auto* bl = new QHBoxLayout(boxes);
    bl->setContentsMargins(0, 0, 0, 0);
    for (int n = 1; n <= 8; ++n) {
        auto* box = new QCheckBox(QString::number(n), boxes);
        box->setObjectName(QString("ChBCleaningCylinder%1").arg(n));
        FChBCleaning[static_cast<size_t>(n - 1)] = box;
        bl->addWidget(box);
    }
    auto* checkAll = Button("BtBSetAllCleaningCylinders", "\u2611", boxes);
    checkAll->setToolTip(Q(_("Check all")));
    checkAll->setFixedWidth(28);
    auto* uncheckAll = Button("BtBResetAllCleaningCylinders", "\u2610", boxes);
    uncheckAll->setToolTip(Q(_("Uncheck all")));
    uncheckAll->setFixedWidth(28);
    bl->addWidget(checkAll);
    bl->addWidget(uncheckAll);
    bl->addStretch(1);
    gl->addWidget(boxes, 2, 0, 1, 4);
    FLblCylindersHelper2 = Label("LblCylindersCountHelper2", "", cleaning);
    FLblCylindersHelper2->hide();
    // Red and hidden; ShowCleaningStatus shows it only while it has text.
    FLblCleaningStatus = Label("LblCleaningStatus", "", cleaning, true);
    FLblCleaningStatus->setStyleSheet("color: rgb(255, 0, 0);");
    FLblCleaningStatus->hide();
    gl->addWidget(FLblCleaningStatus, 3, 0, 1, 4);
    gl->setColumnStretch(2, 1);
    connect(checkAll, &QPushButton::clicked, this, [this] {
        for (QCheckBox* box : FChBCleaning) box->setChecked(true);
    });
    connect(uncheckAll, &QPushButton::clicked, this, [this] {
        for (QCheckBox* box : FChBCleaning) box->setChecked(false);
    });
    // RetranslateUI only rewrites the two seconds labels, so it doubles as their refresh when a
    // slider moves.
    connect(FTrBCyl, &QSlider::valueChanged, this, [this] { RetranslateUI(); });
    connect(FTrBDelay, &QSlider::valueChanged, this, [this] { RetranslateUI(); });
    page->addWidget(cleaning, 2, 0, 1, 3);
    page->setRowStretch(3, 1);

    RetranslateUI();
    // Without logic the page stands alone, with no bindings and the default indicator looks.
    if (FLogic != nullptr) MakeBindings();
    // After the binding: the box's state is in the variable when the switch runs.
    connect(FChBActive, &QCheckBox::clicked, this, [this] { CleaningSwitched(); });
    // Replaces the placeholder looks; with no logic Compatible() is false and the defaults are
    // used.
    RefreshIndicators();
    AfterCreation(logic);
}

TPageDiagnosticOtherTests::~TPageDiagnosticOtherTests() {
    // The timer is stopped first so no cleaning tick runs while overlays and bindings are being
    // torn down.
    FTimerCleaning.stop();
    RemoveControlOverlays(this);
    if (FLogic != nullptr) FLogic->Bindings().UnbindControls(*TQtBoundControl::For(this));
}

bool TPageDiagnosticOtherTests::Compatible() const {
    return FLogic != nullptr && FLogic->Manager().DeviceCompatible();
}

// A variable that FindVariable does not find is skipped, leaving its control unbound. Every lamp
// binding shares one callback, so any change to the valve pin or one mask bit repaints all nine
// indicators.
void TPageDiagnosticOtherTests::MakeBindings() {
    TBindingEngine& engine = FLogic->Bindings();
    TUIStateTesk& ui = FLogic->Setup().Tesk().UIState();
    const auto refresh = [this](const TVariableChange&) { RefreshIndicators(); };
    if (TVariable* v = ui.FindVariable("RealValvePin"))
        engine.BindReadOnly(*v, *TQtBoundControl::For(FStIValve), refresh, kCategory);
    for (int n = 1; n <= 8; ++n)
        if (TVariable* v = ui.FindVariable("RealEmulatorMask" + std::to_string(n)))
            engine.BindReadOnly(*v, *TQtBoundControl::For(FStIChannel[static_cast<size_t>(n - 1)]), refresh, kCategory);
    if (TVariable* v = ui.FindVariable("ConfigCylindersCount")) {
        const auto rows = [this](const TVariableChange&) { RefreshCylinderRows(); };
        // Both hidden helpers share the same variable and callback; either one firing refreshes
        // both kinds of row.
        engine.BindReadOnly(*v, *TQtBoundControl::For(FLblCylindersHelper), rows, kCategory);
        engine.BindReadOnly(*v, *TQtBoundControl::For(FLblCylindersHelper2), rows, kCategory);
    }
    // The counters go to the labels' Caption and the maximum to the edit's Text, all formatted and
    // read-only from the page's side.
    const TBindOptions caption{boReadOnly, boFormatted};
    const std::pair<const char*, QLabel*> counters[] = {{"RealNumOfEmergencyStarts", FLblEmergencyStarts},
                                                        {"RealHighestTempPCB", FLblMaxEcuTemp},
                                                        {"RealNumOfResets", FLblResets}};
    for (const auto& [name, label] : counters)
        if (TVariable* v = ui.FindVariable(name)) engine.Bind(*v, *TQtBoundControl::For(label), "Caption", caption, {}, kCategory);
    if (TVariable* v = ui.FindVariable("LocalActiveCleaningGasInjectors"))
        engine.Bind(*v, *TQtBoundControl::For(FChBActive), "Checked", {boReadWrite, boBoolValue}, "OnClick", kCategory);
    if (TVariable* v = ui.FindVariable("MaxEmergencyStarts"))
        engine.Bind(*v, *TQtBoundControl::For(FEdtMaxStarts), "Text", caption, {}, kCategory);
}

// Without logic the defaults are mask 0xFF and pin 1. Both values are read under one lock, so they
// come from the same moment. Bit n - 1 of the mask selects cylinder n: with 0xFD, bit 1 is clear,
// so cylinder 2 gets the not-on-gas look.
void TPageDiagnosticOtherTests::RefreshIndicators() {
    const bool compatible = Compatible();
    int mask = 0xFF;
    int pin = 1;
    if (FLogic != nullptr) {
        const TUIStateTesk& ui = FLogic->Setup().Tesk().UIState();
        TVariablesLockGuard lock(VariablesLock());
        mask = ui.IntValueOf("RealEmulatorsOnOffMask", 0xFF);
        pin = ui.IntValueOf("RealValvePin", 1);
    }
    for (int n = 1; n <= 8; ++n)
        ApplyLook(FStIChannel[static_cast<size_t>(n - 1)], ChannelIndicatorLook(n, compatible, ((mask >> (n - 1)) & 1) != 0));
    ApplyLook(FStIValve, ValveIndicatorLook(compatible, pin));
}

void TPageDiagnosticOtherTests::RefreshCylinderRows() {
    // Defaults to 8 cylinders when there is no logic. CylinderShown decides each row, and the
    // emulator panel and the cleaning checkbox of a cylinder are shown or hidden together.
    const int cylinders = FLogic != nullptr ? UserReadInt(FLogic->Setup().Tesk().UIState(), "ConfigCylindersCount", 8) : 8;
    for (int n = 1; n <= 8; ++n) {
        const bool shown = CylinderShown(n, cylinders);
        FPnlChannel[static_cast<size_t>(n - 1)]->setVisible(shown);
        FChBCleaning[static_cast<size_t>(n - 1)]->setVisible(shown);
    }
}

bool TPageDiagnosticOtherTests::eventFilter(QObject* watched, QEvent* event) {
    // Resize and font events are handled but not consumed, so the base filter still sees them.
    if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange)
        for (QWidget* panel : FPnlChannel)
            if (watched == panel) UpdateControlSize(panel);
    // Left-button releases on the valve or a channel lamp are consumed, so the indicator itself
    // never handles them.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == FStIValve) {
            // The current pin decides, through ValveClickCloses, whether this click opens or
            // closes the valve. With no logic the pin is 0, but SetGasValveState returns at once
            // anyway.
            const int pin = FLogic != nullptr ? UserReadInt(FLogic->Setup().Tesk().UIState(), "RealValvePin") : 0;
            SetGasValveState(ValveClickCloses(pin));
            return true;
        }
        for (int n = 1; n <= 8; ++n)
            if (watched == FStIChannel[static_cast<size_t>(n - 1)]) {
                SetGasEmulatorState(n);
                return true;
            }
    }
    return TBasePage::eventFilter(watched, event);
}

// The guards are destroyed in reverse order: the atomic section is released first, then monitoring
// resumes, then the cursor and timers are restored. The variable is written before the section is
// taken, and only the device action runs inside it. Returns the action's result.
bool TPageDiagnosticOtherTests::SendReading(const char* variable, int value, int action, const std::string& sender) {
    TModuleTesk& tesk = FLogic->Setup().Tesk();
    TDeviceWork work(*FLogic, sender);
    TUnmonitored unmonitored(*FLogic->UIState());
    if (TVariable* v = tesk.UIState().FindVariable(variable)) UserSetIntValue(*v, value);
    std::lock_guard lock(FLogic->Manager().AtomicSection());
    return tesk.DoAction(action);
}

void TPageDiagnosticOtherTests::SetGasEmulatorState(int n) {
    if (FLogic == nullptr || n < 1 || n > 8) return;
    if (!FLogic->AuthorizedAction()) return FLogic->CommonServices().PlayBeep(TMsgDlgType::mtWarning);
    // Flips one bit of the stored mask, e.g. 0xFF with n = 3 gives 0xFF ^ 0x04 = 0xFB. The & 0xFF
    // below keeps only the eight cylinder bits.
    const int mask = UserReadInt(FLogic->Setup().Tesk().UIState(), "RealEmulatorsOnOffMask") ^ (1 << (n - 1));
    SendReading("RealEmulatorsOnOffMask", mask & 0xFF, doACT_APP_setGasEmulatorState, "SetGasEmulatorState");
    RefreshIndicators();
}

void TPageDiagnosticOtherTests::SetAllGasEmulatorState(bool allGas) {
    if (FLogic == nullptr) return;
    if (!FLogic->AuthorizedAction()) return FLogic->CommonServices().PlayBeep(TMsgDlgType::mtWarning);
    // 0xFF puts every cylinder on gas, and 0 puts them all on petrol.
    SendReading("RealEmulatorsOnOffMask", allGas ? 0xFF : 0, doACT_APP_setGasEmulatorState, "SetAllGasEmulatorState");
    RefreshIndicators();
}

void TPageDiagnosticOtherTests::SetGasValveState(bool valveOpen) {
    if (FLogic == nullptr) return;
    if (!FLogic->AuthorizedAction()) return FLogic->CommonServices().PlayBeep(TMsgDlgType::mtWarning);
    // Here an open valve is sent as pin 0 and a closed one as pin 1.
    SendReading("RealValvePin", valveOpen ? 0 : 1, doACT_APP_setGasValveState, "SetGasValveState");
    RefreshIndicators();
}

void TPageDiagnosticOtherTests::ResetCounter(const char* sender, const char* title, int action) {
    if (FLogic == nullptr) return;
    TCommon& common = FLogic->CommonServices();
    if (!FLogic->AuthorizedAction()) return common.PlayBeep(TMsgDlgType::mtWarning);
    // Nothing is sent unless the user answers yes. No variable is written, so no TUnmonitored
    // guard is needed; the counter label follows through its binding.
    if (!common.WarrantyYesNoQuestion(_("Reset information in device?"), _(title), true, false)) return;
    TDeviceWork work(*FLogic, sender);
    std::lock_guard lock(FLogic->Manager().AtomicSection());
    FLogic->Setup().Tesk().DoAction(action);
}

void TPageDiagnosticOtherTests::StepMaxEmergencyStarts(int direction, bool shift) {
    if (FLogic == nullptr) return;
    // Uses AuthorizedStandardAction rather than AuthorizedAction. The write goes through
    // UserSetIntValue without a TUnmonitored guard, unlike the emulator and valve writes.
    if (!FLogic->AuthorizedStandardAction()) return FLogic->CommonServices().PlayBeep(TMsgDlgType::mtWarning);
    TVariable* v = FLogic->Setup().Tesk().UIState().FindVariable("MaxEmergencyStarts");
    if (v == nullptr) return;
    const int current = UserRead([v] { return v->IntValue(); });
    const int next = MaxEmergencyStartsStep(current, direction, shift);
    // MaxEmergencyStartsStep returns the current value at a limit, and then nothing is written.
    if (next != current) UserSetIntValue(*v, next);
}

// ---- the cleaning procedure

void TPageDiagnosticOtherTests::SetCleaningActive(bool active) {
    if (TVariable* v = FLogic->Setup().Tesk().UIState().FindVariable("LocalActiveCleaningGasInjectors"))
        ProgramWrite(*v, [active](TVariable& var) { var.SetIntValue(active ? 1 : 0); });
    const QSignalBlocker block(FChBActive);
    FChBActive->setChecked(active);
}

void TPageDiagnosticOtherTests::ShowCleaningStatus(const std::string& text) {
    FLblCleaningStatus->setText(Q(text));
    // An empty text hides the label, which is how a successful end clears an earlier warning.
    FLblCleaningStatus->setVisible(!text.empty());
}

TCleaningInputs TPageDiagnosticOtherTests::CleaningInputs() const {
    TCleaningInputs in;
    const TUIStateTesk& ui = FLogic->Setup().Tesk().UIState();
    {
        // The three device values are read under one lock, so the state machine sees one
        // consistent snapshot. The cylinder selection and the two times come straight from the
        // widgets on each tick.
        TVariablesLockGuard lock(VariablesLock());
        in.Cylinders = ui.IntValueOf("ConfigCylindersCount");
        in.Psys = ui.DoubleValueOf("RealPsys");
        in.RunningOnGas = ui.IntValueOf("RealSystemState") == kSystemStateOnGas;
    }
    for (size_t i = 0; i < 8; ++i) in.Selected[i] = FChBCleaning[i]->isChecked();
    in.CylTimeMs = FTrBCyl->value();
    in.DelayMs = FTrBDelay->value();
    return in;
}

void TPageDiagnosticOtherTests::CleaningSwitched() {
    if (FLogic == nullptr) return;
    const bool on = FChBActive->isChecked();
    // Without authorisation the box is turned back off, and a running procedure is wound down
    // through EndCleaning rather than just stopped.
    if (!FLogic->AuthorizedAction()) {
        // A running procedure still puts the cylinders back on gas.
        if (FCleaning.Running()) return EndCleaning();
        SetCleaningActive(false);
        FTimerCleaning.stop();
        return;
    }
    ShowCleaningStatus("");
    if (on)
        FCleaning.SwitchOn();
    else
        FCleaning.SwitchOff();
    // Whether the timer runs follows the state machine's Running(), not the checkbox, because
    // switching on may not start the procedure.
    if (!FCleaning.Running()) return FTimerCleaning.stop();
    // Setting the interval restarts the count: a switch takes effect within 250 ms.
    FTimerCleaning.start(FCleaning.IntervalMs());
}

// Both exchanges share one atomic section, so no other device traffic runs between the mask and
// the valve commands. ValveFirst chooses their order. Here Open is sent as pin 1. The result is
// false if either action failed.
bool TPageDiagnosticOtherTests::SendCleaningOutput(const TCleaningOutput& out) {
    TModuleTesk& tesk = FLogic->Setup().Tesk();
    TDeviceWork work(*FLogic, "CleaningGasInjectors");
    TUnmonitored unmonitored(*FLogic->UIState());
    bool ok = true;
    std::lock_guard lock(FLogic->Manager().AtomicSection());
    const auto sendMask = [&] {
        if (!out.SendMask) return;
        if (TVariable* v = tesk.UIState().FindVariable("RealEmulatorsOnOffMask")) UserSetIntValue(*v, out.Mask);
        // DoAction is on the left of &&, so the action still runs after an earlier failure and
        // only the result is combined.
        ok = tesk.DoAction(doACT_APP_setGasEmulatorState) && ok;
    };
    const auto setValve = [&] {
        if (out.Valve == TValveCommand::None) return;
        if (TVariable* v = tesk.UIState().FindVariable("RealValvePin"))
            UserSetIntValue(*v, out.Valve == TValveCommand::Open ? 1 : 0);
        ok = tesk.DoAction(doACT_APP_setGasValveState) && ok;
    };
    if (out.ValveFirst) {
        setValve();
        sendMask();
    } else {
        sendMask();
        setValve();
    }
    return ok;
}

void TPageDiagnosticOtherTests::CleaningTick() {
    // A stray timeout after the procedure has stopped only stops the timer.
    if (FLogic == nullptr || !FCleaning.Running()) return FTimerCleaning.stop();
    if (!FLogic->AuthorizedAction()) {
        // Authorisation lost (locked, or the device gone): the cylinders must not stay on petrol.
        EndCleaning();
        return FLogic->CommonServices().PlayBeep(TMsgDlgType::mtWarning);
    }
    // Tick reads fresh inputs, so changes to the sliders or the checkboxes take effect on the next
    // step.
    const TCleaningOutput out = FCleaning.Tick(CleaningInputs());
    // A new interval restarts the count: it starts with this tick, not after its exchanges, or the
    // hold set now would last their line time longer.
    if (FCleaning.Running() && FTimerCleaning.interval() != FCleaning.IntervalMs())
        FTimerCleaning.setInterval(FCleaning.IntervalMs());
    // The state machine's state is mirrored into this variable on every tick.
    if (TVariable* v = FLogic->Setup().Tesk().UIState().FindVariable("LocalCleaningGasInjWorkState"))
        ProgramWrite(*v, [this](TVariable& var) { var.SetIntValue(FCleaning.State()); });
    SendCleaningOutput(out);
    RefreshIndicators();
    // When the state machine finishes on its own, the timer stops and the Active box is cleared
    // without a click.
    if (!FCleaning.Running()) {
        FTimerCleaning.stop();
        SetCleaningActive(false);
    }
}

void TPageDiagnosticOtherTests::EndCleaning() {
    // The timer is stopped even when nothing is running, so calling this twice does no harm.
    FTimerCleaning.stop();
    if (FLogic == nullptr || !FCleaning.Running()) return;
    const bool onGas = UserReadInt(FLogic->Setup().Tesk().UIState(), "RealSystemState") == kSystemStateOnGas;
    // Finish gets whether the system is on gas and returns the commands that restore the
    // cylinders. The box is cleared before they are sent.
    const TCleaningOutput out = FCleaning.Finish(onGas);
    SetCleaningActive(false);
    // The && short-circuits: on an incompatible device nothing is sent and the warning is shown
    // instead.
    const bool sent = FLogic->Manager().DeviceCompatible() && SendCleaningOutput(out);
    ShowCleaningStatus(sent ? std::string() : _("Cleaning procedure ended: the cylinders could not be switched back to gas"));
    RefreshIndicators();
}

// ---- IBaseView

void TPageDiagnosticOtherTests::PrepareControls(TResizeHelper* helper) {
    // The channel lamps are excluded from the resize helper, because UpdateControlSize positions
    // and sizes them itself.
    if (helper == nullptr) return;
    for (TRoundIndicator* st : FStIChannel) helper->AddIgnoredControl(st, true, false);
}

void TPageDiagnosticOtherTests::UpdateControlSize(QWidget* control) {
    // A null control re-centres all eight lamps; otherwise only the lamp of the given panel is
    // re-centred.
    for (size_t i = 0; i < 8; ++i)
        if (control == nullptr || control == FPnlChannel[i]) {
            CenterControlInParent(FStIChannel[i], true);
            // The helper leaves the lamp's font alone with its size: it writes in its panel's,
            // which the helper scales, so the caption grows with the lamp.
            FStIChannel[i]->setFont(FPnlChannel[i]->font());
        }
}

void TPageDiagnosticOtherTests::RetranslateUI() {
    // Only the two slider readouts are rewritten here; the titles of the groups and buttons are
    // set once at construction.
    FLblCylTime->setText(Q(SecondsLabel(FTrBCyl->value())));
    FLblDelay->setText(Q(SecondsLabel(FTrBDelay->value())));
}

bool TPageDiagnosticOtherTests::SettingsAction(TSettingsButton button, bool perform) {
    // Only Read, Write and Standard are supported. With perform false the call just reports that
    // support.
    if (FLogic == nullptr || (button != sbRead && button != sbWrite && button != sbStandard)) return false;
    if (!perform) return true;
    const TeskSections sections{GetSectionName(snAppDiagnTests)};
    TModuleTesk& tesk = FLogic->Setup().Tesk();
    // Read and Write cover only the diagnostic-tests section and return the module's result;
    // Standard always reports success.
    if (button == sbRead) return tesk.ReadDiagnosticParams(sections);
    if (button == sbWrite) return tesk.WriteDiagnosticParams(sections);
    FLogic->SetStandardSettings(TSectionNames{snAppDiagnTests});
    return true;
}

void TPageDiagnosticOtherTests::UpdateGUIToHardware() {
    // The indicators and the cylinder rows are refreshed even with no logic; the release gates
    // need the device's release text.
    RefreshIndicators();
    RefreshCylinderRows();
    if (FLogic == nullptr) return;
    TModuleTesk& tesk = FLogic->Setup().Tesk();
    // Shows or hides the max emergency starts panel depending on the device's release text.
    static const TReleaseGate kGates[] = {{"PnlMaxNumOfEmergencyStarts", "J", "", "4.0J"}};
    ApplyReleaseGates(this, EvaluateReleaseGates(kGates, Compatible(), tesk.DeviceReleaseText()));
}

void TPageDiagnosticOtherTests::UpdateUI(bool pageActive) {
    if (FLogic == nullptr) return;
    // While the page is active, each update copies its section from the device state; an inactive
    // page only repaints the indicators.
    if (pageActive)
        FLogic->CopySectionsFromDevState(TSectionNames{snAppDiagnTests}, TVariableCopyOptions{vcopyReadOnly, vcopyWriteOnly});
    RefreshIndicators();
}

} // namespace tesk
