#pragma once
// The application logic as the program builds it, on a device manager whose port the simulator
// answers in memory (or, for timings of the real line, behind a pseudo-terminal), with a notebook
// and pages that record what the logic asks of them.
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Application/core/Logic.h"
#include "Application/core/PageSettings.h"
#include "Device/Manager.h"
#include "FakeUserInterface.h"
#include "MemoryPort.h"
#include "Services/Common.h"
#include "Simulator/SimPty.h"
#include "Simulator/Simulator.h"

namespace tesk::test {

class FakePage : public IBasePage {
public:
    explicit FakePage(std::string name) : name(std::move(name)) {}

    std::string name;
    bool active = false;
    // What the logic asked, in order (UI thread only).
    std::vector<std::string> calls;
    TPageSettings settings;
    // Runs inside UpdateUI (under the manager's lock).
    std::function<void()> onUpdateUI;
    std::atomic<int> writes{0};

    std::string PageName() const override { return name; }
    bool IsActive() const override { return active; }
    void SetIsActive(bool value) override { active = value; }
    void InitDependencies() override { calls.push_back("InitDependencies"); }
    void CleanDependencies() override { calls.push_back("CleanDependencies"); }
    void PrepareControls(TResizeHelper* /*helper*/) override { calls.push_back("PrepareControls"); }
    void UpdateControlColors() override { calls.push_back("UpdateControlColors"); }
    void UpdateControlSize() override { calls.push_back("UpdateControlSize"); }
    void RetranslateUI() override { calls.push_back("RetranslateUI"); }
    void SetThreadOptions(bool pageActive) override { calls.push_back(pageActive ? "ThreadOn" : "ThreadOff"); }
    void UpdateCyclicValues() override { calls.push_back("UpdateCyclicValues"); }
    bool SettingsAction(TSettingsButton action, bool perform) override {
        return settings.SettingsAction(action, perform);
    }
    void UpdateGUIToHardware() override { calls.push_back("UpdateGUIToHardware"); }
    void UpdateUI(bool pageActive) override {
        calls.push_back(pageActive ? "UpdateUI on" : "UpdateUI off");
        if (onUpdateUI) onUpdateUI();
    }
    // The polling thread's entry: counts, then writes.
    void WriteSettings() {
        ++writes;
        settings.WriteSettings();
    }
    TPendingWriteTarget& PendingWriteTarget() override { return writeTarget; }
    TPendingWriteTarget writeTarget{[this] { WriteSettings(); }};
};

class FakeNotebook : public INotebook {
public:
    // The pages the window has a place for, by name.
    std::map<std::string, TPlacement> placements;
    std::vector<std::string> notebookPages; // names, in notebook order
    std::vector<std::string> placedElsewhere;
    int shownPage = -1;
    int shownTab = -1;
    bool veto = false;
    bool pager = true;
    int pageChanges = 0;
    std::vector<bool> settingsActionUpdates;
    std::vector<std::string> checkedActions;

    bool PagePlacement(IBasePage& page, TPlacement& placement) override;
    int AddNotebookPage(IBasePage& page) override;
    void PlaceContents(IBasePage& page) override { placedElsewhere.push_back(page.PageName()); }
    void ShowNotebookPage(int pageIndex) override { shownPage = pageIndex; }
    bool HasPager() const override { return pager; }
    void ShowViewTab(int viewIndex) override { shownTab = viewIndex; }
    bool CanChangePage() override { return !veto; }
    void PageChanged() override { ++pageChanges; }
    void UpdateSettingsActions(bool checkSupport) override { settingsActionUpdates.push_back(checkSupport); }
    void CheckActionInGroup(const std::string& action) override { checkedActions.push_back(action); }
};

class LogicRig {
public:
    using Bytes = std::vector<uint8_t>;
    // factories: the accessory modules (none by default: the controller is enough here);
    // beforeCreate: sets the logic's neighbours and command line before it is created.
    explicit LogicRig(TModuleSetup::TFactories factories = {}, const std::function<void(TLogic&)>& beforeCreate = {});
    // The port is the system's serial device on the simulator's pseudo-terminal (pty); memory,
    // sent and scripted stay unused. Pacing is the pty's to switch on.
    struct OnPseudoTerminal {
        explicit OnPseudoTerminal() = default;
    };
    explicit LogicRig(OnPseudoTerminal, TModuleSetup::TFactories factories = {});
    ~LogicRig();
    LogicRig(const LogicRig&) = delete;
    LogicRig& operator=(const LogicRig&) = delete;

    // The controller answers and the modules read their first blocks.
    bool Connect();
    // A page the notebook shows on the tab, registered with the logic.
    FakePage& AddPage(const std::string& name, int viewIndex, bool inNotebook = true);
    // Moves the manager's clock on (its queue delays and pauses).
    void Advance(std::chrono::milliseconds d) { nowTicks += std::chrono::duration_cast<TManager::TClock::duration>(d).count(); }
    // A UI-side variable of the logic's state.
    TVariable& UI(const std::string& name);
    // Requests with the controller's start byte and this command code the simulator received.
    size_t Received(uint8_t code);

    sim::Simulator sim;
    // Only on the pseudo-terminal.
    std::unique_ptr<sim::SimPty> pty;
    std::shared_ptr<MemoryPort> memory = std::make_shared<MemoryPort>();
    std::vector<Bytes> sent;
    std::map<uint8_t, std::deque<Bytes>> scripted;
    TManager manager{memory};
    FakeUserInterface ui;
    TCommon common;
    FakeNotebook notebook;
    std::vector<std::unique_ptr<FakePage>> pages;
    // The manager's clock (the polling thread reads it too).
    std::atomic<TManager::TClock::duration::rep> nowTicks{0};
    TLogic logic;

private:
    void Wire(const std::function<void(TLogic&)>& beforeCreate);
};

// Fills the first petrol and gas points of both base maps along one curve (gas 0.1 ms above
// petrol), empties the rest and sets the points' counts, as a controller that learned them.
void FillBaseMaps(LogicRig& rig, int petrol, int gas);

} // namespace tesk::test
