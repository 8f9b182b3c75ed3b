// Connect-to-ready: the controller's Connect command from its start to the end of the connected
// controller's initial read (the port search's first try, identity, and every block the module
// reads after a connection), with the simulator pacing every byte at the given speed in a child
// process. The bound is what the line allows: (request + answer bytes) x 10 / baud, plus the
// search's fixed 60 ms step. The bytes are counted on the port, not assumed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <mutex>

#include "../tests/Application/core/ControllerRig.h"
#include "Link/ComMultiPort.h"
#include "PacedSimulator.h"

using namespace tesk;

namespace {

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
        return Count(FInner->Read(data, intervalMs, totalMs, expected));
    }
    TComIoResult Write(std::span<const uint8_t> data, uint32_t totalMs) override {
        return Count(FInner->Write(data, totalMs));
    }
    size_t Bytes() const {
        std::lock_guard lock(FLock);
        return FBytes;
    }

private:
    TComIoResult Count(TComIoResult r) {
        std::lock_guard lock(FLock);
        FBytes += r.Count;
        return r;
    }
    std::unique_ptr<IComPortDevice> FInner;
    mutable std::mutex FLock;
    size_t FBytes = 0;
};

constexpr double kSearchStepMs = 60.0;

void ControllerConnect(benchmark::State& state) {
    const unsigned baud = static_cast<unsigned>(state.range(0));
    bench::PacedSimulatorProcess simulator(baud);
    auto device = std::make_shared<CountingDevice>();
    test::ControllerRig rig(simulator.Path(), false, device);
    rig.logic.restoreThread = false;
    // The line's speed as a switch to it would leave it (a pseudo-terminal carries it along).
    rig.manager.ComPort().SetBaudRate(baud == 9600 ? comBR9600 : comBR38400);
    double totalMs = 0, boundMs = 0;
    int64_t connections = 0;
    for (auto _ : state) {
        const size_t before = device->Bytes();
        const auto start = std::chrono::steady_clock::now();
        rig.controller->ActDeviceConnectExecute();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!rig.manager.DeviceCompatible()) {
            state.SkipWithError("the controller did not answer");
            break;
        }
        totalMs += ms;
        boundMs += static_cast<double>(device->Bytes() - before) * 10.0 * 1000.0 / baud + kSearchStepMs;
        ++connections;
        state.SetIterationTime(ms / 1000.0);
    }
    if (connections == 0) return;
    state.counters["connect_ms"] = totalMs / connections;
    state.counters["bound_ms"] = boundMs / connections;
    state.counters["over_bound_pct"] = (totalMs / boundMs - 1) * 100;
    state.counters["bytes"] = (boundMs / connections - kSearchStepMs) * baud / 10000.0;
}

BENCHMARK(ControllerConnect)->Arg(9600)->Arg(38400)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
