/*
 * Carries a binding's values in both directions. Snapshot reads what a binding needs of its
 * variable under the variables' lock, and ApplyUpdate and WriteProperty then write it into the
 * control without that lock. ControlChanged reads the control's property back and stores it
 * through the user-write calls. The array bindings translate between a control index and a value
 * table. TMarkQueue keeps marked bindings per category until a tick takes them, and free helpers
 * build HTML hints and drive table-based combo boxes.
 */
#include "Binding/Binding.h"

#include "Model/UserWrite.h"
#include "Model/Variables.h"
#include "Services/Conversions.h"
#include "Services/Format.h"

#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace tesk {

namespace {

// Name() may throw; the name only feeds debug and history text, so any failure gives an empty
// string rather than stopping construction.
std::string SafeName(const IBoundControl* control) {
    if (!control) return {};
    try {
        return control->Name();
    } catch (...) {
        return {};
    }
}

// The string branch uses std::get, so a variant holding a string is parsed by StringToInt; doubles
// go through RoundHalfEven before the cast.
int32_t AsInt(const TPropertyValue& value) {
    if (auto i = std::get_if<int32_t>(&value)) return *i;
    if (auto d = std::get_if<double>(&value)) return static_cast<int32_t>(RoundHalfEven(*d));
    return StringToInt(std::get<std::string>(value));
}

double AsDouble(const TPropertyValue& value) {
    if (auto i = std::get_if<int32_t>(&value)) return *i;
    if (auto d = std::get_if<double>(&value)) return *d;
    return StringAsDouble(std::get<std::string>(value));
}

std::string AsText(const TPropertyValue& value) {
    if (auto s = std::get_if<std::string>(&value)) return *s;
    if (auto i = std::get_if<int32_t>(&value)) return std::to_string(*i);
    return DoubleAsString(std::get<double>(value));
}

// Builds readable error text from the exception's dynamic type; if demangling fails, the raw
// typeid name is used. The unique_ptr hands the buffer from __cxa_demangle to std::free.
std::string ExceptionClassName(const std::exception& e) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? name.get() : typeid(e).name();
}

// The value rounded to one decimal, compared with table entries as the tables store them: both
// shifted by 900, so values that print alike compare alike.
bool SameTenth(double value, double entry) {
    // Example: 12.34 becomes 123.4, rounds to 123 and gives 12.3; 12.3 + 900 is then compared with
    // entry 12.3 + 900. The volatile sums are stored as doubles before the comparison.
    const double rounded = static_cast<double>(RoundHalfEven(value * 10)) / 10;
    volatile double a = rounded + 900;
    volatile double b = entry + 900;
    return a == b;
}

// The update kinds that write an integer property; only these, plus EnumBool on an integer
// property, show index 0 for an all-0xFF variable.
bool IntegerUpdate(TBinding::TUpdate u) {
    using U = TBinding::TUpdate;
    return u == U::FormattedItem || u == U::FormattedInt || u == U::IntArray || u == U::DoubleArray || u == U::Int;
}

// Texts about the variable rather than its value: they change only when the program sets them.
bool DescriptiveText(TBinding::TTextSource t) {
    using T = TBinding::TTextSource;
    // None, Formatted, StringValue and IntAsString carry the value itself; unit, description, hint
    // and extra texts count as descriptive.
    return t != T::None && t != T::Formatted && t != T::StringValue && t != T::IntAsString;
}

// The change kinds whose property is read as an integer index, so that with boDisabledItem a 0 can
// mean the disabled item.
bool IntegerChange(TBinding::TChange c) {
    using C = TBinding::TChange;
    // A formatted combo's "Disabled" item is index 0 like any other's.
    return c == C::IntArray || c == C::DoubleArray || c == C::Int || c == C::FormattedText;
}

} // namespace

// The control name and debug text are built once here, so later error messages need not touch the
// control again.
TBinding::TBinding(IBoundControl& control, TVariable& variable, std::string category, std::string property,
                   TBindOptions options)
    : FControl(&control), FVariable(&variable), FCategory(std::move(category)), FProperty(std::move(property)),
      FOptions(options), FControlName(SafeName(&control)) {
    const IBoundControl* parent = control.Parent();
    const std::string parentText =
        parent ? Format("Parent = %s:%s", {SafeName(parent), parent->ClassName()}) : std::string("Parent = (nil)");
    FDebugInfo = Format("Control = %s:%s  %s  Variable = %s:%s",
                        {FControlName, control.ClassName(), parentText, variable.Name(), variable.ClassName()});
}

