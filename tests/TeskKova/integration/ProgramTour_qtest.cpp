// The whole program as a person meets it: a real window at the size the program gives itself on
// the screen it has, against the simulated controller paced at the line's speed, the edition
// attached, run from the build folder as run.sh runs it. In Italian every page, every ribbon
// command, the controller's dialogs, the application menu and the readings column's buttons are
// walked; an auto-setup is cancelled, an injector test runs on part of the injectors and a firmware
// update is cancelled. Each page and dialog is saved as a picture; the walk fails on a dialog
// painted mostly one dark colour, on any text shown in English that the Italian catalogue
// translates and on a text cut short. Then every page and the controller's dialogs are walked in
// English, Italian and Greek for cut text alone. CTest runs the tour on a 1280 x 800 screen and the
// second walk on that one and on a 1920 x 1080 one. A watcher answers or closes whatever a step opens, so
// the walk never waits on a person.
#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string_view>
#include <tuple>
#include <utility>

#include "Application/core/Controller.h"
#include "Application/core/ControllerNavigation.h"
#include "Application/core/MainWindowLayout.h"
#include "BootRig.h"
#include "Bootloader/ModuleBootloader.h"
#include "Application/core/ProgramLogic.h"
#include "Device/Manager.h"
#include "MainWindow.h"
#include "Pages/PageDeviceUpdate.h"
#include "Program.h"
#include "ProgramWalk.h"
#include "QTestMain.h"
#include "Recorder/DataRecorder.h"
#include "Services/Resources.h"
#include "Services/Translation.h"
#include "Services/UserInterface.h"
#include "Simulator/SimBootloader.h"
#include "Simulator/SimPty.h"
#include "Simulator/SimTesk.h"
#include "Tesk/TeskCommands.h"
#include "Simulator/Simulator.h"
#include "SimulatedProgram.h"
#include "TestFolder.h"
#include "TestPaths.h"
#include "WidgetShot.h"
#include "Widgets/Ribbon.h"

namespace ProgramTour_qtest {

using namespace tesk;

namespace {

QString Tr(const char* text) { return QString::fromStdString(_(text)); }

// Clicks once the watcher's tick is over: what the click opens runs its own event loop.
void ClickLater(QAbstractButton* button) { QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection); }

// A button of a message box by its caption's result (mrYes, mrNo, mrOk...).
QAbstractButton* BoxButton(QMessageBox* box, int result) {
    const QString caption = QString::fromStdString(DialogButtonCaption(result));
    for (QAbstractButton* b : box->buttons())
        if (b->text() == caption) return b;
    return nullptr;
}

// Looks at whatever modal window or popup a step opened: saves its picture under the step's
// name, notes a dialog painted mostly one dark colour and the English it shows, then lets the
// step's answer handle it or closes it.
class TTourWatcher : public QObject {
public:
    QString Step;
    QStringList Seen;
    QStringList Dark;
    // Handles what is open; false leaves it to be closed.
    std::function<bool(QWidget*)> Answer;

    explicit TTourWatcher(TEnglishFinder& finder, TCutTextFinder& cut) : FFinder(finder), FCut(cut) {
        FTimer.setInterval(100);
        connect(&FTimer, &QTimer::timeout, this, [this] { LookAndAnswer(); });
        FTimer.start();
    }
    // A window that is open for the step, looked at as a dialog of its own.
    void Look(QWidget& open, const QString& name) {
        if (Seen.contains(name)) return;
        Seen << name;
        // Qt's own file dialog shows Qt's texts, not the catalogue's; its file types are the program's.
        if (auto* files = qobject_cast<QFileDialog*>(&open)) {
            if (auto* types = files->findChild<QComboBox*>("fileTypeCombo")) FFinder.Look(types, name);
        } else {
            FFinder.Look(&open, name);
        }
        FCut.Look(&open, name);
        SaveWidgetShot(open, "Tour_" + QString(name).replace('/', '_'));
        if (!qobject_cast<QMenu*>(&open) && MostlyOneDarkColour(open.grab().toImage())) Dark << name;
    }

private:
    TEnglishFinder& FFinder;
    TCutTextFinder& FCut;
    QTimer FTimer;
    bool FBusy = false;

