#pragma once
// A stand-in for the application logic as the device manager and the modules see it: records
// every call, holds a real (empty unless filled) UI state paired with the manager's device state,
// and lets a test hook the port change and the re-planning.
#include "Model/DevState.h"
#include "Device/LogicServices.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tesk {

class TManager;

namespace test {

class FakeLogicServices : public ILogicServices {
public:
    // Pairs the UI state with the manager's device state and installs itself as its logic.
    explicit FakeLogicServices(TManager& manager);
    ~FakeLogicServices() override;

    TGlobalUIState uiState;

    // InitPort passes on to the manager's ChangePort unless a test installs its own.
    std::function<void(uint8_t num, bool autoOpen, bool clearValues)> onInitPort;
    std::function<void(const std::string& sender, bool shortSelectDevice)> onReconfigure;
    std::function<void(bool value)> onSetAdapterStandalone;

    bool adapterStandalone = false;
    bool productionVersion = false;
    std::atomic<bool> searchBootloaderModeWarning{false};

    // "Name(args)" of every call, in order.
    std::vector<std::string> Calls() const;
    int CountOf(const std::string& prefix) const;
    void ClearCalls();

    TGlobalUIState* UIState() override { return &uiState; }
    void MarkUIStateVariablesClean() override;
    void SetStandardSettings(const TSectionNames& sections) override;
    void CopyFromDevState(TSectionName section, TVariableCopyOptions copyOptions) override;
    void CopyToDevState(TSectionName section, TVariableCopyOptions copyOptions) override;
    void CopySectionsFromDevState(const TSectionNames& sections, TVariableCopyOptions copyOptions) override;
    void CopySectionsToDevState(const TSectionNames& sections, TVariableCopyOptions copyOptions) override;
    // No bindings here: every variable of the section is refreshed without notification.
    void RefreshVariables(TVariableList& list, bool notify, TSectionName section) override;
    void ReconfigureModules(const std::string& sender, bool shortSelectDevice) override;
    void InitPort(uint8_t num, bool autoOpen, bool clearValues) override;
    bool AdapterStandalone() const override { return adapterStandalone; }
    void SetAdapterStandalone(bool value) override;
    void SetSearchBootloaderModeWarning(bool value) override { searchBootloaderModeWarning = value; }
    bool ProductionVersion() const override { return productionVersion; }
    void ShowStatusLabels() override;
    // Timers: the polling thread is the manager's; there is no UI timer here.
    void StopTimers(bool& mainTimer, bool& threadTimer, const std::string& sender) override;
    void RestoreTimers(bool mainTimer, bool threadTimer, const std::string& sender) override;
    bool SendUIStateChange() const override { return sendUIStateChange; }
    void SetSendUIStateChange(bool value) override { sendUIStateChange = value; }
    std::atomic<bool> sendUIStateChange{true};

private:
    void Record(std::string call);

    TManager& FManager;
    mutable std::mutex FLock;
    std::vector<std::string> FCalls;
};

} // namespace test
} // namespace tesk
