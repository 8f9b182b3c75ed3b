// The whole program off-line or for the OBD adapter alone, without a device: the window views
// chosen from the application menu bring up their tabs, the adapter-only program hides the
// controller's commands, the gas and reducer temperature feature buttons open the corrections
// page on their tabs, the readings column takes the edition's look and scrolls one line a wheel
// notch, the diagnostic action settings dialog takes the palette's colour for the edition's
// system window colour, the auto-setup and strategies pages' texts follow each change of
// language, and the settings' long descriptions become their controls' hints.
#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>
#include <QHelpEvent>
#include <QToolButton>
#include <QWidgetAction>
#include <QWheelEvent>

#include <filesystem>

#include "Application/core/Config.h"
#include "Application/core/Controller.h"
#include "Application/core/ControllerActions.h"
#include "Application/core/Custom.h"
#include "Application/core/MainWindowLayout.h"
#include "Application/core/MainWindowView.h"
#include "Application/core/ProgramLogic.h"
#include "Model/UserWrite.h"
#include "Model/VariableList.h"
#include "Model/Variables.h"
#include "Application/ui/QtController.h"
#include "Device/Manager.h"
#include "MainWindow.h"
#include "Pages/DlgDiagnosticSettings.h"
#include "Pages/PageMap.h"
#include "Program.h"
#include "QTestMain.h"
#include "SimulatedProgram.h"
#include "Splash.h"
#include "Services/Translation.h"
#include "Teskapp/ExtraHints.h"
#include "Teskapp/DriverPanel.h"
#include "Teskapp/FeaturesPanel.h"
#include "Teskapp/InjectionBar.h"
#include "Teskapp/ReadingsPanel.h"
#include "Teskapp/StatusPanel.h"
#include "TestFolder.h"
#include "WidgetShot.h"
#include "Widgets/ActionSet.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/Indicators.h"
#include "Widgets/ResizeHelper.h"
#include "Widgets/RWNotebook.h"
#include "Widgets/Ribbon.h"

namespace ProgramViews_qtest {

using namespace tesk;

namespace {

QColor WindowColour(const QWidget* w) { return w->autoFillBackground() ? w->palette().color(QPalette::Window) : QColor(); }

void Wheel(QWidget* target, int delta) {
    const QPointF local(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent wheel(local, target->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}

} // namespace

class ProgramViewsTest : public QObject {
    Q_OBJECT

    std::filesystem::path root;

    // The captions on a page that show less than their whole text: narrower than their shortest
    // form, a wrapped label lower than its lines, a combo's choice wider than its box.
    static QStringList CutTexts(QWidget& page) {
        QStringList cut;
        for (QComboBox* combo : page.findChildren<QComboBox*>()) {
            if (!combo->isVisible() || combo->isEditable()) continue;
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.frame = combo->hasFrame();
            const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
            if (field.width() < combo->fontMetrics().horizontalAdvance(combo->currentText())) cut << combo->objectName();
        }
        for (QWidget* w : page.findChildren<QWidget*>()) {
            if (!w->isVisible() || !(qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w))) continue;
            auto* label = qobject_cast<QLabel*>(w);
            // A push button's own minimum is the style's, wider than a short caption needs.
            auto* push = qobject_cast<QPushButton*>(w);
            const int needed = push ? push->fontMetrics().horizontalAdvance(push->text()) : w->minimumSizeHint().width();
            const bool narrow = w->width() < needed;
            const bool low = label && label->wordWrap() && w->height() < label->heightForWidth(w->width());
            if (narrow || low) cut << (w->objectName().isEmpty() ? w->property("text").toString() : w->objectName());
        }
        return cut;
    }

    // Started off-line, as a user who left it so: the first tick has run the logic's start.
    // The hint the program shows for a control, if any.
    static QString ShownHint(QWidget* control) {
        QToolTip::hideText();
        QTest::qWait(350); // a hidden tip goes after a short pause
        const QPoint at(4, 4);
        QHelpEvent help(QEvent::ToolTip, at, control->mapToGlobal(at));
        QApplication::sendEvent(control, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    static void StartOffLine(TProgram& program) {
        program.Config().OfflineMode = true;
        program.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&program.Window()));
        QTRY_VERIFY(program.Logic().SendUIStateChange());
    }

private slots:
    void initTestCase() { root = NewProgramTestFolder("tesk-views-"); }
    void cleanupTestCase() { std::filesystem::remove_all(root); }

    void offLineTheMenusWindowViewsBringUpTheirTabs() {
        TProgram program({});
        StartOffLine(program);
        TFormMainTeskKova& window = program.Window();
        struct Case {
            const char* item;
            bool inOut, obd;
        };
        for (const Case& c : {Case{"ActMainViewPlus", true, false}, Case{"ActMainViewPro", true, true},
                              Case{"ActMainViewStandard", false, false}}) {
            window.Action(c.item)->trigger();
            QVERIFY2(window.Ribbon()->IsTabVisible(rtInOut) == c.inOut, c.item);
            QVERIFY2(window.Ribbon()->IsTabVisible(rtOBD) == c.obd, c.item);
            // Off-line every view may be chosen; the chosen one alone is checked.
            for (const TMenuSwitch& view : ViewMenuItems) {
                QAction* item = window.Action(view.WindowAction);
                QVERIFY(item->isEnabled());
                QCOMPARE(item->isChecked(), std::string(view.WindowAction) == c.item);
            }
        }
        QCOMPARE(program.Config().WindowView, static_cast<int32_t>(wvDeviceStandard));
    }

    // The build's edition asks for a themed splash screen: its box takes the style's colour.
    void theSplashScreenTakesTheEditionsStyle() {
        TProgram program({});
        TSplash* splash = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* s = qobject_cast<TSplash*>(w)) splash = s;
        QVERIFY(splash);
        const std::optional<uint32_t> colour = SplashStyleColor(program.Custom());
        QVERIFY(colour);
        QCOMPARE(splash->pixmap().toImage().pixelColor(5, 5), ToQColor(*colour));
        QVERIFY(SaveWidgetShot(*splash, "splash-themed"));
    }

