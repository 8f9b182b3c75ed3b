// The UI thread beside the polling thread, on the program's wiring against the simulated
// controller: user edits never deadlock with the worker, never wait for a serial exchange, are
// never lost to a flush, and (under ThreadSanitizer) race with nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "Services/LockOrder.h"
#include "Simulator/SimTesk.h"
#include "Tesk/TeskCommands.h"
#include "Tesk/TeskConfigBlock.h"
#include "Tesk/TeskCorrections.h"
#include "TeskWiredRig.h"
#include "Model/UserWrite.h"
#include "WaitFor.h"

using namespace tesk;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

namespace {

// A settings page as the logic queues it: configuration and calibration through the module.
struct SettingsPage {
    explicit SettingsPage(TModuleTesk& module) : module(module) {}
    void WriteSettings() {
        writing = true;
        module.WriteConfiguration(TeskConfigurationSections());
        module.WriteCalibrationParams(TeskCalibrationSections());
        writing = false;
        ++writes;
    }
    TModuleTesk& module;
    std::atomic<bool> writing{false};
    std::atomic<int> writes{0};
    TPendingWriteTarget target{[this] { WriteSettings(); }};
};

int StoredConfigWord(TeskWiredRig& rig, const char* name) {
    const sim::Bytes stored =
        rig.sim.Locked([](sim::Simulator& s) { return s.Controller().tesk->Block(cmdTeskReadConfiguration); });
    const TeskBlockField* f = FindTeskField(TeskConfigLayout(), name);
    return stored.size() > f->offset + 1u ? stored[f->offset] << 8 | stored[f->offset + 1] : -1;
}

} // namespace

// The logic's handlers only mark and queue; the UI thread copies outside the notification.
TEST(TeskUIThreads, userEditsDuringPollingWithRuleKeepingHandlersNeverDeadlock) {
    TeskWiredRig rig;
    ASSERT_TRUE(rig.Connect());
    SettingsPage page(*rig.module);
    std::atomic<bool> marked{false};
    rig.ui.SetOnModified([&](const TUIStateChange&) {
        marked = true;
        rig.manager.AddPendingSettingsWrite(page.target, 1);
    });
    TVariable& rpm = rig.UI("ConfigSwitchingRpm");
    TVariable& reading = rig.UI("RealRPM");
    rig.StartPolling();
    for (int i = 0; i < 3000; ++i) {
        UserSetIntValue(rpm, 1000 + i % 500);
        if (marked.exchange(false)) rig.ui.CopyVariableFromDevState(&reading);
        if (i % 500 == 0) rig.ui.SetModified(false);
    }
    rig.StopPolling();
    EXPECT_GT(rig.Requests(), 0u);
}

// The handler of the deadlock report: it copies from inside the notification. It fails at once
// with the lock-order message on the first edit, whether or not the worker holds its lock.
TEST(TeskUIThreads, handlerCopyingInsideTheNotificationFailsAtOnce) {
    if (!kLockChecks) GTEST_SKIP() << "built without lock checks";
    SetLockRuleFailureHandler([](const std::string& message) { throw std::logic_error(message); });
    TeskWiredRig rig;
    ASSERT_TRUE(rig.Connect());
    TVariable& reading = rig.UI("RealRPM");
    rig.ui.SetOnModified([&](const TUIStateChange&) { rig.ui.CopyVariableFromDevState(&reading); });
    rig.StartPolling();
    std::string message;
    try {
        UserSetIntValue(rig.UI("ConfigSwitchingRpm"), 1234);
    } catch (const std::logic_error& e) {
        message = e.what();
    }
    rig.StopPolling();
    SetLockRuleFailureHandler(nullptr);
    EXPECT_THAT(message, HasSubstr("taking the device state's lock while holding the variables' lock"));
}

