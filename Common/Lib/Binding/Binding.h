#pragma once
// One binding: a UI-side variable tied to one property of one control, with the rules that copy
// the variable into the control and the control back into the variable. The engine
// (BindingEngine.h) owns the bindings and decides when they run.
#include "Binding/BoundControl.h"
#include "Services/EnumSet.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace tesk {

class TVariable;

enum TBindOption {
    boReadOnly,
    boReadWrite,
    boCustomHandler,
    boIntValue,
    boDoubleValue,
    boFormatted,
    boBoolValue,
    boStringValue,
    boIntAsString,
    boVarUnit,
    boVarDesc,
    boVarHint,
    boVarExtra,
    boDblUnit,
    boDblDesc,
    boDblHint,
    boDblExtra,
    boIntArray,
    boDoubleArray,
    boOneBased,
    boDisabledItem,
};
using TBindOptions = TEnumSet<TBindOption, 21>;

enum TBindDetail { bdSkipVarExtra };
using TBindDetails = TEnumSet<TBindDetail, 1>;

enum TChangeReason { crInternal, crUserChange, crImmediate };
using TChangeReasons = TEnumSet<TChangeReason, 3>;

struct TVariableChange {
    IBoundControl* Control = nullptr;
    TVariable* Variable = nullptr;
    TChangeReason Reason = crInternal;
};
using TVariableChangeEvent = std::function<void(const TVariableChange& change)>;

class EBindingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What an update needs of the variable, read under the variables' lock so that the control can
// be written after the lock is released.
struct TVariableSnapshot {
    int32_t IntValue = 0;
    double DoubleValue = 0;
    bool AllFF = false;   // raw data consists only of 0xFF bytes
    bool Enabled = false; // a TBoolVariable's state
    std::string Text;     // the text the binding shows, when it shows one
};

class TBinding;

// The engine's bindings marked since its tick last looked, so that the tick visits the marked ones
// rather than every binding. They wait in their category's list until a tick takes that
// category (those of a page not shown wait on). The lists stay between ticks: a tick allocates
// nothing. A leaf lock: nothing else is taken while it is held.
class TMarkQueue {
public:
    // The list a category's bindings wait in (made on first use); the engine gives it to the
    // binding before the binding can be marked.
    uint32_t SlotOf(const std::string& category);
    // A binding just marked (its mark went from clear to set); kept once however often it is marked.
    void Push(TBinding& binding);
    // A binding going away.
    void Forget(TBinding& binding);
    // Moves into taken (cleared first) the waiting bindings of every category that wanted()
    // accepts (called with the queue's lock held: it must take no lock); the others keep waiting.
    // A filter key other than 0 stands for wanted()'s answers: each category is asked once while
    // the key stays the same, rather than on every tick.
    void Take(const std::function<bool(const std::string& category)>& wanted, uint64_t filterKey,
              std::vector<TBinding*>& taken);

private:
    struct TSlot {
        std::string Category;
        std::vector<TBinding*> Waiting;
        uint64_t DecidedFor = 0; // the filter key Wanted answers for; 0: none
        bool Wanted = false;
    };
    std::mutex FLock;
    std::vector<TSlot> FSlots;
};

class TBinding : public std::enable_shared_from_this<TBinding> {
public:
    // How the variable reaches the property, and how the property comes back (chosen by Bind).
    enum class TUpdate { None, Custom, FormattedItem, FormattedInt, IntArray, DoubleArray, Int, Double, EnumInt, EnumBool, Text };
    enum class TChange { None, Custom, FormattedText, IntArray, DoubleArray, Int, IntUD, Double, EnumInt, EnumBool, StringValue, IntAsString };
    enum class TTextSource { None, Formatted, VarUnit, VarDesc, VarHint, VarExtra, DblUnit, DblDesc, DblHint, DblExtra, StringValue, IntAsString };

    TBinding(IBoundControl& control, TVariable& variable, std::string category, std::string property,
             TBindOptions options);
    virtual ~TBinding();
    TBinding(const TBinding&) = delete;
    TBinding& operator=(const TBinding&) = delete;

