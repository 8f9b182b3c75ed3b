// The other tests page on the application logic against the simulated controller: four cylinders
// hide channels and cleaning boxes 5-8, the indicators switch channels and the valve, the cleaning
// procedure drives the selected cylinders round by round and ends with all on gas when switched
// off or when the program goes off-line, and a locked controller refuses the switch.
#include "Application/core/Logic.h"
#include "LogicRig.h"
#include "Model/UserWrite.h"
#include "Pages/PageDiagnosticOtherTests.h"
#include "QTestMain.h"
#include "Simulator/SimControl.h"
#include "Simulator/SimTesk.h"
#include "Tesk/TeskCommands.h"
#include "WidgetShot.h"
#include "Widgets/Indicators.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QtTest>

#include <functional>

namespace PageDiagnosticOtherTests_qtest {

using namespace tesk;

namespace {

void Set(test::LogicRig& rig, const std::string& name, double value) {
    ProgramWrite(rig.UI(name), [value](TVariable& v) { v.SetDoubleValue(value); });
}

struct SimOutputs {
    std::vector<int> actions;
    int mask = 0;
    int valve = 0;
};

SimOutputs Outputs(test::LogicRig& rig) {
    return rig.sim.Locked([](sim::Simulator& s) {
        const auto& t = *s.Controller().tesk;
        return SimOutputs{t.actions, t.emulatorsMask, t.valvePin};
    });
}


} // namespace

class PageDiagnosticOtherTestsTest : public QObject {
    Q_OBJECT

    struct Page {
        static bool Place(test::LogicRig& rig) {
            rig.notebook.placements["PageDiagnosticOtherTests"] = INotebook::TPlacement{0, false};
            return true;
        }
        explicit Page(test::LogicRig& rig) : placed(Place(rig)), page(&rig.logic) {
            page.resize(TBasePage::kFormWidth, TBasePage::kFormHeight);
            page.show();
        }
        bool placed;
        TPageDiagnosticOtherTests page;
        template <class T> T* Get(const char* name) { return page.findChild<T*>(name); }
    };
    static void Refresh(test::LogicRig& rig) { rig.logic.Bindings().ForceBindingEvents("PageDiagnosticOtherTests"); }

    // Records every emulator mask the simulator is sent while the page ticks.
    static std::vector<int> TickAndRecord(test::LogicRig& rig, TPageDiagnosticOtherTests& page, int ticks) {
        std::vector<int> masks;
        for (int i = 0; i < ticks; ++i) {
            const size_t before = Outputs(rig).actions.size();
            page.CleaningTick();
            const SimOutputs after = Outputs(rig);
            for (size_t a = before; a < after.actions.size(); ++a)
                if (after.actions[a] == doACT_APP_setGasEmulatorState) masks.push_back(after.mask);
        }
        return masks;
    }

private slots:
    void fourCylindersHideRowsAndTheIndicatorsSwitch() {
        test::LogicRig rig;
        QVERIFY(rig.Connect());
        Page p(rig);
        Set(rig, "ConfigCylindersCount", 4);
        Set(rig, "RealEmulatorsOnOffMask", 0x0D); // 1, 3, 4 on gas
        Set(rig, "RealValvePin", 1);
        Set(rig, "RealNumOfEmergencyStarts", 7);
        Refresh(rig);
        p.page.UpdateGUIToHardware();
        for (int n = 1; n <= 8; ++n) {
            QCOMPARE(p.Get<QWidget>(qPrintable(QString("PnlGasEmulatorMask%1").arg(n)))->isHidden(), n > 4);
            QCOMPARE(p.Get<QCheckBox>(qPrintable(QString("ChBCleaningCylinder%1").arg(n)))->isHidden(), n > 4);
        }
        auto* st2 = p.Get<TRoundIndicator>("StIGasEmulatorMask2");
        QCOMPARE(st2->Caption(), QString("2: Petrol"));
        QCOMPARE(st2->FillColor(), QColor(255, 0, 0));
        QCOMPARE(p.Get<TRoundIndicator>("StIGasEmulatorMask1")->Caption(), QString("1: Gas"));
        QCOMPARE(p.Get<TRoundIndicator>("StIGasValve")->Caption(), QString("Valve OPEN"));
        QCOMPARE(p.Get<QLabel>("LblEmergencyStartsCount")->text(), QString("7"));
        QVERIFY(SaveWidgetShot(p.page, "PageDiagnosticOtherTests"));

        // A click on channel 2 puts it on gas; a click on the open valve closes it.
        QTest::mouseClick(st2, Qt::LeftButton);
        QCOMPARE(Outputs(rig).mask, 0x0F);
        QCOMPARE(st2->Caption(), QString("2: Gas"));
        QTest::mouseClick(p.Get<TRoundIndicator>("StIGasValve"), Qt::LeftButton);
        QCOMPARE(Outputs(rig).valve, 0);
        QCOMPARE(p.Get<TRoundIndicator>("StIGasValve")->Caption(), QString("Valve CLOSED"));
        QVERIFY(!rig.logic.UIState()->Modified());
        p.Get<QPushButton>("BtnEmulatorSwitchAllToPetrol")->click();
        QCOMPARE(Outputs(rig).mask, 0);
    }

