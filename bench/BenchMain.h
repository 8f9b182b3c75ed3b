#pragma once
// The body of main() for a benchmark with goals: runs what it registered, and fails (exit code 1)
// on an argument it does not know or when goalMissed was raised meanwhile.
#include <benchmark/benchmark.h>

namespace tesk::bench {

inline int RunBenchmarks(int argc, char** argv, const bool& goalMissed)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return goalMissed ? 1 : 0;
}

} // namespace tesk::bench
