// The whole program in a real window against the simulated controller on a pseudo-terminal: it
// starts, connects, shows the controller in its caption, writes a changed setting once, and
// comes back where it was closed; meanwhile the UI thread never waits long on a lock.
#include <QtTest>

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QGroupBox>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>

#include "Application/core/Config.h"
#include "Application/core/Controller.h"
#include "Application/core/ProgramLogic.h"
#include "Application/ui/BasePage.h"
#include "Application/ui/QtController.h"
#include "Device/Manager.h"
#include "MainWindow.h"
#include "Model/UserWrite.h"
#include "Program.h"
#include "QTestMain.h"
#include "Services/LockOrder.h"
#include "Services/UserInterface.h"
#include "Simulator/SimPty.h"
#include "Simulator/SimTesk.h"
#include "Simulator/Simulator.h"
#include "Tesk/TeskBlockLayout.h"
#include "Tesk/TeskCommands.h"
#include "Tesk/TeskConfigBlock.h"
#include "Tesk/TeskModule.h"
#include "SimulatedProgram.h"
#include "HistoryWatch.h"
#include "Splash.h"
#include "TestFolder.h"
#include "WidgetShot.h"
#include "Widgets/Ribbon.h"
#include "Application/core/MainWindowLayout.h"

namespace Program_qtest {

using namespace tesk;
using tesk::test::THistoryLineCount;

class ProgramTest : public QObject {
    Q_OBJECT

    std::filesystem::path root;
    std::mutex waitsLock;
    QStringList longWaits;

    std::map<uint8_t, int> SimWrites(sim::Simulator& simulator) {
        return simulator.Locked([](sim::Simulator& s) { return s.Controller().tesk->writes; });
    }
    // Requests of the controller with that command code the simulator received.
    static int Received(sim::Simulator& simulator, uint8_t code) {
        int n = 0;
        for (const sim::Bytes& r : simulator.Requests()) n += r.size() > 2 && r[0] == 0xC3 && r[2] == code;
        return n;
    }
    static int Total(const std::map<uint8_t, int>& writes) {
        int n = 0;
        for (const auto& [code, count] : writes) n += count;
        return n;
    }
    // Connected, and the caption names the controller with its firmware version.
    static bool Connected(TProgram& program) {
        if (!program.Manager().DeviceCompatible()) return false;
        const std::string version = program.Logic().Setup().Tesk().GetAppFirmwareVersion(foFull);
        const QString caption = program.Window().windowTitle();
        return caption.indexOf("GAS ECU: ---") < 0 && caption.contains(QString::fromStdString(version));
    }

    // The basic settings page writes its section, as the configuration page will; it is shown.
    static bool OpenBasicPageWritingItsSection(TProgram& program) {
        auto* page = program.Window().findChild<TBasePage*>("PageConfigBasic");
        if (!page) return false;
        TModuleTesk& tesk = program.Logic().Setup().Tesk();
        page->Settings() = TPageSettings(
            TSectionNames{snAppBasic}, nullptr,
            [&tesk](const TSectionNames&) { return tesk.WriteConfiguration({"AppBasic"}); }, nullptr);
        program.Actions().Action("ActConfigBasic")->trigger();
        return true;
    }

private slots:
    void initTestCase() {
        root = NewProgramTestFolder("tesk-program-");
        // The UI thread never waits for the line (a command stops the polling thread before it
        // takes the manager's lock), nor is it overtaken while it waits: either fails the test,
        // however long the wait. Waits that are only long (a loaded machine's scheduling) are only
        // shown.
        SetLongWaitHandler([this](const TLongWait& wait) {
            std::fprintf(stderr, "%s\n", wait.Text.c_str());
            std::lock_guard guard(waitsLock);
            if (wait.AcrossLine || wait.Overtaken > 0) longWaits << QString::fromStdString(wait.Text);
        });
    }
    void cleanupTestCase() {
        SetLongWaitHandler(nullptr);
        std::filesystem::remove_all(root);
    }
    // The window stays answering: the UI thread never waited on a lock held across the line.
    void cleanup() {
        std::lock_guard guard(waitsLock);
        const QString waits = longWaits.join("\n");
        longWaits.clear();
        QVERIFY2(waits.isEmpty(), qPrintable(waits));
    }