    void cleaningRunsTwoRoundsAndEndsAllOnGasWhenSwitchedOff() {
        test::LogicRig rig;
        QVERIFY(rig.Connect());
        Page p(rig);
        Set(rig, "ConfigCylindersCount", 2);
        Set(rig, "RealSystemState", 5);
        Refresh(rig);
        p.Get<QCheckBox>("ChBCleaningCylinder1")->setChecked(true);
        p.Get<QCheckBox>("ChBCleaningCylinder2")->setChecked(true);
        p.Get<QSlider>("TrBClearGasInjectorsCyl")->setValue(500);
        auto* active = p.Get<QCheckBox>("ChBActiveCleaningGasInjectorsProcedure");
        active->click();
        QVERIFY(rig.UI("LocalActiveCleaningGasInjectors").IntValue() != 0);
        QVERIFY(p.page.CleaningTimer().isActive());
        QCOMPARE(p.page.CleaningTimer().interval(), 250);
        // Its intervals are the holds: kept to the millisecond, not to a coarse timer's 5 %.
        QCOMPARE(p.page.CleaningTimer().timerType(), Qt::PreciseTimer);
        // Begin, all petrol, 1, 2, pause; 1, 2, pause. The pause sets the valve first, then the mask.
        QCOMPARE(TickAndRecord(rig, p.page, 4), (std::vector<int>{0, 0, 1, 2}));
        const auto sentBy = [&rig](const std::function<void()>& step) {
            const size_t before = Outputs(rig).actions.size();
            step();
            const std::vector<int> all = Outputs(rig).actions;
            return std::vector<int>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        };
        QCOMPARE(sentBy([&] { QCOMPARE(TickAndRecord(rig, p.page, 1), (std::vector<int>{0})); }),
                 (std::vector<int>{doACT_APP_setGasValveState, doACT_APP_setGasEmulatorState}));
        QCOMPARE(TickAndRecord(rig, p.page, 3), (std::vector<int>{1, 2, 0}));
        QCOMPARE(p.page.CleaningTimer().interval(), 9000); // holding the pause
        // On a line at 9600 baud the pause's valve and mask commands take over 20 ms: the pause
        // is counted from its tick, so that much of it has passed when the tick ends.
        rig.memory->SetPacing(9600);
        QCOMPARE(TickAndRecord(rig, p.page, 3), (std::vector<int>{1, 2, 0}));
        QCOMPARE(p.page.CleaningTimer().interval(), 9000);
        QVERIFY2(p.page.CleaningTimer().remainingTime() <= 9000 - 15,
                 qPrintable(QString::number(p.page.CleaningTimer().remainingTime())));
        rig.memory->SetPacing(0);
        QVERIFY(!rig.logic.UIState()->Modified());

        active->click(); // off: the next tick, within 250 ms, ends it
        QCOMPARE(p.page.CleaningTimer().interval(), 250);
        // The end puts every cylinder on gas first, then sets the valve.
        QCOMPARE(sentBy([&] { QCOMPARE(TickAndRecord(rig, p.page, 1), (std::vector<int>{255})); }),
                 (std::vector<int>{doACT_APP_setGasEmulatorState, doACT_APP_setGasValveState}));
        QCOMPARE(Outputs(rig).valve, 1); // the controller runs on gas: valve open
        QVERIFY(!p.page.CleaningTimer().isActive());
        QVERIFY(!p.page.Cleaning().Running());
        QVERIFY(TickAndRecord(rig, p.page, 3).empty());
    }

    void goingOffLineDuringCleaningSendsTheEndStep() {
        test::LogicRig rig;
        QVERIFY(rig.Connect());
        Page p(rig);
        Set(rig, "ConfigCylindersCount", 4);
        Set(rig, "RealSystemState", 3);
        Refresh(rig);
        p.Get<QCheckBox>("ChBCleaningCylinder3")->setChecked(true);
        p.Get<QCheckBox>("ChBActiveCleaningGasInjectorsProcedure")->click();
        QCOMPARE(TickAndRecord(rig, p.page, 5), (std::vector<int>{0, 0, 0, 0, 4}));
        Set(rig, "RealValvePin", 1);
        p.page.BeforeOffLine();
        const SimOutputs out = Outputs(rig);
        QCOMPARE(out.mask, 255);
        QCOMPARE(out.valve, 0); // not on gas: the valve closes
        QCOMPARE(out.actions.back(), int(doACT_APP_setGasValveState));
        QVERIFY(!p.page.CleaningTimer().isActive());
        QVERIFY(!p.Get<QCheckBox>("ChBActiveCleaningGasInjectorsProcedure")->isChecked());
        QCOMPARE(rig.UI("LocalActiveCleaningGasInjectors").IntValue(), 0);
        QVERIFY(p.Get<QLabel>("LblCleaningStatus")->isHidden());
        // Nothing runs any more: closing sends nothing.
        const size_t sent = out.actions.size();
        p.page.CleanDependencies();
        QCOMPARE(Outputs(rig).actions.size(), sent);

        // A controller that no longer answers: the page says the cylinders may be left on petrol.
        p.Get<QCheckBox>("ChBActiveCleaningGasInjectorsProcedure")->click();
        TickAndRecord(rig, p.page, 3);
        std::string reply;
        QVERIFY(sim::ApplyControlLine(rig.sim, nullptr, "present controller 0", reply));
        p.page.CleanDependencies();
        QVERIFY(!p.page.Cleaning().Running());
        QVERIFY(!p.Get<QLabel>("LblCleaningStatus")->isHidden());
        QVERIFY(p.Get<QLabel>("LblCleaningStatus")->text().contains("could not"));
    }

    void aLockedControllerRefusesTheSwitchAndEndsARunningProcedure() {
        bool locked = false;
        test::LogicRig rig({}, [&locked](TLogic& logic) { logic.SetDeviceLocked([&locked] { return locked; }); });
        QVERIFY(rig.Connect());
        Page p(rig);
        Set(rig, "ConfigCylindersCount", 4);
        Refresh(rig);
        auto* active = p.Get<QCheckBox>("ChBActiveCleaningGasInjectorsProcedure");
        active->click();
        TickAndRecord(rig, p.page, 2);
        locked = true;
        // The tick that finds the device unauthorised still puts every cylinder back on gas.
        QCOMPARE(TickAndRecord(rig, p.page, 1), (std::vector<int>{255}));
        QCOMPARE(rig.ui.beeps.size(), size_t{1});
        QVERIFY(!p.page.Cleaning().Running());
        QVERIFY(!active->isChecked());

        const size_t sent = Outputs(rig).actions.size();
        active->click();
        QVERIFY(!active->isChecked());
        QCOMPARE(rig.UI("LocalActiveCleaningGasInjectors").IntValue(), 0);
        QVERIFY(!p.page.CleaningTimer().isActive());
        QCOMPARE(Outputs(rig).actions.size(), sent);
    }

    void maxEmergencyStartsStepsWithinAByte() {
        test::LogicRig rig;
        QVERIFY(rig.Connect());
        Page p(rig);
        Set(rig, "MaxEmergencyStarts", 253);
        p.page.StepMaxEmergencyStarts(1, true);
        QCOMPARE(rig.UI("MaxEmergencyStarts").IntValue(), 253);
        p.page.StepMaxEmergencyStarts(1, false);
        QCOMPARE(rig.UI("MaxEmergencyStarts").IntValue(), 254);
        Refresh(rig);
        QCOMPARE(p.Get<QLineEdit>("EdtMaxNumOfEmergencyStart")->text(), QString("254"));
    }
};

TESK_QTEST_MAIN(PageDiagnosticOtherTestsTest)
} // namespace PageDiagnosticOtherTests_qtest
#include "PageDiagnosticOtherTests_qtest.moc"
