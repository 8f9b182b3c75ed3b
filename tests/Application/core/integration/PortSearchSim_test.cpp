// The port search against the simulated controller on a pseudo-terminal, among a port where
// nothing answers and a port another program holds.
#include "../BaseLogicFixture.h"

#include "BootRig.h"
#include "Link/PortTable.h"
#include "PtyPair.h"

#include <gtest/gtest.h>

namespace tesk {
namespace {

// Fixture with three pseudo-terminal pairs besides the simulator's line: dead and deadAfter have
// nothing answering on them, and busy is kept open by holder as if another program held it.
struct PortSearchSim : ::testing::Test {
    BootRig rig;
    PtyPair dead;
    PtyPair busy;
    PtyPair deadAfter;
    TComMultiPort holder;
    // The system, device and udev folders point nowhere, so the table's ports come from the extra
    // paths the constructor adds.
    std::shared_ptr<TPortTable> table = std::make_shared<TPortTable>(
        nullptr, TPortTableOptions{"/nonexistent-sys", "/nonexistent-dev", "/nonexistent-udev"});
    test::TestLogic logic{rig.manager};
    test::FakeFormFactory forms{logic};
    // Port numbers the table gave each path, filled in by the constructor after the refresh.
    int deadPort = 0, busyPort = 0, simPort = 0, deadAfterPort = 0;

    PortSearchSim() {
        // The rig's own port is closed first, so the search has to open each port itself.
        rig.manager.ComPort().Close();
        // The four paths are added in this order: dead, busy, the simulator's line, deadAfter.
        for (const std::string& path : {dead.SlavePath(), busy.SlavePath(), rig.line.pty.DevicePath(), deadAfter.SlavePath()})
            table->AddExtraPath(path);
        table->Refresh(false);
        deadPort = table->NumberOf(dead.SlavePath());
        busyPort = table->NumberOf(busy.SlavePath());
        simPort = table->NumberOf(rig.line.pty.DevicePath());
        deadAfterPort = table->NumberOf(deadAfter.SlavePath());
        holder.SetPortTable(table);
        holder.SetBaudRate(comBR9600);
        // holder opens the busy port at 9600 and keeps it open until the destructor, so the search
        // meets a port already in use.
        holder.SetComDevice(static_cast<uint8_t>(busyPort));
        holder.Open();
        rig.manager.ComPort().SetPortTable(table);
        logic.SetPortTable(table);
        logic.SetFormFactory(&forms);
        // Each port the search tries is switched to on the manager through ChangePort.
        logic.onInitPort = [this](uint8_t num) { rig.manager.ChangePort(num, true, true); };
    }
    ~PortSearchSim() override { holder.Close(); }

    // Clears the recorded calls so Tried sees only this search, makes lastUsed the current device,
    // then runs the search from start to stop.
    void Search(int lastUsed) {
        logic.calls.clear();
        rig.manager.ComPort().SetComDevice(static_cast<uint8_t>(lastUsed));
        logic.SearchPortStart(1, "Searching");
        logic.SearchPortStop();
    }
    std::vector<std::string> Tried() const {
        std::vector<std::string> tried;
        // rfind with position 0 is a prefix test: only calls that begin with "InitPort" count as
        // tried ports.
        for (const auto& call : logic.calls)
            if (call.rfind("InitPort", 0) == 0) tried.push_back(call);
        return tried;
    }
    static std::string Try(int port) { return "InitPort " + std::to_string(port); }
};

TEST_F(PortSearchSim, FindsTheControllerPastDeadAndBusyPorts) {
    ASSERT_TRUE(holder.IsOpen());
    Search(deadAfterPort);
    EXPECT_TRUE(rig.manager.DeviceCompatible());
    // Starting from deadAfter, the search goes round to dead and busy before it reaches the
    // simulator's port, where it stops.
    EXPECT_EQ(Tried(), (std::vector<std::string>{Try(deadAfterPort), Try(deadPort), Try(busyPort), Try(simPort)}));
    EXPECT_EQ(rig.manager.ComPort().ComDevice(), simPort);

    // Next time the controller's port comes first and is the only one tried.
    Search(simPort);
    EXPECT_TRUE(rig.manager.DeviceCompatible());
    // With the simulator's port as the last used one, one try is enough.
    EXPECT_EQ(Tried(), (std::vector<std::string>{Try(simPort)}));
}

TEST_F(PortSearchSim, BootloaderStopsTheSearch) {
    // A controller in its bootloader ends the search at the simulator's port, in bootloader mode
    // rather than connected.
    rig.OnSim([](sim::SimController& c) { c.inBootloader = true; });
    Search(deadPort);
    EXPECT_TRUE(rig.manager.BootloaderMode());
    EXPECT_EQ(Tried(), (std::vector<std::string>{Try(deadPort), Try(busyPort), Try(simPort)}));
}

TEST_F(PortSearchSim, CancelGoesOffLine) {
    // The fake dialog cancels after the first step, so the search ends without a connection and
    // its thread is left disabled.
    forms.cancelAfterStep = 1;
    Search(deadPort);
    EXPECT_TRUE(rig.manager.OffLineMode());
    EXPECT_FALSE(logic.SearchPortThread().Enabled());
    EXPECT_FALSE(rig.manager.DeviceCompatible());
}

} // namespace
} // namespace tesk
