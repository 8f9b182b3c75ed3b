/*
 * Exercises TManager: connection set-up across registered modules, the worker's poll step, the
 * delayed queue of settings writes, the collection of communication-error lines for a question
 * box, and per-module aggregates. Each fixture builds a manager over an in-memory port with fake
 * logic services, a fake user interface and a fake clock. The clock's sleep hook records each
 * requested duration and whether the manager's atomic section was held, then jumps time forward,
 * so waits end at once yet stay observable. FakeModule objects built on the manager are walked by
 * it and log their Init and Step calls to a shared CallJournal, which lets tests assert the walk
 * order. The threaded tests pause a write on the worker with a gate while the test thread destroys
 * targets or takes locks.
 */
#include "Device/Manager.h"

#include "Services/Common.h"
#include "FakeLogicServices.h"
#include "FakeModule.h"
#include "FakeUserInterface.h"
#include "MemoryPort.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <memory>
#include <mutex>

namespace tesk {
namespace {

using namespace std::chrono_literals;
using test::CallJournal;
using test::FakeLogicServices;
using test::FakeModule;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A clock that only moves when the test (or a sleep of the manager) moves it.
struct FakeTime {
    // Current fake time. Tests move it directly through Advance or by assignment, and the manager
    // moves it through its sleep hook, which adds each sleep to it.
    std::chrono::milliseconds now{100000};
    // Every duration the manager asked to sleep, in call order, so tests can compare the back-off
    // pattern exactly, for example five 200 ms waits.
    std::vector<std::chrono::milliseconds> sleeps;
    // Entry i goes with sleeps[i]; it is read on the sleeping thread at the moment of the sleep.
    std::vector<bool> managerLockHeld; // at each sleep
    void Advance(std::chrono::milliseconds d) { now += d; }
};

// Members are built in declaration order, so memory exists before the manager that takes it, and
// the manager exists before the fake logic bound to it.
struct ManagerFixture : ::testing::Test {
    std::shared_ptr<MemoryPort> memory = std::make_shared<MemoryPort>();
    TManager manager{memory};
    FakeLogicServices logic{manager};
    TCommon common;
    test::FakeUserInterface ui;
    FakeTime time;
    CallJournal journal;

