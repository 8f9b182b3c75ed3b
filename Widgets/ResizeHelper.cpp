#include "Widgets/ResizeHelper.h"

#include <algorithm>

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWidget>
#include <typeinfo>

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

TResizeHelper::TResizeHelper(QObject* parent) : QObject(parent) {
    FForm = OwningForm();
    if (FForm) FForm->installEventFilter(this);
    SetAutoFormCreate(true);
}

TResizeHelper::~TResizeHelper() { FDestroying = true; }

QWidget* TResizeHelper::OwningForm() const {
    for (QObject* o = parent(); o; o = o->parent()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w) return nullptr;
        if (w->isWindow()) return w;
    }
    return nullptr;
}

int TResizeHelper::MainScreenWidth() const {
    if (FScreen.isEmpty())
        if (const QScreen* screen = QGuiApplication::primaryScreen()) FScreen = screen->size();
    return FScreen.width();
}

int TResizeHelper::MainScreenHeight() const {
    MainScreenWidth();
    return FScreen.height();
}

void TResizeHelper::SetAutoFormCreate(bool on) {
    if (on == FAutoCreate) return;
    FAutoCreate = on;
    if (!on) return;
    FAutoShow = false;
    // The form is created once its constructor has run: the first turn of the event loop.
    if (FForm) QTimer::singleShot(0, this, [this] { FormCreated(); });
}

void TResizeHelper::SetAutoFormShow(bool on) {
    FAutoShow = on;
    if (on) FAutoCreate = false;
}

void TResizeHelper::FormCreated() {
    if (!FAutoCreate || FDestroying || !FEnabled || !FForm) return;
    SetTarget(FForm);
    emit AfterCreate();
}

void TResizeHelper::SetTarget(QWidget* target) {
    if (FTarget && FTarget != FForm) FTarget->removeEventFilter(this);
    for (const TResizeInfo& info : FInfos)
        if (info.Control) disconnect(info.Control, &QObject::destroyed, this, nullptr);
    FTarget = target;
    FInfos.clear();
    FIndex.clear();
    FPages.clear();
    FFilling = -1;
    FScales = {};
    FApplied = false;
    if (!target) return;
    SetControlInfo(target);
    if (target != FForm) target->installEventFilter(this);
}

void TResizeHelper::SetControlInfo(QWidget* control) {
    if (!control) return;
    auto* notebook = qobject_cast<TRWNotebook*>(control->parentWidget());
    // A notebook's unnamed page is named after the notebook and its caption, so it is kept.
    if (notebook && control->objectName().isEmpty() && FPolicy == TResizeChildrenPolicy::rcpPreferControls)
        if (auto* page = qobject_cast<TRWPage*>(control))
            page->setObjectName(notebook->objectName() + "_" + page->Caption());
    if (!TakesSnapshot(!control->objectName().isEmpty(), FIgnoreNoname)) return;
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
        if (qobject_cast<TRWPage*>(control) && notebook) {
            // A page's controls form its own list, which UpdatePage updates alone.
            const int outer = FFilling;
            auto page = std::find_if(FPages.begin(), FPages.end(), [&](const TInfosForPage& p) { return p.Parent == control; });
            if (page == FPages.end()) page = FPages.insert(FPages.end(), TInfosForPage{control, it->second, {}});
            page->Infos.clear();
            FFilling = static_cast<int>(page - FPages.begin());
            SnapshotChildren(control);
            FFilling = outer;
            return;
        }
        if (FFilling >= 0) {
            std::vector<size_t>& list = FPages[static_cast<size_t>(FFilling)].Infos;
            if (std::find(list.begin(), list.end(), it->second) == list.end()) list.push_back(it->second);
        }
    }
    SnapshotChildren(control);
}

