// The injector test page on the application logic against the simulated controller, which runs the
// test by itself: a test from start to verdict with its corrections copied within range, a stop
// asked and answered No and Yes, the load check stopping the test once, and the selection of
// four cylinders that leaves the settings unmodified.
#include "Application/core/Logic.h"
#include "LogicRig.h"
#include "Model/UserWrite.h"
#include "Pages/PageDiagnosticInjsTest.h"
#include "QTestMain.h"
#include "Simulator/SimControl.h"
#include "Simulator/SimTesk.h"
#include "Tesk/TeskCommands.h"
#include "Tesk/TeskModule.h"
#include "WidgetShot.h"
#include "Widgets/Indicators.h"
#include "Widgets/XYPlot.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <algorithm>

namespace PageDiagnosticInjsTest_qtest {

using namespace tesk;

namespace {

void Set(test::LogicRig& rig, const std::string& name, double value) {
    // The helper writes through ProgramWrite as a double, in the same way as the page's own
    // inputs.
    ProgramWrite(rig.UI(name), [value](TVariable& v) { v.SetDoubleValue(value); });
}

void Control(test::LogicRig& rig, const std::string& line) {
    std::string reply;
    // On failure, the simulator's reply text is reported as the message.
    QVERIFY2(sim::ApplyControlLine(rig.sim, nullptr, line, reply), reply.c_str());
}

size_t ActionsReceived(test::LogicRig& rig, int action) {
    // The simulator's record of tesk actions is read under its lock, and the occurrences of one
    // action code are counted, so a test can assert that a command was sent exactly once.
    return rig.sim.Locked([action](sim::Simulator& s) {
        const auto& a = s.Controller().tesk->actions;
        return static_cast<size_t>(std::count(a.begin(), a.end(), action));
    });
}

// The Rig connects, places the page, and builds it with a clock that returns now, so the page sees
// only the 50 ms steps that Tick makes. It sets four cylinders and a reducer at 70, above the 50
// limit named in the cold-reducer message, forces the binding events so the page shows these
// values, and then clears the modified flag.
struct Rig {
    Rig() {
        // The result is kept in ok, and each test checks it itself with QVERIFY.
        ok = rig.Connect();
        rig.notebook.placements["PageDiagnosticInjsTest"] = INotebook::TPlacement{0, false};
        page = std::make_unique<TPageDiagnosticInjsTest>(&rig.logic);
        // The lambda captures this, so the page reads this Rig's now; each test uses its Rig in
        // place.
        page->SetClock([this] { return now; });
        page->resize(TBasePage::kFormWidth, TBasePage::kFormHeight);
        page->show();
        Set(rig, "ConfigCylindersCount", 4);
        Set(rig, "RealTred", 70);
        rig.logic.Bindings().ForceBindingEvents("PageDiagnosticInjsTest");
        rig.logic.UIState()->SetModified(false);
    }
    // What the polling thread does while the test runs, then one UI tick 50 ms later.
    void PollAndTick() {
        {
            // The manager's atomic section is held as the polling thread holds it while the test
            // readings are fetched into the setup.
            std::lock_guard lock(rig.manager.AtomicSection());
            rig.logic.Setup().Tesk().GetGasInjEffTestReadings();
        }
        Tick();
    }
    void Tick() {
        now += 50;
        page->UpdateCyclicValues();
    }
    template <class T> T* Get(const QString& name) { return page->findChild<T*>(name); }

    test::LogicRig rig;
    bool ok = false;
    // The clock starts at a fixed nonzero value and advances only through Tick.
    int64_t now = 100000;
    std::unique_ptr<TPageDiagnosticInjsTest> page;
};

} // namespace

class PageDiagnosticInjsTestTest : public QObject {
    Q_OBJECT

private slots:
    void fourCylindersSelectionLeavesTheSettingsUnmodified() {
        Rig r;
        QVERIFY(r.ok);
        r.Tick();
        for (int n = 1; n <= 8; ++n) {
            // With four cylinders, the boxes, indicators and correction panels for cylinders 5 to
            // 8 are hidden.
            QCOMPARE(r.Get<QCheckBox>(QString("ChBTestActiveCylinderMask%1").arg(n))->isHidden(), n > 4);
            QCOMPARE(r.Get<TRoundIndicator>(QString("StIStatusInj%1").arg(n))->isHidden(), n > 4);
            QCOMPARE(r.Get<QWidget>(QString("PnllCorrGasInj%1").arg(n))->isHidden(), n > 4);
        }
        // Mask 0xF0 selects only cylinders 5 to 8; select-all rewrites it as 15, which is bits 0
        // to 3, cylinders 1 to 4.
        Set(r.rig, "GasInjsTestASelectedCylindersMask", 0xF0);
        r.Get<QPushButton>("BtBSetAllCylindersActive")->click();
        QCOMPARE(r.rig.UI("GasInjsTestASelectedCylindersMask").IntValue(), 15);
        QCOMPARE(int(r.rig.logic.Setup().Tesk().GasInjsTestSelectedCylindersMask), 15);
        r.rig.logic.UIState()->SetModified(false);
        // Unchecking cylinder 2 clears bit 1, so 15 - 2 = 13, both in the UI variable and in the
        // Tesk setup, without marking anything modified.
        r.Get<QCheckBox>("ChBTestActiveCylinderMask2")->click();
        QCOMPARE(r.rig.UI("GasInjsTestASelectedCylindersMask").IntValue(), 13);
        QCOMPARE(int(r.rig.logic.Setup().Tesk().GasInjsTestSelectedCylindersMask), 13);
        QVERIFY(!r.rig.logic.UIState()->Modified());
        r.Get<QPushButton>("BtBSetAllCylindersInactive")->click();
        QVERIFY(!r.Get<QCheckBox>("ChBTestActiveCylinderMask1")->isChecked());
    }

    void aTestRunsFromStartToVerdict() {
        Rig r;
        QVERIFY(r.ok);
        Control(r.rig, "injtest counts 100 100 110 90");
        Control(r.rig, "injtest step 10");
        r.page->CheckAll();
        r.Get<QPushButton>("BtnStartStopTest")->click();
        // Starting sends the immediate switch to petrol and the test start once each, and the
        // simulator receives cylinder mask 15.
        QCOMPARE(ActionsReceived(r.rig, doACT_APP_toPetrolImmediately), size_t{1});
        QCOMPARE(ActionsReceived(r.rig, doACT_APP_gasInjectorsTest_START), size_t{1});
        QCOMPARE(r.rig.sim.Locked([](sim::Simulator& s) { return int(s.Controller().tesk->injectorTestCylinders); }), 15);
        r.Tick();
        QCOMPARE(r.Get<QPushButton>("BtnStartStopTest")->text(), QString("Stop"));
        QCOMPARE(r.Get<QProgressBar>("PrBGasInjTest")->value(), 11);
        QCOMPARE(r.Get<QLabel>("LblTestPercentProgress")->text(), QString("(11%)"));
        // Cylinder selection stays disabled while the test runs.
        QVERIFY(!r.Get<QWidget>("GrBActiveCylSelect")->isEnabled());
        r.PollAndTick();
        r.PollAndTick();
        r.PollAndTick();
        QVERIFY(SaveWidgetShot(*r.page, "PageDiagnosticInjsTest_running"));
        // The loop polls until the setup reports that the test has ended, capped at 10 rounds so
        // that a stuck test fails instead of hanging.
        for (int i = 0; i < 10 && r.rig.logic.Setup().Tesk().WorkTypeGasInjsEfficiencyTestActive(); ++i) r.PollAndTick();
        r.Tick();
        QCOMPARE(r.page->Evaluation().Verdict, 2);
        QCOMPARE(r.Get<QLabel>("PnlGasInjTestInfo")->text(), QString("Gas injectors require corrections"));
        // For counts 100, 100, 110 and 90, the corrections are 0, 0, 10 and -10.
        const QString edits[] = {"0", "0", "10", "-10"};
        for (int n = 1; n <= 4; ++n)
            QCOMPARE(r.Get<QLineEdit>(QString("EdtCalculatedCorrValue%1").arg(n))->text(), edits[n - 1]);
        QCOMPARE(r.Get<QPushButton>("BtnStartStopTest")->text(), QString("Start"));
        QVERIFY(r.Get<QWidget>("GrBActiveCylSelect")->isEnabled());
        const auto& bars = r.page->Chart()->Series(0).points;
        QCOMPARE(bars.size(), 4);
        // Each bar sits at its cylinder number with a height of 1000 divided by its count:
        // cylinder 4 gives 1000 / 90.
        QCOMPARE(bars[3], QPointF(4, 1000.0 / 90));
        QVERIFY(SaveWidgetShot(*r.page, "PageDiagnosticInjsTest_finished"));

        // The calculated corrections add to the device's, within its range.
        Set(r.rig, "ConfigInjectorCorrection3", 15);
        Set(r.rig, "ConfigInjectorCorrection4", 2);
        r.Get<QPushButton>("BtBCopyCorrToDevice")->click();
        QCOMPARE(r.rig.UI("ConfigInjectorCorrection3").IntValue(), 20);
        QCOMPARE(r.rig.UI("ConfigInjectorCorrection4").IntValue(), -8);
        r.Get<QPushButton>("BtBClearGasInjCorrTab")->click();
        QCOMPARE(r.rig.UI("ConfigInjectorCorrection3").IntValue(), 0);
    }

