/*
 * Edits a square grid of correction values kept in a flat row-major array, and finds the operating
 * point's cell from the axis breakpoints. Button and key commands change a clamped selection and
 * report whether any cell really changed. The tracking style (older or newer) is picked by
 * `MapTrackingStyle` and applied by `TrackOperatingPoint`. `InOperatingBlock` marks the 2x2 block
 * around the tracked interval.
 */
#include "Widgets/core/CorrectionsMap.h"

#include <algorithm>

namespace tesk {
namespace {
constexpr double kTolerance = 0.001;

// Reorders reversed corners and clamps them into the grid, so a selection dragged up or left, or
// partly outside the grid, still covers the cells that exist.
TMapSelection Clamped(TMapSelection s) {
    const auto c = [](int v) { return std::clamp(v, 0, kMapSize - 1); };
    return {c(std::min(s.left, s.right)), c(std::min(s.top, s.bottom)), c(std::max(s.left, s.right)),
            c(std::max(s.top, s.bottom))};
}

// Reports a change only when the stored value differs, so a cell already at the limit, or zeroing
// a zero, counts as unchanged.
bool Store(TMapValues& values, int row, int column, int value) {
    if (row < 0 || row >= kMapSize || column < 0 || column >= kMapSize) return false;
    value = std::clamp(value, -kMapCorrLimit, kMapCorrLimit);
    int& cell = values[row * kMapSize + column];
    if (cell == value) return false;
    cell = value;
    return true;
}
} // namespace

bool ApplyMapButton(TMapValues& values, TMapSelection selection, TMapButton button) {
    const TMapSelection s = Clamped(selection);
    bool changed = false;
    for (int c = s.left; c <= s.right; ++c)
        for (int r = s.top; r <= s.bottom; ++r) {
            const int old = values[r * kMapSize + c];
            int value = 0;
            switch (button) {
            case TMapButton::Plus1: value = old + 1; break;
            case TMapButton::Minus1: value = old - 1; break;
            case TMapButton::Plus5: value = old + 5; break;
            case TMapButton::Minus5: value = old - 5; break;
            case TMapButton::Zero: value = 0; break;
            }
            changed |= Store(values, r, c, value);
        }
    return changed;
}

bool ApplyMapKey(TMapValues& values, TMapSelection selection, TMapKey key, TMapModifiers modifiers, bool smoothing) {
    // Only Ctrl without Alt acts; Shift raises the step to 5.
    if (!modifiers.ctrl || modifiers.alt) return false;
    const int step = modifiers.shift ? 5 : 1;
    const int delta = key == TMapKey::Up ? step : key == TMapKey::Down ? -step : 0;
    // With Shift+Zero, or any other key, the delta is 0 and nothing is zeroed, so every cell keeps
    // its value.
    const bool zero = key == TMapKey::Zero && !modifiers.shift;
    const TMapSelection s = Clamped(selection);
    bool changed = false;
    for (int c = s.left; c <= s.right; ++c)
        for (int r = s.top; r <= s.bottom; ++r) {
            const int old = values[r * kMapSize + c];
            changed |= Store(values, r, c, zero ? 0 : old + delta);
        }
    // Smoothing moves the ring of cells bordering the selection by the same delta, once each. The
    // diagonal corner cells are left out, and cells outside the grid are skipped.
    if (zero || !smoothing || delta == 0) return changed;
    const auto shift = [&](int r, int c) {
        if (r >= 0 && r < kMapSize && c >= 0 && c < kMapSize) changed |= Store(values, r, c, values[r * kMapSize + c] + delta);
    };
    for (int c = s.left; c <= s.right; ++c) {
        shift(s.top - 1, c);
        shift(s.bottom + 1, c);
    }
    for (int r = s.top; r <= s.bottom; ++r) {
        shift(r, s.left - 1);
        shift(r, s.right + 1);
    }
    return changed;
}

std::optional<TMapAxisLabels> MapAxisLabels(int corrsType) {
    static const TMapAxisLabels labels[] = {{"P", "RPM"}, {"P", "MAP"}, {"MAP", "RPM"},
                                            {"MAP", "P"}, {"RPM", "P"}, {"RPM", "MAP"}};
    // Only types 1..6 have labels; any other type gives `nullopt`.
    if (corrsType < 1 || corrsType > 6) return std::nullopt;
    return labels[corrsType - 1];
}

std::optional<std::pair<TMapQuantity, TMapQuantity>> MapQuantities(int corrsType) {
    using Q = TMapQuantity;
    static const std::pair<Q, Q> quantities[] = {{Q::PetrolTime, Q::Rpm}, {Q::PetrolTime, Q::Vacuum}, {Q::Vacuum, Q::Rpm},
                                                 {Q::Vacuum, Q::PetrolTime}, {Q::Rpm, Q::PetrolTime}, {Q::Rpm, Q::Vacuum}};
    if (corrsType < 1 || corrsType > 6) return std::nullopt;
    return quantities[corrsType - 1];
}

// In relative mode 127 is added: -27 shows as "100".
std::string MapCellText(int value, bool relative) { return std::to_string(relative ? value + 127 : value); }

// For ascending points this finds the first breakpoint above v, or the last index when none is
// above it. With points 0,10,20…, v = 15 gives 2. The result is then clamped to 0..count-1.
int TrackOlder(std::span<const double, kMapSize> points, double v, int count) {
    int index = kMapSize - 1;
    if (points[kMapSize - 1] > v)
        for (int i = 0; i < kMapSize; ++i)
            if (points[i] > v) {
                index = i;
                break;
            }
    return std::clamp(index, 0, std::max(0, count - 1));
}

// Finds the first breakpoint at or above v, within tolerance: with points 0,10,20…, v = 15 gives 2
// and v = 10 gives 1.
int TrackInterval(std::span<const double, kMapSize> points, double v) {
    if (points[kMapSize - 1] <= v + kTolerance) return kMapSize - 1;
    for (int i = 0; i < kMapSize; ++i)
        if (points[i] >= v - kTolerance) return i;
    return kMapSize - 1;
}

// Finds the first breakpoint that v passes by no more than half the gap to the next point. With
// points 0,10,20…, v = 14 gives 1 and v = 16 gives 2.
int TrackNearest(std::span<const double, kMapSize> points, double v, int count) {
    int index = kMapSize - 1;
    if (points[kMapSize - 1] > v + kTolerance)
        for (int i = 0; i < kMapSize; ++i) {
            const double half = i < kMapSize - 1 ? (points[i + 1] - points[i]) / 2 : 0;
            if (points[i] >= v - half - kTolerance) {
                index = i;
                break;
            }
        }
    return std::clamp(index, 0, std::max(0, count - 1));
}

TMapStyle MapTrackingStyle(bool hasIdentity, bool releaseAtLeastK) {
    return hasIdentity && !releaseAtLeastK ? TMapStyle::Older : TMapStyle::Newer;
}

bool TrackOperatingPoint(TMapStyle style, std::span<const double, kMapSize> rowPoints,
                         std::span<const double, kMapSize> columnPoints, double rowValue, double columnValue,
                         TMapOperatingPoint& point) {
    // Working on a copy lets the whole point be compared, including the interval fields that the
    // older style leaves as they were.
    TMapOperatingPoint next = point;
    if (style == TMapStyle::Older) {
        next.row = TrackOlder(rowPoints, rowValue, kMapSize);
        next.column = TrackOlder(columnPoints, columnValue, kMapSize);
    } else {
        next.intervalRow = TrackInterval(rowPoints, rowValue);
        next.intervalColumn = TrackInterval(columnPoints, columnValue);
        next.row = TrackNearest(rowPoints, rowValue, kMapSize);
        next.column = TrackNearest(columnPoints, columnValue, kMapSize);
    }
    const bool changed = !(next == point);
    point = next;
    return changed;
}

bool InOperatingBlock(const TMapOperatingPoint& point, int row, int column) {
    // The block covers `intervalRow`-1 and `intervalRow` (and the same for columns); an interval
    // of 0 counts as 1, giving rows 0..1.
    const int upperRow = std::max(1, point.intervalRow), upperColumn = std::max(1, point.intervalColumn);
    return (row == upperRow - 1 || row == upperRow) && (column == upperColumn - 1 || column == upperColumn);
}

} // namespace tesk
