// The workshop page on the application logic against the simulated controller: the change ring
// newest first with this computer's code, the inspection choice written once, the release gates
// at "G", and "Set" (refused with a beep on a locked controller, asked and sent otherwise).
#include "Application/core/Logic.h"
#include "LogicRig.h"
#include "Model/UserWrite.h"
#include "QTestMain.h"
#include "Services/LockOrder.h"
#include "Pages/PageWorkshop.h"
#include "Simulator/SimControl.h"
#include "Tesk/TeskCommands.h"
#include "WidgetShot.h"
#include "Widgets/ControlUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace PageWorkshop_qtest {

using namespace tesk;

// Set writes an integer variable through ProgramWrite, narrowing the value to int32_t. ReleaseG
// sends a simulator control line that makes the controller report release G. Refresh forces the
// "PageWorkshop" binding events so the page reads its variables without waiting for polling.
class PageWorkshopTest : public QObject {
    Q_OBJECT

    static void Set(test::LogicRig& rig, const std::string& name, int64_t value) {
        ProgramWrite(rig.UI(name), [value](TVariable& v) { v.SetIntValue(static_cast<int32_t>(value)); });
    }
    static void ReleaseG(test::LogicRig& rig) {
        std::string reply;
        // The release must be set before Connect so that the connection sees release G. The call
        // must succeed, and its reply text is ignored.
        QVERIFY(sim::ApplyControlLine(rig.sim, nullptr, "release controller G", reply));
    }
    static void Refresh(test::LogicRig& rig) { rig.logic.Bindings().ForceBindingEvents("PageWorkshop"); }

private slots:
    void changesListNewestFirstAndGatesAtReleaseG() {
        test::LogicRig rig;
        ReleaseG(rig);
        QVERIFY(rig.Connect());
        // Each test that builds the page first gives "PageWorkshop" a placement in the rig's
        // notebook.
        rig.notebook.placements["PageWorkshop"] = INotebook::TPlacement{0, false};
        TPageWorkshop page(&rig.logic);
        page.SetThisComputerCode("1A2B-3C4D");
        page.resize(TBasePage::kFormWidth, TBasePage::kFormHeight);
        page.show();
        for (int i = 0; i < 5; ++i) {
            // Five ring entries are written. Entry 3 gets time 0 and shows as a blank row, and the
            // other entries get distinct times.
            Set(rig, "LastChangesPCtimeAndDate_" + std::to_string(i) + "_", i == 3 ? 0 : 0x2C000000 + i * 0x100000);
            // Computer codes print as eight hex digits split four and four; for example,
            // 0x00110004 shows as "0011-0004" and entry 1's 0x1A2B3C4D as "1A2B-3C4D".
            Set(rig, "LastChangesPCcomputerCode_" + std::to_string(i) + "_", i == 1 ? 0x1A2B3C4D : 0x00110000 + i);
        }
        // LastModificationIdx 1 makes entry 1 the newest. The list then steps backwards and wraps
        // around, giving rows from entries 1, 0, 4, 3 and 2.
        Set(rig, "LastModificationIdx", 1);
        // 86400 + 3661 seconds is one day, one hour, one minute and one second, shown as
        // "1:01:01:01".
        Set(rig, "RealWorkTimeOnGas", 86400 + 3661);
        Refresh(rig);
        QTableWidget* grid = page.ChangesList();
        // Entries 1, 0, 4, 3 (empty), 2.
        QCOMPARE(grid->item(0, 1)->text(), QString("1A2B-3C4D"));
        QCOMPARE(grid->item(1, 1)->text(), QString("0011-0000"));
        QCOMPARE(grid->item(2, 1)->text(), QString("0011-0004"));
        // The empty entry shows a single space in both its time and code columns.
        QCOMPARE(grid->item(3, 0)->text(), QString(" "));
        QCOMPARE(grid->item(3, 1)->text(), QString(" "));
        QCOMPARE(grid->item(4, 1)->text(), QString("0011-0002"));
        QCOMPARE(page.findChild<QLabel*>("LblDeviceWorkTimeOnGasVal")->text(), QString("1:01:01:01"));

        page.UpdateGUIToHardware();
        QVERIFY(page.PnlPage()->isEnabled());
        // After UpdateGUIToHardware the page is enabled, but this checkbox is disabled and carries
        // an overlay whose tooltip must contain "4.0H".
        auto* block = page.findChild<QCheckBox*>("ChBBlockWorkOnGasAfterInspection");
        QVERIFY(!block->isEnabled());
        QVERIFY(ControlOverlay(block) && ControlOverlay(block)->toolTip().contains("4.0H"));
        QVERIFY(SaveWidgetShot(page, "PageWorkshop"));
    }

