#pragma once
// The device-side and UI-side state. Each module keeps its variables twice: a device-side list
// written by the worker thread and a UI-side twin (derived from it, UI-only variables appended)
// used by the pages. All device-side lists merge into one TGlobalDevState, all UI-side lists into
// one TGlobalUIState, so that UI position i is the twin of device position i. Copies from the
// device side never mark the UI state modified; only the user's changes do.
#include "Model/BaseSettings.h"
#include "Model/VariableList.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tesk {

class TGlobalDevState;
class TGlobalUIState;

class TBaseDevState : public TVariableList {
public:
    // Registers with parent (AddState) when given.
    explicit TBaseDevState(TGlobalDevState* parent);
    TGlobalDevState* Parent() const { return FParent; }

    // Appends this list's variables to the parent.
    virtual void Merge(bool devStateOnly);
    // Runs after values were copied from the device side; nothing here.
    virtual void CopyExtraFromDevState() {}
    // For UI-side lists: with devStateOnly the device twin merges into its parent and the first
    // devState.VariableCount() variables of uiState into this parent; else the UI-only rest.
    void Merge(bool devStateOnly, TBaseDevState& devState, TBaseDevState& uiState);

    // OnRawToValue of analog readings: big-endian signed 16-bit / 1000 as DoubleValue.
    static void RealAnalogRawToValue(TVariable& sender, TBytes& data);

private:
    TGlobalDevState* FParent;
};

using TBaseDevStateArray = std::vector<TBaseDevState*>;

// The union of per-module lists; does not own its variables.
class TGlobalDevState : public TVariableList {
public:
    TGlobalDevState();

    void AddState(TVariableList* devState);
    const std::vector<TVariableList*>& DevStateList() const { return FDevStateList; }

    // The plain list copies with this list as destination.
    void InternalCopyFrom(TVariableList& other, TVariableCopyOptions copyOptions);
    void InternalCopyFrom(TVariableList& other, std::string_view category, TVariableCopyOptions copyOptions);
    void InternalCopyFrom(TVariableList& other, TVariable* variable);

protected:
    // The registered lists that are device states, in registration order.
    const std::vector<TBaseDevState*>& ExtraCopyStates() const { return FExtraCopyStates; }

private:
    std::vector<TVariableList*> FDevStateList;
    std::vector<TBaseDevState*> FExtraCopyStates;
};

// While one lives, the changes the calling thread makes to UI-side variables are the program's own
// (the worker's marks and identity values, the flush's copies back), not the user's: they never
// mark a UI state modified. Other threads' changes are not affected.
class TProgramWriteScope {
public:
    TProgramWriteScope();
    ~TProgramWriteScope();
    TProgramWriteScope(const TProgramWriteScope&) = delete;
    TProgramWriteScope& operator=(const TProgramWriteScope&) = delete;
    // The calling thread is inside a scope.
    static bool Active();
};

struct TUIStateChange {
    TGlobalUIState* Source = nullptr;
    TVariable* Variable = nullptr; // may be null
    std::string Reason;            // the variable's section word, a caller's text, or empty
};
using TUIStateChangeEvent = THandler<void(const TUIStateChange& change)>;
using TCheckNotifyVariableChange = THandler<bool(bool value, TVariable* variable)>;

class TGlobalUIState : public TGlobalDevState {
public:
    TGlobalUIState();
    ~TGlobalUIState() override;

    // What the UI state needs of the device manager: its device state's lock (taken by the
    // single-variable copies and the clears), which is never held across the serial line.
    //
    // Locks. Every write of a UI-side variable holds the variables' lock across the write and the
    // notification it fires (user writes through UserWrite.h, the worker's copies and marks), so
    // OnVariableChange, OnModified and CheckNotifyVariableChange always run under it. They only
    // set marks and flags (and may queue a pending write, which takes a leaf lock): the copies
    // and clears below take the device state's lock, which comes before it in the order, so calling them
    // from a handler fails the lock checks at once rather than deadlocking against the worker.
    void SetDeviceStateLock(TRankedMutex* stateLock) { FStateLock = stateLock; }
    // After each copy from the device side every registered TBaseDevState runs its extra-copy
    // hook under the variables' lock; a pass set here runs instead (a seam for tests).
    void SetCopyExtraFromDevState(std::function<void()> pass) { FCopyExtraPass = std::move(pass); }

    // Hook for program-only variables, run right after the merge.
    virtual void CreateLocalVariables() {}

