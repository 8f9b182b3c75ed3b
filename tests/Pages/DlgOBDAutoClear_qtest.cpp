// The auto-clear dialog on the application logic against the simulated controller: the 195
// built-in codes, five codes chosen with three slots free (three taken in list order, one
// beep), removing a code packs the rest, a full selection disables "-> Select ->", and a slot
// the device empties leaves the selected list.
#include "Application/core/AccessoryHosts.h"
#include "Application/core/Logic.h"
#include "LogicRig.h"
#include "Model/UserWrite.h"
#include "OBD/ModuleOBD.h"
#include "Pages/DlgOBDAutoClear.h"
#include "Pages/OBDStatusOverlay.h"
#include "QTestMain.h"
#include "Services/Format.h"
#include "WidgetShot.h"

#include <QLabel>
#include <QListWidget>
#include <QLayout>
#include <QPushButton>
#include <QtTest>

namespace DlgOBDAutoClear_qtest {

using namespace tesk;

class DlgOBDAutoClearTest : public QObject {
    Q_OBJECT

    static void SetSlot(TModuleOBD& obd, int slot, int code) {
        ProgramWrite(obd.UIState().Var(Format("OBDACEUserTable%d", {slot})), [code](TVariable& v) { v.SetIntValue(code); });
    }
    static std::vector<int> SlotValues(TModuleOBD& obd) {
        std::vector<int> values;
        for (int i = 1; i <= 10; ++i) values.push_back(obd.UIState().Var(Format("OBDACEUserTable%d", {i})).IntValue());
        return values;
    }

private slots:
    void init() {
        TDlgOBDAutoClear::SelectedCodes().clear();
        TDlgOBDAutoClear::AllowedCodes().clear();
    }

    void selectionsAgainstTheSlots() {
        test::LogicRig rig(DeviceAccessoryFactories());
        QVERIFY(rig.Connect());
        TModuleOBD& obd = *OBDModuleOf(&rig.logic);
        TDlgOBDAutoClear dlg(rig.logic, nullptr, {});
        dlg.show();
        dlg.FormShow();
        QCOMPARE(dlg.AllowedList()->count(), 195);
        // The button bar reads Read, Standard, Write, then Close.
        QStringList order;
        auto* bar = dlg.findChild<QWidget*>("PnlButtons")->layout();
        for (int i = 0; i < bar->count(); ++i)
            if (QWidget* w = bar->itemAt(i)->widget()) order << w->objectName();
        QCOMPARE(order, (QStringList{"BtnRead", "BtnStandard", "BtnWrite", "BtnClose"}));
        QCOMPARE(dlg.AllowedList()->item(0)->text(), QString("P0133"));
        auto* select = dlg.findChild<QPushButton*>("BtnSelectCodes");
        QVERIFY(select->isEnabled());

        const int codes[] = {0x0420, 0x0421, 0x0422, 0x0423, 0x0430, 0x0431, 0x0432};
        for (int i = 0; i < 7; ++i) SetSlot(obd, i + 1, codes[i]);
        rig.logic.Bindings().ForceBindingEvents("DlgOBDAutoClear");
        QCOMPARE(dlg.SelectedList()->count(), 7);

        // Items 0, 1, 2, 3 and 4 of the allowed list (P0133, P0139, P013A, P013B, P013C).
        for (int i = 0; i < 5; ++i) dlg.AllowedList()->item(i)->setSelected(true);
        select->click();
        QCOMPARE(rig.ui.beeps.size(), size_t{1});
        const std::vector<int> full = {0x0420, 0x0421, 0x0422, 0x0423, 0x0430, 0x0431, 0x0432, 0x0133, 0x0139, 0x013A};
        QCOMPARE(SlotValues(obd), full);
        QCOMPARE(dlg.SelectedList()->count(), 10);
        QVERIFY(rig.logic.UIState()->Modified());
        QVERIFY(!select->isEnabled());
        dlg.SelectedList()->item(0)->setSelected(false);
        QVERIFY(SaveWidgetShot(dlg, "DlgOBDAutoClear"));

        // Removing the second code packs the rest into the first slots.
        dlg.SelectedList()->clearSelection();
        dlg.SelectedList()->item(1)->setSelected(true);
        dlg.findChild<QPushButton*>("BtnRemoveCodes")->click();
        const std::vector<int> packed = {0x0420, 0x0422, 0x0423, 0x0430, 0x0431, 0x0432, 0x0133, 0x0139, 0x013A, 0};
        QCOMPARE(SlotValues(obd), packed);
        QVERIFY(select->isEnabled());

        // The device empties a slot: that code leaves the list.
        SetSlot(obd, 1, 0);
        rig.logic.Bindings().ForceBindingEvents("DlgOBDAutoClear");
        QCOMPARE(dlg.SelectedList()->count(), 8);
        QVERIFY(dlg.SelectedList()->item(0)->text().startsWith("P0422"));

        dlg.findChild<QPushButton*>("BtnRemoveAllCodes")->click();
        QCOMPARE(SlotValues(obd), std::vector<int>(10, 0));
        QCOMPARE(dlg.SelectedList()->count(), 0);

        ProgramWrite(obd.UIState().OBDConnectionStatus(), [](TVariable& v) { v.SetIntValue(obdconn_DETECTING); });
        rig.logic.Bindings().ForceBindingEvents("DlgOBDAutoClear");
        QVERIFY(dlg.StatusOverlay()->isVisible());
        QVERIFY(SaveWidgetShot(dlg, "DlgOBDAutoClear_Detecting"));
    }

    void olderControllerDisablesTheBody() {
        test::LogicRig rig(DeviceAccessoryFactories());
        std::string reply;
        rig.sim.Locked([](sim::Simulator& s) { return s.Controller().identity.release = 'H'; });
        QVERIFY(rig.Connect());
        TDlgOBDAutoClear dlg(rig.logic, nullptr, {});
        dlg.show();
        dlg.FormShow();
        QVERIFY(!dlg.findChild<QWidget*>("PnlBody")->isEnabled());
        auto* warning = dlg.findChild<QWidget*>("AdvPanelOBDAutoClearUnavail");
        QVERIFY(warning->isVisible());
        QVERIFY(dlg.findChild<QLabel*>("AdvLblOBDAutoClearUnavail")->text().contains("Upgrade Gas ECU firmware!"));
    }
};

TESK_QTEST_MAIN(DlgOBDAutoClearTest)
} // namespace DlgOBDAutoClear_qtest
#include "DlgOBDAutoClear_qtest.moc"
