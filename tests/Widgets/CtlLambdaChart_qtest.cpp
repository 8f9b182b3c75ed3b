// The lambda chart after a minute of samples: the window has slid to the last 30 s.
#include <QtTest>
#include <cmath>

#include "QTestMain.h"
#include "WidgetShot.h"
#include "Widgets/CtlLambdaChart.h"
#include "Widgets/XYPlot.h"

namespace CtlLambdaChart_qtest {

using namespace tesk;

class CtlLambdaChartTest : public QObject {
    Q_OBJECT
private slots:
    void showsTheLastWindowAfterAMinuteOfSamples()
    {
        TCtlLambdaChart chart;
        chart.resize(520, 220);
        double input = 0, output = 0;
        chart.Core().Variable1 = [&] { return input; };
        chart.Core().Variable2 = [&] { return output; };
        chart.SetTimeSpan(30);
        chart.SetMinValue(0);
        chart.SetMaxValue(1.1);
        // Timestamps run from 1000 to 1000 + 50 * 1200 = 61000 ms, so the newest sample lies 60 s
        // after the first one.
        for (int n = 0; n <= 1200; ++n) { // 60 s of 50 ms ticks
            input = 0.45 + 0.4 * std::sin(n / 15.0);
            // The output is a two-level step that follows the sine: 0.8 while the input is above
            // 0.45, else 0.1.
            output = input > 0.45 ? 0.8 : 0.1;
            chart.AddBufferValues(1000 + 50 * n);
            chart.AddValues(1000 + 50 * n);
        }
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        QVERIFY(SaveWidgetShot(chart, "CtlLambdaChart_60s"));
        const TXYPlot* plot = chart.Chart();
        // The bottom axis shows the 30 s span that ends at the newest sample, from 30 to 60.
        QCOMPARE(plot->AxisRange(TPlotAxisId::Bottom).min, 30.0);
        QCOMPARE(plot->AxisRange(TPlotAxisId::Bottom).max, 60.0);
        // 30 s at 50 ms steps makes 600 intervals; both ends are kept, giving 601 points.
        QCOMPARE(plot->Series(TCtlLambdaChart::kSeriesVar1).points.size(), 601);
        QCOMPARE(plot->Series(TCtlLambdaChart::kSeriesPointer).points.at(1), QPointF(60, 1.6));

        // Shown again later: redrawn from the history alone.
        chart.Clear(false);
        // Clear(false) keeps the history, so the variable series still hold their 601 points.
        QCOMPARE(plot->Series(TCtlLambdaChart::kSeriesVar2).points.size(), 601);
        chart.Clear(true);
        QCOMPARE(plot->Series(TCtlLambdaChart::kSeriesVar1).points.size(), 0);
        // A full clear empties the series, and the axis falls back to end at the 30 s span.
        QCOMPARE(plot->AxisRange(TPlotAxisId::Bottom).max, 30.0);
    }
};

TESK_QTEST_MAIN(CtlLambdaChartTest)
} // namespace CtlLambdaChart_qtest
#include "CtlLambdaChart_qtest.moc"
