/*
 * Implements the chart rules declared in ModelChartRules.h on point vectors kept in Tb order. The
 * lookups and curves read points and return values to draw. The edits change the working-copy
 * vector in place and return a TModelEditResult: whether anything changed, whether to beep, which
 * point to select, and whether a Move or Tilt was asked for. TModelWorkingCopy guards its points
 * with one mutex, and TModelWriteState takes its atomic requests once at the start of each write.
 */
#include "Pages/core/ModelChartRules.h"

#include "Services/Format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace tesk {

namespace {

// Applies to both Tb and Tg, and the test is strict, so a point exactly 0.45 ms away does not
// match.
constexpr double kExactTolerance = 0.45;
// The least Tb gap an inner point keeps from each neighbour under key moves and drags.
constexpr double kNeighbourGap = 0.5;

int Count(std::span<const TModelXY> p) { return static_cast<int>(p.size()); }

// Assumes points sorted by Tb; upper_bound puts the new point after any with equal Tb, so those
// keep their indices.
void InsertInOrder(std::vector<TModelXY>& points, const TModelXY& p) {
    auto at = std::upper_bound(points.begin(), points.end(), p.X, [](double x, const TModelXY& q) { return x < q.X; });
    points.insert(at, p);
}

// A trend curve needs 15 map points in use and a Tb span of 5 ms.
constexpr int kTrendMinPoints = 15;
constexpr double kTrendMinSpan = 5;

// Expanded along the first row.
double Det4(const double m[4][4]) {
    double det = 0;
    for (int j = 0; j < 4; ++j) {
        // c lists the three columns other than j, in order: j = 1 gives 0, 2, 3, so the minor is
        // rows 1..3 on those columns.
        int c[3], k = 0;
        for (int col = 0; col < 4; ++col)
            if (col != j) c[k++] = col;
        const double minor = Det3(m[1][c[0]], m[1][c[1]], m[1][c[2]], m[2][c[0]], m[2][c[1]], m[2][c[2]], m[3][c[0]],
                                  m[3][c[1]], m[3][c[2]]);
        det += (j % 2 == 0 ? 1 : -1) * m[0][j] * minor;
    }
    return det;
}

} // namespace

// The inclusive bounds reject the 65535 absent marker, and NaN fails every comparison.
bool ModelPointValid(const TModelXY& p) {
    return p.X >= 0 && p.X <= kModelTimeMax && p.Y >= 0 && p.Y <= kModelTimeMax;
}

// Stops at the first index where neither source is valid. Variables valid at 0..3, only the
// working copy valid at 4, and neither at 5 give 4; all 15 present give 14.
int FindLastPointForModelChart(std::span<const TModelXY> variables, std::span<const TModelXY> workingCopy) {
    for (int i = 0; i < kModelPointCount; ++i) {
        const bool byVariable = i < Count(variables) && ModelPointValid(variables[static_cast<size_t>(i)]);
        const bool byCopy = i < Count(workingCopy) && ModelPointValid(workingCopy[static_cast<size_t>(i)]);
        if (!byVariable && !byCopy) return i - 1;
    }
    return kModelPointCount - 1;
}

// Scans in index order, so with several points in range the lowest index wins.
int LocateExact(std::span<const TModelXY> points, double x, double y) {
    for (int i = 0; i < Count(points); ++i) {
        const TModelXY& p = points[static_cast<size_t>(i)];
        if (std::abs(p.X - x) < kExactTolerance && std::abs(p.Y - y) < kExactTolerance) return i;
    }
    return -1;
}

// Assumes points sorted by Tb; scanning down, the first midpoint not above value picks its upper
// point. For Tb 0, 10, 20 and value 14, the midpoint 15 fails and 5 passes, giving 1; a value
// exactly on a midpoint goes to the higher index.
int LocateNearest(std::span<const TModelXY> points, double value) {
    const int n = Count(points);
    if (n < 2) return 0;
    for (int i = n - 1; i >= 1; --i) {
        const double mid = (points[static_cast<size_t>(i - 1)].X + points[static_cast<size_t>(i)].X) / 2;
        if (value >= mid) return i;
    }
    return 0;
}