// An auto-save at 9600 baud takes hundreds of milliseconds on the line; an edit made while one of
// its exchanges is on the line returns without waiting for it, and is written by the next flush
// rather than overwritten by this one's answer.
TEST(TeskUIThreads, userEditDuringAFlushReturnsWithoutWaitingForTheLineAndIsWrittenNext) {
    TeskWiredRig rig;
    ASSERT_TRUE(rig.Connect());
    rig.memory->SetPacing(9600);
    SettingsPage page(*rig.module);
    // Every user change queues, as the logic's auto-save does.
    rig.ui.SetNotifyAllChanges(true);
    rig.ui.SetOnModified([&](const TUIStateChange& change) {
        if (change.Variable != nullptr) rig.manager.AddPendingSettingsWrite(page.target, 1);
    });
    TVariable& rpm = rig.UI("ConfigSwitchingRpm");
    UserSetIntValue(rpm, 1100);
    // The flush's first request waits on the line for its answer until the edit is over.
    rig.HoldAnswer([&] { return page.writing.load(); });
    rig.StartPolling();
    ASSERT_TRUE(WaitFor([&] { return rig.AnswerHeld(); }, 30000ms));
    if (kLockChecks) {
        EXPECT_TRUE(lockorder::OnTheLine(rig.HeldWriter())) << "the flush's exchange holds the line";
    }

    UserSetIntValue(rpm, 1300);
    EXPECT_TRUE(rig.AnswerHeld()) << "the edit waited for the exchange on the line";
    EXPECT_TRUE(page.writing);
    rig.ReleaseAnswer();

    // As the UI timer does: the next flush waits until the finished flag is taken.
    ASSERT_TRUE(WaitFor([&] { return rig.manager.WritingSettingsFinished(); }, 5000ms));
    EXPECT_EQ(page.writes, 1);
    EXPECT_EQ(UserWrite(rpm, [](TVariable& v) { return v.IntValue(); }), 1300) << "not overwritten by the answer";
    ASSERT_TRUE(WaitFor([&] { return page.writes.load() >= 2 && !rig.manager.PendingSettingsWrite(); }, 10000ms));

    rig.StopPolling();
    EXPECT_EQ(StoredConfigWord(rig, "ConfigSwitchingRpm"), 1300);
}

// What ThreadSanitizer watches: the UI thread reads and writes UI-side variables and queues
// writes while the worker polls, loses the line, reconnects and flushes.
TEST(TeskUIThreads, uiThreadBesideAPollingReconnectingFlushingWorker) {
    TeskWiredRig rig;
    ASSERT_TRUE(rig.Connect());
    SettingsPage page(*rig.module);
    rig.ui.SetOnModified([&](const TUIStateChange& change) {
        if (change.Variable != nullptr) rig.manager.AddPendingSettingsWrite(page.target, 1);
    });
    TVariable& rpm = rig.UI("ConfigSwitchingRpm");
    TVariable& reading = rig.UI("RealRPM");
    TVariable& release = rig.UI("TeskAppReleaseVersion");
    rig.StartPolling();
    const auto end = std::chrono::steady_clock::now() + 1500ms;
    std::string text;
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
        UserSetIntValue(rpm, 1000 + i % 700);
        text = UserReadFormatted(reading) + UserReadFormatted(release);
        if (i == 200) rig.memory->Unplug();
        if (i == 400) rig.memory->Replug();
        if (rig.manager.WritingSettingsFinished()) rig.ui.SetModified(false);
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(WaitFor([&] { return rig.manager.DeviceCompatible(); }, 5000ms));
    ASSERT_TRUE(WaitFor([&] { return page.writes.load() >= 1; }, 5000ms));
    rig.StopPolling();
    EXPECT_GT(rig.memory->OpenedPaths().size(), 1u) << "the worker reconnected";
    EXPECT_FALSE(text.empty());
}

// Changing the adaptation's largest correction writes the UI side as the user's edit, under the
// variables' lock: with the lock rules failing loudly, a real change goes through and reaches the
// controller.
TEST(TeskUIThreads, maxCorrectionChangeWritesTheUISideUnderTheVariablesLock) {
    SetLockRuleFailureHandler([](const std::string& message) { throw std::logic_error(message); });
    TeskWiredRig rig;
    ASSERT_TRUE(rig.Connect());
    TVariable& maxCorr = rig.UI("MapAdaptMaxCorr");
    TVariable& cell = GetAdaptCorrsB1(rig.module->UIState(), 0, 0);
    const int newMax = UserRead([&] { return maxCorr.IntValue(); }) == 7 ? 9 : 7;
    UserSetIntValue(cell, -30);
    std::string message;
    try {
        rig.module->UpdateZeraMaxCorr(newMax);
    } catch (const std::logic_error& e) {
        message = e.what();
    }
    SetLockRuleFailureHandler(nullptr);
    EXPECT_EQ(message, "");
    EXPECT_EQ(UserRead([&] { return maxCorr.IntValue(); }), newMax);
    EXPECT_EQ(UserRead([&] { return cell.IntValue(); }), -newMax);
    const sim::Bytes adapt =
        rig.sim.Locked([](sim::Simulator& s) { return s.Controller().tesk->Block(cmdTeskReadAdaptCorrsB1); });
    ASSERT_FALSE(adapt.empty());
    EXPECT_EQ(static_cast<int8_t>(adapt[0]), -newMax); // the first row's first cell
}
