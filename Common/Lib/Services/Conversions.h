#pragma once
// Conversions shared by the whole program: tolerant text-to-number conversions, the fixed
// number and Boolean texts of the settings files, splitting of delimited texts, version
// comparison, the compile-date texts of device identities and the 32-bit device date-time.
// None of them reads or changes the process locale: they are called from the polling thread too.
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tesk {

// Raised for a text that should have been a number or a version and is not.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The value of a hexadecimal digit (either letter case), or -1 for any other character.
int HexValue(char c);

// Decimal or "$"-prefixed hexadecimal 32-bit integer; 0 for an empty text, a text that is not
// a number, or one out of range. Never raises.
int32_t StringToInt(std::string_view text);
// Like StringToInt, but empty for a text that is not a 32-bit integer.
std::optional<int32_t> TryStringToInt(std::string_view text);
// Decimal number with the given decimal separator (optional exponent, blanks around allowed);
// 0 for a text that is not a number or out of range. Never raises.
double StringToFloat(std::string_view text, char decimalSeparator = '.');
// The settings-file number text: two decimals and "." whatever the locale; more than eight
// integer digits come out in exponent notation ("1.2345679E8").
std::string DoubleAsString(double value);
// StringToFloat with "." as decimal separator.
double StringAsDouble(std::string_view text);
// "On" / "Off".
std::string BoolAsString(bool value);
// True exactly for "On".
bool StringAsBool(std::string_view text);

// Splits a delimited text the way the program's settings and version texts are split: leading
// blanks skipped, an item ends at the delimiter or at any blank or control character, runs of
// blanks separate like one, an item starting with a double quote runs to its closing quote (a
// doubled quote is one quote), and a delimiter at the very end adds an empty item.
std::vector<std::string> StringSplit(char delimiter, std::string_view input);

// Compares dotted version texts part by part: -1 when ver1 is lower, 1 when higher, 0 when equal.
// Raises EConvertError when the numbers of parts differ or a part is not an integer; callers
// that compare versions read from a file or a device use TrySoftwareVersionCompare instead.
int SoftwareVersionCompare(std::string_view ver1, std::string_view ver2);
// The same comparison, empty instead of raising for malformed versions.
std::optional<int> TrySoftwareVersionCompare(std::string_view ver1, std::string_view ver2);

// The fixed number and date-time conventions of the recording files.
struct TFormatSettings {
    char ThousandSeparator = '\0';  // none
    char DecimalSeparator = '.';
    char DateSeparator = '-';
    std::string ShortDateFormat = "yyyy-mm-dd";
    char TimeSeparator = ':';
    std::string ShortTimeFormat = "hh:mm";
    std::string LongTimeFormat = "hh:mm:ss.zzz";
};
TFormatSettings GetStandardFormatSettings();

// "Oct 26 2020" -> "2020-10-26"; texts of 10 characters or fewer give "", an unknown month
// gives an empty month field; the day is copied as written ("Oct  6 2020" -> "2020-10- 6").
std::string DecodeShortDate(std::string_view buffer);
// "2020-10-26" -> "Oct 26 2020"; any text that is not exactly 10 characters gives "".
std::string EncodeShortDate(std::string_view buffer);

// The 32-bit date-time the devices store: year << 20 | month << 16 | day << 11 | hour << 6 |
// minute. Seconds are not stored.
struct TDeviceDateTime {
    uint16_t Year = 0;
    uint16_t Month = 0;
    uint16_t Day = 0;
    uint16_t Hour = 0;
    uint16_t Minute = 0;
};
uint32_t EncodeTimeAndDate(const TDeviceDateTime& parts);
// The local date-time of the given moment.
uint32_t EncodeTimeAndDate(std::chrono::system_clock::time_point time);
// Fields are not validated: any value decodes.
TDeviceDateTime DecodeTimeAndDate(uint32_t deviceTime);
// "yyyy-mm-dd hh:nn".
std::string DecodeTimeAndDateStr(uint32_t deviceTime);

// Order of FindAll's result.
enum class TSortOrder { soUnsorted, soAscending, soDescending, soAscendingWindows, soDescendingWindows };
// Which directory entries FindAll lists besides regular files.
enum TFindAttr : unsigned {
    faNormal = 0,
    faHidden = 0x02,     // names starting with "."
    faDirectory = 0x10,  // sub-folders ("." and ".." never)
    faAnyFile = 0x3F,
};
// Names (without folder) of the entries of pathMask's folder whose names match its last part
// (wildcards "*" and "?", letter case ignored as on the original platform). A missing folder
// gives an empty list. The "Windows" orders compare digit runs by their numeric value.
std::vector<std::string> FindAll(const std::string& pathMask, unsigned attr, TSortOrder order);
// Case-insensitive comparison with digit runs compared as numbers ("file9" < "file10").
int NaturalCompare(std::string_view a, std::string_view b);

} // namespace tesk
