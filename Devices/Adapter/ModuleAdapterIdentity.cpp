// The adapter module's identity texts and the predicates over its identity.
#include "Common.h"
#include "Format.h"
#include "ModuleAdapter.h"
#include "Tesk/TeskIdentity.h"

namespace tesk {

namespace {

uint8_t ByteOf(const TVariable& v) { return static_cast<uint8_t>(v.IntValue()); }

TeskIdentityValues IdentityValues(const TDeviceInfo& i, const TUIStateAdapter& ui)
{
    TeskIdentityValues v;
    v.applicationType = ByteOf(i.TesterApplicationType());
    v.cylinders = ByteOf(i.TesterHardwareCylinders());
    v.emulatorType = ByteOf(i.TesterEmulatorType());
    v.productName = ByteOf(i.TesterProductName());
    v.kitType = ByteOf(i.TesterKitType());
    v.hardwareOptions = ByteOf(ui.Var("AdapterHardwareOptions"));
    v.hardwareVersion = ByteOf(ui.Var("AdapterHardwareVersion"));
    v.softOptions = ByteOf(ui.Var("AdapterSoftOptions"));
    v.deviceType = ByteOf(ui.Var("AdapterDeviceType"));
    v.mainVersion = ByteOf(i.AppMainVersion());
    v.release = ByteOf(i.AppReleaseVersion());
    v.revision = ByteOf(i.AppRevisionVersion());
    v.serialNumber = static_cast<uint32_t>(i.TesterSerialNumber().IntValue());
    v.productionYear = ByteOf(i.TesterProductionYear());
    v.productionMonth = ByteOf(i.TesterProductionMonth());
    v.productionDay = ByteOf(i.TesterProductionDay());
    v.hardwareType = ByteOf(i.HardwareType());
    return v;
}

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

std::string TModuleAdapter::GetFullSN(bool useSeparators) const
{
    const TDeviceInfo& i = *FDeviceInfo;
    return FullSerialNumber(static_cast<uint32_t>(i.TesterSerialNumber().IntValue()), i.TesterProductName().IntValue(),
                            i.TesterProductionMonth().IntValue(), i.TesterProductionYear().IntValue(), useSeparators);
}

std::string TModuleAdapter::GetFullVersionString(bool /*shortText*/)
{
    const TeskIdentityValues v = IdentityValues(*FDeviceInfo, *FUIState);
    return FullVersionString(v, AdapterCodeTexts(v));
}

std::string TModuleAdapter::GetFullInfo(TFullInfoType infoType) const
{
    if (infoType == fitUnknown) return UnknownInfoString();
    const TeskIdentityValues v = IdentityValues(*FDeviceInfo, *FUIState);
    std::string text = FullInfoHead(v, AdapterCodeTexts(v));
    if (infoType != fitApplication) return text;
    const TUIStateAdapter& ui = *FUIState;
    const std::string obd = ui.Var("TestAdapterOBDMainVersion").Formatted() + "." +
                            ui.Var("TestAdapterOBDReleaseVersion").Formatted() + "r" +
                            ui.Var("TestAdapterOBDRevisionVersion").Formatted();
    return text + Format("   %s %s", {obd, ""}) + Format("  |  %d %d %d", {v.deviceType, v.softOptions, v.hardwareOptions});
}

bool TModuleAdapter::CheckApplicationTypeValid(std::string& supportedAT) const
{
    supportedAT = "OBD v2";
    return FDeviceInfo->TesterApplicationType().IntValue() == APP_ADAPTER_DIVe2;
}

bool TModuleAdapter::ServiceModeActive() const
{
    return ModuleCompatible() && FDeviceInfo->TesterServiceMode().IntValue() == 1;
}

bool TModuleAdapter::IncompatibleFirmwareSoftware(std::string& strF, std::string& strS) const
{
    return IncompatibleFirmwareSoftware(strF, strS, ProgramVersionInfo().FileVersion);
}

bool TModuleAdapter::IncompatibleFirmwareSoftware(std::string& strF, std::string& strS,
                                                  const std::string& programVersion) const
{
    const TDeviceInfo& i = *FDeviceInfo;
    const std::array<uint8_t, 4> minimum{i.MinSoftVer_Major().ByteValue(), i.MinSoftVer_Minor().ByteValue(),
                                         i.MinSoftVer_Release().ByteValue(), i.MinSoftVer_Build().ByteValue()};
    strF = MinimumSoftwareVersionText(minimum);
    strS = programVersion;
    // Firmware before release "B" names no minimum.
    if (!ModuleCompatible() || !CheckMinReleaseVersion("B")) return false;
    return ProgramOlderThan(strS, minimum);
}

} // namespace tesk
