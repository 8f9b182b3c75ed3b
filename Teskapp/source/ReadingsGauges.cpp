/*
 * Paints two reading widgets. TRoundGauge caches its dial, ticks and labels in a pixmap and
 * rebuilds it only when it was cleared or the size no longer matches. It draws the value box and
 * needle fresh on each paint. TReadingsBar paints everything on each paint: a vertical gradient, a
 * fill proportional to value over maximum, a frame and the value with two decimals.
 */
#include "Teskapp/ReadingsGauges.h"

#include "Teskapp/core/ReadingsDialogRules.h"
#include "Widgets/ControlUtils.h"

#include <QLinearGradient>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace tesk {

namespace {


// Angles run counterclockwise from the positive x axis, and y is subtracted because widget y grows
// downward. Example: 90 degrees gives the point one radius straight above the centre.
QPointF OnCircle(const QPointF& centre, double radius, double degrees) {
    const double a = qDegreesToRadians(degrees);
    return {centre.x() + radius * std::cos(a), centre.y() - radius * std::sin(a)};
}

} // namespace

// The cached scale is transparent outside the circle, so the parent must paint the corners under
// it.
TRoundGauge::TRoundGauge(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent, false); }

void TRoundGauge::SetValue(double value) {
    if (value == FValue) return;
    FValue = value;
    update();
}

void TRoundGauge::SetInnerColor(uint color) {
    if (color == FInnerColor) return;
    FInnerColor = color;
    // The inner colour is baked into the cached scale, so clearing it forces PaintScale on the
    // next paint.
    FScale = QPixmap();
    update();
}

void TRoundGauge::resizeEvent(QResizeEvent*) { FScale = QPixmap(); }

void TRoundGauge::PaintScale() {
    // The pixmap is sized in device pixels and tagged with the ratio so it stays sharp on high-DPI
    // screens. paintEvent compares against the same product.
    const qreal dpr = devicePixelRatioF();
    FScale = QPixmap(size() * dpr);
    FScale.setDevicePixelRatio(dpr);
    FScale.fill(Qt::transparent);
    QPainter p(&FScale);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    const QPointF c(width() / 2.0, height() / 2.0);
    const double r = side / 2.0 - 2;
    // At r of 4 or less, which is a side of 12 pixels or less, only the transparent fill remains.
    // paintEvent stops at the same bound.
    if (r <= 4) return;
    // The outer circle and rim carry no colour: only the inner dial is filled.
    p.setPen(QPen(QColor(60, 60, 60), std::max(1.0, r / 60)));
    p.setBrush(ToQColor(FInnerColor));
    p.drawEllipse(c, r, r);
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(std::max(6, int(r / 7)));
    p.setFont(f);
    const double step = kGaugeSweep / kGaugeDivisions;
    // Each division gets five ticks stepping clockwise by step/5 degrees, and every fifth one is
    // major and labelled i/5. Example: i = 10 is major and labelled 2, while i = 11 is a short
    // minor tick.
    for (int i = 0; i <= kGaugeDivisions * 5; ++i) {
        const double a = kGaugeStartAngle - i * step / 5;
        const bool major = i % 5 == 0;
        p.setPen(QPen(Qt::black, major ? std::max(1.5, r / 40) : 1));
        p.drawLine(OnCircle(c, r * (major ? 0.80 : 0.87), a), OnCircle(c, r * 0.94, a));
        if (!major) continue;
        const QPointF at = OnCircle(c, r * 0.66, a);
        const QString label = QString::number(i / 5);
        p.drawText(QRectF(at.x() - r / 5, at.y() - r / 10, r / 2.5, r / 5), Qt::AlignCenter, label);
    }
    f.setPixelSize(std::max(6, int(r / 6)));
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRectF(c.x() - r / 2, c.y() - r * 0.45, r, r / 4), Qt::AlignCenter, QStringLiteral("RPM"));
    f.setPixelSize(std::max(5, int(r / 11)));
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRectF(c.x() - r / 2, c.y() - r * 0.24, r, r / 6), Qt::AlignCenter, QStringLiteral("x1000"));
}

void TRoundGauge::paintEvent(QPaintEvent*) {
    // Also rebuilds when the device pixel ratio changes, since the cached pixmap's size then
    // differs from size times the new ratio.
    if (FScale.isNull() || FScale.size() != size() * devicePixelRatioF()) PaintScale();
    QPainter p(this);
    p.drawPixmap(0, 0, FScale);
    const double side = std::min(width(), height());
    const QPointF c(width() / 2.0, height() / 2.0);
    const double r = side / 2.0 - 2;
    if (r <= 4) return;
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(std::max(6, int(r / 5)));
    p.setFont(f);
    const QRectF box(c.x() - r * 0.42, c.y() + r * 0.30, r * 0.84, r * 0.28);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(box, 4, 4);
    p.drawText(box, Qt::AlignCenter, QString::fromStdString(GaugeValueText(FValue)));
    const double a = GaugeAngle(FValue);
    p.setPen(QPen(QColor(200, 0, 0), std::max(2.0, r / 30), Qt::SolidLine, Qt::RoundCap));
    // The needle starts at a negative radius, so it extends 0.12 r past the centre on the side
    // opposite its tip. The hub drawn next covers the pivot.
    p.drawLine(OnCircle(c, -r * 0.12, a), OnCircle(c, r * 0.84, a));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(c, r / 14, r / 14);
}

TReadingsBar::TReadingsBar(QWidget* parent) : QWidget(parent) {}

void TReadingsBar::SetValue(double value) {
    if (value == FValue) return;
    FValue = value;
    update();
}

void TReadingsBar::SetMaximum(double maximum) {
    FMaximum = maximum;
    update();
}

void TReadingsBar::SetFillColor(uint color) {
    FFill = color;
    update();
}

void TReadingsBar::SetFontPixels(int pixels) {
    if (pixels == FFontPixels) return;
    FFontPixels = pixels;
    update();
}

void TReadingsBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    QLinearGradient background(r.topLeft(), r.bottomLeft());
    background.setColorAt(0, ToQColor(kReadingsBarFrom));
    background.setColorAt(1, ToQColor(kReadingsBarTo));
    p.fillRect(r, background);
    // A maximum of zero or less leaves the bar empty instead of dividing. Otherwise the share is
    // clamped to 0..1. Example: value 30 with maximum 50 fills 60 % of the width.
    const double share = FMaximum > 0 ? std::clamp(FValue / FMaximum, 0.0, 1.0) : 0;
    p.fillRect(QRectF(0, 0, r.width() * share, r.height()), ToQColor(FFill));
    p.setPen(QColor(120, 140, 170));
    // Shrinking by one pixel keeps the one-pixel frame inside the widget.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    QFont f = font();
    f.setBold(true);
    // The font is capped at the bar's height and floored at 1, because setPixelSize needs a
    // positive size.
    f.setPixelSize(std::max(1, std::min(FFontPixels, r.height())));
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(r, Qt::AlignCenter, QString::number(FValue, 'f', 2));
}

} // namespace tesk
