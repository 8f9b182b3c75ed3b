/*
 * Keeps a registry of bindings between variables and control properties and drives their updates.
 * Bind checks the request, files the binding under its variable (found through
 * TBoundVariableIndex), its category and the mark queue, then Resolve chooses how values flow each
 * way and hooks the control's change event. Changes mark bindings from any thread; the tick, the
 * Force passes and UpdateBoundControl collect bindings with their snapshots under the variables'
 * lock and write the controls only after releasing it, and only on the UI thread. DropBindings
 * removes bindings for unbinding and for destroyed controls, releasing event hooks and destroy
 * watches as each control's count of bindings reaches zero.
 */
#include "Binding/BindingEngine.h"

#include "Model/Variables.h"
#include "Services/Format.h"
#include "Services/History.h"
#include "Services/LockOrder.h"
#include "Services/Translation.h"

#include <algorithm>
#include <bit>
#include <cxxabi.h>
#include <typeinfo>

namespace tesk {

namespace {

// Tag under which binding passes and one-way read-write bindings are written to the history.
constexpr const char* kHistoryTag = "BaseAppLogic";
// The category of bindings that belong to no page; MarkAllBindingsForUpdate always includes this
// list, and passing it to that method marks every binding.
const std::string kNoCategory;

// A control whose Name throws still gets bound and reported, under an empty name, so a bad control
// cannot break the error messages built from it.
std::string NameOf(const IBoundControl& control) {
    try {
        return control.Name();
    } catch (...) {
        return {};
    }
}

// An empty page selects every binding, and a binding without a category matches every page;
// otherwise the category must equal the page exactly.
bool Matches(const TBinding& b, const std::string& page) {
    return page.empty() || b.Category().empty() || b.Category() == page;
}

// Starts from the control's parent, so a control is never below itself; UnbindControls relies on
// this to keep the parent's own bindings.
bool Below(const IBoundControl& control, const IBoundControl& parent) {
    for (const IBoundControl* p = control.Parent(); p; p = p->Parent())
        if (p == &parent) return true;
    return false;
}

// Demangles the dynamic type for the history line; when demangling fails the raw typeid name is
// used, and the malloc'd buffer is freed in both cases (free of null does nothing).
std::string ClassOf(const std::exception& e) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    std::string result = status == 0 && name ? name : typeid(e).name();
    std::free(name);
    return result;
}

// Every binding programming error goes through here, so Bind's callers see a std::runtime_error
// with the formatted message.
[[noreturn]] void Fail(std::string_view pattern, std::initializer_list<FormatArg> args) {
    throw std::runtime_error(Format(pattern, args));
}

} // namespace

// Grows before inserting so the table stays at most half full and probing always meets an empty
// slot. From empty the first add makes 64 slots; the add that would make 33 entries (2 * 33 = 66 >
// 64) doubles to 128 and reinserts every old entry, since each home slot depends on the size.
void TBoundVariableIndex::Add(const TVariable* variable, TVariableBindInfo* info) {
    if (2 * (FCount + 1) > FSlots.size()) {
        std::vector<TSlot> old = std::move(FSlots);
        const size_t size = old.empty() ? 64 : 2 * old.size();
        FSlots.assign(size, TSlot{});
        // The size is a power of two, so countr_zero is its log2: 64 slots give a shift of 58,
        // leaving the top 6 bits of the hash as an index from 0 to 63.
        FShift = 64 - static_cast<unsigned>(std::countr_zero(size));
        for (const TSlot& slot : old)
            if (slot.Variable) Place(slot.Variable, slot.Info);
    }
    Place(variable, info);
    ++FCount;
}

// Linear probing: from the home slot, step forward and wrap with the mask until a free slot turns
// up. Find walks the same sequence, so an entry is never removed or moved except by a rebuild.
void TBoundVariableIndex::Place(const TVariable* variable, TVariableBindInfo* info) {
    size_t i = Home(variable);
    while (FSlots[i].Variable) i = (i + 1) & (FSlots.size() - 1);
    FSlots[i] = TSlot{variable, info};
}

TBindingEngine::TBindingEngine() : FUIThread(std::this_thread::get_id()) {}

