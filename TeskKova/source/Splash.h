#pragma once
// The splash screen shown while the program starts: the edition logo (220 x 128) on a box 90
// pixels wider and 110 taller, stays on top and closes when the main window shows, or before, when
// a box of the program shows (a message of the start, the "Device connection" box): staying on
// top, it would cover it.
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void PaintBox(const QColor& background);
};

} // namespace tesk
