#pragma once
// Writes and reads of UI-side variables from code that runs beside the polling thread.
//
// The worker copies device values into the UI side, variable by variable, under the variables'
// lock. A write that does not hold that lock races with those copies (two threads replacing one
// raw image and its text), and so does a read of a text the worker may replace. The rule:
// - every write of a UI-side variable holds the variables' lock across the write and the change
//   notification it fires. The user's writes (the binding engine, pages, dialogs) go through
//   UserWrite or the UserSet... helpers, whose change marks the UI state modified as a user's
//   does; the program's own writes beside the worker (the worker's marks and identity values) go
//   through ProgramWrite, whose change never does;
// - a read on another thread than the worker takes the lock too (UserRead and the UserRead...
//   helpers), or runs inside a UserWrite. With lock checks an unlocked read of a variable that a
//   running polling thread wrote last fails at once (TVariable::CheckRead).
// The variables' lock comes after the manager's and before the port's (LockOrder.h): never write
// through these while holding the port's lock. The notification handlers that run inside (the UI
// state's OnVariableChange and OnModified) only set marks and flags (DevState.h).
#include "Model/DevState.h"
#include "Model/Variables.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace tesk {

// Runs write(variable) as the user's change. When it changes the raw image the variable is marked
// Dirty within the same hold of the lock, so no copy from the device side (not even a flush's copy
// back of the answer to the write it overlaps) overwrites the edit before it reaches the device.
template <class Write>
decltype(auto) UserWrite(TVariable& variable, Write&& write) {
    TVariablesLockGuard lock(VariablesLock());
    struct MarkDirty {
        TVariable& variable;
        const TBytes before;
        ~MarkDirty() {
            if (variable.RawData() != before) variable.SetDirty(true);
        }
    } mark{variable, variable.RawData()};
    return std::forward<Write>(write)(variable);
}

inline void UserSetIntValue(TVariable& variable, int32_t value) {
    UserWrite(variable, [value](TVariable& v) { v.SetIntValue(value); });
}
inline void UserSetDoubleValue(TVariable& variable, double value) {
    UserWrite(variable, [value](TVariable& v) { v.SetDoubleValue(value); });
}
inline void UserSetStringValue(TStringVariable& variable, const std::string& value) {
    UserWrite(variable, [&value](TVariable& v) { static_cast<TStringVariable&>(v).SetStringValue(value); });
}
// A bit view writes its source's flag word: the source is the variable that travels.
inline void UserSetEnabled(TBoolVariable& variable, bool value) {
    TVariable& travels = variable.Source() ? static_cast<TVariable&>(*variable.Source()) : variable;
    UserWrite(travels, [&variable, value](TVariable&) { variable.SetEnabled(value); });
}

// Runs write(variable) as the program's own change: under the lock, never marking the UI state
// modified.
template <class Write>
decltype(auto) ProgramWrite(TVariable& variable, Write&& write) {
    TVariablesLockGuard lock(VariablesLock());
    TProgramWriteScope programWrite;
    return std::forward<Write>(write)(variable);
}

// Runs read() under the variables' lock: what it reads stands between two of the worker's copies.
template <class Read>
decltype(auto) UserRead(Read&& read) {
    TVariablesLockGuard lock(VariablesLock());
    return std::forward<Read>(read)();
}

// The variable's text as it stands between two of the worker's copies.
inline std::string UserReadFormatted(const TVariable& variable) {
    TVariablesLockGuard lock(VariablesLock());
    return variable.Formatted();
}
// The value of the list's variable of that name; fallback when there is none.
inline int32_t UserReadInt(const TVariableList& list, std::string_view name, int32_t fallback = 0) {
    TVariablesLockGuard lock(VariablesLock());
    return list.IntValueOf(name, fallback);
}
inline double UserReadDouble(const TVariableList& list, std::string_view name, double fallback = 0) {
    TVariablesLockGuard lock(VariablesLock());
    return list.DoubleValueOf(name, fallback);
}

} // namespace tesk
