// The controller's device commands against the simulated devices on a pseudo-terminal, with the
// polling thread running: ignition sequence detection refused and accepted, setting the model
// (written before the gas map is cleared, and nothing cleared when the write fails), clearing a
// map, reading and clearing the stored diagnostic codes, and the OBD link detected, offered,
// connected, its trouble codes read and cleared, and disconnected through the controller, and
// connected and disconnected through the OBD adapter.
#include "../ControllerRig.h"

#include "Model/UserWrite.h"
#include "OBD/ModuleOBD.h"
#include "Simulator/SimOBD.h"
#include "Simulator/SimPty.h"
#include "Simulator/SimTesk.h"
#include "Tesk/TeskCommands.h"
#include "Tesk/TeskConfigBlock.h"
#include "TestFolder.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace tesk {
namespace {

using namespace std::chrono_literals;

// Fixture that connects the controller rig to the simulator over a pseudo-terminal at ttySIM in a
// fresh test folder, with helpers that read the simulator's state under its lock.
struct DeviceActionsSim : ::testing::Test {
    // Members are built in declaration order: the folder exists before the rig is given the
    // terminal path, and the pty serves the rig's simulator at that same path.
    DeviceActionsSim()
        : folder(NewTestFolder("tesk-device-actions-")), rig((folder / "ttySIM").string(), false, nullptr, true),
          pty(rig.sim, (folder / "ttySIM").string()) {
        pty.Start();
    }
    // Polling is switched off before the pty stops. The folder removal uses the error_code
    // overload, so a failure there does not throw from the destructor.
    ~DeviceActionsSim() override {
        rig.manager.TimerThread().SetEnabled(false);
        pty.Stop();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    template <class F>
    auto OnSim(F&& f) {
        // Runs f with the simulator locked and returns f's result, so the lambdas in the tests can
        // return the value they assign or read.
        return rig.sim.Locked([&](sim::Simulator& s) { return f(s); });
    }
    // Connects and ticks until the connection's refresh is through.
    void Connect() {
        ASSERT_TRUE(rig.StartConnected());
        ASSERT_TRUE(rig.TickUntil([&] { return rig.form.caption.find("GAS ECU: ---") == std::string::npos; }));
        // Boxes and beeps are cleared, so each test counts only what its own commands show.
        rig.ui.boxes.clear();
        rig.ui.beeps.clear();
    }
    std::vector<int> TeskActions() {
        // Returns a copy of the action list taken under the lock, so it can be compared after the
        // lock is released.
        return OnSim([](sim::Simulator& s) { return s.Controller().tesk->actions; });
    }
    std::vector<int> OBDActions() {
        return OnSim([](sim::Simulator& s) { return s.OBD().actions; });
    }
    // Positions in the request log of the controller's requests with this command (and action).
    std::vector<size_t> RequestsOf(uint8_t command, int action = -1) {
        // A request matches when it is longer than three bytes, byte 2 is the command and byte 3
        // is the action, and action -1 matches any byte 3. The returned indexes let the tests
        // compare the order of requests: a detect at index 2 and a config read at index 5 give
        // detect[0] < read.back().
        std::vector<size_t> at;
        const auto requests = rig.sim.Requests();
        for (size_t i = 0; i < requests.size(); ++i) {
            const auto& r = requests[i];
            if (r.size() > 3 && r[2] == command && (action < 0 || r[3] == action)) at.push_back(i);
        }
        return at;
    }
    // Reads an integer from the controller's UI state by variable name.
    int UI(const char* name) { return UserReadInt(rig.Tesk().UIState(), name); }
    TModuleOBD& OBD() { return *dynamic_cast<TModuleOBD*>(rig.logic.Modules().OBD()); }

    std::filesystem::path folder;
    test::ControllerRig rig;
    sim::SimPty pty;
};

TEST_F(DeviceActionsSim, IgnitionDetectionBeforeReleaseKOnlyNamesTheVersion) {
    // Release 'J' is below 'K', so the command only reports the version it needs.
    OnSim([](sim::Simulator& s) { return s.Controller().identity.release = 'J'; });
    Connect();
    rig.controller->Execute("ActConfigDetectIgnitionSeq");
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    // rfind with position 0 checks the prefix only.
    EXPECT_EQ(rig.ui.boxes[0].text.rfind("Available from version: ", 0), 0u);
    EXPECT_NE(rig.ui.boxes[0].text.find("K"), std::string::npos);
    const std::vector<int> actions = TeskActions();
    // The refused command never reaches the simulated controller as a detect action.
    EXPECT_EQ(std::count(actions.begin(), actions.end(), doACT_APP_detectIgnitionSequence), 0);
}

TEST_F(DeviceActionsSim, IgnitionDetectionOnlyOnPetrolThenDetectsAndReadsTheStrategies) {
    OnSim([](sim::Simulator& s) {
        // Conditions for gas met at once: on petrol the controller is then ready to switch (state 3).
        sim::Bytes config = s.Controller().tesk->Block(cmdTeskReadConfiguration);
        // With every switching threshold at zero, the conditions for gas are met at once.
        for (const char* name : {"ConfigSwitchingTemp", "ConfigSwitchingRpm", "ConfigSwitchingDelay"})
            sim::PutTeskField(config, TeskConfigLayout(), name, 0);
        s.Controller().tesk->SetBlock(cmdTeskReadConfiguration, 0, config);
        return s.Controller().tesk->engine.forceGas = true;
    });
    Connect();
    // Waits for state 5 with gas forced, so the first attempt is made off petrol and is refused.
    ASSERT_TRUE(rig.TickUntil([&] { return UI("RealSystemState") == 5; }));
    rig.controller->Execute("ActConfigDetectIgnitionSeq");
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_EQ(rig.ui.boxes[0].text, "Ignition sequence can only be detected on petrol.\r\n"
                                    "All petrol time readings must be greather than [0.00].");
    EXPECT_EQ(rig.ui.boxes[0].type, TMsgDlgType::mtInformation);

    OnSim([](sim::Simulator& s) {
        s.Controller().tesk->engine.forceGas = false;
        return s.Controller().tesk->engine.forcePetrol = true;
    });
    ASSERT_TRUE(rig.TickUntil([&] { return UI("RealSystemState") == 3 && rig.Tesk().CanDetectIgnitionSequence(); }));
    // The log is cleared so that request positions count from this command.
    rig.sim.ClearRequests();
    rig.controller->Execute("ActConfigDetectIgnitionSeq");
    const auto detect = RequestsOf(cmdTeskDoAction, doACT_APP_detectIgnitionSequence);
    const auto read = RequestsOf(cmdTeskReadConfiguration);
    ASSERT_EQ(detect.size(), 1u);
    ASSERT_FALSE(read.empty());
    // The detect action goes out before the last configuration read, so the strategies are read
    // after detection.
    EXPECT_LT(detect[0], read.back());
    EXPECT_EQ(rig.ui.boxes.size(), 1u);
    // Polling is running again once the command is done.
    EXPECT_TRUE(rig.manager.TimerThread().Enabled());
}

TEST_F(DeviceActionsSim, SetModelWritesTheModelBeforeTheGasMapIsCleared) {
    // A non-zero gas map point, so the clearing can be observed.
    OnSim([](sim::Simulator& s) { return s.Controller().tesk->mapPoints[1] = 12; });
    Connect();
    UserSetIntValue(rig.Tesk().UIState().Var("LocalModelManualChange"), 1);
    rig.sim.ClearRequests();
    // Answers the confirmation question.
    rig.ui.answers = {mrYes};
    rig.controller->Execute("ActCalibrationSetModel");
    const auto write = RequestsOf(cmdTeskWriteModel);
    const auto clear = RequestsOf(cmdTeskDoAction, doACT_APP_clearMapGas);
    ASSERT_EQ(write.size(), 1u);
    ASSERT_EQ(clear.size(), 1u);
    // The model write precedes the gas map clear.
    EXPECT_LT(write[0], clear[0]);
    EXPECT_EQ(OnSim([](sim::Simulator& s) { return s.Controller().tesk->mapPoints[1]; }), 0);
    // The manual-change mark is reset only after a successful write.
    EXPECT_EQ(UI("LocalModelManualChange"), 0);
    EXPECT_TRUE(rig.manager.TimerThread().Enabled());
    // Both the polling thread and the main timer are running again afterwards.
    EXPECT_TRUE(rig.controller->TimerMainEnabled());
}

TEST_F(DeviceActionsSim, AModelTheControllerRefusesLeavesTheGasMapAndTheManualMark) {
    OnSim([](sim::Simulator& s) { return s.Controller().tesk->mapPoints[1] = 12; });
    Connect();
    UserSetIntValue(rig.Tesk().UIState().Var("LocalModelManualChange"), 1);
    // The simulator answers the model write with an error frame.
    rig.sim.InjectFault({sim::FaultKind::ErrorFrame, -1, 0, -1, cmdTeskWriteModel});
    rig.ui.answers = {mrYes};
    rig.controller->Execute("ActCalibrationSetModel");
    rig.sim.ClearFaults();
    // After the failed write, no clear request is sent, and the map point and the mark both stay
    // as they were.
    EXPECT_TRUE(RequestsOf(cmdTeskDoAction, doACT_APP_clearMapGas).empty());
    EXPECT_EQ(OnSim([](sim::Simulator& s) { return s.Controller().tesk->mapPoints[1]; }), 12);
    EXPECT_EQ(UI("LocalModelManualChange"), 1);
    // The main timer is restored even on failure.
    EXPECT_TRUE(rig.controller->TimerMainEnabled());
}

TEST_F(DeviceActionsSim, ClearPetrolMapEmptiesOnlyThePetrolMap) {
    OnSim([](sim::Simulator& s) {
        // Index 0 holds the petrol map and index 1 the gas map.
        s.Controller().tesk->mapPoints[0] = 9;
        return s.Controller().tesk->mapPoints[1] = 12;
    });
    Connect();
    rig.ui.answers = {mrYes};
    rig.controller->Execute("ActCalibrationClearMapPetrol");
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_NE(rig.ui.boxes[0].text.find("Clear PETROL map?"), std::string::npos);
    EXPECT_EQ(OnSim([](sim::Simulator& s) { return s.Controller().tesk->mapPoints[0]; }), 0);
    EXPECT_EQ(OnSim([](sim::Simulator& s) { return s.Controller().tesk->mapPoints[1]; }), 12);
    // The UI picks up both values on a later poll.
    ASSERT_TRUE(rig.TickUntil([&] { return UI("RealLastPetrolMapPointIdx") == 0 && UI("RealLastGasMapPointIdx") == 12; }));
}

TEST_F(DeviceActionsSim, ReadsAndClearsTheStoredDiagnosticCodes) {
    Connect();
    OnSim([](sim::Simulator& s) {
        sim::Bytes errors = s.Controller().tesk->Block(cmdTeskReadActualEepromErrors);
        // A non-zero first byte of the stored errors, to see it reach the UI.
        errors.at(0) = 0x05;
        s.Controller().tesk->SetBlock(cmdTeskReadActualEepromErrors, 0, errors);
        return 0;
    });
    rig.sim.ClearRequests();
    rig.controller->Execute("ActDiagnosticReadErrors");
    EXPECT_EQ(rig.form.Count("ChangePage PageDiagnosticCodes"), 1);
    EXPECT_EQ(RequestsOf(cmdTeskReadActualEepromErrors).size(), 1u);
    // Reading the errors also fetches the freeze frames.
    EXPECT_EQ(RequestsOf(cmdTeskGetFreezeFrames).size(), 1u);
    EXPECT_EQ(UI("ActualErrorsByte_0_"), 0x05);

    rig.sim.ClearRequests();
    rig.ui.answers = {mrYes};
    rig.controller->Execute("ActDiagnosticClearErrors");
    const auto clear = RequestsOf(cmdTeskDoAction, doACT_APP_clearAllErrors);
    const auto read = RequestsOf(cmdTeskReadActualEepromErrors);
    ASSERT_EQ(clear.size(), 1u);
    ASSERT_EQ(read.size(), 1u);
    // The clear goes out before the re-read, so the UI shows the cleared byte.
    EXPECT_LT(clear[0], read[0]);
    EXPECT_EQ(UI("ActualErrorsByte_0_"), 0);
    // Form calls were not reset, so the count still being 1 means clearing did not switch the page
    // again.
    EXPECT_EQ(rig.form.Count("ChangePage PageDiagnosticCodes"), 1);
}

TEST_F(DeviceActionsSim, OBDThroughTheControllerIsDetectedOfferedConnectedReadClearedAndDisconnected) {
    std::vector<std::chrono::milliseconds> delays;
    // Records each delay and runs the action through the UI queue instead of a real timer.
    rig.controller->SetSingleShot([&](std::chrono::milliseconds delay, std::function<void()> action) {
        delays.push_back(delay);
        rig.ui.InvokeLater(std::move(action));
    });
    Connect();
    ASSERT_TRUE(rig.TickUntil([&] { return OBD().ModuleCompatible() && UserRead([&] { return OBD().UIState().OBDSystemDisconnected(); }); }));
    EXPECT_TRUE(OBD().UsedOBDwithTesk);
    // Connect without a protocol, and disconnect while disconnected, only beep.
    rig.controller->Execute("ActOBDConnect");
    rig.controller->Execute("ActOBDDisconnect");
    // One beep from each of the two refused commands.
    EXPECT_EQ(rig.ui.beeps.size(), 2u);

    rig.ui.answers = {mrYes};
    rig.controller->Execute("ActQuickOBDEstablishConnection");
    EXPECT_EQ(rig.form.Count("ChangePage PageOBDLiveData"), 1);
    ASSERT_TRUE(rig.TickUntil([&] { return !rig.ui.boxes.empty(); }, 20s));
    // Exactly one delayed action was scheduled, at the offer delay.
    EXPECT_EQ(delays, std::vector<std::chrono::milliseconds>{TController::kOBDConnectOfferDelay});
    EXPECT_EQ(rig.ui.boxes[0].text, "Detected OBD protocol: CAN_11_500k\r\n\r\nConnect to the OBD?");
    ASSERT_TRUE(rig.TickUntil([&] { return UserRead([&] { return OBD().UIState().OBDSystemConnected(); }); }, 20s));
    // Detection went first and the connect followed, with nothing else in between.
    EXPECT_EQ(OBDActions(), (std::vector<int>{doACT_OBD_DETECT_PROTOCOL, doACT_OBD_CONNECT}));
    // The settings block with the detected protocol went first.
    EXPECT_EQ(OnSim([](sim::Simulator& s) { return s.OBD().config.at(8); }), 4);

    const size_t beeps = rig.ui.beeps.size();
    rig.controller->Execute("ActOBDDetect"); // not while connected
    EXPECT_EQ(rig.ui.beeps.size(), beeps + 1);

    // A read or clear the adapter refuses starts nothing and beeps.
    OnSim([](sim::Simulator& s) { s.OBD().refusedActions = {doACT_OBD_READ_ALL_ERRORS, doACT_OBD_CLEAR_ERRORS}; });
    const size_t beepsBefore = rig.ui.beeps.size();
    const size_t boxes = rig.ui.boxes.size();
    rig.controller->Execute("ActOBDReadErrors");
    EXPECT_EQ(OBDActions().back(), doACT_OBD_READ_ALL_ERRORS);
    // A refused read leaves the started flag unset.
    EXPECT_FALSE(OBD().InternalReadErrorsStarted);
    EXPECT_EQ(rig.ui.beeps.size(), beepsBefore + 1);
    rig.ui.answers = {mrYes};
    rig.controller->Execute("ActOBDClearErrors");
    EXPECT_EQ(OBDActions().back(), doACT_OBD_CLEAR_ERRORS);
    EXPECT_FALSE(OBD().InternalClearErrorsStarted);
    // A refused clear sets neither the started flag nor the clear-required mark.
    EXPECT_FALSE(OBD().MemOBDClearRequired());
    EXPECT_EQ(rig.ui.beeps.size(), beepsBefore + 3); // the warranty question sounds too
    OnSim([](sim::Simulator& s) { s.OBD().refusedActions.clear(); });
    rig.ui.boxes.resize(boxes); // the refused clear's question
    // Form calls are reset so the page-change count below starts at zero.
    rig.form.calls.clear();

    // The car's trouble codes: read, cleared after the question, and the automatic clearing's
    // saved codes and counters.
    rig.controller->Execute("ActOBDReadErrors");
    EXPECT_EQ(rig.form.Count("ChangePage PageOBDTroubleCodes"), 1);
    EXPECT_EQ(OBDActions().back(), doACT_OBD_READ_ALL_ERRORS);
    EXPECT_TRUE(OBD().InternalReadErrorsStarted);
    // One yes for the clear question and one for the automatic clearing question.
    rig.ui.answers = {mrYes, mrYes};
    rig.controller->Execute("ActOBDClearErrors");
    EXPECT_EQ(OBDActions().back(), doACT_OBD_CLEAR_ERRORS);
    EXPECT_TRUE(OBD().InternalClearErrorsStarted);
    EXPECT_TRUE(OBD().MemOBDClearRequired());
    rig.controller->OBDACEClearCodesAndCounters();
    EXPECT_EQ(OBDActions().back(), doACT_OBD_ACE_ClearCodesAndCounters);
    // Box 0 is the connection offer, and boxes 1 and 2 are the two clearing questions.
    ASSERT_EQ(rig.ui.boxes.size(), 3u);
    EXPECT_NE(rig.ui.boxes[1].text.find("Clear OBD trouble codes and freeze frame?"), std::string::npos);
    EXPECT_NE(rig.ui.boxes[2].text.find("Clear saved OBD trouble codes and all counters?"), std::string::npos);

    rig.controller->Execute("ActOBDDisconnect");
    EXPECT_EQ(OBDActions().back(), doACT_OBD_DISCONNECT);
    ASSERT_TRUE(rig.TickUntil([&] { return UserRead([&] { return OBD().UIState().OBDSystemDisconnected(); }); }, 20s));
    // Disconnecting raises no further box.
    EXPECT_EQ(rig.ui.boxes.size(), 3u);
}

TEST_F(DeviceActionsSim, OBDThroughTheAdapterConnectsWithTheSelectedProtocolAndDisconnects) {
    OnSim([](sim::Simulator& s) {
        // OBD goes through the adapter here, not through the controller.
        s.UseAdapterBehindController();
        return s.Controller().identity.applicationType = 1;
    });
    Connect();
    ASSERT_TRUE(rig.TickUntil([&] { return OBD().ModuleCompatible() && UserRead([&] { return OBD().UIState().OBDSystemDisconnected(); }); }, 20s));
    EXPECT_TRUE(OBD().UsedOBDwithAdapter);
    // The chosen protocol is an unwritten change: the warranty question, once per connection.
    UserSetIntValue(OBD().UIState().Var("OBDProtocol_EE"), 4);
    // Setting the protocol marks the UI state as modified.
    ASSERT_TRUE(rig.logic.UIState()->Modified());
    rig.ui.answers = {mrYes};
    rig.controller->Execute("ActOBDConnect");
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_EQ(rig.ui.boxes[0].text.rfind("Changing settings may invalidate warranty.", 0), 0u);
    // Connecting wrote the change, so the mark is gone.
    EXPECT_FALSE(rig.logic.UIState()->Modified());
    ASSERT_TRUE(rig.TickUntil([&] { return UserRead([&] { return OBD().UIState().OBDSystemConnected(); }); }, 20s));
    rig.controller->Execute("ActOBDDisconnect");
    ASSERT_TRUE(rig.TickUntil([&] { return UserRead([&] { return OBD().UIState().OBDSystemDisconnected(); }); }, 20s));
    // No detect action: the adapter connects with the protocol already chosen.
    EXPECT_EQ(OBDActions(), (std::vector<int>{doACT_OBD_CONNECT, doACT_OBD_DISCONNECT}));
    EXPECT_EQ(OnSim([](sim::Simulator& s) { return s.OBD().config.at(8); }), 4);
    EXPECT_EQ(rig.ui.beeps.size(), 1u); // the question's own sound
}

TEST_F(DeviceActionsSim, OBDSettingsTheDeviceDoesNotTakeKeepTheirMarkAndDoNotConnect) {
    OnSim([](sim::Simulator& s) {
        s.UseAdapterBehindController();
        return s.Controller().identity.applicationType = 1;
    });
    Connect();
    ASSERT_TRUE(rig.TickUntil([&] { return OBD().ModuleCompatible() && UserRead([&] { return OBD().UIState().OBDSystemDisconnected(); }); }, 20s));
    UserSetIntValue(OBD().UIState().Var("OBDProtocol_EE"), 4);
    rig.ui.answers = {mrYes};
    // The simulator answers the OBD settings write with an error frame.
    rig.sim.InjectFault({sim::FaultKind::ErrorFrame, -1, 0, -1, cmdOBDWriteConfig});
    rig.controller->Execute("ActOBDConnect");
    rig.sim.ClearFaults();
    // The unwritten settings keep their mark, and no connect action is sent.
    EXPECT_TRUE(rig.logic.UIState()->Modified());
    EXPECT_TRUE(OBDActions().empty());
    EXPECT_EQ(rig.ui.beeps.size(), 2u); // the question's own sound, then the refusal

    // Once the device takes them, the same command connects.
    rig.controller->Execute("ActOBDConnect");
    EXPECT_FALSE(rig.logic.UIState()->Modified());
    EXPECT_EQ(OBDActions(), std::vector<int>{doACT_OBD_CONNECT});
    // The retry writes the settings before connecting.
    EXPECT_EQ(OnSim([](sim::Simulator& s) { return s.OBD().config.at(8); }), 4);
}

} // namespace
} // namespace tesk
