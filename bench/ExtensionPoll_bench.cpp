// The period of the worker's readings poll over a pseudo-terminal, against the bound the line
// allows: (request + answer bytes) x 10 / baud + the worker's 10 ms pause; and the polling
// thread's CPU while polling, by its own clock. Each step reads the controller's readings and,
// with the second argument set, those of the analog in/out extension behind it as well. The
// simulated controller (release "K", application type 3 with the extension) answers over a
// pseudo-terminal that paces every byte at the given speed in both directions, from a child
// process.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>
#include <thread>

#include "AIO/ModuleAIO.h"
#include "Device/Manager.h"
#include "Link/Protocol.h"
#include "SimLine.h"
#include "Simulator/SimPty.h"
#include "Simulator/Simulator.h"
#include "Tesk/TeskModule.h"
#include "Tesk/TeskReadingsBlock.h"
#include "PacedSimulator.h"
#include "Link/TimerThread.h"

using namespace tesk;

namespace {

void ExtensionPoll(benchmark::State& state) {
    const unsigned baud = static_cast<unsigned>(state.range(0));
    const bool withAIO = state.range(1) != 0;
    bench::PacedSimulatorProcess simulator(baud);

    TManager manager;
    TTeskProtocol protocol(manager.ComPort(), 0xC3, 0xD3, 0xEE, 6);
    TModuleTesk module(manager, protocol, &manager.InternalDevState(), nullptr);
    // The extension under the controller, in its framing, as the module planner runs it.
    TTeskProtocol aioProtocol(manager.ComPort(), 0xC3, 0xD3, 0xEE, 6);
    std::unique_ptr<TModuleAIO> aio;
    if (withAIO) {
        aio = std::make_unique<TModuleAIO>(manager, &aioProtocol, &manager.InternalDevState(), nullptr);
        aio->SetParent(&module);
    }
    manager.SetClearFastBaudRateBlockers([] {});
    const uint8_t portNumber = UseOnlyDevice(manager.ComPort(), simulator.Path());
    // The line's speed, as the baud-rate change would set it (a pseudo-terminal carries it along).
    manager.ComPort().SetBaudRate(baud == 9600 ? comBR9600 : comBR38400);
    manager.ChangePort(portNumber, true, true);
    if (!manager.DeviceCompatible() || (aio && !aio->ModuleCompatible())) {
        simulator.Stop();
        state.SkipWithError("the simulated controller did not answer");
        return;
    }
    int lineBytes = 12 + TeskReadingsFrameLength([](char r) { return r <= 'K'; });
    if (aio) lineBytes += kAIOReadingsRequestLength + kAIOReadingsFrameLength;
    const double boundMs = lineBytes * 10.0 * 1000.0 / baud + 10.0;

    // Every worker step makes one readings exchange per module (the default polling options).
    // The period is taken between step ends, so a window that cuts a step adds no error.
    // The CPU figure is the polling thread's own clock at the step ends.
    std::mutex stepsLock;
    size_t steps = 0;
    auto lastStep = std::chrono::steady_clock::now();
    double lastCpu = 0;
    auto stepMark = [&] {
        std::lock_guard lock(stepsLock);
        return std::tuple{steps, lastStep, lastCpu};
    };
    manager.TimerThread().SetOnWorkStepPerformed([&](TTimerThread&) {
        std::lock_guard lock(stepsLock);
        ++steps;
        lastStep = std::chrono::steady_clock::now();
        lastCpu = bench::ThreadCpuSeconds();
    });
    manager.TimerThread().Start();
    manager.TimerThread().SetEnabled(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // settle
    for (auto _ : state) {
        const auto [first, firstEnd, cpu0] = stepMark();
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(4));
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const auto [last, lastEnd, cpu1] = stepMark();
        const double stepsWall = std::chrono::duration<double>(lastEnd - firstEnd).count();
        const double cpu = cpu1 - cpu0;
        const size_t polls = last - first;
        state.SetIterationTime(wall);
        const double periodMs = polls ? std::chrono::duration<double, std::milli>(lastEnd - firstEnd).count() / polls : 0;
        state.counters["period_ms"] = periodMs;
        state.counters["bound_ms"] = boundMs;
        state.counters["over_bound_pct"] = (periodMs / boundMs - 1) * 100;
        state.counters["cpu_pct_of_core"] = stepsWall > 0 ? cpu / stepsWall * 100 : 0;
        state.counters["polls"] = static_cast<double>(polls);
    }
    manager.TimerThread().SetEnabled(false);
    manager.TimerThread().Finish();
    manager.ComPort().Close();
    simulator.Stop();
}

} // namespace

BENCHMARK(ExtensionPoll)
    ->ArgNames({"baud", "aio"})
    ->Args({9600, 0})
    ->Args({38400, 0})
    ->Args({9600, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
