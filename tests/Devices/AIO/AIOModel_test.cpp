// The analog in/out extension's data model: the two lists and their pairing, defaults, the raw
// conversions, the readings' texts and colours, the model points' ordering rule and the
// indexed access.
#include <gtest/gtest.h>

#include <stdexcept>

#include "AIO/AIODevState.h"
#include "AIO/AIOUIState.h"

using namespace tesk;

namespace {

// `dev` is declared first, so it already exists when `ui` is built from it.
struct Lists {
    TDevStateAIO dev{nullptr};
    TUIStateAIO ui{nullptr, dev};
};

void SetRaw(TVariable& v, std::initializer_list<uint8_t> bytes) { v.SetRawData(std::vector<uint8_t>(bytes), true); }

} // namespace

// The UI list is the device list, in the same order, plus seven local variables (181 − 174). The
// loop checks that the first 174 share names and raw images.
TEST(AIOModel, ListsHoldEveryVariableInOrderAndTwinsPair) {
    Lists l;
    ASSERT_EQ(l.dev.VariableCount(), 174);
    ASSERT_EQ(l.ui.VariableCount(), 181);
    for (int i = 0; i < l.dev.VariableCount(); ++i) {
        ASSERT_EQ(l.ui.GetVariable(i)->Name(), l.dev.GetVariable(i)->Name()) << i;
        ASSERT_EQ(l.ui.GetVariable(i)->RawData(), l.dev.GetVariable(i)->RawData()) << i;
    }
    // Positions the table fixes, including where each section starts.
    const std::pair<int, const char*> at[] = {
        {0, "AIOConfigs1"}, {11, "Out12vParam4"}, {12, "AnalogInput1ATD"}, {16, "RealAnalogInput1"},
        {27, "AIOhelper1"}, {28, "Lam1EmulationType"}, {29, "Lam1EmuModelPoints_0_X"}, {34, "Lam1EmuModelPoints_2_Y"},
        {35, "Lam2EmulationType"}, {42, "Lam1EmuRectMin"}, {48, "Lam1EmuRectRpmRange_0"},
        {60, "Lam1EmuRectThreshold_0_0"}, {107, "Lam1EmuRectThreshold_3_11"}, {108, "Lam2EmuRectMin"},
        {173, "Lam2EmuRectThreshold_3_11"}, {174, "LocalPanelLambdaInputActive"}, {180, "LocalLam2RectangularSelThreshold"}};
    for (const auto& [index, name] : at) EXPECT_EQ(l.ui.GetVariable(index)->Name(), name) << index;
    EXPECT_EQ(l.dev.Var("Lam1EmuModelPoints_1_X").Section(), "AIOLam1Emulation");
    EXPECT_EQ(l.dev.Var("Lam2EmuRectMapRange_3").Section(), "AIOLam2EmuRect");
    EXPECT_TRUE(l.ui.Var("LocalLam1RectangularSelThreshold").LocalVariable());
    EXPECT_EQ(l.ui.Var("LocalPanelLambdaInputActive").VarDesc(), "LAM*");
}

