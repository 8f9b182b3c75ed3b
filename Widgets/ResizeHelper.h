#pragma once
// Scales a form's or container's contents with it: a snapshot of the bounds and font size of
// every named control inside the target, and on each resize every control's bounds and font
// recomputed from the snapshot and the target's new size. Controls a layout manages are left to
// their layout.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QVector>

#include "Widgets/core/ResizeScaling.h"

class QWidget;

namespace tesk {

struct TResizeInfo {
    QPointer<QWidget> Control;
    QRect Bounds;
    int FontHeight = 0; // pixels
    bool CanUpdateSize = true;
    bool CanUpdateLocation = true;
    bool AutoSize = false; // placed by a layout
};

class TResizeHelper : public QObject {
    Q_OBJECT
public:
    explicit TResizeHelper(QObject* parent = nullptr);

    QWidget* Target() const { return FTarget; }
    // Takes a new snapshot of the target and its named controls, and follows its resizes.
    void SetTarget(QWidget* target);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool on) { FEnabled = on; }
    bool IgnoreNonameControls() const { return FIgnoreNoname; }
    void SetIgnoreNonameControls(bool on) { FIgnoreNoname = on; }
    bool AutoFormResize() const { return FAutoResize; }
    void SetAutoFormResize(bool on) { FAutoResize = on; }

    void UpdateTarget();
    // Only the controls on that page (of a notebook inside the target).
    void UpdatePage(QWidget* page);
    // A control that keeps its size and font (or its place) when not permitted; the first
    // permissions given stay.
    void AddIgnoredControl(QWidget* control, bool canUpdateLocation, bool canUpdateSize);
    const TResizeInfo* GetControlInfo(QWidget* control) const;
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
    void Apply(const QVector<TResizeInfo*>& infos);
    const TResizeInfo* Ignored(QWidget* control) const;

    QPointer<QWidget> FTarget;
    bool FEnabled = true;
    bool FIgnoreNoname = true;
    bool FAutoResize = true;
    bool FResizing = false;
    TResizeScales FScales;
    QVector<TResizeInfo> FInfos;
    QVector<TResizeInfo> FIgnored;
};

} // namespace tesk
