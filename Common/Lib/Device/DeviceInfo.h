#pragma once
// The identity of a connected controller or OBD adapter as device variables of section DevInfo,
// the interface to the module that owns it, and the list of all identities.
#include <initializer_list>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "Device/DeviceIdentity.h"
#include "Model/VariableList.h"
#include "Model/Variables.h"

namespace tesk {

// Identity operations of a main device module (controller, adapter).
class IDeviceMainModule {
public:
    virtual ~IDeviceMainModule() = default;
    virtual std::string GetModuleName() = 0;
    // The application version assumed off-line, "%d.%d%s r0".
    virtual std::string GetOfflineAppFirmwareVersion() = 0;
    virtual std::string GetAppFirmwareVersion(TVersionAppFormatOption option) = 0;
    virtual std::string GetBootFirmwareVersion(TVersionBootFormatOption option) = 0;
    // Short identity request (command 1).
    virtual bool GetTest(bool repeatCommandIfError) = 0;
    // Full identity request (command 2), which fills the identity variables.
    virtual bool GetInfo() = 0;
    // Asks the application to start its bootloader (command 3).
    virtual bool GoToBootloader() = 0;
};

class TDeviceInfo {
public:
    // Creates the 30 identity variables in owner (named DevInfo:<module name><field>) and
    // registers with the supported devices. The module outlives its identity.
    TDeviceInfo(IDeviceMainModule& mainModule, TVariableList& owner);
    ~TDeviceInfo();
    TDeviceInfo(const TDeviceInfo&) = delete;
    TDeviceInfo& operator=(const TDeviceInfo&) = delete;

    IDeviceMainModule& MainModule() const { return FMainModule; }
    // The re-planning on the polling thread sets it while the update page reads it.
    std::string UpgraderFileExtension() const
    {
        std::lock_guard lock(FExtensionLock);
        return FUpgraderFileExtension;
    }
    void SetUpgraderFileExtension(const std::string& value)
    {
        std::lock_guard lock(FExtensionLock);
        FUpgraderFileExtension = value;
    }

    TByteVariable& AppProductFamilyName() const { return *FAppProductFamilyName; }
    TByteVariable& AppCompatBootVersion() const { return *FAppCompatBootVersion; }
    TByteVariable& AppMainVersion() const { return *FAppMainVersion; }
    TByteVariable& AppReleaseVersion() const { return *FAppReleaseVersion; }
    TByteVariable& AppRevisionVersion() const { return *FAppRevisionVersion; }
    TStringVariable& AppTimeCompilation() const { return *FAppTimeCompilation; }
    TStringVariable& AppDateCompilation() const { return *FAppDateCompilation; }
    TByteVariable& BootProductFamilyName() const { return *FBootProductFamilyName; }
    TByteVariable& BootCompatAppFamily() const { return *FBootCompatAppFamily; }
    TByteVariable& BootMainVersion() const { return *FBootMainVersion; }
    TByteVariable& BootReleaseVersion() const { return *FBootReleaseVersion; }
    TByteVariable& BootRevisionVersion() const { return *FBootRevisionVersion; }
    TStringVariable& BootTimeCompilation() const { return *FBootTimeCompilation; }
    TStringVariable& BootDateCompilation() const { return *FBootDateCompilation; }
    TByteVariable& TesterProductName() const { return *FTesterProductName; }
    TByteVariable& TesterKitType() const { return *FTesterKitType; }
    TByteVariable& TesterApplicationType() const { return *FTesterApplicationType; }
    TByteVariable& TesterHardwareCylinders() const { return *FTesterHardwareCylinders; }
    TByteVariable& TesterEmulatorType() const { return *FTesterEmulatorType; }
    TByteVariable& TesterServiceMode() const { return *FTesterServiceMode; }
    TByteVariable& TesterNoPetrolAdd() const { return *FTesterNoPetrolAdd; }
    TIntVariable& TesterSerialNumber() const { return *FTesterSerialNumber; }
    TByteVariable& TesterProductionYear() const { return *FTesterProductionYear; }
    TByteVariable& TesterProductionMonth() const { return *FTesterProductionMonth; }
    TByteVariable& TesterProductionDay() const { return *FTesterProductionDay; }
    TByteVariable& HardwareType() const { return *FHardwareType; }
    TByteVariable& MinSoftVer_Major() const { return *FMinSoftVer_Major; }
    TByteVariable& MinSoftVer_Minor() const { return *FMinSoftVer_Minor; }
    TByteVariable& MinSoftVer_Release() const { return *FMinSoftVer_Release; }
    TByteVariable& MinSoftVer_Build() const { return *FMinSoftVer_Build; }

