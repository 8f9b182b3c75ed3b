// The XY plot: three axes with every series kind, value <-> pixel through a series' axes, and
// the mouse signals in the order a point drag needs them.
#include <QApplication>
#include <QtTest>
#include <cmath>
#include <limits>

#include "QTestMain.h"
#include "WidgetShot.h"
#include "Widgets/XYPlot.h"

namespace XYPlot_qtest {

using namespace tesk;

// A small plot over 0..10 by 0..top without grid lines: only the series leave ink.
void BareArea(TXYPlot& plot, double top = 10)
{
    plot.resize(300, 200);
    plot.SetAxisRange(TPlotAxisId::Bottom, 0, 10);
    plot.SetAxisRange(TPlotAxisId::Left, 0, top);
    plot.Axis(TPlotAxisId::Left).grid = plot.Axis(TPlotAxisId::Bottom).grid = false;
}

class XYPlotTest : public QObject {
    Q_OBJECT
private slots:
    // Builds four series: bars at index 0, the line at 1, the right-axis points at 2 and the
    // inactive points at 3. The assertions below address each series by these indices, so adding
    // or reordering series changes which one they test.
    void drawsThreeAxesAndEverySeriesKind()
    {
        TXYPlot plot;
        plot.setObjectName("ChtModel");
        plot.resize(640, 360);
        plot.SetAxisRange(TPlotAxisId::Bottom, 0, 20, 2);
        plot.SetAxisRange(TPlotAxisId::Left, 0, 20);
        plot.Axis(TPlotAxisId::Left).title = "Tg [ms]";
        plot.Axis(TPlotAxisId::Right).visible = true;
        plot.Axis(TPlotAxisId::Right).title = "[bar]";
        plot.SetAxisRange(TPlotAxisId::Right, 0, 1.1);
        QVector<QPointF> line, bars, pressure;
        // The line's y is 2 + 0.8·x, so x = 4 gives 5.2. The hit test further down relies on that
        // point.
        for (int i = 0; i <= 20; ++i) line << QPointF(i, 2 + i * 0.8);
        line[10].setY(std::numeric_limits<double>::quiet_NaN()); // breaks the line
        // Bars stand only at odd x, with heights 1 + (x mod 5), so no bar shares x = 4 with the
        // line point that is hit-tested.
        for (int i = 1; i < 20; i += 2) bars << QPointF(i, 1 + (i % 5));
        // The pressure goes from 0.2 up to 1.0 at x = 20, which stays under the right axis's 1.1.
        for (int i = 0; i <= 20; i += 4) pressure << QPointF(i, 0.2 + i * 0.04);
        TPlotSeries barSeries{"Bars", TPlotSeriesKind::Bar};
        barSeries.color = QColor(120, 160, 230);
        barSeries.points = bars;
        plot.AddSeries(barSeries);
        TPlotSeries lineSeries{"Model", TPlotSeriesKind::Line};
        lineSeries.color = QColor(200, 0, 0);
        lineSeries.lineWidth = 2;
        lineSeries.pointsOnLine = true;
        lineSeries.marker = TPlotMarker::Square;
        lineSeries.markerSize = 5;
        lineSeries.points = line;
        plot.AddSeries(lineSeries);
        TPlotSeries pointSeries{"Pressure", TPlotSeriesKind::Point, TPlotAxisId::Right};
        pointSeries.color = QColor(0, 140, 0);
        pointSeries.marker = TPlotMarker::Diamond;
        pointSeries.valueMarks = true;
        pointSeries.markDecimals = 2;
        pointSeries.points = pressure;
        plot.AddSeries(pointSeries);
        TPlotSeries inactive{"Old", TPlotSeriesKind::Point};
        inactive.marker = TPlotMarker::Triangle;
        inactive.color = Qt::blue;
        inactive.active = false;
        // The infinite y makes the plot draw and hit-test a non-finite value in a series that is
        // also inactive.
        inactive.points = {{3, 15}, {5, 16}, {7, std::numeric_limits<double>::infinity()}};
        plot.AddSeries(inactive);
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        QVERIFY(SaveWidgetShot(plot, "XYPlot_axes_and_series"));

        // The right axis maps through its own range: 1.1 bar is the top of the area.
        const QRect area = plot.PlotArea();
        // Index 2 is the pressure series, so it maps through the right axis. The upper end of a
        // range lands one pixel past QRect::right(), because QRect's right edge is left + width −
        // 1.
        QCOMPARE(plot.ValueToPixel(2, {20, 1.1}), QPointF(area.right() + 1, area.top()));
        // Index 1 maps through the left axis. Its lower end likewise lands one pixel below
        // QRect::bottom().
        QCOMPARE(plot.ValueToPixel(1, {0, 0}), QPointF(area.left(), area.bottom() + 1));
        // A round trip through both mappings must return the value to within 1e-9, here on the
        // right axis.
        const QPointF value = plot.PixelToValue(2, plot.ValueToPixel(2, {7.5, 0.55}));
        QVERIFY(std::abs(value.x() - 7.5) < 1e-9 && std::abs(value.y() - 0.55) < 1e-9);
        // Inactive series are not hit.
        QCOMPARE(plot.PointAt(plot.ValueToPixel(3, {3, 15}), 3), (QPair<int, int>(-1, -1)));
        // (4, 5.2) is point 4 of the line. The bars have no point at x = 4, and the pressure at x
        // = 4 sits far lower on its own axis.
        QCOMPARE(plot.PointAt(plot.ValueToPixel(1, {4, 5.2}), 3), (QPair<int, int>(1, 4)));
    }