// Destroy callbacks capture this, so each still-watched control is told to drop them before the
// engine goes.
TBindingEngine::~TBindingEngine() {
    for (auto& [control, count] : FWatched) control->UnwatchDestroyed(this);
}

// Counts bindings per control; only the first one registers the destroy callback, and DropBindings
// unregisters it when the count falls back to zero.
void TBindingEngine::Watch(IBoundControl& control) {
    if (FWatched[&control]++ == 0) control.WatchDestroyed(this, [this](IBoundControl& gone) { Forget(gone); });
}

// The control is being destroyed, so its bindings are dropped without unhooking its events, and
// its watch entry is removed whatever its count.
void TBindingEngine::Forget(IBoundControl& control) {
    DropBindings([&control](const TBinding& b) { return b.Control() == &control; }, false);
    FWatched.erase(&control);
}

// Checks everything that can fail before taking the lock where possible, registers the binding,
// then lets Resolve decide its update and change modes; if Resolve throws, the binding is removed
// again and the exception passes on.
TBinding& TBindingEngine::Bind(TVariable& variable, IBoundControl& control, const std::string& propertyName,
                               TBindOptions options, const std::string& eventName, const std::string& category) {
    // The registry changes on the UI thread only, so reading it here needs no lock.
    const std::string controlName = NameOf(control);
    // Duplicate checks look only at bindings of the same variable to the same control.
    TVariableBindInfo* found = FIndex.Find(&variable);
    if (found) {
        TVariableBindInfo& info = *found;
        for (size_t i = 0; i < info.BindingCount(); ++i) {
            const TBinding& b = info.Binding(i);
            if (b.Control() != &control) continue;
            // Binding the same non-empty property of a control to the same variable twice is
            // always an error.
            if (!b.Property().empty() && b.Property() == propertyName)
                Fail("Control %s has been already bound to %s", {controlName, variable.Name()});
            // A hint binding (as PrepareBindingsForExtraHints adds) may sit beside a custom
            // binding on the same control, so the custom-handler checks are skipped for it.
            if (options.Contains(boVarHint)) continue;
            if (b.Options().Contains(boCustomHandler))
                Fail("Control %s has already custom BindReadOnly/BindReadWrite for %s", {controlName, variable.Name()});
            if (options.Contains(boCustomHandler))
                Fail("Control %s has been already bound to %s and custom BindReadOnly/BindReadWrite is not allowed",
                     {controlName, variable.Name()});
        }
    }
    // Without an explicit category the nearest named notebook page, or the main form, gives the
    // category; the main form stops the walk even when its name is empty.
    std::string bindingCategory = category;
    if (bindingCategory.empty()) {
        for (const IBoundControl* p = control.Parent(); p; p = p->Parent()) {
            const std::string name = NameOf(*p);
            if ((p->IsNotebookPage() && !name.empty()) || p->IsMainForm()) {
                bindingCategory = name;
                break;
            }
        }
    }
    // The property must exist before anything is registered, so this failure leaves the registry
    // untouched.
    if (!propertyName.empty() && !control.FindProperty(propertyName))
        Fail("Not found property %s for control %s (%s)", {propertyName, controlName, control.ClassName()});

    std::shared_ptr<TBinding> binding;
    {
        TVariablesLockGuard lock(VariablesLock());
        // A variable's first binding creates its entry; the ordinal is its position in FBoundVars
        // and feeds the pass order below.
        if (!found) {
            FBoundVars.push_back(std::make_unique<TVariableBindInfo>(variable, static_cast<uint32_t>(FBoundVars.size())));
            found = FBoundVars.back().get();
            FIndex.Add(&variable, found);
        }
        TVariableBindInfo& info = *found;
        info.AddBinding(control, variable, bindingCategory, propertyName, options);
        // Any change to the registry bumps the generation, so readers of BoundGeneration can tell
        // their view is stale.
        ++FBoundGeneration;
        binding = info.Shared(info.BindingCount() - 1);
        // The walk's order: by variable, then by binding within it.
        binding->FPassOrder = (uint64_t(info.Ordinal()) << 32) | ++FBindSequence;
        binding->FQueueSlot = FMarks.SlotOf(bindingCategory);
        binding->FQueue = &FMarks;
        FByCategory[bindingCategory].push_back(binding.get());
    }
    // A tag of -1 keeps the control out of the extra-hint bindings that
    // PrepareBindingsForExtraHints adds.
    if (control.Tag() == -1) binding->SetDetails(TBindDetails{bdSkipVarExtra});
    try {
        Resolve(*binding, control, variable, propertyName, options, eventName);
    } catch (...) {
        // A binding that failed its checks is not kept half made.
        TVariablesLockGuard lock(VariablesLock());
        // Undoes exactly what the locked block added to the binding lists and the category list;
        // the control is not yet watched, so there is nothing to unwatch.
        found->Remove(*binding);
        ++FBoundGeneration;
        std::erase(FByCategory[binding->Category()], binding.get());
        throw;
    }
    // Watching comes last, only for a binding that is kept.
    Watch(control);
    return *binding;
}

