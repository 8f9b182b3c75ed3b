// The firmware update page's rules: the file list's rows and additional files, the texts of its
// questions and progress, which device kind may be chosen, the fast update button, the device row.
#include <gtest/gtest.h>

#include "Pages/core/DeviceUpdateRules.h"

using namespace tesk;

namespace {

// Builds an update file with the given flags, device code 99 and a fixed info text.
std::unique_ptr<TUpdateFile> File(const std::string& path, bool exists = true, bool valid = true)
{
    auto f = std::make_unique<TUpdateFile>(path);
    f->Exists = exists;
    f->Valid = valid;
    f->Device = 99;
    f->Info = "Bootloader: 7";
    return f;
}

// Maps device code 99 to "GAS ECU" and any other code to "?".
std::string Family(int code) { return code == 99 ? "GAS ECU" : "?"; }

} // namespace

// With no files at all there is still one row, with a null file and blank cells.
TEST(DeviceUpdateRules, EmptyListsGiveOneEmptyRow)
{
    const auto rows = UpdateFileRows({}, {}, Family);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].File, nullptr);
    EXPECT_EQ(rows[0].Cells[0], "");
}

// The additional files come first, and each one's info cell starts with "*". A missing or invalid
// additional file stays in the list with an error text. A missing data file is dropped, so 3
// additional files plus 1 data file give 4 rows. A file without firmware shows "-" and "0.0".
TEST(DeviceUpdateRules, AdditionalFilesFirstAndMissingDataFilesLeftOut)
{
    TUpdateFileList extra, data;
    extra.push_back(File("/u/gone.uqa", false, false));
    extra.push_back(File("/u/bad.uqa", true, false));
    extra.push_back(File("/u/good.uqa"));
    data.push_back(File("/d/a.uqa"));
    data.push_back(File("/d/gone.uqa", false, false));
    const auto rows = UpdateFileRows(extra, data, Family);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].Cells[3], "*  file not found!");
    EXPECT_EQ(rows[1].Cells[3], "*  invalid file!");
    EXPECT_EQ(rows[2].Cells[3], "* Bootloader: 7");
    EXPECT_EQ(rows[3].Cells[3], "Bootloader: 7");
    EXPECT_EQ(rows[3].File, data[0].get());
    EXPECT_EQ(rows[0].Cells[0], "GAS ECU");
    EXPECT_EQ(rows[0].Cells[1], "-");
    EXPECT_EQ(rows[0].Cells[2], "0.0");
}

// New paths go to the front: adding a and then b gives [b, a]. Adding a again replaces a in its
// own slot, giving [b, a-new], and returns the new entry.
TEST(DeviceUpdateRules, TheSamePathTwiceKeepsOneEntryWhereTheFirstStood)
{
    TUpdateFileList extra;
    AddExtraUpdateFile(extra, File("/u/a.uqa"));
    AddExtraUpdateFile(extra, File("/u/b.uqa"));
    auto again = File("/u/a.uqa");
    again->Firmware = "4.0F r3";
    TUpdateFile* added = AddExtraUpdateFile(extra, std::move(again));
    ASSERT_EQ(extra.size(), 2u);
    EXPECT_EQ(extra[0]->FullPath, "/u/b.uqa");
    EXPECT_EQ(extra[1].get(), added);
    EXPECT_EQ(extra[1]->Firmware, "4.0F r3");
    // Paths compare with their letter case.
    AddExtraUpdateFile(extra, File("/u/A.uqa"));
    EXPECT_EQ(extra.size(), 3u);
    EXPECT_EQ(extra[0]->FullPath, "/u/A.uqa");
}

