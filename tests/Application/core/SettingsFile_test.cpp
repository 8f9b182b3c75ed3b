/*
 * Tests reading and writing settings files. SaveConfig writes the Info header and the chosen
 * sections from a demo world's variables. LoadConfig checks the header, may ask the user, gives a
 * full load the standard values and then the file's values, and hands them on to the logic's
 * device write. Date formatting by locale, the fallback to Windows-1252, unreadable, hostile and
 * random files, and a whole controller round trip are covered, each fixture test in its own
 * temporary folder.
 */
#include "Application/core/SettingsFile.h"

#include "Model/DevState.h"
#include "Model/UserWrite.h"
#include "Services/Common.h"

#include "FakeUserInterface.h"
#include "SettingsFileRig.h"
#include "TeskWiredRig.h"
#include "TestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <locale>
#include <locale.h>
#include <optional>
#include <random>
#include <sstream>
#include <string_view>

using namespace tesk;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Binary mode keeps "\r\n" as written, so the expected texts compare byte for byte. A file that
// cannot be opened reads as "".
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is a temporary that closes at the end of the statement, so the bytes are on disk
// before the next step reads them.
void WriteAll(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// snLocal is asked for, yet the save expectation shows no local section: local values stay out of
// the file.
const TSectionNames kDemoSections{snAppBasic, snAppStrategies, snAppModel, snLocal};

// Each test gets a new folder, which is removed with everything in it when the fixture is
// destroyed.
struct SettingsFileTest : ::testing::Test {
    test::SettingsDemoWorld world;
    std::filesystem::path folder = NewTestFolder("settings-file-");
    std::string file = (folder / "car.ddf").string();

    ~SettingsFileTest() override { std::filesystem::remove_all(folder); }

    // Every value differs from the demo world's standard ones (Cyls 4, Offset -5, Options 0, Gain
    // 100000, as later tests show), so a value seen after a load proves where it came from. Ratio
    // has three decimals so that the two-decimal rounding on save shows.
    void SetDemoValues() {
        auto& ui = world.ui;
        UserSetIntValue(*ui.Cyls, 6);
        UserSetIntValue(*ui.Offset, -12);
        UserSetDoubleValue(*ui.Ratio, 12.345);
        UserSetEnabled(*ui.Enabled, false);
        UserSetIntValue(*ui.Options, 5);
        UserSetIntValue(*ui.Gain, 123456);
    }
    // An empty section list means the four demo sections; a request that names its own sections
    // keeps them.
    bool Load(TLoadConfigRequest request = {}) {
        if (request.Sections.Empty()) request.Sections = kDemoSections;
        return LoadConfig(world.logic, world.common, file, request);
    }
};

const auto kSaveTime = std::chrono::system_clock::time_point{} + std::chrono::hours(440000); // 2020-03-12 08:00 UTC
// The C locale's %x %X forms of kSaveTime, which every fallback case must give.
const char* const kCSaveDate = "03/12/20 08:00:00";

// The save date is written in the forms of the user's locale, as the environment names it, where
// its text is UTF-8; a locale the system lacks, or one in another character set, gives the C
// library's own forms. The locales not installed here are left out.
TEST(SettingsFileSaveDate, takesTheDateAndTimeFormsOfTheUsersLocale) {
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    std::vector<Saved> saved;
    // LC_ALL and TZ are saved so they can be put back. An unset one is stored as nullopt so it is
    // unset again rather than set empty.
    for (const char* name : {"LC_ALL", "TZ"}) {
        const char* value = std::getenv(name);
        saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    }
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    // With TZ forced to UTC above, kSaveTime formats as 08:00 on any host. The ISO-8859-7 locale
    // must still give the C forms because its text is not UTF-8.
    const struct {
        const char* locale;
        std::string date;
    } cases[] = {
        {"C", kCSaveDate},
        {"xx_XX.UTF-8", kCSaveDate},
        {"C.UTF-8", kCSaveDate},
        {"de_DE.UTF-8", "12.03.2020 08:00:00"},
        {"el_GR.UTF-8", "12/03/2020 08:00:00 \u03c0\u03bc"},
        {"el_GR.ISO-8859-7", kCSaveDate},
    };
    int installed = 0;
    for (const auto& c : cases) {
        // newlocale probes whether the system has the locale, and only names with a country part
        // ('_') count as installed. "xx_XX.UTF-8" runs either way to show the fallback; any other
        // locale the system lacks is skipped.
        if (locale_t l = newlocale(LC_ALL_MASK, c.locale, locale_t{})) {
            freelocale(l);
            installed += std::string_view(c.locale).find('_') != std::string_view::npos ? 1 : 0;
        } else if (std::string_view(c.locale) != "xx_XX.UTF-8") {
            continue;
        }
        ::setenv("LC_ALL", c.locale, 1);
        // FormatSaveDate reads LC_ALL at the call, so setting it just before is enough for each
        // case.
        EXPECT_EQ(FormatSaveDate(kSaveTime), c.date) << c.locale;
    }
    // The environment is restored before the possible skip below, since GTEST_SKIP returns from
    // the test.
    for (const Saved& s : saved)
        if (s.value) ::setenv(s.name, s.value->c_str(), 1);
        else ::unsetenv(s.name);
    ::tzset();
    // With no country locale, only the C forms were compared. The skip marks that, while any
    // failure already recorded still counts.
    if (installed == 0) GTEST_SKIP() << "no locale of a country is installed: only the C forms were seen";
}

// A locale's forms that are not UTF-8 would make the settings file read back as Windows-1252: a
// stand-in locale shows them in a character set none needs installed.
TEST(SettingsFileSaveDate, keepsTheCFormsWhereTheLocalesTextIsNotUtf8) {
    // A time_put facet that ignores the format and the time and writes a fixed text for every
    // field, so the test chooses the exact bytes of the locale's forms. The expected "text text"
    // shows that date and time are joined by one space.
    struct TFixedTimePut : std::time_put<char> {
        std::string text;
        explicit TFixedTimePut(std::string t) : text(std::move(t)) {}
        iter_type do_put(iter_type out, std::ios_base&, char, const std::tm*, char, char) const override {
            return std::copy(text.begin(), text.end(), out);
        }
    };
    // The classic locale with an ASCII codeset name gives the C forms, the result expected
    // wherever the locale's forms are refused.
    const std::string cForms = FormatSaveDate(kSaveTime, std::locale::classic(), "ANSI_X3.4-1968");
    const struct {
        const char* codeset;
        std::string text;
        bool kept;
    } cases[] = {
        {"UTF-8", "\u03c0\u03bc", true},
        {"utf8", "\u03c0\u03bc", true},
        {"ISO-8859-7", "\xF0\xEC", false},
        {"ISO-8859-1", "12.03.2020", true}, // plain ASCII reads the same in any of them
    };
    // "UTF-8" and "utf8" are both taken as UTF-8. The ISO-8859-7 bytes are refused, but forms that
    // are pure ASCII are kept even under a codeset that is not UTF-8.
    for (const auto& c : cases) {
        // The std::locale takes the new facet and deletes it when its last copy goes, so no delete
        // follows.
        const std::locale forms(std::locale::classic(), new TFixedTimePut(c.text));
        EXPECT_EQ(FormatSaveDate(kSaveTime, forms, c.codeset), c.kept ? c.text + " " + c.text : cForms)
            << c.codeset;
    }
}

TEST_F(SettingsFileTest, save_writesInfoThenSectionsInListOrder_numbersBooleansAndNoLocals) {
    SetDemoValues();
    WriteAll(file, "; kept before the sections\n[Old]\nStale=1\n");
    // The text before the first section stays, while the stale [Old] section does not appear in
    // the result.
    ASSERT_TRUE(SaveConfig(world.logic, world.common, file, kDemoSections, {"K", ""}));

    // The date comes from the same function and the logic's saveTime, so the expectation holds in
    // any locale.
    const std::string date = FormatSaveDate(world.logic.saveTime);
    EXPECT_EQ(ReadAll(file), "; kept before the sections\n"
                             "[Info]\n"
                             "SaveDate=" + date + "\n"
                             "Device=Kova 4.0K r3\n"
                             "Version=12345-01-0620\n"
                             "CompileDate=Oct 26 2020\n"
                             "CompileTime=12:00:00\n"
                             "Product=Kova\n"
                             "SoftVersion=1.2.3.4 tesk\n"
                             "VersionSoftware=Kova - 1.2.3.4, tesk\n"
                             "VersionFirmware=(not connected)\n"
                             "FirmwareInfo=\n"
                             "VersionAdapter=(not connected)\n"
                             "AdapterInfo=\n"
                             "[AppBasic]\n"
                             "Cyls=6\n"
                             "Offset=-12\n"
                             "Ratio=12.35\n"
                             "Enabled=Off\n"
                             "[AppStrategies]\n"
                             "Options=5\n"
                             "[AppModel]\n"
                             "Gain=123456\n");
}

TEST_F(SettingsFileTest, save_withoutSectionsWritesOnlyInfo_andSkipHookLeavesVariablesOut) {
    // An empty section list still writes the Info section.
    ASSERT_TRUE(SaveConfig(world.logic, world.common, file, {}, {"K", ""}));
    EXPECT_THAT(ReadAll(file), ::testing::Not(HasSubstr("[AppBasic]")));

    // skipWhileSaving is asked about each variable, and the one it returns true for is left out.
    // Cyls=4 is the world's standard value, since no demo values were set in this test.
    world.logic.skipWhileSaving = [](const TVariable& v) { return v.Name() == "Ratio"; };
    ASSERT_TRUE(SaveConfig(world.logic, world.common, file, kDemoSections, {"K", ""}));
    EXPECT_THAT(ReadAll(file), ::testing::Not(HasSubstr("Ratio=")));
    EXPECT_THAT(ReadAll(file), HasSubstr("Cyls=4"));
}

TEST_F(SettingsFileTest, save_thatFailsHalfWayLeavesTheOldFileWhole) {
    std::string error;
    // A folder that does not exist makes the save fail and fills the error text.
    EXPECT_FALSE(SaveConfig(world.logic, world.common, (folder / "missing" / "x.ddf").string(), kDemoSections,
                            {"K", ""}, &error));
    EXPECT_FALSE(error.empty());

    WriteAll(file, "[Info]\nDevice=old file\n");
    // A class the format does not cover, after the header and some values were written.
    world.ui.NewVariable<TStringVariable>(kParam, "AppModel:Label", std::string("x"), "", 8);
    world.logic.SettingsUIState().Add(world.ui.Variables().back());
    // The string variable, added to the settings after the others, makes SaveConfig throw
    // std::logic_error. The file on disk keeps its old text, and the fake UI's cursor() is 0
    // afterwards.
    EXPECT_THROW(SaveConfig(world.logic, world.common, file, kDemoSections, {"K", ""}), std::logic_error);
    EXPECT_EQ(ReadAll(file), "[Info]\nDevice=old file\n");
    EXPECT_EQ(world.fakeUi.cursor(), 0);
}

TEST_F(SettingsFileTest, load_offLineRestoresEveryValueWithEqualRawImages) {
    SetDemoValues();
    ASSERT_TRUE(SaveConfig(world.logic, world.common, file, kDemoSections, {"K", ""}));
    // The raw images are keyed by variable name, so the comparison covers the stored bytes, not
    // only the shown values.
    const auto saved = world.RawImages();

    test::SettingsDemoWorld fresh;
    ASSERT_TRUE(LoadConfig(fresh.logic, fresh.common, file, {.Sections = kDemoSections}));
    auto expected = saved;
    expected["Ratio"] = fresh.RawOf(12.35); // two decimals is the format's precision
    EXPECT_EQ(fresh.RawImages(), expected);
    // Off-line, one message says the file is not written to the device. Yet
    // WriteAllSettingsToDevice is still called once, the loaded values count as unmodified, and
    // sendUIStateChange is set.
    EXPECT_THAT(fresh.Boxes(), ElementsAre("Configuration is loaded into Off-line mode\r\n\r\n"
                                           "Configuration WILL NOT be loaded into device!"));
    EXPECT_FALSE(fresh.globalUI.Modified());
    EXPECT_TRUE(fresh.logic.sendUIStateChange);
    EXPECT_EQ(fresh.dev.Cyls->IntValue(), 6) << "off-line, the device state reflects the file";
    EXPECT_EQ(fresh.logic.Count("WriteAllSettingsToDevice"), 1);
}

TEST_F(SettingsFileTest, load_brokenValuesNeverStopALoad) {
    WriteAll(file, "[Info]\nDevice=Kova 4.0K r3\nProduct=Kova\n"
                   "[AppBasic]\nCyls=abc\nOffset=99999\nRatio=x1\nEnabled=on\n"
                   "[AppStrategies]\nOptions=$1F\n[AppModel]\n");
    // Each bad text reads as 0 rather than failing the load: "abc", "x1" and the out-of-range
    // 99999. "$1F" is read as hex, giving 31.
    ASSERT_TRUE(Load());
    EXPECT_EQ(world.ui.Cyls->IntValue(), 0);
    EXPECT_EQ(world.ui.Offset->IntValue(), 0) << "out of the variable's range reads as broken";
    EXPECT_EQ(world.ui.Ratio->DoubleValue(), 0);
    EXPECT_FALSE(world.ui.Enabled->Enabled()) << "only \"On\" is true";
    EXPECT_EQ(world.ui.Options->IntValue(), 0x1F);
    EXPECT_EQ(world.ui.Gain->IntValue(), 100000) << "a key missing from the file ends with its default";
}

TEST_F(SettingsFileTest, load_modelOnlyKeepsTheOtherSections) {
    SetDemoValues();
    WriteAll(file, "[Info]\nDevice=Kova 4.0K r3\nProduct=Kova\n[AppModel]\nGain=7\n[AppBasic]\nCyls=3\n");
    TLoadConfigRequest request{.Sections = TSectionNames{snAppModel}, .Options = TDataTransferOptions{dtoModel}};
    // Only the model section is loaded: Gain becomes 7, Cyls stays 6 though the file sets it to 3,
    // and Offset keeps -12.
    ASSERT_TRUE(Load(request));
    EXPECT_EQ(world.ui.Gain->IntValue(), 7);
    EXPECT_EQ(world.ui.Cyls->IntValue(), 6);
    EXPECT_EQ(world.ui.Offset->IntValue(), -12);
}

TEST_F(SettingsFileTest, load_unknownKeysAskAndNoRefreshesWithoutFurtherError) {
    std::string keys;
    // Twelve unknown keys, two more than the question lists.
    for (int i = 1; i <= 12; ++i) keys += "Gone" + std::to_string(i) + "=1\n";
    struct Case {
        std::string body;
        std::string question;
    } cases[] = {
        {"Gone=1\n", "Unrecognized or obsolete parameter found: Gone\r\n\r\nContinue?"},
        {keys, "Unrecognized or obsolete parameters found:\r\n\r\nGone1\r\nGone2\r\nGone3\r\nGone4\r\nGone5\r\n"
               "Gone6\r\nGone7\r\nGone8\r\nGone9\r\nGone10\r\n(2 more...)\r\n\r\nContinue?"},
    };
    for (const Case& c : cases) {
        test::SettingsDemoWorld w;
        WriteAll(file, "[Info]\nDevice=Kova 4.0K r3\nProduct=Kova\n[AppBasic]\nCyls=2\n" + c.body +
                           "[AppStrategies]\n[AppModel]\n");
        // Answering No makes the load fail after one UI refresh. Cyls, which the file set to 2
        // before the unknown keys, goes back to the device state's 4.
        w.fakeUi.answers = {mrNo};
        EXPECT_FALSE(LoadConfig(w.logic, w.common, file, {.Sections = kDemoSections}));
        EXPECT_THAT(w.Boxes(), ElementsAre(c.question));
        EXPECT_EQ(w.logic.Count("ForceRefreshUI"), 1);
        EXPECT_EQ(w.ui.Cyls->IntValue(), 4) << "the UI is back at the device state";
    }
}

// The checks leave the file's word list with at least three entries, refused or not, and build
// the supported one from the program's major.minor version.
TEST_F(SettingsFileTest, load_headerChecksFillTheWordLists) {
    // The connected device's words become words.Device in every case, whether the file is refused
    // or not.
    world.logic.context.ConnectedDevice = "Kova 4.0E r3";
    struct Case {
        const char* info;
        bool accepted;
        TStringList file;
    } cases[] = {
        {"Device=Kova 4.0K", false, {"Kova", "4.0K", ""}},
        {"Device=Kova", false, {"Kova", "", ""}},
        {"Device=Kova 4.0K r3 x", true, {"Kova", "4.0K", "r3", "x"}},
        {"Product=Kova", true, {"", "", ""}},
    };
    // Files with two words or one are refused, and four words are accepted with the extra word
    // kept. A file with only Product is accepted with three empty words.
    for (const Case& c : cases) {
        WriteAll(file, std::string("[Info]\n") + c.info + "\n");
        // Answers are cleared so that no answer left from an earlier round is taken.
        world.fakeUi.answers.clear();
        TConfigInfoWords words;
        EXPECT_EQ(CheckConfigInfoSection(TIniFile(file), words, world.logic.context, world.common), c.accepted) << c.info;
        EXPECT_EQ(words.File, c.file) << c.info;
        EXPECT_EQ(words.Supported, (TStringList{"Kova", "1.2K", "r*"})) << c.info;
        EXPECT_EQ(words.Device, (TStringList{"Kova", "4.0E", "r3"})) << c.info;
    }
}

TEST_F(SettingsFileTest, load_headerChecksRefuseWithTheirTexts) {
    const std::string invalid = "Invalid configuration file format:\r\n\r\n";
    const std::string error = "Error while reading configuration file.";
    struct Case {
        const char* name;
        std::string file;
        std::vector<int> answers;
        std::vector<std::string> boxes;
    } cases[] = {
        // A file that does not exist reads as empty.
        {"no file", "", {}, {invalid + "Missing product and device info.", error}},
        {"no values", "[Info]\n", {}, {invalid + "Missing product and device info.", error}},
        {"two device words", "[Info]\nDevice=Kova 4.0K\n", {}, {invalid + "Incorrect device info.", error}},
        {"unknown product, No", "[Info]\nSaveDate=2020-01-01 10:00:00\n", {mrNo},
         {"Found configuration file for unknown product.\r\n\r\nIt may contain incompatible settings.\r\nContinue?",
          error}},
        {"different product, No", "[Info]\nDevice=Other 4.0K r3\nProduct=Other\n", {mrNo},
         {"Found configuration file for different product:\r\n\r\n  Other 4.0K r3\r\n\r\n"
          "It may contain incompatible settings.\r\nContinue?",
          error}},
        {"newer program, No", "[Info]\nDevice=Kova 4.0K r3\nProduct=Kova\nSoftVersion=9.0.0.0 tesk\n", {mrNo},
         {"* Selected file contains settings saved in newer program: [9.0.0.0 tesk]\r\n\r\n"
          "Some settings might not be loaded correctly and may not be supported by this program.\r\nContinue?",
          error}},
    };
    // Each refusal shows its own text and then the general read error. Answers are used in order,
    // and sendUIStateChange is set even when the load is refused.
    for (const Case& c : cases) {
        test::SettingsDemoWorld w;
        // The file is removed first so the "no file" case finds none.
        std::filesystem::remove(file);
        if (!c.file.empty()) WriteAll(file, c.file);
        w.fakeUi.answers.assign(c.answers.begin(), c.answers.end());
        EXPECT_FALSE(LoadConfig(w.logic, w.common, file, {.Sections = kDemoSections})) << c.name;
        EXPECT_EQ(w.Boxes(), c.boxes) << c.name;
        EXPECT_TRUE(w.logic.sendUIStateChange) << c.name;
    }
}

// A file that exists and cannot be read says why, and nothing of the settings changes.
TEST_F(SettingsFileTest, load_unreadableFilesSayWhyAndChangeNothing) {
    SetDemoValues();
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string reason;
    } cases[] = {
        {"folder", [this] { std::filesystem::create_directory(file); }, "Cannot open " + file + ": Is a directory"},
        {"UTF-16", [this] { WriteAll(file, std::string("\xFF\xFE[\0I\0n\0f\0o\0]\0\n\0", 14)); },
         file + " is not text in UTF-8 or Windows-1252"},
        {"huge",
         [this] { WriteAll(file, "[Info]\nDevice=Kova 4.0K r3\nProduct=Kova\n" + std::string(kMaxSettingsFileBytes, ';')); },
         file + " is too large"},
    };
    for (const Case& c : cases) {
        // remove_all is used because the folder case leaves a directory where the file goes.
        std::filesystem::remove_all(file);
        world.fakeUi.boxes.clear();
        c.make();
        bool loaded = true;
        // The error is shown, not thrown, and comes before any standard values are set, so Cyls
        // keeps 6.
        ASSERT_NO_THROW(loaded = Load()) << c.name;
        EXPECT_FALSE(loaded) << c.name;
        EXPECT_THAT(world.Boxes(), ElementsAre(HasSubstr("Error while reading configuration file.\r\n\r\n" + c.reason)))
            << c.name;
        EXPECT_EQ(world.logic.Count("SetStandardSettings"), 0) << c.name;
        EXPECT_EQ(world.ui.Cyls->IntValue(), 6) << c.name;
    }
}

