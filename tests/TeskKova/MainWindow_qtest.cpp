/*
 * Tests the main window on its own, built from a config, an action set and a page table whose
 * pages are all empty, with hooks standing in for the program's logic. Each test builds a fresh
 * Rig, calls FormStart before anything else, and then checks what the window shows: the current
 * page, ribbon tabs and toolbars, action states, the port menu, the wait panel, the stored
 * placement and the handling of a suspend. A fake user interface is installed for the whole run
 * and cleared before each test; it records message boxes and beeps and supplies answers. The
 * config and data folders are pointed into a temporary folder, so nothing is written to the user's
 * own settings.
 */
#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <filesystem>

#include "Application/core/Config.h"
#include "FakeUserInterface.h"
#include "MainWindow.h"
#include "QTestMain.h"
#include "Services/Common.h"
#include "TestFolder.h"
#include "WaitStatusPanel.h"
#include "Widgets/RWNotebook.h"
#include "Widgets/ActionSet.h"

namespace MainWindow_qtest {

using namespace tesk;

namespace {
// A page of the page table with nothing on it: the window's own behaviour needs only the names.
class TEmptyPage : public TBasePage {
public:
    TEmptyPage(const std::string& name, QWidget* parent) : TBasePage(QString::fromStdString(name), true, parent) {}
    // Every override does nothing, so the window can create, switch and update pages without a
    // logic or hardware behind them.
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void UpdateControlColors() override {}
    void RetranslateUI() override {}
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override {}
    void UpdateGUIToHardware() override {}
    void UpdateUI(bool) override {}
};

// Makes one factory for each entry of PageNameIndexArray, so the window gets a page for every name
// in the table; the logic pointer handed to a factory is ignored.
TPageFactories EmptyPages() {
    TPageFactories factories;
    for (const TPageNameIndex& entry : PageNameIndexArray) {
        const std::string name = entry.PageName;
        // The name is captured by value, because the factory runs later, after this loop's local
        // has gone.
        factories[name] = [name](QWidget* parent, TLogic*) -> TBasePage* { return new TEmptyPage(name, parent); };
    }
    return factories;
}
} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

    std::filesystem::path root;
    // Shared by all tests: initTestCase installs it as the user interface, and init empties its
    // records.
    test::FakeUserInterface ui;

