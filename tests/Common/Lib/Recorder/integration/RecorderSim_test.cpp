// The recorder on the controller module polling the simulator over a pseudo-terminal.
#include "Recorder/DataRecorder.h"

#include "Services/Common.h"
#include "FakeUserInterface.h"
#include "TeskRig.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace tesk {
namespace {

using namespace std::chrono_literals;

// Passes the manager's calls on and counts them.
struct CountingRecorder : IDataRecorder {
    explicit CountingRecorder(TDataRecorder& r) : recorder(r) {}
    TDataRecorder& recorder;
    std::atomic<int> calls{0};
    bool Recording() const override { return recorder.Recording(); }
    void AddSample() override
    {
        ++calls;
        recorder.AddSample();
    }
};

int ChannelIndex(const TVariableRecList& list, const std::string& name)
{
    for (int i = 0; i < list.Count(); ++i)
        if (list.Item(i).Source->Name() == name) return i;
    return -1;
}

TEST(RecorderSim, RecordsOneSamplePerWorkerStepWhileTheUIReadsAndSaves)
{
    TeskPtyRig rig('K');
    test::FakeUserInterface ui;
    TCommon common;
    common.SetUserInterface(&ui);
    TDataRecorder recorder(&common);
    recorder.SetManager(&rig.manager);
    recorder.PrepareSettings(false);
    ASSERT_GT(recorder.CurrentVariables().Count(), 10);
    EXPECT_EQ(recorder.CurrentVariables().Item(0).Source->Name(), "RealSystemState");
    CountingRecorder counting(recorder);
    rig.manager.SetDataRecorder(&counting);

    // The connection is not what this test is about: a set-up that a slow (sanitizer) build
    // lets time out is tried again.
    for (int attempt = 0; attempt < 3 && !rig.manager.DeviceCompatible(); ++attempt) rig.Connect();
    ASSERT_TRUE(rig.manager.DeviceCompatible());
    std::atomic<int> stepCounter{0};
    rig.manager.TimerThread().SetOnWorkStepPerformed([&](TTimerThread&) { ++stepCounter; });
    const size_t before = CountRequests(rig.sim, cmdTeskGetReadings);
    recorder.StartRecording();
    rig.StartPolling();
    const auto folder = NewTestFolder("tesk-recorder-sim-");
    // Three seconds at least, and until enough steps have run: a slow (sanitized, loaded) machine
    // takes longer for the same steps.
    const auto end = std::chrono::steady_clock::now() + 3s;
    const auto limit = std::chrono::steady_clock::now() + 60s;
    int saves = 0;
    while ((std::chrono::steady_clock::now() < end || stepCounter.load() <= 20) &&
           std::chrono::steady_clock::now() < limit) {
        const int count = recorder.DataCount();
        for (const auto& sample : recorder.Samples(std::max(0, count - 20), 20))
            ASSERT_EQ(sample.Data.Values.size(), static_cast<size_t>(recorder.CurrentVariables().Count()));
        if (count > 0 && saves < 3) {
            // Saved a piece at a time while the worker goes on sampling.
            EXPECT_TRUE(recorder.SaveBuffer((folder / "live.rec").string(), TOrderArray{}));
            ++saves;
        }
        std::this_thread::sleep_for(50ms);
    }
    rig.StopPolling(); // returns once the running step has ended
    recorder.StopRecording();
    rig.manager.SetDataRecorder(&recorder);

    const int steps = stepCounter.load();
    EXPECT_GT(steps, 20);
    // Each step polled the device (a repeated exchange may add a request).
    EXPECT_GE(CountRequests(rig.sim, cmdTeskGetReadings) - before, static_cast<size_t>(steps));
    EXPECT_EQ(counting.calls.load(), steps);
    EXPECT_EQ(recorder.DataCount(), steps);
    EXPECT_EQ(recorder.Position(), steps);
    EXPECT_EQ(recorder.SetsCount(), 1);
    const auto last = recorder.FindBlock(steps - 1);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->BlockIndex, 0);
    EXPECT_EQ(saves, 3);

    // The simulator's engine runs: its speed is in every sample, and time moves forward.
    const int rpm = ChannelIndex(recorder.CurrentVariables(), "RealRPM");
    ASSERT_GE(rpm, 0);
    const auto samples = recorder.Samples(0, steps);
    for (size_t i = 0; i < samples.size(); ++i) {
        EXPECT_GT(samples[i].Data.Values[static_cast<size_t>(rpm)], 500) << i;
        if (i > 0) {
            EXPECT_GE(samples[i].Data.When, samples[i - 1].Data.When);
        }
    }

    // What was recorded saves and loads back whole.
    const std::string path = (folder / "all.rec").string();
    ASSERT_TRUE(recorder.SaveBuffer(path, TOrderArray{}));
    recorder.ClearBuffer(true);
    TOrderArray order{};
    ASSERT_TRUE(recorder.ReadBuffer(path, order));
    EXPECT_EQ(recorder.DataCount(), steps);
    EXPECT_TRUE(ui.boxes.empty());
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

} // namespace
} // namespace tesk