// The base binding takes no table; AddBinding makes a TIntArrayBinding, which overrides this, only
// when boIntArray is set.
TBinding& TBinding::SetArray(const std::vector<int32_t>&, int32_t) {
    throw std::runtime_error(
        Format("Unable to set Integer array-index information for %s, use boIntArray if you need this", {"TBinding"}));
}

TBinding& TBinding::SetArray(const std::vector<double>&, double) {
    throw std::runtime_error(
        Format("Unable to set Double array-index information for %s, use boDoubleArray if you need this", {"TBinding"}));
}

int32_t TBinding::NoMatchIndex() const {
    const TControlKind kind = FControl->Kind();
    return kind == TControlKind::ckComboBox || kind == TControlKind::ckListBox ? -1 : 0;
}

// Takes no lock itself. Only the fields that FUpdate and FTextSource use are filled; the rest keep
// their defaults.
TVariableSnapshot TBinding::Snapshot() const {
    TVariableSnapshot s;
    TVariable& v = *FVariable;
    // AllFF is read only by the disabled-item branch of ApplyUpdate, so it is computed only when
    // boDisabledItem is set.
    if (FOptions.Contains(boDisabledItem)) s.AllFF = v.RawDataContainsOnly(0xFF);
    switch (FUpdate) {
    case TUpdate::IntArray:
    case TUpdate::Int:
    case TUpdate::EnumInt: s.IntValue = v.IntValue(); break;
    case TUpdate::DoubleArray:
    case TUpdate::Double: s.DoubleValue = v.DoubleValue(); break;
    // Matches ApplyUpdate: a TBoolVariable gives its Enabled state, and any other variable gives
    // its integer value.
    case TUpdate::EnumBool:
        if (auto* b = dynamic_cast<TBoolVariable*>(&v))
            s.Enabled = b->Enabled();
        else
            s.IntValue = v.IntValue();
        break;
    default: break;
    }
    switch (FTextSource) {
    case TTextSource::None: break;
    case TTextSource::Formatted: s.Text = v.Formatted(); break;
    // Unit texts are bracketed; for example, unit V shows as [V].
    case TTextSource::VarUnit: s.Text = "[" + v.VarUnit() + "]"; break;
    case TTextSource::VarDesc: s.Text = v.VarDesc(); break;
    case TTextSource::VarHint: s.Text = v.VarHint(); break;
    case TTextSource::VarExtra: s.Text = v.VarExtra(); break;
    case TTextSource::DblUnit: s.Text = "[" + v.DblUnit() + "]"; break;
    case TTextSource::DblDesc: s.Text = v.DblDesc(); break;
    case TTextSource::DblHint: s.Text = v.DblHint(); break;
    case TTextSource::DblExtra: s.Text = v.DblExtra(); break;
    // Requires the variable to be a TStringVariable; the static_cast does not check it.
    case TTextSource::StringValue: s.Text = static_cast<TStringVariable&>(v).StringValue(); break;
    case TTextSource::IntAsString: s.Text = std::to_string(v.IntValue()); break;
    }
    return s;
}

void TBinding::ApplyUpdate(const TVariableSnapshot& s) {
    // A custom binding runs its handler instead of writing a property, and the snapshot is not
    // used.
    if (FUpdate == TUpdate::Custom) {
        // A custom handler reads its variable and often its neighbours: under the variables' lock
        // what it reads stands between two of the worker's copies.
        TVariablesLockGuard lock(VariablesLock());
        FOnVariableChange(TVariableChange{FControl, FVariable, crInternal});
        return;
    }
    // Example: a combo bound with boDisabledItem whose variable is all 0xFF shows item 0, whatever
    // its integer value would map to.
    if (FOptions.Contains(boDisabledItem) && s.AllFF &&
        (IntegerUpdate(FUpdate) || (FUpdate == TUpdate::EnumBool && FKind == TPropertyKind::pkInteger))) {
        WriteProperty(int32_t{0});
        return;
    }
    TPropertyValue value;
    switch (FUpdate) {
    // The formatted text is looked up among the control's items, and the found item's index is
    // written.
    case TUpdate::FormattedItem: value = FControl->FindItem(s.Text); break;
    case TUpdate::FormattedInt: value = StringToInt(s.Text); break;
    case TUpdate::IntArray:
    case TUpdate::DoubleArray: value = IndexOf(s); break;
    // With boOneBased, a variable value of 1 shows as index 0.
    case TUpdate::Int: value = s.IntValue - (FOptions.Contains(boOneBased) ? 1 : 0); break;
    case TUpdate::Double: value = s.DoubleValue; break;
    case TUpdate::EnumInt: value = s.IntValue; break;
    case TUpdate::EnumBool:
        value = dynamic_cast<TBoolVariable*>(FVariable) ? int32_t{s.Enabled} : s.IntValue;
        break;
    case TUpdate::Text: value = s.Text; break;
    // TUpdate::None writes nothing.
    default: return;
    }
    WriteProperty(value);
    // Remembering the descriptive text lets ShowsText skip rewriting the same text on later
    // passes.
    if (FUpdate == TUpdate::Text && DescriptiveText(FTextSource)) {
        FShownText = s.Text;
        FTextShown = true;
    }
}

