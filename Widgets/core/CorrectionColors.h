#pragma once
// The two colour scales of correction values in grids, and the gradients under them.
#include "Widgets/core/Colors.h"

namespace tesk {

// Yellow at 0 towards red near 127, yellow at -1 towards green near -128; wraps beyond.
TColor StringGridCorrectionColor(int correction);

inline constexpr TColor kCorrectionNeutral = RgbColor(232, 232, 232);
inline constexpr TColor kCorrectionPlusFrom = RgbColor(223, 202, 202);
inline constexpr TColor kCorrectionPlusTo = RgbColor(255, 96, 96);
inline constexpr TColor kCorrectionMinusFrom = RgbColor(202, 233, 202);
inline constexpr TColor kCorrectionMinusTo = RgbColor(96, 255, 96);
// Grey at 0, reddening towards max, greening towards min.
TColor StringGridCorrectionColorQuarn(double correction, double min, double max);

// The colour at value's place between 0 and max (value >= 0) or 0 and min (value < 0). A bound
// of 0, or one on the other side of 0, puts every value beyond it: the target colour. A value
// that is not a number gives the start colour.
TColor GradientColor(TColor from, TColor to, double min, double max, double value);
// Throws std::invalid_argument outside 0..100.
TColor GradientColorPercent(TColor from, TColor to, double percent);
// target x percent + start x (100 - percent), over 100, rounded half to even.
uint8_t GradientColorByte(uint8_t target, uint8_t start, double percent);

// A plain grid cell's fill: blue when active, else green when selected (both with white text),
// else white with the grid's own text colour.
struct TGridCellColors {
    TColor fill = RgbColor(255, 255, 255);
    bool whiteText = false;
};
TGridCellColors GridCellColors(bool active, bool selected);

} // namespace tesk
