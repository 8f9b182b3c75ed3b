/*
 * Checks the colour scales for correction values in the string grids: an integer scale from yellow
 * towards red for positive values and green for negative ones, a Quarn scale graded between named
 * colours within given bounds, and the percent gradient underneath. Bounds and percents that are
 * zero, infinite or NaN are covered too.
 */
#include "Widgets/core/CorrectionColors.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>

namespace tesk {
namespace {

TEST(CorrectionColors, TheIntegerScaleRunsFromYellowToRedAndGreen) {
    struct Case {
        int correction;
        TColor color;
    };
    // Positive values take 2 from green per step, so 64 leaves 127 and 127 leaves 1; negative ones
    // take 2 from red per step past -1, so -64 leaves 255 - 126 = 129. 128 comes back to yellow,
    // and the lowest int reads like -128.
    const Case cases[] = {
        {0, RgbColor(255, 255, 0)},   {64, RgbColor(255, 127, 0)},  {-64, RgbColor(129, 255, 0)},
        {-1, RgbColor(255, 255, 0)},  {127, RgbColor(255, 1, 0)},   {128, RgbColor(255, 255, 0)},
        {-128, RgbColor(1, 255, 0)},  {std::numeric_limits<int>::min(), RgbColor(1, 255, 0)},
    };
    for (const Case& c : cases) EXPECT_EQ(StringGridCorrectionColor(c.correction), c.color) << c.correction;
}

TEST(CorrectionColors, TheQuarnScaleIsGreyAtZeroAndGradesToItsEnds) {
    EXPECT_EQ(StringGridCorrectionColorQuarn(0, -20, 20), kCorrectionNeutral);
    EXPECT_EQ(StringGridCorrectionColorQuarn(20, -20, 20), kCorrectionPlusTo);
    // A value past its bound keeps that end's colour, as 35 against 20 shows.
    EXPECT_EQ(StringGridCorrectionColorQuarn(35, -20, 20), kCorrectionPlusTo);
    EXPECT_EQ(StringGridCorrectionColorQuarn(10, -20, 20), RgbColor(239, 149, 149));
    EXPECT_EQ(StringGridCorrectionColorQuarn(-20, -20, 20), kCorrectionMinusTo);
    EXPECT_EQ(StringGridCorrectionColorQuarn(-10, -20, 20), RgbColor(149, 244, 149)); // 244.0
}

// A zero bound on the value's side gives the To colour; an infinite or NaN bound, or a NaN value,
// gives the From colour, and none of these throws.
TEST(CorrectionColors, ZeroOrNonNumericBoundsNeverYieldAnInvalidPercent) {
    EXPECT_EQ(StringGridCorrectionColorQuarn(5, -20, 0), kCorrectionPlusTo);
    EXPECT_EQ(StringGridCorrectionColorQuarn(-5, 0, 20), kCorrectionMinusTo);
    EXPECT_EQ(StringGridCorrectionColorQuarn(5, -20, std::numeric_limits<double>::infinity()), kCorrectionPlusFrom);
    EXPECT_EQ(StringGridCorrectionColorQuarn(std::nan(""), -20, 20), kCorrectionMinusFrom);
    EXPECT_EQ(StringGridCorrectionColorQuarn(5, -20, std::nan("")), kCorrectionPlusFrom);
}

TEST(CorrectionColors, PercentGradientsRoundHalfToEvenAndRefuseOutOfRange) {
    // Over the span 0 to 255 the byte is 0 at 0 percent and 255 at 100.
    EXPECT_EQ(GradientColorByte(255, 0, 0), 0);
    EXPECT_EQ(GradientColorByte(255, 0, 100), 255);
    EXPECT_EQ(GradientColorByte(1, 0, 50), 0);  // 0.5 to even
    EXPECT_EQ(GradientColorByte(3, 0, 50), 2);  // 1.5 to even
    // Percents above 100, below 0 or NaN throw invalid_argument; otherwise each channel is mixed
    // on its own, so half of (200, 100, 50) from black is (100, 50, 25).
    EXPECT_THROW(GradientColorPercent(0, 0, 100.5), std::invalid_argument);
    EXPECT_THROW(GradientColorPercent(0, 0, -1), std::invalid_argument);
    EXPECT_THROW(GradientColorPercent(0, 0, std::nan("")), std::invalid_argument);
    EXPECT_EQ(GradientColorPercent(RgbColor(0, 0, 0), RgbColor(200, 100, 50), 50), RgbColor(100, 50, 25));
}

} // namespace
} // namespace tesk
