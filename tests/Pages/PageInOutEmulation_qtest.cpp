// The lambda emulation pages on the application logic with the simulated controller and its
// analog in/out extension: model points dragged on the charts move in steps of 0.1 V and stop
// at the input range, a rectangle of threshold cells takes the edit's value while choosing one
// cell writes nothing, a stored selection outside the grid stays on it, the fuel pump line shows
// its coefficients and pins point 3, and an unknown input type draws on the empty range.
#include "AIO/ModuleAIO.h"
#include "Application/core/AccessoryHosts.h"
#include "Application/core/Logic.h"
#include "LogicRig.h"
#include "Model/UserWrite.h"
#include "Pages/CtlInOutEmulation.h"
#include "Pages/PageInOutEmulation.h"
#include "QTestMain.h"
#include "RecordingFormFactory.h"
#include "Services/Translation.h"
#include "TestPaths.h"
#include "WidgetShot.h"
#include "Widgets/XYPlot.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <QtTest>

namespace PageInOutEmulation_qtest {

using namespace tesk;

namespace {

// Writes through ProgramWrite with a callback on the variable, not through the UserSet* calls; the
// tests use it for values the user never typed, such as a selection outside the grid or an unknown
// input type.
void Set(test::LogicRig& rig, const std::string& name, double value) {
    ProgramWrite(rig.UI(name), [value](TVariable& v) { v.SetDoubleValue(value); });
}
// Reads the variable back from the rig's UI state, so each check sees what the page wrote there
// rather than what a widget shows.
double Get(test::LogicRig& rig, const std::string& name) { return rig.UI(name).DoubleValue(); }

} // namespace

// Each slot builds its own Rig and Page, so no value or selection carries over from one test to
// the next.
class PageInOutEmulationTest : public QObject {
    Q_OBJECT

    struct Rig : test::LogicRig {
        // The simulated identity is set under the simulator's lock in the constructor, before any
        // test calls Connect, so the connection reads these values.
        Rig() : test::LogicRig(DeviceAccessoryFactories()) {
            sim.Locked([](sim::Simulator& s) {
                s.Controller().identity.release = 'K';
                s.Controller().identity.applicationType = 3;
                s.Controller().identity.supportedModules = 0x03;
                return 0;
            });
            // Both emulator pages get a notebook placement, so Page works for emulator 1 or 2
            // under the names Refresh builds.
            notebook.placements["PageInOutEmulation1"] = INotebook::TPlacement{4, true};
            notebook.placements["PageInOutEmulation2"] = INotebook::TPlacement{4, true};
        }
    };
    // The page member is declared before the editor, so it is built first; the editor reference is
    // taken from page.Editor() and would bind to nothing if the order were swapped.
    struct Page {
        explicit Page(test::LogicRig& rig, int emulator = 1)
            : page(emulator, &rig.logic), editor(*page.Editor()) {
            // Sized to the form's designed size before it is shown, so value-to-pixel conversions
            // and screenshots use that layout.
            page.resize(TBasePage::kFormWidth, TBasePage::kFormHeight);
            page.show();
        }
        TPageInOutEmulation page;
        TCtlInOutEmulation& editor;
        // Finds a child by object name and type; the result is null when no such child exists.
        template <class T> T* Get(const char* name) { return page.findChild<T*>(name); }
    };
    // Forces the bindings of "PageInOutEmulation" plus the number, e.g. emulator 2 gives
    // "PageInOutEmulation2", so widgets take up values written directly to the state.
    static void Refresh(test::LogicRig& rig, int emulator = 1) {
        rig.logic.Bindings().ForceBindingEvents("PageInOutEmulation" + std::to_string(emulator));
    }
    // Input 0 - 5 V with the module's standard points (0, 0), (2.5, 2.5), (5, 5).
    static void Linear05(test::LogicRig& rig) {
        // Both values go through the user's write path, unlike Set.
        UserSetIntValue(rig.UI("AnalogInputType1"), 3);
        UserSetIntValue(rig.UI("Lam1EmulationType"), kLamEmuLinear);
    }

private slots:
    // The lambda chart moves into the editor's chart panel and the editor's page into this page,
    // each with its form translated first.
    void editorAndChartMoveInThroughTheLogic() {
        Rig rig;
        // The recording factory exists before the page is built, so it catches the translate and
        // move calls made during construction.
        test::RecordingFormFactory forms(rig.logic);
        Page p(rig);
        // The order is checked as well as the calls: each form is translated before its move, and
        // the chart moves before the editor's page.
        const std::vector<std::string> expected{"translate PageInOutEmulation1", "move ChtLambda -> PnlLambdaChart",
                                                "translate PageInOutEmulation1", "move PnlPage -> PnlCtlEmulation"};
        QCOMPARE(forms.calls, expected);
        QCOMPARE(p.editor.PnlPage()->parentWidget()->objectName(), QString("PnlCtlEmulation"));
        QCOMPARE(p.Get<QWidget>("ChtLambda")->parentWidget()->objectName(), QString("PnlLambdaChart"));
    }

