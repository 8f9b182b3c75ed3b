#pragma once
// The splash screen shown while the program starts: the edition logo (220 x 128) on a box 90
// pixels wider and 110 taller, stays on top and closes when the main window shows.
#include <QSplashScreen>

namespace tesk {

class TSplash : public QSplashScreen {
    Q_OBJECT
public:
    TSplash();
    // The edition logo: the program's icon and its name.
    static QPixmap Logo();
};

} // namespace tesk
