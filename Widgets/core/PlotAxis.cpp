/*
 * Axis geometry computed without a display. ResolveAxisRange turns an axis setting and the data's
 * extent into a range of nonzero width. AxisTicks lists the tick values in a range, using NiceStep
 * when no increment is set. TScaleMap maps values to pixels and back between such a range and the
 * plot area that PlotAreaFor computes. Each function works from its arguments alone.
 */
#include "Widgets/core/PlotAxis.h"

#include <algorithm>
#include <cmath>

namespace tesk {

TAxisRange ResolveAxisRange(const TAxisSpec& spec, double dataMin, double dataMax) {
    TAxisRange range{spec.min, spec.max};
    if (spec.automatic && std::isfinite(dataMin) && std::isfinite(dataMax) && dataMin <= dataMax) {
        // With keepMinimum only the maximum follows the data, and it may shrink or grow: spec
        // 0..10 with data 2..5 gives 0..5; data wholly at or below min keeps 0..10.
        if (!spec.keepMinimum) range = {dataMin, dataMax};
        else if (dataMax > spec.min) range.max = dataMax;
    }
    if (!std::isfinite(range.min) || !std::isfinite(range.max)) return {0, 1};
    // A width of zero is widened by 5% of the value each way (5..5 becomes 4.75..5.25), or by 0.5
    // around zero (-0.5..0.5).
    if (range.min == range.max) {
        const double half = range.min == 0 ? 0.5 : std::abs(range.min) * 0.05;
        range = {range.min - half, range.max + half};
    }
    return range;
}

double NiceStep(double span, int maxTicks) {
    span = std::abs(span);
    if (!std::isfinite(span) || span == 0) return 1;
    const double raw = span / std::max(1, maxTicks);
    // Example: span 7 over 5 ticks gives raw 1.4 and magnitude 1; factor 1 is too small, so the
    // step is 2. The 1e-9 slack lets a raw value that should equal a factor take it despite
    // rounding.
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * magnitude >= raw * (1 - 1e-9)) return factor * magnitude;
    return 10 * magnitude;
}

std::vector<double> AxisTicks(TAxisRange range, double increment, int maxTicks) {
    std::vector<double> ticks;
    const double lo = std::min(range.min, range.max), hi = std::max(range.min, range.max);
    if (!std::isfinite(lo) || !std::isfinite(hi)) return ticks;
    const double step = increment > 0 && std::isfinite(increment) ? increment : NiceStep(hi - lo, maxTicks);
    const double tolerance = step * 1e-9;
    // first is the index of the lowest tick at or above lo: range 0.3..4.9 with step 1 gives first
    // 1 and ticks 1, 2, 3, 4.
    const double first = std::ceil((lo - tolerance) / step);
    for (int i = 0; i < 1000; ++i) {
        // Each tick is computed from its index rather than added to the last one, so rounding does
        // not build up along the axis.
        double value = (first + i) * step;
        if (value > hi + tolerance) break;
        if (std::abs(value) < tolerance) value = 0; // no "-0"
        ticks.push_back(value);
    }
    return ticks;
}

TScaleMap::TScaleMap(double v1, double v2, double p1, double p2) : FV1(v1), FV2(v2), FP1(p1), FP2(p2) {}

double TScaleMap::ToPixel(double value) const {
    if (FV1 == FV2) return (FP1 + FP2) / 2;
    // A vertical axis from 0..10 onto pixels 300..0 maps 2.5 to 300 + 2.5 * -300 / 10 = 225.
    return FP1 + (value - FV1) * (FP2 - FP1) / (FV2 - FV1);
}

double TScaleMap::ToPixelClamped(double value) const {
    const double lo = std::min(FP1, FP2), hi = std::max(FP1, FP2);
    // The margin is four area widths, at least 4 pixels: an area of 0..300 clamps to -1200..1500.
    const double room = std::max(hi - lo, 1.0) * 4;
    const double pixel = ToPixel(value);
    if (std::isnan(pixel)) return lo;
    return std::clamp(pixel, lo - room, hi + room);
}

double TScaleMap::ToValue(double pixel) const {
    if (FP1 == FP2) return (FV1 + FV2) / 2;
    return FV1 + (pixel - FP1) * (FV2 - FV1) / (FP2 - FP1);
}

TPlotArea PlotAreaFor(int width, int height, TPlotMargins outer, int leftLabels, int rightLabels, int bottomLabels) {
    TPlotArea area;
    area.left = outer.left + leftLabels;
    area.top = outer.top;
    // Width and height stop at 0 when margins and labels take more than the widget has.
    area.width = std::max(0, width - area.left - outer.right - rightLabels);
    area.height = std::max(0, height - area.top - outer.bottom - bottomLabels);
    return area;
}

} // namespace tesk
