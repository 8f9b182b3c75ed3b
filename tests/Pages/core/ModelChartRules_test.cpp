// The model chart's rules: present points, locating, slope, multiplier, trends, the key and mouse
// edits with their clamps and refusals, and the model page's write sequence.
#include "Pages/core/ModelChartRules.h"

#include "Services/Format.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace tesk;

namespace {

// Points on the line Tg = slope * Tb; for example, {0, 2, 4} with the default 1.2 gives (0, 0),
// (2, 2.4) and (4, 4.8).
std::vector<TModelXY> Model(std::initializer_list<double> tbs, double slope = 1.2) {
    std::vector<TModelXY> v;
    for (double tb : tbs) v.push_back({tb, slope * tb});
    return v;
}

// Map points at the given Tb with LocalPcol = pcol(Tb).
template <class F>
std::vector<TModelMapPoint> TrendMap(std::initializer_list<double> tbs, F pcol) {
    // Each point gets the given Tb, class 0 and the pressure pcol(Tb); the template takes lambdas
    // and plain functions alike.
    std::vector<TModelMapPoint> v;
    for (double tb : tbs) v.push_back({tb, 0, pcol(tb)});
    return v;
}

// n points evenly spaced by step; for example, from 2.3 by 1.37 with n = 15, the last Tb is 2.3 +
// 1.37 * 14 = 21.48.
std::vector<TModelMapPoint> TrendMapRange(double from, double step, int n, double (*pcol)(double)) {
    std::vector<TModelMapPoint> v;
    for (int i = 0; i < n; ++i) v.push_back({from + step * i, 0, pcol(from + step * i)});
    return v;
}

// Known cubics that the third-order trend fit must reproduce to within 1e-6, because the clouds
// sample them exactly.
double PetrolCubic(double x) { return 0.35 + 0.21 * x - 0.018 * x * x + 0.0006 * x * x * x; }
double GasCubic(double x) { return 0.2 + 0.1 * x + 0.004 * x * x - 0.0001 * x * x * x; }

} // namespace

TEST(ModelChartRules, TrendsX3RecoverAKnownCubic) {
    // Uneven Tb; points with Tb or pressure 0 are left out (they would stretch the span to 30).
    auto petrol = TrendMapRange(2.3, 1.37, 15, PetrolCubic);
    // The count of 17 covers both extra points, so the count cut cannot drop them; they must be
    // left out by their zero pressure or zero Tb.
    petrol.push_back({30, 0, 0});
    petrol.push_back({0, 0, 1.5});
    const auto gas = TrendMapRange(4, 1.1, 15, GasCubic);
    // As the stop-rule cases show, the first flag set and the second clear are what let both
    // curves be drawn.
    const TModelTrends t = ModelTrendsX3({true, false, {petrol, gas, 17, 15}});
    // From the least Tb at every ms: Round(1.37 * 14 = 19.18) + 1 and Round(15.4) + 1 samples.
    ASSERT_EQ(t.petrol.size(), 20u);
    // The gas span is 1.1 * 14 = 15.4, which rounds to 15, giving 16 samples.
    ASSERT_EQ(t.gas.size(), 16u);
    EXPECT_DOUBLE_EQ(t.petrol.front().X, 2.3);
    // Samples step 1 ms from the least Tb: 2.3 + 19 = 21.3 stays short of the greatest Tb, 21.48.
    EXPECT_DOUBLE_EQ(t.petrol.back().X, 21.3);
    for (const TModelXY& p : t.petrol) EXPECT_NEAR(p.Y, PetrolCubic(p.X), 1e-6) << p.X;
    for (const TModelXY& p : t.gas) EXPECT_NEAR(p.Y, GasCubic(p.X), 1e-6) << p.X;
}