    // A controller fresh from the factory reports an inspection the lists hold; a value they lack
    // is shown as it is, not as a blank combo, and a listed value again drops it.
    void inspectionChoicesShowWhatTheControllerReports() {
        test::LogicRig rig;
        QVERIFY(rig.Connect());
        rig.notebook.placements["PageWorkshop"] = INotebook::TPlacement{0, false};
        TPageWorkshop page(&rig.logic);
        page.show();
        Refresh(rig);
        auto* ratio = page.findChild<QComboBox*>("CmBInspectionRatio");
        auto* next = page.findChild<QComboBox*>("CmBNextInspection");
        QCOMPARE(ratio->currentText(), QString("50"));
        QCOMPARE(next->currentText(), QString("1000"));
        // items records the list length while the controller's value ("1000") is one of the listed
        // choices.
        const int items = next->count();
        Set(rig, "InspectionTimeDistRatio", 52);
        Set(rig, "NextInspectionDistance", 2500);
        Refresh(rig);
        QCOMPARE(ratio->currentText(), QString("52"));
        QCOMPARE(next->currentText(), QString("2500"));
        // The unlisted 2500 is shown as it is by adding one item. The listed 3000 removes that
        // extra item again.
        QCOMPARE(next->count(), items + 1);
        Set(rig, "NextInspectionDistance", 3000);
        Refresh(rig);
        QCOMPARE(next->currentText(), QString("3000"));
        QCOMPARE(next->count(), items);
    }

    void choosingDisabledWritesTheDisabledDistanceOnce() {
        test::LogicRig rig;
        QVERIFY(rig.Connect());
        rig.notebook.placements["PageWorkshop"] = INotebook::TPlacement{0, false};
        TPageWorkshop page(&rig.logic);
        page.show();
        Set(rig, "NextInspectionDistance", 5000);
        // Modified is cleared after the setup write, so the check after Refresh proves that
        // showing a value does not mark the settings modified.
        rig.logic.UIState()->SetModified(false);
        Refresh(rig);
        auto* next = page.findChild<QComboBox*>("CmBNextInspection");
        QCOMPARE(next->currentText(), QString("5000"));
        QVERIFY(!rig.logic.UIState()->Modified());
        int writes = 0;
        // Counts each write the combo makes to the variable.
        rig.UI("NextInspectionDistance").SetOnAfterChange([&writes](TVariable*) { ++writes; });
        next->setFocus();
        QTest::keyClick(next, Qt::Key_Home); // the user picks the first item, "Disabled"
        QCOMPARE(next->currentIndex(), 0);
        // The "Disabled" item writes 0xFFFF exactly once. A later Refresh reads 0xFFFF back as
        // index 0 without writing again.
        QCOMPARE(rig.UI("NextInspectionDistance").IntValue(), 0xFFFF);
        QCOMPARE(writes, 1);
        Refresh(rig);
        QCOMPARE(writes, 1);
        QCOMPARE(next->currentIndex(), 0);
    }