// Sets FUpdate, FChange, FKind and FTextSource on the new binding from the property kind and
// options, failing on any combination it does not support, then hooks the change event when the
// binding writes back.
void TBindingEngine::Resolve(TBinding& b, IBoundControl& control, TVariable& variable, const std::string& propertyName,
                             TBindOptions options, const std::string& eventName) {
    using U = TBinding::TUpdate;
    using C = TBinding::TChange;
    using T = TBinding::TTextSource;
    const std::string controlName = NameOf(control);
    // Read-write needs an event name to listen to, and read-only must not name one.
    if (options.Contains(boReadWrite) && eventName.empty())
        Fail("Error while binding %s to %s, with [boReadWrite] option and unknown control OnChange event",
             {variable.Name(), controlName});
    if (options.Contains(boReadOnly) && !eventName.empty())
        Fail("Error while binding %s to %s, with [boReadOnly] option and non-empty control OnChange event (%s)",
             {variable.Name(), controlName, eventName});
    const TEventInfo event = eventName.empty() ? TEventInfo{} : control.FindEvent(eventName);
    if (!propertyName.empty() && control.FindProperty(propertyName)->Empty)
        Fail("Error: empty property value for property %s", {propertyName});
    // A read-write binding to a control without the named event is kept as one-way rather than
    // failing.
    if (options.Contains(boReadWrite) && event.Kind == TEventKind::ekNone) {
        // No error: the binding stays one-way. The user's edits go nowhere, so the history says
        // so, and the tests fail a run that wrote this line.
        LogHistoryFrom(kHistoryTag, Format("Error while binding %s to %s, control (%s) has no event %s: %s",
                                           {variable.Name(), controlName, control.ClassName(), eventName,
                                            std::string(kUnwrittenBindingNote)}));
    }
    // Writing back needs both read-write and a real event; updating the control comes from either
    // read-only or read-write.
    const bool changeWanted = options.Contains(boReadWrite) && event.Kind != TEventKind::ekNone;
    const bool updateWanted = options.Contains(boReadOnly) || options.Contains(boReadWrite);

    // With no property only a custom handler can move the value, so FUpdate is always Custom here,
    // and writing back accepts only notify or up-down click events.
    if (propertyName.empty()) {
        if (!options.Contains(boCustomHandler))
            Fail("No required boCustomHandler option specified, while binding property is empty", {});
        b.FUpdate = U::Custom;
        if (changeWanted) {
            if (event.Kind != TEventKind::ekNotify && event.Kind != TEventKind::ekUDClick)
                Fail("Unsupported event type %s (%s)", {event.TypeName, propertyName});
            b.FChange = C::Custom;
        }
    } else {
        const TPropertyInfo property = *control.FindProperty(propertyName);
        b.FKind = property.Kind;
        const TControlKind kind = control.Kind();
        // Combo and list boxes take a formatted integer as an item, other controls as a formatted
        // number that cannot be written back.
        const bool list = kind == TControlKind::ckComboBox || kind == TControlKind::ckListBox;
        U update = U::None;
        C change = C::None;
        bool notifyOnly = true;
        switch (property.Kind) {
        case TPropertyKind::pkInteger:
            if (options.Contains(boFormatted)) {
                update = list ? U::FormattedItem : U::FormattedInt;
                b.FTextSource = T::Formatted;
                if (changeWanted && !list)
                    Fail("Unable to bind Formatted to property %s (%s), use boIntValue instead",
                         {propertyName, property.TypeName});
                change = C::FormattedText;
            } else if (options.Contains(boIntArray)) {
                update = U::IntArray;
                change = C::IntArray;
            } else if (options.Contains(boDoubleArray)) {
                update = U::DoubleArray;
                change = C::DoubleArray;
            } else if (options.Contains(boIntValue) || options.Contains(boBoolValue)) {
                update = U::Int;
                // The up-down click event gets its own change mode; these integer modes also
                // accept it, so the notify-only check at the end is switched off.
                change = event.Kind == TEventKind::ekUDClick ? C::IntUD : C::Int;
                notifyOnly = false;
                if (changeWanted && event.Kind != TEventKind::ekNotify && event.Kind != TEventKind::ekUDClick)
                    Fail("Unsupported event type %s (%s)", {event.TypeName, propertyName});
            } else {
                Fail("No required binding option specified for Integer property, use one of: boFormatted, boIntValue, "
                     "boBoolValue",
                     {});
            }
            break;
        case TPropertyKind::pkFloat:
            if (!options.Contains(boDoubleValue))
                Fail("No required binding option specified for Float property, use one of: boDoubleValue", {});
            update = U::Double;
            change = C::Double;
            break;
        case TPropertyKind::pkEnumeration:
            if (options.Contains(boIntValue)) {
                update = U::EnumInt;
                change = C::EnumInt;
            } else if (options.Contains(boBoolValue)) {
                update = U::EnumBool;
                change = C::EnumBool;
            } else {
                Fail("No required binding option specified for Enumeration property, use one of: boIntValue, "
                     "boBoolValue",
                     {});
            }
            break;
        case TPropertyKind::pkString: {
            notifyOnly = false;
            // The first option in this table's order wins: options holding both boVarUnit and
            // boVarHint make the text source VarUnit.
            static constexpr std::pair<TBindOption, T> kTexts[] = {
                {boFormatted, T::Formatted}, {boVarUnit, T::VarUnit}, {boVarDesc, T::VarDesc},
                {boVarHint, T::VarHint},     {boVarExtra, T::VarExtra}, {boDblUnit, T::DblUnit},
                {boDblDesc, T::DblDesc},     {boDblHint, T::DblHint}, {boDblExtra, T::DblExtra}};
            const bool isString = dynamic_cast<TStringVariable*>(&variable) != nullptr;
            for (auto [option, source] : kTexts)
                if (options.Contains(option)) {
                    b.FTextSource = source;
                    break;
                }
            // Without a text option the string shows the variable's own value (only a
            // TStringVariable) or its integer as text; boIntValue alone is refused.
            if (b.FTextSource == T::None) {
                if (options.Contains(boStringValue)) {
                    if (!isString)
                        Fail("Unable to bind StringValue (read mode) for variable %s (%s), it is not a %s",
                             {variable.Name(), variable.ClassName(), "TStringVariable"});
                    b.FTextSource = T::StringValue;
                } else if (options.Contains(boIntAsString)) {
                    b.FTextSource = T::IntAsString;
                } else if (options.Contains(boIntValue)) {
                    Fail("Unable to bind IntValue to property %s (%s), use boFormatted instead",
                         {propertyName, property.TypeName});
                } else {
                    Fail("Unsupported combination of binding options", {});
                }
            }
            update = U::Text;
            // Only the string value or the integer as text can be written back from a string
            // property; a text option alone with read-write fails here.
            if (changeWanted) {
                if (options.Contains(boStringValue)) {
                    if (!isString)
                        Fail("Unable to bind StringValue (read mode) for variable %s (%s), it is not a %s",
                             {variable.Name(), variable.ClassName(), "TStringVariable"});
                    change = C::StringValue;
                } else if (options.Contains(boIntAsString)) {
                    change = C::IntAsString;
                } else {
                    Fail("Unable to bind property %s for variable %s (%s), use boStringValue instead",
                         {propertyName, variable.Name(), variable.ClassName()});
                }
            }
            break;
        }
        case TPropertyKind::pkOther:
            Fail("Binding not implemented for property: %s of type: %s", {propertyName, property.TypeName});
        }
        // Every mode except the integer value and the strings accepts only a plain notify event
        // for writing back.
        if (changeWanted && notifyOnly && event.Kind != TEventKind::ekNotify)
            Fail("Unsupported event type %s (%s)", {event.TypeName, propertyName});
        // The chosen modes are stored only for the directions asked for, so a read-only binding
        // never gets a change mode.
        if (updateWanted) b.FUpdate = update;
        if (changeWanted) b.FChange = change;
    }
    if (b.FChange != C::None) {
        // Kept so DropBindings can unhook the same event later.
        b.FSavedEvent = eventName;
        // The hook holds a weak pointer: the control does not keep the binding alive, and a
        // removed or freed binding ignores late events.
        std::weak_ptr<TBinding> weak;
        {
            TVariablesLockGuard lock(VariablesLock());
            // Bind has already filed the variable and this binding, so the lookup succeeds and the
            // loop finds the binding by address.
            TVariableBindInfo& info = *FIndex.Find(&variable);
            for (size_t i = 0; i < info.BindingCount(); ++i)
                if (&info.Binding(i) == &b) weak = info.Shared(i);
        }
        control.HookEvent(eventName, &b, [weak](TUDBtnType button) {
            if (auto binding = weak.lock(); binding && !binding->Removed()) binding->ControlChanged(button);
        });
    }
}

