/*
 * Runs the gas injector efficiency test page: the choice of injectors with their status lamps,
 * test progress and the start/stop button, the calculated and the device correction rows, and a
 * bar chart of cycle counts per injector. The constructor builds the widgets and, when given a
 * logic, binds the device correction spin boxes and the cylinder count to UI state variables. On
 * each UI tick UpdateCyclicValues takes one TTestState snapshot from ReadState and passes it
 * through controls, progress, chart, evaluation and status, in that order. FSelection and FTiming
 * keep the test's selection, timing and pressure check from one tick to the next. Without a logic
 * almost every method returns at once.
 */
#include "Pages/PageDiagnosticInjsTest.h"

#include "Application/core/Logic.h"
#include "Binding/BindingEngine.h"
#include "Device/Manager.h"
#include "Model/UserWrite.h"
#include "Services/Common.h"
#include "Services/Format.h"
#include "Services/Translation.h"
#include "Tesk/TeskCommands.h"
#include "Tesk/TeskDiagnosticsBlock.h"
#include "Tesk/TeskModule.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/Indicators.h"
#include "Widgets/QtText.h"
#include "Widgets/ReleaseGates.h"
#include "Widgets/ResizeHelper.h"
#include "Widgets/XYPlot.h"
#include "ui/QtBoundControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <thread>

