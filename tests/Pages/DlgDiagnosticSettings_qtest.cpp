// The diagnostic action settings dialog on the application logic: opened from the codes page it
// shows the remembered code's group and forgets the code; the injector banks write all eight
// actions; HEMI empties and disables the petrol injector choice without touching the actions;
// E023 offers its single choice; Standard loads the standard actions.
#include "Application/core/Custom.h"
#include "Application/core/Logic.h"
#include "LogicRig.h"
#include "Model/UserWrite.h"
#include "Pages/DlgDiagnosticSettings.h"
#include "Pages/PageDiagnosticCodes.h"
#include "QTestMain.h"
#include "WidgetShot.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace DlgDiagnosticSettings_qtest {

using namespace tesk;

class DlgDiagnosticSettingsTest : public QObject {
    Q_OBJECT

    static void Set(test::LogicRig& rig, const std::string& name, int value) {
        ProgramWrite(rig.UI(name), [value](TVariable& v) { v.SetIntValue(value); });
    }
    static int Action(test::LogicRig& rig, int code) {
        return rig.UI("EepromError_" + std::to_string(code - 1) + "_Action").IntValue();
    }
    static void Refresh(test::LogicRig& rig) { rig.logic.Bindings().ForceBindingEvents("DlgDiagnosticSettings"); }

private slots:
    void doubleClickOnE026OpensTheDialogAtItsGroup() {
        test::LogicRig rig;
        rig.notebook.placements["PageDiagnosticCodes"] = INotebook::TPlacement{0, false};
        TPageDiagnosticCodes page(&rig.logic);
        Set(rig, "EepromError_2_OccursCount", 1);
        Set(rig, "EepromError_25_OccursCount", 3);
        page.UpdateUI(false);
        page.resize(TBasePage::kFormWidth, TBasePage::kFormHeight);
        page.show();

        std::unique_ptr<TDlgDiagnosticSettings> dialog;
        rig.logic.SetOnDiagnosticErrorSettings([&] {
            dialog = std::make_unique<TDlgDiagnosticSettings>(rig.logic, nullptr);
            dialog->show();
            dialog->activateWindow();
            dialog->FormShow();
        });
        QTableWidget* grid = page.Grid();
        const QPoint e026 = grid->visualItemRect(grid->item(1, 0)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, e026);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, e026);
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        QCOMPARE(rig.UI("LocalEditErrorAction").IntValue(), 0);
        QGroupBox* group = dialog->Group(26);
        QCOMPARE(group->objectName(), QString("GrBError26"));
        const QRect shown(group->mapTo(dialog->ScrollBox()->viewport(), QPoint(0, 0)), group->size());
        QVERIFY(dialog->ScrollBox()->viewport()->rect().intersects(shown));
        QVERIFY(dialog->ScrollBox()->verticalScrollBar()->value() > 0);
        QCOMPARE(dialog->Combo(26)->count(), 3);
        QCOMPARE(dialog->focusWidget(), dialog->Combo(26));
        QVERIFY(!rig.logic.UIState()->Modified());
        QVERIFY(SaveWidgetShot(*dialog, "DlgDiagnosticSettings"));
        // The action choices keep the whole height of their text (descenders included).
        for (int code : {1, 9, 26})
            QVERIFY2(dialog->Combo(code)->height() >= dialog->Combo(code)->sizeHint().height(), qPrintable(QString::number(code)));
    }

    // Shown wider than designed (the window places it over its owner), the groups take the
    // scroll box's width: no description or choice is cut at the designed width.
    void groupsFollowTheDialogWidth() {
        test::LogicRig rig;
        TDlgDiagnosticSettings dialog(rig.logic, nullptr);
        // Placed and prepared before it is shown, as the controller does it.
        dialog.resize(960, 500);
        dialog.FormShow();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::qWait(50);
        const int room = dialog.ScrollBox()->viewport()->width();
        QVERIFY(room > 800);
        for (int code : {1, 17, 36}) {
            const int right = dialog.Group(code)->geometry().right();
            QVERIFY2(room - right < 30, qPrintable(QString("E%1 ends at %2 of %3").arg(code).arg(right).arg(room)));
        }
    }

    // Codes 17 to 36 are copies of the hidden template: its size and its combo's style, their own
    // names and texts.
    void generatedGroupsAreCopiesOfTheHiddenTemplate() {
        test::LogicRig rig;
        TDlgDiagnosticSettings dialog(rig.logic, nullptr);
        auto* tpl = dialog.findChild<QGroupBox*>("GrBErrorX");
        QVERIFY(tpl && tpl->isHidden());
        auto* tplCombo = tpl->findChild<QComboBox*>("CmBActionX");
        QVERIFY(tplCombo && tplCombo->count() == 0);
        for (int code : {17, 23, 36}) {
            const QString two = QString("%1").arg(code, 2, 10, QChar('0'));
            QGroupBox* group = dialog.Group(code);
            QCOMPARE(group->objectName(), "GrBError" + two);
            QCOMPARE(group->title(), "E0" + two);
            QVERIFY(!group->isHidden());
            QCOMPARE(group->height(), tpl->height());
            auto* combo = group->findChild<QComboBox*>("CmBAction" + two);
            QVERIFY(combo && combo->count() > 0);
            QCOMPARE(combo->minimumSize(), tplCombo->minimumSize());
            QCOMPARE(group->findChild<QLabel*>("LblAction" + two)->text(), QString("Action:"));
            QVERIFY(group->findChild<QFrame*>("BvlAction" + two));
            QVERIFY(group->findChild<QLabel*>("LblError" + two)->text() != "ERR_");
        }
        QCOMPARE(dialog.Group(23)->findChild<QComboBox*>()->count(), 1);
    }

    // A generated group's description longer than its line (as in Greek and Italian in the
    // program's window) takes a second line of the group rather than lose its end.
    void aLongDescriptionIsShownWholeOnTwoLines() {
        test::LogicRig rig;
        {
            TDlgDiagnosticSettings dialog(rig.logic, nullptr);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            for (int code : {18, 20, 35}) {
                auto* label = dialog.Group(code)->findChild<QLabel*>(QString("LblError%1").arg(code));
                const int flags = label->wordWrap() ? Qt::TextWordWrap : 0;
                const QRect needed = label->fontMetrics().boundingRect(label->contentsRect(), flags, label->text());
                QVERIFY2(needed.width() <= label->contentsRect().width() && needed.height() <= label->contentsRect().height(),
                         qPrintable(QString("%1 \"%2\": %3x%4 in %5x%6").arg(code).arg(label->text()).arg(needed.width())
                                        .arg(needed.height()).arg(label->contentsRect().width()).arg(label->contentsRect().height())));
            }
            QVERIFY(SaveWidgetShot(*dialog.findChild<QWidget*>("PnlActions"), "DlgDiagnosticSettings_actions"));
        }
    }

    // The build's edition names the system's window colour: the panels take the palette's, not
    // the near black that the value would read as.
    void panelsOfTheSystemWindowColourAreNotBlack() {
        test::LogicRig rig;
        TCustom custom(rig.common);
        rig.logic.SetCustom(&custom);
        {
            TDlgDiagnosticSettings dialog(rig.logic, nullptr);
            QCOMPARE(dialog.findChild<QWidget*>("PnlActions")->palette().color(QPalette::Window),
                     QApplication::palette().color(QPalette::Window));
        }
        rig.logic.SetCustom(nullptr);
    }

    void injectorBankChoiceWritesAllEightActions() {
        test::LogicRig rig;
        TDlgDiagnosticSettings dialog(rig.logic, nullptr);
        dialog.show();
        dialog.FormShow();
        for (int code = 1; code <= 16; ++code) Set(rig, "EepromError_" + std::to_string(code - 1) + "_Action", 0);
        Refresh(rig);
        QComboBox* bank = dialog.Combo(1);
        QCOMPARE(dialog.Combo(8), bank);
        QCOMPARE(bank->currentIndex(), Action(rig, 1));
        bank->setFocus();
        QTest::keyClick(bank, Qt::Key_Down); // the user's choice: "Switch to petrol"
        QCOMPARE(bank->currentIndex(), 1);
        for (int code = 1; code <= 8; ++code) QCOMPARE(Action(rig, code), 1);
        QCOMPARE(Action(rig, 9), 0); // the other bank is its own
        QVERIFY(rig.logic.UIState()->Modified());

        // A variable change sets the choice without writing back.
        Set(rig, "EepromError_0_Action", 0);
        rig.logic.UIState()->SetModified(false);
        Refresh(rig);
        QCOMPARE(bank->currentIndex(), 0);
        QCOMPARE(Action(rig, 2), 1);
        QVERIFY(!rig.logic.UIState()->Modified());
    }

    void hemiEmptiesAndDisablesThePetrolInjectorChoice() {
        test::LogicRig rig;
        TDlgDiagnosticSettings dialog(rig.logic, nullptr);
        dialog.show();
        dialog.FormShow(); // copies the device's actions into the UI state
        for (int code = 1; code <= 8; ++code) Set(rig, "EepromError_" + std::to_string(code - 1) + "_Action", 1);
        Refresh(rig);
        QCOMPARE(dialog.Combo(1)->currentIndex(), 1);
        Set(rig, "OptionEngineHemi", 1);
        Refresh(rig);
        auto* hemi = dialog.findChild<QLabel*>("PnlHemiActivated");
        QVERIFY(hemi->isVisible());
        QVERIFY(!dialog.findChild<QLabel*>("LblAction01_08")->isVisible());
        QVERIFY(!dialog.Combo(1)->isEnabled());
        QCOMPARE(dialog.Combo(1)->currentIndex(), -1);
        QVERIFY(dialog.Combo(9)->isEnabled());
        for (int code = 1; code <= 8; ++code) QCOMPARE(Action(rig, code), 1);
        QVERIFY(SaveWidgetShot(dialog, "DlgDiagnosticSettingsHemi"));

        Set(rig, "OptionEngineHemi", 0);
        Refresh(rig);
        QVERIFY(dialog.Combo(1)->isEnabled());
        QCOMPARE(dialog.Combo(1)->currentIndex(), 1);
        QVERIFY(!hemi->isVisible());
    }

    void lowGasPressureOffersOnlySwitchToPetrol() {
        test::LogicRig rig;
        TDlgDiagnosticSettings dialog(rig.logic, nullptr);
        dialog.show();
        dialog.FormShow();
        Set(rig, "EepromError_22_Action", 0);
        Refresh(rig);
        QComboBox* e023 = dialog.Combo(23);
        QCOMPARE(e023->count(), 1);
        QCOMPARE(e023->itemText(0), QString("Switch to petrol"));
        QCOMPARE(e023->currentIndex(), -1);
        Set(rig, "EepromError_22_Action", 1);
        Refresh(rig);
        QCOMPARE(e023->currentIndex(), 0);
    }

    void standardLoadsTheStandardActions() {
        test::LogicRig rig;
        TDlgDiagnosticSettings dialog(rig.logic, nullptr);
        for (int code = 1; code <= 36; ++code) Set(rig, "EepromError_" + std::to_string(code - 1) + "_Action", 3);
        QVERIFY(dialog.SettingsAction(sbStandard, false));
        QVERIFY(dialog.SettingsAction(sbStandard, true));
        for (int code = 1; code <= 8; ++code) QCOMPARE(Action(rig, code), 0);
        for (int code : {23, 24, 29}) QCOMPARE(Action(rig, code), 1);
        for (int code : {25, 26}) QCOMPARE(Action(rig, code), 2);
    }
};

TESK_QTEST_MAIN(DlgDiagnosticSettingsTest)
} // namespace DlgDiagnosticSettings_qtest
#include "DlgDiagnosticSettings_qtest.moc"