    // Wires the fake UI into common and common into the manager, then replaces the manager's clock
    // and sleep with the fake time, so no test here waits in real time.
    ManagerFixture()
    {
        common.SetUserInterface(&ui);
        manager.SetCommon(&common);
        // The first lambda turns the fake millisecond count into a TClock time point. The second
        // never blocks: it records the request and whether the lock was held, then advances the
        // fake time by the requested amount.
        manager.SetClock([this] { return TManager::TClock::time_point(time.now); },
                         [this](std::chrono::milliseconds d) {
                             time.sleeps.push_back(d);
                             // HeldByCaller is asked from inside the sleep, so it tells whether
                             // the manager slept while still holding its own atomic section.
                             time.managerLockHeld.push_back(manager.AtomicSection().HeldByCaller());
                             time.now += d;
                         });
    }
};

// ---------------------------------------------------------------- modes

using ManagerModes = ManagerFixture;

// Off-line mode clears both other modes. A bootloader request made afterwards throws, yet the flag
// reads true after the catch, so the value is stored before the exception leaves.
TEST_F(ManagerModes, offLineClearsTheOtherModes)
{
    manager.SetDeviceCompatible(true);
    manager.SetOffLineMode(true);
    EXPECT_FALSE(manager.DeviceCompatible());
    EXPECT_FALSE(manager.BootloaderMode());

    try {
        manager.SetBootloaderMode(true);
        // Reached only if SetBootloaderMode returned normally.
        FAIL() << "bootloader mode set while off-line";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Setting BootloaderMode while OffLineMode is enabled");
    }
    EXPECT_TRUE(manager.BootloaderMode()) << "the mode stays set";
}

// Setting either mode clears the other, checked in both directions.
TEST_F(ManagerModes, bootloaderAndDeviceCompatibleExcludeEachOther)
{
    manager.SetDeviceCompatible(true);
    manager.SetBootloaderMode(true);
    EXPECT_FALSE(manager.DeviceCompatible());
    manager.SetDeviceCompatible(true);
    EXPECT_FALSE(manager.BootloaderMode());
}

// The device counts as compatible once every module is, and clearing it resets only top-level
// modules that allow outside changes; the child and the bootloader keep their flags.
TEST_F(ManagerModes, deviceIncompatibleResetsTopLevelModulesThatAllowIt)
{
    FakeModule controller(manager, "Tesk");
    FakeModule adapter(manager, "Adapter");
    // The third argument makes OBD a child of the adapter, so it is not a top-level module.
    FakeModule child(manager, "OBD", &adapter);
    FakeModule boot(manager, "Bootloader");
    // The bootloader refuses compatibility changes made from outside.
    boot.changeCompatibilityAllowed = false;
    for (FakeModule* m : {&controller, &adapter, &child, &boot}) m->SetModuleCompatible(true);
    // Shows that device compatibility follows the modules' own flags before the reset is tried.
    ASSERT_TRUE(manager.DeviceCompatible());

    manager.SetDeviceCompatible(false);
    EXPECT_FALSE(controller.InternalModuleCompatible());
    EXPECT_FALSE(adapter.InternalModuleCompatible());
    EXPECT_TRUE(child.InternalModuleCompatible()) << "children keep their flag";
    EXPECT_TRUE(boot.InternalModuleCompatible()) << "the bootloader decides itself";
}

// ---------------------------------------------------------------- connection set-up

using ManagerInit = ManagerFixture;

// The controller is silent, so its child AIO is never initialised. The adapter answers and marks
// itself compatible inside onInit, so its child OBD is initialised right after it. The expected
// journal therefore lists Tesk, Adapter and OBD, and no AIO.
TEST_F(ManagerInit, walksModulesInOrderAndInitialisesChildrenOnlyUnderCompatibleParents)
{
    FakeModule controller(manager, "Tesk", nullptr, nullptr, &journal);
    FakeModule adapter(manager, "Adapter", nullptr, nullptr, &journal);
    FakeModule obd(manager, "OBD", &adapter, nullptr, &journal);
    FakeModule aio(manager, "AIO", &controller, nullptr, &journal);
    // Init is still called on the controller, but it stays incompatible.
    controller.answers = false;

    bool refreshAllDuringWalk = false;
    bool inProgressDuringWalk = false;
    // Read inside the walk to show that RefreshAllVariables and the in-progress flag are raised
    // during Init and lowered again afterwards.
    adapter.onInit = [&](FakeModule& m) {
        refreshAllDuringWalk = logic.uiState.RefreshAllVariables();
        inProgressDuringWalk = manager.InitCommunicationInProgress();
        m.SetPresentInSession(true);
        m.SetModuleCompatible(true);
    };
    // Counts calls of the hook the set-up runs once to clear fast line-speed blockers.
    int blockersCleared = 0;
    manager.SetClearFastBaudRateBlockers([&] { ++blockersCleared; });
    // Stale state the set-up must reset: an old error line, a default module name, three earlier
    // failures, the warranty flag, a modified UI state and a disabled AIO module.
    manager.RegisterSessionCommandError("old line");
    manager.SetDefaultModuleName("Adapter");
    manager.SetInitCommunicationErrorCount(3);
    common.SetWarrantyWarningShown(true);
    logic.uiState.SetModified(true);
    aio.SetEnabled(false);

    // Returns true because the adapter answered; the all-silent case further down returns false.
    EXPECT_TRUE(manager.InitCommunication(false));

    EXPECT_THAT(journal.Entries(), ElementsAre("Tesk.Init", "Adapter.Init", "OBD.Init"));
    EXPECT_TRUE(aio.Enabled()) << "every module is enabled again for the set-up";
    EXPECT_TRUE(refreshAllDuringWalk);
    EXPECT_TRUE(inProgressDuringWalk);
    EXPECT_FALSE(logic.uiState.RefreshAllVariables());
    EXPECT_FALSE(manager.InitCommunicationInProgress());
    EXPECT_TRUE(manager.DeviceCompatible());
    EXPECT_EQ(manager.InitCommunicationErrorCount(), 0);
    // RefreshCommunicationRequired is one-shot: the first read returns true and clears it, so the
    // second read is false.
    EXPECT_TRUE(manager.RefreshCommunicationRequired());
    EXPECT_FALSE(manager.RefreshCommunicationRequired());
    EXPECT_FALSE(common.WarrantyWarningShown());
    EXPECT_FALSE(logic.uiState.Modified());
    EXPECT_EQ(manager.SessionCommandErrorsCount(), 0);
    EXPECT_EQ(blockersCleared, 1);
    // ModuleWasCompatibleAfterConnect records each module's state at the end of the set-up; AIO
    // was never initialised, so it reads false.
    EXPECT_FALSE(controller.ModuleWasCompatibleAfterConnect());
    EXPECT_TRUE(adapter.ModuleWasCompatibleAfterConnect());
    EXPECT_TRUE(obd.ModuleWasCompatibleAfterConnect());
    EXPECT_FALSE(aio.ModuleWasCompatibleAfterConnect());
    // Cleared here; the adapter-standalone test further down shows the case where the name is
    // kept.
    EXPECT_EQ(manager.DefaultModuleName(), "");
    // The status labels show the set-up starting and the device state changing meanwhile.
    EXPECT_THAT(logic.Calls(), ElementsAre("ShowStatusLabels()", "MarkUIStateVariablesClean()", "ShowStatusLabels()",
                                           "ReconfigureModules(Adapter,true)"));
}

// Every failed set-up adds one to the error count and never reconfigures modules. With
// productionVersion set, a failure leaves the count at 2.
TEST_F(ManagerInit, noAnswerCountsAFailureUnlessProductionVersion)
{
    FakeModule controller(manager, "Tesk");
    controller.answers = false;
    EXPECT_FALSE(manager.InitCommunication(false));
    EXPECT_FALSE(manager.InitCommunication(false));
    EXPECT_EQ(manager.InitCommunicationErrorCount(), 2);
    EXPECT_EQ(logic.CountOf("ReconfigureModules"), 0);
    logic.productionVersion = true;
    manager.InitCommunication(false);
    EXPECT_EQ(manager.InitCommunicationErrorCount(), 2);
}

// The bootloader sets bootloader mode in its own Init. The walk stops there, so Late is never
// initialised. The search warning is raised, the device stays incompatible, the error count resets
// and nothing is reconfigured.
TEST_F(ManagerInit, bootloaderAnswerStopsTheWalkAndWarns)
{
    FakeModule controller(manager, "Tesk", nullptr, nullptr, &journal);
    FakeModule boot(manager, "Bootloader", nullptr, nullptr, &journal);
    FakeModule after(manager, "Late", nullptr, nullptr, &journal);
    controller.answers = false;
    boot.changeCompatibilityAllowed = false;
    boot.onInit = [&](FakeModule&) { manager.SetBootloaderMode(true); };
    // Preset to 2 so that the reset to 0 is visible.
    manager.SetInitCommunicationErrorCount(2);

    EXPECT_TRUE(manager.InitCommunication(false));
    EXPECT_THAT(journal.Entries(), ElementsAre("Tesk.Init", "Bootloader.Init"));
    EXPECT_TRUE(logic.searchBootloaderModeWarning);
    EXPECT_TRUE(manager.BootloaderMode());
    EXPECT_FALSE(manager.DeviceCompatible());
    EXPECT_EQ(manager.InitCommunicationErrorCount(), 0);
    EXPECT_EQ(logic.CountOf("ReconfigureModules"), 0);
}

// While a write is flagged, InitCommunication polls in 200 ms sleeps up to a one-second cap: 5 ×
// 200 ms = 1000 ms. After that it runs the walk anyway.
TEST_F(ManagerInit, waitsAtMostASecondForARunningWriteOrSetUp)
{
    FakeModule controller(manager, "Tesk");
    // A running write delays the set-up by at most a second, then it goes ahead.
    manager.SetWritingSettingsToDevice(true);
    // The flag is still set here, so the five sleeps come from the cap, not from the write ending.
    EXPECT_TRUE(manager.InitCommunication(false));
    EXPECT_THAT(time.sleeps, ElementsAre(200ms, 200ms, 200ms, 200ms, 200ms));
    EXPECT_EQ(controller.initCount, 1);
    manager.SetWritingSettingsToDevice(false);

    // A set-up started from inside a running one waits as long and then does nothing.
    time.sleeps.clear();
    // Starts true so that a false result can only come from the nested call.
    bool nested = true;
    // The nested call sees a set-up in progress, sleeps the same five times and returns false
    // without walking any module.
    controller.onInit = [&](FakeModule& m) {
        nested = manager.InitCommunication(false);
        m.SetModuleCompatible(true);
    };
    EXPECT_TRUE(manager.InitCommunication(false));
    EXPECT_FALSE(nested);
    // Only the nested call slept; the outer one found no write or set-up running.
    EXPECT_EQ(time.sleeps.size(), 5u);
    // One Init from the first half of the test and one from the outer call here.
    EXPECT_EQ(controller.initCount, 2) << "the nested set-up walked no module";
    // One per completed outer set-up; the nested call marked nothing clean.
    EXPECT_EQ(logic.CountOf("MarkUIStateVariablesClean"), 2);
}

// With clearValues true, the set-up resets each module's after-connect flag before Init, applies
// standard settings once with an empty section set, and forgets the sections applied last time.
TEST_F(ManagerInit, clearValuesAppliesStandardSettingsAndForgetsLastConnection)
{
    FakeModule controller(manager, "Tesk");
    controller.answers = false;
    // Preset to false, so reading true inside Init proves that the reset ran before the walk.
    controller.SetModuleWasCompatibleAfterConnect(false);
    bool wasCompatibleSeenByInit = false;
    controller.onInit = [&](FakeModule& m) { wasCompatibleSeenByInit = m.ModuleWasCompatibleAfterConnect(); };
    // Non-empty beforehand, so an empty set afterwards proves it was cleared.
    controller.lastStandardSections = TSectionNames{snAppBasic};

    manager.InitCommunication(true);
    EXPECT_TRUE(wasCompatibleSeenByInit);
    EXPECT_EQ(logic.CountOf("SetStandardSettings(0)"), 1) << "the empty set stands for all sections";
    EXPECT_TRUE(controller.lastStandardSections.Empty());
}

// An exception from a module's Init is caught inside ChangePort. It counts as one failure and
// leaves neither the in-progress flag nor RefreshAllVariables set.
TEST_F(ManagerInit, moduleThatThrowsLeavesNoSetUpRunning)
{
    FakeModule controller(manager, "Tesk");
    controller.onInit = [](FakeModule&) { throw std::runtime_error("decoder fault"); };
    // The second argument asks for the line to be opened, which runs a set-up.
    EXPECT_NO_THROW(manager.ChangePort(1, true, false));
    EXPECT_EQ(manager.InitCommunicationErrorCount(), 1);
    EXPECT_FALSE(manager.InitCommunicationInProgress());
    EXPECT_FALSE(logic.uiState.RefreshAllVariables());

    // The next set-up runs at once instead of waiting for one that never ends.
    controller.onInit = nullptr;
    // An empty sleep record shows the in-progress flag did not survive the exception; otherwise
    // this call would wait the full second.
    EXPECT_TRUE(manager.InitCommunication(false));
    EXPECT_TRUE(time.sleeps.empty());
}

// With the logic's adapterStandalone set, the set-up reapplies standalone mode once, keeps Adapter
// as the default module and reconfigures around it.
TEST_F(ManagerInit, adapterStandaloneIsReappliedAndKeepsDefaultModule)
{
    FakeModule adapter(manager, "Adapter");
    logic.adapterStandalone = true;
    manager.SetDefaultModuleName("Adapter");
    manager.InitCommunication(false);
    EXPECT_EQ(logic.CountOf("SetAdapterStandalone(true)"), 1);
    EXPECT_EQ(manager.DefaultModuleName(), "Adapter");
    EXPECT_EQ(logic.CountOf("ReconfigureModules(Adapter,true)"), 1);
}

// An open failure inside ChangePort is swallowed and counted as one failure. It clears device
// compatibility and stores an error text, but the new port number is kept and no module is
// initialised.
TEST_F(ManagerInit, changePortSwallowsOpenFailuresAndCountsThem)
{
    FakeModule controller(manager, "Tesk");
    // Only the next Open fails, with EACCES as the error code.
    memory->FailNextOpen(EACCES);
    manager.SetDeviceCompatible(true);
    EXPECT_NO_THROW(manager.ChangePort(4, true, false));
    EXPECT_EQ(manager.InitCommunicationErrorCount(), 1);
    EXPECT_FALSE(manager.DeviceCompatible());
    EXPECT_EQ(manager.DevicePortNumber(), 4);
    EXPECT_FALSE(manager.LastChangePortError().empty());
    EXPECT_EQ(controller.initCount, 0);

    manager.ChangePort(5, false, false); // closed and not asked to open: only the number changes
    EXPECT_EQ(controller.initCount, 0);
    EXPECT_FALSE(manager.ComPort().IsOpen());

    // This open succeeds because the failure was one-shot, so the set-up runs, compatibility
    // returns and the stored error text is cleared.
    manager.ChangePort(5, true, false);
    EXPECT_TRUE(manager.ComPort().IsOpen());
    EXPECT_EQ(controller.initCount, 1);
    EXPECT_TRUE(manager.DeviceCompatible());
    EXPECT_TRUE(manager.LastChangePortError().empty());
}

// ---------------------------------------------------------------- worker step

struct ManagerStep : ManagerFixture {
    // A three-level chain, Tesk above Adapter above OBD, all logging to one journal so the Init
    // and Step order of a worker step can be checked.
    FakeModule controller{manager, "Tesk", nullptr, nullptr, &journal};
    FakeModule adapter{manager, "Adapter", &controller, nullptr, &journal};
    FakeModule obd{manager, "OBD", &adapter, nullptr, &journal};

