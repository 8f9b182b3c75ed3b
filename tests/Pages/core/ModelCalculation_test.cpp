// The injection model calculation from the petrol and gas maps, with Move and Tilt.
#include "Pages/core/ModelCalculation.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tesk;

namespace {

// Pcol classes 0.125 bar apart from 0.5 bar, so every pressure is exact in binary.
double PcolOf(int k) { return 0.5 + 0.125 * k; }

TModelMapPoint Point(int k, double tbPerBar) { return {tbPerBar * PcolOf(k), k, PcolOf(k)}; }

// A point far below its map's line, in class 30 but at a pressure amid the others (so it does
// not lever the line): it is the map's worst class, so rounding noise of the exact lines never
// picks a class under test as the worst.
constexpr TModelMapPoint kOutlier{0, 30, 1.0};

// Petrol runs at 10 ms per bar in classes [from, to]; the gas map's points are given per class.
std::vector<TModelMapPoint> Petrol(int from, int to, bool outlier = true) {
    std::vector<TModelMapPoint> v;
    for (int k = from; k <= to; ++k) v.push_back(Point(k, 10));
    if (outlier) v.push_back(kOutlier);
    return v;
}

// Gas at 11 ms per bar: the petrol ECU asked 10 % more on gas.
std::vector<TModelMapPoint> Gas(std::initializer_list<int> classes, bool outlier = true) {
    std::vector<TModelMapPoint> v;
    for (int k : classes) v.push_back(Point(k, 11));
    if (outlier) v.push_back(kOutlier);
    return v;
}

TModelSnapshot Snapshot(std::initializer_list<double> tbs, double slope = 1.2) {
    TModelSnapshot s;
    s.points.fill({kModelAbsent, kModelAbsent});
    int i = 0;
    for (double tb : tbs) s.points[static_cast<size_t>(i++)] = {tb, slope * tb};
    s.lastIdx = i - 1;
    return s;
}

TModelCalcResult Calc(const TModelSnapshot& s, const std::vector<TModelMapPoint>& petrol, const std::vector<TModelMapPoint>& gas,
                     bool doSet) {
    return CalculateAndSetModel2({s, petrol, static_cast<int>(petrol.size()), gas, static_cast<int>(gas.size())}, doSet);
}

void ExpectFinite(const TModelCalcResult& r) {
    for (const auto* v : {&r.calculated, &r.variables, &r.workingCopy})
        for (const TModelXY& p : *v) EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y)) << p.X << " " << p.Y;
}

const TModelSnapshot kModel = Snapshot({0, 3, 6, 9, 13, 17, 21, 25});

} // namespace

TEST(ModelCalculation, TemplateAveragesPerClassAndIgnoresHighClasses) {
    const std::vector<TModelMapPoint> pts{{4, 3, 0.8}, {6, 3, 0.9}, {5, 79, 10.4}, {9, 80, 11}, {7, 255, 12}};
    const TMapClassTemplate t = CalculateTemplate(pts, 5);
    EXPECT_DOUBLE_EQ(t[3].AvgTb, 5);
    EXPECT_DOUBLE_EQ(t[3].Pcol, 0.9); // the class's last point
    EXPECT_EQ(t[3].Count, 2);
    EXPECT_EQ(t[79].Count, 1);
    int total = 0;
    for (const auto& e : t) total += e.Count;
    EXPECT_EQ(total, 3);
}

TEST(ModelCalculation, DevicePointCountsAreCutToTheArrays) {
    EXPECT_EQ(MapPointsInUse(255, 80), 80);
    EXPECT_EQ(MapPointsInUse(81, 100), 80);
    EXPECT_EQ(MapPointsInUse(12, 5), 5);
    EXPECT_EQ(MapPointsInUse(-3, 80), 0);
    // A count past the points given reads none beyond them (the sanitizers watch this).
    const auto petrol = Petrol(1, 8);
    const auto gas = Gas({2, 2, 4, 4});
    const auto r = CalculateAndSetModel2({kModel, petrol, 255, gas, 255}, true);
    EXPECT_EQ(r.calculated.size(), 2u);
}

TEST(ModelCalculation, LeastSquaresLineAndDegenerateSets) {
    const std::vector<double> x{1, 2, 3}, y{3, 5, 7};
    const TLine l = LeastSquaresLine(x, y);
    EXPECT_DOUBLE_EQ(l.a, 2);
    EXPECT_DOUBLE_EQ(l.b, 1);
    const std::vector<double> same{2, 2}, ys{1, 5};
    EXPECT_EQ(LeastSquaresLine(same, ys).a, 0);
    EXPECT_EQ(LeastSquaresLine({}, {}).b, 0);
}

