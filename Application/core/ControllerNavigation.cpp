// The controller's commands that lead somewhere: page commands, quick-start and warning commands,
// the documents, the three remembered switches and the modal view dialogs.
#include "Application/core/ControllerNavigation.h"

#include "Application/core/BaseLogic.h"
#include "Application/core/Config.h"
#include "Application/core/Controller.h"
#include "Application/core/Logic.h"
#include "Application/core/MainWindowLayout.h"
#include "Application/core/ModuleSetup.h"
#include "Bootloader/ModuleBootloader.h"
#include "Device/Manager.h"
#include "OBD/ModuleOBD.h"
#include "Services/Common.h"
#include "Services/Resources.h"
#include "Services/Translation.h"
#include "Tesk/TeskModule.h"

#include <algorithm>
#include <filesystem>

namespace tesk {

// The list is built once, on first use, by the lambda that initialises the static. The window's
// page commands come first, so NavigationPageOf, which returns the first match, prefers them over
// a same-named entry of the other variants.
const std::vector<TNavigationAction>& NavigationPageActions() {
    static const std::vector<TNavigationAction> actions = [] {
        std::vector<TNavigationAction> list;
        // The window's page commands, but for the status page's and the recorder's, which have
        // handlers of their own.
        for (const TPageAction& a : PageActions)
            if (std::string_view(a.ActionName) != "ActDeviceStatus" && std::string_view(a.ActionName) != "ActRecorder")
                list.push_back({a.ActionName, a.PageName});
        // Pages of other variants of the window.
        constexpr TNavigationAction kOtherVariants[] = {
            {"ActPageConfigCarParams", "PageConfigCarParams"},
            {"ActPageConfigGasECUParams", "PageConfigGasECUParams"},
            {"ActPageConfigStrategiesParams", "PageConfigStrategiesParams"},
            {"ActPageConfigAdvancedParams", "PageConfigAdvancedParams"},
            {"ActPagePanelSwitch", "PageConfigSwitch"},
            {"ActPageFuelSwitching", "PageConfigSwitching"},
            {"ActPageLinearCorrs", "PageLinearCorrs"},
            {"ActPageCorrsMap", "PageCorrsMap"},
            {"ActPageAdaptation", "PageAdaptation"},
        };
        list.insert(list.end(), std::begin(kOtherVariants), std::end(kOtherVariants));
        return list;
    }();
    return actions;
}

// A linear search of the list. A name that is not a page command gives an empty view, which the
// caller reads as "not a page command".
std::string_view NavigationPageOf(std::string_view actionName) {
    for (const TNavigationAction& a : NavigationPageActions())
        if (actionName == a.ActionName) return a.PageName;
    return {};
}

// Two entries, the readings panel's warning and the quick-start command, both lead to
// ActOBDTroubleCodes.
const std::vector<TForwardAction>& ForwardActions() {
    static const std::vector<TForwardAction> actions = {
        {"ActDiagnosticCodesWarning", "ActDiagnosticCodes"},
        {"ActOBDTroubleCodesWarning", "ActOBDTroubleCodes"},
        {"ActQuickConfigAutoSetup", "ActConfigAutoSetup"},
        {"ActQuickDiagnosticOtherTests", "ActDiagnosticOtherTests"},
        {"ActQuickConfigBasic", "ActConfigBasic"},
        {"ActQuickCalibrationModel", "ActCalibrationModel"},
        {"ActQuickInstallManual", "ActInstallManual"},
        {"ActQuickInstallSchemas", "ActInstallSchemas"},
        {"ActQuickOBDLiveData", "ActOBDLiveData"},
        {"ActQuickOBDTroubleCodes", "ActOBDTroubleCodes"},
        {"ActQuickRecorder", "ActRecorder"},
        {"ActMenuUpdateDevice", "ActUpdateDevice"},
    };
    return actions;
}

// Empty view for a name with no forwarding entry.
std::string_view ForwardTargetOf(std::string_view actionName) {
    for (const TForwardAction& a : ForwardActions())
        if (actionName == a.ActionName) return a.Target;
    return {};
}

// Run only after every other group has refused the name, so a listed name here counts as handled.
bool ActionWithoutEffect(std::string_view actionName) {
    static constexpr std::string_view kNames[] = {
        "ActUpdateCancel",     "ActUpdateOpenFile",     "ActPageConfigDI",         "ActDlgConfigDI",
        "ActPageDebugDI",      "ActPageOscilloscopeDI", "ActOscilloscopeSaveFile", "ActOscilloscopeLoadFile",
        "ActCalibrationAuto",  "ActOBDAdaptEnable",     "ActOBDProtocol",          "ActOBDAutoConnect",
        "ActShowDebugUI",      "ActGetCyclicLinPanelInfo", "ActGetLinPanelInfo",
        "ActCalibrationSetModelZelt", "ActCalibrationClearMapPetrolZelt", "ActCalibrationClearMapGasZelt",
    };
    return std::find(std::begin(kNames), std::end(kNames), actionName) != std::end(kNames);
}

// Rows must stay in enumerator order, Banks first and OBDAutoClear last, because
// ControllerDialogSpecOf indexes the array by the enumerator's value. A new dialog needs the
// enumerator, the count and a row in the same position.
const std::array<TControllerDialogSpec, kControllerDialogCount>& ControllerDialogs() {
    using D = TControllerDialog;
    static const std::array<TControllerDialogSpec, kControllerDialogCount> dialogs = {{
        {D::Banks, "ShowBanksConfigDialog", "TDlgBanksConfig", true, false},
        {D::Panel, "ShowPanelConfigDialog", "TDlgPanelConfig", true, true},
        {D::DiagnosticSettings, "ShowDiagnosticSettingsDialog", "TDlgDiagnosticSettings", true, true},
        {D::MapCorrConfig, "ShowMapCorrConfigDialog", "TDlgMapCorrConfig", true, true},
        {D::LiveReadings, "ShowLiveReadingsDialog", "TDlgReadings", false, true},
        {D::OBDAutoClear, "ShowOBDAutoClearDialog", "TDlgOBDAutoClear", true, true},
    }};
    return dialogs;
}

// Unchecked index: only the listed enumerators are valid.
const TControllerDialogSpec& ControllerDialogSpecOf(TControllerDialog dialog) {
    return ControllerDialogs()[static_cast<size_t>(dialog)];
}

std::string ControllerDialogCaption(TControllerDialog dialog) {
    switch (dialog) {
    case TControllerDialog::Banks: return _("Banks Configuration");
    case TControllerDialog::Panel: return _("Driver's panel configuration");
    case TControllerDialog::DiagnosticSettings: return _("Diagnostic codes - action settings");
    case TControllerDialog::MapCorrConfig: return _("Corrections map configuration");
    case TControllerDialog::LiveReadings: return _("Readings");
    case TControllerDialog::OBDAutoClear: return _("Automatically clear OBD errors");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

// LiveReadings is refused during the injector test or an update. OBDAutoClear is refused during an
// update, or when online without a compatible OBD module. Example: OBDCompatible false, OffLine
// true and no update leaves it allowed. The other dialogs are never refused here.
bool ControllerDialogRefused(TControllerDialog dialog, const TDialogRefusalInput& in) {
    switch (dialog) {
    case TControllerDialog::LiveReadings: return in.InjectorTestRunning || in.UpdateInProgress;
    case TControllerDialog::OBDAutoClear: return (!in.OBDCompatible && !in.OffLine) || in.UpdateInProgress;
    default: return false;
    }
}

std::string OBDAutoClearWarningText() {
    return _("The Auto-Clear tool allows automatic ereasing OBD2/EOBD data trouble codes (DTC) not related to fuel "
             "dose.") +
           "\r\n" + _("Do not use the Auto-Clear tool for frequent errors.") + "\r\n" +
           _("Auto-Clear tool can be used for errors for which it is difficult to find out the cause of their "
             "occurrence.") +
           "\r\n" + _("It is recommended to remove the cause of their occurrence rather than usage the Auto-Clear tool.") +
           "\r\n" + _("You activate Auto-Clear tool on your own responsibility.");
}

// programDir must already end with a separator, since nothing is inserted.
std::string ManualsFolder(const std::string& programDir) { return programDir + "Docs/"; }

// Only the language's file is checked; the English one is returned unchecked. A null exists also
// gives English. Example: "de" without the adapter gives Docs/_de_schema.pdf if that file exists,
// else Docs/_en_schema.pdf.
std::string SchemaDocumentPath(const std::string& programDir, const std::string& languageShort,
                               bool adapterStandalone, const std::function<bool(const std::string&)>& exists) {
    const std::string suffix = adapterStandalone ? "_schemaAdapter.pdf" : "_schema.pdf";
    const std::string path = ManualsFolder(programDir) + "_" + languageShort + suffix;
    if (exists && exists(path)) return path;
    return ManualsFolder(programDir) + "_en" + suffix;
}

std::string DocumentOpenFailureText(const std::string& path, const std::string& reason) {
    return _("Problem while opening:") + " " + path + "\r\n\r\n" + reason;
}

// The non-throwing overload reports a missing path through ec; the status itself is discarded.
std::string UnreachablePathReason(const std::string& path) {
    std::error_code ec;
    (void)std::filesystem::status(path, ec);
    return ec ? ec.message() : std::string();
}

// ---------------------------------------------------------------- the controller's side

namespace {

// A dialog's reference is cleared and the dialog freed when its modal show ends, also by an
// exception. Through the application logic a dialog that is a view is also registered as the
// active one.
class DialogScope {
public:
    // Keeps a reference to the caller's slot, so the slot must outlive the scope. The controller
    // passes its own FDialogs entry for this.
    DialogScope(TBaseLogic& logic, IForm*& reference) : FLogic(logic), FReference(reference) {}
    // Runs when the modal show returns or throws. The derived TLogic is preferred when present, so
    // that its own closing applies.
    ~DialogScope() {
        if (auto* logic = dynamic_cast<TLogic*>(&FLogic))
            logic->CloseForm(FReference);
        else
            FLogic.CloseForm(FReference);
    }
    // Copying is refused so the dialog is closed exactly once.
    DialogScope(const DialogScope&) = delete;
    DialogScope& operator=(const DialogScope&) = delete;

    // May leave the slot null; the destructor is then still called with it.
    void Create(const std::string& formClass) {
        if (auto* logic = dynamic_cast<TLogic*>(&FLogic))
            logic->CreateForm(formClass, FReference);
        else
            FLogic.CreateForm(formClass, FReference);
    }

private:
    TBaseLogic& FLogic;
    IForm*& FReference;
};

} // namespace

// Tries the groups in a fixed order: own handlers, page commands, forwarding, the oscilloscope
// beep, then the no-effect list. It returns false only for a name none of them knows. Example:
// "ActQuickRecorder" has no handler and no page, so it runs "ActRecorder".
bool TController::ExecuteNavigationCommand(const std::string& name) {
    // Member pointers are called on this.
    static const std::map<std::string, void (TController::*)()> handlers = {
        {"ActInstallManual", &TController::ActInstallManualExecute},
        {"ActInstallSchemas", &TController::ActInstallSchemasExecute},
        {"ActCheckVersionUpdate", &TController::ActCheckVersionUpdateExecute},
        {"ActShowExtraHints", &TController::ActShowExtraHintsExecute},
        {"ActSwitchToDiagnosticCodesAfterConnect", &TController::ActSwitchToDiagnosticCodesAfterConnectExecute},
        {"ActDiagnosticErrorSettings", &TController::ActDiagnosticErrorSettingsExecute},
        {"ActOBDAutoClear", &TController::ShowOBDAutoClearDialog},
    };
    if (auto it = handlers.find(name); it != handlers.end()) {
        (this->*(it->second))();
        return true;
    }
    if (const std::string_view page = NavigationPageOf(name); !page.empty()) {
        // The command's name goes along as the asking action.
        Form().ChangePage(std::string(page), name, true);
        return true;
    }
    // The target's own command decides (its enabled state and tab), so it is the one named.
    if (const std::string_view target = ForwardTargetOf(name); !target.empty()) {
        Execute(std::string(target));
        return true;
    }
    if (name == "ActStartOscilloscope") {
        Beep();
        return true;
    }
    return ActionWithoutEffect(name);
}

// An unreachable path is reported without calling the opener. A reachable path with no opener
// returns silently. When the opener fails, it fills reason for the same warning.
void TController::OpenDocument(const std::string& path) {
    std::string reason = UnreachablePathReason(path);
    if (reason.empty() && (!FDocumentOpener || FDocumentOpener->OpenDocument(path, reason))) return;
    FCommon.WarningMessage(DocumentOpenFailureText(path, reason));
}

void TController::ActInstallManualExecute() {
    // Opens the Docs folder itself, not a file in it.
    OpenDocument(ManualsFolder(FProgramDir.empty() ? ExecutableDir() : FProgramDir));
}

void TController::ActInstallSchemasExecute() {
    const std::string dir = FProgramDir.empty() ? ExecutableDir() : FProgramDir;
    // is_regular_file with an error code does not throw, and a folder of that name counts as
    // missing.
    OpenDocument(SchemaDocumentPath(dir, FCommon.GetLanguageShort(), FLogic.Base().AdapterStandalone(),
                                    [](const std::string& path) {
                                        std::error_code ec;
                                        return std::filesystem::is_regular_file(path, ec);
                                    }));
}

void TController::ActCheckVersionUpdateExecute() {
    // The reminder is due at the next check, whichever way the switch went.
    FCheckUpgradeAt = Now();
    FActions.SetHint("ActDeviceUpdate", "");
    // The setting copies the action's current checked state.
    FConfig.CheckVersionUpdate = FActions.Checked("ActCheckVersionUpdate");
}

void TController::ActShowExtraHintsExecute() {
    FConfig.ShowExtraHints = FActions.Checked("ActShowExtraHints");
    // Every hint is rebuilt, with or without the long descriptions.
    FLogic.Base().Bindings().PrepareBindingsForExtraHints();
    // Rebuilds the texts in the unchanged language so the hints pick up the new setting.
    LanguageChange(FCommon.GetLanguage(), true);
}

void TController::ActSwitchToDiagnosticCodesAfterConnectExecute() {
    FConfig.SwitchToDiagnosticCodesAfterConnect = FActions.Checked("ActSwitchToDiagnosticCodesAfterConnect");
}

// Tesk() is asked only after ControllerCompatible() holds.
bool TController::InjectorTestRunning() const {
    return ControllerCompatible() && Tesk().WorkTypeGasInjsEfficiencyTestActive();
}

void TController::ActDiagnosticErrorSettingsExecute() {
    // Beep's void result is returned, so the dialog is not opened.
    if (InjectorTestRunning()) return Beep();
    ShowDiagnosticSettingsDialog();
}

// Runs the refusal check first, then the external openers, then the guard against reopening. The
// auto-clear warning follows, then creation, preparation and the modal show. The slot is cleared
// by the scope afterwards.
void TController::ShowControllerDialog(TControllerDialog dialog) {
    const TControllerDialogSpec& spec = ControllerDialogSpecOf(dialog);
    TDialogRefusalInput refusal;
    refusal.InjectorTestRunning = InjectorTestRunning();
    refusal.UpdateInProgress = FLogic.Modules().Bootloader().UpdateInProgress();
    refusal.OBDCompatible = FLogic.Modules().OBD() && FLogic.Modules().OBD()->ModuleCompatible();
    refusal.OffLine = FManager.OffLineMode();
    if (ControllerDialogRefused(dialog, refusal)) return Beep();
    // Dialogs built by the layers above open through their own openers.
    if (dialog == TControllerDialog::LiveReadings && FShowLiveReadingsDialog) return FShowLiveReadingsDialog();
    if (dialog == TControllerDialog::Panel && FShowPanelConfigDialog) return FShowPanelConfigDialog();
    IForm*& reference = FDialogs[static_cast<size_t>(dialog)];
    // A filled slot means the dialog is already shown, so nothing more happens.
    if (reference) return;
    // The warning comes before each opening, ahead of creation.
    if (dialog == TControllerDialog::OBDAutoClear) FCommon.WarningMessage(OBDAutoClearWarningText());

    DialogScope scope(FLogic.Base(), reference);
    scope.Create(spec.FormClass);
    // Creation failed; the scope still closes the empty slot.
    if (!reference) return;
    if (auto* prepared = dynamic_cast<IControllerDialogForm*>(reference)) {
        // With automatic saving checked, Read and Write are hidden.
        if (spec.SettingsButtons) prepared->AttachSettingsButtons(!FActions.Checked("ActSettingsAutoSave"));
        prepared->PlaceOverOwner(spec.Maximised);
        // Captures this, so the query relies on the controller outliving the dialog.
        prepared->SetOnCloseQuery([this] { return ViewDialogCloseQuery(); });
    }
    // Blocks until the dialog closes; the scope's destructor then frees it.
    reference->ShowModal();
}

} // namespace tesk
