// A one-hour recording: 70 channels sampled every 60 ms (60 000 samples). Records it, saves it
// and loads it back; the counters give the buffer's memory and the file's size. Loads of one and
// two hours have their goals beside them: under 0.5 s and 1 s, and a peak of heap memory during
// the load (peak_over_buffer: above what was held before it, over the loaded buffer) under 1.5.
//
// At the limits: the full program's 117 channels recorded until recording stops at the default
// limits, saved and loaded over the full buffer; peak_MB is the most heap held in each (goal:
// under 1000). And a file of nothing but unknown channel names (14 MB) loaded: peak_over_file.
#include "Recorder/DataRecorder.h"
#include "Model/VariableList.h"

#include "BenchMain.h"
#include "HeapCount.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace tesk;
using test::HeapLive;
using test::HeapPeak;
using test::ResetHeapPeak;

namespace {

constexpr int kChannels = 70;
constexpr int kSamples = 60000;
constexpr int kFullProgramChannels = 117;

// A recorder of so many channels fed readings as the devices give them, one sample every 60 ms.
struct Recording {
    // samples 0: until recording stops at the limits.
    Recording(int channels, int samples) : channels(channels), samples(samples)
    {
        for (int c = 0; c < channels; ++c) {
            TVariable* v = device.NewVariable<TDoubleVariable>("AppReadings:Channel" + std::to_string(c), "u", 8);
            recorder.AllVariables().Add(v, -1000, 1000, 0, true, true, c == 0);
        }
        recorder.PrepareSettings(true);
        recorder.SetClock([this] { return now; });
        recorder.SetDecimalSeparator('.');
    }
    ~Recording() { std::filesystem::remove(path); }
    int channels;
    int samples;
    TVariableList device;
    TDataRecorder recorder;
    TRecTime now = TRecTime(std::chrono::hours(24 * 19800));
    std::string path = (std::filesystem::temp_directory_path() / ("tesk-bench-" + std::to_string(::getpid()) + "-" +
                                                                   std::to_string(channels) + "-" + std::to_string(samples) + ".rec"))
                           .string();

    void Record()
    {
        recorder.ClearBuffer(true);
        recorder.StartRecording();
        for (int s = 0; samples == 0 ? recorder.Recording() : s < samples; ++s) {
            // Readings as the devices give them: whole numbers and values with two decimals.
            for (int c = 0; c < channels; ++c)
                device.GetVariable(c)->SetDoubleValue(c % 3 == 0 ? (s + c) % 250
                                                                 : std::round(1000 * std::sin(s * 0.01 + c)) / 100);
            recorder.AddSample();
            now += std::chrono::milliseconds(60);
        }
        recorder.StopRecording();
    }
};

using Hour = Recording;

Hour& TheHour()
{
    static Hour hour(kChannels, kSamples);
    return hour;
}

Hour& TwoHours()
{
    static Hour hours(kChannels, 2 * kSamples);
    return hours;
}

void RecordHour(benchmark::State& state)
{
    Hour& hour = TheHour();
    for (auto _ : state) hour.Record();
    state.counters["buffer_MB"] = static_cast<double>(hour.recorder.MemoryBytes()) / 1e6;
}

void SaveHour(benchmark::State& state)
{
    Hour& hour = TheHour();
    if (hour.recorder.DataCount() != kSamples) hour.Record();
    for (auto _ : state)
        if (!hour.recorder.SaveBuffer(hour.path, TOrderArray{})) state.SkipWithError("save failed");
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(hour.path)) / 1e6;
}

void Load(benchmark::State& state, Hour& hour, double goalMs)
{
    if (!std::filesystem::exists(hour.path)) {
        hour.Record();
        hour.recorder.SaveBuffer(hour.path, TOrderArray{});
    }
    TOrderArray order{};
    double worst = 0;
    for (auto _ : state) {
        const size_t before = ResetHeapPeak();
        if (!hour.recorder.ReadBuffer(hour.path, order)) state.SkipWithError("load failed");
        const double used = static_cast<double>(HeapPeak() - before);
        worst = std::max(worst, used / static_cast<double>(hour.recorder.MemoryBytes()));
    }
    if (hour.recorder.DataCount() != hour.samples) state.SkipWithError("load lost samples");
    state.counters["buffer_MB"] = static_cast<double>(hour.recorder.MemoryBytes()) / 1e6;
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(hour.path)) / 1e6;
    state.counters["peak_over_buffer"] = worst;
    state.counters["goal_peak_over_buffer"] = 1.5;
    state.counters["goal_ms"] = goalMs;
}

