#pragma once
// A panel that draws its text as segment digits and letters (live readings), with adjustable
// segment weight, slant and outline, and an optional rounded frame. Colours are 0x00BBGGRR.
#include <QFrame>

#include "Widgets/core/SegmentFont.h"

namespace tesk {

class TDigitalDisplay : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(uint DigitsBorder READ DigitsBorder WRITE SetDigitsBorder)
    Q_PROPERTY(uint DigitsColor READ DigitsColor WRITE SetDigitsColor)
    Q_PROPERTY(uint ColorBorder READ ColorBorder WRITE SetColorBorder)
    Q_PROPERTY(uint ColorFill READ ColorFill WRITE SetColorFill)
    Q_PROPERTY(int PenWidth READ PenWidth WRITE SetPenWidth)
    Q_PROPERTY(int Weight READ Weight WRITE SetWeight)
    Q_PROPERTY(int Italic READ Italic WRITE SetItalic)
    Q_PROPERTY(bool Rounded READ Rounded WRITE SetRounded)

public:
    explicit TDigitalDisplay(QWidget* parent = nullptr);

    QString text() const { return FCaption; }
    void setText(const QString& text);
    uint DigitsBorder() const { return FDigitsBorder; }
    void SetDigitsBorder(uint color);
    uint DigitsColor() const { return FDigitsColor; }
    void SetDigitsColor(uint color);
    uint ColorBorder() const { return FColorBorder; }
    void SetColorBorder(uint color);
    uint ColorFill() const { return FColorFill; }
    void SetColorFill(uint color);
    // The ranged setters keep the old value outside their range: they show the refusal in an
    // "Error" box and answer false; LastRangeError() holds the refusal text.
    int PenWidth() const { return FPenWidth; }
    bool SetPenWidth(int value);
    int Weight() const { return FWeight; }
    bool SetWeight(int value);
    int Italic() const { return FItalic; }
    bool SetItalic(int value);
    bool Rounded() const { return FRounded; }
    void SetRounded(bool value);
    QString LastRangeError() const { return FLastRangeError; }

    // The cell pitch and the rightmost cell's vertices for the current size (tests).
    const TSegmentScale& Scale();

    QSize sizeHint() const override { return {137, 42}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool CheckRange(int value, int max);
    void SetColour(uint& field, uint color);
    void ApplyFrame();

    QString FCaption = "123";
    uint FDigitsBorder = 0x008000;
    uint FDigitsColor = 0x006000;
    uint FColorBorder = 0x404040;
    uint FColorFill = 0xCCFFFF;
    int FPenWidth = 1;
    int FWeight = 80;
    int FItalic = 0;
    bool FRounded = false;
    QString FLastRangeError;
    TVertexDefs FVertexDef{};
    TSegmentScale FScale;
    bool FScaled = false;
};

} // namespace tesk
