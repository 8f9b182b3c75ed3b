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

// The controls of one notebook page, updated on their own by UpdatePage.
struct TInfosForPage {
    QPointer<QWidget> Parent;          // the page
    size_t ParentInfo = 0;             // the page's own snapshot
    std::vector<size_t> Infos;         // its controls' snapshots, in snapshot order
};

class TResizeHelper : public QObject {
    Q_OBJECT
public:
    // A helper made inside a form hooks the form's creation and resize (see AutoFormCreate).
    explicit TResizeHelper(QObject* parent = nullptr);
    ~TResizeHelper() override;

    QWidget* Target() const { return FTarget; }
    // Takes a new snapshot of the target and its named controls at their present size.
    void SetTarget(QWidget* target);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool on) { FEnabled = on; }
    bool IgnoreNonameControls() const { return FIgnoreNoname; }
    void SetIgnoreNonameControls(bool on) { FIgnoreNoname = on; }
    TResizeChildrenPolicy ResizeChildrenPolicy() const { return FPolicy; }
    void SetResizeChildrenPolicy(TResizeChildrenPolicy policy) { FPolicy = policy; }
    // On: every resize of the owning form (of the target, without one) updates the target.
    // Off: its owner calls UpdateTarget.
    bool AutoFormResize() const { return FAutoResize; }
    void SetAutoFormResize(bool on) { FAutoResize = on; }
    // The owning form's creation (once its constructor has run and events flow) or each of its
    // shows makes the form the target and fires AfterCreate or AfterShow. The two exclude each
    // other: turning one on turns the other off.
    bool AutoFormCreate() const { return FAutoCreate; }
    void SetAutoFormCreate(bool on);
    bool AutoFormShow() const { return FAutoShow; }
    void SetAutoFormShow(bool on);
    // The first window up the helper's parents, through widgets only; null when there is none.
    QWidget* OwningForm() const;
    // The screen's size, read once on first use and kept.
    int MainScreenWidth() const;
    int MainScreenHeight() const;

    // Scales from the target's size.
    void UpdateTarget();
    // Scales from the room its owner gives the target (the main window: its scroll box's, so a
    // page grown past the room by its larger font does not enlarge the font again).
    // again: even at the scales applied last (the contents were changed by their own code).
    void UpdateTarget(QSize size, bool again = false);
    // The controls of one notebook page, at the target's scales.
    void UpdatePage(QWidget* page);
    const TInfosForPage* PageInfos(const QWidget* page) const;
    // A control that keeps its size and font (or its place) when not permitted; the first
    // permissions given stay.
    void AddIgnoredControl(QWidget* control, bool canUpdateLocation, bool canUpdateSize);
    const TResizeInfo* GetControlInfo(const QWidget* control) const;
    // Snapshots the control and its children.
    void SetControlInfo(QWidget* control);

    TResizeScales Scales() const { return FScales; }
    double WidthScale() const { return FScales.width; }
    double HeightScale() const { return FScales.height; }
    double FontScale() const { return FScales.font; }

    // Off in the program: on, a failed update shows its exception in a box instead of ending
    // quietly.
    static constexpr bool kShowResizeExceptions = false;

signals:
    void AfterCreate();
    void AfterShow();
    void AfterResize();
    void UpdateControlSize(QWidget* control);
    void UpdateControlLocation(QWidget* control);
    void UpdateControlFont(QWidget* control, int height);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Forget(QObject* control);
    void FormCreated();
    // Whether it ran to its end.
    bool RunUpdate(const std::vector<size_t>& infos);
    void SnapshotChildren(QWidget* control);
    TResizeStep ApplyBounds(TResizeInfo& info);
    void ApplyFont(TResizeInfo& info, const TResizeStep& step);

    QPointer<QWidget> FTarget;
    bool FEnabled = true;
    bool FIgnoreNoname = true;
    bool FAutoResize = true;
    bool FAutoCreate = false;
    bool FAutoShow = false;
    bool FDestroying = false;
    TResizeChildrenPolicy FPolicy = TResizeChildrenPolicy::rcpPreferControls;
    mutable QSize FScreen;
    QPointer<QWidget> FForm;
    // Where the update stands, for the debugging box.
    int FStage = 0;
    size_t FStep = 0;
    std::vector<TInfosForPage> FPages;
    int FFilling = -1; // the page list being filled by the snapshot
    TResizeRun FRun;
    TResizeScales FScales;
    bool FApplied = false; // FScales have been applied since the snapshot
    std::vector<TResizeInfo> FInfos;
    std::unordered_map<const QObject*, size_t> FIndex;
    TResizeIgnoreList FIgnored;
};

} // namespace tesk
