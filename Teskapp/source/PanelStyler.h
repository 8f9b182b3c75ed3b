#pragma once
// Paints a panel with one of the edition's panel stylers (Application/core/Custom.h).
#include "Application/core/Custom.h"

#include <QBrush>

class QWidget;

namespace tesk {

// The styler's two-part fill over a panel's height: Color to ColorTo, then the mirrored half.
QBrush PanelStylerBrush(const TPanelStyler& styler);
// Fills the widget's background with the styler's fill (gradient) or its colour (flat).
void ApplyPanelStyler(QWidget* widget, const TPanelStyler& styler, bool gradient);

} // namespace tesk
