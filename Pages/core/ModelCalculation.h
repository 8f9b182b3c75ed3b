#pragma once
// The injection model's rules: the per-pressure-class averages of the petrol and gas maps, the
// calculation that derives model points from them (preview and "set"), Move and Tilt. Plain
// arrays in and out; the page reads the variables, calls these and stores what comes back.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tesk {

inline constexpr int kModelPointCount = 15;
inline constexpr int kMapPointCount = 80;
inline constexpr int kPcolClassCount = 80;
inline constexpr double kModelAbsent = 65535;
inline constexpr double kModelTimeMax = 30000;

struct TModelXY {
    double X = 0; // Tb, ms
    double Y = 0; // Tg, ms
    bool operator==(const TModelXY&) const = default;
};

// The model as the device last sent it: absent points hold 65535; lastIdx is -1 when point 0 is
// invalid.
struct TModelSnapshot {
    std::array<TModelXY, kModelPointCount> points{};
    int lastIdx = -1;
};

struct TModelMapPoint {
    double Tb = 0;
    int PcolClass = 0;
    double LocalPcol = 0;
};

struct TMapClassEntry {
    double AvgTb = 0;
    double Pcol = 0;
    int32_t Count = 0;
};
using TMapClassTemplate = std::array<TMapClassEntry, kPcolClassCount>;

// The device's point count indexes an 80-entry array: anything outside 0..80 (or past the
// points given) is cut to what is there.
int MapPointsInUse(int deviceCount, size_t available);

// The two maps with the device's point counts (ReadModelMaps cuts them to the arrays).
struct TModelMaps {
    std::vector<TModelMapPoint> petrol;
    std::vector<TModelMapPoint> gas;
    int petrolCount = 0;
    int gasCount = 0;
};

// Mean Tb and pressure per Pcol class of the first `count` points; classes from 80 up are ignored.
TMapClassTemplate CalculateTemplate(std::span<const TModelMapPoint> points, int count);

struct TLine {
    double a = 0;
    double b = 0;
    double At(double x) const { return a * x + b; }
};
// The determinant of the 3x3 matrix with rows (a, b, c), (d, e, f), (g, h, i): the least-squares
// fits solve their normal equations with it.
double Det3(double a, double b, double c, double d, double e, double f, double g, double h, double i);
// Least squares through the pairs; a degenerate set (all x equal, fewer than two) gives 0, 0.
TLine LeastSquaresLine(std::span<const double> x, std::span<const double> y);
// The class with the greatest squared residual against the line; the first wins ties, class 0
// when every residual is 0.
int WorstClass(const TMapClassTemplate& classes, const TLine& line);

struct TModelCalcInput {
    TModelSnapshot snapshot;
    std::span<const TModelMapPoint> petrol;
    int petrolCount = 0;
    std::span<const TModelMapPoint> gas;
    int gasCount = 0;
};

struct TModelCalcResult {
    // The points the maps say the model should pass through.
    std::vector<TModelXY> calculated;
    // Only with doSet and enough gas points: the new model. `variables` is what the model-point
    // variables 0..size-1 receive (moved points rounded to whole ms); `workingCopy` the chart's
    // unrounded points.
    bool modelSet = false;
    std::vector<TModelXY> variables;
    std::vector<TModelXY> workingCopy;
};

// Preview (doSet false) or "set". Always starts from the snapshot, so repeating it with the same
// maps gives the same model.
TModelCalcResult CalculateAndSetModel2(const TModelCalcInput& input, bool doSet);

// "Move [ms]": point 0's Tg with one decimal from the chart's working copy or, while that is
// empty, the variable's formatted text. A disabled point 0 (65535) shows "---": its text would
// read as a time of 65535 ms.
std::string ModelMoveText(std::span<const TModelXY> workingCopy, double point0Tg, const std::string& point0Text);

enum class TUpDownButton { Other, Up, Down };

// Move: every Tg of points 0..last shifted by 0.1 ms (1.0 ms with Shift), not below 0.
// Returns false when nothing could change (another button).
bool MoveModel(std::span<TModelXY> points, int last, TUpDownButton button, bool shift);
// Tilt: Tg of points 1..last scaled by 1.01 (1.1 with Shift) up, by its inverse down; point 0 stays.
bool TiltModel(std::span<TModelXY> points, int last, TUpDownButton button, bool shift);

} // namespace tesk
