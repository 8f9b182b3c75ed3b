#pragma once
// The application controller: owns every command's state, the UI timer's schedule and its tick
// (the UI half of the main loop: it reads and clears the manager's one-shot flags and asks the
// questions the connection needs), the window caption and the feature flags; it connects, goes
// off-line, changes the port, resets a device out of its bootloader or puts it in, switches the
// line between the safe and the fast speed, and locks or unlocks the controller with a code. It
// also runs the settings-file, recorder and language commands and the device-side helpers.
//
// Everything here runs on the UI thread. The user interface drives the timer: it fires
// TimerMainFire while TimerMainEnabled, every TimerMainInterval, and follows OnTimerMainChanged.
#include "Application/core/ControllerActions.h"
#include "Application/core/ControllerHelpers.h"
#include "Application/core/ControllerInterfaces.h"
#include "Application/core/ControllerNavigation.h"
#include "Application/core/SettingsFile.h"
#include "Link/ComMultiPort.h"
#include "Link/PortTable.h"
#include "Services/Hook.h"
#include "Services/UserInterface.h"

#include <atomic>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tesk {

class IBaudRateChange;
class TCommon;
class TConfig;
class TCustom;
class TDataRecorder;
class TManager;
class TModuleTesk;
class TVariable;

// The line speeds a device can be asked for, by their codes on the wire; BR_UNKNOWN (0) for any
// other rate.
uint8_t BaudRateDeviceCode(TComBaudRate rate);

// A lock code is exactly four decimal digits, 0001 to 9999.
bool ValidDeviceLockString(const std::string& text);

class TController {
public:
    using TClock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kFirstTick{100};
    static constexpr std::chrono::milliseconds kTick{50};
    static constexpr std::chrono::milliseconds kPortListRefresh{2000};
    static constexpr std::chrono::milliseconds kReopenPause{500};
    static constexpr std::chrono::milliseconds kUpgradeReminder{50000};
    static constexpr int kFastUnavailableImage = 75;
    // A tick this many failed connection attempts after the last success goes off-line.
    static constexpr int kFailedConnectionsBeforeOffLine = 5;

    // custom may be null (no edition: every language of this build offered).
    TController(IControllerLogic& logic, TManager& manager, TCommon& common, TConfig& config, TCustom* custom);
    ~TController();
    TController(const TController&) = delete;
    TController& operator=(const TController&) = delete;

    TControllerActions& Actions() { return FActions; }
    const TControllerActions& Actions() const { return FActions; }

    // ---- neighbours (not owned)
    void SetBrenmoForm(IBrenmoMainForm* form) { FBrenmoForm = form; }
    void SetBrenmoReadingsPanel(IBrenmoReadingsPanel* panel) { FReadingsPanel = panel; }
    // Ports for the port menu and the Bluetooth check; the program's table unless set.
    void SetPortTable(std::shared_ptr<TPortTable> table) { FPortTable = std::move(table); }
    // Time seams: the clock of the tick's schedules and the wait before reopening the port (by
    // default a wait that handles events every 50 ms).
    void SetClock(std::function<TClock::time_point()> now) { FNow = std::move(now); }
    void SetSleep(std::function<void(std::chrono::milliseconds)> sleep) { FSleep = std::move(sleep); }
    // Runs the command of the named action (the Qt face's triggered signal); refused with a beep
    // while a device command runs.
    void Execute(const std::string& actionName);
    bool DeviceCommandRunning() const { return FDeviceCommandDepth > 0; }

    // ---- the UI timer
    void Initialize();
    void TimerMainStart(const std::string& sender);
    void TimerMainStop(const std::string& sender);
    bool TimerMainEnabled() const { return FTimerMainEnabled; }
    std::chrono::milliseconds TimerMainInterval() const { return FTimerMainInterval; }
    void SetOnTimerMainChanged(std::function<void()> handler) { FOnTimerMainChanged = std::move(handler); }
    // One timer event: the start routine the first time, then the tick. A tick that arrives
    // while a question of the tick is open (it spins the event loop) runs, without asking that
    // question again.
    void TimerMainFire();
    void TimerThreadStart(const std::string& sender);
    void TimerThreadStop(const std::string& sender);

