#pragma once
// Scales a form's or container's contents with it: a snapshot of the bounds, size limits and
// font height of every named control inside the target, and on each resize every control's
// bounds, limits and font recomputed from the snapshot and the target's new size. A control that
// a layout (or its parent) places is left to it: its font and the size limits the layout takes
// from it follow the scale, so the layout and the helper never set the same geometry.
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <unordered_map>
#include <vector>

#include "Widgets/core/ResizeScaling.h"

class QLayout;
class QWidget;

namespace tesk {

// A layout's margins and spacing as designed: room a layout takes besides its controls.
struct TResizeLayoutSpace {
    QPointer<QLayout> Layout;
    QMargins Margins;
    int Spacing = -1;
};

struct TResizeInfo {
    QPointer<QWidget> Control;
    TResizeSnapshot Snapshot;
    // What the helper gave the control last; other values are its own code's.
    TResizeLimits AppliedLimits;
    int AppliedFontHeight = 0;
    // The control's layout and the layouts nested in it.
    std::vector<TResizeLayoutSpace> Layouts;
};

class TResizeHelper : public QObject {
    Q_OBJECT
public:
    explicit TResizeHelper(QObject* parent = nullptr);

    QWidget* Target() const { return FTarget; }
    // Takes a new snapshot of the target and its named controls at their present size.
    void SetTarget(QWidget* target);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool on) { FEnabled = on; }
    bool IgnoreNonameControls() const { return FIgnoreNoname; }
    void SetIgnoreNonameControls(bool on) { FIgnoreNoname = on; }
    // On: every resize of the target updates it. Off: its owner calls UpdateTarget.
    bool AutoFormResize() const { return FAutoResize; }
    void SetAutoFormResize(bool on) { FAutoResize = on; }

    // Scales from the target's size.
    void UpdateTarget();
    // Scales from the room its owner gives the target (the main window: its scroll box's, so a
    // page grown past the room by its larger font does not enlarge the font again).
    void UpdateTarget(QSize size);
    // A control that keeps its size and font (or its place) when not permitted; the first
    // permissions given stay.
    void AddIgnoredControl(QWidget* control, bool canUpdateLocation, bool canUpdateSize);
    const TResizeInfo* GetControlInfo(const QWidget* control) const;
    // Snapshots the control and its children.
    void SetControlInfo(QWidget* control);

    TResizeScales Scales() const { return FScales; }

signals:
    void AfterResize();
    void UpdateControlSize(QWidget* control);
    void UpdateControlLocation(QWidget* control);
    void UpdateControlFont(QWidget* control, int height);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Forget(QObject* control);
    TResizeStep ApplyBounds(TResizeInfo& info);
    void ApplyFont(TResizeInfo& info, const TResizeStep& step);

    QPointer<QWidget> FTarget;
    bool FEnabled = true;
    bool FIgnoreNoname = true;
    bool FAutoResize = true;
    TResizeRun FRun;
    TResizeScales FScales;
    bool FApplied = false; // FScales have been applied since the snapshot
    std::vector<TResizeInfo> FInfos;
    std::unordered_map<const QObject*, size_t> FIndex;
    TResizeIgnoreList FIgnored;
};

} // namespace tesk