    void SyncEvents(TVariableList& other) override;
    // Clears the twins only; UI-only variables keep their values.
    void ClearValues() override;
    void ClearValues(std::string_view sectionName) override;
    void CopyAllValues(TVariableList& other, TVariableCopyOptions copyOptions) override;
    void CopyValues(TVariableList& other, std::string_view section, TVariableCopyOptions copyOptions) override;

    void CopyFromDevState(TVariableCopyOptions copyOptions) { CopyFromDevState("", copyOptions); }
    void CopyFromDevState(std::string_view category, TVariableCopyOptions copyOptions);
    void CopyToDevState(TVariableCopyOptions copyOptions) { CopyToDevState("", copyOptions); }
    void CopyToDevState(std::string_view category, TVariableCopyOptions copyOptions);
    void CopyVariableFromDevState(TVariable* variable);
    void CopyVariableToDevState(TVariable* variable);
    bool CompareRawDataFromDevState(TVariable* variable);

    // OnChange of every UI variable; the caller holds the variables' lock (checked with lock
    // checks).
    void VariableChanged(TVariable& source, TVariableReasonChange change);
    void SetModificationState(bool value, TVariable* variable);
    void SetModificationState(bool value, const std::string& reason);

    bool Modified() const { return FModified.load(); }
    void SetModified(bool value);
    bool MonitorChanges() const { return FMonitorChanges.load(); }
    void SetMonitorChanges(bool value) { FMonitorChanges = value; }
    bool NotifyAllChanges() const { return FNotifyAllChanges.load(); }
    void SetNotifyAllChanges(bool value) { FNotifyAllChanges = value; }
    bool DoubleNotifyChanges() const { return FDoubleNotifyChanges.load(); }
    void SetDoubleNotifyChanges(bool value) { FDoubleNotifyChanges = value; }
    bool RefreshAllVariables() const { return FRefreshAllVariables.load(); }
    void SetRefreshAllVariables(bool value) { FRefreshAllVariables = value; }
    bool PreventCopyFromDevState() const { return FPreventCopyFromDevState.load(); }
    void SetPreventCopyFromDevState(bool value) { FPreventCopyFromDevState = value; }
    bool PreventCopyToDevState() const { return FPreventCopyToDevState.load(); }
    void SetPreventCopyToDevState(bool value) { FPreventCopyToDevState = value; }
    // True while the calling thread runs one of this state's copies or clears, or is inside a
    // TProgramWriteScope.
    bool PreventModifications() const;

    TVariableList* DevState() const { return FDevState; }
    // A different device state is stored and copied from at once.
    void SetDevState(TVariableList* devState);
    int VariablesCountInDevState() const { return FVariablesCountInDevState; }

    const TUIStateChangeEvent& OnModified() const { return FOnModified; }
    void SetOnModified(TUIStateChangeEvent handler) { FOnModified = std::move(handler); }
    const TVariableEvent& OnVariableChange() const { return FOnVariableChange; }
    void SetOnVariableChange(TVariableEvent handler) { FOnVariableChange = std::move(handler); }
    const TCheckNotifyVariableChange& CheckNotifyVariableChange() const { return FCheckNotifyVariableChange; }
    void SetCheckNotifyVariableChange(TCheckNotifyVariableChange handler) { FCheckNotifyVariableChange = std::move(handler); }

    void PrepareTranslatableStrings();
    void TranslateVariables();
    const std::vector<TVariableTranslation>& VariablesTranslation() const { return FVariablesTranslation; }

private:
    class PreventScope;
    void NotifyModified(TVariable* variable, const std::string& reason);
    void RunCopyExtraFromDevState();

    TVariableList* FDevState = nullptr;
    int FVariablesCountInDevState = 0;
    std::atomic<bool> FPreventCopyFromDevState{false};
    std::atomic<bool> FPreventCopyToDevState{false};
    std::atomic<bool> FDoubleNotifyChanges{false};
    std::atomic<bool> FModified{false};
    std::atomic<bool> FMonitorChanges{true};
    std::atomic<bool> FNotifyAllChanges{false};
    std::atomic<bool> FRefreshAllVariables{false};
    TUIStateChangeEvent FOnModified;
    TVariableEvent FOnVariableChange;
    TCheckNotifyVariableChange FCheckNotifyVariableChange;
    std::vector<TVariableTranslation> FVariablesTranslation;
    TRankedMutex* FStateLock = nullptr;
    std::function<void()> FCopyExtraPass;
};

} // namespace tesk
