// A 64 KiB controller update driven through the firmware update page, with its timer, labels,
// progress bar and taskbar entry running in the event loop, against the simulated controller and
// bootloader behind a pseudo-terminal that carries every byte both ways at 9600 and 38400 baud, as
// a real line does. The flashing's time as the page measured it (first record to the end) is set
// against the line bound of the flashing (per record the request frame and the answer, ten bit
// times a byte). The simulator's own delay during the flashing (answers' last bytes written later
// than the line would have carried them: sim_late_s) is not the program's and is taken off for
// program_ratio. Goal: program_ratio at most 1.04 x the bound (against goal_ratio; ratio is the
// raw figure); the benchmark fails (exit status 1) when it is missed. total_s is the whole update
// from the start until the page is idle again (questions answered at once, bootloader entry,
// erase, restart and reconnection included). Run:
//   ./build-bench/bench/PageDeviceUpdate_bench
#include "Application/core/Logic.h"
#include "Bootloader/ModuleBootloader.h"
#include "BootRig.h"
#include "LogicRig.h"
#include "Pages/PageDeviceUpdate.h"
#include "QtBenchMain.h"
#include "TestFolder.h"
#include "UpdateLineBound.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <optional>

using namespace tesk;

namespace {

constexpr size_t kImageSize = 64 * 1024;
constexpr size_t kRequestBytes = kUpdateRecordSize + 4;
constexpr size_t kAnswerBytes = 7;
bool gFailed = false;

void BM_PageUpdate64KiB(benchmark::State& state) {
    const auto baud = static_cast<unsigned>(state.range(0));
    const auto dir = NewTestFolder("tesk-bench-update-");
    WriteBytes(dir / "Data_4.0F.uqa", MakeUpdateFile(kImageSize));
    test::LogicRig rig{test::LogicRig::OnPseudoTerminal{}};
    rig.sim.Locked([](sim::Simulator& s) {
        s.Controller().bootloader->applicationSize = kImageSize;
        return 0;
    });
    if (!rig.Connect()) {
        gFailed = true;
        return state.SkipWithError("no controller");
    }
    rig.ui.defaultAnswer = mrYes;
    rig.pty->SetPacing(true);
    rig.manager.ComPort().SetBaudRate(BaudRateFromValue(baud));
    rig.notebook.placements["PageDeviceUpdate"] = INotebook::TPlacement{0, true};
    TPageDeviceUpdate page(rig.logic, nullptr, dir.string(), dir.string());
    page.resize(TBasePage::kFormWidth, TBasePage::kFormHeight);
    page.show();
    page.UpdateUI(true);
    page.ReloadFileInfo();
    // The folder's files are read off the UI thread; the list follows in the event loop.
    while (page.FileListPending()) QApplication::processEvents(QEventLoop::AllEvents, 10);
    auto* files = page.findChild<QTableWidget*>("StGFileInfo");
    if (files->rowCount() < 1) {
        gFailed = true;
        return state.SkipWithError("no update file listed");
    }
    files->setCurrentCell(0, 0);
    const size_t records = (kImageSize + kUpdateRecordSize - 1) / kUpdateRecordSize;
    const double bound = bench::UpdateLineBound(records, kRequestBytes, kAnswerBytes, baud);

    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        page.PerformUpdateFirmware(false);
        QApplication::processEvents();
        // The loop sleeps between events like the program's own: a spinning loop would take a core
        // from the update it measures. The heartbeat wakes it to look at the state.
        QTimer heartbeat;
        heartbeat.start(5);
        // The simulator's delay is summed over the flashing alone, looked at on every wake-up.
        std::optional<std::chrono::nanoseconds> simLateAtStart, simLateAtEnd;
        while (page.Sequence().State() != TUpdatePageState::Idle && clock.elapsed() < static_cast<qint64>(bound * 3000) + 60000) {
            QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            const bool flashing = page.Sequence().State() == TUpdatePageState::Flashing;
            if (flashing && !simLateAtStart) simLateAtStart = rig.pty->PacingLateness();
            if (!flashing && simLateAtStart && !simLateAtEnd) simLateAtEnd = rig.pty->PacingLateness();
        }
        const double total = clock.elapsed() / 1000.0;
        const double took = static_cast<double>(page.Sequence().FlashingMs()) / 1000.0;
        const size_t flashed = rig.sim.Locked([](sim::Simulator& s) { return s.Controller().bootloader->image.size(); });
        if (page.Sequence().State() != TUpdatePageState::Idle || flashed != records * kUpdateRecordSize ||
            !simLateAtEnd) {
            gFailed = true;
            state.SkipWithError("update did not finish");
            break;
        }
        state.SetIterationTime(took);
        state.counters["seconds"] = took;
        state.counters["total_s"] = total;
        state.counters["records"] = static_cast<double>(records);
        const double simLate = std::chrono::duration<double>(*simLateAtEnd - *simLateAtStart).count();
        if (!bench::UpdateGoalMet(state, baud, took, simLate, bound)) gFailed = true;
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PageUpdate64KiB)->Arg(9600)->Arg(38400)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    const int status = RunQtBenchmarks(argc, argv);
    return status != 0 ? status : gFailed ? 1 : 0;
}
