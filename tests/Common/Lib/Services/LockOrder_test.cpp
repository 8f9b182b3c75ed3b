// The lock order checks itself: a thread that takes an earlier lock while holding a later one, or
// waits for the polling thread while holding the lock its step takes, fails at once with a
// message naming the locks, instead of deadlocking now and then.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Link/ComMultiPort.h"
#include "Model/DevState.h"
#include "Services/History.h"
#include "Services/Hook.h"
#include "Services/LockOrder.h"
#include "Device/Manager.h"
#include "MemoryPort.h"
#include "Model/UserWrite.h"
#include "WaitFor.h"

using namespace tesk;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

namespace {

// Waits for the condition without sleeping; false when a limit that only ends a hung test passed
// first.
template <class F>
bool SpinUntil(F&& condition) {
    const auto end = std::chrono::steady_clock::now() + Scaled(30s);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::yield();
    }
    return true;
}

struct LockRules : ::testing::Test {
    void SetUp() override {
        if (!kLockChecks) GTEST_SKIP() << "built without lock checks";
        SetLockRuleFailureHandler([](const std::string& message) { throw std::logic_error(message); });
    }
    void TearDown() override { SetLockRuleFailureHandler(nullptr); }

    // The message of the broken rule, or "" when f kept the rules.
    template <class F>
    static std::string Broken(F&& f) {
        try {
            f();
        } catch (const std::logic_error& e) {
            return e.what();
        }
        return "";
    }
};

} // namespace

TEST_F(LockRules, earlierLockUnderALaterOneFailsAndInOrderOrReentryPasses) {
    TRankedMutex manager(TLockRank::Manager, "manager's lock");
    TRankedMutex& variables = VariablesLock();
    TComPortLock port;
    TRankedMutex queue(TLockRank::Leaf, "pending-write queue's lock");
    // A page hook holds its lock across its callback.
    THook<> hook;
    std::function<void()> inHook;
    const THookConnection connection = hook.Connect([&] { inHook(); });

    inHook = [&] {
        std::lock_guard v(variables);
        port.Enter();
        std::lock_guard q(queue);
        std::lock_guard again(manager); // re-entry: no order question
        port.Leave();
    };
    EXPECT_EQ(Broken([&] {
                  std::lock_guard m(manager);
                  hook();
              }),
              "");

    struct Case {
        const char* name;
        std::function<void()> run;
        const char* message;
    };
    const Case cases[] = {
        {"manager under variables",
         [&] {
             std::lock_guard v(variables);
             std::lock_guard m(manager);
         },
         "taking the manager's lock while holding the variables' lock"},
        {"variables under port",
         [&] {
             port.Enter();
             struct Leave {
                 TComPortLock& p;
                 ~Leave() { p.Leave(); }
             } leave{port};
             std::lock_guard v(variables);
         },
         "taking the variables' lock while holding the port's lock"},
        {"manager under a page hook",
         [&] {
             inHook = [&] { std::lock_guard m(manager); };
             hook();
         },
         "taking the manager's lock while holding the page hook's lock"},
        {"page hook under variables",
         [&] {
             inHook = [] {};
             std::lock_guard v(variables);
             hook();
         },
         "taking the page hook's lock while holding the variables' lock"},
        {"anything under a leaf",
         [&] {
             std::lock_guard q(queue);
             std::lock_guard v(variables);
         },
         "taking the variables' lock while holding the pending-write queue's lock"},
    };
    for (const Case& c : cases) EXPECT_THAT(Broken(c.run), HasSubstr(c.message)) << c.name;
    // A broken attempt leaves nothing held.
    EXPECT_FALSE(manager.HeldByCaller());
    EXPECT_FALSE(variables.HeldByCaller());
    EXPECT_EQ(port.HeldByCaller(), 0);
}

TEST_F(LockRules, disablingThePollingThreadUnderTheManagersLockFailsAtOnce) {
    TManager manager(std::make_shared<MemoryPort>());
    manager.SetOffLineMode(true);
    manager.TimerThread().Start();
    manager.TimerThread().SetEnabled(true);
    ClearHistory();
    const std::string message = Broken([&] {
        std::lock_guard lock(manager.AtomicSection());
        manager.TimerThread().SetEnabled(false);
    });
    EXPECT_THAT(message, HasSubstr("disabling the thread Manager_TimerThread while holding the manager's lock"));
    // Before any wait for the step, which a disabling caller notes.
    EXPECT_THAT(HistoryLines(), ::testing::Not(::testing::Contains(HasSubstr("Disabling wait"))));
    // Without the lock it waits for the step as usual.
    manager.TimerThread().SetEnabled(true);
    EXPECT_EQ(Broken([&] { manager.TimerThread().SetEnabled(false); }), "");
}

