// The UI thread's waits during the Connect command's port search: the controller found on a
// pseudo-terminal with the simulator pacing every byte at the given speed in a child process,
// while the benchmark's own thread stands for the UI thread and, as the connection dialog's tick
// and the readings column do, takes the variables' lock every millisecond. `ui_longest_wait_ms`
// is the longest of those waits (goal: below 50 ms; the benchmark fails when it is missed),
// `ui_waits_over_1ms` how many waits took longer than 1 ms. The second argument runs that many
// threads that keep a processor busy beside it each: a loaded machine, as a build running beside
// the program makes it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "../tests/Application/core/ControllerRig.h"
#include "Model/Variables.h"
#include "PacedSimulator.h"

using namespace tesk;

namespace {

constexpr double kUIWaitGoalMs = 50.0;

struct UIWaits {
    double longestMs = 0;
    int overOneMs = 0;
    int takes = 0;
    void Note(std::chrono::steady_clock::duration waited) {
        const double ms = std::chrono::duration<double, std::milli>(waited).count();
        longestMs = std::max(longestMs, ms);
        overOneMs += ms > 1.0;
        ++takes;
    }
};

// Shows as the real dialog does: enables the search and spins its own event loop until the search
// has ended, ticking every millisecond.
class TickingDialog : public IConnectionDialog {
public:
    TickingDialog(TBaseLogic& logic, UIWaits& waits) : FLogic(logic), FWaits(waits) {}
    int ShowModal() override {
        FLogic.SearchPortThread().SetEnabled(true);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (FLogic.SearchPortInProgress() && std::chrono::steady_clock::now() < deadline) {
            const auto start = std::chrono::steady_clock::now();
            {
                std::lock_guard lock(VariablesLock());
                FWaits.Note(std::chrono::steady_clock::now() - start);
            }
            if (FTick) FTick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return 1;
    }
    void SetModalResult(int) override {}
    void SetOnShowStatusLabels(std::function<void()> handler) override { FTick = std::move(handler); }

private:
    TBaseLogic& FLogic;
    UIWaits& FWaits;
    std::function<void()> FTick;
};

class TickingDialogs : public IFormFactory {
public:
    TickingDialogs(TBaseLogic& logic, UIWaits& waits) : FLogic(logic), FWaits(waits) {}
    IForm* NewForm(const std::string&) override {
        FForms.push_back(std::make_unique<TickingDialog>(FLogic, FWaits));
        return FForms.back().get();
    }
    void Translate(IForm&) override {}
    void UnTranslate(IForm&) override {}
    void Release(IForm&) override {}

private:
    TBaseLogic& FLogic;
    UIWaits& FWaits;
    std::vector<std::unique_ptr<IForm>> FForms;
};

class BusyThreads {
public:
    explicit BusyThreads(int count) {
        for (int i = 0; i < count; ++i)
            FThreads.emplace_back([this] {
                while (!FStop.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~BusyThreads() {
        FStop = true;
        for (std::thread& t : FThreads) t.join();
    }

private:
    std::atomic<bool> FStop{false};
    std::vector<std::thread> FThreads;
};

void PortSearchUIWait(benchmark::State& state) {
    const unsigned baud = static_cast<unsigned>(state.range(0));
    bench::PacedSimulatorProcess simulator(baud);
    // The benchmark's thread makes the manager, so it is the UI thread.
    test::ControllerRig rig(simulator.Path(), false, nullptr, true);
    rig.logic.restoreThread = false;
    rig.manager.ComPort().SetBaudRate(baud == 9600 ? comBR9600 : comBR38400);
    UIWaits waits;
    TickingDialogs dialogs(rig.logic, waits);
    rig.logic.SetFormFactory(&dialogs);
    const BusyThreads busy(static_cast<int>(state.range(1)));
    double searchMs = 0;
    int64_t searches = 0;
    VariablesLock().ResetLongestHold();
    VariablesLock().SetMeasureHold(true);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        rig.controller->ActDeviceConnectExecute();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!rig.manager.DeviceCompatible()) {
            state.SkipWithError("the controller did not answer");
            return;
        }
        searchMs += ms;
        ++searches;
        state.SetIterationTime(ms / 1000.0);
    }
    VariablesLock().SetMeasureHold(false);
    state.counters["longest_hold_ms"] = std::chrono::duration<double, std::milli>(VariablesLock().LongestHold()).count();
    state.counters["search_ms"] = searchMs / static_cast<double>(searches);
    state.counters["ui_longest_wait_ms"] = waits.longestMs;
    state.counters["ui_waits_over_1ms"] = waits.overOneMs;
    state.counters["ui_takes"] = waits.takes;
    if (waits.longestMs >= kUIWaitGoalMs) state.SkipWithError("the UI thread waited 50 ms or longer for a lock");
}

const int kBusy = static_cast<int>(std::thread::hardware_concurrency());

BENCHMARK(PortSearchUIWait)
    ->Args({9600, 0})
    ->Args({38400, 0})
    ->Args({38400, kBusy})
    ->ArgNames({"baud", "busy"})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace
