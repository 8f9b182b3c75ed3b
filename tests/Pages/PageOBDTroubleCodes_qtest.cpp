// The OBD trouble codes page against the simulated car, with OBD through the controller and
// through the adapter: stored and pending codes and the freeze frame as text, clearing with the
// engine running (the "turn off the engine" text) and stopped, a rewrite of the shown result
// from the current values, and the old result shown on the button face after re-entering.
#include "Application/core/AccessoryHosts.h"
#include "Application/core/Logic.h"
#include "LogicRig.h"
#include "Model/UserWrite.h"
#include "OBD/ModuleOBD.h"
#include "Pages/OBDStatusOverlay.h"
#include "Pages/PageOBDTroubleCodes.h"
#include "QTestMain.h"
#include "Simulator/SimControl.h"
#include "WidgetShot.h"
#include "Widgets/Indicators.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QtTest>

#include <chrono>
#include <thread>

namespace PageOBDTroubleCodes_qtest {

using namespace tesk;

// Drives the trouble-codes page against a simulated car. The test steps the OBD module's worker by
// hand, copies the OBD sections of the device state into the UI model and forces the page's
// bindings before checking the memo texts and labels. The data-driven test reads two stored codes
// through the controller or the adapter, then clears them once with the engine running and once
// with it stopped. The second test writes UI variables directly and checks three things: a
// retranslate rebuilds the text from current values, UpdateUI(true) shows the old result on button
// colouring, and a clear request empties it.
class PageOBDTroubleCodesTest : public QObject {
    Q_OBJECT

