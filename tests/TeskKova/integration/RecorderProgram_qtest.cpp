// The whole program in a real window records the simulated controller on the recorder page, then
// shows the recording with the twin view on and off (pictures for a person to look at); closing
// then asks about the recording that was never saved.
// TESK_RECORDING_SECONDS sets how long it records: a few seconds by default, 120 for the long
// look at a recording of a working session.
#include <QtTest>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>

#include <filesystem>

#include "Application/core/Controller.h"
#include "Application/core/ProgramLogic.h"
#include "Application/ui/QtController.h"
#include "Device/Manager.h"
#include "MainWindow.h"
#include "Pages/PageRecorder.h"
#include "Program.h"
#include "QTestMain.h"
#include "Recorder/DataRecorder.h"
#include "Simulator/SimPty.h"
#include "Simulator/Simulator.h"
#include "SimulatedProgram.h"
#include "TestFolder.h"
#include "WidgetShot.h"

namespace RecorderProgram_qtest {

using namespace tesk;

class RecorderProgramTest : public QObject {
    Q_OBJECT

    std::filesystem::path root;

    static int RecordingSeconds() {
        bool ok = false;
        const int seconds = qEnvironmentVariableIntValue("TESK_RECORDING_SECONDS", &ok);
        return ok && seconds > 0 ? seconds : 3;
    }

private slots:
    void initTestCase() {
        root = NewProgramTestFolder("tesk-recorder-program-");
    }
    void cleanupTestCase() { std::filesystem::remove_all(root); }

    void recordsTheSimulatorAndShowsItWithAndWithoutTheTwinView() {
        SimulatorOnPty line(root);
        {
            TProgram program(line.ProgramArgs());
            program.Show();
            TFormMainTeskKova& window = program.Window();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTRY_VERIFY_WITH_TIMEOUT(program.Manager().DeviceCompatible(), 30000);

            auto* page = window.findChild<TPageRecorder*>("PageRecorder");
            QVERIFY2(page, "the window holds the recorder page");
            program.Actions().Action("ActRecorder")->trigger();
            QTRY_COMPARE(window.ActivePage(), std::string("PageRecorder"));
            TCtlRecorderView& view = page->View();
            // The rows name the controller's readings from the program's catalogue.
            QVERIFY(view.CtlPanel().Model().Rows()[0].HasChannel());

            TDataRecorder& recorder = view.Recorder();
            program.Actions().Action("ActRecordStart")->trigger();
            QVERIFY(recorder.Recording());
            QTest::qWait(RecordingSeconds() * 1000);
            program.Actions().Action("ActRecordStop")->trigger();
            QVERIFY(!recorder.Recording());
            const int count = recorder.DataCount();
            QVERIFY(count > 0);
            QVERIFY(view.GraphWidth() >= count);
            // The view followed the recording: the newest sample in the window's last quarter.
            const int w = view.ViewWidth();
            if (count > w) QVERIFY2(view.ScrollPosition() + w >= count && view.ScrollPosition() <= count - w * 3 / 4,
                                    qPrintable(QString("%1 of %2").arg(view.ScrollPosition()).arg(count)));

            // The cursor on the last sample shows its values and the time since the start.
            view.SetReviewPosition(count - 1 - view.ScrollPosition());
            QVERIFY(view.CtlPanel().Widgets()[0].AValue->text() != "---");
            const QString span = view.findChild<QLabel*>("PnlRecTimeSpanValue")->text();
            QVERIFY2(span != "00:00:00.000", qPrintable(span));
            QVERIFY(view.TwinView());
            // As a person sees it: the layouts settled and a few ticks drawn.
            QTest::qWait(300);
            QVERIFY(SaveWidgetShot(window, "RecorderProgram_twin"));

            program.Actions().Action("ActRecorderTwinView")->trigger();
            QVERIFY(!view.TwinView());
            QVERIFY(!program.Controller().Actions().Checked("ActRecorderTwinView"));
            QVERIFY(view.CtlPanel().Widgets()[8].APanel->isHidden());
            QTest::qWait(300);
            QVERIFY(SaveWidgetShot(window, "RecorderProgram_single"));

            // The recording was never saved: closing asks about it, and No lets it go.
            QString asked;
            QTimer::singleShot(0, [&asked] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box) return;
                asked = box->text();
                SaveWidgetShot(*box, "RecorderProgram_closeQuestion");
                for (QAbstractButton* button : box->buttons())
                    if (button->text().remove('&') == "No") button->click();
            });
            QVERIFY(window.close());
            QCOMPARE(asked, QString("The recording is not saved. Save it?"));
        }
        line.pty.Stop();
    }
};

TESK_QTEST_MAIN(RecorderProgramTest)
} // namespace RecorderProgram_qtest
#include "RecorderProgram_qtest.moc"
