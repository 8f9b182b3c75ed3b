#pragma once
// The controller's device-side variable list, written only by the worker thread. Each block of
// the controller creates its variables in its own file (Tesk<Block>Block.cpp), and the
// constructor runs those creators in one fixed order: the UI-side twin (TUIStateTesk) runs the
// same constructor, so twins pair by position.
#include <string>
#include <string_view>

#include "Model/DevState.h"
#include "Model/SectionNames.h"
#include "Tesk/TeskHandlers.h"
#include "Model/Variables.h"

namespace tesk {

class TDevStateTesk : public TBaseDevState {
public:
    explicit TDevStateTesk(TGlobalDevState* parent);

    // The variable of that name (the part after the colon); a missing one is a programming error
    // (std::logic_error naming it).
    TVariable& Var(std::string_view name) const;
    template <class T>
    T& As(std::string_view name) const;

    // Indexed access, 1-based as the controller numbers cylinders and positions.
    TDoubleVariable& GetRealTimePetrol(int cylinder) const;
    TDoubleVariable& GetRealTimeGas(int cylinder) const;
    TByteVariable& GetRealDebugCounters1(int index) const;
    TByteVariable& GetRealDebugCounters2(int index) const;
    TByteVariable& GetConfigIgnitionSequence(int position) const;
    TSmallIntVariable& GetConfigInjectorCorrection(int cylinder) const;

    // After-change of RealSystemState: the gas pressure's colour depends on the state, so its
    // displays are told to re-evaluate it.
    void RealSystemStateOnAfterChange(TVariable* sender);
};

template <class T>
T& TDevStateTesk::As(std::string_view name) const {
    TVariable& v = Var(name);
    if (auto* typed = dynamic_cast<T*>(&v)) return *typed;
    throw std::logic_error("Variable \"" + std::string(name) + "\" is a " + v.ClassName());
}

// ---- helpers of the block creators --------------------------------------------------------

// Creates variables of one section in a list. Read-only variables are device readings;
// parameters carry a default, are persistable and reset to it.
class TeskVarBuilder {
public:
    TeskVarBuilder(TVariableList& list, TSectionName section) : FList(list), FSection(section) {}

    TByteVariable& Byte(std::string_view name, std::string_view unit = "");
    TWordVariable& Word(std::string_view name, std::string_view unit = "");
    TSmallIntVariable& SmallInt(std::string_view name, std::string_view unit = "");
    TIntVariable& Int(std::string_view name, std::string_view unit = "");
    TDoubleVariable& Double(std::string_view name, std::string_view unit, uint16_t length);
    TSingleVariable& Single(std::string_view name, std::string_view unit = "");
    TBoolByteVariable& Bits(std::string_view name);

    TByteVariable& ByteParam(std::string_view name, int32_t def, std::string_view unit = "");
    TWordVariable& WordParam(std::string_view name, int32_t def, std::string_view unit = "");
    TSmallIntVariable& SmallIntParam(std::string_view name, int32_t def, std::string_view unit = "");
    // A real parameter whose raw image comes from a conversion pair.
    template <auto Decode, auto Encode>
    TDoubleVariable& DoubleParam(std::string_view name, double def, std::string_view unit, uint16_t length);
    TBoolByteVariable& BitsParam(std::string_view name, int32_t def);

private:
    std::string Full(std::string_view name) const { return MakeVariableName(FSection, name); }
    TVariableList& FList;
    TSectionName FSection;
};

template <auto Decode, auto Encode>
TDoubleVariable& TeskVarBuilder::DoubleParam(std::string_view name, double def, std::string_view unit,
                                             uint16_t length) {
    auto* v = FList.NewVariable<TDoubleVariable>(kParam, Full(name), def, unit, length);
    // Encode the default first, then decode it, then restore the exact default value.
    v->SetOnValueToRaw(TeskValueToRaw<Encode>());
    v->SetOnRawToValue(TeskRawToValue<Decode>());
    v->ResetDefault(false);
    return *v;
}

template <class V>
V& Since(V& variable, char release) {
    variable.SetMinimumVersion(std::string(1, release));
    return variable;
}

// Label, hint and the second display's label and hint; empty texts are left unset.
void SetTexts(TVariable& variable, std::string_view desc, std::string_view hint = "", std::string_view dblDesc = "",
              std::string_view dblHint = "");

} // namespace tesk
