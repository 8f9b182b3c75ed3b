/*
 * Tests the plot-axis helpers one stage at a time. ResolveAxisRange turns an axis spec and the
 * data's extremes into a range. AxisTicks and NiceStep place tick values on that range, and
 * TScaleMap converts between values and pixels in either direction. PlotAreaFor takes margins and
 * label room off a widget's size. Every expectation compares exact literal results, so a change to
 * rounding or to a degenerate-case rule fails at once.
 */
#include "Widgets/core/PlotAxis.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace tesk {
namespace {

// kInf as dataMin with -kInf as dataMax stands for "no data": the minimum lies above the maximum.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each row pairs a spec with the data extremes and the expected range. The failure message prints
// the spec's bounds so the failing row can be found.
TEST(PlotAxis, RangesFixedAutomaticAndDegenerate) {
    struct Case {
        TAxisSpec spec;
        double dataMin, dataMax;
        double min, max;
    };
    // Worked widenings: a single value 20 widens by 5 % of 20, so 1 on each side, giving 19..21. A
    // 0..0 range has no size to take a percentage of and becomes -0.5..0.5. A NaN bound falls back
    // to 0..1.
    const Case cases[] = {
        {{false, 0, 30, 2}, -5, 99, 0, 30},       // fixed ignores the data
        {{true, 0, 1, 0}, -2, 7, -2, 7},          // automatic follows it
        {{true, 3, 4, 0}, kInf, -kInf, 3, 4},     // no data: the fixed bounds stay
        {{false, 0, 0, 0}, 0, 0, -0.5, 0.5},      // a "Disabled" input: 0..0 widened
        {{true, 0, 1, 0}, 20, 20, 19, 21},        // one value: widened by 5 %
        {{false, kNaN, 5, 0}, 0, 0, 0, 1},        // nonsense bounds
        {{false, 5, 1, 0}, 0, 0, 5, 1},           // reversed stays reversed
        {{true, 0, 1, 0, true}, 0.5, 14, 0, 14},  // automatic maximum over a fixed minimum
        {{true, 0, 1, 0, true}, -3, -1, 0, 1},    // nothing above the minimum: min..max stay
    };
    for (const Case& c : cases) {
        const TAxisRange range = ResolveAxisRange(c.spec, c.dataMin, c.dataMax);
        EXPECT_DOUBLE_EQ(range.min, c.min) << c.spec.min << ".." << c.spec.max;
        EXPECT_DOUBLE_EQ(range.max, c.max) << c.spec.min << ".." << c.spec.max;
    }
}

// Step 2 over 0..30 gives 0, 2, …, 30, which is 16 values ending exactly on 30. A step of 0 lets
// the helper choose one for the requested count. Ticks stay inside the range, so -3..12 with step
// 5 yields 0, 5 and 10, and neither -5 nor 15.
TEST(PlotAxis, TicksUseNiceOrGivenSteps) {
    using Ticks = std::vector<double>;
    EXPECT_EQ(AxisTicks({0, 30}, 2, 10).size(), 16u);
    EXPECT_EQ(AxisTicks({0, 30}, 2, 10).back(), 30);
    EXPECT_EQ(AxisTicks({0, 1}, 0, 5), (Ticks{0, 0.2, 0.4, 0.6000000000000001, 0.8, 1}));
    EXPECT_EQ(AxisTicks({-3, 12}, 0, 4), (Ticks{0, 5, 10})); // step 5 for a span of 15 in 4
    EXPECT_EQ(AxisTicks({12, -3}, 5, 4), (Ticks{0, 5, 10})); // reversed range, same ticks
    EXPECT_EQ(AxisTicks({-0.2, 0.2}, 0.1, 10).at(2), 0);      // no "-0"
    // A step of 1e-9 over 1e9 would ask for 1e18 ticks; the result stops at 1000.
    EXPECT_EQ(AxisTicks({0, 1e9}, 1e-9, 10).size(), 1000u);   // bounded
    EXPECT_TRUE(AxisTicks({kNaN, 1}, 1, 10).empty());
    // NiceStep(span, count): a zero span gives 1, 7000/10 = 700 gives 1000, and 0.03/3 gives 0.01.
    EXPECT_DOUBLE_EQ(NiceStep(0, 10), 1);
    EXPECT_DOUBLE_EQ(NiceStep(7000, 10), 1000);
    EXPECT_DOUBLE_EQ(NiceStep(0.03, 3), 0.01);
}

// Each map runs from value V1 at pixel P1 to value V2 at pixel P2. The ends must map exactly, and
// values outside the range must survive a round trip. Worked: ToPixel(2.5) on 0..5 over 400..6 is
// 400 + (6 − 400) × 0.5 = 203.
TEST(PlotAxis, ScaleMapRoundTripsInEitherDirection) {
    const TScaleMap maps[] = {
        {0, 30, 8, 608},    // time axis left to right
        {0, 5, 400, 6},     // value axis: minimum at the bottom
        {10, -10, 0, 100},  // reversed values
    };
    for (const TScaleMap& map : maps) {
        EXPECT_DOUBLE_EQ(map.ToPixel(map.V1()), map.P1());
        EXPECT_DOUBLE_EQ(map.ToPixel(map.V2()), map.P2());
        for (double v : {-3.5, 0.0, 1.25, 17.0}) EXPECT_NEAR(map.ToValue(map.ToPixel(v)), v, 1e-9);
    }
    EXPECT_DOUBLE_EQ(TScaleMap(0, 5, 400, 6).ToPixel(2.5), 203);
}

// A zero value span maps every value to the pixel midpoint, (10 + 110) / 2 = 60. A zero pixel span
// maps back to the value midpoint 5. ToPixelClamped on 0..1 over 0..100 stops at -400 and 500,
// four widths past either end, and turns NaN into 0.
TEST(PlotAxis, DegenerateMapsAndWildValuesStayFinite) {
    const TScaleMap flat(0, 0, 10, 110);
    EXPECT_DOUBLE_EQ(flat.ToPixel(0), 60);
    EXPECT_DOUBLE_EQ(flat.ToPixel(1e300), 60);
    const TScaleMap noPixels(0, 10, 50, 50);
    EXPECT_DOUBLE_EQ(noPixels.ToValue(50), 5);
    const TScaleMap map(0, 1, 0, 100);
    EXPECT_DOUBLE_EQ(map.ToPixelClamped(1e300), 500);
    EXPECT_DOUBLE_EQ(map.ToPixelClamped(-kInf), -400);
    EXPECT_DOUBLE_EQ(map.ToPixelClamped(kNaN), 0);
    EXPECT_DOUBLE_EQ(map.ToPixelClamped(0.5), 50);
}

// Worked: left = 8 + 30 = 38, and width = 640 − 8 − 10 − 30 = 592. Height = 300 − 6 − 20 = 274. A
// 10 × 10 widget cannot hold the margins, and its area is 0 × 0 instead of negative.
TEST(PlotAxis, AreaLeavesMarginsAndLabelRoom) {
    const TPlotArea area = PlotAreaFor(640, 300, {8, 10, 6, 0}, 30, 0, 20);
    EXPECT_EQ(area.left, 38);
    EXPECT_EQ(area.top, 6);
    EXPECT_EQ(area.width, 592);
    EXPECT_EQ(area.height, 274);
    const TPlotArea tiny = PlotAreaFor(10, 10, {8, 10, 6, 0}, 30, 30, 20);
    EXPECT_EQ(tiny.width, 0);
    EXPECT_EQ(tiny.height, 0);
}

} // namespace
} // namespace tesk
