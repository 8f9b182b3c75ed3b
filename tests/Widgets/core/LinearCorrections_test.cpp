/*
 * Checks the linear correction curves' grid: column headers per curve, taken from the curve's own
 * breakpoints or spread evenly between a minimum and maximum, typed values parsed and clamped to
 * each curve's limit, and the preset and standard axis tables. Column counts from settings are
 * kept within kCorrectionPoints.
 */
#include "Widgets/core/LinearCorrections.h"

#include <gtest/gtest.h>

namespace tesk {
namespace {

using Texts = std::vector<std::string>;

// kCorrectionPoints evenly spaced breakpoints: first, first + step, and so on.
std::vector<double> Ranges(double first, double step) {
    std::vector<double> ranges;
    for (int i = 0; i < kCorrectionPoints; ++i) ranges.push_back(first + i * step);
    return ranges;
}

TEST(LinearCorrections, TgasAndTredHeadersByRelease) {
    const auto ranges = Ranges(-30, 5);
    // With false, Tgas gets 20 columns, the 19 breakpoints -30 to 60 and a closing ">"; Tred with
    // true has no ">" and keeps 19.
    const TCorrectionHeader j = TgasTredHeader(TCorrectionCurve::Tgas, false, ranges);
    EXPECT_EQ(j.columns, 20);
    ASSERT_EQ(j.texts.size(), 20u);
    EXPECT_EQ(j.texts[0], "-30");
    EXPECT_EQ(j.texts[18], "60");
    EXPECT_EQ(j.texts[19], ">");
    const TCorrectionHeader k = TgasTredHeader(TCorrectionCurve::Tred, true, ranges);
    EXPECT_EQ(k.columns, 19);
    EXPECT_EQ(k.texts.size(), 19u);
    EXPECT_EQ(k.texts[18], "60");
    // The second breakpoint 0.5 + 0.25 = 0.75 prints as 0.8.
    const TCorrectionHeader psys = PsysHeader(Ranges(0.5, 0.25));
    EXPECT_EQ(psys.columns, 19);
    EXPECT_EQ(psys.texts[1], "0.8"); // one decimal, half to even
    EXPECT_EQ(psys.texts.size(), 19u);
}

TEST(LinearCorrections, PcolHeadersSpreadOffLineWithAnEmptyCurve) {
    const std::vector<double> empty(kCorrectionPoints, 0.0);
    // Ten columns spread from 0.2 to 1.1 in steps of (1.1 - 0.2) / 9 = 0.1.
    EXPECT_EQ(PcolHeader(10, false, true, false, empty, 0.2, 1.1).texts,
              (Texts{"0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0", "1.1"}));
    // With turbo, 19 values from 0.2 to 2.0 in 0.1 steps, then ">" as the 20th.
    const TCorrectionHeader turbo = PcolHeader(20, true, true, false, empty, 0.2, 2.0);
    ASSERT_EQ(turbo.texts.size(), 20u);
    EXPECT_EQ(turbo.texts[0], "0.2");
    EXPECT_EQ(turbo.texts[9], "1.1");
    EXPECT_EQ(turbo.texts[18], "2.0");
    EXPECT_EQ(turbo.texts[19], ">");
    // Turbo from "K" on, or a connected device: the points' own breakpoints in every column.
    const auto ranges = Ranges(0.3, 0.1);
    // Twelve breakpoints from 0.3 end at 0.3 + 11 x 0.1 = 1.4.
    EXPECT_EQ(PcolHeader(12, true, false, true, ranges, 0.2, 2.0).texts.back(), "1.4");
    // Off-line the curve counts as loaded only when point 0's whole part is not 0.
    EXPECT_EQ(PcolHeader(12, false, true, false, ranges, 0.2, 2.0).texts.front(), "0.2");
    EXPECT_EQ(PcolHeader(12, false, true, false, Ranges(1.3, 0.1), 0.2, 2.0).texts.front(), "1.3");
    // A count of 2 gives no header texts.
    EXPECT_TRUE(PcolHeader(2, false, true, false, ranges, 0.2, 2.0).texts.empty());
}

TEST(LinearCorrections, RpmHeadersSpreadOffLineWithAnEmptyCurve) {
    const std::vector<double> empty(kCorrectionPoints, 0.0);
    // 18 columns from 500 to 9000 step by (9000 - 500) / 17 = 500; one column holds only the
    // minimum.
    const TCorrectionHeader rpm = RpmHeader(18, false, empty, 500, 9000);
    ASSERT_EQ(rpm.texts.size(), 18u);
    EXPECT_EQ(rpm.texts[0], "500");
    EXPECT_EQ(rpm.texts[1], "1000");
    EXPECT_EQ(rpm.texts[17], "9000");
    EXPECT_EQ(RpmHeader(1, false, empty, 500, 9000).texts, (Texts{"500"}));
    EXPECT_EQ(RpmHeader(3, true, Ranges(800, 400), 500, 9000).texts, (Texts{"800", "1200", "1600"}));
}

TEST(LinearCorrections, ColumnCountsFromSettingsStayWithinThePoints) {
    const std::vector<double> empty(kCorrectionPoints, 0.0);
    // For each of these counts Pcol stays within 0..kCorrectionPoints columns, and Rpm's columns
    // match its texts.
    for (int count : {-5, 0, 21, 1000}) {
        const TCorrectionHeader pcol = PcolHeader(count, false, true, false, empty, 0.2, 2.0);
        const TCorrectionHeader rpm = RpmHeader(count, false, empty, 500, 9000);
        EXPECT_LE(pcol.columns, kCorrectionPoints) << count;
        EXPECT_GE(pcol.columns, 0) << count;
        EXPECT_LE(rpm.texts.size(), size_t(kCorrectionPoints)) << count;
        EXPECT_EQ(rpm.columns, int(rpm.texts.size())) << count;
    }
    // A short list of breakpoints reads as zeros past its end.
    EXPECT_EQ(RpmHeader(20, true, std::vector<double>{900}, 0, 0).texts[19], "0");
}

TEST(LinearCorrections, TypedValuesAreFiniteNumbersClampedToTheCurve) {
    struct Case {
        TCorrectionCurve curve;
        std::string text;
        std::optional<double> value;
    };
    // Blanks around the number and a leading '+' are allowed; values past the limit clamp to it
    // (-99 for Tgas, 127 for Psys, 99 for Rpm). Empty, sign-only, infinite, NaN, trailing junk or
    // overflowing text gives nullopt.
    const Case cases[] = {
        {TCorrectionCurve::Tgas, "12", 12},      {TCorrectionCurve::Tgas, " -7 ", -7},
        {TCorrectionCurve::Tgas, "+3", 3},       {TCorrectionCurve::Tgas, "-150", -99},
        {TCorrectionCurve::Psys, "-150", -127},  {TCorrectionCurve::Psys, "200", 127},
        {TCorrectionCurve::Rpm, "1e5", 99},      {TCorrectionCurve::Tgas, "-", std::nullopt},
        {TCorrectionCurve::Tgas, "", std::nullopt}, {TCorrectionCurve::Tgas, "inf", std::nullopt},
        {TCorrectionCurve::Tgas, "-inf", std::nullopt}, {TCorrectionCurve::Tgas, "nan", std::nullopt},
        {TCorrectionCurve::Tgas, "12x", std::nullopt},  {TCorrectionCurve::Tgas, "1e999", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseCorrectionText(c.curve, c.text), c.value) << c.text;
}

TEST(LinearCorrections, PresetsAndStandardAxes) {
    const auto high = CorrectionPreset(TCorrectionCurve::Tgas, TCorrectionPreset::High);
    ASSERT_TRUE(high);
    EXPECT_EQ((*high)[0], -15); // -15 then -16, in that order
    EXPECT_EQ((*high)[1], -16);
    EXPECT_EQ((*high)[19], 15);
    EXPECT_EQ((*CorrectionPreset(TCorrectionCurve::Tred, TCorrectionPreset::Low))[9], -1);
    EXPECT_EQ((*CorrectionPreset(TCorrectionCurve::Tred, TCorrectionPreset::Medium))[0], -14);
    // Psys has no Low preset, and Rpm no standard axis, so both optionals are empty.
    EXPECT_FALSE(CorrectionPreset(TCorrectionCurve::Psys, TCorrectionPreset::Low));
    EXPECT_EQ((*StandardCorrectionAxis(TCorrectionCurve::Tgas))[17], 70);
    EXPECT_EQ((*StandardCorrectionAxis(TCorrectionCurve::Tred))[18], 90);
    EXPECT_FALSE(StandardCorrectionAxis(TCorrectionCurve::Rpm));
    // CurveInfo carries each curve's axis label and the same limit the parser clamps to.
    EXPECT_EQ(CurveInfo(TCorrectionCurve::Pcol).label, std::string("MAP [bar]"));
    EXPECT_EQ(CurveInfo(TCorrectionCurve::Psys).limit, 127);
}

} // namespace
} // namespace tesk
