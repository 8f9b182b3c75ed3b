// The application controller against the in-process simulator: its start, the UI tick and the
// manager's one-shot flags, the questions of a failing connection, the caption, the line speeds
// and their blockers, and the device lock.
#include "ControllerRig.h"
#include "RunningWorker.h"
#include "TestPaths.h"

#include "Services/Common.h"
#include "Services/Translation.h"
#include "Simulator/SimTesk.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace tesk {
namespace {

using test::ControllerRig;

// Builds the caption expected when neither device is connected: the full program version, then
// "GAS ECU: ---" and "OBD Adapter: ---", each part set off by "  |  ".
std::string NothingConnected() { return FormatProgramVersion(TProgramVersionFormatOption::pfoFull) + "  |  GAS ECU: ---  |  OBD Adapter: ---"; }

// Initialize arms the main timer with the longer first interval; the first tick starts the logic
// once, shortens the interval to kTick, opens the connection dialog, connects and enables the
// polling thread, all without a message box.
TEST(Controller, FirstTickStartsTheLogicAndConnects) {
    ControllerRig rig;
    rig.controller->Initialize();
    EXPECT_TRUE(rig.controller->TimerMainEnabled());
    EXPECT_EQ(rig.controller->TimerMainInterval(), TController::kFirstTick);

    // Moving the clock by exactly kFirstTick is enough to fire the first tick.
    rig.Tick(TController::kFirstTick);
    EXPECT_EQ(rig.logic.starts, 1);
    EXPECT_EQ(rig.controller->TimerMainInterval(), TController::kTick);
    EXPECT_EQ(rig.forms.created, 1); // the connection dialog
    EXPECT_TRUE(rig.manager.DeviceCompatible());
    EXPECT_FALSE(rig.controller->Actions().Checked("ActDeviceOffLine"));
    EXPECT_TRUE(rig.controller->TimerMainEnabled());
    EXPECT_TRUE(rig.manager.TimerThread().Enabled());
    EXPECT_TRUE(rig.ui.boxes.empty());
}

// A stored off-line mode skips the connection: no dialog is created, the manager is off-line, the
// off-line action is checked and the caption shows neither device.
TEST(Controller, StoredOffLineModeStartsWithoutConnecting) {
    ControllerRig rig;
    rig.config.OfflineMode = true;
    rig.Start();
    EXPECT_EQ(rig.logic.starts, 1);
    EXPECT_EQ(rig.forms.created, 0);
    EXPECT_TRUE(rig.manager.OffLineMode());
    EXPECT_TRUE(rig.controller->Actions().Checked("ActDeviceOffLine"));
    EXPECT_EQ(rig.form.caption, NothingConnected());
}

// Each one-shot flag set on the manager is handled by exactly one tick and then cleared, so a
// further tick without new flags changes none of the counts.
TEST(Controller, TickConsumesTheConnectionFlagsOnce) {
    ControllerRig rig;
    rig.Start();
    ASSERT_TRUE(rig.manager.DeviceCompatible());
    // The connection's own flag was consumed by the first tick after it.
    rig.Tick();
    // The counters are taken after the connection's own refresh, so the checks below measure only
    // what the two flags set here cause.
    const int gui = rig.form.Count("UpdateGUIToHardware");
    const int translations = rig.logic.translations;
    rig.manager.SetRefreshCommunicationRequired(true);
    rig.manager.SetUpdateUIRequired(true);
    const int pages = rig.logic.activePageUpdates;
    rig.Tick();
    EXPECT_EQ(rig.form.Count("UpdateGUIToHardware"), gui + 1);
    EXPECT_EQ(rig.logic.translations, translations + 1);
    // This is an absolute count since the start, not a difference from the values taken above.
    EXPECT_EQ(rig.logic.customized, 2);
    // Two page updates for one tick: one for the connection refresh and one for the UI refresh,
    // both set before this tick.
    EXPECT_EQ(rig.logic.activePageUpdates, pages + 2); // connection and UI refresh
    EXPECT_TRUE(rig.controller->UpgradeReminderScheduled());
    // No flag is set now, so every count must stay where the previous tick left it.
    rig.Tick();
    EXPECT_EQ(rig.form.Count("UpdateGUIToHardware"), gui + 1);
    EXPECT_EQ(rig.logic.activePageUpdates, pages + 2);
    EXPECT_EQ(rig.logic.translations, translations + 1);
}

// A new connection and a refresh of the standard values retranslate the whole interface: the
// language marks follow the language in use, not only the pages' texts.
TEST(Controller, ConnectionAndStandardRefreshRetranslateTheLanguageMarks) {
    ControllerRig rig;
    rig.Start();
    rig.Tick();
    // Each case pairs a trace name with a pointer to the TManager setter that raises that refresh.
    struct Case {
        const char* name;
        void (TManager::*flag)(bool);
    };
    for (const Case& c : {Case{"connection", &TManager::SetRefreshCommunicationRequired},
                          Case{"standard values", &TManager::SetRefreshStandardSettingsRequired}}) {
        SCOPED_TRACE(c.name);
        // The marks are moved to Italian by hand, so only a retranslation by the tick can put them
        // back on English, the language in use.
        rig.controller->Actions().SetChecked("ActLanguageEnglish", false);
        rig.controller->Actions().SetChecked("ActLanguageItalian", true);
        const int translations = rig.logic.translations;
        (rig.manager.*c.flag)(true);
        rig.Tick();
        EXPECT_TRUE(rig.controller->Actions().Checked("ActLanguageEnglish"));
        EXPECT_FALSE(rig.controller->Actions().Checked("ActLanguageItalian"));
        EXPECT_EQ(rig.logic.translations, translations + 1);
    }
}

TEST(Controller, TickKeepsTheMarkOfAnUnwrittenEdit) {
    ControllerRig rig;
    rig.Start();
    rig.Tick(); // the connection's refresh
    // While the device is on line, a tick leaves the modified mark of an edit that has not been
    // written yet.
    rig.logic.UIState()->SetModified(true);
    rig.Tick();
    EXPECT_TRUE(rig.logic.UIState()->Modified());
    // Without a device the edit has nowhere to go.
    rig.controller->MarkDeviceOffline(true, true);
    rig.logic.UIState()->SetModified(true);
    // Once the device is off-line, the same tick clears the mark.
    rig.Tick();
    EXPECT_FALSE(rig.logic.UIState()->Modified());
}

// The answer to the communication-error question decides what follows. Cancel goes off-line and
// queues nothing. No goes off-line and queues a Connect. Suppressed stays on line, and the errors
// remain recorded so the question comes again. In every case the polling thread ends up disabled.
TEST(Controller, CommunicationErrorQuestionAnswers) {
    struct Case {
        int answer;
        bool offLine;
        bool connectQueued;
        bool askedAgain;
    };
    // Each answer runs on a fresh rig, so the off-line mode and the queued commands of one case
    // cannot leak into the next.
    for (const Case c : {Case{mrCancel, true, false, false}, Case{mrNo, true, true, false},
                         Case{mrSuppressed, false, false, true}}) {
        SCOPED_TRACE(c.answer);
        ControllerRig rig;
        rig.Start();
        ASSERT_TRUE(rig.manager.DeviceCompatible());
        rig.manager.RegisterSessionCommandError("Error frame");
        // The fake interface gives this answer to the first box it is shown.
        rig.ui.answers = {c.answer};
        rig.Tick();
        ASSERT_EQ(rig.ui.boxes.size(), 1u);
        // The box must quote the registered error text.
        EXPECT_NE(rig.ui.boxes[0].text.find("Error frame"), std::string::npos);
        EXPECT_EQ(rig.manager.OffLineMode(), c.offLine);
        EXPECT_EQ(rig.ui.pending.size(), c.connectQueued ? 1u : 0u);
        EXPECT_EQ(rig.manager.SessionCommunicationErrorsFound(), c.askedAgain);
        EXPECT_FALSE(rig.manager.TimerThread().Enabled());
    }
}

// Yes leads to the firmware update page being asked for once, and the simulated controller ends up
// in its bootloader.
TEST(Controller, CommunicationErrorAnsweredYesOpensTheUpdateAndEntersTheBootloader) {
    ControllerRig rig;
    rig.Start();
    rig.manager.RegisterSessionCommandError("Error frame");
    rig.ui.answers = {mrYes};
    rig.Tick();
    EXPECT_EQ(rig.form.Count("ChangePage PageDeviceUpdate"), 1);
    // Locked runs the lambda under the simulator's own lock and returns its result.
    EXPECT_TRUE(rig.sim.Locked([](sim::Simulator& s) { return s.Controller().inBootloader; }));
}

// While a question of the tick is open, the ticks that arrive in its event loop go on (readings
// column, status label) and only that question is not asked again, though its cause comes again.
TEST(Controller, TicksGoOnBehindAQuestionOfTheTickWithoutAskingItAgain) {
    // device prepares the simulator before the start. cause raises the question's reason again.
    // text is a piece of the expected question. Service mode has no cause, because the device's
    // identity alone raises its question on every tick.
    struct Case {
        const char* name;
        std::function<void(sim::Simulator&)> device;
        std::function<void(ControllerRig&)> cause; // raised before the first tick and inside it
        const char* text;
    } cases[] = {
        {"communication errors", nullptr,
         [](ControllerRig& r) { r.manager.RegisterSessionCommandError("Error frame"); }, "Communication error(s)"},
        {"bootloader mode", [](sim::Simulator& s) { s.Controller().inBootloader = true; },
         [](ControllerRig& r) { r.logic.SetSearchBootloaderModeWarning(true); }, "Firmware updater mode."},
        {"service mode", [](sim::Simulator& s) { s.Controller().identity.serviceMode = 1; }, nullptr,
         "service"},
    };
    // Each case gets a fresh rig, so a question asked in one case cannot suppress it in the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerRig rig;
        if (c.device) rig.sim.Locked(c.device);
        rig.Start();
        // The start itself must not ask; the stream prints the unexpected box if it does.
        ASSERT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes[0].text;
        if (c.cause) c.cause(rig);
        int cyclicInside = 0, statusInside = 0;
        // whileOpen runs while the box is open, that is inside the question's event loop. There it
        // raises the cause again and ticks three times, counting how often the readings column and
        // the status label were refreshed meanwhile.
        rig.ui.whileOpen = [&](const test::ShownBox&) {
            const int cyclic = rig.panel.cyclic, status = rig.form.Count("ShowStatusLabel");
            for (int i = 0; i < 3; ++i) {
                if (c.cause) c.cause(rig);
                rig.Tick();
            }
            cyclicInside = rig.panel.cyclic - cyclic;
            statusInside = rig.form.Count("ShowStatusLabel") - status;
        };
        rig.ui.answers = {mrCancel};
        // The question may need a tick or more to appear, so up to three ticks are made, stopping
        // at the first box; Cancel then closes it.
        for (int i = 0; i < 3 && rig.ui.boxes.empty(); ++i) rig.Tick();
        // One box only: none of the three nested ticks asked the same question again, although its
        // cause was raised each time.
        ASSERT_EQ(rig.ui.boxes.size(), 1u);
        EXPECT_NE(rig.ui.boxes[0].text.find(c.text), std::string::npos) << rig.ui.boxes[0].text;
        // Each nested tick refreshes the readings column exactly once and the status label at
        // least once.
        EXPECT_EQ(cyclicInside, 3);
        EXPECT_GE(statusInside, 3);
    }
}

