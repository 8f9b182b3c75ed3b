// The auto-setup dialog's exchanges against the simulated controller: a start that runs to the
// end, a start the controller refuses, the cancel of each running work type, and the change
// monitoring given back whatever happens in between.
#include "Pages/core/AutoSetupSequence.h"

#include "Model/DevState.h"
#include "Model/UserWrite.h"
#include "Tesk/TeskCommands.h"
#include "TeskMemoryRig.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tesk;

namespace {

// The fixture joins gtest with the memory rig. Its host records one refresh per callback and each
// short-exit switch in order, and it ignores the third callback.
class AutoSetupSequence : public ::testing::Test, public TeskMemoryRig {
protected:
    TGlobalUIState ui;
    std::vector<bool> shortExit;
    int refreshes = 0;
    TAutoSetupDeviceHost host{[this] { ++refreshes; }, [this](bool on) { shortExit.push_back(on); }, [](int) {}};

    // Returns a copy of the DoAction codes the simulator has recorded.
    std::vector<int> Actions() { return Sim().actions; }
    // Readings polls the module once and then reads the work type and the setup and calibration
    // states and statuses from its UI variables.
    TAutoSetupReadings Readings() {
        module->GetReadings();
        TAutoSetupReadings r;
        r.workType = UserReadInt(module->UIState(), "RealSystemWorkType");
        r.setupState = UserReadInt(module->UIState(), "RealAutoSetupState");
        r.setupStatus = UserReadInt(module->UIState(), "RealAutoSetupStatus");
        r.calibrationState = UserReadInt(module->UIState(), "RealCalibrationState");
        r.calibrationStatus = UserReadInt(module->UIState(), "RealCalibrationStatus");
        return r;
    }
};

} // namespace

TEST_F(AutoSetupSequence, AStartedAutoSetupWithCalibrationRunsToItsFinishedText) {
    ASSERT_TRUE(Connect('K'));
    // Three readings per phase let the procedure finish within the ten polls allowed below.
    Sim().procedure.readingsPerPhase = 3;
    TAutoCalibrationParams params;
    params.InitialOffset = 1.5;
    const TAutoSetupStart start = StartAutoSetupOnDevice(*module, astAutoSetupWithAutoCalibration, params, "K", host);
    ASSERT_TRUE(start.started) << start.error;
    // A started run writes the configuration once, sends setNextInspection before the start
    // action, turns short exit on once, refreshes once and keeps the given parameters.
    EXPECT_EQ(Sent(cmdTeskWriteConfiguration).size(), 1u);
    EXPECT_EQ(Actions(), (std::vector<int>{doACT_APP_setNextInspection, doACT_APP_autoSetupWithAutoCalibration_START}));
    EXPECT_EQ(shortExit, std::vector<bool>{true});
    EXPECT_EQ(refreshes, 1);
    EXPECT_DOUBLE_EQ(module->AutoCalibrationParams.InitialOffset, 1.5);

    TAutoSetupReadings r = Readings();
    EXPECT_EQ(r.workType, kWorkAutoSetupWithCalibration);
    for (int i = 0; i < 10 && r.workType != 0; ++i) r = Readings();
    ASSERT_EQ(r.workType, 0);
    const TAutoSetupView view = AutoSetupProgress(astAutoSetupWithAutoCalibration, r, {true, false, false}, false, false);
    // Only the first info line is compared.
    EXPECT_EQ(view.info.substr(0, view.info.find('\r')), "Auto-Setup finished.");
    EXPECT_FALSE(view.infoRed);
    EXPECT_TRUE(view.finishNow);
}

TEST_F(AutoSetupSequence, AStartStopsAtTheFirstExchangeTheControllerRefuses) {
    ASSERT_TRUE(Connect('K'));
    // When the configuration is refused, the start stops before any action, short exit stays
    // untouched and the work type stays 0.
    Sim().procedure.refuseConfiguration = true;
    TAutoSetupStart start = StartAutoSetupOnDevice(*module, astAutoSetup, {}, "K", host);
    EXPECT_FALSE(start.started);
    EXPECT_EQ(start.error, "The controller did not take the configuration.");
    EXPECT_TRUE(Actions().empty());
    EXPECT_TRUE(shortExit.empty());
    EXPECT_EQ(Sim().workType, 0);

    // A refused start action leaves the polling thread's short exit off again.
    Sim().procedure.refuseConfiguration = false;
    // setNextInspection is answered normally, but the start action's answer carries 0x00, so short
    // exit is turned on and then off again.
    Script(cmdTeskDoAction, Answer(cmdTeskDoAction, {doACT_APP_setNextInspection}));
    Script(cmdTeskDoAction, Answer(cmdTeskDoAction, {doACT_APP_autoSetup_START, 0x00}));
    start = StartAutoSetupOnDevice(*module, astAutoSetup, {}, "K", host);
    EXPECT_FALSE(start.started);
    EXPECT_EQ(start.error, "The controller did not start the procedure.");
    EXPECT_EQ(shortExit, (std::vector<bool>{true, false}));
}

