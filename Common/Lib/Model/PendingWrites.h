#pragma once
// The queue's handle on a pending-write target. Queued entries hold it, not the target: a
// withdrawn target (a closed dialog) is recognised by its generation and never called, and a
// withdrawal waits for a call that is running on another thread.
#include "Model/BaseSettings.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace tesk {

class TManager;

struct TPendingWriteSlot {
    TPendingWriteSlot(TPendingWriteTarget* target, std::function<void()> write)
        : Target(target), Write(std::move(write)) {}

    TPendingWriteTarget* const Target;
    // Called only while the target lives: its withdrawal waits for a running call.
    const std::function<void()> Write;
    // Each withdrawal starts a new generation; an entry is called only in the generation it was
    // queued in.
    std::atomic<uint64_t> Generation{0};
    // The manager whose queue may hold entries of this target.
    std::atomic<TManager*> Queue{nullptr};
    // A leaf lock: guards Caller, nothing is taken under it.
    std::mutex Lock;
    std::condition_variable Idle;
    std::thread::id Caller; // the thread running Write, or none
};

} // namespace tesk