    // ---- window, flags, views
    // Builds the caption only when what it shows may have changed: a device or the adapter came or
    // went, a connection was made or the language changed (the tick asks every 50 ms).
    void UpdateFormCaption(bool compatible, bool adapterCompatible);
    std::string FormCaption(bool compatible, bool adapterCompatible) const;
    TUIActiveFlags PrepareUIActiveFlags() const;
    void UpdateUIReadingsPanel();
    TUIActiveFlags UpdateUIToHardware();
    void ShowOrHideActionsGUIToHardware(const TUIActiveFlags& flags);
    void HideActionsStandaloneAtStart();
    TWindowViewType WindowView() const;
    // The view the program settings hold for this run.
    TWindowViewType StoredWindowView() const;
    void SetWindowView(TWindowViewType view);
    void UpdateViewMenuActions(TWindowViewType view);
    void AddCyclicTarget(ICyclicTarget* target);
    void RemoveCyclicTarget(ICyclicTarget* target);
    // The in/out page's selectors of inputs 1 and 2, handed over by the emulation pages as the
    // way to focus them, for as long as the page keeps the connection. SelectInOutInput shows the
    // in/out page with that input's selector focused; it does nothing for an input nobody handed
    // over.
    [[nodiscard]] THookConnection SetInOutInputSelector(int input, std::function<void()> focus);
    bool HasInOutInputSelector(int input) const;
    void SelectInOutInput(int input);
    void AppMouseWheel(unsigned shift, int wheelDelta, int x, int y, bool& handled);

    // ---- connection
    void MarkDeviceOffline(bool checked, bool modifyThread);
    // After a connection attempt: on-line with a device or its bootloader (true), else off-line.
    bool TakeConnectionOutcome();
    bool CheckSaveOfflineSettings(bool force);
    // Saves the settings to a file; false when cancelled or refused (SaveConfigFileCommand unless
    // replaced).
    std::function<bool()> PerformSaveConfigFile;
    // Connect, Off-line and the port menu are disabled while a firmware update runs
    // (Off-line also while no serial port was found); their commands refuse then too.
    void UpdateConnectionActions(bool noComPorts);
    void ActDeviceConnectExecute();
    void ActDeviceOffLineExecute();
    void ActDeviceChangePortExecute(uint8_t port);
    void ActDevicePortExecute();
    // The logic's port-chosen event: the port caption follows on the next tick, nothing to do here.
    void ActDevicePortUpdate() {}
    void ActDeviceResetExecute();
    void ActDeviceBootloaderExecute(bool fromUser);
    void ActDeviceStatusExecute();
    void ActDeviceUpdateExecute();
    // Whether port COM<number> is among the ports of the last listing (refreshed every 2 s by
    // the tick; listed once here when the tick has not listed them yet).
    bool CommPortListed(int number);

    // ---- line speeds
    bool SetBaudRate(IBaudRateChange& module, TComBaudRate rate, TSetBaudRateAction action);
    bool DeviceSetSafeBaudRate(TSetBaudRateAction action);
    bool DeviceSetFastBaudRate(TSetBaudRateAction action);
    bool BootloaderSetSafeBaudRate(TSetBaudRateAction action);
    bool BootloaderSetFastBaudRate(TSetBaudRateAction action);
    void PerformDeviceFastCommunication();
    bool ShowWarningsBeforeChangeBaudRate(TBaudRateWarning warning);
    bool CanPerformFastCommunication() const;
    bool CanPerformFastUpdate(TDeviceUpdateType type) const;
    std::string PrepareWarningHintForFastCommunication() const;
    std::string PrepareWarningHintForFastUpdate() const;
    void UpdateFastBaudRateBlockers();
    void ClearFastBaudRateBlockers();
    bool IsBluetoothPort();
    void UpdateFastCommunicationAction();
    const std::array<bool, 4>& FastBaudRateBlockers() const { return FFastBaudRateBlocker; }
    // The explanation of a blocker (0 to 3).
    std::string FastBaudRateBlockerText(int index) const;

