// The controller's calibration, diagnostic and OBD commands against the in-process simulator:
// their refusals, their questions, what clearing each map forgets, and the rule that a map command
// run by a queued page write on the polling thread leaves the user interface alone.
#include "ControllerRig.h"

#include "Model/UserWrite.h"
#include "Pages/core/ModelPageData.h"
#include "Services/Format.h"
#include "Simulator/SimTesk.h"
#include "Tesk/TeskCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace tesk {
namespace {

using test::ControllerRig;

// Copies the simulated controller's log of received action codes under the simulator's lock; tests
// compare slices of this copy to learn what a command sent.
std::vector<int> SimActions(ControllerRig& rig) {
    return rig.sim.Locked([](sim::Simulator& s) { return s.Controller().tesk->actions; });
}

// Fixture that starts the rig and runs one tick, then drops that start's boxes and beeps and
// records the action log's length, so each test judges only what its own commands cause.
struct ConnectedRig : ::testing::Test {
    ConnectedRig() {
        rig.Start();
        rig.Tick(); // the connection's own refresh
        // Clearing after the tick keeps boxes and beeps raised while connecting out of the
        // emptiness checks below.
        rig.ui.boxes.clear();
        rig.ui.beeps.clear();
        // Baseline index into the action log; tests that loop over cases reset it per case, since
        // earlier cases' actions stay in the log.
        actionsBefore = SimActions(rig).size();
    }
    std::vector<int> NewActions() {
        const std::vector<int> all = SimActions(rig);
        // Keeps only the entries appended since the baseline: a log of 5 entries with a baseline
        // of 3 gives the last 2.
        return {all.begin() + static_cast<long>(actionsBefore), all.end()};
    }
    int Local(const char* name) { return rig.Tesk().UIState().IntValueOf(name); }
    // Writes through UserSetIntValue, the same path a user edit takes, unlike the raw SetIntValue
    // calls made under the variables lock below.
    void SetLocal(const char* name, int value) { UserSetIntValue(rig.Tesk().UIState().Var(name), value); }

