#include "Widgets/ResizeHelper.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QFontInfo>
#include <QLayout>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWidget>

#include "Widgets/RWNotebook.h"

namespace tesk {

namespace {

bool LayoutHolds(const QLayout* layout, const QWidget* w) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w) return true;
        if (const QLayout* inner = item->layout(); inner && LayoutHolds(inner, w)) return true;
    }
    return false;
}

// Widgets whose own code places their children: the helper leaves those children's geometry to them.
bool PlacesItsChildren(const QWidget* parent) {
    return qobject_cast<const TRWNotebook*>(parent) || qobject_cast<const QSplitter*>(parent) ||
           qobject_cast<const QStackedWidget*>(parent) || qobject_cast<const QTabWidget*>(parent) ||
           qobject_cast<const QAbstractScrollArea*>(parent) || qobject_cast<const QComboBox*>(parent) ||
           qobject_cast<const QAbstractSpinBox*>(parent) || parent->objectName().startsWith("qt_");
}

bool PlacedByParent(const QWidget* w) {
    const QWidget* parent = w->parentWidget();
    if (!parent) return false;
    if (parent->layout() && LayoutHolds(parent->layout(), w)) return true;
    return PlacesItsChildren(parent);
}

void SnapshotLayout(QLayout* layout, std::vector<TResizeLayoutSpace>& into) {
    into.push_back({layout, layout->contentsMargins(), layout->spacing()});
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout* inner = layout->itemAt(i)->layout()) SnapshotLayout(inner, into);
}

TResizeLimits LimitsOf(const QWidget* w) {
    const QSize min = w->minimumSize();
    const QSize max = w->maximumSize();
    return {min.width(), min.height(), max.width(), max.height()};
}

} // namespace

TResizeHelper::TResizeHelper(QObject* parent) : QObject(parent) {}

void TResizeHelper::SetTarget(QWidget* target) {
    if (FTarget) FTarget->removeEventFilter(this);
    for (const TResizeInfo& info : FInfos)
        if (info.Control) disconnect(info.Control, &QObject::destroyed, this, nullptr);
    FTarget = target;
    FInfos.clear();
    FIndex.clear();
    FScales = {};
    FApplied = false;
    if (!target) return;
    SetControlInfo(target);
    target->installEventFilter(this);
}

void TResizeHelper::SetControlInfo(QWidget* control) {
    if (!control || !TakesSnapshot(!control->objectName().isEmpty(), FIgnoreNoname)) return;
    // Qt's own parts of a compound control (a scroll area's viewport) follow the control; what
    // they hold is the page's again.
    if (!control->objectName().startsWith("qt_")) {
        auto [it, added] = FIndex.emplace(control, FInfos.size());
        if (added) {
            FInfos.push_back(TResizeInfo{control, {}, {}, 0, {}});
            connect(control, &QObject::destroyed, this, &TResizeHelper::Forget);
        }
        TResizeSnapshot& s = FInfos[it->second].Snapshot;
        const QRect g = control->geometry();
        s.Bounds = {g.x(), g.y(), g.width(), g.height()};
        s.Limits = LimitsOf(control);
        s.FontHeight = QFontInfo(control->font()).pixelSize();
        s.FontPoints = control->font().pixelSize() > 0 ? 0 : control->font().pointSizeF();
        s.IsTarget = control == FTarget;
        FInfos[it->second].AppliedLimits = s.Limits;
        FInfos[it->second].Layouts.clear();
        if (control->layout()) SnapshotLayout(control->layout(), FInfos[it->second].Layouts);
        FInfos[it->second].AppliedFontHeight = s.FontHeight;
        s.LaidOut = !s.IsTarget && PlacedByParent(control);
        // Placed by hand at the size its contents ask for: it sizes itself (a label fitted to its text).
        s.AutoSize = !s.LaidOut && !s.IsTarget && control->sizeHint().isValid() && control->size() == control->sizeHint();
    }
    for (QWidget* child : control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow()) SetControlInfo(child);
}

void TResizeHelper::Forget(QObject* control) {
    const auto it = FIndex.find(control);
    if (it == FIndex.end()) return;
    FInfos[it->second].Control = nullptr;
    FIndex.erase(it);
    FIgnored.Remove(control);
}

const TResizeInfo* TResizeHelper::GetControlInfo(const QWidget* control) const {
    const auto it = FIndex.find(control);
    return it == FIndex.end() ? nullptr : &FInfos[it->second];
}

