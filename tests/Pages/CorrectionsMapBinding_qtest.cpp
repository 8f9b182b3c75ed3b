// The corrections map control bound to the controller's UI state: values and axes reach the
// grids, the user's edits reach the variables, the operating point follows the live readings in
// the style of the controller, and the dialog buttons follow its release.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include "Binding/BindingEngine.h"
#include "Model/UserWrite.h"
#include "Pages/CorrectionsMapBinding.h"
#include "QTestMain.h"
#include "Tesk/TeskCorrections.h"
#include "Tesk/TeskUIState.h"
#include "Widgets/CtlCorrectionsMap.h"

namespace CorrectionsMapBinding_qtest {

using namespace tesk;

namespace {
// The services read fields of the rig, so a test can change identity, release or compatibility and
// rerun an update; the constructor binds the map variables once, so each test starts already
// bound.
struct Rig {
    TDevStateTesk dev{nullptr};
    TUIStateTesk ui{nullptr, dev};
    TBindingEngine engine;
    TCtlCorrectionsMap control;
    bool identity = false;
    std::string release = "K";
    bool compatible = false;
    std::unique_ptr<TCorrectionsMapBinding> binding;

    Rig() {
        TCorrectionsServices s;
        s.Authorized = [] { return true; };
        s.HasIdentity = [this] { return identity; };
        s.Release = [this] { return release; };
        s.Compatible = [this] { return compatible; };
        // Bank 1 gets one caption and every other bank gets the other, so tab 1 should read bank
        // 2's caption.
        s.BankCaption = [](int bank) { return bank == 1 ? std::string("BANK 1 (Inj: 1, 2)") : std::string("BANK 2 (None)"); };
        binding = std::make_unique<TCorrectionsMapBinding>(control, engine, ui, s);
        binding->AssignVariables_CorrsMap();
    }
    // The worker's kind of write, then the UI tick.
    void Set(TVariable& v, double value) {
        ProgramWrite(v, [value](TVariable& x) { x.SetDoubleValue(value); });
    }
    void Tick() { engine.ForceBindingEvents(""); }
};
} // namespace

class CorrectionsMapBindingTest : public QObject {
    Q_OBJECT
private slots:
    void valuesAxesAndEditsTravelBothWays()
    {
        Rig rig;
        const TMapCorrs bank1 = ConfigMapCorrsBank1(rig.ui), bank2 = ConfigMapCorrsBank2(rig.ui);
        rig.Set(bank1.CorrsType(), 1);
        rig.Set(bank1.GetCorrValue(2, 3), -7);
        rig.Set(bank2.GetCorrValue(11, 11), 12);
        // X points run 2, 3.5, 5, 6.5, … and Y points 800, 1300, …; X point 3 is 6.5 and Y point 5
        // is 800 + 5 × 500 = 3300, as read below.
        for (int i = 0; i < kMapSize; ++i) {
            rig.Set(bank1.LocalRangeX(i), 2 + i * 1.5);
            rig.Set(bank1.LocalRangeY(i), 800 + i * 500);
        }
        rig.Tick();
        QCOMPARE(rig.control.Grid(1)->item(2, 3)->text(), QString("-7"));
        QCOMPARE(rig.control.Grid(2)->item(11, 11)->text(), QString("12"));
        // Only bank 1's map type and points were written, yet bank 2's axis label and row axis
        // show them.
        QCOMPARE(rig.control.findChild<QLabel*>("LblMapCorrsBank2RangeYType")->text(), QString("RPM"));
        QCOMPARE(rig.control.RowAxis(2)->item(3, 0)->text(), QString("6.5")); // bank 1's points on both
        QCOMPARE(rig.control.ColumnAxis(1)->item(0, 5)->text(), QString("3300"));
        QCOMPARE(rig.control.Tabs()->tabText(1), QString("BANK 2 (None)"));

        rig.control.Grid(1)->setRangeSelected(QTableWidgetSelectionRange(2, 3, 2, 3), true);
        // With cell (2, 3) selected, the minus-5 button takes -7 to -12 and marks bank 1 as
        // changed.
        rig.control.findChild<QPushButton*>("BtnMinus5Bank1")->click();
        QCOMPARE(Locked(bank1.GetCorrValue(2, 3)), -12);
        QVERIFY(rig.control.BankFlags().Changed(1));
        // Copying overwrites the whole of bank 2: (2, 3) becomes -12 and (11, 11) drops from 12 to
        // bank 1's 0.
        rig.control.findChild<QPushButton*>("BtnMapCorrCopyToBank2")->click();
        QCOMPARE(Locked(bank2.GetCorrValue(2, 3)), -12);
        QCOMPARE(Locked(bank2.GetCorrValue(11, 11)), 0);

        // The relative mode follows its variable, whoever sets it.
        rig.Set(*rig.ui.FindVariable("LocalMapCorrsRelative"), 1);
        rig.Tick();
        QVERIFY(rig.control.RelativeBox()->isChecked());
        // In relative mode the grid shows the stored -12 as 115.
        QCOMPARE(rig.control.Grid(1)->item(2, 3)->text(), QString("115"));
    }

