/*
 * Checks how grid cell sizes spread over a client extent: each cell ends at a truncated
 * running-sum boundary and gives up the line width, never going below 0.
 */
#include "Widgets/core/GridSizing.h"

#include <gtest/gtest.h>

namespace tesk {
namespace {

using Sizes = std::vector<int>;

TEST(GridSizing, EqualSizesFillTheClientExactly) {
    // Boundaries 100.75, 201.5, 302.25 and 403 truncate to 100, 201, 302, 403; the differences
    // less one line give 99, 100, 100, 100.
    EXPECT_EQ(EqualGridSizes(403, 4, 1), (Sizes{99, 100, 100, 100}));
    EXPECT_EQ(EqualGridSizes(100, 1, 1), (Sizes{99}));
    EXPECT_EQ(EqualGridSizes(10, 3, 0), (Sizes{3, 3, 4}));
    EXPECT_EQ(EqualGridSizes(2, 4, 1), (Sizes{0, 0, 0, 0})); // too narrow: no negative widths
    EXPECT_TRUE(EqualGridSizes(403, 0, 1).empty());
    EXPECT_TRUE(EqualGridSizes(403, -2, 1).empty());
}

TEST(GridSizing, FractionSizesFollowTheRunningSum) {
    // Boundaries 100, 200, 400 less one line each; a sum past the whole is cut to the client,
    // leaving 0 for the rest.
    EXPECT_EQ(FractionGridSizes(400, {0.25, 0.25, 0.5}, 1), (Sizes{99, 99, 199}));
    EXPECT_EQ(FractionGridSizes(403, {0.3, 0.7}, 0), (Sizes{120, 283})); // trunc(120.9)
    EXPECT_EQ(FractionGridSizes(400, {2.0, 0.5}, 1), (Sizes{399, 0}));   // more than the whole
    EXPECT_TRUE(FractionGridSizes(400, {}, 1).empty());
}

TEST(GridSizing, RowHeightFromTheFont) {
    // Font height plus the spacing; -1 gives 20 for 13.
    EXPECT_EQ(FontRowHeight(13, 4), 17);
    EXPECT_EQ(FontRowHeight(13, -1), 20);
}

} // namespace
} // namespace tesk