TEST(ModelCalculation, GasPointsYieldCalculatedPointsOnlyWithPetrolNeighboursOnBothSides) {
    struct Case {
        const char* what;
        std::vector<TModelMapPoint> petrol;
        std::vector<TModelMapPoint> gas;
        std::vector<TModelXY> expected;
    };
    // Gas class k (11 ms/bar) on the 1.2 model gives Tg 1.2 * 11 * p at petrol's 10 * p.
    auto at = [](int k) { return TModelXY{10 * PcolOf(k), 1.2 * 11 * PcolOf(k)}; };
    const Case cases[] = {
        {"three gas points: nothing", Petrol(1, 8), Gas({2, 2, 4}, false), {}},
        {"four points in two classes", Petrol(1, 8), Gas({2, 2, 4, 4}), {at(2), at(4)}},
        // Class 1's neighbours within 0.15 bar are classes 1 and 2 only: both at or above it.
        {"neighbours above only", Petrol(1, 8), Gas({1, 1, 4, 4, 6}), {at(4), at(6)}},
        // Petrol ends at class 4: the class exactly at gas class 4's pressure counts as above.
        {"same pressure counts as above", Petrol(1, 4), Gas({4, 4, 2, 2}), {at(2), at(4)}},
    };
    for (const Case& c : cases) {
        const auto r = Calc(kModel, c.petrol, c.gas, false);
        ASSERT_EQ(r.calculated.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_NEAR(r.calculated[i].X, c.expected[i].X, 1e-9) << c.what;
            EXPECT_NEAR(r.calculated[i].Y, c.expected[i].Y, 1e-9) << c.what;
        }
        EXPECT_FALSE(r.modelSet) << c.what;
    }
}

TEST(ModelCalculation, TheWorstClassOfEachFuelNeverContributes) {
    // All residuals 0: class 0 is the worst.
    TMapClassTemplate exact{};
    exact[4] = {10 * PcolOf(4), PcolOf(4), 1};
    exact[6] = {10 * PcolOf(6), PcolOf(6), 2};
    EXPECT_EQ(WorstClass(exact, {10, 0}), 0);

    // Petrol class 0 lies off the line and is left out: gas class 1 then has no petrol neighbour
    // below it.
    auto petrol = Petrol(0, 8, false);
    petrol[0].Tb += 2;
    const auto r = Calc(kModel, petrol, Gas({1, 1, 3, 3}), false);
    ASSERT_EQ(r.calculated.size(), 1u);
    EXPECT_NEAR(r.calculated[0].X, 10 * PcolOf(3), 1e-9);

    // A gas class far off the gas line is the worst one and yields nothing.
    auto gas = Gas({2, 3, 4, 5}, false);
    gas[2].Tb += 3;
    const auto w = Calc(kModel, Petrol(1, 8), gas, false);
    ASSERT_EQ(w.calculated.size(), 3u);
    for (const TModelXY& p : w.calculated) EXPECT_NE(p.X, 10 * PcolOf(4));
}

TEST(ModelCalculation, GasClassBeyondTheModelIsSkippedNotExtrapolated) {
    // Gas class 8 asks 11 ms/bar * 1.5 bar = 16.5 ms; a model ending at 12 ms covers class 2 only.
    const auto r = Calc(Snapshot({0, 4, 8, 12}), Petrol(1, 9), Gas({2, 2, 8, 8}), false);
    ASSERT_EQ(r.calculated.size(), 1u);
    EXPECT_NEAR(r.calculated[0].X, 10 * PcolOf(2), 1e-9);
    // A single-point snapshot covers nothing.
    EXPECT_TRUE(Calc(Snapshot({0}), Petrol(1, 9), Gas({2, 2, 4, 4}), false).calculated.empty());
}