// A full load first gives every section its standard values: keys and whole sections that the
// file lacks end with them, and nothing is asked about them.
TEST_F(SettingsFileTest, load_keysAndSectionsTheFileLacksTakeTheirStandardValuesUnasked) {
    const std::string head = "[Info]\nDevice=Kova 4.0K r3\nProduct=Kova\n";
    struct Case {
        const char* name;
        std::string file;
        int cyls, offset, options, gain;
    } cases[] = {
        {"only the header", head, 4, -5, 0, 100000},
        {"one key of one section", head + "[AppBasic]\nCyls=2\n", 2, -5, 0, 100000},
        {"a section missing between two", head + "[AppBasic]\nCyls=2\n[AppModel]\nGain=7\n", 2, -5, 0, 7},
    };
    // Each world starts from non-standard values. The results where the file says nothing (Cyls 4,
    // Offset -5, Options 0, Gain 100000) show the standard values were applied before the file's.
    for (const Case& c : cases) {
        test::SettingsDemoWorld w;
        UserSetIntValue(*w.ui.Cyls, 6);
        UserSetIntValue(*w.ui.Offset, -12);
        UserSetIntValue(*w.ui.Options, 5);
        UserSetIntValue(*w.ui.Gain, 123456);
        WriteAll(file, c.file);
        EXPECT_TRUE(LoadConfig(w.logic, w.common, file, {.Sections = kDemoSections})) << c.name;
        EXPECT_EQ(w.Boxes(), (std::vector<std::string>{"Configuration is loaded into Off-line mode\r\n\r\n"
                                                        "Configuration WILL NOT be loaded into device!"}))
            << c.name;
        EXPECT_EQ(w.ui.Cyls->IntValue(), c.cyls) << c.name;
        EXPECT_EQ(w.ui.Offset->IntValue(), c.offset) << c.name;
        EXPECT_EQ(w.ui.Options->IntValue(), c.options) << c.name;
        EXPECT_EQ(w.ui.Gain->IntValue(), c.gain) << c.name;
    }
}