// The handler is set after Bind returns, so checks and hooking happen before it exists; a Bind
// failure leaves no binding and the handler unused.
TBinding& TBindingEngine::BindReadOnly(TVariable& variable, IBoundControl& control,
                                       TVariableChangeEvent onVariableChange, const std::string& category) {
    TBinding& b = Bind(variable, control, "", TBindOptions{boReadOnly, boCustomHandler}, "", category);
    b.SetOnVariableChange(std::move(onVariableChange));
    return b;
}

// The event name is required: Resolve refuses read-write with an empty one.
TBinding& TBindingEngine::BindReadWrite(TVariable& variable, IBoundControl& control,
                                        TVariableChangeEvent onVariableChange, TVariableChangeEvent onControlChange,
                                        const std::string& eventName, const std::string& category) {
    TBinding& b = Bind(variable, control, "", TBindOptions{boReadWrite, boCustomHandler}, eventName, category);
    b.SetOnVariableChange(std::move(onVariableChange));
    b.SetOnCustomControlChange(std::move(onControlChange));
    return b;
}

// Removes every binding for which which() holds, under the lock, then releases control-side hooks
// and watches after the lock when unhook is set.
void TBindingEngine::DropBindings(const std::function<bool(const TBinding&)>& which, bool unhook) {
    std::vector<std::shared_ptr<TBinding>> dropped;
    {
        TVariablesLockGuard lock(VariablesLock());
        // Each binding list is walked from its end, so a removal does not shift the entries still
        // to be visited.
        for (auto& info : FBoundVars)
            for (size_t i = info->BindingCount(); i-- > 0;)
                if (which(info->Binding(i))) {
                    // The shared pointers keep the dropped bindings alive until their controls
                    // have been released below.
                    dropped.push_back(info->Shared(i));
                    info->Remove(info->Binding(i));
                }
        if (!dropped.empty()) {
            ++FBoundGeneration;
            // The category lists hold raw pointers, so every removed binding is purged from them
            // in the same locked step.
            for (auto& [category, bindings] : FByCategory)
                std::erase_if(bindings, [](const TBinding* b) { return b->Removed(); });
        }
    }
    for (auto& b : dropped) {
        IBoundControl* control = b->Control();
        // Forget passes false: the control is being destroyed, so its hooks and watch are not
        // touched.
        if (!unhook) continue;
        if (!b->SavedEvent().empty()) control->UnhookEvent(b->SavedEvent(), b.get());
        auto watched = FWatched.find(control);
        // When the control's last binding goes, its destroy callback is removed too.
        if (watched != FWatched.end() && --watched->second == 0) {
            control->UnwatchDestroyed(this);
            FWatched.erase(watched);
        }
    }
}