void TResizeHelper::AddIgnoredControl(QWidget* control, bool canUpdateLocation, bool canUpdateSize) {
    if (!control || !FIgnored.Add(control, {canUpdateLocation, canUpdateSize})) return;
    if (!canUpdateSize) {
        // Its own size, or it would take its parent's scaled font.
        QFont font = control->font();
        font.setPixelSize(QFontInfo(font).pixelSize());
        control->setFont(font);
    }
    connect(control, &QObject::destroyed, this, [this](QObject* gone) { FIgnored.Remove(gone); });
}

void TResizeHelper::UpdateTarget() {
    if (FTarget) UpdateTarget(FTarget->size());
}

void TResizeHelper::UpdateTarget(QSize size) {
    if (FRun.Running() || !FTarget || !FEnabled || FInfos.empty()) return;
    const TResizeBounds& snap = FInfos.front().Snapshot.Bounds;
    const TResizeScales scales = ResizeScales(snap.Width, snap.Height, size.width(), size.height());
    // Nothing to do at the scales already applied: a resize to the same size costs nothing.
    if (FApplied && scales == FScales) return;
    FScales = scales;
    FRun.Run([this] {
        // Bounds first, then fonts, and only then the controls' owners are told where they are,
        // as they may place things by the control's font. Indexes, never iterators: an owner's
        // reaction may free a control.
        std::vector<TResizeStep> steps(FInfos.size());
        for (size_t i = 0; i < FInfos.size(); ++i)
            if (FInfos[i].Control) steps[i] = ApplyBounds(FInfos[i]);
        for (size_t i = 0; i < FInfos.size(); ++i)
            if (FInfos[i].Control) ApplyFont(FInfos[i], steps[i]);
        FApplied = true;
    });
}

TResizeStep TResizeHelper::ApplyBounds(TResizeInfo& info) {
    QWidget* w = info.Control;
    const QRect g = w->geometry();
    const TResizeCurrent current{{g.x(), g.y(), g.width(), g.height()}, LimitsOf(w), QFontInfo(w->font()).pixelSize(),
                                 info.AppliedLimits, info.AppliedFontHeight};
    const TResizeStep step = PlanResize(info.Snapshot, FIgnored.Find(w), FScales, current);
    if (step.Limits) {
        const TResizeLimits& l = step.NewLimits;
        if (!(l == current.Limits)) {
            w->setMinimumSize(l.MinWidth, l.MinHeight);
            w->setMaximumSize(l.MaxWidth, l.MaxHeight);
        }
        info.AppliedLimits = l;
    }
    // A layout's own room grows with the fonts of what it holds, or the larger print would not fit
    // the proportionally larger form.
    if (step.Font)
        for (const TResizeLayoutSpace& space : info.Layouts) {
            if (!space.Layout) continue;
            const QMargins& m = space.Margins;
            const double f = FScales.font;
            const QMargins scaled(ScaleLength(m.left(), f), ScaleLength(m.top(), f), ScaleLength(m.right(), f),
                                  ScaleLength(m.bottom(), f));
            if (space.Layout->contentsMargins() != scaled) space.Layout->setContentsMargins(scaled);
            if (space.Spacing >= 0 && space.Layout->spacing() != ScaleLength(space.Spacing, f))
                space.Layout->setSpacing(ScaleLength(space.Spacing, f));
        }
    if (step.Size || step.Location) {
        const QRect bounds(step.Bounds.Left, step.Bounds.Top, step.Bounds.Width, step.Bounds.Height);
        if (bounds != g) w->setGeometry(bounds);
        if (step.Size) emit UpdateControlSize(w);
    }
    return step;
}

void TResizeHelper::ApplyFont(TResizeInfo& info, const TResizeStep& step) {
    QWidget* w = info.Control;
    if (step.Font) {
        // Only the size changes, in the unit the font was given in; the rest (bold, family) stays.
        QFont font = w->font();
        if (step.FontPoints > 0)
            font.setPointSizeF(step.FontPoints);
        else
            font.setPixelSize(step.FontHeight < 0 ? -step.FontHeight : step.FontHeight);
        if (font.pixelSize() != w->font().pixelSize() || font.pointSizeF() != w->font().pointSizeF()) w->setFont(font);
        info.AppliedFontHeight = QFontInfo(w->font()).pixelSize();
        // A control that sizes itself to its contents does so at its new font.
        if (info.Snapshot.AutoSize) w->adjustSize();
        emit UpdateControlFont(w, step.FontHeight);
    }
    if (step.Location) emit UpdateControlLocation(w);
}

bool TResizeHelper::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FTarget && event->type() == QEvent::Resize && FAutoResize && FEnabled) {
        UpdateTarget();
        emit AfterResize();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tesk
