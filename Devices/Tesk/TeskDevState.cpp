/*
 * Builds the controller's device-side variable list and gives checked access to its variables by
 * name or by 1-based index. The constructor runs each block's creator in turn, and every creator
 * adds its variables through TeskVarBuilder, either as read-only readings or as parameters with a
 * default. Var turns an unknown name into std::logic_error, and the indexed getters turn an index
 * outside 1..count into std::out_of_range, so a caller never gets a null variable. SetTexts sets
 * only the texts that are non-empty.
 */
#include "Tesk/TeskDevState.h"

#include <stdexcept>

#include "Services/Format.h"
#include "Tesk/TeskBlocks.h"

namespace tesk {

TDevStateTesk::TDevStateTesk(TGlobalDevState* parent) : TBaseDevState(parent) {
    // The order is the pairing order of the twins; new blocks append their creator here.
    CreateTeskIdentityVariables(*this);
    CreateTeskReadingsVariables(*this);
    CreateTeskConfigVariables(*this);
    CreateTeskSessionVariables(*this);
    CreateTeskCalibrationVariables(*this);
    CreateTeskDiagnosticsVariables(*this);
    CreateTeskMapVariables(*this);
    CreateTeskCorrectionVariables(*this);
    CreateTeskOBDAdaptVariables(*this);
}

// FindVariable yields null for an unknown name, and Var turns that into an exception naming the
// variable, so every getter built on it returns a reference.
TVariable& TDevStateTesk::Var(std::string_view name) const {
    if (TVariable* v = FindVariable(name)) return *v;
    throw std::logic_error("Controller variable \"" + std::string(name) + "\" does not exist");
}

namespace {
// Checks the 1-based index before formatting. For example, index 9 with count 8 throws
// "RealTimePetrol_%d: index 9 outside 1..8", while index 3 formats 3 into the pattern.
std::string Indexed(const char* pattern, int index, int count) {
    if (index < 1 || index > count)
        throw std::out_of_range(std::string(pattern) + ": index " + std::to_string(index) + " outside 1.." +
                                std::to_string(count));
    return Format(pattern, {index});
}
} // namespace

TDoubleVariable& TDevStateTesk::GetRealTimePetrol(int c) const { return As<TDoubleVariable>(Indexed("RealTimePetrol_%d", c, 8)); }
TDoubleVariable& TDevStateTesk::GetRealTimeGas(int c) const { return As<TDoubleVariable>(Indexed("RealTimeLPG_%d", c, 8)); }
TByteVariable& TDevStateTesk::GetRealDebugCounters1(int i) const { return As<TByteVariable>(Indexed("RealDebugCounters1_%d", i, 8)); }
TByteVariable& TDevStateTesk::GetRealDebugCounters2(int i) const { return As<TByteVariable>(Indexed("RealDebugCounters2_%d", i, 8)); }
// The patterns must match the creators' names exactly, and they differ in layout: this one ends in
// an underscore after the index, while the injector correction has no separator at all.
TByteVariable& TDevStateTesk::GetConfigIgnitionSequence(int p) const {
    return As<TByteVariable>(Indexed("ConfigIgnitionSequence_%d_", p, 8));
}
TSmallIntVariable& TDevStateTesk::GetConfigInjectorCorrection(int c) const {
    return As<TSmallIntVariable>(Indexed("ConfigInjectorCorrection%d", c, 8));
}

// The sender is ignored. When the list has no RealPsys variable, the method does nothing.
void TDevStateTesk::RealSystemStateOnAfterChange(TVariable* /*sender*/) {
    if (TVariable* psys = FindVariable("RealPsys")) psys->Refresh(true);
}

// ---- TeskVarBuilder

TByteVariable& TeskVarBuilder::Byte(std::string_view n, std::string_view u) { return *FList.NewVariable<TByteVariable>(Full(n), u); }
TWordVariable& TeskVarBuilder::Word(std::string_view n, std::string_view u) { return *FList.NewVariable<TWordVariable>(Full(n), u); }
TSmallIntVariable& TeskVarBuilder::SmallInt(std::string_view n, std::string_view u) {
    return *FList.NewVariable<TSmallIntVariable>(Full(n), u);
}
TIntVariable& TeskVarBuilder::Int(std::string_view n, std::string_view u) { return *FList.NewVariable<TIntVariable>(Full(n), u); }
TDoubleVariable& TeskVarBuilder::Double(std::string_view n, std::string_view u, uint16_t length) {
    return *FList.NewVariable<TDoubleVariable>(Full(n), u, length);
}
TSingleVariable& TeskVarBuilder::Single(std::string_view n, std::string_view u) { return *FList.NewVariable<TSingleVariable>(Full(n), u); }
TBoolByteVariable& TeskVarBuilder::Bits(std::string_view n) { return *FList.NewVariable<TBoolByteVariable>(Full(n)); }

// Parameters pass kParam and their default to the list, so the variable can later be reset to that
// default.
TByteVariable& TeskVarBuilder::ByteParam(std::string_view n, int32_t def, std::string_view u) {
    return *FList.NewVariable<TByteVariable>(kParam, Full(n), def, u);
}
TWordVariable& TeskVarBuilder::WordParam(std::string_view n, int32_t def, std::string_view u) {
    return *FList.NewVariable<TWordVariable>(kParam, Full(n), def, u);
}
TSmallIntVariable& TeskVarBuilder::SmallIntParam(std::string_view n, int32_t def, std::string_view u) {
    return *FList.NewVariable<TSmallIntVariable>(kParam, Full(n), def, u);
}
TBoolByteVariable& TeskVarBuilder::BitsParam(std::string_view n, int32_t def) {
    return *FList.NewVariable<TBoolByteVariable>(kParam, Full(n), def);
}

// An empty text skips its setter, so any text set earlier is kept rather than cleared.
void SetTexts(TVariable& v, std::string_view desc, std::string_view hint, std::string_view dblDesc, std::string_view dblHint) {
    if (!desc.empty()) v.SetVarDesc(std::string(desc));
    if (!hint.empty()) v.SetVarHint(std::string(hint));
    if (!dblDesc.empty()) v.SetDblDesc(std::string(dblDesc));
    if (!dblHint.empty()) v.SetDblHint(std::string(dblHint));
}

} // namespace tesk