void TBindingEngine::Unbind(IBoundControl& control) {
    DropBindings([&control](const TBinding& b) { return b.Control() == &control; }, true);
}

void TBindingEngine::UnbindControls(IBoundControl& parent) {
    DropBindings([&parent](const TBinding& b) { return Below(*b.Control(), parent); }, true);
}

// Binding errors and other exceptions are logged and counted separately and swallowed unless
// RaiseBindingErrors is set.
void TBindingEngine::Update(Work& work) {
    TBinding& b = *work.binding;
    try {
        b.UpdateControl(&work.snapshot);
    } catch (const EBindingError& e) {
        LogHistoryTimedFrom("[UpdateBoundControl]", std::string("EBindingError: ") + e.what());
        ++FBindingErrorsCount;
        if (RaiseBindingErrors()) throw;
    } catch (const std::exception& e) {
        LogHistoryTimedFrom("[UpdateBoundControl]", "EXCEPTION " + ClassOf(e) + ": " + e.what() +
                                                        "  [Binding.DebugInfo]  " + b.DebugInfo());
        ++FBindingExceptionsCount;
        if (RaiseBindingErrors()) throw;
    }
}

// Off the UI thread this only sets the mark, leaving the write to the next tick.
void TBindingEngine::UpdateBoundControl(TBinding& binding) {
    if (!OnUIThread()) {
        binding.SetRequiresUpdate(true);
        return;
    }
    Work work;
    {
        TVariablesLockGuard lock(VariablesLock());
        // The binding must still be registered: it is found by address, and its shared pointer
        // keeps it alive while the control is written outside the lock.
        TVariableBindInfo* info = FIndex.Find(binding.Variable());
        if (!info) return;
        for (size_t i = 0; i < info->BindingCount(); ++i)
            if (&info->Binding(i) == &binding) work.binding = info->Shared(i);
        if (!work.binding) return;
        // Taking the mark before the snapshot means a change made after the read marks it again
        // rather than being lost.
        binding.TakeMark();
        work.snapshot = binding.Snapshot();
    }
    Update(work);
}