    IBoundControl* Control() const { return FControl; }
    TVariable* Variable() const { return FVariable; }
    const std::string& Category() const { return FCategory; }
    // The property path; empty for a custom binding.
    const std::string& Property() const { return FProperty; }
    TBindOptions Options() const { return FOptions; }
    TBindDetails Details() const { return FDetails; }
    const std::string& DebugInfo() const { return FDebugInfo; }
    // The control's name when bound, as the passes' history lines give it: read once, not per line.
    const std::string& ControlName() const { return FControlName; }
    const std::string& SavedEvent() const { return FSavedEvent; }

    // The mark; safe from any thread.
    bool RequiresUpdate() const { return FMarked.load(std::memory_order_acquire); }
    void SetRequiresUpdate(bool value) {
        if (!value)
            FMarked.store(false, std::memory_order_release);
        else if (!FMarked.exchange(true, std::memory_order_acq_rel) && FQueue)
            FQueue->Push(*this);
    }
    // The mark as set by one who holds the variables' lock, as the taker of the marks does: a
    // mark already set is left unwritten (the worker re-marks the waiting bindings of hidden pages
    // on every copy).
    void MarkLocked() {
        if (!FMarked.load(std::memory_order_relaxed)) SetRequiresUpdate(true);
    }
    // Clears the mark and tells whether it was set.
    bool TakeMark() { return FMarked.exchange(false, std::memory_order_acq_rel); }
    TChangeReasons ChangeReasons() const { return RequiresUpdate() ? TChangeReasons{crInternal} : TChangeReasons{}; }

    const TVariableChangeEvent& OnVariableChange() const { return FOnVariableChange; }
    void SetOnVariableChange(TVariableChangeEvent handler) { FOnVariableChange = std::move(handler); }
    const TVariableChangeEvent& OnCustomControlChange() const { return FOnCustomControlChange; }
    void SetOnCustomControlChange(TVariableChangeEvent handler) { FOnCustomControlChange = std::move(handler); }

    TBinding& SetDetails(TBindDetails details) {
        FDetails = details;
        return *this;
    }
    // Only the array bindings take a table; the default value must be one of its entries.
    virtual TBinding& SetArray(const std::vector<int32_t>& values, int32_t defaultValue);
    virtual TBinding& SetArray(const std::vector<double>& values, double defaultValue);

    // Whether an update would do anything (a property rule or a custom handler).
    bool HasUpdate() const { return FUpdate == TUpdate::Custom ? bool(FOnVariableChange) : FUpdate != TUpdate::None; }
    // The variable's values as this binding shows them; the caller holds the variables' lock.
    TVariableSnapshot Snapshot() const;
    // Writes the variable into the control (UI thread, without the variables' lock): from the
    // snapshot when given, else from a fresh one. Raises EBindingError with the debug text.
    void UpdateControl(const TVariableSnapshot* snapshot = nullptr);
    // A unit, description or hint text that the control already shows from this binding: the
    // tick's pass leaves it alone (a value change marks every binding of its variable). UI thread.
    bool ShowsText(const TVariableSnapshot& s) const { return FTextShown && s.Text == FShownText; }
    // The user changed the control: the engine handler on the hooked event.
    void ControlChanged(TUDBtnType button);

    // Set by the engine when it drops the binding; a pass that collected it skips it then.
    bool Removed() const { return FRemoved.load(); }
    void SetRemoved() { FRemoved = true; }

protected:
    // Array rules: the control index of a value, and the value of a chosen index.
    virtual int32_t IndexOf(const TVariableSnapshot&) const { return 0; }
    virtual void WriteIndex(int32_t) {}
    // -1 for combo and list boxes, 0 elsewhere: no entry matched.
    int32_t NoMatchIndex() const;

private:
    friend class TBindingEngine;
    friend class TMarkQueue;
    void ApplyUpdate(const TVariableSnapshot& s);
    void WriteProperty(const TPropertyValue& value);

