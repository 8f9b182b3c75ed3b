// The corrections map control: value buttons at the limits, locked controllers, keys with
// smoothing, the release gates of its dialog buttons, and pictures at releases "J" and "K" (one
// tracking style each).
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include "QTestMain.h"
#include "WidgetShot.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/CtlCorrectionsMap.h"

namespace CtlCorrectionsMap_qtest {

using namespace tesk;

namespace {
void Select(QTableWidget* grid, int top, int left, int bottom, int right) {
    grid->clearSelection();
    grid->setCurrentCell(top, left, QItemSelectionModel::NoUpdate);
    grid->setRangeSelected(QTableWidgetSelectionRange(top, left, bottom, right), true);
}

QPushButton* Button(TCtlCorrectionsMap& map, const char* name) { return map.findChild<QPushButton*>(name); }

int Value(TCtlCorrectionsMap& map, int bank, int row, int column) { return map.Values(bank)[row * kMapSize + column]; }
} // namespace

class CtlCorrectionsMapTest : public QObject {
    Q_OBJECT
private slots:
    void buttonsClampAndLockedControllersOnlyReset()
    {
        TCtlCorrectionsMap map;
        map.resize(900, 520);
        bool authorized = true;
        int beeps = 0;
        map.Authorized = [&] { return authorized; };
        map.Beep = [&] { ++beeps; };
        QSignalSpy edits(&map, &TCtlCorrectionsMap::valueEdited);
        map.SetValue(1, 2, 3, 125);
        map.SetValue(1, 2, 4, -125);
        map.SetValue(1, 5, 5, 9);
        QCOMPARE(map.Grid(1)->item(2, 4)->text(), QString("-125"));

        Select(map.Grid(1), 2, 3, 2, 3);
        Button(map, "BtnPlus5Bank1")->click();
        QCOMPARE(Value(map, 1, 2, 3), 127);
        Select(map.Grid(1), 2, 4, 2, 4);
        Button(map, "BtnMinus5Bank1")->click();
        QCOMPARE(Value(map, 1, 2, 4), -127); // never -128
        QCOMPARE(edits.count(), 2);
        QCOMPARE(edits.last(), (QList<QVariant>{1, 2, 4, -127}));
        QVERIFY(map.BankFlags().Changed(1));
        QVERIFY(!map.BankFlags().Changed(2));
        Button(map, "BtnMinus5Bank1")->click(); // already at the limit: no edit
        QCOMPARE(edits.count(), 2);

        Button(map, "BtnMapCorrCopyToBank2")->click();
        QCOMPARE(Value(map, 2, 2, 3), 127);
        QVERIFY(map.BankFlags().Changed(2));
        map.SetThreadOptions(false); // the page went away: the marks go
        QVERIFY(!map.BankFlags().Changed(1) && !map.BankFlags().Changed(2));

        // A locked controller: buttons and copy only beep, "R" still resets and marks.
        authorized = false;
        edits.clear();
        Button(map, "BtnPlus1Bank1")->click();
        Button(map, "BtnMapCorrCopyToBank1")->click();
        QCOMPARE(beeps, 2);
        QCOMPARE(edits.count(), 0);
        QVERIFY(!map.BankFlags().Changed(1));
        Button(map, "BtnResetBank1")->click();
        QCOMPARE(Value(map, 1, 2, 3), 0);
        QCOMPARE(Value(map, 1, 5, 5), 0);
        QCOMPARE(map.Grid(1)->item(5, 5)->text(), QString("0"));
        QVERIFY(map.BankFlags().Changed(1));
        QCOMPARE(Value(map, 2, 2, 3), 127); // the other bank stays
    }

