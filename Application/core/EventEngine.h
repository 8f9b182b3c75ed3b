#pragma once
// The event engine: one invisible engine form declares the bindings and handlers of a group of
// settings once, and every page that shows some of those settings gets them wired by control
// name and class when it is created. The engine works on forms and components through the small
// interfaces below; the Qt side adapts widgets to them (Application/ui/EventEngineQt.h).
#include "Application/core/BaseView.h"
#include "Binding/Binding.h"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tesk {

class TBindingEngine;
class TVariable;
class IEventForm;

class EEventEngineProblem : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IEventComponent;
// An engine form's handler; it receives the component that raised the event (on a page).
using TEngineHandler = std::function<void(IEventComponent& sender)>;

// A named component of a page or of an engine form.
class IEventComponent {
public:
    virtual ~IEventComponent() = default;
    virtual std::string Name() const = 0;
    virtual std::string ClassName() const = 0;
    // Controls are visible components; only they may raise engine events.
    virtual bool IsControl() const = 0;
    // The form (page) that owns the component.
    virtual IEventForm* OwnerForm() const = 0;
    // The component as the binding engine sees it; null when it cannot be bound.
    virtual IBoundControl* BoundControl() = 0;
    // Hooks the handler on the named event ("OnClick", "OnChange", ...); a handler the component
    // had before keeps running. Raises EEventEngineProblem when the component has no such event.
    virtual void AssignEvent(const std::string& event, const void* key, TEngineHandler handler) = 0;
};

// A page or an engine form: its named components.
class IEventForm {
public:
    virtual ~IEventForm() = default;
    virtual std::string Name() const = 0;
    virtual std::string ClassName() const = 0;
    // The form's named components with their classes, in declaration order.
    virtual std::vector<IEventComponent*> Fields() = 0;
    // A component by name, ignoring letter case; null when none.
    virtual IEventComponent* FindComponent(const std::string& name) = 0;
};

// One handler an engine form declares: component name, event name, handler.
struct TDeclaredEvent {
    std::string ComponentName;
    std::string Event;
    TEngineHandler Handler;
};

// What the engine needs of an engine form (TBaseEvents implements it).
class IEngineForm : public IEventForm, public IBaseView {
public:
    virtual IEventForm* TargetPage() const = 0;
    // Only once, or back to null: raises std::runtime_error when another page is set.
    virtual void SetTargetPage(IEventForm* page) = 0;
    // The handlers of its components, in declaration order.
    virtual const std::vector<TDeclaredEvent>& DeclaredEvents() const = 0;
};

class TBindingInfo {
public:
    TBindingInfo(IEngineForm* engine, TVariable* variable, std::string controlName, std::string controlClass,
                 std::string propertyName, TBindOptions options, std::string eventName)
        : FEngine(engine), FVariable(variable), FControlName(std::move(controlName)),
          FControlClass(std::move(controlClass)), FPropertyName(std::move(propertyName)), FBindOptions(options),
          FControlOnChangeEventName(std::move(eventName)) {}

    IEngineForm* Engine() const { return FEngine; }
    TVariable* Variable() const { return FVariable; }
    const std::string& ControlName() const { return FControlName; }
    const std::string& ControlClass() const { return FControlClass; }
    const std::string& PropertyName() const { return FPropertyName; }
    TBindOptions BindOptions() const { return FBindOptions; }
    TBindDetails BindDetails() const { return FBindDetails; }
    const std::string& ControlOnChangeEventName() const { return FControlOnChangeEventName; }
    const TVariableChangeEvent& VariableChangeHandler() const { return FVariableChangeHandler; }
    const TVariableChangeEvent& ControlChangeHandler() const { return FControlChangeHandler; }
    const std::string& BindingCategory() const { return FBindingCategory; }
    bool HasTabInteger() const { return FHasTabInteger; }
    const std::vector<int32_t>& TabInteger() const { return FTabInteger; }
    int32_t DefaultIntegerValue() const { return FDefaultIntegerValue; }
    bool HasTabDouble() const { return FHasTabDouble; }
    const std::vector<double>& TabDouble() const { return FTabDouble; }
    double DefaultDoubleValue() const { return FDefaultDoubleValue; }

