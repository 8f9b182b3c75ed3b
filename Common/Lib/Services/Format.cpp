/*
 * Implements a Delphi-style Format by scanning the pattern itself. For each '%' spec it collects
 * the flags, width and precision, takes the next argument in order, and passes the spec to
 * snprintf with an lld or llX length. %f and %n of a finite value go through RoundHalfAwayFromZero
 * and Pad instead. RoundHalfAwayFromZero takes the 18-digit scientific text of the magnitude from
 * std::to_chars and rounds that digit string. The integer helpers saturate through ToInt64, and
 * TruncScaled snaps a long double product to a nearby integer before truncating.
 */
#include "Services/Format.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace tesk {

namespace {

[[noreturn]] void Invalid(std::string_view pattern) {
    throw std::invalid_argument("Format '" + std::string(pattern) + "' invalid or incompatible with argument");
}

// Formats into a 128-byte buffer first. snprintf returns the full length even when it truncates,
// so a longer result is formatted again into a string with room for the terminator, which resize
// then drops; a negative return gives an empty string.
std::string Printf(const std::string& conversion, auto value) {
    char small[128];
    int n = std::snprintf(small, sizeof small, conversion.c_str(), value);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), conversion.c_str(), value);
    big.resize(static_cast<size_t>(n));
    return big;
}

// Fixed-point text with ties rounded away from zero on the value's 18 significant digits, as the
// program's texts have always shown them (35.25 with one decimal reads "35.3", not printf's "35.2").
std::string FixedHalfAwayFromZero(double value, int decimals) {
    const TRoundedDigits digits = RoundHalfAwayFromZero(value, decimals);
    std::string text;
    // With no integer digits the text starts "0." and At reads the leading zeros of the fraction
    // as positions before the first digit; 0.05 to two decimals has IntegerDigits -1, so At(-1)
    // and At(0) give "0.05".
    if (digits.IntegerDigits <= 0) text += '0';
    for (int k = 0; k < digits.IntegerDigits; ++k) text += digits.At(k);
    if (decimals > 0) {
        text += '.';
        for (int k = 0; k < decimals; ++k) text += digits.At(digits.IntegerDigits + k);
    }
    // A value that rounds to zero shows no sign.
    if (value < 0 && text.find_first_not_of("0.") != std::string::npos) text.insert(0, "-");
    return text;
}

// Right-justifies in the width ("-" flag: left, "0" flag: zeros after the sign).
std::string Pad(std::string text, const std::string& width, const std::string& flags) {
    // Pad parses the width here, while Format keeps it in the snprintf conversion.
    const size_t w = width.empty() ? 0 : static_cast<size_t>(std::stoul(width));
    if (text.size() >= w) return text;
    if (flags.find('-') != std::string::npos) return text.append(w - text.size(), ' ');
    if (flags.find('0') != std::string::npos) {
        // Zeros go after a leading minus: "-5" with the "0" flag and width 4 becomes "-005".
        const size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
        return text.insert(at, w - text.size(), '0');
    }
    return text.insert(0, w - text.size(), ' ');
}

} // namespace

std::string Format(std::string_view pattern, std::initializer_list<FormatArg> args) {
    std::string out;
    out.reserve(pattern.size() + 16);
    auto arg = args.begin();
    size_t i = 0;
    while (i < pattern.size()) {
        char c = pattern[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        ++i;
        // A '%' at the very end of the pattern has no conversion letter.
        if (i >= pattern.size()) Invalid(pattern);
        if (pattern[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::string flags;
        while (i < pattern.size() && (pattern[i] == '-' || pattern[i] == '0')) flags += pattern[i++];
        std::string width;
        while (i < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[i]))) width += pattern[i++];
        bool hasPrecision = false;
        std::string precision;
        if (i < pattern.size() && pattern[i] == '.') {
            hasPrecision = true;
            ++i;
            while (i < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[i]))) precision += pattern[i++];
            // A lone '.' means precision zero, as in printf.
            if (precision.empty()) precision = "0";
        }
        if (i >= pattern.size()) Invalid(pattern);
        // Lower-cased so upper- and lower-case letters select the same case below.
        char conv = static_cast<char>(std::tolower(static_cast<unsigned char>(pattern[i])));
        ++i;
        // Too few arguments throws; arguments left over after the pattern ends are ignored.
        if (arg == args.end()) Invalid(pattern);
        const auto& v = arg->value();
        ++arg;
        // The length modifier and letter are appended per case, since every integer is passed as a
        // 64-bit value.
        std::string conversion = "%" + flags + width + (hasPrecision ? "." + precision : std::string());
        switch (conv) {
        case 'd':
        case 'u': {
            long long n;
            if (auto p = std::get_if<int64_t>(&v)) n = *p;
            else if (auto q = std::get_if<uint64_t>(&v)) n = static_cast<long long>(*q);
            else Invalid(pattern);
            // %u of a negative value shows its 32-bit pattern: -1 prints 4294967295.
            if (conv == 'u' && n < 0) n = static_cast<long long>(static_cast<uint32_t>(n));
            out += Printf(conversion + "lld", n);
            break;
        }
        case 'x': {
            unsigned long long n;
            // A negative value in the 32-bit range shows 32 bits (-1 gives FFFFFFFF); a smaller
            // one shows all 64.
            if (auto p = std::get_if<int64_t>(&v))
                n = (*p < 0 && *p >= INT32_MIN) ? static_cast<uint32_t>(*p) : static_cast<unsigned long long>(*p);
            else if (auto q = std::get_if<uint64_t>(&v)) n = *q;
            else Invalid(pattern);
            // Conversion letters are case-blind in these patterns: "%x" gives upper-case digits too.
            out += Printf(conversion + "llX", n);
            break;
        }
        case 'f':
        case 'e':
        case 'g':
        case 'n': {
            double d;
            if (auto p = std::get_if<double>(&v)) d = *p;
            else if (auto q = std::get_if<int64_t>(&v)) d = static_cast<double>(*q);
            else if (auto r = std::get_if<uint64_t>(&v)) d = static_cast<double>(*r);
            else Invalid(pattern);
            // Infinity and NaN skip the digit rounding and fall through to snprintf.
            if ((conv == 'f' || conv == 'n') && std::isfinite(d)) {
                const int decimals = hasPrecision ? std::stoi(precision) : 2;
                out += Pad(FixedHalfAwayFromZero(d, decimals), width, flags);
                break;
            }
            // %e without a precision also gets two decimals; %g keeps printf's default of six
            // significant digits.
            if (!hasPrecision && conv != 'g') conversion += ".2";
            out += Printf(conversion + (conv == 'n' ? 'f' : conv), d);
            break;
        }
        case 's': {
            auto p = std::get_if<std::string>(&v);
            if (!p) Invalid(pattern);
            std::string s = *p;
            if (hasPrecision) {
                size_t limit = static_cast<size_t>(std::stoul(precision));
                if (s.size() > limit) s.resize(limit);
            }
            size_t w = width.empty() ? 0 : static_cast<size_t>(std::stoul(width));
            // Text is padded with spaces only: the "0" flag has no effect on %s.
            if (s.size() < w) {
                if (flags.find('-') != std::string::npos) s.append(w - s.size(), ' ');
                else s.insert(0, w - s.size(), ' ');
            }
            out += s;
            break;
        }
        default:
            Invalid(pattern);
        }
    }
    return out;
}

