#pragma once
// The lambda chart: two voltages over a sliding window, a thin face of TLambdaChartCore. Its
// panel (PnlLambda, the plot) is lent to the host, which moves it into a layout of its own.
#include <QWidget>

#include "Widgets/core/LambdaChart.h"

namespace tesk {

class TXYPlot;

class TCtlLambdaChart : public QWidget {
    Q_OBJECT
public:
    explicit TCtlLambdaChart(QWidget* parent = nullptr);

    QWidget* Panel() const;
    TXYPlot* Chart() const { return FChart; }
    TLambdaChartCore& Core() { return FCore; }

    // The host's tick: every tick while the emulation runs, and the live sample while shown.
    void AddBufferValues(uint64_t timeMillis) { FCore.AddBufferValues(timeMillis); }
    void AddValues(uint64_t timeMillis);
    void Clear(bool fullClear);
    void SetMinValue(double value);
    void SetMaxValue(double value);
    void SetTimeSpan(double seconds);

    static constexpr int kSeriesPointer = 0, kSeriesVar1 = 1, kSeriesVar2 = 2;

private:
    void Sync();

    TLambdaChartCore FCore;
    TXYPlot* FChart;
};

} // namespace tesk