    // ---- device lock
    void ActDeviceLockExecute();
    void ActDeviceUnlockExecute();
    void CheckForUnlockDevice();
    void UpdateHardwareLock();

    // ---- settings files, factory settings, firmware-update plan (ControllerFiles.cpp)
    // The settings files' dialogs offer this type list; the default extension is "ddf".
    static const std::vector<TFileFilter>& SettingsFileFilters();
    static const std::vector<TFileFilter>& RecordingFileFilters();
    void ActFileLoadConfigExecute();
    // fromUser false: the reload after a firmware update (no permission check, no question).
    void ActFileLoadConfigFileExecute(bool fromUser);
    void ActFileSaveConfigExecute();
    bool SaveConfigFileCommand();
    bool FileLoadConfig(bool noQuestion);
    bool FileSaveConfig();
    bool FileLoadConfigResource(const std::string& fileName, bool resetFirmware, TDataTransferOption loadOption);
    void CheckFileSections(TSectionNames& sections, std::string& warning) const;
    bool FactorySettingsFirmwareUserExecute();
    void SaveSettingsFileQuestion(bool upgradeDevice, int& result);
    void RestoreSettingsFileQuestion(bool upgradeDevice, int& result);
    TRestoreConfigType TakeRestoreConfigType();
    TRestoreConfigType RestoreConfigType() const { return FRestoreConfigType; }
    const std::string& LastOpenSaveConfigPath() const { return FLastOpenSaveConfigPath; }
    const std::string& LastOpenSaveConfigFileName() const { return FLastOpenSaveConfigFileName; }
    // A port change forgets which file belongs to the device.
    void ClearLastOpenSaveConfigFileName() { FLastOpenSaveConfigFileName.clear(); }
    // The standard LPG settings file in the resource folder ("Default_KOVA.ddf").
    void SetDefaultConfigFileLPG(std::string name) { FDefaultConfigFileLPG = std::move(name); }
    // The folder the file dialogs open in; the program settings' data folder.
    const std::string& DataDir() const;
    // Reads the request's sections from a settings file the user picks (the map and model pages'
    // "from file" buttons): at the safe line speed with the port reopened, timers stopped, the
    // dialog in the data folder, which then becomes the file's folder; onChosen runs once a file
    // is chosen, before it is read. False when no file was chosen.
    bool LoadSectionsFromFile(const std::string& sender, const TLoadConfigRequest& load,
                              const std::function<void()>& onChosen = {});
    void ActFileExitExecute();

    // ---- recorder (ControllerFiles.cpp); the program's recorder unless set
    void SetDataRecorder(TDataRecorder* recorder) { FRecorder = recorder; }
    TDataRecorder& Recorder() const;
    void ActRecordStartExecute();
    void ActRecordStopExecute();
    void ActRecordSaveExecute();
    void ActRecordLoadExecute();
    void ActRecordClearExecute();
    void ActRecordPlayExecute();
    void ActRecordPauseExecute();
    void ActRecordResetExecute();
    // The recorder stopped by itself at its limits: the actions follow and the user is told.
    void RecordingStoppedAtLimit();

    // ---- language (ControllerFiles.cpp)
    void LanguageChange(const std::string& lang, bool updateControls);
    void TranslateUI();
    void ActLanguageSelectExecute();
    bool LanguageChangeInProgress() const { return FLanguageChangeInProgress; }

