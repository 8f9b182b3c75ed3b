// A one-hour recording: 70 channels sampled every 60 ms (60 000 samples). Records it, saves it
// and loads it back; the counters give the buffer's memory and the file's size. Loads of one and
// two hours have their goals beside them: under 0.5 s and 1 s, and a peak of heap memory during
// the load (peak_over_buffer: above what was held before it, over the loaded buffer) under 1.5.
#include "Recorder/DataRecorder.h"
#include "Model/VariableList.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace tesk;

namespace {

// Heap bytes held now and the most held since the last ResetPeak.
std::atomic<size_t> gLive{0};
std::atomic<size_t> gPeak{0};

void Count(void* p)
{
    const size_t live = gLive += malloc_usable_size(p);
    size_t peak = gPeak.load();
    while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
    }
}

size_t ResetPeak()
{
    gPeak = gLive.load();
    return gPeak;
}

} // namespace

void* operator new(size_t size)
{
    void* p = std::malloc(std::max<size_t>(size, 1));
    if (p == nullptr) throw std::bad_alloc();
    Count(p);
    return p;
}

void operator delete(void* p) noexcept
{
    if (p == nullptr) return;
    gLive -= malloc_usable_size(p);
    std::free(p);
}

void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace {

constexpr int kChannels = 70;
constexpr int kSamples = 60000;

struct Hour {
    explicit Hour(int hours = 1) : samples(kSamples * hours)
    {
        Setup();
    }
    int samples;
    TVariableList device;
    TDataRecorder recorder;
    TRecTime now = TRecTime(std::chrono::hours(24 * 19800));
    std::string path = (std::filesystem::temp_directory_path() / ("tesk-bench-" + std::to_string(::getpid()) + "-" + std::to_string(samples) + ".rec")).string();

    void Setup()
    {
        for (int c = 0; c < kChannels; ++c) {
            TVariable* v = device.NewVariable<TDoubleVariable>("AppReadings:Channel" + std::to_string(c), "u", 8);
            recorder.AllVariables().Add(v, -1000, 1000, 0, true, true, c == 0);
        }
        recorder.PrepareSettings(true);
        recorder.SetClock([this] { return now; });
        recorder.SetDecimalSeparator('.');
    }
    ~Hour() { std::filesystem::remove(path); }

    void Record()
    {
        recorder.ClearBuffer(true);
        recorder.StartRecording();
        for (int s = 0; s < samples; ++s) {
            // Readings as the devices give them: whole numbers and values with two decimals.
            for (int c = 0; c < kChannels; ++c)
                device.GetVariable(c)->SetDoubleValue(c % 3 == 0 ? (s + c) % 250
                                                                 : std::round(1000 * std::sin(s * 0.01 + c)) / 100);
            recorder.AddSample();
            now += std::chrono::milliseconds(60);
        }
        recorder.StopRecording();
    }
};

Hour& TheHour()
{
    static Hour hour;
    return hour;
}

Hour& TwoHours()
{
    static Hour hours(2);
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
        const size_t before = ResetPeak();
        if (!hour.recorder.ReadBuffer(hour.path, order)) state.SkipWithError("load failed");
        const double used = static_cast<double>(gPeak.load() - before);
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

} // namespace

BENCHMARK(RecordHour)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SaveHour)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(LoadHour)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(LoadTwoHours)->Unit(benchmark::kMillisecond)->Iterations(3);
