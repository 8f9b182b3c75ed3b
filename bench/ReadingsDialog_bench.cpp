// One UI tick of the readings dialog at 1280 x 800 with every value changing: the binding pass
// (16 bars, the gauge, 13 displays), the cyclic update (status line, colours, RICH / LEAN) and a
// synchronous repaint of the whole dialog. The values are written outside the timing, as the
// worker does.
#include "Application/core/Logic.h"
#include "Binding/BindingEngine.h"
#include "LogicRig.h"
#include "Model/UserWrite.h"
#include "QtBenchMain.h"
#include "Teskapp/DlgReadings.h"
#include "Teskapp/core/ReadingsDialogRules.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace tesk;

namespace {

void BM_ReadingsDialogTick(benchmark::State& state) {
    test::LogicRig rig;
    rig.Connect();
    ProgramWrite(rig.UI("ConfigCylindersCount"), [](TVariable& v) { v.SetIntValue(8); });
    TDlgReadings dialog(rig.logic);
    dialog.resize(1280, 800);
    dialog.show();
    QApplication::processEvents();
    dialog.UpdateControlColors();
    dialog.UpdateControlSize();
    std::vector<TVariable*> values;
    for (int n = 1; n <= 8; ++n) {
        values.push_back(&rig.UI("RealTimePetrol_" + std::to_string(n)));
        values.push_back(&rig.UI("RealTimeLPG_" + std::to_string(n)));
    }
    values.push_back(&rig.UI("RealRPM"));
    for (const TReadingsDisplay& d : kReadingsDisplays) values.push_back(&rig.UI(d.Variable));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (size_t i = 0; i < values.size(); ++i)
            ProgramWrite(*values[i], [&](TVariable& v) { v.SetDoubleValue(1.0 + (round % 2) * 10 + double(i) / 4); });
        state.ResumeTiming();
        rig.logic.Bindings().ProcessBindingEvents("");
        dialog.UpdateCyclicValues();
        dialog.repaint();
    }
}
BENCHMARK(BM_ReadingsDialogTick)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv);
}