    ManagerStep()
    {
        // When a step asks the fake logic to reinitialise the port, it runs a real set-up, so a
        // reconnect attempt reaches the modules.
        logic.onInitPort = [this](uint8_t, bool, bool clearValues) { manager.InitCommunication(clearValues); };
    }
};

// Off-line, a worker step touches no module and never asks to reconnect.
TEST_F(ManagerStep, offLineStepDoesNothing)
{
    manager.SetOffLineMode(true);
    manager.TimerThreadWorkStep();
    EXPECT_TRUE(journal.Entries().empty());
    EXPECT_EQ(logic.CountOf("InitPort"), 0);
}

// With the controller silent, one step asks once for a port re-init. The set-up fails, the step
// sleeps 500 ms without holding the manager's atomic section, and it closes the line.
TEST_F(ManagerStep, reconnectsAndPausesAfterFailures)
{
    controller.answers = false;
    // Opened beforehand, so the closed state afterwards shows that the failing step closed it.
    manager.ComPort().Open();
    manager.TimerThreadWorkStep();
    EXPECT_EQ(logic.CountOf("InitPort(1)"), 1);
    EXPECT_THAT(time.sleeps, ElementsAre(500ms));
    EXPECT_THAT(time.managerLockHeld, ElementsAre(false)) << "nothing to keep the UI waiting for during the pause";
    EXPECT_FALSE(manager.ComPort().IsOpen()) << "the next attempt opens the line afresh";
    EXPECT_THAT(journal.Entries(), ElementsAre("Tesk.Init"));

    // The device comes back: the same step polls it, without the pause.
    controller.answers = true;
    journal.Clear();
    manager.TimerThreadWorkStep();
    EXPECT_EQ(time.sleeps.size(), 1u);
    EXPECT_THAT(journal.Entries(), ElementsAre("Tesk.Init", "Adapter.Init", "OBD.Init", "Tesk.Step", "Adapter.Step",
                                               "OBD.Step"));
}

// In bootloader mode a step neither reconnects nor walks modules.
TEST_F(ManagerStep, bootloaderModeStepDoesNothing)
{
    manager.SetBootloaderMode(true);
    manager.TimerThreadWorkStep();
    EXPECT_EQ(logic.CountOf("InitPort"), 0);
    EXPECT_TRUE(journal.Entries().empty());
}

// Covers re-initialisation inside a step: only a module that answered earlier in this connection,
// is enabled and has a compatible parent gets Init before its Step.
TEST_F(ManagerStep, moduleThatAnsweredEarlierIsInitialisedAgainOnlyUnderACompatibleParent)
{
    // All three modules answer, so every one is compatible after the connect.
    ASSERT_TRUE(manager.InitCommunication(false));
    journal.Clear();

    adapter.SetModuleCompatible(false); // lost on an exchange
    manager.TimerThreadWorkStep();
    // The adapter is re-initialised just before its own Step; Tesk and OBD only step.
    EXPECT_THAT(journal.Entries(), ElementsAre("Tesk.Step", "Adapter.Init", "Adapter.Step", "OBD.Step"));

    // The adapter stays silent: its child is not initialised meanwhile.
    adapter.answers = false;
    adapter.SetModuleCompatible(false);
    journal.Clear();
    manager.TimerThreadWorkStep();
    EXPECT_THAT(journal.Entries(), ElementsAre("Tesk.Step", "Adapter.Init"));

    // A module that never answered in this connection is not retried.
    FakeModule absent(manager, "AIO", &controller, nullptr, &journal);
    journal.Clear();
    manager.TimerThreadWorkStep();
    EXPECT_THAT(journal.Entries(), ElementsAre("Tesk.Step", "Adapter.Init"));

    // Nor is one that the logic has switched off meanwhile.
    adapter.SetEnabled(false);
    journal.Clear();
    manager.TimerThreadWorkStep();
    EXPECT_THAT(journal.Entries(), ElementsAre("Tesk.Step"));
}

// A skip request raised during the controller's Step ends the walk right after it, and the step
// clears the flag, so the request applies only once.
TEST_F(ManagerStep, skipRequestStopsTheWalkOnce)
{
    ASSERT_TRUE(manager.InitCommunication(false));
    journal.Clear();
    controller.onStep = [this](FakeModule&) { manager.SetTimerThreadSkipExecute(true); };
    manager.TimerThreadWorkStep();
    EXPECT_THAT(journal.Entries(), ElementsAre("Tesk.Step"));
    EXPECT_FALSE(manager.TimerThreadSkipExecute()) << "the step took the request";
}

// AddSample is called once per step, and only while the recorder reports Recording. The first step
// adds nothing, the next two add 2, and after the recorder is removed the count stays at 2.
TEST_F(ManagerStep, recorderSampleOnlyWhileRecording)
{
    struct Recorder : IDataRecorder {
        bool recording = false;
        int samples = 0;
        bool Recording() const override { return recording; }
        void AddSample() override { ++samples; }
    } recorder;
    manager.SetDataRecorder(&recorder);
    ASSERT_TRUE(manager.InitCommunication(false));
    manager.TimerThreadWorkStep();
    recorder.recording = true;
    manager.TimerThreadWorkStep();
    manager.TimerThreadWorkStep();
    EXPECT_EQ(recorder.samples, 2);
    manager.SetDataRecorder(nullptr);
    manager.TimerThreadWorkStep();
    EXPECT_EQ(recorder.samples, 2);
}

// An exception from one module's Step is caught per module, so the modules after it still step.
TEST_F(ManagerStep, failingModuleDoesNotStopTheOthers)
{
    ASSERT_TRUE(manager.InitCommunication(false));
    journal.Clear();
    controller.onStep = [](FakeModule&) { throw std::runtime_error("broken decoder"); };
    EXPECT_NO_THROW(manager.TimerThreadWorkStep());
    EXPECT_THAT(journal.Entries(), ElementsAre("Tesk.Step", "Adapter.Step", "OBD.Step"));
}

// ---------------------------------------------------------------- pending settings writes

// A page or dialog as the queue sees it: its target comes after what the write touches.
struct Target {
    // Optional hook run inside each write, after the count is raised, so inside the hook writes
    // already includes the current call.
    std::function<void()> onWrite;
    int writes = 0;
    // The callback captures this. The tests below show that destroying a Target removes its entry
    // from the queue, so the callback never runs on a dead object.
    TPendingWriteTarget target{[this] {
        ++writes;
        if (onWrite) onWrite();
    }};
};

// Starts each test connected. A set-up also empties the write queue, so every test starts with
// nothing pending.
struct ManagerQueue : ManagerFixture {
    FakeModule controller{manager, "Tesk"};
    Target page;
    Target dialog;