    // ---- device-side helpers (ControllerDeviceHelpers.cpp)
    // rightButton: the immediate variants.
    void PanelSwitchMouseDown(bool rightButton);
    void ActHiddenSwitchFuelExecute();
    void EnableHiddenModelActions(bool modelActions, bool fuelAction);
    void SetGasValveState(bool valveOpen);
    void SetGasEmulatorState(int number);
    void SetAllGasEmulatorState(bool allGas);
    void DetermineCamshaftDivider();
    void ClearDebugCounters(int cnt);
    void ShowAutoConfigDriveGasInjFromRpmInfo();
    void ShowWrongPanelDialogWarning();
    // The driver panel configuration dialog: whether it is open, and opening it.
    void SetPanelConfigDialog(std::function<bool()> isOpen, std::function<void()> show) {
        FPanelConfigDialogOpen = std::move(isOpen);
        FShowPanelConfigDialog = std::move(show);
    }
    // The readings dialog (the window's READINGS command): refused with a beep while the injector
    // test runs or a firmware update is in progress; otherwise the user interface shows it.
    void SetLiveReadingsDialog(std::function<void()> show) { FShowLiveReadingsDialog = std::move(show); }
    // The settings choice dialog: the user interface fills it with the options and the prompt (when
    // not empty), shows it modally over the window and answers the chosen index.
    using TConfigSelectDialog = std::function<int(const std::vector<std::string>& options, const std::string& prompt)>;
    void SetConfigSelectDialog(TConfigSelectDialog show) { FShowConfigSelectDialog = std::move(show); }
    // The chosen option's index; -1 when none was chosen, when no dialog can be shown, or at once
    // while the dialog is already open.
    int ShowConfigSelectDialog(const std::vector<std::string>& options, const std::string& prompt);
    // The OBD controls: the connection actions and auto-connect action get their states here; the
    // main window gives its protocol and auto-connect boxes what these return.
    TOBDConnectionControls EnableOBDConnectionActions();
    TOBDAutoConnect EnableOBDAutoConnectCheckBox();
    // An auto-connect choice of the user: true when it was taken into OBDAutoConnectType; false
    // after the version warning (the box then shows the stored value again).
    bool CmBOBDAutoConnectChanged(int itemIndex, const std::string& itemText);

    // ---- device checks of the tick (ControllerChecks.cpp)
    bool CheckAdapterV1Connected();
    bool CheckGasEcuApplicationType();
    bool CheckAdapterApplicationType();
    void CheckGasEcuOrAdapterServiceMode();
    void CheckIncompatibleFirmwareSoftware();
    // An empty device needs nothing from the program.
    void CheckEmptyDevice() {}
    // text: the notice for the hint of ActDeviceUpdate (empty when a question was shown or
    // nothing applies).
    void CheckIfFirmwareUpgradePossible(bool showMessage, std::string& text);
    void CheckSoftwareCompatible(bool showMessage, std::string& text);
    bool GasEcuFirmwareUpgradeAvailable() const;
    bool AdapterFirmwareUpgradeAvailable() const;
    bool GasEcuNewerThanSoftware() const;
    bool AdapterNewerThanSoftware() const;
    // When the next upgrade reminder is due; nullopt-like: none before the first connection.
    bool UpgradeReminderScheduled() const { return FCheckUpgradeAt.has_value(); }

    // ---- navigation, documents, switches and view dialogs (ControllerNavigation.cpp)
    void SetDocumentOpener(IDocumentOpener* opener) { FDocumentOpener = opener; }
    // The program's folder, ending with "/" (the running program's unless set).
    void SetProgramDir(std::string dir) { FProgramDir = std::move(dir); }
    // The close check of the view dialogs (unwritten edits); without one, FormCloseQuery(false).
    std::function<bool()> DialogCloseQuery;
    // What every dialog that holds settings asks before it closes, whoever opened it.
    bool ViewDialogCloseQuery() { return DialogCloseQuery ? DialogCloseQuery() : FormCloseQuery(false); }
    void ActInstallManualExecute();
    void ActInstallSchemasExecute();
    void ActCheckVersionUpdateExecute();
    void ActShowExtraHintsExecute();
    void ActSwitchToDiagnosticCodesAfterConnectExecute();
    void ShowBanksConfigDialog() { ShowControllerDialog(TControllerDialog::Banks); }
    void ShowPanelConfigDialog() { ShowControllerDialog(TControllerDialog::Panel); }
    void ShowDiagnosticSettingsDialog() { ShowControllerDialog(TControllerDialog::DiagnosticSettings); }
    void ShowMapCorrConfigDialog() { ShowControllerDialog(TControllerDialog::MapCorrConfig); }
    void ShowLiveReadingsDialog() { ShowControllerDialog(TControllerDialog::LiveReadings); }
    void ShowOBDAutoClearDialog() { ShowControllerDialog(TControllerDialog::OBDAutoClear); }
    void ActDiagnosticErrorSettingsExecute();
    // The dialog while it is shown, else null.
    IForm* ControllerDialog(TControllerDialog dialog) const { return FDialogs[static_cast<size_t>(dialog)]; }

