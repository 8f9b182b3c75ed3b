// The RGB panel's LED tests against the simulated controller on a pseudo-terminal: a test runs
// on the device, its flag comes back in the readings and disables its button until it is over;
// before release "J" the test is refused with a warning and nothing is sent.
#include "../../../Application/core/ControllerRig.h"

#include "Simulator/SimPty.h"
#include "Simulator/SimTesk.h"
#include "Tesk/TeskCommands.h"
#include "Teskapp/core/PanelConfig.h"
#include "TestFolder.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tesk {
namespace {

using namespace std::chrono_literals;

struct PanelLedTestSim : ::testing::Test {
    PanelLedTestSim()
        : folder(NewTestFolder("tesk-panel-")), rig((folder / "ttySIM").string(), false),
          pty(rig.sim, (folder / "ttySIM").string()) {
        pty.Start();
    }
    ~PanelLedTestSim() override {
        rig.manager.TimerThread().SetEnabled(false);
        pty.Stop();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    void Start(char release) {
        rig.sim.Locked([release](sim::Simulator& s) { s.Controller().identity.release = release; });
        ASSERT_TRUE(rig.StartConnected());
    }
    std::vector<int> Actions() {
        // Only the LED tests: the connection sends actions of its own.
        std::vector<int> tests;
        for (int a : rig.sim.Locked([](sim::Simulator& s) { return s.Controller().tesk->actions; }))
            if (a == doACT_APP_panelRGB_testLedBright || a == doACT_APP_panelRGB_testLedDark) tests.push_back(a);
        return tests;
    }
    // A flag bit as 0 or 1.
    int32_t Flag(const char* name) {
        TVariablesLockGuard lock(VariablesLock());
        return rig.Tesk().UIState().IntValueOf(name, 0) != 0 ? 1 : 0;
    }
    // The flags the test buttons follow, as one poll left them.
    struct TestFlags {
        int32_t bright = 0, dark = 0;
        bool malfunction = false;
    };
    TestFlags Flags() {
        TVariablesLockGuard lock(VariablesLock());
        return {Flag("RealPanelRgbDiodesTestBright"), Flag("RealPanelRgbDiodesTestDark"), Flag("RealMalfunction") != 0};
    }

    std::filesystem::path folder;
    test::ControllerRig rig;
    sim::SimPty pty;
};

TEST_F(PanelLedTestSim, TestsRunOnTheDeviceAndTheirFlagsComeBackInTheReadings) {
    Start('J');
    TPanelConfig panel(rig.logic, rig.Tesk(), rig.common, &rig.config);
    ASSERT_EQ(panel.DeviceDoAction("QvwRgbBtnTestLedBright"), TDeviceActionStep::Run);
    // The test lasts a number of the polling thread's readings, a fraction of a second: the
    // buttons are judged on the flags of the poll that showed it running, not on a later one.
    TestFlags running;
    ASSERT_TRUE(WaitFor([&] { return (running = Flags()).bright == 1; }, 10s));
    EXPECT_FALSE(TestButtonEnabled(running.bright, running.malfunction));
    EXPECT_TRUE(TestButtonEnabled(running.dark, running.malfunction));

    ASSERT_EQ(panel.DeviceDoAction("QvwRgbBtnTestLedDark"), TDeviceActionStep::Run);
    ASSERT_TRUE(WaitFor([&] {
        const TestFlags f = Flags();
        return f.dark == 1 && f.bright == 0;
    }, 10s));
    EXPECT_EQ(Actions(), (std::vector<int>{doACT_APP_panelRGB_testLedBright, doACT_APP_panelRGB_testLedDark}));
    // The polling thread runs again after each action.
    EXPECT_TRUE(rig.manager.TimerThread().Enabled());
    ASSERT_TRUE(WaitFor([&] { return Flag("RealPanelRgbDiodesTestDark") == 0; }, 20s));
}

TEST_F(PanelLedTestSim, BeforeReleaseJTheTestIsRefusedWithTheVersion) {
    Start('H');
    TPanelConfig panel(rig.logic, rig.Tesk(), rig.common, &rig.config);
    EXPECT_EQ(panel.DeviceDoAction("QvwRgbBtnTestLedDark"), TDeviceActionStep::Warn);
    ASSERT_FALSE(rig.ui.boxes.empty());
    EXPECT_EQ(rig.ui.boxes.back().text, "Available from version: 4.0J");
    EXPECT_TRUE(Actions().empty());
}

} // namespace
} // namespace tesk
