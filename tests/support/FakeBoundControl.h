/*
 * Stands in for a bound control in binding-engine tests: the public fields are its state, Prop and
 * Event declare what the engine can find, and User plays a user edit that fires the hooked
 * handlers. SetProperty is the only path that bumps writes, so a test can tell engine writes from
 * user edits.
 */
#pragma once
// A control for the binding engine's tests: properties in a map, events fired by hand, every
// programmatic write counted.
#include "Binding/BoundControl.h"

#include <map>
#include <string>
#include <vector>

namespace tesk::test {

class FakeBoundControl : public IBoundControl {
public:
    FakeBoundControl(std::string name, std::string className, FakeBoundControl* parent = nullptr,
                     TControlKind kind = TControlKind::ckOther)
        : name(std::move(name)), className(std::move(className)), parent(parent), kind(kind) {}
    // NotifyDestroyed runs whenever the fake is destroyed, so deleting it in a test exercises what
    // follows a control's destruction.
    ~FakeBoundControl() override { NotifyDestroyed(); }

    std::string name, className;
    FakeBoundControl* parent;
    TControlKind kind;
    bool notebookPage = false, mainForm = false, nameFails = false;
    int32_t tag = 0;
    std::map<std::string, std::pair<TPropertyInfo, TPropertyValue>> properties;
    std::vector<std::string> items;
    std::string text;
    std::map<std::string, TEventInfo> events;
    std::map<std::string, std::map<const void*, TControlEventHandler>> hooks;
    int writes = 0;
    mutable int nameCopies = 0;

    // Declares or replaces a property and returns *this, so declarations chain as
    // c.Prop(...).Prop(...).Event(...).
    FakeBoundControl& Prop(const std::string& path, TPropertyKind k, TPropertyValue v, std::string type = {}) {
        properties[path] = {TPropertyInfo{k, std::move(type)}, std::move(v)};
        return *this;
    }
    FakeBoundControl& Event(const std::string& event, TEventKind k = TEventKind::ekNotify, std::string type = "TNotifyEvent") {
        events[event] = TEventInfo{k, std::move(type)};
        return *this;
    }
    // The user sets the property and the control fires the event.
    void User(const std::string& path, TPropertyValue v, const std::string& event = "OnChange") {
        // at throws std::out_of_range for a path never declared with Prop; writes stays as it is
        // because this is a user edit.
        properties.at(path).second = std::move(v);
        // Iterates over a copy, so a handler that hooks or unhooks during the call cannot disturb
        // the loop; operator[] adds an empty entry for an unhooked event, which then fires
        // nothing.
        auto handlers = hooks[event];
        for (auto& [key, handler] : handlers) handler(TUDBtnType::btNext);
    }
    const TPropertyValue& Value(const std::string& path) const { return properties.at(path).second; }

    std::string Name() const override {
        // nameFails makes both name queries throw, letting tests check how the engine copes with a
        // failing name lookup.
        if (nameFails) throw std::runtime_error("gone");
        ++nameCopies;
        return name;
    }
    // As the Qt adapter does: no copy of the name.
    bool HasName() const override {
        // Leaves nameCopies untouched, so a test can assert the engine asked HasName instead of
        // copying the name.
        if (nameFails) throw std::runtime_error("gone");
        return !name.empty();
    }
    std::string ClassName() const override { return className; }
    IBoundControl* Parent() const override { return parent; }
    TControlKind Kind() const override { return kind; }
    bool IsNotebookPage() const override { return notebookPage; }
    bool IsMainForm() const override { return mainForm; }
    int32_t Tag() const override { return tag; }
    std::optional<TPropertyInfo> FindProperty(const std::string& path) const override {
        auto it = properties.find(path);
        if (it == properties.end()) return std::nullopt;
        return it->second.first;
    }
    TPropertyValue GetProperty(const std::string& path) const override { return properties.at(path).second; }
    void SetProperty(const std::string& path, const TPropertyValue& value) override {
        properties.at(path).second = value;
        ++writes;
    }
    int32_t FindItem(const std::string& t) const override {
        // The first match wins, so later duplicates are never returned; -1 when nothing matches.
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i] == t) return static_cast<int32_t>(i);
        return -1;
    }
    std::string ControlText() const override { return text; }
    TEventInfo FindEvent(const std::string& event) const override {
        auto it = events.find(event);
        return it == events.end() ? TEventInfo{} : it->second;
    }
    void HookEvent(const std::string& event, const void* key, TControlEventHandler handler) override {
        hooks[event][key] = std::move(handler);
    }
    void UnhookEvent(const std::string& event, const void* key) override { hooks[event].erase(key); }
};

} // namespace tesk::test
