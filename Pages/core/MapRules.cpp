/*
 * Works out what the map page and its chart show from plain point lists and device flags: which
 * points are drawn, how full the maps are, least-squares quadratic trends of the petrol and gas
 * clouds and their mean gap, panel and warning visibility, the collecting RPM choices, the ZERA
 * table's cells, colours and hints, the recount of loaded petrol points and the beep condition.
 * Trends take DrawnMapPoints output, and CompareMapTrends fits petrol before gas and samples both
 * over their shared pressure span through TrendSampling. No call keeps state.
 */
#include "Pages/core/MapRules.h"

#include "Pages/core/ModelCalculation.h"
#include "Services/Format.h"
#include "Services/Translation.h"

#include <algorithm>
#include <cmath>

namespace tesk {

int ClampMapCount(int count, int size) { return std::clamp(count, 0, size); }

std::vector<TMapXY> DrawnMapPoints(std::span<const TMapXY> points, int count) {
    std::vector<TMapXY> drawn;
    const int n = ClampMapCount(count, static_cast<int>(points.size()));
    for (int i = 0; i < n; ++i) {
        const TMapXY& p = points[static_cast<size_t>(i)];
        // A value the device (or a file) gave as infinite or not a number has no place on the chart.
        if (p.x != 0 && p.y != 0 && std::isfinite(p.x) && std::isfinite(p.y)) drawn.push_back(p);
    }
    return drawn;
}

int MapFillPercent(int count, int size) {
    if (size <= 0) return 0;
    // For example, 40 of 80 gives 50 and 1 of 80 gives 1.25, which rounds to 1; an over-full count
    // is clamped and gives 100.
    return static_cast<int>(RoundHalfEven(ClampMapCount(count, size) / static_cast<double>(size) * 100.0));
}

namespace {

constexpr double kTrendStep = 0.03;
// Far more samples than a chart's width in pixels: a wider range is sampled more coarsely, so a
// far-out pressure can never keep the UI thread sampling.
constexpr int64_t kMaxTrendSamples = 4096;

// The samples from lo to hi: every 0.03 bar, at most kMaxTrendSamples; none when the range is
// empty or not finite.
struct TTrendSampling {
    int64_t last = -1; // samples 0 .. last
    double step = kTrendStep;
};
TTrendSampling TrendSampling(double lo, double hi) {
    TTrendSampling s;
    const double span = hi - lo;
    if (!std::isfinite(span)) return s;
    // A negative range gives none, as Round((hi - lo) / 0.03) below 0 does.
    s.last = RoundHalfEven(span / kTrendStep);
    // For example, 0.2..1.4 bar gives 1.2 / 0.03 = 40, so samples 0..40. A span of 1000 bar would
    // give 33333, so it is cut to 4096 and the step widens to span / 4096, which still ends on hi.
    if (s.last > kMaxTrendSamples) {
        s.last = kMaxTrendSamples;
        s.step = span / static_cast<double>(kMaxTrendSamples);
    }
    return s;
}

} // namespace

std::optional<TMapTrend> MapTrend(std::span<const TMapXY> drawn, int inUse) {
    if (inUse < kMinTrendPoints) return std::nullopt;
    int used = 0;
    // The count and the sums below skip the same non-finite points, so n matches the sums.
    for (const TMapXY& p : drawn) used += std::isfinite(p.x) && std::isfinite(p.y);
    double s1 = 0, s2 = 0, s3 = 0, s4 = 0, t0 = 0, t1 = 0, t2 = 0;
    TMapTrend trend;
    // If no finite point is drawn, least stays 1048575 above greatest 0, the span is negative and
    // the curve stays empty.
    trend.least = 1048575;
    trend.greatest = 0;
    for (const TMapXY& p : drawn) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        const double x = p.x, x2 = x * x;
        s1 += x;
        s2 += x2;
        s3 += x2 * x;
        s4 += x2 * x2;
        t0 += p.y;
        t1 += p.y * x;
        t2 += p.y * x2;
        trend.least = std::min(trend.least, x);
        trend.greatest = std::max(trend.greatest, x);
    }
    const double n = static_cast<double>(used);
    // Cramer's rule on the normal equations of y = c0 + c1 x + c2 x²: d is the determinant of the
    // moment matrix, and each coefficient's determinant has that column replaced by the t sums.
    // With fewer than three distinct pressures d is 0.
    const double d = Det3(n, s1, s2, s1, s2, s3, s2, s3, s4);
    if (d != 0) {
        trend.fit.c0 = Det3(t0, s1, s2, t1, s2, s3, t2, s3, s4) / d;
        trend.fit.c1 = Det3(n, t0, s2, s1, t1, s3, s2, t2, s4) / d;
        trend.fit.c2 = Det3(n, s1, t0, s1, s2, t1, s2, s3, t2) / d;
    }
    const TTrendSampling sampling = TrendSampling(trend.least, trend.greatest);
    for (int64_t k = 0; k <= sampling.last; ++k) {
        const double x = trend.least + sampling.step * static_cast<double>(k);
        trend.curve.push_back({x, trend.fit(x)});
    }
    return trend;
}