// A UI-thread wait on a lock whose holder goes on the serial line during the wait is reported as
// one across the line, also when the holder was between two exchanges as the wait began.
TEST_F(LockRules, aUIWaitIsAcrossTheLineWhenTheHolderUsesTheLineMeanwhile) {
    std::vector<TLongWait> waits;
    SetLongWaitHandler([&waits](const TLongWait& wait) { waits.push_back(wait); });
    lockorder::SetUIThread(std::this_thread::get_id());
    TRankedMutex manager(TLockRank::Manager, "manager's lock");
    TComPortLock port;
    for (const bool useLine : {true, false}) {
        std::atomic<bool> held{false};
        std::thread holder([&] {
            std::lock_guard lock(manager);
            held = true;
            // Once the UI thread waits, on the line or off it, for longer than a report's bound.
            if (!SpinUntil([&] { return manager.UIThreadWaits(); })) return;
            if (useLine) port.Enter();
            std::this_thread::sleep_for(2 * kLongUIWait);
            if (useLine) port.Leave();
        });
        while (!held) std::this_thread::yield();
        { std::lock_guard lock(manager); }
        holder.join();
    }
    lockorder::SetUIThread(std::thread::id{});
    SetLongWaitHandler(nullptr);
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_EQ(waits[0].Lock, "manager's lock");
    EXPECT_TRUE(waits[0].AcrossLine) << waits[0].Text;
    EXPECT_FALSE(waits[1].AcrossLine) << waits[1].Text;
}

TEST_F(LockRules, uiVariableChangedWithoutTheVariablesLockFails) {
    TGlobalDevState dev;
    TGlobalUIState ui;
    TBaseDevState devModule(&dev);
    TBaseDevState uiModule(&ui);
    devModule.NewVariable<TByteVariable>(kParam, "AppBasic:Setting", 3, "");
    uiModule.NewVariable<TByteVariable>(kParam, "AppBasic:Setting", 3, "");
    devModule.Merge(true);
    uiModule.Merge(true);
    ui.SyncEvents(dev);
    TVariable& setting = *ui.FindVariable("Setting");

    EXPECT_THAT(Broken([&] { setting.SetIntValue(4); }),
                HasSubstr("UI variable \"Setting\" changed without the variables' lock"));
    EXPECT_EQ(Broken([&] { UserSetIntValue(setting, 5); }), "");
    EXPECT_TRUE(ui.Modified());
    EXPECT_TRUE(setting.Dirty()) << "the edit is kept from copies until written";
}

// The device state's lock comes with the manager's lock but is let go of while its holder is on
// the serial line: the UI thread gets it at once during an exchange, never while the holder works
// on the state off the line, and the holder has it back when the exchange ends.
TEST_F(LockRules, theDeviceStateLockIsFreeOnlyWhileTheManagersHolderIsOnTheLine) {
    TManager manager(std::make_shared<MemoryPort>());
    TRankedMutex& state = manager.DeviceStateLock();
    std::atomic<int> stage{0};
    std::atomic<int> go{0};
    std::atomic<bool> heldAfterLine{false};
    auto waitFor = [](std::atomic<int>& value, int wanted) {
        while (value.load() < wanted) std::this_thread::yield();
    };
    std::thread worker([&] {
        std::lock_guard lock(manager.AtomicSection());
        stage = 1;
        waitFor(go, 1);
        manager.ComPort().AcquireLock();
        stage = 2;
        waitFor(go, 2);
        manager.ComPort().ReleaseLock();
        heldAfterLine = state.HeldByCaller();
        stage = 3;
        waitFor(go, 3);
    });
    auto tryState = [&state] {
        if (!state.try_lock()) return false;
        state.unlock();
        return true;
    };
    waitFor(stage, 1);
    EXPECT_FALSE(tryState()) << "free while the manager's holder works off the line";
    go = 1;
    waitFor(stage, 2);
    EXPECT_TRUE(tryState()) << "held across the line";
    go = 2;
    waitFor(stage, 3);
    EXPECT_TRUE(heldAfterLine.load());
    EXPECT_FALSE(tryState()) << "not taken back after the line";
    go = 3;
    worker.join();
    EXPECT_TRUE(tryState()) << "kept after the manager's lock was let go of";
}

// A worker that lets go of a lock and takes it again at once (a pass over the variables let go of
// every short while) lets a UI thread that waits for the lock have it at its next release, in
// every build: the worker's next take comes only after the UI thread has had the lock. Without the
// hand-off the worker takes it back before the woken UI thread runs, and the UI thread waits for
// the whole pass.
TEST(LockHandOff, aWaitingUIThreadGetsTheLockAtTheWorkersNextRelease) {
    constexpr int kRounds = 50;
    lockorder::SetUIThread(std::this_thread::get_id());
    TRankedMutex lock(TLockRank::Variables, "variables' lock");
    std::atomic<int> held{0};  // the round whose first hold the worker has begun
    std::atomic<int> uiHad{0}; // the last round in which the UI thread had the lock
    std::atomic<bool> hung{false};
    std::vector<int> overtaken; // the rounds in which the worker's next take came first
    std::thread worker([&] {
        for (int round = 1; round <= kRounds && !hung; ++round) {
            {
                std::lock_guard hold(lock);
                held = round;
                if (!SpinUntil([&] { return lock.UIThreadWaits(); })) hung = true;
            }
            {
                std::lock_guard next(lock);
                if (uiHad != round) overtaken.push_back(round);
            }
            if (!SpinUntil([&] { return uiHad == round; })) hung = true;
        }
    });
    for (int round = 1; round <= kRounds && !hung; ++round) {
        if (!SpinUntil([&] { return held == round || hung; })) hung = true;
        if (hung) break;
        std::lock_guard hold(lock);
        uiHad = round;
    }
    worker.join();
    lockorder::SetUIThread(std::thread::id{});
    ASSERT_FALSE(hung);
    EXPECT_THAT(overtaken, ::testing::IsEmpty());
}
