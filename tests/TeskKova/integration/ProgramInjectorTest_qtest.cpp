// The injector test page in the whole program against the simulated controller, clicked where a
// person clicks: a start with no injector selected is refused with a beep and the reason; a test
// of some injectors judges and corrects only those; afterwards the selection boxes and the
// device-correction up-downs take clicks again, also after leaving the page and coming back; and
// the elapsed time and the verdict follow a change of language.
#include <QtTest>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "Application/core/Controller.h"
#include "Application/core/ProgramLogic.h"
#include "Device/Manager.h"
#include "FakeUserInterface.h"
#include "MainWindow.h"
#include "Model/UserWrite.h"
#include "Program.h"
#include "QTestMain.h"
#include "Services/Common.h"
#include "Services/Translation.h"
#include "Simulator/SimControl.h"
#include "Simulator/SimTesk.h"
#include "SimulatedProgram.h"
#include "Tesk/TeskCommands.h"
#include "Tesk/TeskModule.h"
#include "WidgetShot.h"

namespace ProgramInjectorTest_qtest {

using namespace tesk;

namespace {

// A press and release where a person would make them: on whatever widget lies on top there.
void ClickAt(QWidget* control, QPoint local) {
    QWidget* window = control->window();
    const QPoint global = control->mapToGlobal(local);
    QWidget* hit = window->childAt(window->mapFromGlobal(global));
    QVERIFY2(hit, qPrintable(control->objectName()));
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFromGlobal(global));
}
void Click(QWidget* control) { ClickAt(control, control->rect().center()); }
// The up arrow of an up-down, at its upper right.
void StepUp(QSpinBox* upDown) { ClickAt(upDown, QPoint(upDown->width() - 5, upDown->height() / 4)); }

template <class T> T* Find(QWidget* page, const QString& name) {
    T* w = page->findChild<T*>(name);
    if (!w) qWarning() << "no" << name;
    return w;
}

void Control(sim::Simulator& simulator, const std::string& line) {
    std::string reply;
    QVERIFY2(sim::ApplyControlLine(simulator, nullptr, line, reply), reply.c_str());
}

} // namespace

class ProgramInjectorTestTest : public QObject {
    Q_OBJECT

    std::filesystem::path root;

private slots:
    void initTestCase() { root = NewProgramTestFolder("tesk-injtest-"); }
    void cleanupTestCase() { std::filesystem::remove_all(root); }

