/*
 * Builds update files in memory, writes them into the rig's folder and runs the bootloader
 * module's file check on them, expecting either success with fields filled from the file's trailer
 * or a specific error text. Each test makes its own BootRig, and most first set the connected
 * bootloader main version to 7, which is the version the built files name unless a case says
 * otherwise. The helpers damage one byte counted from the file's end, so the cases target trailer
 * fields without knowing the file's length.
 */
#include "Bootloader/UpdateFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "BootRig.h"

using namespace tesk;

namespace {

// Writes the version as a single raw byte, as the controller's identity answer would carry it.
void SetBootMain(BootRig& rig, uint8_t main) { rig.controller.Info().BootMainVersion().SetRawData(std::span(&main, 1), true); }

// fromEnd counts from one, so 1 is the last byte; the copy is returned and the caller's vector
// stays intact.
std::vector<uint8_t> WithByte(std::vector<uint8_t> file, size_t fromEnd, uint8_t value)
{
    file[file.size() - fromEnd] = value;
    return file;
}

} // namespace

// Files built here, each with what the check must say. The size byte is checked before the header
// and the sum; a file without a program, or whose last partial record cannot be read whole, is
// refused before anything would be erased.
TEST(UpdateFileCheck, GoodAndDamagedFiles)
{
    BootRig rig;
    SetBootMain(rig, 7);
    const auto good = MakeUpdateFile(72);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool valid;
        std::string error;
    };
    // Breaks the byte 31 from the end as well as the size byte; the expected text is the size
    // byte's, so the size check has to come first.
    auto badHeaderAndSize = WithByte(WithByte(good, 31, '*'), 1, 0x00);
    // The case names count the bytes left past whole records of 36: 41 leaves five and passes,
    // while 40 and 37 leave four and one and are refused.
    const std::vector<Case> cases = {
        {"good", good, true, ""},
        {"tail of five", MakeUpdateFile(41), true, ""},
        {"shorter than a trailer", std::vector<uint8_t>(30, '#'), false,
         "Update file error: problem reading info section"},
        {"size byte wrong", WithByte(good, 1, static_cast<uint8_t>(good.size() + 1)), false,
         "Update file error: wrong file format or file corrupted"},
        {"size byte checked first", badHeaderAndSize, false, "Update file error: wrong file format or file corrupted"},
        {"header", WithByte(good, 29, '#' + 1), false, "Update file error: incorrect info section header"},
        {"check sum", WithByte(good, 2, static_cast<uint8_t>(good[good.size() - 2] + 1)), false,
         "Update file error: incorrect info section CRC"},
        {"no image", MakeUpdateFile(0), false, "Update file error: the file holds no firmware image"},
        {"tail of four", MakeUpdateFile(40), false,
         "Update file error: the firmware image ends with an incomplete record"},
        {"tail of one", MakeUpdateFile(37), false,
         "Update file error: the firmware image ends with an incomplete record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TUpdateFile file(rig.WriteUpdateFile("case.uqa", c.bytes));
        // Preset so that a passing check can be seen to leave the error text untouched.
        std::string error = "unchanged";
        // True forces the file to be read again even after an earlier check.
        EXPECT_EQ(rig.boot.CheckUpdateFile(file, error, true), c.valid);
        EXPECT_EQ(file.Valid, c.valid);
        // Exists holds even when the contents are refused.
        EXPECT_TRUE(file.Exists);
        EXPECT_EQ(error, c.error.empty() ? "unchanged" : c.error);
    }
}

TEST(UpdateFileCheck, FieldsFromTheTrailer)
{
    BootRig rig;
    SetBootMain(rig, 7);
    // Main version 0x41, release 'F' and the default revision 3 give the text "4.1F r3".
    TUpdateFile file(rig.WriteUpdateFile("fw.uqa", MakeUpdateFile(72, {.mainVersion = 0x41, .release = 'F'})));
    EXPECT_EQ(file.Name(), "fw.uqa");
    EXPECT_EQ(file.Path(), rig.Dir().string());
    std::string error;
    ASSERT_TRUE(rig.boot.CheckUpdateFile(file, error, false));
    EXPECT_EQ(file.Device, 99);
    EXPECT_EQ(file.Bootloader, 7);
    EXPECT_EQ(file.Firmware, "4.1F r3");
    EXPECT_EQ(file.Info, "Bootloader: 7");
    EXPECT_EQ(file.ReleaseDate, "2020-10-26 10:20:30");
}

