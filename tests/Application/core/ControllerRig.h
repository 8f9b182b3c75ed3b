#pragma once
// The application controller with what surrounds it: a small application logic on the logic base
// that owns the program's module set, a main window and a readings panel that record what they
// are asked, a scripted user interface, and a clock the test moves. The device is the simulator,
// in-process behind the in-memory port (fast and deterministic: the polling thread never runs)
// or on a pseudo-terminal (integration tests start polling themselves).
#include "BaseLogicFixture.h"
#include "FakeUserInterface.h"
#include "MemoryPort.h"

#include "Adapter/ModuleAdapter.h"
#include "Application/core/AccessoryHosts.h"
#include "Application/core/Config.h"
#include "Application/core/Controller.h"
#include "Application/core/ModuleSetup.h"
#include "Link/PortTable.h"
#include "Services/Common.h"
#include "Simulator/Simulator.h"
#include "Tesk/TeskModule.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tesk::test {

class FakeMainForm : public IBrenmoMainForm {
public:
    std::string caption;
    mutable int captionReads = 0;
    std::vector<std::string> calls;
    std::vector<std::string> portPaths;
    bool terminated = false;
    void UpdateGUIToHardware() override { calls.push_back("UpdateGUIToHardware"); }
    void ProcessCyclicValues() override { calls.push_back("ProcessCyclicValues"); }
    std::string Caption() const override {
        ++captionReads;
        return caption;
    }
    void SetCaption(const std::string& c) override { caption = c; }
    void Repaint() override {}
    void ShowStatusLabel() override { calls.push_back("ShowStatusLabel"); }
    void WriteAllChangedSettingsToDevice() override {}
    void UpdateFormAfterRecorderBufferLoad() override {}
    void UpdateFormAfterShowWaitStatusPanel() override {}
    bool ApplicationCloseQuery() override { return true; }
    void ChangePage(const std::string& page, const std::string&, bool) override { calls.push_back("ChangePage " + page); }
    void DevicePortUpdatePerform() override {}
    void DeviceListPorts(const std::vector<std::string>& paths, const std::vector<std::string>&) override {
        portPaths = paths;
    }
    std::string GetStatusLabelDeviceSearching() override { return "Searching"; }
    void UpdateUIReadingsPanel(const TUIActiveFlags&) override {}
    void UpdateUI(bool) override { calls.push_back("UpdateUI"); }
    void Terminate() override { terminated = true; }
    int Count(const std::string& call) const {
        int n = 0;
        for (const auto& c : calls) n += c == call;
        return n;
    }
};

class FakeReadingsPanel : public IBrenmoReadingsPanel {
public:
    int cyclic = 0, errorChecks = 0;
    void CheckErrorsWarning() override { ++errorChecks; }
    void OnAppMouseWheel(unsigned, int, int, int, bool& handled) override { handled = true; }
    void UpdateCyclicValues() override { ++cyclic; }
    void RetranslateUI() override {}
};

// The application logic as the controller needs it; the timers are the controller's.
class ControllerTestLogic : public TBaseLogic, public IControllerLogic {
public:
    using TBaseLogic::TBaseLogic;
    ~ControllerTestLogic() override { Destroy(); }

    TController* controller = nullptr;
    std::unique_ptr<TModuleSetup> setup;
    int starts = 0, activePageUpdates = 0, translations = 0, customized = 0;
    // False keeps the polling thread stopped after a command (a measurement of the command alone).
    bool restoreThread = true;

    // The accessory modules (OBD, analog in/out) when set before Create.
    TModuleSetup::TFactories factories;
    void Initialize() override { setup = std::make_unique<TModuleSetup>(Manager(), UIState(), factories); }
    void Start() override { ++starts; }
    std::function<void(uint8_t)> onInitPort;
    void InitPort(uint8_t num, bool autoOpen, bool clearValues) override {
        if (onInitPort) onInitPort(num);
        Manager().ChangePort(num, autoOpen, clearValues);
    }
    void ReconfigureModules(const std::string& sender, bool shortSelect) override {
        if (setup) setup->ReconfigureModules(sender, shortSelect);
    }
    void StopTimerMain(bool& running, const std::string& sender) override {
        running = controller->TimerMainEnabled();
        controller->TimerMainStop(sender);
    }
    void StopTimerThread(bool& running, const std::string& sender) override {
        running = Manager().TimerThread().Enabled();
        controller->TimerThreadStop(sender);
    }
    void RestoreTimerMain(bool running, const std::string& sender) override {
        if (running) controller->TimerMainStart(sender);
    }
    void RestoreTimerThread(bool running, const std::string& sender) override {
        if (running && restoreThread) controller->TimerThreadStart(sender);
    }

    // The permission for device commands; always granted unless set.
    std::function<bool()> authorized;
    bool AuthorizedAction() override { return authorized ? authorized() : TBaseLogic::AuthorizedAction(); }

