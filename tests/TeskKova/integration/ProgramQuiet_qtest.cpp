// The program connected and idle on its start page: a value that changes on every poll is shown
// without laying the window out again (a relayout measures every label up the widget tree, the
// larger part of an idle program's time).
#include <QtTest>

#include <QLabel>

#include <algorithm>
#include <filesystem>
#include <map>

#include "Application/core/Controller.h"
#include "Application/core/ModuleSetup.h"
#include "Application/core/ProgramLogic.h"
#include "Binding/BindingEngine.h"
#include "Services/History.h"
#include "Device/BaseModule.h"
#include "Device/Manager.h"
#include "MainWindow.h"
#include "Model/UserWrite.h"
#include "Model/VariableList.h"
#include "OBD/ModuleOBD.h"
#include "Program.h"
#include "QTestMain.h"
#include "SimulatedProgram.h"
#include "Simulator/SimAIO.h"
#include "Simulator/SimOBD.h"
#include "Simulator/SimTesk.h"
#include "Simulator/Simulator.h"
#include "Tesk/TeskCommands.h"

namespace ProgramQuiet_qtest {

using namespace tesk;

// Counts the layout requests each widget of a window receives.
class TLayoutRequests : public QObject {
public:
    explicit TLayoutRequests(QWidget& window) : FWindow(window) { qApp->installEventFilter(this); }
    ~TLayoutRequests() override { qApp->removeEventFilter(this); }
    std::map<QString, int> Counts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::LayoutRequest || !watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        if (w != &FWindow && !FWindow.isAncestorOf(w)) return false;
        // A widget without a name is told by its class and its nearest named parent.
        QString name = w->objectName();
        for (QWidget* p = w; name.isEmpty() && p != nullptr; p = p->parentWidget())
            if (!p->objectName().isEmpty()) name = QString("%1 in %2").arg(w->metaObject()->className(), p->objectName());
        ++Counts[name];
        return false;
    }

private:
    QWidget& FWindow;
};

class ProgramQuiet : public QObject {
    Q_OBJECT
    std::filesystem::path root;

private slots:
    void initTestCase() { root = NewProgramTestFolder("tesk-quiet-"); }
    void cleanupTestCase() { std::filesystem::remove_all(root); }