    void operatingPointInTheControllersStyle()
    {
        Rig rig;
        const TMapCorrs bank1 = ConfigMapCorrsBank1(rig.ui);
        rig.Set(bank1.CorrsType(), 1); // petrol time over engine speed
        for (int i = 0; i < kMapSize; ++i) {
            rig.Set(bank1.LocalRangeX(i), 2 + i * 1.5);
            rig.Set(bank1.LocalRangeY(i), 800 + i * 500);
        }
        rig.Set(*rig.ui.FindVariable("RealAvgTb"), 6.4);
        rig.Set(*rig.ui.FindVariable("RealRPM"), 3300);
        // With no identity the update picks the newer style; 6.4 lies between X points 2 (5) and 3
        // (6.5), and 3300 is Y point 5, giving {3, 5, 3, 5}.
        rig.binding->InternalUpdateCyclicValues_CorrsMap(); // no identity: the newer style
        QCOMPARE(rig.control.Style(), TMapStyle::Newer);
        QCOMPARE(rig.control.OperatingPoint(), (TMapOperatingPoint{3, 5, 3, 5}));

        rig.identity = true;
        rig.release = "J";
        // Identity with release J selects the older style: the row stays 3 but the column moves on
        // by one.
        rig.binding->InternalUpdateCyclicValues_CorrsMap();
        QCOMPARE(rig.control.Style(), TMapStyle::Older);
        QCOMPARE(rig.control.OperatingPoint().row, 3);
        QCOMPARE(rig.control.OperatingPoint().column, 6); // the first point above 3300

        // A map type outside 1 to 6 leaves the point where it was.
        rig.Set(bank1.CorrsType(), 9);
        // A speed of 800 would move any recomputed column far from 6, so an unchanged column shows
        // that the update skipped the point.
        rig.Set(*rig.ui.FindVariable("RealRPM"), 800);
        rig.binding->InternalUpdateCyclicValues_CorrsMap();
        QCOMPARE(rig.control.OperatingPoint().column, 6);
    }

    void dialogButtonsFollowTheConnectedRelease()
    {
        Rig rig;
        rig.compatible = true;
        rig.release = "D";
        // Connected on release D, the bank 1 injector banks button is enabled and the bank 2 map
        // banks button is not; off-line, the latter is enabled whatever the release.
        rig.binding->InternalUpdateGUIToHardware_CorrsMap();
        QVERIFY(rig.control.findChild<QPushButton*>("BtnConfGasInjectorsBanksBank1")->isEnabled());
        QVERIFY(!rig.control.findChild<QPushButton*>("BtnMapCorrConfBanksBank2")->isEnabled());
        rig.compatible = false;
        rig.binding->InternalUpdateGUIToHardware_CorrsMap();
        QVERIFY(rig.control.findChild<QPushButton*>("BtnMapCorrConfBanksBank2")->isEnabled());
    }

private:
    // Locked reads under the variables' lock, the way the UI reads them.
    static int Locked(TVariable& v) {
        TVariablesLockGuard lock(VariablesLock());
        return v.IntValue();
    }
};

TESK_QTEST_MAIN(CorrectionsMapBindingTest)
} // namespace CorrectionsMapBinding_qtest
#include "CorrectionsMapBinding_qtest.moc"
