/*
 * Decides, for each gated control, whether the connected device's firmware release lies within the
 * gate's letters, and builds the hint naming the versions that have it. EvaluateReleaseGates
 * applies EvaluateReleaseGate to a table of gates, which compares letters through ReleaseAtLeast
 * and ReleaseAtMost. Without a compatible device each state keeps its defaults.
 */
#include "Widgets/core/ReleaseGate.h"

#include <algorithm>
#include <cctype>

#include "Services/Translation.h"
#include "Services/TranslationMark.h"

namespace tesk {
namespace {
std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}
} // namespace

// Compares whole strings lexicographically after upper-casing, so "b" >= "B" holds and "b" >= "C"
// does not.
bool ReleaseAtLeast(const std::string& release, const std::string& letter) { return Upper(release) >= Upper(letter); }
bool ReleaseAtMost(const std::string& release, const std::string& letter) { return Upper(release) <= Upper(letter); }

TReleaseGateState EvaluateReleaseGate(const TReleaseGate& gate, bool compatible, const std::string& release,
                                      const TChooseVersion& choose) {
    TReleaseGateState state;
    state.control = gate.control;
    // The state keeps its defaults: enabled, children enabled and no hint.
    if (!compatible) return state;
    state.enableChildren = false;
    // An empty bound is open, so a gate with only minRelease "C" enables releases "C" and later.
    state.enabled = (gate.minRelease.empty() || ReleaseAtLeast(release, gate.minRelease)) &&
                    (gate.maxRelease.empty() || ReleaseAtMost(release, gate.maxRelease));
    // A feature that ends at a release names its range; one that starts at a release its start.
    const char* lead = gate.maxRelease.empty() ? N_("Available from version:") : N_("Available with versions:");
    // The hint is built even for an enabled control; without a chooser the version follows a
    // single blank.
    state.hint = Translate(lead) + (choose ? choose(gate.version) : " " + gate.version);
    return state;
}

std::vector<TReleaseGateState> EvaluateReleaseGates(std::span<const TReleaseGate> gates, bool compatible,
                                                    const std::string& release, const TChooseVersion& choose) {
    std::vector<TReleaseGateState> states;
    states.reserve(gates.size());
    for (const TReleaseGate& gate : gates) states.push_back(EvaluateReleaseGate(gate, compatible, release, choose));
    return states;
}

} // namespace tesk
