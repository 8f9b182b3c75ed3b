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
        if (!action) continue;
        if (action->shortcut().isEmpty()) {
            // A command that gets its key only later (the model page's hidden Enter and Esc, given
            // while the page is shown) takes it then.
            connect(action, &QAction::changed, this, [this, window, action] {
                if (!action->shortcut().isEmpty()) Register(window, action);
            });
            continue;
        }
        Register(window, action);
    }
}

void TActionShortcuts::Register(QWidget* window, QAction* action) {
    const QKeySequence key = action->shortcut();
    if (FKeys.count(key)) return; // an earlier action has the key (or this one has it already)
    auto* shortcut = new QShortcut(key, window);
    shortcut->setContext(Qt::WindowShortcut);
    // Entered first: the context change below notifies the action's watchers again.
    FKeys[key] = {shortcut, action};
    // The action keeps its key for display (menus, tips), but matches it only where one of its
    // own widgets has the focus; the window's shortcut does the work.
    action->setShortcutContext(Qt::WidgetShortcut);
    shortcut->setEnabled(action->isEnabled());
    connect(action, &QAction::changed, shortcut, [shortcut, action] { shortcut->setEnabled(action->isEnabled()); });
    connect(shortcut, &QShortcut::activated, action, [action] {
        if (action->isEnabled()) action->trigger();
    });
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
