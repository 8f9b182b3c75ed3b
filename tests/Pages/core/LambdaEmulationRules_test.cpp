// The lambda emulation editor's rules: input ranges (unknown types included), the linear
// model's output (equal thresholds included), the chart samples and point placement, the pump
// line and its texts, the hit test, drag rounding and the threshold grid's selection.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "Pages/core/LambdaEmulationRules.h"

namespace tesk {
namespace {

TEST(LambdaEmulationRules, inputRangeOfEveryTypeAndEmptyForUnknownOnes) {
    struct Case {
        int type;
        double min, max;
    };
    // Types 2 to 5 have ranges 0 - 1, 0 - 5, 0 - 5 and 0.8 - 1.6. Types 0, 1, 6, 7 and values
    // outside the table yield the empty range 0 - 0.
    const Case cases[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 1},  {3, 0, 5},  {4, 0, 5},
                          {5, 0.8, 1.6}, {6, 0, 0}, {7, 0, 0}, {-1, 0, 0}, {255, 0, 0}};
    for (const Case& c : cases) {
        const TAIOVoltageRange r = LamEmuInputRange(c.type);
        EXPECT_EQ(r.min, c.min) << c.type;
        EXPECT_EQ(r.max, c.max) << c.type;
    }
    // In these cases emulation is off whenever either argument is 0.
    EXPECT_FALSE(LamEmulationEnabled(0, 1));
    EXPECT_FALSE(LamEmulationEnabled(2, 0));
    EXPECT_TRUE(LamEmulationEnabled(1, 3));
}

TEST(LambdaEmulationRules, modelOutputFlatOutsideLinearBetweenAndTheUpperValueForEqualThresholds) {
    // Each point is a threshold and an output. 0.35 lies halfway between 0.2 and 0.5, giving 0.1 +
    // 0.5 * 0.6 = 0.4; 0.65 gives 0.7 + 0.5 * 0.2 = 0.8. Below 0.2 and above 0.8 the end outputs
    // hold.
    const TLamModel model{{{0.2, 0.1}, {0.5, 0.7}, {0.8, 0.9}}};
    struct Case {
        double v, out;
    };
    for (const Case& c : {Case{0.0, 0.1}, Case{0.2, 0.1}, Case{0.35, 0.4}, Case{0.5, 0.7}, Case{0.65, 0.8},
                          Case{0.8, 0.9}, Case{1.0, 0.9}})
        EXPECT_NEAR(LamModelOutput(model, c.v), c.out, 1e-12) << c.v;

    const TLamModel equal{{{0.5, 0.1}, {0.5, 0.6}, {0.5, 0.9}}};
    // With all thresholds equal, the output must stay finite below, at and above the shared
    // threshold.
    for (double v : {0.4, 0.5, 0.6}) EXPECT_TRUE(std::isfinite(LamModelOutput(equal, v))) << v;
    EXPECT_DOUBLE_EQ(LamModelOutput(equal, 0.5), 0.1); // point 1 is the first at or above 0.5
    const TLamModel upperEqual{{{0.2, 0.1}, {0.6, 0.4}, {0.6, 0.8}}};
    // When points 1 and 2 share 0.6, a value above it takes the last output 0.8, and 0.6 itself
    // takes point 1's 0.4.
    EXPECT_DOUBLE_EQ(LamModelOutput(upperEqual, 0.7), 0.8);
    EXPECT_DOUBLE_EQ(LamModelOutput(upperEqual, 0.6), 0.4);
}

TEST(LambdaEmulationRules, waveformSwingsOverTheRangeAndPlacesPointsOnTheFirstRise) {
    const TLamModel model{{{0, 0.2}, {0.5, 0.5}, {1, 0.8}}};
    const TLamWaveform w = LamWaveform(model, {0, 1});
    // The 55 samples step 10 degrees from 0 to 540. X advances one range width (1 V here) per 180
    // degrees, so 540 degrees reaches 3, and the input climbs from the range's bottom to its top
    // over the first 180 degrees.
    ASSERT_EQ(w.In.size(), 55u);
    ASSERT_EQ(w.Out.size(), 55u);
    EXPECT_NEAR(w.In[0].X, 0, 1e-12);
    EXPECT_NEAR(w.In[0].Y, 0, 1e-12);
    EXPECT_NEAR(w.In[18].Y, 1, 1e-12);                    // 180 degrees: the top
    EXPECT_NEAR(w.In[54].X, 3, 1e-12);                    // 540 degrees: one and a half periods of 2 V
    EXPECT_NEAR(w.Out[18].Y, 0.8, 1e-12);
    ASSERT_EQ(w.Points.size(), 3u);
    // On that first rise X equals the input voltage, so each point sits at its threshold and point
    // 1 keeps its output 0.5 as Y.
    EXPECT_NEAR(w.Points[0].X, 0, 1e-12);
    EXPECT_NEAR(w.Points[1].X, 0.5, 1e-12);
    EXPECT_NEAR(w.Points[2].X, 1, 1e-12);
    EXPECT_EQ(w.Points[1].Y, 0.5);

    // Disabled: a flat input from 0 to 15 and every point at its left end.
    const TLamWaveform flat = LamWaveform({{{0, 0}, {0, 0}, {0, 0}}}, LamEmuInputRange(1));
    // Type 1's empty range gives a flat input whose X still runs to 15, with all three points at X
    // 0.
    EXPECT_NEAR(flat.In.back().X, 15, 1e-9);
    for (const TChartPoint& p : flat.In) EXPECT_EQ(p.Y, 0);
    for (const TChartPoint& p : flat.Points) EXPECT_EQ(p.X, 0);
    // A threshold outside the range is drawn at the range's end.
    const TLamWaveform outside = LamWaveform({{{0.5, 0}, {1.0, 0}, {2.0, 0}}}, {0.8, 1.6});
    // Thresholds 0.5 and 2.0 are clamped to the range's ends, 0.8 and 1.6.
    EXPECT_NEAR(outside.Points[0].X, 0.8, 1e-12);
    EXPECT_NEAR(outside.Points[2].X, 1.6, 1e-12); // the top, half a period of 1.6 V on
}

TEST(LambdaEmulationRules, characteristicRunsFlatBeyondThePointsAndShowsPercentages) {
    const TLamModel model{{{0, 0.3}, {0.5, 0.55}, {1, 0.9}}};
    const TLamCharacteristic c = LamCharacteristic(model, {0, 1});
    EXPECT_FALSE(c.AutoAxes);
    // Two extra points run the curve flat 1000 beyond each end of the range (-1000 and 1 + 1000).
    // The base is a diagonal from (0, 0) to (5, 5).
    ASSERT_EQ(c.Points.size(), 5u);
    EXPECT_EQ(c.Points.front(), (TChartPoint{-1000, 0.3}));
    EXPECT_EQ(c.Points.back(), (TChartPoint{1001, 0.9}));
    EXPECT_EQ(c.Base, (std::vector<TChartPoint>{{0, 0}, {5, 5}}));
    // Each percentage matches (output - threshold) / threshold: (0.55 - 0.5) / 0.5 is 10% and (0.9
    // - 1) / 1 is -10%. The zero threshold shows 0%.
    EXPECT_EQ(c.Percent, (std::array<std::string, 3>{"0%", "10%", "-10%"}));

    const TLamCharacteristic empty = LamCharacteristic(model, LamEmuInputRange(1));
    // The empty range leaves the axes automatic and adds no end points.
    EXPECT_TRUE(empty.AutoAxes);
    EXPECT_EQ(empty.Points.size(), 3u);
    EXPECT_EQ(LamPointPercent({8, 9}), "12%");  // 12.5 % goes to the even 12
    EXPECT_EQ(LamPointPercent({8, 11}), "38%"); // 37.5 % to 38
}

TEST(LambdaEmulationRules, pumpLineCoefficientsAndTexts) {
    const TPumpLine line = PumpLine({1, 2}, {3, 5}, {0, 5});
    // Through (1, 2) and (3, 5) the slope is (5 - 2) / (3 - 1) = 1.5 and the offset is 2 - 1.5 * 1
    // = 0.5. The line runs flat from 1000 before the range start to 1000 past its end (5 + 1000).
    EXPECT_TRUE(line.Defined);
    EXPECT_DOUBLE_EQ(line.A, 1.5);
    EXPECT_DOUBLE_EQ(line.B, 0.5);
    EXPECT_EQ(line.AText, "1.50");
    EXPECT_EQ(line.BText, "0.50");
    EXPECT_EQ(line.Points.front(), (TChartPoint{-1000, 2}));
    EXPECT_EQ(line.Points.back(), (TChartPoint{1005, 5}));

    const TPumpLine equal = PumpLine({2, 1}, {2, 4}, {0, 5});
    // Equal X values give no slope, so the line is undefined and both texts read "Nan".
    EXPECT_FALSE(equal.Defined);
    EXPECT_EQ(equal.AText, "Nan");
    EXPECT_EQ(equal.BText, "Nan");
    EXPECT_TRUE(PumpLine({1, 1}, {2, 2}, {0, 0}).AutoAxes);

    struct Case {
        double value;
        const char* text;
    };
    // The texts match two significant digits printed with two decimals and comma grouping: 1234.5
    // becomes 1,200.00, 99.6 becomes 100.00 and 0.0123 shows as 0.01.
    for (const Case& c : {Case{0, "0.00"}, Case{1234.5, "1,200.00"}, Case{-12345, "-12,000.00"}, Case{-0.456, "-0.46"},
                          Case{0.0123, "0.01"}, Case{987654321, "990,000,000.00"}, Case{99.6, "100.00"}})
        EXPECT_EQ(PumpCoefficientText(c.value), c.text) << c.value;
}

TEST(LambdaEmulationRules, hitTestTakesTheLastPointFirstWithinATolerance) {
    const TLamModel model{{{0.5, 0.5}, {0.5, 0.5}, {1.0, 0.8}}};
    // Points 0 and 1 coincide, and the answer is 1, the later one. (0.9, 0.9) is 0.1 from point 2
    // on both axes and hits, whereas 0.16 off in X or 0.2 off in Y misses.
    EXPECT_EQ(LamHitTest(model, 0.5, 0.5), 1); // 2 and 1 overlap: the later one
    EXPECT_EQ(LamHitTest(model, 0.9, 0.9), 2);
    EXPECT_EQ(LamHitTest(model, 0.66, 0.5), -1);
    EXPECT_EQ(LamHitTest(model, 0.5, 0.3), -1);
    EXPECT_EQ(LamHitTest({{{0.2, 0.2}, {0.6, 0.6}, {1, 1}}}, 0.25, 0.1), 0);
}

TEST(LambdaEmulationRules, dragRoundsToTenthsAndStopsAtTheRange) {
    struct Case {
        double mouse;
        TAIOVoltageRange range;
        double value;
    };
    const Case cases[] = {{0.44, {0, 1}, 0.4}, {0.25, {0, 5}, 0.2}, {0.75, {0, 5}, 0.8}, {5.3, {0, 5}, 5},
                          {-0.2, {0, 5}, 0},   {0.7, {0.8, 1.6}, 0.8}, {1.66, {0.8, 1.6}, 1.6}, {3, {0, 0}, 0}};
    // Values round to tenths with halves going to even (0.25 to 0.2, 0.75 to 0.8) and stay within
    // the range: 1.66 ends at 1.6 and 0.7 at 0.8. An empty range gives 0.
    for (const Case& c : cases) EXPECT_NEAR(LamDragValue(c.mouse, c.range), c.value, 1e-12) << c.mouse;
}

TEST(LambdaEmulationRules, gridSelectionStaysOnTheGrid) {
    // The first coordinate clamps to 0 - 3 and the second to 0 - 11.
    EXPECT_EQ(ClampGridCell(7, 20), (TGridCell{3, 11}));
    EXPECT_EQ(ClampGridCell(-1, -5), (TGridCell{0, 0}));
    EXPECT_EQ(ClampGridCell(2, 6), (TGridCell{2, 6}));
    // Selections list their cells row by row and are cut to the grid: rows 2 - 5 and columns 10 -
    // 14 keep only rows 2 - 3 and columns 10 - 11. A selection starting past row 3 is empty.
    EXPECT_EQ(GridSelectionCells(1, 2, 2, 3), (std::vector<TGridCell>{{1, 2}, {1, 3}, {2, 2}, {2, 3}}));
    EXPECT_EQ(GridSelectionCells(2, 10, 5, 14), (std::vector<TGridCell>{{2, 10}, {2, 11}, {3, 10}, {3, 11}}));
    EXPECT_EQ(GridSelectionCells(3, 3, 3, 3), (std::vector<TGridCell>{{3, 3}}));
    EXPECT_TRUE(GridSelectionCells(4, 0, 6, 2).empty());
    EXPECT_EQ(MapRangeText(1.5), "1.5");
    EXPECT_EQ(RpmRangeText(2500), "2500");
}

} // namespace
} // namespace tesk
