#pragma once
// Rules of the linear corrections control: the five one-row correction curves' texts and colours,
// their headers by release and off-line, the value clamps and the presets.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Widgets/core/Colors.h"

namespace tesk {

enum class TCorrectionCurve { Tgas, Tred, Pcol, Rpm, Psys };
inline constexpr TCorrectionCurve kCorrectionCurves[] = {TCorrectionCurve::Tgas, TCorrectionCurve::Tred,
                                                         TCorrectionCurve::Pcol, TCorrectionCurve::Rpm,
                                                         TCorrectionCurve::Psys};
inline constexpr int kCorrectionPoints = 20;

struct TCorrectionCurveInfo {
    const char* key;         // "Tgas": the middle of the control names
    const char* rowPanel;    // "PnlTgasCorr"
    const char* grid;        // "StGTgasCorrections"
    const char* gridPanel;   // "PnlTgasCorrections"
    const char* checkBox;    // "ChBTgasCorrect"
    const char* label;       // "Tgas" or "MAP [bar]"
    const char* axisUnit;    // "[C.deg]"; empty when the label carries it
    const char* disabledCaption;
    const char* checkCaption;
    const char* hint;
    std::vector<const char*> buttons; // preset buttons, in order
    int limit;                        // values clamp to [-limit, limit]
    int decimals;                     // of the header texts
    TColor rowColor, headerFrom, headerTo;
    bool hasSpacer;   // the spacer hides with the grid
    bool buttonsHide; // the preset buttons hide with the grid
};
const TCorrectionCurveInfo& CurveInfo(TCorrectionCurve curve);

// Column counts from a settings value are held to the 20 points there are.
int ClampCorrectionCount(int count);

struct TCorrectionHeader {
    int columns = 0;
    // One text per column; empty when the row has too few columns to label.
    std::vector<std::string> texts;
};

std::string FormatCorrectionRange(TCorrectionCurve curve, double range);
std::string FormatCorrectionValue(double value);

// ranges: the points' breakpoints (20; a shorter span counts the missing ones as 0).
TCorrectionHeader TgasTredHeader(TCorrectionCurve curve, bool releaseAtLeastK, std::span<const double> ranges);
TCorrectionHeader PsysHeader(std::span<const double> ranges);
TCorrectionHeader PcolHeader(int count, bool turbo, bool releaseBeforeK, bool compatible, std::span<const double> ranges,
                             double min, double max);
TCorrectionHeader RpmHeader(int count, bool compatible, std::span<const double> ranges, int min, int max);

// A typed value: a finite number (the whole text, blanks around it allowed), clamped to the
// curve's limit; nothing for "", "-", "inf", "nan" or "12x".
std::optional<double> ParseCorrectionText(TCorrectionCurve curve, const std::string& text);

enum class TCorrectionPreset { Low, Medium, High };
// The standard breakpoints of points 0 to 18 (Tgas and Tred only; others give nothing).
std::optional<std::array<double, 19>> StandardCorrectionAxis(TCorrectionCurve curve);
std::optional<std::array<int, kCorrectionPoints>> CorrectionPreset(TCorrectionCurve curve, TCorrectionPreset preset);

} // namespace tesk
