#pragma once
// Records what the protocols and decoders report to the device manager's session error list.
#include <string>
#include <vector>

#include "Link/SessionErrors.h"

namespace tesk {

struct RecordingSessionErrors : ISessionErrorSink {
    std::vector<std::string> errors;
    int repeats = 0;
    int crcErrors = 0;

    RecordingSessionErrors() = default;
    RecordingSessionErrors& operator=(const RecordingSessionErrors& other)
    {
        errors = other.errors;
        repeats = other.repeats;
        crcErrors = other.crcErrors;
        return *this;
    }

    void RegisterSessionCommandError(const std::string& error) override { errors.push_back(error); }
    void RegisterSessionCommandRepeat() override { ++repeats; }
    void RegisterSessionCommandCrcError() override { ++crcErrors; }
};

} // namespace tesk
