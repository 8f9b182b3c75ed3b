#pragma once
// The plot's axis arithmetic: ranges, tick marks and the linear value <-> pixel map. Pure
// functions, so the plot's geometry is tested without a display.
#include <vector>

namespace tesk {

struct TAxisRange {
    double min = 0;
    double max = 1;
};

struct TAxisSpec {
    bool automatic = false; // range from the data instead of min..max
    double min = 0;
    double max = 1;
    double increment = 0; // tick step; 0 chooses a "nice" step
    bool keepMinimum = false; // automatic: min stays the minimum, only the maximum follows the data
};

// The range an axis shows. Automatic axes take the data's extent (an empty extent keeps min..max;
// one that keeps its minimum and has no data above it keeps min..max too).
// A range of no width is widened around its value, so nothing ever divides by it; non-finite
// bounds fall back to 0..1.
TAxisRange ResolveAxisRange(const TAxisSpec& spec, double dataMin, double dataMax);

// A step of 1, 2 or 5 x 10^n that gives at most maxTicks intervals over span.
double NiceStep(double span, int maxTicks);

// Tick values inside the range (either order), ascending; increment <= 0 chooses a nice step. At
// most 1000 ticks, so a tiny increment cannot flood the painter.
std::vector<double> AxisTicks(TAxisRange range, double increment, int maxTicks);

// Linear map from the value range v1..v2 onto the pixel range p1..p2 (either may be reversed: a
// vertical axis maps its minimum to the bottom pixel).
class TScaleMap {
public:
    TScaleMap() = default;
    TScaleMap(double v1, double v2, double p1, double p2);
    // A range of no width maps every value to the middle pixel.
    double ToPixel(double value) const;
    // Pixels far outside the area are held near it, so a wild value cannot overflow a painter's
    // integer coordinates; the direction of a line leaving the area is kept.
    double ToPixelClamped(double value) const;
    double ToValue(double pixel) const;
    double V1() const { return FV1; }
    double V2() const { return FV2; }
    double P1() const { return FP1; }
    double P2() const { return FP2; }

private:
    double FV1 = 0, FV2 = 1, FP1 = 0, FP2 = 1;
};

// Where the plot area lies inside a widget of width x height, after the outer margins and the
// room the axis labels take.
struct TPlotMargins {
    int left = 0, right = 0, top = 0, bottom = 0;
};
struct TPlotArea {
    int left = 0, top = 0, width = 0, height = 0;
};
TPlotArea PlotAreaFor(int width, int height, TPlotMargins outer, int leftLabels, int rightLabels, int bottomLabels);

} // namespace tesk
