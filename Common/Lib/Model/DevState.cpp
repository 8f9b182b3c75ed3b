/*
 * Merges per-module device lists into one global device list and keeps the UI-side global list in
 * step with it. A TBaseDevState registers with its parent on construction, and Merge appends its
 * variables to that parent. Copies and clears of the UI state run inside a per-thread
 * PreventScope, and program writes inside a per-thread counter, so change handlers fired meanwhile
 * see PreventModifications() and do not mark the state modified. Single-variable copies and clears
 * take the device state's lock, when one is set, before the variables' lock.
 */
#include "Model/DevState.h"

#include <algorithm>
#include <stdexcept>

namespace tesk {

// ---------------------------------------------------------------- TBaseDevState

TBaseDevState::TBaseDevState(TGlobalDevState* parent) : FParent(parent) {
    // AddState ignores a list that is already registered, so it appears once.
    if (FParent) FParent->AddState(this);
}

void TBaseDevState::Merge(bool /*devStateOnly*/) {
    if (!FParent) throw std::logic_error("TBaseDevState::Merge: the state has no parent");
    FParent->Append(*this, 0, -1);
}

// With 10 device twins and 14 UI variables, devStateOnly merges the device list and then UI
// positions 0..9 into this parent; otherwise UI positions 10..13, the UI-only rest, follow.
void TBaseDevState::Merge(bool devStateOnly, TBaseDevState& devState, TBaseDevState& uiState) {
    if (!FParent) throw std::logic_error("TBaseDevState::Merge: the state has no parent");
    const int twins = devState.VariableCount();
    if (devStateOnly) {
        // The device twin merges before the UI positions, which keeps UI position i the twin of
        // device position i.
        devState.Merge(true);
        FParent->Append(uiState, 0, twins);
    } else {
        FParent->Append(uiState, twins, -1);
    }
}

void TBaseDevState::RealAnalogRawToValue(TVariable& sender, TBytes& data) {
    if (data.size() != 2)
        throw EVariableError("Analog reading \"" + sender.Name() + "\" needs a raw image of 2 bytes");
    // The cast makes the high bit a sign: bytes 0xFF, 0x38 give -200, stored as -0.2.
    const auto raw = static_cast<int16_t>((data[0] << 8) | data[1]);
    sender.SetDoubleValue(raw / 1000.0);
}

// ---------------------------------------------------------------- TGlobalDevState

TGlobalDevState::TGlobalDevState() { SetOwnsObjects(false); }

void TGlobalDevState::AddState(TVariableList* devState) {
    // A null or already registered list is skipped.
    if (!devState || std::find(FDevStateList.begin(), FDevStateList.end(), devState) != FDevStateList.end()) return;
    FDevStateList.push_back(devState);
    // Resolved once here: the copy hooks run after every copy of the poll.
    if (auto* state = dynamic_cast<TBaseDevState*>(devState)) FExtraCopyStates.push_back(state);
}

void TGlobalDevState::InternalCopyFrom(TVariableList& other, TVariableCopyOptions copyOptions) {
    TVariableList::CopyValues(other, "", copyOptions);
}

void TGlobalDevState::InternalCopyFrom(TVariableList& other, std::string_view category,
                                       TVariableCopyOptions copyOptions) {
    TVariableList::CopyValues(other, category, copyOptions);
}

void TGlobalDevState::InternalCopyFrom(TVariableList& other, TVariable* variable) {
    TVariableList::CopyVariable(other, variable);
}

// ---------------------------------------------------------------- TGlobalUIState

namespace {
// The UI states whose copy or clear the calling thread is running. The suppression of the
// modified mark belongs to the copying thread only: a user's edit on another thread during
// a copy still marks the state modified.
thread_local std::vector<const TGlobalUIState*> tPreventing;
// A nesting count: an inner TProgramWriteScope ending leaves an outer one active.
thread_local int tProgramWrites = 0;

template <class Lock>
std::unique_lock<Lock> LockIfSet(Lock* lock) {
    // With no lock set, an empty unique_lock is returned, so callers work without a device state
    // lock.
    return lock ? std::unique_lock<Lock>(*lock) : std::unique_lock<Lock>();
}
} // namespace

class TGlobalUIState::PreventScope {
public:
    // Scopes nest strictly on one thread, so pop_back always removes this scope's own entry.
    explicit PreventScope(const TGlobalUIState* state) { tPreventing.push_back(state); }
    ~PreventScope() { tPreventing.pop_back(); }
    PreventScope(const PreventScope&) = delete;
    PreventScope& operator=(const PreventScope&) = delete;
};

TProgramWriteScope::TProgramWriteScope() { ++tProgramWrites; }
TProgramWriteScope::~TProgramWriteScope() { --tProgramWrites; }
bool TProgramWriteScope::Active() { return tProgramWrites > 0; }

TGlobalUIState::TGlobalUIState() = default;
TGlobalUIState::~TGlobalUIState() = default;

bool TGlobalUIState::PreventModifications() const {
    return tProgramWrites > 0 || std::find(tPreventing.begin(), tPreventing.end(), this) != tPreventing.end();
}

void TGlobalUIState::SyncEvents(TVariableList& other) {
    TVariableList::SyncEvents(other);
    SetDevState(&other);
    // The twin count is what ClearValues limits itself to.
    FVariablesCountInDevState = other.VariableCount();
    for (TVariable* v : Variables()) v->SetOnChange(BindHandler<&TGlobalUIState::VariableChanged>(this));
}

void TGlobalUIState::SetDevState(TVariableList* devState) {
    if (devState == FDevState) return;
    FDevState = devState;
    if (FDevState) CopyFromDevState({vcopyReadOnly, vcopyWriteOnly});
}

// Clears take the variables' lock per variable, as copies do: the UI thread reads meanwhile.
void TGlobalUIState::ClearValues() {
    auto stateLock = LockIfSet(FStateLock);
    PreventScope prevent(this);
    // min guards a list shorter than the recorded twin count: with 10 twins and 14 variables,
    // positions 0..9 are cleared.
    const int n = std::min(FVariablesCountInDevState, VariableCount());
    for (int i = 0; i < n; ++i) {
        // The lock is taken per variable so the UI thread can read between clears.
        TVariablesLockGuard lock(VariablesLock());
        GetVariable(i)->Clear(true);
    }
}

void TGlobalUIState::ClearValues(std::string_view sectionName) {
    auto stateLock = LockIfSet(FStateLock);
    PreventScope prevent(this);
    for (TVariable* v : Variables()) {
        if (v->Section() != sectionName) continue;
        TVariablesLockGuard lock(VariablesLock());
        v->Clear(true);
    }
}

void TGlobalUIState::CopyAllValues(TVariableList& other, TVariableCopyOptions copyOptions) {
    CopyValues(other, "", copyOptions);
}

void TGlobalUIState::CopyValues(TVariableList& other, std::string_view section, TVariableCopyOptions copyOptions) {
    // When copies are blocked, nothing runs, not even the extra-copy hooks.
    if (PreventCopyFromDevState()) return;
    PreventScope prevent(this);
    TVariableList::CopyValues(other, section, copyOptions);
    // The hooks run while the PreventScope still lives, so the changes they cause are not the
    // user's.
    RunCopyExtraFromDevState();
}

void TGlobalUIState::RunCopyExtraFromDevState() {
    // A pass that is set replaces the whole hook loop.
    if (FCopyExtraPass) {
        FCopyExtraPass();
        return;
    }
    for (TBaseDevState* state : ExtraCopyStates()) {
        TVariablesLockGuard lock(VariablesLock());
        state->CopyExtraFromDevState();
    }
}

void TGlobalUIState::CopyFromDevState(std::string_view category, TVariableCopyOptions copyOptions) {
    if (!FDevState) throw std::runtime_error("Unknown copy source, DevState is not set");
    if (PreventCopyFromDevState()) return;
    // RefreshAllVariables adds the refresh option to every copy from the device side.
    if (RefreshAllVariables()) copyOptions += vcopyRefreshVariables;
    copyOptions += vcopyFromDevState;
    CopyValues(*FDevState, category, copyOptions);
}

void TGlobalUIState::CopyToDevState(std::string_view category, TVariableCopyOptions copyOptions) {
    if (!FDevState) throw std::runtime_error("Unknown copy destination, DevState is not set");
    if (PreventCopyToDevState()) return;
    // The scope covers the whole copy, so UI-side change handlers fired during it do not mark the
    // state modified.
    PreventScope prevent(this);
    // The qualified call uses TVariableList's CopyValues on the device state, not an override.
    FDevState->TVariableList::CopyValues(*this, category, copyOptions + vcopyToDevState);
}

void TGlobalUIState::CopyVariableFromDevState(TVariable* variable) {
    auto stateLock = LockIfSet(FStateLock);
    if (!FDevState) throw std::runtime_error("Unknown copy source, DevState is not set");
    if (PreventCopyFromDevState()) return;
    // A conversion handler that sets the value while decoding reports a value change: still
    // the device's value, not the user's.
    PreventScope prevent(this);
    TVariableList::CopyVariable(*FDevState, variable);
}

void TGlobalUIState::CopyVariableToDevState(TVariable* variable) {
    auto stateLock = LockIfSet(FStateLock);
    if (!FDevState) throw std::runtime_error("Unknown copy destination, DevState is not set");
    // A null variable, or one with no variable of the same name on the device side, copies
    // nothing.
    if (PreventCopyToDevState() || !variable) return;
    if (TVariable* device = FDevState->FindVariable(variable->Name()))
        FDevState->TVariableList::CopyVariable(*this, device);
}

bool TGlobalUIState::CompareRawDataFromDevState(TVariable* variable) {
    auto stateLock = LockIfSet(FStateLock);
    if (!FDevState) throw std::runtime_error("Cannot compare, DevState is not set");
    return SameRawData(*FDevState, variable);
}

void TGlobalUIState::VariableChanged(TVariable& source, TVariableReasonChange change) {
    // The check runs before the guard, so it tests whether the caller itself held the lock.
    if (kLockChecks && !VariablesLock().HeldByCaller())
        LockRuleBroken("UI variable \"" + source.Name() +
                       "\" changed without the variables' lock (write it through UserWrite.h)");
    TVariablesLockGuard lock(VariablesLock());
    source.NoteWriter();
    if (FOnVariableChange) FOnVariableChange(&source);
    // A change marks the state modified only when the thread is in no copy, clear or program-write
    // scope, monitoring is on, the reason is not a data copy and the variable is not local.
    if (!PreventModifications() && MonitorChanges() && change != vcCopyData && !source.LocalVariable())
        SetModificationState(true, &source);
}

void TGlobalUIState::NotifyModified(TVariable* variable, const std::string& reason) {
    if (FOnModified) FOnModified(TUIStateChange{this, variable, reason});
}

void TGlobalUIState::SetModificationState(bool value, TVariable* variable) {
    bool notify;
    // With a check handler every call stores the value and the handler decides on notifying;
    // without one, only a flip stores and notifies, and an unchanged value notifies only with
    // NotifyAllChanges.
    if (value != Modified() || FCheckNotifyVariableChange) {
        FModified = value;
        notify = FCheckNotifyVariableChange ? FCheckNotifyVariableChange(value, variable) : true;
    } else {
        notify = NotifyAllChanges();
    }
    // The variable's section becomes the reason; with no variable the reason is empty.
    if (notify) NotifyModified(variable, variable ? variable->Section() : std::string());
}

void TGlobalUIState::SetModificationState(bool value, const std::string& reason) {
    // Whether to notify is decided before the store, so a flip is still seen.
    const bool notify = value != Modified() || NotifyAllChanges();
    FModified = value;
    if (notify) NotifyModified(nullptr, reason);
}

void TGlobalUIState::SetModified(bool value) {
    TVariablesLockGuard lock(VariablesLock());
    bool notify = NotifyAllChanges() || DoubleNotifyChanges();
    const bool flipped = value != Modified();
    if (flipped) {
        FModified = value;
        notify = true;
    }
    if (!notify) return;
    // Only a flip from modified to unmodified fires OnVariableChange, with no variable.
    if (flipped && !value && FOnVariableChange) FOnVariableChange(nullptr);
    // With DoubleNotifyChanges, OnModified fires twice.
    if (DoubleNotifyChanges()) NotifyModified(nullptr, "");
    NotifyModified(nullptr, "");
}

void TGlobalUIState::PrepareTranslatableStrings() {
    // The list is rebuilt in variable order; TranslateVariables pairs them by index.
    FVariablesTranslation.clear();
    FVariablesTranslation.reserve(Variables().size());
    for (const TVariable* v : Variables()) {
        TVariableTranslation t;
        v->PrepareTranslation(t);
        FVariablesTranslation.push_back(std::move(t));
    }
}

void TGlobalUIState::TranslateVariables() {
    // min keeps a list that has grown or shrunk since preparation from reading past either vector.
    const size_t n = std::min(Variables().size(), FVariablesTranslation.size());
    for (size_t i = 0; i < n; ++i) Variables()[i]->Translate(FVariablesTranslation[i]);
}

} // namespace tesk
