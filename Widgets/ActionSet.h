#pragma once
// Actions made from an action table (the application's): the main window's own actions, and stand-ins for
// the controller's until its own are supplied. Actions sharing a group index above 0 form an
// exclusive group.
#include "Widgets/core/RibbonLayout.h"

#include <QObject>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QActionGroup;
class QMenu;

namespace tesk {

// A hidden Qt action is also disabled, so its shortcut key would stop working; the program's
// actions are hidden through this property instead: their buttons go, their keys stay.
inline constexpr const char* kActionHiddenProperty = "teskHidden";
void SetActionShown(QAction* action, bool shown);
// Shown: neither hidden as a Qt action nor through the property.
bool IsActionShown(const QAction* action);
// Runs changed (in context's thread, while context lives) whenever the action's shown state may
// have changed.
void WatchActionShown(QAction* action, QObject* context, std::function<void()> changed);
// A menu lists a command whose action is hidden through the property all the same; this one
// lists, at each opening and in the given order, the entries of the commands that are shown.
// Each entry is (command, the item the menu holds for it: the command itself or a stand-in).
void ListShownActions(QMenu* menu, std::vector<std::pair<QAction*, QAction*>> entries);

class TActionSet : public QObject {
    Q_OBJECT
public:
    enum class Which { WindowOwn, All };
    TActionSet(const std::vector<TActionSpec>& specs, Which which, QObject* parent = nullptr);
    // nullptr for a name the set does not hold.
    QAction* Action(const std::string& name) const;
    const std::map<std::string, QAction*>& Actions() const { return FActions; }

private:
    std::map<std::string, QAction*> FActions;
    std::map<int, QActionGroup*> FGroups;
};

} // namespace tesk