// Each curve needs 15 points in use and a Tb span of at least 5 ms. When petrol fails, neither
// curve is drawn; when gas fails, only its own curve is hidden.
TEST(ModelChartRules, TrendsX3StopRules) {
    const auto petrol = TrendMapRange(3, 1, 15, PetrolCubic);
    const auto gas = TrendMapRange(3, 1, 15, GasCubic);
    // Within less than 5 ms of each other: a span of 4.9.
    const auto narrow = TrendMapRange(4, 0.35, 15, PetrolCubic);
    const auto petrol14 = TrendMapRange(3, 1, 14, PetrolCubic);
    const auto gas14 = TrendMapRange(3, 1, 14, GasCubic);
    struct Case {
        const char* what;
        TModelTrendInput input;
        bool petrolDrawn;
        bool gasDrawn;
    };
    // A count of 200 on a 15-point map is cut to 15 and still draws, but a count of 20 on 14
    // points is cut to 14, which is too few.
    const Case cases[] = {
        {"both", {true, false, {petrol, gas, 15, 15}}, true, true},
        {"multiplier hidden", {false, false, {petrol, gas, 15, 15}}, false, false},
        {"changes sensing", {true, true, {petrol, gas, 15, 15}}, false, false},
        {"14 petrol points", {true, false, {petrol, gas, 14, 15}}, false, false},
        {"petrol span below 5", {true, false, {narrow, gas, 15, 15}}, false, false},
        {"14 gas points", {true, false, {petrol, gas, 15, 14}}, true, false},
        {"gas span below 5", {true, false, {petrol, narrow, 15, 15}}, true, false},
        // A count beyond the map is cut to it: to too few points, no curve.
        {"count past the map", {true, false, {petrol, gas, 200, 15}}, true, true},
        {"count past 14 petrol points", {true, false, {petrol14, gas, 20, 15}}, false, false},
        {"count past 14 gas points", {true, false, {petrol, gas14, 15, 20}}, true, false},
    };
    for (const Case& c : cases) {
        const TModelTrends t = ModelTrendsX3(c.input);
        // A curve counts as drawn when it is non-empty.
        EXPECT_EQ(!t.petrol.empty(), c.petrolDrawn) << c.what;
        EXPECT_EQ(!t.gas.empty(), c.gasDrawn) << c.what;
    }
    // Every petrol point at Tb 0 or pressure 0: nothing to fit, no span.
    std::vector<TModelMapPoint> blank(15, {0, 0, 1});
    // With every point dropped there is no span, so no curve is returned at all; this differs from
    // the singular case, which returns a curve of zeros.
    EXPECT_FALSE(TrendCurveX3(blank, 15).has_value());
}

