// Activating the basic configuration page at 1280 x 800 on a connected release "I" controller:
// the copy of its sections from the device state, the binding pass over every control of the
// page, the release gates and the paint of the whole page through the event loop, in a
// notebook-like host as in the main window. The page is hidden and made inactive outside the
// timing; `first_ms` is the very first activation, with Qt's polish and layout (goal: 30 ms);
// `paints_per_activation` shows that the paint did happen.
#include "Application/core/Logic.h"
#include "Binding/BindingEngine.h"
#include "LogicRig.h"
#include "Pages/EngineConfiguration.h"
#include "Pages/PageConfig.h"
#include "QtBenchMain.h"
#include "Tesk/TeskModule.h"

#include <QApplication>
#include <QEvent>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <chrono>
#include <utility>

using namespace tesk;

namespace {

// Counts the paint events the page's widgets get: a paint that did not happen is not measured.
class TPaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// notebook: where the page's contents show, as in the main window's notebook.
void Activate(TLogic& logic, TPageConfigBasic& page, QWidget& notebook) {
    page.SetIsActive(true);
    logic.UpdateActiveView(page, true);
    logic.Bindings().ForceBindingEvents("PageConfigBasic");
    page.UpdateGUIToHardware();
    notebook.show();
    // The window is exposed and painted through the event loop, as on screen.
    QApplication::processEvents();
}

void Deactivate(TLogic& logic, TPageConfigBasic& page, QWidget& notebook) {
    page.SetIsActive(false);
    logic.UpdateActiveView(page, false);
    notebook.hide();
    QApplication::processEvents();
}

void BM_BasicPageActivation(benchmark::State& state) {
    test::LogicRig rig;
    rig.Connect();
    rig.notebook.placements["PageConfigBasic"] = INotebook::TPlacement{0, false};
    TModuleTesk& tesk = rig.logic.Setup().Tesk();
    TEventEngine events(rig.logic.Bindings());
    // No controller behind the page: its commands, offset hook and ignition sequence stay empty.
    TEngineConfiguration::THost host;
    host.release = [] { return TReleaseContext{true, "I"}; };
    host.yesNo = [](const std::string&) { return false; };
    host.warning = [](const std::string&) {};
    host.custom = [&rig]() -> const TCustom* { return rig.logic.Custom(); };
    TEngineConfiguration engine(events, tesk.UIState(), std::move(host));
    TPageConfigBasic page(&rig.logic, events);
    QWidget notebook;
    auto* layout = new QVBoxLayout(&notebook);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page.PnlPage());
    notebook.resize(1280, 800);
    TPaintCounter counter;
    for (QWidget* w : notebook.findChildren<QWidget*>()) w->installEventFilter(&counter);
    const auto start = std::chrono::steady_clock::now();
    Activate(rig.logic, page, notebook);
    const double first = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const int firstPaints = counter.paints;
    counter.paints = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Deactivate(rig.logic, page, notebook);
        state.ResumeTiming();
        Activate(rig.logic, page, notebook);
    }
    state.counters["first_ms"] = first;
    state.counters["first_paints"] = firstPaints;
    state.counters["paints_per_activation"] = double(counter.paints) / double(state.iterations());
    state.counters["painted_w"] = page.PnlPage()->width();
    state.counters["painted_h"] = page.PnlPage()->height();
    state.counters["goal_ms"] = 30;
}
BENCHMARK(BM_BasicPageActivation)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv);
}
