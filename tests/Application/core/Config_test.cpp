/*
 * Tests the INI-backed configuration inside a private folder tree. SetUp points XDG_CONFIG_HOME
 * and XDG_DATA_HOME into a fresh test folder, and each test builds a TConfig over its own TCommon,
 * whose fake user interface records every message box. Each test calls Init first, which creates
 * the folders; LoadIniFile and SaveIniFile then read and write the file. The tests check the
 * derived paths, the defaults, the clamping, how foreign lines survive a save, and the boxes shown
 * when a folder or the file cannot be used. TearDown puts back the environment values that Point
 * saved and deletes the tree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/stat.h>

#include "Application/core/Config.h"
#include "Services/Common.h"
#include "Services/History.h"
#include "FakeUserInterface.h"
#include "Services/Resources.h"
#include "TestFolder.h"

using namespace tesk;
namespace fs = std::filesystem;

namespace {

// Reads in binary, so the text compares byte for byte with the expected \n line ends.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Creates any missing parent folder first, so a test can place a file before Init has made that
// folder.
void WriteAll(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// The user's folders point into a folder of the test's own.
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = NewTestFolder("tesk-config-");
        Point("XDG_CONFIG_HOME", root / "config");
        Point("XDG_DATA_HOME", root / "data");
        common.SetUserInterface(&ui);
    }
    void TearDown() override {
        // Puts back or removes each variable as it was before SetUp, so later tests see the
        // original environment.
        for (const auto& [name, value] : saved) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
        fs::remove_all(root);
    }
    void Point(const std::string& name, const fs::path& where) {
        // Records the old value before overwriting it. A variable that was unset is stored as
        // nullopt, so TearDown unsets it again.
        const char* old = std::getenv(name.c_str());
        saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name.c_str(), where.c_str(), 1);
    }
    // Where the tests expect the INI file: the config home, the program folder given to Init, and
    // the executable's name with .ini.
    fs::path IniFile() const { return root / "config" / "Zelt_Kova" / (ExecutableName() + ".ini"); }

    fs::path root;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    test::FakeUserInterface ui;
    TCommon common;
};

} // namespace

TEST_F(ConfigTest, firstStartCreatesTheFoldersAndWritesEveryKeyInOrder) {
    TConfig config(common);
    ASSERT_TRUE(config.Init("Zelt_Kova"));
    EXPECT_EQ(config.IniFilePath(), IniFile().string());
    // Every folder path ends in a slash, so file names can be appended directly, as DatabaseDir
    // and AppRelativeBaseFileName show.
    EXPECT_EQ(config.DefaultIniPath(), (root / "config" / "Zelt_Kova").string() + "/");
    EXPECT_EQ(config.ProgramDataDir(), (root / "data" / "Zelt_Kova").string() + "/");
    EXPECT_EQ(config.DatabaseDir(), config.ProgramDataDir() + "Database/");
    EXPECT_EQ(config.LocalCarIconsPath(), config.ProgramDataDir() + "Icons/");
    EXPECT_EQ(config.DefaultResourceDir(), ExecutableDir() + "Resource/");
    EXPECT_EQ(config.AppRelativeBaseFileName("logo.png"), ExecutableDir() + "Resource/_logo.png");
    for (const auto& dir : {config.DefaultIniPath(), config.DatabaseDir(), config.LocalCarIconsPath()})
        EXPECT_TRUE(fs::is_directory(dir)) << dir;

    config.LoadIniFile();
    EXPECT_EQ(config.WindowView, 0);
    ASSERT_TRUE(config.SaveIniFile());
    // On a first start the saved file lists every key under [Settings] in a fixed order, with the
    // language taken from Common's initial language, and no box is shown.
    EXPECT_EQ(ReadAll(IniFile()), "[Settings]\nComMultiPort=1\nOfflineMode=0\nLanguage=" + common.InitialLanguage() +
                                      "\nAutoSave=1\nAutoSaveOverride=0\nCheckVersionUpdate=1\nMultiplierOnModel=1\n"
                                      "ModelOnMultMap=0\nPosCenter=1\nPosTop=0\nPosLeft=0\nMaximized=0\nWidth=0\nHeight=0\n"
                                      "ShowExtraHints=1\nSelectAllLevelLeds=0\nDCodesAfterConnect=1\n");
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(ConfigTest, storedValuesReadBackClampedOrAsDefaultsAndTheRestOfTheFileStays) {
    struct Case {
        const char* port;
        uint32_t expectedPort;
        const char* flag;
        bool expectedOffline;
    };
    // Ports below 1 or not numeric become 1, and ports above 255 become 255. OfflineMode is true
    // for any nonzero number, including 7 and -1, and false for 0, empty or non-numeric text.
    const Case cases[] = {
        {"0", 1, "1", true}, {"-4", 1, "7", true}, {"2", 2, "0", false}, {"255", 255, "", false},
        {"300", 255, "yes", false}, {"COM3", 1, "-1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        // The section and key names are matched regardless of case ([settings], commultiport),
        // while PosTop keeps its negative value.
        WriteAll(IniFile(), std::string("; mine\n[Ports]\nCOM1=/dev/ttyUSB0\n[settings]\ncommultiport=") + c.port +
                                "\nOfflineMode=" + c.flag + "\nPosTop=-20\nLanguage=it\nUnknownKey=x\n");
        TConfig config(common);
        config.Init("Zelt_Kova");
        config.LoadIniFile();
        EXPECT_EQ(config.ComPortNumber, c.expectedPort);
        EXPECT_EQ(config.OfflineMode, c.expectedOffline);
        EXPECT_EQ(config.PosTop, -20);
        EXPECT_EQ(config.Language, "it");
        EXPECT_TRUE(config.AutoSave); // missing: its default
        ASSERT_TRUE(config.SaveIniFile());
        const std::string text = ReadAll(IniFile());
        // The save keeps the comment, the foreign [Ports] section and the unknown key, rewrites
        // existing keys where they stand and appends missing ones such as AutoSave after them.
        // rfind at 0 checks only this start of the file.
        EXPECT_EQ(text.rfind("; mine\n[Ports]\nCOM1=/dev/ttyUSB0\n[settings]\ncommultiport=" +
                                 std::to_string(c.expectedPort) + "\nOfflineMode=" + (c.expectedOffline ? "1" : "0") +
                                 "\nPosTop=-20\nLanguage=it\nUnknownKey=x\nAutoSave=1\n",
                             0),
                  0u)
            << text;
    }
    // IntToPort clamps the whole int range into 1 to 255.
    EXPECT_EQ(TConfig::IntToPort(INT32_MIN), 1u);
    EXPECT_EQ(TConfig::IntToPort(INT32_MAX), 255u);
}

TEST_F(ConfigTest, readOnlyIniFileIsReportedAndLeftUntouched) {
    WriteAll(IniFile(), "[Settings]\nComMultiPort=4\n");
    ::chmod(IniFile().c_str(), 0444);
    TConfig config(common);
    config.Init("Zelt_Kova");
    config.LoadIniFile();
    config.ComPortNumber = 9;
    // A read-only file makes the save fail with one error box and keeps the file's contents, even
    // though ComPortNumber was changed to 9.
    EXPECT_FALSE(config.SaveIniFile());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "INI file is read only");
    EXPECT_EQ(ui.boxes[0].caption, "Error!");
    EXPECT_EQ(ReadAll(IniFile()), "[Settings]\nComMultiPort=4\n");
}

// A folder where the INI file belongs, or a file far larger than any INI file: the start goes on
// with the defaults and says so once; the save at exit reports it and writes nothing.
TEST_F(ConfigTest, unreadableIniFileStartsWithDefaultsAndIsReportedOnce) {
    const struct {
        const char* name;
        std::function<void()> make;
        const char* reason;
    } cases[] = {
        {"folder", [this] { fs::create_directories(IniFile()); }, "Is a directory"},
        {"huge", [this] { WriteAll(IniFile(), "[Settings]\nComMultiPort=4\n" + std::string(8 << 20, ';')); },
         "too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no file and an empty box list, so the box counts are per case.
        fs::remove_all(IniFile());
        ui.boxes.clear();
        c.make();
        TConfig config(common);
        config.Init("Zelt_Kova");
        // Neither the load nor the save may throw. The load keeps the default port 1 and shows one
        // box naming the reason; the save returns false and adds a second box.
        ASSERT_NO_THROW(config.LoadIniFile());
        EXPECT_EQ(config.ComPortNumber, 1u);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_NE(ui.boxes[0].text.find("the program starts with its default settings"), std::string::npos);
        EXPECT_NE(ui.boxes[0].text.find(c.reason), std::string::npos) << ui.boxes[0].text;
        bool saved = true;
        ASSERT_NO_THROW(saved = config.SaveIniFile());
        EXPECT_FALSE(saved);
        ASSERT_EQ(ui.boxes.size(), 2u);
        EXPECT_EQ(ui.boxes[1].text, "Cannot write INI file");
    }
}

TEST_F(ConfigTest, foldersThatCannotBeCreatedAreReportedAndNothingIsWritten) {
    // The settings home is a file: no folder can be made below it, not even by root.
    WriteAll(root / "blocked", "");
    ::setenv("XDG_CONFIG_HOME", (root / "blocked").c_str(), 1);
    TConfig config(common);
    // Init fails and shows the folder it could not create, with its trailing slash, in an error
    // box. A later save then reports that the INI file cannot be created.
    EXPECT_FALSE(config.Init("Zelt_Kova"));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Cannot create folder " + (root / "blocked" / "Zelt_Kova").string() + "/");
    EXPECT_EQ(ui.boxes[0].type, TMsgDlgType::mtError);
    config.LoadIniFile();
    EXPECT_FALSE(config.SaveIniFile());
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[1].text, "Cannot create INI file");
    EXPECT_EQ(ui.boxes[1].caption, "Error!");
}

TEST_F(ConfigTest, withoutAUserInterfaceTheErrorsOnlyReachTheHistory) {
    // With no user interface on Common the same failure shows no box and is written only to the
    // history.
    common.SetUserInterface(nullptr);
    WriteAll(root / "blocked", "");
    ::setenv("XDG_CONFIG_HOME", (root / "blocked").c_str(), 1);
    TConfig config(common);
    config.Init("Zelt_Kova");
    EXPECT_FALSE(config.SaveIniFile());
    EXPECT_TRUE(ui.boxes.empty());
    const auto lines = HistoryLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("Cannot create INI file") != std::string::npos; }));
}

namespace {

// Stores whatever the config sets, so the test can read the visibility flag and the installed
// handler.
struct FakeHints : IApplicationHints {
    bool show = false;
    THintShowHandler handler;
    void SetShowHint(bool s) override { show = s; }
    THintShowHandler HintShowHandler() const override { return handler; }
    void SetHintShowHandler(THintShowHandler h) override { handler = std::move(h); }
};

} // namespace

TEST_F(ConfigTest, hintStyleKeepsTheExtendedHandlerAsideForShortHints) {
    TConfig config(common);
    FakeHints hints;
    std::string shown = "hint";
    hints.handler = [](std::string& text) { text = "<b>" + text + "</b>"; };
    config.SetApplicationHints(&hints);

    // Short hints turn hints on and take the extended handler off the hints object, keeping it
    // aside. Disabled turns hints off, and extended turns them on and puts the kept handler back.
    config.ChangeHintStyle(APP_HINTS_SHORT);
    EXPECT_TRUE(hints.show);
    EXPECT_FALSE(hints.handler);
    config.ChangeHintStyle(APP_HINTS_SHORT); // nothing left to keep: the kept one stays
    config.ChangeHintStyle(APP_HINTS_DISABLED);
    EXPECT_FALSE(hints.show);
    config.ChangeHintStyle(APP_HINTS_EXTENDED);
    EXPECT_TRUE(hints.show);
    ASSERT_TRUE(hints.handler);
    hints.handler(shown);
    EXPECT_EQ(shown, "<b>hint</b>");

    // A handler made while short hints are on waits for extended hints; made later, it shows at once.
    config.ChangeHintStyle(APP_HINTS_SHORT);
    config.InstallHintShowHandler([](std::string& text) { text = "<i>" + text + "</i>"; });
    EXPECT_FALSE(hints.handler);
    config.ChangeHintStyle(APP_HINTS_EXTENDED);
    ASSERT_TRUE(hints.handler);
    hints.handler(shown = "hint");
    EXPECT_EQ(shown, "<i>hint</i>");
    config.InstallHintShowHandler([](std::string& text) { text = "<u>" + text + "</u>"; });
    hints.handler(shown = "hint");
    EXPECT_EQ(shown, "<u>hint</u>");

    try {
        // A value outside the handled styles throws logic_error with a fixed text.
        config.ChangeHintStyle(static_cast<TAppHintsStyle>(3));
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Unhandled case in ChangeHintStyle");
    }
}
