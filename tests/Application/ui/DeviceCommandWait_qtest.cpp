// A device command's wait handles the program's own events but starts no second command: a click
// on a command's button that reaches the program while the gas map is being cleared is refused
// with a beep instead of running inside the first command.
#include "../core/ControllerRig.h"
#include "QTestMain.h"

#include "Application/ui/QtController.h"
#include "Simulator/SimTesk.h"
#include "Tesk/TeskCommands.h"
#include "ui/QtUserInterface.h"

#include <QMouseEvent>
#include <QToolButton>
#include <QtTest>

namespace DeviceCommandWait_qtest {

using namespace tesk;

class BeepCountingUI : public TQtUserInterface {
public:
    int beeps = 0;
    void PlayBeep(TMsgDlgType) override { ++beeps; }
};

class DeviceCommandWaitTest : public QObject {
    Q_OBJECT
private slots:
    void aClickDuringTheWaitStartsNoSecondCommand() {
        test::ControllerRig rig;
        rig.Start();
        QVERIFY(rig.manager.DeviceCompatible());
        TQtController face(*rig.controller);
        BeepCountingUI qtUI;
        rig.common.SetUserInterface(&qtUI);
        rig.logic.SetUserInterface(&qtUI);

        QToolButton button;
        button.setDefaultAction(face.Action("ActDiagnosticReadErrors"));
        button.resize(120, 30);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        int triggered = 0;
        connect(face.Action("ActDiagnosticReadErrors"), &QAction::triggered, [&] { ++triggered; });

        bool ownEventHandled = false;
        const THookConnection hook1 = rig.controller->OnPageMapAfterClearGasMap.Connect([&] {
            const QPoint centre = button.rect().center();
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                QCoreApplication::postEvent(&button, new QMouseEvent(type, centre, button.mapToGlobal(centre),
                                                                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
            QTimer::singleShot(0, [&] { ownEventHandled = true; });
        });
        rig.sim.ClearRequests();
        rig.controller->ActCalibrationClearMapGasExecute(false);
        QCoreApplication::processEvents();
        QVERIFY(ownEventHandled);
        size_t errorReads = 0;
        for (const auto& r : rig.sim.Requests()) errorReads += r.size() > 2 && r[2] == cmdTeskReadActualEepromErrors;
        QCOMPARE(errorReads, size_t(0));
        QCOMPARE(triggered, 1); // the click reached the program during the wait
        QCOMPARE(qtUI.beeps, 1); // and was refused
        QVERIFY(rig.form.Count("ChangePage PageDiagnosticCodes") == 0);
        QVERIFY(!rig.controller->DeviceCommandRunning());
        rig.common.SetUserInterface(&rig.ui);
        rig.logic.SetUserInterface(&rig.ui);
    }
};

TESK_QTEST_MAIN(DeviceCommandWaitTest)
} // namespace DeviceCommandWait_qtest
#include "DeviceCommandWait_qtest.moc"
