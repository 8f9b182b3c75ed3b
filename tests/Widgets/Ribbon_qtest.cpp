#include <QtTest>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QWidgetAction>

#include "Application/core/MainWindowLayout.h"
#include "QTestMain.h"
#include "Widgets/ActionSet.h"
#include "Widgets/ActionShortcuts.h"
#include "Widgets/Ribbon.h"
#include "Services/Translation.h"
#include "TestPaths.h"

#include <cstdlib>

namespace Ribbon_qtest {

using namespace tesk;

// A button or label narrower than its caption needs, or reaching past its group: its group, text
// and widths; empty when it is whole (or is no such control).
QString ClippedControl(const QWidget* w) {
    if (!(qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLabel*>(w))) return {};
    const QWidget* group = w->parentWidget();
    if (w->width() >= w->sizeHint().width() && w->geometry().right() < group->contentsRect().right() + 1) return {};
    return QString("%1 '%2' %3 < %4").arg(group->objectName(), w->property("text").toString()).arg(w->width()).arg(w->sizeHint().width());
}

// Counts the paints of a ribbon's buttons and labels and notes each one painted cut.
class TPaintWatch : public QObject {
public:
    int Paints = 0;
    QStringList Cut;
    explicit TPaintWatch(QWidget& ribbon) {
        for (QWidget* w : ribbon.findChildren<QWidget*>())
            if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w)) w->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++Paints;
            if (const QString c = ClippedControl(static_cast<QWidget*>(watched)); !c.isEmpty()) Cut << c;
        }
        return false;
    }
};

class RibbonTest : public QObject {
    Q_OBJECT

    static QPoint TabCentre(TRibbon& ribbon, int index) { return ribbon.TabBar()->tabRect(index).center(); }

private slots:
    void tabsToolBarsAndControls() {
        TActionSet actions(MainWindowActionSpecs(), TActionSet::Which::All);
        TRibbon ribbon(MainWindowRibbonLayout(), [&](const std::string& n) { return actions.Action(n); });
        QCOMPARE(ribbon.TabBar()->count(), 6);
        const QStringList captions = {"Start", "Diagnostics", "Installation", "Recorder", "In/Out", "OBD"};
        for (int i = 0; i < 6; ++i) QCOMPARE(ribbon.TabCaption(i), captions[i]);

        for (const TRibbonToolBar& bar : RibbonToolBars()) {
            QWidget* group = ribbon.ToolBar(bar.Name);
            QVERIFY2(group, bar.Name.c_str());
            QCOMPARE(ribbon.IsToolBarVisible(bar.Name), !bar.HiddenAtStart);
            // Every tool bar shows its caption.
            bool captioned = false;
            for (QLabel* l : group->findChildren<QLabel*>()) captioned |= l->text() == QString::fromStdString(bar.Caption);
            QVERIFY2(captioned, bar.Name.c_str());
        }
        // The settings controls sit on four tabs: four Write buttons on one action.
        QCOMPARE(ribbon.ButtonsFor("ActSettingsWrite").size(), size_t(4));
        QCOMPARE(ribbon.ButtonsFor("ActSettingsWrite")[0]->defaultAction(), actions.Action("ActSettingsWrite"));
        QVERIFY(ribbon.DropDownMenu("AdvGwBDevicePort"));
        QVERIFY(ribbon.DropDownMenu("AdvGwBLanguageSelect"));
        auto* protocol = qobject_cast<QComboBox*>(ribbon.Control("CmBOBDProtocol"));
        QVERIFY(protocol);
        QCOMPARE(protocol->count(), 7);
        QCOMPARE(protocol->itemText(0), QString("ISO9141"));
        QVERIFY(qobject_cast<QComboBox*>(ribbon.Control("CmBOBDAutoConnect")));
        QVERIFY(ribbon.Control("PnlOBDAutoConnect"));
        auto* status = qobject_cast<QLineEdit*>(ribbon.Control("EdtOBDStatus"));
        QVERIFY(status && status->isReadOnly());

        // A lit button and a check box follow their actions; the box drives its action.
        actions.Action("ActSettingsWrite")->setChecked(true);
        QVERIFY(ribbon.ButtonsFor("ActSettingsWrite")[1]->isChecked());
        auto* offline = qobject_cast<QCheckBox*>(ribbon.Control("AdvChBDeviceOffLine"));
        QVERIFY(offline);
        QSignalSpy ran(actions.Action("ActDeviceOffLine"), &QAction::triggered);
        offline->click();
        QCOMPARE(ran.count(), 1);
        QVERIFY(actions.Action("ActDeviceOffLine")->isChecked());
        actions.Action("ActDeviceOffLine")->setChecked(false);
        QVERIFY(!offline->isChecked());

        // A hidden action hides its buttons, whichever way it is hidden.
        ribbon.resize(1016, 120);
        ribbon.show();
        QToolButton* play = ribbon.ButtonsFor("ActRecordPlay").at(0);
        actions.Action("ActRecordPlay")->setVisible(false);
        QVERIFY(play->isHidden());
        SetActionShown(actions.Action("ActSettingsWrite"), false);
        for (QToolButton* write : ribbon.ButtonsFor("ActSettingsWrite")) QVERIFY(write->isHidden());
        SetActionShown(actions.Action("ActSettingsWrite"), true);
        QVERIFY(!ribbon.ButtonsFor("ActSettingsWrite")[0]->isHidden());
        if (qEnvironmentVariableIsSet("TESK_SCREENSHOT_DIR")) {
            QDir().mkpath(qEnvironmentVariable("TESK_SCREENSHOT_DIR"));
            for (int tab : {0, 5}) {
                ribbon.SetCurrentTab(tab);
                ribbon.grab().save(qEnvironmentVariable("TESK_SCREENSHOT_DIR") + QString("/ribbon-tab%1.png").arg(tab));
            }
        }
    }