void TResizeHelper::SnapshotChildren(QWidget* control) {
    // Qt keeps one tree: the components a control owns are its child widgets, separate windows
    // among them; the controls placed in it are those that are not windows.
    const bool components = FPolicy == TResizeChildrenPolicy::rcpComponents ||
                            (FPolicy == TResizeChildrenPolicy::rcpPreferControls && qobject_cast<TRWNotebook*>(control));
    for (QWidget* child : control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (components || !child->isWindow()) SetControlInfo(child);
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

void TResizeHelper::UpdateTarget(QSize size, bool again) {
    if (FRun.Running() || !FTarget || !FEnabled || FInfos.empty() || FDestroying) return;
    const TResizeBounds& snap = FInfos.front().Snapshot.Bounds;
    const TResizeScales scales = ResizeScales(snap.Width, snap.Height, size.width(), size.height());
    // Nothing to do at the scales already applied: a resize to the same size costs nothing.
    if (FApplied && scales == FScales && !again) return;
    FScales = scales;
    std::vector<size_t> all(FInfos.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = i;
    FApplied = RunUpdate(all);
}

void TResizeHelper::UpdatePage(QWidget* page) {
    if (FRun.Running() || !FTarget || !FEnabled || FInfos.empty() || FDestroying) return;
    const auto it = std::find_if(FPages.begin(), FPages.end(), [&](const TInfosForPage& p) { return p.Parent == page; });
    if (it == FPages.end()) return;
    // A page takes the scales of the whole target's last update, made from the room its owner
    // gave; before any, those of the target's own size (kept for that update alone).
    const TResizeScales kept = FScales;
    if (!FApplied) {
        const TResizeBounds& snap = FInfos.front().Snapshot.Bounds;
        FScales = ResizeScales(snap.Width, snap.Height, FTarget->width(), FTarget->height());
    }
    // The page first, then its controls.
    std::vector<size_t> list{it->ParentInfo};
    list.insert(list.end(), it->Infos.begin(), it->Infos.end());
    RunUpdate(list);
    FScales = kept;
}

const TInfosForPage* TResizeHelper::PageInfos(const QWidget* page) const {
    const auto it = std::find_if(FPages.begin(), FPages.end(), [&](const TInfosForPage& p) { return p.Parent == page; });
    return it == FPages.end() ? nullptr : &*it;
}

bool TResizeHelper::RunUpdate(const std::vector<size_t>& infos) {
    FStage = 0;
    FStep = 0;
    return FRun.Run(
        [this, &infos] {
            // Bounds first, then fonts, and only then the controls' owners are told where they are,
            // as they may place things by the control's font. Indexes, never iterators: an owner's
            // reaction may free a control. Qt's layouts have no alignment to switch off around the
            // bounds: a laid-out control's geometry is its layout's (stages 1 and 3).
            std::vector<TResizeStep> steps(FInfos.size());
            FStage = 2;
            for (FStep = 0; FStep < infos.size(); ++FStep)
                if (TResizeInfo& info = FInfos[infos[FStep]]; info.Control) steps[infos[FStep]] = ApplyBounds(info);
            FStage = 4;
            for (FStep = 0; FStep < infos.size(); ++FStep)
                if (TResizeInfo& info = FInfos[infos[FStep]]; info.Control) ApplyFont(info, steps[infos[FStep]]);
        },
        [this](std::exception_ptr error) {
            if (!kShowResizeExceptions) return;
            std::string kind = "Exception";
            std::string message;
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                kind = typeid(e).name();
                message = e.what();
            } catch (...) {
            }
            QMessageBox::critical(nullptr, QString(),
                                  QString::fromStdString(ResizeExceptionText(kind, message, static_cast<int>(FStep), FStage)));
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
    if (FDestroying || !FEnabled) return QObject::eventFilter(watched, event);
    // The owning form's resize, or the target's for a helper that no form owns.
    const QObject* resized = FForm ? FForm.data() : FTarget.data();
    if (watched == resized && event->type() == QEvent::Resize && FAutoResize) {
        UpdateTarget();
        emit AfterResize();
    }
    if (watched == FForm && event->type() == QEvent::Show && FAutoShow) {
        SetTarget(FForm);
        emit AfterShow();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tesk