TMapTrendComparison CompareMapTrends(std::span<const TMapXY> petrolDrawn, int petrolInUse,
                                     std::span<const TMapXY> gasDrawn, int gasInUse) {
    TMapTrendComparison result;
    result.petrol = MapTrend(petrolDrawn, petrolInUse);
    // Without a petrol trend the gas trend is never computed, and ratio and mean stay unset.
    if (!result.petrol) return result;
    result.gas = MapTrend(gasDrawn, gasInUse);
    if (!result.gas) return result;
    // Only the overlap of the two pressure spans is compared; for example, petrol 0.3..1.2 and gas
    // 0.4..1.5 give 0.4..1.2. Disjoint spans give no samples, a mean of 0 and a ratio of 100.
    const double lo = std::max(result.petrol->least, result.gas->least);
    const double hi = std::min(result.petrol->greatest, result.gas->greatest);
    double sum = 0;
    int count = 0;
    const TTrendSampling sampling = TrendSampling(lo, hi);
    for (int64_t k = 0; k <= sampling.last; ++k) {
        const double x = lo + sampling.step * static_cast<double>(k);
        const double d = result.gas->fit(x) - result.petrol->fit(x);
        sum += d;
        ++count;
        // The deviation curve keeps every fourth sample, which is 0.12 bar apart at the normal
        // step.
        if (k % 4 == 0) result.deviation.push_back({x, d});
    }
    const double mean = count > 0 ? sum / count : 0.0;
    result.mean = mean;
    // The sign of the mean is ignored; for example, a mean of 0.25 gives 75, and a mean of 1.5
    // gives -50.
    result.ratio = (1.0 - std::fabs(mean)) * 100.0;
    return result;
}

std::string FitRatioText(double ratio, double mean) { return Format("Fit ratio = %.1f%%, %.2f", {ratio, mean}); }

bool MapAutoVerifyVisible(bool compatible, bool optionEnabled, int idlePointReady, int systemState, bool malfunction,
                          int panelOutputs) {
    if (!compatible || !optionEnabled || idlePointReady <= 0) return false;
    // 0x1E masks bits 1 to 4 of panelOutputs. State 5 shows the panel even with a malfunction,
    // while state 3 needs no malfunction and one of those bits set.
    return systemState == 5 || (systemState == 3 && !malfunction && (panelOutputs & 0x1E) != 0);
}

bool ReducerTooColdVisible(bool compatible, double tred) { return compatible && tred < kMapMinTred; }

std::span<const int> MinRpmForMapItems() {
    static constexpr int kItems[] = {1000, 1100, 1200, 1300, 1400, 1500, 1750, 2000, 2250,
                                     2500, 2750, 3000, 3500, 4000, 4500, 5000, 5500, 6000};
    return kItems;
}

std::span<const int> MaxRpmForMapItems() {
    static constexpr int kItems[] = {1100, 1200, 1300, 1400, 1500, 1750, 2000, 2250, 2500, 2750, 3000,
                                     3500, 4000, 4500, 5000, 5500, 6000, 6500, 7000, 7500, 8000};
    return kItems;
}

bool MapRpmChoiceAccepted(bool isMinimum, int value, bool releaseAtLeastD, bool offLine) {
    // For example, a minimum of 1400 on-line before release D is refused and 1500 is accepted; a
    // maximum of 1500 is refused and 1750 is accepted.
    return releaseAtLeastD || offLine || value > (isMinimum ? 1499 : 1749);
}

std::string MapRpmRefusalText(bool isMinimum, const std::string& version) {
    return std::string(isMinimum ? "1000 - 1400" : "1000 - 1500") + "\r\n\r\n" +
           _("This option is available from version:") + version;
}

std::optional<int> FollowMaxRpm(int selectedMaxItem, int minimum) {
    const auto items = MaxRpmForMapItems();
    const int count = static_cast<int>(items.size());
    // Bounded first: the item after the largest index would overflow.
    for (int i = std::clamp(selectedMaxItem, -1, count - 1) + 1; i < count; ++i)
        if (items[static_cast<size_t>(i)] > minimum) return items[static_cast<size_t>(i)];
    return std::nullopt;
}