    void aTestOfSomeInjectorsJudgesThoseAndLeavesTheControlsWorking() {
        SimulatorOnPty line(root);
        Control(line.simulator, "injtest counts 100 100 110 90");
        Control(line.simulator, "injtest seconds 0");
        Control(line.simulator, "injtest step 5");
        // An engine that has run for ten minutes: the reducer is warm.
        line.simulator.Locked([](sim::Simulator& s) {
            s.Controller().tesk->engine.clock = [start = std::chrono::steady_clock::now()] {
                return 600 + std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            };
        });
        const auto simulated = [&line](auto read) {
            return line.simulator.Locked([&read](sim::Simulator& s) { return read(*s.Controller().tesk); });
        };
        const auto starts = [&] {
            return simulated([](const sim::SimTeskController& c) {
                return std::count(c.actions.begin(), c.actions.end(), int(doACT_APP_gasInjectorsTest_START));
            });
        };
        test::FakeUserInterface ui;
        {
            TProgram program(line.ProgramArgs());
            Common().SetUserInterface(&ui);
            program.Show();
            TFormMainTeskKova& window = program.Window();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTRY_VERIFY_WITH_TIMEOUT(program.Manager().DeviceCompatible(), 30000);
            const auto openPage = [&] {
                window.Action("ActDiagnosticInjectorsTest")->trigger();
                QTRY_COMPARE(window.ActivePage(), std::string("PageDiagnosticInjsTest"));
            };
            openPage();
            QWidget* page = window.findChild<QWidget*>("PageDiagnosticInjsTest_PnlPage");
            QVERIFY(page);
            const auto box = [page](int n) { return Find<QCheckBox>(page, QString("ChBTestActiveCylinderMask%1").arg(n)); };
            const auto upDown = [page](int n) { return Find<QSpinBox>(page, QString("UpDCorrGasInj%1").arg(n)); };
            auto* start = Find<QPushButton>(page, "BtnStartStopTest");
            auto* info = Find<QLabel>(page, "PnlGasInjTestInfo");
            auto* elapsed = Find<QLabel>(page, "LblTestElapsedTime");
            QVERIFY(box(4) && upDown(4) && start && info && elapsed);
            QTRY_VERIFY(box(4)->isVisible() && start->isEnabled());
            TUIStateTesk& state = program.Logic().Setup().Tesk().UIState();
            const auto uiValue = [&state](const char* name) { return UserReadInt(state, name); };

            // Nothing selected: a beep and the reason, and no test.
            Click(Find<QPushButton>(page, "BtBSetAllCylindersInactive"));
            Click(start);
            QCOMPARE(ui.beeps.size(), size_t{1});
            QTRY_COMPARE(info->text(), QString("Select the injectors to be tested"));
            QVERIFY(info->isVisible());
            QCOMPARE(starts(), 0);

            // Injectors 1, 3 and 4: injector 2, never run, gets neither a verdict nor a correction.
            for (int n : {1, 3, 4}) Click(box(n));
            QTRY_COMPARE(uiValue("GasInjsTestASelectedCylindersMask"), 0b1101);
            QTRY_VERIFY2(info->text().isEmpty() || !info->isVisible(), qPrintable(info->text()));
            Click(start);
            QCOMPARE(starts(), 1);
            QCOMPARE(simulated([](const sim::SimTeskController& c) { return int(c.injectorTestCylinders); }), 0b1101);
            QTRY_VERIFY_WITH_TIMEOUT(start->text() == "Start" && !info->text().isEmpty(), 30000);
            QCOMPARE(info->text(), QString("Gas injectors require corrections"));
            const QString calculated[] = {"0", "0", "10", "-10"};
            for (int n = 1; n <= 4; ++n)
                QCOMPARE(Find<QLineEdit>(page, QString("EdtCalculatedCorrValue%1").arg(n))->text(), calculated[n - 1]);
            QVERIFY2(elapsed->text().startsWith("Elapsed time: 00:"), qPrintable(elapsed->text()));
            QVERIFY(SaveWidgetShot(window, "ProgramInjectorTest_three_of_four"));

            // After the test a click and an up-down step stick.
            const int before = upDown(1)->value();
            Click(box(2));
            StepUp(upDown(1));
            QTest::qWait(1000);
            QVERIFY(box(2)->isChecked());
            QCOMPARE(uiValue("GasInjsTestASelectedCylindersMask"), 0b1111);
            QCOMPARE(upDown(1)->value(), before + 1);
            QCOMPARE(uiValue("ConfigInjectorCorrection1"), before + 1);
            // The copy adds nothing to the injector that was not tested.
            Click(Find<QPushButton>(page, "BtBCopyCorrToDevice"));
            QTRY_COMPARE(upDown(3)->value(), 10);
            QCOMPARE(upDown(2)->value(), 0);
            QCOMPARE(upDown(1)->value(), before + 1);

            // In Italian the verdict and the elapsed time are Italian, the time kept.
            const QString time = elapsed->text().section(' ', -1);
            program.Controller().Execute("ActLanguageItalian");
            QTRY_COMPARE(info->text(), QString::fromStdString(Translate("Gas injectors require corrections")));
            QVERIFY(info->text() != "Gas injectors require corrections");
            QCOMPARE(elapsed->text(), QString::fromStdString(Translate("Elapsed time:")) + " " + time);
            QVERIFY(!elapsed->text().startsWith("Elapsed"));
            QVERIFY(SaveWidgetShot(window, "ProgramInjectorTest_Italian"));
            program.Controller().Execute("ActLanguageEnglish");
            QTRY_COMPARE(elapsed->text(), "Elapsed time: " + time);

            // Away and back (the edits discarded): the controls still answer.
            ui.answers = {mrNo};
            window.Action("ActDeviceStatus")->trigger();
            QTRY_COMPARE(window.ActivePage(), std::string("PageStatus"));
            openPage();
            const bool second = box(2)->isChecked();
            const int value = upDown(4)->value();
            Click(box(2));
            StepUp(upDown(4));
            QTest::qWait(1000);
            QCOMPARE(box(2)->isChecked(), !second);
            QCOMPARE(upDown(4)->value(), value + 1);
            QCOMPARE(uiValue("ConfigInjectorCorrection4"), value + 1);
            ui.answers = {mrNo};
        }
        Common().SetUserInterface(nullptr);
        line.pty.Stop();
    }
};

TESK_QTEST_MAIN(ProgramInjectorTestTest)
} // namespace ProgramInjectorTest_qtest
#include "ProgramInjectorTest_qtest.moc"
