/*
 * Draws the program's glyphs at run time with QPainter onto transparent pixmaps. There are two
 * kinds: a 16×16 red "modified" icon, and 10×10 edit-button glyphs chosen by a lower-cased style
 * name.
 */
#include "Widgets/Glyphs.h"

#include <QPainter>

namespace tesk {

namespace {
QPixmap Canvas(int w, int h) {
    QPixmap pixmap(w, h);
    // Every glyph starts transparent, so only the painted shapes show over the button.
    pixmap.fill(Qt::transparent);
    return pixmap;
}
} // namespace

QIcon ModifiedGlyph() {
    QPixmap pixmap = Canvas(16, 16);
    QPainter p(&pixmap);
    // Antialiasing smooths the circle and the fractional 3.5 offset of the bar.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 0, 0));
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(7, 3.5, 2, 6.5));
    p.drawRect(QRectF(7, 11, 2, 2));
    return QIcon(pixmap);
}

QPixmap EditButtonGlyph(const QString& styleName) {
    // Lower-casing lets "bsEllipsis" and "BSELLIPSIS" pick the same glyph.
    const QString name = styleName.toLower();
    QPixmap pixmap = Canvas(10, 10);
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    if (name == "bsellipsis") {
        for (int x : {1, 4, 7}) p.drawRect(x, 7, 1, 1);
    } else if (name == "bscombo") {
        const QPoint arrow[] = {{1, 3}, {8, 3}, {4, 7}};
        p.drawPolygon(arrow, 3);
    } else if (name == "bsform") {
        p.setBrush(Qt::NoBrush);
        p.drawRect(0, 1, 9, 7);
        p.fillRect(0, 1, 10, 2, Qt::black);
    } else if (name == "bscalendar") {
        p.setBrush(Qt::NoBrush);
        p.drawRect(0, 1, 9, 8);
        p.fillRect(0, 1, 10, 2, QColor(200, 0, 0));
        for (int y : {4, 6})
            for (int x : {2, 4, 6}) p.drawPoint(x, y);
    } else {
        // An unknown name ends painting and answers a null pixmap rather than the blank canvas, so
        // callers can test isNull().
        p.end();
        return {};
    }
    return pixmap;
}

} // namespace tesk
