// The recorder page on synthetic recordings of several sets and blocks: review by mouse and
// buttons, find, the twin view, the channel menu, a load whose warning box lets the view paint,
// incremental painting while recording, and a worker appending while the page repaints.
#include "Pages/PageRecorder.h"
#include "QTestMain.h"

#include "Application/core/ControllerActions.h"

#include "RecorderRig.h"
#include "WidgetShot.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace PageRecorder_qtest {

using namespace tesk;
using namespace std::chrono_literals;

namespace {

// Collects the rectangles a widget is asked to paint.
struct PaintSpy : QObject {
    // Holds the rectangle of every paint event, in the order the widget received them.
    QVector<QRect> rects;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) rects << static_cast<QPaintEvent*>(event)->rect();
        // Returning false lets each paint event reach the widget, so the spy only observes.
        return false;
    }
};

void SendMouse(QWidget* target, QEvent::Type type, int x, Qt::MouseButtons buttons)
{
    // Every event lands at height 40; only the horizontal position varies.
    const QPointF local(x, 40);
    // Move events carry no triggering button while press and release report the left one; the
    // buttons argument gives the held state.
    QMouseEvent event(type, local, target->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// 700 samples, a 1.5 s pause, 300 more in a second block, then a second set whose channels come in
// another order (RealPcol left out) with 500 samples. RPM peaks at 9999 at positions 123 and 456.
void Record(test::RecorderRig& rig)
{
    // RPM swings around 3000 by up to 2500 except at samples 123 and 456, so a maximum search has
    // one first hit, at 123.
    auto rpm = [](int i) { return i == 123 || i == 456 ? 9999.0 : 3000 + 2500 * std::sin(i / 40.0); };
    // The state repeats every 400 samples: 1 for the first 40, 3 up to 120, 4 up to 150 and 5 for
    // the rest.
    auto state = [](int i) { return i % 400 < 40 ? 1.0 : i % 400 < 120 ? 3.0 : i % 400 < 150 ? 4.0 : 5.0; };
    rig.recorder.StartRecording();
    for (int i = 0; i < 700; ++i)
        rig.Sample({state(i), rpm(i), 20 + i / 10.0, 1 + std::cos(i / 25.0)}, i == 699 ? 1500ms : 60ms);
    rig.recorder.StopRecording();
    rig.recorder.StartRecording();
    for (int i = 700; i < 1000; ++i) rig.Sample({state(i), rpm(i), 20 + i / 10.0, 1 + std::cos(i / 25.0)});
    rig.recorder.StopRecording();
    TVariableRecList second;
    const TVariableRecList& all = rig.recorder.AllVariables();
    // Takes channels 0, 2 and 1 in that order, so the second set has three channels and leaves out
    // index 3; its samples below therefore give three values.
    for (int index : {0, 2, 1}) second.Add(all.Item(index));
    rig.recorder.CurrentVariables().Assign(&second);
    rig.recorder.StartRecording();
    // The third channel falls from 120 by 0.2 per sample.
    for (int i = 1000; i < 1500; ++i) rig.Sample({state(i), rpm(i), 120 - (i - 1000) / 5.0});
    rig.recorder.StopRecording();
}

struct Page {
    test::RecorderRig rig;
    // Members are built in declaration order, so the rig and its recorder exist before the page
    // uses them and before view binds to the page.
    TPageRecorder page{rig.recorder};
    TControllerActions actions;
    int beeps = 0;
    TCtlRecorderView& view = page.View();
    Page()
    {
        page.SetActions(&actions);
        view.SetOnBeep([this] { ++beeps; });
        page.resize(1000, 480);
        // The base panel and the inner page panel are sized along with the page itself.
        page.PnlBasePage()->resize(1000, 480);
        page.PnlPage()->resize(1000, 480);
        page.show();
        // Lets layout and the first paint happen before any test reads the widgets.
        QApplication::processEvents();
    }
    QString Value(int row) { return view.CtlPanel().Widgets()[static_cast<size_t>(row)].AValue->text(); }
    // A value as the row's channel formats it.
    QString Text(int row, double v)
    {
        const auto& rec = view.CtlPanel().Model().Rows()[static_cast<size_t>(row)].ARec;
        // Formats through the row channel's own display format, so comparisons do not hard-code
        // decimals.
        return QString::fromStdString(RecorderValueText(v, rec->Source->DisplayFormat()));
    }
    // The span label shows the reviewed sample's time and its interval from the previous sample.
    QString Span() { return view.findChild<QLabel*>("PnlRecTimeSpanValue")->text(); }
};

} // namespace

class PageRecorder : public QObject {
    Q_OBJECT
private slots:
    void showsSetsBlocksAndTheTwinView()
    {
        Page p;
        Record(p.rig);
        p.view.RefreshValues();
        p.view.SetScrollPosition(0);
        p.view.SetReviewPosition(150);
        QApplication::processEvents();
        // The rows follow the last set's channel order.
        QCOMPARE(p.view.CtlPanel().Widgets()[0].BDesc->text(), QString("RealTgas  [°C]"));
        QCOMPARE(p.view.CtlPanel().Widgets()[1].BDesc->text(), QString("RealRPM  [rpm]"));
        QVERIFY(SaveWidgetShot(p.page, "RecorderPage_twin"));

        // The second block starts with a black column; the window shows positions 600..
        p.view.SetScrollPosition(600);
        QApplication::processEvents();
        const QImage graph = p.view.Graph()->grab().toImage();
        // With scroll 600, column 100 is sample 700, the first of the second block, which starts
        // with a black column; column 99 still shows the gas colour.
        QCOMPARE(graph.pixelColor(100, 5), QColor(Qt::black));
        QCOMPARE(graph.pixelColor(99, 5), QColor(0xDD, 0xFF, 0xDD)); // gas
        p.page.RecorderShowHideScalePanelExecute();
        QVERIFY(p.actions.Checked("ActRecorderViewScalePanel"));
        QVERIFY(SaveWidgetShot(p.page, "RecorderPage_scale_second_block"));

        // Twin view starts on, so this turns it off and unchecks the action; afterwards row 8 is
        // hidden while row 7 stays shown.
        p.page.RecorderTwinViewExecute();
        QVERIFY(!p.view.TwinView());
        QVERIFY(!p.actions.Checked("ActRecorderTwinView"));
        QVERIFY(p.view.CtlPanel().Widgets()[8].APanel->isHidden());
        QVERIFY(!p.view.CtlPanel().Widgets()[7].APanel->isHidden());
        p.page.RecorderViewFullGraphsRangeExecute();
        QVERIFY(p.view.FullGraphsRange());
        QApplication::processEvents();
        QVERIFY(SaveWidgetShot(p.page, "RecorderPage_single_full_range"));
        // With the full graphs range on, the data stripes action is disabled.
        QVERIFY(!p.actions.Enabled("ActRecorderViewDataStripes"));
    }

    // In the twin view four slots share a band of the scale; each one's bar and range labels
    // stay clear of the others' (they overprinted as "400120" and "[%]ms]").
    void twinViewScaleLabelsDoNotOverprint()
    {
        Page p;
        Record(p.rig);
        p.view.CtlPanel().SetVariableLookup([&p](const std::string& name) { return p.rig.device.FindVariable(name); });
        QVERIFY(p.view.TwinView());
        p.page.RecorderShowHideScalePanelExecute();
        auto& rows = p.view.CtlPanel().Model().Rows();
        // Slots 8 and 9 take copies of rows 1 and 0, so the four band slots show real channels.
        rows[8] = rows[1];
        rows[9] = rows[0];
        const int band[] = {0, 1, 8, 9};
        auto* scale = p.view.findChild<QWidget*>("PntRecScale");
        QVERIFY(scale);
        auto show = [&](std::initializer_list<int> shown) {
            // Sets each band slot visible only if it is in the list, then grabs the scale.
            for (int s : band) rows[static_cast<size_t>(s)].ARec->Visible = std::find(shown.begin(), shown.end(), s) != shown.end();
            return scale->grab().toImage();
        };
        const QImage ground = show({});
        std::vector<QImage> alone;
        for (int s : band) alone.push_back(show({s}));
        // Checks every pair of slots pixel by pixel: a pixel that differs from the empty ground in
        // both single-slot images means two slots paint the same spot.
        for (size_t a = 0; a < alone.size(); ++a)
            for (size_t b = a + 1; b < alone.size(); ++b)
                for (int y = 0; y < ground.height(); ++y)
                    for (int x = 0; x < ground.width(); ++x) {
                        const QRgb g = ground.pixel(x, y);
                        if (alone[a].pixel(x, y) != g && alone[b].pixel(x, y) != g)
                            QFAIL(qPrintable(QString("slots %1 and %2 both paint %3,%4").arg(band[a]).arg(band[b]).arg(x).arg(y)));
                    }
        // All four slots are shown again for the saved shot.
        show({0, 1, 8, 9});
        QVERIFY(SaveWidgetShot(*scale, "RecorderScale_twin_band"));
    }

    void reviewFollowsButtonsAndMouseAndShowsTheSample()
    {
        Page p;
        Record(p.rig);
        p.view.RefreshValues();
        p.view.SetScrollPosition(0);
        p.view.SetReviewPosition(10);
        // Review position 10 at scroll 0 is ten 60 ms intervals, giving 600 ms with a 60 ms step.
        QCOMPARE(p.Span(), QString("00:00:00.600  (60ms)"));
        // Row 0 is RealTgas, so sample 10 is 20 + 10/10 = 21.
        QCOMPARE(p.Value(0), p.Text(0, 21)); // RealTgas of sample 10

        const struct {
            bool big;
            QAction* action;
            int expected;
        } steps[] = {{false, p.view.ActReviewRight(), 11}, {true, p.view.ActReviewRight(), 27},
                     {true, p.view.ActReviewLeft(), 11}, {false, p.view.ActReviewLeft(), 10}};
        auto* bigStep = p.view.findChild<QCheckBox*>("ChBReviewBigStep");
        for (const auto& step : steps) {
            bigStep->setChecked(step.big);
            step.action->trigger();
            QCOMPARE(p.view.ReviewPosition(), step.expected);
        }

        // A drag past the right edge stops at the last visible column.
        QWidget* graph = p.view.Graph();
        // The press at 11 lands next to the cursor at 10 and grabs it, so the move to 5000 drags
        // it and is clamped to ViewWidth - 1.
        SendMouse(graph, QEvent::MouseButtonPress, 11, Qt::LeftButton);
        SendMouse(graph, QEvent::MouseMove, 5000, Qt::LeftButton);
        SendMouse(graph, QEvent::MouseButtonRelease, 5000, Qt::NoButton);
        QCOMPARE(p.view.ReviewPosition(), p.view.ViewWidth() - 1);
        // A click away from the cursor moves it there.
        SendMouse(graph, QEvent::MouseButtonPress, 300, Qt::LeftButton);
        SendMouse(graph, QEvent::MouseButtonRelease, 300, Qt::NoButton);
        QCOMPARE(p.view.ReviewPosition(), 300);

        // The first sample after the pause.
        p.view.SetScrollPosition(500);
        // Scroll 500 plus review 200 is sample 700, whose interval is the 1500 ms pause.
        p.view.SetReviewPosition(200);
        QVERIFY2(p.Span().endsWith("  (>1s)"), qPrintable(p.Span()));
        // A sample of the second set: RPM found by name though the set lists it third.
        p.view.SetScrollPosition(1000);
        p.view.SetReviewPosition(0);
        // Sample 1000 is the first of the second set and not a spike, so the expected RPM is
        // computed with the plain sine formula.
        QCOMPARE(p.Value(1), p.Text(1, 3000 + 2500 * std::sin(1000 / 40.0)));
        // Nothing under the cursor.
        p.view.SetScrollPosition(1400);
        p.view.SetReviewPosition(300);
        QCOMPARE(p.Value(0), QString("---"));
        QCOMPARE(p.Span(), QString("00:00:00.000"));
    }

    void findMarksTheFirstExtremeAndBeepsWhileRecording()
    {
        Page p;
        Record(p.rig);
        p.view.RefreshValues();
        p.view.SetScrollPosition(0);
        p.view.SetReviewPosition(5);
        QMenu* menu = p.view.CtlPanel().PrepareMenu(1); // RealRPM
        auto* findMax = menu->findChild<QAction*>("MnIChannelsFindMax");
        QVERIFY(findMax && findMax->isEnabled());
        findMax->trigger();
        // The first maximum is at sample 123, and the scroll is moved to a whole multiple of the
        // view width.
        QCOMPARE(p.view.ScrollPosition() + p.view.ReviewPosition(), 123);
        QCOMPARE(p.view.ScrollPosition() % p.view.ViewWidth(), 0);
        QCOMPARE(p.Value(1), p.Text(1, 9999));

        p.rig.recorder.StartRecording();
        // A find started while recording calls the beep callback once.
        p.view.FindAndMarkValueInBlock(1, false);
        QCOMPARE(p.beeps, 1);
        p.rig.recorder.StopRecording();
    }

    void menuOffersChannelsAndTheOBDCategoryFollowsTheConnection()
    {
        Page p;
        // Channel 3 is marked as OBD in both the full and the current list.
        p.rig.recorder.AllVariables().Item(3).Category = "OBD";
        p.rig.recorder.CurrentVariables().Item(3).Category = "OBD";
        bool obdUnavailable = true;
        // The context callback reads obdUnavailable by reference on every PrepareMenu, so changing
        // the flag affects the next menu built.
        p.view.CtlPanel().SetOfferContext([&] {
            TRecOfferContext context;
            context.OBDUnavailable = obdUnavailable;
            return context;
        });
        QMenu* menu = p.view.CtlPanel().PrepareMenu(0);
        QAction* none = nullptr;
        for (QAction* action : menu->findChildren<QAction*>())
            if (action->text() == "(No connection with OBD)") none = action;
        // While OBD is unavailable, the disabled placeholder is shown and the OBD channel's own
        // action is absent.
        QVERIFY(none && !none->isEnabled());
        QVERIFY(!menu->findChild<QAction*>("MnIChannel_Rec3"));

        obdUnavailable = false;
        menu = p.view.CtlPanel().PrepareMenu(0);
        QAction* pcol = menu->findChild<QAction*>("MnIChannel_Rec3");
        QVERIFY(pcol);
        // Picking the channel puts RealPcol into row 0, the row the menu was built for, and the
        // saved order then lists it first.
        pcol->trigger();
        QCOMPARE(p.view.CtlPanel().Model().Rows()[0].Name(), std::string("RealPcol"));
        QCOMPARE(p.view.CtlPanel().MenuTag(), 0);
        TOrderArray order{};
        p.view.GetVariablesOrder(order);
        QCOMPARE(order[0], std::string("RealPcol"));
    }

    // The load replaces the channel list and warns before the views rebuild: a tick and a paint
    // inside that box must only see what the rows hold themselves.
    void tickAndPaintInsideALoadWarningAreSafe()
    {
        Page p;
        Record(p.rig);
        p.view.RefreshValues();
        // The header has an unknown channel, Mystery, between RealSystemState and RealRPM,
        // followed by two samples whose RPM values are 850 and 900.
        const std::string header = "Date/Time|x;RecordingTime;RealSystemState||0|5|*;Mystery|x|0|1|*;RealRPM|rpm|0|1|*";
        const std::string text = "RECDATA\r\nDecimalSeparator;\".\"\r\n" + header + "\r\nRECBLOCK\r\n" +
                                 "2024-03-01 10:00:00.000;0.000;5;999;850\r\n2024-03-01 10:00:00.060;0.060;5;999;900\r\n";
        const std::string path = p.rig.Path("mystery.rec");
        test::WriteFileBytes(path, text);
        int paintedInside = 0;
        // Runs while the load's warning box is open: a tick, a repaint and a shot taken in the
        // middle of the load, which must happen exactly once.
        p.rig.ui.whileOpen = [&](const test::ShownBox&) {
            p.page.UpdateCyclicValues();
            p.view.Graph()->repaint();
            SaveWidgetShot(p.page, "RecorderPage_inside_load_warning");
            ++paintedInside;
        };
        TOrderArray order{};
        QVERIFY(p.rig.recorder.ReadBuffer(path, order));
        QCOMPARE(paintedInside, 1);
        p.page.RefreshValueLabels();
        p.view.SetScrollPosition(0);
        p.view.SetReviewPosition(1);
        // After the load, row 0 is RealRPM and review position 1 reads the second sample, 900.
        QCOMPARE(p.view.CtlPanel().Model().Rows()[0].Name(), std::string("RealRPM"));
        QCOMPARE(p.Value(0), p.Text(0, 900));
    }

    void recordingInvalidatesOnlyTheNewColumns()
    {
        Page p;
        p.rig.recorder.StartRecording();
        for (int i = 0; i < 20; ++i) p.rig.Sample({5, 1000.0 + i, 30, 1});
        // The first update and event pass paint the initial 20 samples before the spy is
        // installed, so the spy sees only the later repaints.
        p.page.UpdateCyclicValues();
        QApplication::processEvents();
        PaintSpy spy;
        p.view.Graph()->installEventFilter(&spy);
        p.rig.Sample({5, 1100, 30, 1});
        p.rig.Sample({5, 1200, 30, 1});
        p.page.UpdateCyclicValues();
        QApplication::processEvents();
        // At least one repaint must follow the two new samples.
        QVERIFY(!spy.rects.isEmpty());
        // Two new columns and one on each side of them.
        for (const QRect& rect : spy.rects) QVERIFY2(rect.width() <= 5, qPrintable(QString::number(rect.width())));
        // While recording, the value label shows the newest sample, 1200.
        QCOMPARE(p.Value(0), p.Text(0, 1200)); // the latest sample while recording

        // Far beyond the window the view scrolls so the newest sample sits at three quarters.
        for (int i = 0; i < 2000; ++i) p.rig.Sample({5, 1000, 30, 1});
        p.page.UpdateCyclicValues();
        const int w = p.view.ViewWidth();
        QCOMPARE(p.view.ScrollPosition(), p.rig.recorder.Position() - w * 3 / 4);
        // The graph grows to at least as many columns as the recorder's position.
        QVERIFY(p.view.GraphWidth() >= p.rig.recorder.Position());
        p.rig.recorder.StopRecording();
    }

    void workerAppendsWhileThePageRepaints()
    {
        Page p;
        // A real clock makes the worker's sample times follow wall time.
        p.rig.recorder.SetClock([] { return RecNow(); });
        p.rig.recorder.StartRecording();
        std::atomic<bool> stop{false};
        std::thread worker([&] {
            for (int i = 0; !stop; ++i) {
                {
                    // The lock is held only while the device value is written; AddSample runs
                    // after the guard is released.
                    TVariablesLockGuard lock(VariablesLock());
                    p.rig.Device("RealRPM").SetDoubleValue(i % 7000);
                }
                p.rig.recorder.AddSample();
                std::this_thread::sleep_for(10ms);
            }
        });
        // About 40 ticks of 10 ms each update and repaint the page while the worker keeps
        // appending.
        for (int tick = 0; tick < 40; ++tick) {
            p.page.UpdateCyclicValues();
            p.view.Graph()->repaint();
            QTest::qWait(10);
        }
        stop = true;
        worker.join();
        p.rig.recorder.StopRecording();
        // The worker must have added at least one sample before it stopped.
        QVERIFY(p.rig.recorder.DataCount() > 0);
    }
};

TESK_QTEST_MAIN(PageRecorder)
} // namespace PageRecorder_qtest
#include "PageRecorder_qtest.moc"
