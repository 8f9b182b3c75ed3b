/*
 * Static tables and builders describing the main window. They map pages to ribbon tabs and actions
 * to pages, and list the ribbon tabs, toolbars and their controls, the languages, the application
 * menus and every action's caption, hint, shortcut and group. Vectors are built on first call into
 * function-local statics and returned by reference, so the references and the pointers from the
 * Find functions stay valid for the program's life. Each lookup is a linear search by exact name
 * and returns the first match, or -1, an empty view or null when nothing matches.
 * MainWindowRibbonLayout assembles the tabs, toolbars, left menu and quick-start list, and
 * ShortcutActionOrder is derived from the action specs.
 */
#include "Application/core/MainWindowLayout.h"

#include "Services/Format.h"

#include <stdexcept>

namespace tesk {

// Each page name maps to the ribbon tab that shows it. Page names must be unique, because
// PageTabIndex returns the first match.
const std::array<TPageNameIndex, 19> PageNameIndexArray = {{
    {"PageStatus", rtStart},
    {"PageDeviceUpdate", rtStart},
    {"PageDiagnosticCodes", rtDiagnostics},
    {"PageDiagnosticInjsTest", rtDiagnostics},
    {"PageDiagnosticOtherTests", rtDiagnostics},
    {"PageWorkshop", rtDiagnostics},
    {"PageAutoSetup", rtInstallation},
    {"PageConfigBasic", rtInstallation},
    {"PageConfigStrategies", rtInstallation},
    {"PageModel", rtInstallation},
    {"PageMap", rtInstallation},
    {"PageCorrections", rtInstallation},
    {"PageRecorder", rtRecorder},
    {"PageInOut", rtInOut},
    {"PageInOutEmulation1", rtInOut},
    {"PageInOutEmulation2", rtInOut},
    {"PageOBDTroubleCodes", rtOBD},
    {"PageOBDLiveData", rtOBD},
    {"PageOBDAdaptation", rtOBD},
}};

// Exact, case-sensitive comparison. An unlisted name gives -1.
int PageTabIndex(std::string_view pageName) {
    for (const TPageNameIndex& entry : PageNameIndexArray)
        if (pageName == entry.PageName) return entry.TabIndex;
    return -1;
}

// The error names componentName, not the page caption. PageMultMap, PageReadings and
// PageConfigExtended are targets in PageActions but are not listed here, so PageTabIndex returns
// -1 for them.
int PageViewIndexOrThrow(std::string_view pageCaption, std::string_view componentName) {
    const int tab = PageTabIndex(pageCaption);
    if (tab < 0)
        throw std::logic_error(
            Format("Unable to set ViewIndex for: %s, check PageNameIndexArray contents", {componentName}));
    return tab;
}

// Maps each ribbon action that opens a page to that page's name. PageOfAction returns the first
// match.
const std::array<TPageAction, 22> PageActions = {{
    {"ActDeviceStatus", "PageStatus"},
    {"ActUpdateDevice", "PageDeviceUpdate"},
    {"ActDiagnosticCodes", "PageDiagnosticCodes"},
    {"ActDiagnosticOtherTests", "PageDiagnosticOtherTests"},
    {"ActDiagnosticInjectorsTest", "PageDiagnosticInjsTest"},
    {"ActDiagnosticWorkshop", "PageWorkshop"},
    {"ActConfigAutoSetup", "PageAutoSetup"},
    {"ActConfigBasic", "PageConfigBasic"},
    {"ActConfigStrategies", "PageConfigStrategies"},
    {"ActCalibrationModel", "PageModel"},
    {"ActCalibrationMap", "PageMap"},
    {"ActCalibrationCorrections", "PageCorrections"},
    {"ActRecorder", "PageRecorder"},
    {"ActInOutControl", "PageInOut"},
    {"ActInOutEmulation1", "PageInOutEmulation1"},
    {"ActInOutEmulation2", "PageInOutEmulation2"},
    {"ActOBDLiveData", "PageOBDLiveData"},
    {"ActOBDTroubleCodes", "PageOBDTroubleCodes"},
    {"ActOBDAdaptation", "PageOBDAdaptation"},
    {"ActPageMultMap", "PageMultMap"},
    {"ActPageLiveReadings", "PageReadings"},
    {"ActConfigExtended", "PageConfigExtended"},
}};

// Returns an empty view for actions that open no page, such as ActDeviceConnect. A found view
// refers into the static table, so it stays valid.
std::string_view PageOfAction(std::string_view actionName) {
    for (const TPageAction& entry : PageActions)
        if (actionName == entry.ActionName) return entry.PageName;
    return {};
}

// The six ribbon tabs in display order, each pairing a control name with its caption. The size is
// fixed by kRibbonTabCount.
const std::array<TRibbonTabSpec, kRibbonTabCount> RibbonTabs = {{
    {"TbPageStart", "Start"},
    {"TbPageDiagnostics", "Diagnostics"},
    {"TbPageInstallation", "Installation"},
    {"TbPageRecorder", "Recorder"},
    {"TbPageInOut", "In/Out"},
    {"TbPageOBD", "OBD"},
}};

// The four toolbars that BuildToolBars fills with SettingsControls().
const std::array<const char*, 4> SettingsToolBarNames = {
    "AdvTbInstallationSettings", "AdvTbDiagnosticSettings", "AdvTbInOutSettings", "AdvTbOBDSettings"};

// Copied in this order into the CmBOBDProtocol combo box items, so an item's index is its position
// here.
const std::array<const char*, 7> OBDProtocolItems = {"ISO9141",     "KWP2000slow", "KWP2000fast", "CAN_11_500k",
                                                     "CAN_29_500k", "CAN_11_250k", "CAN_29_250k"};
// Copied in this order into the CmBOBDAutoConnect combo box items.
const std::array<const char*, 3> OBDAutoConnectItems = {"Auto-Connect - disabled", "Auto-Connect - always",
                                                        "Auto-Connect - on GAS"};

namespace {

using K = TRibbonControlKind;

// The control name comes before the action name in the aggregate. When the control name is omitted
// it stays empty, as do the remaining fields.
TRibbonControl Btn(std::string action, std::string control = {}) {
    return {K::Button, std::move(control), std::move(action), {}, {}, {}};
}
TRibbonControl Lit(std::string action, std::string control = {}) {
    return {K::CheckButton, std::move(control), std::move(action), {}, {}, {}};
}
TRibbonControl Box(std::string action, std::string control = {}) {
    return {K::CheckBox, std::move(control), std::move(action), {}, {}, {}};
}
// A plain button with no control name, flagged small.
TRibbonControl Small(std::string action) {
    TRibbonControl c = Btn(std::move(action));
    c.SmallButton = true;
    return c;
}
TRibbonControl Drop(std::string action, std::string control) {
    return {K::DropDown, std::move(control), std::move(action), {}, {}, {}};
}

// The Write, Read, Standard and Auto-Save controls that four tabs carry.
std::vector<TRibbonControl> SettingsControls() {
    // A fresh vector on every call, so each of the four settings toolbars gets its own copy: Write
    // as a check button, Read and Standard as small buttons, Auto-Save as a check box.
    return {Lit("ActSettingsWrite"), Small("ActSettingsRead"), Small("ActSettingsStandard"), Box("ActSettingsAutoSave")};
}
TRibbonControl SmallLit(std::string action) {
    TRibbonControl c = Lit(std::move(action));
    c.SmallButton = true;
    return c;
}
TRibbonControl MenuDrop(std::string action, std::string control) {
    TRibbonControl c = Drop(std::move(action), std::move(control));
    c.MenuOnly = true;
    return c;
}
TRibbonControl SmallDrop(std::string action, std::string control) {
    TRibbonControl c = Drop(std::move(action), std::move(control));
    c.SmallButton = true;
    return c;
}
// The label before it says what it is; the command does nothing of its own.
TRibbonControl ArrowDrop(std::string action, std::string control) {
    // Builds on SmallDrop, which is already small, then adds the menu-only and arrow-only flags.
    TRibbonControl c = SmallDrop(std::move(action), std::move(control));
    c.MenuOnly = true;
    c.ArrowOnly = true;
    return c;
}
// Sets SameRow. In the OBD Connection bar, the protocol arrow and the protocol combo box carry it
// after the "Protocol:" label.
TRibbonControl InRow(TRibbonControl c) {
    c.SameRow = true;
    return c;
}

// Builds 22 toolbars, each with a name, caption, owning tab, a flag and its controls. The flag is
// true only for Documentation.
std::vector<TRibbonToolBar> BuildToolBars() {
    // Both lists are copied into std::string vectors to serve as the combo boxes' item lists.
    std::vector<std::string> protocols(OBDProtocolItems.begin(), OBDProtocolItems.end());
    std::vector<std::string> autoConnect(OBDAutoConnectItems.begin(), OBDAutoConnectItems.end());
    return {
        {"AdvTbStartDevice", "Device", rtStart, false,
         {Lit("ActDeviceStatus", "AdvGwBDeviceStatus"), Lit("ActUpdateDevice", "AdvGwBUpdateDevice")}},
        {"AdvTbStartConnection", "Connection", rtStart, false,
         {Btn("ActDeviceConnect", "AdvGwBDeviceConnect"), Drop("ActDevicePort", "AdvGwBDevicePort"),
          Box("ActDeviceOffLine", "AdvChBDeviceOffLine")}},
        {"AdvTbStartOperations", "Operations", rtStart, false,
         {Btn("ActFileLoadConfig"), Btn("ActFileSaveConfig"), Small("ActFactorySettings"), Small("ActDeviceLock"),
          Small("ActDeviceUnlock")}},
        {"AdvTbStartDocumentation", "Documentation", rtStart, true,
         {Btn("ActInstallManual"), Btn("ActInstallSchemas")}},
        {"AdvTbStartLanguage", "Language", rtStart, false, {MenuDrop("ActLanguageSelect", "AdvGwBLanguageSelect")}},
        {"AdvTbDiagnosticSettings", "Settings", rtDiagnostics, false, SettingsControls()},
        {"AdvTbDiagnosticErrors", "Errors", rtDiagnostics, false,
         {Btn("ActDiagnosticClearErrors"), Lit("ActDiagnosticCodes"), Btn("ActDiagnosticReadErrors"),
          Btn("ActDiagnosticErrorSettings")}},
        {"AdvTbDiagnosticTests", "Tests", rtDiagnostics, false,
         {Lit("ActDiagnosticInjectorsTest"), Lit("ActDiagnosticOtherTests")}},
        {"AdvTbDiagnosticWorkshop", "Workshop", rtDiagnostics, false, {Lit("ActDiagnosticWorkshop")}},
        {"AdvTbInstallationSettings", "Settings", rtInstallation, false, SettingsControls()},
        {"AdvTbInstallationConfig", "Configuration", rtInstallation, false,
         {Lit("ActConfigAutoSetup"), Lit("ActConfigBasic"), Lit("ActConfigStrategies")}},
        {"AdvTbInstallationCalibration", "Calibration", rtInstallation, false,
         {Lit("ActCalibrationModel"), Lit("ActCalibrationMap"), Lit("ActCalibrationCorrections"),
          Small("ActCalibrationClearMapPetrol"), Small("ActCalibrationClearMapGas"), Small("ActCalibrationSetModel")}},
        {"AdvTbRecorder", "Recording", rtRecorder, false, {Lit("ActRecordStart"), Btn("ActRecordStop")}},
        {"AdvTbRecorderBuffer", "Recorded data", rtRecorder, false,
         {Btn("ActRecordSave"), Btn("ActRecordLoad"), Btn("ActRecordClear"), Btn("ActRecordPlay"),
          Btn("ActRecordPause")}},
        {"AdvTbRecorderView", "View", rtRecorder, false,
         {Btn("ActRecorderTwinView"), Box("ActRecorderViewScalePanel"), Box("ActRecorderViewValuePanel"),
          Box("ActRecorderViewFullGraphsRange")}},
        {"AdvTbInOutSettings", "Settings", rtInOut, false, SettingsControls()},
        {"AdvTbInOut", "In/Out", rtInOut, false, {Lit("ActInOutControl")}},
        {"AdvTbInOutEmulation", "Emulation", rtInOut, false, {Lit("ActInOutEmulation1"), Lit("ActInOutEmulation2")}},
        {"AdvTbOBDSettings", "Settings", rtOBD, false, SettingsControls()},
        {"AdvTbOBDConnection", "OBD Connection", rtOBD, false,
         {{K::Label, "LblOBDProtocol", {}, "Protocol:", {}, {}},
          InRow(ArrowDrop("ActOBDProtocol", "AdvGwBOBDProtocol")),
          InRow({K::ComboBox, "CmBOBDProtocol", {}, {}, protocols, {}}),
          {K::Edit, "EdtOBDStatus", {}, {}, {}, "OBD Status"},
          {K::ComboBox, "CmBOBDAutoConnect", {}, {}, autoConnect, {}},
          Small("ActOBDDetect"), Small("ActOBDConnect"), Small("ActOBDDisconnect")}},
        {"AdvTbOBDScanner", "OBD Scanner", rtOBD, false,
         {Lit("ActOBDTroubleCodes"), Lit("ActOBDLiveData"), Small("ActOBDReadErrors"), Small("ActOBDClearErrors"),
          Small("ActOBDAutoClear")}},
        {"AdvTbOBDAdaptation", "Adaptation", rtOBD, false,
         {SmallLit("ActOBDAdaptation"), Box("ActOBDAdaptEnable", "AdvChBOBDAdaptEnable"), Small("ActOBDAdaptReset")}},
    };
}

} // namespace

const std::vector<TRibbonToolBar>& RibbonToolBars() {
    // Built once on first call. Later calls return the same vector, which the pointers from the
    // Find functions point into.
    static const std::vector<TRibbonToolBar> bars = BuildToolBars();
    return bars;
}

// Matches the toolbar name, not its caption. Four bars share the caption "Settings" but have
// distinct names.
const TRibbonToolBar* FindRibbonToolBar(std::string_view name) {
    for (const TRibbonToolBar& bar : RibbonToolBars())
        if (bar.Name == name) return &bar;
    return nullptr;
}

// Returns the first toolbar holding the action. For "ActSettingsWrite", which sits in all four
// settings bars, it returns AdvTbDiagnosticSettings because that bar is built first. Labels, combo
// boxes and the edit have empty action names, so an empty name finds AdvTbOBDConnection.
const TRibbonToolBar* FindActionToolBar(std::string_view actionName) {
    for (const TRibbonToolBar& bar : RibbonToolBars())
        for (const TRibbonControl& control : bar.Controls)
            if (control.ActionName == actionName) return &bar;
    return nullptr;
}

// Sixteen languages, each with an action name, a caption, a short code and an English name.
// BuildActionSpecs uses the caption, and ApplicationMenuLeft uses the English name in the menu
// hint.
const std::array<TLanguageAction, 16> LanguageActions = {{
    {"ActLanguageEnglish", "English (EN)", "en", "English"},
    {"ActLanguagePolish", "Polish (PL)", "pl", "Polish"},
    {"ActLanguageGerman", "German (DE)", "de", "German"},
    {"ActLanguageRussian", "Russian (RU)", "ru", "Russian"},
    {"ActLanguageLithuanian", "Lithuanian (LT)", "lt", "Lithuanian"},
    {"ActLanguageItalian", "Italian (IT)", "it", "Italian"},
    {"ActLanguageCzech", "Czech (CZ)", "cz", "Czech"},
    {"ActLanguageGreek", "Greek (GR)", "gr", "Greek"},
    {"ActLanguageHungarian", "Hungarian (HU)", "hu", "Hungarian"},
    {"ActLanguageSpanish", "Spanish (ES)", "es", "Spanish"},
    {"ActLanguageThai", "Thai (TH)", "th", "Thai"},
    {"ActLanguageBulgarian", "Bulgarian (BG)", "bg", "Bulgarian"},
    {"ActLanguageFrench", "French (FR)", "fr", "French"},
    {"ActLanguageRomanian", "Romanian (RO)", "ro", "Romanian"},
    {"ActLanguageTurkish", "Turkish (TR)", "tr", "Turkish"},
    {"ActLanguageUkrainian", "Ukrainian (UA)", "ua", "Ukrainian"},
}};

// Five switch pairs. ApplicationMenuQuickStart appends each entry's WindowAction in this order.
const std::array<TMenuSwitch, 5> MenuSwitches = {{
    {"ActMainShowExtraHints", "ActShowExtraHints"},
    {"ActMainDeviceOffLine", "ActDeviceOffLine"},
    {"ActMainCheckVersionUpdate", "ActCheckVersionUpdate"},
    {"ActMainSettingsAutoSave", "ActSettingsAutoSave"},
    {"ActMainSwitchToDiagnosticCodesAfterConnect", "ActSwitchToDiagnosticCodesAfterConnect"},
}};

// The three view entries. Their first names match the ActMenuViewSelect submenu in
// ApplicationMenuLeft and the ActMainView specs.
const std::array<TMenuSwitch, 3> ViewMenuItems = {{
    {"ActMainViewStandard", "ActViewDeviceStandard"},
    {"ActMainViewPlus", "ActViewDevicePlus"},
    {"ActMainViewPro", "ActViewDevicePro"},
}};

const std::vector<TMenuEntry>& ApplicationMenuLeft() {
    // The lambda runs once. The language submenu is generated from LanguageActions, so adding a
    // language there also adds it here, with the hint "Show user interface in <English name>".
    static const std::vector<TMenuEntry> entries = [] {
        std::vector<TMenuEntry> languages;
        for (const TLanguageAction& language : LanguageActions)
            languages.push_back({language.ActionName, std::string("Show user interface in ") + language.EnglishName, {}, {}});
        return std::vector<TMenuEntry>{
            {"ActDeviceConnect", {}, {}, {}},
            {"ActFileLoadConfig", {}, {}, {}},
            {"ActFileSaveConfig", {}, {}, {}},
            {"ActFactorySettings", {}, {}, {}},
            {"ActMenuUpdateDevice", {}, {}, {}},
            {"ActMenuInstallDocumentation",
             {},
             {{"ActInstallManual", "View manuals (PDF document)", {}, {}},
              {"ActInstallSchemas", "View connection schemas (PDF document)", {}, {}}},
             "View documentation"},
            {"ActMenuLanguageSelect", {}, languages, "Select language"},
            {"ActMenuViewSelect",
             {},
             {{"ActMainViewStandard", {}, {}, {}}, {"ActMainViewPlus", {}, {}, {}}, {"ActMainViewPro", {}, {}, {}}},
             "Window view"},
        };
    }();
    return entries;
}

const std::vector<std::string>& ApplicationMenuQuickStart() {
    static const std::vector<std::string> items = [] {
        // Six quick actions followed by the five menu-switch actions: 11 items in all.
        std::vector<std::string> list = {"ActQuickConfigAutoSetup",  "ActQuickDiagnosticOtherTests",
                                         "ActQuickConfigBasic",      "ActQuickCalibrationModel",
                                         "ActQuickInstallManual",    "ActQuickInstallSchemas"};
        for (const TMenuSwitch& sw : MenuSwitches) list.emplace_back(sw.WindowAction);
        return list;
    }();
    return items;
}

const std::vector<std::string>& StandaloneQuickActions() {
    // The quick actions for the standalone case, with OBD and recorder entries in place of the
    // configuration ones.
    static const std::vector<std::string> items = {"ActQuickOBDEstablishConnection", "ActQuickOBDLiveData",
                                                   "ActQuickOBDTroubleCodes",        "ActQuickRecorder",
                                                   "ActQuickInstallManual",          "ActQuickInstallSchemas"};
    return items;
}

const std::vector<std::string>& StandaloneMenuSwitches() {
    // The same as the first four MenuSwitches names, without
    // ActMainSwitchToDiagnosticCodesAfterConnect.
    static const std::vector<std::string> items = {"ActMainShowExtraHints", "ActMainDeviceOffLine",
                                                   "ActMainCheckVersionUpdate", "ActMainSettingsAutoSave"};
    return items;
}

namespace {

std::vector<TActionSpec> BuildActionSpecs() {
    // The order is the window's own actions, the controller's, the generated language entries and
    // then the rest list. Entries leave trailing fields at their defaults; the sixth field is the
    // check mark, and the seventh is true only for the window's own entries.
    std::vector<TActionSpec> specs = {
        // The window's own.
        {"ActMainLiveReadings", "READINGS", "Live readings window", "Ctrl+F2", 0, false, true},
        {"ActMainShowExtraHints", "Long descriptions of options", {}, {}, 0, true, true},
        {"ActMainDeviceOffLine", "Off-line", {}, {}, 0, true, true},
        {"ActMainCheckVersionUpdate", "Version update reminder", {}, {}, 0, true, true},
        {"ActMainSettingsAutoSave", "Auto-Save", {}, {}, 0, true, true},
        {"ActMainSwitchToDiagnosticCodesAfterConnect", "Switch to diagnostic codes after connect", {}, {}, 0, true, true},
        {"ActMainViewStandard", "Standard view", {}, {}, 0, true, true},
        {"ActMainViewPlus", "PLUS view", {}, {}, 0, true, true},
        {"ActMainViewPro", "PRO view", {}, {}, 0, true, true},
        // The controller's, in their declaration order.
        {"ActFileLoadConfig", "Load settings", {}, "Ctrl+O"},
        {"ActFileSaveConfig", "Save settings", {}, "Ctrl+S"},
        {"ActFactorySettings", "Factory settings", "Reset factory settings", "Ctrl+D"},
        {"ActDeviceStatus", "Status [F1]", "Device status", "F1", 1, true},
        {"ActDevicePort", "Port: COMx", "Select COM port", {}},
        {"ActDeviceConnect", "Connect [Ctrl+R]", "Auto connect", "Ctrl+R"},
        {"ActDeviceOffLine", "Off-line", "Off-line mode", "Ctrl+E", 0, true},
        {"ActDeviceUpdate", "Update device", {}, "Ctrl+U"},
        {"ActInstallManual", "Manuals", {}, {}},
        {"ActInstallSchemas", "Schemas", "Connection schemas", {}},
        {"ActShowExtraHints", "Long descriptions of options", {}, {}, 0, true},
        {"ActUpdateDevice", "Update firmware", "Update GAS ECU", "Ctrl+F1", 1, true},
        {"ActLanguageSelect", "Language", "Select language", {}},
    };
    // Every language carries a check mark, so the menu marks the current one whichever it is.
    for (const TLanguageAction& language : LanguageActions)
        specs.push_back({language.ActionName, language.Caption, {}, {}, kLanguageGroup, true});
    // Kept separate so the language entries sit between the controller's declared actions and
    // these.
    const std::vector<TActionSpec> rest = {
        {"ActConfigAutoSetup", "Auto-Setup [F6]", "Detect settings / Auto-Calibration", "F6", 3, true},
        {"ActConfigBasic", "Basic [F7]", "Basic configuration", "F7", 3, true},
        {"ActConfigStrategies", "Advanced [F8]", "Advanced configuration", "F8", 3, true},
        {"ActCalibrationModel", "Model [F9]", "Model", "F9", 3, true},
        {"ActCalibrationMap", "Map [F10]", "Map", "F10", 3, true},
        {"ActCalibrationCorrections", "Corrections [F11]", "Corrections", "F11", 3, true},
        {"ActDiagnosticCodes", "Diagnostic errors [F2]", "Diagnostic errors", "F2", 2, true},
        {"ActDiagnosticReadErrors", "Read errors", "Refresh diagnostic codes", {}},
        {"ActDiagnosticClearErrors", "Clear errors", "Clear diagnostic codes", "Alt+F2"},
        {"ActDiagnosticErrorSettings", "Action settings", "Set actions for diagnostic codes", {}},
        {"ActDiagnosticInjectorsTest", "Injectors test [F4]", "Injectors test", "F4", 2, true},
        {"ActDiagnosticOtherTests", "Installation tests [F3]", "Installation tests", "F3", 2, true},
        {"ActRecorder", "Recorder", {}, {}, 8, true},
        {"ActRecordStart", "Start", {}, {}, 0, true},
        {"ActRecordStop", "Stop", {}, {}},
        {"ActRecordSave", "Save buffer", {}, {}},
        {"ActRecordLoad", "Load buffer", {}, {}},
        {"ActRecordClear", "Clear buffer", {}, {}},
        {"ActRecordPlay", "Play", {}, {}},
        {"ActRecordPause", "Pause", {}, {}},
        {"ActSettingsRead", "Read", "Read settings", "Ctrl+J"},
        {"ActSettingsStandard", "Standard", "Standard settings", "Ctrl+L"},
        {"ActSettingsWrite", "Write", "Write settings", "Ctrl+K", 0, true},
        {"ActSettingsAutoSave", "Auto-Save", "Automatically write settings after change", {}, 0, true},
        {"ActDeviceLock", "Lock device", {}, {}},
        {"ActDeviceUnlock", "Unlock device", {}, {}},
        {"ActDiagnosticWorkshop", "Workshop info [F5]", "Workshop information", "F5", 2, true},
        {"ActCalibrationSetModel", "Set model", "Set model", "Alt+F10"},
        {"ActCalibrationClearMapPetrol", "Clear PETROL map", "Clear petrol map", {}},
        {"ActCalibrationClearMapGas", "Clear GAS map", "Clear gas map", {}},
        {"ActQuickConfigAutoSetup", "Automatic setting [F6]", {}, {}},
        {"ActQuickDiagnosticOtherTests", "Diagnostics [F3]", {}, {}},
        {"ActQuickConfigBasic", "Manual configuration [F7]", {}, {}},
        {"ActQuickCalibrationModel", "Manual calibration [F9]", {}, {}},
        {"ActQuickOBDEstablishConnection", "Establish OBD connection", {}, {}},
        {"ActQuickOBDLiveData", "Live data [Shift+F1]", "OBD live data", {}},
        {"ActQuickOBDTroubleCodes", "Trouble codes [Shift+F2]", "OBD trouble codes", {}},
        {"ActQuickRecorder", "Recorder", {}, {}},
        {"ActMenuUpdateDevice", "Update firmware", {}, {}},
        {"ActMenuInstallDocumentation", "Documentation", {}, {}},
        {"ActMenuLanguageSelect", "Language", {}, {}},
        {"ActMenuViewSelect", "View", {}, {}},
        {"ActInOutControl", "In/Out Control", {}, {}, 4, true},
        {"ActOBDConnect", "Connect", "Connect to OBD using selected protocol", {}},
        {"ActOBDDisconnect", "Disconnect", "Disconnect from OBD", {}},
        {"ActOBDDetect", "Detect", "Detect OBD protocol", {}},
        {"ActOBDProtocol", "Protocol:", {}, {}},
        {"ActOBDTroubleCodes", "Trouble codes", "OBD trouble codes", "Shift+F2", 5, true},
        {"ActOBDReadErrors", "Read", "Read OBD trouble codes and freeze frame", {}},
        {"ActOBDClearErrors", "Clear", "Clear OBD trouble codes and freeze frame", {}},
        {"ActOBDLiveData", "Live data", "OBD live data", "Shift+F1", 5, true},
        {"ActOBDAdaptation", "Ezu Adaptation", "Ezu - OBD System Adaptation", "Shift+F3", 5, true},
        {"ActOBDAdaptReset", "Reset", "Reset Ezu - OBD System Adaptation", {}},
        {"ActOBDAdaptEnable", "Enable", "Enable/disable Ezu - OBD System Adaptation", {}, 0, true},
        {"ActCheckVersionUpdate", "Version update reminder", {}, {}, 0, true},
        {"ActInOutEmulation1", "Emulation 1", {}, {}, 4, true},
        {"ActInOutEmulation2", "Emulation 2", {}, {}, 4, true},
        {"ActQuickInstallManual", "Manuals", {}, {}},
        {"ActQuickInstallSchemas", "Connection schemas", {}, {}},
        {"ActPageLiveReadings", "Readings", {}, "Ctrl+F2", 9, true},
        {"ActHiddenModelManualRead", {}, {}, "Esc"},
        {"ActHiddenModelManualWrite", {}, {}, "Return"},
        {"ActHiddenSwitchFuel", {}, {}, "Space"},
        {"ActPageMultMap", "Map [F10]", {}, "F10", 3, true},
        {"ActOBDAutoClear", "Auto-Clear", "Automatically clear OBD errors", {}},
        {"ActRecorderTwinView", "Extended view", {}, {}},
        {"ActRecorderViewScalePanel", "Scale panel", {}, {}, 0, true},
        {"ActRecorderViewValuePanel", "Value panel", {}, {}, 0, true},
        {"ActRecorderViewFullGraphsRange", "Full graphs range", {}, {}, 0, true},
        {"ActSwitchToDiagnosticCodesAfterConnect", "Switch to diagnostic codes after connect",
         "Switch to diagnostic codes page after connect if there are errors in gas ECU", {}, 0, true},
        {"ActShowDebugUI", "..Show debug UI", {}, "Shift+Ctrl+F12", 0, true},
    };
    // Appends the rest after the languages, keeping the order in which FindActionSpec and
    // ShortcutActionOrder see them.
    specs.insert(specs.end(), rest.begin(), rest.end());
    return specs;
}

} // namespace

const TRibbonLayout& MainWindowRibbonLayout() {
    // Built once. The first call also builds the toolbar and menu statics it copies, and the tabs
    // are copied from the array into a vector.
    static const TRibbonLayout layout{{RibbonTabs.begin(), RibbonTabs.end()}, RibbonToolBars(), ApplicationMenuLeft(),
                                      ApplicationMenuQuickStart()};
    return layout;
}

const std::vector<TActionSpec>& MainWindowActionSpecs() {
    // Built once on first call. FindActionSpec and ShortcutActionOrder both read this vector.
    static const std::vector<TActionSpec> specs = BuildActionSpecs();
    return specs;
}

// Returns the first spec with this exact name, or null for an unknown one.
const TActionSpec* FindActionSpec(std::string_view name) {
    for (const TActionSpec& spec : MainWindowActionSpecs())
        if (spec.Name == name) return &spec;
    return nullptr;
}

const std::vector<std::string>& ShortcutActionOrder() {
    // Collects the names of specs with a non-empty shortcut, in spec order. The hidden Esc, Return
    // and Space actions are included, and ActMainLiveReadings comes before ActPageLiveReadings
    // although both use Ctrl+F2.
    static const std::vector<std::string> order = [] {
        std::vector<std::string> names;
        for (const TActionSpec& spec : MainWindowActionSpecs())
            if (!spec.Shortcut.empty()) names.push_back(spec.Name);
        return names;
    }();
    return order;
}

} // namespace tesk
