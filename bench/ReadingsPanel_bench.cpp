// The UI tick of the readings side panel built with the standard options: once with every reading
// changed (every binding of the panel marked, the custom slots' values rewritten), once with
// nothing changed.
#include "Model/UserWrite.h"
#include "QtBenchMain.h"
#include "Teskapp/ReadingsPanel.h"
#include "ui/CtlRecorderPanel.h"

#include "ReadingsRig.h"

#include <QApplication>

#include <benchmark/benchmark.h>

using namespace tesk;

namespace {

// The rig is declared before the panel so it is built first: the panel's constructor takes the
// rig's engine, UI state and recorder.
struct Panel {
    test::ReadingsRig rig;
    TCtlReadingsPanel2 panel;
    // Builds the standard panel at 220 x 900, sets eight cylinders and runs one tick, so that
    // first tick's work is not timed.
    Panel()
        : panel(rig.engine, rig.ui, rig.recorder, [](const std::string&) { return nullptr; },
                TReadingsPanelHost{[] { return true; }, [] { return false; }, {}, {}, {}, {}, false}) {
        panel.PrepareReadingsPanel(StandardReadingsOptions());
        panel.PrepareDriverPanel();
        panel.Panel()->resize(220, 900);
        panel.Panel()->show();
        rig.Set("ConfigCylindersCount", 8);
        Tick();
    }
    // Runs the cyclic update and the status label first, then processes the binding events, then
    // checks for errors and warnings.
    void Tick() {
        panel.UpdateCyclicValues();
        panel.ShowStatusLabel();
        rig.engine.ProcessBindingEvents("");
        panel.CheckErrorsWarning();
    }
};

void BM_ReadingsTickAllChanged(benchmark::State& state) {
    Panel p;
    double value = 1;
    for (auto _ : state) {
        state.PauseTiming();
        value += 1;
        // The cylinder count is left at 8 so the panel's layout stays the same. Every other value
        // rises by 1 each round, for example 2, then 3, so each write is a change.
        for (TVariable* v : p.rig.ui.Variables())
            if (v->Name() != "ConfigCylindersCount")
                ProgramWrite(*v, [value](TVariable& x) { x.SetDoubleValue(value); });
        state.ResumeTiming();
        p.Tick();
    }
    state.counters["bindings"] = static_cast<double>(p.rig.engine.BindingCount());
}
BENCHMARK(BM_ReadingsTickAllChanged)->Unit(benchmark::kMillisecond);

void BM_ReadingsTickNothingChanged(benchmark::State& state) {
    Panel p;
    // One more untimed tick, so each timed tick has nothing left to show.
    p.Tick();
    for (auto _ : state) p.Tick();
}
BENCHMARK(BM_ReadingsTickNothingChanged)->Unit(benchmark::kMillisecond);

} // namespace

// Runs on Qt's offscreen platform, the default of RunQtBenchmarks.
int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv);
}