TEST(AIOModel, DefaultsAndMinimumReleases) {
    TDevStateAIO d(nullptr);
    const std::pair<const char*, const char*> texts[] = {
        {"AnalogInputType4", "1"},     {"Out12vType", "1"},        {"PanelLambdaInput", "1"},
        {"Out12vParam1", "50"},        {"Lam2EmulationType", "0"}, {"Lam1EmuModelPoints_2_Y", "0.0"},
        {"Lam1EmuRectMin", "0.1"},     {"Lam1EmuRectMax", "0.8"},  {"Lam2EmuRectMapRange_0", "0.3"},
        {"Lam2EmuRectMapRange_3", "1.0"}, {"Lam1EmuRectRpmRange_0", "500"}, {"Lam1EmuRectRpmRange_11", "6000"},
        {"Lam2EmuRectThreshold_2_7", "0.5"}, {"RealAnalogInput1", "-----"}};
    for (const auto& [name, text] : texts) EXPECT_EQ(d.Var(name).Formatted(), text) << name;
    // The defaults' raw images are what a fresh configuration sends.
    EXPECT_EQ(d.Var("Lam1EmuRectMin").RawData(), TBytes{5});
    EXPECT_EQ(d.Var("Lam1EmuRectRpmRange_11").RawData(), TBytes{60});
    EXPECT_EQ(d.Var("Lam2EmuRectMapRange_2").RawData(), TBytes{80});
    EXPECT_EQ(d.Var("Out12vParam1").VarUnit(), "C.deg");
    // Only the two rectangle-map sections require release "F". Exactly the AIOReadings section is
    // read-only.
    for (const TVariable* v : d.Variables()) {
        const bool rect = v->Section() == "AIOLam1EmuRect" || v->Section() == "AIOLam2EmuRect";
        EXPECT_EQ(v->MinimumVersion(), rect ? "F" : "A") << v->Name();
        EXPECT_EQ(v->ReadOnly(), v->Section() == "AIOReadings") << v->Name();
    }
}

TEST(AIOModel, RawConversionsBothWays) {
    TDevStateAIO d(nullptr);
    struct Case {
        const char* name;
        std::vector<uint8_t> raw;
        double value;
    };
    // Readings are signed big-endian millivolts: 0x09C4 = 2500 → 2.5, 0xFFFF = −1 → −0.001. Model
    // points read in millivolts rounded to a tenth of a volt: 0x04D2 = 1234 → 1.2, 0xFE0C = −500 →
    // −0.5.
    const Case reads[] = {
        {"RealAnalogInput3", {0x09, 0xC4}, 2.5},   {"RealAnalogOutput2", {0xFF, 0xFF}, -0.001},
        {"Lam1EmuModelPoints_0_X", {0x04, 0xD2}, 1.2}, // 1234 mV to a tenth
        {"Lam1EmuModelPoints_0_Y", {0x04, 0xE2}, 1.2}, // 1250 mV: half to even
        {"Lam2EmuModelPoints_1_X", {0x05, 0x46}, 1.4}, // 1350 mV: half to even
        {"Lam2EmuModelPoints_1_Y", {0xFE, 0x0C}, -0.5},
        {"Lam1EmuRectThreshold_1_2", {25}, 0.5},   {"Lam2EmuRectRpmRange_4", {45}, 4500},
        {"Lam1EmuRectMapRange_1", {80}, 0.8},      {"Lam2EmuRectMax", {255}, 5.1}};
    for (const Case& c : reads) {
        d.Var(c.name).SetRawData(c.raw, true);
        EXPECT_DOUBLE_EQ(d.Var(c.name).DoubleValue(), c.value) << c.name;
    }
    // Written model points keep whole millivolts: 1.25 → 1250 = 0x04E2, −1.0 → −1000 = 0xFC18, and
    // 40.0 is capped at 0x7FFF. Byte fields cap at 255 (9.0 → 255) and round to their step (4480 →
    // 45, 0.52 → 26).
    const Case writes[] = {
        {"Lam1EmuModelPoints_1_X", {0x04, 0xE2}, 1.25}, {"Lam1EmuModelPoints_1_Y", {0xFC, 0x18}, -1.0},
        {"Lam1EmuModelPoints_2_X", {0x7F, 0xFF}, 40.0}, // clamped to the field
        {"Lam2EmuRectThreshold_0_0", {26}, 0.52},       {"Lam2EmuRectMin", {255}, 9.0},
        {"Lam1EmuRectRpmRange_3", {45}, 4480},          {"Lam1EmuRectMapRange_0", {30}, 0.3}};
    for (const Case& c : writes) {
        d.Var(c.name).SetDoubleValue(c.value);
        EXPECT_EQ(d.Var(c.name).RawData(), c.raw) << c.name;
    }
}

