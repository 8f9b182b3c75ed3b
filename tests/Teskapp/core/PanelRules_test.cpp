// The driver switch panel's and the feature buttons' rules.
#include "Teskapp/core/DriverPanelRules.h"
#include "Teskapp/core/FeatureButtons.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>

using namespace tesk;

namespace {

// Each pair is a raw panel type and the design it must give: 130 and 132 behave like 2 and 4
// because only the low seven bits count (130 & 0x7F = 2), and 6, 128 (low bits 0), 255 and -1 all
// land on Square.
TEST(DriverPanelRules, DesignFollowsTheLowSevenBitsOfTheType) {
    const std::pair<int, TPanelDesign> cases[] = {
        {0, TPanelDesign::Square},   {1, TPanelDesign::Square},    {2, TPanelDesign::RoundQVY},
        {130, TPanelDesign::RoundQVY}, {3, TPanelDesign::RoundOem}, {5, TPanelDesign::RoundOem},
        {4, TPanelDesign::RoundRgb}, {132, TPanelDesign::RoundRgb}, {6, TPanelDesign::Square},
        {128, TPanelDesign::Square}, {255, TPanelDesign::Square},   {-1, TPanelDesign::Square},
    };
    for (const auto& [type, design] : cases) EXPECT_EQ(DesignOfPanelType(type), design) << "type " << type;
    EXPECT_STREQ(DesignInnerPage(TPanelDesign::RoundOem), "..QVn");
    EXPECT_STREQ(DesignInnerPage(TPanelDesign::RoundRgb), "QVWrgb");
}

// Indexes ShapeStates by shape name so tests can look up one shape; at throws for a name that
// ShapeStates does not produce, and emplace keeps the first state if a name repeats.
std::map<std::string, TShapeState> States(const TLedInputs& in) {
    std::map<std::string, TShapeState> out;
    for (const TShapeState& s : ShapeStates(in)) out.emplace(s.Name, s);
    return out;
}

// One TLedInputs is changed step by step and States is called again after each change, because the
// map is a snapshot of the states at the time of the call.
TEST(DriverPanelRules, LedsFollowTheirBits) {
    TLedInputs in;
    in.StateColor = true;
    auto s = States(in);
    // State LED off: no state shape or overlay, whatever the colour bit.
    for (const char* n : {"ShpLedStateBlue", "ShpLedStateRed", "ImgLedStateDef_b_L", "ImgLedStateDef_c_L",
                          "ImgLedStateOem_b_L", "ImgLedStateOem_c_L", "QvwRgbShpLedStateColor"})
        EXPECT_FALSE(s.at(n).Shown) << n;
    // With the state LED on, StateColor true picks the red shape and the "c" overlays; clearing it
    // below picks the blue shape and the "b" overlays.
    in.State = true;
    s = States(in);
    EXPECT_TRUE(s.at("ShpLedStateRed").Shown);
    EXPECT_FALSE(s.at("ShpLedStateBlue").Shown);
    EXPECT_TRUE(s.at("ImgLedStateOem_c_L").Shown);
    EXPECT_FALSE(s.at("ImgLedStateDef_b_L").Shown);
    in.StateColor = false;
    s = States(in);
    EXPECT_TRUE(s.at("ShpLedStateBlue").Shown);
    EXPECT_TRUE(s.at("ImgLedStateDef_b_L").Shown);
    EXPECT_FALSE(s.at("ImgLedStateDef_c_L").Shown);

    // Level 0 is the reserve: the bottom overlay "e"; level 4 the top "a"; the square model has
    // no fifth LED.
    in = {};
    // in = {} has cleared every bit, so only levels 0 and 4 are lit; the fill and border given for
    // level 4 must reach the RGB threshold shape unchanged.
    in.Level[0] = in.Level[4] = true;
    in.Fill[4] = 0x123456;
    in.Border[4] = 0x654321;
    s = States(in);
    EXPECT_TRUE(s.at("ShpLedStateThreshold0").Shown);
    EXPECT_FALSE(s.at("ShpLedStateThreshold3").Shown);
    EXPECT_TRUE(s.at("ImgLedStateDef_e_R").Shown);
    EXPECT_TRUE(s.at("ImgLedStateOem_a_R").Shown);
    EXPECT_FALSE(s.at("ImgLedStateDef_b_R").Shown);
    EXPECT_EQ(s.at("QvwRgbShpLedStateThreshold4"), (TShapeState{"QvwRgbShpLedStateThreshold4", true, 0x123456, 0x654321}));
    // count is used instead of at because ShpLedStateThreshold4 is absent from the map, and at
    // would throw rather than fail the check.
    EXPECT_FALSE(s.count("ShpLedStateThreshold4"));

    // The RGB backlight shows when set, and always off-line.
    EXPECT_FALSE(s.at("QvwRgbShpLedSwitchColor").Shown);
    // OffLine alone, with no backlight bit set, is enough to light QvwRgbShpLedSwitchColor.
    in.OffLine = true;
    EXPECT_TRUE(States(in).at("QvwRgbShpLedSwitchColor").Shown);
}

// A shape name may be placed by only one of the four designs, and every shape that ShapeStates
// reports for default inputs must be placed by some design, so a new shape needs an entry in a
// design's list.
TEST(DriverPanelRules, EveryLitShapeHasAPlaceInItsDesign) {
    std::set<std::string> placed;
    for (auto d : {TPanelDesign::Square, TPanelDesign::RoundQVY, TPanelDesign::RoundOem, TPanelDesign::RoundRgb})
        for (const TShapePlace& p : DesignShapes(d)) EXPECT_TRUE(placed.insert(p.Name).second) << p.Name;
    for (const TShapeState& s : ShapeStates({})) EXPECT_TRUE(placed.count(s.Name)) << s.Name;
}

// Storing the same pointer twice counts once (a, a, b gives 2), and removing a leaves b alive.
TEST(DriverPanelRules, RegistryAndPresses) {
    TComponentLifetime<int> registry;
    int a = 0, b = 0;
    registry.StoreComponent(&a);
    registry.StoreComponent(&a);
    registry.StoreComponent(&b);
    EXPECT_EQ(registry.Count(), 2u);
    registry.RemoveComponent(&a);
    EXPECT_FALSE(registry.Alive(&a));
    EXPECT_TRUE(registry.Alive(&b));
    // A press reaches the switch only when the argument is false.
    EXPECT_FALSE(PressReachesSwitch(true));
    EXPECT_TRUE(PressReachesSwitch(false));
}

// The tests index the column directly (0, 3, 5, 6, 13 and 14), so reordering the 15 buttons means
// updating these positions.
TEST(FeatureButtons, StandardColumn) {
    const auto buttons = StandardFeatureButtons();
    ASSERT_EQ(buttons.size(), 15u);
    EXPECT_STREQ(buttons[0].Variable, "OptionPcolCorrActive");
    EXPECT_STREQ(buttons[6].Target, "ShowBanksConfigDialog");
    int magenta = 0, obdOnly = 0;
    for (const auto& b : buttons) {
        // Counts the buttons whose variable gets the adaptation colour; exactly two do, and
        // OptionMapAdaptationEnabled is one of them.
        magenta += StandardCheckedColor(b.Variable) == kFeatureCheckedAdapt;
        obdOnly += b.ObdOnly;
    }
    EXPECT_EQ(magenta, 2);
    EXPECT_EQ(StandardCheckedColor("OptionMapAdaptationEnabled"), 0xFF00FFu);
    EXPECT_EQ(StandardCheckedColor("OptionPcolCorrActive"), 0x00FFFFu); // yellow
    // The two OBD-only buttons are the last two, and no other button is OBD-only.
    EXPECT_TRUE(buttons[13].ObdOnly && buttons[14].ObdOnly);
    EXPECT_EQ(obdOnly, 2);
    // Temperature and pressure buttons tell the host first (it picks the corrections tab); the
    // OBD ones need its consent.
    EXPECT_EQ(buttons[3].Ask, TFeatureAsk::Inform);
    EXPECT_EQ(buttons[13].Ask, TFeatureAsk::Gate);
    EXPECT_EQ(buttons[5].Ask, TFeatureAsk::None);
}

TEST(FeatureButtons, ColoursHintsAndClicks) {
    const TFeatureColors c{0xF0F0F0, kFeatureChecked, kFeatureDisabled};
    // With the second argument true the third chooses between the checked and the normal colour;
    // with it false the disabled colour wins even when the third is true.
    EXPECT_EQ(FeatureButtonColor(c, true, true), kFeatureChecked);
    EXPECT_EQ(FeatureButtonColor(c, true, false), 0xF0F0F0u);
    EXPECT_EQ(FeatureButtonColor(c, false, true), kFeatureDisabled);
    EXPECT_EQ(FeatureButtonHint("Vacuum correction", true), "Vacuum correction - enabled");
    EXPECT_EQ(FeatureButtonHint("Vacuum correction", false), "Vacuum correction - disabled");

    // Four combinations are pinned: all true or all false allow a click, and with the first false
    // a true second or third argument blocks it.
    EXPECT_TRUE(FeaturesClickAllowed(true, true, true));
    EXPECT_FALSE(FeaturesClickAllowed(false, true, false));
    EXPECT_FALSE(FeaturesClickAllowed(false, false, true));
    EXPECT_TRUE(FeaturesClickAllowed(false, false, false));

    // A false first argument beeps; a Gate button runs only with the third argument true, while an
    // Inform button runs without it.
    EXPECT_EQ(FeatureClick(false, TFeatureAsk::None, true), TFeatureClick::Beep);
    EXPECT_EQ(FeatureClick(true, TFeatureAsk::Gate, false), TFeatureClick::Nothing);
    EXPECT_EQ(FeatureClick(true, TFeatureAsk::Inform, false), TFeatureClick::Run);
    EXPECT_EQ(FeatureClick(true, TFeatureAsk::Gate, true), TFeatureClick::Run);

    // Lists of different lengths throw std::invalid_argument; two empty lists pass.
    EXPECT_NO_THROW(CheckFeatureLists(0, 0));
    EXPECT_THROW(CheckFeatureLists(15, 14), std::invalid_argument);
}

} // namespace
