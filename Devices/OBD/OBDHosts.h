#pragma once
// What the OBD module needs of the devices that may serve the OBD function. The OBD module sits
// below the controller and adapter modules, so the module planner hands it these views of them.
#include <string>
#include <string_view>

namespace tesk {

class IOBDHostDevice {
public:
    virtual ~IOBDHostDevice() = default;
    virtual bool HostCompatible() const = 0;
    // The device's own minimum-release test (its release upper-cased, compared as a string).
    virtual bool HostReleaseAtLeast(std::string_view letter) const = 0;
    // The release as the device reports it, for the decoders' length hook.
    virtual std::string HostReleaseText() const = 0;
};

// The adapter also lets the OBD module take the line to the car for a while: between allow and
// block the adapter stops its own traffic with the controller.
class IOBDAdapterHost : public IOBDHostDevice {
public:
    virtual bool AllowInternalCommWithECU() = 0;
    virtual bool BlockInternalCommWithECU() = 0;
};

} // namespace tesk
