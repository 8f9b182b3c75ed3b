// The injector cleaning procedure of the other tests page against the simulated controller on a
// line paced at 9600 baud, run by the page's own timer in the event loop: how long each
// cylinder's emulator pattern is held, from the simulator's receipt of the action that sets it to
// the receipt of the next one, against the cylinder time set. Four cylinders, two rounds, for
// cylinder times of 300 and 1000 ms. Goal: every hold within 30 ms of the time set (counters
// max_error_ms and mean_error_ms against goal_ms; holds counts the measured ones, eight a run); the
// benchmark fails (exit status 1) when it is missed. Run:
//   ./build-bench/bench/CleaningTiming_bench
#include "Application/core/Logic.h"
#include "LogicRig.h"
#include "Model/UserWrite.h"
#include "Pages/PageDiagnosticOtherTests.h"
#include "QtBenchMain.h"
#include "Simulator/SimTesk.h"
#include "Tesk/TeskCommands.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QSlider>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <mutex>

using namespace tesk;

namespace {

constexpr double kGoalMs = 30;
bool gFailed = false;

struct TMaskReceipt {
    std::chrono::steady_clock::time_point at;
    int mask;
};

void BM_CleaningHolds(benchmark::State& state) {
    const int cylinderMs = static_cast<int>(state.range(0));
    constexpr int kCylinders = 4;
    constexpr int kRounds = 2;
    constexpr int kDelayMs = 1000;
    test::LogicRig rig;
    if (!rig.Connect()) {
        gFailed = true;
        return state.SkipWithError("no controller");
    }
    // From here on every byte takes its line time, and the simulator notes when each emulator
    // action arrives.
    std::mutex receiptsLock;
    std::vector<TMaskReceipt> receipts;
    rig.memory->SetPacing(9600);
    rig.memory->SetOnWrite([&](MemoryPort& port, std::span<const uint8_t> bytes) {
        const std::vector<uint8_t> request(bytes.begin(), bytes.end());
        const auto [answer, mask, isMask] = rig.sim.Locked([&](sim::Simulator& s) {
            auto& tesk = *s.Controller().tesk;
            const size_t before = tesk.actions.size();
            std::vector<uint8_t> a = s.Exchange(request);
            const bool emulator = tesk.actions.size() > before && tesk.actions.back() == doACT_APP_setGasEmulatorState;
            return std::tuple{a, static_cast<int>(tesk.emulatorsMask), emulator};
        });
        if (isMask) {
            std::lock_guard lock(receiptsLock);
            receipts.push_back({std::chrono::steady_clock::now(), mask});
        }
        port.Feed(answer);
    });

    rig.notebook.placements["PageDiagnosticOtherTests"] = INotebook::TPlacement{0, false};
    TPageDiagnosticOtherTests page(&rig.logic);
    page.show();
    ProgramWrite(rig.UI("ConfigCylindersCount"), [](TVariable& v) { v.SetIntValue(kCylinders); });
    ProgramWrite(rig.UI("RealSystemState"), [](TVariable& v) { v.SetIntValue(5); });
    rig.logic.Bindings().ForceBindingEvents("PageDiagnosticOtherTests");
    for (int n = 1; n <= kCylinders; ++n)
        page.findChild<QCheckBox*>(QString("ChBCleaningCylinder%1").arg(n))->setChecked(true);
    page.findChild<QSlider*>("TrBClearGasInjectorsCyl")->setValue(cylinderMs);
    page.findChild<QSlider*>("TrBClearGasInjectorsDelay")->setValue(kDelayMs);

    double maxError = 0, sumError = 0;
    int holds = 0;
    for (auto _ : state) {
        {
            std::lock_guard lock(receiptsLock);
            receipts.clear();
        }
        auto* active = page.findChild<QCheckBox*>("ChBActiveCleaningGasInjectorsProcedure");
        active->click();
        // Begin and all petrol, then per round the cylinders and the pause.
        const int roundMs = kCylinders * cylinderMs + kDelayMs;
        QElapsedTimer clock;
        clock.start();
        // The loop sleeps between events like the program's own: processEvents with a time limit
        // returns at once when nothing is queued, and a loop spinning on it took a core from the
        // page's timer it measures. The heartbeat wakes it to look at the clock.
        QTimer heartbeat;
        heartbeat.start(5);
        const auto runUntil = [&](const std::function<bool()>& done) {
            while (!done()) QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        };
        runUntil([&] { return clock.elapsed() >= 250 + cylinderMs + kRounds * roundMs + 200; });
        active->click();
        runUntil([&] { return !page.CleaningTimer().isActive() || clock.elapsed() >= 60000; });

        std::lock_guard lock(receiptsLock);
        for (size_t i = 0; i + 1 < receipts.size(); ++i) {
            const int mask = receipts[i].mask;
            // One cylinder on gas: a held cleaning pattern; the one the switching off cuts short
            // (all on gas next) is not a hold.
            if (mask == 0 || (mask & (mask - 1)) != 0 || receipts[i + 1].mask == 0xFF) continue;
            const std::chrono::duration<double, std::milli> held = receipts[i + 1].at - receipts[i].at;
            const double error = std::abs(held.count() - cylinderMs);
            maxError = std::max(maxError, error);
            sumError += error;
            ++holds;
        }
    }
    state.counters["cylinder_ms"] = cylinderMs;
    state.counters["holds"] = holds;
    state.counters["max_error_ms"] = maxError;
    state.counters["mean_error_ms"] = holds > 0 ? sumError / holds : 0;
    state.counters["goal_ms"] = kGoalMs;
    if (holds != kCylinders * kRounds || maxError > kGoalMs) {
        gFailed = true;
        std::printf("  GOAL MISSED with %d ms holds: %d of %d measured, max error %.1f ms, goal at most %.0f ms\n",
                    cylinderMs, holds, kCylinders * kRounds, maxError, kGoalMs);
    }
}
BENCHMARK(BM_CleaningHolds)->Arg(300)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    const int status = RunQtBenchmarks(argc, argv);
    return status != 0 ? status : gFailed ? 1 : 0;
}