    void aStopIsAskedFirst() {
        Rig r;
        QVERIFY(r.ok);
        r.page->CheckAll();
        // StartStopTest(true) starts the test without a click and without a question.
        r.page->StartStopTest(true);
        r.PollAndTick();
        // The launcher entry waits with the question and is running again after a No.
        auto* taskbar = r.page->findChild<TTaskbarProgress*>("TbLGasInjTest");
        QVERIFY(taskbar != nullptr);
        bool pausedWhileAsked = false;
        // The whileOpen hook records whether the taskbar entry was paused while the question box
        // was open.
        r.rig.ui.whileOpen = [&](const auto&) { pausedWhileAsked = taskbar->Paused(); };
        r.rig.ui.answers = {mrNo};
        r.Get<QPushButton>("BtnStartStopTest")->click();
        // With the answer No, there is one box and no stop is sent.
        QCOMPARE(r.rig.ui.boxes.size(), size_t{1});
        QVERIFY(pausedWhileAsked);
        QVERIFY(!taskbar->Paused());
        QVERIFY(taskbar->Running());
        QCOMPARE(ActionsReceived(r.rig, doACT_APP_gasInjectorsTest_STOP), size_t{0});
        // With the answer Yes, the stop is sent once, and after one more poll the button reads
        // Start again.
        r.rig.ui.answers = {mrYes};
        r.Get<QPushButton>("BtnStartStopTest")->click();
        QCOMPARE(ActionsReceived(r.rig, doACT_APP_gasInjectorsTest_STOP), size_t{1});
        r.PollAndTick();
        QCOMPARE(r.Get<QPushButton>("BtnStartStopTest")->text(), QString("Start"));
    }

    void theLoadCheckStopsTheTestOnce() {
        Rig r;
        QVERIFY(r.ok);
        // A step of 2 keeps the test running through several polls.
        Control(r.rig, "injtest step 2");
        r.page->CheckAll();
        r.page->StartStopTest(true);
        r.PollAndTick();
        r.PollAndTick();
        QCOMPARE(ActionsReceived(r.rig, doACT_APP_gasInjectorsTest_STOP), size_t{0});
        // The load value changes, and the next poll makes the page send one stop.
        Control(r.rig, "injtest pcol 0.8");
        r.PollAndTick();
        QCOMPARE(ActionsReceived(r.rig, doACT_APP_gasInjectorsTest_STOP), size_t{1});
        // The readings still say "running" for a while: no second stop meanwhile.
        for (int i = 0; i < 8; ++i) r.Tick();
        QCOMPARE(ActionsReceived(r.rig, doACT_APP_gasInjectorsTest_STOP), size_t{1});
        // Once a poll shows the test as inactive, the load message appears and the stop count is
        // still 1.
        r.PollAndTick();
        QVERIFY(!r.rig.logic.Setup().Tesk().WorkTypeGasInjsEfficiencyTestActive());
        QCOMPARE(r.Get<QLabel>("PnlGasInjTestInfo")->text(),
                 QString("Gas injectors test is stopped - significant change of load!"));
        QCOMPARE(ActionsReceived(r.rig, doACT_APP_gasInjectorsTest_STOP), size_t{1});
    }

    void aColdReducerKeepsTheButtonDisabled() {
        Rig r;
        QVERIFY(r.ok);
        // A reducer temperature of 30, below the 50 limit, disables the start button on the next
        // tick.
        Set(r.rig, "RealTred", 30);
        r.Tick();
        QVERIFY(!r.Get<QPushButton>("BtnStartStopTest")->isEnabled());
        QCOMPARE(r.Get<QLabel>("PnlGasInjTestInfo")->text(), QString("Reducer temperature too low (<50C.deg)"));
    }
};

TESK_QTEST_MAIN(PageDiagnosticInjsTestTest)
} // namespace PageDiagnosticInjsTest_qtest
#include "PageDiagnosticInjsTest_qtest.moc"
