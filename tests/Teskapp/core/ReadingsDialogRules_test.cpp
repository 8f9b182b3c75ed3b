// The readings dialog's rules: bar rows that share their container exactly (and survive a
// container smaller than its rows), the bars' print size, the gauge's place and scale, the
// connection line, the RICH / LEAN mark and the firmware gate.
#include "Teskapp/core/ReadingsDialogRules.h"

#include <gtest/gtest.h>

using namespace tesk;

// For every count from 1 to 8 and several heights, the first row starts at 0, the last ends
// exactly at the height, each row begins on its neighbour's last pixel, and rows past the count
// are hidden.
TEST(ReadingsDialogRules, activeRowsShareTheContainerExactlyAndTheOthersHide) {
    for (int cylinders = 1; cylinders <= 8; ++cylinders)
        for (int height : {8, 97, 200, 401, 733}) {
            SCOPED_TRACE(testing::Message() << cylinders << " cylinders, height " << height);
            EXPECT_EQ(BarRowPlace(1, cylinders, height).Top, 0);
            const TBarRowPlace last = BarRowPlace(cylinders, cylinders, height);
            EXPECT_EQ(last.Top + last.Height, height);
            // Neighbours share their border line: no gap, no more overlap than that.
            for (int n = 2; n <= cylinders; ++n) {
                const TBarRowPlace above = BarRowPlace(n - 1, cylinders, height);
                EXPECT_EQ(BarRowPlace(n, cylinders, height).Top, above.Top + above.Height - 1);
            }
            for (int n = cylinders + 1; n <= 8; ++n) EXPECT_FALSE(BarRowPlace(n, cylinders, height).Visible);
        }
    // Four rows in 200 pixels share three border lines, so their heights add up to 203; the last
    // row gets 51 of them, from 149 to 200.
    EXPECT_EQ(BarRowPlace(4, 4, 200), (TBarRowPlace{true, 149, 51}));
}

// Eight rows in a height of 5 or less, even a negative one, must each stay visible, start at 0 or
// lower down, and be at least one pixel high.
TEST(ReadingsDialogRules, noCylindersHidesEveryRowAndATinyContainerStillGivesRowsOfOnePixel) {
    for (int n = 1; n <= 8; ++n) EXPECT_FALSE(BarRowPlace(n, 0, 300).Visible);
    for (int height : {-40, 0, 1, 2, 5})
        for (int n = 1; n <= 8; ++n) {
            const TBarRowPlace place = BarRowPlace(n, 8, height);
            SCOPED_TRACE(testing::Message() << "row " << n << ", height " << height);
            EXPECT_TRUE(place.Visible);
            EXPECT_GE(place.Top, 0);
            EXPECT_GE(place.Height, 1);
        }
}

// The size is (b - 14) / 4 + 14 in C++ integer division: b = -9 gives -23 / 4 = -5, so 9; a
// negative height or no cylinders gives kMinBarFontSize.
TEST(ReadingsDialogRules, barPrintFollowsTheRowHeightAndStaysReadable) {
    const struct {
        int cylinders, height, size;
    } cases[] = {
        {4, 400, 32},  // b = 89: (89 - 14) div 4 + 14
        {8, 100, 11},  // b = 2: the division truncates toward zero
        {8, 10, 9},    // b = -9
        {8, -200, kMinBarFontSize},
        {0, 400, kMinBarFontSize},
    };
    for (const auto& c : cases) EXPECT_EQ(BarFontSize(c.cylinders, c.height), c.size) << c.cylinders << " " << c.height;
}

TEST(ReadingsDialogRules, gaugeFitsBetweenBarsSwitchAndTemperatures) {
    // In each case the first field is the first argument plus 10; the second changes with the
    // other two arguments and drops to 0 in the tight third case.
    EXPECT_EQ(GaugePlace(300, 400, 700), (TGaugePlace{310, 375}));
    EXPECT_EQ(GaugePlace(300, 900, 700), (TGaugePlace{310, 380}));
    EXPECT_EQ(GaugePlace(300, 10, 305), (TGaugePlace{310, 0}));
}

// The angle falls linearly from 225 at 0 to -45 at 8000, 270 degrees over the range, so 4000 gives
// 90; values outside are clamped, and the text is four zero-padded digits with halves going to the
// even side (850.5 gives 0850, 851.5 gives 0852).
TEST(ReadingsDialogRules, gaugeScaleRunsFromZeroToEightThousand) {
    const struct {
        double value, angle;
        const char* text;
    } cases[] = {
        {0, 225, "0000"}, {4000, 90, "4000"}, {8000, -45, "8000"}, {-50, 225, "0000"},
        {9000, -45, "8000"}, {850.5, 225 - 270 * 850.5 / 8000, "0850"}, {851.5, 225 - 270 * 851.5 / 8000, "0852"},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(GaugeAngle(c.value), c.angle) << c.value;
        EXPECT_EQ(GaugeValueText(c.value), c.text) << c.value;
    }
}

// The flags are tested in order and the first true one decides: the first alone gives OFF-LINE
// even with the rest set, and all false gives Disconnected.
TEST(ReadingsDialogRules, connectionLineTakesTheFirstStateThatApplies) {
    const struct {
        TReadingsStatusInput in;
        const char* text;
        uint32_t color;
    } cases[] = {
        {{true, true, true, true}, "OFF-LINE", kReadingsRed},
        {{false, true, true, true}, "Connected", kReadingsGreen},
        {{false, false, true, true}, "Bootloader", kReadingsYellow},
        {{false, false, false, true}, "Connecting...", kReadingsBlue},
        {{false, false, false, false}, "Disconnected", kReadingsRed},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadingsStatus(c.in), (TReadingsStatus{c.text, c.color})) << c.text;
}

// Only the exact red and lime constants give a mark; any other colour, including one built with
// Rgb, gives an empty string.
TEST(ReadingsDialogRules, sensorInputMarksRichOnRedAndLeanOnLimeOnly) {
    EXPECT_EQ(EnrichmentText(kReadingsRed), "RICH");
    EXPECT_EQ(EnrichmentText(kReadingsLime), "LEAN");
    for (uint32_t other : {kReadingsYellow, kReadingsGreen, kReadingsWhite, Rgb(0xFE0000)})
        EXPECT_EQ(EnrichmentText(other), "") << std::hex << other;
}

TEST(ReadingsDialogRules, sensorPanelsAreGatedOnlyWithACompatibleController) {
    // With the first argument false the panels are enabled and shown with no text; first true and
    // second false disables and hides them, and the message ends with the version string as
    // passed.
    EXPECT_EQ(SensorPanelsGate(false, false, " 4.0J"), (TSensorPanelsGate{true, true, ""}));
    EXPECT_EQ(SensorPanelsGate(true, false, " 4.0J"), (TSensorPanelsGate{false, false, "Available from version: 4.0J"}));
    EXPECT_TRUE(SensorPanelsGate(true, true, " 4.0J").Enabled);
}
