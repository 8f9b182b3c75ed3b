#pragma once
// The auto-setup dialog: starts the controller's auto-setup, auto-calibration or both (or follows
// one already running), shows its steps, states and statuses while the controller works by
// itself, and lets the installer cancel it or, once finished, close it and go on to the map or
// the model page. Texts, steps and buttons come from Pages/core/AutoSetupRules.h, the exchanges
// from Pages/core/AutoSetupSequence.h.
#include "Application/core/BaseView.h"
#include "Application/core/FormFactory.h"
#include "Pages/core/AutoSetupRules.h"
#include "Pages/core/AutoSetupSequence.h"
#include "Tesk/TeskCommandSet.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace tesk {

class TLogic;
class TTaskbarProgress;

class TDlgAutoSetup : public QDialog, public IForm, public IBaseView {
    Q_OBJECT
public:
    explicit TDlgAutoSetup(TLogic& logic, QWidget* owner = nullptr);
    ~TDlgAutoSetup() override;

    TAutoSetupType AutoSetupType() const { return FAutoSetupType; }
    void SetAutoSetupType(TAutoSetupType type) { FAutoSetupType = type; }
    bool HideButtonsPanel() const { return FHideButtonsPanel; }
    void SetHideButtonsPanel(bool value) { FHideButtonsPanel = value; }
    TAutoCalibrationParams& AutoCalibrationParams() { return FParams; }
    TCloseButtonType CloseButtonType() const { return FCloseButtonType; }
    bool InProgress() const { return FTickerNextTime != 0; }
    void SetInProgress(bool value);

    // ---- IForm
    int ShowModal() override;
    void SetModalResult(int result) override { done(result); }
    // ---- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void UpdateControlColors() override {}
    void UpdateControlSize() override {}
    void RetranslateUI() override;
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override;
    bool SettingsAction(TSettingsButton, bool) override { return false; }
    void UpdateGUIToHardware() override {}
    void UpdateUI(bool pageActive) override;
    TPendingWriteTarget& PendingWriteTarget() override { return FWriteTarget; }

    // The showing steps without the modal loop; the start or continue is posted to run after.
    void FormShow();
    // The commands (a beep when refused).
    void StartExecute();
    void ContinueExecute();
    void CancelExecute();
    // withSender: called by the cancel, which holds the timers itself.
    void FinishedExecute(bool withSender);
    void UpdateAutoSetupProgress();

public slots:
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void Bind();
    void UpdateSteps();
    void FinishStep();
    void BeginProgress();
    void ShowEnded(bool cancelVisible);
    void CloseWith(TCloseButtonType type);
    TAutoSetupDeviceHost DeviceHost();
    uint32_t Now() const;
    void Beep();

    TLogic& FLogic;
    bool FBlockerUpdate = false;
    bool FBlockerClose = false;
    int FOriginalClientHeight = 0;
    TCloseButtonType FCloseButtonType = cbtClose;
    bool FPreventClose = false;
    TAutoSetupType FAutoSetupType = astNone;
    TAutoCalibrationParams FParams;
    bool FCancelled = false;
    uint32_t FSetupStartTime = 0;
    uint32_t FTickerNextTime = 0;
    int FTickerWidth = 0;
    int32_t FTickerPos = 0;
    bool FTickerPosInc = true;
    bool FStarted = false;
    bool FFinished = false;
    bool FUpdateInfoRequired = false;
    bool FHideButtonsPanel = false;
    bool FClosing = false;
    // Change monitoring stays off from the showing to the closing.
    std::optional<TMonitorChangesOff> FQuiet;

    QProgressBar* FPrBSetupStep;
    QLabel* FLblStatus;
    QLabel* FLblStep;
    QLabel* FLblTicker;
    QWidget* FPnlTicker;
    QWidget* FPnlProgress;
    QLabel* FLblInfo;
    QWidget* FPnlElapsedTime;
    QLabel* FLblElapsedTime;
    QWidget* FPnlPercent;
    QLabel* FLblPercent;
    QPushButton* FBtnClose;
    QPushButton* FBtnCancel;
    QPushButton* FBtBNext;
    QWidget* FPnlCloseButtons;
    QPushButton* FBtBCloseShowMap;
    QPushButton* FBtBCloseShowModel;
    TTaskbarProgress* FTaskbar;
    // Last, so it is withdrawn before anything else goes; the dialog queues no write of its own.
    TPendingWriteTarget FWriteTarget{[] {}};
};

} // namespace tesk
