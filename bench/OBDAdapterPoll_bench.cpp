// The period of the worker's step with the car's readings taken through the OBD adapter behind
// the controller, against the bound the line allows: (request + answer bytes) x 10 / baud + the
// worker's 10 ms pause; and the polling thread's CPU (its own clock). The simulated controller
// (release "K", application type 1) has the adapter behind it reporting the OBD function, so the
// module planner puts the OBD module under the adapter, in the adapter's framing, and each OBD
// step brackets its readings and extended readings with the adapter's allow and block. The
// simulator answers over a pseudo-terminal that paces every byte at the given speed in both
// directions, in a child process.
//
// The bound's bytes are not assumed: the port's device is wrapped to count what the program
// writes and reads, and the count taken at each step end gives the bytes of the measured steps.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Adapter/ModuleAdapter.h"
#include "Application/core/AccessoryHosts.h"
#include "Application/core/ModuleSetup.h"
#include "Device/Manager.h"
#include "FakeLogicServices.h"
#include "Link/ComMultiPort.h"
#include "Link/TimerThread.h"
#include "OBD/ModuleOBD.h"
#include "SimLine.h"
#include "Simulator/SimPty.h"
#include "Simulator/Simulator.h"
#include "Tesk/TeskModule.h"
#include "PacedSimulator.h"

using namespace tesk;