    // The logo's name ends as far from the logo's right edge as the icon starts from its left, in
    // the system's font and in wider ones: its last letter is never cut off at the edge.
    void theSplashLogoShowsTheProgramsNameWhole() {
        const QFont system = QApplication::font();
        QStringList faults;
        for (const QString& family : {QString(), QString("DejaVu Serif"), QString("DejaVu Sans Mono")}) {
            QFont font = system;
            if (!family.isEmpty()) font.setFamily(family);
            QApplication::setFont(font);
            const QImage logo = TSplash::Logo().toImage();
            int right = -1;
            // The name is drawn in white right of the icon.
            for (int x = 96; x < logo.width(); ++x)
                for (int y = 0; y < logo.height(); ++y)
                    if (qGray(logo.pixel(x, y)) > 160) right = x;
            if (right < 0 || logo.width() - 1 - right < 12)
                faults << QString("%1: the name ends at %2 of %3").arg(family.isEmpty() ? font.family() : family).arg(right).arg(logo.width());
        }
        QApplication::setFont(system);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
    }

    void theAdapterOnlyProgramHidesTheControllersCommands() {
        TProgram program({"-ADAPTERONLY"});
        program.Window().FormStart();
        for (const char* name : {"ActConfigBasic", "ActCalibrationMap", "ActFileLoadConfig", "ActDeviceLock",
                                 "ActMenuViewSelect", "ActOBDAdaptation"}) {
            QAction* action = program.Actions().Action(name);
            QVERIFY2(!IsActionShown(action) && !action->isEnabled(), name);
        }
        QVERIFY(IsActionShown(program.Actions().Action("ActOBDLiveData")));
    }

    // The adapter-alone program keeps the reading groups it hid at start whatever the hardware
    // flags say: with the Pro view off-line and the debug switch on, the analog inputs do not
    // come back, nor any debug readings.
    void theAdapterOnlyProgramKeepsTheReadingGroupsItHid() {
        TProgram program({"-ADAPTERONLY"});
        program.Config().WindowView = wvDevicePro_G;
        StartOffLine(program);
        program.Controller().Actions().SetChecked("ActShowDebugUI", true);
        program.Window().UpdateGUIToHardware();
        TCtlReadingsPanel2* panel = program.Window().ReadingsPanel();
        TReadingsGroup* inputs = panel->Group("PanelMainAIOInput");
        QVERIFY(inputs && !inputs->ParentPanel()->isVisibleTo(panel->Panel()));
        // The main window builds no debug group at all; should one be built, it must stay hidden.
        TReadingsGroup* debug = panel->Group(kDebugGroup);
        QVERIFY(!debug || !debug->ParentPanel()->isVisibleTo(panel->Panel()));
        QVERIFY(SaveWidgetShot(*program.Window().ReadingsColumn(), "adapter-only-readings"));
    }

    // While the application menu is open, its switches and window views follow the controller's
    // commands at every tick, not only when it opens.
    void theOpenApplicationMenuFollowsTheCommandsAtEveryTick() {
        TProgram program({});
        StartOffLine(program);
        TFormMainTeskKova& window = program.Window();
        TRibbonApplicationMenu* menu = window.Ribbon()->ApplicationMenu();
        window.Ribbon()->MenuButton()->click();
        QVERIFY(menu->isVisible());
        TControllerActions& actions = program.Controller().Actions();
        for (const char* name : {"ActShowExtraHints", "ActSwitchToDiagnosticCodesAfterConnect"}) {
            const TMenuSwitch* sw = nullptr;
            for (const TMenuSwitch& each : MenuSwitches)
                if (std::string(each.ControllerAction) == name) sw = &each;
            QVERIFY(sw);
            QAction* item = window.Action(sw->WindowAction);
            const bool was = actions.Checked(name);
            QCOMPARE(item->isChecked(), was);
            actions.SetChecked(name, !was);
            QTRY_COMPARE(item->isChecked(), !was);
        }
        QVERIFY(!window.Action("ActMainViewPlus")->isChecked());
        program.Config().WindowView = wvDevicePlus;
        QTRY_VERIFY(window.Action("ActMainViewPlus")->isChecked());
        QVERIFY(menu->isVisible());
        menu->close();
    }

    void temperatureFeatureButtonsOpenTheCorrectionsPageOnTheirTab() {
        TProgram program({});
        StartOffLine(program);
        TFormMainTeskKova& window = program.Window();
        auto* tabs = window.findChild<QTabWidget*>("PgCLinearCorrections");
        QVERIFY(tabs);
        auto* gas = window.findChild<TFeatureButton*>("BtnFeature_OptionTgasCorrActive");
        auto* reducer = window.findChild<TFeatureButton*>("BtnFeature_OptionTredCorrActive");
        QVERIFY(gas && reducer);
        tabs->setCurrentWidget(tabs->findChild<QWidget*>("TbSReducerTempCorr"));
        QTest::mouseClick(gas, Qt::LeftButton);
        QCOMPARE(window.ActivePage(), std::string("PageCorrections"));
        QCOMPARE(tabs->currentWidget()->objectName(), QString("TbSGasTempCorr"));
        program.Actions().Action("ActDeviceStatus")->trigger();
        QTest::mouseClick(reducer, Qt::LeftButton);
        QCOMPARE(window.ActivePage(), std::string("PageCorrections"));
        QCOMPARE(tabs->currentWidget()->objectName(), QString("TbSReducerTempCorr"));
    }