// The minimum version of the edition compares as numbers and the release letter in either case.
TEST(UpdateFileCheck, ValidityRule)
{
    BootRig rig;
    SetBootMain(rig, 7);
    // The first minimum serves device 99 and the second device 98; the lower-case 'b' shows that
    // letters compare in either case.
    rig.boot.SetMinimumFirmwareVersions("4.0E r3", "2.0b r1");
    struct Case {
        const char* name;
        UpdateFileLayout entry;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"revision 10 after 3", {.release = 'E', .revision = 10}, true},
        {"same version", {.release = 'E', .revision = 3}, true},
        {"lower case letter", {.release = 'e', .revision = 3}, true},
        {"older revision", {.release = 'E', .revision = 2}, false},
        {"older letter", {.release = 'D', .revision = 30}, false},
        {"newer minor", {.mainVersion = 0x41, .release = 'A', .revision = 0}, true},
        {"adapter", {.device = 98, .mainVersion = 0x20, .release = 'B', .revision = 1}, true},
        {"adapter too old", {.device = 98, .mainVersion = 0x20, .release = 'A', .revision = 9}, false},
        {"unknown device", {.device = 97, .release = 'Z'}, false},
        {"other bootloader", {.bootloader = 9, .release = 'Z'}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TUpdateFile file(rig.WriteUpdateFile("v.uqa", MakeUpdateFile(36, c.entry)));
        std::string error = "unchanged";
        EXPECT_EQ(rig.boot.CheckUpdateFile(file, error, true), c.valid);
        // A file that fails the version rule is only marked invalid, with no error text.
        EXPECT_EQ(error, "unchanged");
    }
    // Off-line the connected bootloader does not matter.
    rig.manager.SetOffLineMode(true);
    TUpdateFile file(rig.WriteUpdateFile("v9.uqa", MakeUpdateFile(36, {.bootloader = 9, .release = 'Z'})));
    std::string error;
    EXPECT_TRUE(rig.boot.CheckUpdateFile(file, error, true));
}

TEST(UpdateFileCheck, MissingFileAndNoRefresh)
{
    BootRig rig;
    SetBootMain(rig, 7);
    // The path is never written, so the file does not exist.
    TUpdateFile missing((rig.Dir() / "none.uqa").string());
    std::string error;
    EXPECT_FALSE(rig.boot.CheckUpdateFile(missing, error, true));
    EXPECT_EQ(error, "file not found");
    EXPECT_FALSE(missing.Exists);

    const std::string path = rig.WriteUpdateFile("fw.uqa", MakeUpdateFile(72));
    TUpdateFile file(path);
    ASSERT_TRUE(rig.boot.CheckUpdateFile(file, error, false));
    // Already checked and unchanged: nothing is read, the result is false, the fields stay.
    WriteBytes(path, MakeUpdateFile(72, {.revision = 9}));
    EXPECT_FALSE(rig.boot.CheckUpdateFile(file, error, false));
    EXPECT_TRUE(file.Valid);
    EXPECT_EQ(file.Firmware, "4.0F r3");
    EXPECT_TRUE(rig.boot.CheckUpdateFile(file, error, true));
    EXPECT_EQ(file.Firmware, "4.0F r9");
}

// A folder put where the update file was (after its check) is a read error, not an exception.
TEST(UpdateFileCheck, FolderReadsAsAnUnreadableFile)
{
    BootRig rig;
    const std::filesystem::path folder = rig.Dir() / "fw.uqa";
    std::filesystem::create_directory(folder);
    std::vector<uint8_t> data{1, 2};
    bool read = true;
    // The folder makes the read fail; the result is false and the buffer is emptied.
    ASSERT_NO_THROW(read = ReadWholeFile(folder.string(), data));
    EXPECT_FALSE(read);
    EXPECT_TRUE(data.empty());
}

TEST(UpdateFileCheck, FirmwareVersionTexts)
{
    // The lower-case letter is stored in upper case.
    EXPECT_EQ(ParseFirmwareVersion("4.0a r1"), (TFirmwareVersion{4, 0, 'A', 1}));
    EXPECT_LT(*ParseFirmwareVersion("4.0E r3"), *ParseFirmwareVersion("4.0E r10"));
    // Each text lacks a part or carries extra text, down to a single trailing space.
    for (const char* bad : {"", "4.0", "4.0E", "4.0E r", "4.0E x3", "4.0E r3 ", "a.0E r3"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseFirmwareVersion(bad));
    }
}
