// The configuration settings' own rules: questions and warnings, the cylinder list, the divider
// edit, the panels that follow other settings, indicators, cut-off hints and release gates.
#include "Pages/core/ConfigRules.h"

#include <gtest/gtest.h>

#include <map>

using namespace tesk;

namespace {
// This context, built with false and an empty release, stands for being off-line. Most rules below
// that receive it give no warning and an enabled state; the type-3 pressure sensor still clears
// its input type.
const TReleaseContext kOffline{false, ""};
// Builds an on-line context that carries the release letter r. The rules compare that letter with
// the letter an option needs.
TReleaseContext Release(const char* r) { return {true, r}; }
} // namespace

// Only fuel codes 1 and 2 yield a question, and its suggested pressure is the code itself: 2 gives
// 2.0 and 1 gives 1.0. Codes 0 and 3 give an empty optional. The text uses CRLF breaks and prints
// the pressure with one decimal.
TEST(FuelTypeRule, AsksForTheFuelsPressureOnlyForLpgAndCng) {
    auto cng = FuelTypeQuestion(2);
    ASSERT_TRUE(cng);
    EXPECT_DOUBLE_EQ(cng->pressure, 2.0);
    EXPECT_EQ(cng->text, "Changing fuel type to: CNG\r\n\r\nSuggested working pressure is: 2.0\r\n\r\n"
                         "Do you want to change working pressure?");
    EXPECT_DOUBLE_EQ(FuelTypeQuestion(1)->pressure, 1.0);
    EXPECT_FALSE(FuelTypeQuestion(0));
    EXPECT_FALSE(FuelTypeQuestion(3));
}