    TBaseLogic& Base() override { return *this; }
    TModuleSetup& Modules() override { return *setup; }
    void UpdateActivePage(bool) override { ++activePageUpdates; }
    void ProcessActiveCyclicValues() override {}
    bool ViewDialogOpen() const override { return false; }
    std::string activePage; // the page shown
    bool PageActive(const std::string& pageName) const override { return pageName == activePage; }
    bool AutoSetupDialogOpen() const override { return false; }
    void UpdatePagesToHardware() override {}
    void ProcessBindingEvents(const std::string&) override {}
    void ProcessWindowBindingEvents() override {}
    // Runs inside every retranslation (a test may throw from it).
    std::function<void()> onTranslate;
    void TranslateUI() override {
        ++translations;
        if (onTranslate) onTranslate();
    }
    void CustomizeParams(TCustomProductVersion) override { ++customized; }
    // Runs when the pages get their last words before going off-line.
    std::function<void()> onBeforeOffLine;
    void BeforeOffLine() override {
        if (onBeforeOffLine) onBeforeOffLine();
    }
};

// portPath: the device path the port table lists (a path whose name starts with "rfcomm" is a
// Bluetooth link). inMemory: the in-process simulator behind the in-memory port; otherwise the
// system's serial layer opens portPath (a simulator's pseudo-terminal) and polling can run.
class ControllerRig {
public:
    // device: the system port's stand-in when not in memory (the system's own when null).
    // accessories: with the program's OBD and analog in/out modules.
    explicit ControllerRig(std::string portPath = "/nonexistent/ttyUSB9", bool inMemory = true,
                           std::shared_ptr<IComPortDevice> device = nullptr, bool accessories = false)
        : memory(inMemory ? std::make_shared<MemoryPort>(true) : nullptr),
          manager(memory ? std::static_pointer_cast<IComPortDevice>(memory) : device) {
        common.SetUserInterface(&ui);
        manager.SetCommon(&common);
        manager.SetLogic(&logic);
        table->AddExtraPath(portPath);
        table->Refresh(false);
        port = static_cast<uint8_t>(table->NumberOf(portPath));
        manager.ComPort().SetPortTable(table);
        manager.ComPort().SetComDevice(port);
        manager.ComPort().SetBaudRate(comBR9600);
        if (memory)
            memory->SetOnWrite([this](MemoryPort& p, std::span<const uint8_t> bytes) {
                if (answering) p.Feed(sim.Exchange(bytes));
            });
        logic.SetUserInterface(&ui);
        logic.SetFormFactory(&forms);
        logic.SetPortTable(table);
        if (accessories) logic.factories = DeviceAccessoryFactories();
        logic.Create();
        manager.ConnectUIState(*logic.UIState());
        controller = std::make_unique<TController>(logic, manager, common, config, nullptr);
        logic.controller = controller.get();
        controller->SetBrenmoForm(&form);
        controller->SetBrenmoReadingsPanel(&panel);
        controller->SetPortTable(table);
        controller->SetClock([this] { return now; });
        if (inMemory)
            controller->SetSleep([](std::chrono::milliseconds) {});
        else
            manager.TimerThread().Start();
    }
    ~ControllerRig() {
        manager.TimerThread().SetEnabled(false);
        manager.ComPort().Close();
        controller.reset();
        manager.SetLogic(nullptr);
    }

    FakeUserInterface ui;
    TCommon common;
    TConfig config{common};
    sim::Simulator sim;
    std::atomic<bool> answering{true}; // read by the polling thread
    std::shared_ptr<MemoryPort> memory;
    TManager manager;
    std::shared_ptr<TPortTable> table = std::make_shared<TPortTable>(
        nullptr, TPortTableOptions{"/nonexistent-sys", "/nonexistent-dev", "/nonexistent-udev"});
    uint8_t port = 0;
    ControllerTestLogic logic{manager};
    FakeFormFactory forms{logic};
    FakeMainForm form;
    FakeReadingsPanel panel;
    std::unique_ptr<TController> controller;
    std::chrono::steady_clock::time_point now{};

    TModuleTesk& Tesk() { return logic.Modules().Tesk(); }
    // One timer event after the given time.
    void Tick(std::chrono::milliseconds after = TController::kTick) {
        now += after;
        controller->TimerMainFire();
    }
    // Ticks every 50 ms of real time, running deferred calls, until the condition holds; false
    // after the limit.
    bool TickUntil(const std::function<bool()>& condition,
                   std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto end = std::chrono::steady_clock::now() + limit * TESK_TIMEOUT_FACTOR;
        while (std::chrono::steady_clock::now() < end) {
            Tick();
            ui.RunPending();
            if (condition()) return true;
            std::this_thread::sleep_for(TController::kTick);
        }
        return false;
    }
    // The start routine and the first tick after it.
    void Start() {
        controller->Initialize();
        Tick(TController::kFirstTick);
        ui.RunPending();
    }
    // The start routine until the device answers, as an installer gets there: a search that a
    // loaded machine made miss the device ends in the retry question, answered with Retry (twice
    // at most) and not kept among the boxes. False when the device never answered.
    bool StartConnected() {
        auto before = ui.whileOpen;
        ui.whileOpen = [this](const ShownBox& box) {
            if (missedSearches == 2 || box.text.find("Press Retry to reconnect.") == std::string::npos) return;
            ++missedSearches;
            ui.boxes.pop_back();
            ui.beeps.pop_back();
            ui.answers.push_front(mrRetry);
        };
        Start();
        const bool connected = TickUntil([this] { return manager.DeviceCompatible(); });
        ui.whileOpen = std::move(before);
        return connected;
    }
    int missedSearches = 0;
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const auto& b : ui.boxes) texts.push_back(b.text);
        return texts;
    }
};

} // namespace tesk::test