TSlopeLine ModelSlopeLine(std::span<const TModelXY> points, int idx, double bottomMax) {
    TSlopeLine s;
    // An idx past the end is cut to the last point. An idx of 0 or less, or equal Tb at both ends,
    // leaves the line empty with tilt 0.
    if (idx == -1) idx = Count(points) - 1;
    idx = std::min(idx, Count(points) - 1);
    if (idx <= 0) return s;
    const int k = std::min(idx, 4);
    const TModelXY& p0 = points[0];
    const TModelXY& pk = points[static_cast<size_t>(k)];
    const double dx = pk.X - p0.X;
    if (dx == 0) return s;
    s.tilt = (pk.Y - p0.Y) / dx;
    // The third point's Tg is point 0's Tg plus tilt times that Tb. With p0 (0, 2), p4 (10, 7) and
    // bottomMax 40, the tilt is 0.5 and the point is (41, 22.5).
    s.points = {p0, pk, {bottomMax + 1, p0.Y + s.tilt * (bottomMax + 1)}};
    return s;
}

std::vector<TModelXY> ModelMultiplier(std::span<const TModelXY> points) {
    std::vector<TModelXY> m;
    for (const TModelXY& p : points)
        m.push_back({p.X, std::abs(p.X) <= 1e-12 ? points[0].Y : p.Y / p.X});
    return m;
}

std::optional<std::vector<TModelXY>> TrendCurveX3(std::span<const TModelMapPoint> points, int count) {
    const int n = MapPointsInUse(count, points.size());
    // S[k] sums Tb^k for k 0..6 and T[k] sums LocalPcol·Tb^k for k 0..3, the cubic's normal
    // equations with M[i][j] = S[i+j].
    double S[7] = {}, T[4] = {};
    // least starts high and greatest at 0, so when no point passes the filter the span is negative
    // and the result is nullopt.
    double least = 1048575, greatest = 0;
    std::vector<double> xs;
    for (int i = 0; i < n; ++i) {
        const TModelMapPoint& p = points[static_cast<size_t>(i)];
        // A point that is not a number would poison every sum and leave the span without end.
        if (p.Tb == 0 || p.LocalPcol == 0 || !std::isfinite(p.Tb) || !std::isfinite(p.LocalPcol)) continue;
        const double x = p.Tb, y = p.LocalPcol;
        double xk = 1;
        for (int k = 0; k <= 6; ++k) {
            S[k] += xk;
            if (k <= 3) T[k] += y * xk;
            xk *= x;
        }
        least = std::min(least, x);
        greatest = std::max(greatest, x);
        xs.push_back(x);
    }
    if (greatest - least < kTrendMinSpan) return std::nullopt;
    double M[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) M[i][j] = S[i + j];
    // Fewer than four distinct Tb make the normal equations singular; the determinant would come
    // out a rounding error off zero and the coefficients noise, so that case is told exactly.
    std::sort(xs.begin(), xs.end());
    const bool singular = std::unique(xs.begin(), xs.end()) - xs.begin() < 4;
    const double det = singular ? 0 : Det4(M);
    double c[4] = {};
    if (det != 0) {
        // Cramer's rule: coefficient col is the determinant of M with column col replaced by T,
        // divided by det.
        for (int col = 0; col < 4; ++col) {
            double Mi[4][4];
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) Mi[i][j] = j == col ? T[i] : M[i][j];
            c[col] = Det4(Mi) / det;
        }
    }
    std::vector<TModelXY> curve;
    // One sample per ms from least. With least 3.2 and greatest 10.6, the span of 7.4 rounds to 7
    // steps, giving 8 samples at 3.2..10.2.
    const int64_t steps = RoundHalfEven(greatest - least);
    for (int64_t k = 0; k <= steps; ++k) {
        const double x = least + static_cast<double>(k);
        curve.push_back({x, c[0] + c[1] * x + c[2] * x * x + c[3] * x * x * x});
    }
    return curve;
}

