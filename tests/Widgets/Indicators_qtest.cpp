// The round status indicator, the busy indicator and the taskbar progress stand-in.
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>
#include <QtTest>

#include "QTestMain.h"
#include "WidgetShot.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/Indicators.h"

namespace Indicators_qtest {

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

    // A caption wider than the circle ("Valve CLOSE" on a 72-pixel lamp) is fitted into it
    // whole, rather than cut at the circle's edges.
    void aLongCaptionIsFittedIntoTheCircleWhole()
    {
        TRoundIndicator lamp;
        lamp.setFixedSize(120, 72);
        lamp.SetCaption("Valve CLOSE");
        lamp.SetFillColor(QColor(128, 128, 0));
        lamp.SetTextColor(QColor(255, 0, 0));
        QFont font = lamp.font();
        font.setPixelSize(14);
        font.setBold(true);
        lamp.setFont(font);
        const QImage image = lamp.grab().toImage();
        const QPointF centre(lamp.width() / 2.0, lamp.height() / 2.0);
        const double radius = (std::min(lamp.width(), lamp.height()) - 2) / 2.0;
        int inside = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() < 200 || c.green() > 60 || c.blue() > 60) continue; // not the caption's
                // A cut caption runs into the circle's left and right edges.
                const bool atEdge = std::abs(x + 0.5 - centre.x()) > 0.8 * radius;
                QVERIFY2(!atEdge, qPrintable(QString("caption at %1,%2").arg(x).arg(y)));
                ++inside;
            }
        QVERIFY(inside > 20); // and it is drawn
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

TESK_QTEST_MAIN(IndicatorsTest)
} // namespace Indicators_qtest
#include "Indicators_qtest.moc"
