// Malformed recording files (fixtures/): what can be read loads, and one warning says what is
// wrong at which line; a fault before any sample leaves the buffer, the selection and the chart
// order as they were.
#include "TestPaths.h"
#include "Recorder/RecordingFile.h"

#include "RecorderRig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tesk {
namespace {

using test::RecorderRig;
using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::string kFixtures = std::string(TESK_SOURCE_DIR) + "/tests/Common/Lib/Recorder/fixtures/";

struct Hostile {
    const char* file;
    const char* what; // what the fixture breaks
    std::string error;
    int line;
};

const std::string kA2 = "[A2] - Invalid element in file header (DecimalSeparator)";

// Faults met before any sample: nothing is loaded.
const Hostile kHostile[] = {
    {"bad_header.rec", "first line is not RECDATA", "[A1] - Unrecognized file header", 1},
    {"binary.rec", "not a text file at all", "[A1] - Unrecognized file header", 1},
    {"no_separator_line.rec", "file ends after line 1", kA2, 2},
    {"separator_two_chars.rec", "two characters between the quotes", kA2, 2},
    {"separator_digit.rec", "a digit as decimal separator would misread every number", kA2, 2},
    {"block_before_header.rec", "RECBLOCK before any set header", "[B3] - Missing header of variables block", 3},
    {"empty_name.rec", "an empty header entry", "[B4] - Missing variable name in header of variables block", 3},
};

// A buffer with one sample and a slot, to see that a failed load changes nothing.
void RecordSomething(RecorderRig& rig, TOrderArray& order)
{
    rig.recorder.StartRecording();
    rig.Sample({1, 850, 35, 1.5});
    rig.recorder.StopRecording();
    order[3] = "RealTgas";
}

void ExpectUntouched(RecorderRig& rig, const TOrderArray& order, const std::string& note)
{
    EXPECT_EQ(rig.recorder.DataCount(), 1) << note;
    EXPECT_EQ(rig.recorder.Position(), 1) << note;
    EXPECT_EQ(rig.recorder.FindSample(0)->Values, (std::vector<double>{1, 850, 35, 1.5})) << note;
    EXPECT_EQ(rig.recorder.CurrentVariables().Count(), 4) << note;
    EXPECT_EQ(order[3], "RealTgas") << note;
    for (size_t i = 0; i < order.size(); ++i)
        if (i != 3) {
            EXPECT_EQ(order[i], "") << note;
        }
}

TEST(RecordingFileHostile, MalformedFilesLoadNothingAndSayWhereTheyAreWrong)
{
    for (const Hostile& h : kHostile) {
        RecorderRig rig;
        TOrderArray order{};
        RecordSomething(rig, order);
        const std::string path = kFixtures + h.file;
        EXPECT_FALSE(rig.recorder.ReadBuffer(path, order)) << h.file;
        ExpectUntouched(rig, order, h.file);
        ASSERT_EQ(rig.ui.boxes.size(), 1u) << h.file;
        EXPECT_EQ(rig.ui.boxes[0].type, TMsgDlgType::mtWarning);
        EXPECT_EQ(rig.ui.boxes[0].text, "Invalid recorder file: \r\n\r\n * " + h.error + "\r\nLine " +
                                            std::to_string(h.line) + "\r\n\r\n" + path)
            << h.file << ": " << h.what;
    }
}

// A line longer than any recording has is not gathered whole: reading stops at it, and with no
// sample before it nothing loads.
TEST(RecordingFileHostile, ALineLongerThanAnyRecordingHasStopsReading)
{
    RecorderRig rig;
    TOrderArray order{};
    RecordSomething(rig, order);
    const std::string path = rig.Path("huge.rec");
    {
        std::ofstream out(path, std::ios::binary);
        out << "RECDATA\r\nDecimalSeparator;\".\"\r\n";
    }
    std::filesystem::resize_file(path, kMaxRecordingLineBytes * 2); // sparse: costs no disk
    EXPECT_FALSE(rig.recorder.ReadBuffer(path, order));
    ExpectUntouched(rig, order, "huge.rec");
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_EQ(rig.ui.boxes[0].text,
              "Invalid recorder file: \r\n\r\n * The recording is too large to load\r\nLine 3\r\n\r\n" + path);
}

// A line cut short or a value that cannot be read loses nothing else: the line loads with the
// missing channels taking its last value and unreadable values 0, and one warning names it.
TEST(RecordingFileHostile, DamagedLinesLoadFilledInAndAreNamed)
{
    struct Damaged {
        const char* file;
        const char* what;
        int samples;
        std::vector<double> lastValues; // state, rpm, gas temperature, pressure (not in the file)
        int line;
    };
    const Damaged cases[] = {
        {"short_line.rec", "the last line cut after the rpm", 2, {1, 850, 850, 0}, 6},
        {"bad_number.rec", "a letter O for a zero", 3, {1, 0, 35, 0}, 7},
        {"wrong_separator_in_number.rec", "\".\" in a file that declares \",\"", 1, {1, 0, 35, 0}, 5},
        {"huge_number.rec", "a value beyond the double range", 1, {1, 0, 35, 0}, 5},
        {"nan_spelled_out.rec", "a non-number spelled as the library would", 1, {1, 0, 35, 0}, 5},
    };
    for (const Damaged& d : cases) {
        RecorderRig rig;
        TOrderArray order{};
        RecordSomething(rig, order);
        EXPECT_TRUE(rig.recorder.ReadBuffer(kFixtures + d.file, order)) << d.file;
        ASSERT_EQ(rig.recorder.DataCount(), d.samples) << d.file;
        EXPECT_EQ(rig.recorder.Position(), d.samples) << d.file;
        EXPECT_EQ(rig.recorder.FindSample(d.samples - 1)->Values, d.lastValues) << d.file << ": " << d.what;
        EXPECT_EQ(order[0], "RealRPM") << d.file;
        ASSERT_EQ(rig.ui.boxes.size(), 1u) << d.file;
        EXPECT_EQ(rig.ui.boxes[0].type, TMsgDlgType::mtWarning);
        EXPECT_EQ(rig.ui.boxes[0].text, "Invalid recorder file.\r\n\r\n * Line " + std::to_string(d.line) +
                                            " is damaged: its missing or unreadable values were filled in.")
            << d.file;
    }
}

// A time stamp that cannot be read stops reading; the samples before it load, and the error
// names the line.
TEST(RecordingFileHostile, SamplesBeforeAStoppingFaultLoad)
{
    RecorderRig rig;
    TOrderArray order{};
    RecordSomething(rig, order);
    const std::string path = kFixtures + "bad_time_stamp.rec";
    EXPECT_TRUE(rig.recorder.ReadBuffer(path, order));
    ASSERT_EQ(rig.recorder.DataCount(), 1);
    EXPECT_EQ(rig.recorder.FindSample(0)->Values, (std::vector<double>{1, 850, 35, 0}));
    EXPECT_EQ(order[0], "RealRPM");
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_EQ(rig.ui.boxes[0].text, "Invalid recorder file: \r\n\r\n * '2024-02-30 10:00:00.060' is not a valid date "
                                    "and time\r\nLine 6\r\n\r\n" + path);
}

TEST(RecordingFileHostile, UnreadableFileIsReportedBeforeTheBufferIsTouched)
{
    RecorderRig rig;
    TOrderArray order{};
    RecordSomething(rig, order);
    for (const std::string& path : {rig.Path("missing.rec"), rig.folder.string()}) {
        rig.ui.boxes.clear();
        EXPECT_FALSE(rig.recorder.ReadBuffer(path, order)) << path;
        ExpectUntouched(rig, order, path);
        ASSERT_EQ(rig.ui.boxes.size(), 1u);
        EXPECT_THAT(rig.ui.boxes[0].text, StartsWith("The recorder file could not be read:"));
        EXPECT_THAT(rig.ui.boxes[0].text, HasSubstr(path));
    }
}

} // namespace
} // namespace tesk
