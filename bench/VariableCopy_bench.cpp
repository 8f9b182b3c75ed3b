// Device-to-UI copy of 1000 mixed variables, the copy the polling thread makes on every step, and
// the copy of one section of them. Goal: below 25 us for 1000 unchanged (counter goal_us).
#include "Model/DevState.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace tesk;

namespace {

// A module side with a realistic mix of types; the UI side is built the same way.
void Fill(TBaseDevState& s) {
    for (int i = 0; i < 1000; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 8) {
        case 0: s.NewVariable<TByteVariable>("AppReadings:B" + n); break;
        case 1: s.NewVariable<TWordVariable>("AppReadings:W" + n); break;
        case 2: s.NewVariable<TSmallIntVariable>(kParam, "AppBasic:S" + n, 0, ""); break;
        case 3: s.NewVariable<TIntVariable>("AppReadings:I" + n); break;
        case 4: s.NewVariable<TSingleVariable>("AppReadings:F" + n); break;
        case 5: s.NewVariable<TBoolByteVariable>(kParam, "AppBasic:O" + n, 0, ""); break;
        case 6: s.NewVariable<TStringVariable>("AppInfo:T" + n, "", 8); break;
        default: {
            auto* d = s.NewVariable<TDoubleVariable>("AppReadings:D" + n, "", 2);
            d->SetOnRawToValue(MakeHandler<&TBaseDevState::RealAnalogRawToValue>());
        }
        }
    }
}

struct Bench {
    TGlobalDevState globalDev;
    TGlobalUIState globalUI;
    std::unique_ptr<TBaseDevState> dev = std::make_unique<TBaseDevState>(&globalDev);
    std::unique_ptr<TBaseDevState> ui = std::make_unique<TBaseDevState>(&globalUI);
    int changes = 0;

    Bench() {
        Fill(*dev);
        Fill(*ui);
        dev->Merge(true);
        ui->Merge(true);
        globalUI.SyncEvents(globalDev);
        globalUI.SetOnVariableChange([this](TVariable*) { ++changes; });
    }
    // Gives every device variable a new raw image.
    void ChangeAll(uint8_t seed) {
        uint8_t buf[8];
        for (TVariable* v : globalDev.Variables()) {
            for (size_t k = 0; k < v->DataLength(); ++k) buf[k] = static_cast<uint8_t>(seed + k);
            if (dynamic_cast<TStringVariable*>(v)) buf[v->DataLength() - 1] = 0; // plain ASCII text
            v->SetRawData(std::span<const uint8_t>(buf, v->DataLength()), false);
        }
    }
};

void BM_CopyUnchanged(benchmark::State& state) {
    Bench b;
    b.ChangeAll(0x21);
    b.globalUI.CopyFromDevState({vcopyReadOnly, vcopyWriteOnly});
    for (auto _ : state) b.globalUI.CopyFromDevState({vcopyReadOnly, vcopyWriteOnly});
    state.counters["variables"] = b.globalUI.VariableCount();
    state.counters["goal_us"] = 25; // the pass's time must stay below it
}
BENCHMARK(BM_CopyUnchanged)->Unit(benchmark::kMicrosecond);

void BM_CopyAllChanged(benchmark::State& state) {
    Bench b;
    uint8_t seed = 0x21;
    for (auto _ : state) {
        state.PauseTiming();
        b.ChangeAll(seed);
        seed = seed == 0x21 ? 0x31 : 0x21;
        state.ResumeTiming();
        b.globalUI.CopyFromDevState({vcopyReadOnly, vcopyWriteOnly});
    }
    state.counters["notified"] = benchmark::Counter(b.changes, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CopyAllChanged)->Unit(benchmark::kMicrosecond);

// One section's copy (125 of the 1000 variables), as a block read copies only its own section.
void BM_CopySection(benchmark::State& state) {
    Bench b;
    b.ChangeAll(0x21);
    b.globalUI.CopyFromDevState({vcopyReadOnly, vcopyWriteOnly});
    for (auto _ : state) b.globalUI.CopyFromDevState("AppInfo", {vcopyReadOnly, vcopyWriteOnly});
    state.counters["variables"] = b.globalUI.VariableCount() / 8;
}
BENCHMARK(BM_CopySection)->Unit(benchmark::kMicrosecond);

} // namespace