namespace {


// The system's port device, counting the bytes written and handed out to the reader, and keeping
// the head (start byte and two more) of every write since the last TakeHeads.
class CountingDevice : public IComPortDevice {
public:
    CountingDevice() : FInner(CreateSystemComPortDevice()) {}
    int Open(const std::string& path) override { return FInner->Open(path); }
    void Close() override { FInner->Close(); }
    bool IsOpen() const override { return FInner->IsOpen(); }
    int Handle() const override { return FInner->Handle(); }
    int Configure(const TComLineSettings& settings) override { return FInner->Configure(settings); }
    int ReadSettings(TComLineSettings& settings) override { return FInner->ReadSettings(settings); }
    int Purge(bool rx, bool tx) override { return FInner->Purge(rx, tx); }
    TComIoResult Read(std::span<uint8_t> data, uint32_t intervalMs, uint32_t totalMs, size_t expected) override {
        const TComIoResult r = FInner->Read(data, intervalMs, totalMs, expected);
        std::lock_guard lock(FLock);
        FBytes += r.Count;
        return r;
    }
    TComIoResult Write(std::span<const uint8_t> data, uint32_t totalMs) override {
        const TComIoResult r = FInner->Write(data, totalMs);
        std::lock_guard lock(FLock);
        FBytes += r.Count;
        char head[16];
        std::snprintf(head, sizeof head, "%02X", data.empty() ? 0 : data[0]);
        std::string text = head;
        for (size_t i = 1; i < 3 && i < data.size(); ++i) {
            std::snprintf(head, sizeof head, " %02X", data[i]);
            text += head;
        }
        FHeads.push_back(std::move(text));
        return r;
    }
    size_t Bytes() const {
        std::lock_guard lock(FLock);
        return FBytes;
    }
    std::vector<std::string> TakeHeads() {
        std::lock_guard lock(FLock);
        return std::exchange(FHeads, {});
    }

private:
    std::unique_ptr<IComPortDevice> FInner;
    mutable std::mutex FLock;
    size_t FBytes = 0;
    std::vector<std::string> FHeads;
};

void OBDAdapterPoll(benchmark::State& state) {
    const unsigned baud = static_cast<unsigned>(state.range(0));
    // The controller with the OBD adapter behind it, which reports OBD functions.
    bench::PacedSimulatorProcess simulator(baud, [](sim::Simulator& sim) {
        sim.UseAdapterBehindController();
        sim.Controller().identity.release = 'K';
        sim.Controller().identity.applicationType = 1;
        sim.Adapter().identity.supportedModules = 0x01;
    });

    auto device = std::make_shared<CountingDevice>();
    TManager manager(device);
    // As the application logic builds the device side; the logic passes re-planning to the planner.
    test::FakeLogicServices logic{manager};
    auto setup = std::make_unique<TModuleSetup>(manager, &logic.uiState, DeviceAccessoryFactories());
    manager.MergeVariables();
    logic.uiState.CreateLocalVariables();
    logic.uiState.SyncEvents(manager.InternalDevState());
    logic.onReconfigure = [&](const std::string& sender, bool shortSelectDevice) {
        setup->ReconfigureModules(sender, shortSelectDevice);
    };
    logic.onSetAdapterStandalone = [&](bool value) { setup->SetAdapterStandalone(value); };
    manager.SetClearFastBaudRateBlockers([] {});
    const uint8_t portNumber = UseOnlyDevice(manager.ComPort(), simulator.Path());
    // The line's speed, as the baud-rate change would set it (a pseudo-terminal carries it along).
    manager.ComPort().SetBaudRate(baud == 9600 ? comBR9600 : comBR38400);
    for (int attempt = 0; attempt < 3 && !manager.DeviceCompatible(); ++attempt)
        manager.ChangePort(portNumber, true, true);
    auto* obd = dynamic_cast<TModuleOBD*>(setup->OBD());
    auto shutDown = [&] {
        manager.TimerThread().SetEnabled(false);
        setup.reset(); // ends the polling thread before its modules go
        manager.SetLogic(nullptr);
        manager.ComPort().Close();
        simulator.Stop();
    };
    if (!manager.DeviceCompatible() || !setup->Adapter().ModuleCompatible() || obd == nullptr ||
        !obd->Enabled() || obd->Parent() != &setup->Adapter() || !obd->UsedOBDwithAdapter) {
        shutDown();
        state.SkipWithError("the OBD module does not run under the simulated adapter");
        return;
    }

    // The period is taken between step ends, and so are the bytes, so a window that cuts a step
    // adds no error.
    struct Mark {
        size_t steps = 0;
        size_t bytes = 0;
        std::chrono::steady_clock::time_point end;
        double cpu = 0;
    };
    std::mutex marksLock;
    Mark mark{0, 0, std::chrono::steady_clock::now()};
    std::vector<std::string> stepHeads;
    auto stepMark = [&] {
        std::lock_guard lock(marksLock);
        return mark;
    };
    manager.TimerThread().SetOnWorkStepPerformed([&](TTimerThread&) {
        std::lock_guard lock(marksLock);
        ++mark.steps;
        mark.bytes = device->Bytes();
        mark.end = std::chrono::steady_clock::now();
        mark.cpu = bench::ThreadCpuSeconds();
        stepHeads = device->TakeHeads();
    });
    manager.TimerThread().Start();
    manager.TimerThread().SetEnabled(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // settle
    for (auto _ : state) {
        const Mark first = stepMark();
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(4));
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const Mark last = stepMark();
        // The polling thread's own clock between the step ends.
        const double cpu = last.cpu - first.cpu;
        const double stepsWall = std::chrono::duration<double>(last.end - first.end).count();
        const size_t steps = last.steps - first.steps;
        state.SetIterationTime(wall);
        const double periodMs = steps ? std::chrono::duration<double, std::milli>(last.end - first.end).count() / steps : 0;
        const double bytesPerStep = steps ? static_cast<double>(last.bytes - first.bytes) / steps : 0;
        const double boundMs = bytesPerStep * 10.0 * 1000.0 / baud + 10.0;
        state.counters["period_ms"] = periodMs;
        state.counters["bound_ms"] = boundMs;
        state.counters["over_bound_pct"] = (periodMs / boundMs - 1) * 100;
        state.counters["cpu_pct_of_core"] = stepsWall > 0 ? cpu / stepsWall * 100 : 0;
        state.counters["bytes_per_step"] = bytesPerStep;
        state.counters["steps"] = static_cast<double>(steps);
    }
    manager.TimerThread().SetEnabled(false);
    {
        // The requests of the last whole step: start byte, then the frame's next two bytes.
        std::lock_guard lock(marksLock);
        std::string label;
        for (const auto& head : stepHeads) label += (label.empty() ? "" : " | ") + head;
        state.SetLabel(label);
    }
    manager.TimerThread().SetOnWorkStepPerformed(nullptr);
    shutDown();
}

} // namespace

BENCHMARK(OBDAdapterPoll)
    ->ArgNames({"baud"})
    ->Args({9600})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
