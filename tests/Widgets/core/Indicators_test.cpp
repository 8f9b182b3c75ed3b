/*
 * Checks the busy indicator's alpha per segment and the launcher progress bar's visibility and
 * fill fraction.
 */
#include "Widgets/core/Indicators.h"

#include <limits>

#include <gtest/gtest.h>

namespace tesk {
namespace {

TEST(Indicators, BusySegmentsFadeBehindTheHead) {
    // The head is opaque and alpha falls by (255 - 64) / 11, about 17, per segment behind, so one
    // behind is 238 and eleven behind, just ahead, is 64.
    EXPECT_EQ(BusySegmentAlpha(5, 5, 12), 255);
    EXPECT_EQ(BusySegmentAlpha(6, 5, 12), 64);  // just ahead of the head: the faintest
    EXPECT_EQ(BusySegmentAlpha(4, 5, 12), 238); // just behind it
    EXPECT_EQ(BusySegmentAlpha(11, 0, 12), 238); // wraps round
    EXPECT_EQ(BusySegmentAlpha(0, 0, 0), 0);
}

TEST(Indicators, LauncherProgressIsClampedAndHiddenWhenMeaningless) {
    struct Case {
        bool running;
        double position, max;
        bool visible;
        double fraction;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The fraction is position over max clamped to 0..1: 150 of 100 gives 1, -3 gives 0. A zero
    // max, a NaN position or a stopped launcher hides the bar with 0.
    const Case cases[] = {
        {true, 25, 100, true, 0.25}, {true, 150, 100, true, 1},  {true, -3, 100, true, 0},
        {true, 5, 0, false, 0},      {true, nan, 10, false, 0}, {false, 5, 10, false, 0},
    };
    for (const Case& c : cases) {
        const TLauncherProgress p = LauncherProgress(c.running, c.position, c.max);
        EXPECT_EQ(p.visible, c.visible) << c.position << "/" << c.max;
        EXPECT_DOUBLE_EQ(p.fraction, c.fraction) << c.position << "/" << c.max;
    }
}

} // namespace
} // namespace tesk
