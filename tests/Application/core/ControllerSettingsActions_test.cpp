// The Read / Standard / Write commands, the auto-save switch and the close check, on the logic as
// the program wires it to the controller, with one page of the controller's basic settings and
// the simulator answering in memory.
#include "ControllerSettingsRig.h"

#include "Bootloader/ModuleBootloader.h"
#include "Simulator/SimTesk.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>

namespace tesk {
namespace {

using namespace std::chrono_literals;

// The whole text of the warranty question; the tests compare a box's full text with it, so any
// change of wording in the program must also be made here.
const std::string kFirstWarranty = "Changing settings may invalidate warranty.\r\n\r\nContinue and write changes to device?";

// Each TEST_F builds a fresh fixture, so nothing set in one test reaches another; the cases inside
// one test share one rig and have to reset what they change.
struct SettingsFixture : testing::Test, test::ControllerSettingsRig {
    SettingsFixture() : ControllerSettingsRig(false) {}
};

// One row per command and device state. The last three columns say how a refusal shows (a beep, or
// the command switching its own action off) and whether the page's action ran. For example, a
// connected, locked device is still read (no beep, action run once), while Write and Standard on
// it only beep.
TEST_F(SettingsFixture, refusedCommandsBeepOrSwitchThemselvesOff) {
    struct Case {
        const char* name;
        bool connect, lock, offLine, offered;
        bool beep, disabled, done;
    } cases[] = {
        {"ActSettingsRead", false, false, false, true, true, false, false},
        {"ActSettingsRead", true, true, false, true, false, false, true}, // a locked device is read
        {"ActSettingsRead", true, false, false, false, false, true, false},
        {"ActSettingsWrite", false, false, false, true, true, false, false},
        {"ActSettingsWrite", true, true, false, true, true, false, false},
        {"ActSettingsWrite", true, false, false, false, false, true, false},
        {"ActSettingsStandard", false, false, false, true, true, false, false},
        {"ActSettingsStandard", false, false, true, true, false, false, true}, // off-line edits the file
        {"ActSettingsStandard", true, true, false, true, true, false, false},
        {"ActSettingsStandard", true, false, false, false, false, true, false},
    };
    // Set once before all rows. No answers are queued in this test, so Write rows are judged only
    // on connection, lock and the offered action.
    common.SetWarrantyWarningShown(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " connect " << c.connect << " lock " << c.lock << " offLine "
                                        << c.offLine << " offered " << c.offered);
        // The lock is set on the simulated device before connecting, so the connection made next
        // sees it.
        sim.Controller().tesk->locked = c.lock;
        // A previous row may have left off-line mode on; it is cleared before connecting and then
        // set again to this row's value.
        manager.SetOffLineMode(false);
        if (c.connect) ASSERT_TRUE(Connect());
        else manager.SetDeviceCompatible(false);
        manager.SetOffLineMode(c.offLine);
        int done = 0;
        // Maps the action name to the page's button; any name other than Read or Write falls to
        // Standard.
        const TSettingsButton button = std::string(c.name) == "ActSettingsRead"    ? sbRead
                                       : std::string(c.name) == "ActSettingsWrite" ? sbWrite
                                                                                   : sbStandard;
        // A fresh settings object drops the previous row's action, so a row with offered false has
        // no action for the button.
        page.settings = TPageSettings();
        // The comma operator counts the run and then returns true, so the action reports success.
        if (c.offered) page.settings.SetAction(button, [&] { return ++done, true; });
        // Enabled again before each run, so the disabled column measures only what Execute itself
        // switched off.
        controller.Actions().SetEnabled(c.name, true);
        ui.beeps.clear();
        controller.Execute(c.name);
        EXPECT_EQ(ui.beeps.size(), c.beep ? 1u : 0u);
        EXPECT_EQ(controller.Actions().Enabled(c.name), !c.disabled);
        EXPECT_EQ(done, c.done ? 1 : 0);
    }
}

TEST_F(SettingsFixture, readTakesTheDeviceValuesAndClearsTheMark) {
    ASSERT_TRUE(Connect());
    // The device's stored value, taken before the edit, is the value the read must bring back.
    const int stored = DeviceInjectors();
    Edit();
    ASSERT_TRUE(logic.UIState()->Modified());
    ASSERT_NE(Injectors().IntValue(), stored);
    // The simulator's count of read commands so far; the check after Execute is relative, so
    // earlier reads made while connecting do not matter.
    const size_t reads = Received(cmdTeskReadConfiguration);
    controller.Execute("ActSettingsRead");
    EXPECT_EQ(Received(cmdTeskReadConfiguration), reads + 1);
    EXPECT_EQ(Injectors().IntValue(), stored);
    EXPECT_FALSE(logic.UIState()->Modified());
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(SettingsFixture, theWarrantyQuestionComesOncePerConnection) {
    ASSERT_TRUE(Connect());
    // The first warranty question is answered No.
    ui.answers = {mrNo};
    Edit();
    int notifications = 0;
    // Counts modification notifications from this point only, so the count covers the refused
    // write alone.
    logic.UIState()->SetOnModified([&](const TUIStateChange&) { ++notifications; });
    controller.Execute("ActSettingsWrite");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, kFirstWarranty);
    // The second button, not the first, is the default.
    EXPECT_EQ(ui.boxes[0].defaultButton, TMsgDefaultButton::mbDefButton2);
    EXPECT_EQ(Received(cmdTeskWriteConfiguration), 0u) << "No writes nothing";
    EXPECT_TRUE(logic.UIState()->Modified()) << "the Write button stays lit";
    EXPECT_GE(notifications, 2) << "the flag's notification re-synchronises the Write check mark";

    ui.answers = {mrYes};
    // After the Yes, this Write and the view's Write both reach the device, with only the first of
    // them asking.
    controller.Execute("ActSettingsWrite");
    controller.Execute("ActViewSettingsWrite");
    EXPECT_EQ(ui.boxes.size(), 2u) << "after one Yes the connection's writes go without asking";
    EXPECT_EQ(Received(cmdTeskWriteConfiguration), 2u);
    EXPECT_EQ(DeviceInjectors(), Injectors().IntValue());
    EXPECT_FALSE(logic.UIState()->Modified());
    EXPECT_TRUE(Tesk().WriteSettingsPerformed);

    // Connecting again resets the once-per-connection answer, so the next Write asks again.
    ASSERT_TRUE(Connect());
    ui.answers = {mrNo};
    controller.Execute("ActSettingsWrite");
    EXPECT_EQ(ui.boxes.size(), 3u) << "a new connection asks again";
    EXPECT_EQ(ui.boxes.back().text, kFirstWarranty);
}

TEST_F(SettingsFixture, theFrameStopsTheTimersAndRestoresThemWhenTheWorkThrows) {
    ASSERT_TRUE(Connect());
    common.SetWarrantyWarningShown(true);
    bool timerDuringWork = true;
    int cursorDuringWork = 0;
    // The action records the timer and cursor state while it runs, then throws, so the test can
    // check both during the work and after the exception has left Execute.
    page.settings.SetAction(sbWrite, [&]() -> bool {
        timerDuringWork = controller.TimerMainEnabled();
        cursorDuringWork = ui.cursor();
        throw std::runtime_error("line gone");
    });
    EXPECT_THROW(controller.Execute("ActSettingsWrite"), std::runtime_error);
    EXPECT_FALSE(timerDuringWork);
    // The cursor value is 1 during the work and back to 0 afterwards, even though the work threw.
    EXPECT_EQ(cursorDuringWork, 1);
    EXPECT_TRUE(controller.TimerMainEnabled());
    EXPECT_EQ(ui.cursor(), 0);
}

TEST_F(SettingsFixture, switchingAutoSaveWritesWhatIsUnwrittenEitherWay) {
    ASSERT_TRUE(Connect());
    Edit();
    // Execute acts on the checked state set here before it.
    controller.Actions().SetChecked("ActSettingsAutoSave", true);
    controller.Execute("ActSettingsAutoSave");
    EXPECT_EQ(Received(cmdTeskWriteConfiguration), 1u);
    EXPECT_EQ(DeviceInjectors(), Injectors().IntValue());
    EXPECT_TRUE(ui.boxes.empty()) << "the switch never asks the warranty question";
    // The write triggered by switching on sees asEnabled; after the write the state goes back to
    // asUnchanged.
    EXPECT_EQ(statesSeenByWrite, std::vector<TAutoSaveState>{asEnabled});
    EXPECT_TRUE(manager.PendingSettingsWrites().empty()) << "written at once, not queued";
    EXPECT_TRUE(logic.AutoSaveChanges());
    EXPECT_EQ(logic.AutoSaveState(), asUnchanged);
    EXPECT_TRUE(config.AutoSave);
    // While auto-save is on, Write is disabled and Read stays enabled.
    EXPECT_FALSE(controller.Actions().Enabled("ActSettingsWrite"));
    EXPECT_TRUE(controller.Actions().Enabled("ActSettingsRead"));
    EXPECT_EQ(form.Count("UpdateGUIToHardware"), 1);

    controller.Actions().SetChecked("ActSettingsAutoSave", false);
    controller.Execute("ActSettingsAutoSave");
    // Switching off writes too, and that write sees asDisabled.
    EXPECT_EQ(statesSeenByWrite, (std::vector<TAutoSaveState>{asEnabled, asDisabled}));
    EXPECT_FALSE(logic.AutoSaveChanges());
    EXPECT_FALSE(config.AutoSave);
    EXPECT_TRUE(controller.Actions().Enabled("ActSettingsWrite"));

    // A write that throws still leaves auto-save as switched.
    writeThrows = true;
    // With writeThrows set, the write throws out of Execute, yet the auto-save switch has already
    // been kept.
    controller.Actions().SetChecked("ActSettingsAutoSave", true);
    EXPECT_THROW(controller.Execute("ActSettingsAutoSave"), std::runtime_error);
    EXPECT_TRUE(logic.AutoSaveChanges());
    EXPECT_EQ(logic.AutoSaveState(), asUnchanged);
}

TEST_F(SettingsFixture, settingsCommandsFollowTheViewOrPageAndTheLock) {
    ASSERT_TRUE(Connect());
    // With true, all three page commands are enabled on a connected, unlocked device; with false
    // (below) Read is disabled too.
    controller.UpdateSettingsActions(true);
    for (const char* name : {"ActSettingsRead", "ActSettingsWrite", "ActSettingsStandard"})
        EXPECT_TRUE(controller.Actions().Enabled(name)) << name;
    // A registered view that offers only Read takes over: only its Read command is enabled, and
    // the page's commands are disabled while it stays registered.
    test::FakePage view("DlgView");
    view.settings.SetAction(sbRead, [] { return true; });
    logic.RegisterView(view);
    controller.UpdateSettingsActions(true);
    EXPECT_TRUE(controller.Actions().Enabled("ActViewSettingsRead"));
    for (const char* name : {"ActViewSettingsWrite", "ActViewSettingsStandard", "ActSettingsRead", "ActSettingsWrite"})
        EXPECT_FALSE(controller.Actions().Enabled(name)) << name;
    // Unregistered so the lock checks below see the page again.
    logic.UnregisterView(view);

    // Locked and connected again: Read stays enabled, while Write and Standard are disabled.
    sim.Controller().tesk->locked = true;
    ASSERT_TRUE(Connect());
    controller.UpdateSettingsActions(true);
    EXPECT_TRUE(controller.Actions().Enabled("ActSettingsRead"));
    EXPECT_FALSE(controller.Actions().Enabled("ActSettingsWrite"));
    EXPECT_FALSE(controller.Actions().Enabled("ActSettingsStandard"));
    controller.UpdateSettingsActions(false);
    EXPECT_FALSE(controller.Actions().Enabled("ActSettingsRead"));
}

// ---- closing

TEST_F(SettingsFixture, closingOffLineAsksToSaveTheLoadedSettings) {
    ASSERT_TRUE(Connect());
    controller.MarkDeviceOffline(true, false);
    // The Cancel keeps the window open; the No in the second query lets it close without saving.
    ui.answers = {mrCancel, mrNo};
    EXPECT_FALSE(controller.FormCloseQuery(true));
    EXPECT_TRUE(controller.FormCloseQuery(true));
    EXPECT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[0].text, "Do you want to save settings to file?");
    EXPECT_TRUE(controller.FormCloseQuery(false)) << "a view dialog closes off-line without a question";
    EXPECT_EQ(form.closeQueries, 0) << "nothing else is checked off-line";
}

