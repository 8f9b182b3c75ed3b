// The whole program in Italian against the simulated controller: every page, every dialog, the
// ribbon and the application menu are walked, and any text they show in English that the Italian
// catalogue translates is listed, as is any text with words that has no Italian entry at all.
// Back from Greek to English, nothing stays Greek; started in Greek or in Italian and switched to
// English, nothing of the start language stays either.
#include <QtTest>

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMetaProperty>
#include <QAbstractButton>
#include <QTabBar>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "Application/core/Controller.h"
#include "Application/core/ControllerNavigation.h"
#include "Application/core/MainWindowLayout.h"
#include "Device/Manager.h"
#include "MainWindow.h"
#include "Program.h"
#include "QTestMain.h"
#include "SimulatedProgram.h"
#include "TestPaths.h"
#include "ProgramWalk.h"
#include "WidgetShot.h"
#include "Services/Common.h"
#include "Services/Resources.h"
#include "Teskapp/DlgReadings.h"
#include "Widgets/PaintedTexts.h"
#include "Widgets/Ribbon.h"

namespace ProgramLanguage_qtest {

using namespace tesk;

namespace {

// Looks at whatever modal window or popup a step opened, then closes it.
class TDialogLooker : public QObject {
public:
    QString Step;
    QStringList Seen;

