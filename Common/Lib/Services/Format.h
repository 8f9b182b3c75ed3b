#pragma once
// Text formatting and rounding shared by every unit: message texts are written as
// Delphi-style Format patterns, and numbers round half to even.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace tesk {

// One argument of Format: integers, floating point or text.
class FormatArg {
public:
    FormatArg(int v) : value_(static_cast<int64_t>(v)) {}
    FormatArg(long v) : value_(static_cast<int64_t>(v)) {}
    FormatArg(long long v) : value_(static_cast<int64_t>(v)) {}
    FormatArg(unsigned v) : value_(static_cast<uint64_t>(v)) {}
    FormatArg(unsigned long v) : value_(static_cast<uint64_t>(v)) {}
    FormatArg(unsigned long long v) : value_(static_cast<uint64_t>(v)) {}
    FormatArg(unsigned char v) : value_(static_cast<uint64_t>(v)) {}
    FormatArg(unsigned short v) : value_(static_cast<uint64_t>(v)) {}
    FormatArg(short v) : value_(static_cast<int64_t>(v)) {}
    FormatArg(signed char v) : value_(static_cast<int64_t>(v)) {}
    FormatArg(char v) : value_(std::string(1, v)) {}
    FormatArg(bool v) : value_(static_cast<int64_t>(v)) {}
    FormatArg(double v) : value_(v) {}
    FormatArg(float v) : value_(static_cast<double>(v)) {}
    FormatArg(const char* v) : value_(std::string(v ? v : "")) {}
    FormatArg(std::string v) : value_(std::move(v)) {}
    FormatArg(std::string_view v) : value_(std::string(v)) {}

    const std::variant<int64_t, uint64_t, double, std::string>& value() const { return value_; }

private:
    std::variant<int64_t, uint64_t, double, std::string> value_;
};

// Formats like Delphi's Format: %d %u %x %X %s %f %e %g %%, with "-" and "0" flags, width and
// precision ("%.2d" = at least two digits, "%.4X" = four hex digits, upper case also for "%x",
// "%f" = two decimals,
// "%.3s" = at most three characters). A pattern that does not match its arguments throws
// std::invalid_argument naming the pattern. Never uses or changes the process locale.
std::string Format(std::string_view pattern, std::initializer_list<FormatArg> args = {});

// The decimal digits of a value's magnitude for a fixed-point text (none for NaN or infinity).
// From the value's 18 significant digits it keeps those up to `decimals` places after the point,
// at most `significant` of them, and rounds the last one kept half away from zero on the first
// one dropped (0.125 to two places: "13" with the point before them).
struct TRoundedDigits {
    char Digits[20]{};     // the digits kept; a carry out of the first one adds a leading '1'
    int Count = 0;
    int IntegerDigits = 1; // digits before the point; 0 or less: -IntegerDigits zeros come between
                           // the point and the digits
    // The digit at a position counted from the first kept digit; '0' outside them.
    char At(int k) const { return k >= 0 && k < Count ? Digits[k] : '0'; }
};
TRoundedDigits RoundHalfAwayFromZero(double value, int decimals, int significant = 18);

// Banker's rounding ("Round"): halves go to the even neighbour. 2.5 -> 2, 3.5 -> 4, -2.5 -> -2.
int64_t RoundHalfEven(double value);
// Truncation towards zero ("Trunc").
int64_t Trunc(double value);
// Both saturate at the 64-bit limits and give 0 for NaN.

// Trunc for the encoders of raw images (value x scale). A value decoded as raw / scale comes
// back as a product a few units in the last place off raw (205 / 187 x 187 = 204.999...), so a
// product that close to an integer counts as that integer and the raw image survives the round
// trip. Any other product, such as one from a typed value, truncates towards zero. NaN stays NaN.
long double TruncScaled(long double product);

} // namespace tesk