    IBoundControl* FControl;
    TVariable* FVariable;
    std::string FCategory;
    std::string FProperty;
    TBindOptions FOptions;
    TBindDetails FDetails;
    std::string FSavedEvent;
    TVariableChangeEvent FOnVariableChange;
    TVariableChangeEvent FOnCustomControlChange;
    std::string FControlName;
    std::string FDebugInfo;
    TUpdate FUpdate = TUpdate::None;
    TChange FChange = TChange::None;
    TTextSource FTextSource = TTextSource::None;
    TPropertyKind FKind = TPropertyKind::pkOther;
    std::atomic<bool> FMarked{false};
    std::atomic<bool> FRemoved{false};
    // Set by the engine that made the binding: where a mark is queued, and the binding's place
    // in the order its passes update.
    TMarkQueue* FQueue = nullptr;
    bool FQueued = false; // guarded by the queue's lock
    uint32_t FQueueSlot = 0;
    uint64_t FPassOrder = 0;
    // The last descriptive text written into the control (UI thread only).
    std::string FShownText;
    bool FTextShown = false;
};

class TIntArrayBinding : public TBinding {
public:
    using TBinding::TBinding;
    using TBinding::SetArray;
    TBinding& SetArray(const std::vector<int32_t>& values, int32_t defaultValue) override;
    const std::vector<int32_t>& Table() const { return FTabInteger; }
    int32_t DefaultIndex() const { return FDefaultIndex; }

protected:
    int32_t IndexOf(const TVariableSnapshot& s) const override;
    void WriteIndex(int32_t index) override;

private:
    std::vector<int32_t> FTabInteger;
    int32_t FDefaultIndex = -1;
};

class TDoubleArrayBinding : public TBinding {
public:
    using TBinding::TBinding;
    using TBinding::SetArray;
    TBinding& SetArray(const std::vector<double>& values, double defaultValue) override;
    const std::vector<double>& Table() const { return FTabDouble; }
    int32_t DefaultIndex() const { return FDefaultIndex; }

protected:
    int32_t IndexOf(const TVariableSnapshot& s) const override;
    void WriteIndex(int32_t index) override;

private:
    std::vector<double> FTabDouble;
    int32_t FDefaultIndex = -1;
};

// The bindings of one variable, in creation order.
class TVariableBindInfo {
public:
    explicit TVariableBindInfo(TVariable& variable, uint32_t ordinal = 0) : FVariable(&variable), FOrdinal(ordinal) {}
    TVariable* Variable() const { return FVariable; }
    // The place of the variable in the engine's list, which its passes follow.
    uint32_t Ordinal() const { return FOrdinal; }
    // Creates the binding class the options ask for.
    TBinding& AddBinding(IBoundControl& control, TVariable& variable, const std::string& category,
                         const std::string& property, TBindOptions options);
    void Remove(const TBinding& binding);
    size_t BindingCount() const { return FBindings.size(); }
    TBinding& Binding(size_t index) const { return *FBindings[index]; }
    const std::shared_ptr<TBinding>& Shared(size_t index) const { return FBindings[index]; }
    bool Changed() const { return FChanged; }
    // Stored, and given to every binding's mark: set, they all update at the next pass.
    void SetChanged(bool value) {
        FChanged = value;
        for (const auto& b : FBindings) b->SetRequiresUpdate(value);
    }

private:
    TVariable* FVariable;
    uint32_t FOrdinal;
    bool FChanged = false;
    std::vector<std::shared_ptr<TBinding>> FBindings;
};

// The pieces of an extra-hint text ("caption|paragraph|...") as HTML; "<" and ">" escaped.
std::string FormatHTMLHint(std::string text);

// Combo boxes driven by a value table: the index of the variable's value (-1 when none), and the
// table entry of the chosen index into the variable (the default entry, else 0, out of range).
void UpdateComboUsingTabIndex(IBoundControl& combo, const TVariable& variable, const std::vector<int32_t>& table);
void UpdateComboUsingTabIndex(IBoundControl& combo, const TVariable& variable, const std::vector<double>& table);
void ChangeVariableUsingComboIndex(IBoundControl& combo, TVariable& variable, int32_t defaultIndex,
                                   const std::vector<int32_t>& table);
void ChangeVariableUsingComboIndex(IBoundControl& combo, TVariable& variable, int32_t defaultIndex,
                                   const std::vector<double>& table);

} // namespace tesk
