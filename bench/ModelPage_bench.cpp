// The injection model's calculation ("set") on full maps of 80 petrol and 80 gas points (goal
// 0.2 ms), and one UI tick of the model page at 1280 x 800 (goal 5 ms): the operating point and
// cross-hair moved, the preview recalculated because the gas map gained a point, the marker
// blinked, and a synchronous repaint of the whole page. The values are written outside the
// timing, as the worker does.
#include "Application/core/Logic.h"
#include "LogicRig.h"
#include "Model/UserWrite.h"
#include "Pages/CtlModelChart.h"
#include "Pages/PageModel.h"
#include "Pages/core/ModelCalculation.h"
#include "QtBenchMain.h"
#include "Services/Format.h"
#include "Tesk/TeskModule.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

using namespace tesk;

namespace {

// Pressure of a class: 0.2 bar and 0.03 bar a class.
double ClassPcol(int k) { return 0.2 + 0.03 * k; }

// 80 points over 40 classes, two a class, the gas map 10 % richer than the petrol one with a wobble
// so no fit is exact.
std::vector<TModelMapPoint> FullMap(double msPerBar) {
    std::vector<TModelMapPoint> map;
    for (int i = 0; i < kMapPointCount; ++i) {
        const int k = 2 + i / 2;
        map.push_back({msPerBar * ClassPcol(k) + 0.05 * std::sin(i), k, ClassPcol(k)});
    }
    return map;
}

TModelSnapshot Snapshot() {
    TModelSnapshot s;
    for (int i = 0; i < kModelPointCount; ++i) s.points[static_cast<size_t>(i)] = {2.0 * i, 2.4 * i};
    s.lastIdx = kModelPointCount - 1;
    return s;
}

void BM_CalculateAndSetModel2(benchmark::State& state) {
    const std::vector<TModelMapPoint> petrol = FullMap(10);
    const std::vector<TModelMapPoint> gas = FullMap(11);
    const TModelCalcInput input{Snapshot(), petrol, kMapPointCount, gas, kMapPointCount};
    size_t calculated = 0;
    for (auto _ : state) {
        const TModelCalcResult r = CalculateAndSetModel2(input, true);
        calculated = r.calculated.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["calculated_points"] = static_cast<double>(calculated);
}
BENCHMARK(BM_CalculateAndSetModel2)->Unit(benchmark::kMicrosecond);

void Set(test::LogicRig& rig, const std::string& name, double value) {
    ProgramWrite(rig.UI(name), [value](TVariable& v) { v.SetDoubleValue(value); });
}

void BM_ModelPageTick(benchmark::State& state) {
    test::LogicRig rig;
    rig.Connect();
    rig.notebook.placements["PageModel"] = INotebook::TPlacement{0, false};
    for (int i = 0; i < kModelPointCount; ++i) {
        Set(rig, Format("ModelPoint_%d_Tb", {i}), 2.0 * i);
        Set(rig, Format("ModelPoint_%d_Tg", {i}), 2.4 * i);
    }
    rig.logic.Setup().Tesk().WriteModel();
    rig.logic.Setup().Tesk().ReadModel();
    for (const auto& [prefix, msPerBar] : {std::pair{"MapPetrolPoint", 10.0}, std::pair{"MapGasPoint", 11.0}}) {
        const std::vector<TModelMapPoint> map = FullMap(msPerBar);
        for (int i = 0; i < kMapPointCount; ++i) {
            const std::string p = Format("%s_%d_", {prefix, i});
            Set(rig, p + "Tb", map[static_cast<size_t>(i)].Tb);
            Set(rig, p + "PcolClass", map[static_cast<size_t>(i)].PcolClass);
            Set(rig, p + "LocalPcol", map[static_cast<size_t>(i)].LocalPcol);
        }
    }
    Set(rig, "LocalLastPetrolMapPointIdx", kMapPointCount);
    TPageModel page(&rig.logic);
    page.resize(1280, 800);
    page.show();
    QApplication::processEvents();
    page.UpdateUI(true);
    page.Chart()->Select(7);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        Set(rig, "RealAvgTb", 5.0 + round % 20);
        Set(rig, "RealAvgTg", 6.0 + round % 20);
        Set(rig, "LocalLastGasMapPointIdx", kMapPointCount - round % 2);
        state.ResumeTiming();
        page.UpdateCyclicValues();
        page.repaint();
    }
}
BENCHMARK(BM_ModelPageTick)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv);
}
