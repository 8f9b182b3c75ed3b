#include "Teskapp/InjectionBar.h"

#include "Teskapp/core/ReadingsRules.h"

#include <QEvent>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace tesk {

namespace {

long GShapedTexts = 0;

// One line of text shaped as drawText shapes it.
struct TShapedLine {
    QList<QGlyphRun> Runs;
    qreal Advance = 0;
    qreal Ascent = 0;
    qreal Height = 0;
};

TShapedLine ShapeLine(const QString& text, const QFont& font, QPaintDevice* device) {
    ++GShapedTexts;
    QTextLayout layout(text, font, device);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    return {layout.glyphRuns(), line.horizontalAdvance(), line.ascent(), line.height()};
}

// The painter keeps a text's origin in 1/64 pixel, cut toward zero.
qreal PainterFixed(qreal v) { return std::trunc(v * 64) / 64; }

} // namespace

struct TInjectionBar::TGlyphSet {
    static constexpr std::string_view kChars = "0123456789.-";
    static constexpr size_t kCount = kChars.size();
    struct TChar {
        quint32 Glyph = 0;
        QPointF At; // from the line's origin: its offset and the baseline
        qreal Advance = 0;
        bool Alone = false; // shaped alone into one glyph of the set's font
    };

    TGlyphSet(const QFont& font, int dpi, QPaintDevice* device) : Font(font), Dpi(dpi) {
        for (size_t i = 0; i < kCount; ++i) {
            const TShapedLine line = ShapeLine(QString(QChar(kChars[i])), font, device);
            if (line.Runs.size() != 1 || line.Runs[0].glyphIndexes().size() != 1) continue;
            const QGlyphRun& run = line.Runs[0];
            // A character from a fallback font has its own line metrics: it is shaped with the text.
            if (!Raw.isValid()) {
                Raw = run.rawFont();
                Ascent = line.Ascent;
                Height = line.Height;
            } else if (run.rawFont() != Raw || line.Ascent != Ascent || line.Height != Height) {
                continue;
            }
            Chars[i] = {run.glyphIndexes()[0], run.positions()[0], line.Advance, true};
        }
    }

    // Two characters side by side as the font shapes them (kerning, ligatures), once per pair.
    bool PairComposes(size_t a, size_t b, QPaintDevice* device) {
        int8_t& known = Pairs[a * kCount + b];
        if (known == 0) {
            const TChar& first = Chars[a];
            const TChar& second = Chars[b];
            const TShapedLine line = ShapeLine(QString(QChar(kChars[a])) + QChar(kChars[b]), Font, device);
            const bool same = line.Runs.size() == 1 && line.Runs[0].rawFont() == Raw &&
                              line.Runs[0].glyphIndexes() == QList<quint32>{first.Glyph, second.Glyph} &&
                              line.Runs[0].positions() == QList<QPointF>{first.At, second.At + QPointF(first.Advance, 0)} &&
                              line.Advance == first.Advance + second.Advance && line.Ascent == Ascent &&
                              line.Height == Height;
            known = same ? 1 : -1;
        }
        return known > 0;
    }

    // The set of this font at this resolution, shared while a bar uses it.
    static std::shared_ptr<TGlyphSet> For(const QFont& font, int dpi, QPaintDevice* device) {
        static std::vector<std::weak_ptr<TGlyphSet>> sets;
        std::erase_if(sets, [](const std::weak_ptr<TGlyphSet>& s) { return s.expired(); });
        for (const std::weak_ptr<TGlyphSet>& s : sets)
            if (auto set = s.lock(); set && set->Dpi == dpi && set->Font == font) return set;
        auto set = std::make_shared<TGlyphSet>(font, dpi, device);
        sets.push_back(set);
        return set;
    }

    QFont Font;
    int Dpi = 0;
    QRawFont Raw;
    qreal Ascent = 0;
    qreal Height = 0;
    std::array<TChar, kCount> Chars{};
    std::array<int8_t, kCount * kCount> Pairs{}; // 0: not shaped yet, 1: composes, -1: does not
    QList<quint32> GlyphBuffer;
    QList<QPointF> AtBuffer;
};

TInjectionBar::TInjectionBar(QWidget* parent) : QWidget(parent) {
    // It paints every pixel of its rectangle: its parent need not paint under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

long TInjectionBar::ShapedTexts() { return GShapedTexts; }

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
    if (DrawComposed(p, look.Text)) return;
    const TLaidOutText& text = LaidOut(look.Text);
    text.Layout->lineAt(0).draw(&p, text.At);
}

bool TInjectionBar::DrawComposed(QPainter& p, const std::string& text) {
    // Each new time the car's cycle prints would otherwise be shaped anew.
    const int dpi = logicalDpiY();
    if (!FGlyphs || FGlyphs->Dpi != dpi) FGlyphs = TGlyphSet::For(font(), dpi, this);
    TGlyphSet& set = *FGlyphs;
    // Reused: the run hands them back when it goes, so a paint allocates nothing for them.
    QList<quint32>& glyphs = set.GlyphBuffer;
    QList<QPointF>& at = set.AtBuffer;
    glyphs.clear();
    at.clear();
    qreal advance = 0;
    size_t previous = std::string_view::npos;
    for (const char c : text) {
        const size_t i = TGlyphSet::kChars.find(c);
        if (i == std::string_view::npos || !set.Chars[i].Alone) return false;
        if (previous != std::string_view::npos && !set.PairComposes(previous, i, this)) return false;
        glyphs.push_back(set.Chars[i].Glyph);
        at.push_back(set.Chars[i].At + QPointF(advance, 0));
        advance += set.Chars[i].Advance;
        previous = i;
    }
    if (glyphs.isEmpty()) return true;
    // Centred as drawText centres a line: by its advance, not its inked width.
    const QPointF origin(PainterFixed((width() - advance) / 2), PainterFixed((height() - set.Height) / 2));
    QGlyphRun run;
    run.setRawFont(set.Raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(at);
    p.drawGlyphRun(origin, run);
    return true;
}

const TInjectionBar::TLaidOutText& TInjectionBar::LaidOut(const std::string& text) {
    for (const TLaidOutText& t : FLaidOut)
        if (t.Text == text && t.Size == size()) return t;
    // A few recent texts that are not composed from glyphs ("nan", "inf").
    constexpr size_t kKept = 16;
    // Laid out and centred as drawText lays out and centres a line (by its advance, not its inked width).
    ++GShapedTexts;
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
        FGlyphs.reset();
    }
    QWidget::changeEvent(event);
}

} // namespace tesk
