// The whole program in a real window against the simulated controller, walked through as a person
// would: every ribbon tab, every command on it, the application menu and the readings column's
// buttons. Each tab, page and dialog is saved as a picture; a dialog the command opens is closed
// by a watcher so the walk never waits on a person.
#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <filesystem>
#include <utility>

#include "Application/core/Controller.h"
#include "Application/core/MainWindowLayout.h"
#include "Device/Manager.h"
#include "MainWindow.h"
#include "Program.h"
#include "QTestMain.h"
#include "Recorder/DataRecorder.h"
#include "Simulator/SimPty.h"
#include "Simulator/Simulator.h"
#include "Teskapp/ReadingsPanel.h"
#include "SimulatedProgram.h"
#include "TestFolder.h"
#include "WidgetShot.h"
#include "Widgets/Ribbon.h"

namespace ProgramTour_qtest {

using namespace tesk;

namespace {

// Closes whatever modal window or popup a command opened, after saving its picture under the
// name of the step that opened it.
class TModalCloser : public QObject {
public:
    QString Step;
    QStringList Seen;

    TModalCloser() {
        FTimer.setInterval(150);
        connect(&FTimer, &QTimer::timeout, this, [this] { CloseOne(); });
        FTimer.start();
    }

private:
    QTimer FTimer;
    void CloseOne() {
        QWidget* open = QApplication::activePopupWidget();
        if (!open) open = QApplication::activeModalWidget();
        if (!open || !open->isVisible()) return;
        const QString name = "Tour_" + Step + "_" + (open->objectName().isEmpty() ? open->metaObject()->className() : open->objectName());
        Seen << name;
        SaveWidgetShot(*open, name);
        if (auto* dialog = qobject_cast<QDialog*>(open)) dialog->reject();
        else open->close();
    }
};

// How far a tab's row of groups scrolls sideways: 0 when every command on it is in view.
int SidewaysOverflow(TRibbon& ribbon, int tab) {
    const QString name = QString::fromLatin1(RibbonTabs.at(static_cast<size_t>(tab)).Name);
    QWidget* page = ribbon.findChild<QWidget*>(name);
    for (QWidget* w = page; w; w = w->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(w)) return scroll->horizontalScrollBar()->isVisible() ? scroll->horizontalScrollBar()->maximum() : 0;
    return 0;
}

QString Safe(QString s) { return s.replace(QRegularExpression("[^A-Za-z0-9]"), ""); }

} // namespace

class ProgramTourTest : public QObject {
    Q_OBJECT

    std::filesystem::path root;

private slots:
    void initTestCase() {
        root = NewProgramTestFolder("tesk-tour-");
    }
    void cleanupTestCase() { std::filesystem::remove_all(root); }

