// The INI codec with 4000 keys in one section: writing every key into an empty file and reading
// every key back from the file's text. Goal: each under 5 ms (goal_ms beside the figure).
#include "Services/IniFile.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace tesk;

namespace {

constexpr int kKeys = 4000;
constexpr double kGoalMs = 5;

const std::vector<std::string>& Keys()
{
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (int i = 0; i < kKeys; ++i) k.push_back("Key" + std::to_string(i));
        return k;
    }();
    return keys;
}

void IniWrite4000Keys(benchmark::State& state)
{
    for (auto _ : state) {
        TIniFile ini;
        for (const std::string& key : Keys()) ini.WriteString("Settings", key, key);
        benchmark::DoNotOptimize(ini.Text());
    }
    state.counters["goal_ms"] = kGoalMs;
}

void IniRead4000Keys(benchmark::State& state)
{
    TIniFile source;
    for (const std::string& key : Keys()) source.WriteString("Settings", key, key);
    const std::string text = source.Text();
    for (auto _ : state) {
        TIniFile ini;
        ini.SetText(text);
        size_t found = 0;
        for (const std::string& key : Keys()) found += ini.ReadString("Settings", key, "").size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["goal_ms"] = kGoalMs;
}

} // namespace

BENCHMARK(IniWrite4000Keys)->Unit(benchmark::kMillisecond);
BENCHMARK(IniRead4000Keys)->Unit(benchmark::kMillisecond);
