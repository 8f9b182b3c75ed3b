#pragma once
// The program's own XY plot: ordered series of points drawn as lines, markers or bars over a
// bottom axis and a left and a right value axis. Pages keep their data in core objects and hand
// the plot arrays; they place their own labels and buttons from the axis pixels (afterDraw,
// resized) and edit points through the mouse and key signals.
#include <QColor>
#include <QImage>
#include <QLineF>
#include <QPointF>
#include <QString>
#include <QVector>
#include <QWidget>
#include <vector>

#include "Widgets/core/PlotAxis.h"

class QPainter;

namespace tesk {

enum class TPlotAxisId { Bottom, Left, Right };
enum class TPlotSeriesKind { Line, Point, Bar };
enum class TPlotMarker { Circle, Square, Triangle, Diamond, Cross };

struct TPlotAxis {
    TAxisSpec spec;
    bool visible = true;
    bool grid = true;
    int decimals = -1; // label decimals; -1 follows the tick step
    QString title;
};

struct TPlotSeries {
    QString name;
    TPlotSeriesKind kind = TPlotSeriesKind::Line;
    TPlotAxisId verticalAxis = TPlotAxisId::Left;
    QColor color = Qt::black;
    int lineWidth = 1;
    TPlotMarker marker = TPlotMarker::Circle;
    int markerSize = 7;
    bool pointsOnLine = false; // markers on a line series too
    double barWidth = 0.6;     // part of the smallest x spacing a bar takes
    bool valueMarks = false;   // the y value written above each point
    int markDecimals = 1;
    bool visible = true;
    bool active = true; // an inactive series is drawn faded and is not hit by PointAt
    QVector<QPointF> points{}; // defaulted like the rest, so an initialiser names only what differs
};

class TXYPlot : public QWidget {
    Q_OBJECT
public:
    explicit TXYPlot(QWidget* parent = nullptr);

    TPlotAxis& Axis(TPlotAxisId id);
    const TPlotAxis& Axis(TPlotAxisId id) const;
    void SetAxisRange(TPlotAxisId id, double min, double max, double increment = 0);
    void SetMargins(TPlotMargins margins);
    void SetBackground(const QColor& colour);

    int AddSeries(const TPlotSeries& series);
    int SeriesCount() const { return FSeries.size(); }
    TPlotSeries& Series(int index) { return FSeries[index]; }
    const TPlotSeries& Series(int index) const { return FSeries[index]; }
    void SetPoints(int series, const QVector<QPointF>& points);
    void ClearSeries();

    // The range an axis shows now (automatic axes from their visible series).
    TAxisRange AxisRange(TPlotAxisId id) const;
    // Value <-> pixel through the series' own axes.
    QPointF ValueToPixel(int series, QPointF value) const;
    QPointF PixelToValue(int series, QPointF pixel) const;
    // The plot area in widget pixels.
    QRect PlotArea() const;
    // The active, visible series' point nearest to pixel within tolerance, as (series, index);
    // (-1, -1) when none.
    QPair<int, int> PointAt(QPointF pixel, double tolerance) const;

signals:
    void afterDraw(QPainter* painter);
    void resized();
    void mousePressed(QMouseEvent* event);
    void mouseMoved(QMouseEvent* event);
    void mouseReleased(QMouseEvent* event);
    // Once per press, when the pointer has moved startDragDistance() from where it was pressed.
    void dragStarted(QPoint from);
    void keyPressed(QKeyEvent* event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The geometry of one paint: the area and every axis' range and map, worked out once.
    struct TFrame {
        TPlotArea area;
        TAxisRange ranges[3];
        TScaleMap maps[3];
        const TScaleMap& Map(TPlotAxisId id) const { return maps[static_cast<int>(id)]; }
    };
    TScaleMap Map(TPlotAxisId id) const;
    TScaleMap MapIn(TPlotAxisId id, const TPlotArea& area, TAxisRange range) const;
    TPlotArea Area() const;
    TFrame Frame() const;
    void DrawAxes(QPainter& painter, const TFrame& frame) const;
    void DrawSeries(QPainter& painter, const TPlotSeries& series, const TFrame& frame);
    template <typename Draw>
    void DrawFaded(QPainter& painter, const QRect& area, int alpha, Draw draw);

    TPlotAxis FAxes[3];
    TPlotMargins FMargins{4, 4, 4, 4};
    QColor FBackground = Qt::white;
    QVector<TPlotSeries> FSeries;
    std::vector<QPointF> FPixels;  // a line's pixels, kept between paints
    std::vector<QLineF> FSegments; // a wide line's segments, kept between paints
    QImage FLayer;                 // where a faded series is drawn, kept between paints
    QPoint FPressPos;
    bool FPressed = false;
    bool FDragging = false;
};

} // namespace tesk