void TBinding::WriteProperty(const TPropertyValue& value) {
    // A control given the value it already shows still sends change events and often repaints:
    // a value that changed on the device but not as shown costs nothing.
    if (FControl->HoldsValue(FProperty, value)) return;
    FControl->SetProperty(FProperty, value);
}

// Checks the control and its name first, so a broken binding fails with its debug text instead of
// deep in a write. Without a snapshot, the lock is held only while Snapshot reads; the control is
// written after it is released.
void TBinding::UpdateControl(const TVariableSnapshot* snapshot) {
    if (!HasUpdate()) return;
    try {
        if (!FControl) throw EBindingError("- Control is empty");
        bool named = false;
        try {
            named = FControl->HasName();
        } catch (...) {
            throw EBindingError("-- Error while reading Control.Name");
        }
        if (!named) throw EBindingError("--- Control.Name is empty");
        if (snapshot) {
            ApplyUpdate(*snapshot);
        } else {
            TVariableSnapshot fresh;
            {
                // The guard's scope ends before ApplyUpdate. Its custom branch takes the
                // variables' lock itself.
                TVariablesLockGuard lock(VariablesLock());
                fresh = Snapshot();
            }
            ApplyUpdate(fresh);
        }
    } catch (const EBindingError& e) {
        // EBindingError derives from std::runtime_error, so it is caught here first. Both kinds
        // are rethrown as EBindingError with FDebugInfo appended; exceptions not derived from
        // std::exception pass through unchanged.
        throw EBindingError(Format("UpdateControl %s", {std::string(e.what()) + "  [Binding.DebugInfo]  " + FDebugInfo}));
    } catch (const std::exception& e) {
        throw EBindingError(Format("UpdateControl - exception %s: %s",
                                   {ExceptionClassName(e), std::string(e.what()) + "  [Binding.DebugInfo]  " + FDebugInfo}));
    }
}

// A custom change calls its handler only if one is set; TChange::None returns before the property
// is read.
void TBinding::ControlChanged(TUDBtnType) {
    TVariable& v = *FVariable;
    if (FChange == TChange::Custom) {
        if (FOnCustomControlChange) FOnCustomControlChange(TVariableChange{FControl, FVariable, crUserChange});
        return;
    }
    if (FChange == TChange::None) return;
    const TPropertyValue value = FControl->GetProperty(FProperty);
    // Index 0 stores all 0xFF bytes, and the fill is skipped when the data already holds only
    // 0xFF, so choosing it again writes nothing.
    if (FOptions.Contains(boDisabledItem) && FKind == TPropertyKind::pkInteger && IntegerChange(FChange) &&
        AsInt(value) == 0) {
        // Index 0 stands for "not set": all 0xFF, written once.
        UserWrite(v, [](TVariable& var) {
            if (!var.RawDataContainsOnly(0xFF)) var.RawDataFillWith(0xFF);
        });
        return;
    }
    switch (FChange) {
    case TChange::FormattedText: {
        const std::string text = FControl->ControlText();
        // Empty text counts as 0, and text that does not parse also gives 0.
        UserSetIntValue(v, TryStringToInt(text.empty() ? "0" : text).value_or(0));
        break;
    }
    case TChange::IntArray:
    case TChange::DoubleArray: WriteIndex(AsInt(value)); break;
    // The reverse of ApplyUpdate: with boOneBased, index 0 stores 1.
    case TChange::Int: UserSetIntValue(v, AsInt(value) + (FOptions.Contains(boOneBased) ? 1 : 0)); break;
    case TChange::IntUD: UserSetIntValue(v, AsInt(value)); break;
    case TChange::Double: UserSetDoubleValue(v, AsDouble(value)); break;
    case TChange::EnumInt: UserSetIntValue(v, AsInt(value)); break;
    case TChange::EnumBool:
        if (auto* b = dynamic_cast<TBoolVariable*>(&v))
            UserSetEnabled(*b, AsInt(value) != 0);
        else
            UserSetIntValue(v, AsInt(value));
        break;
    // Requires a TStringVariable, as the static_cast does not check.
    case TChange::StringValue: UserSetStringValue(static_cast<TStringVariable&>(v), AsText(value)); break;
    case TChange::IntAsString: UserSetIntValue(v, StringToInt(AsText(value))); break;
    default: break;
    }
}

