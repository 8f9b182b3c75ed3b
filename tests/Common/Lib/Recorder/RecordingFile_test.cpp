#include "Recorder/RecordingFile.h"

#include "RecorderRig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>

namespace tesk {
namespace {

using test::ReadFileBytes;
using test::RecorderRig;
using test::WriteFileBytes;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Two sets: the first with two blocks, the second (one channel fewer) with one. Values cover
// rounding to four decimals, whole numbers, negatives that round to zero and a midnight.
void RecordExample(RecorderRig& rig)
{
    rig.now = test::RecTimeOf(23, 59, 59, 980);
    rig.recorder.StartRecording();
    rig.Sample({1, 850, 35.25, 1.23456});
    rig.Sample({2, 900.5, -12.00004, 0.99995}, std::chrono::milliseconds(1000));
    rig.recorder.StopRecording();
    rig.recorder.StartRecording();
    rig.Sample({3, 0, -0.00004, 2});
    rig.recorder.StopRecording();
    TVariableRecList three;
    for (int i = 0; i < 3; ++i) three.Add(rig.recorder.CurrentVariables().Item(i));
    rig.recorder.CurrentVariables().Assign(&three);
    rig.recorder.StartRecording();
    rig.Sample({1, 1234.56789, 120});
    rig.recorder.StopRecording();
}

TOrderArray ExampleOrder()
{
    TOrderArray order{};
    order[0] = "RealRPM";
    order[2] = "RealTgas";
    order[4] = "RealRPM"; // a second slot of the same channel: the header names the first
    return order;
}

const std::string kExample =
    "RECDATA\r\n"
    "DecimalSeparator;\".\"\r\n"
    "Date/Time|yyyy-mm-dd hh:mm:ss.zzz;RecordingTime;RealSystemState||0.0000|5.0000|*;RealRPM|rpm|0.0000|10000.0000|1;"
    "RealTgas|°C|-30.0000|120.0000|3;RealPcol|bar|0.0000|3.0000|*\r\n"
    "RECBLOCK\r\n"
    "2024-03-01 23:59:59.980;0.000;1;850;35.25;1.2346\r\n"
    "2024-03-02 00:00:00.040;0.060;2;900.5;-12;1\r\n"
    "RECBLOCK\r\n"
    "2024-03-02 00:00:01.040;1.060;3;0;0;2\r\n"
    "Date/Time|yyyy-mm-dd hh:mm:ss.zzz;RecordingTime;RealSystemState||0.0000|5.0000|*;RealRPM|rpm|0.0000|10000.0000|1;"
    "RealTgas|°C|-30.0000|120.0000|3\r\n"
    "RECBLOCK\r\n"
    "2024-03-02 00:00:01.100;1.120;1;1234.5679;120\r\n";

TEST(RecordingFile, SavesTheExampleByteForByte)
{
    RecorderRig rig;
    RecordExample(rig);
    ASSERT_TRUE(rig.recorder.SaveBuffer(rig.Path("example.rec"), ExampleOrder()));
    EXPECT_EQ(ReadFileBytes(rig.Path("example.rec")), kExample);
    EXPECT_TRUE(rig.ui.boxes.empty());

    // The user's decimal separator goes into line 2 and every number.
    rig.recorder.SetDecimalSeparator(',');
    ASSERT_TRUE(rig.recorder.SaveBuffer(rig.Path("comma.reca"), ExampleOrder()));
    const std::string comma = ReadFileBytes(rig.Path("comma.reca"));
    EXPECT_THAT(comma, HasSubstr("DecimalSeparator;\",\"\r\n"));
    EXPECT_THAT(comma, HasSubstr("|-30,0000|120,0000|3;"));
    EXPECT_THAT(comma, HasSubstr("2024-03-02 00:00:00.040;0,060;2;900,5;-12;1\r\n"));
}

// Loading gives back the sets, blocks, times, values (to four decimals) and slots, whatever the
// extension and whichever separator the file was written with.
TEST(RecordingFile, ReadsBackWhatItSavedWithEitherExtensionAndSeparator)
{
    for (const char* name : {"back.rec", "back.reca", "comma.rec"}) {
        RecorderRig rig;
        RecordExample(rig);
        if (std::string(name) == "comma.rec") rig.recorder.SetDecimalSeparator(',');
        ASSERT_TRUE(rig.recorder.SaveBuffer(rig.Path(name), ExampleOrder()));
        const TRecorderBuffer saved = rig.recorder.Snapshot();

        rig.recorder.SetDecimalSeparator('.');
        rig.recorder.ClearBuffer(true);
        TOrderArray order{};
        ASSERT_TRUE(rig.recorder.ReadBuffer(rig.Path(name), order)) << name;
        EXPECT_TRUE(rig.ui.boxes.empty()) << name;
        EXPECT_EQ(order[0], "RealRPM");
        EXPECT_EQ(order[2], "RealTgas");
        EXPECT_EQ(order[4], "") << "only the first slot of a channel is written";

        const TRecorderBuffer loaded = rig.recorder.Snapshot();
        ASSERT_EQ(loaded.SetsCount(), 2) << name;
        EXPECT_EQ(rig.recorder.Position(), 4);
        for (int s = 0; s < 2; ++s) {
            const TRecorderSet& a = *saved.Sets()[static_cast<size_t>(s)];
            const TRecorderSet& b = *loaded.Sets()[static_cast<size_t>(s)];
            ASSERT_EQ(a.BlocksCount(), b.BlocksCount());
            for (int k = 0; k < a.BlocksCount(); ++k) {
                const TRecorderBlock& x = *a.Blocks()[static_cast<size_t>(k)];
                const TRecorderBlock& y = *b.Blocks()[static_cast<size_t>(k)];
                ASSERT_EQ(x.StartIndex(), y.StartIndex());
                ASSERT_EQ(x.DataCount(), y.DataCount());
                for (int i = 0; i < x.DataCount(); ++i) {
                    EXPECT_EQ(x.When(i), y.When(i));
                    // The loaded set holds the whole default list; the file's columns fill the first ones.
                    for (size_t c = 0; c < x.Values(i).size(); ++c)
                        EXPECT_NEAR(x.Values(i)[c], y.Values(i)[c], 0.00005) << name;
                }
            }
        }
        // The file's visible channels become visible; the permanent one never does.
        const TVariableRecList& last = rig.recorder.CurrentVariables();
        ASSERT_EQ(last.Count(), 4);
        EXPECT_FALSE(last.Item(0).Visible);
        EXPECT_TRUE(last.Item(1).Visible);
        EXPECT_FALSE(last.Item(3).Visible) << "RealPcol is not in the last set's header";
        EXPECT_FALSE(rig.recorder.Recording());

        // A later start goes on in the last loaded set, timed from the loaded first sample.
        rig.recorder.StartRecording();
        rig.now = test::RecTimeOf(23, 59, 59, 980) + std::chrono::seconds(10);
        rig.Sample({5, 5, 5, 5});
        EXPECT_EQ(rig.recorder.SetsCount(), 2);
        EXPECT_EQ(rig.recorder.FindBlock(4)->StartIndex, 4);
    }
}

TEST(RecordingFile, EmptyBufferIsNotSavedAndTheUserIsTold)
{
    RecorderRig rig;
    rig.recorder.ClearBuffer(true);
    EXPECT_FALSE(rig.recorder.SaveBuffer(rig.Path("empty.rec"), TOrderArray{}));
    EXPECT_FALSE(std::filesystem::exists(rig.Path("empty.rec")));
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_EQ(rig.ui.boxes[0].text, "The recorder buffer is empty: there is nothing to save.");
}

// A write that fails half-way (here: the file size limit) leaves the old file as it was and no
// temporary file beside it; the user gets a warning, and recording resumes after the pause.
TEST(RecordingFile, FailedSaveKeepsTheOldFileAndRecordingResumes)
{
    // The file is written a piece at a time: the write fails in the first piece, or in a later one
    // after earlier pieces went to the temporary file.
    for (const rlim_t fileLimit : {rlim_t{4096}, rlim_t{600} << 10}) {
        SCOPED_TRACE(fileLimit);
        RecorderRig rig;
        RecordExample(rig);
        const std::string path = rig.Path("keep.rec");
        WriteFileBytes(path, "old recording");
        rig.recorder.StartRecording();
        for (int i = 0; i < 30000; ++i) rig.Sample({1, 2, 3, 4});

        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = fileLimit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        bool ok = true;
        {
            TRecordingPause pause(rig.recorder);
            EXPECT_FALSE(rig.recorder.Recording());
            ok = rig.recorder.SaveBuffer(path, TOrderArray{});
        }
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        EXPECT_FALSE(ok);
        EXPECT_TRUE(rig.recorder.Recording());
        EXPECT_EQ(ReadFileBytes(path), "old recording");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(rig.folder), std::filesystem::directory_iterator()), 1);
        ASSERT_EQ(rig.ui.boxes.size(), 1u);
        EXPECT_EQ(rig.ui.boxes[0].type, TMsgDlgType::mtWarning);
        EXPECT_THAT(rig.ui.boxes[0].text, HasSubstr("The recorder buffer could not be saved"));
        EXPECT_THAT(rig.ui.boxes[0].text, HasSubstr("File too large"));
        EXPECT_THAT(rig.ui.boxes[0].text, HasSubstr(path));
    }
}

