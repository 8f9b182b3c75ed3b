// The controller's settings-file commands (save, load, the standard file, factory settings and
// the reload plan around a firmware update), the recorder commands, the language change and the
// exit command.
#include "Application/core/Controller.h"

#include "Adapter/AdapterState.h"
#include "Adapter/ModuleAdapter.h"
#include "Application/core/AccessoryHosts.h"
#include "Application/core/BaseLogic.h"
#include "Application/core/Config.h"
#include "Application/core/ControllerScopes.h"
#include "Application/core/Custom.h"
#include "Application/core/ModuleSetup.h"
#include "Bootloader/ModuleBootloader.h"
#include "Device/Manager.h"
#include "Recorder/DataRecorder.h"
#include "Services/Common.h"
#include "Services/Translation.h"
#include "Services/TranslationMark.h"
#include "Tesk/TeskCommands.h"
#include "Tesk/TeskModule.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>

namespace tesk {

namespace {

// Returns everything up to and including the last '/', so "data/cars/a.ddf" gives "data/cars/". A
// path with no '/' gives an empty string. Only '/' counts as a separator here, not '\'.
std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Returns what follows the last '/', so "data/cars/a.ddf" gives "a.ddf". A path with no '/' is
// returned whole.
std::string BareNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Upper(std::string s) {
    // The cast to unsigned char keeps std::toupper defined for bytes above 127, which would be
    // negative as plain char.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Lowers a flag when it goes, also when the guarded work throws.
struct FlagScope {
    // The referenced bool must outlive the scope, because the destructor writes to it.
    bool& flag;
    explicit FlagScope(bool& f) : flag(f) { flag = true; }
    ~FlagScope() { flag = false; }
};

// Used whole only when FileLoadConfig loads for a device that is not compatible. It is then joined
// with the OBD and in/out sections, so every known section is offered to the loader.
const TSectionNames kControllerFileSections{
    snAppBasic,           snAppStrategies,      snAppPanel,           snAppNozzle,         snAppBank,
    snAppConfExtd,        snAppCalibrModel,     snAppCalibrMap,       snAppCalibrCorrsMap, snAppModel,
    snAppMapPetrol,       snAppMapGas,          snAppCorrPsys,        snAppCorrTgas,       snAppCorrTred,
    snAppCorrRpm,         snAppCorrPcol,        snAppMapCorrsRanges,  snAppMapCorrsValuesB1,
    snAppMapCorrsValuesB2, snAppDiagnInjsTest,  snAppErrors,          snAppMapPetrol2000,  snAppMapPetrol3000,
    snAppMapPetrol4000,   snAppMapPetrol5000,   snAppMapPetrol6000,   snAppMapGas2000,     snAppMapGas3000,
    snAppMapGas4000,      snAppMapGas5000,      snAppMapGas6000,      snAppAdaptCorrsB1,   snAppOBDAdaptTableB1,
    snAppOBDAdaptTableB2};
// Removed from a save by CheckFileSections when the OBD tab is not active.
const TSectionNames kOBDFileSections{snOBDSettings};
// Removed from a save by CheckFileSections when the in/out tab is not active.
const TSectionNames kAIOFileSections{snAIOSettings, snAIOLam1Emulation, snAIOLam2Emulation, snAIOLam1EmuRect,
                                     snAIOLam2EmuRect};

// The language commands with the short codes they switch to.
constexpr std::pair<const char*, const char*> kLanguageCodes[] = {
    {"ActLanguageEnglish", "en"},   {"ActLanguagePolish", "pl"},    {"ActLanguageUkrainian", "ua"},
    {"ActLanguageGerman", "de"},    {"ActLanguageRussian", "ru"},   {"ActLanguageLithuanian", "lt"},
    {"ActLanguageItalian", "it"},   {"ActLanguageCzech", "cz"},     {"ActLanguageGreek", "gr"},
    {"ActLanguageHungarian", "hu"}, {"ActLanguageSpanish", "es"},   {"ActLanguageThai", "th"},
    {"ActLanguageBulgarian", "bg"}, {"ActLanguageFrench", "fr"},    {"ActLanguageRomanian", "ro"},
    {"ActLanguageTurkish", "tr"},
};

// A linear search over kLanguageCodes. An unknown code gives nullptr, and ActLanguageSelectExecute
// then falls back to the select button's own image.
const char* LanguageActionOf(const std::string& code) {
    for (const auto& [action, c] : kLanguageCodes)
        if (code == c) return action;
    return nullptr;
}

} // namespace

bool IControllerLogic::LoadSettingsFile(TCommon& common, const std::string& fileName,
                                        const TLoadConfigRequest& request) {
    // Forwards to LoadConfig on the base logic. Success and failure are whatever LoadConfig
    // returns.
    return LoadConfig(Base(), common, fileName, request);
}

bool IControllerLogic::SaveSettingsFile(TCommon& common, const std::string& fileName, const TSectionNames& sections,
                                        const TConfigVersions& versions, std::string* error) {
    // Forwards to SaveConfig on the base logic. When error is non-null, SaveConfig may write a
    // reason into it.
    return SaveConfig(Base(), common, fileName, sections, versions, error);
}

TConfigVersions SettingsFileReleases(const TModuleSetup& setup) {
    // Pairs the device release text with the OBD host release text, both upper-cased. The same
    // pair is passed when saving and when loading, through ConfigReleases.
    return {Upper(setup.Tesk().DeviceReleaseText()), Upper(TAdapterOBDHost(setup.Adapter()).HostReleaseText())};
}

const std::vector<TFileFilter>& TController::SettingsFileFilters() {
    // Built once on first use. The "*.ddf" filter comes first, and every settings dialog here asks
    // for filter index 0.
    static const std::vector<TFileFilter> filters{{N_("Settings files (*.ddf)"), "*.ddf"},
                                                  {N_("All files (*.*)"), "*"}};
    return filters;
}

const std::vector<TFileFilter>& TController::RecordingFileFilters() {
    // RecordFileDialog starts with the first filter, "*.rec", unless the adapter is standalone;
    // then it selects "*.reca".
    static const std::vector<TFileFilter> filters{{N_("Recorder files (*.rec)"), "*.rec"},
                                                  {N_("Recorder files (*.reca)"), "*.reca"}};
    return filters;
}

bool TController::ExecuteFileCommand(const std::string& name) {
    // Only commands that take no arguments and map to exactly one method go in this table.
    // Commands that need an argument, or share a handler, are matched by the chain below.
    static const std::map<std::string, void (TController::*)()> handlers = {
        {"ActFileLoadConfig", &TController::ActFileLoadConfigExecute},
        {"ActFileSaveConfig", &TController::ActFileSaveConfigExecute},
        {"ActFileExit", &TController::ActFileExitExecute},
        {"ActRecordStart", &TController::ActRecordStartExecute},
        {"ActRecordStop", &TController::ActRecordStopExecute},
        {"ActRecordSave", &TController::ActRecordSaveExecute},
        {"ActRecordLoad", &TController::ActRecordLoadExecute},
        {"ActRecordClear", &TController::ActRecordClearExecute},
        {"ActRecordPlay", &TController::ActRecordPlayExecute},
        {"ActRecordPause", &TController::ActRecordPauseExecute},
        {"ActRecordReset", &TController::ActRecordResetExecute},
        {"ActLanguageSelect", &TController::ActLanguageSelectExecute},
    };
    if (auto it = handlers.find(name); it != handlers.end()) {
        (this->*(it->second))();
        // True means the name was recognised and handled.
        return true;
    }
    if (name == "ActFileLoadConfigFile") {
        // fromUser is true, so the permission and busy checks in ActFileLoadConfigFileExecute
        // apply.
        ActFileLoadConfigFileExecute(true);
    } else if (name == "ActFileSaveConfigFile") {
        PerformSaveConfigFile();
    } else if (name == "ActFactorySettings" || name == "ActFactorySettingsFirmware") {
        // Both factory commands run the same reset. Its bool result is not reported to the caller.
        FactorySettingsFirmwareUserExecute();
    } else if (name == "ActRecorder") {
        Form().ChangePage("PageRecorder", name, true);
    } else if (name.rfind("ActRecorderView", 0) == 0 || name == "ActRecorderTwinView") {
        // The recorder page connects to these actions itself and applies the view switches.
    } else if (const auto* entry = std::find_if(std::begin(kLanguageCodes), std::end(kLanguageCodes),
                                                [&](const auto& e) { return name == e.first; });
               entry != std::end(kLanguageCodes)) {
        // updateControls is true, so every bound control is refreshed after the switch.
        LanguageChange(entry->second, true);
    } else {
        // Unknown names are left to other dispatchers.
        return false;
    }
    return true;
}

const std::string& TController::DataDir() const { return FConfig.ProgramDataDir(); }

bool TController::SkipBecauseOfInjTestOrUpdate() const {
    // True while the gas injector efficiency test runs or the bootloader reports an update in
    // progress. Most commands below beep and do nothing then.
    return Tesk().WorkTypeGasInjsEfficiencyTestActive() || FLogic.Modules().Bootloader().UpdateInProgress();
}

TConfigVersions TController::ConfigReleases() const { return SettingsFileReleases(FLogic.Modules()); }

// ---------------------------------------------------------------- saving

void TController::ActFileSaveConfigExecute() {
    // The writing flag is not raised here: FileSaveConfig raises it only once a file has been
    // chosen, so a cancelled dialog never shows the writing state.
    TTimersGuard timers(FLogic.Base(), "ActFileSaveConfigExecute");
    WaitCursorGuard cursor(FCommon.UserInterface());
    ManagerFlag writing(FManager, &TManager::SetWritingSettingsToFile, false);
    PerformSaveConfigFile();
}

bool TController::SaveConfigFileCommand() {
    // Refuses with a beep before any guard is built, so nothing changes on refusal.
    if (!FLogic.Base().AuthorizedStandardAction() || SkipBecauseOfInjTestOrUpdate()) {
        Beep();
        return false;
    }
    TTimersGuard timers(FLogic.Base(), "PerformSaveConfigFile");
    WaitCursorGuard cursor(FCommon.UserInterface());
    ManagerFlag writing(FManager, &TManager::SetWritingSettingsToFile, false);
    // The port moves to the safe baud rate and is reopened before the device is touched by the
    // save.
    DeviceSetSafeBaudRate(andReopenPort);
    // Returns false on a refused write-back, a cancelled dialog or a failed save.
    return FileSaveConfig();
}

void TController::CheckFileSections(TSectionNames& sections, std::string& warning) const {
    // Sections of inactive tabs are subtracted first, so the warning below judges the set that
    // will really be written.
    const TUIActiveFlags flags = PrepareUIActiveFlags();
    if (!flags[uiTabOBD]) sections = sections - kOBDFileSections;
    if (!flags[uiTabInOut]) sections = sections - kAIOFileSections;
    // Cleared first, so a warning left from an earlier call never survives.
    warning.clear();
    // A standalone adapter has no controller settings, so only the non-standalone case warns when
    // the set is empty or lacks the basic section.
    if (!FLogic.Base().AdapterStandalone() && (sections.Empty() || !sections.Contains(snAppBasic)))
        warning = _("Saved file is probably invalid");
}

bool TController::FileSaveConfig() {
    TGlobalUIState& ui = *FLogic.Base().UIState();
    // Unwritten UI changes are pushed to the device first. If the UI still reports changes after
    // that, the save is refused.
    if (ui.Modified()) {
        Form().WriteAllChangedSettingsToDevice();
        if (ui.Modified()) {
            // Saving now would put settings in the file that the device does not have.
            FCommon.WarningMessage(_("Settings were not saved to a file.") + "\r\n\r\n" +
                                   _("The changed settings could not be written to the device first."));
            return false;
        }
    }
    // A reload plan exists only when SaveSettingsFileQuestion set one. The path is then cleared so
    // that an empty path after this call marks a cancel or a failure. TakeRestoreConfigType relies
    // on that mark: it refuses to reload when the path is empty.
    const bool reloadPlanned = FRestoreConfigType != rctNone;
    const std::string previousPath = FLastOpenSaveConfigPath;
    const std::string previousName = FLastOpenSaveConfigFileName;
    if (reloadPlanned) FLastOpenSaveConfigPath.clear();
    // A cancelled dialog keeps the previous file and drops the reload plan.
    struct PlanRestore {
        TController& c;
        bool planned;
        const std::string& previousPath;
        ~PlanRestore() {
            if (planned && c.FLastOpenSaveConfigPath.empty()) {
                c.FLastOpenSaveConfigPath = previousPath;
                c.FRestoreConfigType = rctNone;
            }
        }
    } planRestore{*this, reloadPlanned, previousPath};

    // The dialog opens in the remembered data folder with no preset name, the "*.ddf" filter and
    // "ddf" as the default extension.
    TFileDialogRequest request{DataDir(), "", SettingsFileFilters(), 0, "ddf"};
    std::string path;
    // A cancel returns with the path still empty, so PlanRestore puts the previous path back and
    // drops the plan.
    if (!FCommon.UserInterface().SaveFileDialog(request, path)) return false;

    // Raised only after a path is known. The guard in the calling command lowers it again.
    FManager.SetWritingSettingsToFile(true);
    ShowStatusLabel();
    // Folder, path and name are taken before the write so the status and later dialogs follow this
    // file. They are rolled back below if the write fails.
    FConfig.SetProgramDataDir(FolderOf(path));
    FLastOpenSaveConfigPath = path;
    FLastOpenSaveConfigFileName = BareNameOf(path);
    WaitCursorGuard cursor(FCommon.UserInterface());
    TTimersGuard timers(FLogic.Base(), "FileSaveConfig");

    // The manager proposes the sections, and CheckFileSections then trims those of inactive tabs.
    TSectionNames sections = FManager.PrepareFileSections();
    std::string warning;
    CheckFileSections(sections, warning);
    std::string error;
    if (!FLogic.SaveSettingsFile(FCommon, path, sections, ConfigReleases(), &error)) {
        // The file was not written: it is not the file of these settings.
        FLastOpenSaveConfigPath = reloadPlanned ? std::string() : previousPath;
        FLastOpenSaveConfigFileName = previousName;
        FCommon.ErrorMessage(_("Error while saving configuration file.") + "\r\n\r\n" + path +
                             (error.empty() ? std::string() : "\r\n" + error));
        return false;
    }
    // The section warning is shown only after a successful write.
    if (!warning.empty()) FCommon.WarningMessage(warning);
    return true;
}

// ---------------------------------------------------------------- loading

void TController::ActFileLoadConfigExecute() {
    // Nothing is loaded when the check of unsaved offline settings does not pass.
    if (!CheckSaveOfflineSettings(false)) return;
    TTimersGuard timers(FLogic.Base(), "ActFileLoadConfigExecute");
    WaitCursorGuard cursor(FCommon.UserInterface());
    ActFileLoadConfigFileExecute(true);
}

void TController::ActFileLoadConfigFileExecute(bool fromUser) {
    // Only user requests are checked. A busy test or update always beeps. A compatible device
    // beeps when the action is not authorized. Example: a user request with no compatible device
    // and no test passes even without authorization, since the load only fills the program
    // offline. Calls with fromUser false, such as the reload after an update, skip the check.
    if (fromUser && (FManager.DeviceCompatible() || SkipBecauseOfInjTestOrUpdate()) &&
        (!FLogic.Base().AuthorizedAction() || SkipBecauseOfInjTestOrUpdate()))
        return Beep();
    TTimersGuard timers(FLogic.Base(), "ActFileLoadConfigFileExecute");
    WaitCursorGuard cursor(FCommon.UserInterface());
    ManagerFlag reading(FManager, &TManager::SetReadingSettingsFromFile, false);
    DeviceSetSafeBaudRate(andReopenPort);
    // Communication restarts only after a successful load into a compatible device.
    if (FileLoadConfig(!fromUser) && FManager.DeviceCompatible()) FManager.InitCommunication(true);
}

// noQuestion is true for the reload after an update. The dialog then preselects the last file, and
// the loader writes to the device without asking.
bool TController::FileLoadConfig(bool noQuestion) {
    TFileDialogRequest request{DataDir(), "", SettingsFileFilters(), 0, "ddf"};
    if (!FLastOpenSaveConfigPath.empty()) {
        // Dialogs open in the folder of the last opened or saved file rather than the general data
        // folder.
        FConfig.SetProgramDataDir(FolderOf(FLastOpenSaveConfigPath));
        request.Folder = DataDir();
        if (noQuestion) request.FileName = BareNameOf(FLastOpenSaveConfigPath);
    }
    std::string path;
    if (!FCommon.UserInterface().OpenFileDialog(request, path)) return false;

    FManager.SetReadingSettingsFromFile(true);
    ShowStatusLabel();
    FConfig.SetProgramDataDir(FolderOf(path));
    FLastOpenSaveConfigPath = path;
    FLastOpenSaveConfigFileName = BareNameOf(path);
    WaitCursorGuard cursor(FCommon.UserInterface());
    TTimersGuard timers(FLogic.Base(), "FileLoadConfig");

    TLoadConfigRequest load;
    // A compatible device gets the manager's proposal. Otherwise every controller, OBD and in/out
    // section is requested, so a file can be viewed offline whole.
    load.Sections = FManager.DeviceCompatible() ? FManager.PrepareFileSections()
                                                : kControllerFileSections | kOBDFileSections | kAIOFileSections;
    load.Options = {dtoAllOptions};
    load.Versions = ConfigReleases();
    // Mirrors noQuestion, so after an update the settings go to the device without a second
    // question.
    load.WriteWithoutQuestion = noQuestion;
    return FLogic.LoadSettingsFile(FCommon, path, load);
}

bool TController::LoadSectionsFromFile(const std::string& sender, const TLoadConfigRequest& load,
                                       const std::function<void()>& onChosen) {
    // The port is set up before the dialog opens, even if the user then cancels.
    DeviceSetSafeBaudRate(andReopenPort);
    TTimersGuard timers(FLogic.Base(), sender);
    WaitCursorGuard cursor(FCommon.UserInterface());
    const TFileDialogRequest request{DataDir(), "", SettingsFileFilters(), 0, "ddf"};
    std::string path;
    // An empty path counts as a cancel.
    if (!FCommon.UserInterface().OpenFileDialog(request, path) || path.empty()) return false;
    // The flag stays raised until this function returns, covering onChosen and the load.
    ManagerFlag reading(FManager, &TManager::SetReadingSettingsFromFile);
    FConfig.SetProgramDataDir(FolderOf(path));
    // Runs after a file is chosen and before it is read, so the caller can prepare state for
    // exactly this load.
    if (onChosen) onChosen();
    // The load's own result is not returned. True here only means a file was chosen.
    FLogic.LoadSettingsFile(FCommon, path, load);
    return true;
}

bool TController::FileLoadConfigResource(const std::string& fileName, bool resetFirmware,
                                         TDataTransferOption loadOption) {
    // An empty name is refused before any file-system access.
    if (fileName.empty()) {
        Beep();
        return false;
    }
    // The name is appended directly to the resource folder, with no separator inserted.
    const std::string path = FConfig.DefaultResourceDir() + fileName;
    std::error_code ec;
    // The error_code overload does not throw. Any error reading the path counts as "not found".
    if (!std::filesystem::is_regular_file(path, ec)) {
        FCommon.WarningMessage(_("Error while reading configuration file.") + "\r\n" + "\r\n" + fileName + " - " +
                               _("file not found!"));
        return false;
    }
    if (!resetFirmware) {
        if (!FLogic.Base().AuthorizedAction()) {
            Beep();
            return false;
        }
    } else if (!FactorySettingsFirmwareUserExecute()) {
        return false;
    }
    ManagerFlag reading(FManager, &TManager::SetReadingSettingsFromFile);
    ShowStatusLabel();
    WaitCursorGuard cursor(FCommon.UserInterface());
    TTimersGuard timers(FLogic.Base(), "FileLoadConfigResource");
    TLoadConfigRequest load;
    // Unlike FileLoadConfig, the sections always come from the manager, and the caller chooses the
    // transfer option.
    load.Sections = FManager.PrepareFileSections();
    load.Options = {loadOption};
    load.Versions = ConfigReleases();
    load.WriteWithoutQuestion = true;
    // On failure the remembered file name stays as it was.
    if (!FLogic.LoadSettingsFile(FCommon, path, load)) return false;
    // Only the name: the user's folder stays where the next open and save dialogs start, since the
    // resource folder may be read-only.
    FLastOpenSaveConfigFileName = fileName;
    return true;
}

// ---------------------------------------------------------------- factory settings

bool TController::FactorySettingsFirmwareUserExecute() {
    // Refuses with a beep during the injector test or an update, or without authorization.
    if (SkipBecauseOfInjTestOrUpdate() || !FLogic.Base().AuthorizedAction()) {
        Beep();
        return false;
    }
    if (!FCommon.YesNoQuestion(_("Caution! Program will write default settings into device. Save?"), "", true, false))
        return false;
    TTimersGuard timers(FLogic.Base(), "ActFactorySettingsFirmwareExecute");
    WaitCursorGuard cursor(FCommon.UserInterface());
    ManagerFlag resetting(FManager, &TManager::SetResettingDeviceSettings);
    ShowStatusLabel();
    // The device is put in its neutral state before any reset command is sent.
    FLogic.Base().SetNeutralDeviceState();
    // A 100 ms wait after each device's reset. FSleep, when set, replaces the common sleep.
    const auto pause = [this] {
        if (FSleep)
            FSleep(std::chrono::milliseconds(100));
        else
            FCommon.Sleep(100, 50, false);
    };
    std::vector<std::string> failed;
    if (ControllerCompatible()) {
        TModuleTesk& tesk = Tesk();
        bool reset = false;
        {
            // The lock is held only for the reset command, so no other traffic through the
            // manager's atomic section interleaves with it.
            std::lock_guard lock(FManager.AtomicSection());
            reset = tesk.DoAction(doACT_APP_resetEepromFirmware);
        }
        // A failed reset lists only the device. A successful reset then loads the default LPG
        // file, unless ReleaseTest()('F') returns true. A failed load lists the device with that
        // file name.
        if (!reset)
            failed.push_back(_("GAS ECU"));
        else if (!tesk.ReleaseTest()('F') && !FileLoadConfigResource(FDefaultConfigFileLPG, false, dtoAllOptions))
            failed.push_back(_("GAS ECU") + ": " + FDefaultConfigFileLPG);
        pause();
    }
    // The adapter is only reset; no default file is loaded for it.
    if (AdapterCompatible()) {
        bool reset = false;
        {
            std::lock_guard lock(FManager.AtomicSection());
            reset = FLogic.Modules().Adapter().DoAction(doACT_ADAPTER_RESET_EEPROM_FIRMWARE);
        }
        if (!reset) failed.push_back(_("OBD Adapter"));
        pause();
    }
    // Communication restarts whatever the reset results, even when neither device was compatible.
    FManager.InitCommunication(true);
    if (failed.empty()) return true;
    std::string list;
    // Each failed item goes on its own line under the message.
    for (const std::string& f : failed) list += "\r\n" + f;
    FCommon.ErrorMessage(_("Factory settings could not be written into the device.") + "\r\n" + list);
    return false;
}

// ---------------------------------------------------------------- around a firmware update

void TController::SaveSettingsFileQuestion(bool upgradeDevice, int& result) {
    // A plan left from an earlier update must not reload a file now.
    FRestoreConfigType = rctNone;
    // The warning names the device the update will reset, from upgradeDevice.
    const std::string text =
        (upgradeDevice ? _("Attention! Update process will write default settings into Gas ECU.")
                       : _("Attention! Update process will write default settings into OBD Adapter.")) +
        "\r\n" + _("It is recommended to save settings to a file and load them back after update.") + "\r\n\r\n" +
        _("Save current settings to file?");
    // Any answer other than Yes returns with the plan dropped and nothing saved.
    result = FCommon.YesNoCancelQuestion(text, "", true, false);
    if (result != mrYes) return;
    const std::string previousPath = FLastOpenSaveConfigPath;
    // Set before the save so that FileSaveConfig sees the plan and clears the path as its success
    // mark.
    FRestoreConfigType = upgradeDevice ? rctDevice : rctAdapter;
    // On a failed or cancelled save the plan is dropped, the old path is restored if still empty,
    // and the caller gets mrCancel instead of mrYes.
    if (!PerformSaveConfigFile()) {
        FRestoreConfigType = rctNone;
        if (FLastOpenSaveConfigPath.empty()) FLastOpenSaveConfigPath = previousPath;
        result = mrCancel;
    }
}

TRestoreConfigType TController::TakeRestoreConfigType() {
    // A plan is used only when a saved path remains and its target is compatible now. Example:
    // rctAdapter with no compatible adapter returns rctNone and leaves the plan in place.
    const bool ready = !FLastOpenSaveConfigPath.empty() &&
                       ((FRestoreConfigType == rctDevice && FManager.DeviceCompatible()) ||
                        (FRestoreConfigType == rctAdapter && AdapterCompatible()));
    if (!ready) return rctNone;
    const TRestoreConfigType planned = FRestoreConfigType;
    // Taking the plan clears it, so one save is reloaded at most once.
    FRestoreConfigType = rctNone;
    return planned;
}

void TController::RestoreSettingsFileQuestion(bool upgradeDevice, int& result) {
    // Without a usable plan, result is left as the caller set it.
    if (TakeRestoreConfigType() == rctNone) return;
    const std::string text = _("Update finished successfully.") + "\r\n\r\n" +
                             (upgradeDevice ? _("Load settings saved before Gas ECU update?")
                                            : _("Load settings saved before OBD Adapter update?"));
    if (FCommon.YesNoQuestion(text, _("Load settings after update"), true, false)) {
        result = mrYes;
        // fromUser false skips the permission check, preselects the saved file and writes without
        // a question.
        ActFileLoadConfigFileExecute(false);
    } else {
        result = mrNo;
    }
}

void TController::ActFileExitExecute() {
    // There is no help session to end: the program shows no help window of the platform.
    if (FBrenmoForm && FBrenmoForm->ApplicationCloseQuery()) FBrenmoForm->Terminate();
}

// ---------------------------------------------------------------- recorder

TDataRecorder& TController::Recorder() const { return FRecorder ? *FRecorder : DataRecorder(); }

void TController::ActRecordStartExecute() {
    // Checked means already recording, so a second start does nothing.
    if (FActions.Checked("ActRecordStart")) return;
    FActions.SetChecked("ActRecordStart", true);
    FActions.SetEnabled("ActRecordStop", true);
    FActions.SetVisible("ActRecordStart", false);
    FActions.SetVisible("ActRecordStop", true);
    // A full recorder refuses the start: the user is told now, not at the next tick.
    if (!Recorder().StartRecording() && Recorder().TakeStoppedAtLimit()) RecordingStoppedAtLimit();
}

void TController::ActRecordStopExecute() {
    // Stop is enabled only while recording, so a repeated stop does nothing.
    if (!FActions.Enabled("ActRecordStop")) return;
    FActions.SetChecked("ActRecordStart", false);
    FActions.SetEnabled("ActRecordStop", false);
    FActions.SetVisible("ActRecordStart", true);
    FActions.SetVisible("ActRecordStop", false);
    Recorder().StopRecording();
}

void TController::RecordingStoppedAtLimit() {
    // The buttons are reset before the message, so they are already right while the warning is
    // shown.
    ActRecordStopExecute();
    FCommon.WarningMessage(_("The recording has stopped: it holds as much as a recording file can load back. "
                             "What it holds is kept; save it, then clear the recorder to record on."));
}

bool TController::RecordFileDialog(bool save, std::string& path) {
    // The dialog preselects the last recording name and defaults to "rec".
    TFileDialogRequest request{DataDir(), FRecordFileName, RecordingFileFilters(), 0, "rec"};
    if (FLogic.Base().AdapterStandalone()) SelectDefaultFileFilter(request, "*.reca");
    IUserInterface& ui = FCommon.UserInterface();
    if (!(save ? ui.SaveFileDialog(request, path) : ui.OpenFileDialog(request, path))) return false;
    // Folder and name are remembered only when the dialog succeeds.
    FConfig.SetProgramDataDir(FolderOf(path));
    FRecordFileName = BareNameOf(path);
    return true;
}

void TController::ActRecordSaveExecute() { SaveRecording(); }

bool TController::SaveRecording() {
    std::string path;
    if (!RecordFileDialog(true, path)) return false;
    TDataRecorder& recorder = Recorder();
    // The recorder stays paused for the whole save, and the save is written in the recorder's
    // current variable order.
    TRecordingPause pause(recorder);
    TOrderArray order;
    recorder.GetVariablesOrder(order);
    return recorder.SaveBuffer(path, order);
}

void TController::ActRecordLoadExecute() {
    std::string path;
    if (!RecordFileDialog(false, path)) return;
    TDataRecorder& recorder = Recorder();
    if (recorder.Recording()) {
        // The action resets the buttons, but it calls StopRecording only when Stop is enabled. The
        // direct call stops the recorder even when the buttons disagree.
        ActRecordStopExecute();
        recorder.StopRecording();
    }
    // Value-initialized, so a reader that fills nothing leaves no garbage order.
    TOrderArray order{};
    // A file that could not be read leaves buffer and order as they were (reported by the reader).
    if (!recorder.ReadBuffer(path, order)) return;
    // The order is applied, and the form refreshed, only after a successful read.
    recorder.SetVariablesOrder(order);
    Form().UpdateFormAfterRecorderBufferLoad();
}

void TController::ActRecordClearExecute() {
    if (!FCommon.YesNoQuestion(_("Clear recorder buffer?"), "", true, false)) return;
    // Recording is paused while the buffer is cleared.
    TRecordingPause pause(Recorder());
    Recorder().ClearBuffer(true);
}

void TController::ActRecordPlayExecute() {
    // Already playing does nothing. Load and save are disabled while a replay runs.
    if (FActions.Checked("ActRecordPlay")) return;
    FActions.SetChecked("ActRecordPlay", true);
    FActions.SetChecked("ActRecordPause", false);
    FActions.SetEnabled("ActRecordPause", true);
    FActions.SetEnabled("ActRecordLoad", false);
    FActions.SetEnabled("ActRecordSave", false);
    Recorder().PlayReplay();
}

void TController::ActRecordPauseExecute() {
    // Pause is enabled only after a play has started. It gives load and save back.
    if (!FActions.Enabled("ActRecordPause")) return;
    FActions.SetChecked("ActRecordPlay", false);
    FActions.SetChecked("ActRecordPause", true);
    FActions.SetEnabled("ActRecordLoad", true);
    FActions.SetEnabled("ActRecordSave", true);
    Recorder().PauseReplay();
}

void TController::ActRecordResetExecute() {
    if (!FCommon.YesNoQuestion(_("Reset default recorder settings?"), "", true, false)) return;
    TDataRecorder& recorder = Recorder();
    // Recording stops, by the same two steps as a load, before the settings are reset.
    if (recorder.Recording()) {
        ActRecordStopExecute();
        recorder.StopRecording();
    }
    recorder.ResetSettings();
}

// ---------------------------------------------------------------- language

void TController::LanguageChange(const std::string& lang, bool updateControls) {
    TTimersGuard timers(FLogic.Base(), "LanguageChange");
    WaitCursorGuard cursor(FCommon.UserInterface());
    // The in-progress flag stays raised through the whole switch and is lowered even if a step
    // throws.
    FlagScope inProgress(FLanguageChangeInProgress);
    FCommon.SetLanguage(lang);
    // The config stores the short code that FCommon reports after the switch, not the raw
    // argument.
    FConfig.Language = FCommon.GetLanguageShort();
    // The select button's image follows the new language before the texts are retranslated.
    ActLanguageSelectExecute();
    if (FCustom) FCustom->LoadOBDErrorCodes();
    TranslateUI();
    // The window's caption and the port's button are the tick's to write: they show the new
    // language now, not at a tick that a busy machine may hold back.
    if (FProgramStarted) {
        UpdateFormCaption(ControllerCompatible(), AdapterCompatible());
        Form().DevicePortUpdatePerform();
    }
    if (FBrenmoForm) FBrenmoForm->UpdateGUIToHardware();
    // The active page is rebuilt last, after every text source has switched.
    FLogic.UpdateActivePage(true);
    // Every bound control, not only those marked: descriptions, units and hints are new texts.
    if (updateControls) FLogic.Base().Bindings().ForceBindingEvents("");
}

void TController::TranslateUI() {
    // The cached caption and fast-action keys are dropped so they are looked up again in the new
    // language.
    FCaptionKey.reset();
    FFastActionKey.reset();
    const std::string code = FCommon.GetLanguageShort();
    // The language that is now set gets the check mark. An unknown code leaves every language
    // action unchecked.
    for (const auto& [action, c] : kLanguageCodes) FActions.SetChecked(action, code == c);
    if (TGlobalUIState* state = FLogic.Base().UIState()) {
        // The variables lock is held while their texts are translated and the bindings are marked.
        TVariablesLockGuard lock(VariablesLock());
        state->TranslateVariables();
        // What the controls show of those texts follows, whether or not the caller forces them.
        FLogic.Base().Bindings().MarkTextBindingsForUpdate();
    }
    // The logic's own texts are translated after the shared state.
    FLogic.TranslateUI();
}

void TController::ActLanguageSelectExecute() {
    // -2 means the button's own image is not yet stored. The first call keeps it, so an unknown
    // language can fall back to it later.
    if (FLanguageSelectImage == -2) FLanguageSelectImage = FActions.Get("ActLanguageSelect").ImageIndex;
    const char* action = LanguageActionOf(FCommon.GetLanguageShort());
    FActions.SetImageIndex("ActLanguageSelect",
                           action ? FActions.Get(action).ImageIndex : FLanguageSelectImage);
}

} // namespace tesk
