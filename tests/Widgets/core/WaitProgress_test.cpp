/*
 * Tests TWaitProgress. It is built from a timeout, a step interval and a hide-on-timeout flag, and
 * has Max = timeout / interval steps. After Start, each Tick advances the bar one step until it is
 * full. The next Tick then hides it, or stops it when hiding is off, and later ticks return None.
 * Cancel hides the bar, records the cancellation and leaves the position alone. The free helpers
 * compute the maximum and the step interval and reject bad arguments.
 */
#include "Widgets/core/WaitProgress.h"

#include <stdexcept>

#include <gtest/gtest.h>

namespace tesk {
namespace {

using TStep = TWaitProgress::TStep;

TEST(WaitProgress, TheBarFillsOverTheTimeoutAndHidesOnTheTickThatFindsItFull) {
    TWaitProgress progress(1000, 200, true);
    // 1000 ms / 200 ms = 5 steps.
    EXPECT_EQ(progress.Max(), 5);
    progress.Start();
    for (int tick = 1; tick <= 5; ++tick) {
        ASSERT_EQ(progress.Tick(), TStep::Advanced);
        EXPECT_EQ(progress.Position(), tick);
    }
    EXPECT_FALSE(progress.Finished());
    EXPECT_EQ(progress.Tick(), TStep::Hide);
    EXPECT_TRUE(progress.Finished());
    EXPECT_FALSE(progress.Running());
    EXPECT_EQ(progress.Tick(), TStep::None);
    EXPECT_FALSE(progress.Cancelled());
}

TEST(WaitProgress, WithoutHideOnTimeoutTheFullBarStaysUntilCancelled) {
    TWaitProgress progress(400, 200, false);
    progress.Start();
    progress.Tick();
    progress.Tick();
    // 400/200 gives 2 steps, so the third tick finds the bar full and reports Stopped.
    EXPECT_EQ(progress.Tick(), TStep::Stopped);
    EXPECT_EQ(progress.Cancel(), TStep::Hide);
    EXPECT_TRUE(progress.Cancelled());
    EXPECT_EQ(progress.Position(), 2);
}

TEST(WaitProgress, StepsAndLimits) {
    // An interval of 0 makes the maximum the timeout itself, and 999/500 truncates to 1. The step
    // interval is 200 ms below a 2000 ms timeout and 500 ms from 2000 on.
    EXPECT_EQ(WaitProgressMax(5000, 0), 5000);
    EXPECT_EQ(WaitProgressMax(999, 500), 1);
    EXPECT_EQ(WaitStepInterval(1999), 200);
    EXPECT_EQ(WaitStepInterval(2000), 500);
    EXPECT_THROW(CheckWaitInterval(0), std::invalid_argument);
    EXPECT_THROW(CheckWaitTimeout(-5), std::invalid_argument);
    EXPECT_NO_THROW(CheckWaitTimeout(1));
}

} // namespace
} // namespace tesk