// A save goes a piece at a time while the polling thread may go on appending: it writes the
// buffer as it was when it began, whatever is appended to the last block, or opened after it,
// between two pieces.
TEST(RecordingFile, ASaveInPiecesWritesTheBufferAsItWasWhenItBegan)
{
    RecorderRig rig;
    RecordExample(rig);
    rig.recorder.StartRecording();
    for (int i = 0; i < 40; ++i) rig.Sample({1, 800.0 + i, 35, 1});
    TRecorderBuffer live = rig.recorder.Snapshot();
    const std::string whole = RecordingText(live, ExampleOrder(), '.');

    TRecordingWriter writer(live, ExampleOrder(), '.');
    std::string text;
    std::string piece;
    int pieces = 0;
    for (bool more = true; more; ++pieces) {
        piece.clear();
        more = writer.Next(live, piece, 300);
        text += piece;
        TRecorderBlock* last = live.LastSet()->LastBlock();
        const double values[] = {9, 9, 9};
        last->RecordValues(last->StartIndex() + last->DataCount(), values, rig.now);
        if (pieces == 3) live.LastSet()->AddBlock(live.DataCount());
    }
    EXPECT_GT(pieces, 5);
    EXPECT_EQ(text, whole);
}

// A read-only file is refused as the settings and INI writers refuse it, with their reason.
TEST(RecordingFile, ReadOnlyFileIsNotReplaced)
{
    RecorderRig rig;
    RecordExample(rig);
    const std::string path = rig.Path("kept.rec");
    WriteFileBytes(path, "old recording");
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    EXPECT_FALSE(rig.recorder.SaveBuffer(path, TOrderArray{}));
    EXPECT_EQ(ReadFileBytes(path), "old recording");
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_THAT(rig.ui.boxes[0].text, HasSubstr("The recorder buffer could not be saved"));
    EXPECT_THAT(rig.ui.boxes[0].text, HasSubstr(path + " is read-only"));
}