    void valueMarksAtTheEdgesAreWhole()
    {
        // The same mark in a corner of the area and in its middle leaves the same ink.
        const auto ink = [](QPointF point, double top) {
            TXYPlot plot;
            BareArea(plot, top);
            TPlotSeries marks{"Marks", TPlotSeriesKind::Point};
            marks.color = Qt::white; // light markers: only the text is dark
            marks.valueMarks = true;
            marks.markDecimals = 2;
            marks.points = {point};
            plot.AddSeries(marks);
            const QImage image = plot.grab().toImage();
            // Shrinking by one pixel keeps the area's frame out of the count.
            const QRect inside = plot.PlotArea().adjusted(1, 1, -1, -1);
            int dark = 0;
            for (int y = inside.top(); y <= inside.bottom(); ++y)
                for (int x = inside.left(); x <= inside.right(); ++x) dark += qGray(image.pixel(x, y)) < 100;
            return dark;
        };
        const int middle = ink({5, 5.55}, 10);
        QVERIFY(middle > 0);
        QCOMPARE(ink({0, 5.55}, 10), middle);  // left edge
        QCOMPARE(ink({10, 5.55}, 10), middle); // right edge
        // Raising the axis top to the point's own y puts the mark on the upper edge. Any clipping
        // of its label would lower the count.
        QCOMPARE(ink({5, 5.55}, 5.55), middle); // top edge
    }

    void fadedSeriesAreBlendedOnce_data()
    {
        // Each row gives a series kind, passed as int, and a device pixel ratio. Together they
        // make four rows.
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("pixelRatio");
        // A wide line that runs back over itself, and two bars at one x, the short one inside the tall.
        for (double ratio : {1.0, 2.0}) {
            QTest::addRow("wide line at %gx", ratio) << int(TPlotSeriesKind::Line) << ratio;
            QTest::addRow("bars at %gx", ratio) << int(TPlotSeriesKind::Bar) << ratio;
        }
    }
    // An inactive series is drawn faded. Where its own shape overlaps itself, the colour must
    // equal the single-cover colour rather than darken further, at both pixel ratios.
    void fadedSeriesAreBlendedOnce()
    {
        QFETCH(int, kind);
        QFETCH(double, pixelRatio);
        TXYPlot plot;
        BareArea(plot);
        TPlotSeries series{"Old", static_cast<TPlotSeriesKind>(kind)};
        series.color = QColor(200, 0, 0);
        series.active = false;
        series.lineWidth = 3;
        // Where the series covers the area once, and where it covers it twice.
        QPointF once, twice;
        if (series.kind == TPlotSeriesKind::Line) {
            // The third point turns back from 9 to 5, so x = 7 is crossed twice and x = 3 once.
            series.points = {{1, 5}, {9, 5}, {5, 5}};
            once = {3, 5};
            twice = {7, 5};
        } else {
            // The tall bar spans 0..8 and the short one 0..4, so y = 2 lies in both and y = 6.5
            // only in the tall bar.
            series.points = {{5, 8}, {5, 4}};
            once = {5, 6.5};
            twice = {5, 2};
        }
        plot.AddSeries(series);
        // The image has ratio times the widget's size, and its device pixel ratio lets render draw
        // in logical coordinates. The lookup below multiplies the logical pixel back up to find
        // the device pixel.
        QImage image((QSizeF(plot.size()) * pixelRatio).toSize(), QImage::Format_RGB32);
        image.setDevicePixelRatio(pixelRatio);
        plot.render(&image);
        const auto at = [&](QPointF value) { return image.pixel((plot.ValueToPixel(0, value) * pixelRatio).toPoint()); };
        // Faded: the white area shows through, so neither white nor the series' own colour.
        const QRgb faded = at(once);
        // The series colour (200, 0, 0) has no green and the area is white. A green level between
        // 100 and 250, with red at least 20 above it, means a partial blend.
        QVERIFY2(qGreen(faded) > 100 && qGreen(faded) < 250 && qRed(faded) > qGreen(faded) + 20,
                 qPrintable(QColor(faded).name()));
        QCOMPARE(QColor(at(twice)).name(), QColor(faded).name());
    }

