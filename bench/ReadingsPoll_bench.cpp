// The controller's readings poll on the program's wiring (global device and UI states, the logic
// stand-in that copies, change notification under the variables' lock), against the simulated
// controller (release "K"), over the in-memory port paced at the line speed (in-process
// simulator) and over a pseudo-terminal paced at the line speed (simulator in a child process),
// as the program runs:
// - the poll period against the bound the line allows: (request + answer bytes) x 10 / baud + the
//   worker's 10 ms pause;
// - the polling thread's CPU while polling, by its own clock (goal: below 1 % of a core at 38400
//   over the pseudo-terminal; counter cpu_goal_pct), and how often it was woken per poll;
// - one auto-save of the configuration and calibration blocks: how long it takes on the line, the
//   longest time the variables' lock was held meanwhile, and how long a user's edit made during it
//   took (goal: both below 1 ms, counter lock_goal_ms).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "Tesk/TeskReadingsBlock.h"
#include "TeskWiredRig.h"
#include "Model/UserWrite.h"
#include "PacedSimulator.h"
#include "WaitFor.h"

using namespace tesk;
using namespace std::chrono_literals;

namespace {

double Ms(std::chrono::nanoseconds d) { return d.count() / 1e6; }

// An open page's auto-save: configuration and calibration through the module.
struct SettingsPage {
    explicit SettingsPage(TModuleTesk& module) : module(module) {}
    void WriteSettings() {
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
    TPendingWriteTarget target{[this] { WriteSettings(); }};
};

// Steps counted, with the time and the polling thread's CPU clock at the end of the last one.
struct StepMarks {
    std::mutex lock;
    size_t steps = 0;
    std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now();
    double cpu = 0;
    long switches = 0;

    struct Mark {
        size_t steps;
        std::chrono::steady_clock::time_point at;
        double cpu;
        long switches;
    };
    Mark Get() {
        std::lock_guard guard(lock);
        return {steps, at, cpu, switches};
    }
    void Step() {
        std::lock_guard guard(lock);
        ++steps;
        at = std::chrono::steady_clock::now();
        cpu = bench::ThreadCpuSeconds();
        switches = bench::ThreadContextSwitches();
    }
};

void Measure(benchmark::State& state, TeskWiredRig& rig, unsigned baud) {
    const int answerBytes = TeskReadingsFrameLength([](char r) { return r <= 'K'; });
    const double boundMs = (12.0 + answerBytes) * 10.0 * 1000.0 / baud + 10.0;

    // Every worker step makes one readings exchange (the default polling options). Period and
    // CPU are taken between step ends, so a window that cuts a step adds no error.
    StepMarks marks;
    rig.manager.TimerThread().SetOnWorkStepPerformed([&marks](TTimerThread&) { marks.Step(); });
    SettingsPage page(*rig.module);
    rig.StartPolling();
    std::this_thread::sleep_for(500ms); // settle
    for (auto _ : state) {
        const auto first = marks.Get();
        std::this_thread::sleep_for(4s);
        const auto last = marks.Get();
        const size_t polls = last.steps - first.steps;
        const double wall = std::chrono::duration<double>(last.at - first.at).count();
        state.SetIterationTime(wall > 0 ? wall : 4.0);
        const double periodMs = polls ? wall * 1000.0 / polls : 0;
        state.counters["period_ms"] = periodMs;
        state.counters["bound_ms"] = boundMs;
        state.counters["over_bound_pct"] = (periodMs / boundMs - 1) * 100;
        state.counters["cpu_pct_of_core"] = wall > 0 ? (last.cpu - first.cpu) / wall * 100 : 0;
        state.counters["cpu_goal_pct"] = 1.0;
        state.counters["polls"] = static_cast<double>(polls);
        // Each time the polling thread went to sleep and was woken again (a count, not a time).
        state.counters["wakeups_per_poll"] = polls ? static_cast<double>(last.switches - first.switches) / polls : 0;

        // One auto-save, with a user's edit in the middle of it.
        TRankedMutex& variables = VariablesLock();
        variables.SetMeasureHold(true);
        variables.ResetLongestHold();
        rig.manager.AddPendingSettingsWrite(page.target, 1);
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
        state.counters["lock_goal_ms"] = 1.0;
    }
    rig.StopPolling();
}

// Over the in-memory port: the in-process simulator answers, the port paces both directions and
// honours the bytes a read says it expects, as the serial device does.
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
    Measure(state, rig, baud);
}

// Over a pseudo-terminal paced at the line speed, as the program runs.
void ReadingsPollPty(benchmark::State& state) {
    const unsigned baud = static_cast<unsigned>(state.range(0));
    bench::PacedSimulatorProcess simulator(baud);
    auto rig = std::make_unique<TeskWiredRig>(simulator.Path(), baud);
    if (!rig->Connect()) {
        state.SkipWithError("the simulated controller did not answer");
        return;
    }
    Measure(state, *rig, baud);
    rig.reset();
    simulator.Stop();
}

} // namespace

BENCHMARK(ReadingsPoll)->Arg(9600)->Arg(38400)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ReadingsPollPty)->Arg(9600)->Arg(38400)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