    ControllerRig rig;
    size_t actionsBefore = 0;
};

// Every case must beep exactly once, ask nothing, call no form method, send no action and leave
// the main timer running; the first eight are unauthorized, the last two are authorized but run
// with the work type the cases call injectorTest.
TEST_F(ConnectedRig, RefusedCommandsOnlyBeep) {
    struct Case {
        const char* command;
        bool authorized;
        bool injectorTest;
    };
    for (const Case c : {Case{"ActConfigDetectIgnitionSeq", false, false}, Case{"ActCalibrationSetModel", false, false},
                         Case{"ActCalibrationClearMapPetrol", false, false}, Case{"ActCalibrationClearMapGas", false, false},
                         Case{"ActCalibrationAbortAutoVerify", false, false}, Case{"ActDiagnosticReadErrors", false, false},
                         Case{"ActDiagnosticClearErrors", false, false}, Case{"ActOBDAdaptReset", false, false},
                         Case{"ActDiagnosticReadErrors", true, true}, Case{"ActDiagnosticClearErrors", true, true}}) {
        SCOPED_TRACE(c.command);
        // The predicate captures c by reference, and c is this iteration's copy, so it answers
        // this case's flag while the command runs.
        rig.logic.authorized = [&] { return c.authorized; };
        // 3 is the work type the last two cases are refused under; 0 keeps the earlier cases
        // refused by authorization alone.
        SetLocal("RealSystemWorkType", c.injectorTest ? 3 : 0);
        rig.ui.beeps.clear();
        rig.form.calls.clear();
        rig.controller->Execute(c.command);
        EXPECT_EQ(rig.ui.beeps.size(), 1u);
        EXPECT_TRUE(rig.ui.boxes.empty());
        EXPECT_TRUE(rig.form.calls.empty());
        EXPECT_TRUE(NewActions().empty());
        EXPECT_TRUE(rig.controller->TimerMainEnabled());
    }
}

// Run by name through Execute, the command asks a warning question and, answered No, sends
// nothing; called directly with false it asks nothing, fires the model page hook once and sends
// only the gas map clear.
TEST_F(ConnectedRig, SetModelAsksOnlyWhenTheUserRunsIt) {
    rig.ui.answers = {mrNo};
    rig.controller->Execute("ActCalibrationSetModel");
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_NE(rig.ui.boxes[0].text.find("Set model and clear GAS map?"), std::string::npos);
    EXPECT_EQ(rig.ui.boxes[0].type, TMsgDlgType::mtWarning);
    EXPECT_TRUE(NewActions().empty());

    int pageHook = 0;
    const THookConnection hook1 = rig.controller->OnPageModelDoSetModel.Connect([&](bool&) { ++pageHook; });
    rig.controller->ActCalibrationSetModelExecute(false);
    // Still one box: the direct call added no question of its own.
    EXPECT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_EQ(pageHook, 1);
    EXPECT_EQ(NewActions(), std::vector<int>{doACT_APP_clearMapGas});
    EXPECT_TRUE(rig.controller->TimerMainEnabled());
}

TEST_F(ConnectedRig, SetModelRewritesTheModelFromTheLearnedMapsAndEmptiesTheGasMap) {
    TModuleTesk& tesk = rig.Tesk();
    TUIStateTesk& ui = tesk.UIState();
    // The test talks to the controller itself, as a page does: between two of the polling
    // thread's steps, which also keeps the worker from writing what the test reads.
    std::unique_lock step(rig.manager.AtomicSection());
    // A model of a point a millisecond at Tg = Tb in the controller, read back so the snapshot
    // holds it. The simulated car needs more gas than that.
    {
        // The variables lock guards these raw writes against other readers of the UI state.
        TVariablesLockGuard lock(VariablesLock());
        // Fifteen points with Tb equal to Tg, for example point 3 gets Tb 3 and Tg 3.
        for (int i = 0; i < 15; ++i) {
            ui.Var(Format("ModelPoint_%d_Tb", {i})).SetDoubleValue(i);
            ui.Var(Format("ModelPoint_%d_Tg", {i})).SetDoubleValue(i);
        }
    }
    // Writing then reading back puts the controller's own copy of the model into the snapshot that
    // "before" records.
    ASSERT_TRUE(tesk.WriteModel());
    ASSERT_TRUE(tesk.ReadModel());
    const std::vector<TModelXY> before = ReadModelVariables(ui);

    // The car drives on petrol, then on gas; the program reads both maps.
    ASSERT_TRUE(tesk.GetSessionVariables());
    // Forty petrol steps then twenty-four gas steps fill the simulator's two maps.
    rig.sim.Locked([](sim::Simulator& s) {
        for (int i = 0; i < 40; ++i) s.Controller().tesk->DriveStep(true, false);
        for (int i = 0; i < 24; ++i) s.Controller().tesk->DriveStep(false, true);
    });
    {
        TVariablesLockGuard lock(VariablesLock());
        // The last-point indices match the step counts, so the two reads below fetch all 40 petrol
        // and 24 gas points.
        ui.Var("RealLastPetrolMapPointIdx").SetIntValue(40);
        ui.Var("RealLastGasMapPointIdx").SetIntValue(24);
    }
    ASSERT_TRUE(tesk.ReadMapPetrol());
    ASSERT_TRUE(tesk.GetMapGas());
    const TModelMaps maps = ReadModelMaps(ui);
    ASSERT_GE(maps.gasCount, 4);
    // The expected model comes from the same snapshot and maps the hooked command will see, so the
    // comparison below checks what reached the controller rather than the calculation itself.
    const TModelCalcResult expected =
        CalculateAndSetModel2({ReadModelSnapshot(ui), maps.petrol, maps.petrolCount, maps.gas, maps.gasCount}, true);
    ASSERT_TRUE(expected.modelSet);

    // "Set model" as the model page hooks it: the calculation, the model to the controller, the
    // gas map cleared.
    const THookConnection hook2 = rig.controller->OnPageModelDoSetModel.Connect(
        [&](bool& calculated) { calculated = CalculateModelOnState(ui, true).result.modelSet; });
    step.unlock(); // the command holds the polling thread itself
    rig.controller->ActCalibrationSetModelExecute(false);
    // Relocking keeps the worker off the variables while the results are read back.
    step.lock();
    EXPECT_EQ(NewActions(), std::vector<int>{doACT_APP_clearMapGas});
    // After the clear, the simulator's second map-point counter and the local gas index are both
    // expected at zero.
    EXPECT_EQ(rig.sim.Locked([](sim::Simulator& s) { return s.Controller().tesk->mapPoints[1]; }), 0);
    EXPECT_EQ(Local("LocalLastGasMapPointIdx"), 0);

    // What the controller holds now is the calculated model, not the one before.
    {
        // Zeroing the local points first means the values compared next can only come from
        // ReadModel, not from what the calculation left in the variables.
        TVariablesLockGuard lock(VariablesLock());
        for (int i = 0; i < 15; ++i)
            for (const char* t : {"Tb", "Tg"}) ui.Var(Format("ModelPoint_%d_%s", {i, t})).SetDoubleValue(0);
    }
    ASSERT_TRUE(tesk.ReadModel());
    const std::vector<TModelXY> after = ReadModelVariables(ui);
    EXPECT_NE(after, before);
    for (size_t i = 0; i < expected.variables.size(); ++i) {
        // 0.05 allows for rounding in the controller's stored model.
        EXPECT_NEAR(after[i].X, expected.variables[i].X, 0.05) << i;
        EXPECT_NEAR(after[i].Y, expected.variables[i].Y, 0.05) << i;
    }
}

// Each clear sends its own action, zeroes its own local last-point index, fires its own
// after-clear hook once and refreshes the active page once; only the gas clear resets
// LocalModelManualChange from 1 to 0.
TEST_F(ConnectedRig, ClearingTheGasMapForgetsTheHandChangedModelClearingPetrolDoesNot) {
    struct Case {
        const char* command;
        int action;
        bool manualMarkKept;
        const char* localIdx;
    };
    for (const Case c : {Case{"ActCalibrationClearMapPetrol", doACT_APP_clearMapPetrol, true, "LocalLastPetrolMapPointIdx"},
                         Case{"ActCalibrationClearMapGas", doACT_APP_clearMapGas, false, "LocalLastGasMapPointIdx"}}) {
        SCOPED_TRACE(c.command);
        SetLocal("LocalModelManualChange", 1);
        SetLocal(c.localIdx, 7);
        int petrolHook = 0, gasHook = 0;
        const THookConnection hook3 = rig.controller->OnPageMapAfterClearPetrolMap.Connect([&] { ++petrolHook; });
        const THookConnection hook4 = rig.controller->OnPageMapAfterClearGasMap.Connect([&] { ++gasHook; });
        rig.ui.answers = {mrYes};
        // Re-taken per case because the petrol case's action is still in the log when the gas case
        // runs.
        actionsBefore = SimActions(rig).size();
        const int pages = rig.logic.activePageUpdates;
        rig.controller->Execute(c.command);
        EXPECT_EQ(NewActions(), std::vector<int>{c.action});
        EXPECT_EQ(Local("LocalModelManualChange"), c.manualMarkKept ? 1 : 0);
        EXPECT_EQ(Local(c.localIdx), 0);
        EXPECT_EQ(petrolHook + gasHook, 1);
        EXPECT_EQ(gasHook, c.manualMarkKept ? 0 : 1);
        EXPECT_EQ(rig.logic.activePageUpdates, pages + 1);
        // The cursor is expected back at 0 once the command has finished.
        EXPECT_EQ(rig.ui.cursor(), 0);
        EXPECT_TRUE(rig.controller->TimerMainEnabled());
    }
}

// The direct set-model call run on another thread still sends the gas clear and resets the manual
// mark, but handles no UI events, shows no cursor, updates no page, fires no after-clear hook and
// shows no box.
TEST_F(ConnectedRig, MapCommandOfAQueuedPageWriteLeavesTheUserInterfaceAlone) {
    SetLocal("LocalModelManualChange", 1);
    int gasHook = 0;
    const THookConnection hook5 = rig.controller->OnPageMapAfterClearGasMap.Connect([&] { ++gasHook; });
    const int events = rig.ui.eventsProcessed;
    const int cursors = rig.ui.cursorShown;
    const int pages = rig.logic.activePageUpdates;
    bool timerDuring = false;
    // Records the main timer while the model hook runs; on this path it must stay enabled.
    const THookConnection hook6 = rig.controller->OnPageModelDoSetModel.Connect([&](bool&) { timerDuring = rig.controller->TimerMainEnabled(); });
    std::thread polling([&] { rig.controller->ActCalibrationSetModelExecute(false); });
    // Joining before the checks means every value below is read after the command has finished.
    polling.join();
    EXPECT_EQ(NewActions(), std::vector<int>{doACT_APP_clearMapGas});
    EXPECT_EQ(Local("LocalModelManualChange"), 0);
    EXPECT_TRUE(timerDuring);
    EXPECT_EQ(rig.ui.eventsProcessed, events); // no 300 ms wait handling events
    EXPECT_EQ(rig.ui.cursorShown, cursors);
    EXPECT_EQ(rig.logic.activePageUpdates, pages);
    EXPECT_EQ(gasHook, 0);
    EXPECT_TRUE(rig.ui.boxes.empty());
}

// Answered No sends nothing; answered Yes sends the clear-all action, makes no form call that
// starts with ChangePage and flags the manager for a UI update.
TEST_F(ConnectedRig, ClearErrorsAsksThenClearsAndReadsWithoutChangingThePage) {
    rig.ui.answers = {mrNo};
    rig.controller->Execute("ActDiagnosticClearErrors");
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_NE(rig.ui.boxes[0].text.find("Clear diagnostic codes?"), std::string::npos);
    EXPECT_TRUE(NewActions().empty());
    rig.ui.answers = {mrYes};
    rig.form.calls.clear();
    rig.controller->Execute("ActDiagnosticClearErrors");
    EXPECT_EQ(NewActions(), std::vector<int>{doACT_APP_clearAllErrors});
    // rfind from position 0 tests a prefix, so only calls whose names start with ChangePage are
    // counted.
    EXPECT_EQ(std::count_if(rig.form.calls.begin(), rig.form.calls.end(),
                            [](const std::string& c) { return c.rfind("ChangePage", 0) == 0; }),
              0);
    EXPECT_TRUE(rig.manager.UpdateUIRequired());
}

// Release B is refused with a beep and sends nothing; release C asks first and then sends both
// bank clears, B1 before B2.
TEST(ControllerOBDAdaptation, ResetNeedsReleaseCAndClearsBothBanks) {
    for (char release : {'B', 'C'}) {
        SCOPED_TRACE(release);
        // A fresh rig per release, because the simulated identity has to be set before Start reads
        // it.
        ControllerRig rig;
        rig.sim.Locked([release](sim::Simulator& s) { return s.Controller().identity.release = release; });
        rig.Start();
        ASSERT_TRUE(rig.manager.DeviceCompatible());
        rig.ui.answers = {mrYes};
        const size_t before = SimActions(rig).size();
        rig.controller->Execute("ActOBDAdaptReset");
        const std::vector<int> all = SimActions(rig);
        // The same baseline slice NewActions takes in the fixture.
        const std::vector<int> sent(all.begin() + static_cast<long>(before), all.end());
        if (release == 'B') {
            EXPECT_EQ(rig.ui.beeps.size(), 1u);
            EXPECT_TRUE(sent.empty());
        } else {
            ASSERT_EQ(rig.ui.boxes.size(), 1u);
            EXPECT_NE(rig.ui.boxes[0].text.find("Reset Ezu adaptation?"), std::string::npos);
            EXPECT_EQ(sent, (std::vector<int>{doACT_APP_clearOBDAdaptTableB1, doACT_APP_clearOBDAdaptTableB2}));
        }
    }
}

} // namespace
} // namespace tesk
