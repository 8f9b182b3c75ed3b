#pragma once
// Firmware release gates: a control that needs a later (or an earlier) firmware release stays
// visible but disabled, with a hint naming the versions that have it. Pages list their gates as
// tables and apply the states with EnableControls.
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tesk {

struct TReleaseGate {
    std::string control;    // object name of the gated control
    std::string minRelease; // first release letter that has it; empty: no lower bound
    std::string maxRelease; // last release letter that has it; empty: no upper bound
    std::string version;    // shown in the hint, e.g. "4.0B" or "4.0C - 4.0J"
};

struct TReleaseGateState {
    std::string control;
    bool enabled = true;
    // Off-line the controls come back with their children; with a device only the control.
    bool enableChildren = true;
    std::string hint; // the disabled hint; empty off-line
};

// The module's version chooser: a blank and the version by default.
using TChooseVersion = std::function<std::string(const std::string& version)>;

// Release letters compare as upper-case texts ("b" is "B").
bool ReleaseAtLeast(const std::string& release, const std::string& letter);
bool ReleaseAtMost(const std::string& release, const std::string& letter);

// Without a compatible device every control is enabled, with its children, without a hint.
std::vector<TReleaseGateState> EvaluateReleaseGates(std::span<const TReleaseGate> gates, bool compatible,
                                                    const std::string& release, const TChooseVersion& choose = {});
TReleaseGateState EvaluateReleaseGate(const TReleaseGate& gate, bool compatible, const std::string& release,
                                      const TChooseVersion& choose = {});

} // namespace tesk
