/*
 * Implements three indicators. The round lamp paints a bordered circle and shrinks its caption to
 * fit the square inside it. The spinner advances a frame counter over twelve spokes on an 80 ms
 * timer. The launcher progress keeps running, paused, error and fraction state and sends it as a
 * session-bus signal. The widget setters repaint through update(); the progress object sends on
 * each SetProgress and on each real state change.
 */
#include "Widgets/Indicators.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QPainter>
#include <QVariantMap>
#include <cmath>

#include "Widgets/core/Indicators.h"

namespace tesk {

TRoundIndicator::TRoundIndicator(QWidget* parent) : QWidget(parent) {}

void TRoundIndicator::SetCaption(const QString& caption) {
    // An equal caption returns early, so rewriting the same text costs no repaint.
    if (caption == FCaption) return;
    FCaption = caption;
    update();
}

void TRoundIndicator::SetFillColor(const QColor& colour) {
    if (colour == FFill) return;
    FFill = colour;
    update();
}

void TRoundIndicator::SetTextColor(const QColor& colour) {
    if (colour == FText) return;
    FText = colour;
    update();
}

QRectF TRoundIndicator::Circle() const {
    // Two pixels are kept spare for the border. A 40×30 widget gives side 28, placed at (6, 1).
    const int side = std::min(width(), height()) - 2;
    return {(width() - side) / 2.0, (height() - side) / 2.0, static_cast<qreal>(side), static_cast<qreal>(side)};
}

QRectF TRoundIndicator::CaptionBox() const {
    const QRectF circle = Circle();
    // A square inside a circle of diameter d has side d/√2: a 28-pixel circle gives a box of about
    // 19.8.
    const double inner = circle.width() / std::sqrt(2.0);
    return {circle.center().x() - inner / 2, circle.center().y() - inner / 2, inner, inner};
}

// The caption stays inside the circle: wrapped at its blanks, and smaller when it still does not
// fit the square the circle encloses.
QFont TRoundIndicator::CaptionFont() const {
    const QRectF box = CaptionBox();
    QFont fitted = font();
    // Tries half a point smaller each round until the wrapped text fits or the size reaches 6
    // points or less. A font set in pixels reports −1, so it is kept unchanged.
    while (fitted.pointSizeF() > 6) {
        const QRectF need = QFontMetricsF(fitted).boundingRect(box, kCaptionFlags, FCaption);
        if (need.width() <= box.width() && need.height() <= box.height()) break;
        fitted.setPointSizeF(fitted.pointSizeF() - 0.5);
    }
    return fitted;
}

void TRoundIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border is the fill colour darkened, so the lamp needs only one colour setting.
    painter.setPen(QPen(FFill.darker(160), 1.5));
    painter.setBrush(FFill);
    painter.drawEllipse(Circle());
    painter.setFont(CaptionFont());
    painter.setPen(FText);
    painter.drawText(CaptionBox(), kCaptionFlags, FCaption);
}

TBusyIndicator::TBusyIndicator(QWidget* parent) : QWidget(parent) {
    FTimer.setInterval(80);
    connect(&FTimer, &QTimer::timeout, this, [this] {
        // The frame wraps after the last spoke: 11 is followed by 0.
        FFrame = (FFrame + 1) % kSegments;
        update();
    });
}

void TBusyIndicator::SetActive(bool active) {
    // Asking for the state already in force does nothing; the frame is not reset on restart.
    if (active == FTimer.isActive()) return;
    if (active) FTimer.start();
    else FTimer.stop();
    update();
}

void TBusyIndicator::SetColor(const QColor& colour) {
    FColor = colour;
    update();
}

void TBusyIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    // For a 32×32 widget: outer radius 15, inner 6.75, pen 3.2 wide.
    const double outer = side / 2 - 1, inner = outer * 0.45;
    painter.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < kSegments; ++i) {
        QColor colour = FColor;
        // While stopped, every spoke has the same faint alpha of 64. While running,
        // BusySegmentAlpha picks each spoke's alpha from its index, the frame and the spoke count.
        colour.setAlpha(FTimer.isActive() ? BusySegmentAlpha(i, FFrame, kSegments) : 64);
        painter.setPen(QPen(colour, std::max(2.0, side / 10), Qt::SolidLine, Qt::RoundCap));
        // Spoke 0 points straight up (−π/2). Each next spoke is 30° further clockwise, since
        // screen y grows downward.
        const double angle = 2 * M_PI * i / kSegments - M_PI / 2;
        // The outer end sits at 92% of the radius: 13.8 for a 32-pixel widget.
        painter.drawLine(QPointF(inner * std::cos(angle), inner * std::sin(angle)),
                         QPointF(outer * std::cos(angle) * 0.92, outer * std::sin(angle) * 0.92));
    }
}

TTaskbarProgress::TTaskbarProgress(QObject* parent, const QString& desktopId)
    : QObject(parent), FAppUri("application://" + desktopId) {}

void TTaskbarProgress::SetProgress(double position, double max) {
    // LauncherProgress decides visibility and the fraction. Running follows its visible answer, so
    // the state Stop checks matches what was last sent.
    const TLauncherProgress progress = LauncherProgress(true, position, max);
    FRunning = progress.visible;
    FFraction = progress.fraction;
    Send(progress.visible, progress.fraction);
}

void TTaskbarProgress::Stop() {
    FPaused = false;
    FError = false;
    // Paused and error are cleared even when nothing runs, but a hiding update is sent only if
    // progress was showing.
    if (!FRunning) return;
    FRunning = false;
    Send(false, 0);
}

void TTaskbarProgress::SetPaused(bool paused) {
    if (paused == FPaused) return;
    FPaused = paused;
    // Re-sends the last visibility and fraction so the urgent flag changes alone.
    Send(FRunning, FFraction);
}

void TTaskbarProgress::SetError(bool error) {
    if (error == FError) return;
    FError = error;
    Send(FRunning, FFraction);
}

void TTaskbarProgress::Send(bool visible, double fraction) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // With no session bus the call returns; the state fields still hold the values for later
    // sends.
    if (!bus.isConnected()) return;
    QDBusMessage signal = QDBusMessage::createSignal("/com/canonical/unity/launcherentry/teskkova",
                                                     "com.canonical.Unity.LauncherEntry", "Update");
    QVariantMap properties;
    properties.insert("progress", fraction);
    properties.insert("progress-visible", visible);
    // The entry has no paused or error look, so either one raises the urgent request.
    properties.insert("urgent", FPaused || FError);
    // The signal carries the application URI first, then the property map.
    signal << FAppUri << properties;
    bus.send(signal);
}

} // namespace tesk