    // An identity has been read: main version not 0 and release letter "A" or later.
    bool HasInfoData() const;

    // Writes the identity record of an information answer (bytes 3 to 62) into the variables.
    // An answer too short for the record changes nothing and gives false.
    bool ReadIdentityRecord(std::span<const uint8_t> answer);
    void AssignIdentityRecord(const TIdentityRecord& record);

    // Forwarded to the owning module.
    std::string GetModuleName() const { return FMainModule.GetModuleName(); }
    std::string ModuleName() const { return GetModuleName(); }
    std::string GetAppFirmwareVersion(TVersionAppFormatOption option) const;
    std::string GetBootFirmwareVersion(TVersionBootFormatOption option) const;
    bool GetTest(bool repeatCommandIfError) const { return FMainModule.GetTest(repeatCommandIfError); }
    bool GetInfo() const { return FMainModule.GetInfo(); }
    bool GoToBootloader() const { return FMainModule.GoToBootloader(); }

    static std::string GetProductFamilyString(int prodFamily) { return tesk::GetProductFamilyString(prodFamily); }
    // Value-to-text handlers of the identity variables.
    static void FormatProductFamilyAsString(TVariable& sender, std::string& formatted);
    static void FormatAppDateCompilationAsString(TVariable& sender, std::string& formatted);
    static void FormatMainVersionAsString(TVariable& sender, std::string& formatted);
    static void FormatReleaseVersionAsString(TVariable& sender, std::string& formatted);
    // The first of the versions (empty when none is given).
    static std::string SelectMinimumVersion(std::initializer_list<std::string> versions);

private:
    IDeviceMainModule& FMainModule;
    mutable std::mutex FExtensionLock;
    std::string FUpgraderFileExtension; // guarded by FExtensionLock
    TByteVariable* FAppProductFamilyName;
    TByteVariable* FAppCompatBootVersion;
    TByteVariable* FAppMainVersion;
    TByteVariable* FAppReleaseVersion;
    TByteVariable* FAppRevisionVersion;
    TStringVariable* FAppTimeCompilation;
    TStringVariable* FAppDateCompilation;
    TByteVariable* FBootProductFamilyName;
    TByteVariable* FBootCompatAppFamily;
    TByteVariable* FBootMainVersion;
    TByteVariable* FBootReleaseVersion;
    TByteVariable* FBootRevisionVersion;
    TStringVariable* FBootTimeCompilation;
    TStringVariable* FBootDateCompilation;
    TByteVariable* FTesterProductName;
    TByteVariable* FTesterKitType;
    TByteVariable* FTesterApplicationType;
    TByteVariable* FTesterHardwareCylinders;
    TByteVariable* FTesterEmulatorType;
    TByteVariable* FTesterServiceMode;
    TByteVariable* FTesterNoPetrolAdd;
    TIntVariable* FTesterSerialNumber;
    TByteVariable* FTesterProductionYear;
    TByteVariable* FTesterProductionMonth;
    TByteVariable* FTesterProductionDay;
    TByteVariable* FHardwareType;
    TByteVariable* FMinSoftVer_Major;
    TByteVariable* FMinSoftVer_Minor;
    TByteVariable* FMinSoftVer_Release;
    TByteVariable* FMinSoftVer_Build;
};

// Every identity of the program, in creation order (not owned).
class TSupportedDevices {
public:
    void Add(TDeviceInfo* device);
    // An identity being destroyed leaves the list, so that it never holds a dangling entry.
    void Remove(TDeviceInfo* device);
    std::vector<TDeviceInfo*> DevicesList() const;

private:
    mutable std::mutex FLock;
    std::vector<TDeviceInfo*> FDevicesList;
};

// The one table of the program.
TSupportedDevices& SupportedDevices();

} // namespace tesk