TEST_F(AutoSetupSequence, ACalibrationOnAnOlderReleaseClearsTheGasRpmMapsAndAdaptation) {
    struct Case {
        TAutoSetupType type;
        char release;
        std::vector<int> actions;
    };
    // Only a calibration on release B adds clearing the gas RPM maps and the bank 1 map
    // adaptation. Release C and a setup on B do not.
    const Case cases[] = {
        {astAutoCalibration, 'B',
         {doACT_APP_setNextInspection, doACT_APP_autoCalibration_START, doACT_APP_clearAllGasRpmMaps, doACT_APP_clearMapAdaptationB1}},
        {astAutoCalibration, 'C', {doACT_APP_setNextInspection, doACT_APP_autoCalibration_START}},
        {astAutoSetup, 'B', {doACT_APP_setNextInspection, doACT_APP_autoSetup_START}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Connect(c.release));
        // The recorded actions and the work type are reset so each case starts idle.
        Sim().actions.clear();
        Sim().workType = 0;
        EXPECT_TRUE(StartAutoSetupOnDevice(*module, c.type, {}, std::string(1, c.release), host).started);
        EXPECT_EQ(Actions(), c.actions) << c.release << " " << c.type;
    }
    // Another type starts nothing.
    Sim().actions.clear();
    EXPECT_FALSE(StartAutoSetupOnDevice(*module, astContinueAutoSetup, {}, "K", host).started);
    EXPECT_TRUE(Actions().empty());
}

TEST_F(AutoSetupSequence, ACancelStopsTheRunningWorkTypeThenPetrolAndTheEmulators) {
    ASSERT_TRUE(Connect('K'));
    // A stalled procedure keeps running, so each cancel finds work to stop.
    Sim().procedure.stalled = true;
    struct Case {
        TAutoSetupType type;
        int stop;
    };
    for (const Case c : {Case{astAutoSetup, doACT_APP_autoSetup_STOP}, Case{astAutoCalibration, doACT_APP_autoCalibration_STOP},
                         Case{astAutoSetupWithAutoCalibration, doACT_APP_autoSetup_STOP}}) {
        ASSERT_TRUE(StartAutoSetupOnDevice(*module, c.type, {}, "K", host).started);
        Sim().actions.clear();
        // Zeroing the emulator mask makes the final 255 prove that the cancel set it.
        Sim().emulatorsMask = 0;
        // The cancel sends the stop for the running type, then the switch to petrol, then the
        // emulator state. It leaves the work type at 0 and change monitoring on.
        EXPECT_EQ(CancelAutoSetupOnDevice(*module, ui, host), TAutoSetupCancel::Cancelled);
        EXPECT_EQ(Actions(), (std::vector<int>{c.stop, doACT_APP_toPetrolImmediately, doACT_APP_setGasEmulatorState}));
        EXPECT_EQ(Sim().emulatorsMask, 255);
        EXPECT_EQ(Sim().workType, 0);
        EXPECT_TRUE(ui.MonitorChanges());
    }
    // Nothing running: nothing is sent.
    Sim().actions.clear();
    // With nothing running, the cancel reports NothingRunning and sends nothing.
    EXPECT_EQ(CancelAutoSetupOnDevice(*module, ui, host), TAutoSetupCancel::NothingRunning);
    EXPECT_TRUE(Actions().empty());
}

TEST(AutoSetupMonitor, TheChangeMonitoringComesBackAsItWasAlsoWhenTheWorkThrows) {
    TGlobalUIState ui;
    // TMonitorChangesOff turns monitoring off for its scope and restores it during unwinding, so
    // the throw still leaves it on.
    EXPECT_THROW(
        {
            const TMonitorChangesOff off(ui);
            EXPECT_FALSE(ui.MonitorChanges());
            throw std::runtime_error("send failed");
        },
        std::runtime_error);
    EXPECT_TRUE(ui.MonitorChanges());
    // Already off (the dialog's own hold) stays off after an inner hold.
    {
        const TMonitorChangesOff outer(ui);
        { const TMonitorChangesOff inner(ui); }
        EXPECT_FALSE(ui.MonitorChanges());
    }
    EXPECT_TRUE(ui.MonitorChanges());
}
