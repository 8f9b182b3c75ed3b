#pragma once
// The target of a queued settings write: a page, view dialog or the main window.
#include <memory>

namespace tesk {

struct TPendingWriteSlot;

class IBaseSettings {
public:
    IBaseSettings();
    // Withdraws from the pending-write queue as a last resort. By then the derived parts are gone:
    // a target withdraws in its own destructor first (WithdrawPendingWrites), before any of its
    // members go.
    virtual ~IBaseSettings();
    IBaseSettings(const IBaseSettings&) = delete;
    IBaseSettings& operator=(const IBaseSettings&) = delete;

    // Writes the implementer's settings to the device (on the polling thread when queued).
    virtual void WriteSettings() = 0;

    // Withdraws this target from the pending-write queue: the entries queued so far are never
    // called. Waits while another thread runs this target's WriteSettings (so the caller must not
    // hold the variables' lock, which that write takes); from inside the write it does not wait.
    void WithdrawPendingWrites();
    // The queue's handle on this target; it outlives the target in queued entries.
    const std::shared_ptr<TPendingWriteSlot>& PendingWriteSlot() const { return FSlot; }

private:
    std::shared_ptr<TPendingWriteSlot> FSlot;
};

} // namespace tesk