// With nothing answering, the start fails and shows the retry question.
TEST(Controller, RepeatedFailedConnectionsGoOffLineOnce) {
    ControllerRig rig;
    rig.answering = false;
    rig.Start(); // nothing answers the search: off-line with the retry question
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_NE(rig.ui.boxes[0].text.find("Program is unable to connect with device."), std::string::npos);
    EXPECT_NE(rig.ui.boxes[0].text.find("Press Retry to reconnect."), std::string::npos);
    // After this call the next tick is checked as being on line, so the failure count is tested
    // starting from on line.
    rig.controller->MarkDeviceOffline(false, false);

    // At exactly kFailedConnectionsBeforeOffLine failures the tick stays on line; it takes one
    // failure more to go off-line.
    rig.manager.SetInitCommunicationErrorCount(TController::kFailedConnectionsBeforeOffLine);
    rig.Tick();
    EXPECT_FALSE(rig.manager.OffLineMode());
    rig.manager.SetInitCommunicationErrorCount(TController::kFailedConnectionsBeforeOffLine + 1);
    // Retry is the answer to the second question, shown when the count passes the limit.
    rig.ui.answers = {mrRetry};
    rig.Tick();
    EXPECT_TRUE(rig.manager.OffLineMode());
    EXPECT_EQ(rig.ui.boxes.size(), 2u);
    EXPECT_EQ(rig.ui.pending.size(), 1u); // Retry queues Connect
    // The count has not risen again, so this tick neither goes off-line again nor adds a box.
    rig.Tick();
    EXPECT_EQ(rig.ui.boxes.size(), 2u);
}

