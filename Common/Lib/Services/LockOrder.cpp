#include "Services/LockOrder.h"

#include "Services/History.h"
#include "Services/StackTrace.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tesk {

namespace {

std::mutex gFailureLock;
TLockRuleFailure gFailure;
TLongWaitHandler gLongWait;
std::atomic<std::thread::id> gUIThread{};

int ThisThreadTid() {
    thread_local const int tid = static_cast<int>(::gettid());
    return tid;
}

std::string ThreadNameOf(int tid) {
    std::string name;
    if (FILE* f = std::fopen(("/proc/self/task/" + std::to_string(tid) + "/comm").c_str(), "r")) {
        char buffer[64] = {};
        if (std::fgets(buffer, sizeof buffer, f)) name = buffer;
        std::fclose(f);
    }
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    return name.empty() ? std::string("gone") : name;
}

struct HeldLock {
    const void* lock;
    TLockRank rank;
    const char* name;
    int depth;
};

#ifdef TESK_LOCK_CHECKS
thread_local std::vector<HeldLock> tHeld;

// The workers that run now; a slot is free when it holds no thread.
constexpr size_t kWorkerSlots = 32;
std::atomic<std::thread::id> gWorkers[kWorkerSlots];
thread_local std::atomic<std::thread::id>* tWorkerSlot = nullptr;

HeldLock* FindHeld(const void* lock) {
    auto it = std::find_if(tHeld.begin(), tHeld.end(), [lock](const HeldLock& h) { return h.lock == lock; });
    return it == tHeld.end() ? nullptr : &*it;
}
#endif

} // namespace

void SetLockRuleFailureHandler(TLockRuleFailure handler) {
    std::lock_guard guard(gFailureLock);
    gFailure = std::move(handler);
}

