/*
 * Turns the adapter's coded info bytes into texts and builds the adapter's device-side and UI-side
 * variable lists. Each *String function indexes a small table by code and returns its short or
 * long text, with its own fallback past the table. TDevStateAdapter creates byte variables for the
 * test, info, internal-state and test-mode sections and attaches text formatters to some of them.
 * TUIStateAdapter adds masked boolean views over the two helper bytes.
 */
#include "Adapter/AdapterState.h"

#include <stdexcept>

#include "Device/DeviceInfo.h"
#include "Services/Format.h"
#include "Model/Handler.h"
#include "Model/SectionNames.h"

namespace tesk {

namespace {

struct CodeText {
    const char* shortText;
    const char* longText;
};

// Codes past the table are shown as unknown by the caller's own text.
std::string Lookup(std::initializer_list<CodeText> table, int code, bool shortText, const std::string& unknown)
{
    // Negative codes and codes past the end return the fallback. With the two-entry kit table,
    // code 1 gives "STANDARD" and code 2 gives "ERROR[2]".
    if (code < 0 || static_cast<size_t>(code) >= table.size()) return unknown;
    const CodeText& entry = table.begin()[code];
    return shortText ? entry.shortText : entry.longText;
}

std::string Error(int code) { return Format("ERROR[%d]", {code}); }

// Code 0 of the first five tables.
constexpr CodeText kProduction{"PROD", "PRODUCTION"};

// The formatters show the long text, so a device type of 1 is shown as "XDG128".
void DeviceTypeText(TVariable& v, std::string& t) { t = AdapterDeviceTypeString(v.IntValue(), false); }
void OptionsText(TVariable& v, std::string& t) { t = AdapterOptionsString(v.IntValue(), false); }

} // namespace

std::string AdapterProductNameString(int code, bool shortText)
{
    return Lookup({kProduction, {"*1*", "*1*"}, {"Orvan", "Orvan_2"}}, code, shortText, Error(code));
}
std::string AdapterKitTypeString(int code, bool shortText)
{
    return Lookup({kProduction, {"STANDARD", "STANDARD"}}, code, shortText, Error(code));
}
std::string AdapterApplicationTypeString(int code, bool shortText)
{
    return Lookup({kProduction, {"DIVe2", "DIVe2"}}, code, shortText, Error(code));
}
std::string AdapterHardwareCylindersString(int code, bool shortText)
{
    return Lookup({kProduction, {"", ""}}, code, shortText, Error(code));
}
std::string AdapterEmulatorTypeString(int code, bool shortText)
{
    return Lookup({kProduction, {"", ""}}, code, shortText, Error(code));
}
std::string AdapterDeviceTypeString(int code, bool shortText)
{
    // The device type and options tables fall back to "---" instead of an error text.
    return Lookup({{"UNK", "UNKNOWN"}, {"XDG", "XDG128"}}, code, shortText, "---");
}
std::string AdapterOptionsString(int code, bool shortText)
{
    return Lookup({{"UNK", "UNKNOWN"}, {"AdOBDv1", "VoDOD_ver1"}}, code, shortText, "---");
}

TDevStateAdapter::TDevStateAdapter(TGlobalDevState* parent) : TBaseDevState(parent)
{
    // Returns the new variable, so callers can attach a formatter in the same statement.
    auto byte = [this](TSectionName section, const char* name) {
        return NewVariable<TByteVariable>(MakeVariableName(section, name));
    };
    for (const char* name : kAdapterTestNames) byte(snAdapterTest, name);
    // Var throws unless kAdapterTestNames includes this name.
    Var("TestAdapterReleaseVersion").SetOnValueToString(MakeHandler<&TDeviceInfo::FormatReleaseVersionAsString>());
    byte(snAdapterInfo, "AdapterDeviceType")->SetOnValueToString(MakeHandler<&DeviceTypeText>());
    for (const char* name : {"AdapterSoftOptions", "AdapterHardwareOptions", "AdapterHardwareVersion"})
        byte(snAdapterInfo, name)->SetOnValueToString(MakeHandler<&OptionsText>());
    // Kept as fields because the UI list builds its bit views on them.
    FAdapterHelper1 = NewVariable<TBoolByteVariable>(MakeVariableName(snIntState, "AdapterHelper1"));
    FAdapterHelper2 = NewVariable<TBoolByteVariable>(MakeVariableName(snIntState, "AdapterHelper2"));
    byte(snIntState, "AdapterNrOfDetectionECU");
    byte(snTestMode, "AdapterTestModeGlobalResult");
    for (const char* name : kAdapterTestModeNames) byte(snTestMode, name);
}

TVariable& TDevStateAdapter::Var(std::string_view name) const
{
    if (TVariable* v = FindVariable(name)) return *v;
    // A missing name is a programming error, so it throws instead of returning null.
    throw std::logic_error("Adapter variable \"" + std::string(name) + "\" does not exist");
}

TUIStateAdapter::TUIStateAdapter(TGlobalDevState* parent, TDevStateAdapter& devState)
    : TDevStateAdapter(parent), FDevState(devState)
{
    struct BitView {
        TBoolByteVariable& source;
        uint32_t mask;
        const char* name;
    };
    // The views read this list's own helpers, not devState's. Each view selects one bit: a first
    // helper of 0x05 shows IsAllowInternalCommunicationWithECU and
    // IsWaitingForInternalResponseFromECU as true.
    const BitView views[] = {
        {AdapterHelper1(), 0x01, "IsAllowInternalCommunicationWithECU"},
        {AdapterHelper1(), 0x02, "IsSendingInternalDataToECU"},
        {AdapterHelper1(), 0x04, "IsWaitingForInternalResponseFromECU"},
        {AdapterHelper1(), 0x08, "IsOBDsettingsChanged"},
        {AdapterHelper1(), 0x10, "IsOBDrequestToReinit"},
        {AdapterHelper2(), 0x01, "IsGasECUversionDetected"},
        {AdapterHelper2(), 0x02, "IsGasECUversionDetecting"},
        {AdapterHelper2(), 0x04, "IsLurrapresent"},
        {AdapterHelper2(), 0x08, "IsZeltpresent"},
        {AdapterHelper2(), 0x10, "IsInvalidECU"},
        {AdapterHelper2(), 0x20, "IsWaitingForGasECU"},
        {AdapterHelper2(), 0x40, "IsWaitingForConfigsFromECU"},
    };
    for (const BitView& view : views)
        NewVariable<TBoolByteVariable>(kMasked, MakeVariableName(snIntState, view.name), "", view.source, view.mask);
}

} // namespace tesk
