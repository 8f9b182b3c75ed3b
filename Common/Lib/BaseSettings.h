#pragma once
// The target of a queued settings write: a page, view dialog or the main window.

namespace tesk {

class IBaseSettings {
public:
    virtual ~IBaseSettings() = default;
    // Writes the implementer's settings to the device.
    virtual void WriteSettings() = 0;
};

} // namespace tesk