// A controller that answers its test but not its identity: the worker's reconnect attempts fail,
// and no tick during them, one at each identity request while it waits for its answer, reads the
// device as compatible or shows it connected.
TEST(Controller, NoTickOfAnAttemptWithoutTheIdentityShowsTheDeviceConnected) {
    // Waits for a tick to take the connection's refresh, then checks that the device is connected
    // and named in the caption.
    ControllerRig rig;
    rig.Start();
    rig.Tick();
    ASSERT_TRUE(rig.manager.DeviceCompatible());
    ASSERT_EQ(rig.form.caption.find("GAS ECU: ---"), std::string::npos);
    // The manager gets the real steady clock and a sleep that returns at once, so the worker's
    // attempts run in real time without waiting.
    rig.manager.SetClock([] { return std::chrono::steady_clock::now(); }, [](std::chrono::milliseconds) {});
    // Only this test's worker makes the attempts: the polling thread would make its own.
    rig.manager.TimerThread().SetEnabled(false);

    // From here on, identity requests (cmdTeskGetInfo) get no answer from the simulator, while
    // other requests are still answered.
    rig.sim.InjectFault({.kind = sim::FaultKind::NoAnswer, .count = -1, .command = cmdTeskGetInfo});
    std::mutex mutex;
    std::condition_variable changed;
    int asked = 0, ticked = 0;
    bool done = false;
    std::thread::id workerId;
    // Every write goes through this hook. When the worker thread sends an identity request, the
    // hook counts it and waits until the main loop has made one tick for it. Only then is the
    // simulator's answer fed back. This makes worker and UI thread move in lockstep.
    rig.memory->SetOnWrite([&](MemoryPort& port, std::span<const uint8_t> bytes) {
        std::unique_lock lock(mutex);
        // Byte 2 of a request holds its command code. Only the worker's identity requests pause
        // here; the ticks' own writes pass straight through.
        if (std::this_thread::get_id() == workerId && bytes.size() > 2 && bytes[2] == cmdTeskGetInfo) {
            ++asked;
            changed.notify_all();
            // The five-second bound keeps the worker from blocking for ever if the main loop stops
            // ticking.
            changed.wait_for(lock, std::chrono::seconds(5), [&] { return ticked >= asked; });
        }
        // The exchange with the simulator runs with the handshake mutex released.
        lock.unlock();
        port.Feed(rig.sim.Exchange(bytes));
    });
    // Marking the device incompatible makes each following work step try to reconnect.
    rig.manager.SetDeviceCompatible(false); // the line was lost: the next steps reconnect
    // The worker records its thread id under the mutex before its first step, so the hook can tell
    // its writes from those of the main thread.
    std::thread worker([&] {
        {
            std::lock_guard lock(mutex);
            workerId = std::this_thread::get_id();
        }
        // Two work steps make two reconnect attempts, each of which sends at least one identity
        // request.
        for (int attempt = 0; attempt < 2; ++attempt) rig.manager.TimerThreadWorkStep();
        std::lock_guard lock(mutex);
        done = true;
        changed.notify_all();
    });

    // What one tick showed while an attempt was waiting for its identity.
    struct Seen {
        bool deviceCompatible, controllerCompatible;
        std::string caption;
    };
    std::vector<Seen> seen;
    // Ticks once for each identity request the worker has made. The loop ends when the worker is
    // done and every request has had its tick, or when the ten-second wait ends with nothing new.
    for (;;) {
        {
            std::unique_lock lock(mutex);
            changed.wait_for(lock, std::chrono::seconds(10), [&] { return asked > ticked || done; });
            if (asked == ticked) break;
        }
        // This tick runs while the worker is held inside an attempt that has no identity yet.
        rig.Tick();
        seen.push_back({rig.manager.DeviceCompatible(), rig.Tesk().ModuleCompatible(), rig.form.caption});
        std::lock_guard lock(mutex);
        // Raising ticked releases the worker waiting in the write hook.
        ++ticked;
        changed.notify_all();
    }
    worker.join();

    // At least one tick per attempt.
    EXPECT_GE(seen.size(), 2u);
    for (const Seen& s : seen) {
        EXPECT_FALSE(s.deviceCompatible);
        EXPECT_FALSE(s.controllerCompatible);
        EXPECT_NE(s.caption.find("GAS ECU: ---"), std::string::npos) << s.caption;
    }
    EXPECT_FALSE(rig.manager.DeviceCompatible());
    // Each of the two failed attempts is counted as a connection error.
    EXPECT_GE(rig.manager.InitCommunicationErrorCount(), 2);
}

