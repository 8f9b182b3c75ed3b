#pragma once
// The queue's handle on a pending-write target. Queued entries hold it, not the target: a
// withdrawn target (a closed dialog) is recognised by its generation and never called, and a
// withdrawal waits for a call that is running on another thread.
#include "Model/BaseSettings.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace tesk {

class TManager;

struct TPendingWriteSlot {
    explicit TPendingWriteSlot(IBaseSettings* target) : Target(target) {}

    IBaseSettings* const Target;
    // Each withdrawal starts a new generation; an entry is called only in the generation it was
    // queued in.
    std::atomic<uint64_t> Generation{0};
    // The manager whose queue may hold entries of this target.
    std::atomic<TManager*> Queue{nullptr};
    // A leaf lock: guards Caller, nothing is taken under it.
    std::mutex Lock;
    std::condition_variable Idle;
    std::thread::id Caller; // the thread running WriteSettings, or none
};

} // namespace tesk
