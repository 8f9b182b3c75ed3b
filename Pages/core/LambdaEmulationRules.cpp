/*
 * Computes the lambda emulation page's chart data and texts: the model's piecewise-linear output,
 * a sine sweep through the voltage range and its output, the characteristic and pump lines with
 * flat runs past the range, and the per cent and coefficient texts. Further helpers find the model
 * point under the mouse, snap a dragged value and list the grid cells of a selection rectangle.
 */
#include "Pages/core/LambdaEmulationRules.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Services/Format.h"

namespace tesk {

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kHitTolerance = 0.15;
constexpr double kFlatRun = 1000;
constexpr int kWaveformSamples = 55; // 0 .. 540 degrees in steps of 10

double Span(TAIOVoltageRange r) { return r.max - r.min; }
} // namespace

TAIOVoltageRange LamEmuInputRange(int inputType) { return AIOInputTypeRange(inputType); }

// Finds the first point with X at or above v and interpolates from its left neighbour, so points
// are taken in ascending X; below the first X the first Y holds and above the last the last Y.
// With (1, 1) and (2, 3), v = 1.5 gives 2. The model must not be empty.
double LamModelOutput(const TLamModel& model, double v) {
    for (size_t k = 0; k < model.size(); ++k) {
        if (model[k].X < v) continue;
        if (k == 0) return model[0].Y;
        const TLamPoint& a = model[k - 1];
        const TLamPoint& b = model[k];
        // a.X < v <= b.X here, so equal neighbours never reach the division.
        return a.Y + (v - a.X) * (b.Y - a.Y) / (b.X - a.X);
    }
    return model.back().Y;
}

TLamWaveform LamWaveform(const TLamModel& model, TAIOVoltageRange range) {
    TLamWaveform w;
    const double span = Span(range);
    // The x axis takes one input cycle per two spans; a flat range uses 10 instead.
    const double s = span == 0 ? 10 : 2 * span;
    for (int i = 0; i < kWaveformSamples; ++i) {
        // 55 samples from 0 to 540 degrees cover one and a half cycles.
        const double theta = i * 10 * kPi / 180;
        const double x = range.min + theta * s / (2 * kPi);
        // The input rises from min at 0° to max at 180° and back; for 0..5 V, 90° gives 2.5 V.
        const double u = range.min + span * 500 * (1 - std::cos(theta)) / 1000;
        w.In.push_back({x, u});
        w.Out.push_back({x, LamModelOutput(model, u)});
    }
    for (const TLamPoint& p : model) {
        // Inverts the input formula on its rising half: the point's X maps to a phase between 0
        // and π, so each marker sits where the sweep first reaches that input; a flat range puts
        // all markers at 0.
        const double c = span == 0 ? -1 : std::clamp(2 * (p.X - range.min) / span - 1, -1.0, 1.0);
        const double theta = std::asin(c) + kPi / 2;
        w.Points.push_back({range.min + theta * s / (2 * kPi), p.Y});
    }
    return w;
}

std::string LamPointPercent(const TLamPoint& p) {
    // Output over input minus one: the point (2, 2.2) reads "10%"; X = 0 reads "0%".
    const int64_t percent = p.X == 0 ? 0 : RoundHalfEven((p.Y / p.X - 1) * 100);
    return Format("%d%%", {static_cast<long long>(percent)});
}

TLamCharacteristic LamCharacteristic(const TLamModel& model, TAIOVoltageRange range) {
    TLamCharacteristic c;
    // Equal range ends leave the axes automatic and add no flat runs.
    c.AutoAxes = range.min == range.max;
    for (const TLamPoint& p : model) c.Points.push_back({p.X, p.Y});
    if (!c.AutoAxes) {
        c.Points.push_back({range.min - kFlatRun, model.front().Y});
        c.Points.push_back({range.max + kFlatRun, model.back().Y});
    }
    // The stable sort keeps points of equal X in model order.
    std::stable_sort(c.Points.begin(), c.Points.end(), [](const TChartPoint& a, const TChartPoint& b) { return a.X < b.X; });
    c.Base = {{0, 0}, {5, 5}};
    for (size_t k = 0; k < model.size(); ++k) c.Percent[k] = LamPointPercent(model[k]);
    return c;
}

