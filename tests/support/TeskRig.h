#pragma once
// The controller module wired as the application wires it: the device manager with its port on
// the simulator's pseudo-terminal, the module's lists merged into the global states, and a small
// stand-in for the application logic. For integration tests and the benchmark.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Model/DevState.h"
#include "Device/LogicServices.h"
#include "Device/Manager.h"
#include "TestTimers.h"
#include "WaitFor.h"
#include "Link/Protocol.h"
#include "Simulator/SimPty.h"
#include "Simulator/Simulator.h"
#include "Tesk/TeskModule.h"

namespace tesk {

// What the module and the manager ask of the application logic.
class TeskTestLogic : public ILogicServices {
public:
    TeskTestLogic(TManager& manager, TGlobalUIState& ui) : FManager(manager), FUI(ui) {}

    std::atomic<int> reconfigures{0};

    TGlobalUIState* UIState() override { return &FUI; }
    void MarkUIStateVariablesClean() override { FUI.MarkAllVariablesClean(); }
    void SetStandardSettings(const TSectionNames&) override {}
    void CopyFromDevState(TSectionName s, TVariableCopyOptions o) override { FUI.CopyFromDevState(GetSectionName(s), o); }
    void CopyToDevState(TSectionName s, TVariableCopyOptions o) override { FUI.CopyToDevState(GetSectionName(s), o); }
    void CopySectionsFromDevState(const TSectionNames& sections, TVariableCopyOptions o) override;
    void CopySectionsToDevState(const TSectionNames& sections, TVariableCopyOptions o) override;
    void RefreshVariables(TVariableList& list, bool, TSectionName section) override {
        test::RefreshSectionVariables(list, section);
    }
    void ReconfigureModules(const std::string&, bool) override { ++reconfigures; }
    void InitPort(uint8_t num, bool autoOpen, bool clearValues) override { FManager.ChangePort(num, autoOpen, clearValues); }
    bool AdapterStandalone() const override { return false; }
    void SetAdapterStandalone(bool) override {}
    void SetSearchBootloaderModeWarning(bool) override {}
    bool ProductionVersion() const override { return false; }
    void ShowStatusLabels() override {}
    void StopTimers(bool& mainTimer, bool& threadTimer, const std::string&) override {
        ++timerStops;
        test::StopPollingThread(FManager, mainTimer, threadTimer);
    }
    void RestoreTimers(bool, bool threadTimer, const std::string&) override {
        test::RestorePollingThread(FManager, threadTimer);
    }
    bool SendUIStateChange() const override { return sendUIStateChange; }
    void SetSendUIStateChange(bool value) override { sendUIStateChange = value; }

    std::atomic<int> timerStops{0};
    std::atomic<bool> sendUIStateChange{true};

private:
    TManager& FManager;
    TGlobalUIState& FUI;
};

class TeskPtyRig {
public:
    // addModules runs after the controller module is created and before the lists merge: the
    // place to add accessory modules (into accessories, with their protocols in protocols).
    explicit TeskPtyRig(char release = 'K', const std::function<void(TeskPtyRig&)>& addModules = {});
    ~TeskPtyRig();

private:
    std::filesystem::path FFolder; // first: the line's link lives in it

public:
    sim::Simulator sim;
    // A link that keeps its path when the line is reopened.
    sim::SimPty pty{sim, (FFolder / "ttySIM").string()};
    TManager manager;
    TTeskProtocol protocol{manager.ComPort(), 0xC3, 0xD3, 0xEE, 6};
    TGlobalUIState ui;
    TeskTestLogic logic{manager, ui};
    std::unique_ptr<TModuleTesk> module;
    std::vector<std::unique_ptr<TBaseProtocol>> protocols;
    std::vector<std::unique_ptr<TBaseModule>> accessories;
    uint8_t portNumber = 0;

    // Points the port table at the simulator's line and sets up the connection (on this thread).
    void Connect();
    // Starts and stops the polling thread.
    void StartPolling();
    void StopPolling();
    // A UI-side variable of the controller.
    TVariable& UI(const std::string& name) const { return module->UIState().Var(name); }
};

// The controller requests with that command code the simulator has received so far.
inline size_t CountRequests(sim::Simulator& sim, uint8_t code) {
    size_t n = 0;
    for (const auto& r : sim.Requests())
        if (r.size() > 2 && r[0] == 0xC3 && r[2] == code) ++n;
    return n;
}

} // namespace tesk
