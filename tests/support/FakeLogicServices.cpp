/*
 * Each service call appends a "Name(args)" record under the mutex, then does the real work on the
 * manager or UI state, or hands it to a test hook. The destructor still uses FManager, so the
 * manager must outlive this object.
 */
#include "FakeLogicServices.h"

#include "Device/Manager.h"
#include "TestTimers.h"

#include <algorithm>

namespace tesk::test {

FakeLogicServices::FakeLogicServices(TManager& manager) : FManager(manager)
{
    uiState.SyncEvents(manager.InternalDevState());
    manager.ConnectUIState(uiState);
    manager.SetLogic(this);
}

FakeLogicServices::~FakeLogicServices()
{
    // Clears the manager's logic only if it still points here, so a logic installed later is left
    // in place.
    if (FManager.Logic() == this) FManager.SetLogic(nullptr);
}

std::vector<std::string> FakeLogicServices::Calls() const
{
    // Returns a copy taken under the lock, so a reader never sees the list while another thread
    // appends to it.
    std::lock_guard lock(FLock);
    return FCalls;
}

int FakeLogicServices::CountOf(const std::string& prefix) const
{
    std::lock_guard lock(FLock);
    // rfind at position 0 matches only at the start, so CountOf("CopyFromDevState(") counts one
    // record per section copied.
    return static_cast<int>(std::count_if(FCalls.begin(), FCalls.end(),
                                          [&](const std::string& call) { return call.rfind(prefix, 0) == 0; }));
}

void FakeLogicServices::ClearCalls()
{
    std::lock_guard lock(FLock);
    FCalls.clear();
}

void FakeLogicServices::Record(std::string call)
{
    std::lock_guard lock(FLock);
    FCalls.push_back(std::move(call));
}

void FakeLogicServices::MarkUIStateVariablesClean()
{
    Record("MarkUIStateVariablesClean()");
    uiState.MarkAllVariablesClean();
}

void FakeLogicServices::SetStandardSettings(const TSectionNames& sections)
{
    // The section set is recorded as its bit mask in decimal.
    Record("SetStandardSettings(" + std::to_string(sections.Bits()) + ")");
    FManager.SetStandardSettings(sections);
}

void FakeLogicServices::CopyFromDevState(TSectionName section, TVariableCopyOptions copyOptions)
{
    Record("CopyFromDevState(" + GetSectionName(section) + ")");
    uiState.CopyFromDevState(GetSectionName(section), copyOptions);
}

void FakeLogicServices::CopyToDevState(TSectionName section, TVariableCopyOptions copyOptions)
{
    Record("CopyToDevState(" + GetSectionName(section) + ")");
    uiState.CopyToDevState(GetSectionName(section), copyOptions);
}

void FakeLogicServices::CopySectionsFromDevState(const TSectionNames& sections, TVariableCopyOptions copyOptions)
{
    // Goes through the single-section method so each section leaves its own record: two sections
    // give two CopyFromDevState entries.
    for (TSectionName section : sections) CopyFromDevState(section, copyOptions);
}

void FakeLogicServices::CopySectionsToDevState(const TSectionNames& sections, TVariableCopyOptions copyOptions)
{
    for (TSectionName section : sections) CopyToDevState(section, copyOptions);
}

void FakeLogicServices::RefreshVariables(TVariableList& list, bool notify, TSectionName section)
{
    Record("RefreshVariables(" + GetSectionName(section) + "," + (notify ? "true" : "false") + ")");
    RefreshSectionVariables(list, section);
}

void FakeLogicServices::ReconfigureModules(const std::string& sender, bool shortSelectDevice)
{
    Record("ReconfigureModules(" + sender + "," + (shortSelectDevice ? "true" : "false") + ")");
    // The hook runs after the record is written, so it already sees this call in Calls.
    if (onReconfigure) onReconfigure(sender, shortSelectDevice);
}

void FakeLogicServices::InitPort(uint8_t num, bool autoOpen, bool clearValues)
{
    Record("InitPort(" + std::to_string(num) + ")");
    if (onInitPort)
        onInitPort(num, autoOpen, clearValues);
    else
        FManager.ChangePort(num, autoOpen, clearValues);
}

void FakeLogicServices::SetAdapterStandalone(bool value)
{
    Record(std::string("SetAdapterStandalone(") + (value ? "true" : "false") + ")");
    // The flag is set before the hook runs, so the hook reads the new value through
    // AdapterStandalone.
    adapterStandalone = value;
    if (onSetAdapterStandalone) onSetAdapterStandalone(value);
}

void FakeLogicServices::ShowStatusLabels() { Record("ShowStatusLabels()"); }

void FakeLogicServices::StopTimers(bool& mainTimer, bool& threadTimer, const std::string& sender) {
    Record("StopTimers(" + sender + ")");
    StopPollingThread(FManager, mainTimer, threadTimer);
}

void FakeLogicServices::RestoreTimers(bool mainTimer, bool threadTimer, const std::string& sender) {
    Record("RestoreTimers(" + sender + ")");
    (void)mainTimer;
    RestorePollingThread(FManager, threadTimer);
}

} // namespace tesk::test
