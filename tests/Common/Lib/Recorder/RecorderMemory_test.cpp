// What a recording costs in memory beyond what it holds: recording does not copy what it has
// gathered as it grows, saving copies neither the buffer nor its whole text, loading never holds
// the old recording beside the new one, and a file full of unknown names costs no more than one
// of its lines. The heap is counted by this program's operator new.
#include "Recorder/RecordingFile.h"

#include "HeapCount.h"
#include "RecorderRig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tesk {
namespace {

using test::RecorderRig;
using test::WriteFileBytes;

// The most heap held beyond what was held when it was made.
class HeapPeak {
public:
    HeapPeak() : FBefore(test::ResetHeapPeak()) {}
    size_t Above() const { return test::HeapPeak() - FBefore; }

private:
    size_t FBefore;
};

// Just past a power of two: where a buffer that doubles as it grows holds three times its samples
// while it moves them.
constexpr int kSamples = (1 << 17) + 100;

void Record(RecorderRig& rig, int samples)
{
    rig.recorder.StartRecording();
    for (int i = 0; i < samples; ++i) rig.Sample({1, 800.0 + i % 1000, 30.5, 0.25 * (i % 8)});
    rig.recorder.StopRecording();
}

TEST(RecorderMemory, RecordingHoldsLittleMoreThanItsSamples)
{
    RecorderRig rig;
    const HeapPeak peak;
    Record(rig, kSamples);
    ASSERT_EQ(rig.recorder.DataCount(), kSamples);
    const size_t held = rig.recorder.MemoryBytes();
    EXPECT_LT(held, static_cast<size_t>(kSamples) * (4 + 1) * sizeof(double) * 11 / 10);
    EXPECT_LT(peak.Above(), held * 11 / 10);
}

TEST(RecorderMemory, SavingCopiesNeitherTheBufferNorItsText)
{
    RecorderRig rig;
    Record(rig, kSamples);
    const size_t held = rig.recorder.MemoryBytes();
    const std::string path = rig.Path("long.rec");
    const HeapPeak peak;
    ASSERT_TRUE(rig.recorder.SaveBuffer(path, TOrderArray{}));
    EXPECT_LT(peak.Above(), held / 2);
    EXPECT_GT(std::filesystem::file_size(path), held / 2);

    // What was saved is what was recorded.
    RecorderRig other;
    TOrderArray order{};
    ASSERT_TRUE(other.recorder.ReadBuffer(path, order));
    ASSERT_EQ(other.recorder.DataCount(), kSamples);
    EXPECT_EQ(other.recorder.FindSample(kSamples - 1)->Values, rig.recorder.FindSample(kSamples - 1)->Values);
}

// The old recording goes when the file's first sample comes; a file that fails before it leaves
// the old one (RecordingFileHostile).
TEST(RecorderMemory, LoadingOverARecordingNeverHoldsBoth)
{
    RecorderRig rig;
    Record(rig, kSamples);
    const std::string path = rig.Path("long.rec");
    ASSERT_TRUE(rig.recorder.SaveBuffer(path, TOrderArray{}));
    const size_t held = rig.recorder.MemoryBytes();
    const HeapPeak peak;
    TOrderArray order{};
    ASSERT_TRUE(rig.recorder.ReadBuffer(path, order));
    EXPECT_EQ(rig.recorder.DataCount(), kSamples);
    EXPECT_LT(peak.Above(), held / 4);
}

// Any number of unknown names, in as many headers as a file holds: ten are kept for the warning,
// and a count.
TEST(RecorderMemory, AFileFullOfUnknownNamesCostsNoMoreThanItsLongestLine)
{
    RecorderRig rig;
    std::string text = "RECDATA\r\nDecimalSeparator;\".\"\r\n";
    std::string line;
    int names = 0;
    for (int set = 0; set < 200; ++set) {
        line = "Date/Time|x;RecordingTime;RealRPM|rpm|0|1|*";
        for (int i = 0; i < 4000; ++i) line += ";UnknownChannel" + std::to_string(names++);
        text += line + "\r\n";
    }
    const std::string path = rig.Path("unknown.rec");
    WriteFileBytes(path, text);
    const HeapPeak peak;
    TOrderArray order{};
    ASSERT_TRUE(rig.recorder.ReadBuffer(path, order));
    EXPECT_LT(peak.Above(), text.size() / 4);
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_THAT(rig.ui.boxes[0].text, testing::HasSubstr("\r\nUnknownChannel9\r\n(" + std::to_string(names - 10) + " more...)"));
}

} // namespace
} // namespace tesk