    explicit TDialogLooker(std::function<void(QWidget* open, const QString& name)> look) : FLook(std::move(look)) {
        FTimer.setInterval(150);
        connect(&FTimer, &QTimer::timeout, this, [this] { LookAndClose(); });
        FTimer.start();
    }

private:
    std::function<void(QWidget*, const QString&)> FLook;
    QTimer FTimer;
    void LookAndClose() {
        QWidget* open = QApplication::activePopupWidget();
        if (!open) open = QApplication::activeModalWidget();
        if (!open || !open->isVisible()) return;
        const QString name = Step + "/" + (open->objectName().isEmpty() ? open->metaObject()->className() : open->objectName());
        // The status command looks for the controller again: the search is looked at and left to end.
        const bool search = open->objectName() == "DlgConnection";
        if (search && Seen.contains(name)) return;
        Seen << name;
        FLook(open, name);
        if (search) return;
        if (auto* dialog = qobject_cast<QDialog*>(open)) dialog->reject();
        else open->close();
    }
};

bool HasGreek(const QString& s) {
    for (QChar c : s)
        if (c.unicode() >= 0x0370 && c.unicode() <= 0x03FF) return true;
    return false;
}

// Italian texts English never shows: the catalogues' translations with a word in them that are
// no English text too ("A" stands for "To", and for itself).
std::set<QString> ItalianOnlyTexts() {
    static const QRegularExpression word("\\p{L}{3}");
    std::set<QString> english, italian;
    for (const char* domain : {"Teskapp", "Vevavured"})
        for (const auto& [id, str] : CatalogueEntries(QString(TESK_SOURCE_DIR "/locale/%1/it.po").arg(domain))) {
            english.insert(id);
            if (str != id && str.contains(word)) italian.insert(str);
        }
    for (const QString& id : english) italian.erase(id);
    return italian;
}

// The program starts in the language it was left in: its settings file names it.
void LeaveTheProgramIn(const QString& language) {
    const std::filesystem::path ini = ProgramConfigDir(ProgramProductName()) + ExecutableName() + ".ini";
    std::filesystem::create_directories(ini.parent_path());
    std::ofstream(ini) << "[Settings]\nLanguage=" << language.toStdString() << "\n";
}

// Shows the program's window and waits until the program has found the simulated controller.
bool ShownAndConnected(TProgram& program) {
    program.Show();
    return QTest::qWaitForWindowExposed(&program.Window()) &&
           QTest::qWaitFor([&program] { return program.Manager().DeviceCompatible(); }, 30000);
}

// Opens the readings window as its command does, hands it to look once its input type shows a
// text, and closes it. False when it did not open or the text never came.
bool LookAtTheReadingsWindow(TFormMainTeskKova& window, const std::function<void(QWidget*)>& look) {
    bool looked = false;
    QTimer::singleShot(0, [&] {
        TDlgReadings* dialog = LiveReadingsDialog();
        if (!dialog) return;
        auto* inputType = dialog->findChild<QLabel*>("LblPressSensorInputType");
        if (QTest::qWaitForWindowExposed(dialog) && inputType &&
            QTest::qWaitFor([inputType] { return !inputType->text().isEmpty(); }, 10000)) {
            look(dialog);
            looked = true;
        }
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    window.Action("ActMainLiveReadings")->trigger();
    // Closed, it is gone: what a later look finds is what is shown.
    return looked && !LiveReadingsDialog() && QTest::qWaitFor([&window] { return !window.findChild<TDlgReadings*>(); }, 5000);
}

} // namespace

class ProgramLanguageTest : public QObject {
    Q_OBJECT

    std::filesystem::path root;
    std::vector<std::filesystem::path> folders; // the other starts'

private slots:
    void initTestCase() { root = NewProgramTestFolder("tesk-language-"); }
    void cleanupTestCase() {
        std::filesystem::remove_all(root);
        for (const std::filesystem::path& folder : folders) std::filesystem::remove_all(folder);
    }

    void everyPageAndDialogInItalianAndNothingLeftFromGreek() {
        const std::map<QString, QString> italian = CatalogueEntries(TESK_SOURCE_DIR "/locale/Teskapp/it.po");
        QVERIFY(italian.size() > 500);
        // The Greek catalogue has every text the Italian one has.
        for (const char* domain : {"Teskapp", "Vevavured"}) {
            const auto it = CatalogueEntries(QString(TESK_SOURCE_DIR "/locale/%1/it.po").arg(domain));
            const auto el = CatalogueEntries(QString(TESK_SOURCE_DIR "/locale/%1/el.po").arg(domain));
            QStringList notGreek;
            for (const auto& [id, str] : it)
                if (!el.count(id)) notGreek << id;
            QVERIFY2(notGreek.isEmpty(), qPrintable(QString(domain) + " has no Greek for:\n" + notGreek.join("\n")));
        }
        SimulatorOnPty line(root);
        {
            TProgram program(line.ProgramArgs());
            QVERIFY(ShownAndConnected(program));
            TFormMainTeskKova& window = program.Window();
            TRibbon& ribbon = *window.Ribbon();

            // Greek and back: the corrections page's bank tabs are English again.
            program.Controller().Execute("ActLanguageGreek");
            QTRY_COMPARE(ribbon.TabCaption(rtStart), QString::fromUtf8("Έναρξη"));
            window.Action("ActCalibrationCorrections")->trigger();
            QTRY_COMPARE(window.ActivePage(), std::string("PageCorrections"));
            QWidget* corrections = window.findChild<QWidget*>("PageCorrections_PnlPage");
            QVERIFY(corrections);
            auto* banks = corrections->findChild<QTabWidget*>("PgCMapCorrs");
            QVERIFY(banks);
            QVERIFY2(HasGreek(banks->tabText(0)), qPrintable(banks->tabText(0)));
            program.Controller().Execute("ActLanguageEnglish");
            QCOMPARE(banks->tabText(0), QString("BANK 1 (Inj: 1, 2, 3, 4)"));
            QTRY_COMPARE(ribbon.TabCaption(rtStart), QString("Start"));
            QStringList greek;
            for (QWidget* w : corrections->findChildren<QWidget*>())
                for (const QString& text : ShownTexts(w))
                    if (HasGreek(text)) greek << w->objectName() + " \"" + text + "\"";
            QVERIFY2(greek.isEmpty(), qPrintable(greek.join("\n")));

            program.Controller().Execute("ActLanguageItalian");
            QTRY_COMPARE(ribbon.TabCaption(rtStart), QString("Avvio"));
            TEnglishFinder finder(italian);
            TDialogLooker looker([&finder](QWidget* open, const QString& name) {
                finder.Look(open, name);
                SaveWidgetShot(*open, "Italian_" + QString(name).replace('/', '_'));
            });

            for (const TPageAction& page : PageActions) {
                QAction* action = window.Action(page.ActionName);
                if (PageTabIndex(page.PageName) < 0 || !action || !action->isEnabled()) continue;
                looker.Step = page.PageName;
                action->trigger();
                if (!QTest::qWaitFor([&] { return window.ActivePage() == page.PageName && program.Manager().DeviceCompatible(); }, 15000)) {
                    qInfo() << page.PageName << "did not open";
                    continue;
                }
                QTest::qWait(200);
                finder.Look(&window, QString(page.PageName));
                SaveWidgetShot(window, QString("Italian_%1").arg(page.PageName));
            }
            for (int tab = 0; tab < kRibbonTabCount; ++tab) {
                if (!ribbon.IsTabVisible(tab)) continue;
                ribbon.SetCurrentTab(tab);
                QTest::qWait(100);
                finder.Look(&ribbon, QString("Ribbon %1").arg(tab));
            }
            looker.Step = "Menu";
            ribbon.MenuButton()->click();
            QTest::qWait(500);

            for (const TControllerDialogSpec& dialog : ControllerDialogs()) {
                looker.Step = dialog.Operation;
                const int before = looker.Seen.size();
                ShowDialog(program.Controller(), dialog.Dialog);
                QTest::qWait(300);
                // A dialog that is not modal stays open beside the window.
                for (QWidget* top : QApplication::topLevelWidgets()) {
                    if (top == &window || !top->isVisible() || !qobject_cast<QDialog*>(top)) continue;
                    looker.Seen << looker.Step;
                    finder.Look(top, looker.Step);
                    SaveWidgetShot(*top, "Italian_" + looker.Step);
                    top->close();
                }
                QVERIFY2(looker.Seen.size() > before, qPrintable(looker.Step + " showed nothing"));
            }
            qInfo() << "looked at:" << looker.Seen;
            // Pictures of the pages in Greek, for a person to look at.
            program.Controller().Execute("ActLanguageGreek");
            for (const TPageAction& page : PageActions) {
                QAction* action = window.Action(page.ActionName);
                if (PageTabIndex(page.PageName) < 0 || !action || !action->isEnabled() || page.PageName == std::string("PageStatus")) continue;
                action->trigger();
                if (QTest::qWaitFor([&] { return window.ActivePage() == page.PageName; }, 3000))
                    SaveWidgetShot(window, QString("Greek_%1").arg(page.PageName));
            }
            // Pages that keep no texts of their own to retranslate, built in Italian: the switch to
            // Greek reaches them, and back in English none of them still shows Greek.
            const auto pageTexts = [&window](const char* name) {
                QStringList texts;
                if (QWidget* page = window.findChild<QWidget*>(QString("%1_PnlPage").arg(name)))
                    for (QWidget* w : page->findChildren<QWidget*>()) texts << ShownTexts(w);
                return texts;
            };
            const char* const selfTranslated[] = {"PageModel", "PageOBDLiveData", "PageDiagnosticInjsTest", "PageInOut"};
            for (const char* name : selfTranslated) {
                const QStringList texts = pageTexts(name);
                QVERIFY2(std::any_of(texts.begin(), texts.end(), HasGreek), qPrintable(QString(name) + " shows no Greek"));
            }
            program.Controller().Execute("ActLanguageEnglish");
            QStringList leftGreek;
            for (const char* name : selfTranslated) {
                QWidget* page = window.findChild<QWidget*>(QString("%1_PnlPage").arg(name));
                if (!page) {
                    leftGreek << QString("%1 was never built").arg(name);
                    continue;
                }
                for (QWidget* w : page->findChildren<QWidget*>())
                    for (const QString& text : ShownTexts(w))
                        if (HasGreek(text)) leftGreek << QString(name) + " " + w->objectName() + " \"" + text + "\"";
            }
            QVERIFY2(leftGreek.isEmpty(), qPrintable(leftGreek.join("\n")));
            QVERIFY2(finder.Found.isEmpty(), qPrintable("Shown in English:\n" + finder.Found.join("\n")));
            finder.Missing.sort();
            for (const QString& line : finder.Missing) qInfo().noquote() << "No Italian entry:" << line;
            QVERIFY2(finder.Missing.isEmpty(), qPrintable(QString("%1 texts shown with no Italian entry").arg(finder.Missing.size())));
        }
        line.pty.Stop();
    }

    // Started in Greek or in Italian and switched to English, the program shows nothing of the
    // language it started in: not on any page, not in the readings window nor in the controller's
    // other dialogs. Values a variable formats (the readings window's input type among them) were
    // made in the start language and must be made again. Italian is told by the catalogue's
    // translations that are no English text as well.
    void startedInAnotherLanguageNothingOfItStaysInEnglish_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("startCaption");
        QTest::newRow("Greek") << "gr" << QString::fromUtf8("Έναρξη");
        QTest::newRow("Italian") << "it" << "Avvio";
    }

    void startedInAnotherLanguageNothingOfItStaysInEnglish() {
        QFETCH(QString, language);
        QFETCH(QString, startCaption);
        const std::set<QString> italian = ItalianOnlyTexts();
        QVERIFY(italian.count("Disattivato"));
        const auto inStartLanguage = [&](const QString& text) {
            if (language == "gr") return HasGreek(text);
            for (QString line : text.split('\n')) {
                line = line.trimmed();
                if (italian.count(line) || (line.endsWith(':') && italian.count(line.chopped(1)))) return true;
            }
            return false;
        };
        QStringList left;
        const auto look = [&](QWidget* root, const QString& where) {
            QList<QWidget*> widgets = root->findChildren<QWidget*>();
            widgets.prepend(root);
            for (QWidget* w : widgets) {
                QStringList texts = ShownTexts(w);
                if (const auto* painter = dynamic_cast<const IPaintsTexts*>(w); painter && w->isVisible()) {
                    w->repaint();
                    for (const TPaintedText& painted : painter->PaintedTexts().Texts()) texts << painted.Text;
                }
                for (const QString& text : texts)
                    if (inStartLanguage(text)) {
                        const QString line = QString("%1: %2 \"%3\"").arg(where, w->objectName(), QString(text).replace('\n', "\\n"));
                        if (!left.contains(line)) left << line;
                    }
            }
        };

        // Settings and data of the row's own: nothing the other start kept.
        folders.push_back(NewProgramTestFolder("tesk-language-start-"));
        LeaveTheProgramIn(language);
        SimulatorOnPty line(folders.back());
        {
            TProgram program(line.ProgramArgs());
            QVERIFY(ShownAndConnected(program));
            TFormMainTeskKova& window = program.Window();
            TRibbon& ribbon = *window.Ribbon();
            QCOMPARE(ribbon.TabCaption(rtStart), startCaption);
            const auto openPage = [&](const TPageAction& page) {
                QAction* action = window.Action(page.ActionName);
                if (PageTabIndex(page.PageName) < 0 || !action || !action->isEnabled()) return false;
                action->trigger();
                return QTest::qWaitFor(
                    [&] { return window.ActivePage() == page.PageName && program.Manager().DeviceCompatible(); }, 15000);
            };
            // Every page and the readings window, once, in the start language.
            for (const TPageAction& page : PageActions) openPage(page);
            QString inputType;
            QVERIFY(LookAtTheReadingsWindow(window, [&](QWidget* dialog) {
                inputType = dialog->findChild<QLabel*>("LblPressSensorInputType")->text();
            }));
            QVERIFY2(inStartLanguage(inputType), qPrintable(inputType));

            program.Controller().Execute("ActLanguageEnglish");
            QTRY_COMPARE(ribbon.TabCaption(rtStart), QString("Start"));
            int pages = 0;
            for (const TPageAction& page : PageActions)
                if (openPage(page)) {
                    look(&window, page.PageName);
                    ++pages;
                }
            QVERIFY(pages > 10);
            // The pages not in front as well.
            look(&window, "Window");
            QVERIFY(LookAtTheReadingsWindow(window, [&](QWidget* dialog) { look(dialog, "DlgReadings"); }));
            TDialogLooker looker([&look](QWidget* open, const QString& name) { look(open, name); });
            for (const TControllerDialogSpec& dialog : ControllerDialogs()) {
                if (dialog.Dialog == TControllerDialog::LiveReadings) continue;
                looker.Step = dialog.Operation;
                const int before = looker.Seen.size();
                ShowDialog(program.Controller(), dialog.Dialog);
                // A dialog that is not modal stays open beside the window.
                for (QWidget* top : QApplication::topLevelWidgets()) {
                    if (top == &window || !top->isVisible() || !qobject_cast<QDialog*>(top)) continue;
                    looker.Seen << looker.Step;
                    look(top, looker.Step);
                    top->close();
                }
                QVERIFY2(looker.Seen.size() > before, qPrintable(looker.Step + " showed nothing"));
            }
            looker.Step = "Menu";
            ribbon.MenuButton()->click();
            QTRY_VERIFY(!looker.Seen.filter("Menu/").isEmpty());
        }
        line.pty.Stop();
        for (const QString& text : left) qInfo().noquote() << "Still in the start language:" << text;
        QVERIFY2(left.isEmpty(), qPrintable(QString("%1 texts still in the start language").arg(left.size())));
    }
};

TESK_QTEST_MAIN(ProgramLanguageTest)
} // namespace ProgramLanguage_qtest
#include "ProgramLanguage_qtest.moc"
