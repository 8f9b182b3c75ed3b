// The controller module end to end over a real pseudo-terminal against the simulated controller:
// connection, identity, initial read, polling on the worker thread, queued configuration writes,
// reconnection and faults.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Simulator/SimTesk.h"
#include "Tesk/TeskConfigBlock.h"
#include "TeskRig.h"

using namespace tesk;
using namespace std::chrono_literals;

namespace {

// A settings page: writes the configuration sections through the module.
struct ConfigPage {
    TModuleTesk* module = nullptr;
    TPendingWriteTarget target{[this] { module->WriteConfiguration(TeskConfigurationSections()); }};
};

} // namespace

TEST(TeskModulePty, ConnectsIdentifiesReadsAndKeepsPolling) {
    TeskPtyRig rig('K');
    rig.Connect();
    ASSERT_TRUE(rig.manager.DeviceCompatible());
    EXPECT_TRUE(rig.module->ModuleCompatible());
    EXPECT_TRUE(rig.module->PresentInSession());
    EXPECT_EQ(rig.module->Info().AppReleaseVersion().Formatted(), "K");
    EXPECT_EQ(rig.UI("TestAppReleaseVersion").Formatted(), "K");
    // Initial read: identity, readings and the configuration (factory defaults of the simulator),
    // each once; a loaded machine may have made the protocol repeat a late one.
    const auto repeats = static_cast<size_t>(rig.manager.SessionCommandRepeatCount());
    EXPECT_GE(CountRequests(rig.sim, cmdTeskGetReadings), 1u);
    EXPECT_GE(CountRequests(rig.sim, cmdTeskReadConfiguration), 1u);
    EXPECT_LE(CountRequests(rig.sim, cmdTeskGetReadings) + CountRequests(rig.sim, cmdTeskReadConfiguration),
              2u + repeats);
    EXPECT_DOUBLE_EQ(rig.UI("ConfigSwitchingTemp").DoubleValue(), 35);
    EXPECT_EQ(rig.UI("PanelLinBitOptions").IntValue(), 85);
    EXPECT_GT(rig.UI("RealRPM").IntValue(), 500);
    EXPECT_TRUE(rig.manager.SessionCommandErrors().empty());

    rig.StartPolling();
    // Readings keep arriving and move.
    const size_t before = CountRequests(rig.sim, cmdTeskGetReadings);
    ASSERT_TRUE(WaitFor([&] { return CountRequests(rig.sim, cmdTeskGetReadings) >= before + 10; }));
    // The worker writes the readings meanwhile: read as the UI does, under the variables' lock.
    auto tred = [&] {
        TVariablesLockGuard lock(VariablesLock());
        return rig.UI("RealTred").DoubleValue();
    };
    const double tred1 = tred();
    ASSERT_TRUE(WaitFor([&] { return tred() > tred1; }));
    EXPECT_GT(rig.module->FTick2.load(), 0u);
    rig.StopPolling();
    EXPECT_TRUE(rig.manager.SessionCommandErrors().empty());
}

TEST(TeskModulePty, QueuedConfigurationWriteReachesTheControllerOnceAndReadsBack) {
    for (char release : {'A', 'H'}) {
        TeskPtyRig rig(release);
        rig.Connect();
        ASSERT_TRUE(rig.manager.DeviceCompatible()) << release;
        ConfigPage page;
        page.module = rig.module.get();
        rig.sim.ClearRequests();
        rig.StartPolling();
        // Three edits 100 ms apart: one write 500 ms after the last. A loaded machine that slept
        // far longer than asked may have written an edit early; then only the outcome is checked.
        auto lastEdit = std::chrono::steady_clock::now();
        bool paced = true;
        for (int rpm : {1100, 1200, 1300}) {
            {
                TVariablesLockGuard lock(VariablesLock());
                if (std::chrono::steady_clock::now() - lastEdit >= 400ms) paced = false;
                rig.UI("ConfigSwitchingRpm").SetIntValue(rpm);
                rig.manager.AddPendingSettingsWrite(page.target, 1);
                lastEdit = std::chrono::steady_clock::now();
            }
            std::this_thread::sleep_for(100ms);
        }
        const size_t early = CountRequests(rig.sim, cmdTeskWriteConfiguration);
        if (std::chrono::steady_clock::now() - lastEdit >= 400ms) paced = false;
        if (paced) {
            EXPECT_EQ(early, 0u) << release;
        }
        // Finished, with nothing left queued behind an early write.
        ASSERT_TRUE(WaitFor([&] { return rig.manager.WritingSettingsFinished() && !rig.manager.PendingSettingsWrite(); }))
            << release;
        rig.StopPolling();
        if (paced) {
            EXPECT_EQ(CountRequests(rig.sim, cmdTeskWriteConfiguration), 1u) << release;
        }
        // Stored by the controller, at the release's length.
        const sim::Bytes stored = rig.sim.Locked([](sim::Simulator& s) { return s.Controller().tesk->Block(cmdTeskReadConfiguration); });
        const TeskBlockField* f = FindTeskField(TeskConfigLayout(), "ConfigSwitchingRpm");
        ASSERT_GT(stored.size(), f->offset + 1u);
        EXPECT_EQ(stored[f->offset] << 8 | stored[f->offset + 1], 1300) << release;
        // Read back into both sides.
        ASSERT_TRUE(rig.module->ReadConfiguration(TeskConfigurationSections()));
        EXPECT_EQ(rig.UI("ConfigSwitchingRpm").IntValue(), 1300) << release;
        EXPECT_EQ(rig.module->DevState().Var("ConfigSwitchingRpm").IntValue(), 1300) << release;
        EXPECT_TRUE(rig.manager.SessionCommandErrors().empty()) << release;
    }
}

