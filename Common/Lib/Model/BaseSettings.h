#pragma once
// The target of a queued settings write: a page, view dialog or the main window.

namespace tesk {

class IBaseSettings {
public:
    // Withdraws the target from the device manager's pending-write queue, so that a target that
    // goes away is never written to. A target written from the worker should withdraw itself
    // (TManager::RemovePendingSettingsWrite) before its own parts go, while it can still write.
    virtual ~IBaseSettings();
    // Writes the implementer's settings to the device.
    virtual void WriteSettings() = 0;
};

} // namespace tesk