    void LookAndAnswer() {
        QWidget* open = QApplication::activePopupWidget();
        if (!open) open = QApplication::activeModalWidget();
        // An answer may open the next box inside this tick: one at a time.
        if (!open || !open->isVisible() || FBusy) return;
        FBusy = true;
        const QString kind = open->objectName().isEmpty() ? open->metaObject()->className() : open->objectName();
        QString name = Step + "/" + kind;
        if (auto* box = qobject_cast<QMessageBox*>(open)) name += "_" + QString::number(qHash(box->text()) % 1000);
        Look(*open, name);
        if (!Answer || !Answer(open)) {
            if (auto* dialog = qobject_cast<QDialog*>(open)) dialog->reject();
            else open->close();
        }
        FBusy = false;
    }
};

// How far a tab's row of groups scrolls sideways: 0 when every command on it is in view.
int SidewaysOverflow(TRibbon& ribbon, int tab) {
    const QString name = QString::fromLatin1(RibbonTabs.at(static_cast<size_t>(tab)).Name);
    QWidget* page = ribbon.findChild<QWidget*>(name);
    for (QWidget* w = page; w; w = w->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(w)) return scroll->horizontalScrollBar()->maximum();
    return 0;
}

QString Safe(QString s) { return s.replace(QRegularExpression("[^A-Za-z0-9]"), ""); }

QString ScreenName() {
    const QSize size = QGuiApplication::primaryScreen()->size();
    return QString("%1x%2").arg(size.width()).arg(size.height());
}

// The recorder page with its scale panel shown, in the view it is in and then in the other
// ("Extended view" toggled), each handed to look once the scale has painted its texts at the size
// it shows; then the page is as it was.
void WithRecorderScale(TFormMainTeskKova& window, const std::function<void(const QString&)>& look) {
    auto* scale = window.findChild<QWidget*>("PntRecScale");
    const auto* texts = dynamic_cast<const IPaintsTexts*>(scale);
    QAction* shown = window.Action("ActRecorderViewScalePanel");
    QAction* twin = window.Action("ActRecorderTwinView");
    QVERIFY2(texts && shown && twin, "the recorder's scale keeps its texts and has its commands");
    QVERIFY2(!scale->isVisible(), "the scale panel starts hidden");
    for (QAction* toggle : {shown, twin}) {
        const int paints = texts->PaintedTexts().Paints();
        toggle->trigger();
        // Painted since, at the size it shows.
        QVERIFY(QTest::qWaitFor([&] {
            const TPaintedTexts& painted = texts->PaintedTexts();
            return scale->isVisible() && painted.Paints() > paints && painted.Size() == scale->size() && !painted.Texts().empty();
        }, 15000));
        look(QString("PageRecorder_Scale_%1").arg(twin->isChecked() ? "Extended" : "Normal"));
    }
    twin->trigger();
    shown->trigger();
}

// Opens every page the program offers, one after the other, and hands each to look at once it
// is in front; the recorder page also with its scale panel in both views.
void EveryPage(TFormMainTeskKova& window, const std::function<void(const QString&)>& look) {
    for (const TPageAction& page : PageActions) {
        QAction* action = window.Action(page.ActionName);
        if (PageTabIndex(page.PageName) < 0 || !action || !action->isEnabled()) continue;
        action->trigger();
        if (!QTest::qWaitFor([&] { return window.ActivePage() == page.PageName; }, 15000)) {
            qInfo() << page.PageName << "did not open";
            continue;
        }
        QTest::qWait(300);
        look(QString::fromLatin1(page.PageName));
        if (std::string_view(page.PageName) == "PageRecorder") WithRecorderScale(window, look);
    }
}

// Opens the controller's dialogs one after the other, each announced to opening first (a modal one
// is the watcher's); what stays open beside the window is handed to look, then closed.
void EveryControllerDialog(TController& controller, QWidget& window, const std::function<void(const QString&)>& opening,
                           const std::function<void(QWidget&, const QString&)>& look) {
    for (const TControllerDialogSpec& dialog : ControllerDialogs()) {
        opening(QString::fromLatin1(dialog.Operation));
        ShowDialog(controller, dialog.Dialog);
        QTest::qWait(300);
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top == &window || !top->isVisible() || !qobject_cast<QDialog*>(top)) continue;
            look(*top, QString::fromLatin1(dialog.Operation));
            top->close();
        }
    }
}

