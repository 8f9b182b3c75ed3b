// The device connection dialog, the settings choice dialog and the catalogue picture popup.
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <stdexcept>

#include "QTestMain.h"
#include "WidgetShot.h"
#include "ui/DlgConfigSelect.h"
#include "ui/DlgConnection.h"
#include "ui/FormPicture.h"

namespace ConnectionDialogs_qtest {

using namespace tesk;

namespace {
// Stands in for the port search. The dialog reads the snapshot on each tick, and the counters
// record how often the search was enabled and which labels were shown.
class FakeSearch : public IPortSearchSource {
public:
    TPortSearchSnapshot snapshot;
    int enabled = 0;
    QStringList labels;
    TPortSearchSnapshot PortSearchSnapshot() const override { return snapshot; }
    void EnablePortSearch() override { ++enabled; }
    void ShowSearchLabel(const std::string& text) override { labels << QString::fromStdString(text); }
};

// A solid 320×240 picture, so the popup's pictures differ only by colour.
QPixmap Picture(QColor colour) {
    QPixmap pixmap(320, 240);
    pixmap.fill(colour);
    return pixmap;
}

// A page with a catalogue selector: label, combo and the toggle button beside it.
struct Selector {
    QLabel* label;
    QComboBox* combo;
    QToolButton* toggle;
    // Lays out the label, combo and toggle from (x, y), with the toggle just right of the combo.
    // All three are children of the page, which deletes them.
    Selector(QWidget* page, const QString& name, int x, int y, const QStringList& items)
    {
        label = new QLabel(name, page);
        label->setGeometry(x, y, 120, 22);
        combo = new QComboBox(page);
        combo->setGeometry(x, y + 24, 150, 22);
        combo->addItems(items);
        toggle = new QToolButton(page);
        toggle->setCheckable(true);
        toggle->setGeometry(x + 152, y + 24, 22, 22);
    }
    void Press(const QStringList& names)
    {
        // The toggle is flipped before ShowImages, as a click on the button would do.
        toggle->setChecked(!toggle->isChecked());
        TFormPicture::ShowImages(toggle, combo, names, label);
    }
};
} // namespace

class ConnectionDialogs : public QObject {
    Q_OBJECT
private slots:
    void connectionDialogFollowsTheSearch()
    {
        FakeSearch search;
        // The fields are positional. Port 3 of 4 at step 1 shows as COM3 with 25%, and the bar
        // gets maximum 4 and value 1.
        search.snapshot = {true, 3, 4, 1, false, false, true};
        TDlgConnection dialog(search);
        int mirrored = 0;
        dialog.SetOnShowStatusLabels([&] { ++mirrored; });
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Opening the dialog enables the search once and starts the polling timer.
        QCOMPARE(search.enabled, 1);
        QVERIFY(dialog.TimerSearch()->isActive());

        // Tick is called directly instead of waiting for the timer, so each snapshot is read
        // exactly once.
        dialog.Tick();
        QCOMPARE(dialog.LblStatus()->text(), QString("Searching for device (COM3)"));
        QCOMPARE(dialog.LblPercent()->text(), QString("(25%)"));
        QCOMPARE(dialog.PrBSearch()->maximum(), 4);
        QCOMPARE(dialog.PrBSearch()->value(), 1);
        QCOMPARE(search.labels.last(), QString("Searching for device (COM3)"));
        QCOMPARE(mirrored, 1);
        QVERIFY(SaveWidgetShot(dialog, "connection-searching"));

        // Once the device is found, the status shows COM7, the percent label hides, and the
        // progress label reads a bold, right-aligned "Reading settings...".
        search.snapshot = {true, 7, 4, 2, true, true, true};
        dialog.Tick();
        QCOMPARE(dialog.LblStatus()->text(), QString("Device found (COM7)"));
        QVERIFY(dialog.LblPercent()->isHidden());
        QCOMPARE(dialog.LblProgress()->text(), QString("Reading settings..."));
        QVERIFY(dialog.LblProgress()->font().bold());
        QVERIFY(dialog.LblProgress()->alignment() & Qt::AlignRight);
        QVERIFY(SaveWidgetShot(dialog, "connection-device-found"));

        // Back to searching with zero totals: the percent label shows "(0%)" and becomes visible
        // again.
        search.snapshot = {true, 0, 0, 0, false, false, true};
        dialog.Tick();
        QCOMPARE(dialog.LblPercent()->text(), QString("(0%)"));
        QVERIFY(!dialog.LblPercent()->isHidden());

        // When the search is no longer in progress, the next tick closes the dialog with
        // kClosedResult and stops the timer.
        search.snapshot.inProgress = false;
        dialog.Tick();
        QCOMPARE(dialog.result(), TDlgConnection::kClosedResult);
        QVERIFY(!dialog.isVisible());
        QVERIFY(!dialog.TimerSearch()->isActive());
    }

    void cancellingTheConnectionDialogAsksForOffLine()
    {
        FakeSearch search;
        search.snapshot = {true, 1, 2, 0, false, false, false};
        TDlgConnection dialog(search);
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Cancel and Escape both give kCancelResult. Opening the dialog again does not enable the
        // search a second time.
        dialog.BtBCancel()->click();
        QCOMPARE(dialog.result(), TDlgConnection::kCancelResult);
        QVERIFY(!dialog.TimerSearch()->isActive());
        dialog.open();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.result(), TDlgConnection::kCancelResult);
        QCOMPARE(search.enabled, 1); // the search thread is let go once
    }

