#pragma once
// The message of the EVariableError a call raises, for tests that pin the texts.
#include <string>

#include "Model/Variables.h"

namespace tesk {

template <class F>
std::string ErrorText(F&& f) {
    try {
        f();
    } catch (const EVariableError& e) {
        return e.what();
    }
    return "<no EVariableError>";
}

} // namespace tesk