    void keysEditTheSelectionAndKeepIt()
    {
        TCtlCorrectionsMap map;
        map.resize(900, 520);
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        QTableWidget* grid = map.Grid(1);
        grid->setFocus();
        Select(grid, 4, 4, 4, 4);
        map.SmoothingBox()->setChecked(true);

        QTest::keyClick(grid, Qt::Key_Up, Qt::ControlModifier);
        QTest::keyClick(grid, Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
        for (auto [r, c] : {std::pair{4, 4}, {3, 4}, {5, 4}, {4, 3}, {4, 5}}) QCOMPARE(Value(map, 1, r, c), 6);
        QCOMPARE(Value(map, 1, 3, 3), 0); // corners stay
        QCOMPARE(Value(map, 1, 5, 5), 0);
        QCOMPARE(grid->currentRow(), 4); // the selection did not move
        QCOMPARE(grid->selectedRanges().first().topRow(), 4);

        QTest::keyClick(grid, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(Value(map, 1, 4, 4), 0);
        QCOMPARE(Value(map, 1, 3, 4), 6); // neighbours untouched by Ctrl+"0"
        QTest::keyClick(grid, Qt::Key_Down, Qt::AltModifier | Qt::ControlModifier);
        QCOMPARE(Value(map, 1, 3, 4), 6); // another combination edits nothing
        QVERIFY(map.BankFlags().Changed(1));

        // Locked: an edit key beeps and changes nothing; every other key pressed in the grid
        // beeps too, and the grid still moves.
        int beeps = 0;
        map.Beep = [&] { ++beeps; };
        map.Authorized = [] { return false; };
        QKeyEvent edit(QEvent::KeyPress, Qt::Key_Up, Qt::ControlModifier);
        QCoreApplication::sendEvent(grid, &edit);
        QCOMPARE(beeps, 1);
        QCOMPARE(Value(map, 1, 4, 4), 0);
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(beeps, 2);
        QCOMPARE(grid->currentRow(), 5);

        // Relative mode shows value + 127 and keeps the values.
        map.RelativeBox()->click();
        QCOMPARE(grid->item(3, 4)->text(), QString("133"));
        QCOMPARE(Value(map, 1, 3, 4), 6);
    }

    void dialogButtonsFollowTheRelease()
    {
        TCtlCorrectionsMap map;
        map.UpdateGUIToHardware(true, "C");
        QVERIFY(Button(map, "BtnConfGasInjectorsBanksBank2")->isEnabled());
        QPushButton* config = Button(map, "BtnMapCorrConfBanksBank1");
        QVERIFY(!config->isEnabled());
        QVERIFY(ControlOverlay(config));
        QVERIFY(ControlOverlay(config)->toolTip().contains("4.0E"));
        map.UpdateGUIToHardware(false, "");
        QVERIFY(config->isEnabled());
        QVERIFY(Button(map, "BtnMapCorrConfBanksBank2")->isEnabled());
    }

    void picturesAtReleasesJAndK()
    {
        TCtlCorrectionsMap map;
        map.resize(900, 560);
        QStringList rows, columns;
        for (int i = 0; i < kMapSize; ++i) {
            rows << QString::number(2.0 + i * 1.5, 'f', 1);
            columns << QString::number(800 + i * 500);
        }
        map.SetAxisTexts(rows, columns);
        map.SetMapType(1);
        map.SetBankCaption(1, "BANK 1 (Inj: 1, 2, 3, 4)");
        map.SetBankCaption(2, "BANK 2 (None)");
        map.SetCurrentCorrection(1, "-3");
        for (int r = 0; r < kMapSize; ++r)
            for (int c = 0; c < kMapSize; ++c) map.SetValue(1, r, c, (r - 5) * (c - 6) * 2);
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        Select(map.Grid(1), 8, 8, 9, 10);
        QCOMPARE(map.findChild<QLabel*>("LblMapCorrsBank1RangeXType")->text(), QString("P"));
        QCOMPARE(map.findChild<QLabel*>("LblMapCorrsBank2RangeYType")->text(), QString("RPM"));

        // A controller before "K" is tracked in the older style, from "K" on in the newer one.
        map.UpdateGUIToHardware(true, "J");
        map.SetOperatingPoint(MapTrackingStyle(true, false), {3, 5, 0, 0});
        QVERIFY(SaveWidgetShot(map, "CorrectionsMap_J"));
        map.UpdateGUIToHardware(true, "K");
        map.SetOperatingPoint(MapTrackingStyle(true, true), {3, 5, 4, 5});
        QVERIFY(SaveWidgetShot(map, "CorrectionsMap_K"));
    }
};

TESK_QTEST_MAIN(CtlCorrectionsMapTest)
} // namespace CtlCorrectionsMap_qtest
#include "CtlCorrectionsMap_qtest.moc"
