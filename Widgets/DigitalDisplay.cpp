/*
 * Paints its caption as segment-style glyphs inside a frame. Each setter stores its value and
 * calls update only on a change. Pen width, weight and italic first pass CheckRange, which shows a
 * modal error and keeps the old value when the new one is out of range. The vertex scaling for the
 * current contents size is cached in FScale; a resize, or a change of weight, italic or rounded,
 * clears FScaled, so the next paint recomputes it. paintEvent fills the background, then draws
 * each glyph's polygons offset to the contents origin.
 */
#include "Widgets/DigitalDisplay.h"

#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>

#include "Widgets/ControlUtils.h"

namespace tesk {

TDigitalDisplay::TDigitalDisplay(QWidget* parent) : QFrame(parent), FVertexDef(SegmentVertexDefs(FWeight)) {
    resize(137, 42);
    ApplyFrame();
}

void TDigitalDisplay::setText(const QString& text) {
    // Setting the same text again causes no repaint.
    if (text == FCaption) return;
    FCaption = text;
    update();
}

// Shared by the four colour setters, so each one repaints only when its colour actually changes.
void TDigitalDisplay::SetColour(uint& field, uint color) {
    if (field == color) return;
    field = color;
    update();
}

void TDigitalDisplay::SetDigitsBorder(uint color) { SetColour(FDigitsBorder, color); }

void TDigitalDisplay::SetDigitsColor(uint color) { SetColour(FDigitsColor, color); }

void TDigitalDisplay::SetColorBorder(uint color) { SetColour(FColorBorder, color); }

void TDigitalDisplay::SetColorFill(uint color) { SetColour(FColorFill, color); }

bool TDigitalDisplay::CheckRange(int value, int max) {
    const auto error = SegmentRangeError(value, max);
    // FLastRangeError is cleared on success and otherwise holds the message that is shown.
    FLastRangeError = error ? QString::fromStdString(*error) : QString();
    if (!error) return true;
    // Application-modal and without owner: the refusal shows whichever window set the value.
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(SegmentRangeErrorCaption()), FLastRangeError, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    return false;
}

bool TDigitalDisplay::SetPenWidth(int value) {
    // A value equal to the current one is accepted without a range check.
    if (value == FPenWidth) return true;
    if (!CheckRange(value, kSegmentPenWidthMax)) return false;
    FPenWidth = value;
    update();
    return true;
}

bool TDigitalDisplay::SetWeight(int value) {
    if (value == FWeight) return true;
    if (!CheckRange(value, kSegmentWeightMax)) return false;
    FWeight = value;
    // The weight changes the vertex definitions themselves, not only their scaling.
    FVertexDef = SegmentVertexDefs(value);
    FScaled = false;
    update();
    return true;
}

bool TDigitalDisplay::SetItalic(int value) {
    if (value == FItalic) return true;
    if (!CheckRange(value, kSegmentItalicMax)) return false;
    FItalic = value;
    FScaled = false;
    update();
    return true;
}

void TDigitalDisplay::SetRounded(bool value) {
    if (value == FRounded) return;
    FRounded = value;
    // Switching between the painted rounded frame and the box border changes the frame width and
    // so the contents rect. This is why the cached scale is dropped.
    ApplyFrame();
    FScaled = false;
    update();
}

void TDigitalDisplay::ApplyFrame() {
    // The rounded frame is painted; the plain display has a single line border.
    setFrameStyle(FRounded ? QFrame::NoFrame : (QFrame::Box | QFrame::Plain));
    setLineWidth(1);
}

const TSegmentScale& TDigitalDisplay::Scale() {
    if (!FScaled) {
        const QRect client = contentsRect();
        // The scale fits the glyphs into the contents rect, inside any frame line.
        FScale = ScaleSegmentVertices(FVertexDef, client.width(), client.height(), FRounded, FItalic);
        FScaled = true;
    }
    return FScale;
}

void TDigitalDisplay::resizeEvent(QResizeEvent* event) {
    FScaled = false;
    QFrame::resizeEvent(event);
}

void TDigitalDisplay::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QRect client = contentsRect();
    if (FRounded) {
        // Outside the frame the parent's background shows.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(ToQColor(FColorBorder));
        p.setBrush(ToQColor(FColorFill));
        // The half-pixel inset keeps the antialiased outline inside the client rect. Antialiasing
        // is switched off again so the segments are drawn aliased.
        p.drawRoundedRect(QRectF(client).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.setRenderHint(QPainter::Antialiasing, false);
    } else {
        // Only the contents are filled; QFrame::paintEvent then draws the box border around them.
        p.fillRect(client, ToQColor(FColorFill));
    }
    const TSegmentScale& scale = Scale();
    // With a pen width of 1 or more, segments are outlined in the border colour. At width 0, Qt
    // draws a cosmetic one-pixel outline, here in the digit colour.
    QPen pen(ToQColor(FPenWidth >= 1 ? FDigitsBorder : FDigitsColor));
    pen.setWidth(FPenWidth);
    p.setPen(pen);
    p.setBrush(ToQColor(FDigitsColor));
    // Glyph coordinates are relative to the contents origin, so the painter is shifted there
    // before drawing.
    p.translate(client.topLeft());
    for (const TGlyphCell& cell : LayoutSegmentCaption(FCaption.toStdString())) {
        for (const auto& polygon : GlyphPolygons(scale, cell.glyph, cell.cell)) {
            QPolygon qpolygon;
            for (const TSegmentPoint& point : polygon) qpolygon << QPoint(point.x, point.y);
            p.drawPolygon(qpolygon);
        }
    }
    // The painter is ended before QFrame::paintEvent because that call opens its own painter, and
    // a widget can be painted by only one active painter at a time.
    p.end();
    QFrame::paintEvent(event);
}

} // namespace tesk
