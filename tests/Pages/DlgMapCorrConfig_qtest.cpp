// The corrections map configuration dialog on the application logic: captions and up-down ranges
// by type, a type the controller's release does not take refused and the stored type's axes reset
// to their standard spacing, an accepted type change resetting them, an out-of-order point refused with a beep, the buttons
// under automatic writing, and a picture of type 3.
#include "Application/core/Logic.h"
#include "LogicRig.h"
#include "Model/UserWrite.h"
#include "Pages/DlgMapCorrConfig.h"
#include "QTestMain.h"
#include "Simulator/SimControl.h"
#include "Tesk/TeskCorrections.h"
#include "Tesk/TeskModule.h"
#include "Tesk/TeskUIState.h"
#include "WidgetShot.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

namespace DlgMapCorrConfig_qtest {

using namespace tesk;

class DlgMapCorrConfigTest : public QObject {
    Q_OBJECT

    static TMapCorrs Bank1(test::LogicRig& rig) { return ConfigMapCorrsBank1(rig.logic.Setup().Tesk().UIState()); }
    static void SetType(test::LogicRig& rig, int type) {
        ProgramWrite(Bank1(rig).CorrsType(), [type](TVariable& v) { v.SetIntValue(type); });
    }
    // Raw row points 1, 3, 5 ... and column points 2, 4, 6 ...
    static void SetOwnAxes(test::LogicRig& rig) {
        const TMapCorrs bank = Bank1(rig);
        for (int i = 0; i < 12; ++i) {
            ProgramWrite(bank.GetRangeX(i), [i](TVariable& v) { v.SetIntValue(1 + 2 * i); });
            ProgramWrite(bank.GetRangeY(i), [i](TVariable& v) { v.SetIntValue(2 + 2 * i); });
        }
    }
    static int RowPoint(test::LogicRig& rig, int i) { return UserRead([&] { return Bank1(rig).GetRangeX(i).IntValue(); }); }
    static void Release(test::LogicRig& rig, const char* letter) {
        std::string reply;
        QVERIFY(sim::ApplyControlLine(rig.sim, nullptr, std::string("release controller ") + letter, reply));
    }
    // Showing copies the controller's values in; the tests set theirs after it.
    static void Refresh(test::LogicRig& rig) { rig.logic.Bindings().ForceBindingEvents("DlgMapCorrConfig"); }
    static void Choose(QComboBox* combo, int index) {
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

private slots:
    void typeThreeCaptionsRangesAndPicture() {
        test::LogicRig rig;
        QVERIFY(rig.Connect());
        TDlgMapCorrConfig dialog(rig.logic, {});
        dialog.FormShow();
        SetType(rig, 1);
        Refresh(rig);
        Choose(dialog.TypeCombo(), 2);
        QVERIFY(rig.ui.boxes.empty());
        QCOMPARE(UserRead([&] { return Bank1(rig).CorrsType().IntValue(); }), 3);
        // The standard spacing of the new type: 0, 0.1 ... bar by 500, 1000 ... r/min.
        QCOMPARE(UserRead([&] { return Bank1(rig).LocalRangeX(11).DoubleValue(); }), 1.1);
        QCOMPARE(UserRead([&] { return Bank1(rig).LocalRangeY(11).DoubleValue(); }), 6000.0);
        Refresh(rig); // the UI tick's binding pass
        QCOMPARE(dialog.RowsGroup()->title(), QString("Rows - Vacuum"));
        QCOMPARE(dialog.ColumnsGroup()->title(), QString("Columns - Rpm"));
        QCOMPARE(dialog.ColumnUpDown(1)->maximum(), 99);
        QCOMPARE(dialog.ColumnUpDown(12)->singleStep(), 1);
        QCOMPARE(dialog.RowUpDown(1)->maximum(), 200);
        QCOMPARE(dialog.RowUpDown(1)->singleStep(), 5);
        dialog.resize(560, 520);
        dialog.show();
        QVERIFY(SaveWidgetShot(dialog, "DlgMapCorrConfig_type3"));
        // One number per line, the value ("6000" beside it): the up-down shows its arrows only,
        // never its position ("60").
        QSpinBox* upDown = dialog.ColumnUpDown(12);
        QVERIFY(upDown->width() < upDown->fontMetrics().horizontalAdvance(QString::number(upDown->value())) + 16);
        QCOMPARE(upDown->focusPolicy(), Qt::NoFocus);
    }

    void aRefusedTypeResetsTheStoredTypesAxes() {
        test::LogicRig rig;
        Release(rig, "E");
        QVERIFY(rig.Connect());
        TDlgMapCorrConfig dialog(rig.logic, {});
        dialog.FormShow();
        SetType(rig, 2);
        SetOwnAxes(rig);
        Refresh(rig);
        Choose(dialog.TypeCombo(), 3);
        QCOMPARE(rig.ui.boxes.size(), size_t{1});
        QCOMPARE(QString::fromStdString(rig.ui.boxes[0].text),
                 QString("Vacuum - Petrol inj time\r\n\r\nThis option is available from version: 4.0F"));
        QCOMPARE(dialog.TypeCombo()->currentIndex(), 1);
        QCOMPARE(UserRead([&] { return Bank1(rig).CorrsType().IntValue(); }), 2);
        // Type 2's standard spacing: 0, 2 ... 22 ms by 0, 0.1 ... 1.1 bar.
        QCOMPARE(UserRead([&] { return Bank1(rig).LocalRangeX(11).DoubleValue(); }), 22.0);
        QCOMPARE(UserRead([&] { return Bank1(rig).LocalRangeY(11).DoubleValue(); }), 1.1);
        QVERIFY(RowPoint(rig, 0) != 1 || RowPoint(rig, 11) != 23);
    }

    void anAcceptedTypeResetsTheAxesOffLine() {
        test::LogicRig rig; // not connected: off-line
        TDlgMapCorrConfig dialog(rig.logic, {});
        dialog.FormShow();
        SetType(rig, 2);
        SetOwnAxes(rig);
        Refresh(rig);
        Choose(dialog.TypeCombo(), 3);
        QVERIFY(rig.ui.boxes.empty());
        QCOMPARE(UserRead([&] { return Bank1(rig).CorrsType().IntValue(); }), 4);
        // Rows are vacuum now: the standard 0, 0.1 ... bar, not the installer's raw points.
        QCOMPARE(UserRead([&] { return Bank1(rig).LocalRangeX(1).DoubleValue(); }), 0.1);
        QVERIFY(RowPoint(rig, 0) != 1 || RowPoint(rig, 11) != 23);
    }

    void anOutOfOrderPointBeepsAndKeepsItsValue() {
        test::LogicRig rig;
        TDlgMapCorrConfig dialog(rig.logic, {});
        int beeps = 0;
        dialog.Beep = [&beeps] { ++beeps; };
        dialog.FormShow();
        SetType(rig, 1);
        SetOwnAxes(rig);
        Refresh(rig);
        QCOMPARE(dialog.RowUpDown(3)->value(), 5);
        dialog.RowUpDown(3)->setValue(7); // point 4's value
        QCOMPARE(beeps, 1);
        QCOMPARE(dialog.RowUpDown(3)->value(), 5);
        QCOMPARE(RowPoint(rig, 2), 5);
        dialog.RowUpDown(3)->setValue(6);
        QCOMPARE(beeps, 1);
        QCOMPARE(RowPoint(rig, 2), 6);
        QCOMPARE(UserRead([&] { return ConfigMapCorrsBank2(rig.logic.Setup().Tesk().UIState()).GetRangeX(2).IntValue(); }), 6);

        // Typed digits are not taken (no beep half-way through a number); the arrow keys step.
        QTest::keyClicks(dialog.RowUpDown(3), "1");
        QCOMPARE(dialog.RowUpDown(3)->value(), 6);
        QCOMPARE(beeps, 1);
        QTest::keyClick(dialog.RowUpDown(3), Qt::Key_Down);
        QCOMPARE(RowPoint(rig, 2), 5);
    }

    void automaticWritingLeavesStandardAndClose() {
        test::LogicRig rig;
        TDlgMapCorrConfig dialog(rig.logic, {});
        dialog.AttachSettingsButtons(false);
        dialog.show();
        QVERIFY(!dialog.findChild<QPushButton*>("BtnRead")->isVisible());
        QVERIFY(!dialog.findChild<QPushButton*>("BtnWrite")->isVisible());
        QVERIFY(dialog.findChild<QPushButton*>("BtnStandard")->isVisible());
        QVERIFY(dialog.findChild<QPushButton*>("BtnClose")->isVisible());
    }
};

TESK_QTEST_MAIN(DlgMapCorrConfigTest)
} // namespace DlgMapCorrConfig_qtest
#include "DlgMapCorrConfig_qtest.moc"
