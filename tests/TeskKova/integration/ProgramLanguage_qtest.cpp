// The whole program in Italian against the simulated controller: every page, every dialog, the
// ribbon and the application menu are walked, and any text they show in English that the Italian
// catalogue translates is listed, as is any text with words that has no Italian entry at all.
// Back from Greek to English, nothing stays Greek.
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
#include "Widgets/Ribbon.h"

namespace ProgramLanguage_qtest {

using namespace tesk;

namespace {

// Looks at whatever modal window or popup a step opened, then closes it.
class TDialogLooker : public QObject {
public:
    QString Step;
    QStringList Seen;

    explicit TDialogLooker(TEnglishFinder& finder) : FFinder(finder) {
        FTimer.setInterval(150);
        connect(&FTimer, &QTimer::timeout, this, [this] { LookAndClose(); });
        FTimer.start();
    }

private:
    TEnglishFinder& FFinder;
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
        FFinder.Look(open, name);
        SaveWidgetShot(*open, "Italian_" + QString(name).replace('/', '_'));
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

} // namespace

class ProgramLanguageTest : public QObject {
    Q_OBJECT

    std::filesystem::path root;

private slots:
    void initTestCase() { root = NewProgramTestFolder("tesk-language-"); }
    void cleanupTestCase() { std::filesystem::remove_all(root); }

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
            program.Show();
            TFormMainTeskKova& window = program.Window();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTRY_VERIFY_WITH_TIMEOUT(program.Manager().DeviceCompatible(), 30000);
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
            TDialogLooker looker(finder);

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
};

TESK_QTEST_MAIN(ProgramLanguageTest)
} // namespace ProgramLanguage_qtest
#include "ProgramLanguage_qtest.moc"