    // Small controls stand in columns of at most three rows, no taller together than a full-height
    // button; the OBD protocol's label, drop-down and list share one row.
    void smallControlsStackInColumns() {
        TActionSet actions(MainWindowActionSpecs(), TActionSet::Which::All);
        TRibbon ribbon(MainWindowRibbonLayout(), [&](const std::string& n) { return actions.Action(n); });
        ribbon.resize(1016, 120);
        ribbon.show();
        ribbon.SetCurrentTab(rtOBD);
        QVERIFY(QTest::qWaitForWindowExposed(&ribbon));
        const auto centre = [](QWidget* w) { return w->mapTo(w->window(), w->rect().center()); };
        QWidget* protocol = ribbon.Control("CmBOBDProtocol");
        QToolButton* drop = nullptr;
        for (QToolButton* b : ribbon.findChildren<QToolButton*>())
            if (b->objectName() == "AdvGwBOBDProtocol") drop = b;
        QVERIFY(drop);
        // One row: centred alike, to the pixel that rounding an odd height difference takes.
        const auto sameRow = [&](QWidget* a, QWidget* b) { return std::abs(centre(a).y() - centre(b).y()) <= 1; };
        QVERIFY(sameRow(drop, protocol));
        QVERIFY(centre(drop).x() < centre(protocol).x());
        // The label names the row; the drop-down beside it shows its arrow, its caption as its hint.
        auto* label = ribbon.findChild<QLabel*>("LblOBDProtocol");
        QVERIFY(label);
        QCOMPARE(label->text(), QString("Protocol:"));
        QVERIFY(sameRow(label, protocol));
        QVERIFY(label->mapTo(&ribbon, QPoint(label->width(), 0)).x() <= drop->mapTo(&ribbon, QPoint()).x());
        QCOMPARE(drop->toolButtonStyle(), Qt::ToolButtonIconOnly);
        QCOMPARE(drop->toolTip(), QString("Protocol:"));
        // Status and auto-connect below the protocol, in the same column.
        QWidget* status = ribbon.Control("EdtOBDStatus");
        QWidget* autoConnect = ribbon.Control("PnlOBDAutoConnect");
        QVERIFY(centre(status).y() > centre(protocol).y());
        QVERIFY(centre(autoConnect).y() > centre(status).y());
        QCOMPARE(status->mapTo(&ribbon, QPoint()).x(), autoConnect->mapTo(&ribbon, QPoint()).x());
        // Detect, Connect and Disconnect in one column beside them.
        const int detectX = ribbon.ButtonsFor("ActOBDDetect").at(0)->mapTo(&ribbon, QPoint()).x();
        QVERIFY(detectX > status->mapTo(&ribbon, QPoint()).x() + status->width() - 1);
        QCOMPARE(ribbon.ButtonsFor("ActOBDDisconnect").at(0)->mapTo(&ribbon, QPoint()).x(), detectX);
        // The settings group: Write full height, Read / Standard / Auto-Save stacked within its height.
        ribbon.SetCurrentTab(rtInstallation);
        QWidget* group = ribbon.ToolBar("AdvTbInstallationSettings");
        const auto inGroup = [&](const char* action) -> QToolButton* {
            for (QToolButton* b : ribbon.ButtonsFor(action))
                if (group->isAncestorOf(b)) return b;
            return nullptr;
        };
        QToolButton* write = inGroup("ActSettingsWrite");
        QToolButton* read = inGroup("ActSettingsRead");
        QVERIFY(write);
        QVERIFY(read);
        QVERIFY(read->toolButtonStyle() == Qt::ToolButtonTextBesideIcon);
        QVERIFY(read->mapTo(group, QPoint()).x() > write->mapTo(group, QPoint()).x());
        int bottom = 0;
        for (QWidget* w : group->findChildren<QWidget*>())
            if (qobject_cast<QToolButton*>(w) || qobject_cast<QCheckBox*>(w))
                bottom = std::max(bottom, w->mapTo(group, QPoint(0, w->height())).y());
        QVERIFY2(bottom - write->mapTo(group, QPoint()).y() <= 3 * (QFontMetrics(ribbon.font()).height() + 8),
                 "the small rows stand no higher than three lines");
    }

