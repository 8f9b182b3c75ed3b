// The program connected and idle on its start page: a value that changes on every poll is shown
// without laying the window out again (a relayout measures every label up the widget tree, the
// larger part of an idle program's time).
#include <QtTest>

#include <QLabel>

#include <filesystem>
#include <map>

#include "Application/core/ProgramLogic.h"
#include "Device/Manager.h"
#include "MainWindow.h"
#include "Model/VariableList.h"
#include "Program.h"
#include "QTestMain.h"
#include "SimulatedProgram.h"
#include "Simulator/SimTesk.h"
#include "Simulator/Simulator.h"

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
        if (w == &FWindow || FWindow.isAncestorOf(w)) ++Counts[w->objectName()];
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
        QTest::qWait(1000); // past the texts that change once on gas

        TLayoutRequests requests(program.Window());
        const QString first = rpm->text();
        QTRY_VERIFY_WITH_TIMEOUT(rpm->text() != first, 10000);
        const QString second = rpm->text();
        QTRY_VERIFY_WITH_TIMEOUT(rpm->text() != second, 10000);
        QTest::qWait(200);
        QString seen;
        for (const auto& [name, count] : requests.Counts) seen += QString("%1: %2\n").arg(name).arg(count);
        QVERIFY2(requests.Counts.empty(), qPrintable(seen));
    }
};

} // namespace ProgramQuiet_qtest

TESK_QTEST_MAIN(ProgramQuiet_qtest::ProgramQuiet)
#include "ProgramQuiet_qtest.moc"