    template <class F>
    static bool StepUntil(TModuleOBD& obd, F done) {
        // Polls at most 300 times with a 10 ms sleep after each miss, so a condition gets roughly
        // three seconds plus the step work before the helper returns false and the caller's
        // QVERIFY fails.
        for (int i = 0; i < 300; ++i) {
            // One iteration of the module's timer-thread work runs on the test thread, so the OBD
            // exchange only advances while this loop calls it.
            obd.TimerThreadWorkStep();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    static void CopyToUI(test::LogicRig& rig) {
        // Both OBD sections, readings and errors, are copied so the page's bindings see the
        // module's latest results; without this the page keeps the values from before the step
        // loop.
        rig.logic.CopySectionsFromDevState(TSectionNames{snOBDReadings, snOBDErrors},
                                           TVariableCopyOptions{vcopyReadOnly, vcopyWriteOnly});
        // Forces the page's binding events by name, so labels refresh even when the copied values
        // did not change.
        rig.logic.Bindings().ForceBindingEvents("PageOBDTroubleCodes");
    }
    static QString Text(QPlainTextEdit* memo) { return memo->toPlainText(); }

private slots:
    void readAndClearThroughBothRoutes_data() {
        QTest::addColumn<bool>("adapter");
        QTest::newRow("controller") << false;
        QTest::newRow("adapter") << true;
    }

    void readAndClearThroughBothRoutes() {
        QFETCH(bool, adapter);
        test::LogicRig rig(DeviceAccessoryFactories());
        if (adapter)
            rig.sim.Locked([](sim::Simulator& s) {
                s.UseAdapterBehindController();
                // The following QCOMPARE expects this adapter setup with applicationType 1 to turn
                // UsedOBDwithAdapter on, and the controller row to leave it off.
                return s.Controller().identity.applicationType = 1;
            });
        QVERIFY(rig.Connect());
        TModuleOBD& obd = *OBDModuleOf(&rig.logic);
        QVERIFY(obd.ModuleCompatible());
        QCOMPARE(obd.UsedOBDwithAdapter.load(), adapter);
        rig.notebook.placements["PageOBDTroubleCodes"] = INotebook::TPlacement{0, false};
        TPageOBDTroubleCodes page(&rig.logic);
        page.resize(TBasePage::kFormWidth, TBasePage::kFormHeight);
        page.show();

        QVERIFY(obd.DoAction(doACT_OBD_CONNECT));
        QVERIFY(StepUntil(obd, [&] { return obd.DevState().OBDSystemConnected(); }));
        rig.sim.Locked([](sim::Simulator& s) {
            s.OBD().SetTroubleCode(0x0133);
            s.OBD().SetTroubleCode(0x0420);
        });
        QVERIFY(obd.StartReadingTroubleCodes());
        // The started flag is set by hand next to StartReadingTroubleCodes; the step loop then
        // waits for the matching finished flag.
        obd.InternalReadErrorsStarted = true;
        QVERIFY(StepUntil(obd, [&] { return obd.InternalReadErrorsFinished.load(); }));
        CopyToUI(rig);
        page.UpdateCyclicValues();
        // The stored codes 0x0133 and 0x0420 must appear as P0133 and P0420, numbered from 1 and
        // indented three spaces; on failure the whole memo text is printed.
        QVERIFY2(Text(page.Troubles()).contains("Recorded trouble codes:\n   Error 1: P0133\n   Error 2: P0420"),
                 qPrintable(Text(page.Troubles())));
        // Only P0133 is expected under the pending codes.
        QVERIFY(Text(page.Troubles()).contains("Pending trouble codes:\n   Error 1: P0133"));
        QVERIFY2(Text(page.Freeze()).contains("Freeze Frame 1:\n   Code: P0133"), qPrintable(Text(page.Freeze())));
        // The count label shows the number of stored codes, two here, and the freeze label reports
        // a frame as present.
        QCOMPARE(page.findChild<QLabel*>("PnlOBDTroubleNum")->text(), QString("2"));
        QCOMPARE(page.findChild<QLabel*>("PnlOBDFreezeInfo")->text(), QString("PRESENT"));
        QVERIFY(SaveWidgetShot(page, adapter ? "PageOBDTroubleCodes_Adapter" : "PageOBDTroubleCodes"));

        // The engine runs: the car wants the engine off.
        QVERIFY(obd.StartClearingTroubleCodes());
        obd.InternalClearErrorsStarted = true;
        QVERIFY(StepUntil(obd, [&] { return obd.InternalClearErrorsFinished.load(); }));
        CopyToUI(rig);
        page.UpdateCyclicValues();
        QVERIFY2(Text(page.Troubles()).contains("Error, turn off the engine, turn on ignition and retry!"),
                 qPrintable(Text(page.Troubles())));
        // While the engine runs the clear fails, and both memos then hold the same message.
        QCOMPARE(Text(page.Freeze()), Text(page.Troubles()));

        // Stopping the simulated engine is what lets the next clear succeed.
        rig.sim.Locked([](sim::Simulator& s) { return s.OBD().engineRunning = false; });
        QVERIFY(obd.StartClearingTroubleCodes());
        obd.InternalClearErrorsStarted = true;
        QVERIFY(StepUntil(obd, [&] { return obd.InternalClearErrorsFinished.load(); }));
        CopyToUI(rig);
        page.UpdateCyclicValues();
        // After a successful clear, the whole memo text is a leading newline followed by the
        // message.
        QCOMPARE(Text(page.Troubles()), QString("\nAll errors have been cleared"));
    }

    void retranslateRewritesAndReEnteringShowsTheOldResultOnTheButtonFace() {
        test::LogicRig rig(DeviceAccessoryFactories());
        QVERIFY(rig.Connect());
        TModuleOBD& obd = *OBDModuleOf(&rig.logic);
        rig.notebook.placements["PageOBDTroubleCodes"] = INotebook::TPlacement{0, false};
        TPageOBDTroubleCodes page(&rig.logic);
        page.show();
        TUIStateOBD& ui = obd.UIState();
        // Writes an integer into a named UI variable through ProgramWrite, so the page reads it
        // without any step or copy.
        const auto set = [&ui](const char* name, int value) {
            ProgramWrite(ui.Var(name), [value](TVariable& v) { v.SetIntValue(value); });
        };
        set("OBDstateReadTroubleCodes", 4);
        set("OBDRecordedError_0", 0x0171);
        // Builds the table straight from the UI variables.
        page.DisplayOBDTroubleCodesTable();
        QVERIFY(Text(page.Troubles()).contains("Error 1: P0171"));
        set("OBDRecordedError_0", 0x0300);
        // The variable changed from 0x0171 to 0x0300, so a retranslate must rebuild the text and
        // show P0300 rather than keep the cached P0171.
        page.RetranslateUI();
        QVERIFY(Text(page.Troubles()).contains("Error 1: P0300"));

        // Keeps the memo's normal base colour so the reset can be checked against it later.
        const QColor window = page.Troubles()->palette().color(QPalette::Base);
        // Re-entering keeps the previous result in the memo and paints its base in the page's
        // button colour.
        page.UpdateUI(true);
        QCOMPARE(page.Troubles()->palette().color(QPalette::Base), page.palette().color(QPalette::Button));
        QVERIFY(Text(page.Troubles()).contains("P0300"));
        // The next read empties the boxes and gives them their window colour back.
        obd.SetMemOBDClearRequired(true);
        page.UpdateCyclicValues();
        QVERIFY(Text(page.Troubles()).isEmpty());
        QCOMPARE(page.Troubles()->palette().color(QPalette::Base), window);
    }
};

TESK_QTEST_MAIN(PageOBDTroubleCodesTest)
} // namespace PageOBDTroubleCodes_qtest
#include "PageOBDTroubleCodes_qtest.moc"
