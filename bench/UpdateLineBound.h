#pragma once
// The firmware update benchmarks' figures against the line bound: per record the request frame
// and the answer, ten bit times a byte. The simulator's own delay (the answers' last bytes
// written later than the line would have carried them) is not the program's: program_ratio is
// the time without it, held against the goal.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>

namespace tesk::bench {

inline constexpr double kUpdateGoalRatio = 1.04;

inline double UpdateLineBound(size_t records, size_t requestBytes, size_t answerBytes, unsigned baud) {
    return static_cast<double>(records * (requestBytes + answerBytes) * 10) / baud;
}

// Sets the counters and answers whether the goal is met, saying so when it is not.
inline bool UpdateGoalMet(benchmark::State& state, unsigned baud, double seconds, double simLateSeconds,
                          double bound) {
    const double programRatio = (seconds - simLateSeconds) / bound;
    state.counters["bound_s"] = bound;
    state.counters["ratio"] = seconds / bound;
    state.counters["sim_late_s"] = simLateSeconds;
    state.counters["program_ratio"] = programRatio;
    state.counters["goal_ratio"] = kUpdateGoalRatio;
    if (programRatio <= kUpdateGoalRatio) return true;
    std::printf("  GOAL MISSED at %u baud: %.3f x the line bound, goal at most %.2f\n", baud, programRatio,
                kUpdateGoalRatio);
    return false;
}

} // namespace tesk::bench