// Two or three distinct Tb leave the cubic's system singular. The sample count still follows the
// span: 10 - 3 = 7 gives 8 samples, and 9.7 - 2.3 = 7.4 rounds to 7, also giving 8.
TEST(ModelChartRules, TrendsX3SingularFitDrawsAtZero) {
    // Three distinct Tb cannot fix a cubic: the coefficients stay 0, the curve lies on the axis.
    for (const auto& map : {TrendMap({3, 3, 3, 3, 3, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, PetrolCubic),
                            TrendMap({2.3, 2.3, 2.3, 2.3, 2.3, 6.1, 6.1, 6.1, 6.1, 6.1, 9.7, 9.7, 9.7, 9.7, 9.7}, PetrolCubic)}) {
        const auto curve = TrendCurveX3(map, 15);
        ASSERT_TRUE(curve.has_value());
        EXPECT_EQ(curve->size(), static_cast<size_t>(RoundHalfEven(map.back().Tb - map.front().Tb)) + 1);
        for (const TModelXY& p : *curve) EXPECT_EQ(p.Y, 0) << p.X;
    }
}

// Points 0..6 are present and point 7 is absent, so the last point is 6.
TEST(ModelChartRules, FindLastPointStopsAtTheFirstAbsentPoint) {
    std::vector<TModelXY> vars(15, {kModelAbsent, kModelAbsent});
    for (int i = 0; i < 7; ++i) vars[static_cast<size_t>(i)] = {2.0 * i, 2.4 * i};
    EXPECT_EQ(FindLastPointForModelChart(vars, {}), 6);
    // The working copy can hold a point the variables do not have yet.
    const auto copy = Model({0, 2, 4, 6, 8, 10, 12, 14});
    EXPECT_EQ(FindLastPointForModelChart(vars, copy), 7);
    // A negative Tg at point 0 yields -1, meaning no point.
    vars[0].Y = -1;
    EXPECT_EQ(FindLastPointForModelChart(vars, {}), -1);
    // With no absent point among 15, the result is the last index, 14.
    EXPECT_EQ(FindLastPointForModelChart(std::vector<TModelXY>(15, {1, 1}), {}), 14);
}

TEST(ModelChartRules, LocateExactAndNearest) {
    const auto m = Model({0, 2, 4, 8});
    EXPECT_EQ(LocateExact(m, 4.4, 4.8 - 0.44), 2);
    EXPECT_EQ(LocateExact(m, 4.45, 4.8), -1);
    EXPECT_EQ(LocateExact(m, 5, 1), -1);
    struct Case {
        double value;
        int expected;
    };
    // The boundaries are the midpoints 1, 3 and 6 between neighbours. A value exactly on one goes
    // to the upper point, and values outside the model go to the nearer end.
    for (const Case c : {Case{-3, 0}, Case{0.99, 0}, Case{1, 1}, Case{2.9, 1}, Case{3, 2}, Case{5.99, 2}, Case{6, 3}, Case{99, 3}})
        EXPECT_EQ(LocateNearest(m, c.value), c.expected) << c.value;
    // A single-point model answers 0 for any value.
    EXPECT_EQ(LocateNearest(Model({5}), 30), 0);
}

TEST(ModelChartRules, SlopeLineAndMultiplier) {
    const auto m = Model({0, 2, 4, 6, 8, 10}); // Tg = 1.2 Tb
    // The tilt is Tg/Tb of the anchor, 1.2. The middle point equals point 4, and the last point
    // continues the line to Tg 1.2 * 26.
    const TSlopeLine s = ModelSlopeLine(m, -1, 25);
    EXPECT_DOUBLE_EQ(s.tilt, 1.2);
    ASSERT_EQ(s.points.size(), 3u);
    EXPECT_EQ(s.points[1], m[4]); // point min(idx, 4)
    EXPECT_NEAR(s.points[2].Y, 1.2 * 26, 1e-12);
    // Index 0 gives no tilt.
    EXPECT_EQ(ModelSlopeLine(m, 0, 25).tilt, 0);
    // Points 0 and k at the same Tb: tilt 0, no line.
    const auto flat = std::vector<TModelXY>{{3, 1}, {3, 5}};
    EXPECT_EQ(ModelSlopeLine(flat, -1, 25).tilt, 0);
    EXPECT_TRUE(ModelSlopeLine(flat, -1, 25).points.empty());

    // The multiplier is Tg/Tb per point: 3 / 2 = 1.5. At Tb 0 that ratio is undefined, so point
    // 0's Tg is used.
    const auto mult = ModelMultiplier(std::vector<TModelXY>{{0, 0.7}, {2, 3}});
    EXPECT_DOUBLE_EQ(mult[0].Y, 0.7); // Tb 0 takes point 0's Tg
    EXPECT_DOUBLE_EQ(mult[1].Y, 1.5);
    // Small values keep a floor of 30.
    EXPECT_EQ(ModelLeftAxisMax(12), 30);
    EXPECT_EQ(ModelLeftAxisMax(31.2), 34);
    EXPECT_EQ(ModelLeftAxisMax(32), 34); // 34.5: halves go to the even neighbour
}

// Each case edits a copy of base with an axis maximum of 21. Plain Down takes 0.1 off Tg (10 to
// 9.9), and Insert puts the midpoint (3, 7) between its neighbours and selects it. Deleting point
// 2 selects point 1. Deleting either end or inserting after the last point beeps and changes
// nothing. Ctrl alone only moves the selection, Ctrl+Shift moves the point, and a held mouse
// button makes Insert or Delete a silent no-op.
TEST(ModelChartRules, KeysEditTheSelectedPointWithinTheirClamps) {
    struct Case {
        const char* what;
        int a;
        TModelKey key;
        TModelKeyState state;
        std::vector<TModelXY> expected; // empty: unchanged
        int selection;
        bool beep;
    };
    const auto base = std::vector<TModelXY>{{0, 0}, {2, 4}, {4, 10}, {8, 20}};
    // Designated initialisers set only the named flags; the rest stay false.
    const TModelKeyState none{}, shift{.shift = true}, ctrl{.ctrl = true}, ctrlShift{.shift = true, .ctrl = true};
    const Case cases[] = {
        {"right", 1, TModelKey::Right, none, {{0, 0}, {2.1, 4}, {4, 10}, {8, 20}}, 1, false},
        {"right shift clamps", 1, TModelKey::Right, shift, {{0, 0}, {2.5, 4}, {4, 10}, {8, 20}}, 1, false},
        {"left shift clamps", 2, TModelKey::Left, shift, {{0, 0}, {2, 4}, {3.5, 10}, {8, 20}}, 2, false},
        {"left on the first point", 0, TModelKey::Left, none, {}, 0, false},
        {"right on the last point", 3, TModelKey::Right, none, {}, 3, false},
        {"ctrl right selects", 1, TModelKey::Right, ctrl, {}, 2, false},
        {"ctrl right at the end", 3, TModelKey::Right, ctrl, {}, 3, false},
        {"ctrl left selects", 1, TModelKey::Left, ctrl, {}, 0, false},
        {"ctrl shift right moves", 1, TModelKey::Right, ctrlShift, {{0, 0}, {2.5, 4}, {4, 10}, {8, 20}}, 1, false},
        {"up shift", 2, TModelKey::Up, shift, {{0, 0}, {2, 4}, {4, 10.5}, {8, 20}}, 2, false},
        {"up to the axis maximum", 3, TModelKey::Up, shift, {}, 3, false}, // 21 reaches 21
        {"down on zero", 0, TModelKey::Down, none, {}, 0, false},
        {"down", 2, TModelKey::Down, none, {{0, 0}, {2, 4}, {4, 9.9}, {8, 20}}, 2, false},
        {"insert", 1, TModelKey::Insert, none, {{0, 0}, {2, 4}, {3, 7}, {4, 10}, {8, 20}}, 2, false},
        {"insert after the last", 3, TModelKey::Insert, none, {}, 3, true},
        {"insert with the right button down", 1, TModelKey::Insert, {.rightButtonDown = true}, {}, 1, false},
        {"delete", 2, TModelKey::Delete, none, {{0, 0}, {2, 4}, {8, 20}}, 1, false},
        {"delete the first", 0, TModelKey::Delete, none, {}, 0, true},
        {"delete the last", 3, TModelKey::Delete, none, {}, 3, true},
        {"delete with the left button down", 2, TModelKey::Delete, {.leftButtonDown = true}, {}, 2, false},
    };
    for (const Case& c : cases) {
        auto pts = base;
        const TModelEditResult r = ApplyModelKey(pts, c.a, c.key, c.state, 21);
        // An empty expected list means the points must still equal base and changed must be false.
        const auto& expected = c.expected.empty() ? base : c.expected;
        ASSERT_EQ(pts.size(), expected.size()) << c.what;
        for (size_t i = 0; i < pts.size(); ++i) {
            EXPECT_NEAR(pts[i].X, expected[i].X, 1e-12) << c.what << " " << i;
            EXPECT_NEAR(pts[i].Y, expected[i].Y, 1e-12) << c.what << " " << i;
        }
        EXPECT_EQ(r.changed, !c.expected.empty()) << c.what;
        EXPECT_EQ(r.selection, c.selection) << c.what;
        EXPECT_EQ(r.beep, c.beep) << c.what;
    }
}

// Page keys never edit the points. With Ctrl they request a move and without it a tilt, in the
// key's direction; Shift does not change which, and the other request stays Other.
TEST(ModelChartRules, PageKeysAskForMoveWithCtrlAndTiltWithout) {
    auto pts = Model({0, 2, 4});
    EXPECT_EQ(ApplyModelKey(pts, 1, TModelKey::PageUp, {.ctrl = true}, 30).move, TUpDownButton::Up);
    EXPECT_EQ(ApplyModelKey(pts, 1, TModelKey::PageDown, {.shift = true, .ctrl = true}, 30).move, TUpDownButton::Down);
    EXPECT_EQ(ApplyModelKey(pts, 1, TModelKey::PageUp, {}, 30).tilt, TUpDownButton::Up);
    const auto r = ApplyModelKey(pts, 1, TModelKey::PageDown, {.shift = true}, 30);
    EXPECT_EQ(r.tilt, TUpDownButton::Down);
    EXPECT_EQ(r.move, TUpDownButton::Other);
    EXPECT_EQ(pts, Model({0, 2, 4}));
    // A full model refuses Insert.
    std::vector<TModelXY> full(15);
    for (int i = 0; i < 15; ++i) full[static_cast<size_t>(i)] = {1.0 * i, 1.0 * i};
    EXPECT_TRUE(ApplyModelKey(full, 3, TModelKey::Insert, {}, 30).beep);
    EXPECT_EQ(full.size(), 15u);
}

TEST(ModelChartRules, MouseEdits) {
    // Dragging the point after 4 ms left beyond 4.5 ms stops there; the ends keep their Tb.
    std::vector<TModelXY> pts{{2, 2}, {4, 4}, {6, 6}, {8, 8}};
    // Point 2 cannot go left of 4.5, 0.5 ms above point 1, but its Tg of 5 is taken.
    EXPECT_TRUE(DragModelPoint(pts, 2, 1, 5));
    EXPECT_EQ(pts[2], (TModelXY{4.5, 5}));
    pts = {{2, 2}, {6, 6}, {8, 8}};
    // Tb 3 lies inside the neighbours' 0.5 ms margins, 2.5 to 5.5, and is taken as it is.
    DragModelPoint(pts, 1, 3, 6);
    EXPECT_DOUBLE_EQ(pts[1].X, 3);
    // Tb 20 stops at 7.5, 0.5 ms below point 2, and the refused Tg leaves 6.
    DragModelPoint(pts, 1, 20, -1); // Tg below 0 is not taken
    EXPECT_EQ(pts[1], (TModelXY{7.5, 6}));
    // The first point keeps its Tb while its Tg changes. Repeating the same drag returns false, so
    // the result reports whether anything changed.
    EXPECT_TRUE(DragModelPoint(pts, 0, 5, 3));
    EXPECT_EQ(pts[0], (TModelXY{2, 3}));
    EXPECT_FALSE(DragModelPoint(pts, 0, 5, 3));

    // Right click on an existing point (within 0.45 ms both ways) inserts nothing.
    auto m = Model({0, 2, 4});
    // (2.3, 2.7) lies 0.3 ms from point 1, (2, 2.4), on both axes, so it counts as that point.
    auto r = InsertModelPointAt(m, 2.3, 2.4 + 0.3);
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(m.size(), 3u);
    // (3, 1) goes between Tb 2 and 4 at index 2 and becomes the selection.
    r = InsertModelPointAt(m, 3, 1);
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(r.selection, 2);
    EXPECT_EQ(m[2], (TModelXY{3, 1}));
    std::vector<TModelXY> none;
    // An empty model refuses without a beep, while a full one beeps.
    EXPECT_FALSE(InsertModelPointAt(none, 1, 1).changed);
    std::vector<TModelXY> full(15, {1, 1});
    EXPECT_TRUE(InsertModelPointAt(full, 40, 40).beep);

    // Both ends refuse deletion with a beep. Deleting index 2 removes the inserted (3, 1), which
    // brings back the original model.
    EXPECT_TRUE(DeleteModelPoint(m, 0).beep);
    EXPECT_TRUE(DeleteModelPoint(m, 3).beep);
    EXPECT_TRUE(DeleteModelPoint(m, 2).changed);
    EXPECT_EQ(m, Model({0, 2, 4}));
}

// The point data is always written. A copy precedes it under auto-save when the write is manual, a
// default was set or the state is disabled. A clear follows the copy, or follows the write
// directly without auto-save. Only a pending automatic write keeps the mark, and nothing changed
// means neither copy nor clear. Every call resets ManualWrite and Standard and leaves EditMode on.
TEST(ModelChartRules, WriteSequenceClearsTheGasMapOnlyForAChangeTheUserWrites) {
    struct Case {
        const char* what;
        bool autoSaving, stateDisabled, manualWrite, standard, manualChange;
        bool copied, cleared, markAfter;
    };
    const Case cases[] = {
        {"enter under auto-save", true, false, true, false, true, true, true, false},
        {"pending auto write keeps the mark", true, false, false, false, true, false, false, true},
        {"default then the automatic write", true, false, false, true, true, true, true, false},
        {"auto-save state disabled", true, true, false, false, true, true, true, false},
        {"no automatic saving", false, false, false, false, true, false, true, false},
        {"nothing changed", true, false, true, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        TModelWriteState state;
        state.ManualWrite = c.manualWrite;
        state.Standard = c.standard;
        std::string order;
        const bool mark = state.Write(c.autoSaving, c.stateDisabled, true, c.manualChange,
                                      {[&] { order += "copy "; }, [&] { order += "write "; }, [&] { order += "clear "; }});
        // The expected order is copy, then write, then clear, with only the write unconditional.
        std::string expected = std::string(c.copied ? "copy " : "") + "write " + (c.cleared ? "clear " : "");
        EXPECT_EQ(order, expected) << c.what;
        EXPECT_EQ(mark, c.markAfter) << c.what;
        EXPECT_FALSE(state.ManualWrite) << c.what;
        EXPECT_FALSE(state.Standard) << c.what;
        EXPECT_TRUE(state.EditMode) << c.what;
    }
}

// The reader must never see a size other than 5 or a Tb out of order, either of which would expose
// a half-applied edit.
TEST(ModelChartRules, WorkingCopyEditsAndCopiesDoNotRace) {
    // The UI thread drags while the polling thread's write copies the points out.
    TModelWorkingCopy copy;
    copy.SetPoints(Model({0, 2, 4, 6, 8}));
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) {
            const auto pts = copy.Points();
            ASSERT_EQ(pts.size(), 5u);
            for (size_t k = 1; k < pts.size(); ++k) ASSERT_LT(pts[k - 1].X, pts[k].X);
        }
    });
    for (int i = 0; i < 2000; ++i)
        copy.Edit([i](std::vector<TModelXY>& p) { return DragModelPoint(p, 2, 2 + (i % 20) * 0.1, 5); });
    writer.join();
    EXPECT_EQ(copy.Count(), 5u);
}
