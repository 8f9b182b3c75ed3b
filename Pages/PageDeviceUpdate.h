#pragma once
// The firmware update page of the Start tab: what the connected device runs, the update files of
// the data folder and those added by hand, and the update itself with progress, elapsed time and
// cancel. The decisions and the sequence against the bootloader are Pages/core's; this widget
// shows them and answers the sequence's questions about the program.
#include "Application/ui/BasePage.h"
#include "Pages/core/DeviceUpdateRules.h"
#include "Pages/core/DeviceUpdateSequence.h"
#include "Pages/core/UpdateFolderScan.h"

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTimer;

namespace tesk {

class TController;
class TLogic;
class TModuleBootloader;
class TTaskbarProgress;

class TPageDeviceUpdate : public TBasePage, private IDeviceUpdateHost {
    Q_OBJECT
public:
    // controller: the save and load questions and the line speeds (none in tests of the page
    // alone). dataDir: the program's update files; userDir: where "Additional updates..." opens.
    TPageDeviceUpdate(TLogic& logic, TController* controller, std::string dataDir, std::string userDir,
                      QWidget* parent = nullptr);
    ~TPageDeviceUpdate() override;

    // ---- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void UpdateControlColors() override {}
    void RetranslateUI() override;
    void SetThreadOptions(bool) override { UpdateFastUpdateStatus(); }
    void UpdateCyclicValues() override;
    bool SettingsAction(TSettingsButton, bool) override { return false; }
    void UpdateGUIToHardware() override;
    void UpdateUI(bool pageActive) override;

    // Forgets the additional files and lists the data folder again: its files are read off the UI
    // thread (again only when they changed) and the list follows when they are.
    void ReloadFileInfo();
    // Whether the data folder's list is still being read.
    bool FileListPending() const { return FScanRequest != 0; }
    void RefreshFileInfo(bool checkAllFiles);
    // Adds a file as "Additional updates..." does once the dialog has chosen it.
    void AddUpdateFile(const std::string& path);
    void PerformUpdateFirmware(bool fast);
    const TDeviceUpdateSequence& Sequence() const { return FSequence; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    void FolderScanned(uint64_t request, const std::vector<std::string>& names);
    bool ApplyPendingScan();
    void FillHeaders();
    void UpdateFastUpdateStatus();
    void UpdateServiceModeStatus();
    void SelectUpdateFile(const TUpdateFile* file);
    const TUpdateFile* SelectedFile() const;
    std::string Mask() const;
    bool GasEcuChecked() const;
    void DeviceKindClicked(bool adapter);
    void OpenFileClicked();
    TModuleBootloader& Boot() const;

    // ---- IDeviceUpdateHost
    void Beep() override;
    bool AskYesNo(const std::string& caption, const std::string& text) override;
    void Warning(const std::string& caption, const std::string& text) override;
    void ErrorMessage(const std::string& caption, const std::string& text) override;
    void Information(const std::string& text) override;
    bool Authorised() override;
    bool DeviceCompatible() override;
    bool BootloaderMode() override;
    bool ProductionVersion() override;
    bool AdapterOnly() override;
    std::string BaudRateText(bool fast) override;
    std::string DeviceText() override;
    int SelectedFamily() override;
    std::string FamilyText(int family) override;
    int BeforeUpgrade(bool gasEcu) override;
    void AfterUpgrade(bool gasEcu, int& result) override;
    void ResetUIStateToStandard() override;
    void CopyDeviceStateToUI() override;
    void ClearModified() override;
    void DeviceSetSafeBaudRate() override;
    void BootloaderSetFastBaudRate() override;
    void BootloaderSetSafeBaudRate() override;
    void StopPolling() override;
    void RestorePolling() override;
    void SetNeutralDeviceState() override;
    void InitCommunication() override;
    void SettleAfterRestart() override;
    void SetDefaultModule(bool gasEcu) override;
    void ShowStatusLabels() override;
    void SetControlsBusy(bool busy) override;
    void SetWaitCursor(bool wait) override;
    void SetTimer(bool running) override;
    void UpdateUI() override { UpdateUI(false); }
    void SetTaskbar(TTaskbarState state, int position, int maximum) override;
    void ShowProgress(int position, int maximum, const std::string& percent, const std::string& elapsed) override;
    uint64_t NowMs() override;

    TLogic& FLogic;
    TController* FController;
    std::string FDataDir;
    std::string FUserDir;
    TDeviceUpdateSequence FSequence;
    TUpdateFileList FUpdateFiles;
    TUpdateFileList FExtraFiles;
    std::unique_ptr<TUpdateFolderScan> FFolderScan;
    uint64_t FScanRequest = 0; // the data folder's list being read; 0: none
    std::string FScanMask;     // the mask of the list shown
    std::vector<std::string> FScannedNames;
    bool FScanArrived = false; // waits in FScannedNames until no update starts or runs
    bool FUpdateSavingSettings = false;
    bool FPollingStopped = false;
    bool FPollingWasRunning = false;

    QTableWidget* FStGDeviceInfo = nullptr;
    QRadioButton* FRdBSelectGasEcu = nullptr;
    QRadioButton* FRdBSelectAdapter = nullptr;
    QWidget* FPnlServiceModeStatus = nullptr;
    QTableWidget* FStGFileInfo = nullptr;
    QProgressBar* FPrBUpdateProcess = nullptr;
    QWidget* FPnlUpdateProgress = nullptr;
    QLabel* FLblUpdatePercent = nullptr;
    QLabel* FLblUpdateElapsedTime = nullptr;
    QLabel* FLblUpdateErrRepeatCnt = nullptr;
    QPushButton* FBtBUpdateFirmware = nullptr;
    QPushButton* FBtBUpdateFirmwareFast = nullptr;
    QPushButton* FBtBUpdateCancel = nullptr;
    QPushButton* FBtBUpdateOpenFile = nullptr;
    QTimer* FTimerUpdate = nullptr;
    TTaskbarProgress* FTaskbar = nullptr;
};

} // namespace tesk