// Selects bindings under the lock, unmarks and snapshots each, and writes them after the lock is
// released; off the UI thread it only marks them.
void TBindingEngine::RunPass(const char* pass, const Select& select, bool firstOnly) {
    if (!OnUIThread()) {
        Mark(select);
        return;
    }
    std::vector<Work> work;
    {
        TVariablesLockGuard lock(VariablesLock());
        for (auto& info : FBoundVars) {
            for (size_t i = 0; i < info->BindingCount(); ++i) {
                const std::shared_ptr<TBinding>& b = info->Shared(i);
                if (!select(*b)) continue;
                // The mark goes before the read: a change after the read marks it again.
                b->TakeMark();
                work.push_back({b, b->Snapshot()});
                // With firstOnly the pass stops at the first selected binding, in variable order
                // then binding order.
                if (firstOnly) break;
            }
            if (firstOnly && !work.empty()) break;
        }
    }
    RunWork(pass, work);
}

// Writes each collected binding, logging it first when a pass name is given.
void TBindingEngine::RunWork(const char* pass, std::vector<Work>& work) {
    for (size_t i = 0; i < work.size(); ++i) {
        TBinding& b = *work[i].binding;
        // A handler run earlier in this pass may have unbound a later binding; the shared pointer
        // keeps it valid, and the flag says to skip it.
        if (b.Removed()) continue;
        // Pieces straight into the ring: the tick logs a line for every binding it updates.
        if (pass) LogHistoryFrom(kHistoryTag, {pass, ": ", b.ControlName(), " <= ", b.Variable()->Name()});
        try {
            Update(work[i]);
        } catch (...) {
            // A raised error leaves the rest of the pass for the next tick.
            for (size_t j = i + 1; j < work.size(); ++j) work[j].binding->SetRequiresUpdate(true);
            throw;
        }
    }
}

// Only sets the flags; used off the UI thread, where controls are never written.
void TBindingEngine::Mark(const Select& select) {
    TVariablesLockGuard lock(VariablesLock());
    for (auto& info : FBoundVars)
        for (size_t i = 0; i < info->BindingCount(); ++i)
            if (TBinding& b = info->Binding(i); select(b)) b.SetRequiresUpdate(true);
}

