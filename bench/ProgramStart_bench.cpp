// Start to main window shown: the whole program's objects created in their order (logic,
// controller, window, pages), the window's start and its first showing, until the window system
// reports it exposed. The simulated controller answers on a pseudo-terminal so the program finds
// its port. Run under a real X server (xvfb-run -a): the offscreen platform would not measure
// a window system's showing.
// FirstReadings: from the start until the readings column shows the controller's first readings,
// against the simulator on a pseudo-terminal paced at 38400 baud in a child process (the port
// search and the connection's first frames included). Goal: within 1 s (the time per start
// and longest_ms against goal_ms); the benchmark fails (exit status 1) when the longest start
// misses it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QIcon>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QWindow>

#include <filesystem>
#include <memory>

#include "Device/Manager.h"
#include "MainWindow.h"
#include "PacedSimulator.h"
#include "Program.h"
#include "QtBenchMain.h"
#include "Services/Resources.h"
#include "Simulator/SimPty.h"
#include "Simulator/Simulator.h"
#include "TestFolder.h"

using namespace tesk;

namespace {

constexpr double kFirstReadingsGoalMs = 1000;
bool gFailed = false;

void ProgramStart(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        state.SkipWithError("needs an X server: run it under xvfb-run -a");
        return;
    }
    // As the program's main sets it.
    QApplication::setWindowIcon(QIcon(QString::fromStdString(AppRelativeResourcesDir() + "teskkova.svg")));
    const std::filesystem::path root = NewTestFolder("tesk-start-bench-");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((root / "config").string()));
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((root / "data").string()));
    sim::Simulator simulator;
    const std::string link = (root / "ttySIM").string();
    sim::SimPty pty(simulator, link);
    pty.Start();
    for (auto _ : state) {
        QElapsedTimer elapsed;
        elapsed.start();
        auto program = std::make_unique<TProgram>(std::vector<std::string>{"--port", link});
        program->Show();
        QWindow* window = program->Window().windowHandle();
        while (!window || !window->isExposed()) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            window = program->Window().windowHandle();
        }
        state.SetIterationTime(static_cast<double>(elapsed.nsecsElapsed()) / 1e9);
        program.reset();
        QApplication::processEvents();
    }
    pty.Stop();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

void FirstReadings(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        state.SkipWithError("needs an X server: run it under xvfb-run -a");
        return;
    }
    const std::filesystem::path root = NewTestFolder("tesk-readings-bench-");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((root / "config").string()));
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((root / "data").string()));
    bench::PacedSimulatorProcess line(38400);
    double longest = 0;
    for (auto _ : state) {
        QElapsedTimer elapsed;
        elapsed.start();
        auto program = std::make_unique<TProgram>(std::vector<std::string>{"--port", line.Path()});
        auto* rpm = program->Window().findChild<QLabel*>("Lbl_PanelMainReadingsRPM");
        if (!rpm) {
            state.SkipWithError("no readings column");
            return;
        }
        const QString none = rpm->text();
        // The heartbeat looks at the label: it fires inside the event loops of the connection's
        // modal search dialog too, where the readings first show.
        qint64 shownNs = -1;
        QTimer heartbeat;
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            if (shownNs < 0 && program->Manager().DeviceCompatible() && rpm->text() != none)
                shownNs = elapsed.nsecsElapsed();
        });
        heartbeat.start(5);
        program->Show();
        // Sleeps between events as the program's own loop does (the search dialog's loop returns
        // here once the connection has ended).
        while (shownNs < 0 && elapsed.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (shownNs < 0) {
            state.SkipWithError("no readings within 30 s");
            return;
        }
        const double seconds = static_cast<double>(shownNs) / 1e9;
        state.SetIterationTime(seconds);
        longest = std::max(longest, seconds * 1000);
        heartbeat.stop();
        program.reset();
        QApplication::processEvents();
    }
    state.counters["longest_ms"] = longest;
    state.counters["goal_ms"] = kFirstReadingsGoalMs;
    if (longest > kFirstReadingsGoalMs) {
        gFailed = true;
        std::printf("  GOAL MISSED: first readings after %.0f ms at the longest, goal within %.0f ms\n", longest,
                    kFirstReadingsGoalMs);
    }
    line.Stop();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

} // namespace

BENCHMARK(ProgramStart)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstReadings)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    const int status = RunQtBenchmarks(argc, argv, {}, TQtPlatform::AsSet);
    return status != 0 ? status : gFailed ? 1 : 0;
}
