#pragma once
// The application logic as the program wires it to the controller, with a main window and a
// notebook that record what they are asked and one page of the controller's basic settings; the
// simulated controller answers on an in-memory port (one clock the test moves) or on a
// pseudo-terminal (real time, the polling thread running).
#include "ControllerRig.h"
#include "LogicRig.h"
#include "SimLine.h"
#include "TeskMemoryRig.h"
#include "TestFolder.h"

#include "Application/core/PageSettings.h"
#include "Application/core/ProgramLogic.h"
#include "Model/UserWrite.h"
#include "Simulator/SimPty.h"

#include <atomic>
#include <filesystem>
#include <stdexcept>

namespace tesk::test {

// A main window whose unsaved-changes check answers as the test says.
struct CloseForm : FakeMainForm {
    bool keepChanges = true;
    int closeQueries = 0;
    bool ApplicationCloseQuery() override { return ++closeQueries, keepChanges; }
};

class ControllerSettingsRig {
public:
    explicit ControllerSettingsRig(bool pty)
        : FFolder(pty ? NewTestFolder("tesk-settings-") : std::filesystem::path{}),
          memory(pty ? nullptr : std::make_shared<MemoryPort>()), manager(memory) {
        common.SetUserInterface(&ui);
        manager.SetCommon(&common);
        manager.SetClearFastBaudRateBlockers([] {});
        sim.UseControllerOnly();
        if (pty) {
            line = std::make_unique<sim::SimPty>(sim, (FFolder / "ttySIM").string());
            line->Start();
            portNumber = UseOnlyDevice(manager.ComPort(), line->DevicePath());
        } else {
            // One clock for the manager's write delay and the controller's close check.
            manager.SetClock([this] { return now.load(); },
                             [this](std::chrono::milliseconds d) { now = now.load() + d; });
            AnswerFromSimulator(*memory, sim, sent, scripted);
            manager.ComPort().SetBaudRate(comBR9600);
            manager.ComPort().Open();
            controller.SetClock([this] { return now.load(); });
        }
        logic.SetCommon(&common);
        logic.SetUserInterface(&ui);
        logic.SetNotebook(&notebook);
        logic.SetDeviceLocked([this] { return Tesk().UIState().IntValueOf("RealDeviceIsLocked") != 0; });
        logic.Create();
        logic.SetController(&controller);
        controller.SetBrenmoForm(&form);
        notebook.placements["PageBasic"] = INotebook::TPlacement{0, true};
        logic.CreateBasePage(page);
        if (!logic.ChangePage("PageBasic", 0, "")) throw std::logic_error("the page is not shown");
        page.settings = TPageSettings(
            TSectionNames{snAppBasic}, [this](const TSectionNames&) { return Tesk().ReadConfiguration({"AppBasic"}); },
            [this](const TSectionNames&) {
                statesSeenByWrite.push_back(logic.AutoSaveState());
                if (writeThrows) throw std::runtime_error("line gone");
                return Tesk().WriteConfiguration({"AppBasic"});
            },
            [this](const TSectionNames& s) { return logic.SetStandardSettings(s), true; });
        controller.TimerMainStart("test");
        if (pty) manager.TimerThread().Start(); // enabled by the test
    }
    ~ControllerSettingsRig() {
        manager.TimerThread().SetEnabled(false);
        manager.ComPort().Close();
        if (line) line->Stop();
        std::error_code ec;
        if (!FFolder.empty()) std::filesystem::remove_all(FFolder, ec);
    }

    // The manager's connection set-up (on the pseudo-terminal up to three attempts, as the
    // polling thread would reconnect on a loaded machine).
    bool Connect() {
        if (!line) {
            manager.InitCommunication(false);
            return manager.DeviceCompatible();
        }
        for (int attempt = 0; attempt < 3 && (attempt == 0 || !manager.DeviceCompatible()); ++attempt)
            manager.ChangePort(portNumber, true, false);
        return manager.DeviceCompatible();
    }
    TModuleTesk& Tesk() { return logic.Setup().Tesk(); }
    TVariable& Injectors() { return *logic.UIState()->FindVariable("ConfigGasInjectors"); }
    // The page's setting, read under the variables' lock (the polling thread may copy meanwhile).
    int InjectorsValue() {
        TVariablesLockGuard lock(VariablesLock());
        return Injectors().IntValue();
    }
    // Changes the page's setting as the user would.
    void Edit() { UserSetIntValue(Injectors(), InjectorsValue() == 4 ? 6 : 4); }
    // Requests of the controller with that command code the simulator received.
    size_t Received(uint8_t code) {
        size_t n = 0;
        for (const auto& r : sim.Requests()) n += r.size() > 2 && r[0] == 0xC3 && r[2] == code;
        return n;
    }
    // What the device has stored, read back (in-memory line).
    int DeviceInjectors() {
        if (!Tesk().ReadConfiguration({"AppBasic"})) throw std::runtime_error("the read-back failed");
        return Tesk().DevState().Var("ConfigGasInjectors").IntValue();
    }

private:
    std::filesystem::path FFolder;

public:
    sim::Simulator sim;
    std::unique_ptr<sim::SimPty> line;
    uint8_t portNumber = 0;
    std::shared_ptr<MemoryPort> memory;
    std::vector<std::vector<uint8_t>> sent;
    std::map<uint8_t, std::deque<std::vector<uint8_t>>> scripted;
    TManager manager;
    FakeUserInterface ui;
    TCommon common;
    TConfig config{common};
    FakeNotebook notebook;
    TProgramLogic logic{manager};
    TController controller{logic, manager, common, config, nullptr};
    CloseForm form;
    FakePage page{"PageBasic"};
    std::atomic<std::chrono::steady_clock::time_point> now{};
    std::vector<TAutoSaveState> statesSeenByWrite; // by the page's write
    bool writeThrows = false;
};

} // namespace tesk::test
