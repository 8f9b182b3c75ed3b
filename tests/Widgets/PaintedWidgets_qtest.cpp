// The painted widgets: segment display, selectable image, grid cells and the disabled-hint overlay.
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

#include "QTestMain.h"
#include "WidgetShot.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/DigitalDisplay.h"
#include "Widgets/SelectedImage.h"
#include "Widgets/core/CorrectionColors.h"

namespace PaintedWidgets_qtest {

using namespace tesk;

namespace {
// Columns of the picture that hold the colour.
QVector<int> ColumnsWith(const QImage& image, QColor colour) {
    // Columns are scanned left to right, so the result is ascending; the break adds each column at
    // most once, and the result is empty when the colour is absent.
    QVector<int> columns;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y) == colour) {
                columns << x;
                break;
            }
    return columns;
}

// 16 x 16 matches the size the image list below is built with.
QPixmap Filled(QColor colour) {
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return pixmap;
}
} // namespace

class PaintedWidgets : public QObject {
    Q_OBJECT
private slots:
    void segmentDisplayDrawsItsTextRightAligned()
    {
        QWidget host;
        host.resize(160, 110);
        auto* display = new TDigitalDisplay(&host);
        display->setObjectName("DigReading");
        display->move(10, 5);
        display->setText("12.5");
        display->SetPenWidth(0);
        auto* rounded = new TDigitalDisplay(&host);
        rounded->setObjectName("DigRounded");
        // The rounded display gets its 137 x 42 geometry explicitly, while the first display is
        // only moved.
        rounded->setGeometry(10, 55, 137, 42);
        rounded->setText("AB-7");
        rounded->SetRounded(true);
        rounded->SetItalic(10);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        const QImage image = display->grab().toImage();
        const QVector<int> lit = ColumnsWith(image, ToQColor(display->DigitsColor()));
        QVERIFY(!lit.isEmpty());
        // Three cells of 28 pixels (40 inside the border) from the right edge: nothing left of them.
        QVERIFY2(lit.front() >= 137 - 1 - 3 * 28, qPrintable(QString::number(lit.front())));
        QVERIFY(lit.back() < 137);
        // The rounded frame insets the digits by 3 pixels and shrinks their height by 6.
        QCOMPARE(rounded->Scale().digitOffset, 25);
        QCOMPARE(display->Scale().digitOffset, 28);
        QVERIFY(SaveWidgetShot(host, "digital-display"));
    }

