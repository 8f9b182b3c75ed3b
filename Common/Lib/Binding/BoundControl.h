#pragma once
// A control as the binding engine sees it: a name, a class, a parent chain, properties read and
// written by name, and change events to hook. The Qt adapter implements it over the meta-object
// system; tests use a plain fake. Nothing here knows a toolkit.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace tesk {

enum class TPropertyKind { pkInteger, pkFloat, pkEnumeration, pkString, pkOther };

struct TPropertyInfo {
    TPropertyKind Kind = TPropertyKind::pkOther;
    std::string TypeName;
    // The property holds nothing (an object property without its object): it cannot be bound.
    bool Empty = false;
};

// Integer and enumeration properties travel as int32_t (an enumeration as its ordinal, a Boolean
// as 0 or 1), float properties as double, string properties as UTF-8 text.
using TPropertyValue = std::variant<int32_t, double, std::string>;

// The kinds of control some update and change rules single out.
enum class TControlKind { ckOther, ckComboBox, ckListBox, ckCheckBox };

enum class TEventKind { ekNone, ekNotify, ekUDClick, ekOther };
struct TEventInfo {
    TEventKind Kind = TEventKind::ekNone;
    std::string TypeName;
};

// The button of an up-down click.
enum class TUDBtnType { btNext, btPrev };
using TControlEventHandler = std::function<void(TUDBtnType button)>;

class IBoundControl {
public:
    virtual ~IBoundControl() { NotifyDestroyed(); }

    // Throws when the name cannot be read.
    virtual std::string Name() const = 0;
    // Whether the name is set, without copying it (every update asks). Throws as Name() does.
    virtual bool HasName() const { return !Name().empty(); }
    virtual std::string ClassName() const = 0;
    // Null at the top of the chain.
    virtual IBoundControl* Parent() const = 0;
    virtual TControlKind Kind() const = 0;
    // A page of the main window's notebook, or the main window itself: they give a binding its
    // category.
    virtual bool IsNotebookPage() const = 0;
    virtual bool IsMainForm() const = 0;
    // -1 keeps the control out of the automatic extra-hint bindings.
    virtual int32_t Tag() const = 0;

    // A property by name or dotted path; nullopt when the control has none.
    virtual std::optional<TPropertyInfo> FindProperty(const std::string& path) const = 0;
    virtual TPropertyValue GetProperty(const std::string& path) const = 0;
    // A programmatic write: it never fires the control's user-change events.
    virtual void SetProperty(const std::string& path, const TPropertyValue& value) = 0;
    // Whether a write of value would leave the property as it is (the update then spares it).
    // A property whose read says more than what was written (a state the control takes from its
    // parents) must answer false.
    virtual bool HoldsValue(const std::string& path, const TPropertyValue& value) const {
        return GetProperty(path) == value;
    }

    // Combo and list boxes: the index of the first item with exactly this text (-1 when none),
    // and the control's text (the combo's text, the list's selected item).
    virtual int32_t FindItem(const std::string& text) const = 0;
    virtual std::string ControlText() const = 0;

    // A change event by name: its kind, or ekNone when the control has no such event.
    virtual TEventInfo FindEvent(const std::string& name) const = 0;
    // The handler runs on the user's changes only; several handlers (by key) may share an event
    // and handlers the control had before keep running.
    virtual void HookEvent(const std::string& name, const void* key, TControlEventHandler handler) = 0;
    virtual void UnhookEvent(const std::string& name, const void* key) = 0;

    // Observers told when the control goes (the engine drops its bindings then), by key.
    void WatchDestroyed(const void* key, std::function<void(IBoundControl&)> handler) {
        FDestroyedWatchers[key] = std::move(handler);
    }
    void UnwatchDestroyed(const void* key) { FDestroyedWatchers.erase(key); }

protected:
    // An adapter whose control goes first calls this from its own destructor, while its
    // overrides still stand.
    void NotifyDestroyed() {
        auto watchers = std::move(FDestroyedWatchers);
        FDestroyedWatchers.clear();
        for (auto& [key, handler] : watchers) handler(*this);
    }

private:
    std::map<const void*, std::function<void(IBoundControl&)>> FDestroyedWatchers;
};

} // namespace tesk