TEST_F(SettingsFixture, closingOnLineChecksUnwrittenChangesButNeverAsksAboutAFile) {
    ASSERT_TRUE(Connect());
    // The fake form's answer decides the close; both queries reach it, and no box is shown.
    form.keepChanges = false;
    EXPECT_FALSE(controller.FormCloseQuery(true));
    form.keepChanges = true;
    EXPECT_TRUE(controller.FormCloseQuery(true));
    EXPECT_EQ(form.closeQueries, 2);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(SettingsFixture, aQueuedWriteRefusesTheCloseUntilItIsOut) {
    ASSERT_TRUE(Connect());
    // With auto-save on, the Write action queues the write instead of sending it.
    logic.SetAutoSaveChanges(true);
    ASSERT_TRUE(logic.PerformSettingsAction(sbWrite));
    // A queued write refuses the close with a beep only, without asking anything.
    EXPECT_FALSE(controller.FormCloseQuery(true));
    EXPECT_EQ(ui.beeps.size(), 1u);
    EXPECT_TRUE(ui.boxes.empty());
    // One second later the close is still refused, with a second beep, because this is short of
    // kStuckWriteAfter.
    now = now.load() + 1s;
    EXPECT_FALSE(controller.FormCloseQuery(true)) << "the write may still go out";
    EXPECT_EQ(ui.beeps.size(), 2u);
    // One step of the thread's work sends the queued write, which is now due.
    manager.TimerThreadWorkStep(); // the flush, now due
    ASSERT_FALSE(manager.PendingSettingsWrite());
    EXPECT_EQ(Received(cmdTeskWriteConfiguration), 1u);
    EXPECT_TRUE(controller.FormCloseQuery(true));
}

// The UI tick's refresh from the device side (the one a new connection brings, the one a device
// flag asks for) would put the old value back over an edit the queue has not written yet: it waits
// for the write, so the edit stays on screen and is what the device stores.
TEST_F(SettingsFixture, aRefreshFromTheDeviceWaitsForTheQueuedEdit) {
    // The program's start without its search: the connections are the rig's own.
    controller.Actions().SetChecked("ActDeviceOffLine", true);
    // One timer event taken while ActDeviceOffLine is checked; off-line mode is then cleared on
    // the manager, so the rig's Connect calls go through.
    controller.TimerMainFire();
    manager.SetOffLineMode(false);
    logic.SetAutoSaveChanges(true);
    struct Case {
        const char* name;
        bool beforeTheEdit;
        std::function<void()> raise;
    } cases[] = {
        // The controller's readings flag a map it changed itself: the poll reads the map and asks
        // for the refresh, before the edit's write is due.
        {"device flag", false,
         [this] {
             // Sets a flag bit in the simulated device's map flags, then advances 100 ms and runs
             // one poll step; the write is still not due at that point, as checked below.
             sim.Controller().tesk->mapFlags |= 0x02;
             now = now.load() + 100ms;
             manager.TimerThreadWorkStep();
         }},
        // A connection set up again, the edit made before the tick that takes it.
        {"connection", true, [this] { ASSERT_TRUE(Connect()); }},
    };
    // Each row connects anew and has the tick take the connection, so the value read from the
    // device is the starting point for the edit.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Connect());
        controller.TimerMainFire(); // takes the connection
        const int before = DeviceInjectors();
        // The connection case raises its refresh before the edit; the device-flag case raises it
        // after the write is queued.
        if (c.beforeTheEdit) c.raise();
        Edit();
        const int edited = InjectorsValue();
        ASSERT_NE(edited, before);
        ASSERT_TRUE(logic.PerformSettingsAction(sbWrite)); // queued, as the main window does on an edit
        if (!c.beforeTheEdit) c.raise();
        ASSERT_TRUE(manager.PendingSettingsWrite()) << "the write is not due yet";
        // This tick would bring the refresh, but it waits while the write is queued, so the edited
        // value stays.
        controller.TimerMainFire();
        EXPECT_EQ(InjectorsValue(), edited);
        // One second makes the queued write due, and the next poll step sends it.
        now = now.load() + 1s;
        manager.TimerThreadWorkStep(); // the edit's write
        ASSERT_FALSE(manager.PendingSettingsWrite());
        // Only now does the refresh run, and it reads back the value that was just written.
        controller.TimerMainFire(); // the refresh, once the write is out
        EXPECT_EQ(DeviceInjectors(), edited);
        EXPECT_EQ(InjectorsValue(), edited);
        EXPECT_FALSE(logic.UIState()->Modified());
    }
}

