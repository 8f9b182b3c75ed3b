// The banks configuration dialog over the controller's bank section: lines follow the cylinder
// count, the bank buttons write the bank bits, the corrections stop at -99 and 99, and the
// bank-2 offset field stores only what it stands for without being rewritten under the caret.
#include "Application/core/Logic.h"
#include "Binding/BindingEngine.h"
#include "LogicRig.h"
#include "Model/UserWrite.h"
#include "Pages/DlgBanksConfig.h"
#include "QTestMain.h"
#include "Tesk/TeskModule.h"
#include "Tesk/TeskUIState.h"
#include "WidgetShot.h"

#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

#include <thread>

namespace DlgBanksConfig_qtest {

using namespace tesk;

class DlgBanksConfigTest : public QObject {
    Q_OBJECT

private slots:
    void linesBanksCorrectionsAndTheOffset() {
        test::LogicRig rig;
        QVERIFY(rig.Connect());
        TUIStateTesk& ui = rig.logic.Setup().Tesk().UIState();
        UserSetIntValue(ui.Var("ConfigCylindersCount"), 4);
        UserSetDoubleValue(ui.Var("ConfigBank2CorrOffset"), 0.75);
        TDlgBanksConfig dialog(rig.logic, {});
        dialog.FormShow();
        dialog.show();
        auto visible = [&dialog](int k) { return dialog.findChild<QWidget*>(QString("PnlBanksInj%1").arg(k))->isVisibleTo(&dialog); };
        for (int k = 1; k <= 8; ++k) QCOMPARE(visible(k), k <= 4);
        QVERIFY(SaveWidgetShot(dialog, "DlgBanksConfig_4cylinders"));
        UserSetIntValue(ui.Var("ConfigCylindersCount"), 6);
        rig.logic.Bindings().ProcessBindingEvents("");
        QVERIFY(visible(6));
        QVERIFY(!visible(7));

        dialog.findChild<QRadioButton*>("RdBBanksInj3Bank2")->click();
        QVERIFY(ui.GetOptionBank2Injector(3).Enabled());
        QCOMPARE(ui.IntValueOf("BankInjectorBits"), 0x04);
        dialog.findChild<QRadioButton*>("RdBBanksInj3Bank1")->click();
        QCOMPARE(ui.IntValueOf("BankInjectorBits"), 0);

        auto* correction = dialog.findChild<QSpinBox*>("UpDBanksCorrsInj2");
        correction->setValue(150);
        QCOMPARE(ui.IntValueOf("ConfigInjectorCorrection2"), 99);
        dialog.findChild<QSpinBox*>("UpDBank2CorrMult")->setValue(-150);
        QCOMPARE(ui.IntValueOf("ConfigBank2CorrMult"), -99);

        auto* offset = dialog.findChild<QLineEdit*>("YedBank2CorrOffset");
        QCOMPARE(offset->text(), QString("0.75"));
        offset->setFocus();
        offset->selectAll();
        QTest::keyClick(offset, Qt::Key_Backspace);
        QTest::keyClick(offset, '-');
        rig.logic.Bindings().ProcessBindingEvents("");
        QCOMPARE(ui.Var("ConfigBank2CorrOffset").DoubleValue(), 0.75); // empty and "-" keep it
        QTest::keyClicks(offset, "0.5");
        rig.logic.Bindings().ProcessBindingEvents("");
        QCOMPARE(offset->text(), QString("-0.5"));
        QVERIFY(std::abs(ui.Var("ConfigBank2CorrOffset").DoubleValue() + 0.5) < 0.01);
        // Two decimal separators: not a number, the stored offset stays.
        offset->setText({});
        QTest::keyClicks(offset, "1.2.3");
        rig.logic.Bindings().ProcessBindingEvents("");
        QCOMPARE(offset->text(), QString("1.2.3"));
        QCOMPARE(ui.Var("ConfigBank2CorrOffset").DoubleValue(), 1.2);
    }

    // With a comma as the user's decimal separator the offset shows and takes the comma; a
    // point is not typed at all.
    void theOffsetUsesTheUsersDecimalSeparator() {
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        test::LogicRig rig;
        QVERIFY(rig.Connect());
        TUIStateTesk& ui = rig.logic.Setup().Tesk().UIState();
        UserSetDoubleValue(ui.Var("ConfigBank2CorrOffset"), 0.75);
        TDlgBanksConfig dialog(rig.logic, {});
        dialog.FormShow();
        dialog.show();
        QLocale::setDefault(before);
        auto* offset = dialog.findChild<QLineEdit*>("YedBank2CorrOffset");
        QCOMPARE(offset->text(), QString("0,75"));
        offset->setFocus();
        offset->selectAll();
        QTest::keyClick(offset, Qt::Key_Backspace);
        QTest::keyClicks(offset, "0.,a5");
        QCOMPARE(offset->text(), QString("0,5"));
        rig.logic.Bindings().ProcessBindingEvents("");
        QVERIFY(std::abs(ui.Var("ConfigBank2CorrOffset").DoubleValue() - 0.5) < 0.01);
        QCOMPARE(offset->text(), QString("0,5"));
    }

    // The "Write" button carries the modified mark while the bank settings differ from the
    // controller's: already at the opening, and after a change the worker reports on its thread.
    void theWriteButtonShowsUnwrittenSettings() {
        test::LogicRig rig;
        QVERIFY(rig.Connect());
        TGlobalUIState& state = *rig.logic.UIState();
        UserSetIntValue(rig.logic.Setup().Tesk().UIState().Var("ConfigBank2CorrMult"), 12);
        QVERIFY(state.Modified());
        TDlgBanksConfig dialog(rig.logic, {});
        dialog.FormShow();
        auto* write = dialog.findChild<QPushButton*>("BtnWrite");
        QVERIFY(write);
        QVERIFY(write->font().bold());

        state.SetModified(false);
        dialog.UIStateChange({});
        QVERIFY(!write->font().bold());

        std::thread worker([&] {
            TVariablesLockGuard lock(VariablesLock());
            state.SetModified(true);
            dialog.UIStateChange({});
        });
        worker.join();
        QVERIFY(!write->font().bold()); // marked on the UI thread, not the worker's
        QTRY_VERIFY(write->font().bold());
        QCOMPARE(write->palette().color(QPalette::ButtonText), QColor(Qt::red));
    }
};

TESK_QTEST_MAIN(DlgBanksConfigTest)
} // namespace DlgBanksConfig_qtest
#include "DlgBanksConfig_qtest.moc"