    // ---- calibration and diagnostic device actions (ControllerDeviceActions.cpp). fromAction:
    // run by the user's command (asked the warranty question); false when a page calls, which
    // may happen on the polling thread (a queued page write): then no timer and no widget is
    // touched and the device work runs inside the polling step.
    void ActConfigDetectIgnitionSeqExecute();
    void ActCalibrationSetModelExecute(bool fromAction);
    void ActCalibrationClearMapPetrolExecute(bool fromAction);
    void ActCalibrationClearMapGasExecute(bool fromAction);
    void ActCalibrationAbortAutoVerifyExecute();
    void ReadDiagnosticErrors();
    void ActDiagnosticReadErrorsExecute();
    void ActDiagnosticClearErrorsExecute();
    // The model page makes its model the UI state's before it is written. It may run on the
    // polling thread: it reads the page's data model, never a widget.
    // Each page hook is installed through Connect by a page that keeps the connection: it goes with
    // the page, so no command calls into a page that is gone. The model hook sets its argument to
    // false when the calculation set no model: the model and the gas map are then left alone.
    THook<bool&> OnPageModelDoSetModel;
    // The map page resets its display after a map was cleared (UI thread only).
    THook<> OnPageMapAfterClearGasMap;
    THook<> OnPageMapAfterClearPetrolMap;
    // The auto-setup page's offset suggestion for the chosen injectors and fuel (UI thread only).
    THook<> OnPageAutoSetupChangeOffset;

    // ---- OBD actions (ControllerObd.cpp)
    static constexpr std::chrono::milliseconds kOBDConnectOfferDelay{1000};
    void ActOBDDetectExecute();
    void ActOBDConnectExecute();
    void ActOBDDisconnectExecute();
    void ActQuickOBDEstablishConnectionExecute();
    void ActOBDReadErrorsExecute();
    void ActOBDClearErrorsExecute();
    void ActOBDAdaptResetExecute();
    void OBDACEClearCodesAndCounters();
    // A detection this program started found a protocol. Any thread (the polling thread copies
    // the readings): the offer to connect comes on the UI thread a second later.
    void OBDConnectInvokeLater();
    // Runs a deferred command on the UI thread now, or once no device command is under way: a
    // command's wait handles queued calls, which must not start a second command inside the first.
    void RunWhenIdle(std::function<void()> command);
    // Runs an action once on the UI thread after the delay; without it the action is deferred
    // through the user interface at once.
    void SetSingleShot(std::function<void(std::chrono::milliseconds, std::function<void()>)> singleShot) {
        FSingleShot = std::move(singleShot);
    }

