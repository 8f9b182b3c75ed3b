#pragma once
// Reads UI-side variables by name while holding the variables' lock, so a handler that runs
// outside the binding engine's pass never races the worker's copies.
#include "Model/VariableList.h"
#include "Model/Variables.h"

#include <string_view>

namespace tesk {

class TLockedReader {
public:
    explicit TLockedReader(const TVariableList& list) : FLock(VariablesLock()), FList(list) {}
    int32_t Int(std::string_view name, int32_t fallback = 0) const { return FList.IntValueOf(name, fallback); }
    bool Bool(std::string_view name) const { return Int(name) != 0; }
    double Double(std::string_view name) const { return FList.DoubleValueOf(name, 0); }

private:
    TVariablesLockGuard FLock;
    const TVariableList& FList;
};

} // namespace tesk