// The tick's pass: takes only the queued marks of visible categories, orders them as bindings were
// made, and writes them after the lock is released.
void TBindingEngine::ProcessBindingEvents(const std::string& pageName,
                                          const std::function<bool(const std::string& category)>& hidden,
                                          uint64_t filterKey) {
    if (!OnUIThread()) return;
    // The kept list, handed back after the pass; a pass that a handler starts inside this one
    // finds none and makes its own.
    std::vector<Work> work = std::move(FTickWork);
    // A moved-from vector has unspecified contents, so it is cleared before reuse.
    work.clear();
    struct GiveBack {
        std::vector<Work>& work;
        std::vector<Work>& kept;
        // Runs on return and on exceptions: the list goes back for the next tick unless a nested
        // pass has already kept one with more room.
        ~GiveBack() {
            work.clear();
            if (kept.capacity() < work.capacity()) kept = std::move(work);
        }
    } giveBack{work, FTickWork};
    {
        TVariablesLockGuard lock(VariablesLock());
        // Only the marked bindings, a page's at a time: a page not shown keeps its marks waiting.
        std::vector<TBinding*>& due = FDue;
        FMarks.Take(
            [&](const std::string& category) {
                // Bindings without a category are always taken; others need a matching (or empty)
                // page name and a false answer from hidden().
                if (category.empty()) return true;
                return (pageName.empty() || category == pageName) && !(hidden && hidden(category));
            },
            filterKey, due);
        work.reserve(due.size());
        FLastTickVisits = due.size();
        // Sorting by FPassOrder restores the creation order the mark queue does not keep.
        std::sort(due.begin(), due.end(), [](const TBinding* a, const TBinding* b) { return a->FPassOrder < b->FPassOrder; });
        for (TBinding* b : due) {
            // A binding updated by another pass meanwhile has lost its mark.
            if (b->Removed() || !b->TakeMark()) continue;
            TVariableSnapshot snapshot = b->Snapshot();
            if (b->ShowsText(snapshot)) continue;
            // shared_from_this keeps the binding alive while RunWork writes it outside the lock.
            work.push_back({b->shared_from_this(), std::move(snapshot)});
        }
    }
    RunWork("ProcessBindingEvents(PageName)", work);
}

void TBindingEngine::ForceBindingEvents(const std::string& pageName) {
    // Uses Matches, so an empty page forces every binding and a binding without a category is
    // forced for every page.
    RunPass("ForceBindingEvents(PageName)", [&pageName](const TBinding& b) { return Matches(b, pageName); });
}

void TBindingEngine::ForceBindingEvents(TVariable& variable) {
    RunPass("ForceBindingEvents(Variable)", [&variable](const TBinding& b) { return b.Variable() == &variable; });
}

// A single control turns on firstOnly, so only its first binding is written.
void TBindingEngine::ForceBindingEvent(IBoundControl& control) {
    IBoundControl* one[] = {&control};
    ForceBindingEvent(one);
}

void TBindingEngine::ForceBindingEvent(std::span<IBoundControl* const> controls) {
    RunPass(
        "ForceBindingEvent(Ctrls)",
        [controls](const TBinding& b) {
            for (IBoundControl* c : controls)
                if (c == b.Control()) return true;
            return false;
        },
        controls.size() == 1);
}

void TBindingEngine::MarkAllBindingsForUpdate(const std::string& pageName) {
    // The worker calls this after every section it copies: the bindings come from the category
    // index, not from a walk of every binding.
    TVariablesLockGuard lock(VariablesLock());
    // An empty page name marks every binding; MarkBindingsForUpdate with null relies on this
    // through kNoCategory.
    if (pageName.empty()) {
        for (auto& info : FBoundVars)
            for (size_t i = 0; i < info->BindingCount(); ++i) info->Binding(i).MarkLocked();
        return;
    }
    // A named page marks its own bindings and those without a category, as Matches would select.
    for (const std::string* category : {&kNoCategory, &pageName})
        if (auto found = FByCategory.find(*category); found != FByCategory.end())
            for (TBinding* b : found->second) b->MarkLocked();
}

void TBindingEngine::MarkBindingsForUpdate(TVariable& variable) {
    TVariablesLockGuard lock(VariablesLock());
    MarkIfBoundLocked(variable, true);
}

void TBindingEngine::MarkBindingsForUpdate(TVariable* variable) {
    if (variable)
        MarkBindingsForUpdate(*variable);
    else
        MarkAllBindingsForUpdate(kNoCategory);
}

