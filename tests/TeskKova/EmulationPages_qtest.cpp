// The program's lambda emulation pages and In/Out page come from the page registry: with the
// In/Out tab shown, navigation brings each of them to the front, the emulation pages with their
// editor's controls; the controller's input selection shows the In/Out page with the
// emulator's input selector focused.
#include <QtTest>

#include <QComboBox>
#include <QStackedWidget>

#include <filesystem>

#include "Application/core/Controller.h"
#include "Application/core/ProgramLogic.h"
#include "MainWindow.h"
#include "Program.h"
#include "QTestMain.h"
#include "TestFolder.h"
#include "Widgets/Ribbon.h"

namespace EmulationPages_qtest {

using namespace tesk;

// The program started with the In/Out tab offered, as a controller with the extension has it.
TFormMainTeskKova& StartWithInOut(TProgram& program)
{
    TFormMainTeskKova& window = program.Window();
    window.FormStart();
    TUIActiveFlags flags{};
    flags[uiTabInOut] = true;
    window.UpdateGUIToHardware(flags, true);
    // The start has set the commands for no hardware; these are the extension's.
    program.Controller().ShowOrHideActionsGUIToHardware(flags);
    return window;
}

class EmulationPagesTest : public QObject {
    Q_OBJECT
    std::filesystem::path root;

private slots:
    void initTestCase() {
        root = NewTestFolder("tesk-emulation-pages-");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((root / "config").string()));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((root / "data").string()));
    }
    void cleanupTestCase() { std::filesystem::remove_all(root); }

    void navigationShowsTheInOutAndBothEmulationPages() {
        TProgram program({});
        TFormMainTeskKova& window = StartWithInOut(program);
        for (const char* page : {"PageInOut", "PageInOutEmulation1", "PageInOutEmulation2"}) {
            window.ChangePage(page, static_cast<QAction*>(nullptr), true);
            QCOMPARE(program.Logic().ActivePage()->PageName(), std::string(page));
        }
        QVERIFY(window.findChild<QComboBox*>("CmBAIOOut12VType") != nullptr);
        QCOMPARE(window.findChildren<QStackedWidget*>("NtBkEmulation").size(), 2);
    }

    void selectingAnInputShowsTheInOutPageWithItsSelectorFocused() {
        TProgram program({});
        TFormMainTeskKova& window = StartWithInOut(program);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TController& controller = program.Controller();
        for (int input : {2, 1}) {
            window.ChangePage("PageInOutEmulation1", static_cast<QAction*>(nullptr), true);
            QVERIFY(controller.HasInOutInputSelector(input));
            controller.SelectInOutInput(input);
            QCOMPARE(program.Logic().ActivePage()->PageName(), std::string("PageInOut"));
            auto* selector = window.findChild<QComboBox*>(QString("CmBAIOInputType%1").arg(input));
            QVERIFY(selector != nullptr);
            QCOMPARE(window.focusWidget(), static_cast<QWidget*>(selector));
        }
        // Input 3 has no emulator: nothing happens.
        window.ChangePage("PageInOutEmulation2", static_cast<QAction*>(nullptr), true);
        controller.SelectInOutInput(3);
        QCOMPARE(program.Logic().ActivePage()->PageName(), std::string("PageInOutEmulation2"));
    }
};

TESK_QTEST_MAIN(EmulationPagesTest)
} // namespace EmulationPages_qtest
#include "EmulationPages_qtest.moc"