    // ---- settings actions and closing (ControllerSettingsActions.cpp)
    void ActSettingsReadExecute();
    void ActSettingsStandardExecute();
    // fromAction: the ribbon button, its key or a view dialog's Write button (the warranty
    // question may come); false for the unsaved-changes check and the auto-save switch. True
    // when the settings were written.
    bool ActSettingsWriteExecute(bool fromAction);
    void ActSettingsAutoSaveExecute();
    // Enables the Read / Write / Standard commands of the ribbon or of the open view dialog by
    // what it offers (checkSupport false: all off).
    void UpdateSettingsActions(bool checkSupport);
    // The close check of the main window (mainWindow) or of a view dialog: true when it may close.
    bool FormCloseQuery(bool mainWindow);
    bool ApplicationCloseQuery();
    // A close refused for a queued write is asked about, not refused again, once the write has
    // been waiting this long since the first refusal.
    static constexpr std::chrono::milliseconds kStuckWriteAfter{3000};

private:
    void TimerMainProgramStart();
    void TimerMainTimer();
    // The search dialog's tick while the UI timer stands still for the connection.
    void ConnectionSetupTick();
    // The tick's refresh of the whole UI from the device side, once no settings write is queued
    // or on the line.
    void RefreshUIAfterQueuedWrites();
    void SetTimerMain(bool enabled, std::chrono::milliseconds interval);
    TClock::time_point Now() const { return FNow ? FNow() : TClock::now(); }
    void PauseBeforeReopen();
    void Beep();
    IBrenmoMainForm& Form() const;
    void ShowStatusLabel();
    void Repaint();
    void RefreshCommPorts();
    bool SetDeviceRate(bool fast, TSetBaudRateAction action);
    bool SetBootloaderRate(bool fast, TSetBaudRateAction action);
    void AskRetryConnect(const std::string& reason);
    bool RefusedDuringUpdate();
    void QueueConnect();
    TModuleTesk& Tesk() const;
    bool ControllerCompatible() const;
    bool AdapterCompatible() const;
    bool AdapterV1Compatible() const;
    bool DeviceLocked() const;
    void DeviceLockAction(bool lock);
    // The checks of the tick once the connection's flags are taken (ControllerChecks.cpp);
    // false when the program ends.
    bool RunConnectionChecks(bool emptyDevice);
    bool ChecksMayWarn();
    void RunUpgradeReminder();
    // Closing (ControllerSettingsActions.cpp).
    bool ExecuteSettingsCommand(const std::string& name);
    bool CanCloseForm(bool mainWindow);
    bool ClosingWithPendingWrite();
    bool ClosingStopsInjectorTest();
    // Asks about a recording that was never saved: saved (true), discarded (true) or kept open.
    bool ClosingKeepsRecording();
    std::optional<TClock::time_point> FCloseRefusedAt;

    IControllerLogic& FLogic;
    TManager& FManager;
    TCommon& FCommon;
    TConfig& FConfig;
    TCustom* FCustom;
    TControllerActions FActions;
    IBrenmoMainForm* FBrenmoForm = nullptr;
    IBrenmoReadingsPanel* FReadingsPanel = nullptr;
    std::shared_ptr<TPortTable> FPortTable;
    std::vector<ICyclicTarget*> FCyclicTargets;
    std::array<THook<>, 2> FInOutInputSelectors;
    std::vector<TSerialPortInfo> FCommPorts;
    std::function<TClock::time_point()> FNow;
    std::function<void(std::chrono::milliseconds)> FSleep;

    bool FTimerMainEnabled = false;
    std::chrono::milliseconds FTimerMainInterval{kFirstTick};
    bool FProgramStarted = false;
    std::function<void()> FOnTimerMainChanged;

    std::optional<TClock::time_point> FUpdateComPortsAt;
    std::optional<TClock::time_point> FCheckUpgradeAt;
    bool FSemaphoreUpdateMessage = false;
    bool FSemaphoreCommunicationErrors = false;
    bool FSemaphoreBootloaderMode = false;
    bool FSemaphoreSessionWarning = false;
    bool FServiceModeWarningShown = false;
    bool FIncompatibleFirmSoftWarningShown = false;
    bool FSemaphoreAdapterV1 = false;
    bool FApplicationTypeRefused = false;
    // The UI thread's alone; a connection attempt on the polling thread asks for the clear
    // through FFastBaudRateBlockersCleared, which the UI tick takes.
    std::array<bool, 4> FFastBaudRateBlocker{};
    std::atomic<bool> FFastBaudRateBlockersCleared{false};
    std::string FFastUpdateBootloaderMinVer;
    bool FWasBluetooth = false;
    bool FJustConnectedToDevice = false;
    std::string FLastLocalBaudRate;
    // Variables the tick reads: the controller's UI list keeps its variables for the whole run.
    TVariable* FLocalBaudRate = nullptr;
    mutable TVariable* FDeviceIsLocked = nullptr;
    // What the fast-speed action's caption, hint and image were last set from; unset: set them
    // at the next update.
    struct TFastActionKey {
        int Mode, Blocker;
        unsigned Language;
        bool operator==(const TFastActionKey&) const = default;
    };
    std::optional<TFastActionKey> FFastActionKey;
    // The compatibilities (controller, adapter) for which the checks that depend only on the
    // identities read at connect have passed; a new connection checks again.
    using TIdentityKey = std::pair<bool, bool>;
    std::optional<TIdentityKey> FApplicationTypesPassed;
    std::optional<TIdentityKey> FFirmwareMinimumPassed;
    // The inputs (update running, no port) the connection actions were last enabled for.
    std::optional<std::pair<bool, bool>> FConnectionActionsKey;

