// The command table: names in declaration order, with the captions, hints and shortcuts the user
// sees and the states each command starts with.
#include "Application/core/ControllerActions.h"

#include <stdexcept>

namespace tesk {

namespace {

// One row per command. The constructor copies each row into a TActionState, so the table order
// becomes the order of All(), and the flags string is read only once, at start.
struct Row {
    // Key of the name index. Names must be unique: std::map::emplace keeps the first index for a
    // repeated key, so a later row with the same name could never be reached by Get or the
    // setters.
    const char* name;
    // Copied unchanged into TActionState::Category; nothing in this class reads it.
    const char* category;
    const char* caption;
    const char* hint;
    // Empty for none. CaptionShowsShortCut looks for it in square brackets inside the caption:
    // "Connect [Ctrl+R]" contains "[Ctrl+R]", so a menu does not append it again. "Off-line" with
    // "Ctrl+E" does not contain it, so it is appended.
    const char* shortCut;
    // Zero means no group. Auto-check rows that share a non-zero value form one choice: the
    // languages share 99 and the window views share 98. The recorder view toggles each have their
    // own value (801 to 805), so no one of them unchecks another. A non-zero group without the 'a'
    // flag makes PageCommand true, as for the group 3 configuration and calibration pages.
    int group;
    // a: auto-check, c: checked, d: disabled, h: hidden
    const char* flags;
};

// clang-format off
constexpr Row kRows[] = {
    {"ActViewSettingsRead", "ViewSettings", "Read", "Read settings", "", 0, ""},
    {"ActViewSettingsStandard", "ViewSettings", "Standard", "Standard settings", "", 0, ""},
    {"ActViewSettingsWrite", "ViewSettings", "Write", "Write settings", "", 0, ""},
    {"ActFileLoadConfig", "File", "Load settings", "", "Ctrl+O", 0, ""},
    {"ActFileSaveConfig", "File", "Save settings", "", "Ctrl+S", 0, ""},
    {"ActFileLoadConfigFile", "File", "Load config file", "", "", 0, ""},
    {"ActFileSaveConfigFile", "File", "Save config file", "", "", 0, ""},
    {"ActFactorySettings", "File", "Factory settings", "Reset factory settings", "Ctrl+D", 0, ""},
    {"ActFactorySettingsFirmware", "File", "Reset firmware settings", "Reset default firmware settings", "", 0, ""},
    {"ActFileExit", "File", "Exit program", "Exit program|Quits the application", "", 0, ""},
    {"ActDeviceStatus", "Device", "Status [F1]", "Device status", "F1", 1, ""},
    {"ActDevicePort", "Device", "Port: COMx", "Select COM port", "", 0, ""},
    {"ActDeviceConnect", "Device", "Connect [Ctrl+R]", "Auto connect", "Ctrl+R", 0, ""},
    {"ActDeviceOffLine", "Device", "Off-line", "Off-line mode", "Ctrl+E", 0, "a"},
    {"ActDeviceUpdate", "Device", "Update device", "", "Ctrl+U", 0, ""},
    {"ActDeviceReset", "Device", "Reset device", "", "", 0, ""},
    {"ActDeviceBootloader", "Device", "Go to Bootloader", "", "", 0, ""},
    {"ActDeviceFastCommunication", "Device", "FAST", "Change communication speed", "", 0, "dh"},
    {"ActBootloaderFastUpdate", "Device", "Fast update", "Perform fast update", "", 0, "dh"},
    {"ActInstallManual", "Install", "Manuals", "", "", 0, ""},
    {"ActInstallSchemas", "Install", "Schemas", "Connection schemas", "", 0, ""},
    {"ActShowExtraHints", "Install", "Long descriptions of options", "", "", 0, "a"},
    {"ActUpdateDevice", "Update", "Update firmware", "Update GAS ECU", "Ctrl+F1", 1, ""},
    {"ActUpdateAdapter", "Update", "Update OBD Adapter", "", "", 0, ""},
    {"ActUpdateCancel", "Update", "Cancel update", "", "", 0, ""},
    {"ActUpdateOpenFile", "Update", "Additional updates...", "", "", 0, ""},
    {"ActLanguageSelect", "Language", "Language", "Select language", "", 0, ""},
    {"ActLanguageEnglish", "Language", "English (EN)", "", "", 99, "ac"},
    {"ActLanguagePolish", "Language", "Polish (PL)", "", "", 99, "a"},
    {"ActLanguageUkrainian", "Language", "Ukrainian (UA)", "", "", 99, "a"},
    {"ActLanguageGerman", "Language", "German (DE)", "", "", 99, "a"},
    {"ActLanguageRussian", "Language", "Russian (RU)", "", "", 99, "a"},
    {"ActLanguageLithuanian", "Language", "Lithuanian (LT)", "", "", 99, "a"},
    {"ActLanguageItalian", "Language", "Italian (IT)", "", "", 99, "a"},
    {"ActLanguageCzech", "Language", "Czech (CZ)", "", "", 99, "a"},
    {"ActLanguageGreek", "Language", "Greek (GR)", "", "", 99, "a"},
    {"ActLanguageHungarian", "Language", "Hungarian (HU)", "", "", 99, "a"},
    {"ActLanguageSpanish", "Language", "Spanish (ES)", "", "", 99, "a"},
    {"ActLanguageThai", "Language", "Thai (TH)", "", "", 99, "a"},
    {"ActLanguageBulgarian", "Language", "Bulgarian (BG)", "", "", 99, "a"},
    {"ActLanguageFrench", "Language", "French (FR)", "", "", 99, "a"},
    {"ActLanguageRomanian", "Language", "Romanian (RO)", "", "", 99, "a"},
    {"ActLanguageTurkish", "Language", "Turkish (TR)", "", "", 99, "a"},
    {"ActConfigAutoSetup", "Config", "Auto-Setup [F6]", "Detect settings / Auto-Calibration", "F6", 3, ""},
    {"ActConfigBasic", "Config", "Basic [F7]", "Basic configuration", "F7", 3, ""},
    {"ActConfigStrategies", "Config", "Advanced [F8]", "Advanced configuration", "F8", 3, ""},
    {"ActConfigExtended", "Config", "Extended", "", "", 3, ""},
    {"ActPagePanelSwitch", "Config", "Switch", "", "", 3, ""},
    {"ActPageFuelSwitching", "Config", "Fuel switching", "", "", 3, ""},
    {"ActCalibrationAuto", "Calibration", "Auto-calibration", "", "", 3, ""},
    {"ActCalibrationModel", "Calibration", "Model [F9]", "Model", "F9", 3, ""},
    {"ActCalibrationMap", "Calibration", "Map [F10]", "Map", "F10", 3, ""},
    {"ActCalibrationCorrections", "Calibration", "Corrections [F11]", "Corrections", "F11", 3, ""},
    {"ActDiagnosticCodes", "Diagnostic", "Diagnostic errors [F2]", "Diagnostic errors", "F2", 2, ""},
    {"ActDiagnosticReadErrors", "Diagnostic", "Read errors", "Refresh diagnostic codes", "", 0, ""},
    {"ActDiagnosticClearErrors", "Diagnostic", "Clear errors", "Clear diagnostic codes", "Alt+F2", 0, ""},
    {"ActDiagnosticErrorSettings", "Diagnostic", "Action settings", "Set actions for diagnostic codes", "", 0, ""},
    {"ActDiagnosticInjectorsTest", "Diagnostic", "Injectors test [F4]", "Injectors test", "F4", 2, ""},
    {"ActDiagnosticOtherTests", "Diagnostic", "Installation tests [F3]", "Installation tests", "F3", 2, ""},
    {"ActRecorder", "Recorder", "Recorder", "", "", 8, ""},
    {"ActRecordStart", "Recorder", "Start", "", "", 0, ""},
    {"ActRecordStop", "Recorder", "Stop", "", "", 0, "dh"},
    {"ActRecordSave", "Recorder", "Save buffer", "", "", 0, ""},
    {"ActRecordLoad", "Recorder", "Load buffer", "", "", 0, ""},
    {"ActRecordClear", "Recorder", "Clear buffer", "", "", 0, ""},
    {"ActRecordPlay", "Recorder", "Play", "", "", 0, "d"},
    {"ActRecordPause", "Recorder", "Pause", "", "", 0, "d"},
    {"ActRecordReset", "Recorder", "Reset defaults", "", "", 0, ""},
    {"ActSettingsRead", "Settings", "Read", "Read settings", "Ctrl+J", 0, ""},
    {"ActSettingsStandard", "Settings", "Standard", "Standard settings", "Ctrl+L", 0, ""},
    {"ActSettingsWrite", "Settings", "Write", "Write settings", "Ctrl+K", 0, ""},
    {"ActSettingsAutoSave", "Settings", "Auto-Save", "Automatically write settings after change", "", 0, "a"},
    {"ActDeviceLock", "Device", "Lock device", "", "", 0, ""},
    {"ActDeviceUnlock", "Device", "Unlock device", "", "", 0, ""},
    {"ActDiagnosticWorkshop", "Diagnostic", "Workshop info [F5]", "Workshop information", "F5", 2, ""},
    {"ActDiagnosticCodesWarning", "Diagnostic", "Show diagnostic errors (F2)", "", "", 0, ""},
    {"ActCalibrationSetModel", "Calibration", "Set model", "Set model", "Alt+F10", 0, ""},
    {"ActCalibrationClearMapPetrol", "Calibration", "Clear PETROL map", "Clear petrol map", "", 0, ""},
    {"ActCalibrationClearMapGas", "Calibration", "Clear GAS map", "Clear gas map", "", 0, ""},
    {"ActCalibrationSetModelZelt", "Calibration", "Set model", "", "", 0, "dh"},
    {"ActCalibrationClearMapPetrolZelt", "Calibration", "Clear PETROL map", "", "", 0, "dh"},
    {"ActCalibrationClearMapGasZelt", "Calibration", "Clear GAS map", "", "", 0, "dh"},
    {"ActViewDeviceStandard", "View", "Standard", "", "", 98, "a"},
    {"ActViewDevicePlus", "View", "Plus", "", "", 98, "a"},
    {"ActViewDevicePro", "View", "Pro", "", "", 98, "a"},
    {"ActQuickConfigAutoSetup", "Quick", "Automatic setting [F6]", "", "", 0, ""},
    {"ActQuickDiagnosticOtherTests", "Quick", "Diagnostics [F3]", "", "", 0, ""},
    {"ActQuickConfigBasic", "Quick", "Manual configuration [F7]", "", "", 0, ""},
    {"ActQuickCalibrationModel", "Quick", "Manual calibration [F9]", "", "", 0, ""},
    {"ActQuickOBDEstablishConnection", "Quick", "Establish OBD connection", "", "", 0, ""},
    {"ActQuickOBDLiveData", "Quick", "Live data [Shift+F1]", "OBD live data", "", 0, ""},
    {"ActQuickOBDTroubleCodes", "Quick", "Trouble codes [Shift+F2]", "OBD trouble codes", "", 0, ""},
    {"ActQuickRecorder", "Quick", "Recorder", "", "", 0, ""},
    {"ActMenuUpdateDevice", "Menu", "Update firmware", "", "", 0, ""},
    {"ActMenuInstallDocumentation", "Menu", "Documentation", "", "", 0, ""},
    {"ActMenuLanguageSelect", "Menu", "Language", "", "", 0, ""},
    {"ActMenuViewSelect", "Menu", "View", "", "", 0, ""},
    {"ActInOutControl", "InOut", "In/Out Control", "", "", 4, ""},
    {"ActOBDConnect", "OBD", "Connect", "Connect to OBD using selected protocol", "", 0, ""},
    {"ActOBDDisconnect", "OBD", "Disconnect", "Disconnect from OBD", "", 0, ""},
    {"ActOBDDetect", "OBD", "Detect", "Detect OBD protocol", "", 0, ""},
    {"ActOBDProtocol", "OBD", "Protocol:", "", "", 0, ""},
    {"ActOBDAutoConnect", "OBD", "Auto connect to OBD", "Automatically connect to OBD after engine start", "", 0, "a"},
    {"ActOBDTroubleCodes", "OBD", "Trouble codes", "OBD trouble codes", "Shift+F2", 5, ""},
    {"ActOBDReadErrors", "OBD", "Read", "Read OBD trouble codes and freeze frame", "", 0, ""},
    {"ActOBDClearErrors", "OBD", "Clear", "Clear OBD trouble codes and freeze frame", "", 0, ""},
    {"ActOBDLiveData", "OBD", "Live data", "OBD live data", "Shift+F1", 5, ""},
    {"ActOBDAdaptation", "OBD", "Ezu Adaptation", "Ezu - OBD System Adaptation", "Shift+F3", 5, ""},
    {"ActOBDAdaptReset", "OBD", "Reset", "Reset Ezu - OBD System Adaptation", "", 0, ""},
    {"ActOBDAdaptEnable", "OBD", "Enable", "Enable/disable Ezu - OBD System Adaptation", "", 0, ""},
    {"ActOBDTroubleCodesWarning", "OBD", "Show OBD trouble codes (Shift+F2)", "", "", 0, ""},
    {"ActCheckVersionUpdate", "Device", "Version update reminder", "", "", 0, "ac"},
    {"ActCalibrationAbortAutoVerify", "Calibration", "Abort Auto-Setup verification", "", "", 0, ""},
    {"ActInOutEmulation1", "InOut", "Emulation 1", "", "", 4, ""},
    {"ActInOutEmulation2", "InOut", "Emulation 2", "", "", 4, ""},
    {"ActQuickInstallManual", "Quick", "Manuals", "", "", 0, ""},
    {"ActQuickInstallSchemas", "Quick", "Connection schemas", "", "", 0, ""},
    {"ActPageLiveReadings", "Pages", "Readings", "", "Ctrl+F2", 9, ""},
    {"ActHiddenModelManualRead", "Hidden", "Cancel", "", "", 0, "dh"},
    {"ActHiddenModelManualWrite", "Hidden", "Write", "", "", 0, "dh"},
    {"ActHiddenSwitchFuel", "Hidden", "Switch fuel", "", "", 0, "dh"},
    {"ActPageMultMap", "Pages", "Map [F10]", "", "F10", 3, ""},
    {"ActPageLinearCorrs", "Pages", "Corrections [F11]", "", "", 3, ""},
    {"ActPageCorrsMap", "Pages", "RPM corrections [F11]", "", "", 3, ""},
    {"ActPageAdaptation", "Pages", "Adaptation", "", "", 3, ""},
    {"ActOBDAutoClear", "OBD", "Auto-Clear", "Automatically clear OBD errors", "", 0, ""},
    {"ActRecorderTwinView", "Recorder", "Extended view", "", "", 801, "ac"},
    {"ActRecorderViewScalePanel", "Recorder", "Scale panel", "", "", 802, "a"},
    {"ActRecorderViewValuePanel", "Recorder", "Value panel", "", "", 803, "ac"},
    {"ActRecorderViewFullGraphsRange", "Recorder", "Full graphs range", "", "", 804, "a"},
    {"ActRecorderViewDataStripes", "Recorder", "Data stripes", "", "", 805, "ac"},
    {"ActPageConfigCarParams", "Pages", "Car params [F7]", "", "", 3, ""},
    {"ActPageConfigGasECUParams", "Pages", "GasECU params [F8]", "", "", 3, ""},
    {"ActPageConfigStrategiesParams", "Pages", "Strategies", "", "", 3, ""},
    {"ActPageConfigAdvancedParams", "Pages", "Advanced", "", "", 3, ""},
    {"ActConfigDetectIgnitionSeq", "Config", "Detect", "", "", 0, ""},
    {"ActDlgConfigDI", "Config", "Configuration DI", "", "", 0, "dh"},
    {"ActPageConfigDI", "Pages", "Configuration DI", "", "", 2, ""},
    {"ActSwitchToDiagnosticCodesAfterConnect", "Device", "Switch to diagnostic codes after connect", "Switch to diagnostic codes page after connect if there are errors in gas ECU", "", 0, "a"},
    {"ActShowDebugUI", "Debug", "..Show debug UI", "", "Shift+Ctrl+F12", 0, "ad"},
    {"ActGetCyclicLinPanelInfo", "Debug", "Cyclic LIN panel info", "", "", 0, "d"},
    {"ActGetLinPanelInfo", "Debug", "LIN panel info", "", "", 0, "d"},
    {"ActPageDebugDI", "Debug", "Direct injection debug", "", "", 2, "dh"},
    {"ActPageOscilloscopeDI", "Pages", "Oscilloscope", "", "", 2, "dh"},
    {"ActStartOscilloscope", "Oscilloscope", "Start", "", "", 0, "dh"},
    {"ActOscilloscopeSaveFile", "Oscilloscope", "Save to file", "", "", 0, "dh"},
    {"ActOscilloscopeLoadFile", "Oscilloscope", "Load from file", "", "", 0, "dh"},
};
// clang-format on

bool Has(const char* flags, char flag) {
    // Scans up to the terminating NUL, so the flags pointer must not be null. An empty string
    // matches nothing, which gives the defaults: no auto-check, unchecked, enabled and visible.
    // The letters may come in any order, and a repeated letter changes nothing.
    for (const char* f = flags; *f; ++f)
        if (*f == flag) return true;
    // Reached for every letter the row does not carry. For example, "dh" tested for 'a' gives
    // AutoCheck false.
    return false;
}

} // namespace

// Builds the vector and the name index together, so FIndex maps each name to its slot in FActions.
// After this constructor nothing adds or removes entries, so the indices and the references
// returned by Get stay valid for the object's lifetime.
TControllerActions::TControllerActions() {
    // The vector's final size is known, so it never reallocates while filling. The index stores
    // positions, not pointers, so it would stay correct even without this.
    FActions.reserve(std::size(kRows));
    for (const Row& row : kRows) {
        TActionState a;
        a.Name = row.name;
        a.Category = row.category;
        a.Caption = row.caption;
        a.Hint = row.hint;
        a.ShortCut = row.shortCut;
        // GroupIndex is set before the flags because SetChecked later reads both AutoCheck and
        // GroupIndex to decide whether checking this command clears the others.
        a.GroupIndex = row.group;
        a.AutoCheck = Has(row.flags, 'a');
        a.Checked = Has(row.flags, 'c');
        // 'd' and 'h' switch off the states that default to on, so a "dh" row such as
        // ActRecordStop starts both disabled and hidden.
        a.Enabled = !Has(row.flags, 'd');
        a.Visible = !Has(row.flags, 'h');
        // Runs before the move below. It copies a.Name while the string is still intact, and
        // FActions.size() is exactly the slot the push_back is about to fill: 0 for the first row,
        // 1 for the second, and so on.
        FIndex.emplace(a.Name, FActions.size());
        FActions.push_back(std::move(a));
    }
    // The few commands whose ribbon and menu entries show a picture of their own.
    for (const auto& [name, image] : {std::pair{"ActInstallManual", 9}, std::pair{"ActInstallSchemas", 9},
                                      std::pair{"ActDiagnosticErrorSettings", 54}, std::pair{"ActOBDAutoClear", 74}})
        FActions[FIndex.at(name)].ImageIndex = image;
}

// A map lookup by name. Every setter goes through here first, so an unknown name throws before any
// state changes or any handler runs.
const TActionState& TControllerActions::Get(const std::string& name) const {
    auto it = FIndex.find(name);
    // The message carries the requested name, for example "Unknown action ActFoo". Exists lets a
    // caller test a name without catching.
    if (it == FIndex.end()) throw std::out_of_range("Unknown action " + name);
    return FActions[it->second];
}

// One path shared by every setter through a pointer to member. T is deduced from both the field
// and the value, so they must have the same type: bool for the switches, int for ImageIndex,
// std::string for the texts.
template <class T>
void TControllerActions::Set(const std::string& name, T TActionState::*field, const T& value) {
    // Get returns a const reference. Subtracting data() turns it into an index, which gives
    // mutable access without a second lookup and keeps Get's throw for unknown names.
    TActionState& action = FActions[&Get(name) - FActions.data()];
    // Equal values return early, so the handler sees only real changes. For example, SetEnabled on
    // an already enabled action calls nothing.
    if (action.*field == value) return;
    action.*field = value;
    // The handler runs after the store, so if it calls Get it sees the new value. No handler may
    // be set, in which case the change is silent.
    if (FOnChange) FOnChange(name);
}

void TControllerActions::SetEnabled(const std::string& name, bool value) { Set(name, &TActionState::Enabled, value); }
void TControllerActions::SetVisible(const std::string& name, bool value) { Set(name, &TActionState::Visible, value); }
// Only checking an auto-check command with a non-zero group clears the others. Unchecking never
// touches its neighbours, so a group can end up with none checked. Page commands and group 0
// toggles are never cleared here. Example: checking ActLanguagePolish (99, "a") first unchecks
// ActLanguageEnglish, which starts "ac", and notifies for English, then Polish.
void TControllerActions::SetChecked(const std::string& name, bool value) {
    // The lookup also throws for an unknown name before any neighbour has been unchecked.
    const TActionState& action = Get(name);
    // The one checked before goes off first: whoever follows the changes never sees two of one
    // choice on, so a face that keeps its own choice exclusive cannot turn the new one off.
    if (value && action.AutoCheck && action.GroupIndex > 0)
        for (const TActionState& other : FActions)
            if (&other != &action && other.AutoCheck && other.GroupIndex == action.GroupIndex)
                Set(other.Name, &TActionState::Checked, false);
    // The last step. If the command was already checked, there is no notification for it, although
    // any neighbours wrongly left checked were still cleared above.
    Set(name, &TActionState::Checked, value);
}
void TControllerActions::SetCaption(const std::string& name, const std::string& value) {
    // A new caption can change what CaptionShowsShortCut reports, so a handler should reread both
    // when it refreshes menu text.
    Set(name, &TActionState::Caption, value);
}
void TControllerActions::SetHint(const std::string& name, const std::string& value) {
    // An empty string clears the hint. RunUpgradeReminder passes its notice text this way, so
    // ActDeviceUpdate's hint is emptied when no update is due.
    Set(name, &TActionState::Hint, value);
}
void TControllerActions::SetImageIndex(const std::string& name, int value) {
    // Every TActionState starts at -1, and the constructor gives a picture to only four commands.
    // Any other value comes through this setter.
    Set(name, &TActionState::ImageIndex, value);
}
void TControllerActions::SetShortCut(const std::string& name, const std::string& value) {
    // The same text form as the table, such as "Shift+Ctrl+F12". Set it to empty to remove the
    // shortcut.
    Set(name, &TActionState::ShortCut, value);
}
// These are two separate Set calls, so the handler can be called twice for one Show: first for
// visibility, then for the enabled state. Show(false) leaves a command in the same state as a "dh"
// row.
void TControllerActions::Show(const std::string& name, bool value) {
    SetVisible(name, value);
    SetEnabled(name, value);
}

} // namespace tesk