namespace {

// A double outside the 64-bit range (or NaN) has no integer: saturate instead of undefined behaviour.
int64_t ToInt64(double whole) {
    if (std::isnan(whole)) return 0;
    if (whole >= 9223372036854775807.0) return INT64_MAX;
    if (whole <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(whole);
}

} // namespace

TRoundedDigits RoundHalfAwayFromZero(double value, int decimals, int significant) {
    TRoundedDigits r;
    if (!std::isfinite(value)) return r;
    // "d.ddddddddddddddddde+xx": the 18 significant digits and the exponent, exactly as printf
    // would write them, without the locale.
    char text[32];
    // Precision 17 in scientific form gives one digit before the point and 17 after, 18 in all;
    // the 32-byte buffer holds that plus a three-digit exponent.
    const char* end = std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific, 17).ptr;
    const char* e = std::find<const char*>(text, end, 'e');
    for (const char* p = text; p != e; ++p)
        if (*p != '.') r.Digits[r.Count++] = *p;
    int exponent = 0;
    std::from_chars(e + 2, end, exponent);
    // e[1] is the exponent's sign, and the digits parsed from e + 2 are its magnitude.
    if (e[1] == '-') exponent = -exponent;
    if (value != 0) r.IntegerDigits = exponent + 1;

    // Keeps the digits up to the requested decimal place, at most `significant` of them. For 35.25
    // with one decimal: IntegerDigits 2, keep 3, and the dropped Digits[3] is '5', so the kept
    // "352" becomes "353".
    const int keep = std::min(significant, r.IntegerDigits + decimals);
    if (keep < 0) {
        // The value lies below the half unit of the last place (0.009 to one decimal gives keep
        // -1), so no digit survives and the text is all zeros.
        r.Count = 0;
    } else if (keep < r.Count) {
        const bool roundUp = r.Digits[keep] >= '5';
        r.Count = keep;
        if (roundUp) {
            int k = keep - 1;
            while (k >= 0 && r.Digits[k] == '9') r.Digits[k--] = '0';
            if (k >= 0) {
                ++r.Digits[k];
            } else {
                // The carry ran off the front, so a '1' is inserted: "00" becomes "100" with
                // IntegerDigits 2, read as "10.0".
                std::memmove(r.Digits + 1, r.Digits, static_cast<size_t>(r.Count));
                r.Digits[0] = '1';
                ++r.Count;
                ++r.IntegerDigits;
            }
        }
    }
    return r;
}

int64_t RoundHalfEven(double value) {
    // nearbyint rounds in the current floating-point mode, which is round-to-nearest-even unless
    // changed.
    return ToInt64(std::nearbyint(value));
}

int64_t Trunc(double value) {
    return ToInt64(std::trunc(value));
}

long double TruncScaled(long double product) {
    // A decoded double is within half a unit in its last place (2^-53) of raw / scale; the
    // margin is generous, yet far below any step a user can type.
    constexpr long double kNoise = 1.0e-14L;
    const long double nearest = std::nearbyint(product);
    // The allowed gap grows with the integer: for 204.99999999999997 the nearest is 205, and the
    // gap of about 3e-14 is within 205 x 1e-14, so 205 is returned. A typed 204.9 is 0.1 off and
    // truncates to 204. NaN fails the comparison and truncates to NaN.
    if (std::fabs(product - nearest) <= std::fabs(nearest) * kNoise) return nearest;
    return std::trunc(product);
}

} // namespace tesk
