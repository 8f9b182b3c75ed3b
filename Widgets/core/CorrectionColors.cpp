/*
 * Maps correction values to cell colours: an integer scale that wraps every 128 steps, and linear
 * gradients by a value's share of its bound. `GradientColor` turns the value into a percentage,
 * and `GradientColorPercent` blends each byte through `GradientColorByte`.
 */
#include "Widgets/core/CorrectionColors.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Services/Format.h"
#include "Services/Translation.h"

namespace tesk {

TColor StringGridCorrectionColor(int correction) {
    const int64_t c = correction;
    if (c >= 0) {
        // 10 gives a = 20, which is (255,235,0). 128 gives 256 % 256 = 0, which is yellow again.
        const auto a = static_cast<uint8_t>((2 * c) % 256);
        return RgbColor(255, static_cast<uint8_t>(255 - a), 0);
    }
    // -1 gives a = 0, which is yellow, and -10 gives 18, which is (237,255,0).
    const auto a = static_cast<uint8_t>((2 * -c - 2) % 256);
    return RgbColor(static_cast<uint8_t>(255 - a), 255, 0);
}

TColor StringGridCorrectionColorQuarn(double correction, double min, double max) {
    // An exact zero takes the neutral grey whatever the bounds are.
    if (correction == 0) return kCorrectionNeutral;
    if (correction > 0) return GradientColor(kCorrectionPlusFrom, kCorrectionPlusTo, min, max, correction);
    return GradientColor(kCorrectionMinusFrom, kCorrectionMinusTo, min, max, correction);
}

namespace {
// |clamped x 100 / bound|, where a bound of 0 (no room at all) counts as reached.
double PercentOf(double clamped, double bound) {
    if (bound == 0) return 100;
    return std::fabs(clamped * 100 / bound);
}
} // namespace

TColor GradientColor(TColor from, TColor to, double min, double max, double value) {
    if (std::isnan(value)) return from;
    // The value is clamped to the bound on its own side: with max 50, a value of 20 gives 40%.
    double percent = value >= 0 ? PercentOf(std::min(value, max), max) : PercentOf(std::max(value, min), min);
    // An infinite or NaN bound, or a bound on the far side of 0, cannot place the value.
    if (!std::isfinite(percent)) percent = 0;
    return GradientColorPercent(from, to, std::min(percent, 100.0));
}

TColor GradientColorPercent(TColor from, TColor to, double percent) {
    // Written as a negation, the check also rejects NaN.
    if (!(percent >= 0 && percent <= 100))
        throw std::invalid_argument(_("Percent value to calculate gradient must be in range 0 - 100"));
    return RgbColor(GradientColorByte(RedOf(to), RedOf(from), percent),
                    GradientColorByte(GreenOf(to), GreenOf(from), percent),
                    GradientColorByte(BlueOf(to), BlueOf(from), percent));
}

uint8_t GradientColorByte(uint8_t target, uint8_t start, double percent) {
    // Target 255, start 223 at 40% gives (10200 + 13380) / 100 = 235.8, which rounds to 236.
    const int64_t v = RoundHalfEven((target * percent + (100 - percent) * start) / 100);
    return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
}

TGridCellColors GridCellColors(bool active, bool selected) {
    if (active) return {RgbColor(0, 0, 255), true};
    if (selected) return {RgbColor(0, 128, 0), true};
    return {};
}

} // namespace tesk
