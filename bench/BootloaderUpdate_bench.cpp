// Time of a 64 KiB firmware update through the simulated bootloader, with the simulator pacing
// every byte at the line speed both ways, against the line bound: per record the request frame
// and the answer, ten bit times per byte. The run without pacing (baud 0) shows what the program,
// the pseudo-terminal and the simulator cost per record by themselves. Goal: at most 1.05 x the
// line bound at 9600 and 38400 (counter ratio against goal_ratio). Run:
//   ./build/bench/BootloaderUpdate_bench
#include <benchmark/benchmark.h>

#include <chrono>

#include "BootRig.h"

using namespace tesk;

namespace {

constexpr size_t kImageSize = 64 * 1024;
constexpr size_t kRequestBytes = kUpdateRecordSize + 4;
constexpr size_t kAnswerBytes = 7;

void BM_Update64KiB(benchmark::State& state)
{
    const auto baud = static_cast<unsigned>(state.range(0));
    BootRig rig;
    if (!rig.ConnectInBootloader()) {
        state.SkipWithError("no bootloader on the line");
        return;
    }
    if (baud != 0) {
        rig.manager.ComPort().SetBaudRate(BaudRateFromValue(baud));
        rig.line.pty.SetPacing(true);
    }
    TUpdateFile file(rig.WriteUpdateFile("fw.uqa", MakeUpdateFile(kImageSize)));
    const size_t records = (kImageSize + kUpdateRecordSize - 1) / kUpdateRecordSize;
    const double bound =
        baud == 0 ? 0.0 : static_cast<double>(records * (kRequestBytes + kAnswerBytes) * 10) / baud;

    for (auto _ : state) {
        rig.OnSimBoot([](auto& b) { b.image.clear(); });
        const auto start = std::chrono::steady_clock::now();
        rig.boot.StartUpdate(file);
        const bool finished = rig.WaitUpdateFinished(std::chrono::seconds(static_cast<int>(bound * 2) + 60));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (!finished || !rig.boot.UpdateError().empty() || rig.OnSimBoot([](auto& b) { return b.image.size(); }) != records * kUpdateRecordSize) {
            state.SkipWithError("update failed");
            return;
        }
        state.SetIterationTime(took.count());
        state.counters["seconds"] = took.count();
        state.counters["records"] = static_cast<double>(records);
        state.counters["ms_per_record"] = took.count() * 1000.0 / static_cast<double>(records);
        if (baud != 0) {
            state.counters["bound_s"] = bound;
            state.counters["vs_bound_pct"] = (took.count() / bound - 1.0) * 100.0;
            state.counters["ratio"] = took.count() / bound;
            state.counters["goal_ratio"] = 1.05;
        }
    }
}

} // namespace

BENCHMARK(BM_Update64KiB)->Arg(0)->Arg(9600)->Arg(38400)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
