/*
 * Builds a new model from petrol and gas map points. CalculateTemplate averages each map per
 * pressure class, and WorstClass drops the class farthest from each map's global line. Each
 * remaining gas class with petrol classes on both sides within 0.15 bar gives a calculated point:
 * the petrol classes' line at its pressure, paired with the snapshot model's output at its average
 * Tb. When asked to set, CalculateAndSetModel2 copies the snapshot, stretches it to the calculated
 * right end, refits points from index 3 and scales those above. MoveModel and TiltModel shift or
 * scale the Tg values.
 */
#include "Pages/core/ModelCalculation.h"

#include "Services/Format.h"

#include <algorithm>
#include <cmath>

namespace tesk {

namespace {

constexpr double kClassWindow = 0.15; // bar either side of a gas class
constexpr double kReachTolerance = 1.5;
constexpr double kReachOffset = 0.5;
constexpr int kWidenAttempts = 9;

double RoundMs(double v) { return static_cast<double>(RoundHalfEven(v)); }

// Line through the selected (x, y) pairs evaluated at x0.
double FitAt(const std::vector<double>& xs, const std::vector<double>& ys, double x0) {
    return LeastSquaresLine(xs, ys).At(x0);
}

} // namespace

int MapPointsInUse(int deviceCount, size_t available) {
    // The count is clamped to both the list and kMapPointCount; a negative count becomes 0.
    const int limit = static_cast<int>(std::min<size_t>(available, kMapPointCount));
    return std::clamp(deviceCount, 0, limit);
}

TMapClassTemplate CalculateTemplate(std::span<const TModelMapPoint> points, int count) {
    TMapClassTemplate t{};
    const int n = MapPointsInUse(count, points.size());
    for (int i = 0; i < n; ++i) {
        const TModelMapPoint& p = points[static_cast<size_t>(i)];
        // A class index outside the table is skipped rather than indexed.
        if (p.PcolClass < 0 || p.PcolClass >= kPcolClassCount) continue;
        TMapClassEntry& e = t[static_cast<size_t>(p.PcolClass)];
        // Each point overwrites Pcol, so the last point of a class gives the class its pressure.
        e.Pcol = p.LocalPcol;
        e.AvgTb += p.Tb;
        ++e.Count;
    }
    for (TMapClassEntry& e : t)
        if (e.Count > 0) e.AvgTb /= e.Count;
    return t;
}

double Det3(double a, double b, double c, double d, double e, double f, double g, double h, double i) {
    // Rule of Sarrus for the rows (a b c), (d e f), (g h i).
    return a * e * i + b * f * g + c * d * h - c * e * g - f * h * a - i * b * d;
}

TLine LeastSquaresLine(std::span<const double> x, std::span<const double> y) {
    const size_t n = std::min(x.size(), y.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < n; ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
    }
    const double d = static_cast<double>(n) * sxx - sx * sx;
    // d is n·Σx² − (Σx)², which is 0 for fewer than two distinct x; the negated test also catches
    // NaN. For example, x {1,2,3} and y {2,4,6} give d = 42 − 36 = 6, slope (84 − 72)/6 = 2 and
    // intercept (168 − 168)/6 = 0.
    if (!(d > 0)) return {};
    return {(static_cast<double>(n) * sxy - sx * sy) / d, (sxx * sy - sx * sxy) / d};
}

int WorstClass(const TMapClassTemplate& classes, const TLine& line) {
    int worst = 0;
    double greatest = 0;
    for (int k = 0; k < kPcolClassCount; ++k) {
        const TMapClassEntry& e = classes[static_cast<size_t>(k)];
        if (e.Count <= 0) continue;
        const double d = line.At(e.Pcol) - e.AvgTb;
        // Ties keep the earlier class; if no class has a residual above 0, class 0 is reported.
        if (d * d > greatest) {
            greatest = d * d;
            worst = k;
        }
    }
    return worst;
}

namespace {

TLine GlobalLine(std::span<const TModelMapPoint> points, int n) {
    std::vector<double> xs, ys;
    for (int i = 0; i < n; ++i) {
        xs.push_back(points[static_cast<size_t>(i)].LocalPcol);
        ys.push_back(points[static_cast<size_t>(i)].Tb);
    }
    return LeastSquaresLine(xs, ys);
}

// The Tg the snapshot's model gives at tb on the segment that covers it; false when no segment
// does (tb at or past the last point) or the segment is vertical.
bool SnapshotTgAt(const TModelSnapshot& s, double tb, double& tg) {
    for (int j = 1; j <= s.lastIdx; ++j) {
        const TModelXY& p = s.points[static_cast<size_t>(j)];
        // The first point lying to the right of tb closes the segment, so a tb left of point 0 is
        // extrapolated along the first segment.
        if (!(p.X > tb)) continue;
        const TModelXY& q = s.points[static_cast<size_t>(j - 1)];
        if (p.X == q.X) return false;
        // For example, q (2, 3), p (6, 7) and tb 4 give 3 + 1 x 2 = 5.
        tg = q.Y + (p.Y - q.Y) / (p.X - q.X) * (tb - q.X);
        return true;
    }
    return false;
}

std::vector<TModelXY> CalculatedPoints(const TModelCalcInput& in, int petrolN, int gasN) {
    std::vector<TModelXY> out;
    const TMapClassTemplate petrol = CalculateTemplate(in.petrol, petrolN);
    const TMapClassTemplate gas = CalculateTemplate(in.gas, gasN);
    const int worstPetrol = WorstClass(petrol, GlobalLine(in.petrol, petrolN));
    const int worstGas = WorstClass(gas, GlobalLine(in.gas, gasN));
    for (int m = 0; m < kPcolClassCount; ++m) {
        const TMapClassEntry& g = gas[static_cast<size_t>(m)];
        if (g.Count <= 0 || m == worstGas) continue;
        std::vector<double> xs, ys;
        int below = 0, above = 0;
        for (int k = 0; k < kPcolClassCount; ++k) {
            const TMapClassEntry& p = petrol[static_cast<size_t>(k)];
            if (p.Count <= 0 || k == worstPetrol) continue;
            // For example, a gas class at 0.5 bar takes petrol classes from 0.35 to 0.65; a petrol
            // class at the same pressure counts as above.
            if (p.Pcol < g.Pcol - kClassWindow || p.Pcol > g.Pcol + kClassWindow) continue;
            (p.Pcol < g.Pcol ? below : above) += 1;
            xs.push_back(p.Pcol);
            ys.push_back(p.AvgTb);
        }
        // Petrol classes on both sides make the line interpolate at the gas pressure rather than
        // extrapolate.
        if (below == 0 || above == 0) continue;
        double tg = 0;
        // A class beyond the model's last point is skipped rather than extrapolated.
        if (!SnapshotTgAt(in.snapshot, g.AvgTb, tg)) continue;
        out.push_back({FitAt(xs, ys, g.Pcol), tg});
    }
    return out;
}

// Moves (or inserts) a model point so that the model reaches the calculated points' right end.
void ReachRightEnd(const std::vector<TModelXY>& calculated, std::vector<TModelXY>& vars, std::vector<TModelXY>& work) {
    double maxX = 0;
    for (const TModelXY& c : calculated) maxX = std::max(maxX, c.X);
    // Nothing happens with fewer than 3 points, or when point 2 already reaches the right end.
    if (vars.size() < 3 || maxX <= vars[2].X) return;
    const int last = static_cast<int>(vars.size()) - 1;
    // Point 0 has no segment before it, so the walk starts at point 1.
    for (int i = 1; i <= last; ++i) {
        const double tb = vars[static_cast<size_t>(i)].X;
        // A point up to 1.5 below the right end already reaches it; for example, with maxX 10 a
        // point at 9 stops the walk.
        if (maxX - kReachTolerance < tb && tb < maxX) return;
        if (!(tb > maxX)) continue;
        const bool isLast = i == last;
        // A full model's last point cannot be split off, so it is passed over; otherwise a new
        // point goes in before the last.
        if (isLast && last >= kModelPointCount - 1) continue;
        const TModelXY& a = work[static_cast<size_t>(i - 1)];
        const TModelXY& b = work[static_cast<size_t>(i)];
        if (a.X == b.X) return;
        const double newX = maxX - kReachOffset;
        // The point sits on the working copy's segment at maxX − 0.5. For example, a (4, 6), b
        // (12, 14) and maxX 10 give (9.5, 11.5), which vars keeps rounded as (10, 12).
        const TModelXY moved{newX, a.Y + (newX - a.X) * (b.Y - a.Y) / (b.X - a.X)};
        const TModelXY rounded{RoundMs(moved.X), RoundMs(moved.Y)};
        if (!isLast) {
            work[static_cast<size_t>(i)] = moved;
            vars[static_cast<size_t>(i)] = rounded;
        } else {
            work.insert(work.begin() + i, moved);
            vars.insert(vars.begin() + i, rounded);
        }
        return;
    }
}

// Fits each model point from index 3 to the calculated points around it, then scales the
// points above the last fitted one by the same relative change.
void Refit(const std::vector<TModelXY>& calculated, const TModelSnapshot& snapshot, const TModelXY& point0,
           std::vector<TModelXY>& vars, std::vector<TModelXY>& work) {
    const int last = static_cast<int>(vars.size()) - 1;
    int anchor = -1;
    double previousTg = 0;
    for (int j = 3; j <= last; ++j) {
        const double tb = vars[static_cast<size_t>(j)].X;
        const double xj = work[static_cast<size_t>(j)].X;
        for (int widen = 0; widen < kWidenAttempts; ++widen) {
            // The window is 80–120 % of tb, widened by 1 on each attempt; tb 10 gives 8..12 first
            // and 0..20 on the ninth try.
            const double lo = 0.8 * tb - widen, hi = 1.2 * tb + widen;
            std::vector<double> xs, ys;
            int below = 0, above = 0;
            for (const TModelXY& c : calculated) {
                if (!(c.X > lo && c.X < hi)) continue;
                (c.X < xj ? below : above) += 1;
                xs.push_back(c.X);
                ys.push_back(c.Y);
            }
            // Calculated points are needed on both sides of the working X, or the fit would
            // extrapolate.
            if (below == 0 || above == 0) continue;
            // Each fit overwrites previousTg, so after the loop it belongs to the anchor, the last
            // point fitted.
            previousTg = work[static_cast<size_t>(j)].Y;
            const double tg = FitAt(xs, ys, xj);
            work[static_cast<size_t>(j)].Y = tg;
            vars[static_cast<size_t>(j)].Y = tg;
            anchor = j;
            break;
        }
    }
    if (anchor < 0) return;
    // The change is relative to the anchor's height above point 0 in the snapshot, also when the
    // reach of the right end moved it; a point inserted there counts as the snapshot's last one.
    // Equal heights would divide by zero.
    const int snapshotIdx = std::min(anchor, snapshot.lastIdx);
    const double span = snapshot.points[static_cast<size_t>(snapshotIdx)].Y - point0.Y;
    if (span == 0) return;
    // For example, the anchor rising from 8 to 9 with a snapshot height of 10 above point 0 gives
    // a factor of 1.1 for every point above it.
    const double factor = 1 + (work[static_cast<size_t>(anchor)].Y - previousTg) / span;
    for (int i = anchor + 1; i <= last; ++i) {
        work[static_cast<size_t>(i)].Y *= factor;
        vars[static_cast<size_t>(i)].Y = work[static_cast<size_t>(i)].Y;
    }
}

} // namespace

TModelCalcResult CalculateAndSetModel2(const TModelCalcInput& input, bool doSet) {
    TModelCalcResult r;
    const int petrolN = MapPointsInUse(input.petrolCount, input.petrol.size());
    const int gasN = MapPointsInUse(input.gasCount, input.gas.size());
    // With fewer than 4 gas points nothing is calculated and modelSet stays false.
    if (gasN < 4) return r;
    TModelSnapshot snapshot = input.snapshot;
    // Clamped so lastIdx always indexes the snapshot; -1 leaves the model empty.
    snapshot.lastIdx = std::clamp(snapshot.lastIdx, -1, kModelPointCount - 1);
    TModelCalcInput in = input;
    in.snapshot = snapshot;
    r.calculated = CalculatedPoints(in, petrolN, gasN);
    // Without doSet only the calculated points come back.
    if (!doSet) return r;

    r.modelSet = true;
    for (int i = 0; i <= snapshot.lastIdx; ++i) r.variables.push_back(snapshot.points[static_cast<size_t>(i)]);
    // variables receives rounded values, while workingCopy keeps the exact ones the next steps
    // compute from.
    r.workingCopy = r.variables;
    if (r.variables.empty()) return r;
    ReachRightEnd(r.calculated, r.variables, r.workingCopy);
    Refit(r.calculated, snapshot, r.variables[0], r.variables, r.workingCopy);
    return r;
}

namespace {

double StepOf(TUpDownButton b, double up, double down, double other) {
    return b == TUpDownButton::Up ? up : b == TUpDownButton::Down ? down : other;
}

} // namespace

std::string ModelMoveText(std::span<const TModelXY> workingCopy, double point0Tg, const std::string& point0Text) {
    // The first working point's Tg with one decimal; with none, "---" when point 0 is absent, else
    // the given text.
    if (!workingCopy.empty()) return Format("%.1f", {workingCopy[0].Y});
    return point0Tg == kModelAbsent ? "---" : point0Text;
}

bool MoveModel(std::span<TModelXY> points, int last, TUpDownButton button, bool shift) {
    const double unit = shift ? 1.0 : 0.1;
    const double step = StepOf(button, unit, -unit, 0);
    if (step == 0) return false;
    last = std::min(last, static_cast<int>(points.size()) - 1);
    for (int i = 0; i <= last; ++i) {
        double& tg = points[static_cast<size_t>(i)].Y;
        // Tg never drops below 0; for example, 0.05 minus 0.1 becomes 0.
        tg = std::max(0.0, tg + step);
    }
    // True only when at least one point was shifted.
    return last >= 0;
}

bool TiltModel(std::span<TModelXY> points, int last, TUpDownButton button, bool shift) {
    const double up = shift ? 1.1 : 1.01;
    // Down divides by the same factor, so up then down restores the values unless one was clamped
    // at 0.
    const double factor = StepOf(button, up, 1 / up, 1);
    if (factor == 1) return false;
    last = std::min(last, static_cast<int>(points.size()) - 1);
    // Point 0 is left alone, so the model tilts about it.
    for (int i = 1; i <= last; ++i) {
        double& tg = points[static_cast<size_t>(i)].Y;
        tg = std::max(0.0, factor * tg);
    }
    return last >= 1;
}

} // namespace tesk