std::optional<int> FollowMinRpm(int selectedMinItem, int maximum) {
    const auto items = MinRpmForMapItems();
    // The index is clamped only from above, so a negative selection finds nothing. For example,
    // index 17 (6000) with a maximum of 5000 returns 4500.
    for (int i = std::min(selectedMinItem, static_cast<int>(items.size()) - 1); i >= 0; --i)
        if (items[static_cast<size_t>(i)] < maximum) return items[static_cast<size_t>(i)];
    return std::nullopt;
}

TZeraCell ZeraPresentCell(int rpm, double avgTb) {
    TZeraCell cell;
    // 2000 r/min still falls in column 1 and 3500 falls in column 3. Rows use the rounded average,
    // so 4.5 rounds to 4 (row 1) and 5 gives row 2.
    cell.column = rpm <= 2000 ? 1 : rpm < 3000 ? 2 : rpm < 4000 ? 3 : rpm < 5000 ? 4 : 5;
    const int64_t tb = RoundHalfEven(avgTb);
    cell.row = tb <= 4 ? 1 : tb <= 7 ? 2 : tb <= 11 ? 3 : tb <= 15 ? 4 : 5;
    return cell;
}

// Column 1 is 2000 and column 5 is 6000; out-of-range columns are clamped first.
int ZeraColumnRpm(int column) { return 1000 + 1000 * std::clamp(column, 1, kZeraSize); }
bool ZeraRowIsLow(int row) { return row <= 2; }
int ZeraFullCount(bool low) { return low ? 4 : 6; }

int ZeraCellPoints(std::span<const TMapXY> rpmMap, int count, bool low) {
    int c = 0;
    for (const TMapXY& p : DrawnMapPoints(rpmMap, ClampMapCount(count, kRpmMapSize))) {
        // The stored single-precision pressure against the double 0.6: a point stored as 0.6
        // (0.60000002) lies above the band's edge.
        const bool inLow = static_cast<double>(static_cast<float>(p.x)) <= 0.6;
        if (inLow == low) ++c;
    }
    return c;
}

namespace {
constexpr TRgb kZeraColours[] = {{255, 255, 255}, {255, 248, 192}, {255, 255, 128}, {255, 255, 0},
                                 {224, 255, 0},   {192, 255, 0},   {0, 255, 0}};
constexpr int kZeraColourCount = static_cast<int>(std::size(kZeraColours));
} // namespace

int ZeraColourIndex(int points, bool low) {
    // Any count past the last colour shows the last: bounding it first keeps the scaling in range.
    const int bounded = std::clamp(points, 0, kZeraColourCount);
    // A low row is full at 4 points instead of 6, so its count is scaled by 6/4 with integer
    // division: 4 low points give 6 (the last colour) and 3 give 4.
    const int index = low ? bounded * 6 / 4 : bounded;
    return std::clamp(index, 0, kZeraColourCount - 1);
}

TRgb ZeraColour(int index) { return kZeraColours[std::clamp(index, 0, kZeraColourCount - 1)]; }

std::string ZeraHint(bool low, int points, bool html) {
    const int full = ZeraFullCount(low);
    const char* sign = low ? (html ? "&lt;=" : "<=") : (html ? "&gt;" : ">");
    return Format("%s (%s %.1f [%s])  -  %s:  %d / %d  (%d%%)",
                  {_(low ? "LOW Pcol" : "HIGH Pcol"), sign, 0.6, _("bar"), _("Petrol map points"), points, full,
                   points * 100 / full});
}

TMapSessionValues MapSessionWithDefaults(TMapSessionValues v) {
    // Only an exact zero takes the default; a negative value is kept.
    if (v.minInterestingRpm == 0) v.minInterestingRpm = 1000;
    if (v.rpmClassStep == 0) v.rpmClassStep = 100;
    if (v.minInterestingPcol == 0) v.minInterestingPcol = 0.2;
    if (v.pcolClassStep == 0) v.pcolClassStep = 0.03;
    return v;
}

TMapLocalValues RecountMapPoint(int rpmClass, int pcolClass, const TMapSessionValues& s) {
    TMapLocalValues local;
    // With the defaults, class 5 gives 1000 + 5 x 100 = 1500 r/min, and pressure class 3 gives 3 x
    // 0.03 + 0.2 = 0.29 bar in single precision.
    local.rpm = static_cast<double>(RoundHalfEven(s.minInterestingRpm + rpmClass * s.rpmClassStep));
    local.pcol = static_cast<float>(pcolClass * s.pcolClassStep + s.minInterestingPcol);
    return local;
}

bool MapRpmBeep(const TMapBeepInputs& in) {
    if (!in.compatible || in.tred < kMapMinTred || !in.rpmInRange) return false;
    // While verifying, the beep needs pcol inside [min, max): the lower edge counts and the upper
    // edge does not.
    return !in.verifying || (in.verifyPcolMin <= in.pcol && in.pcol < in.verifyPcolMax);
}

} // namespace tesk