TEST(AIOModel, ReadingTextsFollowTheirInputTypes) {
    TDevStateAIO d(nullptr);
    SetRaw(d.Var("RealAnalogInput1"), {0x01, 0xF4});
    SetRaw(d.Var("RealAnalogOutput1"), {0x03, 0xE8});
    SetRaw(d.Var("RealAnalogInput4"), {0x0B, 0xB8});
    // With the default input type, input 1 and output 1 both show the placeholder whatever their
    // raw value.
    EXPECT_EQ(d.Var("RealAnalogInput1").Formatted(), "-----");
    EXPECT_EQ(d.Var("RealAnalogOutput1").Formatted(), "-----");
    d.Var("AnalogInputType1").SetIntValue(AIO_TYPE_IN1_Lambda_0_1V);
    // Refresh is needed so the readings re-evaluate their text after the type change. The type of
    // input 1 governs output 1 too: 500 mV → "0.50", 1000 mV → "1.00".
    d.Var("RealAnalogInput1").Refresh(false);
    d.Var("RealAnalogOutput1").Refresh(false);
    EXPECT_EQ(d.Var("RealAnalogInput1").Formatted(), "0.50");
    EXPECT_EQ(d.Var("RealAnalogOutput1").Formatted(), "1.00");
    // Input 4 follows its own type only.
    EXPECT_EQ(d.Var("RealAnalogInput4").Formatted(), "-----");
    d.Var("AnalogInputType4").SetIntValue(AIO_TYPE_IN1_UNKNOWN);
    d.Var("RealAnalogInput4").Refresh(false);
    EXPECT_EQ(d.Var("RealAnalogInput4").Formatted(), "-----");
}

TEST(AIOModel, InputColoursTellRichFromLeanByType) {
    struct Case {
        int type;
        uint16_t millivolts;
        TColor expected;
    };
    constexpr TColor kUnchanged = 0x123456;
    // The pairs bracket each type's switch point: type 2 between 500 and 600 mV, type 3 between
    // 2500 and 2600, type 5 between 1200 and 1300. Type 4 is the other way round (low is rich).
    // Types 1 and 6 give back the colour passed in.
    const Case cases[] = {
        {2, 600, kAIOColorRich}, {2, 500, kAIOColorLean}, {3, 2600, kAIOColorRich}, {3, 2500, kAIOColorLean},
        {4, 1000, kAIOColorRich}, {4, 3000, kAIOColorLean}, {4, 2500, kAIOColorLean}, {5, 1300, kAIOColorRich},
        {5, 1200, kAIOColorLean}, {1, 4000, kUnchanged},     {6, 4000, kUnchanged}};
    TDevStateAIO d(nullptr);
    for (const Case& c : cases) {
        d.Var("AnalogInputType3").SetIntValue(c.type);
        // The millivolts are stored high byte first.
        SetRaw(d.Var("RealAnalogInput3"), {static_cast<uint8_t>(c.millivolts >> 8), static_cast<uint8_t>(c.millivolts)});
        EXPECT_EQ(d.Var("RealAnalogInput3").GetColor(kUnchanged), c.expected) << c.type << " " << c.millivolts;
    }
    // Outputs are never coloured.
    d.Var("AnalogInputType1").SetIntValue(2);
    SetRaw(d.Var("RealAnalogOutput1"), {0x03, 0xE8});
    EXPECT_EQ(d.Var("RealAnalogOutput1").GetColor(kUnchanged), kUnchanged);
}

