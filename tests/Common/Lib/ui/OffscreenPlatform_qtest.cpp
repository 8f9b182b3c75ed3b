// The widget tests run on Qt's offscreen platform: it must render text (fonts installed), and a
// grab must be savable for looking at what was built.
#include "QTestMain.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QtTest>

namespace OffscreenPlatform_qtest {

class OffscreenPlatform : public QObject {
    Q_OBJECT
private slots:
    void rendersTextWithAnInstalledFont()
    {
        QLabel label("Connecting... (COM2) / 4");
        label.resize(240, 40);
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        const QImage image = label.grab().toImage();
        QCOMPARE(image.size(), QSize(240, 40));
        const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inked += image.pixel(x, y) != background;
        QVERIFY2(inked > 50, "the label drew no text: is a font installed?");
        const QString dir = qEnvironmentVariable("TESK_SCREENSHOT_DIR");
        if (!dir.isEmpty() && QDir().mkpath(dir))
            QVERIFY(image.save(dir + "/offscreen-label.png"));
    }
};

TESK_QTEST_MAIN(OffscreenPlatform)
} // namespace OffscreenPlatform_qtest
#include "OffscreenPlatform_qtest.moc"
