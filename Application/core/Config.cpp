/*
 * Holds the program settings kept in the INI file's Settings section, works out the program's
 * folders, and switches the hint style. Init must run before LoadIniFile and SaveIniFile, since it
 * sets the INI path; it also creates the config, data, database and local icons folders. Saving
 * reloads the file first, so other sections survive. InstallHintShowHandler and ChangeHintStyle
 * share the kept handler, which the short style parks and the extended style reapplies.
 */
#include "Application/core/Config.h"

#include "Services/Common.h"
#include "Services/Format.h"
#include "Services/History.h"
#include "Services/IniFile.h"
#include "Link/PortTable.h"
#include "Services/Resources.h"
#include "Services/Translation.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>

namespace tesk {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSection = "Settings";

bool FileExists(const std::string& file) {
    std::error_code ec;
    return fs::exists(file, ec);
}

bool ReadOnly(const std::string& file) {
    struct stat st {};
    // Read-only only when stat succeeds and no write bit is set for user, group or other. For
    // example, mode 0444 counts as read-only and 0644 does not; a file that cannot be stat'ed
    // counts as writable.
    return ::stat(file.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

TConfig::TConfig(TCommon& common) : FCommon(common) {
    FCommon.InitGnuGetText(kTextDomainProgram, "en");
}

bool TConfig::CreateFolder(const std::string& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    // An existing folder succeeds too. A path that exists as a file fails the is_directory check
    // and is logged as "not a folder".
    if (!ec && fs::is_directory(dir, ec)) return true;
    LogHistoryFrom("Config", Format("Cannot create folder %s: %s", {dir, ec ? ec.message() : "not a folder"}));
    FCommon.ErrorMessage(Format(_("Cannot create folder %s"), {dir}), _("Error!"));
    return false;
}

bool TConfig::Init(const std::string& productName) {
    FProductName = productName;
    const std::string exeDir = ExecutableDir();
    // The executable folder is joined directly with "Data/", so it must end with a separator.
    FDefaultDataDir = exeDir + "Data/";
    FDefaultCarIconsPath = exeDir + "Icons/";
    FDefaultResourceDir = exeDir + "Resource/";
    // Named after the program file, as on every platform; Linux program files carry no
    // extension to replace.
    FDefaultIniPath = ProgramConfigDir(productName);
    FIniFilePath = FDefaultIniPath + ExecutableName() + ".ini";
    // The program data folder is the user data home plus the product name, for example
    // "<home>/<product>/", with the database and local icons folders inside it.
    FProgramDataDir = UserDataHome() + "/" + productName + "/";
    FDatabaseDir = FProgramDataDir + "Database/";
    FLocalCarIconsPath = FProgramDataDir + "Icons/";
    bool ok = true;
    for (const std::string* dir : {&FDefaultIniPath, &FProgramDataDir, &FDatabaseDir, &FLocalCarIconsPath})
        ok = CreateFolder(*dir) && ok;
    return ok;
}

void TConfig::LoadIniFile() {
    TIniFile ini;
    std::string error;
    // A failed load warns and carries on. The reads below then fall back to the defaults given
    // with each key.
    if (!ini.LoadFromFile(FIniFilePath, &error)) {
        LogHistoryFrom("Config", error);
        FCommon.WarningMessage(_("The INI file could not be read: the program starts with its default settings.") +
                               "\r\n\r\n" + error);
    }
    // The stored port is clamped: 0 becomes 1, and anything above kHighestPortNumber becomes that
    // number.
    ComPortNumber = IntToPort(ini.ReadInteger(kSection, "ComMultiPort", 1));
    OfflineMode = ini.ReadBool(kSection, "OfflineMode", false);
    Language = ini.ReadString(kSection, "Language", FCommon.InitialLanguage());
    AutoSave = ini.ReadBool(kSection, "AutoSave", true);
    AutoSaveOverride = ini.ReadBool(kSection, "AutoSaveOverride", false);
    CheckVersionUpdate = ini.ReadBool(kSection, "CheckVersionUpdate", true);
    MultiplierOnModel = ini.ReadBool(kSection, "MultiplierOnModel", true);
    ModelOnMultMap = ini.ReadBool(kSection, "ModelOnMultMap", false);
    PosCenter = ini.ReadBool(kSection, "PosCenter", true);
    PosTop = ini.ReadInteger(kSection, "PosTop", 0);
    PosLeft = ini.ReadInteger(kSection, "PosLeft", 0);
    Maximized = ini.ReadBool(kSection, "Maximized", false);
    WindowWidth = ini.ReadInteger(kSection, "Width", 0);
    WindowHeight = ini.ReadInteger(kSection, "Height", 0);
    ShowExtraHints = ini.ReadBool(kSection, "ShowExtraHints", true);
    SelectAllLevelLeds = ini.ReadBool(kSection, "SelectAllLevelLeds", false);
    SwitchToDiagnosticCodesAfterConnect = ini.ReadBool(kSection, "DCodesAfterConnect", true);
}

bool TConfig::SaveIniFile() {
    const bool existed = FileExists(FIniFilePath);
    // An existing read-only file is refused before any loading or writing.
    if (existed && ReadOnly(FIniFilePath)) {
        LogHistoryFrom("Config", Format("%s is read-only", {FIniFilePath}));
        FCommon.ErrorMessage(_("INI file is read only"), _("Error!"));
        return false;
    }
    // Logs the reason. The message depends on whether the file existed before the save.
    auto failed = [&](const std::string& reason) {
        LogHistoryFrom("Config", reason);
        FCommon.ErrorMessage(existed ? _("Cannot write INI file") : _("Cannot create INI file"), _("Error!"));
        return false;
    };
    // Other sections of the file are kept; a file that cannot be read is not overwritten blind.
    TIniFile ini;
    std::string error;
    if (!ini.LoadFromFile(FIniFilePath, &error)) return failed(error);
    ini.WriteInteger(kSection, "ComMultiPort", static_cast<int32_t>(ComPortNumber));
    ini.WriteBool(kSection, "OfflineMode", OfflineMode);
    ini.WriteString(kSection, "Language", Language);
    ini.WriteBool(kSection, "AutoSave", AutoSave);
    ini.WriteBool(kSection, "AutoSaveOverride", AutoSaveOverride);
    ini.WriteBool(kSection, "CheckVersionUpdate", CheckVersionUpdate);
    ini.WriteBool(kSection, "MultiplierOnModel", MultiplierOnModel);
    ini.WriteBool(kSection, "ModelOnMultMap", ModelOnMultMap);
    ini.WriteBool(kSection, "PosCenter", PosCenter);
    ini.WriteInteger(kSection, "PosTop", PosTop);
    ini.WriteInteger(kSection, "PosLeft", PosLeft);
    ini.WriteBool(kSection, "Maximized", Maximized);
    ini.WriteInteger(kSection, "Width", WindowWidth);
    ini.WriteInteger(kSection, "Height", WindowHeight);
    ini.WriteBool(kSection, "ShowExtraHints", ShowExtraHints);
    ini.WriteBool(kSection, "SelectAllLevelLeds", SelectAllLevelLeds);
    ini.WriteBool(kSection, "DCodesAfterConnect", SwitchToDiagnosticCodesAfterConnect);
    if (!ini.SaveToFile(FIniFilePath, &error)) return failed(error);
    return true;
}

uint32_t TConfig::IntToPort(int32_t num) {
    // For example, -5 gives 1 and 7 gives 7, assuming kHighestPortNumber is at least 7.
    return static_cast<uint32_t>(std::clamp(num, 1, kHighestPortNumber));
}

std::string TConfig::AppRelativeBaseFileName(const std::string& fileName) const {
    // For example, "help.txt" becomes the resource folder followed by "_help.txt".
    return FDefaultResourceDir + "_" + fileName;
}

void TConfig::InstallHintShowHandler(THintShowHandler handler) {
    // The handler is always kept; it reaches the hints only when the style is not short and hints
    // exist.
    FKeptHintShowHandler = handler;
    if (FHintStyle != APP_HINTS_SHORT && FHints) FHints->SetHintShowHandler(std::move(handler));
}

void TConfig::ChangeHintStyle(TAppHintsStyle style) {
    switch (style) {
    case APP_HINTS_DISABLED:
        // Disabling turns hints off and leaves both the kept and the installed handler as they
        // are.
        FHintStyle = style;
        if (FHints) FHints->SetShowHint(false);
        return;
    case APP_HINTS_SHORT:
        FHintStyle = style;
        if (FHints) {
            FHints->SetShowHint(true);
            // The short style moves any installed handler into the kept slot and clears it, so
            // short hints show without it.
            if (THintShowHandler handler = FHints->HintShowHandler()) {
                FKeptHintShowHandler = std::move(handler);
                FHints->SetHintShowHandler(nullptr);
            }
        }
        return;
    case APP_HINTS_EXTENDED:
        FHintStyle = style;
        if (FHints) {
            FHints->SetShowHint(true);
            // The extended style reinstalls the kept handler, if any.
            if (FKeptHintShowHandler) FHints->SetHintShowHandler(FKeptHintShowHandler);
        }
        return;
    }
    // Reached only for a value outside the three handled styles.
    throw std::logic_error("Unhandled case in ChangeHintStyle");
}

} // namespace tesk