    // settings files, recorder and language
    bool ExecuteFileCommand(const std::string& name);
    bool ExecuteHelperCommand(const std::string& name);
    bool SkipBecauseOfInjTestOrUpdate() const;
    TConfigVersions ConfigReleases() const;
    bool RecordFileDialog(bool save, std::string& path);
    // The Save buffer command: true once the buffer is in the chosen file.
    bool SaveRecording();
    bool TeskDoAction(int action);
    // Sets the controller's reading and sends the action that applies it.
    void SetReadingAndSend(const char* variable, int value, int action, const std::string& sender);
    std::string FLastOpenSaveConfigPath;
    std::string FLastOpenSaveConfigFileName;
    std::string FDefaultConfigFileLPG = "Default_KOVA.ddf";
    TRestoreConfigType FRestoreConfigType = rctNone;
    TDataRecorder* FRecorder = nullptr;
    std::string FRecordFileName;
    bool FLanguageChangeInProgress = false;
    // What the shown caption was built from; empty: build it at the next update.
    struct TCaptionKey {
        bool Compatible, AdapterCompatible, AdapterStandalone;
        bool operator==(const TCaptionKey&) const = default;
    };
    std::optional<TCaptionKey> FCaptionKey;
    int FLanguageSelectImage = -2; // not yet remembered
    std::function<bool()> FPanelConfigDialogOpen;
    std::function<void()> FShowPanelConfigDialog;
    std::function<void()> FShowLiveReadingsDialog;
    TConfigSelectDialog FShowConfigSelectDialog;
    bool FConfigSelectDialogOpen = false;

    // navigation, device and OBD actions
    bool ExecuteNavigationCommand(const std::string& name);
    bool ExecuteDeviceActionCommand(const std::string& name);
    bool ExecuteOBDCommand(const std::string& name);
    void ShowControllerDialog(TControllerDialog dialog);
    void OpenDocument(const std::string& path);
    bool OnUIThread() const { return std::this_thread::get_id() == FUIThread; }
    bool InjectorTestRunning() const;
    // The device work of a command: the UI timer and the polling thread stopped and the
    // hourglass shown meanwhile, all restored also when the work throws.
    void RunDeviceCommand(const std::string& sender, const std::function<void()>& work);
    // Clears a map; the set-model command writes the model first.
    void ClearMapCommand(bool gas, bool setModel, bool fromAction, const std::string& sender);
    void AttachOBDConnectOffer();
    // Device commands under way on the UI thread; their waits handle events, and a command that
    // arrives meanwhile is refused rather than run inside the first.
    int FDeviceCommandDepth = 0;
    IDocumentOpener* FDocumentOpener = nullptr;
    std::string FProgramDir;
    std::array<IForm*, kControllerDialogCount> FDialogs{};
    bool FAskForOBDConnection = false;
    const std::thread::id FUIThread = std::this_thread::get_id();
    std::function<void(std::chrono::milliseconds, std::function<void()>)> FSingleShot;
    // Lets an offer posted from the polling thread find out whether the controller still exists.
    std::shared_ptr<TController*> FAlive = std::make_shared<TController*>(this);
};

} // namespace tesk
