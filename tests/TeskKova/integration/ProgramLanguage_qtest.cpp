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
#include "WidgetShot.h"
#include "Widgets/Ribbon.h"

namespace ProgramLanguage_qtest {

using namespace tesk;

namespace {

// A catalogue's entries, msgid -> msgstr, those with a context left out.
std::map<QString, QString> CatalogueEntries(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    std::map<QString, QString> texts;
    QString id, str, context, *into = nullptr;
    auto unquote = [](QString s) {
        s = s.mid(s.indexOf('"') + 1);
        s.chop(1);
        QString out;
        for (int i = 0; i < s.size(); ++i) {
            if (s[i] != '\\' || i + 1 == s.size()) {
                out += s[i];
                continue;
            }
            const QChar c = s[++i];
            out += c == 'n' ? QChar('\n') : c == 't' ? QChar('\t') : c;
        }
        return out;
    };
    auto flush = [&] {
        if (context.isEmpty() && !id.isEmpty() && !str.isEmpty()) texts[id] = str;
        id.clear(), str.clear(), context.clear();
        into = nullptr;
    };
    for (const QString& raw : QString::fromUtf8(file.readAll()).split('\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith("msgctxt")) {
            flush();
            context = unquote(line);
            into = &context;
        } else if (line.startsWith("msgid ")) {
            if (!str.isEmpty() || (into && into != &context)) flush();
            id = unquote(line);
            into = &id;
        } else if (line.startsWith("msgstr ")) {
            str = unquote(line);
            into = &str;
        } else if (line.startsWith('"') && into) {
            *into += unquote(line);
        }
    }
    flush();
    return texts;
}

// The texts a person sees on a control.
QStringList ShownTexts(QWidget* w) {
    QStringList texts;
    if (w->isWindow()) texts << w->windowTitle();
    if (auto* label = qobject_cast<QLabel*>(w)) texts << label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(w)) texts << button->text();
    else if (auto* group = qobject_cast<QGroupBox*>(w)) texts << group->title();
    else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
    } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
    } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
        for (int i = 0; i < bar->count(); ++i) texts << bar->tabText(i);
    } else if (QByteArray(w->metaObject()->className()).startsWith("tesk::")) {
        for (const char* name : {"Caption", "text"})
            if (w->metaObject()->indexOfProperty(name) >= 0) texts << w->property(name).toString();
    }
    if (auto* menu = qobject_cast<QMenu*>(w))
        for (QAction* a : menu->actions()) texts << a->text();
    return texts;
}

// Shown on screen: hidden only as the pages of a notebook not in front are.
bool IsOnScreen(const QWidget* w, const QWidget* root) {
    for (const QWidget* at = w; at; at = at->parentWidget()) {
        if (at->isHidden() && !qobject_cast<const QStackedWidget*>(at->parentWidget())) return false;
        if (at == root) return root->isVisible();
    }
    return false;
}

// A text a translator has nothing to do with: no word in it, only numbers, units in brackets,
// values, dates, acronyms and names (of the product, of devices and parts, of files, of pages).
bool IsNoWords(QString text) {
    text.remove('&');
    static const QRegularExpression fileOrPage(R"(^\s*(\S+\.\w{2,4}|\S*[/\\]\w\S*|Page[A-Z]\w+)\s*$)");
    if (fileOrPage.match(text).hasMatch()) return true;
    static const QRegularExpression unitOrKey(R"(\[[^\]]*\])");
    text.remove(unitOrKey);
    static const QRegularExpression separators("[\\s.,:;|<>=()/+*\\-'\"!?]+");
    static const QRegularExpression noWord(
        R"(^(\W*|\d\S*|\w|[A-Z][A-Z0-9_]+|[A-Za-z]\d\w*|ms|k?Hz|kPa|bar|mbar|rpm|ohms?|Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)$)");
    static const QStringList names = {"TeskKova", "Teskapp", "Tesk", "Ezu", "Bluetooth", "Valvetronic", "StartStop",
                                      "Psys", "Pcol", "Tgas", "Tred", "Lam1", "Lam2", "QVWwrls", "QVWrgb", "Bootloader", "Navajo", "Superlight"};
    for (const QString& token : text.split(separators, Qt::SkipEmptyParts))
        if (!noWord.match(token).hasMatch() && !names.contains(token)) return false;
    return true;
}