    ManagerQueue() { manager.InitCommunication(false); }
    // One worker step after the clock moved.
    void StepAfter(std::chrono::milliseconds d)
    {
        // Moves the clock first, so the step compares due times against the later moment.
        time.Advance(d);
        manager.TimerThreadWorkStep();
    }
    // Everything a flush changed is back.
    void ExpectFlushOver()
    {
        EXPECT_TRUE(logic.uiState.MonitorChanges());
        EXPECT_FALSE(manager.WritingSettingsToDevice());
        EXPECT_FALSE(manager.PendingSettingsWrite());
    }
};

// Three requests for one target merge into one entry whose sections are OR-ed: 1 | 2 | 4 = 7. The
// due time moves with each request: the last one comes at t0 + 400 ms, so the write falls due at
// t0 + 900 ms. The step at t0 + 899 ms writes nothing, and the one at t0 + 900 ms writes once.
TEST_F(ManagerQueue, requestsMergeAndWriteOnce500msAfterTheLast)
{
    manager.AddPendingSettingsWrite(page.target, 1);
    StepAfter(200ms);
    manager.AddPendingSettingsWrite(page.target, 2);
    StepAfter(200ms);
    manager.AddPendingSettingsWrite(page.target, 4);
    ASSERT_EQ(manager.PendingSettingsWrites().size(), 1u);
    EXPECT_EQ(manager.PendingSettingsWrites()[0].Sections, 7u);
    EXPECT_TRUE(manager.PendingSettingsWrite());

    // The flush's own changes are the program's; the user's meanwhile stay monitored.
    bool monitoredDuringWrite = false;
    bool programWriteDuringWrite = false;
    bool writingFlagDuringWrite = false;
    bool pendingDuringWrite = false;
    page.onWrite = [&] {
        monitoredDuringWrite = logic.uiState.MonitorChanges();
        programWriteDuringWrite = TProgramWriteScope::Active();
        writingFlagDuringWrite = manager.WritingSettingsToDevice();
        pendingDuringWrite = manager.PendingSettingsWrite();
    };
    StepAfter(499ms);
    EXPECT_EQ(page.writes, 0);
    StepAfter(1ms);
    EXPECT_EQ(page.writes, 1);
    EXPECT_TRUE(monitoredDuringWrite);
    // TProgramWriteScope is active during the write, so changes the write makes count as the
    // program's, while monitoring of user changes stays on.
    EXPECT_TRUE(programWriteDuringWrite);
    EXPECT_TRUE(writingFlagDuringWrite);
    EXPECT_TRUE(pendingDuringWrite);
    ExpectFlushOver();
    // One-shot: true once after a successful flush, then false.
    EXPECT_TRUE(manager.WritingSettingsFinished());
    EXPECT_FALSE(manager.WritingSettingsFinished());
    // The merged entry was consumed, so later steps write nothing more.
    StepAfter(1000ms);
    EXPECT_EQ(page.writes, 1);
}

// A request made by a target during its own write is not merged into the running entry. It becomes
// a new entry, due 500 ms later, that is written only after the current flush and after the UI has
// read the finished flag.
TEST_F(ManagerQueue, changeDuringFlushIsANewEntryWrittenAfterTheFlush)
{
    manager.AddPendingSettingsWrite(page.target, 1);
    manager.AddPendingSettingsWrite(dialog.target, 1);
    std::vector<std::string> order;
    page.onWrite = [&] {
        order.push_back("page");
        // writes is already 1 during the first call, because Target counts before running the
        // hook.
        if (page.writes == 1) manager.AddPendingSettingsWrite(page.target, 8); // not merged into the running entry
    };
    dialog.onWrite = [&] { order.push_back("dialog"); };
    StepAfter(500ms);
    EXPECT_THAT(order, ElementsAre("page", "dialog"));
    ASSERT_EQ(manager.PendingSettingsWrites().size(), 1u);
    EXPECT_EQ(manager.PendingSettingsWrites()[0].Sections, 8u);
    EXPECT_TRUE(manager.PendingSettingsWrite());

    // Reading the flag allows the next flush; the following test shows a due flush waits for this
    // read.
    ASSERT_TRUE(manager.WritingSettingsFinished());
    // Queued at t0 + 500 ms, so due at t0 + 1000 ms: the step at t0 + 999 ms does not write, and
    // the one at t0 + 1000 ms does.
    StepAfter(499ms);
    EXPECT_EQ(page.writes, 1);
    StepAfter(1ms);
    EXPECT_EQ(page.writes, 2);
}

TEST_F(ManagerQueue, queueIsWrittenWhereA32BitTickCountWouldWrap)
{
    // Due times that a 32-bit millisecond count would turn into its "nothing due" (0) and
    // "flush running" (1) values, and one past the wrap.
    const std::chrono::milliseconds wrap{1ll << 32};
    // Due time is start + 500 ms. For start = 2^32 − 500 ms it is 2^32 ms, whose low 32 bits are
    // 0; for start = 2^32 − 499 ms they are 1; the third start lies past the wrap.
    for (const auto start : {wrap - 500ms, wrap - 499ms, wrap + 100ms}) {
        time.now = start;
        const int before = page.writes;
        manager.AddPendingSettingsWrite(page.target, 1);
        StepAfter(499ms);
        EXPECT_EQ(page.writes, before) << start.count();
        StepAfter(1ms);
        EXPECT_EQ(page.writes, before + 1) << start.count();
        // Reading the finished flag each round lets the next round's flush run.
        EXPECT_TRUE(manager.WritingSettingsFinished());
        ExpectFlushOver();
    }
}

// A second flush that is already due waits as long as the UI has not read WritingSettingsFinished.
// Two further 600 ms steps still leave one write; once the flag is read, a step with no added time
// writes.
TEST_F(ManagerQueue, dueFlushWaitsUntilTheUiTookTheFinishedFlag)
{
    manager.AddPendingSettingsWrite(page.target, 1);
    StepAfter(500ms);
    manager.AddPendingSettingsWrite(page.target, 1);
    StepAfter(600ms);
    StepAfter(600ms);
    EXPECT_EQ(page.writes, 1) << "the UI has not read WritingSettingsFinished yet";
    EXPECT_TRUE(manager.WritingSettingsFinished());
    StepAfter(0ms);
    EXPECT_EQ(page.writes, 2);
}

// The first target's write throws. The second target is still written, the flush state is
// restored, and the finished flag stays false, so the UI does not take the change as written. A
// new request for the failed target is then written normally.
TEST_F(ManagerQueue, failingWriteRestoresStateAndLeavesTheChangeUnconfirmed)
{
    manager.AddPendingSettingsWrite(page.target, 1);
    manager.AddPendingSettingsWrite(dialog.target, 1);
    page.onWrite = [] { throw std::runtime_error("page gone wrong"); };
    EXPECT_NO_THROW(StepAfter(500ms));
    EXPECT_EQ(dialog.writes, 1) << "the next target is still written";
    ExpectFlushOver();
    EXPECT_FALSE(manager.WritingSettingsFinished()) << "the UI must not take the change as written";

    page.onWrite = nullptr;
    manager.AddPendingSettingsWrite(page.target, 1);
    StepAfter(500ms);
    EXPECT_EQ(page.writes, 2);
    EXPECT_TRUE(manager.WritingSettingsFinished());
}

// Withdrawing a target removes its entry at once. This holds whether it is withdrawn before the
// flush, during an earlier target's write on the same thread, or when it holds the only entry,
// which leaves nothing pending.
TEST_F(ManagerQueue, withdrawnTargetIsNeverCalled)
{
    manager.AddPendingSettingsWrite(page.target, 1);
    manager.AddPendingSettingsWrite(dialog.target, 1);
    // The entry disappears on withdrawal, before any step runs.
    dialog.target.Withdraw();
    EXPECT_EQ(manager.PendingSettingsWrites().size(), 1u);

    // A target withdrawn while an earlier one writes (the same thread) is skipped as well.
    manager.AddPendingSettingsWrite(dialog.target, 1);
    // The page's write withdraws the dialog that is queued behind it in the same flush.
    page.onWrite = [&] { dialog.target.Withdraw(); };
    StepAfter(500ms);
    EXPECT_EQ(page.writes, 1);
    EXPECT_EQ(dialog.writes, 0);
    EXPECT_TRUE(manager.PendingSettingsWrites().empty());

    manager.AddPendingSettingsWrite(dialog.target, 1);
    dialog.target.Withdraw();
    EXPECT_FALSE(manager.PendingSettingsWrite());

    // A target that is destroyed leaves the queue.
    {
        Target closed;
        manager.AddPendingSettingsWrite(closed.target, 1);
        manager.AddPendingSettingsWrite(page.target, 1);
    }
    ASSERT_EQ(manager.PendingSettingsWrites().size(), 1u);
    EXPECT_EQ(manager.PendingSettingsWrites()[0].Target, &page.target);
    // Releases the finished flag of the earlier flush so that the next one can run.
    ASSERT_TRUE(manager.WritingSettingsFinished());
    StepAfter(500ms);
    EXPECT_EQ(page.writes, 2);
}

// Holds a write on the worker until the test opens it.
struct WriteGate {
    // Guards both flags; each waiter uses a predicate, so spurious wake-ups are harmless.
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;
    // Called on the worker inside a write: announces entry, then blocks until the test calls Open.
    void Enter()
    {
        std::unique_lock guard(lock);
        entered = true;
        changed.notify_all();
        changed.wait(guard, [this] { return open; });
    }
    // Called on the test thread: blocks until the worker is inside Enter, so the flush is known to
    // be underway.
    void WaitEntered()
    {
        std::unique_lock guard(lock);
        changed.wait(guard, [this] { return entered; });
    }
    // Sets open under the lock before notifying, so an Enter that begins waiting later still sees
    // it.
    void Open()
    {
        std::lock_guard guard(lock);
        open = true;
        changed.notify_all();
    }
};

// The page's write is held on a worker thread while the test destroys the second target queued
// behind it. After release, the flush ends without ever calling the destroyed target.
TEST_F(ManagerQueue, targetDestroyedWhileAnotherIsWrittenIsNeverCalled)
{
    WriteGate gate;
    page.onWrite = [&] { gate.Enter(); };
    std::atomic<int> dialogCalls{0};
    auto closing = std::make_unique<Target>();
    closing->onWrite = [&] { ++dialogCalls; };
    manager.AddPendingSettingsWrite(page.target, 1);
    manager.AddPendingSettingsWrite(closing->target, 1);
    // Advanced before the thread starts, so the worker's step already finds the write due.
    time.Advance(500ms);
    std::thread worker([&] { manager.TimerThreadWorkStep(); });
    gate.WaitEntered();
    // Destroyed while the flush runs but before its own entry is reached.
    closing.reset(); // the user closes the dialog while the page is being written
    gate.Open();
    worker.join();
    EXPECT_EQ(page.writes, 1);
    EXPECT_EQ(dialogCalls, 0);
    ExpectFlushOver();
}

// Destroying a target whose write is running blocks until that write returns, so its members stay
// valid for the whole call.
TEST_F(ManagerQueue, targetDestroyedWhileItIsWrittenWaitsForItsWrite)
{
    WriteGate gate;
    std::atomic<int> calls{0};
    auto closing = std::make_unique<Target>();
    closing->onWrite = [&] {
        ++calls;
        gate.Enter();
    };
    manager.AddPendingSettingsWrite(closing->target, 1);
    time.Advance(500ms);
    std::thread worker([&] { manager.TimerThreadWorkStep(); });
    gate.WaitEntered();
    std::atomic<bool> destroyed{false};
    std::thread closer([&] {
        closing.reset();
        destroyed = true;
    });
    // A real 50 ms pause gives the closer time to reach the destructor; destroyed must still be
    // false then.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(destroyed) << "its members stay until the running write has returned";
    gate.Open();
    closer.join();
    worker.join();
    EXPECT_EQ(calls, 1);
    ExpectFlushOver();
}

// A dialog with no destructor of its own whose write works on its members after the moment it is
// closed: they are still there, and its entry queued during that write is never called.
TEST_F(ManagerQueue, dialogClosedWhileItsWriteRunsIsNeverCalledAfterItGoes)
{
    // target is declared last, so it is destroyed first. Its destructor waits for the running
    // write while edits and latest still exist, which is why the write can use them after the gate
    // opens.
    struct Dialog {
        TManager& manager;
        WriteGate& gate;
        std::atomic<int>& calls;
        size_t& editsSeen;
        std::vector<int> edits{1, 2, 3};
        std::unique_ptr<int> latest = std::make_unique<int>(4);
        // During its write the callback queues a fresh entry for itself, then blocks, then reads
        // and grows the members.
        TPendingWriteTarget target{[this] {
            ++calls;
            manager.AddPendingSettingsWrite(target, 2); // queued behind the running flush
            gate.Enter();
            edits.push_back(*latest);
            editsSeen = edits.size();
        }};
    };
    WriteGate gate;
    std::atomic<int> calls{0};
    size_t editsSeen = 0;
    // Aggregate initialisation passes the test's references, so the results outlive the Dialog.
    std::unique_ptr<Dialog> dialog(new Dialog{manager, gate, calls, editsSeen});
    // The slot is shared, so the test can watch its Generation after the Dialog is gone.
    const std::shared_ptr<TPendingWriteSlot> slot = dialog->target.Slot();
    manager.AddPendingSettingsWrite(dialog->target, 1);
    time.Advance(500ms);
    std::thread worker([&] { manager.TimerThreadWorkStep(); });
    gate.WaitEntered();
    std::thread closer([&] { dialog.reset(); });
    // The closing has begun its withdrawal (a new generation) before the write goes on.
    while (slot->Generation.load() == 0) std::this_thread::yield();
    gate.Open();
    closer.join();
    worker.join();
    // 3 initial edits plus the one pushed after the gate: 4.
    EXPECT_EQ(editsSeen, 4u) << "the write ran on the dialog's own members";
    // The entry the write queued for itself was removed by the withdrawal.
    EXPECT_TRUE(manager.PendingSettingsWrites().empty());
    ASSERT_TRUE(manager.WritingSettingsFinished());
    // A later due step calls nothing more: calls stays at 1.
    StepAfter(1000ms);
    EXPECT_EQ(calls, 1);
    ExpectFlushOver();
}

TEST_F(ManagerQueue, connectionSetUpInsideAWriteEndsTheFlushCleanly)
{
    // A write that ends in a new connection (a line-speed change) empties the queue: the entries
    // after it are dropped, not read from the emptied queue, and a request made afterwards stays.
    manager.AddPendingSettingsWrite(page.target, 1);
    manager.AddPendingSettingsWrite(dialog.target, 1);
    Target late;
    // The set-up empties the queue during the page's write; the request that follows goes into the
    // emptied queue and must survive the end of the flush.
    page.onWrite = [&] {
        manager.InitCommunication(false);
        manager.AddPendingSettingsWrite(late.target, 2);
    };
    StepAfter(500ms);
    EXPECT_EQ(page.writes, 1);
    EXPECT_EQ(dialog.writes, 0);
    ASSERT_EQ(manager.PendingSettingsWrites().size(), 1u);
    EXPECT_EQ(manager.PendingSettingsWrites()[0].Target, &late.target);
    // Monitoring and the writing flag are restored even though the flush ended early.
    EXPECT_TRUE(logic.uiState.MonitorChanges());
    EXPECT_FALSE(manager.WritingSettingsToDevice());

    ASSERT_TRUE(manager.WritingSettingsFinished());
    StepAfter(500ms);
    EXPECT_EQ(late.writes, 1);
    ExpectFlushOver();
}

// Off-line, a due write does not run. The connection that follows empties the queue, so the
// earlier request is never written.
TEST_F(ManagerQueue, noFlushWhileOffLineAndConnectionEmptiesTheQueue)
{
    manager.AddPendingSettingsWrite(page.target, 1);
    manager.SetOffLineMode(true);
    StepAfter(1000ms);
    EXPECT_EQ(page.writes, 0);
    manager.SetOffLineMode(false);
    manager.InitCommunication(false);
    EXPECT_FALSE(manager.PendingSettingsWrite());
    StepAfter(1000ms);
    EXPECT_EQ(page.writes, 0);
}

// ---------------------------------------------------------------- communication errors

using ManagerErrors = ManagerFixture;

// Six lines show as the first five plus "(1 more...)", followed by the fixed question text.
// Showing resets the count to 0.
TEST_F(ManagerErrors, questionShowsFiveLinesAndTheCountOfTheRest)
{
    for (int i = 1; i <= 6; ++i) manager.RegisterSessionCommandError("line " + std::to_string(i));
    EXPECT_TRUE(manager.SessionCommunicationErrorsFound());
    // The fake UI answers the next box from this list.
    ui.answers = {mrNo};
    EXPECT_EQ(manager.DisplaySessionCommandErrors(), mrNo);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text,
              "Communication error(s): \r\n\r\nline 1\r\nline 2\r\nline 3\r\nline 4\r\nline 5\r\n(1 more...)"
              "\r\n\r\n\r\nThis device responds incorrectly. Do you want to update the device?\r\n\r\n"
              "YES - show update window\r\nNO - try to reconnect with device\r\n"
              "CANCEL - switch to OFF-LINE mode\r\n\r\n"
              "If the problem persists, please contact software distributor.");
    EXPECT_EQ(ui.boxes[0].type, TMsgDlgType::mtWarning);
    EXPECT_EQ(ui.boxes[0].buttons, TMsgDlgButtons{mbYes | mbNo | mbCancel});
    EXPECT_EQ(ui.boxes[0].defaultButton, TMsgDefaultButton::mbDefButton1);
    EXPECT_EQ(manager.SessionCommandErrorsCount(), 0);

