// A recording holds no more than loads back: recording stops at the limits and says so once, a
// start with no room left is refused, what it stopped with saves and loads back whole, and a file
// just over them loads up to them and says that the rest did not. Small limits stand in for the
// real ones.
#include "Recorder/RecordingFile.h"

#include "RecorderRig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace tesk {
namespace {

using test::RecorderRig;
using ::testing::HasSubstr;

constexpr int kFitting = 5; // samples that the limits let in

// One block of n samples, each with values of its own.
void RecordSamples(RecorderRig& rig, int n)
{
    rig.recorder.StartRecording();
    for (int i = 0; i < n; ++i) rig.Sample({1, 800.0 + i, 30.5 + i, 0.25 * i});
    rig.recorder.StopRecording();
}

// The limits that let in exactly kFitting samples of one block, by their count or by their
// values; and the same one sample larger.
struct LimitCase {
    const char* name;
    bool byValues;
};

TRecordingLimits LimitsFor(const LimitCase& c, int extraSamples)
{
    if (!c.byValues) return TRecordingLimits{static_cast<size_t>(kFitting + extraSamples), size_t{1} << 20};
    RecorderRig measure;
    RecordSamples(measure, kFitting + extraSamples);
    const size_t channels = static_cast<size_t>(measure.recorder.CurrentVariables().Count());
    return TRecordingLimits{1000, measure.recorder.Snapshot().LimitValues(channels)};
}

const LimitCase kLimitCases[] = {{"samples", false}, {"values", true}};

TEST(RecordingLimits, TheLargestRecordingStopsThereSavesAndLoadsBackWhole)
{
    for (const LimitCase& c : kLimitCases) {
        SCOPED_TRACE(c.name);
        const TRecordingLimits limits = LimitsFor(c, 0);
        RecorderRig rig;
        rig.recorder.SetLimits(limits);
        rig.recorder.StartRecording();
        for (int i = 0; i < kFitting + 3; ++i) rig.Sample({1, 800.0 + i, 30.5 + i, 0.25 * i});
        EXPECT_EQ(rig.recorder.DataCount(), kFitting);
        EXPECT_FALSE(rig.recorder.Recording());
        EXPECT_TRUE(rig.recorder.TakeStoppedAtLimit());
        EXPECT_FALSE(rig.recorder.TakeStoppedAtLimit()) << "told once";
        // Record again without clearing: refused at once, and told again; no empty block is
        // left behind that loading would count.
        rig.recorder.StartRecording();
        EXPECT_FALSE(rig.recorder.Recording());
        EXPECT_TRUE(rig.recorder.TakeStoppedAtLimit());
        ASSERT_TRUE(rig.recorder.SaveBuffer(rig.Path("full.rec"), TOrderArray{}));

        RecorderRig other;
        other.recorder.SetLimits(limits);
        TOrderArray order{};
        ASSERT_TRUE(other.recorder.ReadBuffer(rig.Path("full.rec"), order));
        EXPECT_TRUE(other.ui.boxes.empty());
        ASSERT_EQ(other.recorder.DataCount(), kFitting);
        EXPECT_EQ(other.recorder.FindSample(kFitting - 1)->Values, rig.recorder.FindSample(kFitting - 1)->Values);

        // Recording on after the load stops at once: the buffer is full.
        other.recorder.StartRecording();
        other.Sample({1, 2, 3, 4});
        EXPECT_EQ(other.recorder.DataCount(), kFitting);
        EXPECT_TRUE(other.recorder.TakeStoppedAtLimit());
    }
}

TEST(RecordingLimits, AFileJustOverTheLimitsLoadsUpToThemAndSaysSo)
{
    for (const LimitCase& c : kLimitCases) {
        SCOPED_TRACE(c.name);
        RecorderRig rig;
        rig.recorder.SetLimits(LimitsFor(c, 1));
        RecordSamples(rig, kFitting + 1);
        ASSERT_EQ(rig.recorder.DataCount(), kFitting + 1);
        EXPECT_FALSE(rig.recorder.TakeStoppedAtLimit());
        const std::string path = rig.Path("over.rec");
        ASSERT_TRUE(rig.recorder.SaveBuffer(path, TOrderArray{}));

        RecorderRig other;
        other.recorder.SetLimits(LimitsFor(c, 0));
        TOrderArray order{};
        EXPECT_TRUE(other.recorder.ReadBuffer(path, order));
        EXPECT_EQ(other.recorder.DataCount(), kFitting);
        ASSERT_EQ(other.ui.boxes.size(), 1u);
        // RECDATA, the separator, the set header and RECBLOCK come before the samples.
        EXPECT_EQ(other.ui.boxes[0].text, "Invalid recorder file: \r\n\r\n * The recording is too large to load\r\nLine " +
                                              std::to_string(4 + kFitting + 1) + "\r\n\r\n" + path);
    }
}

// Sets and blocks cost memory without a sample: a file of nothing else stops at the limits too.
TEST(RecordingLimits, HeadersAndBlocksAloneCountAgainstTheLimits)
{
    const std::string header = "Date/Time|yyyy-mm-dd hh:mm:ss.zzz;RecordingTime;RealRPM|rpm|0|10000|*\r\n";
    for (const std::string& repeated : {header, header + "RECBLOCK\r\n", std::string("RECBLOCK\r\n")}) {
        std::string text = "RECDATA\r\nDecimalSeparator;\".\"\r\n" + header;
        for (int i = 0; i < 10000; ++i) text += repeated;
        RecorderRig rig;
        const TRecordingReadResult result =
            ParseRecording(text, rig.recorder.AllVariables(), rig.recorder.CurrentVariables(), TOrderArray{},
                           TRecordingLimits{1000, 20000});
        EXPECT_FALSE(result.Ok) << repeated;
        EXPECT_EQ(result.Error, "The recording is too large to load") << repeated;
        EXPECT_LT(result.Line, 4000) << repeated;
    }
}

} // namespace
} // namespace tesk