TEST(TeskModulePty, ReleaseADeviceIsReadWithoutLaterBlocks) {
    TeskPtyRig rig('A');
    rig.Connect();
    ASSERT_TRUE(rig.manager.DeviceCompatible());
    EXPECT_EQ(CountRequests(rig.sim, cmdTeskGetGasInjEffTestReadings), 0u);
    EXPECT_EQ(CountRequests(rig.sim, cmdTeskReadOBDAdaptTableB1), 0u);
    EXPECT_GT(rig.UI("RealRPM").IntValue(), 0);
    // Release-A readings carry no release-B fields.
    EXPECT_EQ(rig.UI("LeftInspectionDistance").IntValue(), 0);
    EXPECT_TRUE(rig.manager.SessionCommandErrors().empty());
}

TEST(TeskModulePty, ClosedLineReconnectsAndReadsAgain) {
    TeskPtyRig rig('K');
    rig.Connect();
    ASSERT_TRUE(rig.manager.DeviceCompatible());
    rig.StartPolling();
    rig.sim.InjectFault({sim::FaultKind::CloseLine});
    ASSERT_TRUE(WaitFor([&] { return !rig.manager.DeviceCompatible(); }));
    rig.pty.Reopen();
    rig.sim.ClearRequests();
    ASSERT_TRUE(WaitFor([&] { return rig.manager.DeviceCompatible(); }, 10000ms));
    ASSERT_TRUE(WaitFor([&] { return CountRequests(rig.sim, cmdTeskGetReadings) >= 3; }));
    EXPECT_GE(CountRequests(rig.sim, cmdTeskGetInfo), 1u);
    EXPECT_GE(CountRequests(rig.sim, cmdTeskReadConfiguration), 1u);
    rig.StopPolling();
}

TEST(TeskModulePty, FaultsGiveTheirErrorLinesAndPollingRecovers) {
    TeskPtyRig rig('K');
    rig.Connect();
    ASSERT_TRUE(rig.manager.DeviceCompatible());
    rig.manager.ClearSessionErrors();
    // Junk before an answer is skipped; a bad check byte is only counted; an error frame adds
    // its line. Each hits one readings answer.
    rig.sim.InjectFault({sim::FaultKind::Junk, 1, 5, -1, cmdTeskGetReadings});
    EXPECT_TRUE(rig.module->GetReadings());
    rig.sim.InjectFault({sim::FaultKind::BadCheck, 1, 0, -1, cmdTeskGetReadings});
    rig.module->GetReadings();
    EXPECT_GE(rig.manager.SessionCommandCrcErrorCount(), 1);
    rig.sim.InjectFault({sim::FaultKind::ErrorFrame, 1, 0, -1, cmdTeskGetReadings});
    EXPECT_FALSE(rig.module->GetReadings());
    const auto errors = rig.manager.SessionCommandErrors();
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find("ErrorFrame"), std::string::npos) << errors.back();
    // The line is good again: polling goes on.
    rig.manager.ClearSessionErrors();
    rig.StartPolling();
    const size_t before = CountRequests(rig.sim, cmdTeskGetReadings);
    ASSERT_TRUE(WaitFor([&] { return CountRequests(rig.sim, cmdTeskGetReadings) >= before + 5; }));
    rig.StopPolling();
    EXPECT_TRUE(rig.manager.DeviceCompatible());
    for (const auto& e : rig.manager.SessionCommandErrors()) ADD_FAILURE() << e;
}

// A controller that refuses its test or its identity request with an error frame is there: it
// stays connected and its whole configuration is read.
TEST(TeskModulePty, ErrorFrameToTheIdentityRequestsStillConnectsAndReadsEverything) {
    for (uint8_t command : {cmdTeskGetTest, cmdTeskGetInfo}) {
        SCOPED_TRACE(int(command));
        TeskPtyRig rig('K');
        rig.sim.InjectFault({sim::FaultKind::ErrorFrame, -1, 0, 0xC3, command});
        rig.Connect();
        ASSERT_TRUE(rig.manager.DeviceCompatible());
        EXPECT_TRUE(rig.module->ModuleCompatible());
        EXPECT_GE(CountRequests(rig.sim, cmdTeskReadConfiguration), 1u);
        EXPECT_DOUBLE_EQ(rig.UI("ConfigSwitchingTemp").DoubleValue(), 35);
        const auto errors = rig.manager.SessionCommandErrors();
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors.front().find("ErrorFrame"), std::string::npos) << errors.front();
        // Polling goes on.
        rig.StartPolling();
        const size_t before = CountRequests(rig.sim, cmdTeskGetReadings);
        EXPECT_TRUE(WaitFor([&] { return CountRequests(rig.sim, cmdTeskGetReadings) >= before + 3; }));
        rig.StopPolling();
        EXPECT_TRUE(rig.manager.DeviceCompatible());
    }
}

TEST(TeskModulePty, MaxCorrectionChangeStopsPollingAndRestoresItAndTheNotification) {
    TeskPtyRig rig('K');
    rig.Connect();
    ASSERT_TRUE(rig.manager.DeviceCompatible());
    rig.StartPolling();
    rig.sim.ClearRequests();
    rig.module->UpdateZeraMaxCorr(10);
    EXPECT_EQ(rig.logic.timerStops.load(), 1);
    EXPECT_TRUE(rig.logic.sendUIStateChange.load());
    EXPECT_TRUE(rig.manager.TimerThread().Enabled());
    EXPECT_EQ(CountRequests(rig.sim, cmdTeskWriteCalibrationParams), 1u);
    // Polling goes on after the operation.
    const size_t before = CountRequests(rig.sim, cmdTeskGetReadings);
    EXPECT_TRUE(WaitFor([&] { return CountRequests(rig.sim, cmdTeskGetReadings) > before; }));
    rig.StopPolling();
}
