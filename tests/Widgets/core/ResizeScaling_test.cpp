#include "Widgets/core/ResizeScaling.h"

#include <gtest/gtest.h>

namespace tesk {
namespace {

TEST(ResizeScaling, AFormEnlargedScalesBoundsAndFont) {
    const TResizeScales s = ResizeScales(800, 400, 1000, 600);
    EXPECT_DOUBLE_EQ(s.width, 1.25);
    EXPECT_DOUBLE_EQ(s.height, 1.5);
    EXPECT_DOUBLE_EQ(s.font, 1.25);
    EXPECT_EQ(ScaleLength(10, s.width), 13);   // 12.5 + 0.5
    EXPECT_EQ(ScaleLength(101, s.width), 126); // 126.25 + 0.5
    EXPECT_EQ(ScaleFontHeight(-11, s.font), -14);
}

TEST(ResizeScaling, FontHeightsNeverBecomeZero) {
    struct Case {
        int height;
        double scale;
        int expected;
    };
    const Case cases[] = {
        {-11, 0.01, -1}, {11, 0.01, 1}, {0, 2.0, 1}, {5, 0.5, 2} /* 2.5 to even */, {7, 0.5, 4} /* 3.5 */,
    };
    for (const Case& c : cases) EXPECT_EQ(ScaleFontHeight(c.height, c.scale), c.expected) << c.height;
}

TEST(ResizeScaling, AZeroSnapshotSideKeepsItsScale) {
    const TResizeScales s = ResizeScales(0, 400, 1000, 200);
    EXPECT_DOUBLE_EQ(s.width, 1.0);
    EXPECT_DOUBLE_EQ(s.height, 0.5);
    EXPECT_DOUBLE_EQ(s.font, 0.5);
    const TResizeScales none = ResizeScales(0, 0, 10, 10);
    EXPECT_DOUBLE_EQ(none.font, 1.0);
}

} // namespace
} // namespace tesk
