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
constexpr int kBlockSamples = 2;

// How the samples of a recording are laid out: in one block, in blocks of kBlockSamples (a stop
// and a start between them), or each such block in a set of its own (the selection changed).
struct LimitCase {
    const char* name;
    bool blocks;
    bool sets;
    int lineOfSampleSix; // in the file: RECDATA, the separator, headers and RECBLOCK lines before it
};

const LimitCase kLimitCases[] = {
    {"one block", false, false, 10},
    {"blocks", true, false, 12},
    {"sets", true, true, 14},
};

// n samples, each with values of its own, laid out as the case says; recording stays on after
// the last when keepRecording.
void RecordSamples(RecorderRig& rig, const LimitCase& c, int n, bool keepRecording = false)
{
    for (int i = 0; i < n; ++i) {
        if (i == 0 || (c.blocks && i % kBlockSamples == 0)) {
            rig.recorder.StopRecording();
            if (c.sets) rig.recorder.CurrentVariables().SetChanged(true);
            rig.recorder.StartRecording();
        }
        rig.Sample({1, 800.0 + i, 30.5 + i, 0.25 * i});
    }
    if (!keepRecording) rig.recorder.StopRecording();
}

// The limits that let in exactly n samples laid out as the case says.
TRecordingLimits LimitsFor(const LimitCase& c, int n)
{
    RecorderRig measure;
    RecordSamples(measure, c, n);
    return TRecordingLimits{measure.recorder.Snapshot().LimitSamples()};
}

TEST(RecordingLimits, TheLargestRecordingStopsThereSavesAndLoadsBackWhole)
{
    for (const LimitCase& c : kLimitCases) {
        SCOPED_TRACE(c.name);
        const TRecordingLimits limits = LimitsFor(c, kFitting);
        RecorderRig rig;
        rig.recorder.SetLimits(limits);
        RecordSamples(rig, c, kFitting, true);
        for (int i = 0; i < 3; ++i) rig.Sample({1, 2, 3, 4});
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
        EXPECT_EQ(other.recorder.SetsCount(), rig.recorder.SetsCount());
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
        rig.recorder.SetLimits(LimitsFor(c, kFitting + 1));
        RecordSamples(rig, c, kFitting + 1);
        ASSERT_EQ(rig.recorder.DataCount(), kFitting + 1);
        EXPECT_FALSE(rig.recorder.TakeStoppedAtLimit());
        const std::string path = rig.Path("over.rec");
        ASSERT_TRUE(rig.recorder.SaveBuffer(path, TOrderArray{}));

        RecorderRig other;
        other.recorder.SetLimits(LimitsFor(c, kFitting));
        TOrderArray order{};
        EXPECT_TRUE(other.recorder.ReadBuffer(path, order));
        EXPECT_EQ(other.recorder.DataCount(), kFitting);
        ASSERT_EQ(other.ui.boxes.size(), 1u);
        EXPECT_EQ(other.ui.boxes[0].text, "Invalid recorder file: \r\n\r\n * The recording is too large to load\r\nLine " +
                                              std::to_string(c.lineOfSampleSix) + "\r\n\r\n" + path);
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
                           TRecordingLimits{1000});
        EXPECT_FALSE(result.Ok) << repeated;
        EXPECT_EQ(result.Error, "The recording is too large to load") << repeated;
        EXPECT_LT(result.Line, 4000) << repeated;
    }
}

} // namespace
} // namespace tesk
