/*
 * Adds visibility control to QActions and builds named actions from specs. An action counts as
 * shown only when it is visible and its hidden dynamic property is not set. Watchers hear both
 * QAction::changed and changes to that property. ListShownActions rebuilds a menu from that rule
 * each time it is about to open.
 */
#include "Widgets/ActionSet.h"

#include <QMenu>

#include <QAction>
#include <QActionGroup>
#include <QEvent>

namespace tesk {

namespace {

// Hears the property change the action itself receives.
class TShownFilter : public QObject {
public:
    TShownFilter(QObject* context, std::function<void()> changed) : QObject(context), FChanged(std::move(changed)) {}
    // Returns false, so the property change still reaches the action and any other filters.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::DynamicPropertyChange &&
            static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == kActionHiddenProperty)
            FChanged();
        return false;
    }

private:
    std::function<void()> FChanged;
};

} // namespace

void SetActionShown(QAction* action, bool shown) {
    action->setProperty(kActionHiddenProperty, !shown);
}

bool IsActionShown(const QAction* action) {
    // Both conditions must hold: an action hidden by setVisible(false) stays hidden whatever the
    // property says.
    return action->isVisible() && !action->property(kActionHiddenProperty).toBool();
}

void WatchActionShown(QAction* action, QObject* context, std::function<void()> changed) {
    QObject::connect(action, &QAction::changed, context, changed);
    // The filter is parented to the context, so it is deleted with it. The callback is copied into
    // the signal connection first and then moved into the filter.
    action->installEventFilter(new TShownFilter(context, std::move(changed)));
}

void ListShownActions(QMenu* menu, std::vector<std::pair<QAction*, QAction*>> entries) {
    auto refill = [menu, entries] {
        // Every listed item is removed, then the shown ones are added again in the order of the
        // entries, so the menu order never drifts.
        for (const auto& [command, item] : entries) menu->removeAction(item);
        for (const auto& [command, item] : entries)
            if (IsActionShown(command)) menu->addAction(item);
    };
    refill();
    // The entries are copied into the lambda, and the list is rebuilt on each open as well as once
    // now.
    QObject::connect(menu, &QMenu::aboutToShow, menu, refill);
}

TActionSet::TActionSet(const std::vector<TActionSpec>& specs, Which which, QObject* parent) : QObject(parent) {
    for (const TActionSpec& spec : specs) {
        // WindowOwn keeps only specs marked Window; any other mode keeps them all.
        if (which == Which::WindowOwn && !spec.Window) continue;
        auto* action = new QAction(QString::fromStdString(spec.Caption), this);
        action->setObjectName(QString::fromStdString(spec.Name));
        if (!spec.Hint.empty()) action->setToolTip(QString::fromStdString(spec.Hint));
        if (!spec.Shortcut.empty()) action->setShortcut(QKeySequence(QString::fromStdString(spec.Shortcut)));
        action->setCheckable(spec.Checkable);
        if (spec.Group > 0) {
            // Groups are keyed by the spec's number and created on first use, owned by the set.
            // Group 0 or below means ungrouped.
            QActionGroup*& group = FGroups[spec.Group];
            if (!group) {
                group = new QActionGroup(this);
                // Starts with nothing checked; once one is, choosing it again keeps it lit.
                group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
            }
            group->addAction(action);
        }
        // A repeated name replaces the map entry; the earlier action stays owned by the set but is
        // no longer reachable through Action.
        FActions[spec.Name] = action;
    }
}

QAction* TActionSet::Action(const std::string& name) const {
    auto it = FActions.find(name);
    // An unknown name gives nullptr, which callers such as RunAction treat as nothing to do.
    return it == FActions.end() ? nullptr : it->second;
}

} // namespace tesk