    TBindingInfo& SetArray(const std::vector<int32_t>& table, int32_t defaultValue);
    TBindingInfo& SetArray(const std::vector<double>& table, double defaultValue);
    TBindingInfo& SetDetails(TBindDetails details);

private:
    friend class TEventEngine;
    IEngineForm* FEngine;
    TVariable* FVariable;
    std::string FControlName;
    std::string FControlClass;
    std::string FPropertyName;
    TBindOptions FBindOptions;
    TBindDetails FBindDetails;
    std::string FControlOnChangeEventName;
    TVariableChangeEvent FVariableChangeHandler;
    TVariableChangeEvent FControlChangeHandler;
    std::string FBindingCategory; // never filled: the page gives the category
    bool FHasTabInteger = false;
    std::vector<int32_t> FTabInteger;
    int32_t FDefaultIntegerValue = 0;
    bool FHasTabDouble = false;
    std::vector<double> FTabDouble;
    double FDefaultDoubleValue = 0;
};

// One handler of an engine form's component, or a copy of it for a further page.
class TEngineEventInfo {
public:
    TEngineEventInfo(IEngineForm* engine, std::string componentName, std::string eventProperty,
                     TEngineHandler eventMethod)
        : FEngine(engine), FComponentName(std::move(componentName)), FEventProperty(std::move(eventProperty)),
          FEventMethod(std::move(eventMethod)) {}
    static std::unique_ptr<TEngineEventInfo> CreateCopy(const TEngineEventInfo& other) {
        return std::make_unique<TEngineEventInfo>(other.FEngine, other.FComponentName, other.FEventProperty,
                                                  other.FEventMethod);
    }

    IEngineForm* Engine() const { return FEngine; }
    const std::string& ComponentName() const { return FComponentName; }
    const std::string& EventProperty() const { return FEventProperty; }
    const TEngineHandler& EventMethod() const { return FEventMethod; }
    IEventComponent* AssignedTarget() const { return FAssignedTarget; }
    void SetAssignedTarget(IEventComponent* target) { FAssignedTarget = target; }

private:
    IEngineForm* FEngine;
    std::string FComponentName;
    std::string FEventProperty;
    TEngineHandler FEventMethod;
    IEventComponent* FAssignedTarget = nullptr;
};

class TEventEngine;

// A page's view operations that the page leaves to the engine forms.
class TBaseViewWrapper : public IBaseView {
public:
    TBaseViewWrapper(TEventEngine& engine, IEventForm* targetPage) : FEngine(engine), FTargetPage(targetPage) {}
    IEventForm* TargetPage() const { return FTargetPage; }

    void InitDependencies() override;
    void CleanDependencies() override;
    void PrepareControls(TResizeHelper* helper) override;
    void UpdateControlColors() override;
    void UpdateControlSize() override;
    void RetranslateUI() override;
    void UpdateCyclicValues() override;
    void UpdateGUIToHardware() override;
    // Pages implement these themselves: each raises EEventEngineProblem.
    void SetThreadOptions(bool pageActive) override;
    bool SettingsAction(TSettingsButton button, bool perform) override;
    void UpdateUI(bool pageActive) override;
    void UIStateChange(const TUIStateChange& change) override;
    void WriteSettings();
    TPendingWriteTarget& PendingWriteTarget() override { return FWriteTarget; }

private:
    void ForEachEngine(const std::function<void(IEngineForm&)>& call);
    [[noreturn]] void Refuse(const char* operation) const;
    TEventEngine& FEngine;
    IEventForm* FTargetPage;
    TPendingWriteTarget FWriteTarget{[this] { WriteSettings(); }};
};

class TEventEngine {
public:
    // Declared bindings are realized through this engine (the logic's).
    explicit TEventEngine(TBindingEngine& bindings) : FBindings(bindings) {}
    TEventEngine(const TEventEngine&) = delete;
    TEventEngine& operator=(const TEventEngine&) = delete;

    void RegisterEvents(IEngineForm& engine);
    TBindingInfo& Bind(TVariable& variable, IEventComponent& control, const std::string& propertyName,
                       TBindOptions options, const std::string& eventName = {}, const std::string& category = {});
    TBindingInfo& BindReadOnly(TVariable& variable, IEventComponent& control, TVariableChangeEvent onVariableChange,
                               const std::string& category = {});
    TBindingInfo& BindReadWrite(TVariable& variable, IEventComponent& control, TVariableChangeEvent onVariableChange,
                                TVariableChangeEvent onControlChange, const std::string& eventName,
                                const std::string& category = {});
    void WireEvents(IEventForm& page);
    TBaseViewWrapper& Wrapper(IEventForm& page);

