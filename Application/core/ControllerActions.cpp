// The command table: names in declaration order, with the captions, hints and shortcuts the user
// sees and the states each command starts with.
#include "Application/core/ControllerActions.h"

#include <stdexcept>

namespace tesk {

namespace {

struct Row {
    const char* name;
    const char* category;
    const char* caption;
    const char* hint;
    const char* shortCut;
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
    {"ActInstallManual", "Install", "Installation manual", "", "", 0, ""},
    {"ActInstallSchemas", "Install", "Installation schemas", "", "", 0, ""},
    {"ActShowExtraHints", "Install", "Extended hints", "", "", 0, "a"},
    {"ActUpdateDevice", "Update", "Update Gas ECU", "", "", 0, ""},
    {"ActUpdateAdapter", "Update", "Update OBD Adapter", "", "", 0, ""},
    {"ActUpdateCancel", "Update", "Cancel update", "", "", 0, ""},
    {"ActUpdateOpenFile", "Update", "Open update file", "", "", 0, ""},
    {"ActLanguageSelect", "Language", "Language", "Select language", "", 0, ""},
    {"ActLanguageEnglish", "Language", "English (EN)", "", "", 99, "ac"},
    {"ActLanguagePolish", "Language", "Polish (PL)", "", "", 99, "a"},
    {"ActLanguageUkrainian", "Language", "Ukrainian (UA)", "", "", 0, ""},
    {"ActLanguageGerman", "Language", "German (DE)", "", "", 99, "a"},
    {"ActLanguageRussian", "Language", "Russian (RU)", "", "", 99, "a"},
    {"ActLanguageLithuanian", "Language", "Lithuanian (LT)", "", "", 99, "a"},
    {"ActLanguageItalian", "Language", "Italian (IT)", "", "", 99, "a"},
    {"ActLanguageCzech", "Language", "Czech (CZ)", "", "", 99, "a"},
    {"ActLanguageGreek", "Language", "Greek (GR)", "", "", 0, ""},
    {"ActLanguageHungarian", "Language", "Hungarian (HU)", "", "", 0, ""},
    {"ActLanguageSpanish", "Language", "Spanish (ES)", "", "", 0, ""},
    {"ActLanguageThai", "Language", "Thai (TH)", "", "", 0, ""},
    {"ActLanguageBulgarian", "Language", "Bulgarian (BG)", "", "", 0, ""},
    {"ActLanguageFrench", "Language", "French (FR)", "", "", 0, ""},
    {"ActLanguageRomanian", "Language", "Romanian (RO)", "", "", 0, ""},
    {"ActLanguageTurkish", "Language", "Turkish (TR)", "", "", 0, ""},
    {"ActConfigAutoSetup", "Config", "Auto-setup", "", "", 2, ""},
    {"ActConfigBasic", "Config", "Basic", "", "", 2, ""},
    {"ActConfigStrategies", "Config", "Strategies", "", "", 2, ""},
    {"ActConfigExtended", "Config", "Extended", "", "", 2, ""},
    {"ActPagePanelSwitch", "Config", "Switch panel", "", "", 2, ""},
    {"ActPageFuelSwitching", "Config", "Fuel switching", "", "", 2, ""},
    {"ActCalibrationAuto", "Calibration", "Auto-calibration", "", "", 3, ""},
    {"ActCalibrationModel", "Calibration", "Model", "", "", 3, ""},
    {"ActCalibrationMap", "Calibration", "Map", "", "", 3, ""},
    {"ActCalibrationCorrections", "Calibration", "Corrections", "", "", 3, ""},
    {"ActDiagnosticCodes", "Diagnostic", "Diagnostic codes", "", "", 4, ""},
    {"ActDiagnosticReadErrors", "Diagnostic", "Read errors", "", "", 0, ""},
    {"ActDiagnosticClearErrors", "Diagnostic", "Clear errors", "", "", 0, ""},
    {"ActDiagnosticErrorSettings", "Diagnostic", "Error settings", "", "", 0, ""},
    {"ActDiagnosticInjectorsTest", "Diagnostic", "Gas injectors test", "", "", 4, ""},
    {"ActDiagnosticOtherTests", "Diagnostic", "Other tests", "", "", 4, ""},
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
    {"ActDiagnosticWorkshop", "Diagnostic", "Workshop", "", "", 4, ""},
    {"ActDiagnosticCodesWarning", "Diagnostic", "Diagnostic codes", "", "", 0, ""},
    {"ActCalibrationSetModel", "Calibration", "Set model", "", "", 0, ""},
    {"ActCalibrationClearMapPetrol", "Calibration", "Clear petrol map", "", "", 0, ""},
    {"ActCalibrationClearMapGas", "Calibration", "Clear gas map", "", "", 0, ""},
    {"ActCalibrationSetModelZelt", "Calibration", "Set model", "", "", 0, ""},
    {"ActCalibrationClearMapPetrolZelt", "Calibration", "Clear petrol map", "", "", 0, ""},
    {"ActCalibrationClearMapGasZelt", "Calibration", "Clear gas map", "", "", 0, ""},
    {"ActViewDeviceStandard", "View", "Standard", "", "", 98, "a"},
    {"ActViewDevicePlus", "View", "Plus", "", "", 98, "a"},
    {"ActViewDevicePro", "View", "Pro", "", "", 98, "a"},
    {"ActQuickConfigAutoSetup", "Quick", "Auto-setup", "", "", 0, ""},
    {"ActQuickDiagnosticOtherTests", "Quick", "Other tests", "", "", 0, ""},
    {"ActQuickConfigBasic", "Quick", "Basic", "", "", 0, ""},
    {"ActQuickCalibrationModel", "Quick", "Model", "", "", 0, ""},
    {"ActQuickOBDEstablishConnection", "Quick", "OBD connection", "", "", 0, ""},
    {"ActQuickOBDLiveData", "Quick", "OBD live data", "", "", 0, ""},
    {"ActQuickOBDTroubleCodes", "Quick", "OBD trouble codes", "", "", 0, ""},
    {"ActQuickRecorder", "Quick", "Recorder", "", "", 0, ""},
    {"ActMenuUpdateDevice", "Menu", "Update firmware", "", "", 0, ""},
    {"ActMenuInstallDocumentation", "Menu", "Documentation", "", "", 0, ""},
    {"ActMenuLanguageSelect", "Menu", "Language", "", "", 0, ""},
    {"ActMenuViewSelect", "Menu", "View", "", "", 0, ""},
    {"ActInOutControl", "InOut", "In/Out", "", "", 5, ""},
    {"ActOBDConnect", "OBD", "Connect", "", "", 0, ""},
    {"ActOBDDisconnect", "OBD", "Disconnect", "", "", 0, ""},
    {"ActOBDDetect", "OBD", "Detect", "", "", 0, ""},
    {"ActOBDProtocol", "OBD", "Protocol", "", "", 0, ""},
    {"ActOBDAutoConnect", "OBD", "Auto-connect", "Automatically connect to OBD after engine start", "", 0, "a"},
    {"ActOBDTroubleCodes", "OBD", "Trouble codes", "", "", 6, ""},
    {"ActOBDReadErrors", "OBD", "Read errors", "", "", 0, ""},
    {"ActOBDClearErrors", "OBD", "Clear errors", "", "", 0, ""},
    {"ActOBDLiveData", "OBD", "Live data", "", "", 6, ""},
    {"ActOBDAdaptation", "OBD", "Adaptation", "", "", 6, ""},
    {"ActOBDAdaptReset", "OBD", "Reset adaptation", "", "", 0, ""},
    {"ActOBDAdaptEnable", "OBD", "Enable adaptation", "", "", 0, ""},
    {"ActOBDTroubleCodesWarning", "OBD", "Trouble codes", "", "", 0, ""},
    {"ActCheckVersionUpdate", "Device", "Version update reminder", "", "", 0, "ac"},
    {"ActCalibrationAbortAutoVerify", "Calibration", "Abort auto-verify", "", "", 0, ""},
    {"ActInOutEmulation1", "InOut", "Lambda emulation 1", "", "", 5, ""},
    {"ActInOutEmulation2", "InOut", "Lambda emulation 2", "", "", 5, ""},
    {"ActQuickInstallManual", "Quick", "Installation manual", "", "", 0, ""},
    {"ActQuickInstallSchemas", "Quick", "Installation schemas", "", "", 0, ""},
    {"ActPageLiveReadings", "Pages", "Live readings", "", "", 2, ""},
    {"ActHiddenModelManualRead", "Hidden", "Cancel", "", "", 0, "dh"},
    {"ActHiddenModelManualWrite", "Hidden", "Write", "", "", 0, "dh"},
    {"ActHiddenSwitchFuel", "Hidden", "Switch fuel", "", "", 0, "dh"},
    {"ActPageMultMap", "Pages", "Multiplier map", "", "", 3, ""},
    {"ActPageLinearCorrs", "Pages", "Linear corrections", "", "", 3, ""},
    {"ActPageCorrsMap", "Pages", "Corrections map", "", "", 3, ""},
    {"ActPageAdaptation", "Pages", "Adaptation", "", "", 3, ""},
    {"ActOBDAutoClear", "OBD", "Auto-Clear", "", "", 6, ""},
    {"ActRecorderTwinView", "Recorder", "Extended view", "", "", 801, "ac"},
    {"ActRecorderViewScalePanel", "Recorder", "Scale panel", "", "", 802, "a"},
    {"ActRecorderViewValuePanel", "Recorder", "Value panel", "", "", 803, "ac"},
    {"ActRecorderViewFullGraphsRange", "Recorder", "Full graphs range", "", "", 804, "a"},
    {"ActRecorderViewDataStripes", "Recorder", "Data stripes", "", "", 805, "ac"},
    {"ActPageConfigCarParams", "Pages", "Car parameters", "", "", 2, ""},
    {"ActPageConfigGasECUParams", "Pages", "Gas ECU parameters", "", "", 2, ""},
    {"ActPageConfigStrategiesParams", "Pages", "Strategies parameters", "", "", 2, ""},
    {"ActPageConfigAdvancedParams", "Pages", "Advanced parameters", "", "", 2, ""},
    {"ActConfigDetectIgnitionSeq", "Config", "Detect ignition sequence", "", "", 0, ""},
    {"ActDlgConfigDI", "Config", "Direct injection", "", "", 0, ""},
    {"ActPageConfigDI", "Pages", "Direct injection", "", "", 2, ""},
    {"ActSwitchToDiagnosticCodesAfterConnect", "Device", "Switch to diagnostic codes after connect", "", "", 0, "a"},
    {"ActShowDebugUI", "Debug", "..Show debug UI", "", "Shift+Ctrl+F12", 0, "ad"},
    {"ActGetCyclicLinPanelInfo", "Debug", "Cyclic LIN panel info", "", "", 0, ""},
    {"ActGetLinPanelInfo", "Debug", "LIN panel info", "", "", 0, ""},
    {"ActPageDebugDI", "Debug", "Direct injection debug", "", "", 2, ""},
    {"ActPageOscilloscopeDI", "Pages", "Oscilloscope", "", "", 2, ""},
    {"ActStartOscilloscope", "Oscilloscope", "Start", "", "", 0, ""},
    {"ActOscilloscopeSaveFile", "Oscilloscope", "Save file", "", "", 0, ""},
    {"ActOscilloscopeLoadFile", "Oscilloscope", "Load file", "", "", 0, ""},
};
// clang-format on

bool Has(const char* flags, char flag) {
    for (const char* f = flags; *f; ++f)
        if (*f == flag) return true;
    return false;
}

} // namespace

TControllerActions::TControllerActions() {
    FActions.reserve(std::size(kRows));
    for (const Row& row : kRows) {
        TActionState a;
        a.Name = row.name;
        a.Category = row.category;
        a.Caption = row.caption;
        a.Hint = row.hint;
        a.ShortCut = row.shortCut;
        a.GroupIndex = row.group;
        a.AutoCheck = Has(row.flags, 'a');
        a.Checked = Has(row.flags, 'c');
        a.Enabled = !Has(row.flags, 'd');
        a.Visible = !Has(row.flags, 'h');
        FIndex.emplace(a.Name, FActions.size());
        FActions.push_back(std::move(a));
    }
}

const TActionState& TControllerActions::Get(const std::string& name) const {
    auto it = FIndex.find(name);
    if (it == FIndex.end()) throw std::out_of_range("Unknown action " + name);
    return FActions[it->second];
}

template <class T>
void TControllerActions::Set(const std::string& name, T TActionState::*field, const T& value) {
    TActionState& action = FActions[&Get(name) - FActions.data()];
    if (action.*field == value) return;
    action.*field = value;
    if (FOnChange) FOnChange(name);
}

void TControllerActions::SetEnabled(const std::string& name, bool value) { Set(name, &TActionState::Enabled, value); }
void TControllerActions::SetVisible(const std::string& name, bool value) { Set(name, &TActionState::Visible, value); }
void TControllerActions::SetChecked(const std::string& name, bool value) { Set(name, &TActionState::Checked, value); }
void TControllerActions::SetCaption(const std::string& name, const std::string& value) {
    Set(name, &TActionState::Caption, value);
}
void TControllerActions::SetHint(const std::string& name, const std::string& value) {
    Set(name, &TActionState::Hint, value);
}
void TControllerActions::SetImageIndex(const std::string& name, int value) {
    Set(name, &TActionState::ImageIndex, value);
}
void TControllerActions::SetShortCut(const std::string& name, const std::string& value) {
    Set(name, &TActionState::ShortCut, value);
}
void TControllerActions::Show(const std::string& name, bool value) {
    SetVisible(name, value);
    SetEnabled(name, value);
}

} // namespace tesk
