#include "Link/TimerThread.h"

#include "Services/Format.h"
#include "Services/History.h"
#include "Services/StackTrace.h"

#include <pthread.h>
#include <stdexcept>

namespace tesk {

namespace {
// The timer thread whose step the calling thread runs.
thread_local TTimerThread* tCurrentStep = nullptr;
// Live TStopHold objects of the calling thread.
thread_local int tStopHolds = 0;
} // namespace

TTimerThread::TTimerThread(std::string name, std::string ownerName)
    : FName(std::move(name)), FOwnerName(std::move(ownerName)) {}

TTimerThread::~TTimerThread() {
    FShouldFinish = true;
    if (!InWorkerThread()) FStopRequested = true;
    ResumeWork();
    WakeUp();
    std::lock_guard guard(FThreadLock);
    if (!FBackgroundWorker.joinable()) return;
    // A step that frees its own component cannot wait for itself.
    if (FBackgroundWorker.get_id() == std::this_thread::get_id())
        FBackgroundWorker.detach();
    else
        FBackgroundWorker.join();
}

void TTimerThread::SetOnWorkStep(TTimerThreadNotifyEvent handler) {
    std::lock_guard guard(FHandlersLock);
    FOnWorkStep = std::move(handler);
}

void TTimerThread::SetOnWorkStepPerformed(TTimerThreadNotifyEvent handler) {
    std::lock_guard guard(FHandlersLock);
    FOnWorkStepPerformed = std::move(handler);
}

std::string TTimerThread::ThreadName() const {
    return (FOwnerName.empty() ? std::string("Unnamed") : FOwnerName) + "_" + FName;
}

void TTimerThread::SetEnabled(bool value) {
    if (!value) {
        // Already disabled or not, the caller goes on only when no step runs: the thread may have
        // been disabled from inside its own step, or by another caller still waiting for it.
        FEnabled = false;
        SuspendWork();
        return;
    }
    if (FEnabled.exchange(true)) return;
    FStopRequested = false;
    if (FStarted)
        ResumeWork();
    else
        Start();
}

void TTimerThread::Start() {
    std::lock_guard guard(FThreadLock);
    if (FStarted) throw std::logic_error("Background worker has been already started");
    if (FStartType == stAutoEnable) FEnabled = true;
    // Cleared here rather than in the thread, so that a WaitFor right after Start is not lost.
    FShouldFinish = false;
    FStarted = true;
    FBackgroundWorker = std::thread([this] { Execute(); });
}

void TTimerThread::Finish() {
    FShouldFinish = true;
    WakeUp();
}

void TTimerThread::PerformStep() { WakeUp(); }

void TTimerThread::WaitFor() {
    FShouldFinish = true;
    // From a step: the thread ends after it; it cannot wait for itself.
    const bool worker = InWorkerThread();
    if (!worker) FStopRequested = true;
    ResumeWork();
    WakeUp();
    if (worker) return;
    if (FStarted) CheckMayWait("ending the thread");
    std::lock_guard guard(FThreadLock);
    if (FBackgroundWorker.joinable()) FBackgroundWorker.join();
}

bool TTimerThread::InWorkerThread() const {
    std::lock_guard guard(FEventLock);
    return FWorkerId == std::this_thread::get_id();
}

void TTimerThread::ResumeWork() {
    {
        std::lock_guard guard(FEventLock);
        FSuspendEvent = true;
    }
    FEventSignal.notify_all();
}

void TTimerThread::WakeUp() {
    {
        std::lock_guard guard(FEventLock);
        FSleepEvent = true;
    }
    FEventSignal.notify_all();
}

bool TTimerThread::StopAsked() {
    const TTimerThread* thread = tCurrentStep;
    return thread && tStopHolds == 0 && thread->FStopRequested && (!thread->FEnabled || thread->FShouldFinish);
}

TTimerThread::TStopHold::TStopHold() { ++tStopHolds; }

TTimerThread::TStopHold::~TStopHold() { --tStopHolds; }

void TTimerThread::EndStepIfStopAsked() {
    if (StopAsked()) throw ETimerThreadStopped{};
}

// Waits until the thread is idle (suspended or ended), or enabled again by someone else. The
// running step ends at its next exchange (StopAsked), so the wait is short. A caller that had to
// wait notes it in the history; a step that runs on past kSlowStep without an exchange is waited
// for all the same, since whatever the caller does next (closing the port) must not overlap it.
// The worker itself never waits for itself.
void TTimerThread::SuspendWork() {
    if (FStarted && !InWorkerThread()) CheckMayWait("disabling the thread");
    std::unique_lock guard(FEventLock);
    if (!FStarted || FWorkerId == std::this_thread::get_id()) return;
    const auto idle = [this] { return FSuspendNotification || FEnabled.load(); };
    if (idle()) return;
    FStopRequested = true;
    const auto start = std::chrono::steady_clock::now();
    if (!FEventSignal.wait_for(guard, kSlowStep, idle)) {
        LogHistoryTimedFrom(ThreadName(), Format("Disabling waits for a step running longer than %d ms",
                                                 {static_cast<int>(kSlowStep.count())}));
        FEventSignal.wait(guard, idle);
    }
    guard.unlock();
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    LogHistoryTimedFrom(ThreadName(), Format("Disabling waited %d ms for the running step to end",
                                             {static_cast<int>(waited.count())}));
}

void TTimerThread::CheckMayWait(const char* what) const {
    if (!FStepLock) return;
    const std::string waitFor = std::string(what) + " " + ThreadName();
    lockorder::CheckNotHeldForWait(FStepLock, FStepLock->Name(), waitFor.c_str());
    // The step takes its lock's companion too.
    if (const TRankedMutex* companion = FStepLock->Companion())
        lockorder::CheckNotHeldForWait(companion, companion->Name(), waitFor.c_str());
}

void TTimerThread::RunStep() {
    TTimerThreadNotifyEvent step;
    TTimerThreadNotifyEvent performed;
    {
        std::lock_guard guard(FHandlersLock);
        step = FOnWorkStep;
        performed = FOnWorkStepPerformed;
    }
    // A failing step must not end the program: it is recorded and the next step runs as usual.
    auto guarded = [this](const TTimerThreadNotifyEvent& handler) {
        if (!handler) return;
        try {
            handler(*this);
        } catch (const ETimerThreadStopped&) {
            throw; // a stop is no failure: it ends the step below
        } catch (const std::exception& e) {
            LogHistoryTimedFrom(ThreadName(), Format("Work step failed: %s", {e.what()}));
            ReportWorkerException(DescribeCurrentException(ThreadName()));
        } catch (...) {
            LogHistoryTimedFrom(ThreadName(), "Work step failed with an unknown exception");
            ReportWorkerException(DescribeCurrentException(ThreadName()));
        }
    };
    struct CurrentStep {
        explicit CurrentStep(TTimerThread* thread) { tCurrentStep = thread; }
        ~CurrentStep() { tCurrentStep = nullptr; }
    } current(this);
    try {
        guarded(step);
        guarded(performed);
    } catch (const ETimerThreadStopped&) {
        // Stopped by another thread: the rest of the step is left out.
    }
}

void TTimerThread::Execute() {
    {
        std::lock_guard guard(FEventLock);
        FWorkerId = std::this_thread::get_id();
    }
    // Debuggers show at most 15 characters of a thread name.
    ::pthread_setname_np(::pthread_self(), ThreadName().substr(0, 15).c_str());
    // The crash report lists this thread's current stack while it runs.
    WatchCurrentThread("TTimerThread", ThreadName());
    struct TUnwatch {
        ~TUnwatch() { UnwatchCurrentThread(); }
    } unwatch;

    while (!FShouldFinish) {
        if (!FEnabled) {
            std::unique_lock guard(FEventLock);
            // "Idle" is a state rather than a one-shot signal, so that a disabling caller can
            // never take a stale notice from an earlier suspension for the current one.
            lockorder::WorkerIdle();
            FSuspendNotification = true;
            FEventSignal.notify_all();
            FEventSignal.wait(guard, [this] { return FSuspendEvent; });
            FSuspendEvent = false;
            FSuspendNotification = false;
        }
        if (!FEnabled) continue;
        lockorder::WorkerBusy();

        auto start = std::chrono::steady_clock::now();
        if (FEnabled) RunStep();
        if (FEnabled) {
            auto wait = std::chrono::milliseconds(std::max<int32_t>(0, FInterval.load()));
            if (FDelayType == dtLikeTimer) {
                auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - start);
                wait = std::max(std::chrono::milliseconds(0), wait - elapsed);
            }
            std::unique_lock guard(FEventLock);
            // A timed wait of nothing still sleeps for the timer slack and a round of the
            // scheduler: back-to-back steps (an update's records) only take a pending wake-up.
            if (wait > std::chrono::milliseconds(0)) {
                ++FPauses;
                FEventSignal.wait_for(guard, wait, [this] { return FSleepEvent; });
            }
            FSleepEvent = false;
        }
    }
    lockorder::WorkerIdle();
    std::lock_guard guard(FEventLock);
    FSuspendNotification = true; // an ended thread is idle for good
    FEventSignal.notify_all();
}

} // namespace tesk