    // The inspection choices read their variables under the variables' lock: the polling thread
    // writes them, and an unlocked read stopped the program at its start.
    void inspectionChoicesReadUnderTheVariablesLock() {
        // The test has nothing to check when lock checks are compiled out.
        if (!kLockChecks) QSKIP("built without lock checks");
        test::LogicRig rig;
        QVERIFY(rig.Connect());
        rig.notebook.placements["PageWorkshop"] = INotebook::TPlacement{0, false};
        TPageWorkshop page(&rig.logic);
        page.show();
        std::mutex m;
        std::condition_variable cv;
        // stage is a handshake. The worker writes and moves to 1, the main thread refreshes while
        // the worker is still busy, and then the main thread moves to 2 to let the worker go idle.
        int stage = 0;
        const auto advance = [&](int to) {
            std::lock_guard<std::mutex> lock(m);
            stage = to;
            cv.notify_all();
        };
        const auto await = [&](int at) {
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return stage >= at; });
        };
        std::thread worker([&] {
            // The worker stays marked busy for the lock-order checks until WorkerIdle, so Refresh
            // runs while a worker is active.
            lockorder::WorkerBusy();
            Set(rig, "InspectionTimeDistRatio", 2);
            Set(rig, "NextInspectionDistance", 5000);
            advance(1);
            await(2);
            lockorder::WorkerIdle();
        });
        await(1);
        QString broken;
        // The handler turns a broken lock rule into a logic_error, so its message is caught below
        // and compared.
        SetLockRuleFailureHandler([](const std::string& message) { throw std::logic_error(message); });
        try {
            Refresh(rig);
        } catch (const std::logic_error& e) {
            broken = QString::fromStdString(e.what());
        }
        // The handler is reset before the worker is released, so no later code inherits the
        // throwing handler.
        SetLockRuleFailureHandler(nullptr);
        advance(2);
        worker.join();
        // An empty message means Refresh broke no lock rule, and the combo shows the 5000 the
        // worker wrote.
        QCOMPARE(broken, QString());
        QCOMPARE(page.findChild<QComboBox*>("CmBNextInspection")->currentText(), QString("5000"));
    }

    void setRefusedOnALockedControllerAndSentAfterTheQuestion() {
        bool locked = true;
        // The lock callback reads locked by reference, so flipping the local changes the
        // controller's answer without rebuilding the rig.
        test::LogicRig rig({}, [&locked](TLogic& logic) { logic.SetDeviceLocked([&locked] { return locked; }); });
        QVERIFY(rig.Connect());
        rig.notebook.placements["PageWorkshop"] = INotebook::TPlacement{0, false};
        TPageWorkshop page(&rig.logic);
        const size_t actionsBefore = rig.Received(cmdTeskDoAction);
        page.findChild<QPushButton*>("BtBSetNextInspection")->click();
        // On a locked controller the click gives one beep, asks no question and sends no action.
        QCOMPARE(rig.ui.beeps.size(), size_t{1});
        QVERIFY(rig.ui.boxes.empty());
        QCOMPARE(rig.Received(cmdTeskDoAction), actionsBefore);

        locked = false;
        // The queued mrNo answers the question: one box is shown and still no action is sent.
        rig.ui.answers = {mrNo};
        page.findChild<QPushButton*>("BtBSetNextInspection")->click();
        QCOMPARE(rig.ui.boxes.size(), size_t{1});
        QCOMPARE(rig.Received(cmdTeskDoAction), actionsBefore);

        rig.ui.answers = {mrYes};
        const size_t listsBefore = rig.Received(cmdTeskGetChangesList);
        page.findChild<QPushButton*>("BtBSetNextInspection")->click();
        // A Yes sends exactly one DoAction and re-requests the changes list, and Modified ends
        // cleared.
        QCOMPARE(rig.Received(cmdTeskDoAction), actionsBefore + 1);
        QVERIFY(rig.Received(cmdTeskGetChangesList) > listsBefore);
        QVERIFY(!rig.logic.UIState()->Modified());
    }
};

TESK_QTEST_MAIN(PageWorkshopTest)
} // namespace PageWorkshop_qtest
#include "PageWorkshop_qtest.moc"