// When the default value appears more than once, the last one wins: table {5,7,5} with default 5
// gives index 2. An absent default, including an empty table, throws and keeps the previous table.
TBinding& TIntArrayBinding::SetArray(const std::vector<int32_t>& values, int32_t defaultValue) {
    int32_t index = -1;
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] == defaultValue) index = static_cast<int32_t>(i);
    if (index < 0) throw std::runtime_error(Format("Default value (%d) not found in passed IntArray", {defaultValue}));
    FTabInteger = values;
    FDefaultIndex = index;
    return *this;
}

// The first entry equal to the value wins; with no match, combo and list boxes get -1 and other
// controls 0.
int32_t TIntArrayBinding::IndexOf(const TVariableSnapshot& s) const {
    for (size_t i = 0; i < FTabInteger.size(); ++i)
        if (FTabInteger[i] == s.IntValue) return static_cast<int32_t>(i);
    return NoMatchIndex();
}

// An index outside the table falls back to the default entry. Example: table {10,20} with default
// index 1 and combo index -1 stores 20. With no table set, 0 is stored.
void TIntArrayBinding::WriteIndex(int32_t index) {
    int32_t value = 0;
    if (index >= 0 && static_cast<size_t>(index) < FTabInteger.size())
        value = FTabInteger[index];
    else if (FDefaultIndex >= 0 && static_cast<size_t>(FDefaultIndex) < FTabInteger.size())
        value = FTabInteger[FDefaultIndex];
    UserSetIntValue(*Variable(), value);
}

TBinding& TDoubleArrayBinding::SetArray(const std::vector<double>& values, double defaultValue) {
    int32_t index = -1;
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] == defaultValue) index = static_cast<int32_t>(i);
    if (index < 0) throw std::runtime_error(Format("Default value (%f) not found in passed DoubleArray", {defaultValue}));
    FTabDouble = values;
    FDefaultIndex = index;
    return *this;
}

// Matches by SameTenth, so a variable of 12.34 selects entry 12.3.
int32_t TDoubleArrayBinding::IndexOf(const TVariableSnapshot& s) const {
    for (size_t i = 0; i < FTabDouble.size(); ++i)
        if (SameTenth(s.DoubleValue, FTabDouble[i])) return static_cast<int32_t>(i);
    return NoMatchIndex();
}

void TDoubleArrayBinding::WriteIndex(int32_t index) {
    double value = 0;
    if (index >= 0 && static_cast<size_t>(index) < FTabDouble.size())
        value = FTabDouble[index];
    else if (FDefaultIndex >= 0 && static_cast<size_t>(FDefaultIndex) < FTabDouble.size())
        value = FTabDouble[FDefaultIndex];
    UserSetDoubleValue(*Variable(), value);
}

// Slots are only ever appended, so an index handed out stays valid for the queue's lifetime.
uint32_t TMarkQueue::SlotOf(const std::string& category) {
    std::lock_guard guard(FLock);
    for (size_t i = 0; i < FSlots.size(); ++i)
        if (FSlots[i].Category == category) return static_cast<uint32_t>(i);
    FSlots.push_back({category, {}});
    return static_cast<uint32_t>(FSlots.size() - 1);
}

// Requires FQueueSlot to come from SlotOf. FQueued, guarded by FLock, keeps a binding from
// entering its list twice.
void TMarkQueue::Push(TBinding& binding) {
    std::lock_guard guard(FLock);
    if (binding.FQueued) return;
    binding.FQueued = true;
    FSlots[binding.FQueueSlot].Waiting.push_back(&binding);
}

void TMarkQueue::Forget(TBinding& binding) {
    std::lock_guard guard(FLock);
    if (!binding.FQueued) return;
    std::erase(FSlots[binding.FQueueSlot].Waiting, &binding);
}

// Slots with nothing waiting are skipped without calling wanted(). Key 0 asks on every call; any
// other key reuses the slot's answer while DecidedFor equals it. Taken bindings get FQueued
// cleared, so a later mark queues them again; their marks are left as they are.
void TMarkQueue::Take(const std::function<bool(const std::string& category)>& wanted, uint64_t filterKey,
                      std::vector<TBinding*>& taken) {
    taken.clear();
    std::lock_guard guard(FLock);
    for (TSlot& slot : FSlots) {
        if (slot.Waiting.empty()) continue;
        if (filterKey == 0 || slot.DecidedFor != filterKey) {
            slot.Wanted = wanted(slot.Category);
            slot.DecidedFor = filterKey;
        }
        if (!slot.Wanted) continue;
        for (TBinding* b : slot.Waiting) b->FQueued = false;
        taken.insert(taken.end(), slot.Waiting.begin(), slot.Waiting.end());
        slot.Waiting.clear();
    }
}