// Everything shown in English under root that the catalogue translates, and every text with words
// that the catalogue has no entry for, once each.
class TEnglishFinder {
public:
    explicit TEnglishFinder(const std::map<QString, QString>& entries) {
        static const QRegularExpression specifier(R"(%(\d+|[-+ #0]*\d*(\.\d+)?(l|ll|h|z)?[sdiufgxXc]))");
        for (const auto& [id, str] : entries) {
            if (id != str) FCatalogue[id] = str;
            FKnown.insert(id);
            FKnown.insert(str);
            if (str.contains(QRegularExpression("\\w\\w"))) FPieces << str.trimmed();
            if (!specifier.match(str).hasMatch()) continue;
            QString pattern;
            int at = 0;
            for (auto m = specifier.globalMatch(str); m.hasNext();) {
                const auto found = m.next();
                pattern += QRegularExpression::escape(str.mid(at, found.capturedStart() - at)) + ".*";
                at = found.capturedEnd();
            }
            pattern += QRegularExpression::escape(str.mid(at));
            FFormats.emplace_back("^" + pattern + "$", QRegularExpression::DotMatchesEverythingOption);
        }
        std::sort(FPieces.begin(), FPieces.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    }
    QStringList Found;
    QStringList Missing;

    void Look(QWidget* root, const QString& where) {
        QList<QWidget*> widgets = root->findChildren<QWidget*>();
        widgets.prepend(root);
        for (QWidget* w : widgets) {
            if (!IsOnScreen(w, root)) continue;
            const QString name = w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName();
            for (const QString& text : ShownTexts(w)) {
                if (!HasEntry(text)) Note(Missing, QString("%1 \"%2\"").arg(name, QString(text).replace('\n', "\\n")));
                if (!w->isVisible()) continue;
                // A caption with a colon of its own counts as the catalogue's text without one.
                const bool colon = text.size() > 1 && text.endsWith(':') && FCatalogue.count(text.chopped(1));
                if (FCatalogue.find(text) == FCatalogue.end() && !colon) continue;
                Note(Found, QString("%1: %2 \"%3\"").arg(where, name, QString(text).replace('\n', "\\n")));
            }
        }
    }

private:
    std::map<QString, QString> FCatalogue;
    std::set<QString> FKnown;
    std::vector<QRegularExpression> FFormats;
    // The catalogue's translations with a word in them, the longest first.
    QStringList FPieces;

    static void Note(QStringList& list, const QString& line) {
        if (!list.contains(line)) list << line;
    }
    bool HasEntry(const QString& text) const {
        if (IsNoWords(text) || FKnown.count(text)) return true;
        if (text.endsWith(':') && FKnown.count(text.chopped(1))) return true;
        for (const QRegularExpression& format : FFormats)
            if (format.match(text).hasMatch()) return true;
        // A text of several lines: one of the catalogue's broken in lines.
        if (text.contains('\n') && HasEntry(QString(text).replace('\n', ' '))) return true;
        // Put together from the catalogue's texts, numbers and names.
        QString rest = text;
        for (const QString& piece : FPieces) {
            for (qsizetype at = rest.indexOf(piece); at >= 0; at = rest.indexOf(piece, at)) {
                const qsizetype end = at + piece.size();
                if ((at > 0 && rest[at - 1].isLetter()) || (end < rest.size() && rest[end].isLetter())) {
                    ++at;
                    continue;
                }
                rest.replace(at, piece.size(), "|");
            }
        }
        return IsNoWords(rest);
    }
};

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

void ShowDialog(TController& controller, TControllerDialog dialog) {
    using D = TControllerDialog;
    switch (dialog) {
    case D::Banks: return controller.ShowBanksConfigDialog();
    case D::Panel: return controller.ShowPanelConfigDialog();
    case D::DiagnosticSettings: return controller.ShowDiagnosticSettingsDialog();
    case D::MapCorrConfig: return controller.ShowMapCorrConfigDialog();
    case D::LiveReadings: return controller.ShowLiveReadingsDialog();
    case D::OBDAutoClear: return controller.ShowOBDAutoClearDialog();
    }
}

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