namespace tesk {

namespace {

// Category tag given to each binding made in MakeBindings.
constexpr const char* kCategory = "PageDiagnosticInjsTest";
// Background of the test status group while CyclicStatus reports the test in progress.
const QColor kYellow(255, 255, 0);
// Background of the info label; the in-progress label's style sheet uses the same rgb(255, 255,
// 192), so its blinking text sits on a matching background.
const QColor kInfoColour(255, 255, 192);

// Splits a 0xRRGGBB value into its channels, e.g. 0x00FF80 gives red 0, green 255, blue 128.
QColor Colour(uint32_t rrggbb) { return QColor((rrggbb >> 16) & 0xFF, (rrggbb >> 8) & 0xFF, rrggbb & 0xFF); }

QLabel* Label(const QString& name, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// An invalid colour turns auto-fill off and takes the parent's window colour, so the widget must
// then have a parent.
void Fill(QWidget* w, const QColor& colour) {
    w->setAutoFillBackground(colour.isValid());
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colour.isValid() ? colour : w->parentWidget()->palette().color(QPalette::Window));
    w->setPalette(pal);
}

// Shows the wait cursor for its own lifetime and restores it when the scope ends, also on early
// returns.
struct TCursor {
    TCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TCursor() { QApplication::restoreOverrideCursor(); }
};

// Blocks the calling thread; StartStopTest uses it between the device actions of its start
// sequence.
void Pause100ms() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

} // namespace

TPageDiagnosticInjsTest::TPageDiagnosticInjsTest(TLogic* logic, QWidget* parent)
    : TBasePage("PageDiagnosticInjsTest", true, parent), FLogic(logic)
{
    auto* page = new QGridLayout(PnlPage());
    page->setContentsMargins(8, 8, 8, 8);
    page->setSpacing(6);

    // Injectors: selection and status.
    FGrBInjectors = new QGroupBox(Q(_("Injectors being tested")), PnlPage());
    FGrBInjectors->setObjectName("GrBInjectors");
    auto* il = new QHBoxLayout(FGrBInjectors);
    FGrBActiveCylSelect = new QGroupBox(Q(_("Selected injectors for test")), FGrBInjectors);
    FGrBActiveCylSelect->setObjectName("GrBActiveCylSelect");
    auto* sl = new QHBoxLayout(FGrBActiveCylSelect);
    FPnlMask = new QWidget(FGrBActiveCylSelect);
    FPnlMask->setObjectName("PnlActiveCylindersMask");
    auto* ml = new QHBoxLayout(FPnlMask);
    ml->setContentsMargins(0, 0, 0, 0);
    // Checkbox n is stored at FChBSelect[n - 1] and passes its 1-based number to SelectionClicked.
    for (int n = 1; n <= 8; ++n) {
        auto* box = new QCheckBox(QString::number(n), FPnlMask);
        box->setObjectName(QString("ChBTestActiveCylinderMask%1").arg(n));
        FChBSelect[static_cast<size_t>(n - 1)] = box;
        ml->addWidget(box);
        connect(box, &QCheckBox::clicked, this, [this, n] { SelectionClicked(n); });
    }
    // These buttons take no focus, so clicking them leaves keyboard focus where it was.
    auto* checkAll = new QPushButton("\u2611", FPnlMask);
    checkAll->setObjectName("BtBSetAllCylindersActive");
    checkAll->setToolTip(Q(_("Check all")));
    checkAll->setFocusPolicy(Qt::NoFocus);
    checkAll->setFixedWidth(28);
    auto* uncheckAll = new QPushButton("\u2610", FPnlMask);
    uncheckAll->setObjectName("BtBSetAllCylindersInactive");
    uncheckAll->setToolTip(Q(_("Uncheck all")));
    uncheckAll->setFocusPolicy(Qt::NoFocus);
    uncheckAll->setFixedWidth(28);
    ml->addWidget(checkAll);
    ml->addWidget(uncheckAll);
    connect(checkAll, &QPushButton::clicked, this, [this] { CheckAll(); });
    connect(uncheckAll, &QPushButton::clicked, this, [this] { UncheckAll(); });
    sl->addWidget(FPnlMask);
    il->addWidget(FGrBActiveCylSelect);
    auto* status = new QGroupBox(Q(_("Injectors status")), FGrBInjectors);
    status->setObjectName("GrBInjectorsStatus");
    auto* stl = new QHBoxLayout(status);
    // Each lamp sits in a plain panel with no layout of its own; UpdateControlSize centres the
    // lamp inside that panel.
    for (int n = 1; n <= 8; ++n) {
        auto* pnl = new QWidget(status);
        pnl->setObjectName(QString("PnlStatusInj%1").arg(n));
        pnl->setMinimumSize(30, 30);
        auto* st = new TRoundIndicator(pnl);
        st->setObjectName(QString("StIStatusInj%1").arg(n));
        st->SetCaption(QString::number(n));
        st->SetFillColor(Colour(kInjectorRed));
        st->SetTextColor(Qt::white);
        st->resize(26, 26);
        FPnlStatus[static_cast<size_t>(n - 1)] = pnl;
        FStIStatus[static_cast<size_t>(n - 1)] = st;
        stl->addWidget(pnl);
    }
    il->addWidget(status, 1);
    page->addWidget(FGrBInjectors, 0, 0, 1, 2);

    // Test status.
    FGrBTestStatus = new QGroupBox(PnlPage());
    FGrBTestStatus->setObjectName("GrBTestStatus");
    auto* tl = new QGridLayout(FGrBTestStatus);
    FProgress = new QProgressBar(FGrBTestStatus);
    FProgress->setObjectName("PrBGasInjTest");
    FProgress->setRange(0, 100);
    FProgress->setValue(0);
    FProgress->setTextVisible(false);
    tl->addWidget(FProgress, 0, 0, 1, 2);
    FLblElapsed = Label("LblTestElapsedTime", Q(_("Elapsed time:")), FGrBTestStatus);
    tl->addWidget(FLblElapsed, 2, 0, 1, 2);
    FLblPercent = Label("LblTestPercentProgress", "(100%)", FGrBTestStatus);
    FLblPercent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tl->addWidget(FLblPercent, 1, 1);
    tl->setColumnStretch(0, 1);
    tl->setRowStretch(3, 1);
    FBtnStartStop = new QPushButton(Q(_("Start")), FGrBTestStatus);
    FBtnStartStop->setObjectName("BtnStartStopTest");
    QFont bold = FBtnStartStop->font();
    bold.setBold(true);
    FBtnStartStop->setFont(bold);
    FBtnStartStop->setMinimumHeight(36);
    tl->addWidget(FBtnStartStop, 4, 0, 1, 2);
    // The button always passes true, so stopping a running test from here asks for confirmation
    // first.
    connect(FBtnStartStop, &QPushButton::clicked, this, [this] { StartStopTest(true); });
    FGrBTestStatus->setMinimumWidth(190);
    page->addWidget(FGrBTestStatus, 0, 2, 2, 1);

    // Corrections.
    const auto rows = [this](QGroupBox* group, bool device) {
        auto* gl = new QGridLayout(group);
        gl->setVerticalSpacing(2);
        for (int n = 1; n <= 8; ++n) {
            const size_t i = static_cast<size_t>(n - 1);
            auto* pnl = new QWidget(group);
            pnl->setObjectName(QString(device ? "PnllCorrGasInj%1" : "PnlCalculatedCorr%1").arg(n));
            auto* rl = new QHBoxLayout(pnl);
            rl->setContentsMargins(0, 0, 0, 0);
            auto* lbl = Label(QString(device ? "LblCorrGasInj%1" : "LblCalculatedCorr%1").arg(n), QString("%1:").arg(n), pnl);
            lbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            rl->addWidget(lbl);
            if (device) {
                auto* up = new QSpinBox(pnl);
                up->setObjectName(QString("UpDCorrGasInj%1").arg(n));
                up->setRange(kInjectorCorrectionMin, kInjectorCorrectionMax);
                // The edit shows the value; only the arrows change it.
                if (auto* edit = up->findChild<QLineEdit*>()) {
                    edit->setObjectName(QString("EdtConfCorrGasInj%1").arg(n));
                    edit->setReadOnly(true);
                }
                up->setMinimumWidth(60);
                rl->addWidget(up);
                FUpDCorr[i] = up;
                FLblCorr[i] = lbl;
                FPnlCorr[i] = pnl;
            } else {
                auto* edit = new QLineEdit("0", pnl);
                edit->setObjectName(QString("EdtCalculatedCorrValue%1").arg(n));
                edit->setEnabled(false);
                edit->setMaximumWidth(60);
                rl->addWidget(edit);
                FEdtCalc[i] = edit;
                FLblCalc[i] = lbl;
                FPnlCalc[i] = pnl;
            }
            gl->addWidget(pnl, (n - 1) / 4, (n - 1) % 4);
        }
        return gl;
    };
    FGrBCalculated = new QGroupBox(Q(_("Calculated corrections [%]")), PnlPage());
    FGrBCalculated->setObjectName("GrBCalculatedCorrValues");
    auto* cl = rows(FGrBCalculated, false);
    auto* copy = new QPushButton(Q(_("Copy corrections to device")), FGrBCalculated);
    copy->setObjectName("BtBCopyCorrToDevice");
    // Row 2, spanning all four columns, under the two rows of injectors.
    cl->addWidget(copy, 2, 0, 1, 4);
    connect(copy, &QPushButton::clicked, this, [this] { CopyCorrectionsToDevice(); });
    page->addWidget(FGrBCalculated, 1, 0);
    FGrBDevice = new QGroupBox(Q(_("Device corrections [%]")), PnlPage());
    FGrBDevice->setObjectName("GrBDeviceCorrections");
    auto* dl = rows(FGrBDevice, true);
    auto* erase = new QPushButton(Q(_("Erase")), FGrBDevice);
    erase->setObjectName("BtBClearGasInjCorrTab");
    dl->addWidget(erase, 2, 0, 1, 4);
    connect(erase, &QPushButton::clicked, this, [this] { EraseCorrections(); });
    page->addWidget(FGrBDevice, 1, 1);

    // Status strip and chart.
    auto* bottom = new QWidget(PnlPage());
    bottom->setObjectName("PnlEfficiencyTest");
    auto* bl = new QVBoxLayout(bottom);
    bl->setContentsMargins(0, 0, 0, 0);
    FPnlStatusStrip = new QWidget(bottom);
    FPnlStatusStrip->setObjectName("PnlGasInjTestStatus");
    auto* ssl = new QHBoxLayout(FPnlStatusStrip);
    ssl->setContentsMargins(0, 0, 0, 0);
    FLblInfo = Label("PnlGasInjTestInfo", "", FPnlStatusStrip);
    FLblInfo->setAlignment(Qt::AlignCenter);
    QFont big = FLblInfo->font();
    big.setPixelSize(20);
    big.setBold(true);
    FLblInfo->setFont(big);
    FLblInfo->setAutoFillBackground(true);
    Fill(FLblInfo, kInfoColour);
    ssl->addWidget(FLblInfo);
    // The in-progress label lies inside the info label through its layout and covers it;
    // CyclicStatus shows and hides it to make it blink.
    FLblInProgress = Label("PnlGasInjTestInProgress", Q(_("Injectors test in progress")), FLblInfo);
    FLblInProgress->setFont(big);
    FLblInProgress->setStyleSheet("color: rgb(255, 0, 0); background: rgb(255, 255, 192);");
    FLblInProgress->setAlignment(Qt::AlignCenter);
    auto* infoLayout = new QHBoxLayout(FLblInfo);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    infoLayout->addWidget(FLblInProgress);
    FLblInProgress->hide();
    FPnlStatusStrip->setMinimumHeight(32);
    // Hidden until CyclicStatus finds a message to show.
    FPnlStatusStrip->hide();
    bl->addWidget(FPnlStatusStrip);
    FChart = new TXYPlot(bottom);
    FChart->setObjectName("ChtGasEfficiencyTest");
    // The bottom axis runs from 0.5 to 8.5, so bars at x = 1 to 8 get half a unit of margin on
    // each side.
    FChart->SetAxisRange(TPlotAxisId::Bottom, 0.5, 8.5, 1);
    FChart->SetAxisRange(TPlotAxisId::Left, 0, 1);
    FChart->Axis(TPlotAxisId::Right).visible = false;
    TPlotSeries bars;
    bars.name = "GAS_INJ_TEST_RESULT";
    bars.kind = TPlotSeriesKind::Bar;
    bars.color = QColor(0, 128, 0);
    bars.valueMarks = true;
    FChart->AddSeries(bars);
    FChart->setMinimumHeight(120);
    bl->addWidget(FChart, 1);
    page->addWidget(bottom, 2, 0, 1, 3);
    page->setRowStretch(2, 1);

    FTaskbar = new TTaskbarProgress(this);
    FTaskbar->setObjectName("TbLGasInjTest");
    // Seeds the blink timer so the first 400 ms comparison in CyclicControls counts from
    // construction.
    FBlinkTick = Now();
    // Bindings need the logic's engine; LayOutRows runs either way and falls back to eight
    // cylinders without a logic.
    if (FLogic != nullptr) MakeBindings();
    LayOutRows();
    AfterCreation(logic);
}

TPageDiagnosticInjsTest::~TPageDiagnosticInjsTest() {
    // Unbinds the page's controls so binding callbacks that capture its widgets do not run after
    // they are gone.
    RemoveControlOverlays(this);
    if (FLogic != nullptr) FLogic->Bindings().UnbindControls(*TQtBoundControl::For(this));
}

// When FNow is set, it supplies the time; otherwise a steady clock gives milliseconds that do not
// jump when the wall clock is changed.
int64_t TPageDiagnosticInjsTest::Now() const {
    if (FNow) return FNow();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Binds each ConfigInjectorCorrectionN variable that exists to spin box N both ways and skips the
// missing ones; a cylinder count change lays out the rows again.
void TPageDiagnosticInjsTest::MakeBindings() {
    TBindingEngine& engine = FLogic->Bindings();
    TUIStateTesk& ui = FLogic->Setup().Tesk().UIState();
    for (int n = 1; n <= 8; ++n) {
        TVariable* v = ui.FindVariable("ConfigInjectorCorrection" + std::to_string(n));
        if (v == nullptr) continue;
        QSpinBox* up = FUpDCorr[static_cast<size_t>(n - 1)];
        engine.BindReadWrite(
            *v, *TQtBoundControl::For(up),
            [up, v](const TVariableChange&) {
                // Blocks the spin box's signals while it takes the variable's value, so that
                // setting it does not fire its own write back.
                const QSignalBlocker block(up);
                up->setValue(UserRead([v] { return v->IntValue(); }));
            },
            [up, v](const TVariableChange&) { UserSetIntValue(*v, up->value()); }, "OnChange", kCategory);
    }
    if (TVariable* v = ui.FindVariable("ConfigCylindersCount"))
        engine.BindReadOnly(*v, *TQtBoundControl::For(FPnlMask), [this](const TVariableChange&) { LayOutRows(); }, kCategory);
}

// Without a logic it returns a default state. The variables are read under one lock, so mask,
// progress and counts in a snapshot agree with each other.
TPageDiagnosticInjsTest::TTestState TPageDiagnosticInjsTest::ReadState() const {
    TTestState s;
    if (FLogic == nullptr) return s;
    TModuleTesk& tesk = FLogic->Setup().Tesk();
    s.Compatible = FLogic->Manager().DeviceCompatible();
    s.Running = tesk.WorkTypeGasInjsEfficiencyTestActive();
    const TUIStateTesk& ui = tesk.UIState();
    TVariablesLockGuard lock(VariablesLock());
    s.Finished = ui.IntValueOf("GasInjsTestFinished") != 0;
    s.Cylinders = ui.IntValueOf("ConfigCylindersCount");
    s.Mask = ui.IntValueOf("GasInjsTestASelectedCylindersMask");
    s.ActiveInjector = ui.IntValueOf("GasInjsTestActiveGasInj");
    s.Progress = ui.IntValueOf("GasInjTestProgress");
    s.Pcol = ui.DoubleValueOf("RealPcol");
    s.Tred = ui.DoubleValueOf("RealTred");
    for (int i = 0; i < kInjectorTestInjectors; ++i)
        s.Counts[static_cast<size_t>(i)] = ui.IntValueOf(Format("GasInjsTestCyclesCountTable%d_", {i}));
    return s;
}

// Shows and enables the selection, lamp and correction rows of injectors that InjectorActive
// allows for the cylinder count, and hides the rest; lamps of inactive injectors take the window
// colour. Calculated edits stay disabled in every case, since they only display values.
void TPageDiagnosticInjsTest::LayOutRows() {
    const int cylinders = FLogic != nullptr ? UserReadInt(FLogic->Setup().Tesk().UIState(), "ConfigCylindersCount", 8) : 8;
    for (int i = 0; i < kInjectorTestInjectors; ++i) {
        const size_t k = static_cast<size_t>(i);
        const bool active = InjectorActive(i, cylinders);
        FChBSelect[k]->setVisible(active);
        FChBSelect[k]->setEnabled(active);
        FStIStatus[k]->setVisible(active);
        FStIStatus[k]->SetFillColor(active ? Colour(kInjectorRed) : palette().color(QPalette::Window));
        FPnlCorr[k]->setVisible(active);
        FLblCorr[k]->setEnabled(active);
        FUpDCorr[k]->setEnabled(active);
        FPnlCalc[k]->setVisible(active);
        FLblCalc[k]->setEnabled(active);
        FEdtCalc[k]->setEnabled(false);
    }
}

// Bit i of the mask belongs to injector i + 1: a mask of 0b101 checks injectors 1 and 3. Only
// active injectors' boxes are touched; the mask is then stored in the module, where StartStopTest
// reads it.
void TPageDiagnosticInjsTest::FollowMask() {
    if (FLogic == nullptr) return;
    TModuleTesk& tesk = FLogic->Setup().Tesk();
    const TTestState s = ReadState();
    for (int i = 0; i < kInjectorTestInjectors; ++i)
        if (InjectorActive(i, s.Cylinders)) SafeSetChecked(FChBSelect[static_cast<size_t>(i)], (s.Mask >> i) & 1);
    // The cast keeps only the low eight bits, one per injector.
    tesk.GasInjsTestSelectedCylindersMask = static_cast<uint8_t>(s.Mask);
}

// Writes the clicked injector's own selection variable, then reads back the combined mask into the
// module. Numbers outside 1 to 8 are ignored.
void TPageDiagnosticInjsTest::SelectionClicked(int n) {
    if (FLogic == nullptr || n < 1 || n > 8) return;
    TModuleTesk& tesk = FLogic->Setup().Tesk();
    if (TVariable* v = tesk.UIState().FindVariable("GasInjsTestSelCylMask" + std::to_string(n)))
        UserSetIntValue(*v, FChBSelect[static_cast<size_t>(n - 1)]->isChecked() ? 1 : 0);
    tesk.GasInjsTestSelectedCylindersMask = static_cast<uint8_t>(UserReadInt(tesk.UIState(), "GasInjsTestASelectedCylindersMask"));
    // A selection is no setting to be written.
    TVariablesLockGuard lock(VariablesLock());
    FLogic->UIState()->SetModified(false);
}

// Sets the combined mask to all injectors active for the cylinder count, then FollowMask brings
// the checkboxes into line.
void TPageDiagnosticInjsTest::CheckAll() {
    if (FLogic == nullptr) return;
    TUIStateTesk& ui = FLogic->Setup().Tesk().UIState();
    if (TVariable* v = ui.FindVariable("GasInjsTestASelectedCylindersMask"))
        UserSetIntValue(*v, InjectorTestAllActiveMask(UserReadInt(ui, "ConfigCylindersCount")));
    FollowMask();
}

// Clears the combined mask, then FollowMask unchecks the boxes.
void TPageDiagnosticInjsTest::UncheckAll() {
    if (FLogic == nullptr) return;
    if (TVariable* v = FLogic->Setup().Tesk().UIState().FindVariable("GasInjsTestASelectedCylindersMask"))
        UserSetIntValue(*v, 0);
    FollowMask();
}

// The taskbar uses the progress bar's maximum; Stop is only called while the taskbar is running,
// so idle ticks do not stop it again and again.
void TPageDiagnosticInjsTest::SetTaskbar(bool running, int position) {
    if (running)
        FTaskbar->SetProgress(position, FProgress->maximum());
    else if (FTaskbar->Running())
        FTaskbar->Stop();
}

// Unauthorized use only beeps. A running test stops, after confirmation when the call comes from
// the button; the timing check in CyclicStatus passes false and skips the question. A new test
// starts only if FSelection.MayStart accepts the cylinder count and mask.
void TPageDiagnosticInjsTest::StartStopTest(bool fromButton) {
    if (FLogic == nullptr) return;
    TCommon& common = FLogic->CommonServices();
    if (!FLogic->AuthorizedAction()) return common.PlayBeep(TMsgDlgType::mtWarning);
    TModuleTesk& tesk = FLogic->Setup().Tesk();
    const bool running = tesk.WorkTypeGasInjsEfficiencyTestActive();
    if (running && fromButton) {
        // The taskbar progress is paused while the modal question is open.
        FTaskbar->SetPaused(true);
        const bool cancel = common.YesNoQuestion(_("Cancel gas injectors test?"), "", true, true);
        FTaskbar->SetPaused(false);
        if (!cancel) return;
    }
    if (!running && !FSelection.MayStart(UserReadInt(tesk.UIState(), "ConfigCylindersCount"),
                                          tesk.GasInjsTestSelectedCylindersMask))
        return common.PlayBeep(TMsgDlgType::mtWarning);
    {
        // The timers guard, wait cursor and manager's atomic section all end with this block,
        // before the blink timer is reset.
        TTimersGuard timers(*FLogic, "BtnStartStopTest");
        TCursor cursor;
        std::lock_guard lock(FLogic->Manager().AtomicSection());
        if (running) {
            tesk.DoAction(doACT_APP_gasInjectorsTest_STOP);
            FTiming.Stopped();
        } else {
            // Start sequence: switch to petrol, start the test with a 100 ms pause after each
            // action, read the readings, clear and copy the readings section to the device state,
            // then read the test readings.
            tesk.DoAction(doACT_APP_toPetrolImmediately);
            Pause100ms();
            tesk.DoAction(doACT_APP_gasInjectorsTest_START);
            Pause100ms();
            tesk.GetReadings();
            {
                TVariablesLockGuard vlock(VariablesLock());
                FLogic->UIState()->ClearValues(GetSectionName(snAppReadings));
            }
            FLogic->CopyToDevState(snAppReadings, TVariableCopyOptions{vcopyReadOnly, vcopyWriteOnly});
            tesk.GetGasInjEffTestReadings();
            // Setting the banner tick to now makes the first banner toggle happen on the next
            // tick, since CyclicStatus toggles once now reaches FBannerTick.
            FBannerTick = Now();
            // Timing starts from this moment and the collector pressure read now; FSelection keeps
            // the mask the test started with.
            FTiming.Started(Now(), UserReadDouble(tesk.UIState(), "RealPcol"));
            FSelection.Started(tesk.GasInjsTestSelectedCylindersMask);
        }
    }
    // Resets the blink phase timer after both a start and a stop.
    FBlinkTick = Now();
}

// Each existing correction variable gets CopiedInjectorCorrection of its current value and the
// calculated value for that injector.
void TPageDiagnosticInjsTest::CopyCorrectionsToDevice() {
    if (FLogic == nullptr) return;
    TUIStateTesk& ui = FLogic->Setup().Tesk().UIState();
    for (int n = 1; n <= 8; ++n)
        if (TVariable* v = ui.FindVariable("ConfigInjectorCorrection" + std::to_string(n))) {
            const int current = UserRead([v] { return v->IntValue(); });
            UserSetIntValue(*v, CopiedInjectorCorrection(current, FSelection.Calculated()[static_cast<size_t>(n - 1)]));
        }
}

// Sets every correction variable that exists to 0.
void TPageDiagnosticInjsTest::EraseCorrections() {
    if (FLogic == nullptr) return;
    TUIStateTesk& ui = FLogic->Setup().Tesk().UIState();
    for (int n = 1; n <= 8; ++n)
        if (TVariable* v = ui.FindVariable("ConfigInjectorCorrection" + std::to_string(n))) UserSetIntValue(*v, 0);
}

// ---- the UI tick

void TPageDiagnosticInjsTest::UpdateCyclicValues() {
    // One snapshot per tick, so all five parts see the same values. Evaluation runs before status
    // because CyclicStatus reads the verdict that Evaluate has just set in FSelection.
    if (FLogic == nullptr) return;
    const TTestState s = ReadState();
    CyclicControls(s);
    CyclicProgress(s);
    CyclicChart(s);
    CyclicEvaluation(s);
    CyclicStatus(s);
}

// While running, each group is disabled once, since the isEnabled check prevents repeats, and the
// lamp blink phase flips when more than 400 ms have passed: at 1000 ms with the last flip at 550
// ms, 450 > 400 flips it.
void TPageDiagnosticInjsTest::CyclicControls(const TTestState& s) {
    QWidget* groups[] = {FGrBActiveCylSelect, FGrBCalculated, FGrBDevice};
    if (s.Running) {
        const QString hint = Q(_("Injectors test in progress"));
        for (QWidget* g : groups)
            if (g->isEnabled()) EnableControls(g, false, false, hint);
        const int64_t now = Now();
        if (now - FBlinkTick > 400) {
            FBlinkPhase = !FBlinkPhase;
            FBlinkTick = now;
        }
        // Only the active injectors' lamps are recoloured; the selected, active-injector and blink
        // state decide each colour.
        for (int i = 0; i < InjectorTestActiveCount(s.Cylinders); ++i) {
            const bool selected = ((s.Mask >> i) & 1) != 0;
            FStIStatus[static_cast<size_t>(i)]->SetFillColor(
                Colour(InjectorIndicatorColour(true, selected, i == s.ActiveInjector, FBlinkPhase)));
        }
        return;
    }
    // When idle, the groups are re-enabled, and LayOutRows runs on every idle tick so rows beyond
    // the cylinder count stay hidden and disabled.
    for (QWidget* g : groups)
        if (!g->isEnabled()) EnableControls(g, true, true, {});
    LayOutRows();
}

// Bar, button text, taskbar and percent label all follow the same position value.
void TPageDiagnosticInjsTest::CyclicProgress(const TTestState& s) {
    const int position = InjectorTestProgressPosition(s.Running, s.Progress);
    FProgress->setValue(position);
    FBtnStartStop->setText(Q(s.Running ? _("Stop") : _("Start")));
    SetTaskbar(s.Running, position);
    FLblPercent->setText(Q(InjectorTestPercentText(position, FProgress->maximum())));
}

// Bar i is drawn at x = i + 1 to match the bottom axis. The chart is only changed when the points
// differ; the left axis gets 30% headroom (top 200 gives 260), and all-zero bars keep a 0 to 1
// range.
void TPageDiagnosticInjsTest::CyclicChart(const TTestState& s) {
    QVector<QPointF> points;
    double top = 0;
    for (int i = 0; i < InjectorTestActiveCount(s.Cylinders); ++i) {
        const double h = InjectorBarHeight(s.Counts[static_cast<size_t>(i)], s.Running && i == s.ActiveInjector);
        points.push_back(QPointF(i + 1, h));
        top = std::max(top, h);
    }
    if (points != FChart->Series(0).points) {
        FChart->SetPoints(0, points);
        FChart->SetAxisRange(TPlotAxisId::Left, 0, top > 0 ? top * 1.3 : 1);
    }
}

// Evaluate runs on every tick so FSelection follows the test; the calculated edits are only
// written once the test has finished and the evaluation allows corrections to be shown.
void TPageDiagnosticInjsTest::CyclicEvaluation(const TTestState& s) {
    const TInjectorTestEvaluation& e =
        FSelection.Evaluate(s.Running, s.Finished, s.Cylinders, static_cast<uint8_t>(s.Mask), s.Counts);
    if (!s.Finished || !e.ShowCorrections) return;
    for (int i = 0; i < InjectorTestActiveCount(s.Cylinders); ++i)
        FEdtCalc[static_cast<size_t>(i)]->setText(QString::number(RoundHalfEven(e.Corrections[static_cast<size_t>(i)])));
}

// While a compatible device runs the test, the banner flips once per second, so FBannerTick is
// moved 1000 ms ahead after each flip.
void TPageDiagnosticInjsTest::CyclicStatus(const TTestState& s) {
    const int64_t now = Now();
    if (s.Compatible && s.Running) {
        if (now >= FBannerTick) {
            FBannerVisible = !FBannerVisible;
            FBannerTick = now + 1000;
        }
        // The stop goes out once; the controller gets its time to end the test before the
        // next look, without waiting inside the tick.
        if (FTiming.Check(now, s.Pcol)) StartStopTest(false);
        if (FTiming.Timed()) {
            // The elapsed time is kept so RetranslateUI can write the label again in another
            // language.
            FElapsedMs = now - FTiming.StartMs();
            FLblElapsed->setText(Q(InjectorTestElapsedText(*FElapsedMs)));
        }
    }
    const bool noneSelected = FSelection.NoneSelected(s.Cylinders, static_cast<uint8_t>(s.Mask));
    // The message, red text, strip, banner and button state all come from one InjectorTestStatus
    // result, built from the snapshot, the pressure abort and FSelection's last verdict.
    const TInjectorTestStatus st = InjectorTestStatus({s.Compatible, s.Running, s.Finished, FTiming.PcolAborted(), s.Tred,
                                                       FSelection.Evaluation().Verdict, noneSelected});
    FPnlStatusStrip->setVisible(st.Strip);
    FLblInfo->setText(Q(st.Message));
    QPalette pal = FLblInfo->palette();
    pal.setColor(QPalette::WindowText, st.Red ? QColor(255, 0, 0) : palette().color(QPalette::WindowText));
    FLblInfo->setPalette(pal);
    FLblInProgress->setVisible(st.InProgress && FBannerVisible);
    // Yellow while the test runs, the parent's colour otherwise.
    const QString sheet = st.InProgress ? QString("QGroupBox#GrBTestStatus { background-color: %1; }").arg(kYellow.name())
                                        : QString();
    // The style sheet is only set when it changes, so the group is not restyled on every tick.
    if (FGrBTestStatus->styleSheet() != sheet) FGrBTestStatus->setStyleSheet(sheet);
    FBtnStartStop->setEnabled(st.ButtonEnabled);
}

// ---- IBaseView

void TPageDiagnosticInjsTest::RetranslateUI() {
    // The label carries a time after the words: the translator cannot know it, so it is made again.
    FLblElapsed->setText(Q(FElapsedMs ? InjectorTestElapsedText(*FElapsedMs) : _("Elapsed time:")));
}

// Registers the lamps and correction spin boxes with the resize helper as ignored controls; a null
// helper does nothing.
void TPageDiagnosticInjsTest::PrepareControls(TResizeHelper* helper) {
    if (helper == nullptr) return;
    for (TRoundIndicator* st : FStIStatus) helper->AddIgnoredControl(st, true, false);
    for (QSpinBox* up : FUpDCorr) helper->AddIgnoredControl(up, true, false);
}

// A null control centres every lamp; otherwise only the lamp whose panel matches is centred.
void TPageDiagnosticInjsTest::UpdateControlSize(QWidget* control) {
    for (size_t i = 0; i < FStIStatus.size(); ++i)
        if (control == nullptr || control == FPnlStatus[i]) CenterControlInParent(FStIStatus[i], true);
}

// Offered only for device release "B" or later and while no test runs, and only for read and
// write; with perform false it just reports whether the action is possible. Read loads the bank
// and test sections, then the test readings, which are fetched even if the read failed; both must
// succeed.
bool TPageDiagnosticInjsTest::SettingsAction(TSettingsButton button, bool perform) {
    if (FLogic == nullptr) return false;
    TModuleTesk& tesk = FLogic->Setup().Tesk();
    if (!ReleaseAtLeast(tesk.DeviceReleaseText(), "B") || tesk.WorkTypeGasInjsEfficiencyTestActive()) return false;
    if (button != sbRead && button != sbWrite) return false;
    if (!perform) return true;
    const TeskSections sections{GetSectionName(snAppBank), GetSectionName(snAppGasInjTest)};
    if (button == sbWrite) return tesk.WriteConfiguration(sections);
    const bool ok = tesk.ReadConfiguration(sections);
    return tesk.GetGasInjEffTestReadings() && ok;
}

void TPageDiagnosticInjsTest::UpdateGUIToHardware() {
    if (FLogic == nullptr) return;
    TModuleTesk& tesk = FLogic->Setup().Tesk();
    // Gates the page panel by device release.
    static const TReleaseGate kGates[] = {{"PageDiagnosticInjsTest_PnlPage", "B", "", "4.0B"}};
    const bool compatible = FLogic->Manager().DeviceCompatible();
    ApplyReleaseGates(this, EvaluateReleaseGates(kGates, compatible, tesk.DeviceReleaseText()));
    if (!compatible) LayOutRows();
}

// The active page first copies the bank and test sections from the device state, then FollowMask
// mirrors the mask into the checkboxes and module.
void TPageDiagnosticInjsTest::UpdateUI(bool pageActive) {
    if (FLogic == nullptr) return;
    if (pageActive)
        FLogic->CopySectionsFromDevState(TSectionNames{snAppBank, snAppGasInjTest},
                                         TVariableCopyOptions{vcopyReadOnly, vcopyWriteOnly});
    FollowMask();
}

} // namespace tesk
