#pragma once
// What the device manager and the device modules need of the application logic (the logic base
// and TLogic). The application logic implements it; tests fake it. The device side never reaches
// the logic any other way.
#include "Model/SectionNames.h"
#include "Model/VariableList.h"

#include <cstdint>
#include <string>

namespace tesk {

class TGlobalUIState;

class ILogicServices {
public:
    virtual ~ILogicServices() = default;

    // The logic's global UI state; may be null before the logic has created it.
    virtual TGlobalUIState* UIState() = 0;
    // Dirty := false on every UI-state variable.
    virtual void MarkUIStateVariablesClean() = 0;
    // Resets the UI-side variables of the sections (all of them for an empty set) to their
    // defaults, then lets every module apply its own standard values. Runs beside the UI thread
    // (a reconnect on the worker): its writes hold the variables' lock (UserWrite.h).
    virtual void SetStandardSettings(const TSectionNames& sections) = 0;

    // Copies between the device-side variables of a section and their UI-side twins; with
    // vcopyRefreshBindings the section's bindings are marked for the next UI tick.
    virtual void CopyFromDevState(TSectionName section, TVariableCopyOptions copyOptions) = 0;
    virtual void CopyToDevState(TSectionName section, TVariableCopyOptions copyOptions) = 0;
    // The same for every section of the set, in ordinal order.
    virtual void CopySectionsFromDevState(const TSectionNames& sections, TVariableCopyOptions copyOptions) = 0;
    virtual void CopySectionsToDevState(const TSectionNames& sections, TVariableCopyOptions copyOptions) = 0;

    // For every variable of the list that is bound to a control and lies in the section (every
    // section for snUnknown), under the variables' lock: rebuilds its text without notification
    // and, with notify, marks its bindings for the next UI tick.
    virtual void RefreshVariables(TVariableList& list, bool notify, TSectionName section) = 0;

    // Re-plans the accessory modules for the named module ("default" for the default plan).
    virtual void ReconfigureModules(const std::string& sender, bool shortSelectDevice) = 0;
    // Stores the port as the configured one and lets the device manager change to it
    // (TManager::ChangePort).
    virtual void InitPort(uint8_t num, bool autoOpen, bool clearValues) = 0;

    // The program runs for the OBD adapter alone.
    virtual bool AdapterStandalone() const = 0;
    virtual void SetAdapterStandalone(bool value) = 0;
    // Set when a bootloader answered during a connection set-up; the UI timer asks about it.
    virtual void SetSearchBootloaderModeWarning(bool value) = 0;
    virtual bool ProductionVersion() const = 0;
    // The logic's OnShowStatusLabels; called on the UI thread only.
    virtual void ShowStatusLabels() = 0;

    // Stops the polling thread and then the UI timer; the flags receive whether each was running.
    // Sender names the caller in the execution history.
    virtual void StopTimers(bool& mainTimer, bool& threadTimer, const std::string& sender) = 0;
    // Restarts the UI timer and the polling thread as StopTimers recorded them.
    virtual void RestoreTimers(bool mainTimer, bool threadTimer, const std::string& sender) = 0;
    // While false, UI-state changes are not passed on as pending settings writes.
    virtual bool SendUIStateChange() const = 0;
    virtual void SetSendUIStateChange(bool value) = 0;
};

} // namespace tesk