TEST(Controller, CaptionOnLineOffLineAndAdapterOnly) {
    ControllerRig rig;
    rig.config.OfflineMode = true;
    rig.Start();
    EXPECT_EQ(rig.form.caption, NothingConnected());

    // Connecting from the stored off-line mode; the following tick takes the connection's refresh.
    rig.controller->Execute("ActDeviceConnect");
    rig.Tick();
    ASSERT_TRUE(rig.manager.DeviceCompatible());
    const std::string& caption = rig.form.caption;
    // rfind with position 0 returning 0 means the caption starts with the version and the
    // separator.
    EXPECT_EQ(caption.rfind(FormatProgramVersion(TProgramVersionFormatOption::pfoFull) + "  |  ", 0), 0u);
    EXPECT_EQ(caption.find("GAS ECU: ---"), std::string::npos);
    // The gas ECU part shows the application firmware after " - ", then the boot firmware in
    // brackets, followed by the adapter part.
    EXPECT_NE(caption.find(" - " + rig.Tesk().GetAppFirmwareVersion(foFull) + " ("), std::string::npos);
    EXPECT_NE(caption.find(rig.Tesk().GetBootFirmwareVersion(bfoFull) + ")  |  OBD Adapter: ---"), std::string::npos);

    rig.controller->MarkDeviceOffline(true, true);
    // With the adapter standalone and the controller off-line, the caption leaves out the gas ECU
    // part entirely.
    rig.logic.SetAdapterStandalone(true);
    rig.Tick();
    EXPECT_EQ(rig.form.caption, FormatProgramVersion(TProgramVersionFormatOption::pfoFull) + "  |  OBD Adapter: ---");
}

// The caption is built again only when what it shows may have changed, not on every tick.
TEST(Controller, TheTickBuildsTheCaptionOnlyWhenItsDevicesOrLanguageChange) {
    // The form's captionReads count moves only when the caption is built again.
    ControllerRig rig;
    rig.config.OfflineMode = true;
    rig.Start();
    rig.controller->Execute("ActDeviceConnect");
    rig.Tick();
    // The second tick comes after the connection's refresh has been taken, so the baseline below
    // is steady.
    rig.Tick();
    ASSERT_TRUE(rig.manager.DeviceCompatible());
    const std::string connected = rig.form.caption;
    const int reads = rig.form.captionReads;
    for (int i = 0; i < 5; ++i) rig.Tick();
    EXPECT_EQ(rig.form.captionReads, reads);
    EXPECT_EQ(rig.form.caption, connected);

    // A retranslation is one cause of a rebuild: exactly one more build follows.
    rig.controller->TranslateUI();
    rig.Tick();
    EXPECT_EQ(rig.form.captionReads, reads + 1);

    // Going off-line changes the devices, so the next tick shows the gas ECU as absent.
    rig.controller->MarkDeviceOffline(true, true);
    rig.Tick();
    EXPECT_NE(rig.form.caption.find("GAS ECU: ---"), std::string::npos) << rig.form.caption;
}

