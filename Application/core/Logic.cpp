/*
 * Parses the command line, builds the module setup and takes the logic through its life cycle.
 * Initialize creates the setup and points the Tesk module's refresh (and the OBD module's, when it
 * is a TModuleOBD) at this logic's RefreshVariables. Prepare loads the program settings and
 * applies the parsed command line. Start applies the standard settings and copies them to the
 * device state. Finalize joins the threads before saving the settings and freeing pages, views and
 * the setup. The rest covers permission checks, port changes, pausing the polling thread, and
 * marking edited variables dirty when auto-save is on.
 */
#include "Application/core/Logic.h"

#include "Application/core/AccessoryHosts.h"
#include "Application/core/Config.h"
#include "Application/core/Custom.h"
#include "Bootloader/ModuleBootloader.h"
#include "OBD/ModuleOBD.h"
#include "Tesk/TeskModule.h"
#include "Device/Manager.h"
#include "Link/PortTable.h"
#include "Model/UserWrite.h"
#include "Services/Common.h"
#include "Services/Translation.h"

#include <cctype>
#include <stdexcept>

namespace tesk {

namespace {
std::string Upper(std::string s) {
    // The cast to unsigned char keeps std::toupper defined for bytes above 127.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
} // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& args) {
    TCommandLine parsed;
    for (size_t i = 0; i < args.size(); ++i) {
        // Only this switch ignores letter case, so "-adapteronly" sets AdapterOnly; "--port" must
        // match exactly.
        if (Upper(args[i]) == "-ADAPTERONLY") {
            parsed.AdapterOnly = true;
        } else if (args[i] == "--port") {
            // The next argument is taken as the path and skipped only when it exists and is not
            // empty; a trailing "--port" just sets MissingPortPath.
            if (i + 1 < args.size() && !args[i + 1].empty())
                parsed.PortPaths.push_back(args[++i]);
            else
                parsed.MissingPortPath = true;
        } else if (args[i].starts_with("--port=")) {
            // 7 is the length of "--port=", so "--port=/dev/ttyUSB0" yields "/dev/ttyUSB0".
            const std::string path = args[i].substr(7);
            if (path.empty())
                parsed.MissingPortPath = true;
            else
                parsed.PortPaths.push_back(path);
        } else {
            // A bare path with no switch in front of it also lands here.
            parsed.Unknown.push_back(args[i]);
        }
    }
    return parsed;
}

// Delegates with the device's accessory factories.
TLogic::TLogic(TManager& manager) : TLogic(manager, DeviceAccessoryFactories()) {}

TLogic::TLogic(TManager& manager, TModuleSetup::TFactories factories)
    : TBaseLogic(manager), FFactories(std::move(factories)) {}

TLogic::~TLogic() { Destroy(); }

// Falls back to the global Common() when no services object was set.
TCommon& TLogic::CommonServices() const { return FCommon ? *FCommon : Common(); }

// ---- Life cycle

void TLogic::Initialize() {
    UIState()->SetDoubleNotifyChanges(true);
    FSetup = std::make_unique<TModuleSetup>(Manager(), UIState(), FFactories);
    // A copy that redraws a section refreshes the section's bound variables and marks their
    // bindings, rather than notifying every variable of it.
    const auto refresh = [this](TVariableList& list, bool notify, TSectionName section) {
        RefreshVariables(list, notify, section);
    };
    FSetup->Tesk().UIState().RefreshVariables = refresh;
    // Only an OBD module of type TModuleOBD is rerouted; any other keeps its own refresh.
    if (auto* obd = dynamic_cast<TModuleOBD*>(FSetup->OBD())) obd->UIState().RefreshVariables = refresh;
}

void TLogic::Prepare() {
    // Without a config nothing is loaded here, and the chosen port below is not stored.
    if (FConfig) {
        FConfig->Init(ProgramProductName());
        FConfig->LoadIniFile();
    }
    // Parses what SetCommandLine gave; with no call that list is empty and every flag stays false.
    FParsedCommandLine = ParseCommandLine(FCommandLine);
    if (FParsedCommandLine.AdapterOnly) SetAdapterStandalone(true);
    if (FParsedCommandLine.MissingPortPath)
        CommonServices().ErrorMessage(_("The switch --port needs the path of a serial device, e.g. --port /dev/ttyUSB0"));
    if (!FParsedCommandLine.PortPaths.empty()) {
        // The extra paths are added before Refresh, so the refreshed table lists them and NumberOf
        // can find them.
        const std::shared_ptr<TPortTable> table = PortTable();
        for (const std::string& path : FParsedCommandLine.PortPaths) table->AddExtraPath(path);
        table->Refresh(false);
        // The device named on the command line is the one to connect to.
        const int number = table->NumberOf(FParsedCommandLine.PortPaths.front());
        // Only the first --port path is chosen; a number of zero or less leaves the configured
        // port as it was.
        if (number > 0 && FConfig) FConfig->ComPortNumber = static_cast<uint32_t>(number);
    }
}

void TLogic::Start() {
    SetStandardSettings(TSectionNames{});
    // Only after the copy are the bindings refreshed and the modified mark cleared, so the
    // start-up values do not count as an unwritten edit.
    UIState()->CopyToDevState(TVariableCopyOptions{vcopyReadOnly, vcopyWriteOnly});
    RefreshBindings();
    UIState()->SetModified(false);
    // From here every variable change is accepted for notification.
    UIState()->SetCheckNotifyVariableChange([](bool, TVariable*) { return true; });
    // Until this is set, UIStateModified does not forward changes to FOnUIStateChange.
    SetSendUIStateChange(true);
}

void TLogic::Finalize() {
    if (FOnStopRecording) FOnStopRecording();
    // Threads first, then the modules (they still use their protocols while they go), then the
    // protocols: the setup frees them in that order.
    Manager().TimerThread().WaitFor();
    SearchPortThread().WaitFor();
    // Saved only after both threads have been joined.
    if (FConfig) FConfig->SaveIniFile();
    FBasePages.clear();
    FCurrentPages.clear();
    FBaseViews.clear();
    // Both indexes go to -1 together with the emptied registry, so ActivePage returns null
    // afterwards.
    FActiveIndex = FActiveIndexLast = -1;
    FSetup.reset();
}

void TLogic::SetStandardSettings(const TSectionNames& sections) {
    // The customisation is applied before the base applies the standard settings.
    if (FCustom) FCustom->CustomizeParams(CPV_ZELT_KOVA);
    Manager().SetRefreshStandardSettingsRequired(true);
    TBaseLogic::SetStandardSettings(sections);
}

void TLogic::SetAdapterStandalone(bool value) {
    TBaseLogic::SetAdapterStandalone(value);
    // Before Initialize or after Finalize there is no setup, and only the base is told.
    if (FSetup) FSetup->SetAdapterStandalone(value);
}

void TLogic::ReconfigureModules(const std::string& sender, bool shortSelectDevice) {
    if (FSetup) FSetup->ReconfigureModules(sender, shortSelectDevice);
}

void TLogic::RefreshBindings() {
    if (BindingEngine()) BindingEngine()->ForceBindingEvents("");
}

// ---- Permissions

bool TLogic::AuthorizedAction() { return DeviceCompatible() && !RealDeviceIsLocked(); }

// Off-line mode allows the standard actions even for an incompatible or locked device.
bool TLogic::AuthorizedStandardAction() { return AuthorizedAction() || OffLineMode(); }

bool TLogic::SkipBecauseOfInjTestOrUpdate() const {
    // Each std::function is tested before it is called, because calling an empty one throws
    // std::bad_function_call.
    return (FInjectorTestRunning && FInjectorTestRunning()) || (FSetup && FSetup->Bootloader().UpdateInProgress());
}

// ---- Port and timers

void TLogic::InitPort(uint8_t num, bool autoOpen, bool clearValues) {
    NotePortChange(num);
    Manager().ChangePort(num, autoOpen, clearValues);
}

void TLogic::PortChanged(uint8_t num) {
    if (FConfig) FConfig->ComPortNumber = num;
    // Skipped while a port search runs, so the ports it tries fire no handler.
    if (FOnInitPort && !SearchPortInProgress()) FOnInitPort();
    if (FOnBeforeChangePort) FOnBeforeChangePort();
}

// The logic alone has no UI timer: the program logic stops and restarts the controller's.
void TLogic::StopTimerMain(bool& mainTimer, const std::string&) { mainTimer = false; }

void TLogic::StopTimerThread(bool& threadTimer, const std::string& sender) {
    // A view updates under the manager's lock; waiting there for the polling step would never end.
    if (FUpdatingView)
        throw std::logic_error("The polling thread cannot be stopped while a view updates (" + sender + ")");
    // Saves whether the thread was enabled, for RestoreTimerThread.
    threadTimer = Manager().TimerThread().Enabled();
    // The skip flag is set before the thread is disabled; RestoreTimerThread undoes the two in
    // reverse order.
    Manager().SetTimerThreadSkipExecute(true);
    Manager().TimerThread().SetEnabled(false);
}

// Nothing to restore, since StopTimerMain only clears the caller's flag.
void TLogic::RestoreTimerMain(bool, const std::string&) {}

void TLogic::RestoreTimerThread(bool threadTimer, const std::string&) {
    Manager().TimerThread().SetEnabled(threadTimer);
    Manager().SetTimerThreadSkipExecute(false);
}

// ---- Auto-save

void TLogic::UIStateModified(const TUIStateChange& change) {
    if (AutoSaveChanges() && change.Variable) {
        // Callers may be on any thread, so the dirty mark is set under the variables' lock.
        TVariablesLockGuard lock(VariablesLock());
        change.Variable->SetDirty(true);
    }
    // Forwarded whether or not auto-save is on.
    if (SendUIStateChange() && FOnUIStateChange) FOnUIStateChange(change);
}

} // namespace tesk