TEST(AIOModel, EditedModelPointsStayOrderedPerCoordinate) {
    Lists l;
    const auto& p0 = l.ui.GetLam1EmuModelPoints(0);
    const auto& p1 = l.ui.GetLam1EmuModelPoints(1);
    const auto& p2 = l.ui.GetLam1EmuModelPoints(2);
    // Points are set from the last one down. Each value is clamped between its current neighbours,
    // which start at 0, so setting p0 to 0.5 first would be pulled back to 0.
    p2.X().SetDoubleValue(1.0);
    p1.X().SetDoubleValue(0.7);
    p0.X().SetDoubleValue(0.5);
    p1.X().SetDoubleValue(0.3); // below its predecessor: raised
    EXPECT_DOUBLE_EQ(p1.X().DoubleValue(), 0.5);
    p1.X().SetDoubleValue(1.4); // above its successor: lowered
    EXPECT_DOUBLE_EQ(p1.X().DoubleValue(), 1.0);
    p0.X().SetDoubleValue(2.0); // point 0 has no predecessor, only a successor
    EXPECT_DOUBLE_EQ(p0.X().DoubleValue(), 1.0);
    // Y is ordered on its own; the other emulator is untouched.
    p0.Y().SetDoubleValue(0.4);
    // Point 1's Y is still 0, so point 0's Y cannot rise above it.
    EXPECT_DOUBLE_EQ(p0.Y().DoubleValue(), 0.0);
    l.ui.GetLam2EmuModelPoints(0).X().SetDoubleValue(3.0);
    EXPECT_DOUBLE_EQ(l.ui.GetLam2EmuModelPoints(0).X().DoubleValue(), 0.0);
    // While the module replaces a set, the rule stands aside for that emulator only.
    {
        // The scope suspends the rule for emulator 1 only, until it is destroyed. The Lam2 edit
        // inside it is still clamped, as the check after the block shows.
        TUIStateAIO::TRangeChangingScope replacing(l.ui, 1);
        EXPECT_TRUE(l.ui.Lam1EmuRangeChanging());
        EXPECT_FALSE(l.ui.Lam2EmuRangeChanging());
        p0.Y().SetDoubleValue(0.4);
        l.ui.GetLam2EmuModelPoints(0).X().SetDoubleValue(3.0);
    }
    EXPECT_FALSE(l.ui.Lam1EmuRangeChanging());
    EXPECT_DOUBLE_EQ(p0.Y().DoubleValue(), 0.4);
    EXPECT_DOUBLE_EQ(l.ui.GetLam2EmuModelPoints(0).X().DoubleValue(), 0.0);
    // The device side has no rule.
    l.dev.GetLam1EmuModelPoints(1).X().SetDoubleValue(3.0);
    // On the device side, 3.0 stays even though points 0 and 2 are at 0.
    EXPECT_DOUBLE_EQ(l.dev.GetLam1EmuModelPoints(1).X().DoubleValue(), 3.0);
}

TEST(AIOModel, IndexedAccessAndItsBounds) {
    TDevStateAIO d(nullptr);
    EXPECT_EQ(d.GetLam2EmuModelPoints(2).Y().Name(), "Lam2EmuModelPoints_2_Y");
    EXPECT_EQ(d.GetLam1EmuRectMapRange(3).Name(), "Lam1EmuRectMapRange_3");
    EXPECT_EQ(d.GetLam2EmuRectRpmRange(11).Name(), "Lam2EmuRectRpmRange_11");
    EXPECT_EQ(d.GetLam1EmuRectThresholds(2, 5).Name(), "Lam1EmuRectThreshold_2_5");
    EXPECT_EQ(d.GetLam2EmuRectThresholds(3, 11).Name(), "Lam2EmuRectThreshold_3_11");
    // Valid ranges are points 0..2, map ranges 0..3, rpm ranges 0..11 and thresholds (0..3,
    // 0..11). Negative indices throw as well.
    EXPECT_THROW(d.GetLam1EmuModelPoints(3), std::out_of_range);
    EXPECT_THROW(d.GetLam2EmuRectMapRange(-1), std::out_of_range);
    EXPECT_THROW(d.GetLam1EmuRectRpmRange(12), std::out_of_range);
    EXPECT_THROW(d.GetLam1EmuRectThresholds(4, 0), std::out_of_range);
    EXPECT_THROW(d.GetLam2EmuRectThresholds(0, 12), std::out_of_range);
}