    // With no lines left, nothing is shown and the result is 1.
    EXPECT_EQ(manager.DisplaySessionCommandErrors(), 1) << "nothing to show";
    EXPECT_EQ(ui.boxes.size(), 1u);
}

// While another question is open, a display request returns mrSuppressed and opens no box. The
// five lines a question would show are kept, and the count stays 6, so the next question shows the
// same text.
TEST_F(ManagerErrors, linesStayWhenAnotherQuestionIsOpen)
{
    for (int i = 1; i <= 6; ++i) manager.RegisterSessionCommandError("line " + std::to_string(i));
    int inner = 0;
    // Runs while the fake box is open, as a nested call from the UI would.
    ui.whileOpen = [&](const test::ShownBox&) { inner = manager.DisplaySessionCommandErrors(); };
    common.YesNoQuestion("Another question", "", true, false);
    EXPECT_EQ(inner, mrSuppressed);
    EXPECT_EQ(ui.boxes.size(), 1u);
    // The lines the question shows are kept, the rest counted.
    EXPECT_THAT(manager.SessionCommandErrors(), ElementsAre("line 1", "line 2", "line 3", "line 4", "line 5"));
    EXPECT_EQ(manager.SessionCommandErrorsCount(), 6);
    ui.whileOpen = nullptr;
    ui.answers = {mrCancel};
    EXPECT_EQ(manager.DisplaySessionCommandErrors(), mrCancel);
    EXPECT_THAT(ui.boxes.back().text, HasSubstr("line 1\r\nline 2\r\nline 3\r\nline 4\r\nline 5\r\n(1 more...)\r\n"));
}

// A controller that answers every poll with an error frame, for hours, before anyone answers.
TEST_F(ManagerErrors, floodOfLinesKeepsTheShownOnesAndCountsTheRest)
{
    // A million lines: only kShownSessionErrors are stored, while the count goes on to the full
    // total.
    constexpr int kLines = 1'000'000;
    for (int i = 1; i <= kLines; ++i) manager.RegisterSessionCommandError("ErrorFrame " + std::to_string(i));
    EXPECT_EQ(manager.SessionCommandErrors().size(), TManager::kShownSessionErrors);
    EXPECT_EQ(manager.SessionCommandErrorsCount(), kLines);

    // Lines keep coming while the question is open: they wait for the next one, counted.
    ui.whileOpen = [&](const test::ShownBox&) {
        for (int i = 1; i <= 7; ++i) manager.RegisterSessionCommandError("late " + std::to_string(i));
    };
    ui.answers = {mrNo};
    EXPECT_EQ(manager.DisplaySessionCommandErrors(), mrNo);
    // 1,000,000 − 5 shown = 999,995 more.
    EXPECT_THAT(ui.boxes.back().text,
                HasSubstr("ErrorFrame 1\r\nErrorFrame 2\r\nErrorFrame 3\r\nErrorFrame 4\r\nErrorFrame 5\r\n"
                          "(999995 more...)\r\n\r\n\r\nThis device"));
    // The shown batch is consumed; only the seven late lines remain counted.
    EXPECT_EQ(manager.SessionCommandErrorsCount(), 7);
    ui.whileOpen = nullptr;
    ui.answers = {mrNo};
    manager.DisplaySessionCommandErrors();
    // 7 − 5 shown = 2 more.
    EXPECT_THAT(ui.boxes.back().text, HasSubstr("late 5\r\n(2 more...)\r\n"));
    EXPECT_EQ(manager.SessionCommandErrorsCount(), 0);

    // Put back while another question is open, with newer lines already waiting: all counted.
    for (int i = 1; i <= 6; ++i) manager.RegisterSessionCommandError("again " + std::to_string(i));
    int inner = 0;
    ui.whileOpen = [&](const test::ShownBox&) {
        manager.RegisterSessionCommandError("newer");
        inner = manager.DisplaySessionCommandErrors();
    };
    common.YesNoQuestion("Another question", "", true, false);
    EXPECT_EQ(inner, mrSuppressed);
    EXPECT_THAT(manager.SessionCommandErrors(), ElementsAre("again 1", "again 2", "again 3", "again 4", "again 5"));
    EXPECT_EQ(manager.SessionCommandErrorsCount(), 7);
}

// Once reported is set, SessionCommunicationErrorsFound reads false. ClearSessionErrors zeroes the
// repeat and CRC counters and clears the reported flag.
TEST_F(ManagerErrors, countersAndFlagsClearPerConnection)
{
    manager.RegisterSessionCommandRepeat();
    manager.RegisterSessionCommandCrcError();
    manager.RegisterSessionCommandCrcError();
    manager.RegisterSessionCommandError("x");
    manager.SetSessionCommunicationErrorsReported(true);
    EXPECT_FALSE(manager.SessionCommunicationErrorsFound()) << "reads false while reported";
    EXPECT_EQ(manager.SessionCommandRepeatCount(), 1);
    EXPECT_EQ(manager.SessionCommandCrcErrorCount(), 2);
    manager.ClearSessionErrors();
    EXPECT_EQ(manager.SessionCommandRepeatCount(), 0);
    EXPECT_EQ(manager.SessionCommandCrcErrorCount(), 0);
    EXPECT_FALSE(manager.SessionCommunicationErrorsReported());
    EXPECT_FALSE(manager.SessionCommunicationErrorsFound());
}

// ---------------------------------------------------------------- lock order

// The worker polls (manager's lock, then the variables' lock for copies, then the port's lock for
// exchanges) and flushes writes, while the UI thread queues writes, refreshes under the manager's
// lock and reports exchange outcomes with the port's lock held. Any place that takes the locks in
// another order deadlocks here; a watchdog turns that into a failure instead of a hang.
TEST(ManagerLocks, uiAndWorkerNeverDeadlock)
{
    auto memory = std::make_shared<MemoryPort>();
    TManager manager{memory};
    FakeLogicServices logic{manager};
    // As in ManagerStep: a reconnect requested by the logic runs a real set-up.
    logic.onInitPort = [&](uint8_t, bool, bool clearValues) { manager.InitCommunication(clearValues); };
    TVariableList variables;
    // A single value that the worker and the UI thread both touch under the locks.
    TVariable* value = variables.NewVariable<TByteVariable>("AppReadings:RealValue");
    // Each hold lasts a little, as a real exchange does, so that the threads meet inside them.
    auto exchange = [&] {
        TVariablesLockGuard copy(VariablesLock());
        std::this_thread::sleep_for(200us);
        manager.ComPort().AcquireLock();
        std::this_thread::sleep_for(200us);
        // Wrapping modulo 200 keeps the value inside a byte's range.
        value->SetIntValue((value->GetIntValue() + 1) % 200);
        manager.ComPort().ReleaseLock();
    };
    FakeModule controller(manager, "Tesk");
    FakeModule adapter(manager, "Adapter", &controller);
    // Both module steps do an exchange, so every worker poll takes the variables lock and then the
    // port lock.
    controller.onStep = [&](FakeModule&) { exchange(); };
    adapter.onStep = [&](FakeModule&) { exchange(); };
    Target page;
    std::atomic<int> writes{0};
    // The flushed write exchanges as well, so flushes take the same locks as polls.
    page.onWrite = [&] {
        ++writes;
        exchange();
    };

    std::mutex doneLock;
    std::condition_variable doneSignal;
    bool done = false;
    // wait_for returns false only if done is still false after 60 s. _Exit then ends the process
    // without unwinding, since deadlocked threads could never be joined.
    std::thread watchdog([&] {
        std::unique_lock lock(doneLock);
        if (!doneSignal.wait_for(lock, 60s, [&] { return done; })) {
            std::fprintf(stderr, "ManagerLocks: deadlock, no progress within 60 s\n");
            std::_Exit(1);
        }
    });

    // Starts the manager's own worker thread; this manager has no fake clock, so time here is
    // real.
    manager.TimerThread().SetEnabled(true);
    // Two seconds of real contention between the loop below and the worker.
    const auto end = std::chrono::steady_clock::now() + 2s;
    auto nextWrite = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < end) {
        if (std::chrono::steady_clock::now() >= nextWrite) {
            // One request every 600 ms, longer than the 500 ms delay, so writes keep falling due.
            manager.AddPendingSettingsWrite(page.target, 1);
            nextWrite += 600ms;
        }
        // Takes the finished flag each round, so due flushes are not held back.
        manager.WritingSettingsFinished();
        {
            // A page refreshing itself from the UI state.
            std::lock_guard managerLock(manager.AtomicSection());
            std::this_thread::sleep_for(200us);
            TVariablesLockGuard variablesLock(VariablesLock());
            (void)value->GetIntValue();
        }
        {
            // A UI-thread exchange reporting its outcome with the port's lock held.
            manager.ComPort().AcquireLock();
            std::this_thread::sleep_for(200us);
            // Toggling compatibility with the port lock held mirrors an exchange reporting its
            // outcome.
            controller.SetModuleCompatible(false);
            controller.SetModuleCompatible(true);
            manager.ComPort().ReleaseLock();
        }
        std::this_thread::sleep_for(1ms);
    }
    // The worker is stopped before the watchdog is released.
    manager.TimerThread().SetEnabled(false);
    {
        std::lock_guard lock(doneLock);
        done = true;
    }
    doneSignal.notify_all();
    watchdog.join();
    // Both sides must have made progress, or a silent stall would pass.
    EXPECT_GT(controller.stepCount.load(), 0);
    EXPECT_GT(writes.load(), 0);
}