TEST_F(SettingsFileTest, load_offLine_fileIdentityIsTakenOnlyOnceTheUserAccepts) {
    struct Case {
        const char* name;
        std::string file;
        std::vector<int> answers;
        bool restored;
    } cases[] = {
        {"own product", "[Info]\nDevice=Kova 4.0K r3\nProduct=Kova\n", {}, true},
        {"different product, No", "[Info]\nDevice=Other 4.0K r3\nProduct=Other\n", {mrNo}, false},
        {"different product, Yes", "[Info]\nDevice=Other 4.0K r3\nProduct=Other\n", {mrYes}, true},
        {"newer program, No", "[Info]\nDevice=Kova 4.0K r3\nProduct=Kova\nSoftVersion=9.0.0.0 tesk\n", {mrNo}, false},
    };
    for (const Case& c : cases) {
        test::SettingsDemoWorld w;
        int restored = 0;
        // RestoreIdentity counts its calls. A file's identity is taken only when the file is
        // accepted, by its own product or by answering Yes; a refusal never calls it.
        w.logic.context.RestoreIdentity = [&](const TIniFile&) { ++restored; };
        WriteAll(file, c.file);
        w.fakeUi.answers.assign(c.answers.begin(), c.answers.end());
        (void)LoadConfig(w.logic, w.common, file, {.Sections = kDemoSections});
        EXPECT_EQ(restored, c.restored ? 1 : 0) << c.name;
    }
}

