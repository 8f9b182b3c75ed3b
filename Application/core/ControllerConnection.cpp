// The controller's connection commands: connect, off-line, port change, reset and bootloader
// entry; the switch between the safe and the fast line speed; the device lock.
#include "Application/core/Controller.h"

#include "Adapter/ModuleAdapter.h"
#include "Adapter/ModuleAdapterV1.h"
#include "Application/core/BaseLogic.h"
#include "Application/core/Config.h"
#include "Application/core/ControllerScopes.h"
#include "Application/core/ModuleSetup.h"
#include "Bootloader/ModuleBootloader.h"
#include "Device/BaudRateChange.h"
#include "Device/Manager.h"
#include "Model/UserWrite.h"
#include "Services/Common.h"
#include "Services/History.h"
#include "Services/Translation.h"
#include "Tesk/TeskCommands.h"
#include "Tesk/TeskModule.h"

#include <cctype>
#include <mutex>

namespace tesk {

namespace {

// The controller's speed change through the common switch.
class TeskBaudRate : public IBaudRateChange {
public:
    // Holds only a reference, so the controller module must outlive this object, as it does for
    // the local in SetDeviceRate.
    explicit TeskBaudRate(TModuleTesk& tesk) : FTesk(tesk) {}
    // Lets SetBaudRate drive the controller and the bootloader alike through IBaudRateChange.
    bool ChangeBaudRate(TBaudRateType rate) override { return FTesk.ChangeBaudRate(rate); }

private:
    TModuleTesk& FTesk;
};

// Stops the UI timer and the polling thread; restores the timer always and the thread as
// restoreThread says when it goes, also when the work throws.
class ConnectionTimers {
public:
    // StopTimers leaves in FMain and FThread what it stopped. restoreThread starts as that value,
    // so by default the thread comes back as it was.
    ConnectionTimers(TBaseLogic& logic, std::string sender) : FLogic(logic), FSender(std::move(sender)) {
        FLogic.StopTimers(FMain, FThread, FSender);
        restoreThread = FThread;
    }
    // A destructor that throws during unwinding would end the program, so a failed restore is only
    // logged.
    ~ConnectionTimers() {
        try {
            FLogic.RestoreTimers(FMain, restoreThread, FSender);
        } catch (const std::exception& e) {
            LogHistoryFrom("Controller", FSender + ": restoring the timers failed: " + e.what());
        }
    }
    // A copy would restore the timers a second time.
    ConnectionTimers(const ConnectionTimers&) = delete;
    ConnectionTimers& operator=(const ConnectionTimers&) = delete;
    // Callers set this once the connection outcome is known. The destructor reads it.
    bool restoreThread = false;

private:
    TBaseLogic& FLogic;
    std::string FSender;
    bool FMain = false;
    bool FThread = false;
};

} // namespace

// Any other rate gives BR_UNKNOWN, which SetBaudRate refuses with a beep before anything is sent.
uint8_t BaudRateDeviceCode(TComBaudRate rate) {
    switch (rate) {
    case comBR9600: return BR_9600;
    case comBR19200: return BR_19200;
    case comBR38400: return BR_38400;
    case comBR57600: return BR_57600;
    case comBR115200: return BR_115200;
    default: return BR_UNKNOWN;
    }
}

// Example: "0042" passes as 42, while "0000" fails the last test. Four digits never exceed 9999,
// so the stoi result also fits the uint16_t lock code.
bool ValidDeviceLockString(const std::string& text) {
    // Only plain digits: signs, blanks and hexadecimal prefixes are not a code.
    if (text.size() != 4) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return std::stoi(text) >= 1;
}

// ---------------------------------------------------------------- off-line and connect

void TController::MarkDeviceOffline(bool checked, bool modifyThread) {
    // checked=true goes off-line and false goes back on-line. modifyThread is false when the
    // caller already holds the timers through ConnectionTimers.
    TGlobalUIState& ui = *FLogic.Base().UIState();
    // BeforeOffLine runs only on the switch into off-line, not when already off-line.
    if (checked && !FManager.OffLineMode()) FLogic.BeforeOffLine();
    if (checked) ui.SetModified(false);
    FActions.SetChecked("ActDeviceOffLine", checked);
    Repaint();
    if (checked) {
        if (modifyThread) TimerThreadStop("MarkDeviceOffline");
        // The device is brought back to the safe rate while the port is still open, since the
        // change is sent over the line. The next connect then finds it at that rate.
        DeviceSetSafeBaudRate(andClosePort);
        {
            // Closing and the flag change together under the atomic section, so the polling thread
            // never sees one without the other.
            std::lock_guard lock(FManager.AtomicSection());
            FManager.ComPort().Close();
            FManager.SetOffLineMode(true);
        }
        // The blockers describe the connected port and device, and off-line there is neither.
        ClearFastBaudRateBlockers();
        ShowStatusLabel();
        if (FBrenmoForm) FBrenmoForm->UpdateGUIToHardware();
        FLogic.UpdateActivePage(true);
        FLogic.Base().ForceRefreshUI();
        // FWasBluetooth is set with blocker 0 in UpdateFastBaudRateBlockers. The warning shows
        // once and the flag is then reset.
        if (FWasBluetooth) {
            FWasBluetooth = false;
            FCommon.ErrorMessage(_("DISCONNECT BLUETOOTH INTERFACE FROM GAS ECU!!!"));
        }
    } else {
        FManager.SetOffLineMode(false);
        // The connect is queued, not run, so it starts after this handler returns. No connect is
        // queued in bootloader mode.
        FManager.SetInitCommunicationErrorCount(0);
        if (modifyThread && !FManager.BootloaderMode()) QueueConnect();
        ShowStatusLabel();
    }
}

bool TController::CheckSaveOfflineSettings(bool force) {
    // Returns false only on Cancel or on a failed save, and false stops the caller. On-line
    // without force, or with no info data read from either module, there is nothing to keep.
    if (!FManager.OffLineMode() && !force) return true;
    TModuleSetup& modules = FLogic.Modules();
    if (!modules.Tesk().Info().HasInfoData() && !modules.Adapter().Info().HasInfoData()) return true;
    if (FLogic.Base().AdapterStandalone()) return true;
    const int answer = FCommon.YesNoCancelQuestion(_("Do you want to save settings to file?"), "", false, false);
    if (answer == mrCancel) return false;
    if (answer == mrYes) return PerformSaveConfigFile();
    return true;
}

void TController::QueueConnect() {
    // Runs later on the UI side, so the caller finishes and unwinds its guards first.
    FCommon.InvokeLater([this] { ActDeviceConnectExecute(); });
}

void TController::AskRetryConnect(const std::string& reason) {
    if (FCommon.RetryCancelQuestion(reason + "\r\n\r\n" + _("Press Retry to reconnect."), "", true, true) == mrRetry)
        QueueConnect();
}

bool TController::RefusedDuringUpdate() {
    if (!FLogic.Modules().Bootloader().UpdateInProgress()) return false;
    // Reconnecting, going off-line or another port would cut the line in mid-programming.
    Beep();
    return true;
}

void TController::UpdateConnectionActions(bool noComPorts) {
    const bool updating = FLogic.Modules().Bootloader().UpdateInProgress();
    // Asked on every tick; the states are the controller's alone to set.
    if (FConnectionActionsKey == std::pair{updating, noComPorts}) return;
    FConnectionActionsKey = std::pair{updating, noComPorts};
    FActions.SetEnabled("ActDeviceConnect", !updating);
    FActions.SetEnabled("ActDevicePort", !updating);
    // Off-line can only be toggled when at least one COM port exists.
    FActions.SetEnabled("ActDeviceOffLine", !noComPorts && !updating);
}

void TController::ActDeviceConnectExecute() {
    if (RefusedDuringUpdate()) return;
    if (!CheckSaveOfflineSettings(false)) return;
    ConnectionTimers timers(FLogic.Base(), "ActDeviceConnectExecute");
    // The flags are cleared before the search, so only the search result sets them again.
    FManager.SetDeviceCompatible(false);
    FManager.SetBootloaderMode(false);
    FManager.SetOffLineMode(false);
    FActions.SetChecked("ActDeviceOffLine", false);
    Repaint();
    ShowStatusLabel();

    {
        // The UI timer stands still meanwhile: the dialog's tick shows what the set-up has read.
        TBaseLogic& base = FLogic.Base();
        // The Unhook guard clears the tick callback even if SearchPortStart throws, so the
        // callback capturing this does not outlive the search.
        base.SetOnSearchDialogTick([this] { ConnectionSetupTick(); });
        struct Unhook {
            TBaseLogic& base;
            ~Unhook() { base.SetOnSearchDialogTick({}); }
        } unhook{base};
        base.SearchPortStart(60, FBrenmoForm ? FBrenmoForm->GetStatusLabelDeviceSearching() : std::string());
    }
    FLogic.Base().SearchPortStop();

    // Polling resumes with a device only; until the outcome is known (an exception) it resumes as
    // it was.
    timers.restoreThread = FManager.DeviceCompatible();
    // On failure TakeConnectionOutcome has already gone off-line. The message depends on whether
    // any COM port was found.
    if (!TakeConnectionOutcome()) {
        AskRetryConnect(FLogic.Base().SearchPortNoComPorts()
                            ? _("No COM ports found. Switching to OFF-LINE mode.")
                            : _("Program is unable to connect with device. Switching to OFF-LINE mode."));
    }
}

bool TController::TakeConnectionOutcome() {
    // A bootloader-only answer counts as connected but raises the bootloader-mode warning.
    // Otherwise off-line is set without touching the thread, because the caller's ConnectionTimers
    // restores it.
    if (FManager.DeviceCompatible() || FManager.BootloaderMode()) {
        FConfig.OfflineMode = false;
        if (!FManager.DeviceCompatible()) FLogic.Base().SetSearchBootloaderModeWarning(true);
        ShowStatusLabel();
        return true;
    }
    MarkDeviceOffline(true, false);
    if (FBrenmoForm) FBrenmoForm->DevicePortUpdatePerform();
    return false;
}

void TController::ActDeviceOffLineExecute() {
    // The action's check mark has already flipped when this runs.
    const bool checked = FActions.Checked("ActDeviceOffLine");
    if (RefusedDuringUpdate() || !CheckSaveOfflineSettings(false)) {
        // Puts the already-flipped check mark back.
        FActions.SetChecked("ActDeviceOffLine", !checked);
        return;
    }
    FConfig.OfflineMode = checked;
    MarkDeviceOffline(checked, true);
}

void TController::ActDeviceChangePortExecute(uint8_t port) {
    if (RefusedDuringUpdate()) return;
    Repaint();
    if (!CheckSaveOfflineSettings(false)) return;
    // The device is marked on-line with no queued connect, because InitPort connects directly
    // here.
    ConnectionTimers timers(FLogic.Base(), "ActDeviceChangePortExecute");
    {
        std::lock_guard lock(FManager.AtomicSection());
        FManager.ComPort().SetComDevice(port);
    }
    if (FBrenmoForm) FBrenmoForm->DevicePortUpdatePerform();
    Repaint();
    MarkDeviceOffline(false, false);
    FLogic.Base().InitPort(port, true, true);
    // Polling resumes with a device only; until the outcome is known (an exception) it resumes as
    // it was.
    timers.restoreThread = FManager.DeviceCompatible();
    if (!TakeConnectionOutcome()) {
        FCommon.InformationMessage(_("Program is unable to connect with device. Switching to OFF-LINE mode."));
    }
}

void TController::ActDevicePortExecute() {
    if (RefusedDuringUpdate()) return;
    RefreshCommPorts();
    // Parallel lists: paths[i] and names[i] describe the same port.
    std::vector<std::string> paths, names;
    for (const TSerialPortInfo& port : FCommPorts) {
        paths.push_back(port.Name);
        names.push_back(port.DisplayText());
    }
    Form().DeviceListPorts(paths, names);
}

void TController::ActDeviceResetExecute() {
    TModuleBootloader& boot = FLogic.Modules().Bootloader();
    // Reset is allowed only in bootloader mode with no update running.
    if (!FManager.BootloaderMode() || boot.UpdateInProgress()) return Beep();
    TimerThreadStop("ActDeviceResetExecute");
    Repaint();
    std::string error;
    {
        WaitCursorGuard cursor(FCommon.UserInterface());
        boot.PrepareApplication(error);
    }
    // The flags are cleared so the queued connect starts from nothing. That connect's guard
    // resumes polling only when a device answers.
    FManager.SetDeviceCompatible(false);
    FManager.SetBootloaderMode(false);
    ShowStatusLabel();
    if (!error.empty()) FCommon.WarningMessage(error);
    QueueConnect();
}

void TController::ActDeviceBootloaderExecute(bool fromUser) {
    // The user may enter the bootloader only from a compatible device. Other callers skip this
    // check.
    if (fromUser && !FManager.DeviceCompatible()) return Beep();
    TimerThreadStop("ActDeviceBootloaderExecute");
    Repaint();
    std::string error;
    {
        WaitCursorGuard cursor(FCommon.UserInterface());
        FLogic.Modules().Bootloader().PrepareBootloader(error);
    }
    ShowStatusLabel();
    // On success the thread stays stopped. On error the flags are cleared and a reconnect is
    // queued.
    if (error.empty()) return;
    FCommon.WarningMessage(error);
    FManager.SetDeviceCompatible(false);
    FManager.SetBootloaderMode(false);
    QueueConnect();
}

void TController::ActDeviceStatusExecute() { Form().ChangePage("PageStatus", "ActDeviceStatus", true); }

void TController::ActDeviceUpdateExecute() {
    if (FLogic.Modules().Bootloader().UpdateInProgress()) return Beep();
    Form().ChangePage("PageDeviceUpdate", "ActDeviceUpdate", true);
}

// ---------------------------------------------------------------- line speeds

bool TController::SetBaudRate(IBaudRateChange& module, TComBaudRate rate, TSetBaudRateAction action) {
    // Returns false with no change when the rate is already set or has no device code. The device
    // is told first; the port is then closed and switched. andReopenPort pauses, reopens and drops
    // received bytes. On any failure the port falls back to the safe default, not to the rate it
    // had. The thread restarts only if it was running.
    TComMultiPort& port = FManager.ComPort();
    if (rate == port.BaudRate()) return false;
    const uint8_t code = BaudRateDeviceCode(rate);
    if (code == BR_UNKNOWN) {
        Beep();
        return false;
    }
    const bool threadWasRunning = FManager.TimerThread().Enabled();
    TimerThreadStop("SetBaudRate");
    bool result = false;
    try {
        if (module.ChangeBaudRate(static_cast<TBaudRateType>(code))) {
            {
                std::lock_guard lock(FManager.AtomicSection());
                port.Close();
                port.SetBaudRate(rate);
            }
            if (action == andReopenPort) {
                PauseBeforeReopen();
                std::lock_guard lock(FManager.AtomicSection());
                port.Open();
                // Only the receive side is cleared, dropping bytes read around the switch.
                port.ClearBuffer(cbRxOnly);
            }
            result = true;
        }
    } catch (const std::exception& e) {
        // A port that does not open again is a failed change, not a success.
        LogHistoryFrom("Controller", std::string("SetBaudRate: ") + e.what());
        result = false;
    }
    if (!result) {
        std::lock_guard lock(FManager.AtomicSection());
        port.SetBaudRate(FManager.BaudRateSafeDefault());
    }
    if (threadWasRunning) TimerThreadStart("SetBaudRate");
    UpdateFastCommunicationAction();
    return result;
}

bool TController::SetDeviceRate(bool fast, TSetBaudRateAction action) {
    // The status label is shown before and after, so it reflects the change in progress.
    ManagerFlag changing(FManager, fast ? &TManager::SetChangingBaudRateFast : &TManager::SetChangingBaudRateSafe);
    ShowStatusLabel();
    TModuleTesk& tesk = Tesk();
    TeskBaudRate device(tesk);
    const TComBaudRate rate = fast ? FManager.BaudRateFastDefault() : FManager.BaudRateSafeDefault();
    bool result = false;
    if (tesk.ModuleCompatible()) {
        result = SetBaudRate(device, rate, action);
    } else if (FManager.ComPort().BaudRate() != rate) {
        // Nothing listens on the other end: only the port changes back to the safe rate.
        std::lock_guard lock(FManager.AtomicSection());
        FManager.ComPort().SetBaudRate(FManager.BaudRateSafeDefault());
    }
    FLogic.ProcessBindingEvents("");
    ShowStatusLabel();
    return result;
}

bool TController::SetBootloaderRate(bool fast, TSetBaudRateAction action) {
    ManagerFlag changing(FManager, fast ? &TManager::SetChangingBaudRateFast : &TManager::SetChangingBaudRateSafe);
    ShowStatusLabel();
    const TComBaudRate rate = fast ? FManager.BaudRateFastDefault() : FManager.BaudRateSafeDefault();
    // The bootloader path has no compatibility check.
    const bool result = SetBaudRate(FLogic.Modules().Bootloader(), rate, action);
    FLogic.ProcessBindingEvents("");
    ShowStatusLabel();
    return result;
}

bool TController::DeviceSetSafeBaudRate(TSetBaudRateAction action) { return SetDeviceRate(false, action); }
bool TController::DeviceSetFastBaudRate(TSetBaudRateAction action) { return SetDeviceRate(true, action); }
bool TController::BootloaderSetSafeBaudRate(TSetBaudRateAction action) { return SetBootloaderRate(false, action); }
bool TController::BootloaderSetFastBaudRate(TSetBaudRateAction action) { return SetBootloaderRate(true, action); }

void TController::PerformDeviceFastCommunication() {
    // Toggles: at the safe rate it goes fast, and at any other rate it goes back to safe. Any
    // applicable blocker stops it with its warning.
    if (!ControllerCompatible()) return Beep();
    if (ShowWarningsBeforeChangeBaudRate(brwFastCommunication)) return;
    ConnectionTimers timers(FLogic.Base(), "PerformDeviceFastCommunication");
    WaitCursorGuard cursor(FCommon.UserInterface());
    const bool ok = FManager.ComPort().BaudRate() == FManager.BaudRateSafeDefault() ? DeviceSetFastBaudRate(andReopenPort)
                                                                                     : DeviceSetSafeBaudRate(andReopenPort);
    if (!ok) Beep();
}

std::string TController::FastBaudRateBlockerText(int index) const {
    // 0 Bluetooth port, 1 OBD adapter, 2 controller version, 3 bootloader version, others empty.
    switch (index) {
    case 0: return _("Fast connection over Bluetooth port is not supported");
    case 1: return _("Detected OBD Adapter, which prevents fast connection");
    case 2: return _("Available from version:") + Tesk().ChooseVersion({"4.0F"});
    case 3: return _("Available from version:") + " " + _("Bootloader") + " >=" + FFastUpdateBootloaderMinVer;
    default: return {};
    }
}

bool TController::ShowWarningsBeforeChangeBaudRate(TBaudRateWarning warning) {
    // Shows only the first applicable blocker. Index 2 applies to communication only and index 3
    // to updates only. Example: blockers {false, true, false, true} show index 1 for both kinds.
    const bool communication = warning == brwFastCommunication;
    for (int i : {0, 1, 2, 3}) {
        if (!FFastBaudRateBlocker[static_cast<size_t>(i)]) continue;
        if ((i == 2 && !communication) || (i == 3 && communication)) continue;
        const std::string title = communication ? _("Fast communication unavailable!") : _("Fast update unavailable!");
        FCommon.WarningMessage(title + "\r\n\r\n" + FastBaudRateBlockerText(i));
        return true;
    }
    return false;
}

bool TController::CanPerformFastCommunication() const {
    const auto& b = FFastBaudRateBlocker;
    // With no compatible device this is always true. Blocker 3 plays no part here.
    return !(FManager.DeviceCompatible() && (b[0] || b[1] || b[2]));
}

bool TController::CanPerformFastUpdate(TDeviceUpdateType type) const {
    // A device update is refused when the controller and an adapter both answer. Other update
    // types need the newer adapter and not V1.
    if (FFastBaudRateBlocker[0] || FFastBaudRateBlocker[3]) return false;
    const bool adapter = AdapterCompatible();
    const bool v1 = AdapterV1Compatible();
    if (type == upDevice) return !(ControllerCompatible() && (adapter || v1));
    return adapter && !v1;
}

std::string TController::PrepareWarningHintForFastCommunication() const {
    for (int i : {0, 1, 2})
        if (FFastBaudRateBlocker[static_cast<size_t>(i)]) return FastBaudRateBlockerText(i);
    return {};
}

std::string TController::PrepareWarningHintForFastUpdate() const {
    for (int i : {0, 1, 3})
        if (FFastBaudRateBlocker[static_cast<size_t>(i)]) return FastBaudRateBlockerText(i);
    return {};
}

bool TController::IsBluetoothPort() {
    // The list is refreshed only when empty. An unknown port number counts as not Bluetooth.
    if (FCommPorts.empty()) RefreshCommPorts();
    const int number = FManager.DevicePortNumber();
    for (const TSerialPortInfo& port : FCommPorts)
        if (port.Number == number) return port.Bluetooth;
    return false;
}

void TController::UpdateFastBaudRateBlockers() {
    RefreshCommPorts();
    FFastBaudRateBlocker[0] = IsBluetoothPort();
    FWasBluetooth = FFastBaudRateBlocker[0];
    FFastBaudRateBlocker[1] = AdapterCompatible() || AdapterV1Compatible();
    FFastBaudRateBlocker[2] = !Tesk().CheckFastCommunicationAvailable();
    std::string required;
    // The call fills required with the minimum version, which text 3 shows.
    FFastBaudRateBlocker[3] = !FLogic.Modules().Bootloader().CheckFastUpdateAvailableMinVer(required);
    FFastUpdateBootloaderMinVer = required;
    UpdateFastCommunicationAction();
}

void TController::ClearFastBaudRateBlockers() { FFastBaudRateBlocker = {}; }

void TController::UpdateFastCommunicationAction() {
    const TComBaudRate rate = FManager.ComPort().BaudRate();
    // The pointer is cached once found. If the variable is missing, the lookup repeats on the next
    // call.
    if (!FLocalBaudRate) FLocalBaudRate = Tesk().UIState().FindVariable("LocalBaudRate");
    // The polling thread writes it too (standard values at connect): compared under the lock.
    if (FLocalBaudRate)
        ProgramWrite(*FLocalBaudRate, [rate](TVariable& v) {
            if (v.IntValue() != rate) v.SetIntValue(rate);
        });
    enum { kFastNow, kFastOffered, kFastUnavailable };
    int mode = kFastNow, blocker = -1;
    // Any rate other than the safe default counts as fast now. Unavailable needs a compatible
    // device and one of blockers 0 to 2, so blocker is then never -1. Example: safe rate with
    // blockers {false, true, true, false} gives blocker 1.
    if (rate == FManager.BaudRateSafeDefault()) {
        mode = CanPerformFastCommunication() || FManager.BootloaderMode() ? kFastOffered : kFastUnavailable;
        if (mode == kFastUnavailable)
            for (int i : {0, 1, 2})
                if (blocker < 0 && FFastBaudRateBlocker[static_cast<size_t>(i)]) blocker = i;
    }
    // The tick asks every 50 ms: the texts are made again only when what they say changed.
    const TFastActionKey key{mode, blocker, TranslationGeneration()};
    if (FFastActionKey == key) return;
    FFastActionKey = key;
    const char* name = "ActDeviceFastCommunication";
    const std::string hint = _("Change communication speed");
    if (mode == kFastNow) {
        FActions.SetImageIndex(name, -1);
        // The caption names the speed a click switches to.
        FActions.SetCaption(name, "->" + _("STANDARD"));
        FActions.SetHint(name, hint);
    } else if (mode == kFastOffered) {
        FActions.SetImageIndex(name, -1);
        FActions.SetCaption(name, "->" + _("FAST"));
        FActions.SetHint(name, hint);
    } else {
        FActions.SetImageIndex(name, kFastUnavailableImage);
        FActions.SetCaption(name, "FAST");
        FActions.SetHint(name, hint + " - " + _("unavailable:") + " " + FastBaudRateBlockerText(blocker));
    }
}

// ---------------------------------------------------------------- device lock

void TController::DeviceLockAction(bool lock) {
    // The same dialog locks or unlocks. Only a code of 0001 to 9999 is sent.
    const std::string title = lock ? _("Protect modifications with password") : _("Remove modifications password");
    const std::string prompt = lock ? _("Enter password (4 digits) to lock the device:")
                                    : _("Enter password (4 digits) to unlock the device:");
    std::string code;
    // The validator can only narrow valid; the box caps input at 4 characters.
    if (!FCommon.TextInputBox(title, prompt, code, 4, [](const std::string& text, bool& valid) {
            valid = valid && ValidDeviceLockString(text);
        }))
        return;
    // The box enforces the form; a code that still is not one never reaches the device.
    if (!ValidDeviceLockString(code)) return Beep();
    TModuleTesk& tesk = Tesk();
    bool done = false;
    {
        std::lock_guard managerLock(FManager.AtomicSection());
        // Code, action and readings run in one atomic section, so the readings show the new lock
        // state before UpdateHardwareLock uses them.
        tesk.DeviceLockCode = static_cast<uint16_t>(std::stoi(code));
        done = tesk.DoAction(lock ? doACT_APP_lockDevice : doACT_APP_unLockDevice);
        tesk.GetReadings();
    }
    UpdateHardwareLock();
    if (lock) {
        if (!done) FCommon.WarningMessage(_("The device could not be locked."));
    } else if (done) {
        // A successful unlock schedules the check at FCheckUpgradeAt 100 ms later.
        FCheckUpgradeAt = Now() + std::chrono::milliseconds(100);
    } else {
        Beep();
    }
}

void TController::ActDeviceLockExecute() {
    if (!FLogic.Base().AuthorizedAction()) return Beep();
    DeviceLockAction(true);
}

void TController::ActDeviceUnlockExecute() {
    if (!ControllerCompatible() || !DeviceLocked()) return Beep();
    DeviceLockAction(false);
}

} // namespace tesk