// Each loaded block is allocated once, to the samples the file holds for it: no growth, no slack.
TEST(RecordingFile, LoadedBlocksHoldExactlyTheirSamples)
{
    RecorderRig rig;
    RecordExample(rig);
    rig.recorder.StartRecording();
    for (int i = 0; i < 1000; ++i) rig.Sample({double(i), 2, 3, 4});
    rig.recorder.StopRecording();
    const std::string path = rig.Path("long.rec");
    ASSERT_TRUE(rig.recorder.SaveBuffer(path, TOrderArray{}));
    rig.recorder.ClearBuffer(true);
    TOrderArray order{};
    ASSERT_TRUE(rig.recorder.ReadBuffer(path, order));

    const TRecorderBuffer loaded = rig.recorder.Snapshot();
    size_t exact = 0;
    for (const auto& set : loaded.Sets())
        for (const auto& block : set->Blocks())
            exact += static_cast<size_t>(block->DataCount()) *
                         (static_cast<size_t>(block->ChannelCount()) * sizeof(double) + sizeof(TRecTime)) +
                     sizeof(TRecorderBlock);
    EXPECT_GT(rig.recorder.DataCount(), 1000);
    EXPECT_EQ(rig.recorder.MemoryBytes(), exact);
}

TEST(RecordingFile, ToleratedOddities)
{
    const std::string head = "RECDATA\r\nDecimalSeparator;\".\"\r\n";
    const std::string set = "Date/Time|yyyy-mm-dd hh:mm:ss.zzz;RecordingTime;RealSystemState||0|5|*;RealRPM|rpm|0|1|2\r\n";
    struct Case {
        const char* note;
        std::string text;
        int sets, samples;
        std::vector<int> blockSizes; // of every block of every set, in order
        double rpmOfLast;
    };
    const Case cases[] = {
        {"a block without data lines is an empty block", head + set + "RECBLOCK\r\nRECBLOCK\r\n2024-03-01 10:00:00.000;0;1;7\r\n", 1,
         1, {0, 1}, 7},
        {"a header right after a header gives a set without blocks", head + set + set + "RECBLOCK\r\n2024-03-01 10:00:00.000;0;1;7\r\n",
         2, 1, {1}, 7},
        {"an old file without the elapsed column",
         head + "Date/Time|yyyy-mm-dd hh:mm:ss.zzz;RealSystemState||0|5|*;RealRPM|rpm|0|1|2\r\nRECBLOCK\r\n2024-03-01 10:00:00.000;1;7\r\n",
         1, 1, {1}, 7},
        {"line ends without CR, extra columns, an empty value, lines outside blocks",
         "RECDATA\nDecimalSeparator;\".\"\njunk\n" + std::string("Date/Time|x;RecordingTime;RealSystemState;RealRPM\n") +
             "RECBLOCK\n2024-03-01 10:00:00.000;0;1;;99\n\n2024-03-01 10:00:01.000;0;1;5\n",
         1, 1, {1}, 0},
        {"a byte-order mark", "\xEF\xBB\xBF" + head + set + "RECBLOCK\r\n2024-03-01 10:00:00.000;0;1;7.5\r\n", 1, 1, {1}, 7.5},
        {"exponent and blanks", head + set + "RECBLOCK\r\n2024-03-01 10:00:00.000;0;1; 1.5e2 \r\n", 1, 1, {1}, 150},
        {"a huge value written with all its digits",
         head + set + "RECBLOCK\r\n2024-03-01 10:00:00.000;0;1;1" + std::string(299, '0') + "\r\n", 1, 1, {1}, 1e299},
    };
    for (const Case& c : cases) {
        RecorderRig rig;
        const auto result = ParseRecording(c.text, rig.recorder.AllVariables(), rig.recorder.CurrentVariables(), TOrderArray{});
        ASSERT_TRUE(result.Ok) << c.note << ": " << result.Error << " line " << result.Line;
        EXPECT_EQ(result.Sets.SetsCount(), c.sets) << c.note;
        EXPECT_EQ(result.Sets.DataCount(), c.samples) << c.note;
        std::vector<int> sizes;
        for (const auto& s : result.Sets.Sets())
            for (const auto& b : s->Blocks()) sizes.push_back(b->DataCount());
        EXPECT_EQ(sizes, c.blockSizes) << c.note;
        const TRecorderBlock* last = result.Sets.FindBlock(c.samples - 1);
        ASSERT_NE(last, nullptr) << c.note;
        EXPECT_DOUBLE_EQ(last->Values(last->DataCount() - 1)[1], c.rpmOfLast) << c.note;
        EXPECT_TRUE(result.Unrecognized.empty()) << c.note;
    }
}

