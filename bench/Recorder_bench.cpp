// A one-hour recording: 70 channels sampled every 60 ms (60 000 samples). Records it, saves it
// and loads it back; the counters give the buffer's memory and the file's size.
#include "Recorder/DataRecorder.h"
#include "Model/VariableList.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace tesk;

namespace {

constexpr int kChannels = 70;
constexpr int kSamples = 60000;

struct Hour {
    TVariableList device;
    TDataRecorder recorder;
    TRecTime now = TRecTime(std::chrono::hours(24 * 19800));
    std::string path = (std::filesystem::temp_directory_path() / ("tesk-bench-" + std::to_string(::getpid()) + ".rec")).string();

    Hour()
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
        for (int s = 0; s < kSamples; ++s) {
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

void LoadHour(benchmark::State& state)
{
    Hour& hour = TheHour();
    if (!std::filesystem::exists(hour.path)) {
        hour.Record();
        hour.recorder.SaveBuffer(hour.path, TOrderArray{});
    }
    TOrderArray order{};
    for (auto _ : state)
        if (!hour.recorder.ReadBuffer(hour.path, order)) state.SkipWithError("load failed");
    if (hour.recorder.DataCount() != kSamples) state.SkipWithError("load lost samples");
    state.counters["buffer_MB"] = static_cast<double>(hour.recorder.MemoryBytes()) / 1e6;
}

} // namespace

BENCHMARK(RecordHour)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SaveHour)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(LoadHour)->Unit(benchmark::kMillisecond)->Iterations(5);
