#pragma once
// The splash screen shown while the program starts: the edition logo (220 x 128) on a box 90
// pixels wider and 110 taller, stays on top and closes when the main window shows.
#include <QSplashScreen>

#include <cstdint>

namespace tesk {

class TSplash : public QSplashScreen {
    Q_OBJECT
public:
    TSplash();
    // Repaints the box in the style's colour (0x00BBGGRR), for an edition with a themed splash.
    void ApplyStyle(uint32_t color);
    // The edition logo: the program's icon and its name.
    static QPixmap Logo();

private:
    void PaintBox(const QColor& background);
};

} // namespace tesk
