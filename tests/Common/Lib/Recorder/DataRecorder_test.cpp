/*
 * Exercises the data recorder through a RecorderRig, which supplies the module's channels, a
 * manager and a helper that writes readings and takes a sample. The tests cover which channels the
 * default selection records. They cover how starts and stops split samples into sets and blocks,
 * and how selection changes, resets and clears act on those sets. They also check how registered
 * views are notified, and that the buffer stays consistent while a worker thread samples and the
 * UI thread reads, saves and clears. Every DataRecorder test builds its own rig, so no state
 * carries between tests.
 */
#include "Recorder/DataRecorder.h"

#include "RecorderRig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tesk {
namespace {

using test::CountingView;
using test::RecorderRig;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Collects the source name of each entry in list order, so a whole selection can be compared with
// ElementsAre; an empty list gives an empty vector.
std::vector<std::string> Names(const TVariableRecList& list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i) names.push_back(list.Item(i).Source->Name());
    return names;
}

TEST(DataRecorder, DefaultListPutsPermanentChannelsFirstAndLeavesUnrecordedOut)
{
    RecorderRig rig;
    // The permanent channel offered last still leads.
    std::rotate(rig.module.channels.begin(), rig.module.channels.begin() + 1, rig.module.channels.end());
    rig.recorder.PrepareSettings(false);
    // All five module channels are known, but the default selection holds only four: the
    // unrecorded one is left out, and the permanent one is placed first.
    EXPECT_EQ(rig.recorder.AllVariables().Count(), 5);
    EXPECT_THAT(Names(rig.recorder.CurrentVariables()), ElementsAre("RealSystemState", "RealRPM", "RealTgas", "RealPcol"));

    rig.module.channels.back().Recorded = false; // permanent but not recorded
    // PrepareSettings reports a permanent channel that is not recorded by throwing
    // std::logic_error with the channel's name, so reaching FAIL means nothing was thrown.
    try {
        rig.recorder.PrepareSettings(false);
        FAIL() << "a permanent channel must be recorded";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Programming error, variable RealSystemState must have Recorded set to True");
    }
}

TEST(DataRecorder, FirstStartOpensSetOneAndStopStartOpensTheNextBlockInIt)
{
    RecorderRig rig;
    // A new rig has no set until the first start, which opens set 0 with the current selection.
    EXPECT_EQ(rig.recorder.SetsCount(), 0);
    rig.recorder.StartRecording();
    ASSERT_EQ(rig.recorder.SetsCount(), 1);
    EXPECT_THAT(Names(rig.recorder.SetVariables(0)), ElementsAre("RealSystemState", "RealRPM", "RealTgas", "RealPcol"));
    // Values go in channel order: state, RPM, Tgas, Pcol; each call appends one sample and
    // advances Position by one.
    rig.Sample({1, 850, 35, 1.5});
    rig.Sample({2, 900, 36, 1.6});
    EXPECT_EQ(rig.recorder.Position(), 2);

    rig.recorder.StopRecording();
    rig.Sample({3, 3, 3, 3}); // stopped: the worker would not call, and a call adds nothing
    // The selection is unchanged, so the restart keeps one set but opens block 1; that block
    // starts at index 2 because positions 0 and 1 were recorded before the stop.
    rig.recorder.StartRecording();
    rig.Sample({4, 950, 37, 1.7});
    EXPECT_EQ(rig.recorder.SetsCount(), 1);
    const auto second = rig.recorder.FindBlock(2);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->BlockIndex, 1);
    EXPECT_EQ(second->StartIndex, 2);
    // Two samples before the stop plus one after it make three; the call made while stopped added
    // nothing.
    EXPECT_EQ(rig.recorder.DataCount(), 3);

    const auto sample = rig.recorder.FindSample(2);
    ASSERT_TRUE(sample.has_value());
    EXPECT_THAT(sample->Values, ElementsAre(4, 950, 37, 1.7));
    EXPECT_EQ(sample->When, test::RecTimeOf(10, 0, 0, 180));
    // Index 3 lies past the last sample, so FindSample returns no value instead of failing.
    EXPECT_FALSE(rig.recorder.FindSample(3).has_value());

    // Asking for five samples from index 1 gives only indexes 1 and 2. Index 2 is flagged
    // BlockStart because it opens block 1, while index 1 continues block 0.
    const auto window = rig.recorder.Samples(1, 5);
    ASSERT_EQ(window.size(), 2u);
    EXPECT_FALSE(window[0].BlockStart);
    EXPECT_TRUE(window[1].BlockStart);
    EXPECT_EQ(window[1].Position, 2);
}

