#pragma once
// Saves a widget's picture for a person to look at (in TESK_SCREENSHOT_DIR) and answers whether
// the widget drew anything at all: more than one colour in the picture.
#include <QDir>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QWidget>

inline bool SaveWidgetShot(QWidget& widget, const QString& name) {
    const QImage image = widget.grab().toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < image.height() && colours.size() < 2; ++y)
        for (int x = 0; x < image.width() && colours.size() < 2; ++x) colours.insert(image.pixel(x, y));
    const QString dir = qEnvironmentVariable("TESK_SCREENSHOT_DIR");
    if (!dir.isEmpty() && QDir().mkpath(dir)) image.save(dir + "/" + name + ".png");
    return colours.size() > 1;
}

// Whether more than half of the picture is one dark colour: a window painted black (or nearly)
// where it should show its contents.
inline bool MostlyOneDarkColour(const QImage& image) {
    if (image.isNull()) return false;
    QHash<QRgb, qsizetype> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y) & 0xFFFFFF];
    QRgb top = 0;
    qsizetype most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) most = it.value(), top = it.key();
    return 2 * most > qsizetype(image.width()) * image.height() && qGray(top) < 64;
}
