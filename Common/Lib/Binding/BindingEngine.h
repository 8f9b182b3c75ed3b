#pragma once
// The binding engine: ties UI-side variables to control properties by name, marks a variable's
// bindings when it changes (any thread) and writes the marked ones into their controls on the UI
// thread's tick.
//
// Threads and locks. The registry changes on the UI thread and is walked by marks from the
// worker; both hold the variables' lock, and a variable's bindings are found through a hash.
// A mark is an atomic flag. An update pass takes the marks and reads the variables under the
// lock, then writes the controls (and runs custom handlers) after releasing it, so a handler may
// stop the timers or wait for the worker. Off the UI thread the engine only ever marks: it never
// writes a control and never clears a mark there, so no update is lost.
#include "Binding/Binding.h"
#include "Binding/IBindingEngine.h"

#include <atomic>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace tesk {

class TVariable;
class TVariableList;

// The bound variables by address: the worker looks a variable up on each change it copies, so
// the table is one flat array probed in place. Variables are only ever added.
class TBoundVariableIndex {
public:
    TVariableBindInfo* Find(const TVariable* variable) const {
        if (FSlots.empty()) return nullptr;
        for (size_t i = Home(variable);; i = (i + 1) & (FSlots.size() - 1)) {
            const TSlot& slot = FSlots[i];
            if (slot.Variable == variable) return slot.Info;
            if (!slot.Variable) return nullptr;
        }
    }
    void Add(const TVariable* variable, TVariableBindInfo* info);

private:
    struct TSlot {
        const TVariable* Variable = nullptr;
        TVariableBindInfo* Info = nullptr;
    };
    size_t Home(const TVariable* variable) const {
        // Fibonacci hashing of the address without its always-zero low bits.
        return static_cast<size_t>(((reinterpret_cast<uintptr_t>(variable) >> 4) * 0x9E3779B97F4A7C15ull) >> FShift);
    }
    void Place(const TVariable* variable, TVariableBindInfo* info);

    std::vector<TSlot> FSlots; // a power of two long, at most half full
    size_t FCount = 0;
    unsigned FShift = 64;
};

// Ends the history line of a read-write binding whose control lacks the named event: the
// binding is made one-way, and a test whose run writes this line fails.
inline constexpr std::string_view kUnwrittenBindingNote = "the user's changes are not written";

class TBindingEngine : public IBindingEngine {
public:
    // The constructing thread is the UI thread.
    TBindingEngine();
    ~TBindingEngine() override;
    TBindingEngine(const TBindingEngine&) = delete;
    TBindingEngine& operator=(const TBindingEngine&) = delete;

    // Raises std::runtime_error for a programming error (wrong options, unknown property,
    // duplicate binding); a binding that fails is not kept.
    TBinding& Bind(TVariable& variable, IBoundControl& control, const std::string& propertyName, TBindOptions options,
                   const std::string& eventName = {}, const std::string& category = {});
    TBinding& BindReadOnly(TVariable& variable, IBoundControl& control, TVariableChangeEvent onVariableChange,
                           const std::string& category = {});
    TBinding& BindReadWrite(TVariable& variable, IBoundControl& control, TVariableChangeEvent onVariableChange,
                            TVariableChangeEvent onControlChange, const std::string& eventName,
                            const std::string& category = {});
    void Unbind(IBoundControl& control);
    // Every binding whose control lies below parent (not parent itself).
    void UnbindControls(IBoundControl& parent);

