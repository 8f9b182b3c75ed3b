// Malformed recording files (fixtures/) load nothing: the buffer, the selection and the chart
// order stay as they were, and one warning says what is wrong at which line.
#include "TestPaths.h"
#include "Recorder/RecordingFile.h"

#include "RecorderRig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

const Hostile kHostile[] = {
    {"bad_header.rec", "first line is not RECDATA", "[A1] - Unrecognized file header", 1},
    {"binary.rec", "not a text file at all", "[A1] - Unrecognized file header", 1},
    {"no_separator_line.rec", "file ends after line 1", kA2, 2},
    {"separator_two_chars.rec", "two characters between the quotes", kA2, 2},
    {"separator_digit.rec", "a digit as decimal separator would misread every number", kA2, 2},
    {"block_before_header.rec", "RECBLOCK before any set header", "[B3] - Missing header of variables block", 3},
    {"empty_name.rec", "an empty header entry", "[B4] - Missing variable name in header of variables block", 3},
    {"bad_time_stamp.rec", "February 30th, after a good line", "'2024-02-30 10:00:00.060' is not a valid date and time", 6},
    {"bad_number.rec", "a letter O for a zero, after good lines", "'85O' is not a valid floating point value", 7},
    {"wrong_separator_in_number.rec", "\".\" in a file that declares \",\"", "'850.5' is not a valid floating point value", 5},
    {"huge_number.rec", "a value beyond the double range", "'1e999' is not a valid floating point value", 5},
    {"nan_spelled_out.rec", "a non-number spelled as the library would", "'nan' is not a valid floating point value", 5},
    {"short_line.rec", "a data line with a column missing", "The line holds 2 values, the header of its set lists 3", 6},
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
