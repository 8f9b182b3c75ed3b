#pragma once
// The program's ordered locks and the check that keeps their order.
//
// Order: the manager's lock -> the device state's lock -> the page hooks' locks -> the variables'
// lock -> the serial port's lock -> leaf locks (the pending-write queue's), under which no ranked
// lock is taken. A thread may take again a lock it holds (all of them are re-entrant) and a later
// lock while it holds earlier ones. Taking an earlier lock while holding a later one deadlocks, now
// and then, against a thread that takes them in order; with lock checks (debug and test builds,
// TESK_LOCK_CHECKS) the attempt fails at once, every time, with a message naming both locks. So
// does waiting for a thread whose step takes a lock the waiting thread holds (disabling the polling
// thread under the manager's lock).
//
// Handlers that run under the variables' lock (a UI variable's change notification, the UI
// state's OnVariableChange and OnModified) only set marks and flags: they never take the
// manager's lock, wait for the polling thread or talk to the device.
//
// A page hook (Hook.h) holds its lock across its callback, which a command may run under the
// manager's lock and which reads and writes variables: hence its place between the two.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tesk {

enum class TLockRank : uint8_t { Manager = 1, State = 2, Hook = 3, Variables = 4, Port = 5, Leaf = 6 };

#ifdef TESK_LOCK_CHECKS
inline constexpr bool kLockChecks = true;
#else
inline constexpr bool kLockChecks = false;
#endif

// Receives the message of a broken lock rule. The default writes it to stderr and aborts: a broken
// rule is a programming error that must not go on to deadlock. Tests may install one that throws;
// null restores the default.
using TLockRuleFailure = std::function<void(const std::string& message)>;
void SetLockRuleFailureHandler(TLockRuleFailure handler);
// Reports a broken rule through the handler (all builds).
void LockRuleBroken(const std::string& message);

// With lock checks, a wait of the UI thread on a lock longer than this is reported with the
// lock's name, its holder and the UI thread's stack: the UI freezes meanwhile.
inline constexpr std::chrono::milliseconds kLongUIWait{50};
struct TLongWait {
    std::string Lock;
    int Holder = 0; // kernel thread id; 0 when not known
    std::chrono::milliseconds Waited{};
    // The holder was on the serial line (held the port's lock) when the wait began or went on it
    // during the hold waited for: a lock held across the line's time, a fault. Other long waits
    // come of a loaded machine's scheduling.
    bool AcrossLine = false;
    // Takes of the lock by other threads that began while the UI thread waited and got it before
    // the UI thread: a waiting UI thread is let in at the holder's next release, so any is a fault,
    // reported however short the wait.
    int Overtaken = 0;
    std::string Text; // the report, the UI thread's stack included
};
// Receives every such report. The default writes it to stderr and the execution history; tests
// may install one that fails; null restores the default.
using TLongWaitHandler = std::function<void(const TLongWait& wait)>;
void SetLongWaitHandler(TLongWaitHandler handler);

class TRankedMutex;

namespace lockorder {
// The calling thread's bookkeeping; every function does nothing without lock checks.
// Before blocking on a lock: fails when the thread holds a lock later in the order.
void Acquiring(const void* lock, TLockRank rank, const char* name);
void Acquired(const void* lock, TLockRank rank, const char* name);
void Released(const void* lock);
// Fails when the calling thread holds the lock while it is about to wait for `what`.
void CheckNotHeldForWait(const void* lock, const char* name, const char* what);
// The polling thread's steps: between WorkerBusy and WorkerIdle the calling thread counts as a
// worker that runs beside the UI thread (a suspended or finished worker does not).
void WorkerBusy();
void WorkerIdle();
bool RunningWorker(std::thread::id thread);
// The thread whose waits on ranked locks are watched (the program's UI thread). OnUIThread is
// false in every build without lock checks; IsUIThread tells it in every build.
void SetUIThread(std::thread::id thread);
bool OnUIThread();
bool IsUIThread();
// After the UI thread got a lock it had to wait for: reports a wait over kLongUIWait, or one in
// which other threads overtook it.
void UIWaited(const char* name, int holder, std::chrono::steady_clock::duration waited, bool acrossLine,
              int overtaken = 0);
// The calling thread's kernel id (held by the locks for that report).
int CurrentTid();
// The calling thread takes (true) or lets go of (false) the serial line; whether a thread is on it.
void OnTheLine(bool on);
bool OnTheLine(int tid);
// How often the calling thread went on the line so far.
uint64_t LineEntries();
// The serial port's lock around the line's use (outermost take and release): the calling thread
// lets go of the locks it holds that are let go on the line, and takes them back afterwards.
void GoingOnTheLine();
void BackFromTheLine();
// A lock let go on the line was taken (true) or let go of (false) by the calling thread.
void NoteOffLineHeld(TRankedMutex* lock, bool held);
// A ranked lock of the rank was first taken (true) or last let go of (false) by the calling thread.
void NoteHeld(TLockRank rank, bool held);
} // namespace lockorder

