// The corrections map configuration dialog's type check, axis ranges and order check.
#include "Pages/core/MapCorrConfigRules.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>

using namespace tesk;

// For each type from 1 to 6, with neither flag set only types up to 3 pass, while either flag
// alone accepts all six; type 7 is refused even with both flags set. The refusal text puts the
// item's caption, a blank line and the version string exactly as passed, so the string's leading
// space shows after the colon.
TEST(MapCorrConfigRules, TypesFourToSixNeedReleaseF) {
    for (int type = 1; type <= 6; ++type) {
        EXPECT_EQ(MapCorrTypeAccepted(type, false, false), type <= 3) << type;
        EXPECT_TRUE(MapCorrTypeAccepted(type, false, true)) << type;
        EXPECT_TRUE(MapCorrTypeAccepted(type, true, false)) << type;
    }
    EXPECT_FALSE(MapCorrTypeAccepted(7, true, true));
    EXPECT_EQ(MapCorrTypeRefusalText(MapCorrTypeItems()[3], " 4.0F"),
              "Vacuum - Petrol inj time\r\n\r\nThis option is available from version: 4.0F");
}

// Captions depend only on the type: 3 gives vacuum rows and rpm columns, 5 gives rpm rows and
// petrol-time columns, and an unknown type such as 0 gives empty text rather than a null pointer.
TEST(MapCorrConfigRules, GroupCaptionsByType) {
    EXPECT_STREQ(MapCorrGroupCaptions(3).rows, "Rows - Vacuum");
    EXPECT_STREQ(MapCorrGroupCaptions(3).columns, "Columns - Rpm");
    EXPECT_STREQ(MapCorrGroupCaptions(5).rows, "Rows - Rpm");
    EXPECT_STREQ(MapCorrGroupCaptions(5).columns, "Columns - Petrol injection time");
    EXPECT_STREQ(MapCorrGroupCaptions(0).rows, "");
}

// Each pair of axis and variant maps to one range pair. Petrol time gives {50, 1} for variants 1
// and 2 and {250, 1} for 3. Vacuum gives {250, 10} for 1 and {200, 5} for 2 and 3. Rpm gives {99,
// 1} for every variant tested, and Unknown gives {0, 0}.
TEST(MapCorrConfigRules, UpDownRangesByQuantityAndVariant) {
    struct Case {
        TMapCorrsAxis axis;
        int variant;
        TMapCorrUpDownRange range;
    } cases[] = {
        {TMapCorrsAxis::PetrolTime, 1, {50, 1}}, {TMapCorrsAxis::PetrolTime, 2, {50, 1}},
        {TMapCorrsAxis::PetrolTime, 3, {250, 1}}, {TMapCorrsAxis::Vacuum, 1, {250, 10}},
        {TMapCorrsAxis::Vacuum, 2, {200, 5}},     {TMapCorrsAxis::Vacuum, 3, {200, 5}},
        {TMapCorrsAxis::Rpm, 1, {99, 1}},         {TMapCorrsAxis::Rpm, 3, {99, 1}},
        {TMapCorrsAxis::Unknown, 3, {0, 0}},
    };
    // The streamed axis number and variant identify the failing case.
    for (const Case& c : cases)
        EXPECT_EQ(MapCorrUpDownRange(c.axis, c.variant), c.range) << static_cast<int>(c.axis) << " " << c.variant;
}

// Both axes hold 12 points: rows 0..11 and columns 5..16 rise strictly and pass.
TEST(MapCorrConfigRules, AxisPointsMustRiseStrictly) {
    std::array<int, 12> rows{}, cols{};
    std::iota(rows.begin(), rows.end(), 0);
    std::iota(cols.begin(), cols.end(), 5);
    EXPECT_TRUE(MapCorrAxesOrdered(rows, cols));
    // Two equal neighbours fail, so the check is strict, not merely non-decreasing.
    rows[2] = rows[3]; // point 3 raised to point 4
    EXPECT_FALSE(MapCorrAxesOrdered(rows, cols));
    // Row 2 is restored first so that only the column fault decides the result: the last column
    // set one below its predecessor fails.
    rows[2] = 2;
    cols[11] = cols[10] - 1;
    EXPECT_FALSE(MapCorrAxesOrdered(rows, cols));
}
