// The worker thread: enabling, disabling (waiting for the running step), waking, stopping,
// periodic timing and failing steps. What must come at once is told apart from what waits for a
// pause by making the pause far longer than any test may wait.
#include "Services/History.h"
#include "Link/TimerThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

#include "WaitFor.h"

using namespace tesk;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// A pause no test waits for.
constexpr int32_t kLongPause = 600'000;

// Waits until the condition holds or a limit that only ends a hung test has passed.
template <class F>
bool Eventually(F condition) {
    auto end = Clock::now() + Scaled(milliseconds(30'000));
    while (Clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(milliseconds(2));
    }
    return condition();
}

struct StepLog {
    std::mutex lock;
    std::vector<Clock::time_point> starts;
    std::vector<Clock::time_point> ends;
    size_t Count() {
        std::lock_guard g(lock);
        return ends.size();
    }
};

TTimerThreadNotifyEvent Recording(StepLog& log, milliseconds stepTime = milliseconds(0)) {
    return [&log, stepTime](TTimerThread&) {
        auto start = Clock::now();
        if (stepTime.count()) std::this_thread::sleep_for(stepTime);
        std::lock_guard g(log.lock);
        log.starts.push_back(start);
        log.ends.push_back(Clock::now());
    };
}

// The history says a disabling caller waited for a step.
bool DisablingWaited() {
    const std::vector<std::string> lines = HistoryLines();
    return std::any_of(lines.begin(), lines.end(),
                       [](const std::string& line) { return line.find("Disabling wait") != std::string::npos; });
}

} // namespace

TEST(TimerThread, freshComponent_hasDefaultsAndNoThread) {
    TTimerThread timer("TimerThread", "Manager");
    EXPECT_FALSE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 1000);
    EXPECT_EQ(timer.DelayType(), dtNormalSleep);
    EXPECT_EQ(timer.StartType(), stAutoEnable);
    EXPECT_FALSE(timer.Finishing());
    EXPECT_EQ(timer.ThreadName(), "Manager_TimerThread");
    EXPECT_EQ(TTimerThread("Search").ThreadName(), "Unnamed_Search");
}

TEST(TimerThread, enabling_runsFirstStepAtOnceAndNextAfterInterval) {
    StepLog log;
    TTimerThread timer("T");
    timer.SetOnWorkStep(Recording(log));
    timer.SetInterval(kLongPause);
    timer.SetEnabled(true);
    ASSERT_TRUE(Eventually([&] { return log.Count() >= 1; })); // not after the interval
    std::this_thread::sleep_for(milliseconds(200));
    EXPECT_EQ(log.Count(), 1u); // still pausing
    timer.WaitFor();
}

TEST(TimerThread, disablingDuringAStep_returnsOnlyAfterTheStep) {
    std::atomic<bool> inStep{false}, stepOver{false};
    TTimerThread timer("T");
    timer.SetInterval(10);
    timer.SetOnWorkStep([&](TTimerThread&) {
        stepOver = false;
        inStep = true;
        std::this_thread::sleep_for(milliseconds(100));
        stepOver = true;
    });
    timer.SetEnabled(true);
    ASSERT_TRUE(Eventually([&] { return inStep.load(); }));
    timer.SetEnabled(false);
    EXPECT_TRUE(stepOver.load());

    // Already disabled: returns at once, without a wait for a step, which it would note.
    ClearHistory();
    timer.SetEnabled(false);
    EXPECT_FALSE(DisablingWaited()) << HistoryLines().front();
    timer.WaitFor();
}

// The caller closes the port next: it must never overlap a step, whoever disabled the thread first
// and however long the step takes.
TEST(TimerThread, disablingReturnsOnlyWhenNoStepRuns_alreadyDisabledOrSlow) {
    struct Case { const char* name; bool stepDisablesItself; milliseconds step; };
    for (Case c : {Case{"disabled inside its step", true, milliseconds(300)},
                   Case{"step longer than the slow-step notice", false, TTimerThread::kSlowStep + milliseconds(400)}}) {
        std::atomic<bool> inStep{false}, stepOver{false};
        TTimerThread timer("T");
        timer.SetInterval(10);
        timer.SetOnWorkStep([&](TTimerThread& sender) {
            if (stepOver) return;
            inStep = true;
            if (c.stepDisablesItself) sender.SetEnabled(false);
            std::this_thread::sleep_for(c.step);
            stepOver = true;
        });
        timer.SetEnabled(true);
        ASSERT_TRUE(Eventually([&] { return inStep.load(); })) << c.name;
        timer.SetEnabled(false);
        EXPECT_TRUE(stepOver.load()) << c.name;
        timer.WaitFor();
    }
}

TEST(TimerThread, disablingFromInsideTheStep_doesNotWaitForItself) {
    std::atomic<int> steps{0}, disabled{0};
    TTimerThread timer("T");
    timer.SetInterval(10);
    timer.SetOnWorkStep([&](TTimerThread& sender) {
        ++steps;
        sender.SetEnabled(false);
        ++disabled; // still inside the step
    });
    ClearHistory();
    timer.SetEnabled(true);
    EXPECT_TRUE(Eventually([&] { return disabled.load() == 1; }));
    EXPECT_FALSE(DisablingWaited()) << HistoryLines().front();
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(steps.load(), 1);

    // Enabled again, it resumes (a step that waited for itself would go on here too).
    timer.SetEnabled(true);
    EXPECT_TRUE(Eventually([&] { return steps.load() == 2; }));
    timer.WaitFor();
}

