#pragma once
// What the logic base needs of the binding engine.
#include <cstdint>
#include <string>

namespace tesk {

class TVariable;

class IBindingEngine {
public:
    virtual ~IBindingEngine() = default;
    // Marks the variable's bindings for the next UI tick (any thread, variables' lock held).
    virtual void MarkBindingsForUpdate(TVariable& variable) = 0;
    // Marks every binding of the page (all for the empty name).
    virtual void MarkAllBindingsForUpdate(const std::string& pageName) = 0;
    // Updates every binding of the page (all for the empty name) at once; off the UI thread it
    // only marks them.
    virtual void ForceBindingEvents(const std::string& pageName) = 0;
    virtual bool IsBound(const TVariable& variable) const = 0;
    // With the variables' lock held: whether the variable has bindings, marking them when mark is
    // set (one look-up for both).
    virtual bool MarkIfBoundLocked(TVariable& variable, bool mark) = 0;
    // Moves whenever a variable is bound or loses a binding (read with the variables' lock held):
    // a list of bound variables made under one value stays true while it does not move.
    virtual uint64_t BoundGeneration() const = 0;
};

} // namespace tesk
