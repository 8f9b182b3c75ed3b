#include "Splash.h"

#include "Application/core/MainWindowView.h"
#include "Services/Resources.h"
#include "Widgets/ControlUtils.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QPainter>

namespace tesk {

namespace {
constexpr int kLogoWidth = 220;
constexpr int kLogoHeight = 128;
constexpr int kLogoMargin = 12; // the icon's distance from the left edge
} // namespace

QPixmap TSplash::Logo() {
    QPixmap logo(kLogoWidth, kLogoHeight);
    logo.fill(QColor(0x1E, 0x4D, 0x8C));
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    const QIcon icon(QString::fromStdString(AppRelativeResourcesDir() + "teskkova.svg"));
    if (!icon.isNull()) p.drawPixmap(kLogoMargin, 24, icon.pixmap(80, 80));
    // The name stands beside the icon, as far from the right edge as the icon from the left. In
    // a wide font or at a high resolution it takes a smaller size rather than lose its last letter.
    const QString name = QStringLiteral("TeskKova");
    const QRect room(96, 0, kLogoWidth - 96 - kLogoMargin, kLogoHeight);
    QFont font = p.font();
    font.setPointSize(18);
    font.setBold(true);
    while (font.pointSize() > 6 && QFontMetrics(font, &logo).boundingRect(name).right() >= room.width())
        font.setPointSize(font.pointSize() - 1);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(room, Qt::AlignVCenter | Qt::AlignLeft, name);
    return logo;
}

TSplash::TSplash() {
    PaintBox(QColor(0xF4, 0xF6, 0xFA));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // The main window's first showing starts the search, whose box can come before the window
    // reaches the screen (which the splash waits for); a message can come before either.
    qApp->installEventFilter(this);
}

bool TSplash::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched != this && watched->isWidgetType()) {
        const auto* shown = static_cast<QWidget*>(watched);
        if (shown->isWindow() && (shown->windowType() == Qt::Dialog || qobject_cast<const QDialog*>(shown)))
            close();
    }
    return QSplashScreen::eventFilter(watched, event);
}

void TSplash::hideEvent(QHideEvent* event) {
    qApp->removeEventFilter(this);
    QSplashScreen::hideEvent(event);
}

void TSplash::ApplyStyle(uint32_t color) {
    PaintBox(ToQColor(color));
}

void TSplash::PaintBox(const QColor& background) {
    const QPixmap logo = Logo();
    const TSplashGeometry g = SplashGeometry(logo.width(), logo.height());
    QPixmap box(g.Width, g.Height);
    box.fill(background);
    QPainter p(&box);
    p.drawPixmap(g.LogoLeft, g.LogoTop, logo);
    p.setPen(QColor(0x1E, 0x4D, 0x8C));
    p.drawRect(0, 0, g.Width - 1, g.Height - 1);
    p.end();
    setPixmap(box);
}

} // namespace tesk
