/*
 * Turns a panel styler's four colours into a background brush and applies it to a widget's
 * palette.
 */
#include "Teskapp/PanelStyler.h"

#include "Widgets/ControlUtils.h"

#include <QLinearGradient>
#include <QPalette>
#include <QWidget>

namespace tesk {

QBrush PanelStylerBrush(const TPanelStyler& styler) {
    QLinearGradient fill(0, 0, 0, 1);
    // In bounding mode, 0 to 1 spans the filled widget's own height.
    fill.setCoordinateMode(QGradient::ObjectBoundingMode);
    fill.setColorAt(0, ToQColor(styler.Color));
    fill.setColorAt(0.5, ToQColor(styler.ColorTo));
    // The stop just past 0.5 makes a hard edge, so the lower half starts at ColorMirror rather
    // than blending from ColorTo.
    fill.setColorAt(0.5001, ToQColor(styler.ColorMirror));
    fill.setColorAt(1, ToQColor(styler.ColorMirrorTo));
    return QBrush(fill);
}

void ApplyPanelStyler(QWidget* widget, const TPanelStyler& styler, bool gradient) {
    if (!widget) return;
    QPalette pal = widget->palette();
    pal.setBrush(QPalette::Window, gradient ? PanelStylerBrush(styler) : QBrush(ToQColor(styler.Color)));
    widget->setPalette(pal);
    widget->setAutoFillBackground(true);
}

} // namespace tesk
