#pragma once
// Texts a control draws itself rather than through a label or button: each drawn text is kept
// from the last paint with the rectangle it landed in, so a check can tell a text that ran past
// the control's edge or onto another text from one shown whole.
#include <QPainter>
#include <QRect>
#include <QString>

#include <vector>

namespace tesk {

struct TPaintedText {
    QString Text;
    QRect At;   // where the text landed, in the control
    QRect Clip; // the rectangle it was drawn in, which cuts it short; null when drawn unclipped
};

class TPaintedTexts {
public:
    // A paint of a control of the given size starts; its texts belong in room (inside its frame,
    // say). The last paint's texts go.
    void Begin(const QSize& size, const QRect& room) {
        FSize = size;
        FRoom = room;
        FTexts.clear();
        ++FPaints;
    }
    void Draw(QPainter& painter, const QRect& rect, int flags, const QString& text) {
        QRect at;
        painter.drawText(rect, flags, text, &at);
        FTexts.push_back({text, at, flags & Qt::TextDontClip ? QRect() : rect});
    }
    QSize Size() const { return FSize; }
    QRect Room() const { return FRoom; }
    const std::vector<TPaintedText>& Texts() const { return FTexts; }
    // How many paints there were: a check waits for one after the change it looks at.
    int Paints() const { return FPaints; }

private:
    QSize FSize;
    QRect FRoom;
    std::vector<TPaintedText> FTexts;
    int FPaints = 0;
};

// A control that draws texts itself and keeps them.
class IPaintsTexts {
public:
    virtual const TPaintedTexts& PaintedTexts() const = 0;

protected:
    ~IPaintsTexts() = default;
};

} // namespace tesk
