#pragma once
// The device manager's per-connection communication error list, as the protocols and the module
// decoders report into it. The manager implements it; tests record the calls.
#include <string>

namespace tesk {

class ISessionErrorSink {
public:
    virtual ~ISessionErrorSink() = default;
    // Appends one line to the list the user is shown.
    virtual void RegisterSessionCommandError(const std::string& error) = 0;
    // Only counted.
    virtual void RegisterSessionCommandRepeat() = 0;
    virtual void RegisterSessionCommandCrcError() = 0;
};

} // namespace tesk