void LockRuleBroken(const std::string& message) {
    TLockRuleFailure handler;
    {
        std::lock_guard guard(gFailureLock);
        handler = gFailure;
    }
    if (handler) {
        handler(message);
        return;
    }
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

void SetLongWaitHandler(TLongWaitHandler handler) {
    std::lock_guard guard(gFailureLock);
    gLongWait = std::move(handler);
}

namespace lockorder {

void SetUIThread(std::thread::id thread) { gUIThread.store(thread); }

bool OnUIThread() { return kLockChecks && IsUIThread(); }

bool IsUIThread() { return gUIThread.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

int CurrentTid() { return ThisThreadTid(); }

namespace {
// The threads on the serial line now; a slot is free when it holds 0.
std::atomic<int> gOnTheLine[32];
// How often the calling thread went on the line.
thread_local uint64_t tLineEntries = 0;
} // namespace

void OnTheLine(bool on) {
    if (!kLockChecks) return;
    if (on) ++tLineEntries;
    const int self = ThisThreadTid();
    for (auto& slot : gOnTheLine) {
        int expected = on ? 0 : self;
        if (slot.compare_exchange_strong(expected, on ? self : 0)) return;
    }
}

bool OnTheLine(int tid) {
    return tid != 0 && std::any_of(std::begin(gOnTheLine), std::end(gOnTheLine), [tid](const auto& s) { return s.load() == tid; });
}

uint64_t LineEntries() { return tLineEntries; }

namespace {
// The locks let go on the line that the calling thread holds, and those it let go of for the line
// with the levels it held.
thread_local std::vector<TRankedMutex*> tHeldOffLine;
thread_local std::vector<std::pair<TRankedMutex*, int>> tLetGoForLine;
// How many ranked locks of each rank the calling thread holds (all builds).
thread_local int tHeldOfRank[8] = {};
} // namespace

void NoteHeld(TLockRank rank, bool held) { tHeldOfRank[static_cast<size_t>(rank) & 7] += held ? 1 : -1; }

void NoteOffLineHeld(TRankedMutex* lock, bool held) {
    if (held)
        tHeldOffLine.push_back(lock);
    else
        std::erase(tHeldOffLine, lock);
}

void GoingOnTheLine() {
    if (tHeldOffLine.empty()) return;
    // Let go in the reverse order of taking, taken back in the order of taking.
    const std::vector<TRankedMutex*> held = tHeldOffLine;
    for (auto it = held.rbegin(); it != held.rend(); ++it) {
        // Taking it back under a later lock still held (the variables' lock) would break the
        // order: then it stays held across the line.
        bool laterHeld = false;
        for (auto r = static_cast<size_t>((*it)->Rank()) + 1; r < static_cast<size_t>(TLockRank::Port); ++r)
            laterHeld = laterHeld || tHeldOfRank[r] > 0;
        if (laterHeld) break;
        tLetGoForLine.emplace_back(*it, (*it)->UnlockAll());
    }
}

void BackFromTheLine() {
    if (tLetGoForLine.empty()) return;
    std::vector<std::pair<TRankedMutex*, int>> letGo;
    letGo.swap(tLetGoForLine);
    for (auto it = letGo.rbegin(); it != letGo.rend(); ++it) it->first->Relock(it->second);
}

void UIWaited(const char* name, int holder, std::chrono::steady_clock::duration waited, bool acrossLine,
              int overtaken) {
    if (waited <= kLongUIWait && overtaken == 0) return;
    TLongWait wait;
    wait.Lock = name;
    wait.Holder = holder;
    wait.Waited = std::chrono::duration_cast<std::chrono::milliseconds>(waited);
    wait.AcrossLine = acrossLine;
    wait.Overtaken = overtaken;
    wait.Text = "UI thread waited " + std::to_string(wait.Waited.count()) + " ms for the " + name + " held by thread " +
                std::to_string(holder) + " (" + (holder ? ThreadNameOf(holder) : std::string("unknown")) + ")" +
                (acrossLine ? " across the serial line" : "") +
                (overtaken > 0 ? ", overtaken by " + std::to_string(overtaken) + " later takes" : std::string()) + " at:";
    const std::vector<std::string> stack = DescribeStack(CaptureStack(1));
    for (size_t i = 0; i < stack.size() && i < 16; ++i) wait.Text += "\n  " + stack[i];
    TLongWaitHandler handler;
    {
        std::lock_guard guard(gFailureLock);
        handler = gLongWait;
    }
    if (handler) {
        handler(wait);
        return;
    }
    std::fprintf(stderr, "%s\n", wait.Text.c_str());
    LogHistoryTimedFrom("LockWait", wait.Text.substr(0, wait.Text.find('\n')));
}

#ifdef TESK_LOCK_CHECKS
void Acquiring(const void* lock, TLockRank rank, const char* name) {
    if (FindHeld(lock)) return; // re-entry
    for (const HeldLock& held : tHeld) {
        // Leaf locks take nothing ranked under them, not even another leaf lock.
        if (held.rank > rank || held.rank == TLockRank::Leaf)
            LockRuleBroken(std::string("Lock order broken: taking the ") + name + " while holding the " + held.name +
                           " (order: manager's lock, device state's lock, page hooks' locks, variables' lock, port's lock, leaf locks)");
    }
}

void Acquired(const void* lock, TLockRank rank, const char* name) {
    if (HeldLock* held = FindHeld(lock)) {
        ++held->depth;
        return;
    }
    tHeld.push_back({lock, rank, name, 1});
}

void Released(const void* lock) {
    auto it = std::find_if(tHeld.begin(), tHeld.end(), [lock](const HeldLock& h) { return h.lock == lock; });
    if (it != tHeld.end() && --it->depth == 0) tHeld.erase(it);
}

void CheckNotHeldForWait(const void* lock, const char* name, const char* what) {
    if (FindHeld(lock))
        LockRuleBroken(std::string("Lock rule broken: ") + what + " while holding the " + name +
                       ", which the awaited step takes");
}

void WorkerBusy() {
    if (tWorkerSlot != nullptr) return;
    for (auto& slot : gWorkers) {
        std::thread::id none{};
        if (slot.compare_exchange_strong(none, std::this_thread::get_id())) {
            tWorkerSlot = &slot;
            return;
        }
    }
}

void WorkerIdle() {
    if (tWorkerSlot == nullptr) return;
    tWorkerSlot->store(std::thread::id{});
    tWorkerSlot = nullptr;
}

bool RunningWorker(std::thread::id thread) {
    if (thread == std::thread::id{}) return false;
    return std::any_of(std::begin(gWorkers), std::end(gWorkers), [thread](const auto& slot) { return slot.load() == thread; });
}
#else
void WorkerBusy() {}
void WorkerIdle() {}
bool RunningWorker(std::thread::id) { return false; }
void Acquiring(const void*, TLockRank, const char*) {}
void Acquired(const void*, TLockRank, const char*) {}
void Released(const void*) {}
void CheckNotHeldForWait(const void*, const char*, const char*) {}
#endif

} // namespace lockorder

TRankedMutex::~TRankedMutex()
{
#if defined(__SANITIZE_THREAD__)
    // The standard recursive mutex never tells the thread checker that it is gone, so a later
    // mutex at the same address would inherit this one's lock order and show a false cycle.
    pthread_mutex_destroy(FMutex.native_handle());
#endif
}

void TRankedMutex::lock() {
    lockorder::Acquiring(this, FRank, FName);
    if (lockorder::IsUIThread()) {
        LockAsUIThread();
    } else {
        // The UI thread's wait under way as this take begins, if any.
        const uint64_t uiWait = kLockChecks ? FUIWaits.load() : 0;
        LetTheUIThreadFirst();
        FMutex.lock();
        Entered();
        if constexpr (kLockChecks) NoteOvertaking(uiWait);
    }
    if (FCompanion) FCompanion->lock();
}

void TRankedMutex::NoteOvertaking(uint64_t uiWaitAtStart) {
    // A new hold, begun while the UI thread waited, that got the lock before the UI thread did.
    // (A take begun before the UI thread's wait may win the race for the lock: no fault.)
    if (FDepth == 1 && uiWaitAtStart % 2 == 1 && FUIWaits.load() == uiWaitAtStart) FOvertaken.fetch_add(1);
}

void TRankedMutex::LetTheUIThreadFirst() {
    // A holder's re-entry never waits: the UI thread is waiting for that very hold to end.
    if (HeldByCaller()) return;
    while (FUIWaiting.load(std::memory_order_acquire) != 0) FUIWaiting.wait(1, std::memory_order_acquire);
}

void TRankedMutex::LockAsUIThread() {
    if (FMutex.try_lock()) {
        Entered();
        return;
    }
    const int holder = FOwnerTid.load(std::memory_order_relaxed);
    const bool onLineAtStart = lockorder::OnTheLine(holder);
    const auto start = std::chrono::steady_clock::now();
    // Counted before the wait shows: a take that overtakes it counts after.
    const int overtakenBefore = kLockChecks ? FOvertaken.load() : 0;
    // Waiting is shown before the wait is counted as begun, and counted as over before it is no
    // longer shown: a take that saw the wait under way finds it shown, and waits for its end.
    FUIWaiting.store(1);
    if constexpr (kLockChecks) FUIWaits.fetch_add(1);
    FMutex.lock();
    if constexpr (kLockChecks) FUIWaits.fetch_add(1);
    FUIWaiting.store(0);
    FUIWaiting.notify_all();
    const auto waited = std::chrono::steady_clock::now() - start;
    Entered();
    if constexpr (kLockChecks) {
        // On the line when the wait began, or went on it during the hold waited for.
        const bool acrossLine = onLineAtStart || FLastHoldOnLine.load(std::memory_order_relaxed);
        lockorder::UIWaited(FName, holder, waited, acrossLine, FOvertaken.load() - overtakenBefore);
    }
}

int TRankedMutex::UnlockAll() {
    if (!HeldByCaller()) return 0;
    const int levels = FDepth;
    for (int i = 0; i < levels; ++i) unlock();
    return levels;
}

void TRankedMutex::Relock(int levels) {
    for (int i = 0; i < levels; ++i) lock();
}

bool TRankedMutex::try_lock() {
    // A try never blocks, so it cannot deadlock: no order check.
    if (!FMutex.try_lock()) return false;
    Entered();
    if (FCompanion && !FCompanion->try_lock()) {
        Left();
        return false;
    }
    return true;
}

void TRankedMutex::Entered() {
    if (FDepth++ == 0) {
        FOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
        if constexpr (kLockChecks) {
            FOwnerTid.store(ThisThreadTid(), std::memory_order_relaxed);
            FLineEntriesAtEntry = lockorder::LineEntries();
        }
        if (FMeasure.load(std::memory_order_relaxed)) FSince = std::chrono::steady_clock::now();
        if (FLetGoOnTheLine) lockorder::NoteOffLineHeld(this, true);
        lockorder::NoteHeld(FRank, true);
    }
    lockorder::Acquired(this, FRank, FName);
}

void TRankedMutex::unlock() {
    if (FCompanion) {
        // Only a hold begun before the line and ended on it finds the companion let go of.
        if (FCompanion->HeldByCaller())
            FCompanion->unlock();
        else if constexpr (kLockChecks)
            LockRuleBroken(std::string("Lock rule broken: the ") + FName + " let go of on the serial line");
    }
    Left();
}

void TRankedMutex::Left() {
    lockorder::Released(this);
    if (--FDepth == 0) {
        if (FMeasure.load(std::memory_order_relaxed) && FSince != std::chrono::steady_clock::time_point{}) {
            const int64_t held = (std::chrono::steady_clock::now() - FSince).count();
            int64_t longest = FLongest.load();
            while (held > longest && !FLongest.compare_exchange_weak(longest, held)) {
            }
        }
        FSince = {};
        if (FLetGoOnTheLine) lockorder::NoteOffLineHeld(this, false);
        lockorder::NoteHeld(FRank, false);
        FOwner.store(std::thread::id{}, std::memory_order_relaxed);
        if constexpr (kLockChecks) {
            FOwnerTid.store(0, std::memory_order_relaxed);
            FLastHoldOnLine.store(lockorder::LineEntries() != FLineEntriesAtEntry, std::memory_order_relaxed);
        }
    }
    FMutex.unlock();
}

} // namespace tesk
