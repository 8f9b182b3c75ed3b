/*
 * Drives the controller's auto-setup from a modal dialog. ShowModal and FormShow post StartExecute
 * or ContinueExecute, which begin the run on the device and mark it in progress by making
 * FTickerNextTime non-zero. While the run lasts, each UpdateCyclicValues call moves the ticker and
 * the elapsed time. It also redraws texts and buttons through UpdateAutoSetupProgress when a bound
 * state variable has changed. Every close, whether by button, Escape or the window frame, ends in
 * done(). done() treats a close during a run as a cancel, finishes the started step, stops the
 * taskbar progress and turns change monitoring back on.
 */
#include "Pages/DlgAutoSetup.h"

#include "Application/core/Logic.h"
#include "Binding/BindingEngine.h"
#include "Device/Manager.h"
#include "Model/UserWrite.h"
#include "Services/Common.h"
#include "Services/Translation.h"
#include "Tesk/TeskModule.h"
#include "Widgets/Indicators.h"
#include "ui/QtBoundControl.h"
#include "Widgets/QtText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace tesk {

namespace {

constexpr const char* kCategory = "DlgAutoSetup";
// While a run is in progress, the ticker moves one step every 300 ms.
constexpr uint32_t kTickerStepMs = 300;

// The wait cursor over a device exchange, back also when the exchange throws.
struct TWaitCursor {
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TDlgAutoSetup::TDlgAutoSetup(TLogic& logic, QWidget* owner) : QDialog(owner), FLogic(logic) {
    setObjectName("DlgAutoSetup");
    setWindowTitle(Tr("Auto-Setup"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(name);
        return w;
    };
    FLblInfo = static_cast<QLabel*>(named(new QLabel(Tr("Preparing..."), this), "LblInfo"));
    FLblInfo->setMinimumHeight(64);
    FLblInfo->setAlignment(Qt::AlignCenter);
    FLblInfo->setWordWrap(true);
    QFont big = FLblInfo->font();
    big.setPointSize(big.pointSize() + 2);
    big.setBold(true);
    FLblInfo->setFont(big);
    column->addWidget(FLblInfo);
    FLblStatus = static_cast<QLabel*>(named(new QLabel(Tr("Please wait"), this), "LblStatus"));
    FLblStatus->setAlignment(Qt::AlignCenter);
    column->addWidget(FLblStatus);
    FPrBSetupStep = static_cast<QProgressBar*>(named(new QProgressBar(this), "PrBSetupStep"));
    FPrBSetupStep->setTextVisible(false);
    // A placeholder range of 0..1 until UpdateSteps sets the real step count.
    FPrBSetupStep->setRange(0, 1);
    FPrBSetupStep->setValue(0);
    column->addWidget(FPrBSetupStep);

    FPnlProgress = named(new QWidget(this), "PnlProgress");
    auto* progress = new QHBoxLayout(FPnlProgress);
    progress->setContentsMargins(0, 0, 0, 0);
    FLblStep = static_cast<QLabel*>(named(new QLabel(Tr("Step 1 of X"), FPnlProgress), "LblStep"));
    // Room for the longest step text, so a growing count never clips it.
    FLblStep->setMinimumWidth(FLblStep->fontMetrics().horizontalAdvance(Tr("Step 1 of X").replace("1", "9999").replace("X", "9999")));
    progress->addWidget(FLblStep);
    FPnlTicker = named(new QWidget(FPnlProgress), "PnlTicker");
    FPnlTicker->setMinimumWidth(120);
    FLblTicker = static_cast<QLabel*>(named(new QLabel("...", FPnlTicker), "LblTicker"));
    progress->addWidget(FPnlTicker, 1);
    FPnlPercent = named(new QWidget(FPnlProgress), "PnlPercent");
    auto* percent = new QHBoxLayout(FPnlPercent);
    percent->setContentsMargins(0, 0, 0, 0);
    FLblPercent = static_cast<QLabel*>(named(new QLabel("0%", FPnlPercent), "LblPercent"));
    percent->addWidget(FLblPercent);
    progress->addWidget(FPnlPercent);
    column->addWidget(FPnlProgress);
    FPnlElapsedTime = named(new QWidget(this), "PnlElapsedTime");
    auto* elapsed = new QHBoxLayout(FPnlElapsedTime);
    elapsed->setContentsMargins(0, 0, 0, 0);
    FLblElapsedTime = static_cast<QLabel*>(named(new QLabel(FPnlElapsedTime), "LblElapsedTime"));
    elapsed->addWidget(FLblElapsedTime);
    column->addWidget(FPnlElapsedTime);
    FPnlProgress->hide();
    FPnlElapsedTime->hide();
    FPnlPercent->hide();

    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](const char* name, const char* text) {
        auto* b = new QPushButton(Tr(text), this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    buttons->addStretch(1);
    FBtBNext = button("BtBNext", "Next");
    FBtnCancel = button("BtnCancel", "Cancel");
    FBtnClose = button("BtnClose", "Close");
    FBtBNext->setDefault(true);
    // Next stays hidden until ShowEnded(false) shows it once the run has ended.
    FBtBNext->hide();
    column->addLayout(buttons);
    FPnlCloseButtons = named(new QWidget(this), "PnlCloseButtons");
    auto* closeRow = new QHBoxLayout(FPnlCloseButtons);
    closeRow->setContentsMargins(0, 0, 0, 0);
    closeRow->addStretch(1);
    FBtBCloseShowMap = new QPushButton(Tr("Close and show Map"), FPnlCloseButtons);
    FBtBCloseShowMap->setObjectName("BtBCloseShowMap");
    FBtBCloseShowModel = new QPushButton(Tr("Close and show Model"), FPnlCloseButtons);
    FBtBCloseShowModel->setObjectName("BtBCloseShowModel");
    for (QPushButton* b : {FBtBCloseShowMap, FBtBCloseShowModel}) {
        b->setAutoDefault(false);
        closeRow->addWidget(b);
    }
    column->addWidget(FPnlCloseButtons);

    connect(FBtnCancel, &QPushButton::clicked, this, [this] { CancelExecute(); });
    connect(FBtnClose, &QPushButton::clicked, this, [this] { CloseWith(cbtClose); });
    connect(FBtBCloseShowMap, &QPushButton::clicked, this, [this] { CloseWith(cbtShowMap); });
    connect(FBtBCloseShowModel, &QPushButton::clicked, this, [this] { CloseWith(cbtShowModel); });
    // Next closes the same way as "Close and show Model".
    connect(FBtBNext, &QPushButton::clicked, this, [this] { CloseWith(cbtShowModel); });

    FTaskbar = new TTaskbarProgress(this);
    setMinimumWidth(440);
    adjustSize();
    // Measured after adjustSize, with the progress panels already hidden but the close-button row
    // still visible.
    FOriginalClientHeight = height();
    FPnlCloseButtons->hide();
    // The ticker's natural width, from which UpdateCyclicValues grows it. RetranslateUI measures
    // it again.
    FTickerWidth = FLblTicker->sizeHint().width();
    // The first draw happens before any binding exists, so the labels start from the current
    // readings.
    UpdateAutoSetupProgress();
    Bind();
}

TDlgAutoSetup::~TDlgAutoSetup() {
    // Removes every binding that Bind registered for this dialog's controls.
    FLogic.Bindings().UnbindControls(*TQtBoundControl::For(this));
}

void TDlgAutoSetup::Bind() {
    TBindingEngine& engine = FLogic.Bindings();
    TUIStateTesk& ui = FLogic.Setup().Tesk().UIState();
    // Each of the three step widgets is bound to each of the four step variables, so there are up
    // to twelve bindings, all calling UpdateSteps. Any variable the UI state lacks is skipped. The
    // shared category lets FormShow fire them all at once.
    for (QWidget* w : std::initializer_list<QWidget*>{FPrBSetupStep, FLblStep, FLblPercent})
        for (const char* name : {"SessionAutoSetupMaxStep", "RealAutoSetupStep", "SessionCalibrationMaxStep", "RealCalibrationStep"})
            if (TVariable* v = ui.FindVariable(name))
                engine.BindReadOnly(*v, *TQtBoundControl::For(w), [this](const TVariableChange&) { UpdateSteps(); }, kCategory);
    // State changes only raise a flag. The next UpdateCyclicValues does one progress update
    // however many changes arrived in between.
    for (const char* name : {"RealSystemWorkType", "RealAutoSetupState", "RealCalibrationState"})
        if (TVariable* v = ui.FindVariable(name))
            engine.BindReadOnly(*v, *TQtBoundControl::For(FLblStatus),
                                [this](const TVariableChange&) { FUpdateInfoRequired = true; }, kCategory);
}

uint32_t TDlgAutoSetup::Now() const {
    using namespace std::chrono;
    // Never 0: 0 means "not in progress".
    const auto ms = static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    // The count is cut to 32 bits, so it wraps; the single value 0 is turned into 1.
    return ms == 0 ? 1 : ms;
}

void TDlgAutoSetup::Beep() { FLogic.CommonServices().PlayBeep(TMsgDlgType::mtWarning); }

// FTickerNextTime is also the in-progress flag, which InProgress tests for non-zero. Starting a
// run puts the first ticker step 300 ms ahead.
void TDlgAutoSetup::SetInProgress(bool value) { FTickerNextTime = value ? Now() + kTickerStepMs : 0; }

void TDlgAutoSetup::UpdateSteps() {
    TUIStateTesk& ui = FLogic.Setup().Tesk().UIState();
    TStepReadings r;
    r.setupMax = UserReadInt(ui, "SessionAutoSetupMaxStep");
    r.setupStep = UserReadInt(ui, "RealAutoSetupStep");
    r.calibrationMax = UserReadInt(ui, "SessionCalibrationMaxStep");
    r.calibrationStep = UserReadInt(ui, "RealCalibrationStep");
    r.setupState = UserReadInt(ui, "RealAutoSetupState");
    // AutoSetupSteps derives the count and position from the setup or the calibration readings,
    // according to the type.
    const TAutoSetupSteps s = AutoSetupSteps(FAutoSetupType, r);
    // Once the run has finished and the controller is back at work type 0, the bar is drawn full.
    const bool full = FFinished && UserReadInt(ui, "RealSystemWorkType") == 0;
    // The maximum is at least 1, so a count of 0 still gives a valid 0..1 range.
    FPrBSetupStep->setMaximum(std::max(s.count, 1));
    FPrBSetupStep->setValue(full ? FPrBSetupStep->maximum() : s.position);
    // The taskbar mirrors the bar only while a run is in progress.
    if (InProgress()) FTaskbar->SetProgress(FPrBSetupStep->value(), FPrBSetupStep->maximum());
    FLblStep->setText(Q(StepText(s)));
    FLblPercent->setText(Q(PercentText(s)));
}

int TDlgAutoSetup::ShowModal() {
    // Centres the dialog over its owner before it is shown.
    if (QWidget* owner = parentWidget()) move(owner->frameGeometry().center() - QPoint(width() / 2, height() / 2));
    FormShow();
    return exec();
}

void TDlgAutoSetup::FormShow() {
    FBlockerUpdate = false;
    const bool continuing = InProgress();
    // A zero-delay single shot runs the start or the continue from the event loop once exec() is
    // running. Which one runs is decided by whether a run was already in progress at showing time.
    QTimer::singleShot(0, this, [this, continuing] { continuing ? ContinueExecute() : StartExecute(); });
    FLogic.UpdateActiveView(*this, true);
    // Fires the bindings of this category so the steps and the status show current values straight
    // away.
    FLogic.Bindings().ForceBindingEvents(kCategory);
    // Readings the procedure writes must not mark the settings as modified.
    FQuiet.emplace(*FLogic.UIState());
}

// The callbacks the device sequence uses to refresh the UI, to switch the timer thread's short
// exit and to wait a given number of milliseconds.
TAutoSetupDeviceHost TDlgAutoSetup::DeviceHost() {
    TAutoSetupDeviceHost host;
    host.refreshUI = [this] { FLogic.ForceRefreshUI(); };
    host.shortExit = [this](bool on) { FLogic.Manager().SetTimerThreadShortExit(on); };
    host.wait = [this](int ms) { FLogic.CommonServices().Sleep(static_cast<uint32_t>(ms), 50, false); };
    return host;
}

// Resets the run flags. FStarted being true means a FinishStep is still owed, either by
// FinishedExecute or by done.
void TDlgAutoSetup::BeginProgress() {
    FCancelled = false;
    SetInProgress(true);
    FSetupStartTime = Now();
    FTickerPos = 0;
    FTickerPosInc = true;
    FStarted = true;
    FFinished = false;
}

void TDlgAutoSetup::StartExecute() {
    // Refused with a beep when the device is incompatible, a run is already in progress, or
    // StartActionFor rejects the type.
    if (!FLogic.DeviceCompatible() || InProgress() || !StartActionFor(FAutoSetupType)) {
        Beep();
        return;
    }
    const TTimersGuard timers(FLogic, "ActAutoSetupStartExecute");
    const TWaitCursor cursor;
    TModuleTesk& tesk = FLogic.Setup().Tesk();
    const TAutoSetupStart start = StartAutoSetupOnDevice(tesk, FAutoSetupType, FParams, tesk.DeviceReleaseText(), DeviceHost());
    if (!start.started) {
        // Nothing runs on the controller: say why and leave the dialog closable.
        FLblInfo->setText(Q(start.error));
        QPalette pal = FLblInfo->palette();
        pal.setColor(QPalette::WindowText, Qt::red);
        FLblInfo->setPalette(pal);
        FLblStatus->setText(Tr("Error!"));
        // With nothing running, ShowEnded(false) hides Cancel and shows Close and Next.
        ShowEnded(false);
        return;
    }
    FTaskbar->SetProgress(0, 1);
    BeginProgress();
    // Waits 100 ms and fetches the readings, so the first progress draw sees the device after the
    // start.
    FLogic.CommonServices().Sleep(100, 50, false);
    tesk.GetReadings();
    UpdateAutoSetupProgress();
}

void TDlgAutoSetup::ContinueExecute() {
    // Only the three continue types are accepted. PlainType then maps the type to its plain
    // counterpart, and the later rules see that.
    const bool continueType = FAutoSetupType == astContinueAutoSetup || FAutoSetupType == astContinueAutoCalibration ||
                              FAutoSetupType == astContinueAutoSetupWithAutoCalibration;
    if (!FLogic.DeviceCompatible() || !InProgress() || !continueType) {
        Beep();
        return;
    }
    const TTimersGuard timers(FLogic, "ActAutoSetupContinueExecute");
    const TWaitCursor cursor;
    FAutoSetupType = PlainType(FAutoSetupType);
    FLogic.ForceRefreshUI();
    FTaskbar->SetProgress(0, 1);
    // Short exit is switched on here; FinishStep switches it off again.
    FLogic.Manager().SetTimerThreadShortExit(true);
    BeginProgress();
    FLogic.Setup().Tesk().GetReadings();
    UpdateAutoSetupProgress();
}

void TDlgAutoSetup::CancelExecute() {
    if (!FLogic.DeviceCompatible() || !InProgress()) {
        Beep();
        return;
    }
    // An empty question means this type offers no cancel, so the request is refused with a beep.
    const std::string question = CancelQuestion(FAutoSetupType);
    if (question.empty()) {
        Beep();
        return;
    }
    const bool yes = FLogic.CommonServices().YesNoQuestion(question, {}, true, false);
    // Records a "no" for done(). done() calls this method and keeps the dialog open when the flag
    // is set.
    FPreventClose = !yes;
    if (!yes) return;
    const TTimersGuard timers(FLogic, "ActAutoSetupCancelExecute");
    const TWaitCursor cursor;
    const TAutoSetupCancel result = CancelAutoSetupOnDevice(FLogic.Setup().Tesk(), *FLogic.UIState(), DeviceHost());
    // When nothing is running on the device, the flags and the view stay as they are.
    if (result == TAutoSetupCancel::NothingRunning) return;
    FCancelled = true;
    SetInProgress(false);
    // Passes withSender as true because this method already holds the timers.
    FinishedExecute(true);
}

// Ends the run's side: clears in-progress, reads the parameters back, refreshes the UI and
// switches short exit off.
void TDlgAutoSetup::FinishStep() {
    SetInProgress(false);
    FLogic.Setup().Tesk().ReadParametersAfterAutoSetup();
    FLogic.ForceRefreshUI();
    FLogic.Manager().SetTimerThreadShortExit(false);
}

void TDlgAutoSetup::FinishedExecute(bool withSender) {
    // Takes the timers only when the caller does not already hold them.
    std::optional<TTimersGuard> timers;
    if (!withSender) timers.emplace(FLogic, "ActAutoSetupFinishedExecute");
    // Clearing FStarted here, or in done, makes sure FinishStep runs only once per run.
    if (FStarted) {
        FStarted = false;
        FFinished = true;
        FinishStep();
    }
    // No redraw happens once done() has begun closing.
    if (!FClosing) UpdateAutoSetupProgress();
}

// With cancelVisible true only Cancel shows. With false, Close and Next show and Next gets the
// focus.
void TDlgAutoSetup::ShowEnded(bool cancelVisible) {
    FBtnCancel->setVisible(cancelVisible);
    FBtnCancel->setEnabled(cancelVisible);
    FBtnClose->setVisible(!cancelVisible);
    FBtnClose->setEnabled(!cancelVisible);
    FBtBNext->setVisible(!cancelVisible);
    if (!cancelVisible && !FBtBNext->hasFocus()) FBtBNext->setFocus();
}

void TDlgAutoSetup::UpdateAutoSetupProgress() {
    // Updates stay off after an offline close until FormShow clears the flag again.
    if (FBlockerUpdate) return;
    TUIStateTesk& ui = FLogic.Setup().Tesk().UIState();
    TAutoSetupReadings r;
    r.compatible = FLogic.DeviceCompatible();
    r.workType = UserReadInt(ui, "RealSystemWorkType");
    if (TVariable* v = ui.FindVariable("RealSystemWorkType")) r.workTypeText = UserReadFormatted(*v);
    r.setupState = UserReadInt(ui, "RealAutoSetupState");
    r.calibrationState = UserReadInt(ui, "RealCalibrationState");
    r.setupStatus = UserReadInt(ui, "RealAutoSetupStatus");
    r.calibrationStatus = UserReadInt(ui, "RealCalibrationStatus");
    // The rules turn the readings and the run flags into the whole view: texts, colours, buttons
    // and whether to close.
    const TAutoSetupView v = AutoSetupProgress(FAutoSetupType, r, {FStarted, FFinished, FCancelled}, FBlockerClose, FHideButtonsPanel);
    if (v.closeDialog) {
        // In-progress is cleared before rejecting, so done() closes without asking about a cancel.
        FLogic.Manager().SetRefreshCommunicationRequired(true);
        SetInProgress(false);
        reject();
        return;
    }
    if (v.statusChanged) FLblStatus->setText(Q(v.status));
    if (v.infoChanged) {
        FLblInfo->setText(Q(v.info).replace("\r\n", "\n"));
        QPalette pal = FLblInfo->palette();
        // The text is red, or the dialog's own text colour.
        pal.setColor(QPalette::WindowText, v.infoRed ? QColor(Qt::red) : palette().color(QPalette::WindowText));
        FLblInfo->setPalette(pal);
    }
    // This flag is only ever set, never cleared in this code, and later calls to the rules receive
    // it.
    if (v.disconnected) FBlockerClose = true;
    // The taskbar progress stops as soon as the rules report a non-normal taskbar state.
    if (v.taskbarChanged && v.taskbar != TAutoSetupTaskbar::Normal) FTaskbar->Stop();
    // While running, only Cancel and the progress, percent and elapsed panels show; the rest of
    // the view waits for the end.
    if (v.running) {
        ShowEnded(true);
        FPnlProgress->show();
        FPnlElapsedTime->show();
        FPnlPercent->show();
        return;
    }
    // Not running but with a non-zero work type, the view is left unchanged until the controller
    // returns to 0.
    if (r.workType != 0) return;
    ShowEnded(!v.ended);
    if (v.showCloseButtons && !FPnlCloseButtons->isVisible()) FPnlCloseButtons->show();
    FTickerPos = 0;
    FPnlProgress->hide();
    FPnlPercent->hide();
    UpdateSteps();
    // FinishedExecute(false) takes the timers itself.
    if (v.finishNow) FinishedExecute(false);
}

void TDlgAutoSetup::UpdateCyclicValues() {
    if (FBlockerUpdate) return;
    // In offline mode, updates are blocked and the dialog closes. The blocker also makes done()
    // skip the cancel question.
    if (FLogic.OffLineMode()) {
        FBlockerUpdate = true;
        reject();
        return;
    }
    if (InProgress()) {
        const uint32_t now = Now();
        if (now >= FTickerNextTime) {
            TickerStep(FTickerPos, FTickerPosInc);
            FTickerNextTime = now + kTickerStepMs;
            // The ticker grows by eighths of the space beyond its natural width. For example, with
            // a natural width of 30, a panel of 120 and position 4, the width is 30 + 90*4/8 = 75.
            FLblTicker->resize(FTickerWidth + (FPnlTicker->width() - FTickerWidth) * FTickerPos / 8, FLblTicker->height());
        }
        // The elapsed time is measured in milliseconds since BeginProgress.
        FLblElapsedTime->setText(Q(ElapsedText(now - FSetupStartTime)));
    }
    // Consumes the flag raised by the state bindings.
    if (FUpdateInfoRequired) {
        FUpdateInfoRequired = false;
        UpdateAutoSetupProgress();
    }
}

void TDlgAutoSetup::RetranslateUI() {
    FTickerWidth = FLblTicker->sizeHint().width();
    UpdateAutoSetupProgress();
}

void TDlgAutoSetup::UpdateUI(bool pageActive) {
    // Copies the session and readings sections from the device state, but only while the page is
    // active.
    if (pageActive) FLogic.CopySectionsFromDevState(TSectionNames{snAppSession, snAppReadings}, {vcopyReadOnly, vcopyWriteOnly});
}

// Records which button closed the dialog and clears in-progress, so done() closes without a cancel
// question.
void TDlgAutoSetup::CloseWith(TCloseButtonType type) {
    FCloseButtonType = type;
    SetInProgress(false);
    reject();
}

// Escape and every close path are routed through done().
void TDlgAutoSetup::reject() { done(QDialog::Rejected); }

void TDlgAutoSetup::closeEvent(QCloseEvent* event) {
    // The frame's close is ignored and sent through done(), so the same cancel check applies to
    // it.
    event->ignore();
    reject();
}

void TDlgAutoSetup::done(int result) {
    // Once closing has begun, further calls such as the one inside CancelExecute's chain are
    // ignored.
    if (FClosing) return;
    // Closing while the procedure runs is its cancel; declining keeps the dialog open.
    if (InProgress() && !FBlockerUpdate) {
        FPreventClose = false;
        CancelExecute();
        if (FPreventClose) return;
    }
    // Set before FinishStep so that FinishedExecute and this method do not redraw or close a
    // second time.
    FClosing = true;
    {
        const TTimersGuard timers(FLogic, "TDlgAutoSetup.FormClose");
        if (FStarted) FinishStep();
        FTaskbar->Stop();
    }
    // Turns change monitoring back on; FormShow switched it off.
    FQuiet.reset();
    FLogic.UpdateActiveView(*this, false);
    QDialog::done(result);
}

} // namespace tesk
