// The lambda chart fed from the controller's tick: history only while the emulation runs on a
// compatible controller, the live sample only while the page is shown, and a new connection
// starting from an empty history.
#include <QtTest>

#include "Pages/LambdaChartTarget.h"
#include "QTestMain.h"
#include "Widgets/CtlLambdaChart.h"

namespace LambdaChartTarget_qtest {

using namespace tesk;

class LambdaChartTargetTest : public QObject {
    Q_OBJECT
private slots:
    void ticksFeedHistoryAndLiveSamples()
    {
        TCtlLambdaChart chart;
        TLambdaChartCore& core = chart.Core();
        double input = 1.5;
        core.Variable1 = [&] { return input; };
        bool compatible = false, emulation = true, active = false;
        uint64_t now = 10'000;
        TLambdaChartTarget target(chart, {[&] { return compatible; }, [&] { return emulation; }, [&] { return active; },
                                          [&] { return now; }});

        target.ProcessCyclicValues(); // off-line: nothing to keep
        QCOMPARE(core.Slot(0).Millis, uint64_t(0));

        compatible = true;
        for (int i = 0; i < 3; ++i, now += 50) target.ProcessCyclicValues();
        QCOMPARE(core.BufferPos(), 2);
        QCOMPARE(core.Slot(2).Millis, uint64_t(10'100));
        QVERIFY(core.Series1().empty()); // hidden: history only

        emulation = false;
        active = true;
        target.ProcessCyclicValues();
        QCOMPARE(core.BufferPos(), 2);
        QCOMPARE(core.Series1().size(), size_t(1));
        QCOMPARE(core.Series1().back().value, 1.5);

        // Reconnected: the old history goes before the new connection's first sample.
        compatible = false;
        target.ProcessCyclicValues();
        compatible = true;
        emulation = true;
        now = 90'000;
        target.ProcessCyclicValues();
        QCOMPARE(core.BufferPos(), 0);
        QCOMPARE(core.Slot(0).Millis, uint64_t(90'000));
        QCOMPARE(core.Slot(1).Millis, uint64_t(0));
        QCOMPARE(core.StartTime(), uint64_t(90'000));
    }
};

TESK_QTEST_MAIN(LambdaChartTargetTest)
} // namespace LambdaChartTarget_qtest
#include "LambdaChartTarget_qtest.moc"