    // A handler's bracket: points the engine form's TargetPage at the page of sender, and back
    // at the target it had when the bracket ends. Brackets do not nest: a second BeginEvent
    // before the EndEvent raises.
    void BeginEvent(IEngineForm& engine, IEventComponent* sender);
    void EndEvent(IEngineForm& engine, IEventComponent* sender);

    IEngineForm* CurrentEngine() const { return FCurrentEngine; }
    const std::vector<std::unique_ptr<TBindingInfo>>& Bindings() const { return FBindingsList; }
    const std::vector<std::unique_ptr<TEngineEventInfo>>& Events() const { return FEventsList; }

private:
    friend class TBaseViewWrapper;
    void Realize(const TBindingInfo& info, IBoundControl& control);
    void Copy(TEngineEventInfo* record, IEventComponent& target);
    TEngineEventInfo* FindAssigned(IEngineForm& engine, IEventComponent* sender) const;

    struct TOpenEvent {
        IEngineForm* engine;
        IEventComponent* sender;
        IEventForm* previousTarget;
    };

    TBindingEngine& FBindings;
    std::vector<IEngineForm*> FEnginesList;
    IEngineForm* FCurrentEngine = nullptr;
    std::vector<std::unique_ptr<TBindingInfo>> FBindingsList;
    std::vector<std::unique_ptr<TEngineEventInfo>> FEventsList;
    std::vector<std::unique_ptr<TBaseViewWrapper>> FWrappersList;
    std::optional<TOpenEvent> FOpenEvent; // the handler's bracket while one is open
};

// Scope form of BeginEvent / EndEvent: the target page is restored also when the handler throws.
class TEventScope {
public:
    TEventScope(TEventEngine& events, IEngineForm& engine, IEventComponent* sender);
    ~TEventScope();
    TEventScope(const TEventScope&) = delete;
    TEventScope& operator=(const TEventScope&) = delete;

private:
    TEventEngine& FEvents;
    IEngineForm& FEngine;
    IEventComponent* FSender;
};

// The engine-form half that needs no toolkit: the once-only target page, the "Has" question and
// the view operations' base behaviour.
class TEngineFormBase : public IEngineForm {
public:
    IEventForm* TargetPage() const override { return FTargetPage; }
    void SetTargetPage(IEventForm* page) override;
    const std::vector<TDeclaredEvent>& DeclaredEvents() const override { return FDeclaredEvents; }

    // Whether the page being served has a component of the control's name (letter case ignored).
    bool Find(const IEventComponent* control) const;
    bool Has(const IEventComponent* control) const { return FHasEvent ? FHasEvent(control) : false; }
    void SetHas(std::function<bool(const IEventComponent*)> has) { FHasEvent = std::move(has); }
    // The target page's component named like the engine form's control; null when none.
    IEventComponent* Counterpart(const IEventComponent* control) const;

    void InitDependencies() override {}
    void CleanDependencies() override {}
    void UpdateControlColors() override {}
    void UpdateControlSize() override {}
    void RetranslateUI() override {}
    void UpdateCyclicValues() override {}
    void UpdateGUIToHardware() override {}
    // An engine form has no thread options, settings or active state of its own.
    void SetThreadOptions(bool) override;
    bool SettingsAction(TSettingsButton, bool) override;
    void UpdateUI(bool) override;
    void UIStateChange(const TUIStateChange&) override;
    void WriteSettings();
    TPendingWriteTarget& PendingWriteTarget() override { return FWriteTarget; }

protected:
    // Declares a handler of one of the form's components; before registration.
    void DeclareEvent(std::string componentName, std::string event, TEngineHandler handler);
    // Sets Has to Find and registers with the engine.
    void FormCreate(TEventEngine& engine);

private:
    IEventForm* FTargetPage = nullptr;
    std::function<bool(const IEventComponent*)> FHasEvent;
    std::vector<TDeclaredEvent> FDeclaredEvents;
    TPendingWriteTarget FWriteTarget{[this] { WriteSettings(); }};
};

} // namespace tesk