    void settingsChoiceNeedsAChoice()
    {
        TDlgConfigSelect dialog;
        // Prepare throws without Options. Each option is "key|caption" or a bare caption, and
        // buttons beyond the number of options are hidden.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, dialog.Prepare());
        dialog.Options = QStringList({"lpg|&LPG", "cng|&CNG", "third|&Diesel"});
        dialog.Prepare();
        QCOMPARE(dialog.OptionButton(0)->text(), QString("&LPG"));
        QVERIFY(!dialog.OptionButton(1)->isHidden());
        dialog.Options = QStringList({"only"});
        dialog.Prepare();
        QCOMPARE(dialog.OptionButton(0)->text(), QString("only"));
        QVERIFY(dialog.OptionButton(1)->isHidden());

        dialog.Options = QStringList({"lpg|&LPG", "cng|&CNG"});
        dialog.Prepare();
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(SaveWidgetShot(dialog, "settings-choice"));
        // The dialog refuses to close and ignores Escape until an option is picked. Clicking the
        // second button selects index 1 and accepts.
        QVERIFY(!dialog.close());
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.GetSelectedOption(), -1);
        dialog.OptionButton(1)->click();
        QCOMPARE(dialog.GetSelectedOption(), 1);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void picturePopupShowsTheSelectedItem()
    {
        QStringList asked;
        // The loader records every name it is asked for and returns a picture for two of them; any
        // other name gets a null pixmap.
        TFormPicture::SetImageLoader([&](const QString& part, const QString& ext) {
            asked << part + ext;
            if (part == "_HANA_(1.9ohms)") return Picture(QColor(70, 130, 180));
            if (part == "_RAIL_IG1,IG2_(3ohms)") return Picture(QColor(200, 120, 40));
            return QPixmap();
        });
        QWidget page;
        page.resize(800, 400);
        const QStringList injectors = {"HANA (1.9ohms)", "RAIL IG1,IG2 (3ohms)", "OTHER", ""};
        Selector gas(&page, "Gas injectors", 20, 20, injectors);
        Selector sensor(&page, "Map sensor", 20, 120, {"PS-02"});
        Selector right(&page, "Panel", 560, 20, {"HANA (1.9ohms)"});
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        gas.Press(injectors);
        TFormPicture* popup = TFormPicture::PopupOf(gas.toggle);
        QVERIFY(popup);
        // Item names become file parts with a leading underscore and blanks turned into
        // underscores, plus ".jpg". "RAIL IG1,IG2 (3ohms)" asks for "_RAIL_IG1,IG2_(3ohms).jpg",
        // and an item without a picture leads to a request for NO.jpg.
        QVERIFY(asked.contains("_RAIL_IG1,IG2_(3ohms).jpg"));
        QVERIFY(asked.contains("NO.jpg")); // "OTHER" has no picture of its own
        // All four entries get a picture slot, including the empty one.
        QCOMPARE(popup->PictureCount(), 4);
        QVERIFY(popup->isVisible());
        QCOMPARE(popup->LblTitle()->text(), QString("Gas injectors: HANA (1.9ohms)"));
        QVERIFY(popup->x() >= gas.toggle->geometry().right());
        QVERIFY(SaveWidgetShot(page, "picture-popup"));

        // Index 2 is "OTHER", which has no picture, so the file label is shown with "UNKNOWN".
        gas.combo->setCurrentIndex(2);
        TFormPicture::ShowImages(gas.toggle, gas.combo, injectors, gas.label);
        QVERIFY(!popup->LblFilename()->isHidden());
        QCOMPARE(popup->LblFilename()->text(), QString("UNKNOWN"));

        // The combo refilled with more items than pictures: the title falls back to the label.
        gas.combo->addItems({"NEW 1", "NEW 2", "NEW 3", "NEW 4"});
        // Index 6 is "NEW 3", past the four names passed in, so there is no name for the title.
        gas.combo->setCurrentIndex(6);
        TFormPicture::ShowImages(gas.toggle, gas.combo, injectors, gas.label);
        QCOMPARE(popup->LblTitle()->text(), QString("Gas injectors"));

        // A second selector on the same page closes the first popup and releases its button.
        sensor.Press({"PS-02"});
        QVERIFY(!popup->isVisible());
        QVERIFY(!gas.toggle->isChecked());
        QVERIFY(TFormPicture::PopupOf(sensor.toggle)->isVisible());

        // Near the right edge it opens to the left of its selector, never at a negative place.
        right.Press({"HANA (1.9ohms)"});
        TFormPicture* rightPopup = TFormPicture::PopupOf(right.toggle);
        QVERIFY(rightPopup->geometry().right() < page.width());
        QVERIFY(rightPopup->x() >= 0);
        QVERIFY(rightPopup->x() < right.combo->x());

        // ActivateImages hides and shows again the popups open on the page. DestroyImages removes
        // all of them, so PopupOf returns null for each toggle.
        TFormPicture::ActivateImages(&page, false);
        QVERIFY(!rightPopup->isVisible());
        TFormPicture::ActivateImages(&page, true);
        QVERIFY(rightPopup->isVisible());
        TFormPicture::DestroyImages(&page);
        QVERIFY(!TFormPicture::PopupOf(right.toggle));
        QVERIFY(!TFormPicture::PopupOf(gas.toggle));
    }
};

TESK_QTEST_MAIN(ConnectionDialogs)
} // namespace ConnectionDialogs_qtest
#include "ConnectionDialogs_qtest.moc"