    // At the window's smallest size the basic configuration page is not squeezed: long captions
    // take a second line rather than running into their combos, and show whole.
    void theBasicPageFitsTheSmallestWindowWithEveryCaptionWhole() {
        TProgram program({});
        StartOffLine(program);
        TFormMainTeskKova& window = program.Window();
        window.resize(1016, 529);
        program.Actions().Action("ActConfigBasic")->trigger();
        QCOMPARE(window.ActivePage(), std::string("PageConfigBasic"));
        QTest::qWait(50);
        auto* contents = window.findChild<QWidget*>("PageConfigBasic_PnlPage");
        QVERIFY(contents && contents->isVisible());
        QVERIFY(contents->width() >= contents->minimumSizeHint().width());
        auto* label = contents->findChild<QLabel*>("Lbl_CmBConfReducerTempSensor");
        auto* combo = contents->findChild<QComboBox*>("CmBConfReducerTempSensor");
        QVERIFY(label && combo);
        QVERIFY(label->mapTo(contents, QPoint(label->width(), 0)).x() <= combo->mapTo(contents, QPoint(0, 0)).x());
        // Captions taking a second line make the page taller, a few layout passes on.
        QTRY_VERIFY2(CutTexts(*contents).isEmpty(), qPrintable(CutTexts(*contents).join("\n")));
    }

    // At the size the program first opens at on a 1280 x 800 screen (nine tenths of it, less a
    // frame) every page fits the notebook's width, in each language: no horizontal scroll bar.
    void atTheFirstStartSizeOfA1280By800ScreenNoPageScrollsSideways() {
        TProgram program({});
        StartOffLine(program);
        TFormMainTeskKova& window = program.Window();
        const TWindowSize size = WindowSizeAtStart(0, 0, {0, 0, 1280 - 8, 800 - 32}, 0, 0);
        window.resize(size.Width, size.Height);
        auto* scroll = window.findChild<QScrollArea*>("MainScrBNotebook");
        QVERIFY(scroll);
        QStringList wide;
        for (const char* language : {"ActLanguageEnglish", "ActLanguageItalian", "ActLanguageGreek"}) {
            program.Controller().Execute(language);
            for (const TPageAction& page : PageActions) {
                QAction* action = program.Actions().Action(page.ActionName);
                if (!action || !action->isEnabled()) continue;
                action->trigger();
                if (window.ActivePage() != page.PageName) continue;
                QTest::qWait(50);
                if (scroll->horizontalScrollBar()->isVisible())
                    wide << QString("%1 %2: %3 px too wide").arg(language, page.PageName).arg(scroll->horizontalScrollBar()->maximum());
                if (std::string_view(page.PageName) != "PageConfigBasic") continue;
                QWidget& basic = *window.findChild<QWidget*>("PageConfigBasic_PnlPage");
                // Captions taking a second line make the page taller, a few layout passes on.
                (void)QTest::qWaitFor([&] { return CutTexts(basic).isEmpty(); }, 3000);
                for (const QString& name : CutTexts(basic))
                        wide << QString("%1 %2: %3 cut").arg(language, page.PageName, name);
            }
        }
        program.Controller().Execute("ActLanguageEnglish");
        QVERIFY2(wide.isEmpty(), qPrintable(wide.join("\n")));
    }

    // The pages' fonts follow the window: the start page at 1280 x 800 and at 1920 x 1080, in
    // English and Greek, with larger print on the larger screen, every caption whole and no
    // scroll bar. The ribbon's captions are whole too, in English with none of the start tab's
    // groups shrunk.
    void theStartPageScalesWithTheWindowWithNothingCut() {
        QFETCH(QString, startLanguage);
        TProgram program({});
        program.Config().Language = startLanguage.toStdString();
        StartOffLine(program);
        TFormMainTeskKova& window = program.Window();
        auto* scroll = window.findChild<QScrollArea*>("MainScrBNotebook");
        auto* contents = window.findChild<QWidget*>("PageStatus_PnlPage");
        QVERIFY(scroll && contents);
        QVERIFY(window.MainResizeHelper()->Target() == window.Notebook());
        QStringList faults;
        // The language the program started in is looked at first, before any change of language.
        std::vector<const char*> languages = {"ActLanguageEnglish", "ActLanguageGreek"};
        if (startLanguage == "gr") std::swap(languages[0], languages[1]);
        for (const char* language : languages) {
            program.Controller().Execute(language);
            int smaller = 0;
            for (const QSize screen : {QSize(1280, 800), QSize(1920, 1080)}) {
                window.resize(screen.width() - 8, screen.height() - 32);
                QTest::qWait(50);
                TRibbon& ribbon = *window.Ribbon();
                (void)QTest::qWaitFor([&] { return CutTexts(*contents).isEmpty() && CutTexts(ribbon).isEmpty(); }, 3000);
                const QString at = QString("%1 %2x%3").arg(language).arg(screen.width()).arg(screen.height());
                for (const QString& name : CutTexts(*contents)) faults << at + ": " + name + " cut";
                for (const QString& name : CutTexts(ribbon)) faults << at + ": ribbon " + name + " cut";
                for (const TRibbonToolBar& bar : RibbonToolBars())
                    if (std::string_view(language) == "ActLanguageEnglish" && bar.Tab == rtStart && ribbon.IsToolBarCompact(bar.Name))
                        faults << at + ": " + QString::fromStdString(bar.Name) + " shrunk";
                if (scroll->horizontalScrollBar()->isVisible() || scroll->verticalScrollBar()->isVisible())
                    faults << at + ": scrolls";
                const int pixels = QFontInfo(contents->font()).pixelSize();
                if (pixels <= smaller) faults << at + ": print no larger";
                smaller = pixels;
                QVERIFY(SaveWidgetShot(window, QString("start-page-%1x%2-%3-from-%4").arg(screen.width()).arg(screen.height()).arg(language, startLanguage)));
            }
        }
        program.Controller().Execute("ActLanguageEnglish");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
    }

