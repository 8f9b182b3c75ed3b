/*
 * Converts between texts and values for the rest of the program without touching the locale.
 * TryStringToInt is the one integer parser: StringToInt, SoftwareVersionCompare and
 * EncodeShortDate all go through it. SoftwareVersionCompare first cuts both versions with
 * StringSplit and raises EConvertError, which TrySoftwareVersionCompare turns into an empty
 * result. The device date-time is packed into and unpacked from one 32-bit value by shifts.
 * FindAll lists a folder and filters names with fnmatch, then orders them with either the
 * case-insensitive CompareText or the digit-aware NaturalCompare.
 */
#include "Services/Conversions.h"

#include "Services/Format.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fnmatch.h>
#include <system_error>

namespace tesk {

namespace {

// Plain ASCII range test, so no locale is consulted.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Only spaces are trimmed; tabs and other control characters stay, so StringToFloat rejects a text
// that carries them.
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Orders two texts byte by byte after lowering ASCII letters; when one is a prefix of the other
// the shorter comes first, so "ab" against "ABC" gives -1.
int CompareText(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned so bytes above 127 sort after ASCII letters instead of before them.
        unsigned char ca = static_cast<unsigned char>(Lower(a[i]));
        unsigned char cb = static_cast<unsigned char>(Lower(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

constexpr std::array<const char*, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Accepts leading spaces, one sign, then either "$" with one to eight hex digits or decimal digits
// only; any other character, including a trailing blank, gives an empty result.
std::optional<int32_t> TryStringToInt(std::string_view text) {
    // Leading blanks are allowed, trailing ones are not (as the platform's own conversion).
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    int64_t value = 0;
    if (text.front() == '$') {
        text.remove_prefix(1);
        // Eight hex digits are the most a 32-bit pattern holds, so value stays within int64 and
        // the cast below keeps all its bits.
        if (text.empty() || text.size() > 8) return std::nullopt;
        for (char c : text) {
            int h = HexValue(c);
            if (h < 0) return std::nullopt;
            value = value * 16 + h;
        }
        // Hexadecimal texts cover the whole 32-bit pattern: "$FFFFFFFF" is -1.
        auto bits = static_cast<uint32_t>(value);
        // Negation is done on the unsigned pattern so it wraps instead of overflowing: "-$1" gives
        // 0xFFFFFFFF, which is -1.
        if (negative) bits = 0u - bits;
        return static_cast<int32_t>(bits);
    }
    for (char c : text) {
        if (!IsDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
        // The limit is one above INT32_MAX so that "-2147483648" still parses, and it keeps the
        // int64 accumulator from overflowing on long digit runs; the range check after the sign
        // then rejects "2147483648" itself.
        if (value > 2147483648LL) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(value);
}

int32_t StringToInt(std::string_view text) {
    return TryStringToInt(text).value_or(0);
}

// Rebuilds the text in the form std::from_chars expects: the sign kept only when negative, because
// from_chars does not take "+", the given separator replaced by ".", and an exponent copied as is.
// For "-1,5E3" with ',' it builds "-1.5e3" and returns -1500.
double StringToFloat(std::string_view text, char decimalSeparator) {
    text = TrimBlanks(text);
    std::string normal;
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') normal += '-';
        ++i;
    }
    size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) { normal += text[i++]; ++digits; }
    if (i < text.size() && text[i] == decimalSeparator) {
        normal += '.';
        ++i;
        while (i < text.size() && IsDigit(text[i])) { normal += text[i++]; ++digits; }
    }
    // At least one mantissa digit is required, before or after the separator, so "", "-" and ","
    // all give 0.
    if (digits == 0) return 0.0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        normal += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) normal += text[i++];
        size_t expDigits = 0;
        while (i < text.size() && IsDigit(text[i])) { normal += text[i++]; ++expDigits; }
        // An "e" with no digits after it makes the whole text invalid rather than being ignored.
        if (expDigits == 0) return 0.0;
    }
    // Anything left over, such as a second separator or a unit, rejects the text.
    if (i != text.size()) return 0.0;
    double value = 0.0;
    auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    // A value that overflows to infinity gives 0 like any other bad text, as does an error code
    // from from_chars.
    if (ec != std::errc() || end != normal.data() + normal.size() || !std::isfinite(value)) return 0.0;
    return value;
}

// Special values get fixed texts before any rounding; the digit record from RoundHalfAwayFromZero
// then decides the layout through its IntegerDigits count.
std::string DoubleAsString(double value) {
    constexpr int kPrecision = 8;  // significant digits
    constexpr int kDecimals = 2;
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    const bool negative = value < 0;
    // Eighteen significant digits first, then rounded half away from zero, which is how the
    // settings files have always been written (0.125 -> "0.13").
    TRoundedDigits digits = RoundHalfAwayFromZero(value, kDecimals, kPrecision);
    while (digits.Count > 0 && digits.Digits[digits.Count - 1] == '0') --digits.Count;
    // Trailing zeros are dropped first so that an all-zero result is recognised here by an empty
    // digit list.
    if (digits.Count == 0) return "0.00";

    // IntegerDigits is the count of digits before the decimal point; zero or less means the value
    // is below 1.
    const int exponent = digits.IntegerDigits;
    std::string out = negative ? "-" : "";
    // Exponent notation prints every kept digit rather than two decimals, and the exponent is one
    // less than the integer digit count: nine integer digits give "E8".
    if (exponent > kPrecision) {
        out += digits.Digits[0];
        if (digits.Count > 1) out.append(".").append(digits.Digits + 1, static_cast<size_t>(digits.Count - 1));
        return out + "E" + std::to_string(exponent - 1);
    }
    // A value below 1 gets a leading "0" so the text never starts with the point.
    if (exponent <= 0) out += '0';
    for (int k = 0; k < exponent; ++k) out += digits.At(k);
    out += '.';
    for (int k = 0; k < kDecimals; ++k) out += digits.At(exponent + k);
    return out;
}

double StringAsDouble(std::string_view text) {
    return StringToFloat(text, '.');
}

std::string BoolAsString(bool value) {
    return value ? "On" : "Off";
}

// The match is exact and case-sensitive: "on", " On" and "1" are all false.
bool StringAsBool(std::string_view text) {
    return text == "On";
}

// Walks the text once with index p; after each item it skips blanks, then consumes at most one
// delimiter with the blanks after it. "a, b," gives "a", "b" and "", while "a b" gives "a" and "b"
// because a blank ends an unquoted item.
std::vector<std::string> StringSplit(char delimiter, std::string_view input) {
    // A zero byte ends the text, as it ends the platform's strings.
    if (auto nul = input.find('\0'); nul != std::string_view::npos) input = input.substr(0, nul);
    // Every byte up to and including space counts as blank, so tabs and line breaks also end
    // items.
    auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    std::vector<std::string> items;
    size_t p = 0;
    const size_t n = input.size();
    while (p < n && isBlank(input[p])) ++p;
    while (p < n) {
        std::string item;
        // A quoted item may hold blanks and delimiters; "x""y" inside quotes yields x"y, and a
        // missing closing quote lets the item run to the end of the text.
        if (input[p] == '"') {
            ++p;
            while (p < n) {
                if (input[p] == '"') {
                    if (p + 1 < n && input[p + 1] == '"') {
                        item += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += input[p++];
            }
        } else {
            size_t start = p;
            while (p < n && !isBlank(input[p]) && input[p] != delimiter) ++p;
            item.assign(input.substr(start, p - start));
        }
        items.push_back(std::move(item));
        while (p < n && isBlank(input[p])) ++p;
        if (p < n && input[p] == delimiter) {
            // A final delimiter would otherwise leave no item after it; two delimiters in a row
            // already give an empty item, because the loop then reads a zero-length unquoted item,
            // so "a,,b" gives "a", "" and "b".
            if (p + 1 == n) items.emplace_back();
            do {
                ++p;
            } while (p < n && isBlank(input[p]));
        }
    }
    return items;
}

// Only EConvertError is caught; anything else thrown by the comparison still propagates.
std::optional<int> TrySoftwareVersionCompare(std::string_view ver1, std::string_view ver2) {
    try {
        return SoftwareVersionCompare(ver1, ver2);
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

// Parts are compared as integers, so "1.10" is greater than "1.9"; each part goes through
// TryStringToInt, which also takes signs and "$" hex parts. Part counts must match, so "1.2"
// against "1.2.0" raises instead of comparing equal.
int SoftwareVersionCompare(std::string_view ver1, std::string_view ver2) {
    auto parts1 = StringSplit('.', ver1);
    auto parts2 = StringSplit('.', ver2);
    if (parts1.size() != parts2.size())
        throw EConvertError(Format("Versions must have same number of parts: [\"%s\", \"%s\"]", {ver1, ver2}));
    auto number = [](const std::string& part) {
        auto v = TryStringToInt(part);
        if (!v) throw EConvertError(Format("'%s' is not a valid integer value", {part}));
        return *v;
    };
    for (size_t i = 0; i < parts1.size(); ++i) {
        int32_t a = number(parts1[i]);
        int32_t b = number(parts2[i]);
        if (a != b) return a < b ? -1 : 1;
    }
    return 0;
}

TFormatSettings GetStandardFormatSettings() {
    return {};
}

// Reads fixed positions of an "Mmm dd yyyy" text: month name at 0, day at 4 and 5, year at 7 to
// 10; anything after index 10 is ignored.
std::string DecodeShortDate(std::string_view buffer) {
    if (buffer.size() <= 10) return {};
    std::string month;
    for (size_t m = 0; m < kMonthNames.size(); ++m)
        if (buffer.substr(0, 3) == kMonthNames[m]) month = Format("%.2d", {static_cast<int>(m + 1)});
    return std::string(buffer.substr(7, 4)) + "-" + month + "-" + std::string(buffer.substr(4, 2));
}

std::string EncodeShortDate(std::string_view buffer) {
    if (buffer.size() != 10) return {};
    std::string month;
    // The month must be two digits from 01 to 12; the digit checks stop TryStringToInt from taking
    // " 5" or "+5". Otherwise the month and its space are left out, and the result starts with the
    // day.
    auto number = TryStringToInt(buffer.substr(5, 2));
    if (number && *number >= 1 && *number <= 12 && IsDigit(buffer[5]) && IsDigit(buffer[6]))
        month = std::string(kMonthNames[static_cast<size_t>(*number - 1)]) + " ";
    return month + std::string(buffer.substr(8, 2)) + " " + std::string(buffer.substr(0, 4));
}

// Packs fields without masking, so a field too large for its width spills into the one above. Year
// 1, month 2, day 3, hour 4, minute 5 give 1048576 + 131072 + 6144 + 256 + 5 = 1186053.
uint32_t EncodeTimeAndDate(const TDeviceDateTime& t) {
    return (static_cast<uint32_t>(t.Year) << 20) + (static_cast<uint32_t>(t.Month) << 16) +
           (static_cast<uint32_t>(t.Day) << 11) + (static_cast<uint32_t>(t.Hour) << 6) + t.Minute;
}

// Fields come from localtime_r, so the value is the local wall-clock minute; tm_year and tm_mon
// are shifted to the calendar year and a 1-based month, and seconds are dropped.
uint32_t EncodeTimeAndDate(std::chrono::system_clock::time_point time) {
    std::time_t tt = std::chrono::system_clock::to_time_t(time);
    std::tm tm{};
    localtime_r(&tt, &tm);
    return EncodeTimeAndDate(TDeviceDateTime{static_cast<uint16_t>(tm.tm_year + 1900), static_cast<uint16_t>(tm.tm_mon + 1),
                                             static_cast<uint16_t>(tm.tm_mday), static_cast<uint16_t>(tm.tm_hour),
                                             static_cast<uint16_t>(tm.tm_min)});
}

// Field widths follow the masks: month 4 bits, day 5, hour 5, minute 6, and the year takes
// everything above bit 20.
TDeviceDateTime DecodeTimeAndDate(uint32_t v) {
    return TDeviceDateTime{static_cast<uint16_t>(v >> 20), static_cast<uint16_t>((v >> 16) & 0x0F),
                           static_cast<uint16_t>((v >> 11) & 0x1F), static_cast<uint16_t>((v >> 6) & 0x1F),
                           static_cast<uint16_t>(v & 0x3F)};
}

std::string DecodeTimeAndDateStr(uint32_t deviceTime) {
    TDeviceDateTime t = DecodeTimeAndDate(deviceTime);
    return Format("%.4d-%.2d-%.2d %.2d:%.2d", {t.Year, t.Month, t.Day, t.Hour, t.Minute});
}

// Case-insensitive like CompareText, except that two digit runs met at the same place compare by
// value. Leading zeros are skipped, a longer run is larger, and runs of equal length compare digit
// by digit. "file9" sorts before "file10", and "a007" equals "a7".
int NaturalCompare(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            size_t si = i, sj = j;
            while (si < a.size() && a[si] == '0') ++si;
            while (sj < b.size() && b[sj] == '0') ++sj;
            size_t ei = si, ej = sj;
            while (ei < a.size() && IsDigit(a[ei])) ++ei;
            while (ej < b.size() && IsDigit(b[ej])) ++ej;
            if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
            if (int c = a.substr(si, ei - si).compare(b.substr(sj, ej - sj)); c != 0) return c < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        unsigned char ca = static_cast<unsigned char>(Lower(a[i]));
        unsigned char cb = static_cast<unsigned char>(Lower(b[j]));
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

// Splits the mask into folder and name pattern, reads the folder with error codes so a missing or
// unreadable folder ends the listing instead of throwing, then filters entries and sorts them
// stably.
std::vector<std::string> FindAll(const std::string& pathMask, unsigned attr, TSortOrder order) {
    namespace fs = std::filesystem;
    fs::path full(pathMask);
    fs::path folder = full.has_parent_path() ? full.parent_path() : fs::path(".");
    std::string mask = full.filename().string();
    // "*.*" stands for every name on the original platform, also names without a dot.
    if (mask == "*.*") mask = "*";

    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // Dot-names count as hidden; the directory iterator itself never yields "." or "..".
        if (name.front() == '.' && !(attr & faHidden)) continue;
        std::error_code typeError;
        // If the type cannot be read, the entry counts as no folder and is kept.
        bool isDir = it->is_directory(typeError);
        if (isDir && !(attr & faDirectory)) continue;
        // FNM_NOESCAPE makes a backslash an ordinary character, and FNM_CASEFOLD ignores letter
        // case.
        if (::fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD | FNM_NOESCAPE) != 0) continue;
        names.push_back(std::move(name));
    }

    switch (order) {
    case TSortOrder::soUnsorted:
        break;
    case TSortOrder::soAscending:
        std::stable_sort(names.begin(), names.end(), [](auto& x, auto& y) { return CompareText(x, y) < 0; });
        break;
    case TSortOrder::soDescending:
        std::stable_sort(names.begin(), names.end(), [](auto& x, auto& y) { return CompareText(x, y) > 0; });
        break;
    case TSortOrder::soAscendingWindows:
        std::stable_sort(names.begin(), names.end(), [](auto& x, auto& y) { return NaturalCompare(x, y) < 0; });
        break;
    case TSortOrder::soDescendingWindows:
        std::stable_sort(names.begin(), names.end(), [](auto& x, auto& y) { return NaturalCompare(x, y) > 0; });
        break;
    }
    return names;
}

} // namespace tesk