// ---------------------------------------------------------------- flags, defaults, aggregates

TEST_F(ManagerFixture, oneShotFlagsAreReadAndCleared)
{
    // Pointers to member functions let one loop drive every setter and getter pair.
    struct Flag {
        const char* name;
        void (TManager::*set)(bool);
        bool (TManager::*get)();
    };
    const Flag flags[] = {
        {"RefreshHardwareLockRequired", &TManager::SetRefreshHardwareLockRequired, &TManager::RefreshHardwareLockRequired},
        {"RefreshCommunicationRequired", &TManager::SetRefreshCommunicationRequired,
         &TManager::RefreshCommunicationRequired},
        {"RefreshStandardSettingsRequired", &TManager::SetRefreshStandardSettingsRequired,
         &TManager::RefreshStandardSettingsRequired},
        {"UpdateUIRequired", &TManager::SetUpdateUIRequired, &TManager::UpdateUIRequired},
        {"ForceRefreshUIRequired", &TManager::SetForceRefreshUIRequired, &TManager::ForceRefreshUIRequired},
        {"TimerThreadSkipExecute", &TManager::SetTimerThreadSkipExecute, &TManager::TimerThreadSkipExecute},
        {"EmptyDevice", &TManager::SetEmptyDevice, &TManager::EmptyDevice},
    };
    // For each flag: set it, read true once, then read false, because reading clears it.
    for (const Flag& f : flags) {
        (manager.*f.set)(true);
        EXPECT_TRUE((manager.*f.get)()) << f.name;
        EXPECT_FALSE((manager.*f.get)()) << f.name;
    }
}

