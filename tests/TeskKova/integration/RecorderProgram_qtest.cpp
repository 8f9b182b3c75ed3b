// The whole program in a real window records the simulated controller on the recorder page, then
// shows the recording with the twin view on and off (pictures for a person to look at); closing
// then asks about the recording that was never saved. A short recording keeps its last values
// shown after the stop, and the rows' descriptions and values show whole in every language at the
// window sizes of a 1280 x 800 and a 1920 x 1080 screen, the smaller one after the larger.
// TESK_RECORDING_SECONDS sets how long it records: a few seconds by default, 120 for the long
// look at a recording of a working session.
#include <QtTest>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>

#include <filesystem>
#include <functional>

#include "Application/core/Controller.h"
#include "Application/core/ProgramLogic.h"
#include "Application/ui/QtController.h"
#include "Device/Manager.h"
#include "MainWindow.h"
#include "Pages/PageRecorder.h"
#include "Program.h"
#include "QTestMain.h"
#include "Recorder/DataRecorder.h"
#include "Simulator/SimPty.h"
#include "Simulator/Simulator.h"
#include "SimulatedProgram.h"
#include "TestFolder.h"
#include "WidgetShot.h"
#include "ui/CtlRecorderPanel.h"
#include "ui/CtlRecorderView.h"

namespace RecorderProgram_qtest {

using namespace tesk;

class RecorderProgramTest : public QObject {
    Q_OBJECT

    std::filesystem::path root;

    // Runs a step in the program's window with the controller connected and the recorder page
    // open; the simulator's line stops after the program has closed.
    void OnRecorderPage(const std::function<void(TProgram&, TFormMainTeskKova&, TCtlRecorderView&)>& step) {
        SimulatorOnPty line(root);
        {
            TProgram program(line.ProgramArgs());
            program.Show();
            TFormMainTeskKova& window = program.Window();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTRY_VERIFY_WITH_TIMEOUT(program.Manager().DeviceCompatible(), 30000);
            auto* page = window.findChild<TPageRecorder*>("PageRecorder");
            QVERIFY2(page, "the window holds the recorder page");
            program.Actions().Action("ActRecorder")->trigger();
            QTRY_COMPARE(window.ActivePage(), std::string("PageRecorder"));
            step(program, window, page->View());
            // A step that failed half-way leaves its recording: closing must not ask about it.
            DataRecorder().ClearBuffer(true);
        }
        line.pty.Stop();
    }

    static int RecordingSeconds() {
        bool ok = false;
        const int seconds = qEnvironmentVariableIntValue("TESK_RECORDING_SECONDS", &ok);
        return ok && seconds > 0 ? seconds : 3;
    }

private slots:
    void initTestCase() {
        root = NewProgramTestFolder("tesk-recorder-program-");
    }
    void cleanupTestCase() { std::filesystem::remove_all(root); }

