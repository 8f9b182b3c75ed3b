// The program's objects wired together, before the window is shown (nothing connects): pages
// registered with the logic under their names, navigation through the logic, the window's UI
// refresh of the readings and every page, the change notification acted on in the UI thread only,
// hidden commands that keep their keys, and the application menu that stays open when its button
// opens it.
#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QPointer>
#include <QVBoxLayout>

#include <filesystem>
#include <set>
#include <fstream>
#include <thread>

#include "Application/core/Config.h"
#include "Application/core/Controller.h"
#include "Application/core/MainWindowLayout.h"
#include "Application/core/ProgramLogic.h"
#include "Binding/BindingEngine.h"
#include "Bootloader/ModuleBootloader.h"
#include "Device/Manager.h"
#include "Link/PortTable.h"
#include "Application/ui/QtController.h"
#include "Application/ui/QtFormFactory.h"
#include "MainWindow.h"
#include "FakeUserInterface.h"
#include "Services/Common.h"
#include "Services/History.h"
#include "Model/UserWrite.h"
#include "OBD/ModuleOBD.h"
#include "Pages/PageRecorder.h"
#include "Program.h"
#include "Teskapp/DlgReadings.h"
#include "Teskapp/DriverPanel.h"
#include "Teskapp/ReadingsPanel.h"
#include "Teskapp/StatusPanel.h"
#include "QTestMain.h"
#include "Recorder/DataRecorder.h"
#include "Services/Translation.h"
#include "Tesk/TeskModule.h"
#include "Tesk/TeskUIState.h"
#include "ui/DlgConfigSelect.h"
#include "ui/FormTranslator.h"
#include "ui/QtBoundControl.h"
#include "TestFolder.h"
#include "WidgetShot.h"
#include "Widgets/ActionSet.h"
#include "Widgets/RWNotebook.h"
#include "Widgets/Ribbon.h"

namespace ProgramWiring_qtest {

using namespace tesk;

namespace {
QAction* MenuAction(QMenu* menu, const char* name) {
    for (QAction* action : menu->actions())
        if (action->objectName() == name) return action;
    return nullptr;
}
} // namespace

class ProgramWiringTest : public QObject {
    Q_OBJECT

