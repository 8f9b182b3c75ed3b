#include "Widgets/ActionShortcuts.h"

#include <QAction>
#include <QShortcut>
#include <QWidget>

namespace tesk {

TActionShortcuts::TActionShortcuts(QWidget* window, const std::vector<std::string>& order,
                                   const std::function<QAction*(const std::string&)>& lookup)
    : QObject(window) {
    for (const std::string& name : order) {
        QAction* action = lookup(name);
        if (!action || action->shortcut().isEmpty()) continue;
        const QKeySequence key = action->shortcut();
        if (FKeys.count(key)) continue; // an earlier action has the key
        // The action keeps its key for display (menus, tips), but matches it only where one of its
        // own widgets has the focus; the window's shortcut below does the work.
        action->setShortcutContext(Qt::WidgetShortcut);
        auto* shortcut = new QShortcut(key, window);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setEnabled(action->isEnabled());
        connect(action, &QAction::changed, shortcut, [shortcut, action] { shortcut->setEnabled(action->isEnabled()); });
        connect(shortcut, &QShortcut::activated, action, [action] {
            if (action->isEnabled()) action->trigger();
        });
        FKeys[key] = {shortcut, action};
    }
}

QShortcut* TActionShortcuts::ShortcutFor(const QKeySequence& key) const {
    auto it = FKeys.find(key);
    return it == FKeys.end() ? nullptr : it->second.Shortcut;
}

QAction* TActionShortcuts::ActionFor(const QKeySequence& key) const {
    auto it = FKeys.find(key);
    return it == FKeys.end() ? nullptr : it->second.Action;
}

} // namespace tesk