// Removes this binding from its waiting list, so the queue keeps no pointer to a destroyed
// binding.
TBinding::~TBinding() {
    if (FQueue) FQueue->Forget(*this);
}

// boIntArray is checked before boDoubleArray, so a binding with both options becomes an integer
// array binding. The returned reference stays valid while FBindings holds the shared pointer.
TBinding& TVariableBindInfo::AddBinding(IBoundControl& control, TVariable& variable, const std::string& category,
                                        const std::string& property, TBindOptions options) {
    std::shared_ptr<TBinding> binding;
    if (options.Contains(boIntArray))
        binding = std::make_shared<TIntArrayBinding>(control, variable, category, property, options);
    else if (options.Contains(boDoubleArray))
        binding = std::make_shared<TDoubleArrayBinding>(control, variable, category, property, options);
    else
        binding = std::make_shared<TBinding>(control, variable, category, property, options);
    FBindings.push_back(binding);
    return *binding;
}

// SetRemoved comes before the erase, so a pass still holding another shared pointer sees the flag.
// Only the first matching entry is removed, and an unknown binding is ignored.
void TVariableBindInfo::Remove(const TBinding& binding) {
    for (auto it = FBindings.begin(); it != FBindings.end(); ++it)
        if (it->get() == &binding) {
            (*it)->SetRemoved();
            FBindings.erase(it);
            return;
        }
}

// Example: Title|Body becomes <p><b>Title</b><br></p><p>Body</p>. Text without a bar is returned
// only escaped, with no paragraph tags.
std::string FormatHTMLHint(std::string text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        if (c == '<')
            escaped += "&lt;";
        else if (c == '>')
            escaped += "&gt;";
        else
            escaped += c;
    }
    if (escaped.find('|') == std::string::npos) return escaped;
    std::string result;
    bool first = true;
    size_t start = 0;
    for (size_t bar; (bar = escaped.find('|', start)) != std::string::npos; start = bar + 1) {
        const std::string piece = escaped.substr(start, bar - start);
        result += first ? "<p><b>" + piece + "</b><br></p><p>" : piece + "</p><p>";
        first = false;
    }
    return result + escaped.substr(start) + "</p>";
}

namespace {
// Takes the variables' lock itself and returns the first matching index, or -1. Doubles are
// compared exactly after the +900 shift, without SameTenth's rounding.
template <class T>
int32_t ComboIndexOf(const std::vector<T>& table, const TVariable& variable) {
    TVariablesLockGuard lock(VariablesLock());
    for (size_t i = 0; i < table.size(); ++i) {
        if constexpr (std::is_same_v<T, double>) {
            volatile double a = variable.DoubleValue() + 900;
            volatile double b = table[i] + 900;
            if (a == b) return static_cast<int32_t>(i);
        } else if (table[i] == variable.IntValue()) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Reads ItemIndex; out of range, it falls back to the default entry, and then to T{} (0) when the
// default is out of range too.
template <class T>
T ComboValue(IBoundControl& combo, int32_t defaultIndex, const std::vector<T>& table) {
    const int32_t index = AsInt(combo.GetProperty("ItemIndex"));
    const auto size = static_cast<int32_t>(table.size());
    if (index >= 0 && index < size) return table[index];
    if (defaultIndex >= 0 && defaultIndex < size) return table[defaultIndex];
    return T{};
}
} // namespace

void UpdateComboUsingTabIndex(IBoundControl& combo, const TVariable& variable, const std::vector<int32_t>& table) {
    combo.SetProperty("ItemIndex", ComboIndexOf(table, variable));
}

void UpdateComboUsingTabIndex(IBoundControl& combo, const TVariable& variable, const std::vector<double>& table) {
    combo.SetProperty("ItemIndex", ComboIndexOf(table, variable));
}

void ChangeVariableUsingComboIndex(IBoundControl& combo, TVariable& variable, int32_t defaultIndex,
                                   const std::vector<int32_t>& table) {
    UserSetIntValue(variable, ComboValue(combo, defaultIndex, table));
}

void ChangeVariableUsingComboIndex(IBoundControl& combo, TVariable& variable, int32_t defaultIndex,
                                   const std::vector<double>& table) {
    UserSetDoubleValue(variable, ComboValue(combo, defaultIndex, table));
}

} // namespace tesk
