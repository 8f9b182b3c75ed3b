#include "Teskapp/InjectionBar.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tesk {

TInjectionBar::TInjectionBar(QWidget* parent) : QWidget(parent) {
    QFont f = font();
    f.setBold(true);
    setFont(f);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void TInjectionBar::SetValue(double value) {
    if (value == FValue) return;
    FValue = value;
    update();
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
    const double share = std::isfinite(FValue) ? std::clamp(FValue / FMaximum, 0.0, 1.0) : 0.0;
    const int filled = static_cast<int>(std::lround(share * r.width()));
    if (filled > 0) p.fillRect(QRect(r.left(), r.top(), filled, r.height()), FColor);
    p.setPen(FTextColor);
    p.drawText(r, Qt::AlignCenter, QString::asprintf("%.02f", FValue));
}

} // namespace tesk