    void lineBreaksAtANonFinitePoint_data()
    {
        // Rows cover widths 1 and 3, each both active and faded, since thin, wide and faded lines
        // can take separate drawing paths.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("active");
        for (int width : {1, 3})
            for (bool active : {true, false}) QTest::addRow("width %d%s", width, active ? "" : " faded") << width << active;
    }
    void lineBreaksAtANonFinitePoint()
    {
        QFETCH(int, width);
        QFETCH(bool, active);
        TXYPlot plot;
        BareArea(plot);
        TPlotSeries series{"Line", TPlotSeriesKind::Line};
        series.lineWidth = width;
        series.active = active;
        // The NaN at x = 5 must leave the stretch between x = 3 and x = 7 undrawn, while the
        // segments on either side still draw.
        series.points = {{1, 5}, {3, 5}, {5, std::numeric_limits<double>::quiet_NaN()}, {7, 5}, {9, 5}};
        plot.AddSeries(series);
        const QImage image = plot.grab().toImage();
        // The pixel the value lies in (a thin line at y.5 covers the row above the rounded one).
        const auto gray = [&](double x) {
            const QPointF at = plot.ValueToPixel(0, {x, 5});
            // Flooring, not rounding, picks the pixel the value falls in. For x = 5 this is the
            // middle of the gap, which must stay pure white (255).
            return qGray(image.pixel(int(std::floor(at.x())), int(std::floor(at.y()))));
        };
        QVERIFY(gray(2) < 250);
        QVERIFY(gray(8) < 250);
        QCOMPARE(gray(5), 255);
    }

    void degenerateAxisStillDraws()
    {
        TXYPlot plot;
        plot.resize(300, 200);
        // With an empty range the value-to-pixel scale has no span to divide. The test requires
        // finite pixels and a successful paint anyway.
        plot.SetAxisRange(TPlotAxisId::Left, 0, 0); // a disabled input's range
        TPlotSeries series;
        series.points = {{0, 0}, {0.5, 0}, {1, 0}};
        plot.AddSeries(series);
        const QPointF pixel = plot.ValueToPixel(0, {0.5, 0});
        QVERIFY(std::isfinite(pixel.y()));
        // A huge value is held at four area heights above the top rather than sent to an unbounded
        // coordinate.
        QCOMPARE(plot.ValueToPixel(0, {0.5, 1e300}).y(), double(plot.PlotArea().top() - 4 * plot.PlotArea().height()));
        QVERIFY(!plot.grab().isNull());
    }

    void dragOfAPointFiresTheSignalsInOrder()
    {
        TXYPlot plot;
        plot.resize(400, 300);
        plot.SetAxisRange(TPlotAxisId::Bottom, 0, 10);
        plot.SetAxisRange(TPlotAxisId::Left, 0, 10);
        TPlotSeries series{"Model", TPlotSeriesKind::Point};
        series.points = {{2, 2}, {4, 5}, {8, 6}};
        plot.AddSeries(series);
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));

        QStringList calls;
        int dragged = -1;
        // The press records which point lies within 5 pixels. The second member of the pair is the
        // point's index within series 0.
        connect(&plot, &TXYPlot::mousePressed, this, [&](QMouseEvent* e) {
            calls << "press";
            dragged = plot.PointAt(e->position(), 5).second;
        });
        connect(&plot, &TXYPlot::dragStarted, this, [&](QPoint) { calls << "drag"; });
        connect(&plot, &TXYPlot::mouseMoved, this, [&](QMouseEvent* e) {
            calls << "move";
            // Points move only while the left button is held and a point was hit at the press.
            // Pixel y is converted back to a value through series 0's axes.
            if (dragged >= 0 && (e->buttons() & Qt::LeftButton))
                plot.Series(0).points[dragged].setY(plot.PixelToValue(0, e->position()).y());
        });
        connect(&plot, &TXYPlot::mouseReleased, this, [&](QMouseEvent*) { calls << "release"; });

        const QPoint start = plot.ValueToPixel(0, {4, 5}).toPoint();
        const int step = QApplication::startDragDistance();
        QTest::mousePress(&plot, Qt::LeftButton, {}, start);
        // The first move goes half the start-drag distance. It must emit mouseMoved but not yet
        // dragStarted. For a move event the button is NoButton, while the held buttons carry
        // LeftButton.
        QMouseEvent small(QEvent::MouseMove, start + QPoint(0, step / 2), plot.mapToGlobal(start + QPoint(0, step / 2)),
                          Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(&plot, &small);
        const QPoint end = plot.ValueToPixel(0, {4, 3}).toPoint();
        // This move passes the threshold, so dragStarted must come before this move's mouseMoved,
        // as the expected sequence shows.
        QMouseEvent far(QEvent::MouseMove, end, plot.mapToGlobal(end), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(&plot, &far);
        QTest::mouseRelease(&plot, Qt::LeftButton, {}, end);

        QCOMPARE(calls, (QStringList{"press", "move", "drag", "move", "release"}));
        QCOMPARE(dragged, 1);
        // toPoint rounds the target pixel, so the dragged y is only expected within 0.1 of 3.
        QVERIFY(std::abs(plot.Series(0).points[1].y() - 3) < 0.1);
    }
};

TESK_QTEST_MAIN(XYPlotTest)
} // namespace XYPlot_qtest
#include "XYPlot_qtest.moc"
