// The page base hosted in a notebook the way the main window hosts it: an auto-created page
// registers and hands over its contents panel under its own name, an embedded panel does not,
// the logic's activation reaches the page, a queued write that fails reports it, and a page
// deleted while its queued write runs keeps what the write uses until it returns.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "Application/ui/BasePage.h"
#include "LogicRig.h"
#include "Model/PendingWrites.h"
#include "QTestMain.h"

namespace BasePage_qtest {

using namespace tesk;

namespace {

// Page whose hooks only record their names in calls, so a test can check which hooks the logic
// drove and in what order.
class TestPage : public TBasePage {
public:
    using TBasePage::TBasePage;
    QStringList calls;
    void InitDependencies() override { calls << "InitDependencies"; }
    void CleanDependencies() override { calls << "CleanDependencies"; }
    void UpdateControlColors() override { calls << "UpdateControlColors"; }
    void RetranslateUI() override { calls << "RetranslateUI"; }
    void SetThreadOptions(bool active) override { calls << (active ? "ThreadOn" : "ThreadOff"); }
    void UpdateCyclicValues() override { calls << "UpdateCyclicValues"; }
    void UpdateGUIToHardware() override { calls << "UpdateGUIToHardware"; }
    void UpdateUI(bool active) override { calls << (active ? "UpdateUI on" : "UpdateUI off"); }
};

// The main window's side of registration: one tab per page, the contents moved onto it.
class TabNotebook : public INotebook {
public:
    // Holds one tab per registered page.
    QTabWidget tabs;
    // Accepts every page, giving each the same placement.
    bool PagePlacement(IBasePage&, TPlacement& placement) override {
        placement = TPlacement{0, true};
        return true;
    }
    // Moves the page's contents panel into a margin-free holder named after the page plus "_Tab",
    // adds it as a tab labelled with the page name, makes that tab current and returns its index.
    int AddNotebookPage(IBasePage& page) override {
        auto& base = dynamic_cast<TBasePage&>(page);
        auto* holder = new QWidget;
        holder->setObjectName(base.objectName() + "_Tab");
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(base.PnlPage());
        const int index = tabs.addTab(holder, QString::fromStdString(page.PageName()));
        tabs.setCurrentIndex(index);
        return index;
    }
    // Placement, view tabs and the rest of the notebook's side do nothing here.
    void PlaceContents(IBasePage&) override {}
    void ShowNotebookPage(int pageIndex) override { tabs.setCurrentIndex(pageIndex); }
    bool HasPager() const override { return true; }
    void ShowViewTab(int) override {}
};

} // namespace

class BasePageTest : public QObject {
    Q_OBJECT
private slots:
    void autoCreatedPageRegistersUnderItsOwnNameAndIsDrivenByTheLogic() {
        test::LogicRig rig;
        TabNotebook notebook;
        rig.logic.SetNotebook(&notebook);
        // Constructed with only a name, the page is auto-created, unlike the embedded panel in the
        // next test.
        TestPage page("PageTest");
        QFrame* contents = page.PnlPage();
        auto* label = new QLabel("Gas injectors: 4", contents);
        label->setObjectName("LblInjectors");
        label->move(12, 12);
        // Registration happens here: the logic gains one page, and the same contents panel is
        // renamed "<name>_PnlPage" and moved into the notebook's tab.
        page.AfterCreation(&rig.logic);

        QCOMPARE(rig.logic.PageCount(), 1);
        QCOMPARE(page.PnlPage(), contents);
        QCOMPARE(contents->objectName(), QString("PageTest_PnlPage"));
        QCOMPARE(notebook.tabs.count(), 1);
        QVERIFY(notebook.tabs.widget(0)->isAncestorOf(contents));

        // Activating the page by name drives its hooks in this order: ThreadOn, then UpdateUI on,
        // then UpdateControlColors.
        QVERIFY(rig.logic.ChangePage("PageTest", 0, ""));
        QVERIFY(page.IsActive());
        QCOMPARE(page.calls,
                 QStringList({"ThreadOn", "UpdateUI on", "UpdateControlColors"}));

        // The notebook is shown at the frame size; a screenshot is saved only when
        // TESK_SCREENSHOT_DIR is set and can be created.
        notebook.tabs.resize(TBasePage::kFrameWidth, TBasePage::kFrameHeight);
        notebook.tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&notebook.tabs));
        const QString dir = qEnvironmentVariable("TESK_SCREENSHOT_DIR");
        if (!dir.isEmpty() && QDir().mkpath(dir)) QVERIFY(notebook.tabs.grab().save(dir + "/base-page.png"));
    }

    void embeddedPanelKeepsItsNameAndIsNotRegistered() {
        test::LogicRig rig;
        TabNotebook notebook;
        rig.logic.SetNotebook(&notebook);
        // The false argument makes an embedded panel: its contents keep the plain "PnlPage" name,
        // no page is registered, and the base panel still takes the frame size.
        TestPage panel("PanelStatus", false);
        panel.AfterCreation(&rig.logic);
        QCOMPARE(panel.PnlPage()->objectName(), QString("PnlPage"));
        QCOMPARE(rig.logic.PageCount(), 0);
        QCOMPARE(panel.PnlBasePage()->size(), QSize(TBasePage::kFrameWidth, TBasePage::kFrameHeight));
    }

    void settingsActionsAreTheCoreObjectsAndAFailedWriteIsReported() {
        TestPage page("PageWrite", false);
        int writes = 0;
        // The write action counts its call and reports failure by returning false.
        page.Settings().SetAction(sbWrite, [&] { return ++writes, false; });
        // SettingsAction is true for a kind with an action set and false for sbRead, which has
        // none.
        QVERIFY(page.SettingsAction(sbWrite, false));
        QVERIFY(!page.SettingsAction(sbRead, false));
        // A write action that returns false turns into ESettingsWriteFailed, after running exactly
        // once.
        QVERIFY_THROWS_EXCEPTION(ESettingsWriteFailed, page.WriteSettings());
        QCOMPARE(writes, 1);
        // With an action that succeeds, WriteSettings returns without throwing.
        page.Settings().SetAction(sbWrite, [] { return true; });
        page.WriteSettings();
        // A page that does not react to UI-state changes ignores them.
        page.UIStateChange(TUIStateChange{});
        QVERIFY(page.calls.isEmpty());
    }

    // The page is a child of parent, so deleting parent deletes the page while its queued write is
    // blocked on the polling thread.
    void pageDeletedByItsParentWhileItsWriteRunsKeepsItsSettingsUntilTheWriteReturns() {
        test::LogicRig rig;
        QVERIFY(rig.Connect());
        auto* parent = new QWidget;
        auto* page = new TestPage("PageWrite", false, parent);
        // Holds the write on the polling thread until it is opened.
        std::mutex lock;
        std::condition_variable changed;
        bool entered = false;
        bool open = false;
        std::atomic<int> calls{0};
        size_t editsSeen = 0;
        // The action keeps its own vector; pushing to it after the page's deletion began, and
        // seeing four entries, shows the action's state was still alive.
        page->Settings().SetAction(sbWrite, [&, edits = std::vector<int>{1, 2, 3}]() mutable {
            ++calls;
            std::unique_lock guard(lock);
            entered = true;
            changed.notify_all();
            changed.wait(guard, [&] { return open; });
            edits.push_back(4);
            editsSeen = edits.size();
            return true;
        });
        // The test keeps its own share of the slot so it can watch Generation after the page is
        // gone.
        const std::shared_ptr<TPendingWriteSlot> slot = page->PendingWriteTarget().Slot();
        rig.manager.AddPendingSettingsWrite(page->PendingWriteTarget(), 1);
        // Advancing the clock by the pending-write delay makes the queued write due for the next
        // work step.
        rig.Advance(TManager::kPendingWriteDelay);
        // One work step on a separate thread runs the due write, which blocks inside the action.
        std::thread worker([&] { rig.manager.TimerThreadWorkStep(); });
        {
            // The deletion only starts once the write is known to be inside the action.
            std::unique_lock guard(lock);
            changed.wait(guard, [&] { return entered; });
        }
        // Opens the write once the deletion has begun to withdraw it.
        std::thread opener([&] {
            while (slot->Generation.load() == 0) std::this_thread::yield();
            // Generation leaving 0 is the sign that the deletion has begun to withdraw the write;
            // only then is the write let go.
            std::lock_guard guard(lock);
            open = true;
            changed.notify_all();
        });
        delete parent;
        opener.join();
        worker.join();
        // The action ran once, finished its work on the vector, and nothing stays queued
        // afterwards.
        QCOMPARE(editsSeen, size_t{4});
        QCOMPARE(calls.load(), 1);
        QVERIFY(rig.manager.PendingSettingsWrites().empty());
    }
};

TESK_QTEST_MAIN(BasePageTest)
} // namespace BasePage_qtest
#include "BasePage_qtest.moc"