TModelTrends ModelTrendsX3(const TModelTrendInput& input) {
    TModelTrends t;
    const TModelMaps& maps = input.maps;
    const int petrolCount = MapPointsInUse(maps.petrolCount, maps.petrol.size());
    // The gates come before any fitting; a failed petrol fit returns with both curves empty, so
    // the gas curve is never tried.
    if (!input.multiplierVisible || input.changesSensing || petrolCount < kTrendMinPoints) return t;
    auto petrol = TrendCurveX3(maps.petrol, petrolCount);
    if (!petrol) return t;
    t.petrol = std::move(*petrol);
    const int gasCount = MapPointsInUse(maps.gasCount, maps.gas.size());
    if (gasCount < kTrendMinPoints) return t;
    if (auto gas = TrendCurveX3(maps.gas, gasCount)) t.gas = std::move(*gas);
    return t;
}

std::vector<TModelXY> PetrolClassMarks(std::span<const TModelMapPoint> points, int count) {
    std::vector<TModelXY> marks;
    // CalculateTemplate yields all 80 classes, so there are always 80 marks with Tg 0.
    for (const TMapClassEntry& e : CalculateTemplate(points, count)) marks.push_back({e.AvgTb, 0});
    return marks;
}

double ModelLeftAxisMax(double greatestTg) {
    // A greatest Tg of 41.3 plus 2.5 is 43.8, which rounds to 44; exactly 30 stays 30.
    return greatestTg > 30 ? static_cast<double>(RoundHalfEven(greatestTg + 0.5 + 2)) : 30;
}

TModelEditResult ApplyModelKey(std::vector<TModelXY>& points, int a, TModelKey key, const TModelKeyState& state,
                               double leftAxisMax) {
    TModelEditResult r;
    r.selection = a;
    const int count = static_cast<int>(points.size());
    // An index outside the points clears the selection and does nothing else.
    if (a < 0 || a >= count) {
        r.selection = -1;
        return r;
    }
    // Shift makes steps five times larger: Left/Right move Tb by 0.1 or 0.5 ms and Up/Down scale
    // Tg by 1% or 5%.
    const double step = state.shift ? 5 : 1;
    const bool ctrlOnly = state.ctrl && !state.shift && !state.otherModifiers;
    // By key, end points never move in Tb and cannot be deleted.
    const bool inner = a > 0 && a < count - 1;
    TModelXY& p = points[static_cast<size_t>(a)];
    // Marks a change only when the value differs, so a clamp that leaves the value as it was
    // reports no change.
    auto set = [&r](double& target, double value) {
        if (value != target) {
            target = value;
            r.changed = true;
        }
    };
    switch (key) {
    // Page keys only report the request, with Ctrl picking Move over Tilt; no point changes here.
    case TModelKey::PageUp:
        (state.ctrl ? r.move : r.tilt) = TUpDownButton::Up;
        break;
    case TModelKey::PageDown:
        (state.ctrl ? r.move : r.tilt) = TUpDownButton::Down;
        break;
    case TModelKey::Right:
        if (ctrlOnly) {
            if (a < count - 1) r.selection = a + 1;
        } else if (inner) {
            set(p.X, std::min(p.X + 0.1 * step, points[static_cast<size_t>(a + 1)].X - kNeighbourGap));
        }
        break;
    case TModelKey::Left:
        if (ctrlOnly) {
            if (a > 0) r.selection = a - 1;
        } else if (inner) {
            set(p.X, std::max(p.X - 0.1 * step, points[static_cast<size_t>(a - 1)].X + kNeighbourGap));
        }
        break;
    case TModelKey::Up: {
        // Tg 20 with Shift becomes 21; the step is refused when the result would reach
        // leftAxisMax.
        const double v = p.Y + step * 0.01 * p.Y;
        if (v < leftAxisMax) set(p.Y, v);
        break;
    }
    case TModelKey::Down: {
        const double v = p.Y - step * 0.01 * p.Y;
        if (v >= 0) set(p.Y, v);
        break;
    }
    case TModelKey::Insert:
        // Ignored without a beep while the right button is held, as Delete is while the left one
        // is.
        if (state.rightButtonDown) break;
        // Needs a following point and fewer than 15 points; the midpoint of a and a+1 is inserted,
        // and the point nearest its Tb is selected.
        if (a < count - 1 && count < kModelPointCount) {
            const TModelXY& q = points[static_cast<size_t>(a + 1)];
            const TModelXY mid{(p.X + q.X) / 2, (p.Y + q.Y) / 2};
            InsertInOrder(points, mid);
            r.changed = true;
            r.selection = LocateNearest(points, mid.X);
        } else {
            r.beep = true;
        }
        break;
    case TModelKey::Delete:
        if (state.leftButtonDown) break;
        if (inner) {
            const double tb = p.X;
            points.erase(points.begin() + a);
            r.changed = true;
            r.selection = LocateNearest(points, tb);
        } else {
            r.beep = true;
        }
        break;
    case TModelKey::Other:
        break;
    }
    return r;
}

