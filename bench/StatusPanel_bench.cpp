// The UI tick's status and warning update with nothing changed: the status line, the warning
// blink and the binding pass over the panel's bindings. widget_writes counts the widgets written
// during the timed ticks (0 expected).
#include "Binding/BindingEngine.h"
#include "Model/VariableList.h"
#include "Model/Variables.h"
#include "QtBenchMain.h"
#include "Teskapp/StatusPanel.h"

#include <QApplication>

#include <benchmark/benchmark.h>

using namespace tesk;

namespace {

// Ten integer UI variables are created. Each one's change handler marks its bindings in engine for
// update, so a binding pass only revisits what has changed.
void BM_StatusTickNothingChanged(benchmark::State& state) {
    TBindingEngine engine;
    TVariableList ui;
    for (const char* n : {"RealSystemState", "OptionAutoVerifyEnabled", "IdlePointIsReady", "RealPanelOutputs",
                          "RealMalfunction", "RealEepromErrorsCount", "RealActualErrorsCount", "OBDnumberOfTroubleCodes",
                          "DriverPanelType", "RealPanelLedState"}) {
        auto v = std::make_unique<TIntVariable>(std::string("App:") + n);
        v->SetOnChange([&engine](TVariable& x, TVariableReasonChange) { engine.MarkBindingsForUpdate(x); });
        ui.Add(std::move(v));
    }
    // The lookup given to the panel answers null for every name.
    TCtlStatusPanel panel(engine, ui, [](const std::string&) { return nullptr; });
    TStatusFlags flags;
    flags.DeviceCompatible = true;
    flags.PortNumber = 3;
    TPanelContext context;
    context.DeviceCompatible = context.ControllerCompatible = true;
    // flags and context are captured by reference and never change inside the loop, so every tick
    // sees the same state.
    panel.SetStatusSource([&] { return flags; });
    panel.SetContextSource([&] { return context; });
    panel.PrepareStatusPanel();
    panel.PrepareDriverPanel();
    // Forcing every binding once and running one untimed status and warning update bring the
    // widgets up to date. The timed ticks should then write nothing.
    engine.ForceBindingEvents("");
    panel.ShowStatusLabel();
    panel.CheckErrorsWarning();
    const int before = panel.WidgetWrites();
    for (auto _ : state) {
        panel.ShowStatusLabel();
        panel.CheckErrorsWarning();
        engine.ProcessBindingEvents("");
    }
    // before is taken after the warm-up, so the counter holds only the writes made during the
    // timed iterations.
    state.counters["widget_writes"] = panel.WidgetWrites() - before;
}
BENCHMARK(BM_StatusTickNothingChanged)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv);
}