TEST(ModelCalculation, SetReachesTheCalculatedRightEnd) {
    // Calculated points end at maxX = 10 ms (gas class 4). One gas class keeps the refit out of it.
    const auto petrol = Petrol(1, 8);
    const auto gas = Gas({4, 4, 4});
    struct Case {
        const char* what;
        TModelSnapshot model;
        std::vector<TModelXY> variables;
    };
    const Case cases[] = {
        // 13 > 10 is not the last point: it moves to 9.5 on its segment (9.6 + 0.5 * 1.2 = 11.4 ...)
        // and both stored values become whole milliseconds (9.5 -> 10, halves to even).
        {"point moves", Snapshot({0, 3, 6, 8, 13, 17}), {{0, 0}, {3, 3.6}, {6, 7.2}, {8, 9.6}, {10, 11}, {17, 20.4}}},
        // 9 lies less than 1.5 ms short of 10: the model already reaches it.
        {"already reached", Snapshot({0, 3, 6, 9, 13, 17}), {{0, 0}, {3, 3.6}, {6, 7.2}, {9, 10.8}, {13, 15.6}, {17, 20.4}}},
        // The last point lies beyond: a point is inserted before it.
        {"point inserted", Snapshot({0, 3, 6, 8, 13}), {{0, 0}, {3, 3.6}, {6, 7.2}, {8, 9.6}, {10, 11}, {13, 15.6}}},
    };
    for (const Case& c : cases) {
        const auto r = Calc(c.model, petrol, gas, true);
        ASSERT_EQ(r.calculated.size(), 1u) << c.what;
        ASSERT_TRUE(r.modelSet);
        ASSERT_EQ(r.variables.size(), c.variables.size()) << c.what;
        for (size_t i = 0; i < c.variables.size(); ++i) {
            EXPECT_NEAR(r.variables[i].X, c.variables[i].X, 1e-9) << c.what << " point " << i;
            EXPECT_NEAR(r.variables[i].Y, c.variables[i].Y, 1e-9) << c.what << " point " << i;
        }
    }
    // The working copy keeps the unrounded move.
    const auto moved = Calc(cases[0].model, petrol, gas, true);
    EXPECT_NEAR(moved.workingCopy[4].X, 9.5, 1e-9);
    EXPECT_NEAR(moved.workingCopy[4].Y, 11.4, 1e-9);
}

TEST(ModelCalculation, AFullModelNeverGrows) {
    TModelSnapshot full = Snapshot({0, 1, 2, 3, 4, 5, 6, 7, 7.2, 7.4, 7.6, 7.8, 8, 8.2, 13});
    const auto r = Calc(full, Petrol(1, 8), Gas({4, 4, 4}), true);
    ASSERT_EQ(r.calculated.size(), 1u);
    EXPECT_EQ(r.variables.size(), 15u);
    EXPECT_DOUBLE_EQ(r.variables[14].X, 13);
}

TEST(ModelCalculation, SetRefitsPointsToTheCalculatedOnesAndScalesThoseAbove) {
    const auto r = Calc(kModel, Petrol(1, 12), Gas({2, 2, 4, 4, 6, 6, 8, 8, 10, 10}), true);
    ASSERT_EQ(r.calculated.size(), 5u);
    // The calculated points lie on Tg = 1.32 * Tb: fitted points land on that line.
    ASSERT_EQ(r.variables.size(), 8u);
    EXPECT_NEAR(r.variables[3].Y, 1.32 * 9, 1e-9);
    EXPECT_NEAR(r.variables[4].Y, 1.32 * 13, 1e-9);
    EXPECT_EQ(r.variables[0], (TModelXY{0, 0}));
    // Point 5 (17 ms) is the last one with calculated points on both sides; 21 and 25 ms are
    // scaled by its change (1.32 / 1.2) and so land on the same line.
    for (size_t i = 5; i < 8; ++i) EXPECT_NEAR(r.variables[i].Y, 1.32 * kModel.points[i].X, 1e-9) << i;
    EXPECT_NEAR(r.variables[2].Y, 7.2, 1e-12);
    EXPECT_EQ(r.variables.size(), r.workingCopy.size());

    // Repeating "set" starts from the snapshot again: the same model.
    const auto again = Calc(kModel, Petrol(1, 12), Gas({2, 2, 4, 4, 6, 6, 8, 8, 10, 10}), true);
    EXPECT_EQ(again.variables, r.variables);
    // The preview leaves the model alone.
    EXPECT_TRUE(Calc(kModel, Petrol(1, 12), Gas({2, 2, 4, 4}), false).variables.empty());
    // Fewer than four gas points: no model either.
    EXPECT_FALSE(Calc(kModel, Petrol(1, 12), Gas({2, 2, 4}, false), true).modelSet);
}