TEST_F(SettingsFileTest, load_malformedVersionsAndOneWordDevicesPassTheChecks) {
    // No "Device": the program's one-word description stands in for it; the connected device's
    // version check must not read before the first word.
    world.logic.compatible = true;
    world.logic.offLine = false;
    // Online and connected, the load asks whether to write into the device. The malformed
    // SoftVersion "1.x.3" brings no warning of its own.
    world.logic.context.DeviceConnected = true;
    world.logic.context.ConnectedDevice = "Kova";
    WriteAll(file, "[Info]\nProduct=Kova\nSoftVersion=1.x.3 tesk\n[AppBasic]\n[AppStrategies]\n[AppModel]\n");
    world.fakeUi.answers = {mrYes};
    EXPECT_TRUE(Load());
    EXPECT_THAT(world.Boxes(), ElementsAre(HasSubstr("Load configuration into device?")));
}

TEST_F(SettingsFileTest, load_connected_newerFirmwareWarns_andAFailedDeviceWriteIsReported) {
    world.logic.compatible = true;
    world.logic.offLine = false;
    world.logic.context.DeviceConnected = true;
    // The device runs 4.0E while the file is for 4.0K, so the newer-version warning comes.
    // writeResult false makes the device write fail, which is reported in a second box.
    world.logic.context.ConnectedDevice = "Kova 4.0E r3";
    world.logic.writeResult = false;
    WriteAll(file, "[Info]\nDevice=Kova 4.0K r3\nProduct=Kova\n[AppBasic]\nCyls=2\n[AppStrategies]\n[AppModel]\n");
    TLoadConfigRequest request{.Sections = kDemoSections};
    // WriteWithoutQuestion skips the question about loading into the device, so only the warning
    // and the error appear.
    request.WriteWithoutQuestion = true;
    EXPECT_FALSE(Load(request));
    EXPECT_THAT(world.Boxes(),
                ElementsAre("* Selected file contains settings for newer version of device: [4.0K]\r\n"
                            "* This device has firmware in version: [4.0E]\r\n\r\n"
                            "Some settings might not be loaded correctly and may not be supported.",
                            "Configuration could not be written into device!"));
    EXPECT_EQ(world.ui.Cyls->IntValue(), 2) << "the file's values stay for another try";
}