TEST(RecordingFile, ChartSlotsOnlyFromOneToSixteen)
{
    RecorderRig rig;
    const std::string text = "RECDATA\r\nDecimalSeparator;\".\"\r\nDate/Time|x;RecordingTime;RealSystemState||0|5|0;"
                             "RealRPM|rpm|0|1|17;RealTgas|||x|abc;RealPcol||0|3|16;RealDebug||0|1|1\r\n";
    TOrderArray order{};
    order[0] = "kept";
    const auto result = ParseRecording(text, rig.recorder.AllVariables(), rig.recorder.CurrentVariables(), order);
    ASSERT_TRUE(result.Ok);
    EXPECT_EQ(result.Order[0], "RealDebug") << "a channel outside the set still names its slot";
    EXPECT_EQ(result.Order[15], "RealPcol");
    for (int i = 1; i < 15; ++i) EXPECT_EQ(result.Order[static_cast<size_t>(i)], "");
}

// Unknown channels are skipped column by column, the rest load, and the warning names them.
TEST(RecordingFile, UnknownChannelsAreSkippedAndNamed)
{
    RecorderRig rig;
    std::string header = "Date/Time|x;RecordingTime;RealSystemState||0|5|*;Mystery|x|0|1|*;RealRPM|rpm|0|1|*";
    std::string line = "2024-03-01 10:00:00.000;0.000;1;999;850";
    const std::string text = "RECDATA\r\nDecimalSeparator;\".\"\r\n" + header + "\r\nRECBLOCK\r\n" + line + "\r\n";
    const std::string path = rig.Path("mystery.rec");
    WriteFileBytes(path, text);
    TOrderArray order{};
    ASSERT_TRUE(rig.recorder.ReadBuffer(path, order));
    EXPECT_THAT(rig.recorder.FindSample(0)->Values, ElementsAre(1, 850, 0, 0));
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_EQ(rig.ui.boxes[0].text, "Invalid recorder file.\r\n\r\n * [B5] - Unrecognized name of recorder variable: Mystery");

    std::vector<std::string> twelve;
    for (int i = 1; i <= 12; ++i) twelve.push_back("N" + std::to_string(i));
    EXPECT_EQ(UnrecognizedNamesText(twelve, twelve.size()),
              "Invalid recorder file.\r\n\r\n * [B5] - Unrecognized names of recorder variables:\r\nN1\r\nN2\r\nN3\r\nN4\r\n"
              "N5\r\nN6\r\nN7\r\nN8\r\nN9\r\nN10\r\n(2 more...)");

    // A hundred thousand unknown entries in one header: counted once each, and only the ten
    // shown are kept.
    std::string wide = "RECDATA\r\nDecimalSeparator;\".\"\r\nDate/Time|x;RecordingTime;RealRPM";
    for (int i = 0; i < 100000; ++i) wide += ";U" + std::to_string(i % 50000);
    const auto result = ParseRecording(wide + "\r\n", rig.recorder.AllVariables(), rig.recorder.CurrentVariables(), {});
    ASSERT_TRUE(result.Ok);
    EXPECT_THAT(result.Unrecognized, ElementsAre("U0", "U1", "U2", "U3", "U4", "U5", "U6", "U7", "U8", "U9"));
    EXPECT_THAT(RecordingWarningText(result), HasSubstr("\r\nU9\r\n(49990 more...)"));
}