// The list holds the known counts that do not exceed the outputs, so 7 outputs give 1 to 6. Seven
// is not a known count, as CylinderIndex(7) returning -1 shows, while 8 sits at index 6 of the
// full list. Zero outputs, or more outputs than items, give the whole CylinderValues list.
TEST(CylinderRule, ListFollowsTheInjectorOutputsAndStoresOnlyKnownCounts) {
    EXPECT_EQ(CylinderItems(4), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(CylinderItems(0), CylinderValues());
    // A device reporting more outputs than there are items lists the seven known counts.
    EXPECT_EQ(CylinderItems(12), CylinderValues());
    EXPECT_EQ(CylinderItems(7), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    // With four outputs a stored 6 selects nothing.
    EXPECT_EQ(CylinderIndex(6, CylinderItems(4)), -1);
    EXPECT_EQ(CylinderIndex(8), 6);
    EXPECT_EQ(CylinderIndex(7), -1);
}

// A warning comes only for 1 or 2 cylinders on an on-line release below G. It names the item's
// text and version 4.0G. Release G, off-line and 3 cylinders all give an empty string.
TEST(CylinderRule, OneOrTwoCylindersNeedReleaseG) {
    EXPECT_EQ(CylinderChoiceWarning(2, "2", Release("F")),
              "Number of cylinders: 2\r\n\r\nThis option is available from version: 4.0G");
    EXPECT_EQ(CylinderChoiceWarning(1, "1", Release("A")).empty(), false);
    EXPECT_EQ(CylinderChoiceWarning(2, "2", Release("G")), "");
    EXPECT_EQ(CylinderChoiceWarning(2, "2", kOffline), "");
    EXPECT_EQ(CylinderChoiceWarning(3, "3", Release("A")), "");
}

// Source 4 warns on releases below D, and off-line it never warns. RpmNotebookPage maps source 2
// to page 1, source 4 to page 2 and every other listed source to page 0.
TEST(RpmSourceRule, CamshaftSensorNeedsReleaseDAndPicksTheNotebookPage) {
    EXPECT_EQ(RpmSourceChoiceWarning(4, "Camshaft sensor", Release("C")),
              "Camshaft sensor\r\n\r\nThis option is available from version: 4.0D");
    EXPECT_EQ(RpmSourceChoiceWarning(4, "Camshaft sensor", Release("D")), "");
    EXPECT_EQ(RpmSourceChoiceWarning(4, "Camshaft sensor", kOffline), "");
    EXPECT_EQ(RpmSourceChoiceWarning(3, "x", Release("A")), "");
    const std::map<int, int> pages{{0, 0}, {1, 0}, {2, 1}, {3, 0}, {4, 2}, {5, 0}};
    for (auto [source, page] : pages) EXPECT_EQ(RpmNotebookPage(source), page) << source;
}

// Empty text counts as 0, and "07" is shown as "7". The valid range is 0 to 255 inclusive. "300",
// a letter or a minus sign make the edit invalid, and then text and value are not checked.
TEST(DividerRule, LeadingZeroDropsAndRangeIsZeroTo255) {
    struct Case {
        const char* text;
        bool valid;
        const char* shown;
        int value;
    };
    const Case cases[] = {{"07", true, "7", 7},   {"", true, "0", 0},     {"0", true, "0", 0},
                          {"255", true, "255", 255}, {"300", false, "", 0}, {"1a", false, "", 0},
                          {"-1", false, "", 0}};
    for (const Case& c : cases) {
        const TDividerEdit e = DividerEditRule(c.text);
        EXPECT_EQ(e.valid, c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(e.text, c.shown) << c.text;
            EXPECT_EQ(e.value, c.value) << c.text;
        }
    }
    EXPECT_EQ(DividerRangeWarning(), "Value must be between 0 and 255");
}

// A sensor type other than 2 disables the panel, asks to clear the input type and names the
// required sensor in the hint. Type 2 below release J is disabled with a version hint but keeps
// its input type. Type 2 on J or off-line is enabled.
TEST(PressureSensorPanel, OnlyTheType2SensorFromReleaseJ) {
    auto other = PressureInputPanel(1, Release("K"), "Vrk6-D");
    EXPECT_FALSE(other.state.enabled);
    EXPECT_TRUE(other.clearInputType);
    EXPECT_EQ(other.state.hint, "Available with pressure sensor Vrk6-D");
    auto old = PressureInputPanel(2, Release("I"), "Vrk6-D");
    EXPECT_FALSE(old.state.enabled);
    EXPECT_FALSE(old.clearInputType);
    EXPECT_EQ(old.state.hint, "Available from version: 4.0J");
    EXPECT_TRUE(PressureInputPanel(2, Release("J"), "Vrk6-D").state.enabled);
    EXPECT_TRUE(PressureInputPanel(2, kOffline, "Vrk6-D").state.enabled);
    EXPECT_TRUE(PressureInputPanel(3, kOffline, "Vrk6-D").clearInputType);
}

// A false first flag hides the hot-start combo, and a false second flag disables it even on K.
// Release J disables it with a hint naming 4.0K.
TEST(HotStartAndIgnitionSequence, FollowReleaseParentAndSystemState) {
    EXPECT_FALSE(HotStartCombo(false, true, kOffline).visible);
    EXPECT_TRUE(HotStartCombo(true, true, kOffline).enabled);
    const TControlState j = HotStartCombo(true, true, Release("J"));
    EXPECT_FALSE(j.enabled);
    EXPECT_EQ(j.hint, "Available from version: 4.0K");
    EXPECT_TRUE(HotStartCombo(true, true, Release("K")).enabled);
    EXPECT_FALSE(HotStartCombo(true, false, Release("K")).enabled);

    // Off-line, the ignition group is enabled for any state, here 5, with the hint "*". On K,
    // states 1 and 3 are enabled, while 4 and 5 are disabled with a hint listing the systems.
    // Release J disables it for any state with a version hint.
    EXPECT_EQ(IgnitionSequenceGroup(5, kOffline).enabled, true);
    EXPECT_EQ(IgnitionSequenceGroup(5, kOffline).hint, "*");
    for (int state : {1, 3}) EXPECT_TRUE(IgnitionSequenceGroup(state, Release("K")).enabled) << state;
    for (int state : {4, 5}) {
        const TControlState s = IgnitionSequenceGroup(state, Release("K"));
        EXPECT_FALSE(s.enabled);
        EXPECT_EQ(s.hint, "Available with: [IGNITION, PETROL]");
    }
    EXPECT_EQ(IgnitionSequenceGroup(1, Release("J")).hint, "Available from version: 4.0K");
    EXPECT_FALSE(IgnitionSequenceGroup(1, Release("J")).enabled);
}

// On-line, the caption is the value and the indicator turns red for any nonzero value (3 is red, 0
// is not). Off-line, the caption is "-" and the indicator is never red.
TEST(StatusIndicators, RedOneWhenActiveDashOffLine) {
    EXPECT_EQ(IndicatorState(true, 1).caption, "1");
    EXPECT_TRUE(IndicatorState(true, 3).red);
    EXPECT_EQ(IndicatorState(true, 0).caption, "0");
    EXPECT_FALSE(IndicatorState(true, 0).red);
    EXPECT_EQ(IndicatorState(false, 1).caption, "-");
    EXPECT_FALSE(IndicatorState(false, 1).red);
}

// Each value no longer at its default adds one maroon FONT line, "label = value [unit]", in input
// order, with lines joined by CRLF. With all values at their defaults the hint is empty and
// nothing is highlighted.
TEST(CutOffHints, OneMaroonLinePerChangedValue) {
    TCutOffValue tg{"Injection for letting off", 4, "ms", true};
    TCutOffValue space{"Space between injs.", 60, "ms", true};
    EXPECT_FALSE(CutOffHint({tg, space}).highlighted);
    EXPECT_EQ(CutOffHint({tg, space}).hint, "");
    space.isDefault = false;
    EXPECT_EQ(CutOffHint({tg, space}).hint, "<FONT color=\"#800000\">Space between injs. = 60 [ms]</FONT>");
    tg.isDefault = false;
    const TCutOffHint both = CutOffHint({tg, space});
    EXPECT_TRUE(both.highlighted);
    EXPECT_EQ(both.hint, "<FONT color=\"#800000\">Injection for letting off = 4 [ms]</FONT>\r\n"
                         "<FONT color=\"#800000\">Space between injs. = 60 [ms]</FONT>");
    // Only the presence of "Continue?" is checked, not the whole reset question.
    EXPECT_NE(CutOffResetQuestion().find("Continue?"), std::string::npos);
}

// Each gate table maps a release letter to one enabled flag per control, compared by index. For
// example, B enables only the first control of each table. K disables strategy index 1 again,
// which C to J enabled.
TEST(ReleaseGates, ConfigurationPagesForEveryRelease) {
    // enabled controls per release, in the order of the basic and strategies tables
    struct Case {
        const char* release;
        std::vector<bool> basic, strategies;
    };
    const Case cases[] = {
        {"A", {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0}}, {"B", {1, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0}},
        {"C", {1, 1, 1, 0, 0, 0, 0}, {1, 1, 0, 0}}, {"D", {1, 1, 1, 1, 0, 0, 0}, {1, 1, 1, 0}},
        {"F", {1, 1, 1, 1, 1, 0, 0}, {1, 1, 1, 0}}, {"H", {1, 1, 1, 1, 1, 1, 0}, {1, 1, 1, 0}},
        {"I", {1, 1, 1, 1, 1, 1, 0}, {1, 1, 1, 0}}, {"J", {1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1}},
        {"K", {1, 1, 1, 1, 1, 1, 1}, {1, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        const auto basic = EvaluateReleaseGates(BasicPageGates(), true, c.release);
        const auto strategies = EvaluateReleaseGates(StrategiesPageGates(), true, c.release);
        // Failure messages print the release and the control name, so the gate at fault can be
        // found without counting indexes.
        for (size_t i = 0; i < basic.size(); ++i) EXPECT_EQ(basic[i].enabled, c.basic[i]) << c.release << basic[i].control;
        for (size_t i = 0; i < strategies.size(); ++i)
            EXPECT_EQ(strategies[i].enabled, c.strategies[i]) << c.release << strategies[i].control;
    }
    // Release I: the RPM filter names 4.0J, the merge mode is enabled.
    const auto i = EvaluateReleaseGates(BasicPageGates(), true, "I");
    EXPECT_EQ(i.back().control, "GrBRpmAvgSamplesCount");
    EXPECT_EQ(i.back().hint, "Available from version: 4.0J");
    // A control that is allowed for a span of releases names both ends of the span in its hint.
    EXPECT_EQ(EvaluateReleaseGates(StrategiesPageGates(), true, "K")[1].hint, "Available with versions: 4.0C - 4.0J");
    // Off-line everything is enabled with its children and without a hint.
    for (const auto* table : {&BasicPageGates(), &StrategiesPageGates(), &AutoSetupPageGates()})
        for (const TReleaseGateState& s : EvaluateReleaseGates(*table, false, ""))
            EXPECT_TRUE(s.enabled && s.enableChildren && s.hint.empty()) << s.control;
    // The auto-setup page: Mazda option and next inspection from B, MAZDA from C, Start&Stop from F.
    const auto autoB = EvaluateReleaseGates(AutoSetupPageGates(), true, "B");
    // On B the auto-setup table enables its first two controls and leaves the third and fourth
    // disabled.
    EXPECT_TRUE(autoB[0].enabled && autoB[1].enabled);
    EXPECT_FALSE(autoB[2].enabled || autoB[3].enabled);
}

// Petrol add is disabled only when both flags are true, and then it shows the unsupported-ECU
// hint. Either flag false keeps it enabled.
TEST(ReleaseGates, PetrolAddFollowsTheControllerNotItsRelease) {
    EXPECT_FALSE(PetrolAddGate(true, true).enabled);
    EXPECT_EQ(PetrolAddGate(true, true).hint, "Connected with GAS ECU that does not support this feature");
    EXPECT_TRUE(PetrolAddGate(true, false).enabled);
    EXPECT_TRUE(PetrolAddGate(false, true).enabled);
}
