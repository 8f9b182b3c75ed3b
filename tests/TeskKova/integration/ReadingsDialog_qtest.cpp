// The program in a real window against the simulated controller: it opens on the status page
// with the controller's version, and the READINGS command shows the readings dialog with live
// values, normal and maximised, until Esc closes it.
#include <QtTest>

#include <QAction>
#include <QLabel>
#include <QScreen>

#include <filesystem>

#include "Application/core/ProgramLogic.h"
#include "Device/Manager.h"
#include "LogicRig.h"
#include "MainWindow.h"
#include "Pages/PageStatus.h"
#include "Program.h"
#include "QTestMain.h"
#include "Simulator/SimPty.h"
#include "Simulator/Simulator.h"
#include "Teskapp/DlgReadings.h"
#include "Teskapp/ReadingsGauges.h"
#include "SimulatedProgram.h"
#include "TestFolder.h"
#include "WidgetShot.h"

namespace ReadingsDialog_qtest {

using namespace tesk;

// Two cases: the whole program in a window against the simulated controller, and the status page
// alone on a logic rig; both share one test folder.
class ReadingsDialogTest : public QObject {
    Q_OBJECT

    std::filesystem::path root;

private slots:
    void initTestCase() {
        // Made once for every case and removed with all its contents in cleanupTestCase.
        root = NewProgramTestFolder("tesk-readings-");
    }
    void cleanupTestCase() { std::filesystem::remove_all(root); }

    void readingsCommandShowsLiveValuesUntilEsc() {
        // The simulator's line outlives the program's block below, so the program closes while the
        // controller can still answer.
        SimulatorOnPty line(root);
        {
            TProgram program(line.ProgramArgs());
            program.Show();
            QVERIFY(QTest::qWaitForWindowExposed(&program.Window()));
            // Up to 30 s for the manager to find the simulated controller compatible before the
            // version label is read.
            QTRY_VERIFY_WITH_TIMEOUT(program.Manager().DeviceCompatible(), 30000);
            auto* status = program.Window().findChild<TPageStatus*>("PageStatus");
            QVERIFY(status);
            // The page's contents live in the window's notebook.
            auto* firmware = program.Window().findChild<QLabel*>("LblVersionFirmware");
            QVERIFY(firmware);
            QTRY_VERIFY(!firmware->text().contains("not connected"));
            QVERIFY(!status->ActionButton(0)->text().isEmpty());
            QVERIFY(SaveWidgetShot(program.Window(), "PageStatusXvfb"));

            bool sawLiveRpm = false, closed = false;
            // Queued before the trigger below so that it runs from the event loop the trigger
            // enters; the checks after the trigger rely on that.
            QTimer::singleShot(0, [&] {
                TDlgReadings* dialog = LiveReadingsDialog();
                // Without a dialog, closed stays false and the check after the trigger fails.
                if (!dialog) return;
                if (QTest::qWaitForWindowExposed(dialog)) {
                    auto* gauge = dialog->findChild<TRoundGauge*>("GugReadingsRPM");
                    // Live values: waits up to 10 s for the RPM gauge to read above zero.
                    sawLiveRpm = QTest::qWaitFor([gauge] { return gauge->Value() > 0; }, 10000);
                    SaveWidgetShot(*dialog, "DlgReadingsXvfb");
                    dialog->showMaximized();
                    // Xvfb has no window manager to maximise it: the whole screen then.
                    QTest::qWait(300);
                    // Only when maximising left the dialog narrower than the screen's available
                    // area.
                    if (dialog->width() < dialog->screen()->availableGeometry().width())
                        dialog->setGeometry(dialog->screen()->availableGeometry());
                    QTest::qWait(300);
                    SaveWidgetShot(*dialog, "DlgReadingsXvfbMaximised");
                }
                // Sent even when the dialog never showed, so it still closes.
                QTest::keyClick(dialog, Qt::Key_Escape);
                closed = true;
            });
            program.Window().Action("ActMainLiveReadings")->trigger();
            QVERIFY(closed);
            QVERIFY(sawLiveRpm);
            // Esc left no readings dialog behind and no active view in the program's logic.
            QVERIFY(!LiveReadingsDialog());
            QVERIFY(!program.Logic().ActiveView());
        }
        line.pty.Stop();
    }

    void adapterAloneStatusPage() {
        // The -ADAPTERONLY command line gives the status page the adapter's label; no main window
        // is made.
        test::LogicRig rig({}, [](TLogic& logic) { logic.SetCommandLine({"-ADAPTERONLY"}); });
        TPageStatus page(rig.logic);
        page.resize(TBasePage::kFormWidth, TBasePage::kFormHeight);
        // Sets the texts before the label is compared with its English caption.
        page.RetranslateUI();
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(page.findChild<QLabel*>("LblGasEcuVersion")->text(), QString("OBD Adapter version:"));
        QVERIFY(SaveWidgetShot(page, "PageStatusAdapterAloneXvfb"));
    }
};

TESK_QTEST_MAIN(ReadingsDialogTest)
} // namespace ReadingsDialog_qtest
#include "ReadingsDialog_qtest.moc"
