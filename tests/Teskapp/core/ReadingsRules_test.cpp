// The readings side panel's decisions: the groups a build builds, the description hints, the
// cylinder rows and buttons, the correction label, the visibility by hardware and the colours.
#include "Model/Variables.h"
#include "Services/Translation.h"
#include "Teskapp/core/ReadingsRules.h"
#include "Teskapp/core/StatusRules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tesk {
namespace {

// Reduces a catalogue to its group names so whole orderings can be compared in one check.
std::vector<std::string> Names(const std::vector<TReadingsGroupDef>& groups) {
    std::vector<std::string> names;
    for (const auto& g : groups) names.push_back(g.Name);
    return names;
}

// The standard option set leaves out rboTrueTimePetrol_DI and rboDebugReadings but keeps rboDummy;
// its catalogue must list these 14 groups in exactly this order.
TEST(ReadingsCatalogue, StandardBuildListsTheGroupsInOptionOrder) {
    EXPECT_FALSE(StandardReadingsOptions().Contains(rboTrueTimePetrol_DI));
    EXPECT_FALSE(StandardReadingsOptions().Contains(rboDebugReadings));
    EXPECT_TRUE(StandardReadingsOptions().Contains(rboDummy));
    const auto groups = ReadingsGroupCatalogue(StandardReadingsOptions(), false);
    EXPECT_EQ(Names(groups),
              (std::vector<std::string>{"PanelMainInjectionTime", "PanelSmallInjectionTimePetrol",
                                        "PanelSmallInjectionTimeGas", "PanelMainReadingsRPM", "PanelMainTeskPress",
                                        "PanelMainReadingsTemp", "PanelMainReadingsLoad", "PanelMainReadingsCustom",
                                        "PanelMainOBDFuelTrim", "PanelMainOBDLambdaUEGOCurrent",
                                        "PanelMainOBDLambdaUEGOVoltage", "PanelMainOBDCustom", "PanelMainAIOInput",
                                        "PanelMainAIOOutput"}));
    // Every table is filled row by row: rows x columns readings.
    for (const auto& g : groups) {
        // Only the Table and BarTable layouts must carry Rows × Cols variables.
        if (g.Layout == TReadingsLayout::Table || g.Layout == TReadingsLayout::BarTable) {
            EXPECT_EQ(g.Variables.size(), static_cast<size_t>(g.Rows * g.Cols)) << g.Name;
        }
        // find == 0 is a prefix test: every group whose name starts with PanelSmall must nest
        // under PanelMainInjectionTime when that group is built as well.
        if (g.Name.find("PanelSmall") == 0) { EXPECT_EQ(g.SubGroupOf, "PanelMainInjectionTime"); }
    }
    // In the first group the LPG times start at index 8, and group 10 is
    // PanelMainOBDLambdaUEGOVoltage in the order above.
    EXPECT_EQ(groups[0].Variables.front(), "AppReadings:RealTimePetrol_1");
    EXPECT_EQ(groups[0].Variables[8], "AppReadings:RealTimeLPG_1");
    EXPECT_EQ(groups[10].Variables[4], "OBDExtdReadings:OBDLambdaUEGOVoltage1Ratio");
}

// Debug readings alone build exactly two groups, the second nested in the first, with 12 variables
// from RealPanelRGBhelper1 to dPanelTimeBreak.
TEST(ReadingsCatalogue, TheDebugGroupNestsTheRGBPanelRows) {
    EXPECT_FALSE(StandardReadingsOptions().Contains(rboDebugReadings));
    const auto groups = ReadingsGroupCatalogue({rboDebugReadings}, false);
    ASSERT_EQ(Names(groups), (std::vector<std::string>{"PanelMainOrvanDebug", "panelRGB_debug"}));
    EXPECT_EQ(groups[0].Title, "Debug UI");
    EXPECT_EQ(groups[1].SubGroupOf, "PanelMainOrvanDebug");
    EXPECT_EQ(groups[1].Variables.size(), 12u);
    EXPECT_EQ(groups[1].Variables.front(), "AppReadings:RealPanelRGBhelper1");
    EXPECT_EQ(groups[1].Variables.back(), "AppReadings:dPanelTimeBreak");
    // The group name and title drop the "AppReadings:" prefix; the boolean chooses the name
    // prefix, Debug_ when true and SingleDebugPanel_ when false.
    const TReadingsGroupDef bits = DebugRowGroup("AppReadings:RealPanelRGBhelper1", true, "panelRGB_debug");
    EXPECT_EQ(bits.Name, "Debug_RealPanelRGBhelper1");
    EXPECT_EQ(bits.Title, "RealPanelRGBhelper1");
    EXPECT_EQ(bits.Schema, TReadingsSchemaId::DebugRow);
    EXPECT_EQ(DebugRowGroup("AppReadings:dPanelTimeBreak", false, "panelRGB_debug").Name, "SingleDebugPanel_dPanelTimeBreak");
    EXPECT_EQ(ReadingsSchema(TReadingsSchemaId::DebugRow).HeaderPanelColor, Rgb(0xFF8894));

    // A bit cell: "1" or "0", and its description with the bit's number.
    EXPECT_EQ(DebugBitCellLook(true, "Wrong type", 0x01), (TBitCellLook{"1", "Wrong type  bit: 0"}));
    EXPECT_EQ(DebugBitCellLook(false, "Reserve", 0x80), (TBitCellLook{"0", "Reserve  bit: 7"}));
    // flags becomes a bit field only once a masked variable is built on it, so IsDebugBitField
    // depends on the variables attached to flags; the masked bit itself is not a bit field.
    TBoolByteVariable flags("AppReadings:Flags");
    EXPECT_FALSE(IsDebugBitField(flags));
    TBoolByteVariable bit(kMasked, "AppReadings:Bit0", "", flags, 0x01);
    EXPECT_TRUE(IsDebugBitField(flags));
    EXPECT_FALSE(IsDebugBitField(bit));
}

TEST(ReadingsCatalogue, OptionsAndAdapterAloneChooseTheGroups) {
    struct Case {
        TReadingsBuilderOptions options;
        bool standalone;
        std::vector<std::string> groups;
    };
    // rboCustom with standalone true still yields only the OBD custom group, and
    // rboTrueTimePetrol_DI, rboDummy and rboCylSwitch together build no group at all.
    const Case cases[] = {
        {{rboObdCustom}, false, {"PanelMainOBDCustom"}},
        {{rboCustom, rboObdCustom}, true, {"PanelMainOBDCustom"}},
        {{rboTrueTimePetrol_DI, rboDummy, rboCylSwitch}, false, {}},
        {{rboSmallInjTIme}, false, {"PanelSmallInjectionTimePetrol", "PanelSmallInjectionTimeGas"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Names(ReadingsGroupCatalogue(c.options, c.standalone)), c.groups);
    // Without the paired group the small ones stand alone.
    for (const auto& g : ReadingsGroupCatalogue({rboSmallInjTIme}, false)) EXPECT_TRUE(g.SubGroupOf.empty());
    // Only the two ends of the rboCylSwitch name list are pinned.
    const auto names = ReadingsVariableNames({rboCylSwitch}, false);
    EXPECT_EQ(names.front(), "AppReadings:RealValvePin");
    EXPECT_EQ(names.back(), "AppBasic:ConfigCylindersCount");
}

TEST(ReadingsTexts, ColumnsJoinTextAndUnit) {
    // The language is fixed first so the English texts below hold; a unit is appended in square
    // brackets after a space, and a text without a unit keeps its leading space.
    SetTranslationLanguage("en");
    EXPECT_EQ(ReadingsText({"MAP", "bar"}), "MAP [bar]");
    EXPECT_EQ(ReadingsText({"Tgas", "C.deg"}), "Tgas [C.deg]");
    EXPECT_EQ(ReadingsText({" Engine"}), " Engine");
}

TEST(ReadingsDescriptionHints, EveryCellPointsAtAReadingOfItsGroup) {
    struct Case {
        size_t readings, cells;
        std::vector<size_t> expected;
    };
    // The expected indexes follow step = readings / cells rounded half to even, then i × step held
    // at the last reading: 6 readings in 4 cells give step 2 and 0, 2, 4, 6, with 6 held at 5; no
    // readings give 0 for every cell.
    const Case cases[] = {
        {4, 2, {0, 2}},
        {6, 3, {0, 2, 4}},
        {16, 1, {0}},
        {5, 2, {0, 2}},        // 2.5 rounds to even
        {6, 4, {0, 2, 4, 5}},  // 1.5 rounds up to 2: the last cell stays on the last reading
        {3, 4, {0, 1, 2, 2}},
        {0, 2, {0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<size_t> got;
        for (size_t i = 0; i < c.cells; ++i) got.push_back(DescriptionReadingIndex(i, c.readings, c.cells));
        EXPECT_EQ(got, c.expected) << c.readings << " readings, " << c.cells << " cells";
    }
}

TEST(ReadingsCylinders, RowsFollowTheCylinderCount) {
    // Zero or negative counts give no rows at all (an empty optional); otherwise the first count
    // rows are active, and 12 lights all eight.
    EXPECT_FALSE(ActiveCylinderRows(0));
    EXPECT_FALSE(ActiveCylinderRows(-3));
    EXPECT_EQ(*ActiveCylinderRows(4), (std::array<bool, 8>{true, true, true, true, false, false, false, false}));
    EXPECT_EQ(*ActiveCylinderRows(6), (std::array<bool, 8>{true, true, true, true, true, true, false, false}));
    EXPECT_EQ(*ActiveCylinderRows(12), (std::array<bool, 8>{true, true, true, true, true, true, true, true}));
}

TEST(ReadingsCylinders, ButtonsShowGasPetrolOrNothing) {
    SetTranslationLanguage("en");
    struct Case {
        bool compatible, onGas, active;
        TButtonLook look;
    };
    // A cylinder button shows Gas or Petrol only when both compatible and active, its second field
    // following gas; in every other case it reads "N: ---" with both flags false.
    const Case cases[] = {
        {true, true, true, {"3: Gas", true, true}},
        {true, true, false, {"3: ---", false, false}},
        {true, false, true, {"3: Petrol", false, true}},
        {true, false, false, {"3: ---", false, false}},
        {false, true, true, {"3: ---", false, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(CylinderButtonLook(3, c.compatible, c.onGas, c.active), c.look);
    // The valve button's second field is true for state 1; without compatibility it reads "Valve
    // testing: ---" with both flags false.
    EXPECT_EQ(ValveButtonLook(true, 0), (TButtonLook{"Valve CLOSED", false, true}));
    EXPECT_EQ(ValveButtonLook(true, 1), (TButtonLook{"Valve OPEN", true, true}));
    EXPECT_EQ(ValveButtonLook(false, 1), (TButtonLook{"Valve testing: ---", false, false}));
}

TEST(ReadingsCylinders, CorrectionLabelShowsOnlyARealCorrection) {
    // A false second argument gives the default look, even with a value; with it true the label is
    // visible as name, value and a percent sign.
    EXPECT_EQ(CorrectionLabelLook("G2", false, "0"), TCorrectionLook{});
    EXPECT_EQ(CorrectionLabelLook("G2", true, "5"), (TCorrectionLook{true, "G2: 5%"}));
}

TEST(ReadingsVisibility, GroupsFollowTheHardware) {
    // Turns a list of flags into the names of the visible groups, in the order
    // ReadingsGroupVisibility gives them.
    auto visible = [](std::initializer_list<TUIActiveFlag> on) {
        TUIActiveFlags flags{};
        for (TUIActiveFlag f : on) flags[f] = true;
        std::vector<std::string> shown;
        for (const TGroupVisibility& v : ReadingsGroupVisibility(flags))
            if (v.Visible) shown.push_back(v.Group);
        return shown;
    };
    // The UEGO flags without uiTabOBD show no group, and uiDebugUI alone shows none either.
    EXPECT_TRUE(visible({uiOBDUegoCurrent, uiOBDUegoVoltage}).empty());
    EXPECT_EQ(visible({uiPnlAIOPlus}), std::vector<std::string>{"PanelMainAIOInput"});
    // uiPnlAIOPro shows the output group as well, while uiPnlAIOPlus shows only the input group.
    EXPECT_EQ(visible({uiPnlAIOPro}), (std::vector<std::string>{"PanelMainAIOInput", "PanelMainAIOOutput"}));
    EXPECT_EQ(visible({uiTabOBD, uiOBDUegoCurrent}),
              (std::vector<std::string>{"PanelMainOBDFuelTrim", "PanelMainOBDCustom", "PanelMainOBDLambdaUEGOCurrent"}));
    EXPECT_EQ(visible({uiTabOBD, uiOBDUegoVoltage}).back(), "PanelMainOBDLambdaUEGOVoltage");
    EXPECT_TRUE(visible({uiDebugUI}).empty());
    // Standalone keeps the OBD fuel trim group but hides the custom readings group exactly once.
    const auto hidden = StandaloneHiddenGroups();
    EXPECT_EQ(std::count(hidden.begin(), hidden.end(), std::string("PanelMainOBDFuelTrim")), 0);
    EXPECT_EQ(std::count(hidden.begin(), hidden.end(), std::string("PanelMainReadingsCustom")), 1);
}

TEST(ReadingsColors, ValueColourAndSlotSchemas) {
    TIntVariable plain("AppReadings:A");
    // A plain variable has no colour; one with a value-to-colour handler gets the handler's colour
    // through ReadReading.
    EXPECT_FALSE(ReadingColor(plain));
    TIntVariable colored("AppReadings:B");
    colored.SetOnValueToColor([](TVariable&, TColor& c) { c = 0x0000FF; });
    EXPECT_EQ(ReadReading(colored).Color, TReadingsColor{0x0000FF});
    // Each category maps to its own schema, told apart here by the header colour.
    EXPECT_EQ(ReadingsSchema(SchemaForCategory("In/Out")).HeaderPanelColor, Rgb(0xA4B689));
    EXPECT_EQ(ReadingsSchema(SchemaForCategory("OBD")).HeaderPanelColor, Rgb(0xFF9E3E));
    EXPECT_EQ(ReadingsSchema(SchemaForCategory("Readings (gas)")).HeaderPanelColor, Rgb(0xA6A6A6));
    EXPECT_EQ(ExpandGlyph(true, false), 2);
    EXPECT_EQ(ExpandGlyph(false, true), 1);
}

// A bar prints its time with two decimals and fills its share of the maximum: times that print and
// fill alike look alike (the bar is not repainted for them).
TEST(ReadingsColors, InjectionBarsShowTheirTimeAndShare) {
    struct Case {
        double value;
        int width;
        TInjectionBarLook look;
    };
    // The fills match value / 50 × width, rounded to the nearest pixel and held between 0 and the
    // width: 3.146 gives 6.29, so 6; 25 in 61 pixels gives 30.5, so 31; 75 overflows to 100, while
    // negatives, NaN and infinity fill nothing.
    const Case cases[] = {
        {3.141, 100, {"3.14", 6}},  {3.144, 100, {"3.14", 6}}, {3.146, 100, {"3.15", 6}},
        {0, 100, {"0.00", 0}},      {-1.5, 100, {"-1.50", 0}}, {75, 100, {"75.00", 100}},
        {25, 61, {"25.00", 31}},    {12.5, 0, {"12.50", 0}},   {std::nan(""), 100, {"nan", 0}},
        {HUGE_VAL, 100, {"inf", 0}}, {1234567.891, 100, {"1234567.89", 100}},
    };
    // The maximum is 50 in every case.
    for (const Case& c : cases) EXPECT_EQ(InjectionBarLook(c.value, 50, c.width), c.look) << c.value;
    // Its share moves the fill only by whole pixels.
    EXPECT_EQ(InjectionBarLook(3.141, 50, 100), InjectionBarLook(3.144, 50, 100));
    // 3.5 fills 7 pixels and prints differently, so its look differs from the 3.141 one.
    EXPECT_NE(InjectionBarLook(3.141, 50, 100), InjectionBarLook(3.5, 50, 100));
}

} // namespace
} // namespace tesk