    // The charts' axis titles follow a change of language, there and back.
    void theChartTitlesFollowTheLanguage() {
        Rig rig;
        Page p(rig);
        // Collects the bottom and left titles of three charts in that order, six titles in all.
        auto titles = [&p] {
            QStringList t;
            for (const char* name : {"ChtLamEmu", "ChtLamEmuSimple", "ChtPumpEmuSimple"})
                for (TPlotAxisId id : {TPlotAxisId::Bottom, TPlotAxisId::Left}) t << p.Get<TXYPlot>(name)->Axis(id).title;
            return t;
        };
        const QStringList english = titles();
        QVERIFY(english.contains("Emulation points [V]") && english.contains("Output [V]"));
        SetCatalogueDir(TESK_LOCALE_BUILD_DIR);
        SetTranslationLanguage("it");
        // The page is retranslated by an explicit call after the language changes, and the titles
        // are read afterwards.
        p.page.RetranslateUI();
        const QStringList italian = titles();
        // Compared with the catalogue's translation rather than a fixed Italian string.
        QVERIFY(italian.contains(QString::fromStdString(Translate("Emulation points [V]"))));
        QVERIFY(!italian.contains("Output [V]"));
        // Points are loaded and bound before the screenshot so the charts have something drawn.
        Linear05(rig);
        Refresh(rig);
        QVERIFY(SaveWidgetShot(p.page, "PageInOutEmulation_Italian"));
        SetTranslationLanguage("en");
        p.page.RetranslateUI();
        // The whole list must match, so every title returns to its English text in the same order.
        QCOMPARE(titles(), english);
    }

    void draggingMovesPointsInTenthsAndStopsAtTheRange() {
        Rig rig;
        // The drag writes values, so the test needs a connected rig.
        QVERIFY(rig.Connect());
        Page p(rig);
        Linear05(rig);
        Refresh(rig);
        // The stacked widget's page index equals the emulation type.
        QCOMPARE(p.Get<QStackedWidget>("NtBkEmulation")->currentIndex(), kLamEmuLinear);
        QCOMPARE(Get(rig, "Lam1EmuModelPoints_1_X"), 2.5);
        auto* simple = p.Get<TXYPlot>("ChtLamEmuSimple");

        // The press at (2.45, 2.6) is nearest the middle point (2.5, 2.5), so point 1 is held.
        p.editor.ChartMouseDown(simple, {2.45, 2.6});
        QCOMPARE(p.editor.DraggedPoint(), 1);
        // The position snaps to the nearest tenth: 2.83 gives 2.8 and 3.14 gives 3.1.
        p.editor.ChartDragOver(simple, {2.83, 3.14});
        QCOMPARE(Get(rig, "Lam1EmuModelPoints_1_X"), 2.8);
        QCOMPARE(Get(rig, "Lam1EmuModelPoints_1_Y"), 3.1);
        // 3.96 gives 4.0 on both axes, so the snap rounds rather than cuts off; 4.0 still lies
        // below the last point at 5.0.
        p.editor.ChartDragOver(simple, {3.96, 3.96});
        QCOMPARE(Get(rig, "Lam1EmuModelPoints_1_X"), 4.0);
        QCOMPARE(Get(rig, "Lam1EmuModelPoints_1_Y"), 4.0);
        Refresh(rig);
        QCOMPARE(p.Get<QDoubleSpinBox>("AdvSpEdEmulPointX2")->value(), 4.0);
        // The widgets show the new position only after Refresh.
        QCOMPARE(p.Get<QLineEdit>("EdtEmulLinearP2")->text(), QString("0%"));
        QVERIFY(SaveWidgetShot(p.page, "PageInOutEmulation1_Linear"));

        // Beyond the range: stops at its ends (the last point, free of an upper neighbour).
        p.editor.ChartMouseUp();
        // A press at (5.05, 4.9) is nearest the last point (5, 5), so index 2 is held.
        p.editor.ChartMouseDown(simple, {5.05, 4.9});
        QCOMPARE(p.editor.DraggedPoint(), 2);
        // Dragged to (7.3, 9.0), both coordinates stop at 5.0, the top of the 0 - 5 V input.
        p.editor.ChartDragOver(simple, {7.3, 9.0});
        QCOMPARE(Get(rig, "Lam1EmuModelPoints_2_X"), 5.0);
        QCOMPARE(Get(rig, "Lam1EmuModelPoints_2_Y"), 5.0);
        p.editor.ChartMouseUp();
        // -1 means no point is held.
        QCOMPARE(p.editor.DraggedPoint(), -1);
        // Nothing near: no point is held.
        p.editor.ChartMouseDown(simple, {1.0, 4.0});
        QCOMPARE(p.editor.DraggedPoint(), -1);
    }