// Damaged lines and unknown names share one warning; a dozen damaged lines list the first ten.
TEST(RecordingFile, DamagedLinesAreListedWithUnknownNames)
{
    RecorderRig rig;
    std::string text = "RECDATA\r\nDecimalSeparator;\".\"\r\nDate/Time|x;RecordingTime;RealSystemState||0|5|*;"
                       "Mystery|x|0|1|*;RealRPM|rpm|0|1|*\r\nRECBLOCK\r\n";
    for (int i = 0; i < 13; ++i)
        text += "2024-03-01 10:00:0" + std::to_string(i % 10) + ".000;0;1;2" + (i == 0 ? ";800" : ";") + "\r\n";
    const auto result = ParseRecording(text, rig.recorder.AllVariables(), rig.recorder.CurrentVariables(), {});
    ASSERT_TRUE(result.Ok);
    EXPECT_EQ(result.Sets.DataCount(), 13);
    EXPECT_EQ(result.DamagedCount, 0u) << "an empty value is 0, not damage";
    const auto cut = ParseRecording(text + "2024-03-01 10:00:09.000;0;1",
                                    rig.recorder.AllVariables(), rig.recorder.CurrentVariables(), {});
    ASSERT_TRUE(cut.Ok);
    EXPECT_EQ(RecordingWarningText(cut), "Invalid recorder file.\r\n\r\n * [B5] - Unrecognized name of recorder "
                                         "variable: Mystery\r\n * Line 18 is damaged: its missing or unreadable "
                                         "values were filled in.");

    std::string many = text;
    for (int i = 0; i < 12; ++i) many += "2024-03-01 10:00:10.000;5\r\n";
    const auto twelve = ParseRecording(many, rig.recorder.AllVariables(), rig.recorder.CurrentVariables(), {});
    ASSERT_TRUE(twelve.Ok);
    EXPECT_EQ(twelve.DamagedCount, 12u);
    EXPECT_THAT(RecordingWarningText(twelve), HasSubstr(" * Lines 18, 19, 20, 21, 22, 23, 24, 25, 26, 27 (2 more...) are "
                                                         "damaged: their missing or unreadable values were filled in."));
    const TRecorderBlock* block = twelve.Sets.FindBlock(24);
    ASSERT_NE(block, nullptr);
    EXPECT_THAT(block->Values(24), ElementsAre(0, 0, 0, 0)) << "no value column at all: 0, not the elapsed time";
}

