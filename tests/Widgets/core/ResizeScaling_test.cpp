/*
 * Tests the form-resize arithmetic and its guards. ResizeScales turns a snapshotted and a current
 * client size into width, height and font factors, which ScaleLength and ScaleFontHeight apply.
 * PlanResize decides for each control which of bounds, font and size limits to change. It works
 * from the control's snapshot, its ignore permissions, the scales and its current state.
 * TResizeIgnoreList keeps per-control permissions, and TResizeRun keeps an update from re-entering
 * itself or letting an exception escape.
 */
#include "Widgets/core/ResizeScaling.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tesk {
namespace {

TEST(ResizeScaling, AFormEnlargedScalesBoundsAndFont) {
    // Worked: 1000/800 = 1.25 and 600/400 = 1.5. The font takes 1.25, the smaller factor, as it
    // does in every case tested here.
    const TResizeScales s = ResizeScales(800, 400, 1000, 600);
    EXPECT_DOUBLE_EQ(s.width, 1.25);
    EXPECT_DOUBLE_EQ(s.height, 1.5);
    EXPECT_DOUBLE_EQ(s.font, 1.25);
    EXPECT_EQ(ScaleLength(10, s.width), 13);   // 12.5 + 0.5
    EXPECT_EQ(ScaleLength(101, s.width), 126); // 126.25 + 0.5
    // -11 × 1.25 = -13.75, which rounds to -14 and keeps the sign.
    EXPECT_EQ(ScaleFontHeight(-11, s.font), -14);
}

TEST(ResizeScaling, FontHeightsNeverBecomeZero) {
    struct Case {
        int height;
        double scale;
        int expected;
    };
    // Halves round to even (2.5 → 2, 3.5 → 4). A result of 0 becomes 1 with the original sign, so
    // -11 × 0.01 gives -1, and a height of 0 gives 1.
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

// 800 x 400 to 1000 x 600, a control snapshotted at left 10, top 20, 101 x 40 with font -11 and
// a minimum width of 60; it stands now at 50, 60, 70 x 80.
TEST(ResizeScaling, EachKindOfControlGetsOnlyWhatItsRulesAllow) {
    // Expected scaled bounds: 10 × 1.25 = 12.5 → 13, 20 × 1.5 = 30, 101 × 1.25 = 126.25 → 126, and
    // 40 × 1.5 = 60. The minimum width becomes 60 × 1.25 = 75.
    const TResizeScales s = ResizeScales(800, 400, 1000, 600);
    const TResizeLimits designed{60, 0, TResizeLimits::kNoMaximum, TResizeLimits::kNoMaximum};
    // Both limits/font pairs equal the snapshot's, so nothing counts as changed by the control's
    // own code.
    const TResizeCurrent now{{50, 60, 70, 80}, designed, -11, designed, -11};
    const TResizePermissions moveOnly{true, false}, sizeOnly{false, true};
    struct Case {
        const char* what;
        bool autoSize, laidOut, target;
        const TResizePermissions* ignored;
        TResizeBounds bounds;
        bool font, limits;
    };
    // Rows differ only in their flags. An ignored control that may only move keeps its 70 × 80
    // size, and one that may only size keeps its 50, 60 position. An auto-sizing control moves but
    // keeps its size. A laid-out control keeps its bounds. A target keeps its bounds and gets the
    // font but not the limits.
    const Case cases[] = {
        {"plain", false, false, false, nullptr, {13, 30, 126, 60}, true, true},
        {"ignored, may move", false, false, false, &moveOnly, {13, 30, 70, 80}, false, false},
        {"ignored, may size", false, false, false, &sizeOnly, {50, 60, 126, 60}, true, true},
        {"auto-sizing", true, false, false, nullptr, {13, 30, 70, 80}, true, true},
        {"laid out", false, true, false, nullptr, {50, 60, 70, 80}, true, true},
        {"target", false, false, true, nullptr, {50, 60, 70, 80}, true, false},
    };
    for (const Case& c : cases) {
        TResizeSnapshot snap;
        snap.Bounds = {10, 20, 101, 40};
        snap.FontHeight = -11;
        snap.Limits = designed;
        snap.AutoSize = c.autoSize;
        snap.LaidOut = c.laidOut;
        snap.IsTarget = c.target;
        const TResizeStep step = PlanResize(snap, c.ignored, s, now);
        EXPECT_EQ(step.Bounds, c.bounds) << c.what;
        EXPECT_EQ(step.Font, c.font) << c.what;
        if (c.font) {
            EXPECT_EQ(step.FontHeight, -14) << c.what;
        }
        EXPECT_EQ(step.Limits, c.limits) << c.what;
        if (c.limits) {
            EXPECT_EQ(step.NewLimits, (TResizeLimits{75, 0, TResizeLimits::kNoMaximum, TResizeLimits::kNoMaximum})) << c.what;
        }
    }
}

TEST(ResizeScaling, NoFontNoLimitsAndFixedSizesScaled) {
    // Factors here are 400/800 = 0.5 for width and 300/400 = 0.75 for height.
    const TResizeScales s = ResizeScales(800, 400, 400, 300);
    TResizeSnapshot snap;
    snap.LaidOut = true;
    TResizeStep step = PlanResize(snap, nullptr, s, {});
    EXPECT_FALSE(step.Font); // a control without a font gets none of height 1
    EXPECT_FALSE(step.Limits);
    // A 20 × 20 fixed size under a layout scales both sides by the font's 0.5, giving 10. Placed
    // by hand, widths scale by 0.5 to 10 and heights by 0.75 to 15.
    snap.Limits = {20, 20, 20, 20}; // a fixed square a layout holds stays a square, at the font's scale
    TResizeCurrent now{{}, snap.Limits, 0, snap.Limits, 0};
    step = PlanResize(snap, nullptr, s, now);
    EXPECT_EQ(step.NewLimits, (TResizeLimits{10, 10, 10, 10}));
    snap.LaidOut = false; // placed by hand: each side by its own scale
    step = PlanResize(snap, nullptr, s, now);
    EXPECT_EQ(step.NewLimits, (TResizeLimits{10, 15, 10, 15}));
}

TEST(ResizeScaling, AFontInPointsScalesInPointsAndNeverToNothing) {
    TResizeSnapshot snap;
    snap.LaidOut = true;
    // Points scale by the font factor: 8 × 1.25 = 10. At 8/800 = 0.01 the result stays at 0.75
    // instead of 0.08.
    snap.FontHeight = 11; // 8 points at 96 dpi, rounded
    snap.FontPoints = 8;
    const TResizeCurrent now{{}, {}, 11, {}, 11};
    EXPECT_DOUBLE_EQ(PlanResize(snap, nullptr, ResizeScales(800, 400, 800, 400), now).FontPoints, 8.0);
    EXPECT_DOUBLE_EQ(PlanResize(snap, nullptr, ResizeScales(800, 400, 1000, 600), now).FontPoints, 10.0);
    EXPECT_DOUBLE_EQ(PlanResize(snap, nullptr, ResizeScales(800, 400, 8, 4), now).FontPoints, 0.75);
}

TEST(ResizeScaling, LimitsAndFontsItsOwnCodeChangedAreLeftToIt) {
    const TResizeScales s = ResizeScales(800, 400, 1000, 600);
    TResizeSnapshot snap;
    snap.LaidOut = true;
    snap.FontHeight = 11;
    snap.Limits = {20, 20, 20, 20};
    // The current limits and font differ from what the snapshot holds, so PlanResize changes
    // neither.
    const TResizeCurrent owners{{}, {30, 30, 30, 30}, 9, {25, 30, 25, 30}, 14};
    const TResizeStep step = PlanResize(snap, nullptr, s, owners);
    EXPECT_FALSE(step.Font);
    EXPECT_FALSE(step.Limits);
}

TEST(ResizeScaling, AnIgnoredControlKeepsItsFirstPermissions) {
    TResizeIgnoreList list;
    int control = 0;
    // Add returns true only for a control's first entry. A second Add returns false and leaves the
    // first permissions in place.
    EXPECT_TRUE(list.Add(&control, {true, false}));
    EXPECT_FALSE(list.Add(&control, {false, true}));
    ASSERT_NE(list.Find(&control), nullptr);
    EXPECT_TRUE(list.Find(&control)->CanUpdateLocation);
    EXPECT_FALSE(list.Find(&control)->CanUpdateSize);
    list.Remove(&control);
    EXPECT_EQ(list.Find(&control), nullptr);
}

TEST(ResizeScaling, AnUpdateNeitherReentersNorLetsAFailureOut) {
    TResizeRun run;
    int inner = 0;
    // Run returns true when its function ran to the end. A nested Run while one is running returns
    // false without calling its function. A throwing function also yields false, and afterwards
    // Running is clear so the next call runs.
    EXPECT_TRUE(run.Run([&] {
        EXPECT_TRUE(run.Running());
        EXPECT_FALSE(run.Run([&] { ++inner; })); // the update's own resize event
    }));
    EXPECT_EQ(inner, 0);
    EXPECT_FALSE(run.Run([] { throw std::runtime_error("refused"); }));
    EXPECT_FALSE(run.Running());
    EXPECT_TRUE(run.Run([&] { ++inner; }));
    EXPECT_EQ(inner, 1);
}

TEST(ResizeScaling, AFailureReachesTheDebuggingBoxWithItsStage) {
    TResizeRun run;
    std::string text;
    // The second argument receives the exception after Running has been cleared.
    EXPECT_FALSE(run.Run([] { throw std::runtime_error("refused"); },
                         [&](std::exception_ptr e) {
                             EXPECT_FALSE(run.Running()); // the box is modal: the next resize may run
                             try {
                                 std::rethrow_exception(e);
                             } catch (const std::exception& x) {
                                 text = ResizeExceptionText("Exception", x.what(), 3, 2);
                             }
                         }));
    // The text is a header line, then the exception line, then the control number and stage,
    // separated by CRLF.
    EXPECT_EQ(text, "$$$ Resizer Exception\r\nException: refused\r\nwhile resizing control 3 at stage 2.");
}

} // namespace
} // namespace tesk
