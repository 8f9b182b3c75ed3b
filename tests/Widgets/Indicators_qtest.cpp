// The round status indicator, the busy indicator and the taskbar progress stand-in.
#include <QHBoxLayout>
#include <QtTest>

#include "WidgetShot.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/Indicators.h"

using namespace tesk;

class IndicatorsTest : public QObject {
    Q_OBJECT
private slots:
    void indicatorsDrawTheirState()
    {
        QWidget host;
        host.resize(260, 80);
        auto* layout = new QHBoxLayout(&host);
        auto* holder = new QWidget(&host);
        holder->setMinimumSize(90, 60);
        auto* lamp = new TRoundIndicator(holder);
        lamp->setObjectName("IndGasState");
        lamp->setProperty("text", "GAS");
        lamp->setProperty("color", QColor(0, 160, 0));
        lamp->setProperty("fontColor", QColor(Qt::white));
        auto* busy = new TBusyIndicator(&host);
        busy->setObjectName("IndBusy");
        busy->setMinimumSize(48, 48);
        layout->addWidget(holder);
        layout->addWidget(busy);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        lamp->resize(60, 40);
        CenterControlInParent(lamp, true); // the page's helper keeps it square
        QCOMPARE(lamp->width(), lamp->height());

        busy->SetActive(true);
        QVERIFY(busy->Active());
        QVERIFY(SaveWidgetShot(host, "Indicators"));
        const QImage lampImage = lamp->grab().toImage();
        QCOMPARE(lampImage.pixelColor(lamp->width() / 2, 4), QColor(0, 160, 0));
        QVERIFY(lampImage.pixelColor(1, 1) != QColor(0, 160, 0)); // round: the corner is not filled
        busy->SetActive(false);
        QVERIFY(!busy->Active());
    }

    void taskbarProgressWithoutADockIsHarmless()
    {
        TTaskbarProgress progress;
        progress.SetProgress(30, 100);
        QVERIFY(progress.Running());
        progress.SetProgress(1, 0); // an empty range hides the bar
        QVERIFY(!progress.Running());
        progress.SetProgress(3, 4);
        progress.Stop();
        QVERIFY(!progress.Running());
    }
};

QTEST_MAIN(IndicatorsTest)
#include "Indicators_qtest.moc"