    void everyTabCommandAndReadingsButton() {
        SimulatorOnPty line(root);
        {
            TProgram program(line.ProgramArgs());
            program.Show();
            TFormMainTeskKova& window = program.Window();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTRY_VERIFY_WITH_TIMEOUT(program.Manager().DeviceCompatible(), 30000);
            TRibbon& ribbon = *window.Ribbon();
            // The window opens to fit the screen; the tabs are checked at the designed size.
            window.resize(1016, 529);
            QStringList scrolling;
            // The window's own texts follow the language; in every language every tab fits the
            // designed window (groups shrink their captions rather than let the tab scroll).
            for (const auto& [command, start] : {std::pair{"ActLanguageItalian", "Avvio"}, std::pair{"ActLanguageGreek", "Έναρξη"},
                                                 std::pair{"ActLanguageEnglish", "Start"}}) {
                program.Controller().Execute(command);
                QTRY_COMPARE(ribbon.TabCaption(rtStart), QString::fromUtf8(start));
                for (int tab = 0; tab < kRibbonTabCount; ++tab) {
                    if (!ribbon.IsTabVisible(tab)) continue;
                    ribbon.SetCurrentTab(tab);
                    // The ribbon fits a tab over a few passes of the event loop, one group at a
                    // time; on a loaded machine a short fixed wait saw it half-way.
                    (void)QTest::qWaitFor([&] { return SidewaysOverflow(ribbon, tab) == 0; }, 5000);
                    const int overflow = SidewaysOverflow(ribbon, tab);
                    if (overflow) qInfo() << command << ribbon.TabCaption(tab) << "scrolls sideways by" << overflow << "px";
                    if (overflow) scrolling << QString("%1 %2 by %3 px").arg(command).arg(tab).arg(overflow);
                    SaveWidgetShot(ribbon, QString("Tour_Ribbon_%1_%2").arg(command).arg(tab));
                }
                SaveWidgetShot(window, QString("Tour_%1").arg(command));
            }
            TModalCloser closer;

            for (int tab = 0; tab < kRibbonTabCount; ++tab) {
                if (!ribbon.IsTabVisible(tab)) continue;
                const QString tabName = Safe(ribbon.TabCaption(tab));
                ribbon.SetCurrentTab(tab);
                QTest::qWait(100);
                (void)QTest::qWaitFor([&] { return SidewaysOverflow(ribbon, tab) == 0; }, 5000);
                QVERIFY(SaveWidgetShot(window, "Tour_Tab" + tabName));
                SaveWidgetShot(ribbon, "Tour_Ribbon" + tabName);
                // Every tab fits the designed window.
                const int overflow = SidewaysOverflow(ribbon, tab);
                if (overflow) qInfo() << tabName << "scrolls sideways by" << overflow << "px";
                if (overflow) scrolling << QString("%1 by %2 px").arg(tabName).arg(overflow);
                for (const TRibbonToolBar& bar : RibbonToolBars()) {
                    if (bar.Tab != tab) continue;
                    for (const TRibbonControl& control : bar.Controls) {
                        if (control.ActionName.empty() || control.ActionName == "ActDeviceConnect" ||
                            control.ActionName == "ActDeviceOffLine")
                            continue;
                        QAction* action = window.Action(control.ActionName);
                        if (!action || !action->isEnabled() || !action->isVisible()) continue;
                        closer.Step = tabName + "_" + Safe(QString::fromStdString(control.ActionName));
                        action->trigger();
                        QTest::qWait(150);
                        QVERIFY2(SaveWidgetShot(window, "Tour_" + closer.Step), qPrintable(closer.Step));
                    }
                }
            }

            // The application menu.
            closer.Step = "Menu";
            QTimer::singleShot(300, [&] {
                SaveWidgetShot(*ribbon.ApplicationMenu(), "Tour_ApplicationMenu");
                ribbon.ApplicationMenu()->close();
            });
            ribbon.MenuButton()->click();
            QTest::qWait(500);
            QVERIFY(!ribbon.ApplicationMenu()->isVisible());

            // The readings column's own buttons: expanders, the line speed, the gas valve and cylinders.
            static const QRegularExpression readingsButton("^(SpBExpand_|BtnActDeviceBaudRate|SpBGasValve|SpBGasEmulatorMask)");
            for (QAbstractButton* button : window.findChildren<QAbstractButton*>(readingsButton)) {
                if (!button->isVisible() || !button->isEnabled()) continue;
                closer.Step = "Readings_" + Safe(button->objectName());
                button->click();
                QTest::qWait(150);
                QVERIFY(SaveWidgetShot(window, "Tour_" + closer.Step));
            }
            qInfo() << "dialogs seen:" << closer.Seen;
            QVERIFY2(scrolling.isEmpty(), qPrintable(scrolling.join(", ")));
            // Under load (or a sanitizer's slowdown) the simulated line can miss a time-out during the
            // tour and the program reconnects; the close checks below need the connection, the
            // tour's checks are above.
            if (!program.Manager().DeviceCompatible()) QSKIP("the connection dropped during the tour");
            // The Recorder tab's Start recorded: closing asks about the recording, and the
            // watcher's Cancel keeps the window; once the buffer is cleared nothing is asked.
            // (Unless the tour's own Clear, confirmed, already emptied the buffer.)
            closer.Step = "Close";
            if (DataRecorder().Unsaved()) {
                QVERIFY(!window.close());
                QVERIFY2(closer.Seen.last().startsWith("Tour_Close_"), qPrintable(closer.Seen.last()));
            }
            if (program.Controller().Actions().Enabled("ActRecordStop")) program.Controller().Execute("ActRecordStop");
            DataRecorder().ClearBuffer(true);
            QVERIFY(window.close());
        }
        line.pty.Stop();
    }
};

TESK_QTEST_MAIN(ProgramTourTest)
} // namespace ProgramTour_qtest
#include "ProgramTour_qtest.moc"