// Elapsed time is minutes:seconds with the seconds truncated, so 65,999 ms gives 01:05. Minutes do
// not wrap into hours, so 3,725,000 ms gives 62:05.
TEST(DeviceUpdateRules, Texts)
{
    EXPECT_EQ(IncorrectUpdateFileText("GAS ECU", "OBD Adapter"),
              "Selected device:\r\n * GAS ECU\r\n\r\nThis update file is for different device:\r\n * OBD Adapter");
    EXPECT_EQ(UpdateQuestionText({false, "9600", "GAS ECU - KOVA G", "2020-10-26 10:20:30", "4.0F r3"}),
              "Update the device using selected firmware?\r\n[Communication speed: 9600]\r\n\r\nGAS ECU - KOVA G"
              "\r\n\r\nRelease:  2020-10-26 10:20:30\r\nVersion:  4.0F r3");
    EXPECT_EQ(UpdateStepErrorText("FlashMassErase error.", true, 7),
              "FlashMassErase error.\r\n[Result=FALSE, Error=TRUE, Status=0x07]");
    EXPECT_EQ(UpdateRepeatText(1, 4, 9), "a:1/p:4/s:9");
    struct Elapsed {
        uint64_t ms;
        const char* text;
    };
    for (const Elapsed& c : {Elapsed{0, "Elapsed time: 00:00"}, Elapsed{65'999, "Elapsed time: 01:05"},
                             Elapsed{3'725'000, "Elapsed time: 62:05"}})
        EXPECT_EQ(UpdateElapsedText(c.ms), c.text) << c.ms;
}

// The percentage is truncated: 1/3 gives 33%, and 1,800,000/1,820,000 (98.9%) gives 98%. A maximum
// of 0 gives 0% for any position.
TEST(DeviceUpdateRules, PercentOfTheProgressAndNoneWithoutAMaximum)
{
    struct Case {
        int position, maximum;
        const char* text;
    };
    for (const Case& c : {Case{0, 10, "(0%)"}, Case{1, 3, "(33%)"}, Case{10, 10, "(100%)"}, Case{0, 0, "(0%)"},
                          Case{5, 0, "(0%)"}, Case{1'800'000, 1'820'000, "(98%)"}})
        EXPECT_EQ(UpdatePercentText(c.position, c.maximum), c.text) << c.position << "/" << c.maximum;
}

// An update may start if either flag is true; with both false it may not.
TEST(DeviceUpdateRules, AnUpdateMayStartInTheBootloaderToo)
{
    EXPECT_TRUE(UpdateMayStart(true, false));
    EXPECT_TRUE(UpdateMayStart(false, true));
    EXPECT_FALSE(UpdateMayStart(false, false));
}

// Each case lists the GAS ECU radio's visible and enabled flags, then the adapter's enabled and
// checked flags. A running update enables only the visible GAS ECU choice. The bootloader follows
// the device kind that reports it.
TEST(DeviceUpdateRules, DeviceKindChoice)
{
    struct Case {
        const char* name;
        TUpdateRadioInput in;
        TUpdateRadioState out;
    };
    const Case cases[] = {
        {"nothing answered", {}, {true, false, false, false}},
        {"off-line", {.OffLine = true}, {true, true, true, false}},
        {"controller present", {.ControllerPresent = true}, {true, true, false, false}},
        {"both present, update running",
         {.UpdateRunning = true, .ControllerPresent = true, .AdapterPresent = true},
         {true, false, false, false}},
        {"controller's bootloader", {.BootloaderMode = true}, {true, true, false, false}},
        {"adapter's bootloader", {.BootloaderMode = true, .BootInfoIsAdapter = true}, {true, false, true, true}},
        {"adapter alone", {.AdapterPresent = true, .AdapterOnly = true}, {false, false, true, true}},
    };
    for (const Case& c : cases) {
        const auto s = UpdateRadioRules(c.in);
        EXPECT_EQ(s.GasEcuVisible, c.out.GasEcuVisible) << c.name;
        EXPECT_EQ(s.GasEcuEnabled, c.out.GasEcuEnabled) << c.name;
        EXPECT_EQ(s.AdapterEnabled, c.out.AdapterEnabled) << c.name;
        EXPECT_EQ(s.AdapterChecked, c.out.AdapterChecked) << c.name;
    }
}

// A true first flag hides the button. A false second flag raises a warning and uses the given text
// as the hint. Otherwise the hint is fixed and the text is ignored.
TEST(DeviceUpdateRules, FastUpdateButton)
{
    auto possible = FastUpdateButton(false, true, "ignored");
    EXPECT_TRUE(possible.Visible);
    EXPECT_FALSE(possible.Warning);
    EXPECT_EQ(possible.Hint, "Perform fast update");
    auto bluetooth = FastUpdateButton(false, false, "Bluetooth port");
    EXPECT_TRUE(bluetooth.Warning);
    EXPECT_EQ(bluetooth.Hint, "Bluetooth port");
    EXPECT_FALSE(FastUpdateButton(true, true, "").Visible);
}

// An incompatible device shows dashes. In bootloader emergency mode the device and bootloader are
// kept, but the release date and firmware become "*". A running update gives an empty row.
TEST(DeviceUpdateRules, DeviceRow)
{
    TUpdateDeviceRowInput in{.Device = "GAS ECU - KOVA G", .ReleaseDate = "d t", .Firmware = "4.0F r3", .Bootloader = "7.4"};
    using Row = std::vector<std::string>;
    EXPECT_EQ(UpdateDeviceRow(in), (Row{"-", "-", "-", "-"}));
    in.Compatible = true;
    EXPECT_EQ(UpdateDeviceRow(in), (Row{"GAS ECU - KOVA G", "d t", "4.0F r3", "7.4"}));
    in.Compatible = false;
    in.BootloaderMode = true;
    in.Emergency = true;
    EXPECT_EQ(UpdateDeviceRow(in), (Row{"GAS ECU - KOVA G", "*", "*", "7.4"}));
    in.UpdateRunning = true;
    EXPECT_TRUE(UpdateDeviceRow(in).empty());
}

// The filter index follows the mask's extension, matched with letter case, so "*.UQD" gives 0. The
// default extension is the mask's own extension. There are always five filters in the same order.
TEST(DeviceUpdateRules, DialogFilterFollowsTheMask)
{
    struct Case {
        const char* mask;
        int index;
        const char* defaultExt;
    } cases[] = {{"*.uqc", 2, "uqc"}, {"*.uqd", 3, "uqd"}, {"*.UQD", 0, "UQD"}, {"*.xyz", 0, "xyz"}, {"*.*", 4, "*"}};
    for (const Case& c : cases) {
        const TFileDialogRequest request = UpdateFileDialogRequest("/data/", c.mask);
        EXPECT_EQ(request.FilterIndex, c.index) << c.mask;
        EXPECT_EQ(request.DefaultExt, c.defaultExt) << c.mask;
        EXPECT_EQ(request.Folder, "/data/");
        ASSERT_EQ(request.Filters.size(), 5u);
        EXPECT_EQ(request.Filters[3].Description, "Adapter update files (*.uqd)");
        EXPECT_EQ(request.Filters[3].Pattern, "*.uqd");
    }
    // The combined filter string joins description and pattern pairs with "|", in the order of the
    // five filters.
    EXPECT_EQ(UpdateFileDialogFilter(),
              "GAS ECU update files (*.uqa)|*.uqa|GAS ECU update files (*.uqb)|*.uqb|GAS ECU update files "
              "(*.uqc)|*.uqc|Adapter update files (*.uqd)|*.uqd|All files (*.*)|*.*");
}
