// One UI tick of the OBD live data page while the car runs: all 26 values (with the UEGO ratios)
// change, the binding pass updates the displays and boxes, and the page repaints at 1280 x 800.
// Goal: under 5 ms a tick (the time per iteration, and longest_ms, against goal_ms). values_shown counts the displays
// that show a value rather than "-----": those of the PIDs the car supports (values_expected, 19 of
// the 26 with the simulator's car; the other seven stay "-----" as on a real car without them).
// The benchmark fails when a supported value is not shown or an unsupported one is. Run:
//   ./build-bench/bench/OBDLiveDataTick_bench
#include "Application/core/AccessoryHosts.h"
#include "Application/core/Logic.h"
#include "Binding/BindingEngine.h"
#include "LogicRig.h"
#include "Model/UserWrite.h"
#include "OBD/ModuleOBD.h"
#include "Pages/OBDStatusOverlay.h"
#include "Pages/PageOBDLiveData.h"
#include "Pages/core/OBDLiveDataRules.h"
#include "QtBenchMain.h"
#include "Widgets/DigitalDisplay.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

using namespace tesk;

namespace {

bool gFailed = false;

bool ConnectCar(test::LogicRig& rig, TModuleOBD& obd) {
    if (!obd.DoAction(doACT_OBD_CONNECT)) return false;
    for (int i = 0; i < 300 && !obd.DevState().OBDSystemConnected(); ++i) {
        obd.TimerThreadWorkStep();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!obd.DevState().OBDSystemConnected()) return false;
    obd.TimerThreadWorkStep();
    rig.logic.CopySectionsFromDevState(TSectionNames{snOBDReadings, snOBDExtdReadings, snOBDAllows},
                                       TVariableCopyOptions{vcopyReadOnly, vcopyWriteOnly});
    return true;
}

void BM_LiveDataTick(benchmark::State& state) {
    test::LogicRig rig(DeviceAccessoryFactories());
    if (!rig.Connect()) return state.SkipWithError("no controller");
    TModuleOBD* obd = OBDModuleOf(&rig.logic);
    if (obd == nullptr || !ConnectCar(rig, *obd)) return state.SkipWithError("no car");
    rig.notebook.placements["PageOBDLiveData"] = INotebook::TPlacement{0, false};
    TPageOBDLiveData page(&rig.logic);
    page.resize(1280, 800);
    page.show();
    TBindingEngine& engine = rig.logic.Bindings();
    engine.ForceBindingEvents("PageOBDLiveData");
    QApplication::processEvents();

    // Every value with its own box, and the UEGO ratios beside them.
    std::vector<TVariable*> values;
    for (const TOBDLiveRow& row : OBDLiveRows()) {
        if (!row.inDictionary) continue;
        for (const char* name : {row.variable, row.companion})
            if (*name) values.push_back(&obd->UIState().Var(name));
    }
    // All read from the car, whichever extra value the page shows now: written to the device as
    // the "Read from OBD" boxes do (a display shows its value only while the device reads it).
    for (const TOBDLiveRow& row : OBDLiveRows())
        if (!OBDWriteAllow(*obd, row.pid, true)) return state.SkipWithError("the device refused a PID");
    engine.ForceBindingEvents("PageOBDLiveData");

    int tick = 0;
    double longest = 0;
    for (auto _ : state) {
        ++tick;
        const auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < values.size(); ++i)
            ProgramWrite(*values[i], [tick, i](TVariable& v) { v.SetDoubleValue((tick + static_cast<int>(i)) % 2 ? 1.0 : 2.0); });
        engine.ProcessBindingEvents("PageOBDLiveData");
        page.repaint();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        longest = std::max(longest, took.count());
        state.SetIterationTime(took.count() / 1000.0);
    }
    int shown = 0, expected = 0;
    std::string wrong;
    for (const TOBDLiveRow& row : OBDLiveRows()) {
        if (!row.inDictionary) continue;
        const bool supported = UserRead([&] { return obd->UIState().GetOBDPIDSupported(row.pid); });
        auto* d = page.findChild<TDigitalDisplay*>(QString("DgDOBD") + row.shortName);
        const bool showsValue = d && d->text() != "-----";
        expected += supported ? 1 : 0;
        shown += showsValue ? 1 : 0;
        if (showsValue != supported) wrong += std::string(" ") + row.shortName;
    }
    if (!wrong.empty()) {
        gFailed = true;
        state.SkipWithError(("shown against the car's PIDs:" + wrong).c_str());
    }
    state.counters["values_changed"] = static_cast<double>(values.size());
    state.counters["values_expected"] = expected;
    state.counters["values_shown"] = shown;
    state.counters["longest_ms"] = longest;
    state.counters["goal_ms"] = 5;
}
BENCHMARK(BM_LiveDataTick)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    const int result = RunQtBenchmarks(argc, argv);
    return gFailed ? 1 : result;
}
