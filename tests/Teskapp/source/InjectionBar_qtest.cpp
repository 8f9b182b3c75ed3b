// The injection bar paints the same pixels as a plain fill-and-drawText paint, whatever the
// text, size and font, also after each of them changed.
#include "QTestMain.h"

#include "Teskapp/InjectionBar.h"
#include "Teskapp/core/ReadingsRules.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <cmath>
#include <limits>

namespace InjectionBar_qtest {

using namespace tesk;

namespace {

// The bar as painted with its text drawn straight into the rectangle.
QImage Reference(const TInjectionBar& bar, QImage::Format format) {
    QImage image(bar.size(), format);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setFont(bar.font());
    const QRect r = bar.rect();
    QColor back = bar.Color();
    back.setAlpha(102);
    p.fillRect(r, Qt::white);
    p.fillRect(r, back);
    const TInjectionBarLook look = InjectionBarLook(bar.Value(), bar.Maximum(), r.width());
    if (look.Filled > 0) p.fillRect(QRect(r.left(), r.top(), look.Filled, r.height()), bar.Color());
    p.setPen(bar.TextColor());
    p.drawText(r, Qt::AlignCenter, QString::fromStdString(look.Text));
    return image;
}

QImage Painted(TInjectionBar& bar, QImage::Format format) {
    QImage image(bar.size(), format);
    image.fill(Qt::transparent);
    bar.render(&image);
    return image;
}

} // namespace

class InjectionBarTest : public QObject {
    Q_OBJECT
private slots:
    // One bar through every case in turn: a text laid out for the previous size or font would show.
    void paintsAsTheTextDrawnIntoItsRectangle() {
        TInjectionBar bar;
        bar.resize(60, 14);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        const double values[] = {0, 3.141, 3.149, 12.5, 49.99, 50, 120, -1.25,
                                 std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
        const QSize sizes[] = {{60, 14}, {121, 13}, {37, 17}, {200, 31}, {8, 6}};
        const int pixelSizes[] = {10, 11, 14};
        int cases = 0;
        for (int pixels : pixelSizes) {
            bar.SetValuePixelSize(pixels);
            for (const QSize& size : sizes) {
                bar.resize(size);
                for (double value : values) {
                    for (const double again : {value, 3.141}) { // back to a text laid out before
                        bar.SetValue(again);
                        for (QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
                            const QImage want = Reference(bar, format);
                            QVERIFY2(Painted(bar, format) == want,
                                     qPrintable(QString("%1 px, %2x%3, value %4")
                                                    .arg(pixels).arg(size.width()).arg(size.height()).arg(again)));
                            ++cases;
                        }
                    }
                }
            }
        }
        QCOMPARE(cases, 3 * 5 * 10 * 2 * 2);
        // A colour and a font of another family after the texts were laid out.
        bar.resize(90, 16);
        bar.SetValue(7.25);
        QVERIFY(Painted(bar, QImage::Format_RGB32) == Reference(bar, QImage::Format_RGB32));
        bar.SetColor(Qt::darkGreen);
        QVERIFY(Painted(bar, QImage::Format_RGB32) == Reference(bar, QImage::Format_RGB32));
        QFont serif("DejaVu Serif");
        serif.setPixelSize(12);
        serif.setItalic(true);
        bar.setFont(serif);
        QVERIFY(Painted(bar, QImage::Format_RGB32) == Reference(bar, QImage::Format_RGB32));
    }

    // The car's cycle prints a new time on nearly every paint: once the font's characters and
    // their pairs are known, a new time is drawn without shaping any text, and looks the same.
    void newTimesOfKnownCharactersShapeNoText() {
        TInjectionBar bar;
        bar.resize(60, 14);
        bar.SetValuePixelSize(10);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        const long before = TInjectionBar::ShapedTexts();
        auto sweep = [&](int from, int to) {
            for (int hundredths = from; hundredths <= to; ++hundredths) {
                bar.SetValue(hundredths / 100.0);
                if (Painted(bar, QImage::Format_RGB32) != Reference(bar, QImage::Format_RGB32))
                    return QString("%1 differs").arg(hundredths / 100.0);
            }
            return QString();
        };
        QCOMPARE(sweep(-999, 999), QString());
        // Bounded by the characters and their pairs, not by the 1999 times.
        const long learnt = TInjectionBar::ShapedTexts() - before;
        QVERIFY2(learnt <= 12 + 12 * 12, qPrintable(QString::number(learnt)));
        QCOMPARE(sweep(1000, 4999), QString());
        QCOMPARE(TInjectionBar::ShapedTexts() - before, learnt);
        // A second bar of the same font draws from what the first learnt.
        TInjectionBar other;
        other.resize(60, 14);
        other.SetValuePixelSize(10);
        other.SetValue(12.34);
        QVERIFY(Painted(other, QImage::Format_RGB32) == Reference(other, QImage::Format_RGB32));
        QCOMPARE(TInjectionBar::ShapedTexts() - before, learnt);
    }
};

TESK_QTEST_MAIN(InjectionBarTest)
} // namespace InjectionBar_qtest
#include "InjectionBar_qtest.moc"
