#include "Widgets/core/LambdaChart.h"

#include <gtest/gtest.h>

namespace tesk {
namespace {

// A chart whose two inputs the test sets; ticks start at 1000 ms, 50 ms apart.
struct Rig {
    TLambdaChartCore chart;
    double v1 = 0, v2 = 0;
    Rig() {
        chart.Variable1 = [this] { return v1; };
        chart.Variable2 = [this] { return v2; };
    }
    static uint64_t Tick(int n) { return 1000 + 50 * static_cast<uint64_t>(n); }
};

TEST(LambdaChart, EmptyChartShowsTheFirstWindowWithTheMarkerAtZero) {
    TLambdaChartCore chart;
    EXPECT_EQ(chart.TimeAxisMin(), 0);
    EXPECT_EQ(chart.TimeAxisMax(), 30);
    EXPECT_EQ(chart.Marker()[0].t, 0);
    EXPECT_EQ(chart.Marker()[0].value, -0.5);
    EXPECT_EQ(chart.Marker()[1].value, 5.5);
    chart.SetMaxValue(1.1);
    EXPECT_EQ(chart.Marker()[1].value, 1.6);
}

TEST(LambdaChart, RingKeepsTheNewest2000AndRedrawWalksFromTheOldest) {
    Rig rig;
    rig.chart.SetTimeSpan(1000); // window wider than the history: every slot is drawn
    for (int n = 0; n < 2001; ++n) {
        rig.v1 = n;
        rig.chart.AddBufferValues(Rig::Tick(n));
    }
    EXPECT_EQ(rig.chart.BufferPos(), 0); // sample 2000 overwrote slot 0, the oldest
    EXPECT_EQ(rig.chart.Slot(0).Millis, Rig::Tick(2000));
    rig.chart.Clear(false);
    const auto& s1 = rig.chart.Series1();
    ASSERT_EQ(s1.size(), 2000u);
    EXPECT_EQ(s1.front().value, 1); // sample 0 is gone
    EXPECT_EQ(s1.back().value, 2000);
    EXPECT_EQ(s1.front().t, 0); // the start time is the oldest sample drawn
    EXPECT_DOUBLE_EQ(s1.back().t, 99.95);
    EXPECT_EQ(rig.chart.StartTime(), Rig::Tick(1));
}

TEST(LambdaChart, RedrawShowsOnlyTheLastWindowAndAFullClearNothing) {
    Rig rig;
    for (int n = 0; n < 1200; ++n) rig.chart.AddBufferValues(Rig::Tick(n)); // 60 s of history
    rig.chart.Clear(false);
    EXPECT_EQ(rig.chart.Series1().size(), 601u); // the last 30 s, both ends included
    EXPECT_DOUBLE_EQ(rig.chart.TimeAxisMin(), 0);
    EXPECT_DOUBLE_EQ(rig.chart.TimeAxisMax(), 30);

    rig.chart.Clear(true);
    EXPECT_TRUE(rig.chart.Series1().empty());
    EXPECT_TRUE(rig.chart.Series2().empty());
    EXPECT_EQ(rig.chart.StartTime(), 0u);
    rig.chart.Clear(false); // every slot is empty now
    EXPECT_TRUE(rig.chart.Series1().empty());
}

TEST(LambdaChart, WindowSlidesOnceTheNewestTimePassesTheSpan) {
    Rig rig;
    for (int n = 0; n <= 600; ++n) {
        rig.v1 = 0.1;
        rig.chart.AddValues(Rig::Tick(n));
    }
    EXPECT_DOUBLE_EQ(rig.chart.TimeAxisMin(), 0); // newest is exactly 30: [0, 30]
    EXPECT_DOUBLE_EQ(rig.chart.TimeAxisMax(), 30);
    for (int n = 601; n <= 1200; ++n) rig.chart.AddValues(Rig::Tick(n));
    EXPECT_DOUBLE_EQ(rig.chart.TimeAxisMin(), 30);
    EXPECT_DOUBLE_EQ(rig.chart.TimeAxisMax(), 60);
    EXPECT_DOUBLE_EQ(rig.chart.Marker()[0].t, 60);
    EXPECT_EQ(rig.chart.Series1().size(), 601u); // trimmed to one window
    EXPECT_DOUBLE_EQ(rig.chart.Series1().front().t, 30);
    rig.chart.SetTimeSpan(10);
    EXPECT_EQ(rig.chart.Series1().size(), 201u);
    EXPECT_DOUBLE_EQ(rig.chart.TimeAxisMin(), 50);
}

TEST(LambdaChart, AnUnsetVariableLeavesItsSeriesEmptyAndItsSlotsUntouched) {
    Rig rig;
    rig.v2 = 3.3;
    rig.chart.AddBufferValues(Rig::Tick(0));
    rig.chart.Variable2 = nullptr;
    rig.v1 = 1.5;
    rig.chart.AddBufferValues(Rig::Tick(1));
    rig.chart.AddBufferValues(Rig::Tick(2)); // the ring's slot 2 had never held a Value2
    EXPECT_EQ(rig.chart.Slot(0).Value2, 3.3);
    EXPECT_EQ(rig.chart.Slot(1).Value2, 0);
    EXPECT_EQ(rig.chart.Slot(1).Value1, 1.5);
    rig.chart.AddValues(Rig::Tick(3));
    rig.chart.Clear(false);
    EXPECT_EQ(rig.chart.Series1().size(), 3u);
    EXPECT_TRUE(rig.chart.Series2().empty());
}

} // namespace
} // namespace tesk
