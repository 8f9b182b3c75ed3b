#pragma once
// The program's own settings: the port last used, off-line mode, language, automatic writing,
// window placement and a few preferences, kept in the INI file's section "Settings", and the
// folders where the program keeps that file, the user's data and its own resources.
//
// Folders on Linux: the INI file is <config home>/<product>/<program file name>.ini (config home
// is $XDG_CONFIG_HOME or ~/.config), beside the port table's store; the user's data folder is
// <data home>/<product>/ ($XDG_DATA_HOME or ~/.local/share).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tesk {

class TCommon;

enum TAppHintsStyle { APP_HINTS_DISABLED, APP_HINTS_SHORT, APP_HINTS_EXTENDED };

// Called before a hint shows; may change its text (the extended hints render it as rich text).
using THintShowHandler = std::function<void(std::string& hint)>;

// The application's hint switches; the user interface implements them.
class IApplicationHints {
public:
    virtual ~IApplicationHints() = default;
    virtual void SetShowHint(bool show) = 0;
    virtual THintShowHandler HintShowHandler() const = 0;
    virtual void SetHintShowHandler(THintShowHandler handler) = 0;
};

class TConfig {
public:
    // Starts translation in the domain "Teskapp" with the default language "en".
    explicit TConfig(TCommon& common);
    TConfig(const TConfig&) = delete;
    TConfig& operator=(const TConfig&) = delete;

    // Computes the folders and creates the missing ones. A folder that cannot be created is
    // reported as an error message (also logged); the result tells whether all exist.
    bool Init(const std::string& productName);
    // Reads section "Settings"; a missing or unreadable file gives every key its default, and an
    // unreadable one is reported once, with its reason.
    void LoadIniFile();
    // Writes every key of section "Settings" in order, keeping the rest of the file. A file that
    // cannot be created or written, or a read-only one, is reported and left as it was.
    bool SaveIniFile();

    // The port number from the file: within the port table's numbers (below 1 gives 1).
    static uint32_t IntToPort(int32_t num);
    // DefaultResourceDir + "_" + fileName.
    std::string AppRelativeBaseFileName(const std::string& fileName) const;

    // Disabled: hints off. Short: hints on without the application's hint-show handler (kept
    // aside). Extended: hints on with the kept handler given back. Throws std::logic_error for
    // any other value.
    void ChangeHintStyle(TAppHintsStyle style);
    // The application's hint-show handler made after a style was chosen: under short hints it is
    // kept aside for extended hints to give back, otherwise it is installed.
    void InstallHintShowHandler(THintShowHandler handler);
    // Not owned; nullptr while there is no user interface.
    void SetApplicationHints(IApplicationHints* hints) { FHints = hints; }

    const std::string& ProductName() const { return FProductName; }
    // Folders end with "/".
    const std::string& DefaultIniPath() const { return FDefaultIniPath; }
    const std::string& IniFilePath() const { return FIniFilePath; }
    const std::string& ProgramDataDir() const { return FProgramDataDir; }
    void SetProgramDataDir(const std::string& dir) { FProgramDataDir = dir; }
    const std::string& DatabaseDir() const { return FDatabaseDir; }
    const std::string& DefaultCarIconsPath() const { return FDefaultCarIconsPath; }
    const std::string& LocalCarIconsPath() const { return FLocalCarIconsPath; }
    const std::string& DefaultDataDir() const { return FDefaultDataDir; }
    const std::string& DefaultResourceDir() const { return FDefaultResourceDir; }

    // The settings; the INI keys are listed in Config.cpp.
    uint32_t ComPortNumber = 1;
    bool OfflineMode = false;
    std::string Language;
    bool AutoSave = true;
    bool AutoSaveOverride = false;
    bool CheckVersionUpdate = true;
    bool MultiplierOnModel = true;
    bool ModelOnMultMap = false;
    bool PosCenter = true;
    int32_t PosTop = 0;
    int32_t PosLeft = 0;
    bool Maximized = false;
    // The window's size (not maximised) when it was last closed; 0 until it has been.
    int32_t WindowWidth = 0;
    int32_t WindowHeight = 0;
    bool ShowExtraHints = true;
    bool SelectAllLevelLeds = false;
    bool SwitchToDiagnosticCodesAfterConnect = true;
    // Lives for the run only: never in the INI file.
    int32_t WindowView = 0;

private:
    bool CreateFolder(const std::string& dir);

    TCommon& FCommon;
    IApplicationHints* FHints = nullptr;
    THintShowHandler FKeptHintShowHandler;
    TAppHintsStyle FHintStyle = APP_HINTS_EXTENDED;
    std::string FProductName;
    std::string FDefaultIniPath;
    std::string FIniFilePath;
    std::string FProgramDataDir;
    std::string FDatabaseDir;
    std::string FDefaultCarIconsPath;
    std::string FLocalCarIconsPath;
    std::string FDefaultDataDir;
    std::string FDefaultResourceDir;
};

} // namespace tesk
