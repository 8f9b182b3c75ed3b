#include "Widgets/XYPlot.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <limits>

namespace tesk {
namespace {
constexpr int kTickLength = 4;
constexpr int kMaxTicks = 10;

bool Finite(QPointF point) { return std::isfinite(point.x()) && std::isfinite(point.y()); }

int DecimalsFor(const TPlotAxis& axis, const std::vector<double>& ticks) {
    if (axis.decimals >= 0) return axis.decimals;
    if (ticks.size() < 2) return 0;
    const double step = std::abs(ticks[1] - ticks[0]);
    return step >= 1 ? 0 : std::min(6, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
}

void DrawMarker(QPainter& painter, TPlotMarker marker, QPointF at, double size) {
    const double r = size / 2;
    switch (marker) {
    case TPlotMarker::Circle: painter.drawEllipse(at, r, r); break;
    case TPlotMarker::Square: painter.drawRect(QRectF(at.x() - r, at.y() - r, size, size)); break;
    case TPlotMarker::Triangle: {
        const QPointF tri[3] = {{at.x(), at.y() - r}, {at.x() + r, at.y() + r}, {at.x() - r, at.y() + r}};
        painter.drawPolygon(tri, 3);
        break;
    }
    case TPlotMarker::Diamond: {
        const QPointF dia[4] = {{at.x(), at.y() - r}, {at.x() + r, at.y()}, {at.x(), at.y() + r}, {at.x() - r, at.y()}};
        painter.drawPolygon(dia, 4);
        break;
    }
    case TPlotMarker::Cross:
        painter.drawLine(QPointF(at.x() - r, at.y() - r), QPointF(at.x() + r, at.y() + r));
        painter.drawLine(QPointF(at.x() - r, at.y() + r), QPointF(at.x() + r, at.y() - r));
        break;
    }
}
} // namespace

TXYPlot::TXYPlot(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    FAxes[static_cast<int>(TPlotAxisId::Right)].visible = false;
}

TPlotAxis& TXYPlot::Axis(TPlotAxisId id) { return FAxes[static_cast<int>(id)]; }
const TPlotAxis& TXYPlot::Axis(TPlotAxisId id) const { return FAxes[static_cast<int>(id)]; }

void TXYPlot::SetAxisRange(TPlotAxisId id, double min, double max, double increment) {
    TAxisSpec& spec = Axis(id).spec;
    spec.automatic = false;
    spec.min = min;
    spec.max = max;
    spec.increment = increment;
    update();
}

void TXYPlot::SetMargins(TPlotMargins margins) {
    FMargins = margins;
    update();
}

void TXYPlot::SetBackground(const QColor& colour) {
    FBackground = colour;
    update();
}

int TXYPlot::AddSeries(const TPlotSeries& series) {
    FSeries.append(series);
    update();
    return FSeries.size() - 1;
}

void TXYPlot::SetPoints(int series, const QVector<QPointF>& points) {
    if (series < 0 || series >= FSeries.size()) return;
    FSeries[series].points = points;
    update();
}

void TXYPlot::ClearSeries() {
    FSeries.clear();
    update();
}

TAxisRange TXYPlot::AxisRange(TPlotAxisId id) const {
    const TPlotAxis& axis = Axis(id);
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    if (axis.spec.automatic) {
        for (const TPlotSeries& series : FSeries) {
            if (!series.visible) continue;
            if (id != TPlotAxisId::Bottom && series.verticalAxis != id) continue;
            for (const QPointF& p : series.points) {
                if (!Finite(p)) continue;
                const double v = id == TPlotAxisId::Bottom ? p.x() : p.y();
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
    }
    return ResolveAxisRange(axis.spec, lo, hi);
}

TPlotArea TXYPlot::Area() const {
    const QFontMetrics metrics(font());
    const int labelWidth = metrics.horizontalAdvance("-0000.0") + kTickLength + 2;
    const int leftLabels = Axis(TPlotAxisId::Left).visible ? labelWidth : 0;
    const int rightLabels = Axis(TPlotAxisId::Right).visible ? labelWidth : 0;
    const int bottomLabels = Axis(TPlotAxisId::Bottom).visible ? metrics.height() + kTickLength + 2 : 0;
    // Half a label's height above the area, so the top tick's label is not cut.
    TPlotMargins outer = FMargins;
    if (leftLabels || rightLabels) outer.top = std::max(outer.top, metrics.height() / 2);
    if (bottomLabels) outer.right = std::max(outer.right, metrics.horizontalAdvance("0000") / 2);
    return PlotAreaFor(width(), height(), outer, leftLabels, rightLabels, bottomLabels);
}

QRect TXYPlot::PlotArea() const {
    const TPlotArea area = Area();
    return {area.left, area.top, area.width, area.height};
}

TScaleMap TXYPlot::Map(TPlotAxisId id) const {
    const TPlotArea area = Area();
    const TAxisRange range = AxisRange(id);
    if (id == TPlotAxisId::Bottom) return {range.min, range.max, double(area.left), double(area.left + area.width)};
    return {range.min, range.max, double(area.top + area.height), double(area.top)};
}

QPointF TXYPlot::ValueToPixel(int series, QPointF value) const {
    const TPlotAxisId vertical = series >= 0 && series < FSeries.size() ? FSeries[series].verticalAxis : TPlotAxisId::Left;
    return {Map(TPlotAxisId::Bottom).ToPixelClamped(value.x()), Map(vertical).ToPixelClamped(value.y())};
}

QPointF TXYPlot::PixelToValue(int series, QPointF pixel) const {
    const TPlotAxisId vertical = series >= 0 && series < FSeries.size() ? FSeries[series].verticalAxis : TPlotAxisId::Left;
    return {Map(TPlotAxisId::Bottom).ToValue(pixel.x()), Map(vertical).ToValue(pixel.y())};
}

QPair<int, int> TXYPlot::PointAt(QPointF pixel, double tolerance) const {
    QPair<int, int> best{-1, -1};
    double bestDistance = tolerance * tolerance;
    for (int s = 0; s < FSeries.size(); ++s) {
        const TPlotSeries& series = FSeries[s];
        if (!series.visible || !series.active) continue;
        for (int i = 0; i < series.points.size(); ++i) {
            if (!Finite(series.points[i])) continue;
            const QPointF d = ValueToPixel(s, series.points[i]) - pixel;
            const double distance = d.x() * d.x() + d.y() * d.y();
            if (distance <= bestDistance) {
                bestDistance = distance;
                best = {s, i};
            }
        }
    }
    return best;
}

void TXYPlot::DrawAxes(QPainter& painter, const TPlotArea& area) const {
    const QRect rect(area.left, area.top, area.width, area.height);
    const QFontMetrics metrics(font());
    for (TPlotAxisId id : {TPlotAxisId::Bottom, TPlotAxisId::Left, TPlotAxisId::Right}) {
        const TPlotAxis& axis = Axis(id);
        if (!axis.visible) continue;
        const TAxisRange range = AxisRange(id);
        const std::vector<double> ticks = AxisTicks(range, axis.spec.increment, kMaxTicks);
        const int decimals = DecimalsFor(axis, ticks);
        const TScaleMap map = Map(id);
        for (double tick : ticks) {
            const double pixel = std::round(map.ToPixel(tick));
            const QString label = QString::number(tick, 'f', decimals);
            if (id == TPlotAxisId::Bottom) {
                if (axis.grid) {
                    painter.setPen(QColor(200, 200, 200));
                    painter.drawLine(QPointF(pixel, rect.top()), QPointF(pixel, rect.bottom()));
                }
                painter.setPen(palette().color(QPalette::WindowText));
                painter.drawLine(QPointF(pixel, rect.bottom()), QPointF(pixel, rect.bottom() + kTickLength));
                const int w = metrics.horizontalAdvance(label);
                painter.drawText(QPointF(pixel - w / 2.0, rect.bottom() + kTickLength + metrics.ascent() + 1), label);
            } else {
                const bool left = id == TPlotAxisId::Left;
                if (axis.grid && left) {
                    painter.setPen(QColor(200, 200, 200));
                    painter.drawLine(QPointF(rect.left(), pixel), QPointF(rect.right(), pixel));
                }
                painter.setPen(palette().color(QPalette::WindowText));
                const int x = left ? rect.left() : rect.right();
                const int tick = left ? -kTickLength : kTickLength;
                painter.drawLine(QPointF(x, pixel), QPointF(x + tick, pixel));
                const int w = metrics.horizontalAdvance(label);
                const double tx = left ? x - kTickLength - 2 - w : x + kTickLength + 2;
                painter.drawText(QPointF(tx, pixel + metrics.ascent() / 2.0 - 1), label);
            }
        }
        if (!axis.title.isEmpty()) {
            painter.setPen(palette().color(QPalette::WindowText));
            if (id == TPlotAxisId::Bottom)
                painter.drawText(QRect(rect.left(), rect.bottom() - metrics.height(), rect.width(), metrics.height()),
                                 Qt::AlignRight | Qt::AlignVCenter, axis.title);
            else
                painter.drawText(QRect(rect.left() + 2, rect.top() + 1, rect.width() - 4, metrics.height()),
                                 (id == TPlotAxisId::Left ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, axis.title);
        }
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

void TXYPlot::DrawSeries(QPainter& painter, const TPlotSeries& series) const {
    const int index = static_cast<int>(&series - FSeries.constData());
    QColor colour = series.color;
    if (!series.active) colour.setAlpha(90);
    const TScaleMap xMap = Map(TPlotAxisId::Bottom);
    const TScaleMap yMap = Map(series.verticalAxis);
    if (series.kind == TPlotSeriesKind::Line) {
        // One path; a non-finite point breaks the line instead of pulling it off the chart.
        QPainterPath path;
        bool open = false;
        for (const QPointF& p : series.points) {
            if (!Finite(p)) {
                open = false;
                continue;
            }
            const QPointF px(xMap.ToPixelClamped(p.x()), yMap.ToPixelClamped(p.y()));
            if (open) path.lineTo(px);
            else path.moveTo(px);
            open = true;
        }
        painter.setPen(QPen(colour, series.lineWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    } else if (series.kind == TPlotSeriesKind::Bar) {
        double spacing = std::numeric_limits<double>::infinity();
        for (int i = 1; i < series.points.size(); ++i)
            if (Finite(series.points[i]) && Finite(series.points[i - 1]))
                spacing = std::min(spacing, std::abs(xMap.ToPixel(series.points[i].x()) - xMap.ToPixel(series.points[i - 1].x())));
        if (!std::isfinite(spacing) || spacing < 1) spacing = 20;
        const double half = std::max(1.0, spacing * series.barWidth / 2);
        const TAxisRange range = AxisRange(series.verticalAxis);
        const double base = yMap.ToPixelClamped(std::clamp(0.0, std::min(range.min, range.max), std::max(range.min, range.max)));
        painter.setPen(QPen(colour.darker(130), 1));
        painter.setBrush(colour);
        for (const QPointF& p : series.points) {
            if (!Finite(p)) continue;
            const double x = xMap.ToPixelClamped(p.x()), y = yMap.ToPixelClamped(p.y());
            painter.drawRect(QRectF(QPointF(x - half, std::min(y, base)), QPointF(x + half, std::max(y, base))));
        }
    }
    if (series.kind == TPlotSeriesKind::Point || series.pointsOnLine) {
        painter.setPen(QPen(colour.darker(150), 1));
        painter.setBrush(colour);
        for (const QPointF& p : series.points)
            if (Finite(p)) DrawMarker(painter, series.marker, {xMap.ToPixelClamped(p.x()), yMap.ToPixelClamped(p.y())}, series.markerSize);
    }
    if (series.valueMarks) {
        painter.setPen(palette().color(QPalette::WindowText));
        const QFontMetrics metrics(font());
        for (const QPointF& p : series.points) {
            if (!Finite(p)) continue;
            const QString text = QString::number(p.y(), 'f', series.markDecimals);
            const QPointF at = ValueToPixel(index, p);
            painter.drawText(QPointF(at.x() - metrics.horizontalAdvance(text) / 2.0, at.y() - series.markerSize / 2.0 - 3), text);
        }
    }
}

void TXYPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const TPlotArea area = Area();
    const QRect plotRect(area.left, area.top, area.width, area.height);
    painter.fillRect(plotRect, FBackground);
    DrawAxes(painter, area);
    painter.save();
    painter.setClipRect(plotRect);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const TPlotSeries& series : FSeries)
        if (series.visible) DrawSeries(painter, series);
    painter.restore();
    emit afterDraw(&painter);
}

void TXYPlot::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    emit resized();
}

void TXYPlot::mousePressEvent(QMouseEvent* event) {
    FPressPos = event->position().toPoint();
    FPressed = true;
    FDragging = false;
    emit mousePressed(event);
}

void TXYPlot::mouseMoveEvent(QMouseEvent* event) {
    if (FPressed && !FDragging &&
        (event->position().toPoint() - FPressPos).manhattanLength() >= QApplication::startDragDistance()) {
        FDragging = true;
        emit dragStarted(FPressPos);
    }
    emit mouseMoved(event);
}

void TXYPlot::mouseReleaseEvent(QMouseEvent* event) {
    FPressed = false;
    FDragging = false;
    emit mouseReleased(event);
}

void TXYPlot::keyPressEvent(QKeyEvent* event) {
    emit keyPressed(event);
    if (!event->isAccepted()) QWidget::keyPressEvent(event);
}

} // namespace tesk