// The UI tick builds the caption and asks for the update reminders while the polling thread writes
// the identities on every connect: they read them under the variables' lock and say the same.
TEST(Controller, CaptionRemindersAndReleaseTextReadTheIdentitiesUnderTheVariablesLockBesideTheWorker) {
    // Without lock checks BrokenLockRule has nothing to report, so the test would prove nothing.
    if (!kLockChecks) GTEST_SKIP() << "built without lock checks";
    ControllerRig rig;
    rig.config.OfflineMode = true;
    rig.Start();
    rig.controller->Execute("ActDeviceConnect");
    rig.Tick();
    ASSERT_TRUE(rig.manager.DeviceCompatible());
    TController& c = *rig.controller;
    const TAdapterOBDHost adapterHost(rig.logic.Modules().Adapter());
    // Collects the four upgrade flags as strings, together with the adapter host's release text,
    // so that before and after can be compared as one vector.
    const auto reminders = [&c, &adapterHost] {
        return std::vector<std::string>{std::to_string(c.GasEcuFirmwareUpgradeAvailable()),
                                        std::to_string(c.AdapterFirmwareUpgradeAvailable()),
                                        std::to_string(c.GasEcuNewerThanSoftware()),
                                        std::to_string(c.AdapterNewerThanSoftware()), adapterHost.HostReleaseText()};
    };
    // The baseline is taken before any concurrent writer runs.
    const std::string caption = c.FormCaption(true, true);
    const std::vector<std::string> before = reminders();

    // written holds every UI variable of the controller module plus those of the adapter module,
    // all handed to the worker below.
    std::vector<TVariable*> written = rig.Tesk().UIState().Variables();
    const TVariables& adapter = rig.logic.Modules().Adapter().UIState().Variables();
    written.insert(written.end(), adapter.begin(), adapter.end());
    // The stand-in takes the polling thread's place.
    rig.manager.TimerThread().SetEnabled(false);
    // The worker stays alive until the end of the test, so both reads below run beside it.
    TRunningWorker worker(written);
    std::string text;
    std::vector<std::string> after;
    // BrokenLockRule returns an empty string when the call made no read that breaks the lock rule.
    EXPECT_EQ(BrokenLockRule([&] { text = c.FormCaption(true, true); }), "");
    EXPECT_EQ(BrokenLockRule([&] { after = reminders(); }), "");
    // The same caption and reminders as before show the reads saw consistent identities.
    EXPECT_EQ(text, caption);
    EXPECT_EQ(after, before);
}

// The polling thread writes the UI state at every connect (the standard values, the line speed
// "LocalBaudRate" among them) while the UI tick runs: the tick and the line-speed action read it
// under the variables' lock. A read without it breaks the rule with the reader's stack.
TEST(Controller, UITickAndLineSpeedActionReadTheUIStateUnderTheVariablesLockBesideTheWorker) {
    if (!kLockChecks) GTEST_SKIP() << "built without lock checks";
    ControllerRig rig;
    rig.Start();
    rig.Tick();
    ASSERT_TRUE(rig.manager.DeviceCompatible());
    std::vector<TVariable*> written = rig.Tesk().UIState().Variables();
    const TVariables& adapter = rig.logic.Modules().Adapter().UIState().Variables();
    written.insert(written.end(), adapter.begin(), adapter.end());
    // The stand-in takes the polling thread's place.
    rig.manager.TimerThread().SetEnabled(false);
    TRunningWorker worker(written);
    // The fast-speed action reads the line speed from the UI state.
    EXPECT_EQ(BrokenLockRule([&] { rig.controller->UpdateFastCommunicationAction(); }), "");
    EXPECT_EQ(BrokenLockRule([&] { rig.Tick(); }), "");

    // An unlocked read names itself and where it was made.
    const std::string broken = BrokenLockRule([&] { (void)rig.Tesk().UIState().Var("LocalBaudRate").IntValue(); });
    EXPECT_NE(broken.find("\"LocalBaudRate\" read without the variables' lock"), std::string::npos) << broken;
    EXPECT_NE(broken.find("read at:\n"), std::string::npos) << broken;
}

