// The program's start against the simulated controller on a line paced at 38400 baud, where
// reading every setting takes seconds and the readings a tenth of one: the readings column shows
// the controller's readings while its settings are still being read, and the start connects once.
#include <QtTest>

#include <QLabel>
#include <QTimer>

#include <filesystem>

#include "Device/Manager.h"
#include "MainWindow.h"
#include "Program.h"
#include "QTestMain.h"
#include "SimulatedProgram.h"
#include "Simulator/SimFraming.h"
#include "Tesk/TeskCommands.h"

namespace ProgramFirstReadings_qtest {

using namespace tesk;

class ProgramFirstReadingsTest : public QObject {
    Q_OBJECT

    std::filesystem::path root;

    // How often the controller was asked for this command.
    static int ControllerRequests(sim::Simulator& simulator, uint8_t code) {
        const uint8_t start = sim::ControllerFraming().requestStart;
        int n = 0;
        for (const sim::Bytes& r : simulator.Requests())
            if (r.size() > 2 && r[0] == start && r[2] == code) ++n;
        return n;
    }

private slots:
    void initTestCase() { root = NewProgramTestFolder("tesk-first-readings-"); }
    void cleanupTestCase() { std::filesystem::remove_all(root); }

    void readingsShowWhileTheSettingsAreReadAndTheStartConnectsOnce() {
        SimulatorOnPty line(root);
        line.pty.SetPacing(true, 38400);
        {
            TProgram program(line.ProgramArgs());
            auto* rpm = program.Window().findChild<QLabel*>("Lbl_PanelMainReadingsRPM");
            QVERIFY(rpm);
            const QString none = rpm->text();
            // Watched from a timer: it fires inside the connection's modal search dialog too.
            bool shown = false;
            bool whileReadingSettings = false;
            QTimer watch;
            connect(&watch, &QTimer::timeout, this, [&] {
                if (shown || !program.Manager().DeviceCompatible() || rpm->text() == none) return;
                shown = true;
                whileReadingSettings = program.Manager().InitCommunicationInProgress();
            });
            watch.start(5);
            program.Show();
            QTRY_VERIFY_WITH_TIMEOUT(shown, 30000);
            QVERIFY2(whileReadingSettings, "the readings showed only once every setting was read");
            QTRY_VERIFY_WITH_TIMEOUT(program.Manager().TimerThread().Enabled(), 30000);
            // A few polls after the connection.
            QTest::qWait(500);
            QVERIFY(program.Manager().DeviceCompatible());
        }
        QCOMPARE(ControllerRequests(line.simulator, cmdTeskGetTest), 1);
        QCOMPARE(ControllerRequests(line.simulator, cmdTeskReadConfiguration), 1);
        line.pty.Stop();
    }
};

TESK_QTEST_MAIN(ProgramFirstReadingsTest)
} // namespace ProgramFirstReadings_qtest
#include "ProgramFirstReadings_qtest.moc"
