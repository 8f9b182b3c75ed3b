#pragma once
// A timer whose handler runs on a background thread of its own. Disabling it from another thread
// waits until no step runs (the thread is suspended or has ended), so a caller knows that no step
// talks to the device while it does.
#include "Services/LockOrder.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tesk {

enum TTimerDelayType {
    dtNormalSleep, // pause Interval after each step
    dtLikeTimer    // steps start every Interval; the pause is what remains of the period
};

enum TTimerThreadStartType { stAutoEnable, stManualEnable };

class TTimerThread;

// Thrown by the line's exchange when another thread stops the thread whose step is running, so
// that the step ends at once. Deliberately not a std::exception: the step's own handlers, which
// keep polling going past a module's failure, let it through to the thread.
struct ETimerThreadStopped {};

using TTimerThreadNotifyEvent = std::function<void(TTimerThread& sender)>;

class TTimerThread {
public:
    // The thread is named ownerName + "_" + name ("Unnamed_" + name without owner).
    explicit TTimerThread(std::string name = "", std::string ownerName = "");
    // Ends the thread (also a suspended one) and waits for it.
    ~TTimerThread();
    TTimerThread(const TTimerThread&) = delete;
    TTimerThread& operator=(const TTimerThread&) = delete;

    // A disabling caller waits for the running step, which ends at its next exchange, well
    // within this; one that waits longer notes it in the history (and waits on).
    static constexpr std::chrono::milliseconds kSlowStep{3000};

    // On a step's thread: another thread has asked that thread to stop or end meanwhile.
    static bool StopAsked();
    // Throws ETimerThreadStopped when StopAsked(); the line calls it before each exchange.
    static void EndStepIfStopAsked();

    // While one lives, the calling thread's step is not stopped at its exchanges: for the
    // exchanges that close on the device what the step opened there, which a stop must not cut.
    class TStopHold {
    public:
        TStopHold();
        ~TStopHold();
        TStopHold(const TStopHold&) = delete;
        TStopHold& operator=(const TStopHold&) = delete;
    };

    bool Enabled() const { return FEnabled.load(); }
    void SetEnabled(bool value);
    int32_t Interval() const { return FInterval.load(); }
    // The pause already running is not shortened.
    void SetInterval(int32_t value) { FInterval.store(value); }
    TTimerDelayType DelayType() const { return FDelayType.load(); }
    void SetDelayType(TTimerDelayType value) { FDelayType.store(value); }
    TTimerThreadStartType StartType() const { return FStartType.load(); }
    void SetStartType(TTimerThreadStartType value) { FStartType.store(value); }
    bool Finishing() const { return FShouldFinish.load(); }
    // Another thread has disabled or ended the thread since it was last enabled: a running step
    // ends at its next exchange.
    bool StopRequested() const { return FStopRequested.load(); }
    // How often the thread has paused between two steps (a pause of nothing is none).
    uint64_t Pauses() const { return FPauses.load(); }
    void SetOnWorkStep(TTimerThreadNotifyEvent handler);
    void SetOnWorkStepPerformed(TTimerThreadNotifyEvent handler);

    const std::string& Name() const { return FName; }
    // The thread's name as debuggers see it.
    std::string ThreadName() const;

    // Creates and starts the thread; a second call raises "Background worker has been already
    // started" (std::logic_error).
    void Start();
    // Asks the thread to end and wakes it from its pause; a suspended thread stays suspended.
    void Finish();
    // Wakes the thread from its pause so the next step starts at once.
    void PerformStep();
    // Asks the thread to end, resumes it when suspended and waits until it has ended.
    void WaitFor();
    // Whether the calling thread is this component's background thread.
    bool InWorkerThread() const;
    // The lock each step takes (the manager's for the polling thread): with lock checks, waiting
    // for the step while holding it fails at once instead of waiting for ever.
    void SetStepLock(const TRankedMutex* lock) { FStepLock = lock; }

private:
    void Execute();
    void ResumeWork();
    void SuspendWork();
    void WakeUp();
    void RunStep();

    std::string FName;
    std::string FOwnerName;
    std::atomic<TTimerDelayType> FDelayType{dtNormalSleep};
    std::atomic<bool> FEnabled{false};
    std::atomic<int32_t> FInterval{1000};
    std::atomic<TTimerThreadStartType> FStartType{stAutoEnable};
    std::atomic<bool> FShouldFinish{false};
    std::atomic<uint64_t> FPauses{0};
    // Another thread disabled or ended the thread; cleared when it is enabled again.
    std::atomic<bool> FStopRequested{false};

    mutable std::mutex FHandlersLock;
    TTimerThreadNotifyEvent FOnWorkStep;
    TTimerThreadNotifyEvent FOnWorkStepPerformed;

    // The three auto-reset events of the worker, as flags under one mutex.
    mutable std::mutex FEventLock;
    std::condition_variable FEventSignal;
    bool FSleepEvent = false;
    bool FSuspendEvent = false;
    bool FSuspendNotification = false;

    std::mutex FThreadLock;
    std::thread FBackgroundWorker;
    std::atomic<bool> FStarted{false};
    std::thread::id FWorkerId;
    const TRankedMutex* FStepLock = nullptr;

    void CheckMayWait(const char* what) const;
};

} // namespace tesk
