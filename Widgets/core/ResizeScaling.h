#pragma once
// The resize helper's decisions: scales from a snapshot size to a new size, the scaled bounds and
// font heights of the controls snapshotted at the old size, which of a control's size, place,
// font and size limits an update may change, the list of controls kept out of it, and the run of
// one update (no re-entry; a failure ends it quietly).
#include <exception>
#include <functional>
#include <string>
#include <unordered_map>

namespace tesk {

// How the snapshot walks a control's children: by the controls placed in it, by the components
// it owns, or by controls except in a notebook, whose pages it walks.
enum class TResizeChildrenPolicy { rcpPreferControls, rcpComponents, rcpControls };

struct TResizeScales {
    double width = 1.0;
    double height = 1.0;
    double font = 1.0; // the smaller of the two
    bool operator==(const TResizeScales&) const = default;
};
// A snapshot side of 0 (or less) cannot be scaled from: that side keeps the scale 1.
TResizeScales ResizeScales(int snapshotWidth, int snapshotHeight, int newWidth, int newHeight);

// length x scale + 0.5, truncated towards zero.
int ScaleLength(int length, double scale);
// height x scale, rounded half to even; a result of 0 becomes 1 (or -1 for a negative product),
// since a font never gets height 0.
int ScaleFontHeight(int height, double fontScale);

// Unnamed controls are left out of the snapshot (with their children) while the switch is on.
inline bool TakesSnapshot(bool named, bool ignoreNonameControls) { return named || !ignoreNonameControls; }

struct TResizeBounds {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const TResizeBounds&) const = default;
};

// A control's size limits; 0 for no minimum, kNoMaximum for no maximum.
struct TResizeLimits {
    static constexpr int kNoMaximum = 16777215;
    int MinWidth = 0;
    int MinHeight = 0;
    int MaxWidth = kNoMaximum;
    int MaxHeight = kNoMaximum;
    bool operator==(const TResizeLimits&) const = default;
};

// How a control stood when the snapshot was taken.
struct TResizeSnapshot {
    TResizeBounds Bounds;
    TResizeLimits Limits;
    int FontHeight = 0;    // 0: the control has no font of its own to scale
    double FontPoints = 0; // a font sized in points: its size (its pixel height rounds it)
    bool AutoSize = false; // sizes itself (or fills its parent): moved, never sized
    bool LaidOut = false;  // its parent's layout places and sizes it: only its font and limits follow
    bool IsTarget = false;
};

// An ignored control's permissions; a control not in the list may have everything changed.
struct TResizePermissions {
    bool CanUpdateLocation = true;
    bool CanUpdateSize = true;
};

// What one update does to one control.
struct TResizeStep {
    bool Size = false;     // Bounds' width and height are new
    bool Location = false; // Bounds' left and top are new
    TResizeBounds Bounds;  // the others are the control's current ones
    bool Font = false;
    int FontHeight = 0;
    double FontPoints = 0; // for a font sized in points: its new size, never 0
    bool Limits = false;
    TResizeLimits NewLimits;
};

// A control as it stands now, and the limits and font height the helper gave it last (the
// snapshot's before the first update).
struct TResizeCurrent {
    TResizeBounds Bounds;
    TResizeLimits Limits;
    int FontHeight = 0;
    TResizeLimits AppliedLimits;
    int AppliedFontHeight = 0;
};

// ignored: the control's entry in the ignore list, or null. Limits or a font height that the
// control's own code has changed since the helper's last update are that code's: the helper
// leaves them, so the two never undo each other.
TResizeStep PlanResize(const TResizeSnapshot& snapshot, const TResizePermissions* ignored,
                       const TResizeScales& scales, const TResizeCurrent& current);

// Controls that keep their size (and font) or their place; the first permissions given stay.
class TResizeIgnoreList {
public:
    // False when the control was already listed (its permissions are left as they were).
    bool Add(const void* control, TResizePermissions permissions);
    const TResizePermissions* Find(const void* control) const;
    void Remove(const void* control) { FList.erase(control); }
    bool Empty() const { return FList.empty(); }

private:
    std::unordered_map<const void*, TResizePermissions> FList;
};

// The debugging box's text for a failed update; stage 1 to 4, index of the snapshot in hand.
std::string ResizeExceptionText(const std::string& exceptionClass, const std::string& message, int index, int stage);

// One update at a time: an update that resizes the target again does not start another, and an
// exception ends the update quietly, leaving the flag cleared for the next resize.
class TResizeRun {
public:
    bool Running() const { return FRunning; }
    // Whether the update ran to its end. failed, when given, hears of the exception that ended it.
    bool Run(const std::function<void()>& update, const std::function<void(std::exception_ptr)>& failed = {});

private:
    bool FRunning = false;
};

} // namespace tesk