// A file in the Windows code page (not valid UTF-8) is read as Windows-1252.
TEST(RecordingFile, ReadsWindows1252Files)
{
    RecorderRig rig;
    const std::string text = "RECDATA\r\nDecimalSeparator;\",\"\r\nDate/Time|x;RecordingTime;RealTgas|\xB0" "C|-30|120|1;"
                             "Temp\xE9rature|\x80|0|1|*\r\nRECBLOCK\r\n2024-03-01 10:00:00.000;0,000;35,5;1\r\n";
    const std::string path = rig.Path("ansi.rec");
    WriteFileBytes(path, text);
    TOrderArray order{};
    ASSERT_TRUE(rig.recorder.ReadBuffer(path, order));
    EXPECT_DOUBLE_EQ(rig.recorder.FindSample(0)->Values[2], 35.5);
    EXPECT_EQ(order[0], "RealTgas");
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_THAT(rig.ui.boxes[0].text, HasSubstr("variable: Temp\xC3\xA9rature"));
    EXPECT_EQ(DecodeRecordingBytes("\x80\x81\x9F\xFF"), "\xE2\x82\xAC\xC2\x81\xC5\xB8\xC3\xBF");
}

// A source that hands out its bytes a few at a time (1 to 7, in turn), and can fail after a given
// number of bytes: lines, CR LF pairs, UTF-8 sequences and the byte-order mark are cut anywhere.
class DribbleSource : public IRecordingSource {
public:
    // failAt counts on the pass given (1: the first read, 2: after one rewind...).
    explicit DribbleSource(std::string bytes, size_t failAt = std::string::npos, int failingPass = 1)
        : FBytes(std::move(bytes)), FFailAt(failAt), FFailingPass(failingPass) {}
    bool Rewind() override
    {
        FPos = 0;
        ++rewinds;
        return true;
    }
    std::ptrdiff_t Read(std::span<char> buffer) override
    {
        if (rewinds >= FFailingPass && FPos >= FFailAt) return -1;
        const size_t n = std::min({buffer.size(), FBytes.size() - FPos, size_t{1} + FTurn++ % 7});
        std::copy_n(FBytes.data() + FPos, n, buffer.data());
        FPos += n;
        return static_cast<std::ptrdiff_t>(n);
    }
    int rewinds = 0;

private:
    std::string FBytes;
    size_t FFailAt;
    int FFailingPass;
    size_t FPos = 0;
    size_t FTurn = 0;
};