    void rangedSettersRefuseWithAnErrorBox()
    {
        TDigitalDisplay display;
        QStringList shown;
        // Each refusal is a modal box: read it and close it, as the user would.
        auto answer = [&shown] {
            QTimer::singleShot(0, [&shown] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box) return;
                shown << box->windowTitle() + "|" + box->text();
                box->accept();
            });
        };
        answer();
        QVERIFY(!display.SetWeight(201));
        // 201 is above the upper bound of 200, so the weight keeps its earlier value of 80.
        QCOMPARE(display.Weight(), 80);
        answer();
        // Set through the property system, the setter's result is not returned, so the refusal
        // shows only as PenWidth staying at 1.
        display.setProperty("PenWidth", 51);
        QCOMPARE(display.PenWidth(), 1);
        answer();
        QVERIFY(!display.SetItalic(-1));
        QCOMPARE(shown, QStringList({"Error|Only values within range [0..200] are allowed",
                                     "Error|Only values within range [0..50] are allowed",
                                     "Error|Only values within range [0..100] are allowed"}));
        // In range, and the same value again: no box.
        QVERIFY(display.SetWeight(0));
        // Setting 0 twice succeeds both times without a box, so shown still holds only the three
        // refusals.
        QVERIFY(display.SetWeight(0));
        QCOMPARE(display.property("Weight").toInt(), 0);
        QCOMPARE(shown.size(), 3);
    }

    void selectedImageShowsItsDisabledVariant()
    {
        TImageList list(QSize(16, 16));
        list.Add(Filled(Qt::red));
        list.Add(Filled(Qt::blue));
        TSelectedImage image;
        image.setObjectName("ImgMarker");
        image.resize(40, 30);
        image.SetImageList(&list);
        image.SetImageIndex(0);
        image.SetCenter(true);
        // Centring the 16 x 16 picture in 40 x 30 gives (40 - 16) / 2 = 12 and (30 - 16) / 2 = 7.
        QCOMPARE(image.TargetRect(), QRect(12, 7, 16, 16));
        QCOMPARE(image.ShownPicture().toImage().pixelColor(4, 4), QColor(Qt::red));

        image.setEnabled(false);
        // No picture of its own: the image greyed.
        const QColor greyed = image.ShownPicture().toImage().pixelColor(4, 4);
        QVERIFY(greyed != QColor(Qt::red));
        image.SetDisabledIndex(1);
        QCOMPARE(image.ShownPicture().toImage().pixelColor(4, 4), QColor(Qt::blue));
        QVERIFY(SaveWidgetShot(image, "selected-image-disabled"));

        // Pictures removed under the indexes: both fall back, nothing is read past the list.
        list.Delete(1);
        // Only one picture is left, so disabled index 1 no longer exists and is reset, while image
        // index 0 still points at the red picture.
        QCOMPARE(image.DisabledIndex(), -1);
        QCOMPARE(image.ImageIndex(), 0);
        image.SetDisabledIndex(7);
        // Index 7 lies past the list, so the greyed image is shown again instead of reading beyond
        // it.
        QCOMPARE(image.ShownPicture().toImage().pixelColor(4, 4), greyed);
        list.Clear();
        QCOMPARE(image.ImageIndex(), -1);
        QVERIFY(image.ShownPicture().isNull());
    }

    void aDisabledControlExplainsItselfThroughItsOverlay()
    {
        QWidget form;
        form.resize(200, 80);
        auto* button = new QPushButton("Write", &form);
        button->setObjectName("BtnWrite");
        button->setGeometry(20, 20, 100, 30);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        // The second call replaces the first hint on the same overlay, so only one label exists
        // and the tooltip shows the later text.
        EnableControls(button, false, false, "Connect a device first");
        EnableControls(button, false, false, "The device is locked");
        QVERIFY(!button->isEnabled());
        // The form's only other child is a QPushButton, so the one QLabel found is the overlay.
        QCOMPARE(form.findChildren<QLabel*>().size(), 1);
        QLabel* overlay = ControlOverlay(button);
        QVERIFY(overlay);
        QCOMPARE(overlay->geometry(), button->geometry());
        // The overlay is what the pointer finds over the button, and it answers a tool-tip event.
        QCOMPARE(form.childAt(QPoint(50, 30)), overlay);
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), overlay->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(overlay, &help);
        // QTRY_COMPARE polls, so the tip may show up after sendEvent returns.
        QTRY_COMPARE(QToolTip::text(), QString("The device is locked"));
        QToolTip::hideText();

        button->setGeometry(30, 30, 120, 30);
        // After the button moves to (30, 30) at 120 x 30, ResizeControlOverlays puts the overlay
        // back on the new rectangle.
        ResizeControlOverlays();
        QCOMPARE(overlay->geometry(), button->geometry());

        EnableControls(button, true, false, QString());
        QVERIFY(button->isEnabled());
        QVERIFY(!ControlOverlay(button));
        // Enabling removes the overlay label as well as hiding it, so no QLabel is left on the
        // form.
        QVERIFY(form.findChildren<QLabel*>().isEmpty());

        // Enabled again together with its children, a group loses its overlay too: the pointer
        // reaches the group's controls.
        auto* group = new QWidget(&form);
        // The group sits at the form's origin, so group and form coordinates agree; the inner
        // button spans (10, 10) to (89, 39) in both.
        group->setGeometry(0, 0, 200, 80);
        auto* inner = new QPushButton("Default", group);
        inner->setGeometry(10, 10, 80, 30);
        group->show();
        EnableControls(group, false, false, "Auto-Setup verification in progress");
        QVERIFY(ControlOverlay(group) && !inner->isEnabled());
        EnableControls(group, true, true, QString());
        QVERIFY(!ControlOverlay(group));
        QVERIFY(inner->isEnabled());
        QCOMPARE(form.childAt(QPoint(20, 20)), inner);
        // Deleting the group also deletes its inner button, so it no longer covers the form's
        // button in the checks below.
        delete group;
        // Enabled together with its children, or enabled directly before: the click reaches it.
        EnableControls(button, false, false, "Test in progress");
        EnableControls(button, true, true, QString());
        QVERIFY(!ControlOverlay(button));
        // After the move, (50, 40) lies inside the button's rectangle from (30, 30) to (149, 59).
        QCOMPARE(form.childAt(QPoint(50, 40)), button);
        EnableControls(button, false, false, "Test in progress");
        // The button is enabled directly while its overlay still exists, and the following call
        // must still remove that overlay.
        button->setEnabled(true);
        EnableControls(button, true, true, QString());
        QCOMPARE(form.childAt(QPoint(50, 40)), button);
    }

    void clonedControlsTakeTheSourcesProperties()
    {
        TDigitalDisplay source;
        source.setObjectName("DigSource");
        source.setText("88:88");
        source.SetWeight(120);
        source.SetDigitsColor(0x0000FF);
        source.setToolTip("Engine speed");
        TDigitalDisplay clone;
        clone.setObjectName("DigClone");
        // toolTip is excluded from copying, and the clone keeps its own object name.
        CopyPublishedProperties(&source, &clone, {"toolTip"});
        QCOMPARE(clone.objectName(), QString("DigClone"));
        QCOMPARE(clone.text(), QString("88:88"));
        QCOMPARE(clone.Weight(), 120);
        QCOMPARE(clone.DigitsColor(), 0x0000FFu);
        QVERIFY(clone.toolTip().isEmpty());
    }

    void gridsFillTheirWidthAndPaintCorrectionColours()
    {
        QTableWidget grid(3, 1);
        grid.resize(420, 120);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // The single starting column becomes four, and their widths add up exactly to the viewport
        // width.
        ResizeStringGridColumnsEqual(&grid, 4);
        QCOMPARE(grid.columnCount(), 4);
        int sum = 0;
        for (int c = 0; c < 4; ++c) sum += grid.columnWidth(c);
        QCOMPARE(sum, grid.viewport()->width());
        // An empty list of percentages leaves the grid with no columns.
        ResizeStringGridColumnsPercent(&grid, {});
        QCOMPARE(grid.columnCount(), 0);

        // Five 40 x 20 cells sit side by side, one for each value from -20 to 20 over the range
        // -20..20.
        QImage cells(5 * 40, 20, QImage::Format_RGB32);
        cells.fill(Qt::black);
        {
            QPainter p(&cells);
            const double values[] = {-20, -10, 0, 10, 20};
            for (int i = 0; i < 5; ++i)
                DrawStringGridCorrectionQuarn(p, QRect(i * 40, 0, 40, 20), QString::number(values[i]), values[i], -20,
                                              20);
        }
        // Each sample is taken at x = i * 40 + 35, y = 15: the minimum -20 in cell 0 gives
        // kCorrectionMinusTo, 0 in cell 2 gives kCorrectionNeutral, and the maximum 20 in cell 4
        // gives kCorrectionPlusTo.
        QCOMPARE(cells.pixelColor(35, 15), ToQColor(kCorrectionMinusTo));
        QCOMPARE(cells.pixelColor(115, 15), ToQColor(kCorrectionNeutral));
        QCOMPARE(cells.pixelColor(195, 15), ToQColor(kCorrectionPlusTo));
        // The image is put in a QLabel because SaveWidgetShot is given a widget.
        QLabel shot;
        shot.setPixmap(QPixmap::fromImage(cells));
        shot.resize(cells.size());
        QVERIFY(SaveWidgetShot(shot, "correction-cells"));
    }
};

TESK_QTEST_MAIN(PaintedWidgets)
} // namespace PaintedWidgets_qtest
#include "PaintedWidgets_qtest.moc"