    void refusedTabChangeKeepsTheTab() {
        TActionSet actions(MainWindowActionSpecs(), TActionSet::Which::All);
        TRibbon ribbon(MainWindowRibbonLayout(), [&](const std::string& n) { return actions.Action(n); });
        ribbon.show();
        bool allow = false;
        QList<QPair<int, int>> asked;
        ribbon.OnTabChanging = [&](int from, int to) {
            asked.append({from, to});
            return allow;
        };
        QSignalSpy changed(&ribbon, &TRibbon::TabChanged);
        QTest::mouseClick(ribbon.TabBar(), Qt::LeftButton, {}, TabCentre(ribbon, rtInstallation));
        QCOMPARE(ribbon.CurrentTab(), int(rtStart));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(asked, (QList<QPair<int, int>>{{rtStart, rtInstallation}}));

        allow = true;
        QTest::mouseClick(ribbon.TabBar(), Qt::LeftButton, {}, TabCentre(ribbon, rtInstallation));
        QCOMPARE(ribbon.CurrentTab(), int(rtInstallation));
        QCOMPARE(changed.count(), 1);

        // Clicking the tab already shown asks nothing; a programmatic change is not asked either.
        asked.clear();
        QTest::mouseClick(ribbon.TabBar(), Qt::LeftButton, {}, TabCentre(ribbon, rtInstallation));
        allow = false;
        ribbon.SetCurrentTab(rtOBD);
        QCOMPARE(ribbon.CurrentTab(), int(rtOBD));
        QVERIFY(asked.isEmpty());

        // Hiding tabs: the adapter-alone program keeps Start, Recorder and OBD.
        for (int tab : {rtDiagnostics, rtInstallation, rtInOut}) ribbon.SetTabVisible(tab, false);
        QVERIFY(!ribbon.IsTabVisible(rtInOut));
        QVERIFY(ribbon.IsTabVisible(rtOBD));
    }

