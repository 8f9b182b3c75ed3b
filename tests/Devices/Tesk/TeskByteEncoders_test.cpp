// Settings the controller keeps in one byte: a value beyond the byte is sent as the nearest value
// the byte holds, never wrapped, and the user sees what the controller stored.
#include <gtest/gtest.h>

#include <functional>

#include "Simulator/SimTesk.h"
#include "Tesk/TeskConfigBlock.h"
#include "Tesk/TeskCorrections.h"
#include "Tesk/TeskModule.h"
#include "TeskMemoryRig.h"

using namespace tesk;

namespace {

uint16_t ConfigOffset(const char* name) { return FindTeskField(TeskConfigLayout(), name)->offset; }

} // namespace

TEST(TeskByteEncoders, ValuesBeyondTheByteAreClampedAndShownAsStored) {
    using M = TModuleTesk;
    struct Case {
        char release;
        const char* variable;
        double value;
        std::function<bool(M&)> write;
        uint8_t readCode;
        int block;
        size_t at; // byte of the stored block
        uint8_t stored;
        double shown;
    };
    const auto ranges = [](M& m) { return m.WriteMapCorrsRanges(); };
    const auto config = [](M& m) { return m.WriteConfiguration(TeskConfigurationSections()); };
    const std::vector<Case> cases = {
        // Corrections-map axis points: petrol time at 0.1 ms ("K") and 0.5 ms ("F"), engine speed at 100 r/min.
        {'K', "ConfigMapCorrsBank1LocalRangeX_11", 25.4, ranges, cmdTeskReadMapCorrsRanges, 0, 12, 254, 25.4},
        {'K', "ConfigMapCorrsBank1LocalRangeX_11", 25.5, ranges, cmdTeskReadMapCorrsRanges, 0, 12, 255, 25.5},
        {'K', "ConfigMapCorrsBank1LocalRangeX_11", 26.0, ranges, cmdTeskReadMapCorrsRanges, 0, 12, 255, 25.5},
        {'F', "ConfigMapCorrsBank1LocalRangeX_11", 130.0, ranges, cmdTeskReadMapCorrsRanges, 0, 12, 255, 127.5},
        {'K', "ConfigMapCorrsBank1LocalRangeY_11", 30000, ranges, cmdTeskReadMapCorrsRanges, 0, 24, 255, 25500},
        {'K', "ConfigMapCorrsBank1LocalRangeY_0", -300, ranges, cmdTeskReadMapCorrsRanges, 0, 13, 0, 0},
        // Signed one-byte cells of the corrections maps, adaptation and OBD adaptation tables.
        {'K', "ConfigMapCorrsBank1MapCorrValue_0_0", 200, [](M& m) { return m.WriteMapCorrsValuesB1Block(CORRS_MAP_BLOCK_0); },
         cmdTeskReadMapCorrsValuesB1Block, 0, 0, 0x7F, 127},
        {'K', "ConfigMapCorrsBank2MapCorrValue_11_11", -200,
         [](M& m) { return m.WriteMapCorrsValuesB2Block(CORRS_MAP_BLOCK_1); }, cmdTeskReadMapCorrsValuesB2Block, 1, 71, 0x80, -128},
        {'K', "AdaptCorrsB1_44", 300, [](M& m) { return m.WriteAdaptCorrsB1(); }, cmdTeskReadAdaptCorrsB1, 0, 24, 0x7F, 127},
        {'K', "OBDAdaptTableB2_40", -129, [](M& m) { return m.WriteOBDAdaptTableB2(); }, cmdTeskReadOBDAdaptTableB2, 0, 20,
         0x80, -128},
        {'K', "OBDAdaptTableB2_40", -128, [](M& m) { return m.WriteOBDAdaptTableB2(); }, cmdTeskReadOBDAdaptTableB2, 0, 20,
         0x80, -128},
        // Configuration fields carried in one byte of a two-byte value.
        {'K', "ConfigInjectionSystemCorr", 200, config, cmdTeskReadConfiguration, 0, ConfigOffset("ConfigInjectionSystemCorr"),
         0x7F, 127},
        {'K', "ConfigInjectorCorrection8", -130, config, cmdTeskReadConfiguration, 0,
         ConfigOffset("ConfigInjectorCorrection8"), 0x80, -128},
        {'K', "ConfigInjectorCorrection8", 127, config, cmdTeskReadConfiguration, 0,
         ConfigOffset("ConfigInjectorCorrection8"), 0x7F, 127},
        {'K', "ConfigNozzleSize", 2.6, config, cmdTeskReadConfiguration, 0, ConfigOffset("ConfigNozzleSize"), 255, 2.55},
        {'K', "ConfigNozzleSize", -0.5, config, cmdTeskReadConfiguration, 0, ConfigOffset("ConfigNozzleSize"), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.release << " " << c.variable << " = " << c.value);
        TeskMemoryRig rig;
        rig.Sim().engine.running = false;
        ASSERT_TRUE(rig.Connect(c.release));
        ASSERT_TRUE(rig.module->ReadMapCorrsRanges()); // the release's axis steps
        rig.UI(c.variable).SetDoubleValue(c.value);
        ASSERT_TRUE(c.write(*rig.module));
        const TeskMemoryRig::Bytes stored = rig.Sim().Block(c.readCode, c.block);
        ASSERT_GT(stored.size(), c.at);
        EXPECT_EQ(int(stored[c.at]), int(c.stored));
        EXPECT_NEAR(rig.UI(c.variable).DoubleValue(), c.shown, 1e-9);
        EXPECT_TRUE(rig.Errors().empty());
    }
}

// The raw value of an axis point for the steps of every axis: rounded, then held to the byte.
TEST(TeskByteEncoders, AxisRawValueStaysInsideTheByte) {
    TDevStateTesk list(nullptr);
    const TMapCorrs map = ConfigMapCorrsBank1(list);
    struct Case {
        double step;
        double value;
        int raw;
    };
    const Case cases[] = {
        {0.1, 26.0, 255}, {0.1, 25.5, 255}, {0.1, 25.45, 254}, {0.5, 127.5, 255}, {0.5, 128.0, 255},
        {0.01, 2.56, 255}, {0.02, 5.1, 255},  {0.02, 5.08, 254}, {100, 25500, 255}, {100, 2900, 29},
        {100, 1e12, 255},  {0.1, -0.1, 0},    {0.1, -1e12, 0},   {0.1, 0.25, 2},    {0, 7, 0},
    };
    for (const Case& c : cases) {
        map.RangeXStep().SetDoubleValue(c.step);
        map.RangeYStep().SetDoubleValue(c.step);
        EXPECT_EQ(map.RangeXRawValue(c.value), c.raw) << c.step << " " << c.value;
        EXPECT_EQ(map.RangeYRawValue(c.value), c.raw) << c.step << " " << c.value;
    }
}