    void aShortRecordingKeepsItsValuesAndEveryDescriptionShowsWhole() {
        OnRecorderPage([](TProgram& program, TFormMainTeskKova& window, TCtlRecorderView& view) {
            TDataRecorder& recorder = view.Recorder();
            program.Actions().Action("ActRecordStart")->trigger();
            QTRY_VERIFY(recorder.DataCount() >= 5);
            program.Actions().Action("ActRecordStop")->trigger();
            // Shorter than the cursor's first column: the cursor comes onto the last sample.
            QVERIFY2(recorder.DataCount() < kRecInitialReviewPosition, qPrintable(QString::number(recorder.DataCount())));
            QCOMPARE(view.ScrollPosition() + view.ReviewPosition(), recorder.DataCount() - 1);
            QVERIFY(view.CtlPanel().Widgets()[0].AValue->text() != "---");
            QVERIFY(view.findChild<QLabel*>("PnlRecTimeSpanValue")->text() != "00:00:00.000");

            QStringList cut;
            for (const char* language : {"ActLanguageEnglish", "ActLanguageItalian", "ActLanguageGreek"}) {
                program.Controller().Execute(language);
                for (const QSize size : {QSize(1720, 943), QSize(1144, 691)}) {
                    window.resize(size);
                    const auto look = [&] {
                        QStringList found;
                        // The page fits the room the window gives it: its rows' fonts do not hold it up.
                        if (window.findChild<QScrollArea*>("MainScrBNotebook")->verticalScrollBar()->maximum() > 0)
                            found << QString("%1 %2x%3: the page scrolls").arg(language).arg(size.width()).arg(size.height());
                        for (const TRecRowWidgets& row : view.CtlPanel().Widgets()) {
                            if (!row.BDesc->isVisible()) continue;
                            // The value's font follows its row, also when the window got smaller.
                            const QFontMetrics value(row.AValue->font());
                            if (value.height() > row.AValue->height() || value.horizontalAdvance(row.AValue->text()) > row.AValue->width())
                                found << QString("%1 %2x%3: value \"%4\" %5x%6 px in %7x%8").arg(language).arg(size.width()).arg(size.height())
                                           .arg(row.AValue->text()).arg(value.horizontalAdvance(row.AValue->text())).arg(value.height())
                                           .arg(row.AValue->width()).arg(row.AValue->height());
                            // What the button draws, fitted when its text, font or size last changed.
                            const auto [font, text] = ShownDescription(*row.BDesc);
                            if (std::pair(font, text) != FittedDescription(*row.BDesc))
                                found << QString("%1 %2x%3: \"%4\" drawn from a stale fit \"%5\"").arg(language).arg(size.width())
                                           .arg(size.height()).arg(row.BDesc->text(), text);
                            const QFontMetrics metrics(font);
                            int wide = 0;
                            for (const QString& part : text.split('\n')) wide = std::max(wide, metrics.horizontalAdvance(part));
                            const QRect room = row.BDesc->contentsRect().adjusted(3, 1, -3, -1);
                            // Whole: the same words, on one line or two.
                            if (text.simplified() != row.BDesc->text().simplified())
                                found << QString("%1 %2x%3: \"%4\" shown as \"%5\"").arg(language).arg(size.width()).arg(size.height())
                                           .arg(row.BDesc->text(), text);
                            else if (wide > room.width() || metrics.height() * (text.count('\n') + 1) > room.height())
                                found << QString("%1 %2x%3: \"%4\" %5x%6 px in %7x%8").arg(language).arg(size.width()).arg(size.height())
                                           .arg(text).arg(wide).arg(metrics.height() * (text.count('\n') + 1))
                                           .arg(room.width()).arg(room.height());
                        }
                        return found;
                    };
                    // The display server gives the window its size, and the rows' fonts follow it: looked
                    // at until whole (the limit only ends a fault).
                    QStringList found;
                    const bool whole = QTest::qWaitFor([&] { found = look(); return window.size() == size && found.isEmpty(); },
                                                       10000 * TESK_TIMEOUT_FACTOR);
                    if (!whole && window.size() != size)
                        found << QString("%1: the window did not take %2x%3").arg(language).arg(size.width()).arg(size.height());
                    cut << found;
                    SaveWidgetShot(window, QString("RecorderProgram_%1_%2").arg(language).arg(size.width()));
                }
            }
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
            program.Controller().Execute("ActLanguageEnglish");
            DataRecorder().ClearBuffer(true);
            QVERIFY(window.close());
        });
    }

    void recordsTheSimulatorAndShowsItWithAndWithoutTheTwinView() {
        OnRecorderPage([](TProgram& program, TFormMainTeskKova& window, TCtlRecorderView& view) {
            // The rows name the controller's readings from the program's catalogue.
            QVERIFY(view.CtlPanel().Model().Rows()[0].HasChannel());

            TDataRecorder& recorder = view.Recorder();
            program.Actions().Action("ActRecordStart")->trigger();
            QVERIFY(recorder.Recording());
            QTest::qWait(RecordingSeconds() * 1000);
            program.Actions().Action("ActRecordStop")->trigger();
            QVERIFY(!recorder.Recording());
            const int count = recorder.DataCount();
            QVERIFY(count > 0);
            QVERIFY(view.GraphWidth() >= count);
            // The view followed the recording: the newest sample in the window's last quarter.
            const int w = view.ViewWidth();
            if (count > w) QVERIFY2(view.ScrollPosition() + w >= count && view.ScrollPosition() <= count - w * 3 / 4,
                                    qPrintable(QString("%1 of %2").arg(view.ScrollPosition()).arg(count)));

            // The cursor on the last sample shows its values and the time since the start.
            view.SetReviewPosition(count - 1 - view.ScrollPosition());
            QVERIFY(view.CtlPanel().Widgets()[0].AValue->text() != "---");
            const QString span = view.findChild<QLabel*>("PnlRecTimeSpanValue")->text();
            QVERIFY2(span != "00:00:00.000", qPrintable(span));
            QVERIFY(view.TwinView());
            // As a person sees it: the layouts settled and a few ticks drawn.
            QTest::qWait(300);
            QVERIFY(SaveWidgetShot(window, "RecorderProgram_twin"));

            program.Actions().Action("ActRecorderTwinView")->trigger();
            QVERIFY(!view.TwinView());
            QVERIFY(!program.Controller().Actions().Checked("ActRecorderTwinView"));
            QVERIFY(view.CtlPanel().Widgets()[8].APanel->isHidden());
            QTest::qWait(300);
            QVERIFY(SaveWidgetShot(window, "RecorderProgram_single"));

            // The recording was never saved: closing asks about it, and No lets it go.
            QString asked;
            QTimer::singleShot(0, [&asked] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box) return;
                asked = box->text();
                SaveWidgetShot(*box, "RecorderProgram_closeQuestion");
                for (QAbstractButton* button : box->buttons())
                    if (button->text().remove('&') == "No") button->click();
            });
            QVERIFY(window.close());
            QCOMPARE(asked, QString("The recording is not saved. Save it?"));
        });
    }
};

TESK_QTEST_MAIN(RecorderProgramTest)
} // namespace RecorderProgram_qtest
#include "RecorderProgram_qtest.moc"
