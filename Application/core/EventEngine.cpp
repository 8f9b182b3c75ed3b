/*
 * Connects engine forms to the pages that show their controls. Each engine registers the handlers
 * it declares and becomes the current engine, so that following Bind calls record bindings against
 * it by control name and class. WireEvents then walks a page's fields: it realizes every matching
 * binding on the field's bound control and gives the field the handler of the one engine that has
 * a record for it. BeginEvent and EndEvent bracket a handler run, pointing the engine at the
 * sender's page. TBaseViewWrapper passes page-wide calls to every engine, pointed at its page for
 * each call.
 */
#include "Application/core/EventEngine.h"

#include "Binding/BindingEngine.h"
#include "Services/Format.h"

#include <algorithm>

namespace tesk {

namespace {

// Points an engine form at a page for the length of a call, and back, also when the call throws.
class TTargetPageScope {
public:
    // SetTargetPage throws when the engine already has a page, so the scope needs an engine with
    // none; on exit the target is cleared, not restored to any earlier page.
    TTargetPageScope(IEngineForm& engine, IEventForm* page) : FEngine(engine) { FEngine.SetTargetPage(page); }
    ~TTargetPageScope() { FEngine.SetTargetPage(nullptr); }
    TTargetPageScope(const TTargetPageScope&) = delete;
    TTargetPageScope& operator=(const TTargetPageScope&) = delete;

private:
    IEngineForm& FEngine;
};

} // namespace

// ---- TBindingInfo

TBindingInfo& TBindingInfo::SetArray(const std::vector<int32_t>& table, int32_t defaultValue) {
    // Realize applies the integer table before the double one, so when both are set the double
    // table is ignored.
    FTabInteger = table;
    FHasTabInteger = true;
    FDefaultIntegerValue = defaultValue;
    return *this;
}

TBindingInfo& TBindingInfo::SetArray(const std::vector<double>& table, double defaultValue) {
    FTabDouble = table;
    FHasTabDouble = true;
    FDefaultDoubleValue = defaultValue;
    return *this;
}

TBindingInfo& TBindingInfo::SetDetails(TBindDetails details) {
    // Details are added to those already held, so repeated calls accumulate rather than replace.
    for (TBindDetail d : details) FBindDetails.Include(d);
    return *this;
}

// ---- TEventEngine

void TEventEngine::RegisterEvents(IEngineForm& engine) {
    // A second registration of the same engine throws before any list changes.
    if (std::find(FEnginesList.begin(), FEnginesList.end(), &engine) != FEnginesList.end())
        throw EEventEngineProblem(Format("Event engine: %s is already registered", {engine.Name()}));
    FEnginesList.push_back(&engine);
    // The following Bind calls attach their records to this engine until WireEvents or EndEvent
    // clears it.
    FCurrentEngine = &engine;
    // Declarations without a handler get no record, so WireEvents skips their components.
    for (const TDeclaredEvent& declared : engine.DeclaredEvents())
        if (declared.Handler)
            FEventsList.push_back(std::make_unique<TEngineEventInfo>(&engine, declared.ComponentName, declared.Event,
                                                                     declared.Handler));
}

TBindingInfo& TEventEngine::Bind(TVariable& variable, IEventComponent& control, const std::string& propertyName,
                                 TBindOptions options, const std::string& eventName, const std::string&) {
    // The current engine comes only from RegisterEvents or WireEvents, and both WireEvents and
    // EndEvent clear it; a Bind after wiring needs a fresh registration.
    if (!FCurrentEngine) throw EEventEngineProblem("Unknown event engine, please call RegisterEvent() first");
    // The record keeps the control's name and class, not the control itself; WireEvents later
    // matches page fields by these.
    FBindingsList.push_back(std::make_unique<TBindingInfo>(FCurrentEngine, &variable, control.Name(),
                                                           control.ClassName(), propertyName, options, eventName));
    // The reference survives later pushes because each record lives on the heap.
    return *FBindingsList.back();
}

TBindingInfo& TEventEngine::BindReadOnly(TVariable& variable, IEventComponent& control,
                                         TVariableChangeEvent onVariableChange, const std::string& category) {
    // boCustomHandler sends Realize to the binding engine's read-only path with the stored
    // handler.
    TBindingInfo& info = Bind(variable, control, {}, TBindOptions{boReadOnly, boCustomHandler}, {}, category);
    info.FVariableChangeHandler = std::move(onVariableChange);
    return info;
}

TBindingInfo& TEventEngine::BindReadWrite(TVariable& variable, IEventComponent& control,
                                          TVariableChangeEvent onVariableChange, TVariableChangeEvent onControlChange,
                                          const std::string& eventName, const std::string& category) {
    TBindingInfo& info = Bind(variable, control, {}, TBindOptions{boReadWrite, boCustomHandler}, eventName, category);
    info.FVariableChangeHandler = std::move(onVariableChange);
    info.FControlChangeHandler = std::move(onControlChange);
    return info;
}

void TEventEngine::WireEvents(IEventForm& page) {
    // The guard clears the current engine on every exit from WireEvents, including a throw.
    struct ClearCurrent {
        IEngineForm*& current;
        ~ClearCurrent() { current = nullptr; }
    } clear{FCurrentEngine};
    if (FBindingsList.empty() || FEnginesList.empty())
        throw std::runtime_error(
            "Programming error - EventEngine.Bind has never been called or list of engines is empty.\r\n\r\n"
            "Probably EngineConfiguration (or similar) form has not been auto-created.\r\n"
            "Try to add relevant engines - right after main form, in:  [Menu] Project > Settings > Options > Forms\r\n"
            "or undefine EVENT_ENGINE_BINDINGS_CHECK symbol");
    for (IEventComponent* field : page.Fields()) {
        const std::string name = field->Name();
        const std::string className = field->ClassName();
        // Several records may name one field; each is realized in turn, and a field without a
        // bound control gets none of them.
        for (const auto& info : FBindingsList) {
            if (info->ControlName() != name) continue;
            if (info->ControlClass() != className)
                throw EEventEngineProblem(Format("Found control %s: %s, but it differs from %s: %s",
                                                 {name, className, info->ControlName(), info->ControlClass()}));
            if (IBoundControl* control = field->BoundControl()) Realize(*info, *control);
        }
        // One engine form per page component: a second engine with a handler for the same
        // component would silently replace the first one's.
        IEngineForm* handlerEngine = nullptr;
        // The current engine follows the loop so that work done during Copy sees the engine being
        // wired.
        for (IEngineForm* engine : FEnginesList) {
            FCurrentEngine = engine;
            IEventComponent* own = engine->FindComponent(name);
            if (!own) continue;
            if (own->ClassName() != className)
                throw EEventEngineProblem(Format("Found component %s: %s, but it differs from %s: %s",
                                                 {name, className, own->Name(), own->ClassName()}));
            // The record of this engine's component, not another engine's of the same name.
            auto it = std::find_if(FEventsList.begin(), FEventsList.end(), [&](const auto& e) {
                return e->Engine() == engine && e->ComponentName() == name;
            });
            // An engine that has the component but declared no handler for it does not count as
            // its handler engine.
            if (it == FEventsList.end()) continue;
            if (handlerEngine)
                throw EEventEngineProblem(Format("Event engine: %s of %s takes handlers from both %s and %s",
                                                 {name, page.Name(), handlerEngine->Name(), engine->Name()}));
            handlerEngine = engine;
            // Only the first engine with a record reaches here; a second one throws above.
            Copy(it->get(), *field);
        }
    }
}

void TEventEngine::Realize(const TBindingInfo& info, IBoundControl& control) {
    TBinding* binding = nullptr;
    // A custom-handler binding that is neither read-only nor read-write creates no binding, and
    // its tables and details are dropped.
    if (info.BindOptions().Contains(boCustomHandler)) {
        if (info.BindOptions().Contains(boReadOnly))
            binding = &FBindings.BindReadOnly(*info.Variable(), control, info.VariableChangeHandler(),
                                              info.BindingCategory());
        else if (info.BindOptions().Contains(boReadWrite))
            binding = &FBindings.BindReadWrite(*info.Variable(), control, info.VariableChangeHandler(),
                                               info.ControlChangeHandler(), info.ControlOnChangeEventName(),
                                               info.BindingCategory());
        else
            return;
    } else {
        binding = &FBindings.Bind(*info.Variable(), control, info.PropertyName(), info.BindOptions(),
                                  info.ControlOnChangeEventName(), info.BindingCategory());
    }
    if (info.HasTabInteger())
        binding->SetArray(info.TabInteger(), info.DefaultIntegerValue());
    else if (info.HasTabDouble())
        binding->SetArray(info.TabDouble(), info.DefaultDoubleValue());
    if (!info.BindDetails().Empty()) binding->SetDetails(info.BindDetails());
}

void TEventEngine::Copy(TEngineEventInfo* record, IEventComponent& target) {
    // A record already given to another component is duplicated, so each wired component has its
    // own record; for example, one engine component wired on two pages leaves the original with
    // the first page and a copy with the second.
    if (record->AssignedTarget()) {
        FEventsList.push_back(TEngineEventInfo::CreateCopy(*record));
        record = FEventsList.back().get();
    }
    target.AssignEvent(record->EventProperty(), record, record->EventMethod());
    record->SetAssignedTarget(&target);
}

TBaseViewWrapper& TEventEngine::Wrapper(IEventForm& page) {
    // One wrapper per page, created on first request and kept for later calls.
    for (const auto& wrapper : FWrappersList)
        if (wrapper->TargetPage() == &page) return *wrapper;
    FWrappersList.push_back(std::make_unique<TBaseViewWrapper>(*this, &page));
    return *FWrappersList.back();
}

TEngineEventInfo* TEventEngine::FindAssigned(IEngineForm& engine, IEventComponent* sender) const {
    // The first record wired to this sender by this engine is returned.
    for (const auto& e : FEventsList)
        if (e->AssignedTarget() == sender && e->Engine() == &engine) return e.get();
    return nullptr;
}

void TEventEngine::BeginEvent(IEngineForm& engine, IEventComponent* sender) {
    if (!sender || !sender->IsControl()) throw EEventEngineProblem("BeginEvent called with incorrect parameters");
    // Another handler's bracket is open (brackets do not nest), or a registration's declarations.
    if (FCurrentEngine)
        throw EEventEngineProblem("CurrentEngine already assigned - BeginEvent called before calling EndEvent?");
    // The sender must have been wired from this engine by WireEvents.
    if (!FindAssigned(engine, sender))
        throw EEventEngineProblem(Format("BeginEvent was unable to find TEventInfo for %s", {sender->Name()}));
    // The page the engine pointed at is kept so EndEvent can restore it.
    IEventForm* previous = engine.TargetPage();
    // The page is cleared first because SetTargetPage refuses a new page while one is set.
    engine.SetTargetPage(nullptr);
    engine.SetTargetPage(sender->OwnerForm());
    // EndEvent checks its engine and sender against this record.
    FOpenEvent = TOpenEvent{&engine, sender, previous};
    FCurrentEngine = &engine;
}

void TEventEngine::EndEvent(IEngineForm& engine, IEventComponent* sender) {
    if (!sender || !sender->IsControl()) throw EEventEngineProblem("EndEvent called with incorrect parameters");
    if (!FCurrentEngine || !FOpenEvent)
        throw EEventEngineProblem("CurrentEngine not assigned - EndEvent called without calling BeginEvent?");
    // The bracket may only be closed by the same engine and sender that opened it.
    if (!FindAssigned(engine, sender) || FOpenEvent->engine != &engine || FOpenEvent->sender != sender)
        throw EEventEngineProblem(Format("EndEvent was unable to find TEventInfo for %s", {sender->Name()}));
    // The record is copied before reset because the restore below needs its previous page.
    const TOpenEvent open = *FOpenEvent;
    FOpenEvent.reset();
    // Cleared first for the same reason as in BeginEvent; with no earlier page the engine is left
    // without one.
    engine.SetTargetPage(nullptr);
    if (open.previousTarget) engine.SetTargetPage(open.previousTarget);
    FCurrentEngine = nullptr;
}

TEventScope::TEventScope(TEventEngine& events, IEngineForm& engine, IEventComponent* sender)
    : FEvents(events), FEngine(engine), FSender(sender) {
    // If BeginEvent throws, the constructor fails and the destructor never runs, so EndEvent is
    // only reached after a successful BeginEvent.
    FEvents.BeginEvent(FEngine, FSender);
}

TEventScope::~TEventScope() {
    // A destructor is noexcept by default, so an escaping exception would terminate the program.
    try {
        FEvents.EndEvent(FEngine, FSender);
    } catch (...) {
        // BeginEvent succeeded, so the record exists; nothing sensible to report from here.
    }
}

// ---- TBaseViewWrapper

void TBaseViewWrapper::ForEachEngine(const std::function<void(IEngineForm&)>& call) {
    // An engine that already has a page, for example one inside an open event bracket, makes the
    // scope throw before the call.
    for (IEngineForm* engine : FEngine.FEnginesList) {
        TTargetPageScope scope(*engine, FTargetPage);
        call(*engine);
    }
}

// The thrown message names the operation both as the wrapper's member and as the page class's
// member.
void TBaseViewWrapper::Refuse(const char* operation) const {
    throw EEventEngineProblem(Format("Do not call TBaseViewWrapper.%s from %s.%s",
                                     {operation, FTargetPage ? FTargetPage->ClassName() : std::string(), operation}));
}

void TBaseViewWrapper::InitDependencies() { ForEachEngine([](IEngineForm& e) { e.InitDependencies(); }); }
void TBaseViewWrapper::CleanDependencies() { ForEachEngine([](IEngineForm& e) { e.CleanDependencies(); }); }
void TBaseViewWrapper::PrepareControls(TResizeHelper* helper) {
    ForEachEngine([helper](IEngineForm& e) { e.PrepareControls(helper); });
}
void TBaseViewWrapper::UpdateControlColors() { ForEachEngine([](IEngineForm& e) { e.UpdateControlColors(); }); }
void TBaseViewWrapper::UpdateControlSize() {
    ForEachEngine([](IEngineForm& e) { e.UpdateControlSize(); });
}
void TBaseViewWrapper::RetranslateUI() { ForEachEngine([](IEngineForm& e) { e.RetranslateUI(); }); }
void TBaseViewWrapper::UpdateCyclicValues() { ForEachEngine([](IEngineForm& e) { e.UpdateCyclicValues(); }); }
void TBaseViewWrapper::UpdateGUIToHardware() { ForEachEngine([](IEngineForm& e) { e.UpdateGUIToHardware(); }); }
// These page operations are refused on the wrapper: each one throws through Refuse.
void TBaseViewWrapper::SetThreadOptions(bool) { Refuse("SetThreadOptions"); }
bool TBaseViewWrapper::SettingsAction(TSettingsButton, bool) { Refuse("SettingsAction"); }
void TBaseViewWrapper::UpdateUI(bool) { Refuse("UpdateUI"); }
void TBaseViewWrapper::UIStateChange(const TUIStateChange&) { Refuse("UIStateChange"); }
void TBaseViewWrapper::WriteSettings() { Refuse("WriteSettings"); }

// ---- TEngineFormBase

void TEngineFormBase::SetTargetPage(IEventForm* page) {
    // A page may be set only when none is set; clearing with null is always allowed.
    if (FTargetPage && page)
        throw std::runtime_error("Unable to change TargetPage, it can only be set once or set to nil");
    FTargetPage = page;
}

bool TEngineFormBase::Find(const IEventComponent* control) const { return Counterpart(control) != nullptr; }

IEventComponent* TEngineFormBase::Counterpart(const IEventComponent* control) const {
    // Without a target page, or for a null control, there is no counterpart; otherwise the lookup
    // goes by the control's name.
    if (!FTargetPage || !control) return nullptr;
    return FTargetPage->FindComponent(control->Name());
}

void TEngineFormBase::DeclareEvent(std::string componentName, std::string event, TEngineHandler handler) {
    FDeclaredEvents.push_back({std::move(componentName), std::move(event), std::move(handler)});
}

void TEngineFormBase::FormCreate(TEventEngine& engine) {
    // The predicate answers whether the target page has a component of the same name; registration
    // follows, so this engine becomes the current one.
    SetHas([this](const IEventComponent* control) { return Find(control); });
    engine.RegisterEvents(*this);
}

// These operations are not supported on engine forms: each one throws.
void TEngineFormBase::SetThreadOptions(bool) { throw std::runtime_error("Do not use TBaseEvents.SetThreadOptions"); }
bool TEngineFormBase::SettingsAction(TSettingsButton, bool) {
    throw std::runtime_error("Do not use TBaseEvents.SettingsAction");
}
void TEngineFormBase::UpdateUI(bool) { throw std::runtime_error("Do not use TBaseEvents.UpdateUI"); }
void TEngineFormBase::UIStateChange(const TUIStateChange&) {
    throw std::runtime_error("Do not use TBaseEvents.UIStateChange");
}
void TEngineFormBase::WriteSettings() { throw std::runtime_error("Do not use TBaseEvents.WriteSettings"); }

} // namespace tesk