    void shortcutsReachHiddenActionsButNotDisabledOnes() {
        QMainWindow window;
        TActionSet actions(MainWindowActionSpecs(), TActionSet::Which::All);
        auto lookup = [&](const std::string& n) { return actions.Action(n); };
        TRibbon* ribbon = new TRibbon(MainWindowRibbonLayout(), lookup);
        window.setCentralWidget(ribbon);
        TActionShortcuts keys(&window, ShortcutActionOrder(), lookup);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        struct Case {
            QKeySequence key;
            const char* action;
        };
        const Case cases[] = {{QKeySequence(Qt::Key_F1), "ActDeviceStatus"},
                              {QKeySequence(Qt::CTRL | Qt::Key_R), "ActDeviceConnect"},
                              {QKeySequence(Qt::SHIFT | Qt::Key_F2), "ActOBDTroubleCodes"},
                              {QKeySequence(Qt::ALT | Qt::Key_F10), "ActCalibrationSetModel"},
                              // Shared keys go to the first action that has them.
                              {QKeySequence(Qt::CTRL | Qt::Key_F2), "ActMainLiveReadings"},
                              {QKeySequence(Qt::Key_F10), "ActCalibrationMap"}};
        for (const Case& c : cases) {
            QAction* action = actions.Action(c.action);
            QCOMPARE(keys.ActionFor(c.key), action);
            QSignalSpy ran(action, &QAction::triggered);
            QTest::keySequence(&window, c.key);
            QCOMPARE(ran.count(), 1);
        }
        QSignalSpy other(actions.Action("ActPageLiveReadings"), &QAction::triggered);
        QTest::keySequence(&window, QKeySequence(Qt::CTRL | Qt::Key_F2));
        QCOMPARE(other.count(), 0);

        // Hidden (the model page's Enter, the Write command while writing is automatic) still runs.
        for (const char* name : {"ActHiddenModelManualWrite", "ActSettingsWrite"}) {
            QAction* hidden = actions.Action(name);
            SetActionShown(hidden, false);
            QSignalSpy ran(hidden, &QAction::triggered);
            QTest::keySequence(&window, hidden->shortcut());
            QVERIFY2(ran.count() == 1, name);
        }
        // Disabled: nothing runs.
        QAction* map = actions.Action("ActCalibrationMap");
        map->setEnabled(false);
        QSignalSpy none(map, &QAction::triggered);
        QTest::keyClick(&window, Qt::Key_F10);
        QCOMPARE(none.count(), 0);
        QVERIFY(!keys.ShortcutFor(QKeySequence(Qt::Key_F10))->isEnabled());
    }

    // The controller gives the model page's hidden Enter its key only while the page is shown,
    // after the window made its shortcuts: the key works from then on.
    void aKeyGivenLaterStillRunsItsAction() {
        QMainWindow window;
        // The model chart's read-only keyboard edit has the focus.
        auto* edit = new QLineEdit;
        edit->setReadOnly(true);
        window.setCentralWidget(edit);
        QAction write;
        write.setEnabled(false);
        TActionShortcuts keys(&window, {"ActHiddenModelManualWrite"}, [&](const std::string&) { return &write; });
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        write.setShortcut(QKeySequence(Qt::Key_Return));
        write.setEnabled(true);
        QCOMPARE(keys.ActionFor(QKeySequence(Qt::Key_Return)), &write);
        QVERIFY(keys.ShortcutFor(QKeySequence(Qt::Key_Return))->isEnabled());
        edit->setFocus();
        QSignalSpy ran(&write, &QAction::triggered);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(ran.count(), 1);
    }

    void pageActionsAreExclusivePerTab() {
        TActionSet actions(MainWindowActionSpecs(), TActionSet::Which::All);
        actions.Action("ActConfigBasic")->trigger();
        actions.Action("ActConfigAutoSetup")->trigger();
        QVERIFY(actions.Action("ActConfigAutoSetup")->isChecked());
        QVERIFY(!actions.Action("ActConfigBasic")->isChecked());
        // Another tab's group is untouched; choosing the lit page again keeps it lit.
        actions.Action("ActDiagnosticCodes")->trigger();
        QVERIFY(actions.Action("ActConfigAutoSetup")->isChecked());
        actions.Action("ActDiagnosticCodes")->trigger();
        QVERIFY(actions.Action("ActDiagnosticCodes")->isChecked());
    }

