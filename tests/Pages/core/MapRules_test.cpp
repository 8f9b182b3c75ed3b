// The map chart's points, counts and trends, and the map page's range, ZERA, recount and beep rules.
#include "Pages/core/MapRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tesk;

namespace {
// n points on y = 2 + x + 3x^2 (+ shift), x from x0 in steps of 0.1.
std::vector<TMapXY> Cloud(int n, double x0, double shift = 0) {
    std::vector<TMapXY> points;
    for (int i = 0; i < n; ++i) {
        const double x = x0 + 0.1 * i;
        points.push_back({x, 2 + x + 3 * x * x + shift});
    }
    return points;
}
} // namespace

TEST(MapChartRules, PointsWithoutPressureOrTimeAreNeverDrawnNorFitted) {
    std::vector<TMapXY> points = Cloud(6, 0.3);
    points[1].y = 0;
    points[4].x = 0;
    EXPECT_EQ(DrawnMapPoints(points, 6).size(), 4u);
    // Only the first count points are in use; a device count of 255 reads no further than the map.
    EXPECT_EQ(DrawnMapPoints(points, 2).size(), 1u);
    EXPECT_EQ(DrawnMapPoints(points, 255).size(), 4u);
    EXPECT_EQ(DrawnMapPoints(points, -3).size(), 0u);
    // The trend asks for five points in use, not five drawn: four drawn of six in use make one,
    // four drawn of four in use none.
    const auto trend = MapTrend(DrawnMapPoints(points, 6), 6);
    ASSERT_TRUE(trend);
    EXPECT_NEAR(trend->fit.c2, 3, 1e-6);
    EXPECT_FALSE(MapTrend(DrawnMapPoints(points, 4), 4));
    // In use but none drawn: no coefficient and no curve.
    const auto none = MapTrend({}, 5);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->fit.c0, 0);
    EXPECT_TRUE(none->curve.empty());
}

// The UI thread samples the trends on every tick: a pressure the device gave as infinite, or one
// far out of any map, must not keep it sampling.
TEST(MapChartRules, AnInfiniteOrFarOutPressureNeitherHangsTheTrendNorIsDrawn) {
    std::vector<TMapXY> points = Cloud(8, 0.3);
    points[2].x = INFINITY;
    points[3].y = NAN;
    EXPECT_EQ(DrawnMapPoints(points, 8).size(), 6u);
    // Handed to the trend as they are, only the finite points are fitted.
    const auto trend = MapTrend(points, 8);
    ASSERT_TRUE(trend);
    EXPECT_DOUBLE_EQ(trend->greatest, 1.0);
    EXPECT_EQ(trend->curve.size(), 24u);
    EXPECT_NEAR(trend->fit.c2, 3, 1e-6);

    std::vector<TMapXY> far = Cloud(8, 0.3);
    far[7].x = 1e12;
    const auto cmp = CompareMapTrends(far, 8, far, 8);
    ASSERT_TRUE(cmp.petrol && cmp.ratio);
    EXPECT_LE(cmp.petrol->curve.size(), 4097u);
    EXPECT_NEAR(cmp.petrol->curve.back().x, 1e12, 1);
    EXPECT_LE(cmp.deviation.size(), 1025u);
}

TEST(MapChartRules, CountsInPerCentClampToTheMap) {
    struct Case {
        int count, size, percent;
    } cases[] = {{40, 80, 50}, {7, 10, 70}, {1, 80, 1}, {2, 80, 2}, {80, 80, 100},
                 {255, 80, 100}, {255, 10, 100}, {0, 10, 0}, {-1, 10, 0}};
    for (const Case& c : cases) EXPECT_EQ(MapFillPercent(c.count, c.size), c.percent) << c.count << "/" << c.size;
}

TEST(MapChartRules, TrendFitsTheCloudAndSamplesEvery003Bar) {
    const auto trend = MapTrend(Cloud(8, 0.3), 8);
    ASSERT_TRUE(trend);
    EXPECT_NEAR(trend->fit.c0, 2, 1e-6);
    EXPECT_NEAR(trend->fit.c1, 1, 1e-6);
    EXPECT_NEAR(trend->fit.c2, 3, 1e-6);
    EXPECT_DOUBLE_EQ(trend->least, 0.3);
    EXPECT_DOUBLE_EQ(trend->greatest, 1.0);
    // Round(0.7 / 0.03) = 23 -> 24 samples from the least x.
    ASSERT_EQ(trend->curve.size(), 24u);
    EXPECT_NEAR(trend->curve[1].x, 0.33, 1e-12);
}