// QtTest shortens a failure's message: every finding goes to the log first.
QString CutShort(const TCutTextFinder& cut) {
    for (const QString& line : cut.Found) qWarning().noquote() << "cut short:" << line;
    return QString("%1 texts cut short (listed above)").arg(cut.Found.size());
}

// The program found what run.sh's build folder holds beside it.
bool FoundItsResources() {
    const std::filesystem::path dir = AppRelativeResourcesDir();
    return std::filesystem::is_regular_file(dir / "teskkova.svg") && std::filesystem::is_regular_file(dir / "Default_KOVA.ddf");
}

} // namespace

class ProgramTourTest : public QObject {
    Q_OBJECT

    std::filesystem::path root;

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != "xcb") QSKIP("the tour needs an X server (xvfb-run)");
        root = NewProgramTestFolder("tesk-tour-");
    }
    void cleanupTestCase() {
        if (!root.empty()) std::filesystem::remove_all(root);
    }

    void everyPageAndDialogInItalianThenTheInjectorTestAndACancelledUpdate() {
        const std::map<QString, QString> italian = CatalogueEntries(TESK_SOURCE_DIR "/locale/Teskapp/it.po");
        QVERIFY(italian.size() > 500);
        SimulatorOnPty line(root);
        const size_t imageSize = 1500 * kUpdateRecordSize;
        line.simulator.Locked([&](sim::Simulator& s) {
            // A car that has run for ten minutes: warm, on gas, ready for the injector test.
            sim::SimTeskEngine& engine = s.Controller().tesk->engine;
            engine.clock = [start = std::chrono::steady_clock::now()] {
                return 600 + std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            };
            s.Controller().bootloader->applicationSize = imageSize;
            return 0;
        });
        line.pty.SetPacing(true);
        {
            TProgram program(line.ProgramArgs());
            program.Show();
            TFormMainTeskKova& window = program.Window();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QVERIFY2(FoundItsResources(), AppRelativeResourcesDir().c_str());
            QTRY_VERIFY_WITH_TIMEOUT(program.Manager().DeviceCompatible(), 30000);
            TRibbon& ribbon = *window.Ribbon();
            // The window opens to fit the screen; the tabs are checked at the designed size.
            const QSize own = window.size();
            window.resize(1016, 529);
            QStringList scrolling;
            TCutTextFinder ribbonCut;
            // In every language every tab fits the designed window (groups shrink their captions
            // rather than let the tab scroll) with its buttons' and groups' captions whole. The
            // tour then goes on in Italian.
            for (const auto& [command, start] : {std::pair{"ActLanguageGreek", "Έναρξη"}, std::pair{"ActLanguageEnglish", "Start"},
                                                 std::pair{"ActLanguageItalian", "Avvio"}}) {
                program.Controller().Execute(command);
                QTRY_COMPARE(ribbon.TabCaption(rtStart), QString::fromUtf8(start));
                ribbonCut.Setting = QString("%1 1016x529").arg(command);
                for (int tab = 0; tab < kRibbonTabCount; ++tab) {
                    if (!ribbon.IsTabVisible(tab)) continue;
                    ribbon.SetCurrentTab(tab);
                    // The new captions and the tab are laid out before the ribbon paints again:
                    // looked at once the ribbon says so, whatever the machine's load.
                    QVERIFY(QTest::qWaitFor([&] { return ribbon.IsLaidOut(); }, 30000));
                    if (const int overflow = SidewaysOverflow(ribbon, tab))
                        scrolling << QString("%1 %2 by %3 px").arg(command).arg(tab).arg(overflow);
                    ribbonCut.Look(&ribbon, QString::fromLatin1(RibbonTabs.at(static_cast<size_t>(tab)).Name));
                    SaveWidgetShot(ribbon, QString("Tour_Ribbon_%1_%2").arg(command).arg(tab));
                }
            }
            // The rest at the size the program chose for the screen.
            window.resize(own);
            QStringList faults;
            TEnglishFinder finder(italian);
            TCutTextFinder cut;
            cut.Setting = "Italian " + ScreenName();
            TTourWatcher watcher(finder, cut);

            // Every page.
            EveryPage(window, [&](const QString& page) {
                watcher.Step = page;
                finder.Look(&window, page);
                cut.Look(&window, page);
                SaveWidgetShot(window, "Tour_" + page);
            });

            // Every command of every tab.
            for (int tab = 0; tab < kRibbonTabCount; ++tab) {
                if (!ribbon.IsTabVisible(tab)) continue;
                const QString tabName = Safe(QString::fromLatin1(RibbonTabs.at(static_cast<size_t>(tab)).Name));
                ribbon.SetCurrentTab(tab);
                QVERIFY(QTest::qWaitFor([&] { return ribbon.IsLaidOut(); }, 30000));
                finder.Look(&ribbon, "Ribbon" + tabName);
                for (const TRibbonToolBar& bar : RibbonToolBars()) {
                    if (bar.Tab != tab) continue;
                    for (const TRibbonControl& control : bar.Controls) {
                        if (control.ActionName.empty() || control.ActionName == "ActDeviceConnect" ||
                            control.ActionName == "ActDeviceOffLine" || control.ActionName.rfind("ActLanguage", 0) == 0)
                            continue;
                        QAction* action = window.Action(control.ActionName);
                        if (!action || !action->isEnabled() || !action->isVisible()) continue;
                        watcher.Step = tabName + "_" + Safe(QString::fromStdString(control.ActionName));
                        action->trigger();
                        QTest::qWait(150);
                        QVERIFY2(SaveWidgetShot(window, "Tour_" + watcher.Step), qPrintable(watcher.Step));
                    }
                }
            }

            // The controller's dialogs; one that is not modal stays open beside the window.
            QStringList silent;
            QString current;
            qsizetype seenBefore = 0;
            const auto noteSilent = [&] {
                if (!current.isEmpty() && watcher.Seen.size() == seenBefore) silent << current;
            };
            EveryControllerDialog(
                program.Controller(), window,
                [&](const QString& operation) {
                    noteSilent();
                    watcher.Step = current = operation;
                    seenBefore = watcher.Seen.size();
                },
                [&](QWidget& top, const QString& operation) { watcher.Look(top, operation); });
            noteSilent();
            QVERIFY2(silent.isEmpty(), qPrintable(silent.join(", ") + " showed nothing"));

            // The application menu.
            watcher.Step = "Menu";
            ribbon.MenuButton()->click();
            QTest::qWait(500);
            QVERIFY(!ribbon.ApplicationMenu()->isVisible());

            // The readings column's own buttons: expanders, the line speed, the gas valve and cylinders.
            static const QRegularExpression readingsButton("^(SpBExpand_|BtnActDeviceBaudRate|SpBGasValve|SpBGasEmulatorMask)");
            for (QAbstractButton* button : window.findChildren<QAbstractButton*>(readingsButton)) {
                if (!button->isVisible() || !button->isEnabled()) continue;
                watcher.Step = "Readings_" + Safe(button->objectName());
                button->click();
                QTest::qWait(150);
                QVERIFY(SaveWidgetShot(window, "Tour_" + watcher.Step));
            }
            QVERIFY2(scrolling.isEmpty(), qPrintable(scrolling.join(", ")));
            QVERIFY2(ribbonCut.Found.isEmpty(), qPrintable(CutShort(ribbonCut)));
            // Under load the simulated line can miss a time-out and the program reconnects.
            QTRY_VERIFY_WITH_TIMEOUT(program.Manager().DeviceCompatible(), 30000);

            // An auto-setup cancelled on its way: the dialog says so and its Next leads on.
            window.Action("ActConfigAutoSetup")->trigger();
            QTRY_COMPARE(window.ActivePage(), std::string("PageAutoSetup"));
            watcher.Step = "AutoSetup";
            bool cancelled = false;
            watcher.Answer = [&](QWidget* open) {
                if (auto* box = qobject_cast<QMessageBox*>(open)) {
                    QAbstractButton* yes = BoxButton(box, mrYes);
                    if (yes) ClickLater(yes);
                    cancelled = yes != nullptr;
                    return yes != nullptr;
                }
                if (open->objectName() != "DlgAutoSetup") return false;
                auto* cancel = open->findChild<QPushButton*>("BtnCancel");
                auto* next = open->findChild<QPushButton*>("BtBNext");
                if (!cancelled && cancel && cancel->isVisible() && cancel->isEnabled()) ClickLater(cancel);
                else if (cancelled && next && next->isVisible()) {
                    watcher.Look(*open, "AutoSetup/Cancelled");
                    ClickLater(next);
                }
                return true;
            };
            // The procedure stands still until it is cancelled: on its own it ends after a few
            // readings, which the polling thread can take between a look of the watcher's that
            // comes after the start and the click, on a machine that keeps this thread waiting.
            const auto stallProcedure = [&line](bool stalled) {
                line.simulator.Locked([stalled](sim::Simulator& s) { s.Controller().tesk->procedure.stalled = stalled; });
            };
            stallProcedure(true);
            window.findChild<QPushButton*>("BtBAutoStart")->click();
            QTRY_VERIFY_WITH_TIMEOUT(cancelled && window.ActivePage() == "PageModel", 30000);
            stallProcedure(false);
            watcher.Answer = nullptr;

            // The injector test on part of the injectors: none selected is refused, two of four
            // are tested and only they are judged.
            window.Action("ActDiagnosticInjectorsTest")->trigger();
            QTRY_COMPARE(window.ActivePage(), std::string("PageDiagnosticInjsTest"));
            watcher.Step = "InjectorTest";
            const auto starts = [&line] {
                return line.simulator.Locked([](sim::Simulator& s) {
                    const std::vector<int>& actions = s.Controller().tesk->actions;
                    return std::count(actions.begin(), actions.end(), int{doACT_APP_gasInjectorsTest_START});
                });
            };
            auto* start = window.findChild<QPushButton*>("BtnStartStopTest");
            QVERIFY(start);
            QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 15000);
            window.findChild<QAbstractButton*>("BtBSetAllCylindersInactive")->click();
            // The engine idles steadily through the tests, so the page's load check lets them run.
            line.simulator.Locked([](sim::Simulator& s) {
                s.Controller().tesk->engine.clock = [] { return 620.0; };
                return s.Controller().tesk->injectorTest.pcolHundredths = 40;
            });
            const auto before = starts();
            start->click();
            QTest::qWait(1000);
            if (starts() != before) {
                faults << "a test with no injector selected started";
                QTRY_VERIFY_WITH_TIMEOUT(start->text() == Tr("Start") && start->isEnabled(), 60000);
            }
            for (int n : {1, 3}) window.findChild<QAbstractButton*>(QString("ChBTestActiveCylinderMask%1").arg(n))->click();
            QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 15000);
            // The test stands still until the button has been seen saying Stop: on its own it ends
            // after a few readings, which a loaded machine can let pass before the window's next tick.
            // Timed on the engine's clock, which stands still here, it makes no progress.
            const auto testSeconds = [&line](double seconds) {
                line.simulator.Locked([seconds](sim::Simulator& s) { s.Controller().tesk->injectorTest.seconds = seconds; });
            };
            testSeconds(60);
            start->click();
            auto* verdict = window.findChild<QLabel*>("PnlGasInjTestInfo");
            QVERIFY(verdict);
            QTRY_COMPARE_WITH_TIMEOUT(start->text(), Tr("Stop"), 10000);
            testSeconds(0);
            QTRY_VERIFY_WITH_TIMEOUT(start->text() == Tr("Start") && !verdict->text().isEmpty(), 60000);
            if (verdict->text() != Tr("Gas injectors in norm")) faults << "injectors 1 and 3 tested alike: " + verdict->text();
            for (int n : {2, 4}) {
                auto* corr = window.findChild<QLineEdit*>(QString("EdtCalculatedCorrValue%1").arg(n));
                QVERIFY(corr);
                if (!corr->text().isEmpty() && corr->text().toDouble() != 0)
                    faults << QString("injector %1 was not tested and got a correction of %2").arg(n).arg(corr->text());
            }
            finder.Look(&window, watcher.Step);
            cut.Look(&window, watcher.Step);
            SaveWidgetShot(window, "Tour_InjectorTestDone");
            line.simulator.Locked([](sim::Simulator& s) {
                s.Controller().tesk->engine.clock = [start = std::chrono::steady_clock::now()] {
                    return 620 + std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                };
                return 0;
            });
            QTRY_VERIFY_WITH_TIMEOUT(program.Manager().DeviceCompatible(), 30000);

            // A firmware update cancelled after a few per cent: the program stays open, in
            // bootloader mode. Last, since it leaves the controller without its firmware.
            const auto dir = root / "files";
            std::filesystem::create_directories(dir);
            WriteBytes(dir / "new.uqa", MakeUpdateFile(imageSize, {.release = 'E', .revision = 3}));
            window.Action("ActUpdateDevice")->trigger();
            QTRY_COMPARE(window.ActivePage(), std::string("PageDeviceUpdate"));
            window.findChild<TPageDeviceUpdate*>("PageDeviceUpdate")->AddUpdateFile((dir / "new.uqa").string());
            watcher.Step = "Update";
            QStringList told;
            watcher.Answer = [&](QWidget* open) {
                auto* box = qobject_cast<QMessageBox*>(open);
                if (!box) return false;
                told << box->text();
                // Updates without saving the settings first; every question else is a yes.
                QAbstractButton* b = BoxButton(box, box->text().contains(Tr("Save current settings to file?")) ? mrNo : mrYes);
                if (!b) b = BoxButton(box, mrOk);
                if (b) ClickLater(b);
                return b != nullptr;
            };
            window.findChild<QPushButton*>("BtBUpdateFirmware")->click();
            TModuleBootloader& boot = program.Logic().Setup().Bootloader();
            QTRY_VERIFY_WITH_TIMEOUT(boot.UpdateInProgress(), 10000);
            auto* progress = window.findChild<QProgressBar*>("PrBUpdateProcess");
            QTRY_VERIFY_WITH_TIMEOUT(progress->value() * 100 >= 3 * progress->maximum() && progress->maximum() > 0, 60000);
            SaveWidgetShot(window, "Tour_UpdateFlashing");
            window.findChild<QPushButton*>("BtBUpdateCancel")->click();
            QTRY_VERIFY_WITH_TIMEOUT(told.join('\n').contains(Tr("Update cancelled")), 20000);
            QTRY_VERIFY_WITH_TIMEOUT(!boot.UpdateInProgress(), 20000);
            QTest::qWait(1000);
            QVERIFY(window.isVisible());
            QVERIFY(program.Manager().BootloaderMode());
            finder.Look(&window, watcher.Step);
            cut.Look(&window, watcher.Step);
            SaveWidgetShot(window, "Tour_UpdateCancelled");
            watcher.Answer = nullptr;

            // The Recorder tab's Start recorded: closing asks about the recording, and the
            // watcher's Cancel keeps the window; once the buffer is cleared nothing is asked.
            watcher.Step = "Close";
            if (DataRecorder().Unsaved()) {
                QVERIFY(!window.close());
                QVERIFY2(watcher.Seen.last().startsWith("Close/"), qPrintable(watcher.Seen.last()));
            }
            if (program.Controller().Actions().Enabled("ActRecordStop")) program.Controller().Execute("ActRecordStop");
            DataRecorder().ClearBuffer(true);
            QVERIFY(window.close());
            qInfo() << "looked at:" << watcher.Seen;
            // What the walk saw, all of it, once the program has closed as a user closes it.
            if (!watcher.Dark.isEmpty()) faults << "painted dark: " + watcher.Dark.join(", ");
            if (!finder.Found.isEmpty()) faults << "shown in English:\n" + finder.Found.join("\n");
            if (!finder.Missing.isEmpty()) faults << "shown with no Italian entry:\n" + finder.Missing.join("\n");
            if (!cut.Found.isEmpty()) faults << CutShort(cut);
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));

        }
        line.pty.Stop();
    }

    // Every page and the controller's dialogs in each language, at the size the program gives
    // itself on this screen: every label, button and check box shows its text whole.
    void everyPageAndDialogShowsItsTextsWholeInEnglishItalianAndGreek() {
        const std::filesystem::path folder = NewProgramTestFolder("tesk-tour-text-");
        TCutTextFinder cut;
        {
            SimulatorOnPty line(folder);
            line.pty.SetPacing(true);
            TProgram program(line.ProgramArgs());
            program.Show();
            TFormMainTeskKova& window = program.Window();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTRY_VERIFY_WITH_TIMEOUT(program.Manager().DeviceCompatible(), 30000);
            TEnglishFinder untranslated({});
            TTourWatcher watcher(untranslated, cut);
            for (const auto& [command, language, start] : {std::tuple{"ActLanguageEnglish", "English", "Start"},
                                                           std::tuple{"ActLanguageItalian", "Italian", "Avvio"},
                                                           std::tuple{"ActLanguageGreek", "Greek", "Έναρξη"}}) {
                program.Controller().Execute(command);
                QTRY_COMPARE(window.Ribbon()->TabCaption(rtStart), QString::fromUtf8(start));
                cut.Setting = QString("%1 %2").arg(language, ScreenName());
                const QString prefix = QString("Text_%1_%2_").arg(ScreenName(), language);
                EveryPage(window, [&](const QString& page) {
                    const qsizetype before = cut.Found.size();
                    cut.Look(&window, page);
                    if (cut.Found.size() > before || page == "PageOBDLiveData" || page.startsWith("PageRecorder_Scale"))
                        SaveWidgetShot(window, prefix + page);
                });
                EveryControllerDialog(
                    program.Controller(), window, [&](const QString& operation) { watcher.Step = prefix + operation; },
                    [&](QWidget& top, const QString& operation) { watcher.Look(top, prefix + operation); });
            }
            QVERIFY(window.close());
        }
        std::filesystem::remove_all(folder);
        QVERIFY2(cut.Found.isEmpty(), qPrintable(CutShort(cut)));
    }
};

TESK_QTEST_MAIN(ProgramTourTest)
} // namespace ProgramTour_qtest
#include "ProgramTour_qtest.moc"