TEST(TimerThread, performStep_cutsThePauseShort) {
    StepLog log;
    TTimerThread timer("T");
    timer.SetInterval(kLongPause);
    timer.SetOnWorkStep(Recording(log));
    timer.SetEnabled(true);
    ASSERT_TRUE(Eventually([&] { return log.Count() == 1; }));
    timer.PerformStep();
    ASSERT_TRUE(Eventually([&] { return log.Count() == 2; }));
    timer.WaitFor();
}

TEST(TimerThread, likeTimer_startsStepsOnThePeriodOrBackToBack) {
    // A short step waits for the rest of its period; a step longer than the period is followed
    // at once, without a pause.
    struct Case { milliseconds interval, step; };
    for (Case c : {Case{milliseconds(60), milliseconds(20)}, Case{milliseconds(300), milliseconds(350)}}) {
        StepLog log;
        TTimerThread timer("T");
        timer.SetDelayType(dtLikeTimer);
        timer.SetInterval(static_cast<int32_t>(c.interval.count()));
        timer.SetOnWorkStep(Recording(log, c.step));
        const auto enabled = Clock::now();
        timer.SetEnabled(true);
        ASSERT_TRUE(Eventually([&] { return log.Count() >= 4; }));
        timer.WaitFor();
        std::lock_guard g(log.lock);
        if (c.step < c.interval) {
            // Never before its period is up. Counted from the enabling, not from the step
            // before: a step that notes its start late must not make the next look early.
            for (size_t i = 1; i < log.starts.size(); ++i)
                EXPECT_GE(log.starts[i] - enabled, c.interval * static_cast<int>(i)) << "step " << i;
        } else {
            EXPECT_EQ(timer.Pauses(), 0u) << "a pause after a step longer than the period";
        }
    }
}

TEST(TimerThread, normalSleep_pausesTheIntervalAfterEachStep) {
    StepLog log;
    TTimerThread timer("T");
    timer.SetInterval(50);
    timer.SetOnWorkStep(Recording(log, milliseconds(30)));
    timer.SetEnabled(true);
    ASSERT_TRUE(Eventually([&] { return log.Count() >= 3; }));
    timer.WaitFor();
    std::lock_guard g(log.lock);
    for (size_t i = 1; i < log.starts.size(); ++i)
        EXPECT_GE(log.starts[i] - log.ends[i - 1], milliseconds(45));
}

TEST(TimerThread, waitFor_endsASuspendedThread) {
    TTimerThread timer("T");
    timer.SetInterval(10);
    timer.SetEnabled(true);
    timer.SetEnabled(false);
    std::atomic<bool> ended{false};
    std::thread waiter([&] {
        timer.WaitFor();
        ended = true;
    });
    const bool endedInTime = Eventually([&] { return ended.load(); });
    if (!endedInTime) timer.SetEnabled(true); // a thread left suspended ends, and the test with it
    waiter.join();
    EXPECT_TRUE(endedInTime) << "the suspended thread was left waiting";
    EXPECT_TRUE(timer.Finishing());
}

TEST(TimerThread, destroyingWithoutWaitFor_endsTheThread) {
    std::atomic<int> steps{0};
    {
        TTimerThread timer("T");
        timer.SetInterval(5);
        timer.SetOnWorkStep([&](TTimerThread&) { ++steps; });
        timer.SetEnabled(true);
        ASSERT_TRUE(Eventually([&] { return steps.load() > 0; }));
        timer.SetEnabled(false);
    }
    int after = steps.load();
    std::this_thread::sleep_for(milliseconds(30));
    EXPECT_EQ(steps.load(), after);
}

TEST(TimerThread, secondStart_raises) {
    TTimerThread timer("T");
    timer.Start();
    EXPECT_TRUE(timer.Enabled()); // stAutoEnable
    try {
        timer.Start();
        ADD_FAILURE();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Background worker has been already started");
    }
    timer.WaitFor();
}

TEST(TimerThread, manualStartType_startsDisabled) {
    std::atomic<int> steps{0};
    TTimerThread timer("T");
    timer.SetStartType(stManualEnable);
    timer.SetInterval(5);
    timer.SetOnWorkStep([&](TTimerThread&) { ++steps; });
    timer.Start();
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(steps.load(), 0);
    timer.SetEnabled(true);
    EXPECT_TRUE(Eventually([&] { return steps.load() > 0; }));
    timer.WaitFor();
}

TEST(TimerThread, failingStep_isRecordedAndTheThreadGoesOn) {
    ClearHistory();
    std::atomic<int> steps{0}, performed{0};
    std::string threadName;
    TTimerThread timer("PollingThread", "Manager");
    timer.SetInterval(5);
    timer.SetOnWorkStep([&](TTimerThread&) {
        if (++steps == 1) {
            char name[32] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            threadName = name;
            throw std::runtime_error("device gone");
        }
    });
    timer.SetOnWorkStepPerformed([&](TTimerThread&) { ++performed; });
    timer.SetEnabled(true);
    ASSERT_TRUE(Eventually([&] { return steps.load() >= 3; }));
    timer.WaitFor();
    EXPECT_EQ(threadName, "Manager_Polling"); // the first 15 characters
    EXPECT_GE(performed.load(), 3);
    auto lines = HistoryLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find("Manager_PollingThread"), std::string::npos) << lines.front();
    EXPECT_NE(lines.front().find("device gone"), std::string::npos) << lines.front();
}