    void changingReadingsOnTheStartPageLayNothingOutAgain() {
        SimulatorOnPty line(root);
        TProgram program(line.ProgramArgs());
        program.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&program.Window()));
        QTRY_VERIFY_WITH_TIMEOUT(program.Manager().DeviceCompatible(), 30000);
        QCOMPARE(program.Window().ActivePage(), std::string("PageStatus"));
        // On gas the engine's readings move on every poll.
        line.simulator.Locked([](sim::Simulator& s) { return s.Controller().tesk->engine.forceGas = true; });
        auto systemState = [&program] {
            TVariablesLockGuard lock(VariablesLock());
            return program.Logic().UIState()->IntValueOf("RealSystemState");
        };
        QTRY_COMPARE_WITH_TIMEOUT(systemState(), 5, 20000);
        auto* rpm = program.Window().findChild<QLabel*>("Lbl_PanelMainReadingsRPM");
        QVERIFY(rpm);
        // The OBD function and the analog in/out extension answer after the controller: their
        // panels in the readings column come then, and lay the window out once.
        const auto accessoriesShown = [&program] {
            const TModuleSetup& modules = program.Logic().Setup();
            for (const TBaseModule* m : {modules.OBD(), modules.AIO()})
                if (m == nullptr || !m->ModuleCompatible()) return false;
            for (const char* name : {"PnlMain_PanelMainAIOInput", "PnlMain_PanelMainOBDFuelTrim"}) {
                auto* panel = program.Window().findChild<QWidget*>(name);
                if (panel == nullptr || !panel->isVisible()) return false;
            }
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(accessoriesShown(), 30000);
        QTest::qWait(1000); // past the texts that change once on gas

        // A poll that the simulator answers too late on a busy machine makes the program connect
        // afresh, which shows in the status and caption: such a measurement is made again.
        const auto connections = [&line] {
            int n = 0;
            for (const sim::Bytes& r : line.simulator.Requests()) n += r.size() > 2 && r[0] == 0xC3 && r[2] == cmdTeskGetTest;
            return n;
        };
        QString seen;
        for (int round = 0; round < 5; ++round) {
            QTRY_VERIFY_WITH_TIMEOUT(program.Manager().DeviceCompatible() && !program.Manager().InitCommunicationInProgress(), 30000);
            const int before = connections();
            TLayoutRequests requests(program.Window());
            const QString first = rpm->text();
            QTRY_VERIFY_WITH_TIMEOUT(rpm->text() != first, 10000);
            const QString second = rpm->text();
            QTRY_VERIFY_WITH_TIMEOUT(rpm->text() != second, 10000);
            QTest::qWait(200);
            seen.clear();
            for (const auto& [name, count] : requests.Counts) seen += QString("%1: %2\n").arg(name).arg(count);
            if (connections() == before) break;
            qInfo() << "the program connected afresh during the measurement: once more";
        }
        QVERIFY2(seen.isEmpty(), qPrintable(seen));
    }

    // With the car standing still every poll finds the readings as they were: the tick then has no
    // binding to draw but those every OBD readings copy redraws (their controls show more than their
    // own values: the protocol tried, the countdown, the error counts). A feature button still
    // follows what it shows: its variable, derived from a setting, and its hint, in the language
    // chosen.
    void aPollThatFindsNothingNewLeavesTheTickNothingToDraw() {
        SimulatorOnPty line(root);
        line.simulator.Locked([](sim::Simulator& s) {
            s.Controller().tesk->engine.running = false;
            s.Controller().aio->clock = [] { return 12.0; };
            s.OBD().clock = [] { return 12.0; };
        });
        TProgram program(line.ProgramArgs());
        program.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&program.Window()));
        QTRY_VERIFY_WITH_TIMEOUT(program.Manager().DeviceCompatible(), 30000);
        TBindingEngine& engine = program.Logic().Bindings();
        // Past the connection's own copies: the set-up is over and a tick has taken it (edits are
        // monitored again), the poll has gone on, and a tick has drawn what it copied.
        QTRY_VERIFY_WITH_TIMEOUT(!program.Manager().InitCommunicationInProgress() && program.Logic().UIState()->MonitorChanges(), 30000);
        const size_t settled = line.simulator.Requests().size() + 60;
        QTRY_VERIFY_WITH_TIMEOUT(line.simulator.Requests().size() >= settled, 30000);
        const auto ticked = [] {
            const std::vector<std::string> lines = HistoryLines();
            return std::any_of(lines.begin(), lines.end(),
                               [](const std::string& l) { return l.find("ProcessBindingEvents") != std::string::npos; });
        };
        ClearHistory();
        QTRY_VERIFY_WITH_TIMEOUT(ticked(), 30000);

        size_t redrawn = 0;
        if (auto* obd = dynamic_cast<TModuleOBD*>(program.Logic().Setup().OBD())) {
            TUIStateOBD& ui = obd->UIState();
            for (TVariable* v : ui.Variables())
                if (v->Section() == GetSectionName(snOBDReadings) || v->Section() == GetSectionName(snOBDExtdReadings) ||
                    v == &ui.OBDConnectionStatus())
                    redrawn += engine.BindingsOf(*v).size();
        }
        const size_t requests = line.simulator.Requests().size();
        int busyTicks = 0;
        QString drawn; // what the busy ticks drew, from the program's history
        // Thirty ticks at least, and on until the poll has gone on by a few requests (a limit ends
        // a hung test).
        for (int i = 0; i < 30 || line.simulator.Requests().size() <= requests + 5; ++i) {
            QVERIFY2(i < 600 * TESK_TIMEOUT_FACTOR, "the poll stopped");
            ClearHistory();
            QTest::qWait(50);
            if (engine.LastTickVisits() > redrawn) {
                ++busyTicks;
                for (const std::string& l : HistoryLines())
                    if (l.find("ProcessBindingEvents") != std::string::npos) drawn += QString::fromStdString(l) + "\n";
            }
        }
        QVERIFY2(busyTicks == 0, qPrintable(drawn.left(4000)));

        auto* button = program.Window().findChild<QWidget*>("BtnFeature_LocalInjSystemCorrActive");
        QVERIFY(button);
        QVERIFY2(button->toolTip().endsWith(" - disabled"), qPrintable(button->toolTip()));
        TVariable* correction = program.Logic().UIState()->FindVariable("ConfigInjectionSystemCorr");
        QVERIFY(correction);
        UserSetIntValue(*correction, 5);
        QTRY_VERIFY2(button->toolTip().endsWith(" - enabled"), qPrintable(button->toolTip()));
        program.Controller().Execute("ActLanguageItalian");
        QVERIFY2(button->toolTip().endsWith(" - abilitato"), qPrintable(button->toolTip()));
        program.Controller().Execute("ActLanguageEnglish");
        QVERIFY2(button->toolTip().endsWith(" - enabled"), qPrintable(button->toolTip()));
        UserSetIntValue(*correction, 0);
        QTRY_VERIFY2(button->toolTip().endsWith(" - disabled"), qPrintable(button->toolTip()));
    }
};

} // namespace ProgramQuiet_qtest

TESK_QTEST_MAIN(ProgramQuiet_qtest::ProgramQuiet)
#include "ProgramQuiet_qtest.moc"