// Marks the bindings whose text depends on the language; these are marked, not written, so pages
// not shown are written only when a pass takes them.
void TBindingEngine::MarkTextBindingsForUpdate() {
    using T = TBinding::TTextSource;
    TVariablesLockGuard lock(VariablesLock());
    for (auto& info : FBoundVars)
        for (size_t i = 0; i < info->BindingCount(); ++i) {
            TBinding& b = info->Binding(i);
            // A string's value and a number as text read the same in every language.
            if (b.FTextSource != T::None && b.FTextSource != T::StringValue && b.FTextSource != T::IntAsString)
                b.MarkLocked();
        }
}

bool TBindingEngine::IsBound(const TVariable& variable) const {
    TVariablesLockGuard lock(VariablesLock());
    return FIndex.Find(&variable) != nullptr;
}

// The caller holds the variables' lock. Returns whether the variable has an entry, and marks all
// its bindings only when asked.
bool TBindingEngine::MarkIfBoundLocked(TVariable& variable, bool mark) {
    TVariableBindInfo* info = FIndex.Find(&variable);
    if (!info) return false;
    if (mark)
        for (size_t i = 0; i < info->BindingCount(); ++i) info->Binding(i).MarkLocked();
    return true;
}

// The returned pointers stay valid only while those bindings stay registered.
std::vector<TBinding*> TBindingEngine::BindingsOf(const TVariable& variable) const {
    TVariablesLockGuard lock(VariablesLock());
    std::vector<TBinding*> result;
    if (TVariableBindInfo* info = FIndex.Find(&variable))
        for (size_t i = 0; i < info->BindingCount(); ++i) result.push_back(&info->Binding(i));
    return result;
}

size_t TBindingEngine::BindingCount() const {
    TVariablesLockGuard lock(VariablesLock());
    size_t n = 0;
    for (auto& info : FBoundVars) n += info->BindingCount();
    return n;
}

// Gathers, for each variable with an extra text, the controls that have a Hint property but no
// hint binding yet, then binds their hints after the lock is released, since Bind takes the lock
// itself.
void TBindingEngine::PrepareBindingsForExtraHints() {
    struct Pending {
        TVariable* variable;
        IBoundControl* control;
    };
    std::vector<Pending> pending;
    {
        TVariablesLockGuard lock(VariablesLock());
        for (auto& info : FBoundVars) {
            if (info->Variable()->VarExtra().empty()) continue;
            std::vector<IBoundControl*> controls, hinted;
            for (size_t i = 0; i < info->BindingCount(); ++i) {
                const TBinding& b = info->Binding(i);
                // A control bound to Hint or with a hint or extra option already shows a hint, so
                // it is never given a second one; this also spares Bind's duplicate-property
                // failure.
                if (b.Property() == "Hint" || b.Options().Contains(boVarHint) || b.Options().Contains(boVarExtra))
                    hinted.push_back(b.Control());
                // A control that has no hint to show (a plain object standing for a button) is
                // left out rather than failing the window's start.
                else if (!b.Details().Contains(bdSkipVarExtra) && b.Control()->FindProperty("Hint") &&
                         std::find(controls.begin(), controls.end(), b.Control()) == controls.end())
                    controls.push_back(b.Control());
            }
            // A control bound more than once is listed once; one hinted by any of its bindings is
            // dropped.
            for (IBoundControl* c : controls)
                if (std::find(hinted.begin(), hinted.end(), c) == hinted.end()) pending.push_back({info->Variable(), c});
        }
    }
    // boVarHint lets Bind accept this next to a custom binding on the same control.
    for (const Pending& p : pending) Bind(*p.variable, *p.control, "Hint", TBindOptions{boReadOnly, boVarHint});
}

// Changes each extra-text variable's hint and marks all its bindings, so the next tick writes the
// new hint into every control showing it.
void TBindingEngine::UpdateBindingsForExtraHints(bool showExtraHints) {
    TVariablesLockGuard lock(VariablesLock());
    for (auto& info : FBoundVars) {
        TVariable& v = *info->Variable();
        if (v.VarExtra().empty()) continue;
        if (showExtraHints)
            v.SetVarHint(FormatHTMLHint(TranslateIn(kTextDomainHints, v.VarExtra().c_str())));
        else
            v.SetVarHint(v.DblHint());
        for (size_t i = 0; i < info->BindingCount(); ++i) info->Binding(i).SetRequiresUpdate(true);
    }
}

} // namespace tesk
