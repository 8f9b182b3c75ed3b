#pragma once
// The map page's and its chart's rules: which map points are drawn, how full the maps are, the
// quadratic trends of the two clouds and how well they agree, the verification panel and reducer
// warning, the collecting RPM range, the ZERA table's present cell, colours and hints, the
// recount of a loaded petrol map and the RPM beep. No widget here.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tesk {

inline constexpr int kBaseMapSize = 80;
inline constexpr int kRpmMapSize = 10;

// One map point as the chart sees it: manifold pressure in bar (x) and petrol time in ms (y).
struct TMapXY {
    double x = 0;
    double y = 0;
    bool operator==(const TMapXY&) const = default;
};

// A device count clamped to [0, size], so it can bound a loop over size points.
int ClampMapCount(int count, int size);
// The first count points (clamped to the list) whose pressure and time are both set and finite.
std::vector<TMapXY> DrawnMapPoints(std::span<const TMapXY> points, int count);
// A base map as the chart draws it: its drawn points and how many points it has in use.
struct TDrawnMap {
    std::vector<TMapXY> points;
    int inUse = 0;
    bool operator==(const TDrawnMap&) const = default;
};
// How full a map of size points is, in per cent, halves to the even one; the count is clamped.
int MapFillPercent(int count, int size);

struct TQuadratic {
    double c0 = 0, c1 = 0, c2 = 0;
    double operator()(double x) const { return c0 + c1 * x + c2 * x * x; }
};
struct TMapTrend {
    TQuadratic fit;
    double least = 0, greatest = 0;
    std::vector<TMapXY> curve; // every 0.03 bar from least to greatest (4097 samples at most)
};
inline constexpr int kMinTrendPoints = 5;
// The least-squares quadratic through the drawn points of a map with inUse points in use; none
// with fewer than 5 in use, however many of them are drawn. A singular system leaves the
// coefficients 0.
std::optional<TMapTrend> MapTrend(std::span<const TMapXY> drawn, int inUse);

struct TMapTrendComparison {
    std::optional<TMapTrend> petrol, gas;
    std::vector<TMapXY> deviation; // gas minus petrol, every fourth 0.03-bar sample
    // Set only when both trends exist; the fit label keeps its text otherwise.
    std::optional<double> ratio, mean;
};
TMapTrendComparison CompareMapTrends(std::span<const TMapXY> petrolDrawn, int petrolInUse,
                                     std::span<const TMapXY> gasDrawn, int gasInUse);
// "Fit ratio = %.1f%%, %.2f".
std::string FitRatioText(double ratio, double mean);

// The Auto-Setup verification panel's condition.
bool MapAutoVerifyVisible(bool compatible, bool optionEnabled, int idlePointReady, int systemState, bool malfunction,
                          int panelOutputs);
// "Reducer temperature too low": a compatible device only.
inline constexpr double kMapMinTred = 40.0;
bool ReducerTooColdVisible(bool compatible, double tred);

// ---- collecting range
std::span<const int> MinRpmForMapItems();
std::span<const int> MaxRpmForMapItems();
// A choice before release "D" on-line needs more than 1499 (minimum) or 1749 (maximum).
bool MapRpmChoiceAccepted(bool isMinimum, int value, bool releaseAtLeastD, bool offLine);
// "1000 - 1400\r\n\r\n" (or "1000 - 1500") + the translated availability text + version.
std::string MapRpmRefusalText(bool isMinimum, const std::string& version);
// After the minimum changed to min >= max: the first maximum item after the selected one that
// exceeds it. After the maximum changed: the first minimum item from the selected one down
// that is below it. None: nothing changes.
std::optional<int> FollowMaxRpm(int selectedMaxItem, int minimum);
std::optional<int> FollowMinRpm(int selectedMinItem, int maximum);

// ---- ZERA table (grid columns and rows 1..5 are the data cells)
inline constexpr int kZeraSize = 5;
struct TZeraCell {
    int column = 1, row = 1;
    bool operator==(const TZeraCell&) const = default;
};
TZeraCell ZeraPresentCell(int rpm, double avgTb);
int ZeraColumnRpm(int column);     // 2000 .. 6000
bool ZeraRowIsLow(int row);        // "Very low" and "Low": up to 0.6 bar
int ZeraFullCount(bool low);       // 4 low-pressure or 6 high-pressure points fill a cell
// Points of an RPM map (its first count, clamped to 10) with time and pressure set and the
// pressure in the row's band (single precision against 0.6).
int ZeraCellPoints(std::span<const TMapXY> rpmMap, int count, bool low);
// c for a high row, c * 6 / 4 for a low one; more than the table holds is full green.
int ZeraColourIndex(int points, bool low);
struct TRgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const TRgb&) const = default;
};
TRgb ZeraColour(int index);
inline constexpr TRgb kZeraSelectedColour{85, 170, 255};
// "%s (%s %.1f [%s])  -  %s:  %d / %d  (%d%%)" over a data cell; html: the signs as entities.
std::string ZeraHint(bool low, int points, bool html);

// ---- recount of a petrol map loaded from a file or worked on off-line
struct TMapSessionValues {
    double minInterestingRpm = 0, rpmClassStep = 0, minInterestingPcol = 0, pcolClassStep = 0;
};
// A zero value takes its default: 1000, 100, 0.2, 0.03.
TMapSessionValues MapSessionWithDefaults(TMapSessionValues values);
struct TMapLocalValues {
    double rpm = 0;    // whole r/min
    float pcol = 0;    // bar
};
TMapLocalValues RecountMapPoint(int rpmClass, int pcolClass, const TMapSessionValues& session);

// The RPM beep's condition at one timer tick.
struct TMapBeepInputs {
    bool compatible = false;
    double tred = 0;
    bool rpmInRange = false;
    bool verifying = false; // the verification panel is shown
    double pcol = 0, verifyPcolMin = 0, verifyPcolMax = 0;
};
bool MapRpmBeep(const TMapBeepInputs& in);

} // namespace tesk