    // The members are built in their declared order (config, actions, window), not the order of
    // the initialiser list. The window's action lookup captures this and reaches actions, which
    // must therefore be declared before window.
    struct Rig {
        explicit Rig(TMainWindowHooks hooks = {}, bool standalone = false)
            : config(Common()), actions(MainWindowActionSpecs(), TActionSet::Which::All),
              window(config, [this](const std::string& n) { return actions.Action(n); }, std::move(hooks), standalone) {
            config.Init("TeskKovaTest");
            // Fills the notebook from the empty page table; the start test expects 19 pages in it.
            CreateNotebookPages(window, nullptr, EmptyPages());
            window.resize(1100, 640);
        }
        TConfig config;
        TActionSet actions;
        TFormMainTeskKova window;
        QAction* Act(const char* name) { return window.Action(name); }
        // Gives the object name of the notebook's current page, and the tests compare it with page
        // names.
        QString Shown() const { return window.Notebook()->Page(window.Notebook()->PageIndex())->objectName(); }
    };

private slots:
    // The XDG variables are set before any Rig reads a config, so the configs the tests save land
    // under the temporary folder.
    void initTestCase() {
        root = NewTestFolder("tesk-mainwindow-");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((root / "config").string()));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((root / "data").string()));
        Common().SetUserInterface(&ui);
    }
    // The fake interface is removed before the folder goes, so no later code reaches an interface
    // that has been destroyed.
    void cleanupTestCase() {
        Common().SetUserInterface(nullptr);
        std::filesystem::remove_all(root);
    }
    // Clears the records before each test, so counts such as beeps.size() start from zero.
    void init() {
        ui.boxes.clear();
        ui.beeps.clear();
        ui.answers.clear();
    }

    void startShowsTheStatusPageAndRemembersEachTabsFirstPage() {
        int started = 0;
        TMainWindowHooks hooks;
        hooks.FirstShow = [&] { ++started; };
        Rig r(hooks);
        r.window.FormStart();
        r.window.show();
        r.window.hide();
        // The window is shown twice, yet FirstShow must fire only once.
        r.window.show();
        QCOMPARE(started, 1);
        QCOMPARE(r.Shown(), QString("PageStatus"));
        QCOMPARE(r.window.Notebook()->PageCount(), 19);
        // Each tab remembers its first page before any of them is visited.
        QCOMPARE(r.window.CurrentPageOfTab(rtInstallation), std::string("PageAutoSetup"));
        QCOMPARE(r.window.CurrentPageOfTab(rtDiagnostics), std::string("PageDiagnosticOtherTests"));
        QCOMPARE(r.window.CurrentPageOfTab(rtOBD), std::string("PageOBDTroubleCodes"));
        QVERIFY(r.Act("ActConfigAutoSetup")->isChecked());
        QVERIFY(r.Act("ActDeviceStatus")->isChecked());
        QVERIFY(r.window.windowTitle().contains(" - "));
        // The window system shows the title as it is: Qt appends the application's display name
        // to every title only when one was set.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
        QVERIFY(!r.window.Ribbon()->IsToolBarVisible("AdvTbStartDocumentation"));
        QVERIFY(!IsActionShown(r.Act("ActRecordPlay")));
        // A refused page is still the window's to free.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, r.window.AddPage("PageMultMap", new QWidget));
    }

    void pageChangesAndTheirRefusals() {
        bool allow = true;
        TMainWindowHooks hooks;
        hooks.CanChangePage = [&](const std::string&) { return allow; };
        Rig r(hooks);
        r.window.FormStart();
        r.window.show();

        // Passing the page's own action brings the page to the front and moves the ribbon to that
        // page's tab.
        r.window.ChangePage("PageMap", r.Act("ActCalibrationMap"), true);
        QCOMPARE(r.Shown(), QString("PageMap"));
        QCOMPARE(r.window.Ribbon()->CurrentTab(), int(rtInstallation));
        // Another variant's page: nothing.
        r.window.ChangePage("PageMultMap", r.Act("ActPageMultMap"), true);
        QCOMPARE(r.Shown(), QString("PageMap"));
        // Refused by the logic: beep, the page stays.
        allow = false;
        r.window.ChangePage("PageStatus", r.Act("ActDeviceStatus"), true);
        QCOMPARE(r.Shown(), QString("PageMap"));
        // The CanChangePage hook refused the change, and the window beeped once through the fake
        // interface.
        QCOMPARE(ui.beeps.size(), size_t(1));
        // A refused tab click keeps the tab.
        QTest::mouseClick(r.window.Ribbon()->TabBar(), Qt::LeftButton, {},
                          r.window.Ribbon()->TabBar()->tabRect(rtStart).center());
        QCOMPARE(r.window.Ribbon()->CurrentTab(), int(rtInstallation));
        // An allowed one shows the tab's current page.
        allow = true;
        QTest::mouseClick(r.window.Ribbon()->TabBar(), Qt::LeftButton, {},
                          r.window.Ribbon()->TabBar()->tabRect(rtDiagnostics).center());
        // QTRY_COMPARE keeps the event loop running until the click has been handled and the tab's
        // remembered page is shown.
        QTRY_COMPARE(r.Shown(), QString("PageDiagnosticOtherTests"));
        // A page whose tab is hidden, or whose action is disabled, is not shown, silently.
        r.window.Ribbon()->SetTabVisible(rtInOut, false);
        r.window.ChangePage("PageInOut", r.Act("ActInOutControl"), true);
        r.Act("ActCalibrationModel")->setEnabled(false);
        r.window.ChangePage("PageModel", r.Act("ActCalibrationModel"), true);
        QCOMPARE(r.Shown(), QString("PageDiagnosticOtherTests"));
        // The second beep comes from the refused tab click; the hidden tab and the disabled action
        // add none.
        QCOMPARE(ui.beeps.size(), size_t(2));
    }

    void hardwareUpdateFollowsTheFlags() {
        bool offLine = false;
        TMainWindowHooks hooks;
        hooks.OffLine = [&] { return offLine; };
        Rig r(hooks);
        r.window.FormStart();
        TUIActiveFlags flags{};
        flags[uiTabInOut] = flags[uiTabOBD] = flags[uiSettingsControls] = true;
        r.window.UpdateGUIToHardware(flags, true);
        // With uiTabOBD set, the tab caption carries the adapter marker, separated by two spaces.
        QCOMPARE(r.window.Ribbon()->TabCaption(rtOBD), QString("OBD  [Adapter]"));
        QVERIFY(r.window.Ribbon()->IsToolBarVisible("AdvTbOBDSettings"));
        QVERIFY(!r.window.Ribbon()->IsToolBarVisible("AdvTbInOutEmulation"));

        r.window.ChangePage("PageOBDLiveData", r.Act("ActOBDLiveData"), true);
        flags[uiTabOBD] = flags[uiSettingsControls] = false;
        offLine = true;
        // The second update clears the OBD flags while off-line. The OBD tab hides, and since the
        // shown OBD page lost its tab, the window falls back to PageStatus.
        r.window.UpdateGUIToHardware(flags, true);
        QCOMPARE(r.window.Ribbon()->TabCaption(rtOBD), QString("OBD"));
        QVERIFY(!r.window.Ribbon()->IsTabVisible(rtOBD));
        QVERIFY(!r.window.Ribbon()->IsToolBarVisible("AdvTbDiagnosticSettings"));
        QCOMPARE(r.Shown(), QString("PageStatus"));
    }

    void adapterAloneHidesWhatDoesNotApply() {
        Rig r({}, true);
        r.window.FormStart();
        // The true passed to Rig makes the window start in its standalone form, where only the OBD
        // tab of these remains.
        for (int tab : {rtDiagnostics, rtInstallation, rtInOut}) QVERIFY(!r.window.Ribbon()->IsTabVisible(tab));
        QVERIFY(r.window.Ribbon()->IsTabVisible(rtOBD));
        QVERIFY(!r.window.Ribbon()->IsToolBarVisible("AdvTbOBDAdaptation"));
        QVERIFY(!r.Act("ActMainLiveReadings")->isEnabled());
        // F10's page is on a hidden tab: nothing.
        r.window.ChangePage("PageMap", r.Act("ActCalibrationMap"), true);
        QCOMPARE(r.Shown(), QString("PageStatus"));
        QCOMPARE(r.window.Ribbon()->ApplicationMenu()->ItemSpacing(), 12);
        QVERIFY(r.window.Ribbon()->ApplicationMenu()->QuickStartItem(10)->isHidden());
    }

    void portMenuAndCaption() {
        Rig r;
        // Port 3 is set before FormStart so that the port list can mark its entry.
        r.config.ComPortNumber = 3;
        r.window.FormStart();
        r.window.DeviceListPorts({"COM1", "COM3"}, {"COM1 - /dev/ttyS0", "COM3 - /dev/pts/4"});
        QMenu* menu = r.window.Ribbon()->DropDownMenu("AdvGwBDevicePort");
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions()[1]->text(), QString("COM3 - /dev/pts/4"));
        // The second entry is checked because its name, COM3, matches ComPortNumber 3.
        QVERIFY(menu->actions()[1]->isChecked());
        menu->actions()[0]->trigger();
        // Triggering the first entry stores its number, 1, in the config and renames the port
        // action.
        QCOMPARE(r.config.ComPortNumber, 1u);
        QVERIFY(r.Act("ActDevicePort")->text().startsWith("Port: COM1"));
        r.window.DeviceListPorts({}, {});
        // An empty list leaves a single placeholder entry instead of an empty menu.
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions()[0]->text(), QString("No COM ports found"));
    }

    void waitPanelOverTheWindow() {
        Rig r;
        r.window.FormStart();
        r.window.show();
        TWaitStatusPanel* panel = r.window.WaitPanel();
        QVERIFY(panel->isHidden());
        TWaitStatusFlags flags;
        flags.DeviceCompatible = flags.InitCommunicationInProgress = true;
        r.window.ShowWaitStatusPanel(true, "", flags);
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->text(), QString("Reading settings..."));
        QCOMPARE(panel->Color(), kReadingPanelColor);
        // The panel is centred in the window: with the window at 1100 wide and a panel 300 wide, x
        // is (1100 - 300) / 2 = 400.
        QCOMPARE(panel->x(), (r.window.width() - panel->width()) / 2);
        QCOMPARE(panel->y(), (r.window.height() - panel->height()) / 2);
        if (qEnvironmentVariableIsSet("TESK_SCREENSHOT_DIR")) {
            QDir().mkpath(qEnvironmentVariable("TESK_SCREENSHOT_DIR"));
            r.window.grab().save(qEnvironmentVariable("TESK_SCREENSHOT_DIR") + "/main-window-wait.png");
        }
        // The size is kept so the next text can be checked not to shrink the panel.
        const QSize grown = panel->size();
        flags = {};
        flags.ResettingDeviceSettings = true;
        r.window.ShowWaitStatusPanel(true, "", flags);
        QCOMPARE(panel->Color(), kWaitPanelColor);
        QVERIFY(panel->width() >= grown.width());
        // A call with no flag set hides the panel.
        r.window.ShowWaitStatusPanel(true, "", {});
        QVERIFY(panel->isHidden());
    }

    // The box shows over the main window only when it is the program's active window, or while
    // no window of the program is active (another program has the focus) and it was the last one.
    void waitPanelFollowsTheProgramsLastActiveWindow() {
        Rig r;
        r.window.FormStart();
        r.window.show();
        QDialog tool(&r.window);
        tool.show();
        TWaitStatusFlags flags;
        flags.WritingSettingsToFile = true;
        struct Step {
            QWidget* active;
            bool shown;
        };
        // The steps trace the rule: main active shows the panel; no window active, with main
        // active last, still shows it; the dialog active hides it; nothing active after the dialog
        // keeps it hidden; main active again shows it.
        for (const Step& step : {Step{&r.window, true}, Step{nullptr, true}, Step{&tool, false}, Step{nullptr, false},
                                 Step{&r.window, true}}) {
            QApplication::setActiveWindow(step.active);
            r.window.ShowWaitStatusPanel(true, "", flags);
            QCOMPARE(r.window.WaitPanel()->isVisible(), step.shown);
        }
        // A window closed since it was last active no longer counts.
        QApplication::setActiveWindow(&tool);
        r.window.ShowWaitStatusPanel(true, "", flags);
        QApplication::setActiveWindow(nullptr);
        tool.hide();
        // The dialog was the last active window but is now hidden, so it no longer counts and the
        // panel shows over the main window.
        r.window.ShowWaitStatusPanel(true, "", flags);
        QVERIFY(r.window.WaitPanel()->isVisible());
    }

    void closingStoresThePlacement() {
        Rig r;
        r.config.PosCenter = true;
        r.window.FormStart();
        r.window.show();
        r.window.move(30, 20);
        // Storing the placement drops the centred flag and keeps the frame's top-left corner, so
        // the window reopens where it was left.
        r.window.StorePlacement();
        QVERIFY(!r.config.PosCenter);
        QCOMPARE(r.config.PosLeft, r.window.frameGeometry().left());
        QCOMPARE(r.config.PosTop, r.window.frameGeometry().top());
        // The wait lets the window be painted before the optional screenshot.
        QVERIFY(QTest::qWaitForWindowExposed(&r.window));
        QTest::qWait(50);
        if (qEnvironmentVariableIsSet("TESK_SCREENSHOT_DIR"))
            r.window.grab().save(qEnvironmentVariable("TESK_SCREENSHOT_DIR") + "/main-window.png");
    }

    void suspendGoesOffLineOnceAndOffersToReconnect() {
        bool offLine = false;
        int marked = 0;
        TMainWindowHooks hooks;
        hooks.OffLine = [&] { return offLine; };
        hooks.MarkDeviceOffline = [&] {
            ++marked;
            offLine = true;
        };
        Rig r(hooks);
        r.window.FormStart();
        QSignalSpy handled(&r.window, &TFormMainTeskKova::SuspendHandled);
        QSignalSpy reconnect(r.Act("ActDeviceConnect"), &QAction::triggered);
        // The queued Retry answer is what makes the window trigger ActDeviceConnect after the box.
        ui.answers = {mrRetry};
        r.window.PrepareForSleep(false); // waking up: nothing
        r.window.PrepareForSleep(true);
        QCOMPARE(marked, 1);
        // The signal comes after the box has been answered, so QTRY lets the event loop run until
        // it arrives.
        QTRY_COMPARE(handled.count(), 1);
        QCOMPARE(handled[0][0].toBool(), true);
        QTRY_COMPARE(reconnect.count(), 1);
        QCOMPARE(ui.boxes.size(), size_t(1));
        QCOMPARE(ui.boxes[0].text, std::string("Connection with device has been broken. Switching to OFF-LINE mode.\n\n"
                                               "Press Retry to reconnect."));
        // Already off-line: nothing at all.
        r.window.PrepareForSleep(true);
        QTest::qWait(20);
        QCOMPARE(marked, 1);
        QCOMPARE(ui.boxes.size(), size_t(1));
    }
};

TESK_QTEST_MAIN(MainWindowTest)
} // namespace MainWindow_qtest
#include "MainWindow_qtest.moc"
