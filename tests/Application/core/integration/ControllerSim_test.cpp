// The application controller against the simulated controller on a pseudo-terminal: connecting
// through the port search, the line speed switched both ways with the simulator's line following
// it, the lock, a lost line, and the fast rate refused on a Bluetooth link.
#include "../ControllerRig.h"

#include "Model/SectionNames.h"
#include "Model/Variables.h"
#include "Services/History.h"
#include "Services/LockOrder.h"
#include "Simulator/SimPty.h"
#include "Simulator/SimTesk.h"
#include "TestFolder.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tesk {
namespace {

using namespace std::chrono_literals;

struct ControllerSim : ::testing::Test {
    explicit ControllerSim(const std::string& linkName = "ttySIM")
        : folder(NewTestFolder("tesk-controller-")), rig((folder / linkName).string(), false),
          pty(rig.sim, (folder / linkName).string()) {
        pty.Start();
        pty.SetPacing(true); // at the speed the program set on the line
    }
    ~ControllerSim() override {
        rig.manager.TimerThread().SetEnabled(false);
        pty.Stop();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    template <class F>
    auto OnSim(F&& f) {
        return rig.sim.Locked([&](sim::Simulator& s) { return f(*s.Controller().tesk); });
    }

    std::filesystem::path folder;
    test::ControllerRig rig;
    sim::SimPty pty;
};

TEST_F(ControllerSim, ConnectsThroughThePortSearchAndSwitchesTheLineSpeedBothWays) {
    ASSERT_TRUE(rig.StartConnected());
    EXPECT_EQ(rig.forms.created, 1 + rig.missedSearches); // one connection dialog per search
    EXPECT_TRUE(rig.manager.TimerThread().Enabled());
    ASSERT_TRUE(rig.TickUntil([&] { return rig.form.caption.find("GAS ECU: ---") == std::string::npos; }));
    EXPECT_EQ(pty.LineBaud(), 9600u);

    rig.controller->Execute("ActDeviceFastCommunication");
    EXPECT_EQ(rig.manager.ComPort().BaudRate(), comBR38400);
    EXPECT_EQ(OnSim([](sim::SimTeskController& c) { return c.acceptedBaudRate; }), BR_38400);
    EXPECT_EQ(pty.LineBaud(), 38400u);
    EXPECT_TRUE(rig.manager.TimerThread().Enabled());
    const size_t before = rig.sim.Requests().size();
    ASSERT_TRUE(WaitFor([&] { return rig.sim.Requests().size() >= before + 3; }));
    EXPECT_TRUE(rig.manager.DeviceCompatible());

    rig.controller->Execute("ActDeviceFastCommunication");
    EXPECT_EQ(rig.manager.ComPort().BaudRate(), comBR9600);
    EXPECT_EQ(pty.LineBaud(), 9600u);
    EXPECT_TRUE(rig.ui.beeps.empty());
    EXPECT_TRUE(rig.manager.DeviceCompatible());
}

// The dialog's tick takes the variables' lock while the search's set-up resets every variable
// and reads the controller; here the UI side has so many more variables that the set-up's passes
// over them take long. A pass lets go of the lock every short while, and a UI thread waiting for
// it then gets it, before the pass takes it again: no take that began while the UI thread waited
// comes before it (the lock checks count them), however long the machine keeps either thread
// from running.
TEST_F(ControllerSim, TheSearchLetsTheWaitingUIThreadHaveTheVariablesLockAtItsNextRelease) {
    if (!kLockChecks) GTEST_SKIP() << "built without lock checks";
    // The list grows while no other thread reads it.
    rig.manager.TimerThread().SetEnabled(false);
    TGlobalUIState& ui = *rig.logic.UIState();
    const std::string section = GetSectionName(snAppBasic);
    // The UI side does not own its variables: these outlive the rig.
    static std::vector<std::unique_ptr<TByteVariable>> extra;
    for (int i = 0; i < 200000; ++i) {
        extra.push_back(std::make_unique<TByteVariable>(kParam, section + ":Extra" + std::to_string(i), 0, ""));
        ui.Add(extra.back().get());
    }
    std::mutex waitsLock;
    std::vector<std::string> overtaken;
    SetLongWaitHandler([&](const TLongWait& wait) {
        if (wait.Overtaken == 0) return; // a wait that is only long comes of a busy machine
        std::lock_guard lock(waitsLock);
        overtaken.push_back(wait.Text);
    });
    // The tick takes the lock over and over while the search lasts: the UI thread meets every
    // pass, as a tick does now and then.
    rig.forms.onTick = [this] {
        while (rig.logic.SearchPortInProgress()) {
            std::lock_guard lock(VariablesLock());
            std::this_thread::yield();
        }
    };
    rig.logic.restoreThread = false;
    rig.controller->ActDeviceConnectExecute();
    SetLongWaitHandler(nullptr);
    EXPECT_TRUE(rig.manager.DeviceCompatible());
    std::lock_guard lock(waitsLock);
    EXPECT_TRUE(overtaken.empty()) << overtaken.size() << " waits overtaken, the first: " << overtaken.front();
}

// A stop asked while the polling thread reconnects and reads every setting ends that step at its
// next exchange: no request follows the one on the line as the stop is asked, the stop notes its
// wait in the history, and polling resumed connects afresh.
TEST_F(ControllerSim, AStopDuringAReconnectEndsTheStepAtItsNextExchange) {
    ASSERT_TRUE(rig.StartConnected());
    // Every answer comes late: the whole read of a reconnect takes many seconds.
    rig.sim.InjectFault({.kind = sim::FaultKind::LateAnswer, .count = -1, .param = 150});
    // A loaded machine can make a late answer later still, past the answer time-out: that set-up
    // attempt fails (the program counts it) and the step waits out its reconnect pause, where the
    // stop meets no exchange. Such a round is not the case looked at, and is made again.
    bool metTheSetUp = false;
    for (int round = 0; round < 5 && !metTheSetUp; ++round) {
        rig.controller->TimerThreadStop("test");
        rig.manager.SetDeviceCompatible(false);
        const size_t beforeReconnect = rig.sim.Requests().size();
        rig.controller->TimerThreadStart("test");
        // A few exchanges in; the failed attempts counted before the set-up is seen running.
        int failedBefore = 0;
        ASSERT_TRUE(WaitFor([&] {
            failedBefore = rig.manager.InitCommunicationErrorCount();
            return rig.sim.Requests().size() >= beforeReconnect + 3 && rig.manager.InitCommunicationInProgress();
        }, 30000ms));
        ClearHistory();
        // The requests the simulator has had once the stop is asked, seen beside the stopping thread.
        std::atomic<long> atStop{-1};
        std::thread watch([&] {
            if (WaitFor([&] { return rig.manager.TimerThread().StopRequested(); }, 30000ms))
                atStop = static_cast<long>(rig.sim.Requests().size());
        });
        rig.controller->TimerThreadStop("test");
        watch.join();
        ASSERT_GE(atStop.load(), 0) << "the stop was never asked";
        if (rig.manager.InitCommunicationErrorCount() != failedBefore) {
            std::printf("a set-up attempt timed out before the stop: once more\n");
            continue;
        }
        metTheSetUp = true;
        EXPECT_LE(static_cast<long>(rig.sim.Requests().size()) - atStop.load(), 1) << "requests after the one on the line";
        EXPECT_FALSE(rig.manager.InitCommunicationInProgress());
        EXPECT_FALSE(rig.manager.DeviceCompatible()) << "a half-read device is connected afresh";
        const std::vector<std::string> history = HistoryLines();
        EXPECT_TRUE(std::any_of(history.begin(), history.end(), [](const std::string& line) {
            return line.find("Disabling waited") != std::string::npos;
        }));
        EXPECT_FALSE(std::any_of(history.begin(), history.end(), [](const std::string& line) {
            return line.find("Work step failed") != std::string::npos;
        })) << "a stop is no failure of the step";
    }
    ASSERT_TRUE(metTheSetUp) << "no round's stop met the set-up";

    rig.sim.ClearFaults();
    rig.controller->TimerThreadStart("test");
    EXPECT_TRUE(WaitFor([&] { return rig.manager.DeviceCompatible() && !rig.manager.InitCommunicationInProgress(); }));
}

TEST_F(ControllerSim, LocksWithACodeAndRefusesAWrongOne) {
    ASSERT_TRUE(rig.StartConnected());
    ASSERT_TRUE(rig.TickUntil([&] { return rig.controller->Actions().Enabled("ActDeviceLock"); }));
    rig.ui.inputText = "0042";
    rig.controller->Execute("ActDeviceLock");
    EXPECT_TRUE(OnSim([](sim::SimTeskController& c) { return c.locked; }));
    EXPECT_EQ(OnSim([](sim::SimTeskController& c) { return c.lockCode; }), 42);
    EXPECT_TRUE(rig.controller->Actions().Enabled("ActDeviceUnlock"));

    rig.ui.inputText = "0043";
    rig.controller->Execute("ActDeviceUnlock");
    EXPECT_TRUE(OnSim([](sim::SimTeskController& c) { return c.locked; }));
    EXPECT_EQ(rig.ui.beeps.size(), 1u);

    rig.ui.inputText = "0042";
    rig.controller->Execute("ActDeviceUnlock");
    EXPECT_FALSE(OnSim([](sim::SimTeskController& c) { return c.locked; }));
    EXPECT_TRUE(rig.controller->Actions().Enabled("ActDeviceLock"));
}

TEST_F(ControllerSim, LockedControllerFoundOnConnectionOffersToUnlock) {
    OnSim([](sim::SimTeskController& c) {
        c.locked = true;
        c.lockCode = 7;
        return 0;
    });
    rig.ui.answers = {mrYes};
    rig.ui.inputText = "0007"; // typed into the Unlock command the answer queues
    ASSERT_TRUE(rig.StartConnected());
    ASSERT_TRUE(rig.TickUntil([&] { return !OnSim([](sim::SimTeskController& c) { return c.locked; }); }));
    ASSERT_FALSE(rig.ui.boxes.empty());
    EXPECT_NE(rig.ui.boxes[0].text.find("Connected to a locked device."), std::string::npos);
}

TEST_F(ControllerSim, ReconnectsAfterTheLineWentAway) {
    ASSERT_TRUE(rig.StartConnected());
    ASSERT_TRUE(rig.TickUntil([&] { return rig.form.caption.find("GAS ECU: ---") == std::string::npos; }));
    // On a closed line the attempts fail at once, paced by the reconnect pause, and a tick after
    // more than the program allows (a few seconds) goes off-line: a round whose line came back only
    // then (a loaded machine) is not the case looked at; connected afresh, it is made again.
    bool backInTime = false;
    for (int round = 0; round < 3; ++round) {
        rig.ui.boxes.clear();
        rig.sim.InjectFault({sim::FaultKind::CloseLine});
        ASSERT_TRUE(rig.TickUntil([&] { return !rig.manager.DeviceCompatible(); }));
        // The caption follows at the tick after the one that saw the line go.
        EXPECT_TRUE(rig.TickUntil([&] { return rig.form.caption.find("GAS ECU: ---") != std::string::npos; }));
        pty.Reopen();
        const int failedWhileClosed = rig.manager.InitCommunicationErrorCount();
        ASSERT_TRUE(rig.TickUntil([&] {
            return rig.form.caption.find("GAS ECU: ---") == std::string::npos || rig.manager.OffLineMode();
        }, 20s));
        backInTime = !rig.manager.OffLineMode() || failedWhileClosed < TController::kFailedConnectionsBeforeOffLine;
        if (backInTime) break;
        std::printf("the line came back after %d failed attempts, the program had gone off-line: once more\n",
                    failedWhileClosed);
        ASSERT_FALSE(rig.ui.boxes.empty());
        EXPECT_NE(rig.ui.boxes.back().text.find("Program is unable to connect with device."), std::string::npos);
        // Connect asks about the settings read while off-line: not saved.
        for (int attempt = 0; attempt < 3 && !rig.manager.DeviceCompatible(); ++attempt) {
            rig.ui.answers = {mrNo};
            rig.controller->ActDeviceConnectExecute();
        }
        rig.ui.answers.clear();
        ASSERT_TRUE(rig.TickUntil([&] { return rig.form.caption.find("GAS ECU: ---") == std::string::npos; }));
    }
    ASSERT_TRUE(backInTime) << "no round brought the line back within the program's allowance";
    EXPECT_FALSE(rig.manager.OffLineMode());
    EXPECT_TRUE(rig.manager.TimerThread().Enabled());
}

struct ControllerBluetoothSim : ControllerSim {
    ControllerBluetoothSim() : ControllerSim("rfcomm0") {}
};

TEST_F(ControllerBluetoothSim, FastRateIsRefusedWithTheBluetoothReason) {
    ASSERT_TRUE(rig.StartConnected());
    rig.ui.boxes.clear();
    ASSERT_TRUE(rig.TickUntil([&] { return rig.controller->FastBaudRateBlockers()[0]; }));
    EXPECT_EQ(rig.controller->Actions().Get("ActDeviceFastCommunication").Hint,
              "Change communication speed - unavailable: Fast connection over Bluetooth port is not supported");
    rig.controller->Execute("ActDeviceFastCommunication");
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_EQ(rig.ui.boxes[0].text,
              "Fast communication unavailable!\r\n\r\nFast connection over Bluetooth port is not supported");
    EXPECT_EQ(pty.LineBaud(), 9600u);
    EXPECT_EQ(OnSim([](sim::SimTeskController& c) { return c.acceptedBaudRate; }), 0);
}

} // namespace
} // namespace tesk
