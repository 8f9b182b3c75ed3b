/*
 * Holds a static table of each curve's control names, captions, colours, limit and decimals,
 * indexed by TCorrectionCurve, and builds the header texts from breakpoints, counts and release
 * flags. FormatCorrectionRange reads the table's decimals and ParseCorrectionText reads its limit,
 * so the table order must match the enum. StandardCorrectionAxis and CorrectionPreset return fixed
 * tables for Tgas and Tred only, and nothing for the other curves.
 */
#include "Widgets/core/LinearCorrections.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "Services/Format.h"

namespace tesk {
namespace {
// Splits a packed red, green, blue value into its three channel bytes for RgbColor.
constexpr TColor Hex(uint32_t rgb) { return RgbColor(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF); }

// An index outside the span reads as 0, so a short or empty ranges span still yields a full
// header.
double RangeAt(std::span<const double> ranges, int i) { return i >= 0 && i < int(ranges.size()) ? ranges[i] : 0; }
} // namespace

const TCorrectionCurveInfo& CurveInfo(TCorrectionCurve curve) {
    static const TCorrectionCurveInfo infos[] = {
        {"Tgas", "PnlTgasCorr", "StGTgasCorrections", "PnlTgasCorrections", "ChBTgasCorrect", "Tgas", "[C.deg]",
         "Tgas corrections disabled", "Enable Tgas corrections", "Tgas corrections [-50% ; +50%]",
         {"Low", "Medium", "High"}, 99, 0, Hex(0xA6CAF0), Hex(0xE3EEFB), Hex(0xC1DAF4), true, true},
        {"Tred", "PnlTredCorr", "StGTredCorrections", "PnlTredCorrections", "ChBTredCorrect", "Tred", "[C.deg]",
         "Tred corrections disabled", "Enable Tred corrections", "Tred corrections [-50% ; +50%]",
         {"Low", "Medium", "High"}, 99, 0, Hex(0xA6CAF0), Hex(0xE3EEFB), Hex(0xC1DAF4), true, true},
        {"Pcol", "PnlPcolCorr", "StGPcolCorrections", "PnlPcolCorrections", "ChBPcolCorrect", "MAP [bar]", "",
         "MAP corrections disabled", "Enable MAP corrections", "MAP corrections [-50% ; +50%]", {}, 99, 1,
         Hex(0x349A66), Hex(0x7ED6AA), Hex(0x3CB478), false, false},
        {"Rpm", "PnlRpmCorr", "StGRpmCorrections", "PnlRpmCorrections", "ChBRpmCorrect", "RPM [r/min]", "",
         "RPM corrections disabled", "Enable RPM corrections", "RPM corrections [-50% ; +50%]", {}, 99, 0,
         Hex(0x9ACC00), Hex(0xE0FF80), Hex(0xB6F200), true, false},
        {"Psys", "PnlPsysCorr", "StGPsysCorrections", "PnlPsysCorrections", "ChBPsysCorrect", "Psys", "[bar]",
         "Psys corrections disabled", "Enable Psys corrections", "Psys corrections [-50% ; +50%]",
         {"Standard", "Calculate"}, 127, 1, Hex(0xC0DCC0), Hex(0xC0DCC0), Hex(0x78B478), true, false},
    };
    // The enum value is the index, so the entries must stay in the order Tgas, Tred, Pcol, Rpm,
    // Psys.
    return infos[static_cast<int>(curve)];
}

// A settings value of 25 gives 20, and -3 gives 0.
int ClampCorrectionCount(int count) { return std::clamp(count, 0, kCorrectionPoints); }

std::string FormatCorrectionRange(TCorrectionCurve curve, double range) {
    if (!std::isfinite(range)) return "";
    // Curves with 0 decimals show a whole number from RoundHalfEven, and the others one decimal
    // through Format. A non-finite range shows as empty.
    if (CurveInfo(curve).decimals == 0) return std::to_string(RoundHalfEven(range));
    return Format("%.1f", {range});
}

std::string FormatCorrectionValue(double value) {
    return std::isfinite(value) ? std::to_string(RoundHalfEven(value)) : "";
}

TCorrectionHeader TgasTredHeader(TCorrectionCurve curve, bool releaseAtLeastK, std::span<const double> ranges) {
    TCorrectionHeader header;
    // Before "K" there are 20 columns: 19 breakpoint texts plus ">". From "K" on, 19 columns carry
    // 19 texts.
    header.columns = releaseAtLeastK ? 19 : 20;
    for (int i = 0; i < 19; ++i) header.texts.push_back(FormatCorrectionRange(curve, RangeAt(ranges, i)));
    // Before "K" the last value column is the correction above the last breakpoint.
    if (!releaseAtLeastK) header.texts.push_back(">");
    return header;
}

TCorrectionHeader PsysHeader(std::span<const double> ranges) {
    TCorrectionHeader header;
    header.columns = 19;
    for (int i = 0; i < 19; ++i) header.texts.push_back(FormatCorrectionRange(TCorrectionCurve::Psys, RangeAt(ranges, i)));
    return header;
}

TCorrectionHeader PcolHeader(int count, bool turbo, bool releaseBeforeK, bool compatible, std::span<const double> ranges,
                             double min, double max) {
    TCorrectionHeader header;
    header.columns = ClampCorrectionCount(count);
    // Two or fewer columns get no texts. This also keeps n at 2 or more, so n - 1 in the even
    // spread below is never 0.
    if (header.columns <= 2) return header;
    const bool marker = turbo && releaseBeforeK;
    // With the marker, the last column shows ">" instead of a value.
    const int n = marker ? header.columns - 1 : header.columns;
    // Breakpoints are used when compatible, or when the first breakpoint truncates to something
    // other than 0. Otherwise labels spread evenly: min 0.2, max 2.0 and n 10 give a step of 0.2,
    // so labels 0.2 to 2.0.
    const bool fromPoints = compatible || Trunc(RangeAt(ranges, 0)) != 0;
    for (int i = 0; i < n; ++i) {
        const double value = fromPoints ? RangeAt(ranges, i) : min + i * (max - min) / (n - 1);
        header.texts.push_back(fromPoints ? FormatCorrectionRange(TCorrectionCurve::Pcol, value) : Format("%.1f", {value}));
    }
    if (marker) header.texts.push_back(">");
    return header;
}

TCorrectionHeader RpmHeader(int count, bool compatible, std::span<const double> ranges, int min, int max) {
    TCorrectionHeader header;
    header.columns = ClampCorrectionCount(count);
    // Unlike Pcol, the first breakpoint is compared as it is, without truncation.
    const bool spread = !compatible && RangeAt(ranges, 0) == 0;
    // The step is integer-divided. Min 800, max 7000 and 20 columns give 6200 / 19 = 326, so the
    // last label is 800 + 19 * 326 = 6994, not 7000. Below 2 columns the step is 1, which avoids
    // dividing by zero.
    const int step = header.columns < 2 ? 1 : (max - min) / (header.columns - 1);
    for (int i = 0; i < header.columns; ++i)
        header.texts.push_back(spread ? std::to_string(min + i * step)
                                      : FormatCorrectionRange(TCorrectionCurve::Rpm, RangeAt(ranges, i)));
    return header;
}

std::optional<double> ParseCorrectionText(TCorrectionCurve curve, const std::string& text) {
    // Only blanks and tabs are trimmed. Text that is empty or all blanks gives nothing.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::nullopt;
    const auto last = text.find_last_not_of(" \t");
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    // from_chars does not take a leading '+', so one is stepped over. A lone "+" or "-" then fails
    // to parse.
    if (*begin == '+') ++begin;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
    // "inf" and "nan" would pass a plain strtod; a correction must be a finite number.
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    const int limit = CurveInfo(curve).limit;
    // With Psys's limit of 127, "200" gives 127. With Tgas's limit of 99, "-150" gives -99.
    return std::clamp(value, double(-limit), double(limit));
}

std::optional<std::array<double, 19>> StandardCorrectionAxis(TCorrectionCurve curve) {
    // Nineteen fixed breakpoints, for points 0 to 18.
    if (curve == TCorrectionCurve::Tgas)
        return std::array<double, 19>{-30, -20, -10, -5, 0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 70, 80};
    if (curve == TCorrectionCurve::Tred)
        return std::array<double, 19>{0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 90};
    return std::nullopt;
}

std::optional<std::array<int, kCorrectionPoints>> CorrectionPreset(TCorrectionCurve curve, TCorrectionPreset preset) {
    using P = std::array<int, kCorrectionPoints>;
    static const P tgas[] = {
        {-8, -7, -6, -6, -5, -5, -4, -4, -3, -3, -2, -1, 0, 1, 1, 2, 2, 3, 4, 5},
        {-16, -15, -14, -12, -10, -9, -8, -5, -4, -2, -1, 0, 1, 1, 1, 2, 2, 3, 4, 5},
        {-15, -16, -14, -12, -10, -9, -8, -5, -4, -2, -1, 0, 0, 2, 3, 4, 6, 10, 14, 15},
    };
    static const P tred[] = {
        {-6, -6, -5, -5, -4, -4, -3, -3, -2, -1, 0, 1, 1, 2, 2, 2, 3, 3, 4, 5},
        {-14, -12, -10, -9, -8, -5, -4, -2, -1, 0, 1, 1, 1, 2, 2, 2, 3, 3, 4, 5},
        {-14, -12, -10, -9, -8, -5, -4, -2, -1, 0, 0, 2, 3, 4, 6, 8, 10, 12, 14, 15},
    };
    // The preset's enum value picks the row directly, so the rows follow Low, Medium, High.
    if (curve == TCorrectionCurve::Tgas) return tgas[static_cast<int>(preset)];
    if (curve == TCorrectionCurve::Tred) return tred[static_cast<int>(preset)];
    return std::nullopt;
}

} // namespace tesk
