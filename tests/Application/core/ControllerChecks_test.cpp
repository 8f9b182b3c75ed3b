// The checks the UI tick runs after a connection, against the in-process simulator: the update
// reminder on the test's clock, the once-per-connection warnings, the lock that silences them,
// devices this program does not know, and the first-generation adapter.
#include "ControllerRig.h"

#include "Adapter/ModuleAdapterV1.h"
#include "Application/core/ConnectionChecks.h"
#include "Simulator/SimTesk.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace tesk {
namespace {

using namespace std::chrono_literals;
using test::ControllerRig;

// A rig whose simulated controller reports the given release; connected, with the connection's
// flags taken, so that the first reminder is due 100 ms later.
struct Connected {
    // setUp runs before Start, so the first connection already reads the changed identity.
    explicit Connected(char release, const std::function<void(sim::Simulator&)>& setUp = {}) {
        rig.sim.Controller().identity.release = release;
        if (setUp) setUp(rig.sim);
        rig.Start();
        rig.Tick();
    }
    ControllerRig rig;
    // The hint of the device update action, which receives a notice whenever no question is shown.
    const std::string& Hint() { return rig.controller->Actions().Get("ActDeviceUpdate").Hint; }
};

const std::string kControllerNotice = "* A new firmware version for gas ECU is available.";

TEST(ControllerChecks, upgradeReminderAnswersOnTheTestClock) {
    struct Case {
        int answer;
        bool pageShown;
        bool stillOn;
        std::chrono::milliseconds nextQuestionAfter; // 0: never again
    } cases[] = {
        {mrNo, false, true, TController::kUpgradeReminder},
        {mrSuppressed, false, true, TController::kUpgradeReminder}, // another box was open: as No
        {mrYes, true, true, TController::kUpgradeReminder},
        {mrCancel, false, false, 0ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Connected on('j');
        on.rig.ui.answers = {c.answer};
        // 100 ms after the connection the first reminder is due, so one question is shown.
        on.rig.Tick(100ms);
        ASSERT_EQ(on.rig.ui.boxes.size(), 1u);
        const test::ShownBox& box = on.rig.ui.boxes[0];
        EXPECT_EQ(box.text, FirmwareUpgradeQuestion(FirmwareUpgradeNotice(true, false)));
        EXPECT_EQ(box.type, TMsgDlgType::mtWarning);
        EXPECT_EQ(on.rig.form.Count("ChangePage PageDeviceUpdate"), c.pageShown ? 1 : 0);
        EXPECT_EQ(on.rig.controller->Actions().Checked("ActCheckVersionUpdate"), c.stillOn);
        EXPECT_EQ(on.rig.config.CheckVersionUpdate, c.stillOn);
        EXPECT_EQ(on.Hint(), "") << "a question was shown";

        // Advancing by kUpgradeReminder - 100ms leaves the clock 100 ms short of the next
        // reminder, and the following 100 ms tick reaches it. With the reminder off, one tick is
        // enough for the hint check.
        on.rig.Tick(c.stillOn ? TController::kUpgradeReminder - 100ms : TController::kTick);
        if (!c.stillOn) {
            // The check comes at once, without a question: the notice goes into the hint.
            EXPECT_EQ(on.rig.ui.boxes.size(), 1u);
            EXPECT_EQ(on.Hint(), kControllerNotice);
            continue;
        }
        EXPECT_EQ(on.rig.ui.boxes.size(), 1u) << "not due yet";
        on.rig.Tick(100ms);
        EXPECT_EQ(on.rig.ui.boxes.size(), 2u);
    }
}

// 'K' matches and gives nothing. 'J' is older: with the reminder off, its notice goes to the hint
// without a box. 'L' is newer than the software: with the reminder off the notice goes to the
// hint, and with it on a box asks about newer PC software.
TEST(ControllerChecks, releasesOfferTheirReminderOrNone) {
    struct Case {
        char release;
        bool reminderOn;
        size_t boxes;
        std::string hint;
    } cases[] = {
        {'K', true, 0, ""},
        {'J', false, 0, kControllerNotice},
        {'L', false, 0, "* This PC software does not support all the functionality for this gas ECU version."},
        {'L', true, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.release << c.reminderOn);
        Connected on(c.release);
        on.rig.controller->Actions().SetChecked("ActCheckVersionUpdate", c.reminderOn);
        on.rig.ui.answers = {mrOk};
        on.rig.Tick(100ms);
        EXPECT_EQ(on.rig.ui.boxes.size(), c.boxes);
        EXPECT_EQ(on.Hint(), c.hint);
        if (c.boxes == 1) {
            EXPECT_EQ(on.rig.ui.boxes[0].caption, "More recent PC software is available");
            EXPECT_EQ(on.rig.ui.boxes[0].text,
                      SoftwareCompatibleQuestion(
                          "* This PC software does not support all the functionality for this gas ECU version."));
        }
    }
}

TEST(ControllerChecks, theUpdatePageSilencesTheReminders) {
    for (char release : {'J', 'L'}) {
        Connected on(release);
        // While the update page is active, neither an older nor a newer release shows a box or
        // sets a hint.
        on.rig.logic.activePage = "PageDeviceUpdate";
        on.rig.Tick(100ms);
        EXPECT_TRUE(on.rig.ui.boxes.empty()) << release;
        EXPECT_EQ(on.Hint(), "");
    }
}

TEST(ControllerChecks, serviceAndFirmwareWarningsComeOncePerConnection) {
    struct Case {
        uint8_t serviceMode;
        std::array<uint8_t, 4> minimum;
        std::string text;
    } cases[] = {
        {1, {1, 0, 0, 0}, ServiceModeWarningText(true, false)},
        {0, {9, 1, 0, 0}, IncompatibleFirmwareText(true, "9.1.0.0", false, "")},
    };
    for (const Case& c : cases) {
        Connected on('K', [&](sim::Simulator& s) {
            s.Controller().identity.serviceMode = c.serviceMode;
            s.Controller().identity.minSoftVersion = c.minimum;
        });
        // The two extra ticks show that the warning is not repeated within one connection.
        on.rig.Tick();
        on.rig.Tick();
        ASSERT_EQ(on.rig.BoxTexts(), std::vector<std::string>{c.text});
        EXPECT_EQ(on.rig.ui.boxes[0].type, TMsgDlgType::mtWarning);
        // The next successful connection warns again.
        on.rig.manager.SetRefreshCommunicationRequired(true);
        on.rig.Tick();
        EXPECT_EQ(on.rig.ui.boxes.size(), 2u);
    }
}

// The checks of the identities pass once per connection; a reconnect that reads another
// identity is checked again.
TEST(ControllerChecks, aReconnectToAnotherFirmwareIsCheckedAgain) {
    struct Case {
        std::function<void(sim::Simulator&)> change;
        std::string text;
    } cases[] = {
        {[](sim::Simulator& s) { s.Controller().identity.minSoftVersion = {9, 1, 0, 0}; },
         IncompatibleFirmwareText(true, "9.1.0.0", false, "")},
        {[](sim::Simulator& s) { s.Controller().identity.applicationType = 9; },
         "* Newer version of PC software is required for this Gas ECU type."},
    };
    for (const Case& c : cases) {
        Connected on('K');
        on.rig.Tick();
        on.rig.Tick();
        ASSERT_TRUE(on.rig.ui.boxes.empty());
        // The simulator is changed under its lock. The reconnect then runs on its own thread and
        // is joined, so the new identity has been read before the next tick runs the checks.
        on.rig.sim.Locked(c.change);
        std::thread([&] { on.rig.manager.InitCommunication(false); }).join();
        ASSERT_TRUE(on.rig.manager.DeviceCompatible());
        on.rig.Tick();
        ASSERT_EQ(on.rig.ui.boxes.size(), 1u);
        EXPECT_EQ(on.rig.ui.boxes[0].text.rfind(c.text, 0), 0u) << on.rig.ui.boxes[0].text;
    }
}

TEST(ControllerChecks, aLockedControllerIsOfferedTheUnlockAndNothingElse) {
    // Release 'J', service mode and a full reminder period would each produce a message, but a
    // locked controller shows only the unlock question, with nothing left pending and no hint set.
    Connected on('J', [](sim::Simulator& s) {
        s.Controller().identity.serviceMode = 1;
        s.Controller().tesk->locked = true;
    });
    on.rig.Tick(100ms);
    on.rig.Tick(TController::kUpgradeReminder);
    ASSERT_EQ(on.rig.ui.boxes.size(), 1u);
    EXPECT_EQ(on.rig.ui.boxes[0].text, "Connected to a locked device.\r\n\r\nWould you like to unlock the device now?");
    EXPECT_EQ(on.rig.ui.boxes[0].defaultButton, TMsgDefaultButton::mbDefButton2) << "No is the default";
    EXPECT_TRUE(on.rig.ui.pending.empty());
    EXPECT_EQ(on.Hint(), "");
}

TEST(ControllerChecks, anUnknownDeviceTypeEndsTheProgramAfterOneMessage) {
    struct Case {
        bool adapter;
        std::string first;
    } cases[] = {
        {false, "* Newer version of PC software is required for this Gas ECU type."},
        {true, "* Newer version of PC software is required for this Adapter type."},
    };
    for (const Case& c : cases) {
        Connected on('K', [&](sim::Simulator& s) {
            s.UseAdapterBehindController();
            // In the controller case only the controller's type is unknown. In the adapter case
            // the controller's type is known and only the adapter's is unknown.
            s.Controller().identity.applicationType = c.adapter ? 1 : 9;
            s.Adapter().identity.applicationType = 9;
        });
        on.rig.Tick();
        ASSERT_EQ(on.rig.ui.boxes.size(), 1u) << "only the first failing type is told";
        EXPECT_EQ(on.rig.ui.boxes[0].text.rfind(c.first + "\r\n\r\n(Software: ", 0), 0u) << on.rig.ui.boxes[0].text;
        EXPECT_EQ(on.rig.ui.boxes[0].type, TMsgDlgType::mtError);
        // After the one error box the form is terminated and both the main timer and the timer
        // thread are stopped.
        EXPECT_TRUE(on.rig.form.terminated);
        EXPECT_FALSE(on.rig.controller->TimerMainEnabled());
        EXPECT_FALSE(on.rig.manager.TimerThread().Enabled());
    }
}

// The first box throws. The reminder must still return a full period later, giving a second box.
TEST(ControllerChecks, aQuestionThatThrowsDoesNotSilenceTheReminderForTheRun) {
    Connected on('J');
    bool thrown = false;
    on.rig.ui.whileOpen = [&](const test::ShownBox&) {
        // std::exchange makes only the first box throw.
        if (!std::exchange(thrown, true)) throw std::runtime_error("box failed");
    };
    EXPECT_THROW(on.rig.Tick(100ms), std::runtime_error);
    on.rig.Tick(TController::kUpgradeReminder);
    EXPECT_EQ(on.rig.ui.boxes.size(), 2u);
}

TEST(ControllerChecks, aFirstGenerationAdapterBesideTheControllerLeavesTheOtherChecksRunning) {
    Connected on('J', [](sim::Simulator& s) {
        s.Controller().identity.applicationType = 1;
        s.AdapterV1().present = true;
    });
    // Timer-thread steps with ticks let the adapter be found. The loop is capped at five rounds so
    // that a failure ends it and the assert below reports it.
    for (int i = 0; i < 5 && !on.rig.logic.Modules().AdapterV1().ModuleCompatible(); ++i) {
        on.rig.manager.TimerThreadWorkStep();
        on.rig.Tick();
    }
    ASSERT_TRUE(on.rig.logic.Modules().AdapterV1().ModuleCompatible());
    // The adapter notice, with its own caption, comes first and the upgrade question second, and
    // the program keeps running.
    on.rig.ui.answers = {mrOk, mrNo};
    on.rig.Tick(100ms);
    on.rig.Tick();
    const auto texts = on.rig.BoxTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], AdapterV1Text());
    EXPECT_EQ(on.rig.ui.boxes[0].caption, "Adapter OBD v1");
    EXPECT_EQ(texts[1], FirmwareUpgradeQuestion(FirmwareUpgradeNotice(true, false)));
    EXPECT_FALSE(on.rig.form.terminated);
}

} // namespace
} // namespace tesk
