#include "Widgets/core/ResizeScaling.h"

#include <algorithm>

#include "Services/Format.h"

namespace tesk {

TResizeScales ResizeScales(int snapshotWidth, int snapshotHeight, int newWidth, int newHeight) {
    TResizeScales scales;
    if (snapshotWidth > 0) scales.width = static_cast<double>(newWidth) / snapshotWidth;
    if (snapshotHeight > 0) scales.height = static_cast<double>(newHeight) / snapshotHeight;
    scales.font = std::min(scales.width, scales.height);
    return scales;
}

int ScaleLength(int length, double scale) { return static_cast<int>(Trunc(length * scale + 0.5)); }

int ScaleFontHeight(int height, double fontScale) {
    const double product = height * fontScale;
    const auto rounded = static_cast<int>(RoundHalfEven(product));
    if (rounded != 0) return rounded;
    return product < 0 ? -1 : 1;
}

namespace {
int ScaleMinimum(int length, double scale) { return length > 0 ? ScaleLength(length, scale) : length; }
int ScaleMaximum(int length, double scale) {
    return length < TResizeLimits::kNoMaximum ? std::min(ScaleLength(length, scale), TResizeLimits::kNoMaximum - 1) : length;
}
} // namespace

TResizeStep PlanResize(const TResizeSnapshot& snapshot, const TResizePermissions* ignored,
                       const TResizeScales& scales, const TResizeCurrent& current) {
    TResizeStep step;
    step.Bounds = current.Bounds;
    const bool sizePermitted = !ignored || ignored->CanUpdateSize;
    const bool locationPermitted = !ignored || ignored->CanUpdateLocation;
    const bool placed = !snapshot.IsTarget && !snapshot.LaidOut;
    if (sizePermitted && placed && !snapshot.AutoSize) {
        step.Size = true;
        step.Bounds.Width = ScaleLength(snapshot.Bounds.Width, scales.width);
        step.Bounds.Height = ScaleLength(snapshot.Bounds.Height, scales.height);
    }
    if (locationPermitted && placed) {
        step.Location = true;
        step.Bounds.Left = ScaleLength(snapshot.Bounds.Left, scales.width);
        step.Bounds.Top = ScaleLength(snapshot.Bounds.Top, scales.height);
    }
    if (sizePermitted && snapshot.FontHeight != 0 && current.FontHeight == current.AppliedFontHeight) {
        step.Font = true;
        step.FontHeight = ScaleFontHeight(snapshot.FontHeight, scales.font);
        // Scaled as it is given: a point size made a whole pixel height would change the print
        // even where the scale is 1. The smallest is a pixel's worth (3/4 point).
        if (snapshot.FontPoints > 0) step.FontPoints = std::max(snapshot.FontPoints * scales.font, 0.75);
    }
    // The limits a layout sizes a control by grow in step with its font (a square stays square;
    // the layout shares out the rest of the room); a control placed here follows its bounds'
    // scales. The target's limits are its owner's.
    if (sizePermitted && !snapshot.IsTarget && !(snapshot.Limits == TResizeLimits{}) &&
        current.Limits == current.AppliedLimits) {
        const TResizeLimits& l = snapshot.Limits;
        const double w = snapshot.LaidOut ? scales.font : scales.width;
        const double h = snapshot.LaidOut ? scales.font : scales.height;
        step.Limits = true;
        step.NewLimits = {ScaleMinimum(l.MinWidth, w), ScaleMinimum(l.MinHeight, h), ScaleMaximum(l.MaxWidth, w),
                          ScaleMaximum(l.MaxHeight, h)};
    }
    return step;
}

bool TResizeIgnoreList::Add(const void* control, TResizePermissions permissions) {
    return FList.emplace(control, permissions).second;
}

const TResizePermissions* TResizeIgnoreList::Find(const void* control) const {
    const auto it = FList.find(control);
    return it == FList.end() ? nullptr : &it->second;
}

std::string ResizeExceptionText(const std::string& exceptionClass, const std::string& message, int index, int stage) {
    return "$$$ Resizer Exception\r\n" + exceptionClass + ": " + message + "\r\nwhile resizing control " +
           std::to_string(index) + " at stage " + std::to_string(stage) + ".";
}

bool TResizeRun::Run(const std::function<void()>& update, const std::function<void(std::exception_ptr)>& failed) {
    if (FRunning) return false;
    FRunning = true;
    std::exception_ptr error;
    try {
        update();
    } catch (...) {
        // A control that refused its new bounds or font ends this update; the next one tries again.
        error = std::current_exception();
    }
    FRunning = false;
    if (error && failed) failed(error);
    return !error;
}

} // namespace tesk