// Point 5 (19 ms) lies beyond the calculated end (17.5 ms) and moves to 17 ms before it is
// fitted: the points above it scale by its change relative to its height in the snapshot (22.8),
// not to its height after the move (20.4).
TEST(ModelCalculation, TheScaleAboveAMovedAnchorIsRelativeToTheSnapshot) {
    const TModelSnapshot model = Snapshot({0, 3, 6, 9, 13, 19, 23, 27});
    const auto r = Calc(model, Petrol(1, 12), Gas({2, 2, 4, 4, 6, 6, 8, 8, 10, 10}), true);
    ASSERT_EQ(r.variables.size(), 8u);
    EXPECT_NEAR(r.workingCopy[5].X, 17, 1e-9);
    EXPECT_NEAR(r.variables[5].Y, 1.32 * 17, 1e-9);
    const double factor = 1 + (1.32 * 17 - 1.2 * 17) / (1.2 * 19);
    EXPECT_NEAR(r.variables[6].Y, 1.2 * 23 * factor, 1e-9);
    EXPECT_NEAR(r.variables[7].Y, 1.2 * 27 * factor, 1e-9);
}

TEST(ModelCalculation, MalformedSnapshotsGiveNoCrashAndNoNaN) {
    const auto petrol = Petrol(1, 12);
    const auto gas = Gas({2, 2, 4, 4, 6, 6, 8, 8});
    TModelSnapshot beyond = Snapshot({30, 3, 6, 8, 13}); // point 0 beyond maxX
    TModelSnapshot equal = Snapshot({0, 3, 3, 3, 13, 13, 20});
    TModelSnapshot flat = Snapshot({0, 3, 6, 9, 13, 17}, 0); // every Tg equals point 0's
    TModelSnapshot empty;
    empty.points.fill({kModelAbsent, kModelAbsent});
    TModelSnapshot wild = Snapshot({0, 3, 6});
    wild.lastIdx = 99;
    for (const TModelSnapshot* s : std::initializer_list<const TModelSnapshot*>{&beyond, &equal, &flat, &empty, &wild, &kModel}) {
        const auto r = Calc(*s, petrol, gas, true);
        ExpectFinite(r);
        EXPECT_LE(r.variables.size(), 15u);
    }
    const auto single = Calc(Snapshot({0}), petrol, gas, true);
    EXPECT_EQ(single.variables.size(), 1u);
    // Point 0 beyond maxX is left where it is.
    EXPECT_DOUBLE_EQ(Calc(beyond, petrol, gas, true).variables[0].X, 30);
}

TEST(ModelCalculation, MoveAndTilt) {
    struct Case {
        const char* what;
        bool tilt;
        TUpDownButton button;
        bool shift;
        std::vector<double> tg;
    };
    // Starting Tg: 0.5, 2, 4.
    const Case cases[] = {
        {"move up", false, TUpDownButton::Up, false, {0.6, 2.1, 4.1}},
        {"move down shift", false, TUpDownButton::Down, true, {0, 1, 3}},
        {"move down", false, TUpDownButton::Down, false, {0.4, 1.9, 3.9}},
        {"move other", false, TUpDownButton::Other, true, {0.5, 2, 4}},
        {"tilt up", true, TUpDownButton::Up, false, {0.5, 2.02, 4.04}},
        {"tilt up shift", true, TUpDownButton::Up, true, {0.5, 2.2, 4.4}},
        {"tilt down", true, TUpDownButton::Down, false, {0.5, 2 / 1.01, 4 / 1.01}},
        {"tilt down shift", true, TUpDownButton::Down, true, {0.5, 2 / 1.1, 4 / 1.1}},
    };
    for (const Case& c : cases) {
        std::vector<TModelXY> pts{{0, 0.5}, {2, 2}, {4, 4}, {6, 7}};
        c.tilt ? TiltModel(pts, 2, c.button, c.shift) : MoveModel(pts, 2, c.button, c.shift);
        for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(pts[i].Y, c.tg[i], 1e-12) << c.what << " " << i;
        EXPECT_DOUBLE_EQ(pts[3].Y, 7) << c.what << ": beyond the last valid index";
    }
}

// "Move [ms]" reads the working copy, else the variable's own text; a disabled point 0 is no time.
TEST(ModelCalculation, MoveTextFromTheWorkingCopyOrTheVariable) {
    const std::vector<TModelXY> copy{{0, 1.3}, {2, 2.5}};
    EXPECT_EQ(ModelMoveText(copy, 3.0, "3.0"), "1.3");
    EXPECT_EQ(ModelMoveText({}, -1.2, "-1.2"), "-1.2");
    EXPECT_EQ(ModelMoveText({}, 3.0, "3.0"), "3.0");
    EXPECT_EQ(ModelMoveText({}, kModelAbsent, "65535.0"), "---");
}
