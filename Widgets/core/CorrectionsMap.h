#pragma once
// Rules of the corrections map control: the 12 x 12 bank maps' value buttons and keys (with
// smoothing), the axis labels of the map types, the live operating point's tracking in both
// styles, and the banks' "changed" flags.
#include <array>
#include <atomic>
#include <optional>
#include <span>
#include <string>

namespace tesk {

inline constexpr int kMapSize = 12;
inline constexpr int kMapCorrLimit = 127;
using TMapValues = std::array<int, kMapSize * kMapSize>; // row-major: [row * 12 + column]

// Set by the editor on the UI thread, read and cleared by the corrections page's write, which
// may run on the polling thread during an auto-save.
class TMapBankFlags {
public:
    void Set(int bank) { Flag(bank).store(true); }
    bool Changed(int bank) const { return bank == 1 ? FBank1.load() : FBank2.load(); }
    // Reads and clears in one step, so an edit made meanwhile is never lost.
    bool Take(int bank) { return Flag(bank).exchange(false); }
    void ClearAll() {
        FBank1.store(false);
        FBank2.store(false);
    }

private:
    std::atomic<bool>& Flag(int bank) { return bank == 1 ? FBank1 : FBank2; }
    std::atomic<bool> FBank1{false}, FBank2{false};
};

struct TMapSelection {
    int left = 0, top = 0, right = 0, bottom = 0; // inclusive; clamped to the map before use
};

enum class TMapButton { Plus1, Minus1, Plus5, Minus5, Zero };
// Every selected cell changes and clamps to [-127, 127]; true when any value changed.
bool ApplyMapButton(TMapValues& values, TMapSelection selection, TMapButton button);

enum class TMapKey { Up, Down, Zero, Other };
struct TMapModifiers {
    bool ctrl = false, shift = false, alt = false;
};
// Exactly Ctrl steps by 1 and Ctrl+Shift by 5; Ctrl+"0" zeroes the selection. With smoothing an
// Up or Down also moves the cells bordering the selection's sides (not its corners).
bool ApplyMapKey(TMapValues& values, TMapSelection selection, TMapKey key, TMapModifiers modifiers, bool smoothing);

// Row and column axis labels of a map type (1 to 6); nothing for another type.
struct TMapAxisLabels {
    const char* rows;
    const char* columns;
};
std::optional<TMapAxisLabels> MapAxisLabels(int corrsType);
// Which live reading a map type puts on the rows (first) and on the columns.
enum class TMapQuantity { PetrolTime, Rpm, Vacuum };
std::optional<std::pair<TMapQuantity, TMapQuantity>> MapQuantities(int corrsType);

// A value cell's text: the value, or value + 127 in relative mode.
std::string MapCellText(int value, bool relative);

// Older tracking: the first point above v, else the last; clamped to count - 1.
int TrackOlder(std::span<const double, kMapSize> points, double v, int count);
// Newer tracking (0.001 tolerance): the interval's upper index, and the nearest point.
int TrackInterval(std::span<const double, kMapSize> points, double v);
int TrackNearest(std::span<const double, kMapSize> points, double v, int count);

// The older style serves controllers with a known identity before release "K".
enum class TMapStyle { Older, Newer };
TMapStyle MapTrackingStyle(bool hasIdentity, bool releaseAtLeastK);

// Where the live operating point lies in the map. Older style: row and column only; newer
// style: the nearest point (row, column) and the upper ends of the intervals around it.
struct TMapOperatingPoint {
    int row = 0, column = 0;
    int intervalRow = 0, intervalColumn = 0;
    bool operator==(const TMapOperatingPoint&) const = default;
};
// Tracks the point for live row and column values; true when any index moved.
bool TrackOperatingPoint(TMapStyle style, std::span<const double, kMapSize> rowPoints,
                         std::span<const double, kMapSize> columnPoints, double rowValue, double columnValue,
                         TMapOperatingPoint& point);
// The newer style's 2 x 2 block around the point: the interval's lower and upper index, an
// interval index of 0 counting as 1.
bool InOperatingBlock(const TMapOperatingPoint& point, int row, int column);

} // namespace tesk
