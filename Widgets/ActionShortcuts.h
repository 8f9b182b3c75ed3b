#pragma once
// The window's shortcut keys for actions it does not own. Each key runs the first action in the
// given order that has it, while that action is enabled, whether or not the action is shown:
// actions kept hidden (the model page's Enter and Esc, the fuel switch's Space, a hidden tool bar's
// commands) still answer their keys. A disabled action lets its key through to the focused control.
#include <QKeySequence>
#include <QObject>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QAction;
class QShortcut;
class QWidget;

namespace tesk {

class TActionShortcuts : public QObject {
    Q_OBJECT
public:
    TActionShortcuts(QWidget* window, const std::vector<std::string>& order,
                     const std::function<QAction*(const std::string&)>& lookup);
    // The window's shortcut for a key, or nullptr.
    QShortcut* ShortcutFor(const QKeySequence& key) const;
    // The action a key runs, or nullptr.
    QAction* ActionFor(const QKeySequence& key) const;

private:
    void Register(QWidget* window, QAction* action);

    struct Entry {
        QShortcut* Shortcut;
        QAction* Action;
    };
    std::map<QKeySequence, Entry> FKeys;
};

} // namespace tesk