std::string PumpCoefficientText(double value) {
    double rounded = 0;
    if (value != 0 && std::isfinite(value)) {
        // Keeps two significant digits: 1234.5 gives scale 100, 12.345 rounds to 12, so the value
        // is 1200 and the text "1,200.00". Zero and non-finite values print as 0.
        const double scale = std::pow(10.0, std::floor(std::log10(std::fabs(value))) - 1);
        rounded = static_cast<double>(RoundHalfEven(value / scale)) * scale;
    }
    std::string text = Format("%.2f", {rounded});
    const bool negative = !text.empty() && text[0] == '-';
    const size_t start = negative ? 1 : 0;
    // Inserts a comma every three digits left of the decimal point, never after a leading minus.
    for (size_t pos = text.find('.'); pos != std::string::npos && pos > start + 3;) {
        pos -= 3;
        text.insert(pos, ",");
    }
    return text;
}

TPumpLine PumpLine(const TLamPoint& p1, const TLamPoint& p2, TAIOVoltageRange range) {
    TPumpLine line;
    // Points with equal X give a vertical line, so both coefficient texts read "Nan".
    line.Defined = p1.X != p2.X;
    if (line.Defined) {
        line.A = (p1.Y - p2.Y) / (p1.X - p2.X);
        line.B = p1.Y - line.A * p1.X;
        line.AText = PumpCoefficientText(line.A);
        line.BText = PumpCoefficientText(line.B);
    } else {
        line.AText = line.BText = "Nan";
    }
    line.AutoAxes = range.min == range.max;
    line.Points = {{p1.X, p1.Y}, {p2.X, p2.Y}};
    if (!line.AutoAxes) {
        line.Points.push_back({range.min - kFlatRun, p1.Y});
        line.Points.push_back({range.max + kFlatRun, p2.Y});
    }
    std::stable_sort(line.Points.begin(), line.Points.end(),
                     [](const TChartPoint& a, const TChartPoint& b) { return a.X < b.X; });
    return line;
}

int LamHitTest(const TLamModel& model, double x, double y) {
    // Searching from the last point means a later point wins where two lie within the 0.15
    // tolerance of the click.
    for (int k = static_cast<int>(model.size()) - 1; k >= 0; --k) {
        const TLamPoint& p = model[static_cast<size_t>(k)];
        if (std::fabs(p.X - x) < kHitTolerance && std::fabs(p.Y - y) < kHitTolerance) return k;
    }
    return -1;
}

double LamDragValue(double mouse, TAIOVoltageRange range) {
    // Rounds to a tenth before clamping: 2.34 becomes 2.3.
    const double rounded = static_cast<double>(RoundHalfEven(mouse * 10)) / 10;
    return std::clamp(rounded, range.min, range.max);
}

TGridCell ClampGridCell(int row, int col) {
    return {std::clamp(row, 0, kAIORectRows - 1), std::clamp(col, 0, kAIORectColumns - 1)};
}

std::vector<TGridCell> GridSelectionCells(int top, int left, int bottom, int right) {
    std::vector<TGridCell> cells;
    const TGridCell from = ClampGridCell(std::min(top, bottom), std::min(left, right));
    const TGridCell to = ClampGridCell(std::max(top, bottom), std::max(left, right));
    // A rectangle wholly outside the grid selects nothing.
    if (std::max(top, bottom) < 0 || std::min(top, bottom) >= kAIORectRows || std::max(left, right) < 0 ||
        std::min(left, right) >= kAIORectColumns)
        return cells;
    for (int r = from.Row; r <= to.Row; ++r)
        for (int c = from.Col; c <= to.Col; ++c) cells.push_back({r, c});
    return cells;
}

std::string MapRangeText(double bar) { return Format("%.1f", {bar}); }
std::string RpmRangeText(double rpm) { return Format("%d", {static_cast<long long>(Trunc(rpm))}); }

} // namespace tesk
