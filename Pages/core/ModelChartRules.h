#pragma once
// The model chart's rules: which points count, finding a point under the mouse or nearest to a
// Tb, the slope line, the multiplier and trend curves, and every mouse and key edit with its
// clamps and refusals. The chart widget draws what these return and forwards its events here.
#include "Pages/core/ModelCalculation.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace tesk {

// Both coordinates in 0..30000.
bool ModelPointValid(const TModelXY& p);

// The last index of the run of present points from 0: a point is present when its variables are
// valid or else its working-copy entry is (absent beyond the working copy); -1 when point 0 is not.
int FindLastPointForModelChart(std::span<const TModelXY> variables, std::span<const TModelXY> workingCopy);

// The first point within 0.45 ms of (x, y) in both directions; -1 when none.
int LocateExact(std::span<const TModelXY> points, double x, double y);
// The point whose Tb is nearest to value, by the midpoints between neighbours; 0 with fewer than two.
int LocateNearest(std::span<const TModelXY> points, double value);

struct TSlopeLine {
    double tilt = 0;
    std::vector<TModelXY> points; // empty when the tilt is 0 by rule
};
// The line from point 0 through point min(idx, 4) (idx -1: the last point), reaching past the
// bottom axis maximum.
TSlopeLine ModelSlopeLine(std::span<const TModelXY> points, int idx, double bottomMax);

// Tg / Tb per point; a point at Tb 0 takes point 0's Tg.
std::vector<TModelXY> ModelMultiplier(std::span<const TModelXY> points);

// The trend of LocalPcol over Tb: the least-squares cubic through the first `count` map points
// whose Tb and LocalPcol are both non-zero, sampled at every ms from the least Tb across the span.
// Nothing (nullopt) when the span is below 5 ms; a singular fit gives the curve at 0.
std::optional<std::vector<TModelXY>> TrendCurveX3(std::span<const TModelMapPoint> points, int count);

struct TModelTrendInput {
    bool multiplierVisible = false;
    bool changesSensing = false; // the strategies' injection-system changes sensing
    TModelMaps maps;
};
struct TModelTrends {
    std::vector<TModelXY> petrol;
    std::vector<TModelXY> gas;
};
// Both trend curves with their stop rules: none with the multiplier hidden, with changes sensing on
// or with fewer than 15 petrol points in use (counts are cut to the maps); a petrol span below
// 5 ms stops the gas curve too, and the gas curve needs 15 gas points and a span of its own.
TModelTrends ModelTrendsX3(const TModelTrendInput& input);

// Per-class mean Tb marks on the X axis, one per class in class order (empty classes at 0).
std::vector<TModelXY> PetrolClassMarks(std::span<const TModelMapPoint> points, int count);

// Left axis maximum for the greatest Tg: 30 unless the model rises above it.
double ModelLeftAxisMax(double greatestTg);

// ---- edits on the working copy

enum class TModelKey { PageUp, PageDown, Left, Right, Up, Down, Insert, Delete, Other };

struct TModelKeyState {
    bool shift = false;
    bool ctrl = false;
    bool otherModifiers = false; // Alt, Meta
    bool leftButtonDown = false;
    bool rightButtonDown = false;
};

struct TModelEditResult {
    bool changed = false;  // a value actually changed (the manual-change mark)
    bool beep = false;     // refused
    int selection = -1;    // the point selected afterwards (-1: keep none)
    TUpDownButton move = TUpDownButton::Other; // Move asked for (Ctrl+Page Up/Down)
    TUpDownButton tilt = TUpDownButton::Other; // Tilt asked for (Page Up/Down)
};

// One key on point a. leftAxisMax bounds Up.
TModelEditResult ApplyModelKey(std::vector<TModelXY>& points, int a, TModelKey key, const TModelKeyState& state,
                               double leftAxisMax);

// Dragging point i to the mouse's values: inner points' Tb follows within 0.5 ms of the
// neighbours, the end points' Tb stays; Tg follows while the mouse value is not negative.
bool DragModelPoint(std::vector<TModelXY>& points, int i, double mouseX, double mouseY);

// Right click at (x, y): inserted in Tb order unless the model is full (beep) or empty, or a
// point lies there. Returns the result with the new point selected.
TModelEditResult InsertModelPointAt(std::vector<TModelXY>& points, double x, double y);
// Deleting point i; the first and the last are refused.
TModelEditResult DeleteModelPoint(std::vector<TModelXY>& points, int i);

// The chart's working copy of the model points. The UI thread edits it; the page's write, which
// may run on the polling thread, copies it out under the same lock.
class TModelWorkingCopy {
public:
    std::vector<TModelXY> Points() const;
    void SetPoints(std::vector<TModelXY> points);
    // Runs edit on the points under the lock; returns what edit returns.
    template <class F>
    auto Edit(F&& edit) {
        std::lock_guard lock(FMutex);
        return edit(FPoints);
    }
    size_t Count() const;

private:
    mutable std::mutex FMutex;
    std::vector<TModelXY> FPoints;
};

// ---- the page's write sequence

enum class TModelAutoSave { Disabled, Enabled };

// The three flags that steer the model page's write under automatic saving. The UI thread sets
// them while a write may run on the polling thread: a write takes the requests it starts with,
// and one made meanwhile stays for the next write.
class TModelWriteState {
public:
    std::atomic<bool> ManualWrite{false}; // the user asked for the write (Enter, "Write", leaving the page)
    std::atomic<bool> Standard{false};    // "Default" or Standard under automatic saving
    std::atomic<bool> EditMode{false};    // the chart's edit mode carried across a write and the next redraw

    struct TSteps {
        std::function<void()> copyWorkingCopy; // working copy -> model-point variables
        std::function<void()> writeModel;      // calibration parameters and model to the device
        std::function<void()> clearGasMap;     // without a question
    };
    // Runs the write in order and returns the manual-change mark afterwards. autoSaving: settings
    // are saved automatically; stateDisabled: the logic's auto-save state is "disabled".
    bool Write(bool autoSaving, bool stateDisabled, bool chartEditModeActive, bool manualChange, const TSteps& steps);
};

} // namespace tesk
