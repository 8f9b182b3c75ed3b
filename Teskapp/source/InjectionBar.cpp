#include "Teskapp/InjectionBar.h"

#include "Teskapp/core/ReadingsRules.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tesk {

TInjectionBar::TInjectionBar(QWidget* parent) : QWidget(parent) {
    // It paints every pixel of its rectangle: its parent need not paint under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void TInjectionBar::SetValue(double value) {
    if (value == FValue) return;
    const bool same = InjectionBarLook(value, FMaximum, width()) == InjectionBarLook(FValue, FMaximum, width());
    FValue = value;
    if (!same) update();
}

void TInjectionBar::SetColor(const QColor& color) {
    if (color == FColor) return;
    FColor = color;
    update();
}

void TInjectionBar::SetTextColor(const QColor& color) {
    if (color == FTextColor) return;
    FTextColor = color;
    update();
}

void TInjectionBar::SetValuePixelSize(int pixels) {
    QFont f = font();
    f.setPixelSize(pixels);
    setFont(f);
}

void TInjectionBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    QColor back = FColor;
    back.setAlpha(102); // 40 % of the bar's colour
    p.fillRect(r, Qt::white);
    p.fillRect(r, back);
    const TInjectionBarLook look = InjectionBarLook(FValue, FMaximum, r.width());
    if (look.Filled > 0) p.fillRect(QRect(r.left(), r.top(), look.Filled, r.height()), FColor);
    p.setPen(FTextColor);
    p.drawText(r, Qt::AlignCenter, QString::fromStdString(look.Text));
}

} // namespace tesk
