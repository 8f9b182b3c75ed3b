#pragma once
// The readings dialog's painted instruments: the round RPM gauge (scale, dial text, four-digit
// value, needle; the scale is drawn once per size and kept) and the per-cylinder injection-time
// bar (gradient background, solid fill, value printed in it). Both take their value through the
// "value" property the bindings write; colours are 0x00BBGGRR.
#include <QPixmap>
#include <QWidget>

namespace tesk {

class TRoundGauge : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double value READ Value WRITE SetValue)
    Q_PROPERTY(uint InnerColor READ InnerColor WRITE SetInnerColor)
public:
    explicit TRoundGauge(QWidget* parent = nullptr);
    double Value() const { return FValue; }
    void SetValue(double value);
    uint InnerColor() const { return FInnerColor; }
    void SetInnerColor(uint color);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void PaintScale();
    double FValue = 0;
    uint FInnerColor = 0xFFFFFF;
    QPixmap FScale;
};

class TReadingsBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double value READ Value WRITE SetValue)
public:
    explicit TReadingsBar(QWidget* parent = nullptr);
    double Value() const { return FValue; }
    void SetValue(double value);
    double Maximum() const { return FMaximum; }
    void SetMaximum(double maximum);
    uint FillColor() const { return FFill; }
    void SetFillColor(uint color);
    // The value's print size in pixels.
    void SetFontPixels(int pixels);
    int FontPixels() const { return FFontPixels; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double FValue = 0;
    double FMaximum = 100;
    uint FFill = 0x00FFFF;
    int FFontPixels = 14;
};

} // namespace tesk