// Read a piece at a time, a file loads as it does whole: the same sets, blocks, values, slots,
// unknown names and errors with their lines; a source that fails gives no result and no error text.
TEST(RecordingFile, ReadInPiecesAsWhole)
{
    const std::string head = "RECDATA\r\nDecimalSeparator;\".\"\r\n";
    const std::string set = "Date/Time|x;RecordingTime;RealSystemState||0|5|*;RealRPM|rpm|0|1|2;M\xC3\xBCll|x|0|1|*\r\n";
    const std::string cp1252 = "RECDATA\r\nDecimalSeparator;\",\"\r\nDate/Time|x;RecordingTime;RealTgas|\xB0" "C|-30|120|1;"
                               "Temp\xE9rature|\x80|0|1|*\r\nRECBLOCK\r\n2024-03-01 10:00:00.000;0,000;35,5;1\r\n";
    const std::string cases[] = {
        kExample,
        "\xEF\xBB\xBF" + head + set + "RECBLOCK\r\n2024-03-01 10:00:00.000;0;1;7.5;1\r\n\r\nRECBLOCK\n2024-03-01 10:00:01.000;0;1;8;1",
        cp1252,
        // Valid UTF-8 up to the last line: the whole file is read as Windows-1252.
        head + set + "RECBLOCK\r\n2024-03-01 10:00:00.000;0;1;7;1\r\n\r\n\xE9\r\n",
        head + set + "RECBLOCK\r\n2024-03-01 10:00:00.000;0;1;x;1\r\n",
        head + "RECBLOCK\r\n",
        "RECDATA\r\n",
        "",
    };
    for (const std::string& text : cases) {
        RecorderRig rig;
        const auto& all = rig.recorder.AllVariables();
        const auto& defaults = rig.recorder.CurrentVariables();
        const auto whole = ParseRecording(text, all, defaults, ExampleOrder());
        DribbleSource source(text);
        const auto pieces = ParseRecording(source, all, defaults, ExampleOrder());
        EXPECT_EQ(pieces.Ok, whole.Ok) << text;
        EXPECT_EQ(pieces.Error, whole.Error) << text;
        EXPECT_EQ(pieces.Line, whole.Line) << text;
        EXPECT_EQ(pieces.Order, whole.Order) << text;
        EXPECT_EQ(pieces.Unrecognized, whole.Unrecognized) << text;
        ASSERT_EQ(pieces.Sets.DataCount(), whole.Sets.DataCount()) << text;
        for (int i = 0; i < whole.Sets.DataCount(); ++i) {
            const TRecorderBlock* a = whole.Sets.FindBlock(i);
            const TRecorderBlock* b = pieces.Sets.FindBlock(i);
            ASSERT_TRUE(a && b);
            EXPECT_EQ(a->DataCount(), b->DataCount()) << text;
            EXPECT_EQ(a->StartIndex(), b->StartIndex()) << text;
        }
    }
    RecorderRig rig;
    const auto windows = ParseRecording(cases[3], rig.recorder.AllVariables(), rig.recorder.CurrentVariables(), {});
    ASSERT_TRUE(windows.Ok);
    EXPECT_THAT(windows.Unrecognized, ElementsAre("M\xC3\x83\xC2\xBCll"));

    for (size_t failAt : {size_t{0}, size_t{40}, kExample.size()}) {
        DribbleSource failing(kExample, failAt);
        const auto result = ParseRecording(failing, rig.recorder.AllVariables(), rig.recorder.CurrentVariables(), {});
        EXPECT_FALSE(result.Ok) << failAt;
        EXPECT_EQ(result.Error, "") << failAt;
        EXPECT_EQ(result.Sets.SetsCount(), 0) << failAt;
    }
    // Failing while it parses, after the scan went well: the samples read before stay.
    const auto whole = ParseRecording(kExample, rig.recorder.AllVariables(), rig.recorder.CurrentVariables(), {});
    DribbleSource late(kExample, kExample.size(), 2);
    const auto cut = ParseRecording(late, rig.recorder.AllVariables(), rig.recorder.CurrentVariables(), {});
    EXPECT_FALSE(cut.Ok);
    EXPECT_EQ(cut.Error, "");
    EXPECT_EQ(cut.Sets.DataCount(), whole.Sets.DataCount());
}

TEST(RecordingFile, ValuesAreWrittenWithAtMostFourDecimals)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},           {-0.0, "0"},          {42, "42"},          {-7, "-7"},
        {0.5, "0.5"},       {-2.25, "-2.25"},     {1.23456, "1.2346"}, {0.00005, "0.0001"},
        {-0.00004, "0"},    {9.99996, "10"},      {1e20, "100000000000000000000"},
        // Ties in the decimal text, decided on the value's 18 significant digits.
        {1.00005, "1.0001"}, {2.00015, "2.0002"}, {0.00015, "0.0001"}, {-3.99995, "-4"},
        {std::nan(""), "NAN"}, {-HUGE_VAL, "-INF"},
    };
    TRecorderBuffer buffer;
    TRecorderSet& set = buffer.AddSet(false);
    set.RecList().Add(TVariableRec{});
    TRecorderBlock& block = set.AddBlock(0);
    for (const Case& c : cases) {
        const double value = c.value;
        block.RecordValues(block.DataCount(), std::span<const double>(&value, 1), test::RecTimeOf(10, 0, 0, 0));
    }
    // Far beyond the fast whole-number path: all 301 digits.
    const double huge = 1e300;
    block.RecordValues(block.DataCount(), std::span<const double>(&huge, 1), test::RecTimeOf(10, 0, 0, 0));
    const std::string text = RecordingText(buffer, TOrderArray{}, '.');
    EXPECT_EQ(text.size() - text.rfind(';') - 3, 301u);
    size_t at = text.find("RECBLOCK\r\n") + 10;
    for (const Case& c : cases) {
        const size_t end = text.find("\r\n", at);
        const std::string line = text.substr(at, end - at);
        EXPECT_EQ(line.substr(line.rfind(';') + 1), c.text) << c.value;
        at = end + 2;
    }
}

} // namespace
} // namespace tesk