TEST_F(SettingsFixture, aWriteThatNeverGoesOutIsTheUsersChoice) {
    struct Case {
        int answer;
        bool closes;
        bool offLine;
        bool stillQueued;
    } cases[] = {
        {mrYes, true, false, false},
        {mrNo, false, true, false}, // off-line: the save question follows, cancelled here
        {mrCancel, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // A previous row may have left the port closed; it is opened again before connecting.
        if (!manager.ComPort().IsOpen()) manager.ComPort().Open();
        ASSERT_TRUE(Connect());
        logic.SetAutoSaveChanges(true);
        ASSERT_TRUE(logic.PerformSettingsAction(sbWrite));
        ui.boxes.clear();
        // Before the stuck time has passed, the close is refused as in the test above.
        EXPECT_FALSE(controller.FormCloseQuery(true));
        // Waiting this long the write would have gone out: the device no longer takes it.
        sim.InjectFault({sim::FaultKind::NoAnswer, -1, 0, 0xC3, cmdTeskWriteConfiguration});
        // From kStuckWriteAfter on, the close asks about the write that is still waiting instead
        // of just beeping.
        now = now.load() + TController::kStuckWriteAfter;
        // The row's answer, then Cancel for the save-to-file question that may follow.
        ui.answers = {c.answer, mrCancel};
        EXPECT_EQ(controller.FormCloseQuery(true), c.closes);
        ASSERT_FALSE(ui.boxes.empty());
        // rfind with position 0 returns 0 only when the text starts with this sentence.
        EXPECT_EQ(ui.boxes[0].text.rfind("Settings changes are still waiting to be written to the device.", 0), 0u);
        EXPECT_EQ(manager.OffLineMode(), c.offLine);
        EXPECT_EQ(manager.PendingSettingsWrite(), c.stillQueued);
        if (c.offLine) { EXPECT_EQ(ui.boxes.back().text, "Do you want to save settings to file?"); }
        // Withdraws whatever is still queued, so the next row starts with an empty queue and no
        // faults.
        for (const auto& w : manager.PendingSettingsWrites()) w.Target->Withdraw();
        sim.ClearFaults();
        manager.SetOffLineMode(false);
        logic.SetAutoSaveChanges(false);
    }
}

TEST_F(SettingsFixture, closingDuringTheInjectorTestStopsItOnlyWhenAsked) {
    struct Case {
        std::vector<int> answers;
        bool stopFails;
        bool closes;
        int stopsSent;
    } cases[] = {
        {{mrNo}, false, false, 0},
        {{mrYes}, false, true, 1},
        {{mrYes, mrNo}, true, false, 1},  // not stopped: the user keeps the window
        {{mrYes, mrYes}, true, true, 1},  // not stopped: the user closes anyway
    };
    ASSERT_TRUE(Connect());
    for (const Case& c : cases) {
        // The trace value is the number of answers times ten plus stopFails; for example, 21 means
        // two answers and a stop that fails.
        SCOPED_TRACE(c.answers.size() * 10 + c.stopFails);
        ProgramWrite(*logic.UIState()->FindVariable("RealSystemWorkType"), [](TVariable& v) { v.SetIntValue(3); });
        // Recorded requests are cleared so Received counts only this row's stop command.
        sim.ClearRequests();
        if (c.stopFails) sim.InjectFault({sim::FaultKind::ErrorFrame, -1, 0, 0xC3, cmdTeskDoAction});
        ui.boxes.clear();
        ui.answers = std::deque<int>(c.answers.begin(), c.answers.end());
        EXPECT_EQ(controller.FormCloseQuery(true), c.closes);
        EXPECT_EQ(ui.boxes.at(0).text, "Cancel gas injectors test?");
        // The number of boxes equals the number of answers, so a stop that fails brings a second
        // question.
        EXPECT_EQ(ui.boxes.size(), c.answers.size());
        EXPECT_EQ(Received(cmdTeskDoAction) > 0, c.stopsSent > 0);
        sim.ClearFaults();
    }
}

TEST_F(SettingsFixture, closingDuringAFirmwareUpdateCancelsItOnlyWhenAsked) {
    ASSERT_TRUE(Connect());
    TModuleBootloader& boot = logic.Setup().Bootloader();
    // With an update in progress, No keeps the window open and leaves the bootloader unblocked,
    // while Yes closes it and blocks it.
    boot.SetUpdateInProgress(true);
    ui.answers = {mrNo};
    EXPECT_FALSE(controller.FormCloseQuery(true));
    EXPECT_FALSE(boot.ExternalBlocked());
    ui.answers = {mrYes};
    EXPECT_TRUE(controller.FormCloseQuery(true));
    EXPECT_EQ(ui.boxes.back().text, "Cancel update?");
    EXPECT_TRUE(boot.ExternalBlocked());
}

} // namespace
} // namespace tesk
