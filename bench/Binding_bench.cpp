// The UI tick's update pass over 1000 bound widgets of which 50 changed, and the worker's cost of
// marking one changed variable.
#include "Binding/BindingEngine.h"
#include "Model/UserWrite.h"
#include "Model/Variables.h"
#include "QtBenchMain.h"
#include "ui/QtBoundControl.h"

#include <QApplication>
#include <QSpinBox>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace tesk;

namespace {

struct Bound {
    static constexpr int kCount = 1000;
    TBindingEngine engine;
    QWidget page;
    std::vector<std::unique_ptr<TIntVariable>> vars;

    Bound() {
        page.setObjectName("PageBench");
        auto* layout = new QVBoxLayout(&page);
        for (int i = 0; i < kCount; ++i) {
            auto* spin = new QSpinBox;
            spin->setObjectName(QString("se%1").arg(i));
            spin->setRange(0, 1 << 30);
            layout->addWidget(spin);
            vars.push_back(std::make_unique<TIntVariable>("AppBench:V" + std::to_string(i)));
            vars.back()->SetOnChange([this](TVariable& v, TVariableReasonChange) { engine.MarkBindingsForUpdate(v); });
            engine.Bind(*vars.back(), *TQtBoundControl::For(spin), "Value", {boReadWrite, boIntValue}, "OnChange");
        }
        engine.ForceBindingEvents("");
    }
};

void BM_UpdatePass1000Bound50Changed(benchmark::State& state) {
    Bound bound;
    int value = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++value;
        for (int i = 0; i < Bound::kCount; i += Bound::kCount / 50)
            ProgramWrite(*bound.vars[i], [value](TVariable& v) { v.SetIntValue(value); });
        state.ResumeTiming();
        bound.engine.ProcessBindingEvents("");
    }
}
BENCHMARK(BM_UpdatePass1000Bound50Changed)->Unit(benchmark::kMicrosecond);

// What the worker pays per changed variable once the value is written: the hash lookup and the
// flags, under the variables' lock.
void BM_MarkOneVariableFromWorker(benchmark::State& state) {
    Bound bound;
    TVariable& v = *bound.vars[Bound::kCount / 2];
    for (auto _ : state) bound.engine.MarkBindingsForUpdate(v);
}
BENCHMARK(BM_MarkOneVariableFromWorker);

// The worker's whole write of one variable: the value, its change notification and the mark.
void BM_WorkerWriteAndMark(benchmark::State& state) {
    Bound bound;
    TVariable& v = *bound.vars[Bound::kCount / 2];
    int value = 0;
    for (auto _ : state) ProgramWrite(v, [&value](TVariable& x) { x.SetIntValue(++value); });
}
BENCHMARK(BM_WorkerWriteAndMark);

} // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv);
}
