/*
 * Builds the DevInfo variables of one device identity, fills them from an information answer, and
 * keeps the program-wide list of identities. The constructor creates every variable in the owner
 * list under the module-name prefix, attaches the text handlers, and registers last.
 * ReadIdentityRecord parses the answer with the free function of the same name and only then
 * writes the fields one by one through SetRawData. HasInfoData reads two of those bytes under the
 * variables' lock. TSupportedDevices guards its pointer list with a mutex and hands out copies.
 */
#include "Device/DeviceInfo.h"

#include <algorithm>
#include <cctype>

#include "Model/SectionNames.h"
#include "Model/UserWrite.h"

namespace tesk {

namespace {

// Extra arguments go to the variable's constructor; the string fields pass an initial text and a
// fixed data length (8 or 11).
template <class T, class... Args>
T* Create(TVariableList& owner, const std::string& prefix, const char* field, Args&&... args)
{
    return owner.NewVariable<T>(MakeVariableName(snDevInfo, prefix + field), std::forward<Args>(args)...);
}

// The factory-data fields: parameters (the bootloader can write them back) kept out of
// settings files.
TByteVariable* CreateTester(TVariableList& owner, const std::string& prefix, const char* field)
{
    auto* v = owner.NewVariable<TByteVariable>(kParam, MakeVariableName(snDevInfo, prefix + field), 0);
    v->SetPersistable(false);
    return v;
}

void SetByte(TByteVariable& variable, uint8_t value)
{
    variable.SetRawData(std::span<const uint8_t>(&value, 1), true);
}

void SetText(TStringVariable& variable, const std::string& text)
{
    // The buffer always has the variable's full length: longer text is cut, and shorter text is
    // padded with zeros. For example, a 5-character text in an 11-byte date leaves 6 zero bytes,
    // and the date handler stops at the first of them.
    TBytes raw(variable.DataLength(), 0);
    std::copy_n(text.begin(), std::min(text.size(), raw.size()), raw.begin());
    variable.SetRawData(raw, true);
}

} // namespace

TDeviceInfo::TDeviceInfo(IDeviceMainModule& mainModule, TVariableList& owner) : FMainModule(mainModule)
{
    const std::string p = mainModule.GetModuleName();
    FAppProductFamilyName = Create<TByteVariable>(owner, p, "AppProductFamilyName");
    FAppCompatBootVersion = Create<TByteVariable>(owner, p, "AppCompatBootVersion");
    FAppMainVersion = Create<TByteVariable>(owner, p, "AppMainVersion");
    FAppReleaseVersion = Create<TByteVariable>(owner, p, "AppReleaseVersion");
    FAppRevisionVersion = Create<TByteVariable>(owner, p, "AppRevisionVersion");
    FAppTimeCompilation = Create<TStringVariable>(owner, p, "AppTimeCompilation", "", 8);
    FAppDateCompilation = Create<TStringVariable>(owner, p, "AppDateCompilation", "", 11);
    FBootProductFamilyName = Create<TByteVariable>(owner, p, "BootProductFamilyName");
    FBootCompatAppFamily = Create<TByteVariable>(owner, p, "BootCompatAppFamily");
    FBootMainVersion = Create<TByteVariable>(owner, p, "BootMainVersion");
    FBootReleaseVersion = Create<TByteVariable>(owner, p, "BootReleaseVersion");
    FBootRevisionVersion = Create<TByteVariable>(owner, p, "BootRevisionVersion");
    FBootTimeCompilation = Create<TStringVariable>(owner, p, "BootTimeCompilation", "", 8);
    FBootDateCompilation = Create<TStringVariable>(owner, p, "BootDateCompilation", "", 11);
    FTesterProductName = CreateTester(owner, p, "TesterProductName");
    FTesterKitType = CreateTester(owner, p, "TesterKitType");
    FTesterApplicationType = CreateTester(owner, p, "TesterApplicationType");
    FTesterHardwareCylinders = CreateTester(owner, p, "TesterHardwareCylinders");
    FTesterEmulatorType = CreateTester(owner, p, "TesterEmulatorType");
    FTesterServiceMode = CreateTester(owner, p, "TesterServiceMode");
    FTesterNoPetrolAdd = CreateTester(owner, p, "TesterNoPetrolAdd");
    // The serial number is an int variable rather than a byte one. "%.5d" shows at least five
    // digits, so 42 is shown as "00042".
    FTesterSerialNumber = owner.NewVariable<TIntVariable>(kParam, MakeVariableName(snDevInfo, p + "TesterSerialNumber"), 0);
    FTesterSerialNumber->SetPersistable(false);
    FTesterSerialNumber->SetDisplayFormat("%.5d");
    FTesterProductionYear = CreateTester(owner, p, "TesterProductionYear");
    FTesterProductionMonth = CreateTester(owner, p, "TesterProductionMonth");
    FTesterProductionDay = CreateTester(owner, p, "TesterProductionDay");
    // These fields, and TesterServiceMode and TesterNoPetrolAdd, are not in TIdentityRecord, so
    // AssignIdentityRecord never writes them.
    FHardwareType = Create<TByteVariable>(owner, p, "HardwareType");
    FMinSoftVer_Major = Create<TByteVariable>(owner, p, "MinSoftVer_Major");
    FMinSoftVer_Minor = Create<TByteVariable>(owner, p, "MinSoftVer_Minor");
    FMinSoftVer_Release = Create<TByteVariable>(owner, p, "MinSoftVer_Release");
    FMinSoftVer_Build = Create<TByteVariable>(owner, p, "MinSoftVer_Build");

    // The three family-code bytes are shown as names, for example 99 as "Tesk". Both compilation
    // dates share one date handler.
    for (TVariable* v : {static_cast<TVariable*>(FAppProductFamilyName), static_cast<TVariable*>(FBootProductFamilyName),
                         static_cast<TVariable*>(FBootCompatAppFamily)})
        v->SetOnValueToString(MakeHandler<&TDeviceInfo::FormatProductFamilyAsString>());
    FAppDateCompilation->SetOnValueToString(MakeHandler<&TDeviceInfo::FormatAppDateCompilationAsString>());
    FBootDateCompilation->SetOnValueToString(MakeHandler<&TDeviceInfo::FormatAppDateCompilationAsString>());

    // Registration comes after every variable exists.
    SupportedDevices().Add(this);
}

TDeviceInfo::~TDeviceInfo() { SupportedDevices().Remove(this); }

// The identity lives on the UI side and the polling thread writes it on every connect: both
// bytes are read in one hold of the variables' lock.
bool TDeviceInfo::HasInfoData() const
{
    const auto [main, releaseByte] =
        UserRead([this] { return std::pair{FAppMainVersion->ByteValue(), FAppReleaseVersion->ByteValue()}; });
    // A main version of 0 counts as no identity read.
    if (main == 0)
        return false;
    // The letter is upper-cased before the comparison, so 'b' counts like 'B'. Release byte 0
    // formats as "0", which sorts below "A" and gives false.
    std::string release = FormatReleaseVersion(releaseByte);
    std::transform(release.begin(), release.end(), release.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return release >= "A";
}

bool TDeviceInfo::ReadIdentityRecord(std::span<const uint8_t> answer)
{
    // The call is qualified because this member has the same name as the free parser.
    const auto record = tesk::ReadIdentityRecord(answer);
    if (!record)
        return false;
    // The record is parsed in full before any variable changes, so a short answer leaves the old
    // identity in place.
    AssignIdentityRecord(*record);
    return true;
}

void TDeviceInfo::AssignIdentityRecord(const TIdentityRecord& r)
{
    SetByte(*FAppProductFamilyName, r.AppProductFamilyName);
    SetByte(*FAppCompatBootVersion, r.AppCompatBootVersion);
    SetByte(*FAppMainVersion, r.AppMainVersion);
    SetByte(*FAppReleaseVersion, r.AppReleaseVersion);
    SetByte(*FAppRevisionVersion, r.AppRevisionVersion);
    SetText(*FAppTimeCompilation, r.AppTimeCompilation);
    SetText(*FAppDateCompilation, r.AppDateCompilation);
    SetByte(*FBootProductFamilyName, r.BootProductFamilyName);
    SetByte(*FBootCompatAppFamily, r.BootCompatAppFamily);
    SetByte(*FBootMainVersion, r.BootMainVersion);
    SetByte(*FBootReleaseVersion, r.BootReleaseVersion);
    SetByte(*FBootRevisionVersion, r.BootRevisionVersion);
    SetText(*FBootTimeCompilation, r.BootTimeCompilation);
    SetText(*FBootDateCompilation, r.BootDateCompilation);
    SetByte(*FTesterProductName, r.TesterProductName);
    SetByte(*FTesterKitType, r.TesterKitType);
    SetByte(*FTesterApplicationType, r.TesterApplicationType);
    SetByte(*FTesterHardwareCylinders, r.TesterHardwareCylinders);
    SetByte(*FTesterEmulatorType, r.TesterEmulatorType);
    // The serial is split most significant byte first; for example, 0x00012345 becomes 00 01 23 45
    // as the raw data of the int variable.
    const uint8_t serial[4] = {static_cast<uint8_t>(r.TesterSerialNumber >> 24),
                               static_cast<uint8_t>(r.TesterSerialNumber >> 16),
                               static_cast<uint8_t>(r.TesterSerialNumber >> 8),
                               static_cast<uint8_t>(r.TesterSerialNumber)};
    FTesterSerialNumber->SetRawData(serial, true);
    SetByte(*FTesterProductionYear, r.TesterProductionYear);
    SetByte(*FTesterProductionMonth, r.TesterProductionMonth);
    SetByte(*FTesterProductionDay, r.TesterProductionDay);
}

std::string TDeviceInfo::GetAppFirmwareVersion(TVersionAppFormatOption option) const
{
    return FMainModule.GetAppFirmwareVersion(option);
}

std::string TDeviceInfo::GetBootFirmwareVersion(TVersionBootFormatOption option) const
{
    return FMainModule.GetBootFirmwareVersion(option);
}

void TDeviceInfo::FormatProductFamilyAsString(TVariable& sender, std::string& formatted)
{
    // Codes without a name are shown as "[code]", for example "[7]".
    formatted = tesk::GetProductFamilyString(sender.IntValue());
}

void TDeviceInfo::FormatAppDateCompilationAsString(TVariable& sender, std::string& formatted)
{
    // The stored text ends at the first zero byte; the zero padding is not part of the date.
    const TBytes& raw = sender.RawData();
    // Example: the raw bytes "Oct 26 2020" followed by padding are shown as "2020-10-26".
    formatted = FormatCompilationDate(std::string(raw.begin(), std::find(raw.begin(), raw.end(), uint8_t{0})));
}

void TDeviceInfo::FormatMainVersionAsString(TVariable& sender, std::string& formatted)
{
    // The value is cut to a byte; 0x21 is shown as "2.1".
    formatted = FormatMainVersion(static_cast<uint8_t>(sender.IntValue()));
}

void TDeviceInfo::FormatReleaseVersionAsString(TVariable& sender, std::string& formatted)
{
    formatted = FormatReleaseVersion(static_cast<uint8_t>(sender.IntValue()));
}

std::string TDeviceInfo::SelectMinimumVersion(std::initializer_list<std::string> versions)
{
    // It returns the first entry as given and makes no comparison, so the order of the arguments
    // alone decides the result.
    return versions.size() == 0 ? std::string() : *versions.begin();
}

void TSupportedDevices::Add(TDeviceInfo* device)
{
    std::lock_guard lock(FLock);
    // Add does not check for duplicates. A pointer added twice appears twice, and std::erase in
    // Remove drops every copy.
    FDevicesList.push_back(device);
}

void TSupportedDevices::Remove(TDeviceInfo* device)
{
    std::lock_guard lock(FLock);
    std::erase(FDevicesList, device);
}

std::vector<TDeviceInfo*> TSupportedDevices::DevicesList() const
{
    std::lock_guard lock(FLock);
    // A copy is returned, so callers can go through the list without holding FLock.
    return FDevicesList;
}

TSupportedDevices& SupportedDevices()
{
    // A function-local static is built on the first call, and C++ makes that first initialisation
    // thread-safe.
    static TSupportedDevices devices;
    return devices;
}

} // namespace tesk
