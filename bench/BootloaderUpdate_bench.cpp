// Time of a 64 KiB firmware update through the simulated bootloader, with the simulator pacing
// every byte at the line speed both ways, against the line bound: per record the request frame
// and the answer, ten bit times per byte. The run without pacing (baud 0) shows what the program,
// the pseudo-terminal and the simulator cost per record by themselves. The simulator's own delay
// (the answers' last bytes written later than the line would have carried them, its thread woken
// late: sim_late_s) is not the program's and is taken off for program_ratio. Goal: program_ratio
// at most 1.04 x the line bound at 9600 and 38400 (against goal_ratio; ratio is the raw figure);
// the benchmark fails (exit status 1) when it is missed. Run:
//   ./build-bench/bench/BootloaderUpdate_bench
#include <benchmark/benchmark.h>

#include <chrono>

#include "BootRig.h"
#include "BenchMain.h"
#include "UpdateLineBound.h"

using namespace tesk;

namespace {

constexpr size_t kImageSize = 64 * 1024;
constexpr size_t kRequestBytes = kUpdateRecordSize + 4;
constexpr size_t kAnswerBytes = 7;
bool gFailed = false;

void BM_Update64KiB(benchmark::State& state)
{
    const auto baud = static_cast<unsigned>(state.range(0));
    BootRig rig;
    if (!rig.ConnectInBootloader()) {
        gFailed = true;
        state.SkipWithError("no bootloader on the line");
        return;
    }
    if (baud != 0) {
        rig.manager.ComPort().SetBaudRate(BaudRateFromValue(baud));
        rig.line.pty.SetPacing(true);
    }
    TUpdateFile file(rig.WriteUpdateFile("fw.uqa", MakeUpdateFile(kImageSize)));
    const size_t records = (kImageSize + kUpdateRecordSize - 1) / kUpdateRecordSize;
    const double bound = baud == 0 ? 0.0 : bench::UpdateLineBound(records, kRequestBytes, kAnswerBytes, baud);

    for (auto _ : state) {
        rig.OnSimBoot([](auto& b) { b.image.clear(); });
        const auto simLateBefore = rig.line.pty.PacingLateness();
        const auto start = std::chrono::steady_clock::now();
        rig.boot.StartUpdate(file);
        const bool finished = rig.WaitUpdateFinished(std::chrono::seconds(static_cast<int>(bound * 2) + 60));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        const std::chrono::duration<double> simLate = rig.line.pty.PacingLateness() - simLateBefore;
        if (!finished || !rig.boot.UpdateError().empty() || rig.OnSimBoot([](auto& b) { return b.image.size(); }) != records * kUpdateRecordSize) {
            gFailed = true;
            state.SkipWithError("update failed");
            return;
        }
        state.SetIterationTime(took.count());
        state.counters["seconds"] = took.count();
        state.counters["records"] = static_cast<double>(records);
        state.counters["ms_per_record"] = took.count() * 1000.0 / static_cast<double>(records);
        if (baud != 0) {
            state.counters["vs_bound_pct"] = (took.count() / bound - 1.0) * 100.0;
            if (!bench::UpdateGoalMet(state, baud, took.count(), simLate.count(), bound)) gFailed = true;
        }
    }
}

} // namespace

BENCHMARK(BM_Update64KiB)->Arg(0)->Arg(9600)->Arg(38400)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv) { return tesk::bench::RunBenchmarks(argc, argv, gFailed); }
