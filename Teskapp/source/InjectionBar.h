#pragma once
// An injection-time bar: a painted fill of a double position against a maximum, with the value
// printed inside ("%.02f"), over a pale background of its own colour.
#include <QColor>
#include <QTextLayout>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace tesk {

class TInjectionBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double value READ Value WRITE SetValue)
public:
    explicit TInjectionBar(QWidget* parent = nullptr);
    double Value() const { return FValue; }
    void SetValue(double value);
    double Maximum() const { return FMaximum; }
    QColor Color() const { return FColor; }
    void SetColor(const QColor& color);
    QColor TextColor() const { return FTextColor; }
    void SetValuePixelSize(int pixels);
    QSize sizeHint() const override { return {60, 14}; }
    // How many texts the bars of this program have shaped so far: a bar painting a new time of
    // digits shapes nothing once its font's characters are known.
    static long ShapedTexts();

    // The glyphs of the characters a printed time is made of, shaped once per font and shared by
    // the bars that use the font.
    struct TGlyphSet;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;

private:
    // A printed time laid out once for this font and size: painting it again skips the text
    // shaping, the larger part of a bar's paint.
    struct TLaidOutText {
        std::string Text;
        QSize Size;
        std::unique_ptr<QTextLayout> Layout;
        QPointF At;
    };
    const TLaidOutText& LaidOut(const std::string& text);
    // Draws the text from its characters' glyphs; false when it has a character or a pair of
    // them that the font shapes otherwise than alone.
    bool DrawComposed(QPainter& p, const std::string& text);
    std::vector<TLaidOutText> FLaidOut;
    size_t FNextLaidOut = 0;
    std::shared_ptr<TGlyphSet> FGlyphs;
    double FValue = 0;
    double FMaximum = 50;
    QColor FColor = Qt::red;
    const QColor FTextColor = Qt::black;
};

} // namespace tesk
