#pragma once
// The lambda emulation editor's rules: the input voltage range of an input type, the linear
// emulator's output for an input voltage, the samples of the waveform, characteristic and fuel
// pump charts, the hit test and drag rounding of model points, and the threshold grid's
// selection. The editor feeds the results to its plots; nothing here draws.
#include <array>
#include <string>
#include <vector>

#include "AIO/AIODevState.h"

namespace tesk {

struct TLamPoint {
    double X = 0; // input threshold (V)
    double Y = 0; // output value (V)
    bool operator==(const TLamPoint&) const = default;
};
using TLamModel = std::array<TLamPoint, kAIOModelPoints>;

struct TChartPoint {
    double X = 0;
    double Y = 0;
    bool operator==(const TChartPoint&) const = default;
};

// Emulation types; 4 is the fuel pump, which the drop-down does not offer.
inline constexpr int kLamEmuNone = 0;
inline constexpr int kLamEmuLinear = 1;
inline constexpr int kLamEmuRectangular = 2;
inline constexpr int kLamEmuQzr = 3;
inline constexpr int kLamEmuPump = 4;

// The input voltage range every drawing and limit uses. Inputs 3 and 4 take types 6 and 7 and a
// settings file can carry anything: an unknown type is the empty range 0..0, never an error.
TAIOVoltageRange LamEmuInputRange(int inputType);
inline bool LamEmulationEnabled(int inputType, int emulationType) { return inputType > 0 && emulationType > 0; }

// The linear emulator's output for input voltage v: Y_1 up to X_1, Y_3 beyond X_3, on the line
// between neighbouring points in between. Equal thresholds are never divided by: the first
// point at or above v answers for both.
double LamModelOutput(const TLamModel& model, double v);

// The waveform chart: one and a half periods of a simulated input swinging over the range, what
// the emulator makes of it, and each point where the first rise of the input reaches its threshold.
struct TLamWaveform {
    std::vector<TChartPoint> In, Out, Points;
};
TLamWaveform LamWaveform(const TLamModel& model, TAIOVoltageRange range);

// The characteristic chart: the points (with flat runs far beyond the first and last one unless
// the range is empty), the output = input line, automatic axes for an empty range, and each
// point's output above or below its input as "N%".
struct TLamCharacteristic {
    std::vector<TChartPoint> Points;
    std::vector<TChartPoint> Base;
    bool AutoAxes = false;
    std::array<std::string, kAIOModelPoints> Percent;
};
TLamCharacteristic LamCharacteristic(const TLamModel& model, TAIOVoltageRange range);
// "0%" for a threshold of 0, else the nearest integer (halves to even) of (Y / X - 1) x 100.
std::string LamPointPercent(const TLamPoint& point);

// The fuel pump line through points 1 and 2: slope A and intercept B, shown to two significant
// digits with two decimals and thousands separators; "Nan" for both when the thresholds are equal.
struct TPumpLine {
    bool Defined = false;
    double A = 0, B = 0;
    std::string AText, BText;
    std::vector<TChartPoint> Points;
    bool AutoAxes = false;
};
TPumpLine PumpLine(const TLamPoint& p1, const TLamPoint& p2, TAIOVoltageRange range);
// A value rounded to two significant digits as "1,200.00".
std::string PumpCoefficientText(double value);

// The model point (0..2) within 0.15 V of (x, y) in both directions, the last point first; -1 for none.
int LamHitTest(const TLamModel& model, double x, double y);
// A dragged coordinate: the mouse's value rounded to 0.1 V (halves to even) and kept in the range.
double LamDragValue(double mouse, TAIOVoltageRange range);

// The threshold grid: 12 columns (RPM index) x 4 rows (MAP index).
struct TGridCell {
    int Row = 0;
    int Col = 0;
    bool operator==(const TGridCell&) const = default;
};
// A stored selection may be anything: it is kept on the grid.
TGridCell ClampGridCell(int row, int col);
// The cells of a selection rectangle, clipped to the grid, row by row.
std::vector<TGridCell> GridSelectionCells(int top, int left, int bottom, int right);
// Breakpoint texts: MAP with one decimal, RPM as an integer.
std::string MapRangeText(double bar);
std::string RpmRangeText(double rpm);

} // namespace tesk
