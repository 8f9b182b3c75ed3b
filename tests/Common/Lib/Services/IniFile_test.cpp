/*
 * Tests TIniFile both on text and on disk: parsing of odd input, lookups that ignore case, number
 * and boolean reads with defaults, and edits that keep the file's layout. It also covers saves
 * that go through a temporary file and keep line endings and permissions. Each disk test makes a
 * fresh folder with NewTestFolder, writes the input with WriteAll, compares the result with
 * ReadAll, and removes the folder at the end. Failed loads and saves report a false result plus a
 * message in the error string; they never throw.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>

#include "FuzzIniFile.h"
#include "Services/IniFile.h"
#include "TestFolder.h"

using namespace tesk;
namespace fs = std::filesystem;

namespace {

// Reads in binary mode so CR LF pairs arrive unchanged. A file that cannot be opened gives an
// empty string.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& file, const std::string& text) {
    // Binary mode puts "\r\n" on disk exactly as given. The temporary stream is closed at the end
    // of the statement, before the next step chmods or reads the file.
    std::ofstream(file, std::ios::binary) << text;
}

struct HostileCase {
    const char* what;
    std::string text;
    const char* section;
    const char* key;
    std::optional<std::string> value; // nullopt: the key is not there
    std::string rewritten;            // Text() after reading: everything kept
};

} // namespace

TEST(IniFile, hostileInputsReadAsExpectedAndRewriteUnchanged) {
    const std::string longValue(200000, 'x');
    // Nine bytes including a NUL, 0xFF and stray '[', '=' and ']'. The explicit length keeps the
    // leading NUL from ending the string early.
    const std::string junk("\0\xFF\x01[\x02=\x03]\x7F", 9);
    // A key before any section is not found under section "", and keys and section names match
    // whatever their case. Every input comes back byte for byte except two: the one with a
    // byte-order mark and the one without a final line end.
    const HostileCase cases[] = {
        {"no sections: keys before the first section belong to none", "a=1\nb=2\n", "", "a", std::nullopt,
         "a=1\nb=2\n"},
        {"duplicate keys: the first counts", "[S]\nk=1\nK=2\n", "s", "k", "1", "[S]\nk=1\nK=2\n"},
        {"duplicate sections: the first counts", "[S]\na=1\n[s]\na=2\nb=3\n", "S", "b", std::nullopt,
         "[S]\na=1\n[s]\na=2\nb=3\n"},
        {"long line", "[S]\nk=" + longValue + "\n", "S", "k", longValue, "[S]\nk=" + longValue + "\n"},
        {"binary junk around a good key", junk + "\n[S]\n" + junk + "\nk=v\n", "S", "k", "v",
         junk + "\n[S]\n" + junk + "\nk=v\n"},
        {"CR LF line ends, blanks trimmed", "[ S ]\r\n  k  =  v w  \r\n", "S", "k", "v w", "[ S ]\r\n  k  =  v w  \r\n"},
        {"byte-order mark dropped", "\xEF\xBB\xBF[S]\nk=v\n", "S", "k", "v", "[S]\nk=v\n"},
        {"empty value is a value", "[S]\nk=\n", "S", "k", "", "[S]\nk=\n"},
        {"comments and an unclosed header are no keys", "[S]\n;k=1\n#k=2\n[T\nk=3\n", "S", "k", "3",
         "[S]\n;k=1\n#k=2\n[T\nk=3\n"},
        {"no line end at the end", "[S]\nk=v", "S", "K", "v", "[S]\nk=v\n"},
        {"empty file", "", "S", "k", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TIniFile ini;
        ini.SetText(c.text);
        // ValueExists must agree with whether a value is expected, and ReadString returns
        // "default" exactly when none is. The empty-value case therefore shows that "" differs
        // from absent.
        EXPECT_EQ(ini.ValueExists(c.section, c.key), c.value.has_value());
        EXPECT_EQ(ini.ReadString(c.section, c.key, "default"), c.value.value_or("default"));
        EXPECT_EQ(ini.Text(), c.rewritten);
    }
}

TEST(IniFile, numbersAndBooleansReadTheirDefaultWhenMalformed) {
    // Only a whole 32-bit integer is read. Trailing letters, a fraction, an empty value, or
    // 99999999999 (beyond the int32 range) all give the default -1. Surrounding blanks are
    // allowed, and a '$' prefix reads hex, so "$1F" is 31.
    const std::pair<const char*, int32_t> cases[] = {
        {"42", 42}, {"-5", -5}, {" 7 ", 7}, {"$1F", 31}, {"abc", -1}, {"12abc", -1}, {"99999999999", -1}, {"", -1},
        {"1.5", -1},
    };
    for (const auto& [text, expected] : cases) {
        TIniFile ini;
        ini.SetText(std::string("[S]\nk=") + text + "\n");
        EXPECT_EQ(ini.ReadInteger("S", "k", -1), expected) << text;
    }
    TIniFile ini;
    ini.SetText("[S]\nzero=0\nfive=5\nword=yes\n");
    // ReadBool goes through the number: 0 is false and any other number, such as 5, is true. A
    // value that is not a number returns the given default either way.
    EXPECT_FALSE(ini.ReadBool("S", "zero", true));
    EXPECT_TRUE(ini.ReadBool("S", "five", false));
    EXPECT_TRUE(ini.ReadBool("S", "word", true)); // not a number: the default
    EXPECT_FALSE(ini.ReadBool("S", "word", false));
}

TEST(IniFile, writesKeepTheFileAsItWasAroundTheChange) {
    TIniFile ini;
    ini.SetText("; written by hand\n\n[B]\nz = 1\n; note\ny=2\n\n[A]\nx=1\n");
    ini.WriteString("b", "Y", "5");         // changes in place, keeps the file's spelling of the key
    ini.WriteString("b", "new", "n");       // after the last key, before the blank line
    ini.WriteInteger("C", "k", -3);         // a new section at the end
    ini.WriteBool("A", "flag", true);
    // Each CR and LF becomes a blank and the outer blanks are trimmed, so " two\r\nlines " is
    // stored as "two  lines" with two spaces.
    ini.WriteString("A", "text", " two\r\nlines ");
    // Section C is appended after A's last key with no blank line before it. A's new keys follow
    // x=1 in the order they were written.
    EXPECT_EQ(ini.Text(), "; written by hand\n\n[B]\nz = 1\n; note\ny=5\nnew=n\n\n[A]\nx=1\nflag=1\ntext=two  lines\n"
                          "[C]\nk=-3\n");
    EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"B", "A", "C"}));
    EXPECT_EQ(ini.Keys("B"), (std::vector<std::string>{"z", "y", "new"}));

    // Both calls spell the names in a different case than the file. The "; note" comment above the
    // deleted key stays. Erasing A drops its header and keys, and the blank line before it now
    // separates B from C.
    ini.DeleteKey("B", "Z");
    ini.EraseSection("a");
    EXPECT_EQ(ini.Text(), "; written by hand\n\n[B]\n; note\ny=5\nnew=n\n\n[C]\nk=-3\n");

    // Each pair must be refused with std::invalid_argument: an empty key, a key containing '=' or
    // a newline, a key starting with '[', an empty section name, or a section name containing ']'.
    for (auto [section, key] : {std::pair{"S", ""}, {"S", "a=b"}, {"S", "a\nb"}, {"", "k"}, {"a]b", "k"}, {"S", "[k"}})
        EXPECT_THROW(ini.WriteString(section, key, "v"), std::invalid_argument) << section << "/" << key;
}

TEST(IniFile, savesThroughATemporaryFileAndKeepsCrLfAndPermissions) {
    const fs::path dir = NewTestFolder("tesk-ini-");
    const fs::path file = dir / "a.ini";
    // CR LF endings and mode 0640 are set up so the test can check that the save keeps both.
    WriteAll(file, "[S]\r\nk=1\r\n");
    ::chmod(file.c_str(), 0640);
    TIniFile ini(file.string());
    ini.WriteString("S", "k", "2");
    std::string error;
    // UpdateFile writes back to the path given to the constructor. Afterwards the folder must hold
    // only a.ini, with no temporary file left.
    ASSERT_TRUE(ini.UpdateFile(&error)) << error;
    EXPECT_EQ(ReadAll(file), "[S]\r\nk=2\r\n");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1); // no temporary file left

    // A missing file loads as empty content without failing. Saving into a folder that does not
    // exist returns false and fills the error.
    TIniFile missing((dir / "none.ini").string());
    EXPECT_TRUE(missing.Sections().empty());
    EXPECT_FALSE(missing.SaveToFile((dir / "no-such-folder" / "x.ini").string(), &error));
    EXPECT_FALSE(error.empty());
    fs::remove_all(dir);
}

TEST(IniFile, readOnlyFileIsNotReplaced) {
    const fs::path dir = NewTestFolder("tesk-ini-");
    const fs::path file = dir / "ro.ini";
    WriteAll(file, "[S]\nk=1\n");
    ::chmod(file.c_str(), 0444);
    TIniFile ini(file.string());
    ini.WriteString("S", "k", "2");
    std::string error;
    EXPECT_FALSE(ini.UpdateFile(&error));
    EXPECT_NE(error.find("read-only"), std::string::npos);
    EXPECT_EQ(ReadAll(file), "[S]\nk=1\n");
    fs::remove_all(dir);
}

// What cannot be read comes back as a reason, never as an exception, and leaves the content empty.
TEST(IniFile, unreadableFilesGiveTheirReasonAndNoException) {
    const fs::path dir = NewTestFolder("tesk-ini-");
    fs::create_directory(dir / "folder.ini");
    // The ';' padding alone is kMaxIniFileBytes long, so together with the header line the file is
    // over the limit.
    WriteAll(dir / "huge.ini", "[S]\nk=1\n" + std::string(kMaxIniFileBytes, ';'));
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"folder.ini", "Is a directory"},
        {"huge.ini", "is too large"},
    };
    for (const auto& c : cases) {
        TIniFile ini;
        // Content is set beforehand so the test can show that a failed load empties it instead of
        // keeping the old text.
        ini.SetText("[Old]\nk=1\n");
        std::string error;
        bool ok = true;
        EXPECT_NO_THROW(ok = ini.LoadFromFile((dir / c.file).string(), &error)) << c.file;
        EXPECT_FALSE(ok) << c.file;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.file << ": " << error;
        EXPECT_NE(error.find(c.file), std::string::npos) << error;
        EXPECT_EQ(ini.Text(), "") << c.file;
        // The constructor that takes a path must not throw either, for the folder and for the
        // oversized file.
        EXPECT_NO_THROW(TIniFile{(dir / c.file).string()}) << c.file;
    }
    fs::remove_all(dir);
}

// The keyed index follows every change: lookups ignore case, a key given twice reads its first
// value, and deleted keys and sections are gone while the rest is still found.
TEST(IniFile, indexFollowsWritesDeletesAndErasures) {
    TIniFile ini;
    // A has both k and K, and there are sections b and B. Lookups in any case return the first of
    // each, "1" and "4".
    ini.SetText("[A]\nk=1\nK=2\nx=3\n\n[b]\ny=4\n[B]\ny=5\n");
    EXPECT_EQ(ini.ReadString("a", "K", ""), "1");
    EXPECT_EQ(ini.ReadString("B", "Y", ""), "4");
    // Five hundred more keys make section A large, so the lookups that follow are checked on a
    // long section.
    for (int i = 0; i < 500; ++i) ini.WriteInteger("A", "n" + std::to_string(i), i);
    ini.WriteString("NEW", "z", "6");
    ini.DeleteKey("A", "k");
    EXPECT_FALSE(ini.ValueExists("A", "k"));
    EXPECT_EQ(ini.ReadString("A", "x", ""), "3");
    EXPECT_EQ(ini.ReadInteger("A", "N499", -1), 499);
    // Erasing "b" takes both the [b] and the [B] section. Afterwards no B exists and Sections
    // lists only A and NEW.
    ini.EraseSection("b");
    EXPECT_FALSE(ini.SectionExists("B"));
    EXPECT_EQ(ini.ReadString("new", "Z", ""), "6");
    // k was deleted, so writing it again appends it as A's last key after n499, and x is now A's
    // first key.
    ini.WriteString("A", "k", "7");
    EXPECT_EQ(ini.Keys("A").front(), "x");
    EXPECT_EQ(ini.Keys("A").back(), "k");
    EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"A", "NEW"}));
    // Written after the last key, before the blank line that separates the sections.
    EXPECT_NE(ini.Text().find("n499=499\nk=7\n\n[NEW]"), std::string::npos);
}

TEST(IniFile, writeFailingHalfWayLeavesTheOldFileIntact) {
    const fs::path dir = NewTestFolder("tesk-ini-");
    const fs::path file = dir / "big.ini";
    WriteAll(file, "[S]\nk=old\n");
    TIniFile ini(file.string());
    // A 64 KiB value makes the save far larger than the 4096-byte file size limit set below.
    ini.WriteString("S", "k", std::string(64 * 1024, 'n'));

    // The file size limit stops the write after its first 4 KiB, as a full disk would.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // With SIGXFSZ ignored, going over the size limit makes the write fail with an error instead
    // of ending the process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    const bool saved_ok = ini.UpdateFile(&error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved_ok);
    EXPECT_NE(error.find("Cannot write"), std::string::npos) << error;
    // The original content is untouched and the partial temporary file is gone, leaving a single
    // entry in the folder.
    EXPECT_EQ(ReadAll(file), "[S]\nk=old\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

// Random and INI-like inputs through the codec's rewrite checks (also the libFuzzer target's).
TEST(IniFile, randomInputsSurviveARewrite) {
    // A fixed seed gives the same 3000 inputs on every run, so a failing input printed below can
    // be replayed.
    std::mt19937 random(20240611);
    const std::string pieces[] = {"[", "]", "=", "\n", "\r\n", "\r", ";", " ", "S", "k", "K", "\xEF\xBB\xBF",
                                  std::string(1, '\0'), "v"};
    for (int i = 0; i < 3000; ++i) {
        std::string input;
        // Each input has up to 39 parts. One time in three a part is a random byte; otherwise it
        // is a piece of INI syntax, a line ending, a byte-order mark or a NUL.
        const size_t parts = random() % 40;
        for (size_t p = 0; p < parts; ++p) {
            if (random() % 3 == 0) input += static_cast<char>(random());
            else input += pieces[random() % std::size(pieces)];
        }
        // The input is printed escaped so that NULs and high bytes in a failing case can be seen.
        ASSERT_TRUE(FuzzIniFile(reinterpret_cast<const uint8_t*>(input.data()), input.size()))
            << ::testing::PrintToString(input);
    }
}