    // The mouse itself on the plots: a press on a point holds it, a move shorter than the drag
    // distance leaves it, a longer one drags it in tenths of a volt, the release lets it go.
    void realMouseDragsOnThePointCharts() {
        struct Case {
            const char* chart;
            int type;
            int point;
            QPointF from, to; // to: on whole tenths, where a pixel either way rounds back
        };
        // One case per chart: the middle point on the linear chart and the first point on the pump
        // chart.
        const Case cases[] = {
            {"ChtLamEmuSimple", kLamEmuLinear, 1, {2.5, 2.5}, {3.1, 3.4}},
            {"ChtPumpEmuSimple", kLamEmuPump, 0, {0.0, 0.0}, {1.3, 0.7}},
        };
        // Each case builds a fresh rig and page, so the second does not see the first case's moved
        // point.
        for (const Case& c : cases) {
            Rig rig;
            QVERIFY(rig.Connect());
            Page p(rig);
            Linear05(rig);
            // Set after Linear05, so the case's emulation type replaces the linear one while the 0
            // - 5 V input stays.
            UserSetIntValue(rig.UI("Lam1EmulationType"), c.type);
            Refresh(rig);
            auto* chart = p.Get<TXYPlot>(c.chart);
            QVERIFY(chart != nullptr);
            const std::string x = "Lam1EmuModelPoints_" + std::to_string(c.point) + "_X";
            const std::string y = "Lam1EmuModelPoints_" + std::to_string(c.point) + "_Y";
            // Checks that the point starts where the case expects it before any mouse event.
            QCOMPARE(Get(rig, x), c.from.x());
            QCOMPARE(Get(rig, y), c.from.y());
            // The press lands on the pixel of the point's value, rounded to whole pixels.
            const QPoint start = chart->ValueToPixel(0, c.from).toPoint();
            QTest::mousePress(chart, Qt::LeftButton, {}, start);
            QCOMPARE(p.editor.DraggedPoint(), c.point);
            // The nudge is meant to stay within the start-drag distance, so the held point must
            // not move yet.
            const QPoint nudge = start + QPoint(QApplication::startDragDistance() / 2, -1);
            QTest::mouseMove(chart, nudge);
            QCOMPARE(Get(rig, x), c.from.x());
            QCOMPARE(Get(rig, y), c.from.y());
            const QPoint end = chart->ValueToPixel(0, c.to).toPoint();
            // Guards the case itself: if the target were within the drag distance, the move below
            // would test nothing.
            QVERIFY((end - start).manhattanLength() > QApplication::startDragDistance());
            QTest::mouseMove(chart, end);
            // The pixel rounding is undone by the tenth snap, so the exact target values come
            // back.
            QCOMPARE(Get(rig, x), c.to.x());
            QCOMPARE(Get(rig, y), c.to.y());
            QTest::mouseRelease(chart, Qt::LeftButton, {}, end);
            QCOMPARE(p.editor.DraggedPoint(), -1);
            // Released: moving on changes nothing.
            QTest::mouseMove(chart, start);
            QCOMPARE(Get(rig, x), c.to.x());
        }
    }