// A re-entrant lock with a place in the order. It knows its holder in every build.
// A UI thread waiting for it takes it at its holder's next release: any other thread that would
// take it then waits until the UI thread has it. Without that, a worker that lets go of it and
// takes it again at once (a pass over the variables let go every short while, a lock taken per
// variable) keeps the UI thread waiting for the whole pass.
class TRankedMutex {
public:
    TRankedMutex(TLockRank rank, const char* name) : FRank(rank), FName(name) {}
    ~TRankedMutex();
    TRankedMutex(const TRankedMutex&) = delete;
    TRankedMutex& operator=(const TRankedMutex&) = delete;

    void lock();
    bool try_lock();
    void unlock();

    bool HeldByCaller() const { return FOwner.load(std::memory_order_relaxed) == std::this_thread::get_id(); }
    // The UI thread waits for the lock now: it has it at the holder's next release.
    bool UIThreadWaits() const { return FUIWaiting.load() != 0; }
    // Lets go of every level the calling thread holds (0 when it holds none), and takes that
    // many back: a thread that must not keep others waiting across a blocking wait.
    int UnlockAll();
    void Relock(int levels);
    TLockRank Rank() const { return FRank; }
    const char* Name() const { return FName; }

    // A lock taken with this one, after it, and let go of with it (held as often as this one).
    void SetCompanion(TRankedMutex* companion) { FCompanion = companion; }
    TRankedMutex* Companion() const { return FCompanion; }
    // A lock that guards state, never an exchange: its holder lets go of it while on the serial
    // line and takes it back after, so that no one waits on it for the line's time.
    void SetLetGoOnTheLine(bool value) { FLetGoOnTheLine = value; }
    bool LetGoOnTheLine() const { return FLetGoOnTheLine; }

    // The longest stretch the lock was held (outermost lock to its unlock) since the last reset,
    // while measuring is on; a benchmark figure, off by default.
    void SetMeasureHold(bool on) { FMeasure.store(on); }
    std::chrono::nanoseconds LongestHold() const { return std::chrono::nanoseconds(FLongest.load()); }
    void ResetLongestHold() { FLongest.store(0); }

private:
    void Entered();
    void Left();
    void LetTheUIThreadFirst();
    void LockAsUIThread();
    void NoteOvertaking(uint64_t uiWaitAtStart);

    std::recursive_mutex FMutex;
    TRankedMutex* FCompanion = nullptr;
    bool FLetGoOnTheLine = false;
    const TLockRank FRank;
    const char* const FName;
    std::atomic<std::thread::id> FOwner{};
    std::atomic<int> FOwnerTid{0}; // the holder's kernel thread id, for the long-wait report
    uint64_t FLineEntriesAtEntry = 0; // the holder's alone
    std::atomic<bool> FLastHoldOnLine{false}; // the last holder went on the line while holding it
    int FDepth = 0; // the holder's alone
    std::atomic<bool> FMeasure{false};
    std::atomic<int> FUIWaiting{0}; // the UI thread waits for the lock
    // With lock checks: the UI thread's waits, counted twice each (odd while it waits), and the
    // takes that overtook it.
    std::atomic<uint64_t> FUIWaits{0};
    std::atomic<int> FOvertaken{0};
    std::chrono::steady_clock::time_point FSince{};
    std::atomic<int64_t> FLongest{0};
};

// Lets go of the lock for the scope when the calling thread holds it (every level), and takes it
// back at the end.
class TRankedUnlock {
public:
    explicit TRankedUnlock(TRankedMutex& lock) : FLock(lock), FLevels(lock.UnlockAll()) {}
    ~TRankedUnlock() { FLock.Relock(FLevels); }
    TRankedUnlock(const TRankedUnlock&) = delete;
    TRankedUnlock& operator=(const TRankedUnlock&) = delete;

private:
    TRankedMutex& FLock;
    const int FLevels;
};

} // namespace tesk