TEST_F(ManagerFixture, defaultsAfterConstruction)
{
    EXPECT_EQ(manager.BaudRateSafeDefault(), comBR9600);
    EXPECT_EQ(manager.BaudRateFastDefault(), comBR38400);
    EXPECT_EQ(manager.ComPort().BaudRate(), comBR9600);
    EXPECT_EQ(manager.ComPort().LockingStrategy(), lsReadDataWithControl);
    EXPECT_TRUE(manager.ComPort().ThreadSafe());
    EXPECT_EQ(manager.ThreadOptions().Bits(), 0x500001u);
    EXPECT_EQ(manager.TimerThread().Interval(), 10);
    EXPECT_EQ(manager.TimerThread().DelayType(), dtNormalSleep);
    // The fixture's manager is the one DeviceManager returns; building a second while it lives
    // does not change that.
    EXPECT_EQ(DeviceManager(), &manager);
    TManager second{std::make_shared<MemoryPort>()};
    EXPECT_EQ(DeviceManager(), &manager) << "the first manager stays the program's";
}

// Status labels are shown only for the call on the fixture's thread; the call from a new thread
// adds nothing.
TEST_F(ManagerFixture, statusLabelsOnlyFromTheUiThread)
{
    manager.UpdateMainThreadStatus();
    std::thread([this] { manager.UpdateMainThreadStatus(); }).join();
    EXPECT_EQ(logic.CountOf("ShowStatusLabels"), 1);
}

