#pragma once
// Saves a widget's picture for a person to look at (in TESK_SCREENSHOT_DIR) and answers whether
// the widget drew anything at all: more than one colour in the picture.
#include <QDir>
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
