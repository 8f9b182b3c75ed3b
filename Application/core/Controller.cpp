// The controller's start, its UI tick, the caption, the feature flags and the view menu.
#include "Application/core/Controller.h"

#include "Adapter/ModuleAdapter.h"
#include "Adapter/ModuleAdapterV1.h"
#include "Application/core/BaseLogic.h"
#include "Application/core/Config.h"
#include "Application/core/Custom.h"
#include "Application/core/ModuleSetup.h"
#include "Bootloader/ModuleBootloader.h"
#include "Device/Manager.h"
#include "Model/UserWrite.h"
#include "Recorder/DataRecorder.h"
#include "Services/Common.h"
#include "Services/History.h"
#include "Services/Translation.h"
#include "Tesk/TeskModule.h"

#include <algorithm>
#include <tuple>

namespace tesk {

namespace {

// Trims spaces only, not other whitespace. Example: "  Pro  " gives "Pro". An empty or all-space
// string gives "", because find_first_not_of returns npos.
std::string Trim(const std::string& s) {
    const auto begin = s.find_first_not_of(' ');
    if (begin == std::string::npos) return {};
    return s.substr(begin, s.find_last_not_of(' ') - begin + 1);
}

// Clears a flag when it goes, also when the guarded work throws.
struct FlagScope {
    // Used as a re-entry guard: while a question asked from the tick is open, a nested tick sees
    // the flag set and does not ask again.
    bool& flag;
    explicit FlagScope(bool& f) : flag(f) { flag = true; }
    ~FlagScope() { flag = false; }
};

// The languages this build can offer, whatever the edition lists.
constexpr std::pair<const char*, TLangCodes> kLanguageActions[] = {
    {"ActLanguageEnglish", lgcEN},   {"ActLanguagePolish", lgcPL},    {"ActLanguageUkrainian", lgcUA},
    {"ActLanguageGerman", lgcDE},    {"ActLanguageRussian", lgcRU},   {"ActLanguageLithuanian", lgcLT},
    {"ActLanguageItalian", lgcIT},   {"ActLanguageCzech", lgcCZ},     {"ActLanguageGreek", lgcGR},
    {"ActLanguageHungarian", lgcHU}, {"ActLanguageSpanish", lgcES},   {"ActLanguageThai", lgcTH},
    {"ActLanguageBulgarian", lgcBG}, {"ActLanguageFrench", lgcFR},    {"ActLanguageRomanian", lgcRO},
    {"ActLanguageTurkish", lgcTR},
};

// The views the view actions choose; a Pro controller of either kind shows the same window.
constexpr std::pair<const char*, TWindowViewType> kViewActions[] = {
    {"ActViewDeviceStandard", wvDeviceStandard},
    {"ActViewDevicePlus", wvDevicePlus},
    {"ActViewDevicePro", wvDevicePro_G},
};

} // namespace

TController::TController(IControllerLogic& logic, TManager& manager, TCommon& common, TConfig& config, TCustom* custom)
    : FLogic(logic), FManager(manager), FCommon(common), FConfig(config), FCustom(custom) {
    for (const auto& [name, code] : kLanguageActions) {
        // This build offers only English, Italian and Greek. When an edition object is present,
        // each of the three is shown only if the edition supports it. With no edition object, all
        // three show.
        const bool offered = code == lgcEN || code == lgcIT || code == lgcGR;
        FActions.SetVisible(name, offered && (!FCustom || FCustom->SupportedLanguages().Contains(code)));
    }
    FActions.Show("ActConfigExtended", false);
    FActions.Show("ActDeviceFastCommunication", true);
    // The manager only raises a flag here. The next UI tick takes that flag and does the clearing
    // itself.
    FManager.SetClearFastBaudRateBlockers([this] { FFastBaudRateBlockersCleared = true; });
    // Saving the configuration file from outside goes through SaveConfigFileCommand.
    PerformSaveConfigFile = [this] { return SaveConfigFileCommand(); };
}

// The callback captures this, so it is removed before the controller goes away.
TController::~TController() { FManager.SetClearFastBaudRateBlockers({}); }

// ---------------------------------------------------------------- neighbours and helpers

IBrenmoMainForm& TController::Form() const {
    // Throws when no main window is set, whereas ShowStatusLabel and Repaint just skip. Call Form
    // only where a window must exist.
    if (!FBrenmoForm) throw std::logic_error("TController: the main window is not set");
    return *FBrenmoForm;
}

void TController::ShowStatusLabel() {
    if (FBrenmoForm) FBrenmoForm->ShowStatusLabel();
}

void TController::Repaint() {
    if (FBrenmoForm) FBrenmoForm->Repaint();
}

void TController::Beep() { FCommon.PlayBeep(TMsgDlgType::mtWarning); }

TModuleTesk& TController::Tesk() const { return FLogic.Modules().Tesk(); }
bool TController::ControllerCompatible() const { return Tesk().ModuleCompatible(); }
bool TController::AdapterCompatible() const { return FLogic.Modules().Adapter().ModuleCompatible(); }
bool TController::AdapterV1Compatible() const { return FLogic.Modules().AdapterV1().ModuleCompatible(); }
bool TController::DeviceLocked() const {
    // The variable's pointer is cached after the first lookup that succeeds; a failed lookup is
    // tried again on the next call. A missing variable counts as not locked, and any nonzero value
    // counts as locked.
    if (!FDeviceIsLocked) FDeviceIsLocked = Tesk().UIState().FindVariable("RealDeviceIsLocked");
    TVariable* locked = FDeviceIsLocked;
    return locked && UserRead([locked] { return locked->IntValue(); }) != 0;
}

void TController::PauseBeforeReopen() {
    if (FSleep)
        FSleep(kReopenPause);
    else
        FCommon.Sleep(static_cast<uint32_t>(kReopenPause.count()), 50, false);
}

void TController::RunWhenIdle(std::function<void()> command) {
    // Runs the command at once when no device command is running. Otherwise each retry checks
    // again, so the command keeps waiting until the device is idle. The retry holds only a weak
    // reference to FAlive, so a retry firing after the controller is gone does nothing.
    if (!DeviceCommandRunning()) return command();
    auto retry = [alive = std::weak_ptr<TController*>(FAlive), command = std::move(command)] {
        if (auto controller = alive.lock()) (*controller)->RunWhenIdle(command);
    };
    // Retried after a short pause rather than at once, so a command's wait does not spin on it.
    if (FSingleShot)
        FSingleShot(std::chrono::milliseconds(50), std::move(retry));
    else
        FCommon.InvokeLater(std::move(retry));
}

void TController::Execute(const std::string& name) {
    // Commands with a plain handler of their own. They are looked up only after the special cases
    // and every grouped Execute*Command handler have declined the name.
    static const std::map<std::string, void (TController::*)()> handlers = {
        {"ActDeviceConnect", &TController::ActDeviceConnectExecute},
        {"ActDeviceOffLine", &TController::ActDeviceOffLineExecute},
        {"ActDevicePort", &TController::ActDevicePortExecute},
        {"ActDeviceReset", &TController::ActDeviceResetExecute},
        {"ActDeviceStatus", &TController::ActDeviceStatusExecute},
        {"ActDeviceUpdate", &TController::ActDeviceUpdateExecute},
        {"ActDeviceFastCommunication", &TController::PerformDeviceFastCommunication},
        {"ActDeviceLock", &TController::ActDeviceLockExecute},
        {"ActDeviceUnlock", &TController::ActDeviceUnlockExecute},
    };
    // Any command given while a device command is running only beeps.
    if (DeviceCommandRunning()) return Beep();
    if (name == "ActDeviceBootloader") return ActDeviceBootloaderExecute(true);
    for (const auto& [action, view] : kViewActions)
        if (name == action) return SetWindowView(view);
    // The view menu header resets its items' enabled and checked states from the stored view.
    if (name == "ActMenuViewSelect") return UpdateViewMenuActions(StoredWindowView());
    // Each group returns true when it takes the name, so the order of these calls decides which
    // group handles a name.
    if (ExecuteFileCommand(name) || ExecuteHelperCommand(name) || ExecuteSettingsCommand(name)) return;
    if (ExecuteNavigationCommand(name) || ExecuteDeviceActionCommand(name) || ExecuteOBDCommand(name)) return;
    if (auto it = handlers.find(name); it != handlers.end()) return (this->*(it->second))();
    const TActionState& action = FActions.Get(name);
    // Commands that only switch a state, and menu headers, have no handler of their own.
    if (action.AutoCheck || name.rfind("ActMenu", 0) == 0 || name == "ActBootloaderFastUpdate") return;
    // The remaining commands come with their pages and dialogs.
    Beep();
}

// ---------------------------------------------------------------- the UI timer

void TController::SetTimerMain(bool enabled, std::chrono::milliseconds interval) {
    // The observer is told only about a real change, so repeated starts or stops with the same
    // settings do not disturb the timer.
    if (FTimerMainEnabled == enabled && FTimerMainInterval == interval) return;
    FTimerMainEnabled = enabled;
    FTimerMainInterval = interval;
    if (FOnTimerMainChanged) FOnTimerMainChanged();
}

// Start and stop keep the current interval; the caller's name in the argument is not used.
void TController::TimerMainStart(const std::string&) { SetTimerMain(true, FTimerMainInterval); }
void TController::TimerMainStop(const std::string&) { SetTimerMain(false, FTimerMainInterval); }

void TController::TimerThreadStart(const std::string&) {
    // Starting enables the thread before lifting the skip; stopping raises the skip before
    // disabling the thread.
    FManager.TimerThread().SetEnabled(true);
    FManager.SetTimerThreadSkipExecute(false);
}

void TController::TimerThreadStop(const std::string&) {
    FManager.SetTimerThreadSkipExecute(true);
    FManager.TimerThread().SetEnabled(false);
}

void TController::Initialize() {
    AttachOBDConnectOffer();
    MarkDeviceOffline(FConfig.OfflineMode, false);
    FProgramStarted = false;
    // FProgramStarted is false and the interval is kFirstTick, so the first tick runs
    // TimerMainProgramStart.
    SetTimerMain(true, kFirstTick);
}

void TController::TimerMainFire() {
    // A question asked from the tick spins the event loop, where the timer fires again: each
    // question has its own guard, so the rest of the tick (readings, caption, page) goes on.
    if (!FProgramStarted)
        TimerMainProgramStart();
    else
        TimerMainTimer();
}

void TController::TimerMainProgramStart() {
    FProgramStarted = true;
    // Replaces the first-tick interval with the regular kTick. An interval already shorter than
    // kFirstTick is kept as it is.
    SetTimerMain(FTimerMainEnabled, FTimerMainInterval >= kFirstTick ? kTick : FTimerMainInterval);
    UpdateFormCaption(false, false);
    FLogic.Base().Start();
    // Connects automatically unless the off-line action is checked.
    if (!FActions.Checked("ActDeviceOffLine")) ActDeviceConnectExecute();
}

void TController::RefreshCommPorts() {
    // Takes the port list from the port table when one is set; otherwise it enumerates the ports
    // directly.
    FCommPorts = FPortTable ? FPortTable->Refresh() : ListCommPorts();
}

bool TController::CommPortListed(int number) {
    // The list is built once, on the first query, and the next refresh is scheduled. After that
    // the tick refreshes it, so a query may see a list up to kPortListRefresh old.
    if (!FUpdateComPortsAt) {
        RefreshCommPorts();
        FUpdateComPortsAt = Now() + kPortListRefresh;
    }
    return std::any_of(FCommPorts.begin(), FCommPorts.end(), [number](const TSerialPortInfo& p) { return p.Number == number; });
}

void TController::ConnectionSetupTick() {
    // The controller's readings come right after its identity, long before its settings are all
    // read: the readings column shows them meanwhile, as the UI timer's tick of a set-up does.
    if (!FManager.InitCommunicationInProgress() || !FManager.DeviceCompatible()) return;
    UpdateFormCaption(ControllerCompatible(), AdapterCompatible());
    if (FReadingsPanel) FReadingsPanel->UpdateCyclicValues();
    FLogic.ProcessWindowBindingEvents();
}

// The refresh puts the device side's values over the whole UI state and forgets its modified mark:
// an edit the queue has not written yet would be put back and the old value written in its place.
// The refresh waits for a later tick instead; once the queue is out the device side holds the edit.
void TController::RefreshUIAfterQueuedWrites() {
    // The tick reads this force flag and calls this method again, so the refresh is retried on
    // every tick until the queue is empty.
    if (FManager.PendingSettingsWrite()) {
        FManager.SetForceRefreshUIRequired(true);
        return;
    }
    FLogic.Base().ForceRefreshUI();
}

void TController::TimerMainTimer() {
    // exchange reads the flag and clears it in one step, so a request raised during the clearing
    // is kept for the next tick.
    if (FFastBaudRateBlockersCleared.exchange(false)) ClearFastBaudRateBlockers();
    const auto now = Now();
    // Refreshes the port list when it has never been built or when its refresh time has come.
    if (!FUpdateComPortsAt || now >= *FUpdateComPortsAt) {
        RefreshCommPorts();
        FUpdateComPortsAt = now + kPortListRefresh;
    }
    Form().DevicePortUpdatePerform();
    // A close refused for a queued write starts counting afresh once the write is out.
    if (FCloseRefusedAt && !FManager.PendingSettingsWrite()) FCloseRefusedAt.reset();

    const bool offLine = FManager.OffLineMode();
    const bool compatible = FManager.DeviceCompatible();
    const bool adapterCompatible = AdapterCompatible();
    const bool bootloaderMode = FManager.BootloaderMode();
    TModuleBootloader& boot = FLogic.Modules().Bootloader();
    bool bootGasECU = false;
    // bootGasECU is true only when the bootloader's device has the controller's module name; in
    // every other case the bootloader question is asked about the adapter.
    if (bootloaderMode && boot.Device()) bootGasECU = boot.Device()->GetModuleName() == Tesk().GetModuleName();
    const bool updateInProgress = boot.UpdateInProgress();

    // The polling thread is stopped while the device is in bootloader mode or off-line.
    if ((bootloaderMode || offLine) && FManager.TimerThread().Enabled()) TimerThreadStop("TimerMainTimer");
    UpdateFormCaption(ControllerCompatible(), adapterCompatible);
    if (FReadingsPanel) FReadingsPanel->UpdateCyclicValues();
    if (Recorder().TakeStoppedAtLimit()) RecordingStoppedAtLimit();

    // After more than kFailedConnectionsBeforeOffLine failed connection attempts, the controller
    // switches to off-line mode and offers to retry.
    if (!compatible && !bootloaderMode && !offLine &&
        FManager.InitCommunicationErrorCount() > kFailedConnectionsBeforeOffLine) {
        MarkDeviceOffline(true, true);
        AskRetryConnect(_("Program is unable to connect with device. Switching to OFF-LINE mode."));
    }
    ShowStatusLabel();

    TGlobalUIState& ui = *FLogic.Base().UIState();
    {
        // The polling thread's flush marks its own changes as the program's: a user's edit made
        // while it is on the line stays monitored, so it is queued and written after it.
        TVariablesLockGuard lock(VariablesLock());
        // Monitoring is off while the device is incompatible, in bootloader mode, locked, setting
        // up or writing settings outside the flush. Changes made in those states are therefore not
        // taken as user edits.
        ui.SetMonitorChanges(compatible && !bootloaderMode && !DeviceLocked() && !FManager.InitCommunicationInProgress() &&
                             !FManager.WritingSettingsOutsideFlush());
    }
    // Nothing past this point runs while the connection is being set up.
    if (FManager.InitCommunicationInProgress()) return;

    if (FManager.WritingSettingsFinished()) {
        Tesk().WriteSettingsPerformed = true;
        // An edit made during that write is queued still and keeps the mark until it is written.
        if (!FManager.PendingSettingsWrite()) ui.SetModified(false);
    }
    UpdateFastCommunicationAction();
    Form().ProcessCyclicValues();
    // Iterates over a copy, so a target that adds or removes targets during its call does not
    // break the loop.
    for (ICyclicTarget* target : std::vector<ICyclicTarget*>(FCyclicTargets)) target->ProcessCyclicValues();
    FLogic.ProcessActiveCyclicValues();
    // Off-line and unconnected edits have nowhere to go; a connected device's unwritten edit
    // keeps its mark until a write succeeds.
    if (!compatible) ui.SetModified(false);

    // The found flag is cleared before asking. Yes opens the update window and then the
    // bootloader; No goes off-line and queues a reconnect; Cancel only goes off-line. Suppressed
    // sets the flag again, so the question comes back on a later tick.
    if (FManager.SessionCommunicationErrorsFound() && !FSemaphoreCommunicationErrors) {
        FlagScope asking(FSemaphoreCommunicationErrors);
        FManager.SetSessionCommunicationErrorsFound(false);
        TimerThreadStop("TimerMainTimer");
        const int answer = FManager.DisplaySessionCommandErrors();
        if (answer == mrCancel) {
            MarkDeviceOffline(true, true);
        } else if (answer == mrYes) {
            ActDeviceUpdateExecute();
            ActDeviceBootloaderExecute(false);
        } else if (answer == mrNo) {
            MarkDeviceOffline(true, true);
            QueueConnect();
        } else if (answer == mrSuppressed) {
            FManager.SetSessionCommunicationErrorsFound(true);
        }
    }

    if (bootloaderMode) {
        // Works the same way as the communication-errors question: the guard stops nested ticks
        // from asking again, and a suppressed answer sets the warning again for a later tick.
        if (FLogic.Base().SearchBootloaderModeWarning() && !FSemaphoreBootloaderMode) {
            FlagScope asking(FSemaphoreBootloaderMode);
            FLogic.Base().SetSearchBootloaderModeWarning(false);
            ShowStatusLabel();
            const bool forAdapter = !bootGasECU;
            std::string text = forAdapter ? _("Firmware updater mode. Do you want to update the OBD Adapter?")
                                          : _("Firmware updater mode. Do you want to update the Gas ECU?");
            text += boot.GetEmergencyActiveStatus() + "\r\n\r\n" + _("YES - show update window") + "\r\n" +
                    _("NO - reset device") + "\r\n" + _("CANCEL - switch to OFF-LINE mode");
            const int answer = FCommon.YesNoCancelQuestion(text, "", true, false);
            if (answer == mrCancel) {
                MarkDeviceOffline(true, true);
            } else if (answer == mrYes) {
                // The modules are reconfigured for the chosen device before the update window
                // opens.
                FLogic.Base().ReconfigureModules(forAdapter ? FLogic.Modules().Adapter().GetModuleName()
                                                            : Tesk().GetModuleName(),
                                                 true);
                ActDeviceUpdateExecute();
            } else if (answer == mrNo) {
                ActDeviceResetExecute();
            } else if (answer == mrSuppressed) {
                FLogic.Base().SetSearchBootloaderModeWarning(true);
            }
        }
        // In bootloader mode only the communication refresh is handled here; the settings
        // refreshes and the connection checks below are skipped.
        if (FManager.RefreshCommunicationRequired()) {
            UpdateFastBaudRateBlockers();
            FLogic.UpdateActivePage(true);
        }
        return;
    }

    const bool standard = FManager.RefreshStandardSettingsRequired();
    const bool connected = FManager.RefreshCommunicationRequired();
    const bool hardwareLock = FManager.RefreshHardwareLockRequired();
    const bool updateUI = FManager.UpdateUIRequired();
    const bool forceRefresh = FManager.ForceRefreshUIRequired();
    const bool emptyDevice = FManager.EmptyDevice();

    // Settings reset to standard on their own only need the texts translated again; on a
    // connection the translation happens in the branch below.
    if (standard && !connected) TranslateUI();
    if (connected) {
        // The identities the caption and the checks show were read at this connection.
        FCaptionKey.reset();
        FApplicationTypesPassed.reset();
        FFirmwareMinimumPassed.reset();
        UpdateFormCaption(ControllerCompatible(), adapterCompatible);
        {
            // FJustConnectedToDevice is true only during this call. That is how UpdateUIToHardware
            // offers the diagnostic codes page on a fresh connection only.
            FlagScope just(FJustConnectedToDevice);
            Form().UpdateGUIToHardware();
        }
        UpdateFastBaudRateBlockers();
        if (ControllerCompatible()) FLogic.CustomizeParams(Tesk().GetCustomProductVersion());
        TranslateUI();
        FLogic.UpdateActivePage(true);
        RefreshUIAfterQueuedWrites();
        // The first upgrade check is scheduled 100 ms after the connection.
        FCheckUpgradeAt = Now() + std::chrono::milliseconds(100);
        FActions.SetHint("ActDeviceUpdate", "");
        CheckForUnlockDevice();
        // The session warnings are reset so that each can show once per connection.
        FSemaphoreSessionWarning = false;
        FServiceModeWarningShown = false;
        FIncompatibleFirmSoftWarningShown = false;
    }
    if (connected || hardwareLock) UpdateHardwareLock();
    if (updateUI) FLogic.UpdateActivePage(true);
    if (forceRefresh) RefreshUIAfterQueuedWrites();
    // exchange consumes the request, so each request shows the dialog once.
    if (ControllerCompatible() && Tesk().ShowWrongPanelDialog.exchange(false)) ShowWrongPanelDialogWarning();
    if (FReadingsPanel) FReadingsPanel->CheckErrorsWarning();
    // While a firmware update runs, the connection checks are skipped.
    if (updateInProgress) return;

    RunConnectionChecks(emptyDevice);
}

// ---------------------------------------------------------------- caption and flags

std::string TController::FormCaption(bool compatible, bool adapterCompatible) const {
    std::string caption = FormatProgramVersion(TProgramVersionFormatOption::pfoFull);
    // The caption shows the program version, then the controller part unless the adapter runs
    // standalone, then the adapter part in every case. A device that is not compatible shows
    // "---".
    if (!FLogic.Base().AdapterStandalone()) {
        if (compatible) {
            TModuleTesk& tesk = Tesk();
            TDeviceInfo& info = tesk.Info();
            // The identity is the polling thread's to write: one hold of the variables' lock.
            caption += UserRead([&] {
                return "  |  " + TDeviceInfo::GetProductFamilyString(info.BootCompatAppFamily().IntValue()) + " " +
                       Trim(tesk.GetProductNameString(info.TesterProductName().IntValue(), true) + " " +
                            tesk.GetApplicationTypeString(info.TesterApplicationType().IntValue(), true)) +
                       " - " + tesk.GetAppFirmwareVersion(foFull) + " (" + tesk.GetBootFirmwareVersion(bfoFull) + ")";
            });
        } else {
            caption += "  |  " + _("GAS ECU") + ": ---";
        }
    }
    if (adapterCompatible) {
        TModuleAdapter& adapter = FLogic.Modules().Adapter();
        TDeviceInfo& info = adapter.Info();
        caption += UserRead([&] {
            return "  |  " + TDeviceInfo::GetProductFamilyString(info.BootCompatAppFamily().IntValue()) + " " +
                   adapter.GetProductNameString(info.TesterProductName().IntValue(), true) + " " +
                   adapter.GetApplicationTypeString(info.TesterApplicationType().IntValue(), true) + " - " +
                   adapter.GetAppFirmwareVersion(foFull) + " (" + adapter.GetBootFirmwareVersion(bfoFull) + ")";
        });
    } else {
        caption += "  |  " + _("OBD Adapter") + ": ---";
    }
    return caption;
}

void TController::UpdateFormCaption(bool compatible, bool adapterCompatible) {
    const TCaptionKey key{compatible, adapterCompatible, FLogic.Base().AdapterStandalone()};
    // The caption is rebuilt only when one of the three key flags changes, or after a connection
    // clears the key. A new identity under the same flags is not shown until then.
    if (FCaptionKey == key) return;
    FCaptionKey = key;
    const std::string caption = FormCaption(compatible, adapterCompatible);
    // The window's caption is set only when the text actually differs.
    if (Form().Caption() != caption) Form().SetCaption(caption);
}

TWindowViewType TController::StoredWindowView() const {
    // Clamps the stored value into 0..3. Example: 7 gives 3, and -1 gives 0.
    return static_cast<TWindowViewType>(std::clamp(FConfig.WindowView, 0, 3));
}

TWindowViewType TController::WindowView() const {
    // A connected, compatible controller decides the view from its application type, tested in the
    // order Pro_XDG, Pro_G, Plus. Standard is the fallback. Without such a controller, the stored
    // view is used.
    if (FLogic.Base().AdapterStandalone() || !FManager.DeviceCompatible() || !ControllerCompatible())
        return StoredWindowView();
    TModuleTesk& tesk = Tesk();
    if (tesk.AppTypePro_XDG()) return wvDevicePro_XDG;
    if (tesk.AppTypePro_G()) return wvDevicePro_G;
    if (tesk.AppTypePlus()) return wvDevicePlus;
    return wvDeviceStandard;
}

void TController::SetWindowView(TWindowViewType view) {
    FConfig.WindowView = view;
    UpdateViewMenuActions(view);
    if (FBrenmoForm) FBrenmoForm->UpdateGUIToHardware();
}

void TController::UpdateViewMenuActions(TWindowViewType view) {
    // Off-line, or without a compatible controller, every view item is enabled and only the stored
    // view is checked. When connected, only the device's own type is enabled and checked; for
    // example, a Plus device enables and checks Plus alone.
    const bool offLine = FManager.OffLineMode() || !ControllerCompatible();
    const bool isStandard = offLine ? view == wvDeviceStandard : Tesk().AppTypeStandard();
    const bool isPlus = offLine ? view == wvDevicePlus : Tesk().AppTypePlus();
    const bool isPro = offLine ? (view == wvDevicePro_G || view == wvDevicePro_XDG)
                               : (Tesk().AppTypePro_G() || Tesk().AppTypePro_XDG());
    const std::pair<const char*, bool> items[] = {
        {"ActViewDeviceStandard", isStandard}, {"ActViewDevicePlus", isPlus}, {"ActViewDevicePro", isPro}};
    for (const auto& [name, on] : items) {
        FActions.SetEnabled(name, offLine || on);
        FActions.SetChecked(name, on);
    }
}

TUIActiveFlags TController::PrepareUIActiveFlags() const {
    // The flags start value-initialised, so any flag not set below, such as uiAutoSetup, stays
    // false.
    TUIActiveFlags f{};
    const bool offLine = FManager.OffLineMode();
    const TWindowViewType view = WindowView();
    TModuleSetup& modules = FLogic.Modules();
    const bool aioEnabled = modules.AIO() && modules.AIO()->Enabled();
    const bool obdEnabled = modules.OBD() && modules.OBD()->Enabled();
    const bool pro = view == wvDevicePro_G || view == wvDevicePro_XDG;
    TModuleAdapter& adapter = modules.Adapter();

    // Lambda emulation is always off here, so the AIO Plus panel follows the tab, while the AIO
    // Pro panel and the emulation actions stay hidden.
    f[uiLambdaEmul] = false;
    f[uiTabInOut] = (aioEnabled || offLine) && (view == wvDevicePlus || pro);
    f[uiPnlAIOPlus] = f[uiTabInOut] && !f[uiLambdaEmul];
    f[uiPnlAIOPro] = f[uiTabInOut] && f[uiLambdaEmul];
    // The OBD tab needs the OBD module enabled or the off-line mode. It also needs one of these: a
    // Pro view, a compatible adapter, a standalone adapter, or an adapter that reported its info
    // and was compatible after connecting.
    f[uiTabOBD] = (obdEnabled || offLine) &&
                  (pro || adapter.ModuleCompatible() || FLogic.Base().AdapterStandalone() ||
                   (adapter.Info().HasInfoData() && adapter.ModuleWasCompatibleAfterConnect()));
    f[uiOBDErrors] = true;
    f[uiRecorderTwinView] = true;
    f[uiSettingsControls] = !FActions.Checked("ActSettingsAutoSave");
    // Without the variable the value is -1, so neither UEGO flag is set.
    const int uego = UserReadInt(*FLogic.Base().UIState(), "OBDUegoType", -1);
    f[uiOBDUegoCurrent] = uego == 0;
    f[uiOBDUegoVoltage] = uego == 1;
    // Always on in off-line mode.
    f[uiOBDAdapt] = (f[uiTabOBD] && ControllerCompatible() && Tesk().ReleaseTest()('C')) || offLine;
    f[uiDebugUI] = FActions.Checked("ActShowDebugUI");
    return f;
}

void TController::UpdateUIReadingsPanel() { Form().UpdateUIReadingsPanel(PrepareUIActiveFlags()); }

TUIActiveFlags TController::UpdateUIToHardware() {
    TUIActiveFlags f = PrepareUIActiveFlags();
    const bool standalone = FLogic.Base().AdapterStandalone();
    // The view taken from the device is stored, so it stays after the device disconnects.
    if (FManager.DeviceCompatible() && !standalone) FConfig.WindowView = WindowView();
    FActions.SetEnabled("ActOBDAdaptEnable", f[uiOBDAdapt]);
    FActions.SetEnabled("ActOBDAdaptReset", f[uiOBDAdapt]);
    for (const char* name : {"ActSettingsRead", "ActSettingsWrite", "ActSettingsStandard"})
        FActions.SetVisible(name, f[uiSettingsControls]);
    UpdateFastCommunicationAction();
    FLogic.UpdatePagesToHardware();
    // The page-jump flags below are set only for a connected, authorised controller that is not a
    // standalone adapter.
    if (standalone || FManager.OffLineMode() || !FLogic.Base().AuthorizedAction()) return f;
    TModuleTesk& tesk = Tesk();
    // One UserRead reads all three values together.
    const auto [setup, injsTest, eepromErrors] = UserRead([&] {
        return std::tuple(tesk.WorkTypeCalibrationActive() || tesk.WorkTypeAutoSetupActive() ||
                              tesk.WorkTypeAutoSetupWithCalibrationActive(),
                          tesk.WorkTypeGasInjsEfficiencyTestActive(),
                          tesk.UIState().IntValueOf("RealEepromErrorsCount"));
    });
    // At most one page flag is set. Setup comes first, unless its dialog is already open; then the
    // injectors test; then the diagnostic codes, only right after a connection, with EEPROM
    // errors, and with the option checked.
    if (setup && !FLogic.AutoSetupDialogOpen())
        f[uiAutoSetup] = true;
    else if (injsTest)
        f[uiInjsTest] = true;
    else if (eepromErrors > 0 && FJustConnectedToDevice &&
             FActions.Checked("ActSwitchToDiagnosticCodesAfterConnect"))
        f[uiDiagnosticCodes] = true;
    return f;
}

void TController::ShowOrHideActionsGUIToHardware(const TUIActiveFlags& f) {
    FActions.Show("ActInOutControl", f[uiTabInOut]);
    FActions.Show("ActInOutEmulation1", f[uiTabInOut] && f[uiLambdaEmul]);
    FActions.Show("ActInOutEmulation2", f[uiTabInOut] && f[uiLambdaEmul]);
    for (const char* name : {"ActOBDLiveData", "ActOBDTroubleCodes", "ActOBDAdaptation"}) FActions.Show(name, f[uiTabOBD]);
    FActions.Show("ActOBDAutoClear", f[uiTabOBD] && f[uiOBDErrors]);
}

void TController::HideActionsStandaloneAtStart() {
    for (const char* name :
         {"ActConfigAutoSetup", "ActConfigBasic", "ActConfigStrategies", "ActCalibrationModel", "ActCalibrationMap",
          "ActCalibrationCorrections", "ActDiagnosticCodes", "ActDiagnosticOtherTests", "ActDiagnosticInjectorsTest",
          "ActDiagnosticWorkshop", "ActInOutControl", "ActInOutEmulation1", "ActInOutEmulation2", "ActOBDAdaptation",
          "ActOBDAutoClear", "ActFileLoadConfig", "ActFileSaveConfig", "ActDeviceLock", "ActDeviceUnlock",
          "ActMenuViewSelect", "ActCalibrationSetModel", "ActDiagnosticClearErrors", "ActPageLiveReadings",
          "ActPagePanelSwitch", "ActPageFuelSwitching", "ActPageMultMap", "ActPageLinearCorrs", "ActPageCorrsMap",
          "ActPageAdaptation", "ActPageConfigCarParams", "ActPageConfigGasECUParams", "ActPageConfigStrategiesParams",
          "ActPageConfigAdvancedParams", "ActPageConfigDI", "ActPageOscilloscopeDI"})
        FActions.Show(name, false);
}

THookConnection TController::SetInOutInputSelector(int input, std::function<void()> focus) {
    // Only inputs 1 and 2 have selectors; any other input gets an empty connection.
    if (input < 1 || input > 2) return {};
    return FInOutInputSelectors[static_cast<size_t>(input - 1)].Connect(std::move(focus));
}

bool TController::HasInOutInputSelector(int input) const {
    return input >= 1 && input <= 2 && static_cast<bool>(FInOutInputSelectors[static_cast<size_t>(input - 1)]);
}

void TController::SelectInOutInput(int input) {
    if (!HasInOutInputSelector(input)) return;
    // Switches to the In/Out page before calling the selector.
    Form().ChangePage("PageInOut", "ActInOutControl", true);
    FInOutInputSelectors[static_cast<size_t>(input - 1)]();
}

void TController::AddCyclicTarget(ICyclicTarget* target) {
    // A target already listed is not added twice; targets are not owned.
    if (std::find(FCyclicTargets.begin(), FCyclicTargets.end(), target) == FCyclicTargets.end())
        FCyclicTargets.push_back(target);
}

void TController::RemoveCyclicTarget(ICyclicTarget* target) {
    // Removes every entry of the target; a target that is not listed leaves the list unchanged.
    FCyclicTargets.erase(std::remove(FCyclicTargets.begin(), FCyclicTargets.end(), target), FCyclicTargets.end());
}

void TController::AppMouseWheel(unsigned shift, int wheelDelta, int x, int y, bool& handled) {
    // Does nothing when there is no readings panel, and handled is then left as the caller set it.
    if (FReadingsPanel) FReadingsPanel->OnAppMouseWheel(shift, wheelDelta, x, y, handled);
}

} // namespace tesk
