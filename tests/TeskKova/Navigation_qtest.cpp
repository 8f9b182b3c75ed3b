// The program's navigation commands in the window, before anything connects: every page command
// brings its page to the front (or, where the window has no such page, changes nothing) and looks
// pressed while its page is shown, every
// dialog command opens its dialog or beeps, and the documents open through the desktop.
#include <QtTest>

#include <QDialog>
#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>

#include <filesystem>
#include <fstream>

#include "Application/core/ControllerNavigation.h"
#include "Application/core/MainWindowLayout.h"
#include "Application/core/ProgramLogic.h"
#include "Application/ui/QtController.h"
#include "Application/ui/QtViewDialog.h"
#include "FakeUserInterface.h"
#include "MainWindow.h"
#include "Program.h"
#include "QTestMain.h"
#include "Services/Common.h"
#include "TestFolder.h"
#include "WidgetShot.h"
#include "Widgets/Ribbon.h"

namespace Navigation_qtest {

using namespace tesk;

// Receives the desktop's "open" of local files instead of the desktop.
class FileUrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

class NavigationTest : public QObject {
    Q_OBJECT

    std::filesystem::path root;

    // Closes the modal dialog the command opened (noting its name and title) once it shows.
    static void CloseNextDialog(QStringList& seen, bool shoot = false) {
        QTimer::singleShot(0, [&seen, shoot] {
            // A dialog that does not come leaves `seen` short, which the test reports.
            (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000);
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!modal) return;
            seen << modal->objectName() + ": " + modal->windowTitle();
            auto* dialog = qobject_cast<TDlgView*>(modal);
            if (!dialog) return modal->reject(); // a real dialog of its own
            if (shoot && !SaveWidgetShot(*dialog, "ViewDialog_" + dialog->objectName())) seen << "blank picture";
            dialog->BtnClose()->click();
        });
    }

private slots:
    void initTestCase() {
        root = NewTestFolder("tesk-navigation-");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((root / "config").string()));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((root / "data").string()));
    }
    void cleanupTestCase() { std::filesystem::remove_all(root); }

    void pageCommandsBringTheirPagesOrChangeNothing() {
        TProgram program({});
        TFormMainTeskKova& window = program.Window();
        window.FormStart();
        int shown = 0;
        for (const TNavigationAction& entry : NavigationPageActions()) {
            const std::string before = program.Logic().ActivePage()->PageName();
            QAction* action = program.Actions().Action(entry.ActionName);
            QVERIFY2(action, entry.ActionName);
            action->trigger();
            const std::string now = program.Logic().ActivePage()->PageName();
            const int tab = PageTabIndex(entry.PageName);
            if (tab >= 0 && window.Ribbon()->IsTabVisible(tab) && action->isEnabled()) {
                QCOMPARE(now, std::string(entry.PageName));
                QCOMPARE(window.Ribbon()->CurrentTab(), tab);
                ++shown;
            } else {
                QCOMPARE(now, before);
            }
        }
        QVERIFY2(shown >= 11, "the tabs of the start, diagnostics and installation pages are always there");
        // The quick start runs the page command itself: its button lights.
        program.Actions().Action("ActQuickConfigBasic")->trigger();
        QCOMPARE(program.Logic().ActivePage()->PageName(), std::string("PageConfigBasic"));
        QVERIFY(program.Controller().Actions().Checked("ActConfigBasic"));
    }

    void theShownPagesCommandLooksPressedAndNoOtherOfItsGroup() {
        TProgram program({});
        TFormMainTeskKova& window = program.Window();
        window.FormStart();
        const TControllerActions& table = program.Controller().Actions();
        auto pressedInGroup = [&](const std::string& command) {
            QStringList pressed;
            for (const TActionState& a : table.All()) {
                if (a.GroupIndex != table.Get(command).GroupIndex) continue;
                QAction* action = program.Actions().Action(a.Name);
                if (action->isChecked()) pressed << QString::fromStdString(a.Name);
                for (QToolButton* button : window.Ribbon()->ButtonsFor(a.Name))
                    if (button->isChecked() != action->isChecked()) pressed << "button of " + action->objectName();
            }
            return pressed;
        };
        QCOMPARE(pressedInGroup("ActDeviceStatus"), QStringList{"ActDeviceStatus"});
        // The second press of the shown page's command keeps it pressed.
        for (const char* command : {"ActCalibrationModel", "ActCalibrationMap", "ActCalibrationMap", "ActConfigBasic",
                                    "ActDiagnosticWorkshop", "ActDeviceStatus"}) {
            program.Actions().Action(command)->trigger();
            QCOMPARE(pressedInGroup(command), QStringList{command});
            QVERIFY(!window.Ribbon()->ButtonsFor(command).empty());
        }
        // The application menu's entry shows the update page with its own button lit, not the status one.
        program.Actions().Action("ActMenuUpdateDevice")->trigger();
        QCOMPARE(program.Logic().ActivePage()->PageName(), std::string("PageDeviceUpdate"));
        QCOMPARE(pressedInGroup("ActUpdateDevice"), QStringList{"ActUpdateDevice"});
        program.Actions().Action("ActCalibrationMap")->trigger();
        window.resize(1600, 1000);
        QVERIFY(SaveWidgetShot(window, "RibbonMapPressed"));
    }

    void dialogCommandsOpenTheirDialogOrBeep() {
        TProgram program({});
        program.Window().FormStart();
        test::FakeUserInterface ui;
        Common().SetUserInterface(&ui);
        TController& controller = program.Controller();
        QStringList seen;

        CloseNextDialog(seen, true);
        program.Actions().Action("ActDiagnosticErrorSettings")->trigger();
        // The action settings dialog is a real one, named by its form.
        QCOMPARE(seen, QStringList{"DlgDiagnosticSettings: Diagnostic codes - action settings"});

        // Not connected and not off-line: no OBD to clear automatically (the command is hidden
        // from the ribbon; asked for all the same, it only beeps).
        controller.Execute("ActOBDAutoClear");
        QCOMPARE(ui.beeps.size(), size_t(1));
        QVERIFY(ui.boxes.empty());

        // Off-line the warning comes first, then the dialog.
        controller.MarkDeviceOffline(true, false);
        CloseNextDialog(seen);
        controller.Execute("ActOBDAutoClear");
        QCOMPARE(ui.boxes.size(), size_t(1));
        // The auto-clear dialog is a real one too.
        QCOMPARE(seen.last(), QString("DlgOBDAutoClear: Automatically clear OBD errors"));

        const std::pair<void (TController::*)(), const char*> operations[] = {
            {&TController::ShowBanksConfigDialog, "DlgBanksConfig: Banks Configuration"},
            {&TController::ShowPanelConfigDialog, "DlgPanelConfig: Driver's panel configuration"},
            {&TController::ShowMapCorrConfigDialog, "DlgMapCorrConfig: Corrections map configuration"},
            {&TController::ShowLiveReadingsDialog, "DlgReadings: Readings"},
        };
        for (const auto& [show, expected] : operations) {
            CloseNextDialog(seen);
            (controller.*show)();
            QCOMPARE(seen.last(), QString(expected));
        }
        for (size_t d = 0; d < kControllerDialogCount; ++d)
            QVERIFY(!controller.ControllerDialog(static_cast<TControllerDialog>(d)));
        QCOMPARE(ui.beeps.size(), size_t(1 + 1)); // the refusal and the warning box's own sound
        Common().SetUserInterface(nullptr);
    }

    void settingsButtonsCarryTheViewCommandsAndHideWithAutoWrite() {
        TProgram program({});
        program.Window().FormStart();
        for (bool autoSave : {false, true}) {
            program.Controller().Actions().SetChecked("ActSettingsAutoSave", autoSave);
            QStringList seen;
            bool readShown = true, standardShown = false;
            QTimer::singleShot(0, [&] {
                (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000);
                // The banks dialog is a real one: its buttons by name.
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (!dialog) return;
                auto button = [dialog](const char* name) { return dialog->findChild<QPushButton*>(name); };
                readShown = button("BtnRead")->isVisible() && button("BtnWrite")->isVisible();
                standardShown = button("BtnStandard")->isVisible();
                QCOMPARE(button("BtnStandard")->text(), program.Actions().Action("ActViewSettingsStandard")->text());
                button("BtnClose")->click();
            });
            program.Controller().ShowBanksConfigDialog();
            QCOMPARE(readShown, !autoSave);
            QVERIFY(standardShown);
        }
    }

    void documentsOpenThroughTheDesktop() {
        TProgram program({});
        const std::filesystem::path dir = root / "program";
        std::filesystem::create_directories(dir / "Docs");
        std::ofstream(dir / "Docs" / "_en_schema.pdf") << "%PDF";
        program.Controller().SetProgramDir(dir.string() + "/");
        FileUrlCatcher catcher;
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        test::FakeUserInterface ui;
        Common().SetUserInterface(&ui);
        program.Actions().Action("ActQuickInstallManual")->trigger();
        program.Actions().Action("ActInstallSchemas")->trigger();
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE(catcher.urls.size(), 2);
        QCOMPARE(catcher.urls[0].toLocalFile(), QString::fromStdString((dir / "Docs").string() + "/"));
        QCOMPARE(catcher.urls[1].toLocalFile(), QString::fromStdString((dir / "Docs" / "_en_schema.pdf").string()));
        QVERIFY(ui.boxes.empty());

        // No document at all: the warning names the English path and the system's reason.
        std::filesystem::remove(dir / "Docs" / "_en_schema.pdf");
        program.Actions().Action("ActInstallSchemas")->trigger();
        QCOMPARE(catcher.urls.size(), 2);
        QCOMPARE(ui.boxes.size(), size_t(1));
        QCOMPARE(QString::fromStdString(ui.boxes[0].text),
                 "Problem while opening: " + QString::fromStdString((dir / "Docs" / "_en_schema.pdf").string()) +
                     "\r\n\r\nNo such file or directory");
        Common().SetUserInterface(nullptr);
    }
};

TESK_QTEST_MAIN(NavigationTest)
} // namespace Navigation_qtest
#include "Navigation_qtest.moc"
