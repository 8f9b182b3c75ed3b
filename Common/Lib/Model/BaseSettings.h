#pragma once
// The target of a queued settings write: a page or a view dialog.
#include <functional>
#include <memory>

namespace tesk {

struct TPendingWriteSlot;

// What the pending-write queue holds for a page or dialog: the write it calls on the polling
// thread. Its owner declares it after everything the write touches, so it goes first: its
// destructor withdraws it, waiting for a write that is running, before any of that is destroyed.
class TPendingWriteTarget {
public:
    explicit TPendingWriteTarget(std::function<void()> write);
    ~TPendingWriteTarget();
    TPendingWriteTarget(const TPendingWriteTarget&) = delete;
    TPendingWriteTarget& operator=(const TPendingWriteTarget&) = delete;

    // Withdraws from the pending-write queue: the entries queued so far are never called. Waits
    // while another thread runs the write (so the caller must not hold the variables' lock, which
    // that write takes); from inside the write it does not wait.
    void Withdraw();
    // The queue's handle; it outlives the target in queued entries.
    const std::shared_ptr<TPendingWriteSlot>& Slot() const { return FSlot; }

private:
    std::shared_ptr<TPendingWriteSlot> FSlot;
};

class IBaseSettings {
public:
    virtual ~IBaseSettings() = default;
    // What an automatic write queues for this view.
    virtual TPendingWriteTarget& PendingWriteTarget() = 0;
};

} // namespace tesk