TEST_F(SettingsFileTest, load_connected_answerNoRecordsCancelAndShowsNoError) {
    world.logic.compatible = true;
    world.logic.offLine = false;
    // DeviceConnected is left unset here. The single box is the question, and answering No writes
    // nothing and refreshes the UI once.
    WriteAll(file, "[Info]\nDevice=Kova 4.0K r3\nProduct=Kova\n[AppBasic]\nCyls=2\n");
    world.fakeUi.answers = {mrNo};
    EXPECT_FALSE(Load());
    EXPECT_EQ(world.fakeUi.boxes.size(), 1u);
    EXPECT_EQ(world.logic.Count("WriteAllSettingsToDevice"), 0);
    EXPECT_EQ(world.logic.Count("ForceRefreshUI"), 1);
}

TEST_F(SettingsFileTest, read_fileThatIsNotUtf8IsReadAsWindows1252) {
    // The text is not valid UTF-8, so the whole file is read as Windows-1252 and its two high
    // bytes come back as UTF-8 sequences.
    WriteAll(file, "[Info]\nDevice=Kova \x80 caf\xe9\n");
    TIniFile ini;
    ASSERT_TRUE(ReadSettingsFile(file, ini));
    EXPECT_EQ(ini.ReadString("Info", "Device", ""), "Kova \xE2\x82\xAC caf\xC3\xA9");
    // A UTF-8 file with its byte order mark: the mark is dropped and the rest of the text kept as
    // it is.
    WriteAll(file, "\xEF\xBB\xBF[Info]\nDevice=caf\xC3\xA9\n");
    ASSERT_TRUE(ReadSettingsFile(file, ini));
    EXPECT_EQ(ini.ReadString("Info", "Device", ""), "caf\xC3\xA9");
}