    std::filesystem::path root;

private slots:
    void initTestCase() {
        root = NewTestFolder("tesk-wiring-");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((root / "config").string()));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((root / "data").string()));
    }
    void cleanupTestCase() { std::filesystem::remove_all(root); }

    void pagesRegisterWithTheLogicAndNavigationGoesThroughIt() {
        TProgram program({});
        TFormMainTeskKova& window = program.Window();
        QCOMPARE(program.Logic().PageCount(), static_cast<int>(PageNameIndexArray.size()));
        for (const TPageNameIndex& entry : PageNameIndexArray)
            QVERIFY2(window.Notebook()->IndexOfName(entry.PageName) >= 0, entry.PageName);
        window.FormStart();
        QCOMPARE(program.Logic().ActivePage()->PageName(), std::string("PageStatus"));
        QVERIFY(program.Controller().Actions().Checked("ActDeviceStatus"));

        window.ChangePage("PageMap", "ActCalibrationMap", true);
        QCOMPARE(program.Logic().ActivePage()->PageName(), std::string("PageMap"));
        QCOMPARE(window.ActivePage(), std::string("PageMap"));
        QCOMPARE(window.Ribbon()->CurrentTab(), static_cast<int>(rtInstallation));
        QCOMPARE(window.Notebook()->Page(window.Notebook()->PageIndex())->objectName(), QString("PageMap"));
        // A name the window has no page for changes nothing.
        window.ChangePage("PageMultMap", "ActCalibrationMap", true);
        QCOMPARE(window.ActivePage(), std::string("PageMap"));
    }

    // The window's UI refresh: shown, the readings come over from the device side (and nothing
    // else does); shown or not, every page then refreshes itself, the diagnostic codes page
    // refilling its grid from the UI state.
    void updateUICopiesTheReadingsAndRefreshesEveryPage() {
        TProgram program({});
        program.Config().OfflineMode = true;
        TFormMainTeskKova& window = program.Window();
        window.FormStart();
        TModuleTesk& tesk = program.Logic().Setup().Tesk();
        const auto setDevice = [&tesk](const char* name, int value) {
            TVariablesLockGuard lock(VariablesLock());
            tesk.DevState().Var(name).SetIntValue(value);
        };
        const auto ui = [&tesk](const char* name) { return UserRead([&] { return tesk.UIState().Var(name).DoubleValue(); }); };
        setDevice("RealRPM", 2150);
        setDevice("MinRpmForMap", 1700);
        const double rpmForMap = ui("MinRpmForMap");
        ProgramWrite(tesk.UIState().Var("EepromError_2_OccursCount"), [](TVariable& v) { v.SetIntValue(4); });
        auto* grid = window.findChild<QTableWidget*>("StGDiagnosticCodes");
        QVERIFY(grid != nullptr);
        const auto count = [grid] { return grid->item(0, 3) ? grid->item(0, 3)->text() : QString(); };
        QCOMPARE(count(), QString());

        window.UpdateUI(true);
        QCOMPARE(ui("RealRPM"), 2150.0);
        QCOMPARE(ui("MinRpmForMap"), rpmForMap);
        QCOMPARE(count(), QString("4"));

        setDevice("RealRPM", 2400);
        ProgramWrite(tesk.UIState().Var("EepromError_2_OccursCount"), [](TVariable& v) { v.SetIntValue(5); });
        window.UpdateUI(false);
        QCOMPARE(ui("RealRPM"), 2150.0);
        QCOMPARE(count(), QString("5"));
    }

    // The tick answers the port caption's question from the listing it refreshes every 2 s: a
    // port that went away shows as missing at the next listing, not by a scan on every tick.
    void thePortCaptionFollowsTheTwoSecondPortListing() {
        const std::filesystem::path sys = root / "ports" / "sys";
        std::filesystem::create_directories(sys / "class" / "tty" / "ttyUSB0");
        SetDefaultPortTable(std::make_shared<TPortTable>(
            nullptr, TPortTableOptions{sys.string(), (root / "ports" / "dev").string(), (root / "ports" / "udev").string()}));
        {
            TProgram program({});
            TController& controller = program.Controller();
            auto now = std::chrono::steady_clock::now();
            controller.SetClock([&now] { return now; });
            program.Config().ComPortNumber = 1;
            program.Config().OfflineMode = true; // no connection, no search dialog
            program.Window().FormStart();
            controller.MarkDeviceOffline(true, true);
            QAction* port = program.Actions().Action("ActDevicePort");
            controller.TimerMainFire(); // the program's start
            controller.TimerMainFire();
            QCOMPARE(port->text(), QString("Port: COM1"));

            std::filesystem::remove_all(sys / "class" / "tty" / "ttyUSB0");
            now += std::chrono::milliseconds(1900);
            controller.TimerMainFire();
            QCOMPARE(port->text(), QString("Port: COM1"));
            now += std::chrono::milliseconds(200);
            controller.TimerMainFire();
            QCOMPARE(port->text(), QString("Port: COM1 (?)"));
        }
        SetDefaultPortTable(nullptr);
    }

    // Started off-line on COM1, the start's tick run: the port's button.
    static QAction* StartOffLineOnCom1(TProgram& program) {
        program.Config().ComPortNumber = 1;
        program.Config().OfflineMode = true;
        program.Window().FormStart();
        program.Controller().MarkDeviceOffline(true, true);
        program.Controller().TimerMainFire();
        return program.Actions().Action("ActDevicePort");
    }

    // The guard that disables the port button through a firmware update keeps its caption.
    void thePortCaptionStaysThroughAFirmwareUpdate() {
        TProgram program({});
        TController& controller = program.Controller();
        QAction* port = StartOffLineOnCom1(program);
        const QString caption = port->text();
        QVERIFY(caption.startsWith("Port: COM1"));
        TModuleBootloader& bootloader = program.Logic().Modules().Bootloader();
        for (const bool updating : {true, false}) {
            bootloader.SetUpdateInProgress(updating);
            controller.TimerMainFire();
            QCOMPARE(port->isEnabled(), !updating);
            QCOMPARE(port->text(), caption);
        }
    }

    // The window's caption and the port's button are written by the tick; a language change
    // writes them itself, so no tick a busy machine holds back leaves them in the old language.
    void theCaptionAndThePortFollowALanguageChangeAtOnce() {
        TProgram program({});
        TController& controller = program.Controller();
        QAction* port = StartOffLineOnCom1(program);
        controller.TimerMainFire();
        for (const char* language : {"ActLanguageItalian", "ActLanguageGreek", "ActLanguageEnglish"}) {
            controller.Execute(language);
            QVERIFY2(port->text().startsWith(QString::fromStdString(Translate("Port:") + " COM1")), qPrintable(port->text()));
            const QString title = program.Window().windowTitle();
            QVERIFY2(title.endsWith(QString::fromStdString("  |  " + Translate("OBD Adapter") + ": ---")), qPrintable(title));
        }
    }

    // The UI tick updates every marked binding, those on the pages not shown as well (their
    // handlers read those controls), and leaves a history line for each before it.
    void theTickUpdatesTheBindingsOfPagesNotShownAndLogsThem() {
        TProgram program({});
        program.Config().OfflineMode = true;
        program.Window().FormStart();
        TController& controller = program.Controller();
        controller.MarkDeviceOffline(true, true);
        // The start's ticks draw every page once.
        for (int i = 0; i < 3; ++i) controller.TimerMainFire();
        TLogic& logic = program.Logic();
        const std::string shown = logic.ActivePage()->PageName();
        TVariable& cylinders = logic.Setup().Tesk().UIState().Var("ConfigCylindersCount");
        std::set<std::string> pages;
        logic.ForEachPage([&pages](IBasePage& page) { pages.insert(page.PageName()); });
        std::vector<TBinding*> hidden;
        for (TBinding* b : logic.Bindings().BindingsOf(cylinders))
            if (pages.contains(b->Category()) && b->Category() != shown) hidden.push_back(b);
        QVERIFY2(!hidden.empty(), "a page not shown shows the cylinders");
        auto* combo = program.Window().findChild<QComboBox*>("CmBConfCylindersCount");
        QVERIFY(combo && !combo->isVisible());

        const int32_t value = ProgramWrite(cylinders, [](TVariable& v) { return v.IntValue(); }) == 6 ? 4 : 6;
        ProgramWrite(cylinders, [value](TVariable& v) { v.SetIntValue(value); });
        ClearHistory();
        controller.TimerMainFire();
        QCOMPARE(combo->currentText(), QString::number(value));
        const std::vector<std::string> lines = HistoryLines();
        for (TBinding* b : hidden) {
            QVERIFY2(!b->RequiresUpdate(), b->ControlName().c_str());
            const std::string line = "ProcessBindingEvents(PageName): " + b->ControlName() + " <= ConfigCylindersCount";
            QVERIFY2(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.ends_with(line); }),
                     line.c_str());
        }
    }

    // The controller's settings choice shows the real dialog over the window with the options and
    // the prompt, and answers the button chosen.
    void theSettingsChoiceShowsTheDialogAndAnswersTheChoice() {
        TProgram program({});
        QString prompt;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<TDlgConfigSelect*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->parentWidget(), static_cast<QWidget*>(&program.Window()));
            prompt = dialog->LblSelectConfig()->text();
            dialog->OptionButton(1)->click();
        });
        QCOMPARE(program.Controller().ShowConfigSelectDialog({"lpg|&LPG", "cng|&CNG"}, "Which fuel?"), 1);
        QCOMPARE(prompt, QString("Which fuel?"));
    }

    // Embedding through the logic: the panel moves into the destination's layout (or keeps its
    // place in one without a layout), comes to the front, goes with the destination, keeps a
    // hidden state given on purpose, and showing a view's panel registers its form for
    // translation. The readings column holds the readings panel this way.
    void embeddedPanelsMoveThroughTheLogic() {
        TProgram program({});
        TLogic& logic = program.Logic();
        QVERIFY(program.Window().ReadingsPanel());
        QCOMPARE(program.Window().ReadingsPanel()->Panel()->parentWidget(), program.Window().ReadingsColumn());

        auto* form = new QWidget;
        auto* panel = new QLabel("panel", form);
        auto* kept = new QLabel("hidden", form);
        kept->hide();
        QPointer<QLabel> gone = panel;
        {
            QWidget laidOut, placed;
            auto* layout = new QVBoxLayout(&laidOut);
            auto* before = new QLabel("before", &placed);
            TQtControl toLayout(&laidOut), toPlaced(&placed), source(panel), hidden(kept);
            QVERIFY(!TFormTranslator::Instance().IsRegistered(form));
            logic.ChangeViewFormToShow(toLayout, source);
            QVERIFY(TFormTranslator::Instance().IsRegistered(form));
            QCOMPARE(panel->parentWidget(), &laidOut);
            QCOMPARE(layout->indexOf(panel), 0);
            QVERIFY(!panel->isHidden());
            panel->move(5, 7);
            logic.ChangeControlParent(toPlaced, source);
            QCOMPARE(panel->parentWidget(), &placed);
            QCOMPARE(panel->pos(), QPoint(5, 7));
            before->raise();
            logic.ChangeControlParent(toPlaced, source);
            QCOMPARE(placed.children().last(), static_cast<QObject*>(panel));
            logic.ChangeControlParent(toPlaced, hidden);
            QVERIFY(kept->isHidden());
        }
        QVERIFY2(gone.isNull(), "the panel went with its destination");
        TFormTranslator::Instance().UnTranslate(form);
        delete form;
    }

    // Every page (made with the program) and every dialog the program opens by name, once, in
    // both editions of the program: each read-write binding hooks its control's event (a checked
    // build refuses one whose control lacks it, so building fails) and no binding fails its first
    // update.
    void everyPageAndDialogHooksItsBindings() {
        for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"-ADAPTERONLY"}}) {
            TProgram program(args);
            TLogic& logic = program.Logic();
            QCOMPARE(logic.PageCount(), static_cast<int>(PageNameIndexArray.size()));
            for (const char* form : {"TDlgReadings", "TDlgDiagnosticSettings", "TDlgOBDAutoClear", "TDlgBanksConfig",
                                     "TDlgMapCorrConfig", "TDlgAutoSetup", "TDlgPanelConfig"}) {
                IForm* dialog = nullptr;
                logic.CreateForm(form, dialog);
                QVERIFY2(dialog, form);
                logic.Bindings().ForceBindingEvents("");
                logic.CloseForm(dialog);
            }
            logic.Bindings().ForceBindingEvents("");
            QCOMPARE(logic.Bindings().BindingErrorsCount(), 0);
            QCOMPARE(logic.Bindings().BindingExceptionsCount(), 0);
        }
    }

    // The debug button shows the binding errors counted and switches raising them on and off.
    void theBindingErrorsButtonTogglesRaising() {
        TProgram program({});
        TFormMainTeskKova& window = program.Window();
        auto* button = window.findChild<QPushButton*>("BtnDebugBindingErrors");
        QVERIFY(button);
        window.ProcessCyclicValues();
        QVERIFY(button->isHidden());
        // A control without a name cannot be updated: one error.
        QLabel unnamed;
        TVariable& variable = program.Logic().Setup().Tesk().UIState().Var("ConfigCylindersCount");
        program.Logic().Bindings().Bind(variable, *TQtBoundControl::For(&unnamed), "Caption", {boReadOnly, boFormatted});
        program.Logic().Bindings().MarkBindingsForUpdate(variable);
        window.ProcessCyclicValues();
        QVERIFY(!button->isHidden());
        QCOMPARE(button->text(), QString("EBindingError : 1 (+0)  Raise : 0"));
        button->click();
        QVERIFY(program.Logic().Bindings().RaiseBindingErrors());
        QCOMPARE(button->text(), QString("EBindingError : 1 (+0)  Raise : 1"));
        button->click();
        QVERIFY(!program.Logic().Bindings().RaiseBindingErrors());
        QCOMPARE(button->text(), QString("EBindingError : 1 (+0)  Raise : 0"));
        // The tick passes over an unchanged count, and shows the next error at once.
        window.ProcessCyclicValues();
        QCOMPARE(button->text(), QString("EBindingError : 1 (+0)  Raise : 0"));
        QLabel another;
        program.Logic().Bindings().Bind(variable, *TQtBoundControl::For(&another), "Caption", {boReadOnly, boFormatted});
        program.Logic().Bindings().MarkBindingsForUpdate(variable);
        window.ProcessCyclicValues();
        const int errors = program.Logic().Bindings().BindingErrorsCount();
        QVERIFY(errors > 1);
        QCOMPARE(button->text(), QString("EBindingError : %1 (+0)  Raise : 0").arg(errors));
    }

    void aChangeNotifiedFromAWorkerIsHandledOnTheUIThread() {
        TProgram program({});
        program.Window().FormStart();
        TController& controller = program.Controller();
        // No connection attempt under way: a change while connecting is no edit.
        controller.TimerThreadStop("test");
        QTRY_VERIFY(!program.Manager().InitCommunicationInProgress());
        controller.Actions().SetChecked("ActSettingsWrite", false);
        {
            TVariablesLockGuard lock(VariablesLock());
            program.Logic().UIState()->SetModified(true);
        }
        std::thread worker([&] { program.Window().UIStateChange(TUIStateChange{}); });
        worker.join();
        QVERIFY2(!controller.Actions().Checked("ActSettingsWrite"), "the worker itself touched the actions");
        QTRY_VERIFY(controller.Actions().Checked("ActSettingsWrite"));
        QVERIFY(program.Actions().Action("ActSettingsWrite")->isChecked() ||
                !program.Actions().Action("ActSettingsWrite")->isCheckable());
    }

    // The auto-setup dialog is a view of its own that does not take the change: the Write mark
    // keeps following the unwritten edits while it is open.
    void theWriteMarkFollowsEditsWhileTheAutoSetupDialogIsOpen() {
        TProgram program({});
        program.Window().FormStart();
        TController& controller = program.Controller();
        controller.TimerThreadStop("test");
        QTRY_VERIFY(!program.Manager().InitCommunicationInProgress());
        TLogic& logic = program.Logic();
        logic.CreateForm("TDlgAutoSetup", logic.DlgAutoSetup);
        QVERIFY(logic.DlgAutoSetup != nullptr);
        QVERIFY(logic.ActiveView() != nullptr);
        controller.Actions().SetChecked("ActSettingsWrite", false);
        {
            TVariablesLockGuard lock(VariablesLock());
            logic.UIState()->SetModified(true);
        }
        program.Window().UIStateChange(TUIStateChange{});
        QTRY_VERIFY(controller.Actions().Checked("ActSettingsWrite"));
        logic.CloseForm(logic.DlgAutoSetup);
    }

    // Work found running on the device comes first: its page opens without the question about
    // unwritten edits, which it drops.
    void resumedWorkOpensItsPageWithoutTheUnsavedChangesQuestion() {
        test::FakeUserInterface ui;
        {
            TProgram program({});
            program.Window().FormStart();
            Common().SetUserInterface(&ui);
            program.Logic().SetAutoSaveChanges(false);
            {
                TVariablesLockGuard lock(VariablesLock());
                program.Logic().UIState()->SetModified(true);
            }
            TUIActiveFlags flags{};
            flags[uiInjsTest] = true;
            program.Window().UpdateGUIToHardware(flags, false);
            QVERIFY(ui.boxes.empty());
            QCOMPARE(program.Logic().ActivePage()->PageName(), std::string("PageDiagnosticInjsTest"));
            QVERIFY(!program.Logic().UIState()->Modified());
        }
        Common().SetUserInterface(nullptr);
    }

    // The readings dialog asks the controller before it closes: unwritten edits keep it open
    // until the question is answered.
    void theReadingsDialogAsksBeforeClosing() {
        TProgram program({});
        program.Window().FormStart();
        test::FakeUserInterface ui;
        Common().SetUserInterface(&ui);
        program.Logic().SetAutoSaveChanges(false);
        auto setModified = [&program](bool value) {
            TVariablesLockGuard lock(VariablesLock());
            program.Logic().UIState()->SetModified(value);
        };
        bool keptOpen = false;
        QTimer::singleShot(0, [&] {
            if (!QTest::qWaitFor([] { return LiveReadingsDialog() != nullptr; }, 5000)) return;
            TDlgReadings* dialog = LiveReadingsDialog();
            setModified(true);
            QTest::keyClick(dialog, Qt::Key_Escape);
            keptOpen = LiveReadingsDialog() == dialog && dialog->isVisible() && ui.boxes.size() == 1;
            setModified(false);
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        program.Window().Action("ActMainLiveReadings")->trigger();
        QVERIFY(keptOpen);
        QCOMPARE(LiveReadingsDialog(), nullptr);
        Common().SetUserInterface(nullptr);
    }

    void thePanelConfigurationOpensFromItsOperationName() {
        TProgram program({});
        program.Window().FormStart();
        QAction* open = program.Actions().Action("ShowPanelConfigDialog");
        QVERIFY(open);
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->objectName(), QString("DlgPanelConfig"));
            QVERIFY(program.Logic().ActiveView() != nullptr);
            shown = true;
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        open->trigger();
        QVERIFY(shown);
        QCOMPARE(program.Logic().ActiveView(), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The driver's panel configuration asks the controller before it closes, as every dialog
    // that holds settings does: by its Close button as by Escape.
    void thePanelConfigurationAsksBeforeClosing() {
        TProgram program({});
        program.Window().FormStart();
        test::FakeUserInterface ui;
        Common().SetUserInterface(&ui);
        program.Logic().SetAutoSaveChanges(false);
        auto setModified = [&program](bool value) {
            TVariablesLockGuard lock(VariablesLock());
            program.Logic().UIState()->SetModified(value);
        };
        QStringList keptOpen;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog->objectName() != "DlgPanelConfig") return;
            setModified(true);
            QTest::keyClick(dialog, Qt::Key_Escape);
            if (dialog->isVisible() && ui.boxes.size() == 1) keptOpen << "Escape";
            dialog->findChild<QPushButton*>("BtnClose")->click();
            if (dialog->isVisible() && ui.boxes.size() == 2) keptOpen << "Close";
            setModified(false);
            dialog->findChild<QPushButton*>("BtnClose")->click();
        });
        program.Actions().Action("ShowPanelConfigDialog")->trigger();
        QCOMPARE(keptOpen, QStringList({"Escape", "Close"}));
        QCOMPARE(program.Logic().ActiveView(), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Common().SetUserInterface(nullptr);
    }

    // The ribbon's OBD controls show and write the OBD module's variables; a refused auto-connect
    // choice returns the list to the stored value.
    void theRibbonOBDControlsAreBoundToTheOBDModule() {
        TProgram program({});
        program.Window().FormStart();
        program.Controller().TimerThreadStop("test");
        TRibbon& ribbon = *program.Window().Ribbon();
        auto* obd = dynamic_cast<TModuleOBD*>(program.Logic().Setup().OBD());
        QVERIFY(obd);
        TUIStateOBD& ui = obd->UIState();
        const auto value = [&](const char* name) {
            TVariablesLockGuard lock(VariablesLock());
            return ui.FindVariable(name)->IntValue();
        };
        const auto set = [&](const char* name, int v) {
            TVariablesLockGuard lock(VariablesLock());
            ui.FindVariable(name)->SetIntValue(v);
        };
        const auto tick = [&] { program.Logic().Bindings().ProcessBindingEvents(""); };

        auto* status = qobject_cast<QLineEdit*>(ribbon.Control("EdtOBDStatus"));
        QVERIFY(status);
        QCOMPARE(status->text(), QString("Unknown state")); // no adapter answered yet

        auto* protocol = qobject_cast<QComboBox*>(ribbon.Control("CmBOBDProtocol"));
        protocol->setCurrentIndex(3);
        emit protocol->activated(3);
        QCOMPARE(value("OBDProtocol_EE"), 4); // one-based
        set("OBDProtocol_EE", 1);
        tick();
        QCOMPARE(protocol->currentIndex(), 0);
        QVERIFY(protocol->isEnabled());
        QVERIFY(!program.Controller().Actions().Enabled("ActOBDDisconnect"));

        auto* adapt = qobject_cast<QCheckBox*>(ribbon.Control("AdvChBOBDAdaptEnable"));
        QVERIFY(adapt);
        auto* adaptation = dynamic_cast<TBoolVariable*>(ui.FindVariable("OBDConfig_1_EE_isAdaptationEnabled"));
        const auto adaptationOn = [&] {
            TVariablesLockGuard lock(VariablesLock());
            return adaptation->Enabled();
        };
        // Adaptation switched on by the device: the box follows the controller's enabling, and
        // after it the user's first click switches adaptation off.
        ProgramWrite(*adaptation, [](TVariable& v) { static_cast<TBoolVariable&>(v).SetEnabled(true); });
        tick();
        QVERIFY(adapt->isChecked());
        program.Controller().Actions().SetEnabled("ActOBDAdaptEnable", false);
        QVERIFY(!adapt->isEnabled());
        program.Controller().Actions().SetEnabled("ActOBDAdaptEnable", true);
        QVERIFY(adapt->isEnabled());
        QVERIFY(adapt->isChecked());
        adapt->click();
        QVERIFY(!adaptationOn());
        QVERIFY(!adapt->isChecked());
        tick();

        adapt->click();
        QVERIFY(adapt->isChecked());
        QVERIFY(adaptationOn());
        tick();
        // Adaptation on: auto-connect cannot be chosen, and its hint says why.
        auto* autoConnect = qobject_cast<QComboBox*>(ribbon.Control("CmBOBDAutoConnect"));
        QVERIFY(!autoConnect->isEnabled());
        QCOMPARE(autoConnect->toolTip(), QString("Ezu Adaptation - option enabled"));
        QCOMPARE(ribbon.Control("PnlOBDAutoConnect")->toolTip(), autoConnect->toolTip());
        UserSetEnabled(*adaptation, false);
        tick();
        QVERIFY(!adapt->isChecked());
        QVERIFY(autoConnect->isEnabled());
        QCOMPARE(autoConnect->toolTip(), QString("Automatically connect to OBD after engine start"));

        autoConnect->setCurrentIndex(1);
        emit autoConnect->activated(1);
        QCOMPARE(value("OBDAutoConnectType"), 1);
        // "on GAS" needs firmware no device has confirmed: the warning, then the stored choice again.
        QString warning;
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                warning = box->text();
                box->close();
            }
        });
        autoConnect->setCurrentIndex(2);
        emit autoConnect->activated(2);
        QVERIFY2(warning.startsWith("Auto-Connect - on GAS"), qPrintable(warning));
        QVERIFY(warning.contains("This option is available from version:"));
        QCOMPARE(value("OBDAutoConnectType"), 1);
        QCOMPARE(autoConnect->currentIndex(), 1);

        // Texts the bindings made follow a language change at once.
        program.Controller().Execute("ActLanguageItalian");
        QCOMPARE(status->text(), QString("Stato sconosciuto"));
        program.Controller().Execute("ActLanguageEnglish");
        QCOMPARE(status->text(), QString("Unknown state"));

    }

    // The texts a hidden page's bindings make, such as the injector banks' captions on the
    // corrections map tabs and the OBD adaptation tables, follow a language change too.
    void bankCaptionsOfHiddenPagesFollowTheLanguage() {
        TProgram program({});
        program.Window().FormStart();
        // As after a settings read: every binding shows its variable.
        program.Logic().Bindings().ForceBindingEvents("");
        auto* tabs = program.Window().findChild<QTabWidget*>("PgCMapCorrs");
        auto* obdBank = program.Window().findChild<QLabel*>("LblOBDCorrsBank1");
        QVERIFY(tabs && obdBank);
        QVERIFY2(tabs->tabText(0).startsWith("BANK 1 ("), qPrintable(tabs->tabText(0)));
        program.Controller().Execute("ActLanguageItalian");
        QVERIFY2(tabs->tabText(0).startsWith("BANCO 1 ("), qPrintable(tabs->tabText(0)));
        QVERIFY2(obdBank->text().startsWith("BANCO 1 ("), qPrintable(obdBank->text()));
        program.Controller().Execute("ActLanguageEnglish");
        QVERIFY2(tabs->tabText(0).startsWith("BANK 1 ("), qPrintable(tabs->tabText(0)));
    }

    // Play and Pause replay nothing yet: hidden from start, and a language change (which mirrors
    // every command again) must not bring them back.
    void recorderPlayAndPauseStayHiddenAcrossLanguageChanges() {
        TProgram program({});
        TFormMainTeskKova& window = program.Window();
        window.FormStart();
        window.resize(1600, 1000);
        window.Ribbon()->SetCurrentTab(rtRecorder);
        auto shownButtons = [&] {
            QStringList shown;
            for (const char* command : {"ActRecordPlay", "ActRecordPause", "ActRecordSave"})
                for (QToolButton* button : window.Ribbon()->ButtonsFor(command))
                    if (!button->isHidden()) shown << command;
            return shown;
        };
        QCOMPARE(shownButtons(), QStringList{"ActRecordSave"});
        for (const char* language : {"ActLanguageItalian", "ActLanguageEnglish"}) {
            program.Controller().Execute(language);
            QCOMPARE(shownButtons(), QStringList{"ActRecordSave"});
            QVERIFY(!IsActionShown(program.Actions().Action("ActRecordPlay")));
        }
        QVERIFY(SaveWidgetShot(window, "RecorderTabAfterLanguageChange"));
    }

    // Off-line the switch picture beside the readings shows the RGB backlight, lit or not.
    void theSwitchBacklightShowsOffLine() {
        TProgram program({});
        program.Window().FormStart();
        auto* status = program.Window().findChild<TCtlStatusPanel*>("CtlStatusPanel");
        QVERIFY(status);
        auto backlight = [status] { return status->DriverPanel().Shape("QvwRgbShpLedSwitchColor")->State.Shown; };
        QVERIFY(!backlight());
        // No serial port here, so the Off-line command itself is disabled: its handler goes off-line.
        program.Controller().MarkDeviceOffline(true, true);
        QVERIFY(program.Manager().OffLineMode());
        QTRY_VERIFY(backlight());
        program.Controller().MarkDeviceOffline(false, true);
        QVERIFY(!program.Manager().OffLineMode());
        QTRY_VERIFY(!backlight());
    }

    // The application menu opened from its button stays open, painted over the window, and an
    // item's click runs its command.
    void theApplicationMenuOpensAndTakesAClick() {
        TProgram program({});
        TFormMainTeskKova& window = program.Window();
        window.FormStart();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TRibbonApplicationMenu* menu = window.Ribbon()->ApplicationMenu();
        window.Ribbon()->MenuButton()->click();
        QVERIFY(menu->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        const bool autoSave = program.Controller().Actions().Checked("ActSettingsAutoSave");
        QToolButton* item = nullptr;
        for (QToolButton* b : menu->findChildren<QToolButton*>())
            if (b->defaultAction() == window.Action("ActMainSettingsAutoSave")) item = b;
        QVERIFY(item && item->isVisible());
        QTest::mouseClick(item, Qt::LeftButton);
        QCOMPARE(program.Controller().Actions().Checked("ActSettingsAutoSave"), !autoSave);
        QTRY_VERIFY(!menu->isVisible());
    }

    // The application menu's switches are the window's own commands: a language change reaches
    // them at once, whether the menu was ever opened or not.
    void theMenuSwitchesFollowALanguageChangeAtOnce() {
        TProgram program({});
        TFormMainTeskKova& window = program.Window();
        window.FormStart();
        TRibbonApplicationMenu* menu = window.Ribbon()->ApplicationMenu();
        auto untranslated = [&] {
            QStringList wrong;
            for (const TMenuSwitch& sw : MenuSwitches) {
                QAction* action = window.Action(sw.WindowAction);
                const QString expected = QString::fromStdString(Translate(FindActionSpec(sw.WindowAction)->Caption));
                if (action->text() != expected) wrong << action->text();
                for (QToolButton* item : menu->findChildren<QToolButton*>())
                    if (item->defaultAction() == action && item->text() != expected) wrong << "item " + item->text();
            }
            return wrong;
        };
        for (const char* language : {"ActLanguageItalian", "ActLanguageGreek", "ActLanguageEnglish"}) {
            program.Controller().Execute(language);
            QCOMPARE(untranslated(), QStringList());
            menu->Popup(window.mapToGlobal(QPoint(0, 0)));
            QCOMPARE(untranslated(), QStringList());
            if (std::string(language) == "ActLanguageItalian") {
                QCOMPARE(window.Action("ActMainSettingsAutoSave")->text(),
                         QString::fromStdString(Translate("Auto-Save")));
                QVERIFY(window.Action("ActMainSettingsAutoSave")->text() != "Auto-Save");
                QVERIFY(SaveWidgetShot(*menu, "ApplicationMenuItalian"));
            }
            menu->close();
        }
    }

    void aHiddenCommandKeepsItsShortcut() {
        TProgram program({});
        program.Controller().Actions().SetVisible("ActRecordPlay", false);
        QAction* play = program.Actions().Action("ActRecordPlay");
        QVERIFY(!IsActionShown(play));
        QVERIFY2(play->isVisible(), "an invisible QAction would lose its shortcut");
    }

    // The status line's connection menu shows "Connect [Ctrl+R]" without the key a second time;
    // a command whose caption does not name its key still shows it.
    void theConnectionMenuNamesEachKeyOnce() {
        TProgram program({});
        program.Window().FormStart();
        auto* menu = program.Window().findChild<QMenu*>("PopMnConnection");
        QVERIFY(menu);
        // A popup menu that no menu bar opened adds an item's key only when the action lets it.
        QVERIFY(!MenuAction(menu, "ActDeviceConnect")->isShortcutVisibleInContextMenu());
        QVERIFY(MenuAction(menu, "ActDeviceOffLine")->isShortcutVisibleInContextMenu());
        menu->popup(QPoint(0, 0));
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(SaveWidgetShot(*menu, "ConnectionMenu"));
        menu->close();
    }

    // The language list holds only the languages that have their texts, in the ribbon's
    // drop-down as in the application menu.
    void onlyLanguagesWithTheirTextsAreListed() {
        TProgram program({});
        program.Window().FormStart();
        QMenu* dropDown = program.Window().Ribbon()->DropDownMenu("AdvGwBLanguageSelect");
        QMenu* menu = nullptr;
        for (QMenu* m : program.Window().Ribbon()->ApplicationMenu()->findChildren<QMenu*>())
            if (m->title() == "Select language") menu = m;
        QVERIFY(dropDown && menu);
        for (QMenu* list : {dropDown, menu}) {
            emit list->aboutToShow();
            QStringList names;
            for (QAction* a : list->actions())
                if (!a->isSeparator()) names << (a->objectName().isEmpty() ? "item" : a->objectName());
            if (list == dropDown)
                QCOMPARE(names, QStringList({"ActLanguageEnglish", "ActLanguageItalian", "ActLanguageGreek"}));
            else
                QCOMPARE(names.size(), 3);
        }
    }

    // The whole "Language" button opens its menu, which marks the current language, Greek too.
    void theLanguageButtonOpensItsMenuThatMarksTheCurrentLanguage() {
        TProgram program({});
        TFormMainTeskKova& window = program.Window();
        window.FormStart();
        window.show();
        QMenu* dropDown = window.Ribbon()->DropDownMenu("AdvGwBLanguageSelect");
        QVERIFY(dropDown);
        auto* button = qobject_cast<QToolButton*>(dropDown->parentWidget());
        QVERIFY(button);
        for (const char* language : {"ActLanguageGreek", "ActLanguageItalian", "ActLanguageEnglish"}) {
            program.Controller().Execute(language);
            emit dropDown->aboutToShow();
            QStringList checked;
            for (QAction* a : dropDown->actions())
                if (a->isChecked()) checked << a->objectName();
            QCOMPARE(checked, QStringList({language}));
        }
        // A press anywhere on the button opens the list (a menu's show runs its own loop).
        bool opened = false;
        QObject::connect(dropDown, &QMenu::aboutToShow, dropDown, [&] {
            opened = true;
            QTimer::singleShot(0, dropDown, &QMenu::close);
        });
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
        QTRY_VERIFY(opened);
        QTRY_VERIFY(!dropDown->isVisible());
    }

    // The recorder page is in the window, on the program's recorder with the
    // modules' channels; the ribbon's view toggles reach it, and after a load the window has
    // its rows follow the file's chart order at once, with no tick needed.
    void theRecorderPageIsHostedAndFollowsALoad() {
        TProgram program({});
        TFormMainTeskKova& window = program.Window();
        auto* page = window.findChild<TPageRecorder*>("PageRecorder");
        QVERIFY(page);
        QCOMPARE(program.Logic().PageCount(), static_cast<int>(PageNameIndexArray.size()));
        TCtlRecorderView& view = page->View();
        TDataRecorder& recorder = view.Recorder();
        QCOMPARE(&recorder, &DataRecorder());
        QVERIFY(recorder.AllVariables().Contains("RealRPM"));
        QCOMPARE(view.CtlPanel().Model().Rows()[0].Name(), std::string("RealAvgTb"));

        QVERIFY(!view.ScalePanelVisible());
        program.Actions().Action("ActRecorderViewScalePanel")->trigger();
        QVERIFY(view.ScalePanelVisible());
        QVERIFY(program.Controller().Actions().Checked("ActRecorderViewScalePanel"));

        const std::string path = (root / "order.rec").string();
        {
            std::ofstream file(path, std::ios::binary);
            file << "RECDATA\r\nDecimalSeparator;\".\"\r\n"
                 << "Date/Time|x;RecordingTime;RealSystemState||0|5|*;RealTgas|C|-30|120|*;RealRPM|rpm|0|10000|1\r\n"
                 << "RECBLOCK\r\n2024-03-01 10:00:00.000;0.000;5;40;850\r\n";
        }
        TOrderArray order{};
        QVERIFY(recorder.ReadBuffer(path, order));
        QCOMPARE(order[0], std::string("RealRPM"));
        auto description = [&program](const char* name) {
            const TVariable* v = program.Logic().UIState()->FindVariable(name);
            return v ? QString::fromStdString(RecorderRowDescription(Translate(v->VarDesc()), Translate(v->VarUnit())))
                     : QString();
        };
        // The load rebuilt the rows in the file's channel order; the file's slot comes after it.
        QCOMPARE(view.CtlPanel().Widgets()[0].BDesc->text(), description("RealTgas"));
        recorder.SetVariablesOrder(order);
        window.UpdateFormAfterRecorderBufferLoad();
        QCOMPARE(view.CtlPanel().Widgets()[0].BDesc->text(), description("RealRPM"));
    }
};

TESK_QTEST_MAIN(ProgramWiringTest)
} // namespace ProgramWiring_qtest
#include "ProgramWiring_qtest.moc"