TEST_F(ManagerFixture, recorderChannelsAndFileSectionsCollectedPerModule)
{
    // Channels come from every module's recorder variables, and each module's channels take that
    // module's category. The stale category on the list is reset at the end.
    TVariableList variables;
    TVariable* rpm = variables.NewVariable<TWordVariable>("AppReadings:RealRPM");
    TVariable* out = variables.NewVariable<TWordVariable>("AIOReadings:RealAnalogOutput1");
    FakeModule controller(manager, "Tesk");
    FakeModule aio(manager, "AIO", &controller);
    controller.recorderCategory = "Readings";
    controller.recorderVariables = {rpm};
    aio.recorderVariables = {out};
    // Listed by short name, which makes the AIO output variable unrecordable.
    aio.unrecordable = {"RealAnalogOutput1"};
    controller.fileSections = TSectionNames{snAppBasic};
    aio.fileSections = TSectionNames{snAIOSettings};

    TVariableRecList channels;
    channels.SetCategory("stale");
    manager.AddRecorderVariables(channels);
    ASSERT_EQ(channels.Count(), 2);
    EXPECT_EQ(channels.Item(0).Category, "Readings");
    EXPECT_EQ(channels.Item(1).Category, "") << "each module starts with an empty category";
    EXPECT_EQ(channels.Category(), "");
    EXPECT_TRUE(manager.IsVariableRecordable(*rpm));
    EXPECT_FALSE(manager.IsVariableRecordable(*out));

    // File sections are the union over compatible modules. Off-line, each module's after-connect
    // flag decides instead, so AIO, compatible now but not after the last connect, is left out.
    EXPECT_TRUE(manager.PrepareFileSections().Empty()) << "nothing compatible";
    controller.SetModuleCompatible(true);
    EXPECT_EQ(manager.PrepareFileSections(), TSectionNames{snAppBasic});
    aio.SetModuleCompatible(true);
    aio.SetModuleWasCompatibleAfterConnect(false);
    manager.SetOffLineMode(true);
    EXPECT_EQ(manager.PrepareFileSections(), TSectionNames{snAppBasic}) << "off-line: as after the last connection";

    // Each aggregate call reaches every module once, with the options passed through unchanged.
    manager.WriteAllParameters(TDataTransferOptions{dtoModel});
    manager.ReadInitParameters();
    manager.SetFactorySettings();
    for (FakeModule* m : {&controller, &aio}) {
        EXPECT_EQ(m->writeAllCount, 1);
        EXPECT_EQ(m->lastWriteOptions, TDataTransferOptions{dtoModel});
        EXPECT_EQ(m->readInitCount, 1);
        EXPECT_EQ(m->factoryCount, 1);
    }
}

// A module with a device-side list and its UI-side twin, as the data models build them.
struct TwinStates {
    // The UI side merges its variables from its device-side twin and counts each extra copy.
    struct UISide : TBaseDevState {
        TBaseDevState& dev;
        int extraCopies = 0;
        UISide(TGlobalDevState* parent, TBaseDevState& devSide) : TBaseDevState(parent), dev(devSide) {}
        void Merge(bool devStateOnly) override { TBaseDevState::Merge(devStateOnly, dev, *this); }
        void CopyExtraFromDevState() override { ++extraCopies; }
    };
    TBaseDevState dev;
    UISide ui;
    // The device side hangs off the manager's internal device state, and the UI side off the given
    // UI state. Both get a same-named reading, and the UI side also gets a local-only variable.
    TwinStates(TManager& manager, TGlobalUIState& uiState, const std::string& prefix)
        : dev(&manager.InternalDevState()), ui(&uiState, dev)
    {
        // The casts give the initializer list one element type.
        for (TBaseDevState* side : {static_cast<TBaseDevState*>(&dev), static_cast<TBaseDevState*>(&ui)})
            side->NewVariable<TByteVariable>("AppReadings:" + prefix + "Value");
        ui.NewVariable<TByteVariable>(kLocal, "Local:" + prefix + "Local");
    }
};

// MergeVariables fills the device list with the shared readings in module order. The UI list puts
// the shared twins first, then the local variables. A later copy from the device state runs
// CopyExtraFromDevState once for each module's UI state.
TEST(ManagerStates, mergePutsTwinsFirstAndExtraCopyRunsPerModule)
{
    TManager manager{std::make_shared<MemoryPort>()};
    TGlobalUIState uiState;
    TwinStates first(manager, uiState, "A");
    TwinStates second(manager, uiState, "B");
    FakeModule m1(manager, "Tesk");
    FakeModule m2(manager, "OBD");
    m1.SetUIStates({&first.ui});
    m2.SetUIStates({&second.ui});

    manager.MergeVariables();
    std::vector<std::string> dev, ui;
    for (TVariable* v : manager.InternalDevState().Variables()) dev.push_back(v->Name());
    for (TVariable* v : uiState.Variables()) ui.push_back(v->Name());
    // Names appear without their section prefix.
    EXPECT_THAT(dev, ElementsAre("AValue", "BValue"));
    EXPECT_THAT(ui, ElementsAre("AValue", "BValue", "ALocal", "BLocal"));

    // The UI state is synced and connected before the copy, so the copy reaches both UI sides.
    uiState.SyncEvents(manager.InternalDevState());
    manager.ConnectUIState(uiState);
    const int before = first.ui.extraCopies;
    uiState.CopyFromDevState(TVariableCopyOptions{vcopyReadOnly, vcopyWriteOnly});
    EXPECT_EQ(first.ui.extraCopies, before + 1);
    EXPECT_EQ(second.ui.extraCopies, before + 1);
}

} // namespace
} // namespace tesk