TEST_F(SettingsFileTest, hostileFilesLoadWithoutHarm) {
    // NUL bytes, very long words, keys without values, duplicate sections, lower-case names and
    // CRLF line ends.
    const std::string hostile[] = {
        std::string("\0\0\0[Info\n=\n[", 11),
        "[Info]\nDevice=" + std::string(100000, 'x') + " a b\nProduct=Kova\n[AppBasic]\n" + std::string(5000, '='),
        "[Info]\nDevice=Kova 4.0K r3\nProduct=Kova\n[AppBasic]\nCyls\n=5\nCyls=7=8\nRatio=1e400\nRatio=nan\n",
        "[Info]\nDevice=\"Kova 4.0K r3\nProduct=Kova\nSoftVersion= \n[AppBasic]\n[AppBasic]\nCyls=-1\n",
        "[Info]\nDevice=Kova 4.0K r3\nProduct=Kova\n[appbasic]\nENABLED=On\r\nRatio=-0.005\r\n",
    };
    for (const std::string& text : hostile) {
        test::SettingsDemoWorld w;
        // Every question is answered Yes, so each load goes as far as it can. It must not throw
        // and must leave cursor() at 0.
        w.fakeUi.defaultAnswer = mrYes;
        WriteAll(file, text);
        EXPECT_NO_THROW(LoadConfig(w.logic, w.common, file, {.Sections = kDemoSections}));
        EXPECT_EQ(w.fakeUi.cursor(), 0);
    }
}