    // Updates one binding now (UI thread); elsewhere it stays marked for the next tick.
    void UpdateBoundControl(TBinding& binding);
    // The marked bindings of the page (all pages, shown or not, for the empty name). Bindings
    // whose category hidden() names stay marked for a later pass. It visits only the bindings
    // marked since (and those left waiting), not every binding.
    // hidden() runs with the variables' lock held. A filter key other than 0 is the caller's word
    // that pageName and hidden()'s answers stay as they are while the key does: each category is
    // then asked once per key instead of on every tick.
    void ProcessBindingEvents(const std::string& pageName,
                              const std::function<bool(const std::string& category)>& hidden = {},
                              uint64_t filterKey = 0);
    void ForceBindingEvents(const std::string& pageName) override;
    void ForceBindingEvents(TVariable& variable);
    // With exactly one control only its first binding is updated.
    void ForceBindingEvent(IBoundControl& control);
    void ForceBindingEvent(std::span<IBoundControl* const> controls);
    void MarkAllBindingsForUpdate(const std::string& pageName) override;
    void MarkBindingsForUpdate(TVariable& variable) override;
    // Null: every binding (the UI state's modified mark was cleared).
    void MarkBindingsForUpdate(TVariable* variable);
    // Every binding that shows a text of its variable (the value's text, unit, description, hint):
    // the variables were put into another language. The pages not shown take theirs when shown.
    void MarkTextBindingsForUpdate();
    bool IsBound(const TVariable& variable) const override;
    bool MarkIfBoundLocked(TVariable& variable, bool mark) override;
    uint64_t BoundGeneration() const override { return FBoundGeneration; }

    // Binds the hint of every control showing a variable with an extra-hint text.
    void PrepareBindingsForExtraHints();
    // Each such variable's hint: its translated extra text as HTML when shown, else its second
    // hint text.
    void UpdateBindingsForExtraHints(bool showExtraHints);

    int32_t BindingErrorsCount() const { return FBindingErrorsCount.load(); }
    int32_t BindingExceptionsCount() const { return FBindingExceptionsCount.load(); }
    bool RaiseBindingErrors() const { return FRaiseBindingErrors.load(); }
    void SetRaiseBindingErrors(bool value) { FRaiseBindingErrors = value; }

    // The variable's bindings in creation order (a copy: the registry may change after).
    std::vector<TBinding*> BindingsOf(const TVariable& variable) const;
    size_t BindingCount() const;
    // How many bindings the last ProcessBindingEvents looked at.
    size_t LastTickVisits() const { return FLastTickVisits; }
    bool OnUIThread() const { return std::this_thread::get_id() == FUIThread; }

private:
    struct Work {
        std::shared_ptr<TBinding> binding;
        TVariableSnapshot snapshot;
    };
    using Select = std::function<bool(const TBinding&)>;
    // Collects (and unmarks) the selected bindings under the lock, then updates them without it,
    // logging "<pass>: control <= variable" before each. Off the UI thread it marks them instead.
    // The tick's pass does not come here: it takes the marked bindings from the mark queue and
    // runs them through RunWork.
    void RunPass(const char* pass, const Select& select, bool firstOnly = false);
    void RunWork(const char* pass, std::vector<Work>& work);
    void Update(Work& work);
    void Mark(const Select& select);
    void Forget(IBoundControl& control);
    void Watch(IBoundControl& control);
    void DropBindings(const std::function<bool(const TBinding&)>& which, bool unhook);
    void Resolve(TBinding& binding, IBoundControl& control, TVariable& variable, const std::string& propertyName,
                 TBindOptions options, const std::string& eventName);

    std::thread::id FUIThread;
    // Before the bindings: they leave it when they go.
    TMarkQueue FMarks;
    size_t FLastTickVisits = 0;
    // Guarded by the variables' lock.
    uint32_t FBindSequence = 0;
    uint64_t FBoundGeneration = 0; // guarded by the variables' lock
    std::vector<std::unique_ptr<TVariableBindInfo>> FBoundVars;
    TBoundVariableIndex FIndex;
    std::unordered_map<std::string, std::vector<TBinding*>> FByCategory;
    std::vector<TBinding*> FDue; // the tick's marked bindings, kept to spare an allocation a tick
    std::vector<Work> FTickWork;  // UI thread: the tick's work list, kept for the same reason
    std::unordered_map<IBoundControl*, int> FWatched; // UI thread only
    std::atomic<int32_t> FBindingErrorsCount{0};
    std::atomic<int32_t> FBindingExceptionsCount{0};
    std::atomic<bool> FRaiseBindingErrors{false};
};

} // namespace tesk