TEST(DataRecorder, ChangedSelectionOpensANewSetAndSamplesKeepTheirSetsChannels)
{
    RecorderRig rig;
    rig.recorder.StartRecording();
    rig.Sample({1, 850, 35, 1.5});
    // The selection shrinks while recording: the running set keeps sampling its own four channels.
    TVariableRecList shorter;
    shorter.Add(rig.recorder.CurrentVariables().Item(0));
    shorter.Add(rig.recorder.CurrentVariables().Item(1));
    // Assign changes only the live selection; the running set keeps its own four-channel list, so
    // the next sample still stores four values.
    rig.recorder.CurrentVariables().Assign(&shorter);
    rig.Sample({2, 900, 36, 1.6});
    EXPECT_THAT(rig.recorder.FindSample(1)->Values, ElementsAre(2, 900, 36, 1.6));

    // A selection changed while stopped takes effect at the next start.
    rig.recorder.StopRecording();
    TVariableRecList single;
    single.Add(shorter.Item(1));
    // Here the selection shrinks to RealRPM alone (the second entry of shorter). The next start
    // therefore sees a new selection and opens a second set.
    rig.recorder.CurrentVariables().Assign(&single);
    rig.recorder.StartRecording();
    rig.Sample({3, 950, 37, 1.7});
    EXPECT_EQ(rig.recorder.SetsCount(), 2);
    // All four readings are passed in, but the new set records only RealRPM, so just 950 is
    // stored; its block begins at index 2, after the first set's two samples.
    EXPECT_THAT(rig.recorder.FindSample(2)->Values, ElementsAre(950));
    EXPECT_EQ(rig.recorder.FindBlock(2)->StartIndex, 2);
}

TEST(DataRecorder, ResetAndClearLeaveOneEmptySetWithTheDefaultList)
{
    RecorderRig rig;
    rig.recorder.StartRecording();
    rig.Sample({1, 850, 35, 1.5});
    rig.recorder.StopRecording();
    TVariableRecList one;
    one.Add(rig.recorder.CurrentVariables().Item(1));
    rig.recorder.CurrentVariables().Assign(&one);

    // ResetSettings drops every sample and the position, and leaves one empty set built from the
    // default list, not from the one-channel selection made above.
    rig.recorder.ResetSettings();
    EXPECT_EQ(rig.recorder.SetsCount(), 1);
    EXPECT_EQ(rig.recorder.DataCount(), 0);
    EXPECT_EQ(rig.recorder.Position(), 0);
    EXPECT_THAT(Names(rig.recorder.SetVariables(0)), ElementsAre("RealSystemState", "RealRPM", "RealTgas", "RealPcol"));

    // With no set at all (a partial clear), a start still opens one with the selection.
    rig.recorder.ClearBuffer(false);
    EXPECT_EQ(rig.recorder.SetsCount(), 0);
    // With no set, a sample taken while stopped stores nothing.
    rig.Sample({1, 1, 1, 1});
    EXPECT_EQ(rig.recorder.DataCount(), 0);
    rig.recorder.StartRecording();
    rig.Sample({1, 1, 1, 1});
    EXPECT_EQ(rig.recorder.SetsCount(), 1);
    EXPECT_EQ(rig.recorder.DataCount(), 1);
}

TEST(DataRecorder, ChannelWithoutValidReadingIsRecordedAsZero)
{
    RecorderRig rig;
    // After AddInvalidTwin on RealTgas, that channel has no valid reading, so its slot holds 0
    // instead of the 35 passed in.
    rig.AddInvalidTwin("RealTgas");
    rig.recorder.StartRecording();
    rig.Sample({1, 850, 35, 1.5});
    EXPECT_THAT(rig.recorder.FindSample(0)->Values, ElementsAre(1, 850, 0, 1.5));
}

TEST(DataRecorder, ViewsAreCalledOnceEachAndOrderGoesToTheFirst)
{
    RecorderRig rig;
    CountingView first;
    CountingView second;
    first.recorder = &rig.recorder;
    rig.recorder.RegisterView(&first);
    // Registering the same view twice is harmless: the counts below show each view is called once
    // per notification.
    rig.recorder.RegisterView(&first);
    rig.recorder.RegisterView(&second);

    // PrepareSettings left the selection changed: the first refresh rebuilds the values, later ones
    // only when asked.
    rig.recorder.RefreshAllViews(true, true, false);
    rig.recorder.RefreshAllViews(true, true, false);
    EXPECT_EQ(first.refreshView, 2);
    EXPECT_EQ(first.refreshValues, 1);
    // A true third argument forces a values refresh in every registered view, whatever the
    // selection flag says.
    rig.recorder.RefreshAllViews(true, true, true);
    EXPECT_EQ(first.refreshValues, 2);
    EXPECT_EQ(second.refreshValues, 2);

    // ClearBuffer(true) notifies the views while Clearing() is true; the flag is false again once
    // it returns.
    rig.recorder.ClearBuffer(true);
    EXPECT_TRUE(first.clearingSeen.back());
    EXPECT_FALSE(rig.recorder.Clearing());

    rig.recorder.RefreshRequired();
    EXPECT_EQ(first.requireRefresh, 1);
    EXPECT_EQ(second.requireRefresh, 1);

    TOrderArray order{};
    order[0] = "RealRPM";
    // Only the first registered view receives the order, so the second view's first slot stays as
    // it was; GetVariablesOrder then returns the order that was set.
    rig.recorder.SetVariablesOrder(order);
    EXPECT_EQ(first.order[0], "RealRPM");
    EXPECT_EQ(second.order[0], "");
    TOrderArray back{};
    rig.recorder.GetVariablesOrder(back);
    EXPECT_EQ(back[0], "RealRPM");

    rig.recorder.UnregisterView(&first);
    rig.recorder.UnregisterView(&second);
    // Once unregistered, no view is refreshed, so first's count stays at 4.
    rig.recorder.RefreshAllViews(true, true, true);
    EXPECT_EQ(first.refreshView, 4);
}