bool DragModelPoint(std::vector<TModelXY>& points, int i, double mouseX, double mouseY) {
    const int count = static_cast<int>(points.size());
    if (i < 0 || i >= count) return false;
    TModelXY& p = points[static_cast<size_t>(i)];
    const TModelXY before = p;
    // The upper bound never falls below the lower, as std::clamp requires. Neighbours at 10 and
    // 10.8 give bounds 10.5 and max(10.5, 10.3), so Tb lands at 10.5.
    if (i > 0 && i < count - 1)
        p.X = std::clamp(mouseX, points[static_cast<size_t>(i - 1)].X + kNeighbourGap,
                         std::max(points[static_cast<size_t>(i - 1)].X + kNeighbourGap,
                                  points[static_cast<size_t>(i + 1)].X - kNeighbourGap));
    if (mouseY >= 0) p.Y = mouseY;
    // Compares both coordinates, so the result is true only when Tb or Tg actually moved.
    return !(p == before);
}

TModelEditResult InsertModelPointAt(std::vector<TModelXY>& points, double x, double y) {
    TModelEditResult r;
    // Fullness is checked first: a full model beeps, while an empty model or a point already there
    // returns unchanged without a beep.
    if (static_cast<int>(points.size()) >= kModelPointCount) {
        r.beep = true;
        return r;
    }
    if (points.empty() || LocateExact(points, x, y) >= 0) return r;
    InsertInOrder(points, {x, y});
    r.changed = true;
    // No point was within tolerance before, so this finds the new one.
    r.selection = LocateExact(points, x, y);
    return r;
}

TModelEditResult DeleteModelPoint(std::vector<TModelXY>& points, int i) {
    TModelEditResult r;
    const int count = static_cast<int>(points.size());
    // With two points or fewer no index qualifies; success leaves the selection at -1.
    if (i <= 0 || i >= count - 1) {
        r.beep = true;
        return r;
    }
    points.erase(points.begin() + i);
    r.changed = true;
    return r;
}

std::vector<TModelXY> TModelWorkingCopy::Points() const {
    // Returns a copy made under the lock, so later edits do not touch the caller's vector.
    std::lock_guard lock(FMutex);
    return FPoints;
}

void TModelWorkingCopy::SetPoints(std::vector<TModelXY> points) {
    std::lock_guard lock(FMutex);
    FPoints = std::move(points);
}

size_t TModelWorkingCopy::Count() const {
    std::lock_guard lock(FMutex);
    return FPoints.size();
}

bool TModelWriteState::Write(bool autoSaving, bool stateDisabled, bool chartEditModeActive, bool manualChange,
                             const TSteps& steps) {
    // exchange reads and clears each request in one step, so a request set after this line stays
    // for the next write.
    const bool standard = Standard.exchange(false);
    // A disabled auto-save state or a Standard request counts as a manual write.
    const bool manualWrite = ManualWrite.exchange(false) || stateDisabled || standard;
    EditMode = chartEditModeActive;
    const bool restore = autoSaving && !manualWrite;
    const bool noted = manualChange;
    // The working copy reaches the variables before writeModel sends them, and the gas map is
    // cleared only after that.
    if (manualChange && manualWrite && steps.copyWorkingCopy) steps.copyWorkingCopy();
    if (steps.writeModel) steps.writeModel();
    // Clearing the gas map also clears the mark. Under automatic saving, a manual change without a
    // manual write skips copy and clear and returns true; with a manual write it copies, writes,
    // clears and returns false.
    if (manualChange && (manualWrite || !autoSaving) && steps.clearGasMap) {
        steps.clearGasMap();
        manualChange = false;
    }
    if (restore && !standard) manualChange = noted;
    return manualChange;
}

} // namespace tesk