    void applicationMenuColumns() {
        TActionSet actions(MainWindowActionSpecs(), TActionSet::Which::All);
        TRibbon ribbon(MainWindowRibbonLayout(), [&](const std::string& n) { return actions.Action(n); });
        TRibbonApplicationMenu* menu = ribbon.ApplicationMenu();
        QCOMPARE(menu->QuickStartItemCount(), 11);
        QCOMPARE(menu->QuickStartItem(0)->defaultAction(), actions.Action("ActQuickConfigAutoSetup"));
        QCOMPARE(menu->QuickStartItem(10)->defaultAction(), actions.Action("ActMainSwitchToDiagnosticCodesAfterConnect"));
        // An on/off item shows its state: a check box on or off beside its text.
        QAction* onOff = actions.Action("ActMainSwitchToDiagnosticCodesAfterConnect");
        QVERIFY(onOff->isCheckable());
        onOff->setChecked(true);
        const QImage on = menu->QuickStartItem(10)->icon().pixmap(16).toImage();
        onOff->setChecked(false);
        const QImage off = menu->QuickStartItem(10)->icon().pixmap(16).toImage();
        QVERIFY(!on.isNull() && !off.isNull());
        QVERIFY(on != off);

        std::vector<std::string> alone = StandaloneQuickActions();
        alone.insert(alone.end(), StandaloneMenuSwitches().begin(), StandaloneMenuSwitches().end());
        menu->SetQuickStart(alone);
        for (int i = 0; i < 10; ++i) {
            QVERIFY(!menu->QuickStartItem(i)->isHidden());
            QCOMPARE(menu->QuickStartItem(i)->defaultAction(), actions.Action(alone[size_t(i)]));
        }
        QVERIFY(menu->QuickStartItem(10)->isHidden());
        menu->SetItemSpacing(12);
        QCOMPARE(menu->ItemSpacing(), 12);

        QSignalSpy shown(menu, &TRibbonApplicationMenu::AboutToShow);
        ribbon.show();
        ribbon.MenuButton()->click();
        QCOMPARE(shown.count(), 1);
        QVERIFY(menu->isVisible());
        if (qEnvironmentVariableIsSet("TESK_SCREENSHOT_DIR"))
            menu->grab().save(qEnvironmentVariable("TESK_SCREENSHOT_DIR") + "/application-menu.png");
        // Running an item closes the menu.
        QSignalSpy ran(actions.Action("ActQuickOBDLiveData"), &QAction::triggered);
        menu->QuickStartItem(1)->click();
        QCOMPARE(ran.count(), 1);
        QVERIFY(!menu->isVisible());
    }