TEST(MapChartRules, TrendComparisonRatios) {
    struct Case {
        const char* what;
        std::vector<TMapXY> petrol, gas;
        double ratio, mean;
        size_t deviationMarks;
    } cases[] = {
        {"coinciding", Cloud(8, 0.3), Cloud(8, 0.3), 100.0, 0.0, 6},
        {"gas 0.25 ms above", Cloud(8, 0.3), Cloud(8, 0.3, 0.25), 75.0, 0.25, 6},
        {"no common range", Cloud(5, 0.2), Cloud(5, 1.5, 0.25), 100.0, 0.0, 0},
    };
    for (const Case& c : cases) {
        const auto cmp = CompareMapTrends(c.petrol, int(c.petrol.size()), c.gas, int(c.gas.size()));
        ASSERT_TRUE(cmp.ratio) << c.what;
        EXPECT_NEAR(*cmp.ratio, c.ratio, 1e-6) << c.what;
        EXPECT_NEAR(*cmp.mean, c.mean, 1e-6) << c.what;
        EXPECT_EQ(cmp.deviation.size(), c.deviationMarks) << c.what;
    }
    EXPECT_EQ(FitRatioText(75.0, 0.25), "Fit ratio = 75.0%, 0.25");
    EXPECT_EQ(FitRatioText(100.0, 0.0), "Fit ratio = 100.0%, 0.00");
}

TEST(MapChartRules, FourGasPointsDrawOnlyThePetrolTrendAndKeepTheLabel) {
    const auto cmp = CompareMapTrends(Cloud(8, 0.3), 8, Cloud(4, 0.3), 4);
    EXPECT_TRUE(cmp.petrol);
    EXPECT_FALSE(cmp.gas);
    EXPECT_TRUE(cmp.deviation.empty());
    EXPECT_FALSE(cmp.ratio);
}

TEST(MapChartRules, VerificationPanelAndReducerWarning) {
    EXPECT_TRUE(MapAutoVerifyVisible(true, true, 1, 5, true, 0));
    EXPECT_TRUE(MapAutoVerifyVisible(true, true, 1, 3, false, 0x04));
    EXPECT_FALSE(MapAutoVerifyVisible(true, true, 1, 3, true, 0x04));
    EXPECT_FALSE(MapAutoVerifyVisible(true, true, 1, 3, false, 0x21)); // no level LED
    EXPECT_FALSE(MapAutoVerifyVisible(true, true, 0, 5, false, 0));
    EXPECT_FALSE(MapAutoVerifyVisible(false, true, 1, 5, false, 0));
    EXPECT_FALSE(MapAutoVerifyVisible(true, false, 1, 5, false, 0));
    EXPECT_TRUE(ReducerTooColdVisible(true, 39.9));
    EXPECT_FALSE(ReducerTooColdVisible(true, 40.0));
    EXPECT_FALSE(ReducerTooColdVisible(false, 39.9));
}

TEST(MapPageRules, RpmChoicesBeforeReleaseD) {
    EXPECT_FALSE(MapRpmChoiceAccepted(true, 1200, false, false));
    EXPECT_TRUE(MapRpmChoiceAccepted(true, 1200, false, true));
    EXPECT_TRUE(MapRpmChoiceAccepted(true, 1200, true, false));
    EXPECT_TRUE(MapRpmChoiceAccepted(true, 1500, false, false));
    EXPECT_FALSE(MapRpmChoiceAccepted(false, 1500, false, false));
    EXPECT_TRUE(MapRpmChoiceAccepted(false, 1750, false, false));
    EXPECT_EQ(MapRpmRefusalText(true, " 4.0D"), "1000 - 1400\r\n\r\nThis option is available from version: 4.0D");
    EXPECT_EQ(MapRpmRefusalText(false, " 4.0D"), "1000 - 1500\r\n\r\nThis option is available from version: 4.0D");
}

TEST(MapPageRules, MinimumAndMaximumFollowEachOther) {
    // Maximum 2500 is item 8; a minimum of 3000 moves it to the first later item above: 3500.
    EXPECT_EQ(FollowMaxRpm(8, 3000), 3500);
    EXPECT_EQ(FollowMaxRpm(-1, 1000), 1100);
    EXPECT_EQ(FollowMaxRpm(20, 8000), std::nullopt);
    EXPECT_EQ(FollowMaxRpm(std::numeric_limits<int>::max(), 0), std::nullopt);
    EXPECT_EQ(FollowMaxRpm(std::numeric_limits<int>::min(), 0), 1100);
    // Minimum 3000 is item 11; a maximum of 2500 moves it down to 2250.
    EXPECT_EQ(FollowMinRpm(11, 2500), 2250);
    EXPECT_EQ(FollowMinRpm(0, 1000), std::nullopt);
}

