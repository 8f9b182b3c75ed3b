/*
 * Draws the plot widget and maps between values and pixels. Each paint builds one frame: the plot
 * area, sized from the font's labels and the margins, then a range and a value-to-pixel map for
 * each axis. DrawAxes draws the axes from that frame, then DrawSeries draws each visible series,
 * clipped to the area and antialiased. A faded series is drawn opaque into a reused layer image,
 * which then goes onto the picture at the series' alpha. Hit testing and value/pixel conversion
 * recompute the same area and maps outside paint, and mouse and key input goes out as signals.
 */
#include "Widgets/XYPlot.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <cmath>
#include <limits>

namespace tesk {
namespace {
// Tick mark length in pixels, also part of the space reserved between the area's edge and its
// labels.
constexpr int kTickLength = 4;
constexpr int kMaxTicks = 10;

// Points with a NaN or infinite coordinate are skipped everywhere: in automatic ranges, hit tests
// and drawing, and they break a line.
bool Finite(QPointF point) { return std::isfinite(point.x()) && std::isfinite(point.y()); }

// An axis' own decimals win; otherwise the tick step decides. For a step of 0.1, -log10 gives 1,
// the 1e-9 makes it 0.999999999, and ceil gives 1 decimal. For 0.02 it gives 1.699, so 2 decimals.
// A step of 1 or more gives 0, the count is capped at 6, and fewer than two ticks give 0.
int DecimalsFor(const TPlotAxis& axis, const std::vector<double>& ticks) {
    if (axis.decimals >= 0) return axis.decimals;
    if (ticks.size() < 2) return 0;
    const double step = std::abs(ticks[1] - ticks[0]);
    return step >= 1 ? 0 : std::min(6, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
}

// b lies on the level or upright stretch from a to c, going on the same way (a held output,
// a step's edge).
bool Straight(QPointF a, QPointF b, QPointF c) {
    // The products are zero or positive only when the stretch does not turn back. For a=(0,5),
    // b=(3,5), c=(7,5), 3*4=12 gives true; with c=(1,5), 3*(-2) gives false, so the turn is kept.
    // Exact float equality is used, so a diagonal never merges.
    if (a.y() == b.y() && b.y() == c.y()) return (b.x() - a.x()) * (c.x() - b.x()) >= 0;
    if (a.x() == b.x() && b.x() == c.x()) return (b.y() - a.y()) * (c.y() - b.y()) >= 0;
    return false;
}

// The size is the full width, so r is half of it. Filled shapes use the painter's current pen and
// brush, and Cross uses only the pen.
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

// StrongFocus lets key presses reach keyPressEvent. Mouse tracking makes mouseMoved fire with no
// button held. The opaque-paint flag relies on paintEvent filling the whole rect first. The right
// axis starts hidden.
TXYPlot::TXYPlot(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    FAxes[static_cast<int>(TPlotAxisId::Right)].visible = false;
}

// The enum order Bottom, Left, Right indexes the three axis slots, here and in TFrame.
TPlotAxis& TXYPlot::Axis(TPlotAxisId id) { return FAxes[static_cast<int>(id)]; }
const TPlotAxis& TXYPlot::Axis(TPlotAxisId id) const { return FAxes[static_cast<int>(id)]; }

// Turns the axis from automatic to fixed; the increment, 0 by default, is handed to AxisTicks when
// the axis is drawn.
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
    // The new series' index; indexes stay valid until ClearSeries removes all series.
    return FSeries.size() - 1;
}

void TXYPlot::SetPoints(int series, const QVector<QPointF>& points) {
    // An index out of range is ignored without a repaint.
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
    // lo and hi start at +inf and -inf and stay there for a fixed axis or when no finite point is
    // found. ResolveAxisRange receives them as they are.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    if (axis.spec.automatic) {
        for (const TPlotSeries& series : FSeries) {
            if (!series.visible) continue;
            // The bottom axis takes the x values of every visible series; a vertical axis takes
            // only the y values of the series bound to it.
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
    // Room for a label like "-0000.0", plus the tick and a 2-pixel gap, is reserved beside each
    // visible vertical axis. The bottom axis reserves one text line.
    const int labelWidth = metrics.horizontalAdvance("-0000.0") + kTickLength + 2;
    const int leftLabels = Axis(TPlotAxisId::Left).visible ? labelWidth : 0;
    const int rightLabels = Axis(TPlotAxisId::Right).visible ? labelWidth : 0;
    const int bottomLabels = Axis(TPlotAxisId::Bottom).visible ? metrics.height() + kTickLength + 2 : 0;
    // Half a label's height above the area, so the top tick's label is not cut.
    TPlotMargins outer = FMargins;
    if (leftLabels || rightLabels) outer.top = std::max(outer.top, metrics.height() / 2);
    // The last bottom label is centred on the area's right edge, so half a short label's width is
    // kept to its right.
    if (bottomLabels) outer.right = std::max(outer.right, metrics.horizontalAdvance("0000") / 2);
    return PlotAreaFor(width(), height(), outer, leftLabels, rightLabels, bottomLabels);
}

QRect TXYPlot::PlotArea() const {
    const TPlotArea area = Area();
    return {area.left, area.top, area.width, area.height};
}

TScaleMap TXYPlot::MapIn(TPlotAxisId id, const TPlotArea& area, TAxisRange range) const {
    // The bottom axis maps min to the left edge; a vertical axis maps min to the bottom edge
    // (top+height) and max to the top, so values grow upward.
    if (id == TPlotAxisId::Bottom) return {range.min, range.max, double(area.left), double(area.left + area.width)};
    return {range.min, range.max, double(area.top + area.height), double(area.top)};
}

// Recomputes the area and the range on every call, for use outside paint.
TScaleMap TXYPlot::Map(TPlotAxisId id) const { return MapIn(id, Area(), AxisRange(id)); }

// Worked out once per paint, so the axes and all series share one geometry.
TXYPlot::TFrame TXYPlot::Frame() const {
    TFrame frame;
    frame.area = Area();
    for (TPlotAxisId id : {TPlotAxisId::Bottom, TPlotAxisId::Left, TPlotAxisId::Right}) {
        const int i = static_cast<int>(id);
        frame.ranges[i] = AxisRange(id);
        frame.maps[i] = MapIn(id, frame.area, frame.ranges[i]);
    }
    return frame;
}

QPointF TXYPlot::ValueToPixel(int series, QPointF value) const {
    // An unknown series index falls back to the left axis.
    const TPlotAxisId vertical = series >= 0 && series < FSeries.size() ? FSeries[series].verticalAxis : TPlotAxisId::Left;
    return {Map(TPlotAxisId::Bottom).ToPixelClamped(value.x()), Map(vertical).ToPixelClamped(value.y())};
}

QPointF TXYPlot::PixelToValue(int series, QPointF pixel) const {
    const TPlotAxisId vertical = series >= 0 && series < FSeries.size() ? FSeries[series].verticalAxis : TPlotAxisId::Left;
    return {Map(TPlotAxisId::Bottom).ToValue(pixel.x()), Map(vertical).ToValue(pixel.y())};
}

// Squared distances are compared with tolerance squared: at tolerance 5 the limit is 25, and a
// point 3 across and 4 down (9+16=25) is hit. With <=, the later series or point wins a tie.
// Clamped pixels make an off-scale point hittable at the edge.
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

void TXYPlot::DrawAxes(QPainter& painter, const TFrame& frame) const {
    const TPlotArea& area = frame.area;
    const QRect rect(area.left, area.top, area.width, area.height);
    const QFontMetrics metrics(font());
    for (TPlotAxisId id : {TPlotAxisId::Bottom, TPlotAxisId::Left, TPlotAxisId::Right}) {
        const TPlotAxis& axis = Axis(id);
        if (!axis.visible) continue;
        const TAxisRange range = frame.ranges[static_cast<int>(id)];
        // Tick pixels are rounded so ticks and grid lines land on whole pixels.
        const std::vector<double> ticks = AxisTicks(range, axis.spec.increment, kMaxTicks);
        const int decimals = DecimalsFor(axis, ticks);
        const TScaleMap& map = frame.Map(id);
        for (double tick : ticks) {
            const double pixel = std::round(map.ToPixel(tick));
            const QString label = QString::number(tick, 'f', decimals);
            if (id == TPlotAxisId::Bottom) {
                // Grid lines come only from the bottom and left axes; the right axis adds ticks
                // and labels only.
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
                // Left labels end at the tick's outer end minus a 2-pixel gap; right labels start
                // just past it. Half the ascent centres them on the tick.
                const double tx = left ? x - kTickLength - 2 - w : x + kTickLength + 2;
                painter.drawText(QPointF(tx, pixel + metrics.ascent() / 2.0 - 1), label);
            }
        }
        // Titles go inside the area: the bottom title at its lower right, the vertical ones along
        // its top on their own side.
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
    // The border goes on last, over the grid. It shrinks by one because drawRect with a 1-pixel
    // pen covers one pixel more than the rect.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

// The painter blends a translucent fill span by span, at a cost far above an opaque one's (and
// hands long runs of spans to its thread pool); a faded series is drawn opaque into a layer over
// the area instead, which then goes onto the picture at once at the series' alpha. Overlaps
// within the series are blended once, as in a single outline.
template <typename Draw>
void TXYPlot::DrawFaded(QPainter& painter, const QRect& area, int alpha, Draw draw) {
    // The layer is sized in device pixels, so it stays sharp on scaled screens. It is reallocated
    // only when the size or ratio changes and otherwise cleared and reused. An empty area draws
    // nothing.
    const qreal ratio = painter.paintEngine()->paintDevice()->devicePixelRatioF();
    const QSize size = (QSizeF(area.size()) * ratio).toSize();
    if (size.isEmpty()) return;
    if (FLayer.size() != size || FLayer.devicePixelRatioF() != ratio) {
        FLayer = QImage(size, QImage::Format_ARGB32_Premultiplied);
        FLayer.setDevicePixelRatio(ratio);
    }
    FLayer.fill(Qt::transparent);
    {
        QPainter layer(&FLayer);
        layer.setRenderHints(painter.renderHints());
        // The translation lets the draw code use widget coordinates inside a layer whose origin is
        // the area's corner.
        layer.translate(-area.left(), -area.top());
        draw(layer);
    }
    const qreal opacity = painter.opacity();
    // The series' alpha scales the current opacity. For alpha 90 at opacity 1, the layer goes on
    // at about 0.35; the opacity is restored afterwards.
    painter.setOpacity(opacity * alpha / 255.0);
    painter.drawImage(QRectF(area), FLayer);
    painter.setOpacity(opacity);
}

void TXYPlot::DrawSeries(QPainter& painter, const TPlotSeries& series, const TFrame& frame) {
    QColor colour = series.color;
    // An inactive series is shown at alpha 90 in place of its own alpha.
    if (!series.active) colour.setAlpha(90);
    const TScaleMap& xMap = frame.Map(TPlotAxisId::Bottom);
    const TScaleMap& yMap = frame.Map(series.verticalAxis);
    const QRect area(frame.area.left, frame.area.top, frame.area.width, frame.area.height);
    QColor opaque = colour;
    opaque.setAlpha(255);
    if (series.kind == TPlotSeriesKind::Line) {
        // A pen wider than a pixel goes out as separate segments: the painter strokes a wide
        // polyline as one outline whose cost grows far faster than its length, while square-capped
        // segments take its fast line path and their caps fill the joints. A thin pen has a fast
        // path for whole polylines.
        const bool wide = series.lineWidth > 1;
        painter.setPen(QPen(colour, series.lineWidth));
        painter.setBrush(Qt::NoBrush);
        FSegments.clear();
        const auto flush = [&] {
            // A run of one point draws no line. A thin pen's run goes out at once with the pen set
            // above; a wide pen's runs are gathered and drawn together after the loop.
            if (FPixels.size() > 1) {
                if (!wide) painter.drawPolyline(FPixels.data(), static_cast<int>(FPixels.size()));
                else
                    for (size_t i = 1; i < FPixels.size(); ++i) FSegments.emplace_back(FPixels[i - 1], FPixels[i]);
            }
            FPixels.clear();
        };
        // A non-finite point breaks the line instead of pulling it off the chart.
        FPixels.clear();
        for (const QPointF& p : series.points) {
            if (!Finite(p)) {
                flush();
                continue;
            }
            const QPointF pixel(xMap.ToPixelClamped(p.x()), yMap.ToPixelClamped(p.y()));
            // Pixels (0,10), (5,10), (9,10) become (0,10), (9,10). Clamped pixels are compared, so
            // points held at the same edge also merge.
            if (FPixels.size() >= 2 && Straight(FPixels[FPixels.size() - 2], FPixels.back(), pixel))
                FPixels.back() = pixel; // the middle point of a straight stretch adds nothing
            else
                FPixels.push_back(pixel);
        }
        flush();
        if (!FSegments.empty()) {
            const auto draw = [&](QPainter& target, const QColor& ink) {
                target.setPen(QPen(ink, series.lineWidth));
                target.drawLines(FSegments.data(), static_cast<int>(FSegments.size()));
            };
            // A translucent wide line goes through the layer, so overlapping segments are not
            // darkened where they cross.
            if (colour.alpha() == 255) draw(painter, colour);
            else DrawFaded(painter, area, colour.alpha(), [&](QPainter& layer) { draw(layer, opaque); });
        }
    } else if (series.kind == TPlotSeriesKind::Bar) {
        // The bar width follows the smallest pixel gap between neighbouring finite points. With no
        // such pair, or a gap under 1, it falls back to 20 pixels.
        double spacing = std::numeric_limits<double>::infinity();
        for (int i = 1; i < series.points.size(); ++i)
            if (Finite(series.points[i]) && Finite(series.points[i - 1]))
                spacing = std::min(spacing, std::abs(xMap.ToPixel(series.points[i].x()) - xMap.ToPixel(series.points[i - 1].x())));
        if (!std::isfinite(spacing) || spacing < 1) spacing = 20;
        // For x pixels 100, 140, 200 the spacing is 40; with barWidth 0.6, half is 12, so a bar
        // spans x-12 to x+12. Half is never under 1.
        const double half = std::max(1.0, spacing * series.barWidth / 2);
        const TAxisRange range = frame.ranges[static_cast<int>(series.verticalAxis)];
        // Bars grow from value 0 held inside the range. For a range of 10..50, 0 is held at 10,
        // and bars rise from the bottom edge.
        const double base = yMap.ToPixelClamped(std::clamp(0.0, std::min(range.min, range.max), std::max(range.min, range.max)));
        const auto draw = [&](QPainter& target, const QColor& fill) {
            const QColor edge = fill.darker(130);
            for (const QPointF& p : series.points) {
                if (!Finite(p)) continue;
                const double x = xMap.ToPixelClamped(p.x()), y = yMap.ToPixelClamped(p.y());
                // Whole pixels: the painter fills an aligned rectangle straight into the picture,
                // where a fractional one goes through the antialiasing rasteriser span by span.
                const int left = static_cast<int>(std::lround(x - half)), right = static_cast<int>(std::lround(x + half));
                const int top = static_cast<int>(std::lround(std::min(y, base))), bottom = static_cast<int>(std::lround(std::max(y, base)));
                const QRect bar(left, top, std::max(1, right - left + 1), std::max(1, bottom - top + 1));
                // The edge colour under the whole bar, then the inside over it: two fills of
                // full rows cost far less than four narrow ones.
                target.fillRect(bar, edge);
                // The inside is filled only when a 1-pixel edge fits on each side; a smaller bar
                // is all edge colour.
                if (bar.width() > 2 && bar.height() > 2) target.fillRect(bar.adjusted(1, 1, -1, -1), fill);
            }
        };
        if (colour.alpha() == 255) draw(painter, colour);
        else DrawFaded(painter, area, colour.alpha(), [&](QPainter& layer) { draw(layer, opaque); });
    }
    // Markers go over the line or bars and straight onto the picture, faded only by their colour's
    // alpha. A Point series draws markers alone.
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
            const QPointF at(xMap.ToPixelClamped(p.x()), yMap.ToPixelClamped(p.y()));
            // Centred above the point, but held inside the area, so a mark at its edge is not cut.
            const TPlotArea& area = frame.area;
            const double width = metrics.horizontalAdvance(text);
            // The upper bound never drops below the lower one, so a text wider than the area
            // starts at its left edge and std::clamp keeps lo <= hi.
            const double x = std::clamp(at.x() - width / 2, area.left + 1.0, std::max(area.left + 1.0, area.left + area.width - width - 1));
            // The baseline sits above the marker by half its size plus 3, but not so high that the
            // text would rise past the area's top.
            const double y = std::max(at.y() - series.markerSize / 2.0 - 3, area.top + metrics.ascent() + 1.0);
            painter.drawText(QPointF(std::round(x), std::round(y)), text);
        }
    }
}

void TXYPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The whole widget is filled first, as the opaque-paint attribute requires.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const TFrame frame = Frame();
    const TPlotArea& area = frame.area;
    const QRect plotRect(area.left, area.top, area.width, area.height);
    painter.fillRect(plotRect, FBackground);
    DrawAxes(painter, frame);
    painter.save();
    painter.setClipRect(plotRect);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const TPlotSeries& series : FSeries)
        if (series.visible) DrawSeries(painter, series, frame);
    painter.restore();
    // Emitted after restore, so listeners draw without the series' clip or antialiasing.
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
    // Qt hands key events in accepted, so the base handler runs only when a connected slot calls
    // ignore() on the event.
    if (!event->isAccepted()) QWidget::keyPressEvent(event);
}

} // namespace tesk
