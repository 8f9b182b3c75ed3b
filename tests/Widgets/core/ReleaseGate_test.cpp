/*
 * Tests EvaluateReleaseGates and EvaluateReleaseGate. They turn a table of controls into enabled
 * states and hover hints. Each control has an optional first and last release letter and a version
 * text. The result depends on whether a compatible device is connected and on its release letter.
 * The tests pin the inclusive letter window, case folding, the off-line case and a caller-supplied
 * rewrite of the version text.
 */
#include "Widgets/core/ReleaseGate.h"

#include <gtest/gtest.h>

namespace tesk {
namespace {

// An empty letter leaves that side of the window open. The fourth string is the version text the
// hint quotes.
const TReleaseGate kGates[] = {
    {"BtnBanks", "B", "", "4.0B"},
    {"BtnConfiguration", "E", "", "4.0E"},
    {"GrBSignalFilter", "C", "J", "4.0C - 4.0J"},
    {"PnlUpToH", "", "H", "4.0A - 4.0H"},
};

TEST(ReleaseGate, CompatibleDeviceGatesByReleaseWithTheHint) {
    struct Case {
        std::string release;
        bool banks, configuration, filter, upToH;
    };
    // Both ends are inclusive: "J" still enables the C–J filter and "K" disables it. "A" enables
    // only the gate with no lower bound.
    const Case cases[] = {
        {"A", false, false, false, true},
        {"B", true, false, false, true},
        {"d", true, false, true, true}, // lower-case letters compare as upper-case
        {"E", true, true, true, true},
        {"J", true, true, true, false},
        {"K", true, true, false, false},
    };
    for (const Case& c : cases) {
        const auto states = EvaluateReleaseGates(kGates, true, c.release);
        ASSERT_EQ(states.size(), 4u);
        EXPECT_EQ(states[0].enabled, c.banks) << c.release;
        EXPECT_EQ(states[1].enabled, c.configuration) << c.release;
        EXPECT_EQ(states[2].enabled, c.filter) << c.release;
        EXPECT_EQ(states[3].enabled, c.upToH) << c.release;
        for (const auto& state : states) EXPECT_FALSE(state.enableChildren);
    }
    const auto states = EvaluateReleaseGates(kGates, true, "C");
    EXPECT_EQ(states[0].control, "BtnBanks");
    // A gate with only a first letter gets "from version"; a gate with a last letter gets "with
    // versions" and its range text.
    EXPECT_EQ(states[1].hint, "Available from version: 4.0E");
    EXPECT_EQ(states[2].hint, "Available with versions: 4.0C - 4.0J");
    EXPECT_EQ(states[3].hint, "Available with versions: 4.0A - 4.0H");
}

TEST(ReleaseGate, OffLineEnablesEverythingWithChildrenAndNoHint) {
    for (const auto& state : EvaluateReleaseGates(kGates, false, "A")) {
        EXPECT_TRUE(state.enabled);
        EXPECT_TRUE(state.enableChildren);
        EXPECT_TRUE(state.hint.empty());
    }
}

TEST(ReleaseGate, TheModuleChoosesTheVersionText) {
    // The lambda receives the gate's version text, and its result takes that text's place. Here it
    // turns "4.0K" into " 5.0K", and the hint shows 5.0K after "version:".
    const auto state = EvaluateReleaseGate({"Pnl", "K", "", "4.0K"}, true, "J",
                                           [](const std::string& v) { return " 5" + v.substr(1); });
    EXPECT_FALSE(state.enabled);
    EXPECT_EQ(state.hint, "Available from version: 5.0K");
}

} // namespace
} // namespace tesk
