// The controller's Qt face: one action per command mirroring the core, the user's triggers
// reaching the commands, and the timer following the core's schedule.
#include "../core/ControllerRig.h"
#include "QTestMain.h"

#include "Application/ui/QtController.h"

#include <QActionGroup>
#include <QEventLoop>
#include <QTimer>
#include <QSignalSpy>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace QtController_qtest {

using namespace tesk;

// Drives TQtController over a ControllerRig: the actions built from the core's list, the mirroring
// of core state, user triggers and the main timer.
class QtControllerTest : public QObject {
    Q_OBJECT
private slots:
    // Every action state in the core's list must have a QAction whose objectName is the command
    // name, and an unknown name gives null. The text carries the shortcut in brackets, as in
    // "Connect [Ctrl+R]".
    void everyCommandHasItsAction() {
        test::ControllerRig rig;
        TQtController face(*rig.controller);
        for (const TActionState& a : rig.controller->Actions().All()) {
            QAction* action = face.Action(a.Name);
            QVERIFY2(action, a.Name.c_str());
            QCOMPARE(action->objectName(), QString::fromStdString(a.Name));
        }
        QVERIFY(!face.Action("ActNoSuchCommand"));
        QAction* connect = face.Action("ActDeviceConnect");
        QCOMPARE(connect->text(), QString("Connect [Ctrl+R]"));
        QCOMPARE(connect->shortcut(), QKeySequence("Ctrl+R"));
        QCOMPARE(face.Action("ActShowDebugUI")->shortcut(), QKeySequence("Ctrl+Shift+F12"));
        QCOMPARE(face.Action("ActFileExit")->toolTip(), QString("Exit program"));
        QCOMPARE(face.Action("ActFileExit")->statusTip(), QString("Quits the application"));
        // The language actions sit in an exclusive group, with English checked from the start.
        QVERIFY(face.Action("ActLanguageEnglish")->isChecked());
        QVERIFY(face.Action("ActLanguageEnglish")->actionGroup()->isExclusive());
    }

    // State set in the core reaches the QAction without emitting triggered or toggled, so
    // mirroring never runs a command back into the core.
    void coreChangesAreMirroredWithoutTriggers() {
        test::ControllerRig rig;
        TQtController face(*rig.controller);
        QAction* lock = face.Action("ActDeviceLock");
        QAction* offLine = face.Action("ActDeviceOffLine");
        QSignalSpy triggers(offLine, &QAction::triggered);
        QSignalSpy toggles(offLine, &QAction::toggled);
        rig.controller->Actions().SetEnabled("ActDeviceLock", false);
        rig.controller->Actions().SetChecked("ActDeviceOffLine", true);
        QVERIFY(!lock->isEnabled());
        QVERIFY(offLine->isChecked());
        QCOMPARE(triggers.count(), 0);
        QCOMPARE(toggles.count(), 0);
    }

    void userTriggerRunsTheCommand() {
        test::ControllerRig rig;
        // Starting in off-line mode leaves ActDeviceOffLine checked, so the trigger below toggles
        // it off.
        rig.config.OfflineMode = true;
        rig.Start();
        TQtController face(*rig.controller);
        // Stops the main timer, so that no tick runs between the trigger and the checks.
        rig.controller->TimerMainStop("test");
        QAction* offLine = face.Action("ActDeviceOffLine");
        QVERIFY(offLine->isChecked());
        offLine->trigger(); // leaves off-line mode and queues Connect
        QVERIFY(!rig.controller->Actions().Checked("ActDeviceOffLine"));
        QVERIFY(!rig.manager.OffLineMode());
        QVERIFY(!rig.config.OfflineMode);
        // The queued Connect is the one pending UI request.
        QCOMPARE(rig.ui.pending.size(), size_t(1));
    }

    void timerFollowsTheCoreSchedule() {
        test::ControllerRig rig;
        rig.config.OfflineMode = true;
        // SetClock is called with an empty value before the face is built.
        rig.controller->SetClock({});
        TQtController face(*rig.controller);
        // The timer stays idle until the core's Initialize schedules it. It starts at 100 ms, then
        // runs at 50 ms once the logic has started.
        QVERIFY(!face.Timer().isActive());
        rig.controller->Initialize();
        QVERIFY(face.Timer().isActive());
        QCOMPARE(face.Timer().interval(), 100);
        // QTRY_COMPARE spins the event loop, so the Qt timer fires and the ticks run while the
        // test waits.
        QTRY_COMPARE(rig.logic.starts, 1);
        QCOMPARE(face.Timer().interval(), 50);
        QTRY_VERIFY(rig.panel.cyclic >= 2);
        // Stopping the core's main timer also stops the Qt timer.
        rig.controller->TimerMainStop("test");
        QVERIFY(!face.Timer().isActive());
    }

    // A question of the tick is modal: while its event loop runs, the timer fires and the tick
    // goes on behind it (the readings column).
    void theTickGoesOnBehindItsOwnQuestion() {
        test::ControllerRig rig;
        rig.controller->SetClock({});
        TQtController face(*rig.controller);
        rig.Start();
        QVERIFY(face.Timer().isActive());
        int cyclicInside = -1;
        // Runs while the box is open: a nested QEventLoop of 400 ms stands in for the modal
        // dialog, and counts the cyclic panel updates made in that time.
        rig.ui.whileOpen = [&](const test::ShownBox&) {
            const int before = rig.panel.cyclic;
            QEventLoop question;
            QTimer::singleShot(400, &question, &QEventLoop::quit);
            question.exec();
            cyclicInside = rig.panel.cyclic - before;
        };
        // Cancel is the one answer given to the box.
        rig.ui.answers = {mrCancel};
        // The session error makes the tick open one box, which runs whileOpen.
        rig.manager.RegisterSessionCommandError("Error frame");
        // Waits until the box's loop has ended and set the count. At 3 or more updates, the tick
        // kept running during the 400 ms.
        QTRY_VERIFY(cyclicInside >= 0);
        QVERIFY2(cyclicInside >= 3, qPrintable(QString::number(cyclicInside)));
        QCOMPARE(rig.ui.boxes.size(), size_t(1));
        rig.controller->TimerMainStop("test");
    }

    // Puts the connection commands in a text-only toolbar after a tick in off-line mode, and
    // checks the text of the fast-communication action.
    void connectionCommandsInAToolBar() {
        test::ControllerRig rig;
        rig.config.OfflineMode = true;
        rig.Start();
        rig.Tick();
        TQtController face(*rig.controller);
        QToolBar bar;
        bar.setObjectName("ConnectionBar");
        bar.setToolButtonStyle(Qt::ToolButtonTextOnly);
        for (const char* name : {"ActDeviceConnect", "ActDeviceOffLine", "ActDevicePort", "ActDeviceFastCommunication",
                                 "ActDeviceLock", "ActDeviceUnlock", "ActDeviceStatus"})
            bar.addAction(face.Action(name));
        // Widened by 200 pixels beyond its hint, so that every button shows in the grab.
        bar.resize(bar.sizeHint().width() + 200, bar.sizeHint().height());
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QCOMPARE(face.Action("ActDeviceFastCommunication")->text(), QString("->FAST"));
        // Saves a screenshot only when TESK_SCREENSHOT_DIR is set, creating the directory if
        // needed.
        const QByteArray dir = qgetenv("TESK_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(dir));
            QVERIFY(bar.grab().save(QString::fromLocal8Bit(dir) + "/QtController_connection.png"));
        }
    }
};

TESK_QTEST_MAIN(QtControllerTest)
} // namespace QtController_qtest
#include "QtController_qtest.moc"