    void rectangularSelectionWritesEveryCellAndOneCellWritesNothing() {
        Rig rig;
        QVERIFY(rig.Connect());
        Page p(rig);
        Linear05(rig);
        UserSetIntValue(rig.UI("Lam1EmulationType"), kLamEmuRectangular);
        Refresh(rig);
        // Called after the type change so the grid and edit are filled before they are checked.
        p.page.UpdateUI(false);
        QCOMPARE(p.Get<QStackedWidget>("NtBkEmulation")->currentIndex(), kLamEmuRectangular);
        auto* grid = p.Get<QTableWidget>("StGLamEmuRectThresholds");
        auto* edit = p.Get<QDoubleSpinBox>("AdvSpEdLamEmuRectThreshold");
        // Row 1, column 2 of the grid is the variable named with _1_2, row first.
        Set(rig, "Lam1EmuRectThreshold_1_2", 0.7);
        p.page.UpdateUI(false);
        QCOMPARE(grid->item(1, 2)->text(), QString("0.7"));

        // Cleared so the next check shows that choosing one cell marks nothing as modified.
        rig.logic.UIState()->SetModified(false);
        // Choosing a cell loads its value into the edit and stores its column and row in the Local
        // selection variables.
        grid->setCurrentCell(1, 2);
        QCOMPARE(edit->value(), 0.7);
        QCOMPARE(rig.UI("LocalLam1RectangularSelCol").IntValue(), 2);
        QCOMPARE(rig.UI("LocalLam1RectangularSelRow").IntValue(), 1);
        QVERIFY(!rig.logic.UIState()->Modified());
        QCOMPARE(Get(rig, "Lam1EmuRectThreshold_1_2"), 0.7);

        // Rows 1 - 2 by columns 2 - 4 select six cells.
        grid->setRangeSelected(QTableWidgetSelectionRange(1, 2, 2, 4), true);
        edit->setValue(1.2);
        // Walks the whole 4 by 12 grid, 48 cells: the six selected hold 1.2 and every other cell
        // still holds 0.5.
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 12; ++col) {
                const std::string name = "Lam1EmuRectThreshold_" + std::to_string(row) + "_" + std::to_string(col);
                const bool selected = row >= 1 && row <= 2 && col >= 2 && col <= 4;
                QVERIFY2(std::abs(Get(rig, name) - (selected ? 1.2 : 0.5)) < 1e-9, name.c_str());
            }
        QCOMPARE(grid->item(2, 4)->text(), QString("1.2"));
        QVERIFY(rig.logic.UIState()->Modified());
        QVERIFY(SaveWidgetShot(p.page, "PageInOutEmulation1_Rectangular"));
    }

    void aStoredSelectionOutsideTheGridStaysOnIt() {
        Rig rig;
        QVERIFY(rig.Connect());
        Page p(rig);
        Set(rig, "Lam1EmuRectThreshold_0_11", 2.0);
        // Column 40 and row -3 both lie outside the 4 by 12 grid.
        Set(rig, "LocalLam1RectangularSelCol", 40);
        Set(rig, "LocalLam1RectangularSelRow", -3);
        Refresh(rig);
        p.page.UpdateUI(false);
        // The edit shows 2.0, a value put only in row 0, column 11, so the outside selection is
        // read from that corner cell.
        QCOMPARE(p.Get<QDoubleSpinBox>("AdvSpEdLamEmuRectThreshold")->value(), 2.0);
    }

