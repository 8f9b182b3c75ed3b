#include "Teskapp/InjectionBar.h"

#include "Teskapp/core/ReadingsRules.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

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
    const TLaidOutText& text = LaidOut(look.Text);
    text.Layout->lineAt(0).draw(&p, text.At);
}

const TInjectionBar::TLaidOutText& TInjectionBar::LaidOut(const std::string& text) {
    for (const TLaidOutText& t : FLaidOut)
        if (t.Text == text && t.Size == size()) return t;
    // A few recent times: an idle engine's times wander between a handful of values.
    constexpr size_t kKept = 16;
    // Laid out and centred as drawText lays out and centres a line (by its advance, not its inked width).
    TLaidOutText t{text, size(), std::make_unique<QTextLayout>(QString::fromStdString(text), font(), this), {}};
    t.Layout->beginLayout();
    QTextLine line = t.Layout->createLine();
    line.setPosition(QPointF(0, 0));
    t.Layout->endLayout();
    t.At = QPointF((width() - line.horizontalAdvance()) / 2, (height() - line.height()) / 2);
    if (FLaidOut.size() < kKept) {
        FLaidOut.push_back(std::move(t));
        return FLaidOut.back();
    }
    TLaidOutText& slot = FLaidOut[FNextLaidOut];
    FNextLaidOut = (FNextLaidOut + 1) % kKept;
    slot = std::move(t);
    return slot;
}

void TInjectionBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        FLaidOut.clear();
        FNextLaidOut = 0;
    }
    QWidget::changeEvent(event);
}

} // namespace tesk