TEST(SettingsFileFuzz, seededRandomInputsKeepTheReaderSound) {
    // The fixed seed makes a failing input reproducible by its index, which the failure message
    // prints.
    std::mt19937 random(23);
    // Brackets, '=', line ends, quotes, digits, the Info and demo key words, and high bytes, so
    // random texts often form sections and keys.
    const std::string alphabet = "[]=\n\r ;\"|:.,r0123456789InfoDeviceProductAppBasicCylsRatio\x80\xe9\xff";
    for (int i = 0; i < 300; ++i) {
        std::string input;
        // Lengths run from 0 to 399 characters.
        const int length = static_cast<int>(random() % 400);
        for (int k = 0; k < length; ++k) input += alphabet[random() % alphabet.size()];
        EXPECT_TRUE(test::FuzzSettingsFile(reinterpret_cast<const uint8_t*>(input.data()), input.size())) << i;
    }
}

// The controller's whole model: every persistable section saved from one program and loaded into
// another that never saw the device.
TEST(SettingsFileController, everySectionRoundTripsIntoAFreshUIState) {
    const auto folder = NewTestFolder("settings-controller-");
    const std::string file = (folder / "controller.ddf").string();
    test::FakeUserInterface ui;
    TCommon common;
    common.SetUserInterface(&ui);
    TeskWiredRig source('K');
    ASSERT_TRUE(source.Connect());
    test::TestSettingsLogic sourceLogic(source.ui, common);
    // Every section except snUnknown.
    const TSectionNames all = TSectionNames::All() - snUnknown;
    ASSERT_TRUE(SaveConfig(sourceLogic, common, file, all, {"K", ""}));

    TeskWiredRig target('K');
    test::TestSettingsLogic targetLogic(target.ui, common);
    // Counted before the load, so the test proves the target starts out different from the source.
    int differed = 0;
    for (TVariable* v : source.ui.Variables())
        if (v->Persistable() && target.ui.FindVariable(v->Name())->RawData() != v->RawData()) ++differed;
    // {all} fills the request's Sections, its first member.
    ASSERT_TRUE(LoadConfig(targetLogic, common, file, {all}));

    int compared = 0;
    for (TVariable* v : source.ui.Variables()) {
        // Local sections are not written to the file, so they are skipped.
        if (!v->Persistable() || v->Section() == "Local") continue;
        TVariable* loaded = target.ui.FindVariable(v->Name());
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->RawData(), v->RawData()) << v->Section() << ":" << v->Name() << " " << v->Formatted();
        ++compared;
    }
    // Both floors keep the test from passing on a model with few variables or one where nothing
    // changed.
    EXPECT_GT(compared, 100);
    EXPECT_GT(differed, 10) << "the device's values are not all defaults";
    common.SetUserInterface(nullptr);
    std::filesystem::remove_all(folder);
}

} // namespace