    // The splash, which stays on top, goes when a box shows: the "Device connection" box, which
    // the search that the window's first showing starts can open before the window reaches the
    // screen (the splash waits for that; a window manager can take longer than the first tick).
    void theSplashGoesWhenTheConnectionBoxShows() {
        SimulatorOnPty line(root);
        line.pty.SetPacing(true); // the search takes as long as on a real line
        TProgram program(line.ProgramArgs());
        TSplash* splash = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* s = qobject_cast<TSplash*>(w)) splash = s;
        QVERIFY(splash && splash->isVisible());
        int boxShown = 0, underSplash = 0;
        QTimer watch;
        watch.setInterval(5);
        connect(&watch, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "DlgConnection" && w->isVisible()) {
                    ++boxShown;
                    underSplash += splash->isVisible();
                }
        });
        watch.start();
        program.Controller().Execute("ActDeviceConnect");
        QTRY_VERIFY_WITH_TIMEOUT(program.Manager().DeviceCompatible(), 30000);
        watch.stop();
        QVERIFY(boxShown > 0);
        QCOMPARE(underSplash, 0);
    }

    void startsConnectsWritesAChangeOnceAndComesBackWhereItWasClosed() {
        SimulatorOnPty line(root);
        const std::vector<std::string> args = line.ProgramArgs();
        QPoint closedAt;
        {
            TProgram program(args);
            program.Show();
            QVERIFY(QTest::qWaitForWindowExposed(&program.Window()));
            QTRY_VERIFY_WITH_TIMEOUT(Connected(program), 30000);
            QCOMPARE(program.Window().ActivePage(), std::string("PageStatus"));

            // On gas, the readings column beside the page shows the controller's moving readings.
            line.simulator.Locked([](sim::Simulator& s) { return s.Controller().tesk->engine.forceGas = true; });
            auto* rpm = program.Window().findChild<QLabel*>("Lbl_PanelMainReadingsRPM");
            QVERIFY(rpm);
            auto systemState = [&program] {
                TVariablesLockGuard lock(VariablesLock());
                return program.Logic().UIState()->IntValueOf("RealSystemState");
            };
            QTRY_COMPARE_WITH_TIMEOUT(systemState(), 5, 20000);
            const QString first = rpm->text();
            QTRY_VERIFY_WITH_TIMEOUT(rpm->text() != first, 10000);
            QVERIFY(SaveWidgetShot(program.Window(), "ProgramOnGas"));

            QVERIFY(OpenBasicPageWritingItsSection(program));
            QTRY_COMPARE(program.Window().ActivePage(), std::string("PageConfigBasic"));
            QVERIFY(program.Logic().AutoSaveChanges());

            std::map<uint8_t, int> before = SimWrites(line.simulator);
            TVariable* injectors = program.Logic().UIState()->FindVariable("ConfigGasInjectors");
            QVERIFY(injectors);
            const int32_t value = injectors->IntValue() == 4 ? 6 : 4;
            UserSetIntValue(*injectors, value);
            QTRY_VERIFY_WITH_TIMEOUT(Total(SimWrites(line.simulator)) > Total(before), 10000);
            // The queue's delay and a few polling rounds more: no second write.
            QTest::qWait(1500);
            // One write of the configuration: its block, and the panel block that goes with it.
            std::map<uint8_t, int> after = SimWrites(line.simulator);
            QCOMPARE(after[cmdTeskWriteConfiguration], before[cmdTeskWriteConfiguration] + 1);
            QCOMPARE(after[cmdTeskWriteConfigRGBPanel], before[cmdTeskWriteConfigRGBPanel] + 1);
            QCOMPARE(Total(after), Total(before) + 2);
            QTRY_VERIFY(!program.Logic().UIState()->Modified());

            QVERIFY(SaveWidgetShot(program.Window(), "ProgramConnected"));

            // Page switches while the controller is polled: each page shows, a few polls each.
            for (const char* action : {"ActDeviceStatus", "ActConfigStrategies", "ActCalibrationMap", "ActCalibrationModel",
                                       "ActDiagnosticCodes", "ActDiagnosticWorkshop", "ActCalibrationCorrections",
                                       "ActDeviceStatus"}) {
                const std::string target(PageOfAction(action));
                QVERIFY2(!target.empty(), action);
                program.Actions().Action(action)->trigger();
                QTRY_VERIFY2(program.Window().ActivePage() == target, action);
                QTest::qWait(300);
            }

            // The first start fits the screen's available area.
            const QRect area = program.Window().screen()->availableGeometry();
            QVERIFY2(area.contains(program.Window().frameGeometry()),
                     qPrintable(QString("%1,%2 %3x%4").arg(program.Window().frameGeometry().x()).arg(program.Window().frameGeometry().y())
                                    .arg(program.Window().frameGeometry().width()).arg(program.Window().frameGeometry().height())));
            program.Controller().Execute("ActLanguageItalian");
            program.Window().resize(1100, 700);
            program.Window().move(123, 87);
            QTRY_COMPARE(program.Window().frameGeometry().topLeft(), QPoint(123, 87));
            QTRY_COMPARE(program.Window().size(), QSize(1100, 700));
            closedAt = program.Window().frameGeometry().topLeft();
            QVERIFY(program.Window().close());
            QVERIFY(!program.Config().PosCenter);
        }
        {
            // The language, the place and the size it was closed with.
            TProgram again(args);
            QCOMPARE(QPoint(again.Config().PosLeft, again.Config().PosTop), closedAt);
            again.Show();
            QVERIFY(QTest::qWaitForWindowExposed(&again.Window()));
            QTRY_COMPARE(again.Window().frameGeometry().topLeft(), closedAt);
            QCOMPARE(again.Window().size(), QSize(1100, 700));
            QCOMPARE(again.Window().Ribbon()->TabCaption(rtStart), QString("Avvio"));
            auto* info = again.Window().findChild<QGroupBox*>("GrBDeviceInfo");
            QVERIFY(info);
            QCOMPARE(info->title(), QString("Informazioni sul dispositivo"));
            QTRY_VERIFY_WITH_TIMEOUT(Connected(again), 30000);
            again.Controller().Execute("ActLanguageEnglish");
        }
        line.pty.Stop();
    }

    // Auto-save on a line at 9600 baud: a second edit made while the first edit's block is on the
    // line, with the UI tick running meanwhile, is written after it; the device ends with it.
    void anEditMadeWhileAWriteIsOnTheLineReachesTheDevice() {
        SimulatorOnPty line(root);
        line.pty.SetPacing(true, 9600);
        TProgram program(line.ProgramArgs());
        program.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&program.Window()));
        QTRY_VERIFY_WITH_TIMEOUT(Connected(program), 30000);
        QVERIFY(OpenBasicPageWritingItsSection(program));
        QTRY_COMPARE(program.Window().ActivePage(), std::string("PageConfigBasic"));
        QVERIFY(program.Logic().AutoSaveChanges());

        const TeskBlockField* field = FindTeskField(TeskConfigLayout(), "ConfigGasInjectors");
        QVERIFY(field);
        const auto stored = [&line, field] {
            const sim::Bytes block = line.simulator.Locked(
                [](sim::Simulator& s) { return s.Controller().tesk->Block(cmdTeskReadConfiguration); });
            int value = 0;
            for (int i = 0; i < field->width; ++i) value = value << 8 | block.at(field->offset + i);
            return value;
        };
        TVariable* injectors = program.Logic().UIState()->FindVariable("ConfigGasInjectors");
        QVERIFY(injectors);
        // Edits count once the program monitors them, after a connection's set-up.
        const auto takesEdits = [&program] {
            return Connected(program) && !program.Manager().InitCommunicationInProgress() &&
                   !program.Manager().WritingSettingsToDevice() && !program.Manager().PendingSettingsWrite() &&
                   program.Logic().UIState()->MonitorChanges();
        };
        // A failed round's reconnection can miss on a machine that busy and end off-line with the
        // question whether to connect again: answered as an installer does, Retry, and no file
        // for the settings read before.
        QTimer retry;
        retry.setInterval(20);
        connect(&retry, &QTimer::timeout, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            int answer = 0;
            if (box->text().contains("Press Retry to reconnect.")) answer = mrRetry;
            if (box->text().contains("Do you want to save settings to file?")) answer = mrNo;
            const QString caption = QString::fromStdString(DialogButtonCaption(answer));
            for (QAbstractButton* b : box->buttons())
                if (answer != 0 && b->text() == caption) return b->click();
        });
        retry.start();
        int32_t second = 0;
        bool reached = false;
        // The first write's answer is held, so its block stays on the line through a UI tick and
        // the second edit. On a machine too busy the program's own answer time-out can end that
        // write first, before the check or after it: the write fails (its failure is recorded),
        // the program connects afresh and takes the device's settings back. Such a round is not
        // the case looked at, and is made again.
        for (int round = 0; round < 5 && !reached; ++round) {
            QTRY_VERIFY_WITH_TIMEOUT(takesEdits(), 30000);
            const THistoryLineCount failedWrites("WriteSettings:");
            // Two values other than the one the program holds.
            const int32_t now = UserRead([injectors] { return injectors->IntValue(); });
            const int32_t first = now == 4 ? 6 : 4;
            second = now == 5 || first == 5 ? 3 : 5;
            const int connections = Received(line.simulator, cmdTeskGetTest);
            line.simulator.InjectFault({.kind = sim::FaultKind::HeldAnswer, .count = 1, .command = cmdTeskWriteConfiguration});
            UserSetIntValue(*injectors, first);
            // A poll that times out before the write goes out makes the program connect afresh,
            // which drops the queued edit: the device is asked for its identity again.
            QVERIFY(QTest::qWaitFor([&] { return line.simulator.AnswerHeld() || Received(line.simulator, cmdTeskGetTest) > connections; },
                                    10000 * TESK_TIMEOUT_FACTOR));
            if (!line.simulator.AnswerHeld() && line.simulator.ClearFaults() == 1) {
                qInfo() << "the line failed before the write went out: once more";
                continue;
            }
            // Taken by a write: it is held, or about to be.
            QVERIFY(QTest::qWaitFor([&line] { return line.simulator.AnswerHeld(); }, 10000 * TESK_TIMEOUT_FACTOR));
            if (Received(line.simulator, cmdTeskGetTest) > connections) {
                // A connection set up afresh before the write took the device's settings back.
                line.simulator.ReleaseHeldAnswer();
                qInfo() << "the line failed before the write went out: once more";
                continue;
            }
            // The block on the line carries the first edit (the device stores it before answering).
            QCOMPARE(stored(), first);
            bool madeOnTheLine = false;
            if (program.Manager().WritingSettingsToDevice()) {
                program.Controller().TimerMainFire();
                madeOnTheLine = program.Manager().WritingSettingsToDevice();
            }
            if (madeOnTheLine) UserSetIntValue(*injectors, second);
            line.simulator.ReleaseHeldAnswer();
            if (!madeOnTheLine) {
                qInfo() << "the write's answer time-out passed before the second edit: once more";
                continue;
            }
            // Checked again after the release: the second value reaches the device, or the first
            // write failed all the same.
            QVERIFY(QTest::qWaitFor([&] { return stored() == second || failedWrites.Count() > 0; },
                                    30000 * TESK_TIMEOUT_FACTOR));
            reached = stored() == second;
            if (!reached) qInfo() << "the write's answer time-out passed after the second edit: once more";
        }
        QVERIFY2(reached, "no round made the edit while the write was on the line");
        QTRY_VERIFY(!program.Logic().UIState()->Modified());
        QTest::qWait(1000);
        QCOMPARE(stored(), second);
        QCOMPARE(UserRead([injectors] { return injectors->IntValue(); }), second);
        line.pty.Stop();
    }
};

TESK_QTEST_MAIN(ProgramTest)
} // namespace Program_qtest
#include "Program_qtest.moc"
