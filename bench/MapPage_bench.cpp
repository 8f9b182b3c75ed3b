// One UI tick of the map page at 1280 x 800 with both maps full (80 + 80 points), the trends on
// and the ZERA table shown over full RPM maps: the binding pass, the cyclic update (cross-hair,
// chart, ZERA colours) and a synchronous repaint of the whole page (goal 5 ms). The readings move
// between ticks outside the timing, as the worker writes them.
#include "Application/core/Logic.h"
#include "Binding/BindingEngine.h"
#include "LogicRig.h"
#include "Model/UserWrite.h"
#include "Pages/CtlMapChart.h"
#include "Pages/PageMap.h"
#include "Pages/core/MapRules.h"
#include "QtBenchMain.h"
#include "Tesk/TeskMaps.h"
#include "Tesk/TeskModule.h"
#include "Tesk/TeskUIState.h"
#include "Widgets/XYPlot.h"

#include <QApplication>
#include <QCheckBox>

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

using namespace tesk;

namespace {

void Set(test::LogicRig& rig, const std::string& name, double value) {
    ProgramWrite(rig.UI(name), [value](TVariable& v) { v.SetDoubleValue(value); });
}

// Both base maps full along a curve, and every RPM map full across both pressure bands.
void FillMaps(test::LogicRig& rig) {
    test::FillBaseMaps(rig, kBaseMapSize, kBaseMapSize);
    const TUIStateTesk& ui = rig.logic.Setup().Tesk().UIState();
    for (int block = 0; block < 5; ++block) {
        for (int n = 0; n < kRpmMapSize; ++n) {
            const TMapPoint p = GetRpmMapPoint(ui, false, static_cast<TRpmMapBlockTesk>(block), n);
            ProgramWrite(p.Tb(), [&](TVariable& v) { v.SetDoubleValue(3 + n * 0.4); });
            ProgramWrite(p.LocalPcol(), [&](TVariable& v) { v.SetDoubleValue(0.3 + n * 0.07); });
        }
        Set(rig, "RealPetrolMapPointsCount" + std::to_string(2000 + 1000 * block), kRpmMapSize);
    }
}

void BM_MapPageTick(benchmark::State& state) {
    test::LogicRig rig;
    rig.Connect();
    rig.notebook.placements["PageMap"] = INotebook::TPlacement{0, false};
    TPageMap page(&rig.logic);
    page.resize(1280, 800);
    page.PnlBasePage()->setGeometry(0, 0, 1280, 800);
    page.PnlPage()->setGeometry(0, 0, 1280, 800);
    page.show();
    QApplication::processEvents();
    page.SetThreadOptions(true);
    page.UpdateControlColors();
    page.UpdateControlSize();
    FillMaps(rig);
    Set(rig, "OptionMapAdaptationEnabled", 1);
    rig.logic.Bindings().ForceBindingEvents("PageMap");
    rig.logic.Bindings().ProcessBindingEvents("PageMap");
    page.CtlMap()->TrendsBox()->show();
    page.CtlMap()->TrendsBox()->click();
    page.findChild<QCheckBox*>("AChBMEZUAdaptTable")->click();
    page.UpdateCyclicValues();
    QApplication::processEvents();
    const TXYPlot* chart = page.CtlMap()->Chart();
    if (!page.ZeraPanel()->isVisible() || !page.CtlMap()->TrendsBox()->isChecked() ||
        chart->Series(TCtlMapChart::sPetrol).points.size() != kBaseMapSize ||
        chart->Series(TCtlMapChart::sGas).points.size() != kBaseMapSize ||
        chart->Series(TCtlMapChart::sTrendPetrol).points.isEmpty()) {
        state.SkipWithError("the page is not in the measured state");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        Set(rig, "RealPcol", 0.4 + 0.01 * (round % 40));
        Set(rig, "RealAvgTb", 3.0 + 0.1 * (round % 40));
        Set(rig, "RealRPM", 1500 + 100 * (round % 50));
        state.ResumeTiming();
        rig.logic.Bindings().ProcessBindingEvents("PageMap");
        page.UpdateCyclicValues();
        page.repaint();
    }
}
BENCHMARK(BM_MapPageTick)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv);
}
