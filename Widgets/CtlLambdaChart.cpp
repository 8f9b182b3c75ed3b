/*
 * Shows a TLambdaChartCore in a TXYPlot with three series: a marker and two value lines. Each
 * mutating call forwards to the core and then runs Sync, which copies the core's points and its
 * time and value ranges into the plot and requests a repaint. AddBufferValues reaches only the
 * core, so its samples appear at the next call that syncs. Series are addressed by index, so the
 * order they are added must match the kSeries constants.
 */
#include "Widgets/CtlLambdaChart.h"

#include <QVBoxLayout>

#include "Widgets/XYPlot.h"

namespace tesk {
namespace {
// Refills a series' points in place, so a tick reuses the array it had.
template <typename Points>
void Fill(QVector<QPointF>& target, const Points& source) {
    target.resize(static_cast<qsizetype>(source.size()));
    qsizetype i = 0;
    for (const TLambdaPoint& p : source) target[i++] = QPointF(p.t, p.value);
}
} // namespace

// The plot is created with this widget as parent, so Qt destroys it with the chart.
TCtlLambdaChart::TCtlLambdaChart(QWidget* parent) : QWidget(parent), FChart(new TXYPlot(this)) {
    setObjectName("CtlLambdaChart");
    FChart->setObjectName("ChtLambda");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FChart);
    FChart->SetBackground(QColor(227, 227, 227));
    FChart->SetMargins({8, 10, 6, 0});
    FChart->SetAxisRange(TPlotAxisId::Bottom, 0, 30, 2);
    FChart->SetAxisRange(TPlotAxisId::Left, 0, 5);
    FChart->Axis(TPlotAxisId::Left).decimals = 1;
    TPlotSeries pointer{"Series_LAM_POINTER"};
    pointer.color = QColor(0, 0, 160);
    TPlotSeries var1{"Series_LAM_VAR1"};
    var1.color = QColor(255, 64, 64);
    var1.lineWidth = 2;
    TPlotSeries var2{"Series_LAM_VAR2"};
    var2.color = QColor(0, 128, 0);
    var2.lineWidth = 2;
    // Adding pointer, var1 and var2 in this order gives them indices 0, 1 and 2, matching
    // kSeriesPointer, kSeriesVar1 and kSeriesVar2.
    for (TPlotSeries* series : {&pointer, &var1, &var2}) {
        series->points.reserve(TLambdaChartCore::kBufferSize + 1);
        FChart->AddSeries(*series);
    }
    // The plot starts out showing the core's initial points and ranges.
    Sync();
}

QWidget* TCtlLambdaChart::Panel() const { return FChart; }

void TCtlLambdaChart::AddValues(uint64_t timeMillis) {
    FCore.AddValues(timeMillis);
    Sync();
}

void TCtlLambdaChart::Clear(bool fullClear) {
    FCore.Clear(fullClear);
    Sync();
}

void TCtlLambdaChart::SetMinValue(double value) {
    FCore.SetMinValue(value);
    Sync();
}

void TCtlLambdaChart::SetMaxValue(double value) {
    FCore.SetMaxValue(value);
    Sync();
}

void TCtlLambdaChart::SetTimeSpan(double seconds) {
    FCore.SetTimeSpan(seconds);
    Sync();
}

void TCtlLambdaChart::Sync() {
    Fill(FChart->Series(kSeriesPointer).points, FCore.Marker());
    Fill(FChart->Series(kSeriesVar1).points, FCore.Series1());
    Fill(FChart->Series(kSeriesVar2).points, FCore.Series2());
    // The axis limits are overwritten from the core on every sync, so the core's ranges always win
    // over the plot's own settings.
    TAxisSpec& time = FChart->Axis(TPlotAxisId::Bottom).spec;
    time.min = FCore.TimeAxisMin();
    time.max = FCore.TimeAxisMax();
    TAxisSpec& value = FChart->Axis(TPlotAxisId::Left).spec;
    value.min = FCore.MinValue();
    value.max = FCore.MaxValue();
    FChart->update();
}

} // namespace tesk