    void pumpLineShowsItsCoefficientsAndPinsPointThree() {
        Rig rig;
        QVERIFY(rig.Connect());
        Page p(rig);
        Linear05(rig);
        UserSetIntValue(rig.UI("Lam1EmulationType"), kLamEmuPump);
        Refresh(rig);
        // Point 0 at (1, 2) and point 1 at (3, 5) give slope (5 - 2) / (3 - 1) = 1.5 and intercept
        // 2 - 1.5 * 1 = 0.5, shown with two decimals.
        UserSetDoubleValue(rig.UI("Lam1EmuModelPoints_0_X"), 1);
        UserSetDoubleValue(rig.UI("Lam1EmuModelPoints_0_Y"), 2);
        UserSetDoubleValue(rig.UI("Lam1EmuModelPoints_1_X"), 3);
        UserSetDoubleValue(rig.UI("Lam1EmuModelPoints_1_Y"), 5);
        // A program write of 4 to point 2's X; after Refresh it reads 5.0, so the third point is
        // pinned to (5, 5).
        Set(rig, "Lam1EmuModelPoints_2_X", 4);
        Refresh(rig);
        QCOMPARE(p.Get<QStackedWidget>("NtBkEmulation")->currentIndex(), kLamEmuPump);
        // The emulation-type drop-down has no selection while the pump type is chosen.
        QCOMPARE(p.Get<QComboBox>("CmBEmulationType")->currentIndex(), -1);
        QCOMPARE(p.Get<QLabel>("LblSlopeValue")->text(), QString("1.50"));
        QCOMPARE(p.Get<QLabel>("LblInterceptValue")->text(), QString("0.50"));
        QCOMPARE(Get(rig, "Lam1EmuModelPoints_2_X"), 5.0);
        QCOMPARE(Get(rig, "Lam1EmuModelPoints_2_Y"), 5.0);
        QCOMPARE(p.Get<QDoubleSpinBox>("AdvSpEdEmulPumpPtY2")->value(), 5.0);
        QVERIFY(SaveWidgetShot(p.page, "PageInOutEmulation1_Pump"));

        // Equal thresholds: no line.
        UserSetDoubleValue(rig.UI("Lam1EmuModelPoints_1_X"), 1);
        Refresh(rig);
        QCOMPARE(p.Get<QLabel>("LblSlopeValue")->text(), QString("Nan"));
    }

    void writeCoversTheSettingsTheEmulatorAndBothGrids() {
        Rig rig;
        QVERIFY(rig.Connect());
        // Emulator 2, so the Lam2 variables are used.
        Page p(rig, 2);
        // A first write must succeed before any change is made.
        QVERIFY(p.page.SettingsAction(sbWrite, false));
        UserSetIntValue(rig.UI("Lam2EmulationType"), kLamEmuRectangular);
        UserSetDoubleValue(rig.UI("Lam2EmuRectThreshold_2_5"), 3.0);
        // Counts the messages already sent so the write below is measured on its own.
        const size_t before = rig.sent.size();
        QVERIFY(p.page.SettingsAction(sbWrite, true));
        QVERIFY(rig.sent.size() >= before + 3); // the configuration and both grids
        // The cast to a reference fails the test by exception if the AIO module is another type;
        // DevState holds what reached the simulated device.
        auto& dev = dynamic_cast<TModuleAIO&>(*rig.logic.Setup().AIO()).DevState();
        QCOMPARE(dev.Var("Lam2EmulationType").IntValue(), kLamEmuRectangular);
        QCOMPARE(dev.Var("Lam2EmuRectThreshold_2_5").DoubleValue(), 3.0);
    }

    void anUnknownInputTypeDrawsOnTheEmptyRange() {
        Rig rig;
        QVERIFY(rig.Connect());
        Page p(rig, 2);
        UserSetIntValue(rig.UI("Lam2EmulationType"), kLamEmuLinear);
        // A program write of input type 7, a value the type drop-down does not list.
        Set(rig, "AnalogInputType2", 7);
        Refresh(rig, 2);
        auto* simple = p.Get<TXYPlot>("ChtLamEmuSimple");
        // With no known range the bottom axis falls back to automatic scaling, yet all three
        // points are still drawn.
        QVERIFY(simple->Axis(TPlotAxisId::Bottom).spec.automatic);
        QCOMPARE(simple->Series(0).points.size(), 3);
        QCOMPARE(p.Get<QComboBox>("CmBAIOInputType")->currentIndex(), -1);
        // The press is placed exactly on point 0; the drag to (2, 2) then leaves its X at 0.0.
        p.editor.ChartMouseDown(simple, {Get(rig, "Lam2EmuModelPoints_0_X"), Get(rig, "Lam2EmuModelPoints_0_Y")});
        p.editor.ChartDragOver(simple, {2.0, 2.0});
        QCOMPARE(Get(rig, "Lam2EmuModelPoints_0_X"), 0.0);
    }
};

TESK_QTEST_MAIN(PageInOutEmulationTest)
} // namespace PageInOutEmulation_qtest
#include "PageInOutEmulation_qtest.moc"