// A lock code is exactly four decimal digits and may not be all zeros. Signs, spaces, hex marks,
// letters, other lengths and the empty text are all refused.
TEST(Controller, LockCodeIsExactlyFourDecimalDigits) {
    const std::pair<const char*, bool> cases[] = {
        {"0001", true}, {"9999", true}, {"1234", true}, {"0000", false}, {"123", false}, {"12345", false},
        {"12a4", false}, {"$0FF", false}, {"+001", false}, {"-001", false}, {" 123", false}, {"", false},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(ValidDeviceLockString(text), valid) << '"' << text << '"';
}

TEST(Controller, LockAndUnlockWithACode) {
    ControllerRig rig;
    rig.Start();
    rig.Tick();
    // Reads the simulated controller's lock flag under the simulator's lock.
    auto simLocked = [&] { return rig.sim.Locked([](sim::Simulator& s) { return s.Controller().tesk->locked; }); };
    ASSERT_TRUE(rig.controller->Actions().Enabled("ActDeviceLock"));

    // inputText is what the fake interface enters when the code is asked for.
    rig.ui.inputText = "4321";
    rig.controller->Execute("ActDeviceLock");
    EXPECT_TRUE(simLocked());
    EXPECT_TRUE(rig.controller->Actions().Enabled("ActDeviceUnlock"));
    EXPECT_FALSE(rig.controller->Actions().Enabled("ActDeviceLock"));

    // A wrong code leaves the device locked and beeps once.
    rig.ui.inputText = "1111"; // the wrong code
    rig.controller->Execute("ActDeviceUnlock");
    EXPECT_TRUE(simLocked());
    EXPECT_EQ(rig.ui.beeps.size(), 1u);

    rig.ui.inputText = "4321";
    rig.controller->Execute("ActDeviceUnlock");
    EXPECT_FALSE(simLocked());
    EXPECT_TRUE(rig.controller->Actions().Enabled("ActDeviceLock"));
}

TEST(Controller, FailedLockIsReported) {
    ControllerRig rig;
    rig.Start();
    // The simulator stops answering only after the start, so the connection exists but the lock
    // request fails.
    rig.answering = false;
    rig.ui.inputText = "4321";
    rig.controller->Execute("ActDeviceLock");
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_EQ(rig.ui.boxes[0].text, "The device could not be locked.");
}

TEST(Controller, SafeFastSafeAndTheFastCommand) {
    ControllerRig rig;
    rig.Start();
    rig.Tick();
    // A reference, so it shows every later change to the action's caption.
    const auto& fast = rig.controller->Actions().Get("ActDeviceFastCommunication");
    EXPECT_EQ(fast.Caption, "->FAST");

    rig.controller->Execute("ActDeviceFastCommunication");
    EXPECT_EQ(rig.manager.ComPort().BaudRate(), comBR38400);
    // The simulated controller records the rate code it accepted.
    EXPECT_EQ(rig.sim.Locked([](sim::Simulator& s) { return s.Controller().tesk->acceptedBaudRate; }), 3);
    EXPECT_EQ(fast.Caption, "->STANDARD");
    // The polling thread is enabled again after the speed change.
    EXPECT_TRUE(rig.manager.TimerThread().Enabled());

    rig.controller->Execute("ActDeviceFastCommunication");
    EXPECT_EQ(rig.manager.ComPort().BaudRate(), comBR9600);
    EXPECT_EQ(fast.Caption, "->FAST");
    EXPECT_TRUE(rig.ui.beeps.empty());
    // Asking for the rate the port already runs at changes nothing.
    EXPECT_FALSE(rig.controller->DeviceSetSafeBaudRate(andReopenPort));
}

TEST(Controller, SpeedChangeWhosePortDoesNotReopenFails) {
    ControllerRig rig;
    rig.Start();
    rig.memory->FailNextOpen(EIO);
    // FailNextOpen makes the reopen after the speed change fail with EIO. The change then reports
    // failure, the port keeps 9600 baud and polling is resumed.
    EXPECT_FALSE(rig.controller->DeviceSetFastBaudRate(andReopenPort));
    EXPECT_EQ(rig.manager.ComPort().BaudRate(), comBR9600);
    EXPECT_TRUE(rig.manager.TimerThread().Enabled());
}

TEST(Controller, FastRateBlockers) {
    // port picks the line type, release is the simulated firmware's letter, blocker is the index
    // expected in FastBaudRateBlockers (-1 for none), and reason is the text it gives.
    struct Case {
        const char* port;
        char release;
        int blocker;
        std::string reason;
    };
    const Case cases[] = {
        {"/nonexistent/rfcomm0", 'K', 0, "Fast connection over Bluetooth port is not supported"},
        {"/nonexistent/ttyUSB9", 'E', 2, "Available from version: 4.0F"},
        {"/nonexistent/ttyUSB9", 'K', -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        // The rig is built on the given port path.
        ControllerRig rig(c.port);
        rig.sim.Locked([&](sim::Simulator& s) { s.Controller().identity.release = c.release; });
        rig.Start();
        rig.Tick();
        ASSERT_TRUE(rig.manager.DeviceCompatible());
        // Of the first three blockers, only the expected one is set.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(rig.controller->FastBaudRateBlockers()[i], i == c.blocker) << i;
        EXPECT_EQ(rig.controller->CanPerformFastCommunication(), c.blocker < 0);
        EXPECT_EQ(rig.controller->PrepareWarningHintForFastCommunication(), c.reason);
        const auto& fast = rig.controller->Actions().Get("ActDeviceFastCommunication");
        // Without a blocker there are no unavailable texts or refusal box to check.
        if (c.blocker < 0) continue;
        EXPECT_EQ(fast.Caption, "FAST");
        EXPECT_EQ(fast.ImageIndex, TController::kFastUnavailableImage);
        EXPECT_EQ(fast.Hint, "Change communication speed - unavailable: " + c.reason);
        // Running a blocked command shows the reason in a box and leaves the speed at 9600.
        rig.controller->Execute("ActDeviceFastCommunication");
        ASSERT_EQ(rig.ui.boxes.size(), 1u);
        EXPECT_EQ(rig.ui.boxes[0].text, "Fast communication unavailable!\r\n\r\n" + c.reason);
        EXPECT_EQ(rig.manager.ComPort().BaudRate(), comBR9600);
    }
}

TEST(Controller, PagesSpeakToTheDeviceBeforeGoingOffLineOnce) {
    ControllerRig rig;
    rig.config.OfflineMode = true;
    rig.Start();
    rig.controller->Execute("ActDeviceConnect");
    rig.Tick();
    ASSERT_TRUE(rig.manager.DeviceCompatible());
    std::vector<bool> portOpen;
    // onBeforeOffLine records, at each call, whether the port was still open.
    rig.logic.onBeforeOffLine = [&] { portOpen.push_back(rig.manager.ComPort().IsOpen()); };
    rig.controller->MarkDeviceOffline(true, true);
    rig.controller->MarkDeviceOffline(true, true);
    // A single call with the port open: the pages spoke to the device before it was closed, and
    // the second off-line mark did nothing.
    EXPECT_EQ(portOpen, std::vector<bool>{true});
}

TEST(Controller, GoingOffLineFromABluetoothPortWarnsOnce) {
    ControllerRig rig("/nonexistent/rfcomm0");
    rig.Start();
    rig.Tick();
    // Checking the action first and then running it is what a user's click on the menu does.
    rig.controller->Actions().SetChecked("ActDeviceOffLine", true);
    rig.controller->Execute("ActDeviceOffLine");
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_EQ(rig.ui.boxes[0].text, "DISCONNECT BLUETOOTH INTERFACE FROM GAS ECU!!!");
    // The off-line mode is also stored in the configuration.
    EXPECT_TRUE(rig.config.OfflineMode);
    // Going off-line clears the Bluetooth blocker.
    EXPECT_FALSE(rig.controller->FastBaudRateBlockers()[0]);
    // A further off-line mark gives no second warning.
    rig.controller->MarkDeviceOffline(true, true);
    EXPECT_EQ(rig.ui.boxes.size(), 1u);
}

// A connection attempt on the polling thread only asks for the blockers' clear; the UI tick,
// whose alone they are, takes the request and clears them.
TEST(Controller, AReconnectOnThePollingThreadHandsTheBlockersClearToTheUITick) {
    ControllerRig rig("/nonexistent/rfcomm0");
    rig.Start();
    rig.Tick();
    // The Bluetooth port sets blocker 0 once connected.
    ASSERT_TRUE(rig.controller->FastBaudRateBlockers()[0]);
    rig.answering = false;
    // A failed connection attempt made on another thread, joined at once.
    std::thread([&] { rig.manager.InitCommunication(false); }).join();
    ASSERT_FALSE(rig.manager.DeviceCompatible());
    // The other thread only asked for the clear; the blocker is still set.
    EXPECT_TRUE(rig.controller->FastBaudRateBlockers()[0]);
    rig.Tick();
    // The next UI tick takes the request and clears it.
    EXPECT_FALSE(rig.controller->FastBaudRateBlockers()[0]);
}

// The tick makes the fast command's texts only when what they say changed: a language switch and
// a port change that leaves another blocker still show at the next tick.
TEST(Controller, TheFastCommandFollowsTheLanguageAndItsBlockers) {
    // Points translations to the built catalogues, so the Italian texts below exist.
    SetCatalogueDir(TESK_LOCALE_BUILD_DIR);
    ControllerRig rig("/nonexistent/rfcomm0");
    // Release E also makes the firmware blocker apply, so a second blocker remains when the
    // Bluetooth one goes.
    rig.sim.Locked([](sim::Simulator& s) { s.Controller().identity.release = 'E'; });
    rig.Start();
    rig.Tick();
    const auto& fast = rig.controller->Actions().Get("ActDeviceFastCommunication");
    const std::string english =
        "Change communication speed - unavailable: Fast connection over Bluetooth port is not supported";
    ASSERT_EQ(fast.Hint, english);
    SetTranslationLanguage("it");
    rig.Tick();
    EXPECT_EQ(fast.Hint, "Cambia velocità di comunicazione - non disponibile: "
                         "La connessione veloce tramite porta Bluetooth non è supportata");
    SetTranslationLanguage("en");
    rig.Tick();
    EXPECT_EQ(fast.Hint, english);

    // The same device over a cable: only its firmware holds the fast speed back now.
    rig.table->AddExtraPath("/nonexistent/ttyUSB9");
    // Refresh makes the table register the added path, so NumberOf can give its port number.
    rig.table->Refresh(false);
    rig.controller->ActDeviceChangePortExecute(static_cast<uint8_t>(rig.table->NumberOf("/nonexistent/ttyUSB9")));
    ASSERT_TRUE(rig.manager.DeviceCompatible());
    rig.Tick();
    EXPECT_EQ(fast.Caption, "FAST");
    // Over the cable only the firmware blocker remains, and the tick shows it without a language
    // change or a new connection.
    EXPECT_EQ(fast.Hint, "Change communication speed - unavailable: Available from version: 4.0F");
}

TEST(Controller, ConnectWithOffLineControllerDataAsksToSave) {
    ControllerRig rig;
    rig.Start();
    rig.Tick();
    rig.controller->MarkDeviceOffline(true, true);
    // The identity read on line stays: it is the off-line data now.
    rig.ui.answers = {mrCancel};
    // Counts the dialogs opened so far.
    const int dialogs = rig.forms.created;
    rig.controller->Execute("ActDeviceConnect");
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_EQ(rig.ui.boxes[0].text, "Do you want to save settings to file?");
    // Cancel opens no connection dialog and keeps the device off-line.
    EXPECT_EQ(rig.forms.created, dialogs);
    EXPECT_TRUE(rig.manager.OffLineMode());
}

TEST(Controller, PortChangeThatFailsWithAnExceptionRestoresTheTimers) {
    ControllerRig rig;
    rig.Start();
    ASSERT_TRUE(rig.manager.TimerThread().Enabled());
    // onInitPort throws while the port is being set up.
    rig.logic.onInitPort = [](uint8_t) { throw std::runtime_error("port gone"); };
    EXPECT_THROW(rig.controller->ActDeviceChangePortExecute(rig.port), std::runtime_error);
    // Both timers run again after the exception has passed out of the port change.
    EXPECT_TRUE(rig.controller->TimerMainEnabled());
    EXPECT_TRUE(rig.manager.TimerThread().Enabled());
}

TEST(Controller, ChangedPortThatAnswersConnects) {
    ControllerRig rig;
    rig.config.OfflineMode = true;
    rig.Start();
    rig.controller->ActDeviceChangePortExecute(rig.port);
    EXPECT_TRUE(rig.manager.DeviceCompatible());
    EXPECT_FALSE(rig.manager.OffLineMode());
    // A connection that succeeds also clears the off-line mode stored in the configuration.
    EXPECT_FALSE(rig.config.OfflineMode);
    EXPECT_TRUE(rig.manager.TimerThread().Enabled());
    rig.answering = false;
    rig.controller->ActDeviceChangePortExecute(rig.port);
    // When the same port no longer answers, the device goes off-line with a message and polling
    // stops.
    EXPECT_TRUE(rig.manager.OffLineMode());
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_EQ(rig.ui.boxes[0].text, "Program is unable to connect with device. Switching to OFF-LINE mode.");
    EXPECT_FALSE(rig.manager.TimerThread().Enabled());
}

TEST(Controller, EveryActionExistsOnceWithItsStartState) {
    ControllerRig rig;
    const auto& all = rig.controller->Actions().All();
    // The action list has a fixed size and a fixed first and last entry.
    EXPECT_EQ(all.size(), 147u);
    EXPECT_EQ(all.front().Name, "ActViewSettingsRead");
    EXPECT_EQ(all.back().Name, "ActOscilloscopeLoadFile");
    const auto& actions = rig.controller->Actions();
    // The fast-speed command starts visible and enabled, and the extended configuration starts
    // hidden and disabled.
    EXPECT_TRUE(actions.Visible("ActDeviceFastCommunication") && actions.Enabled("ActDeviceFastCommunication"));
    EXPECT_FALSE(actions.Visible("ActConfigExtended") || actions.Enabled("ActConfigExtended"));
    for (const char* offered : {"ActLanguageEnglish", "ActLanguageItalian", "ActLanguageGreek"})
        EXPECT_TRUE(actions.Visible(offered)) << offered;
    for (const char* hidden : {"ActLanguagePolish", "ActLanguageGerman", "ActLanguageUkrainian"})
        EXPECT_FALSE(actions.Visible(hidden)) << hidden;
    EXPECT_EQ(actions.Get("ActDeviceConnect").ShortCut, "Ctrl+R");
    // Captions that name their key are not given it a second time by a menu.
    for (const auto& [name, shows] : {std::pair{"ActDeviceConnect", true}, std::pair{"ActDeviceStatus", true},
                                      std::pair{"ActDeviceOffLine", false}, std::pair{"ActDiagnosticReadErrors", false}})
        EXPECT_EQ(actions.Get(name).CaptionShowsShortCut(), shows) << name << " " << actions.Get(name).Caption;
    EXPECT_TRUE(actions.Checked("ActCheckVersionUpdate"));
    EXPECT_FALSE(actions.Enabled("ActShowDebugUI"));
    // A page command asks the window for its page.
    rig.controller->Execute("ActConfigBasic");
    // The page command makes the window change to its page exactly once, with no beep.
    EXPECT_EQ(rig.form.Count("ChangePage PageConfigBasic"), 1);
    EXPECT_TRUE(rig.ui.beeps.empty());
}

} // namespace
} // namespace tesk
