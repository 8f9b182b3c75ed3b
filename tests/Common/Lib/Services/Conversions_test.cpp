/*
 * Tests the text and number conversions. Parsing ignores the process locale and returns 0 on any
 * text it rejects. Numbers are formatted with two decimals, booleans as On/Off, and delimited text
 * is split into fields. Also covered are version and short-date texts, a packed 32-bit device
 * date-time, standard format settings, and wildcard file listing with natural sort orders. Most
 * checks are case tables run in a loop, and each failure prints the input text.
 */
#include "Services/Conversions.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace tesk;

TEST(Conversions, StringToIntIsTolerant) {
    struct Case { const char* text; int32_t expected; };
    // The whole text must be a number: leading spaces pass but trailing ones fail. A "$" prefix
    // means hex read as 32-bit two's complement, so "$FFFFFFFF" is -1, and anything beyond 32 bits
    // gives 0.
    const Case cases[] = {
        {"", 0},          {"12a", 0},          {"99999999999", 0}, {"42", 42},
        {"-17", -17},     {"  8", 8},          {"8 ", 0},          {"$1F", 31},
        {"$FFFFFFFF", -1}, {"$", 0},           {"$1FFFFFFFF", 0},  {"2147483647", 2147483647},
        {"2147483648", 0}, {"-2147483648", INT32_MIN}, {"-", 0},   {"1.5", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(StringToInt(c.text), c.expected) << '"' << c.text << '"';
}

TEST(Conversions, StringToFloatAcceptsOnlyWholeNumbers) {
    struct Case { const char* text; char separator; double expected; };
    // The separator argument picks the decimal character, so "2,5" parses only with ','.
    // Surrounding spaces and exponents are accepted, while overflow to infinity and "nan" give 0.
    const Case cases[] = {
        {"2.5", '.', 2.5},   {"2,5", ',', 2.5},   {"2,5", '.', 0.0},  {"", '.', 0.0},
        {"-0.25", '.', -0.25}, {" 3 ", '.', 3.0}, {"1e3", '.', 1000.0}, {"1e", '.', 0.0},
        {"abc", '.', 0.0},   {"1.2.3", '.', 0.0}, {"1e999", '.', 0.0}, {"nan", '.', 0.0},
        {".5", '.', 0.5},    {"+7", '.', 7.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(StringToFloat(c.text, c.separator), c.expected) << '"' << c.text << '"';
}

TEST(Conversions, DoubleAsStringHasTwoDecimalsAndAPoint) {
    struct Case { double value; const char* expected; };
    // Values are rounded to eight significant digits, with halves away from zero. For example
    // 1234567.891 gives "1234567.90", and 12345678.4 loses its fraction. Once the integer part
    // needs more than eight digits, exponent form is used: 123456789 gives "1.2345679E8". 1.005 is
    // stored just below the half, so it gives "1.00", and a negative value that rounds to zero
    // loses its sign.
    const Case cases[] = {
        {5, "5.00"},          {-0.5, "-0.50"},        {0, "0.00"},           {0.125, "0.13"},
        {-0.125, "-0.13"},    {0.004, "0.00"},        {0.005, "0.01"},       {1234567.891, "1234567.90"},
        {12345678.4, "12345678.00"}, {123456789, "1.2345679E8"}, {99999999.996, "1E8"}, {-0.001, "0.00"},
        {1.005, "1.00"},      {3.14159, "3.14"},
    };
    for (const Case& c : cases) EXPECT_EQ(DoubleAsString(c.value), c.expected) << c.value;
}

TEST(Conversions, NumberTextsIgnoreTheProcessLocale) {
    // Only meaningful where a comma locale exists; the conversions must not read it either way.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    // setlocale returns null when a locale isn't installed, so comma records whether a
    // comma-decimal locale is actually active.
    bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "it_IT.UTF-8");
    EXPECT_DOUBLE_EQ(StringAsDouble("2.5"), 2.5);
    EXPECT_EQ(DoubleAsString(2.5), "2.50");
    // The old locale is restored before the skip so that it never leaks into other tests.
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!comma) GTEST_SKIP() << "no comma locale installed";
}

TEST(Conversions, BoolTexts) {
    EXPECT_EQ(BoolAsString(true), "On");
    EXPECT_EQ(BoolAsString(false), "Off");
    // Only the exact text "On" reads as true; any other case or text is false.
    EXPECT_TRUE(StringAsBool("On"));
    EXPECT_FALSE(StringAsBool("on"));
    EXPECT_FALSE(StringAsBool("ON"));
    EXPECT_FALSE(StringAsBool(""));
    EXPECT_FALSE(StringAsBool("1"));
}

TEST(Conversions, StringSplitFollowsTheDelimitedTextRules) {
    using V = std::vector<std::string>;
    struct Case { char delimiter; const char* input; V expected; };
    // Blank input gives no fields. Spaces also split fields and runs of them collapse, while
    // adjacent delimiters keep empty fields. Double quotes group text holding the delimiter, a
    // doubled quote is a literal quote, and an unclosed quote runs to the end.
    const Case cases[] = {
        {'.', "4.0.10.4", V{"4", "0", "10", "4"}},
        {'.', "", V{}},
        {'.', "   ", V{}},
        {',', "a,b,", V{"a", "b", ""}},
        {',', "a,,b", V{"a", "", "b"}},
        {',', "  a b,c", V{"a", "b", "c"}},
        {' ', "a   b\t\tc ", V{"a", "b", "c"}},
        {',', "\"x, y\",z", V{"x, y", "z"}},
        {',', "\"say \"\"hi\"\"\",z", V{"say \"hi\"", "z"}},
        {',', "\"open", V{"open"}},
        {';', "k=v; k2=v2", V{"k=v", "k2=v2"}},
    };
    for (const Case& c : cases) EXPECT_EQ(StringSplit(c.delimiter, c.input), c.expected) << '"' << c.input << '"';
}

TEST(Conversions, SoftwareVersionCompare) {
    // Parts are compared as numbers, so 10 beats 9 and "02" equals "2", and the result is -1, 0 or
    // 1.
    EXPECT_EQ(SoftwareVersionCompare("4.0.10.4", "4.0.9.12"), 1);
    EXPECT_EQ(SoftwareVersionCompare("4.0.9.12", "4.0.10.4"), -1);
    EXPECT_EQ(SoftwareVersionCompare("1.2.3.4", "1.2.3.4"), 0);
    EXPECT_EQ(SoftwareVersionCompare("1.02", "1.2"), 0);
    try {
        SoftwareVersionCompare("4.0", "4.0.0");
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Versions must have same number of parts: [\"4.0\", \"4.0.0\"]");
    }
    // A part that isn't a number, or is empty, raises EConvertError, just as a different part
    // count does.
    EXPECT_THROW(SoftwareVersionCompare("4.x", "4.0"), EConvertError);
    EXPECT_THROW(SoftwareVersionCompare("4..0", "4.0.0"), EConvertError);
    // Versions read from files and devices are compared without raising.
    EXPECT_EQ(TrySoftwareVersionCompare("4.0", "4.0.0"), std::nullopt);
    EXPECT_EQ(TrySoftwareVersionCompare("a.b", "1.0"), std::nullopt);
    EXPECT_EQ(TrySoftwareVersionCompare("2.0", "1.9"), 1);
}

TEST(Conversions, ShortDatesBothWays) {
    struct Case { const char* in; const char* out; };
    const Case decode[] = {
        {"Oct 26 2020", "2020-10-26"}, {"Jan 01 1999", "1999-01-01"}, {"Dec 31 2021", "2021-12-31"},
        {"Oct  6 2020", "2020-10- 6"}, {"Xyz 26 2020", "2020--26"},   {"Oct 26 202", ""}, {"", ""},
    };
    for (const Case& c : decode) EXPECT_EQ(DecodeShortDate(c.in), c.out) << '"' << c.in << '"';
    const Case encode[] = {
        {"2020-10-26", "Oct 26 2020"}, {"1999-01-05", "Jan 05 1999"}, {"2020-13-26", "26 2020"},
        {"2020-1-26", ""},             {"2020-10-260", ""},           {"", ""},
    };
    for (const Case& c : encode) EXPECT_EQ(EncodeShortDate(c.in), c.out) << '"' << c.in << '"';
}

TEST(Conversions, DeviceDateTimeBothWays) {
    // Bit layout from the top: year 12 bits, month 4, day 5, hour 5, minute 6. Worked example with
    // 0x7E4AD3A3: 0x7E4 is 2020, then 1010 is 10, 11010 is 26, 01110 is 14 and 100011 is 35.
    const uint32_t v = EncodeTimeAndDate(TDeviceDateTime{2020, 10, 26, 14, 35});
    EXPECT_EQ(v, 2118833059u);
    EXPECT_EQ(v, 0x7E4AD3A3u);
    EXPECT_EQ(DecodeTimeAndDateStr(v), "2020-10-26 14:35");
    EXPECT_EQ(EncodeTimeAndDate(TDeviceDateTime{2020, 10, 26, 14, 30}), 0x7E4AD39Eu);
    TDeviceDateTime d = DecodeTimeAndDate(v);
    EXPECT_EQ(d.Year, 2020);
    EXPECT_EQ(d.Month, 10);
    EXPECT_EQ(d.Day, 26);
    EXPECT_EQ(d.Hour, 14);
    EXPECT_EQ(d.Minute, 35);
    // Any value decodes, also one no device would send.
    EXPECT_EQ(DecodeTimeAndDateStr(0), "0000-00-00 00:00");
    // All fields at their bit maximum give year 4095, month 15, day 31, hour 31, minute 63.
    EXPECT_EQ(DecodeTimeAndDateStr(0xFFFFFFFFu), "4095-15-31 31:63");
}

TEST(Conversions, EncodeTimeAndDateUsesLocalTimeWithoutSeconds) {
    std::tm tm{};
    tm.tm_year = 2020 - 1900;
    tm.tm_mon = 9;
    tm.tm_mday = 26;
    tm.tm_hour = 14;
    tm.tm_min = 35;
    tm.tm_sec = 59;
    tm.tm_isdst = -1;
    // mktime reads tm as local time. The extra 59 s and 999 ms must not change the result, because
    // seconds are dropped.
    auto moment = std::chrono::system_clock::from_time_t(std::mktime(&tm)) + std::chrono::milliseconds(999);
    EXPECT_EQ(EncodeTimeAndDate(moment), 2118833059u);
}

TEST(Conversions, StandardFormatSettings) {
    TFormatSettings f = GetStandardFormatSettings();
    EXPECT_EQ(f.DecimalSeparator, '.');
    EXPECT_EQ(f.ThousandSeparator, '\0');
    EXPECT_EQ(f.DateSeparator, '-');
    EXPECT_EQ(f.ShortDateFormat, "yyyy-mm-dd");
    EXPECT_EQ(f.TimeSeparator, ':');
    EXPECT_EQ(f.ShortTimeFormat, "hh:mm");
    EXPECT_EQ(f.LongTimeFormat, "hh:mm:ss.zzz");
}

// Each run gets its own folder, named with the process id. It holds mixed-case names, a hidden dot
// file, a non-matching .txt file and a subfolder whose name matches the mask.
class FindAllTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("tesk_findall_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_ / "sub.uqa");
        for (const char* name : {"fw10.uqa", "FW9.UQA", "fw2.uqa", "notes.txt", ".hidden.uqa", "Alpha.uqa"})
            std::ofstream(dir_ / name) << "x";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string mask(const char* m) const { return (dir_ / m).string(); }
    std::filesystem::path dir_;
};

TEST_F(FindAllTest, MatchesAndSortsNaturally) {
    using V = std::vector<std::string>;
    // The Windows orders compare digit runs by value, ignoring case (fw2 < FW9 < fw10). The plain
    // orders compare character by character, still ignoring case, so fw10 sorts before fw2.
    EXPECT_EQ(FindAll(mask("*.uqa"), faNormal, TSortOrder::soAscendingWindows), (V{"Alpha.uqa", "fw2.uqa", "FW9.UQA", "fw10.uqa"}));
    EXPECT_EQ(FindAll(mask("*.uqa"), faNormal, TSortOrder::soDescendingWindows), (V{"fw10.uqa", "FW9.UQA", "fw2.uqa", "Alpha.uqa"}));
    EXPECT_EQ(FindAll(mask("*.uqa"), faNormal, TSortOrder::soAscending), (V{"Alpha.uqa", "fw10.uqa", "fw2.uqa", "FW9.UQA"}));
    EXPECT_EQ(FindAll(mask("*.uqa"), faNormal, TSortOrder::soDescending), (V{"FW9.UQA", "fw2.uqa", "fw10.uqa", "Alpha.uqa"}));
    // faHidden and faDirectory add the dot file and the subfolder that faNormal leaves out.
    EXPECT_EQ(FindAll(mask("*.uqa"), faHidden | faDirectory, TSortOrder::soAscending),
              (V{".hidden.uqa", "Alpha.uqa", "fw10.uqa", "fw2.uqa", "FW9.UQA", "sub.uqa"}));
    // Five visible plain files match "*.*": the four .uqa files and notes.txt.
    EXPECT_EQ(FindAll(mask("*.*"), faNormal, TSortOrder::soUnsorted).size(), 5u);
    // A folder that doesn't exist yields an empty list rather than an error.
    EXPECT_TRUE(FindAll(mask("missing/*.uqa"), faAnyFile, TSortOrder::soAscending).empty());
}

TEST(Conversions, NaturalCompare) {
    EXPECT_LT(NaturalCompare("file9", "file10"), 0);
    EXPECT_GT(NaturalCompare("file10", "File9"), 0);
    EXPECT_EQ(NaturalCompare("ABC", "abc"), 0);
    EXPECT_LT(NaturalCompare("a", "ab"), 0);
    // Digit runs compare by value, so 007 is 7, which is less than 8, and a name that is a prefix
    // of another sorts first.
    EXPECT_LT(NaturalCompare("x007", "x8"), 0);
}