TEST(MapPageRules, ZeraPresentCell) {
    struct Case {
        int rpm;
        double tb;
        TZeraCell cell;
    } cases[] = {{2000, 4.4, {1, 1}}, {2001, 4.5, {2, 1}}, {2999, 5.0, {2, 2}}, {3000, 7.4, {3, 2}},
                 {4999, 11.5, {4, 4}}, {5000, 15.5, {5, 5}}, {0, 0.0, {1, 1}}, {9000, 30.0, {5, 5}}};
    for (const Case& c : cases) EXPECT_EQ(ZeraPresentCell(c.rpm, c.tb), c.cell) << c.rpm << " " << c.tb;
    EXPECT_EQ(ZeraColumnRpm(1), 2000);
    EXPECT_EQ(ZeraColumnRpm(5), 6000);
}

TEST(MapPageRules, ZeraCellColoursAndHint) {
    // 3 points at 0.45 bar and 2 at 0.8 bar; one more without time is left out.
    const std::vector<TMapXY> map = {{0.45, 3}, {0.45, 3.2}, {0.45, 3.4}, {0.8, 5}, {0.8, 5.5}, {0.45, 0}};
    const int low = ZeraCellPoints(map, 6, true), high = ZeraCellPoints(map, 6, false);
    EXPECT_EQ(low, 3);
    EXPECT_EQ(high, 2);
    EXPECT_EQ(ZeraColourIndex(low, true), 4);
    EXPECT_EQ(ZeraColourIndex(high, false), 2);
    EXPECT_EQ(ZeraColour(4), (TRgb{224, 255, 0}));
    // More points than the table holds: full green.
    EXPECT_EQ(ZeraColourIndex(8, false), 6);
    EXPECT_EQ(ZeraColourIndex(10, true), 6);
    // A pressure stored as 0.6 bar is a single-precision 0.60000002: above the band's edge, high.
    EXPECT_EQ(ZeraCellPoints(std::vector<TMapXY>{{0.6, 1}}, 1, true), 0);
    EXPECT_EQ(ZeraCellPoints(std::vector<TMapXY>{{0.6, 1}}, 1, false), 1);
    EXPECT_EQ(ZeraCellPoints(std::vector<TMapXY>{{0.5999999, 1}}, 1, true), 1);
    // A device count of 255 reads no further than the ten points of an RPM map.
    const std::vector<TMapXY> full(10, TMapXY{0.3, 2});
    EXPECT_EQ(ZeraCellPoints(full, 255, true), 10);

    EXPECT_EQ(ZeraHint(true, 3, false), "LOW Pcol (<= 0.6 [bar])  -  Petrol map points:  3 / 4  (75%)");
    EXPECT_EQ(ZeraHint(false, 2, true), "HIGH Pcol (&gt; 0.6 [bar])  -  Petrol map points:  2 / 6  (33%)");
}

TEST(MapPageRules, RecountUsesSessionDefaults) {
    const TMapSessionValues s = MapSessionWithDefaults({});
    EXPECT_EQ(s.minInterestingRpm, 1000);
    EXPECT_EQ(s.rpmClassStep, 100);
    EXPECT_DOUBLE_EQ(s.minInterestingPcol, 0.2);
    EXPECT_DOUBLE_EQ(s.pcolClassStep, 0.03);
    const TMapLocalValues local = RecountMapPoint(15, 10, s);
    EXPECT_EQ(local.rpm, 2500);
    EXPECT_FLOAT_EQ(local.pcol, 0.5f);
    const TMapLocalValues own = RecountMapPoint(2, 1, MapSessionWithDefaults({800, 50, 0.1, 0.05}));
    EXPECT_EQ(own.rpm, 900);
    EXPECT_FLOAT_EQ(own.pcol, 0.15f);
}

TEST(MapPageRules, RpmBeep) {
    TMapBeepInputs in{true, 40.0, true, false, 0.5, 0.4, 0.6};
    EXPECT_TRUE(MapRpmBeep(in));
    in.tred = 39.9;
    EXPECT_FALSE(MapRpmBeep(in));
    in.tred = 60;
    in.rpmInRange = false;
    EXPECT_FALSE(MapRpmBeep(in));
    in.rpmInRange = true;
    in.compatible = false;
    EXPECT_FALSE(MapRpmBeep(in));
    in.compatible = true;
    in.verifying = true;
    EXPECT_TRUE(MapRpmBeep(in));
    in.pcol = 0.6; // the band's upper end is outside
    EXPECT_FALSE(MapRpmBeep(in));
    in.pcol = 0.4;
    EXPECT_TRUE(MapRpmBeep(in));
}