    // The marks of the application menu's items (the language list's circles, the on/off items'
    // boxes), on and off, stand clear of the edges of their pictures: no side of one is cut off.
    void theMenusMarksAreDrawnWhole() {
        TActionSet actions(MainWindowActionSpecs(), TActionSet::Which::All);
        TRibbon ribbon(MainWindowRibbonLayout(), [&](const std::string& n) { return actions.Action(n); });
        actions.Action("ActLanguageItalian")->setChecked(true);
        actions.Action("ActMainSwitchToDiagnosticCodesAfterConnect")->setChecked(true);
        QStringList cut;
        int marks = 0;
        for (QToolButton* item : ribbon.ApplicationMenu()->findChildren<QToolButton*>()) {
            const bool face = qobject_cast<QMenu*>(item->parentWidget()) != nullptr;
            if (item->icon().isNull() || !(face || (item->defaultAction() && item->defaultAction()->isCheckable()))) continue;
            ++marks;
            const QImage image = item->icon().pixmap(item->icon().availableSizes().value(0)).toImage();
            bool clear = true;
            for (int x = 0; x < image.width(); ++x)
                clear = clear && qAlpha(image.pixel(x, 0)) == 0 && qAlpha(image.pixel(x, image.height() - 1)) == 0;
            for (int y = 0; y < image.height(); ++y)
                clear = clear && qAlpha(image.pixel(0, y)) == 0 && qAlpha(image.pixel(image.width() - 1, y)) == 0;
            if (!clear) cut << item->text().section('\n', 0, 0);
        }
        QVERIFY(marks >= 4);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(", ")));
    }

    // Narrowed, a tab's widest groups put their captions on two lines in a smaller font before the
    // tab scrolls sideways; widened again, they get their full captions back.
    void groupsShrinkTheirCaptionsBeforeTheTabScrolls() {
        TActionSet actions(MainWindowActionSpecs(), TActionSet::Which::All);
        TRibbon ribbon(MainWindowRibbonLayout(), [&](const std::string& n) { return actions.Action(n); });
        ribbon.resize(1600, 200);
        ribbon.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ribbon));
        std::vector<std::string> start;
        for (const TRibbonToolBar& bar : RibbonToolBars())
            if (bar.Tab == rtStart && !bar.HiddenAtStart) start.push_back(bar.Name);
        auto page = ribbon.findChild<QWidget*>(QString::fromLatin1(RibbonTabs.at(rtStart).Name));
        auto scroll = qobject_cast<QScrollArea*>(page->parentWidget()->parentWidget());
        QVERIFY(scroll);
        auto compact = [&] {
            int n = 0;
            for (const std::string& name : start) n += ribbon.IsToolBarCompact(name);
            return n;
        };
        QTRY_COMPARE(compact(), 0);
        const int full = page->minimumSizeHint().width();
        ribbon.resize(full - 40, 200);
        QTRY_VERIFY(compact() > 0);
        QTRY_VERIFY(page->minimumSizeHint().width() <= scroll->viewport()->width());
        QTRY_VERIFY(!scroll->horizontalScrollBar()->isVisible());
        QVERIFY(compact() < int(start.size()));
        if (qEnvironmentVariableIsSet("TESK_SCREENSHOT_DIR"))
            ribbon.grab().save(qEnvironmentVariable("TESK_SCREENSHOT_DIR") + "/ribbon-compact.png");
        ribbon.resize(1600, 200);
        QTRY_COMPARE(compact(), 0);
    }

    // The controls of the shown tab narrower than their captions need, or reaching past their group.
    static QStringList Clipped(TRibbon& ribbon) {
        QStringList cut;
        for (QWidget* w : ribbon.findChildren<QWidget*>())
            if (w->isVisible())
                if (const QString c = ClippedControl(w); !c.isEmpty()) cut << c;
        return cut;
    }

    // A caption that changes, on the tab shown or on one out of sight, widens its group to hold it.
    void groupsMeasureAgainWhenACaptionChanges() {
        QFETCH(bool, outOfSight);
        TActionSet actions(MainWindowActionSpecs(), TActionSet::Which::All);
        TRibbon ribbon(MainWindowRibbonLayout(), [&](const std::string& n) { return actions.Action(n); });
        ribbon.resize(1600, 200);
        ribbon.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ribbon));
        QTRY_VERIFY2(Clipped(ribbon).isEmpty(), qPrintable(Clipped(ribbon).join("\n")));
        if (outOfSight) ribbon.SetCurrentTab(rtDiagnostics);
        QTest::qWait(20);
        actions.Action("ActDeviceStatus")->setText(QString::fromUtf8("Κατάσταση συσκευής"));
        actions.Action("ActFactorySettings")->setText(QString::fromUtf8("Εργοστασιακές ρυθμίσεις"));
        for (QLabel* l : ribbon.ToolBar("AdvTbStartLanguage")->findChildren<QLabel*>())
            if (l->text() == "Language") l->setText(QString::fromUtf8("Γλώσσα του προγράμματος"));
        ribbon.SetCurrentTab(rtStart);
        QTRY_VERIFY2(Clipped(ribbon).isEmpty(), qPrintable(Clipped(ribbon).join("\n")));
        for (const char* name : {"AdvTbStartDevice", "AdvTbStartOperations", "AdvTbStartLanguage"})
            QVERIFY2(!ribbon.IsToolBarCompact(name), name);
    }
    void groupsMeasureAgainWhenACaptionChanges_data() {
        QTest::addColumn<bool>("outOfSight");
        QTest::newRow("shown") << false;
        QTest::newRow("out of sight") << true;
    }

    // At the designed width a change to Greek makes groups too wide for their tabs. No paint after
    // the change shows a button or caption narrower than its text, on any tab: the groups are
    // measured, shrunk and placed before the ribbon is painted again.
    void aChangeOfLanguageIsNeverPaintedHalfLaidOut() {
        SetCatalogueDir(TESK_LOCALE_BUILD_DIR);
        SetTranslationLanguage("en");
        TActionSet actions(MainWindowActionSpecs(), TActionSet::Which::All);
        TRibbon ribbon(MainWindowRibbonLayout(), [&](const std::string& n) { return actions.Action(n); });
        ribbon.resize(1016, 200);
        ribbon.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ribbon));
        QTRY_VERIFY2(Clipped(ribbon).isEmpty(), qPrintable(Clipped(ribbon).join("\n")));
        TPaintWatch watch(ribbon);

        SetTranslationLanguage("gr");
        for (const TActionSpec& spec : MainWindowActionSpecs())
            if (!spec.Caption.empty()) actions.Action(spec.Name)->setText(QString::fromStdString(Translate(spec.Caption)));
        for (const TRibbonToolBar& bar : MainWindowRibbonLayout().ToolBars)
            for (QLabel* caption : ribbon.ToolBar(bar.Name)->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
                caption->setText(QString::fromStdString(Translate(bar.Caption)));
        SetTranslationLanguage("en");
        int compact = 0;
        for (int tab = 0; tab < ribbon.TabBar()->count(); ++tab) {
            ribbon.SetCurrentTab(tab);
            const int before = watch.Paints;
            QTRY_VERIFY2(watch.Paints > before && Clipped(ribbon).isEmpty(), qPrintable(Clipped(ribbon).join("\n")));
            for (const TRibbonToolBar& bar : MainWindowRibbonLayout().ToolBars) compact += bar.Tab == tab && ribbon.IsToolBarCompact(bar.Name);
        }
        QVERIFY(compact > 0);
        QVERIFY2(watch.Cut.isEmpty(), qPrintable(watch.Cut.join("\n")));
    }

    // A command hidden by the program (a language without its texts) is not listed in the
    // application menu's sub-menu; shown again, it is back in its place at the next opening.
    void applicationSubMenusListOnlyShownCommands() {
        TActionSet actions(MainWindowActionSpecs(), TActionSet::Which::All);
        TRibbon ribbon(MainWindowRibbonLayout(), [&](const std::string& n) { return actions.Action(n); });
        QMenu* languages = nullptr;
        for (QMenu* m : ribbon.ApplicationMenu()->findChildren<QMenu*>())
            if (m->title() == "Select language") languages = m;
        QVERIFY(languages);
        auto listed = [languages] {
            emit languages->aboutToShow();
            QStringList items;
            for (QAction* a : languages->actions()) {
                if (a->isSeparator()) continue;
                auto* face = qobject_cast<QWidgetAction*>(a) ? qobject_cast<QToolButton*>(static_cast<QWidgetAction*>(a)->defaultWidget()) : nullptr;
                items << (face ? face->text().section('\n', 0, 0) : a->text());
            }
            return items;
        };
        QVERIFY(listed().contains("German (DE)"));
        SetActionShown(actions.Action("ActLanguageGerman"), false);
        QStringList now = listed();
        QVERIFY(!now.contains("German (DE)"));
        QCOMPARE(now.size(), int(LanguageActions.size()) - 1);
        SetActionShown(actions.Action("ActLanguageGerman"), true);
        now = listed();
        QCOMPARE(now.indexOf("German (DE)"), 2);
    }

    // A group caption wider than its buttons ("Recording" in Greek under its one Start button)
    // stands clear of the group's frame on both sides, so its last letter does not meet the
    // frame line and read as cut.
    void aWideGroupCaptionStandsClearOfItsFrame() {
        TActionSet actions({{"ActStart", "\u0388\u03BD\u03B1\u03C1\u03BE\u03B7", "", "", 0, false, false}}, TActionSet::Which::All);
        TRibbonLayout layout;
        layout.Tabs = {{"TbOnly", "Only"}};
        TRibbonControl start{};
        start.Kind = TRibbonControlKind::Button;
        start.ActionName = "ActStart";
        layout.ToolBars = {{"AdvTbRecorder", "\u039A\u03B1\u03C4\u03B1\u03B3\u03C1\u03B1\u03C6\u03AE", 0, false, {start}}};
        TRibbon ribbon(layout, [&](const std::string& n) { return actions.Action(n); });
        ribbon.resize(400, 120);
        ribbon.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ribbon));
        QWidget* group = ribbon.ToolBar("AdvTbRecorder");
        QLabel* caption = group->findChild<QLabel*>();
        QVERIFY(caption);
        QTRY_VERIFY(caption->width() > ribbon.ButtonsFor("ActStart").at(0)->width());
        // The columns inside the frame where the caption's rows show anything but the background.
        const QImage image = group->grab().toImage();
        const QRgb background = image.pixel(group->width() / 2, caption->geometry().top());
        int first = -1, last = -1;
        for (int x = 1; x < image.width() - 1; ++x)
            for (int y = caption->geometry().top(); y <= caption->geometry().bottom(); ++y)
                if (image.pixel(x, y) != background) {
                    if (first < 0) first = x;
                    last = x;
                }
        QVERIFY(first > 0);
        const int left = first - 1, right = image.width() - 2 - last;
        QVERIFY2(left >= 3 && right >= 3, qPrintable(QString("%1 px clear on the left, %2 on the right").arg(left).arg(right)));
    }

    // The ribbon and the action set build from any layout they are given.
    void buildsFromTheLayoutItIsGiven() {
        const std::vector<TActionSpec> specs = {{"ActOne", "One", "", "Ctrl+1", 0, false, true},
                                                {"ActTwo", "Two", "", "", 0, true, false}};
        TActionSet own(specs, TActionSet::Which::WindowOwn);
        QVERIFY(own.Action("ActOne"));
        QVERIFY(!own.Action("ActTwo"));
        TActionSet actions(specs, TActionSet::Which::All);
        QVERIFY(actions.Action("ActTwo")->isCheckable());

        TRibbonLayout layout;
        layout.Tabs = {{"TbOnly", "Only"}};
        const auto control = [](TRibbonControlKind kind, const char* name, const char* action) {
            TRibbonControl c{};
            c.Kind = kind;
            c.ControlName = name;
            c.ActionName = action;
            return c;
        };
        layout.ToolBars = {{"AdvTbOnly", "Group", 0, false,
                            {control(TRibbonControlKind::Button, "", "ActOne"),
                             control(TRibbonControlKind::CheckBox, "ChBTwo", "ActTwo")}}};
        layout.MenuLeft.emplace_back().ActionName = "ActOne";
        layout.QuickStart = {"ActTwo"};
        TRibbon ribbon(layout, [&](const std::string& n) { return actions.Action(n); });
        QCOMPARE(ribbon.TabBar()->count(), 1);
        QCOMPARE(ribbon.TabCaption(0), QString("Only"));
        QVERIFY(ribbon.ToolBar("AdvTbOnly"));
        QCOMPARE(ribbon.ButtonsFor("ActOne").size(), size_t(1));
        QVERIFY(qobject_cast<QCheckBox*>(ribbon.Control("ChBTwo")));
        QCOMPARE(ribbon.ApplicationMenu()->QuickStartItemCount(), 1);
    }
};

TESK_QTEST_MAIN(RibbonTest)
} // namespace Ribbon_qtest
#include "Ribbon_qtest.moc"