TEST(DataRecorder, InstallsItselfAsTheManagersRecorder)
{
    RecorderRig rig;
    // The recorder installs itself in the rig's manager. SetManager(nullptr) detaches it, and the
    // manager falls back to a recorder that reports it is not recording.
    EXPECT_EQ(&rig.manager.DataRecorder(), &rig.recorder);
    rig.recorder.StartRecording();
    EXPECT_TRUE(rig.manager.DataRecorder().Recording());
    rig.recorder.SetManager(nullptr);
    EXPECT_FALSE(rig.manager.DataRecorder().Recording()) << "the do-nothing recorder is back";
}

// The worker samples while the UI thread reads windows, saves, clears and restarts: every view
// of the buffer stays consistent (each sample has its set's channel count) and the thread
// sanitizer build finds no race.
TEST(DataRecorder, WorkerSamplesWhileTheUISnapshotsSavesAndClears)
{
    RecorderRig rig;
    // The real clock is used here because samples come from another thread at a rate the test does
    // not control.
    rig.recorder.SetClock([] { return RecNow(); });
    rig.recorder.StartRecording();
    std::atomic<bool> stop{false};
    std::atomic<int> samples{0};
    std::thread worker([&] {
        while (!stop) {
            {
                // As the worker step writes readings: under the variables' lock.
                TVariablesLockGuard lock(VariablesLock());
                rig.Device("RealRPM").SetDoubleValue(samples % 5000);
            }
            // AddSample takes the current readings itself, so the worker updates the device and
            // then samples without using rig.Sample.
            rig.recorder.AddSample();
            ++samples;
        }
    });
    TOrderArray order{};
    for (int round = 0; round < 40; ++round) {
        while (samples < round * 20) std::this_thread::yield();
        const int count = rig.recorder.DataCount();
        // The window covers at most the last 50 samples, and each one must hold exactly as many
        // values as its set has channels.
        for (const auto& sample : rig.recorder.Samples(std::max(0, count - 50), 50))
            ASSERT_EQ(sample.Data.Values.size(), static_cast<size_t>(rig.recorder.SetVariables(sample.SetIndex).Count()));
        if (round % 10 == 5) {
            // TRecordingPause holds recording off for its scope, so the clear does not run while
            // an append is in progress; recording is on again afterwards, as checked at the end.
            TRecordingPause pause(rig.recorder);
            rig.recorder.ClearBuffer(true);
        }
        if (round % 10 == 9 && rig.recorder.DataCount() > 0) {
            EXPECT_TRUE(rig.recorder.SaveBuffer(rig.Path("live.rec"), order));
        }
    }
    stop = true;
    worker.join();
    EXPECT_GT(samples.load(), 0);
    EXPECT_TRUE(rig.recorder.Recording());
    // With the worker joined, Position equals DataCount: the next sample would go straight after
    // the last one.
    EXPECT_EQ(rig.recorder.Position(), rig.recorder.DataCount());
}

TEST(RecorderTime, FormatsAndParsesTheFilesTimeStamps)
{
    // Every field is zero-padded, with milliseconds padded to three digits, so 9 ms prints as
    // .009.
    EXPECT_EQ(FormatRecTime(test::RecTimeOf(7, 5, 3, 9)), "2024-03-01 07:05:03.009");
    EXPECT_EQ(FormatRecTime(test::RecTimeOf(23, 59, 59, 999)), "2024-03-01 23:59:59.999");
    struct Case {
        const char* text;
        std::optional<TRecTime> expected;
    };
    // Unpadded fields are accepted. A fraction of one to three digits is read as a decimal, so .5
    // is 500 ms, and seconds or the whole time may be left out. Impossible dates and times, a
    // fourth fractional digit, a T separator, a five-digit or zero year, and empty or other text
    // give no value.
    const Case cases[] = {
        {"2024-03-01 07:05:03.009", test::RecTimeOf(7, 5, 3, 9)},
        {"2024-3-1 7:5:3.5", test::RecTimeOf(7, 5, 3, 500)},
        {"2024-03-01 07:05", test::RecTimeOf(7, 5, 0, 0)},
        {"2024-03-01", test::RecTimeOf(0, 0, 0, 0)},
        {"2024-02-30 10:00:00.000", std::nullopt},
        {"2024-13-01 10:00:00.000", std::nullopt},
        {"2024-03-01 24:00:00.000", std::nullopt},
        {"2024-03-01 10:60:00.000", std::nullopt},
        {"2024-03-01 10:00:00.0001", std::nullopt},
        {"2024-03-01T10:00:00", std::nullopt},
        {"99999-03-01 10:00:00", std::nullopt},
        {"0000-03-01", std::nullopt},
        {"", std::nullopt},
        {"garbage", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseRecTime(c.text), c.expected) << c.text;
}

} // namespace
} // namespace tesk
