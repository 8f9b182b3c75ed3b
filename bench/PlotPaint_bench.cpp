// The XY plot's painting into an offscreen picture: a full repaint at 1280 x 600 with 20 series and
// 2000 points (goal 5 ms), the map chart's worst case (160 map points, both trends, every series
// the map page has; goal 3 ms, it is redrawn on every 50 ms tick), and one tick of the lambda
// chart (buffered sample, live sample, trim and repaint of its panel; goal 1 ms) with the heap
// allocations a buffered sample makes (goal 0). Each figure is reported as the minimum and the
// median of its repetitions.
#include "QtBenchMain.h"
#include "Widgets/CtlLambdaChart.h"
#include "Widgets/XYPlot.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

// Every heap allocation of the process is counted: the C library's (Qt's containers allocate
// with malloc) and operator new's.
namespace {
std::atomic<long long> gAllocations{0};
}
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* malloc(size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(pointer, size);
}
void free(void* pointer) { __libc_free(pointer); }
}
void* operator new(std::size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = __libc_malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* pointer) noexcept { __libc_free(pointer); }
void operator delete[](void* pointer) noexcept { __libc_free(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { __libc_free(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { __libc_free(pointer); }

using namespace tesk;

namespace {

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// The repetitions every figure gets: min and median are what is read.
template <typename B>
void Repeated(B* b)
{
    b->Repetitions(15)->ComputeStatistics("min", Min)->ReportAggregatesOnly(true);
}

// 20 series over both value axes, every kind, 2000 points in all.
struct FullPlot {
    static constexpr int kPointsPerSeries = 100;
    TXYPlot plot;
    QImage image{1280, 600, QImage::Format_RGB32};

    FullPlot()
    {
        plot.resize(image.size());
        plot.SetAxisRange(TPlotAxisId::Bottom, 0, 100, 10);
        plot.Axis(TPlotAxisId::Left).spec.automatic = true;
        plot.Axis(TPlotAxisId::Left).title = "Tg [ms]";
        plot.Axis(TPlotAxisId::Right).visible = true;
        plot.Axis(TPlotAxisId::Right).title = "[bar]";
        plot.SetAxisRange(TPlotAxisId::Right, 0, 2.5);
        for (int s = 0; s < 20; ++s) {
            TPlotSeries series;
            series.name = QString("S%1").arg(s);
            series.kind = s < 14 ? TPlotSeriesKind::Line : s < 18 ? TPlotSeriesKind::Point : TPlotSeriesKind::Bar;
            series.verticalAxis = s % 4 == 3 ? TPlotAxisId::Right : TPlotAxisId::Left;
            series.color = QColor::fromHsv(s * 18, 220, 200);
            series.lineWidth = 1 + s % 2;
            series.marker = static_cast<TPlotMarker>(s % 5);
            series.markerSize = 5;
            series.active = s % 5 != 4;
            const double scale = series.verticalAxis == TPlotAxisId::Right ? 0.1 : 1.0;
            for (int i = 0; i < kPointsPerSeries; ++i)
                series.points << QPointF(i * 100.0 / kPointsPerSeries, scale * (10 + s + 8 * std::sin(i / (2.0 + s / 4.0))));
            plot.AddSeries(series);
        }
    }
};

// The plots the benchmarks share; they go before the application object does.
std::unique_ptr<FullPlot> full;

void BM_XYPlotFullRepaint(benchmark::State& state)
{
    if (!full) full = std::make_unique<FullPlot>();
    FullPlot& p = *full;
    for (auto _ : state) p.plot.render(&p.image);
    if (qEnvironmentVariableIsSet("TESK_SCREENSHOT_DIR"))
        p.image.save(qEnvironmentVariable("TESK_SCREENSHOT_DIR") + "/PlotPaint_bench_full.png");
}
BENCHMARK(BM_XYPlotFullRepaint)->Unit(benchmark::kMillisecond)->Apply(Repeated);

// The map chart as the map page builds it: 31 series in the page's order, 80 petrol and 80 gas
// points, both quadratic trends every 0.03 bar and the deviation marks of every fourth sample.
struct MapPlot {
    TXYPlot plot;
    QImage image{1280, 600, QImage::Format_RGB32};

    MapPlot()
    {
        plot.resize(image.size());
        plot.SetAxisRange(TPlotAxisId::Bottom, 0, 2.5, 0.1);
        plot.Axis(TPlotAxisId::Left).spec.automatic = true;
        plot.Axis(TPlotAxisId::Left).spec.keepMinimum = true;
        plot.Axis(TPlotAxisId::Right).visible = true;
        plot.SetAxisRange(TPlotAxisId::Right, 0, 5);
        const auto add = [&](TPlotSeriesKind kind, QColor colour, TPlotMarker marker = TPlotMarker::Circle, bool active = true) {
            TPlotSeries series;
            series.kind = kind;
            series.color = colour;
            series.marker = marker;
            series.active = active;
            return plot.AddSeries(series);
        };
        using K = TPlotSeriesKind;
        const int vline = add(K::Line, Qt::blue), hline = add(K::Line, Qt::red);
        plot.Series(vline).lineWidth = plot.Series(hline).lineWidth = 2;
        const int gas = add(K::Point, QColor(0, 255, 0), TPlotMarker::Square);
        const int petrol = add(K::Point, QColor(255, 128, 128));
        plot.Series(gas).markerSize = 5;
        const int actual = add(K::Point, Qt::black, TPlotMarker::Diamond);
        add(K::Line, Qt::red, TPlotMarker::Circle, false); // 5
        for (int i = 6; i <= 8; ++i) add(K::Point, Qt::darkRed);
        for (int i = 9; i <= 11; ++i) add(K::Point, Qt::darkGreen, TPlotMarker::Square, false);
        for (int i = 12; i <= 16; ++i) plot.Series(add(K::Line, Qt::darkRed, TPlotMarker::Circle, false)).pointsOnLine = true;
        for (int i = 17; i <= 21; ++i) plot.Series(add(K::Line, Qt::darkGreen, TPlotMarker::Square, false)).pointsOnLine = true;
        add(K::Point, Qt::gray, TPlotMarker::Square, false);
        add(K::Point, Qt::gray, TPlotMarker::Circle, false);
        const int trendPetrol = add(K::Line, Qt::red), trendGas = add(K::Line, Qt::green);
        plot.Series(trendPetrol).lineWidth = plot.Series(trendGas).lineWidth = 5;
        const int deviation = add(K::Point, Qt::black);
        plot.Series(deviation).valueMarks = true;
        plot.Series(deviation).markDecimals = 2;
        for (int i = 27; i <= 28; ++i) plot.Series(add(K::Point, Qt::blue, TPlotMarker::Diamond, false)).verticalAxis = TPlotAxisId::Right;
        add(K::Point, Qt::magenta);
        add(K::Point, Qt::cyan);

        QVector<QPointF> petrolPoints, gasPoints;
        for (int i = 0; i < 80; ++i) {
            const double pcol = 0.2 + i * 0.028;
            petrolPoints << QPointF(pcol, 2 + 4 * pcol + 0.6 * pcol * pcol + 0.3 * std::sin(i));
            gasPoints << QPointF(pcol + 0.01, 2.1 + 4 * pcol + 0.6 * pcol * pcol + 0.3 * std::cos(i));
        }
        plot.SetPoints(petrol, petrolPoints);
        plot.SetPoints(gas, gasPoints);
        QVector<QPointF> petrolTrend, gasTrend, marks;
        for (int k = 0; k <= std::lround((2.41 - 0.2) / 0.03); ++k) {
            const double x = 0.2 + 0.03 * k;
            petrolTrend << QPointF(x, 2 + 4 * x + 0.6 * x * x);
            gasTrend << QPointF(x, 2.1 + 4 * x + 0.6 * x * x);
            if (k % 4 == 0) marks << QPointF(x, 0.1);
        }
        plot.SetPoints(trendPetrol, petrolTrend);
        plot.SetPoints(trendGas, gasTrend);
        plot.SetPoints(deviation, marks);
        plot.SetPoints(vline, {{1.1, 0}, {1.1, 14}});
        plot.SetPoints(hline, {{0, 7.5}, {2.5, 7.5}});
        plot.SetPoints(actual, {{1.1, 7.5}});
    }
};

std::unique_ptr<MapPlot> map;

void BM_MapChartRepaint(benchmark::State& state)
{
    if (!map) map = std::make_unique<MapPlot>();
    MapPlot& p = *map;
    for (auto _ : state) p.plot.render(&p.image);
    if (qEnvironmentVariableIsSet("TESK_SCREENSHOT_DIR"))
        p.image.save(qEnvironmentVariable("TESK_SCREENSHOT_DIR") + "/PlotPaint_bench_map.png");
}
BENCHMARK(BM_MapChartRepaint)->Unit(benchmark::kMillisecond)->Apply(Repeated);

// The lambda chart a minute into the emulation (the window full, 601 points a series), ticking
// every 50 ms.
struct Lambda {
    TCtlLambdaChart chart;
    QImage image{900, 300, QImage::Format_RGB32};
    double input = 0, output = 0;
    uint64_t tick = 0;

    Lambda()
    {
        chart.resize(image.size());
        chart.Core().Variable1 = [this] { return input; };
        chart.Core().Variable2 = [this] { return output; };
        chart.SetMinValue(0);
        chart.SetMaxValue(1.1);
        for (int i = 0; i < 1200; ++i) Step();
        chart.Panel()->render(&image);
    }
    void Step()
    {
        ++tick;
        input = 0.45 + 0.4 * std::sin(tick / 15.0);
        output = input > 0.45 ? 0.8 : 0.1;
    }
    uint64_t Millis() const { return 1000 + 50 * tick; }
};
std::unique_ptr<Lambda> lambda;

void BM_LambdaChartTick(benchmark::State& state)
{
    if (!lambda) lambda = std::make_unique<Lambda>();
    Lambda& l = *lambda;
    for (auto _ : state) {
        l.Step();
        l.chart.AddBufferValues(l.Millis());
        l.chart.AddValues(l.Millis());
        l.chart.Panel()->render(&l.image);
    }
    // Buffered samples alone, counted over as many as the ring holds and more.
    constexpr int kSamples = 5000;
    const long long before = gAllocations.load();
    for (int i = 0; i < kSamples; ++i) {
        l.Step();
        l.chart.AddBufferValues(l.Millis());
    }
    state.counters["allocs_per_buffered_sample"] = double(gAllocations.load() - before) / kSamples;
    if (qEnvironmentVariableIsSet("TESK_SCREENSHOT_DIR"))
        l.image.save(qEnvironmentVariable("TESK_SCREENSHOT_DIR") + "/PlotPaint_bench_lambda.png");
}
BENCHMARK(BM_LambdaChartTick)->Unit(benchmark::kMicrosecond)->Apply(Repeated);

} // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv, [] {
        full.reset();
        map.reset();
        lambda.reset();
    });
}
