// The whole program as a user leaves it running: connected to the simulated controller on a
// pseudo-terminal paced at 38400 baud (in a child process, so its CPU is not counted), idle for
// 60 s after the first readings, on the start page and on the map page while the car drives. The
// CPU of the process and of each of its threads comes from /proc (time on a processor). Goal:
// the whole process under 1 % of a core on the start page and under 3 % on the map page (counters
// process_pct against goal_pct; ui_pct is the UI thread, polling_pct the polling thread, other_pct
// the rest; *_wakeups_per_s how often those threads woke); the benchmark fails (exit status 1)
// when a page misses its goal. TESK_IDLE_SECONDS shortens the measured time. It shows a real
// window under an X server (xvfb-run -a), else on Qt's offscreen platform. Run:
//   xvfb-run -a ./build-bench/bench/ProgramIdle_bench
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "Application/core/ProgramLogic.h"
#include "Application/ui/QtController.h"
#include "Device/Manager.h"
#include "MainWindow.h"
#include "PacedSimulator.h"
#include "Program.h"
#include "QtBenchMain.h"
#include "TestFolder.h"

using namespace tesk;

namespace {

constexpr unsigned kBaud = 38400;

// A page over its goal (or without a controller) fails the run, so a script or CI sees it without reading the figures.
bool gFailed = false;

// Seconds on a processor of each thread of this process, by thread id, with the thread's name.
struct TThreadTime {
    std::string name;
    double seconds = 0;
    long wakeups = 0; // voluntary context switches: each ends a wait of the thread
};

std::map<int, TThreadTime> ThreadTimes() {
    std::map<int, TThreadTime> times;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        const int tid = std::atoi(entry.path().filename().c_str());
        TThreadTime t;
        std::ifstream(entry.path() / "comm") >> t.name;
        // schedstat's first field: nanoseconds on a processor (finer than stat's clock ticks).
        unsigned long long ns = 0;
        if (std::ifstream(entry.path() / "schedstat") >> ns) t.seconds = static_cast<double>(ns) / 1e9;
        std::ifstream status(entry.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) t.wakeups = std::atol(line.c_str() + 24);
        times[tid] = t;
    }
    return times;
}

// Runs the event loop for ms milliseconds or until done (looked at every 100 ms).
void RunEvents(int ms, const std::function<bool()>& done = {}) {
    QElapsedTimer clock;
    clock.start();
    QTimer heartbeat;
    heartbeat.start(100);
    while (clock.elapsed() < ms && !(done && done())) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Runs the event loop for ms milliseconds as the program's main does: no timer of its own wakes
// the UI thread, so all that is measured is the program's.
void RunIdle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QString RpmText(TProgram& program) {
    auto* rpm = program.Window().findChild<QLabel*>("Lbl_PanelMainReadingsRPM");
    return rpm ? rpm->text() : QString();
}

void ProgramIdle(benchmark::State& state, const char* action, double goal) {
    const int seconds = qEnvironmentVariableIsEmpty("TESK_IDLE_SECONDS") ? 60 : qEnvironmentVariableIntValue("TESK_IDLE_SECONDS");
    const std::filesystem::path root = NewTestFolder("tesk-idle-bench-");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((root / "config").string()));
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((root / "data").string()));
    bench::PacedSimulatorProcess line(kBaud);
    auto program = std::make_unique<TProgram>(std::vector<std::string>{"--port", line.Path()});
    program->Show();
    const QString before = RpmText(*program);
    RunEvents(30000, [&] { return program->Manager().DeviceCompatible() && RpmText(*program) != before; });
    if (!program->Manager().DeviceCompatible()) {
        state.SkipWithError("no controller");
        gFailed = true;
        return;
    }
    if (action) program->Actions().Action(action)->trigger();
    // Past the connection's own work (settings read, first copies) before measuring.
    RunEvents(3000);
    for (auto _ : state) {
        const std::map<int, TThreadTime> start = ThreadTimes();
        QElapsedTimer clock;
        clock.start();
        RunIdle(seconds * 1000);
        const double wall = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        double ui = 0, polling = 0, other = 0;
        double uiWakeups = 0, pollingWakeups = 0;
        const int self = static_cast<int>(getpid());
        for (const auto& [tid, now] : ThreadTimes()) {
            const auto was = start.find(tid);
            const double used = now.seconds - (was == start.end() ? 0 : was->second.seconds);
            const double wakeups = static_cast<double>(now.wakeups - (was == start.end() ? 0 : was->second.wakeups)) / wall;
            if (tid == self) {
                ui += used;
                uiWakeups += wakeups;
            } else if (now.name == "Manager_TimerTh") {
                polling += used;
                pollingWakeups += wakeups;
            } else {
                other += used;
            }
            if (used > 0.001 * wall)
                std::printf("  thread %d %-16s %6.2f %% %7.1f wake-ups/s\n", tid, now.name.c_str(), used * 100 / wall, wakeups);
        }
        state.SetIterationTime(wall);
        state.counters["process_pct"] = (ui + polling + other) * 100 / wall;
        state.counters["ui_pct"] = ui * 100 / wall;
        state.counters["polling_pct"] = polling * 100 / wall;
        state.counters["other_pct"] = other * 100 / wall;
        state.counters["ui_wakeups_per_s"] = uiWakeups;
        state.counters["polling_wakeups_per_s"] = pollingWakeups;
        state.counters["goal_pct"] = goal;
        const double process = (ui + polling + other) * 100 / wall;
        if (process >= goal) {
            gFailed = true;
            std::printf("  GOAL MISSED: %.2f %% of a core, goal below %.2f %%\n", process, goal);
        }
    }
    program.reset();
    QApplication::processEvents();
    line.Stop();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

void StartPage(benchmark::State& state) { ProgramIdle(state, nullptr, 1.0); }
void MapPage(benchmark::State& state) { ProgramIdle(state, "ActCalibrationMap", 3.0); }

} // namespace

BENCHMARK(StartPage)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(MapPage)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int status = RunQtBenchmarks(argc, argv, {}, TQtPlatform::AsSet);
    return status != 0 ? status : gFailed ? 1 : 0;
}
