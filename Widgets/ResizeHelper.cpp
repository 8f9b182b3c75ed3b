#include "Widgets/ResizeHelper.h"

#include <QEvent>
#include <QFontInfo>
#include <QLayout>
#include <QWidget>

namespace tesk {

namespace {
bool InLayout(const QWidget* w) {
    const QWidget* parent = w->parentWidget();
    return parent && parent->layout() && parent->layout()->indexOf(const_cast<QWidget*>(w)) >= 0;
}
} // namespace

TResizeHelper::TResizeHelper(QObject* parent) : QObject(parent) {}

void TResizeHelper::SetTarget(QWidget* target) {
    if (FTarget) FTarget->removeEventFilter(this);
    FTarget = target;
    FInfos.clear();
    if (!target) return;
    SetControlInfo(target);
    target->installEventFilter(this);
}

void TResizeHelper::SetControlInfo(QWidget* control) {
    if (!control) return;
    if (FIgnoreNoname && control->objectName().isEmpty()) return;
    TResizeInfo* info = nullptr;
    for (TResizeInfo& existing : FInfos)
        if (existing.Control == control) info = &existing;
    if (!info) {
        FInfos.append(TResizeInfo{});
        info = &FInfos.back();
        info->Control = control;
    }
    info->Bounds = control->geometry();
    info->FontHeight = QFontInfo(control->font()).pixelSize();
    info->AutoSize = InLayout(control);
    for (QWidget* child : control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow()) SetControlInfo(child);
}

const TResizeInfo* TResizeHelper::GetControlInfo(QWidget* control) const {
    for (const TResizeInfo& info : FInfos)
        if (info.Control == control) return &info;
    return nullptr;
}

void TResizeHelper::AddIgnoredControl(QWidget* control, bool canUpdateLocation, bool canUpdateSize) {
    if (!control || Ignored(control)) return;
    TResizeInfo info;
    info.Control = control;
    info.CanUpdateLocation = canUpdateLocation;
    info.CanUpdateSize = canUpdateSize;
    FIgnored.append(info);
}

const TResizeInfo* TResizeHelper::Ignored(QWidget* control) const {
    for (const TResizeInfo& info : FIgnored)
        if (info.Control == control) return &info;
    return nullptr;
}

void TResizeHelper::UpdateTarget() {
    QVector<TResizeInfo*> infos;
    for (TResizeInfo& info : FInfos) infos.append(&info);
    Apply(infos);
}

void TResizeHelper::UpdatePage(QWidget* page) {
    QVector<TResizeInfo*> infos;
    for (TResizeInfo& info : FInfos)
        if (info.Control && (info.Control == page || (page && page->isAncestorOf(info.Control)))) infos.append(&info);
    Apply(infos);
}

void TResizeHelper::Apply(const QVector<TResizeInfo*>& infos) {
    if (FResizing || !FTarget || !FEnabled || FInfos.isEmpty()) return;
    const TResizeInfo& snapshot = FInfos.front();
    FScales = ResizeScales(snapshot.Bounds.width(), snapshot.Bounds.height(), FTarget->width(), FTarget->height());
    FResizing = true;
    try {
        for (TResizeInfo* info : infos) {
            QWidget* w = info->Control;
            if (!w || w == FTarget || info->AutoSize) continue;
            const TResizeInfo* ignored = Ignored(w);
            const bool size = !ignored || ignored->CanUpdateSize;
            const bool location = !ignored || ignored->CanUpdateLocation;
            const QRect b = info->Bounds;
            const int left = location ? ScaleLength(b.left(), FScales.width) : w->x();
            const int top = location ? ScaleLength(b.top(), FScales.height) : w->y();
            const int width = size ? ScaleLength(b.width(), FScales.width) : w->width();
            const int height = size ? ScaleLength(b.height(), FScales.height) : w->height();
            w->setGeometry(left, top, width, height);
            if (size) emit UpdateControlSize(w);
            if (location) emit UpdateControlLocation(w);
        }
        for (TResizeInfo* info : infos) {
            QWidget* w = info->Control;
            if (!w || info->FontHeight <= 0) continue;
            const TResizeInfo* ignored = Ignored(w);
            if (ignored && !ignored->CanUpdateSize) continue;
            const int height = ScaleFontHeight(info->FontHeight, FScales.font);
            QFont font = w->font();
            font.setPixelSize(height < 0 ? -height : height);
            w->setFont(font);
            emit UpdateControlFont(w, height);
        }
    } catch (...) {
        // A control that refuses its new bounds ends this update; the next resize tries again.
    }
    FResizing = false;
}

bool TResizeHelper::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FTarget && event->type() == QEvent::Resize && FAutoResize && FEnabled) {
        UpdateTarget();
        emit AfterResize();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tesk
