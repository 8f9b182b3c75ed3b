/*
 * Checks the correction map editor on a kMapSize by kMapSize grid of ints: buttons and Ctrl keys
 * that change the selected cells within plus or minus 127, tracking of the operating point on the
 * two axes, labels and cell text per map type, and per-bank change flags shared between threads.
 * Selections are given as left column, top row, right column, bottom row.
 */
#include "Widgets/core/CorrectionsMap.h"

#include <thread>

#include <gtest/gtest.h>

namespace tesk {
namespace {

// Cells are stored row by row, so row r, column c sits at r * kMapSize + c.
int& At(TMapValues& v, int r, int c) { return v[r * kMapSize + c]; }

TEST(CorrectionsMap, ButtonsClampAtPlusMinus127) {
    TMapValues values{};
    At(values, 0, 0) = 125;
    At(values, 0, 1) = -125;
    // Each call returns whether any cell changed: 125 + 5 stops at 127, and a step down on a cell
    // already at -127 returns false.
    EXPECT_TRUE(ApplyMapButton(values, {0, 0, 0, 0}, TMapButton::Plus5));
    EXPECT_EQ(At(values, 0, 0), 127);
    EXPECT_TRUE(ApplyMapButton(values, {1, 0, 1, 0}, TMapButton::Minus5));
    EXPECT_EQ(At(values, 0, 1), -127); // never -128
    EXPECT_FALSE(ApplyMapButton(values, {1, 0, 1, 0}, TMapButton::Minus1)); // already at the limit
    // A selection with reversed ends covers the whole map, and one past the edges is cut to the
    // grid.
    EXPECT_TRUE(ApplyMapButton(values, {11, 11, 0, 0}, TMapButton::Plus1)); // a reversed selection: the whole map
    EXPECT_EQ(At(values, 11, 11), 1);
    EXPECT_TRUE(ApplyMapButton(values, {-3, -3, 40, 40}, TMapButton::Zero)); // clamped to the grid
    EXPECT_EQ(values, TMapValues{});
}

TEST(CorrectionsMap, KeysWithSmoothingMoveTheSidesNotTheCorners) {
    struct Case {
        TMapKey key;
        TMapModifiers mods;
        bool smoothing;
        int centre, side, corner;
    };
    const Case cases[] = {
        {TMapKey::Up, {true, false, false}, true, 11, 11, 10},
        {TMapKey::Up, {true, true, false}, true, 15, 15, 10},
        {TMapKey::Down, {true, false, false}, false, 9, 10, 10},
        {TMapKey::Zero, {true, false, false}, true, 0, 10, 10},   // Ctrl+"0": neighbours stay
        {TMapKey::Zero, {true, true, false}, true, 10, 10, 10},   // Ctrl+Shift+"0": nothing
        {TMapKey::Up, {false, false, false}, true, 10, 10, 10},   // no Ctrl
        {TMapKey::Up, {true, false, true}, true, 10, 10, 10},     // Ctrl+Alt
        {TMapKey::Other, {true, false, false}, true, 10, 10, 10},
    };
    for (const Case& c : cases) {
        TMapValues values;
        values.fill(10);
        // Each case starts from a map of 10s with only row 5, column 5 selected. Only Ctrl without
        // Alt acts, and Shift makes the step 5. With smoothing the four side neighbours move with
        // the cell while the diagonals stay; Ctrl+"0" zeroes just the selected cell.
        ApplyMapKey(values, {5, 5, 5, 5}, c.key, c.mods, c.smoothing);
        EXPECT_EQ(At(values, 5, 5), c.centre);
        for (auto [r, col] : {std::pair{4, 5}, {6, 5}, {5, 4}, {5, 6}}) EXPECT_EQ(At(values, r, col), c.side);
        for (auto [r, col] : {std::pair{4, 4}, {4, 6}, {6, 4}, {6, 6}}) EXPECT_EQ(At(values, r, col), c.corner);
    }
    // At the map's edge the missing border cells are skipped.
    TMapValues values{};
    // Row 0 is selected across the map; smoothing lowers row 1 below it, the row above does not
    // exist, and row 2 keeps 0.
    EXPECT_TRUE(ApplyMapKey(values, {0, 0, 11, 0}, TMapKey::Down, {true, false, false}, true));
    EXPECT_EQ(At(values, 0, 0), -1);
    EXPECT_EQ(At(values, 1, 11), -1);
    EXPECT_EQ(At(values, 2, 0), 0);
}

TEST(CorrectionsMap, TrackingAtTheEndsOfTheAxis) {
    const std::array<double, kMapSize> p{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // TrackOlder gives the index of the first point above the value within the first n points: 3
    // gives index 3, the point 4, and 99 with n = 6 gives 5.
    EXPECT_EQ(TrackOlder(p, 99, 12), 11);
    EXPECT_EQ(TrackOlder(p, 0, 12), 0);
    EXPECT_EQ(TrackOlder(p, 3, 12), 3);   // the first point above 3
    EXPECT_EQ(TrackOlder(p, 99, 6), 5);   // clamped to the grid
    // TrackInterval gives the index of the point ending the interval that holds the value, so 3.4
    // gives 3, but 3.0005 counts as the point 3 and gives 2.
    EXPECT_EQ(TrackInterval(p, 99), 11);
    EXPECT_EQ(TrackInterval(p, 0), 0);    // below the first point
    EXPECT_EQ(TrackInterval(p, 3.0005), 2); // within the tolerance of 3
    EXPECT_EQ(TrackInterval(p, 3.4), 3);
    // TrackNearest picks the closer point, 3.4 to 3 and 3.6 to 4, clamped at both ends.
    EXPECT_EQ(TrackNearest(p, 3.4, 12), 2);
    EXPECT_EQ(TrackNearest(p, 3.6, 12), 3);
    EXPECT_EQ(TrackNearest(p, 12, 12), 11);
    EXPECT_EQ(TrackNearest(p, -5, 12), 0);
}

TEST(CorrectionsMap, TypesTextsAndFlags) {
    EXPECT_STREQ(MapAxisLabels(4)->rows, "MAP");
    EXPECT_STREQ(MapAxisLabels(4)->columns, "P");
    EXPECT_FALSE(MapAxisLabels(0));
    EXPECT_FALSE(MapQuantities(7));
    EXPECT_EQ(MapQuantities(6)->first, TMapQuantity::Rpm);
    // With the flag set a cell shows its value offset by 127, so -5 reads 122.
    EXPECT_EQ(MapCellText(-5, false), "-5");
    EXPECT_EQ(MapCellText(-5, true), "122");

    TMapBankFlags flags;
    // This thread takes bank 2's flag while the editor thread sets it; a set landing after the
    // loop's last take is caught by the take after join.
    std::thread editor([&] {
        for (int i = 0; i < 1000; ++i) flags.Set(2);
    });
    int taken = 0;
    for (int i = 0; i < 1000; ++i) taken += flags.Take(2);
    editor.join();
    taken += flags.Take(2);
    EXPECT_GE(taken, 1); // the last edit is never lost
    EXPECT_FALSE(flags.Changed(2));
    flags.Set(1);
    EXPECT_TRUE(flags.Changed(1));
    flags.ClearAll();
    EXPECT_FALSE(flags.Changed(1));
}


TEST(CorrectionsMap, OperatingPointByStyle) {
    EXPECT_EQ(MapTrackingStyle(true, false), TMapStyle::Older);
    EXPECT_EQ(MapTrackingStyle(true, true), TMapStyle::Newer);
    EXPECT_EQ(MapTrackingStyle(false, false), TMapStyle::Newer); // no identity yet

    const std::array<double, kMapSize> p{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    TMapOperatingPoint point;
    // TrackOperatingPoint returns whether the point changed; Older tracks both axes to index 0
    // here, which the fresh point already holds.
    EXPECT_FALSE(TrackOperatingPoint(TMapStyle::Older, p, p, 0, 0.5, point)); // both stay at 0
    // Older uses TrackOlder on both axes: 99 gives row 11, 3 gives column 3, and the last two
    // fields stay 0.
    EXPECT_TRUE(TrackOperatingPoint(TMapStyle::Older, p, p, 99, 3, point));
    EXPECT_EQ(point, (TMapOperatingPoint{11, 3, 0, 0}));

    point = {};
    // Newer sets row and column by TrackNearest and the last two fields by TrackInterval: 3.6
    // gives column 3 and interval 3.
    EXPECT_TRUE(TrackOperatingPoint(TMapStyle::Newer, p, p, 0, 3.6, point));
    EXPECT_EQ(point, (TMapOperatingPoint{0, 3, 0, 3}));
    // Below the first point the block still covers rows 0 and 1.
    EXPECT_TRUE(InOperatingBlock(point, 0, 2));
    // The block covers an interval's two ends, so interval 3 covers columns 2 and 3 and column 4
    // lies outside.
    EXPECT_TRUE(InOperatingBlock(point, 1, 3));
    EXPECT_FALSE(InOperatingBlock(point, 2, 3));
    EXPECT_FALSE(InOperatingBlock(point, 1, 4));
    // -3 again tracks to row 0 with the column unchanged, so nothing changes and it returns false.
    EXPECT_FALSE(TrackOperatingPoint(TMapStyle::Newer, p, p, -3, 3.6, point));
    // Above the last point: row 11 and the block of rows 10 and 11.
    EXPECT_TRUE(TrackOperatingPoint(TMapStyle::Newer, p, p, 99, 3.6, point));
    EXPECT_EQ(point.row, 11);
    EXPECT_TRUE(InOperatingBlock(point, 10, 3));
    EXPECT_TRUE(InOperatingBlock(point, 11, 2));
}

} // namespace
} // namespace tesk
