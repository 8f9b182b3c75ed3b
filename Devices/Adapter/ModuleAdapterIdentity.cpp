// The adapter module's identity texts and the predicates over its identity. The identity lives on
// the UI side and the polling thread writes it on every connect: each text or predicate reads it
// in one hold of the variables' lock.
#include "Services/Common.h"
#include "Services/Format.h"
#include "Adapter/ModuleAdapter.h"
#include "Tesk/TeskIdentity.h"
#include "Tesk/TeskModule.h"
#include "Model/UserWrite.h"

namespace tesk {

namespace {

// The version line and the full info both take their identity numbers from this one call.
TeskIdentityValues IdentityValues(const TDeviceInfo& i, const TUIStateAdapter& ui)
{
    return IdentityValuesOf(i, ui, "Adapter");
}

// Kit type, emulator type, cylinders and software options as short texts, in the order the
// aggregate's fields take them. Software options go through the table shared with the hardware
// options and version.
TIdentityCodeTexts AdapterCodeTexts(const TeskIdentityValues& v)
{
    return {AdapterKitTypeString(v.kitType, true), AdapterEmulatorTypeString(v.emulatorType, true),
            AdapterHardwareCylindersString(v.cylinders, true), AdapterOptionsString(v.softOptions, true)};
}

} // namespace

std::string TModuleAdapter::GetProductNameString(int code, bool shortText) const
{
    return AdapterProductNameString(code, shortText);
}
std::string TModuleAdapter::GetKitTypeString(int code, bool shortText) const
{
    return AdapterKitTypeString(code, shortText);
}
std::string TModuleAdapter::GetApplicationTypeString(int code, bool shortText) const
{
    return AdapterApplicationTypeString(code, shortText);
}
std::string TModuleAdapter::GetHardwareCylindersString(int code, bool shortText) const
{
    return AdapterHardwareCylindersString(code, shortText);
}
std::string TModuleAdapter::GetEmulatorTypeString(int code, bool shortText) const
{
    return AdapterEmulatorTypeString(code, shortText);
}
std::string TModuleAdapter::GetDeviceTypeString(int code, bool shortText) const
{
    return AdapterDeviceTypeString(code, shortText);
}
// Software options, hardware options and hardware version share one table, so the same code reads
// the same in all three.
std::string TModuleAdapter::GetSoftwareOptionsString(int code, bool shortText) const
{
    return AdapterOptionsString(code, shortText);
}
std::string TModuleAdapter::GetHardwareOptionsString(int code, bool shortText) const
{
    return AdapterOptionsString(code, shortText);
}
std::string TModuleAdapter::GetHardwareVersionString(int code, bool shortText) const
{
    return AdapterOptionsString(code, shortText);
}

// The four fields are read in one hold of the lock, so a connect cannot mix an old serial with a
// new production date. The serial is read as unsigned 32 bits.
std::string TModuleAdapter::GetFullSN(bool useSeparators) const
{
    const TDeviceInfo& i = *FDeviceInfo;
    return UserRead([&] {
        return FullSerialNumber(static_cast<uint32_t>(i.TesterSerialNumber().IntValue()),
                                i.TesterProductName().IntValue(), i.TesterProductionMonth().IntValue(),
                                i.TesterProductionYear().IntValue(), useSeparators);
    });
}

// shortText is ignored: both forms return the same text.
std::string TModuleAdapter::GetFullVersionString(bool /*shortText*/)
{
    const TeskIdentityValues v = IdentityValues(*FDeviceInfo, *FUIState);
    return FullVersionString(v, AdapterCodeTexts(v));
}

// fitUnknown returns early. Every type except fitApplication gets only the head. The application
// form appends the OBD firmware from the short identity as main "." release "r" revision (texts 2,
// 1 and 3 give "2.1r3"), then device type, software options and hardware options as plain numbers.
std::string TModuleAdapter::GetFullInfo(TFullInfoType infoType) const
{
    if (infoType == fitUnknown) return UnknownInfoString();
    const TeskIdentityValues v = IdentityValues(*FDeviceInfo, *FUIState);
    std::string text = FullInfoHead(v, AdapterCodeTexts(v));
    if (infoType != fitApplication) return text;
    const TUIStateAdapter& ui = *FUIState;
    const std::string obd = UserRead([&ui] {
        return ui.Var("TestAdapterOBDMainVersion").Formatted() + "." + ui.Var("TestAdapterOBDReleaseVersion").Formatted() +
               "r" + ui.Var("TestAdapterOBDRevisionVersion").Formatted();
    });
    return text + Format("   %s %s", {obd, ""}) + Format("  |  %d %d %d", {v.deviceType, v.softOptions, v.hardwareOptions});
}

// supportedAT is set whether or not the type matches. Only APP_ADAPTER_DIVe2 counts as valid.
bool TModuleAdapter::CheckApplicationTypeValid(std::string& supportedAT) const
{
    supportedAT = "OBD v2";
    return UserRead([this] { return FDeviceInfo->TesterApplicationType().IntValue(); }) == APP_ADAPTER_DIVe2;
}

// An incompatible module answers false without reading the identity. Only the value 1 means
// service mode.
bool TModuleAdapter::ServiceModeActive() const
{
    return ModuleCompatible() && UserRead([this] { return FDeviceInfo->TesterServiceMode().IntValue(); }) == 1;
}

// Compares against this program's own file version.
bool TModuleAdapter::IncompatibleFirmwareSoftware(std::string& strF, std::string& strS) const
{
    return IncompatibleFirmwareSoftware(strF, strS, ProgramVersionInfo().FileVersion);
}

// Callers can pass any program version here. The firmware minimum is consulted only for a
// compatible adapter of release "B" or later.
bool TModuleAdapter::IncompatibleFirmwareSoftware(std::string& strF, std::string& strS,
                                                  const std::string& programVersion) const
{
    // Firmware before release "B" names no minimum.
    return ProgramOlderThanFirmwareMinimum(*FDeviceInfo, ModuleCompatible() && CheckMinReleaseVersion("B"), strF, strS,
                                           programVersion);
}

} // namespace tesk