    // Both language menus of the ribbon mark the language the program runs in, from its start in
    // each language and after each change: the start tab's drop-down with its check marks, the
    // application menu's list (each item with its note, in that language) with the mark of its
    // item in force, the others' marks alike and unlike it.
    void theLanguageMenusMarkTheLanguageInForce() {
        QFETCH(QString, startLanguage);
        TProgram program({});
        program.Config().Language = startLanguage.toStdString();
        StartOffLine(program);
        TRibbon& ribbon = *program.Window().Ribbon();
        QMenu* drop = ribbon.DropDownMenu("AdvGwBLanguageSelect");
        QMenu* listed = nullptr;
        for (QToolButton* item : ribbon.ApplicationMenu()->findChildren<QToolButton*>())
            if (item->defaultAction() && item->defaultAction()->objectName() == "ActMenuLanguageSelect") listed = item->menu();
        QVERIFY(drop && listed);
        auto dropMarked = [drop] {
            emit drop->aboutToShow();
            QStringList names;
            for (QAction* action : drop->actions())
                if (action->isChecked()) names << action->objectName();
            return names.join(",");
        };
        // The items' faces, in menu order, with the glyph each shows.
        auto faces = [listed] {
            emit listed->aboutToShow();
            std::vector<std::pair<QString, QImage>> out;
            for (QAction* action : listed->actions())
                if (auto* item = qobject_cast<QWidgetAction*>(action))
                    if (auto* face = qobject_cast<QToolButton*>(item->defaultWidget()))
                        out.emplace_back(face->text(), face->icon().pixmap(16, 16).toImage());
            return out;
        };
        const QStringList order{"ActLanguageEnglish", "ActLanguageItalian", "ActLanguageGreek"};
        const QStringList notes{"Show user interface in English", "Show user interface in Italian", "Show user interface in Greek"};
        const QMap<QString, QString> actionOf{{"en", "ActLanguageEnglish"}, {"it", "ActLanguageItalian"}, {"gr", "ActLanguageGreek"}};
        QStringList faults;
        auto check = [&](const QString& language, const QString& way = QString()) {
            const QString said = language + way;
            if (dropMarked() != language) faults << said + ": the drop-down marks '" + dropMarked() + "'";
            const auto items = faces();
            if (items.size() != 3) {
                faults << said + ": " + QString::number(items.size()) + " items listed";
                return;
            }
            const int on = static_cast<int>(order.indexOf(language));
            for (int i = 0; i < 3; ++i) {
                const QString note = QString::fromStdString(Translate(notes[i].toStdString()));
                if (!items[i].first.endsWith("\n" + note)) faults << said + ": item '" + items[i].first + "' lacks its note '" + note + "'";
            }
            const int off1 = (on + 1) % 3, off2 = (on + 2) % 3;
            if (items[off1].second != items[off2].second) faults << said + ": the items not in force look unlike";
            if (items[off1].second == items[on].second) faults << said + ": the item in force carries no mark of its own";
        };
        check(actionOf.value(startLanguage));
        listed->popup(program.Window().mapToGlobal(QPoint(100, 100)));
        QTest::qWait(50);
        QVERIFY(SaveWidgetShot(*listed, "language-menu-in-" + startLanguage));
        listed->close();
        for (const char* name : {"ActLanguageGreek", "ActLanguageItalian", "ActLanguageEnglish"}) {
            const QString action(name);
            program.Controller().Execute(action.toStdString());
            check(action);
        }
        // As the user switches: an item of the drop-down, then an item of the application menu's list.
        const QStringList switches{"ActLanguageGreek", "ActLanguageItalian", "ActLanguageGreek", "ActLanguageEnglish"};
        for (const QString& action : switches) {
            emit drop->aboutToShow();
            for (QAction* item : drop->actions())
                if (item->objectName() == action) item->trigger();
            check(action, " from the drop-down");
        }
        for (const QString& action : switches) {
            emit listed->aboutToShow();
            QList<QWidgetAction*> items;
            for (QAction* a : listed->actions())
                if (auto* item = qobject_cast<QWidgetAction*>(a)) items << item;
            QWidgetAction* item = items.value(static_cast<int>(order.indexOf(action)));
            QVERIFY(item);
            qobject_cast<QToolButton*>(item->defaultWidget())->click();
            check(action, " from the application menu");
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
    }

    void theLanguageMenusMarkTheLanguageInForce_data() {
        QTest::addColumn<QString>("startLanguage");
        QTest::newRow("started in English") << "en";
        QTest::newRow("started in Italian") << "it";
        QTest::newRow("started in Greek") << "gr";
    }

    void theStartPageScalesWithTheWindowWithNothingCut_data() {
        QTest::addColumn<QString>("startLanguage");
        QTest::newRow("started in English") << "en";
        QTest::newRow("started in Greek") << "gr";
    }

    // A recorder buffer load lets the helper place the notebook's contents again, at the scales
    // it has already applied.
    void aRecorderBufferLoadRescalesTheNotebook() {
        TProgram program({});
        StartOffLine(program);
        TFormMainTeskKova& window = program.Window();
        window.resize(1600, 1000);
        QTest::qWait(50);
        TResizeHelper& helper = *window.MainResizeHelper();
        QWidget* placed = nullptr;
        for (QWidget* w : window.Notebook()->findChildren<QWidget*>()) {
            const TResizeInfo* info = helper.GetControlInfo(w);
            if (info && !info->Snapshot.LaidOut && !info->Snapshot.AutoSize && !info->Snapshot.IsTarget) {
                placed = w;
                break;
            }
        }
        QVERIFY(placed);
        const QRect where = placed->geometry();
        placed->setGeometry(where.translated(7, 7));
        window.UpdateFormAfterRecorderBufferLoad();
        QCOMPARE(placed->geometry(), where);
    }

    // At the window's smallest size the map chart's legend stays clear of the captions over the
    // plot in each language.
    void theMapLegendLeavesTheChartCaptionsClearInEveryLanguage() {
        TProgram program({});
        StartOffLine(program);
        TFormMainTeskKova& window = program.Window();
        window.resize(1, 1);
        program.Actions().Action("ActCalibrationMap")->trigger();
        QCOMPARE(window.ActivePage(), std::string("PageMap"));
        auto* chart = window.findChild<QWidget*>("ChtMap");
        QVERIFY(chart);
        const auto place = [chart](const char* name) {
            auto* w = chart->findChild<QWidget*>(name);
            return w && w->isVisible() ? w->geometry() : QRect();
        };
        QStringList overlaps;
        for (const char* language : {"ActLanguageEnglish", "ActLanguageItalian", "ActLanguageGreek"}) {
            program.Controller().Execute(language);
            QTest::qWait(50);
            const QRect legend = place("PnlMapLegend");
            QVERIFY2(legend.isValid(), language);
            for (const char* caption : {"LblLeftAxis", "PnlLeftDescr", "LblBottomAxis", "PnlBottomDescr"}) {
                const QRect r = place(caption);
                QVERIFY2(r.isValid(), caption);
                // Touching reads as overlapping: half a caption line stays clear below each.
                if (r.adjusted(0, 0, 0, r.height() / 2).intersects(legend))
                    overlaps << QString("%1: %2 on the legend").arg(language, caption);
            }
            QVERIFY(SaveWidgetShot(*chart, QString("map-chart-smallest-%1").arg(language)));
        }
        program.Controller().Execute("ActLanguageEnglish");
        QVERIFY2(overlaps.isEmpty(), qPrintable(overlaps.join("\n")));
    }

    // At the window's smallest size the OBD live data page keeps every row at its full height
    // (the page scrolls instead), with every caption whole, in each language. The adapter-alone
    // program shows the OBD tab off-line.
    void theOBDLiveDataPageKeepsItsRowsAtTheSmallestWindow() {
        TProgram program({"-ADAPTERONLY"});
        StartOffLine(program);
        TFormMainTeskKova& window = program.Window();
        window.resize(1016, 529);
        window.ChangePage("PageOBDLiveData", program.Actions().Action("ActOBDLiveData"), true);
        QCOMPARE(window.ActivePage(), std::string("PageOBDLiveData"));
        auto* contents = window.findChild<QWidget*>("PageOBDLiveData_PnlPage");
        QVERIFY(contents);
        QStringList faults;
        for (const char* language : {"ActLanguageEnglish", "ActLanguageItalian", "ActLanguageGreek"}) {
            program.Controller().Execute(language);
            QTest::qWait(100);
            for (QWidget* w : contents->findChildren<QWidget*>()) {
                if (!w->isVisible() || w->height() >= w->minimumSizeHint().height()) continue;
                faults << QString("%1: %2 %3 px high of %4").arg(language, w->objectName()).arg(w->height()).arg(w->minimumSizeHint().height());
            }
            for (const QString& cut : CutTexts(*contents)) faults << QString("%1: %2 cut").arg(language, cut);
            window.findChild<QScrollArea*>("MainScrBNotebook")->verticalScrollBar()->setValue(10000);
            QVERIFY(SaveWidgetShot(window, QString("obd-live-data-smallest-%1").arg(language)));
        }
        program.Controller().Execute("ActLanguageEnglish");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
    }

    // The diagnostic codes grid and the installation tests' channel lamps grow with the page,
    // also when a page is first shown in a window larger than designed: the grid's columns fill
    // its width and the lamps with their captions are larger at 1920 x 1080 than at 1280 x 800.
    void theDiagnosticsPagesScaleWithTheWindow() {
        TProgram program({});
        StartOffLine(program);
        TFormMainTeskKova& window = program.Window();
        QStringList faults;
        int lampBefore = 0;
        double captionBefore = 0;
        for (const QSize size : {QSize(1720, 943), QSize(1144, 691), QSize(1720, 943)}) {
            window.resize(size);
            QTest::qWait(50);
            const QString at = QString("%1x%2").arg(size.width()).arg(size.height());
            program.Actions().Action("ActDiagnosticCodes")->trigger();
            QTRY_COMPARE(window.ActivePage(), std::string("PageDiagnosticCodes"));
            QTest::qWait(50);
            auto* grid = window.findChild<QTableWidget*>("StGDiagnosticCodes");
            int columns = 0;
            for (int c = 0; c < grid->columnCount(); ++c) columns += grid->columnWidth(c);
            const int room = grid->viewport()->width();
            if (columns < room * 8 / 10 || columns > room) faults << QString("%1: columns %2 px in %3").arg(at).arg(columns).arg(room);

            program.Actions().Action("ActDiagnosticOtherTests")->trigger();
            QTRY_COMPARE(window.ActivePage(), std::string("PageDiagnosticOtherTests"));
            QTest::qWait(50);
            auto* lamp = window.findChild<TRoundIndicator*>("StIGasEmulatorMask1");
            const QWidget* panel = lamp->parentWidget();
            if (lamp->width() != std::min(panel->width(), panel->height()) || lamp->width() != lamp->height())
                faults << QString("%1: lamp %2x%3 in %4x%5").arg(at).arg(lamp->width()).arg(lamp->height()).arg(panel->width()).arg(panel->height());
            const double caption = QFontInfo(lamp->CaptionFont()).pixelSize();
            if (lampBefore > 0 && (size.width() > 1500) != (lamp->width() > lampBefore))
                faults << QString("%1: lamp %2 px after %3 px").arg(at).arg(lamp->width()).arg(lampBefore);
            if (captionBefore > 0 && (size.width() > 1500) != (caption > captionBefore))
                faults << QString("%1: lamp caption %2 px after %3 px").arg(at).arg(caption).arg(captionBefore);
            lampBefore = lamp->width();
            captionBefore = caption;
            QVERIFY(SaveWidgetShot(window, "installation-tests-" + at));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
    }

    // The map legend's two entries stand apart, an em between the petrol caption and the gas mark,
    // in every language at the window sizes of both screens.
    void theMapLegendEntriesStandApart() {
        TProgram program({});
        StartOffLine(program);
        TFormMainTeskKova& window = program.Window();
        program.Actions().Action("ActCalibrationMap")->trigger();
        QCOMPARE(window.ActivePage(), std::string("PageMap"));
        QStringList close;
        for (const char* language : {"ActLanguageEnglish", "ActLanguageItalian", "ActLanguageGreek"}) {
            program.Controller().Execute(language);
            for (const QSize size : {QSize(1144, 691), QSize(1720, 943)}) {
                window.resize(size);
                QTest::qWait(50);
                auto* petrol = window.findChild<QLabel*>("LblPetrolPoints");
                auto* gasMark = window.findChild<QLabel*>("ShpGasPoints");
                const int gap = gasMark->geometry().left() - petrol->geometry().right() - 1;
                const int em = petrol->fontMetrics().horizontalAdvance('M');
                const int inked = gasMark->geometry().left() - (petrol->geometry().left() + petrol->fontMetrics().horizontalAdvance(petrol->text()));
                if (gap < em || inked < em)
                    close << QString("%1 %2x%3: %4 px between \"%5\" and the gas mark, an em is %6")
                                 .arg(language).arg(size.width()).arg(size.height()).arg(std::min(gap, inked)).arg(petrol->text()).arg(em);
            }
        }
        program.Controller().Execute("ActLanguageEnglish");
        QVERIFY2(close.isEmpty(), qPrintable(close.join("\n")));
    }

    void theReadingsColumnTakesTheEditionsStylers() {
        TProgram program({});
        StartOffLine(program);
        TCtlReadingsPanel2* panel = program.Window().ReadingsPanel();
        QVERIFY(panel);
        // The build's edition: Office 2010 Silver, without a custom colour.
        const TPanelStyler silver = PanelStylerOf(psOffice2010Silver);
        QCOMPARE(program.Custom().ColorStyle(), csOffice2010Silver);
        QVERIFY(panel->PanelReadingsStyler().has_value());
        QCOMPARE(*panel->PanelReadingsStyler(), silver);
        QCOMPARE(WindowColour(panel->ScrBReadings()->viewport()), ToQColor(silver.Color));
        QCOMPARE(WindowColour(panel->Panel()->findChild<QWidget*>("PnlReadingsParent")), ToQColor(silver.Color));
        // The speed and cylinder bars carry the styler's two-part fill.
        const QBrush fill = panel->CylSwitchBar()->palette().brush(QPalette::Window);
        QVERIFY(fill.gradient());
        QCOMPARE(fill.gradient()->stops().front().second, ToQColor(silver.Color));
        QCOMPARE(fill.gradient()->stops().back().second, ToQColor(silver.ColorMirrorTo));
        // The switch: its strip and its picture's panel.
        QCOMPARE(WindowColour(panel->StatusPanel().MainPanelSwitch()), ToQColor(silver.Color));
        QCOMPARE(WindowColour(panel->StatusPanel().DriverPanel().PnlBSwitch()), ToQColor(silver.Color));
        // The dialogs' colour is the dialog styler's end colour, no longer the "take the styler's" value.
        QCOMPARE(program.Custom().CustomDialogColor(), silver.ColorTo);
        QVERIFY(SaveWidgetShot(*program.Window().ReadingsColumn(), "readings-column-edition-look"));
    }

    // The edition's window colour is the system's: the action list takes the palette's window
    // colour, and the dialog is no dark picture.
    void theDiagnosticActionSettingsDialogTakesThePalettesWindowColour() {
        TProgram program({});
        StartOffLine(program);
        QCOMPARE(program.Custom().CustomWindowColor(), kColorSystemWindow);
        QColor actions, panel;
        double dark = 1;
        QTimer::singleShot(0, [&] {
            (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000);
            auto* dialog = qobject_cast<TDlgDiagnosticSettings*>(QApplication::activeModalWidget());
            if (!dialog) return;
            QTest::qWait(100);
            actions = WindowColour(dialog->ScrollBox()->viewport());
            panel = WindowColour(dialog->findChild<QWidget*>("PnlActions"));
            const QImage shot = dialog->grab().toImage();
            int darkPixels = 0;
            for (int y = 0; y < shot.height(); y += 2)
                for (int x = 0; x < shot.width(); x += 2)
                    if (qGray(shot.pixel(x, y)) < 60) ++darkPixels;
            dark = darkPixels / (shot.width() / 2.0 * shot.height() / 2.0);
            SaveWidgetShot(*dialog, "DlgDiagnosticSettings_edition");
            dialog->reject();
        });
        program.Controller().ShowDiagnosticSettingsDialog();
        const QColor window = QApplication::palette().color(QPalette::Window);
        QCOMPARE(actions, window);
        QCOMPARE(panel, window);
        QVERIFY2(dark < 0.2, qPrintable(QString("%1 of the dialog is dark").arg(dark)));
    }

    // Texts the pages set while they were built follow each later change of language.
    void theAutoSetupAndStrategiesTextsFollowTheLanguage() {
        TProgram program({});
        StartOffLine(program);
        const char* const texts[] = {
            "Auto-Verification",
            "The system automatically adjusts the dose of gas on the basis of data from idling. If there is no possibility of "
            "switching fuels sequentially select option 'Switch all cylinders at the same time'.",
            "RPM >", "Switching to PETROL with automatic return to GAS when:"};
        const auto shown = [&program] {
            QStringList all;
            for (const char* page : {"PageAutoSetup_PnlPage", "PageConfigStrategies_PnlPage"}) {
                QWidget* panel = program.Window().findChild<QWidget*>(page);
                if (!panel) continue;
                for (QLabel* label : panel->findChildren<QLabel*>()) all << label->text();
                for (QGroupBox* group : panel->findChildren<QGroupBox*>()) all << group->title();
            }
            return all;
        };
        for (const char* language : {"ActLanguageItalian", "ActLanguageGreek", "ActLanguageEnglish"}) {
            program.Controller().Execute(language);
            const QStringList now = shown();
            QVERIFY(!now.isEmpty());
            for (const char* text : texts) {
                const QString translated = QString::fromStdString(Translate(text));
                QVERIFY2(now.contains(translated), qPrintable(QString("%1: %2").arg(language, translated)));
                if (std::string(language) != "ActLanguageEnglish")
                    QVERIFY2(translated != text && !now.contains(text), qPrintable(QString("%1: %2").arg(language, text)));
            }
        }
    }

    void theWheelOverTheReadingsScrollsThemOneLine() {
        TProgram program({});
        StartOffLine(program);
        TFormMainTeskKova& window = program.Window();
        // The Pro view shows every group, more than the column holds.
        window.Action("ActMainViewPro")->trigger();
        window.resize(1016, 529);
        QCoreApplication::processEvents();
        QScrollArea* scroll = window.ReadingsPanel()->ScrBReadings();
        QScrollBar* bar = scroll->verticalScrollBar();
        QTRY_VERIFY2(bar->maximum() > 2 * bar->singleStep(),
                     qPrintable(QString("%1 %2").arg(bar->maximum()).arg(bar->singleStep())));
        auto* reading = scroll->widget()->findChild<QLabel*>("Lbl_PanelMainReadingsRPM");
        QVERIFY(reading && reading->isVisible());
        Wheel(reading, -120);
        QCOMPARE(bar->value(), bar->singleStep());
        Wheel(reading, -120);
        QCOMPARE(bar->value(), 2 * bar->singleStep());
        Wheel(scroll->viewport(), 120);
        QCOMPARE(bar->value(), bar->singleStep());
        // Elsewhere in the window the readings stay where they are.
        auto* status = window.findChild<QWidget*>("MainScrBNotebook");
        QVERIFY(status);
        Wheel(status, -120);
        QCOMPARE(bar->value(), bar->singleStep());
    }
    // The main window's readings column has the standard groups, without the debug group, and
    // without a device its values keep the look they have with one: the schema's value colour on
    // the reading's own colour, the injection times printed in black.
    void theReadingsColumnShowsTheStandardGroupsInTheirColoursOffLine() {
        TProgram program({});
        StartOffLine(program);
        TCtlReadingsPanel2* panel = program.Window().ReadingsPanel();
        std::vector<std::string> built, expected;
        for (const auto& g : panel->Readings()) built.push_back(g->Name());
        for (const auto& g : ReadingsGroupCatalogue(StandardReadingsOptions(), false)) expected.push_back(g.Name);
        QCOMPARE(built, expected);
        QVERIFY(!panel->Group(kDebugGroup));
        QVERIFY(!panel->Panel()->findChild<QWidget*>("PnlMain_PanelMainOrvanDebug"));

        QVERIFY(!program.Manager().DeviceCompatible());
        TVariable* rpm = program.Logic().UIState()->FindVariable("RealRPM");
        TVariable* time = program.Logic().UIState()->FindVariable("RealTimeLPG_3");
        QVERIFY(rpm && time);
        const QColor red(255, 0, 0);
        ProgramWrite(*rpm, [](TVariable& v) {
            v.SetOnValueToColor([](TVariable&, TColor& c) { c = 0x0000FF; });
            v.SetIntValue(6500);
        });
        ProgramWrite(*time, [](TVariable& v) { v.SetDoubleValue(4.5); });
        auto* value = panel->Panel()->findChild<QLabel*>("Lbl_PanelMainReadingsRPM");
        auto* load = panel->Panel()->findChild<QLabel*>("LblValRealEngineLoad");
        auto* bar = panel->Panel()->findChild<TInjectionBar*>("Prb_ForRealTimeLPG_3");
        QVERIFY(value && load && bar);
        QTRY_VERIFY(value->text().startsWith("6500"));
        QTRY_COMPARE(bar->Value(), 4.5);
        const QColor navy(0x00, 0x15, 0x6E);
        QCOMPARE(value->palette().color(QPalette::WindowText), navy);
        QCOMPARE(load->palette().color(QPalette::WindowText), navy);
        QVERIFY(value->autoFillBackground());
        QCOMPARE(value->palette().color(QPalette::Window), red);
        QCOMPARE(bar->TextColor(), QColor(Qt::black));
        QVERIFY(SaveWidgetShot(*panel->Panel(), "ReadingsColumn_offline"));
    }

    void longDescriptionsBecomeTheSettingsHintsInTheProgramsHintWindow() {
        TProgram program({});
        StartOffLine(program);
        TFormMainTeskKova& window = program.Window();
        auto* cylinders = window.findChild<QComboBox*>("CmBConfCylindersCount");
        QVERIFY(cylinders);
        QTRY_VERIFY(cylinders->toolTip().contains("<b>Number of cylinders</b>"));
        QVERIFY(cylinders->toolTip().contains("Enter amount of cylinders."));

        // The one rich hint window, with its settings; the map page's grid hints are rich text too.
        auto* hint = window.findChild<THTMLHint*>(kMainHTMLHint.Name);
        QVERIFY(hint);
        QCOMPARE(hint->Settings().HideTimeoutMs, 10000);
        QCOMPARE(hint->Settings().MaxWidth, 320);
        auto* map = window.findChild<TPageMap*>("PageMap");
        QVERIFY(map);
        QVERIFY(map->ZeraCellHint(1, 1).contains("&lt;=") || map->ZeraCellHint(1, 1).contains("&gt;"));

        // Switched off, the plain hint comes back.
        QAction* option = program.Actions().Action("ActShowExtraHints");
        QVERIFY(option->isChecked());
        option->trigger();
        QVERIFY(!program.Config().ShowExtraHints);
        QTRY_VERIFY(!cylinders->toolTip().contains("<b>"));
    }

    // The configuration's hint styles act on the running program: no hints at all, the plain
    // hint without the rich hint window, and the rich hint window given back.
    void theHintStylesSwitchTheProgramsHints() {
        TProgram program({});
        StartOffLine(program);
        TFormMainTeskKova& window = program.Window();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The long descriptions on (another test may have left them off in the settings).
        if (!program.Config().ShowExtraHints) program.Actions().Action("ActShowExtraHints")->trigger();
        auto* cylinders = window.findChild<QComboBox*>("CmBConfCylindersCount");
        QVERIFY(cylinders);
        QTRY_VERIFY(cylinders->toolTip().contains("<b>Number of cylinders</b>"));
        const auto hint = [cylinders] { return ShownHint(cylinders); };
        QVERIFY(hint().contains("width:320px"));
        program.Config().ChangeHintStyle(APP_HINTS_SHORT);
        QString shown = hint();
        QVERIFY2(shown.contains("<b>Number of cylinders</b>") && !shown.contains("width:320px"), qPrintable(shown));
        program.Config().ChangeHintStyle(APP_HINTS_DISABLED);
        QCOMPARE(hint(), QString());
        program.Config().ChangeHintStyle(APP_HINTS_EXTENDED);
        shown = hint();
        QVERIFY2(shown.contains("width:320px") && shown.contains("<b>Number of cylinders</b>"), qPrintable(shown));
        QToolTip::hideText();
    }

    // Short hints chosen before the rich hint window is made stay short; extended hints bring it.
    void shortHintsChosenBeforeTheRichHintWindowStayShort() {
        TProgram program({});
        program.Config().ChangeHintStyle(APP_HINTS_SHORT);
        StartOffLine(program);
        if (!program.Config().ShowExtraHints) program.Actions().Action("ActShowExtraHints")->trigger();
        auto* cylinders = program.Window().findChild<QComboBox*>("CmBConfCylindersCount");
        QVERIFY(cylinders);
        QTRY_VERIFY(cylinders->toolTip().contains("<b>Number of cylinders</b>"));
        QVERIFY(program.Window().findChild<THTMLHint*>("MainHTMLHint"));
        QString shown = ShownHint(cylinders);
        QVERIFY2(shown.contains("<b>Number of cylinders</b>") && !shown.contains("width:320px"), qPrintable(shown));
        program.Config().ChangeHintStyle(APP_HINTS_EXTENDED);
        shown = ShownHint(cylinders);
        QVERIFY2(shown.contains("width:320px"), qPrintable(shown));
        QToolTip::hideText();
    }
};

TESK_QTEST_MAIN(ProgramViewsTest)
} // namespace ProgramViews_qtest
#include "ProgramViews_qtest.moc"
