// The controller's readings poll on the program's wiring (global device and UI states, the logic
// stand-in that copies, change notification under the variables' lock), over the in-memory port
// paced at the line speed, against the in-process simulated controller (release "K"):
// - the poll period against the bound the line allows: (request + answer bytes) x 10 / baud + the
//   worker's 10 ms pause;
// - the process's CPU while polling (the simulator's answers included; they are small next to
//   the program's decode, copy and notification);
// - one auto-save of the configuration and calibration blocks: how long it takes on the line, the
//   longest time the variables' lock was held meanwhile, and how long a user's edit made during it
//   took.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Tesk/TeskReadingsBlock.h"
#include "TeskWiredRig.h"
#include "Model/UserWrite.h"
#include "PacedSimulator.h"
#include "WaitFor.h"

using namespace tesk;
using namespace std::chrono_literals;

namespace {

using bench::CpuSeconds;

double Ms(std::chrono::nanoseconds d) { return d.count() / 1e6; }

// An open page's auto-save: configuration and calibration through the module.
struct SettingsPage : IBaseSettings {
    explicit SettingsPage(TModuleTesk& module) : module(module) {}
    ~SettingsPage() override { WithdrawPendingWrites(); }
    void WriteSettings() override {
        const auto start = std::chrono::steady_clock::now();
        writing = true;
        module.WriteConfiguration(TeskConfigurationSections());
        module.WriteCalibrationParams(TeskCalibrationSections());
        writing = false;
        took = std::chrono::steady_clock::now() - start;
    }
    TModuleTesk& module;
    std::atomic<bool> writing{false};
    std::chrono::nanoseconds took{0};
};

void ReadingsPoll(benchmark::State& state) {
    const unsigned baud = static_cast<unsigned>(state.range(0));
    TeskWiredRig rig('K');
    rig.manager.ComPort().SetBaudRate(baud == 9600 ? comBR9600 : comBR38400);
    // The initial read runs unpaced; the figures are the polling's.
    if (!rig.Connect()) {
        state.SkipWithError("the simulated controller did not answer");
        return;
    }
    rig.memory->SetPacing(baud);
    const int answerBytes = TeskReadingsFrameLength([](char r) { return r <= 'K'; });
    const double boundMs = (12.0 + answerBytes) * 10.0 * 1000.0 / baud + 10.0;

    // Every worker step makes one readings exchange (the default polling options).
    std::atomic<size_t> steps{0};
    rig.manager.TimerThread().SetOnWorkStepPerformed([&steps](TTimerThread&) { ++steps; });
    SettingsPage page(*rig.module);
    rig.StartPolling();
    std::this_thread::sleep_for(500ms); // settle
    for (auto _ : state) {
        const size_t first = steps.load();
        const double cpu0 = CpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(4s);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double cpu = CpuSeconds() - cpu0;
        const size_t polls = steps.load() - first;
        state.SetIterationTime(wall);
        const double periodMs = polls ? wall * 1000.0 / polls : 0;
        state.counters["period_ms"] = periodMs;
        state.counters["bound_ms"] = boundMs;
        state.counters["over_bound_pct"] = (periodMs / boundMs - 1) * 100;
        state.counters["cpu_pct_of_core"] = cpu / wall * 100;
        state.counters["polls"] = static_cast<double>(polls);

        // One auto-save, with a user's edit in the middle of it.
        TRankedMutex& variables = VariablesLock();
        variables.SetMeasureHold(true);
        variables.ResetLongestHold();
        rig.manager.AddPendingSettingsWrite(&page, 1);
        WaitFor([&] { return page.writing.load(); }, 5000ms);
        std::this_thread::sleep_for(20ms);
        const auto edit0 = std::chrono::steady_clock::now();
        UserSetIntValue(rig.UI("ConfigSwitchingRpm"), 1250);
        const auto edit = std::chrono::steady_clock::now() - edit0;
        WaitFor([&] { return rig.manager.WritingSettingsFinished(); }, 10000ms);
        variables.SetMeasureHold(false);
        state.counters["flush_ms"] = Ms(page.took);
        state.counters["flush_lock_hold_ms"] = Ms(variables.LongestHold());
        state.counters["edit_during_flush_ms"] = Ms(edit);
    }
    rig.StopPolling();
}

} // namespace

BENCHMARK(ReadingsPoll)->Arg(9600)->Arg(38400)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