void LoadHour(benchmark::State& state) { Load(state, TheHour(), 500); }
void LoadTwoHours(benchmark::State& state) { Load(state, TwoHours(), 1000); }

// ---- At the limits

constexpr double kGoalPeakMB = 1000;

// The heap held before the recording at the limits was made, which its figures leave out.
size_t gAtLimitBase = 0;

Recording& TheLimit()
{
    static const bool based = (gAtLimitBase = HeapLive(), true);
    static Recording limit(kFullProgramChannels, 0);
    (void)based;
    return limit;
}

bool gFailed = false;

void SetPeak(benchmark::State& state, size_t peak)
{
    const double mb = static_cast<double>(peak - gAtLimitBase) / 1e6;
    state.counters["peak_MB"] = mb;
    state.counters["goal_peak_MB"] = kGoalPeakMB;
    if (mb >= kGoalPeakMB) {
        gFailed = true;
        std::printf("  GOAL MISSED: a peak of %.0f MB, goal below %.0f MB\n", mb, kGoalPeakMB);
    }
}

void RecordAtLimit(benchmark::State& state)
{
    Recording& limit = TheLimit();
    size_t peak = 0;
    for (auto _ : state) {
        limit.recorder.ClearBuffer(true);
        ResetHeapPeak();
        limit.Record();
        peak = HeapPeak();
    }
    if (!limit.recorder.TakeStoppedAtLimit()) state.SkipWithError("recording did not stop at the limits");
    state.counters["samples"] = limit.recorder.DataCount();
    state.counters["buffer_MB"] = static_cast<double>(limit.recorder.MemoryBytes()) / 1e6;
    SetPeak(state, peak);
}

void SaveAtLimit(benchmark::State& state)
{
    Recording& limit = TheLimit();
    if (limit.recorder.DataCount() == 0) state.SkipWithError("run RecordAtLimit first");
    size_t peak = 0;
    for (auto _ : state) {
        ResetHeapPeak();
        if (!limit.recorder.SaveBuffer(limit.path, TOrderArray{})) state.SkipWithError("save failed");
        peak = HeapPeak();
    }
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(limit.path)) / 1e6;
    SetPeak(state, peak);
}

void LoadAtLimit(benchmark::State& state)
{
    Recording& limit = TheLimit();
    const int samples = limit.recorder.DataCount();
    size_t peak = 0;
    for (auto _ : state) {
        ResetHeapPeak();
        TOrderArray order{};
        if (!limit.recorder.ReadBuffer(limit.path, order)) state.SkipWithError("load failed");
        peak = HeapPeak();
    }
    if (limit.recorder.DataCount() != samples) state.SkipWithError("load lost samples");
    SetPeak(state, peak);
}

void LoadUnknownNames(benchmark::State& state)
{
    Recording known(1, 1);
    TDataRecorder& recorder = known.recorder;
    const std::string& path = known.path;
    size_t fileBytes = 0;
    {
        std::string text = "RECDATA\r\nDecimalSeparator;\".\"\r\n";
        for (int set = 0, name = 0; text.size() < 14'400'000; ++set) {
            text += "Date/Time|yyyy-mm-dd hh:mm:ss.zzz;RecordingTime";
            for (int i = 0; i < 5000; ++i) text += ";Unknown" + std::to_string(name++) + "|u|0.0000|1.0000|*";
            text += "\r\n";
        }
        std::ofstream(path, std::ios::binary) << text;
        fileBytes = text.size();
    }
    double worst = 0;
    for (auto _ : state) {
        const size_t before = ResetHeapPeak();
        TOrderArray order{};
        recorder.ReadBuffer(path, order);
        worst = std::max(worst, static_cast<double>(HeapPeak() - before) / static_cast<double>(fileBytes));
    }
    state.counters["file_MB"] = static_cast<double>(fileBytes) / 1e6;
    state.counters["peak_over_file"] = worst;
}

} // namespace

BENCHMARK(RecordHour)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SaveHour)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(LoadHour)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(LoadTwoHours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RecordAtLimit)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SaveAtLimit)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(LoadAtLimit)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(LoadUnknownNames)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) { return tesk::bench::RunBenchmarks(argc, argv, gFailed); }
