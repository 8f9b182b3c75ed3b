#pragma once
// The body of main() for a benchmark that shows widgets. The application object belongs to main:
// it must outlive every widget and go before Qt's own globals, which a function-static one does
// not (such a benchmark crashed at exit). beforeExit drops what the benchmarks kept alive.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <functional>

namespace tesk {

// Offscreen unless the benchmark needs the platform its environment names (a real X server).
enum class TQtPlatform { Offscreen, AsSet };

inline int RunQtBenchmarks(int argc, char** argv, const std::function<void()>& beforeExit = {},
                           TQtPlatform platform = TQtPlatform::Offscreen) {
    if (platform == TQtPlatform::Offscreen) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (beforeExit) beforeExit();
    return 0;
}

} // namespace tesk
