#pragma once
// Settings files (".ddf"): the persistable device settings of the UI state in an INI file, one
// section per variable section after the "Info" header. Written as UTF-8 through a temporary file
// and a rename, so a failed save leaves the old file whole; a file that is not valid UTF-8 (written
// on another system) is read as Windows-1252.
//
// The application logic plugs its header, checks and device write in through ISettingsFileLogic;
// the defaults there are the base behaviour. Both operations run on the UI thread, with the UI
// timer and the polling thread stopped by the caller.
#include "Device/BaseModule.h"
#include "Model/DevState.h"
#include "Model/SectionNames.h"
#include "Services/IniFile.h"

#include <array>
#include <chrono>
#include <functional>
#include <locale>
#include <string>
#include <string_view>
#include <vector>

namespace tesk {

class TCommon;

// The connected controller's and adapter's application releases, upper-cased.
using TConfigVersions = std::array<std::string, 2>;
using TStringList = std::vector<std::string>;

// The words that the "Info" checks compare; the checks fill them.
struct TConfigInfoWords {
    TStringList Device;    // this program's "Device" text: its description and the controller's firmware
    TStringList File;      // the file's "Device" value, at least three entries
    TStringList Supported; // the description, this program's major.minor version with "K", and "r*"
};

class ISettingsFileLogic {
public:
    virtual ~ISettingsFileLogic() = default;

    virtual TGlobalUIState& SettingsUIState() = 0;
    virtual bool OffLineMode() const = 0;
    // A device is connected and compatible.
    virtual bool DeviceCompatible() const = 0;
    // Resets the UI-side variables of the sections to their defaults (all for an empty set).
    virtual void SetStandardSettings(const TSectionNames& sections) = 0;
    // Brings the UI state back to the device state and refreshes every binding.
    virtual void ForceRefreshUI() = 0;
    virtual void SetSendUIStateChange(bool value) = 0;

    virtual void BeforeSaveConfig() {}
    virtual void WriteConfigInfo(TIniFile& /*ini*/) {}
    virtual bool SkipVariableWhileSaving(const TConfigVersions& /*versions*/, const TVariable& /*variable*/) {
        return false;
    }
    virtual bool CheckConfigInfo(const TIniFile& /*ini*/, TConfigInfoWords& /*words*/) { return true; }
    virtual bool SkipVariableWhileLoading(const TConfigVersions& /*versions*/, const TVariable& /*variable*/) {
        return false;
    }
    virtual void CheckLoadedConfig() {}
    virtual void AfterLoadConfig() {}
    // False when the device did not take the settings.
    virtual bool WriteAllSettingsToDevice(TDataTransferOptions /*options*/) { return true; }
};

struct TLoadConfigRequest {
    TSectionNames Sections;
    TDataTransferOptions Options{dtoAllOptions};
    TConfigVersions Versions{};
    // Asked before the device write; "Load configuration into device?" when empty.
    std::string Question{};
    // Either writes a successful load into a connected device without asking.
    bool WriteWithoutQuestion = false;
    bool WriteWithoutQuestion2 = false;
};

// Writes the sections of the UI state (and the header) into fileName. False, with the reason in
// error, when the file could not be written: the old file is then as it was. A variable of an
// empty or unknown section, or of a class the format does not cover, throws std::logic_error
// (a programming error) and also leaves the old file.
bool SaveConfig(ISettingsFileLogic& logic, TCommon& common, const std::string& fileName, const TSectionNames& sections,
                const TConfigVersions& versions, std::string* error = nullptr);

// Reads the file into the UI state and, when a device is connected and the user agrees, writes it
// into the device. True when the file was taken over (and, connected, written). A file that
// exists and cannot be read is reported with its reason; a missing one reads as empty, which the
// header's checks refuse. Keys and sections the file lacks keep their standard values.
bool LoadConfig(ISettingsFileLogic& logic, TCommon& common, const std::string& fileName,
                const TLoadConfigRequest& request);

// Any settings file the program writes stays far below this; a larger one is refused unread.
inline constexpr size_t kMaxSettingsFileBytes = size_t{4} << 20;

// The settings file as text: UTF-8 as it is, anything else read as Windows-1252. False, with the
// reason, when an existing file cannot be read, is larger than kMaxSettingsFileBytes or is no text
// (UTF-16, binary); a missing file reads as empty.
bool ReadSettingsFile(const std::string& fileName, TIniFile& ini, std::string* error = nullptr);

// ---- The "Info" header the application logic writes and checks.

// The local date and time in the default date and time forms of the user's locale (the
// environment's) where they are UTF-8 text, else in the C library's forms. Nothing reads it back
// but its presence: the form may differ between files.
std::string FormatSaveDate(std::chrono::system_clock::time_point time);
// The same in the forms of a given locale whose date and time texts are in codeset.
std::string FormatSaveDate(std::chrono::system_clock::time_point time, const std::locale& forms,
                           std::string_view codeset);

// The eleven values after "SaveDate", as the application logic prepares them.
struct TConfigInfo {
    std::string Device, Version, CompileDate, CompileTime, Product, SoftVersion, VersionSoftware, VersionFirmware,
        FirmwareInfo, VersionAdapter, AdapterInfo;
};
// The twelve "Info" keys, in their order.
extern const std::array<const char*, 12> ConfigInfoKeys;
void WriteConfigInfoSection(TIniFile& ini, const TConfigInfo& info, std::chrono::system_clock::time_point saved);

// What the checks of the "Info" section compare the file with.
struct TConfigInfoCheckContext {
    std::string ProgramFileDescription;
    std::string ProgramFileVersion;
    std::string ProgramProductVersion;
    std::string ProgramInternalName;
    bool OffLine = false;
    bool DeviceConnected = false;
    // This program's "Device" text (file description and the controller's firmware version).
    std::string ConnectedDevice;
    // Off-line: restores the device identity from the "Info" values.
    std::function<void(const TIniFile&)> RestoreIdentity;
};
// The checks in their order, with their questions and warnings; false when one refuses the file.
bool CheckConfigInfoSection(const TIniFile& ini, TConfigInfoWords& words, const TConfigInfoCheckContext& context,
                            TCommon& common);

// The "Info" section as name=value lines (the header resolver's input).
TStringList ConfigInfoLines(const TIniFile& ini);

} // namespace tesk
