// The controller module's identity texts and the predicates over its identity, read from the
// identity object and the identity sections of its two variable lists. The identity lives on the
// UI side and the polling thread writes it on every connect: each text or predicate reads it in one
// hold of the variables' lock.
#include "Services/Common.h"
#include "Services/Format.h"
#include "Tesk/TeskConversions.h"
#include "Tesk/TeskModule.h"
#include "Model/UserWrite.h"

namespace tesk {

std::string TModuleTesk::GetProductNameString(int productName, bool shortText) {
    return ProductNameString(productName, shortText);
}
// Each Get...String member passes its code and shortText unchanged to a conversion function and
// adds nothing of its own.
std::string TModuleTesk::GetKitTypeString(int kitType, bool shortText) { return KitTypeString(kitType, shortText); }
std::string TModuleTesk::GetApplicationTypeString(int applicationType, bool shortText) {
    // The application-type text also depends on the product name, which is read in one UserRead.
    // With no device info, product name 0 is passed instead.
    const int productName = FDeviceInfo ? UserRead([this] { return FDeviceInfo->TesterProductName().IntValue(); }) : 0;
    return ApplicationTypeString(applicationType, shortText, productName);
}
std::string TModuleTesk::GetHardwareCylindersString(int cylinders, bool shortText) {
    return HardwareCylindersString(cylinders, shortText);
}
std::string TModuleTesk::GetEmulatorTypeString(int emulatorType, bool shortText) {
    return EmulatorTypeString(emulatorType, shortText);
}
std::string TModuleTesk::GetDeviceTypeString(int code, bool shortText) { return DecodeDeviceTypeString(code, shortText); }
std::string TModuleTesk::GetSoftwareOptionsString(int code, bool shortText) {
    return DecodeSoftwareOptionsString(code, shortText);
}
std::string TModuleTesk::GetHardwareOptionsString(int code, bool shortText) {
    return DecodeHardwareOptionsString(code, shortText);
}
std::string TModuleTesk::GetHardwareVersionString(int code, bool shortText) {
    return DecodeHardwareVersionString(code, shortText);
}

// Every field is cut to its low byte except the serial number, which keeps 32 bits. For example,
// an IntValue of 300 is stored as 44. The texts from the UI list are looked up as infoPrefix plus
// name, so with "App" the first one is "AppHardwareOptions".
TeskIdentityValues IdentityValuesOf(const TDeviceInfo& i, const TVariableList& ui, const std::string& infoPrefix) {
    auto byte = [](const TVariable& v) { return static_cast<uint8_t>(v.IntValue()); };
    auto uiByte = [&](const char* name) {
        // A name missing from the list reads as 0 rather than failing.
        const TVariable* v = ui.FindVariable(infoPrefix + name);
        return v ? byte(*v) : uint8_t{0};
    };
    // The guard holds until return, so all seventeen fields come from the same state of the
    // variables.
    TVariablesLockGuard lock(VariablesLock());
    TeskIdentityValues v;
    v.applicationType = byte(i.TesterApplicationType());
    v.cylinders = byte(i.TesterHardwareCylinders());
    v.emulatorType = byte(i.TesterEmulatorType());
    v.productName = byte(i.TesterProductName());
    v.kitType = byte(i.TesterKitType());
    v.hardwareOptions = uiByte("HardwareOptions");
    v.hardwareVersion = uiByte("HardwareVersion");
    v.softOptions = uiByte("SoftOptions");
    v.deviceType = uiByte("DeviceType");
    v.mainVersion = byte(i.AppMainVersion());
    v.release = byte(i.AppReleaseVersion());
    v.revision = byte(i.AppRevisionVersion());
    v.serialNumber = static_cast<uint32_t>(i.TesterSerialNumber().IntValue());
    v.productionYear = byte(i.TesterProductionYear());
    v.productionMonth = byte(i.TesterProductionMonth());
    v.productionDay = byte(i.TesterProductionDay());
    v.hardwareType = byte(i.HardwareType());
    return v;
}

// The OBD and AIO version triples are read from the UI list while the lock is already held. They
// are therefore taken in the same hold as the identity fields.
TeskIdentityValues TModuleTesk::IdentityValues() const {
    const TUIStateTesk& ui = *FUIState;
    auto uiByte = [&](const char* name) { return static_cast<uint8_t>(ui.Var(name).IntValue()); };
    TVariablesLockGuard lock(VariablesLock());
    TeskIdentityValues v = IdentityValuesOf(*FDeviceInfo, ui, "App");
    // Index 0, 1 and 2 of each array are the main, release and revision numbers, in that order.
    const char* obd[3] = {"TestAppOBDMainVersion", "TestAppOBDReleaseVersion", "TestAppOBDRevisionVersion"};
    const char* aio[3] = {"TestAppAIOMainVersion", "TestAppAIOReleaseVersion", "TestAppAIORevisionVersion"};
    for (int k = 0; k < 3; ++k) {
        v.obdVersion[k] = uiByte(obd[k]);
        v.aioVersion[k] = uiByte(aio[k]);
    }
    return v;
}

// shortText is ignored. The text is built from one identity snapshot.
std::string TModuleTesk::GetFullVersionString(bool /*shortText*/) { return FullVersionString(IdentityValues()); }

std::string TModuleTesk::GetFullSN(bool useSeparators) {
    const TDeviceInfo& i = *FDeviceInfo;
    // The serial number, product name, month and year are read in one UserRead, so they all come
    // from the same connect.
    return UserRead([&] {
        return FullSerialNumber(static_cast<uint32_t>(i.TesterSerialNumber().IntValue()),
                                i.TesterProductName().IntValue(), i.TesterProductionMonth().IntValue(),
                                i.TesterProductionYear().IntValue(), useSeparators);
    });
}

std::string TModuleTesk::GetFullInfo(TFullInfoType infoType) { return FullInfoString(infoType, IdentityValues()); }

TCustomProductVersion TModuleTesk::GetCustomProductVersion() {
    // Only the low byte of the product name is taken, and it is cast straight to the enum without
    // a range check.
    return static_cast<TCustomProductVersion>(UserRead([this] { return FDeviceInfo->TesterProductName().ByteValue(); }));
}

// SelectMinimumVersion picks the lowest of the given versions. The result gets a leading space, so
// "B" comes back as " B".
std::string TModuleTesk::ChooseVersion(std::initializer_list<std::string> versions) {
    return Format(" %s", {TDeviceInfo::SelectMinimumVersion(versions)});
}

bool TModuleTesk::CheckApplicationTypeValid(std::string& supportedAT) {
    // supportedAT is always filled with the fixed list, whether or not the type is valid.
    supportedAT = kSupportedApplicationTypes;
    return ApplicationTypeValid(UserRead([this] { return FDeviceInfo->TesterApplicationType().IntValue(); }));
}

bool TModuleTesk::IncompatibleFirmwareSoftware(std::string& strF, std::string& strS) {
    // Compares against the file version of the running program.
    return IncompatibleFirmwareSoftware(strF, strS, ProgramVersionInfo().FileVersion);
}

// strF and strS are filled even when minimumNamed is false. In that case the result is simply
// false.
bool ProgramOlderThanFirmwareMinimum(const TDeviceInfo& i, bool minimumNamed, std::string& strF, std::string& strS,
                                     const std::string& programVersion) {
    // The four minimum-version bytes are read in one UserRead, so they come from the same connect.
    const auto minimum = UserRead([&i] {
        return std::array<uint8_t, 4>{i.MinSoftVer_Major().ByteValue(), i.MinSoftVer_Minor().ByteValue(),
                                      i.MinSoftVer_Release().ByteValue(), i.MinSoftVer_Build().ByteValue()};
    });
    strF = MinimumSoftwareVersionText(minimum);
    strS = programVersion;
    return minimumNamed && ProgramOlderThan(strS, minimum);
}

// When the module is incompatible or its release is below "D", the minimum is not consulted and
// the result is false. The two texts are still set.
bool TModuleTesk::IncompatibleFirmwareSoftware(std::string& strF, std::string& strS, const std::string& programVersion) {
    // Firmware before release "D" names no minimum.
    return ProgramOlderThanFirmwareMinimum(*FDeviceInfo, ModuleCompatible() && CheckMinReleaseVersion("D"), strF, strS,
                                           programVersion);
}

// Because && short-circuits, the variable is not read at all while the module is incompatible. The
// result is then false, whatever value the variable holds.
bool TModuleTesk::CompatibleWith(const TVariable& variable, int value) const {
    // The UI side's identity and work-type values are the worker's to write.
    return ModuleCompatible() && UserRead([&] { return variable.IntValue(); }) == value;
}

// Both flags count as on only when they equal 1.
bool TModuleTesk::ServiceModeActive() { return CompatibleWith(FDeviceInfo->TesterServiceMode(), 1); }
bool TModuleTesk::NoPetrolAddActive() { return CompatibleWith(FDeviceInfo->TesterNoPetrolAdd(), 1); }

// The test answer's application type, as the worker read it.
bool TModuleTesk::AppTypeStandard() { return CompatibleWith(FDevState->Var("TestAppApplicationType"), APP_TESK_STD); }
// These read the application type from the device-state list, not from the identity object.
bool TModuleTesk::AppTypePlus() { return CompatibleWith(FDevState->Var("TestAppApplicationType"), APP_TESK_PLUS); }
bool TModuleTesk::AppTypePro_G() { return CompatibleWith(FDevState->Var("TestAppApplicationType"), APP_TESK_PRO_G); }
bool TModuleTesk::AppTypePro_XDG() { return CompatibleWith(FDevState->Var("TestAppApplicationType"), APP_TESK_PRO_XDG); }

// Unlike the other predicates, this one is not gated by ModuleCompatible. Either of the two RL
// emulator codes makes it true.
bool TModuleTesk::EmulatorRL() {
    const int emulator = UserRead([this] { return FDeviceInfo->TesterEmulatorType().IntValue(); });
    return emulator == EMU_TESK_62RL || emulator == EMU_TESK_59RL;
}

// Compares the system work type with the code below. The gas-injector test, code 3, is the same
// value that readings colouring treats as busy.
bool TModuleTesk::WorkTypeActive(int workType) const { return CompatibleWith(*FSystemWorkType, workType); }

// Codes 0 to 4 are normal, calibration, auto setup, gas injector efficiency test, and auto setup
// with calibration.
bool TModuleTesk::WorkTypeNormalActive() { return WorkTypeActive(0); }
bool TModuleTesk::WorkTypeCalibrationActive() { return WorkTypeActive(1); }
bool TModuleTesk::WorkTypeAutoSetupActive() { return WorkTypeActive(2); }
bool TModuleTesk::WorkTypeGasInjsEfficiencyTestActive() { return WorkTypeActive(3); }
bool TModuleTesk::WorkTypeAutoSetupWithCalibrationActive() { return WorkTypeActive(4); }

} // namespace tesk
