// The controller's small device-side commands: the fuel switch, the gas valve and the injector
// emulators, the camshaft RPM divider, the debug counters, the merge-mode information, the hidden
// model-page shortcuts, the wrong driver panel warning and the OBD connection controls.
#include "Application/core/Controller.h"

#include "Application/core/BaseLogic.h"
#include "Application/core/ModuleSetup.h"
#include "Device/Manager.h"
#include "Model/UserWrite.h"
#include "OBD/ModuleOBD.h"
#include "Services/Common.h"
#include "Services/Translation.h"
#include "Tesk/TeskCommands.h"
#include "Tesk/TeskModule.h"

#include <mutex>
#include <utility>

namespace tesk {

namespace {

// Switches the UI state's change monitor off for a program-made change of a variable and
// forgets the modified mark afterwards, also when the work throws.
class UnmonitoredChange {
public:
    // Both switches take VariablesLock, so a reader never sees monitoring half changed.
    explicit UnmonitoredChange(TGlobalUIState& ui) : FUI(ui) {
        TVariablesLockGuard lock(VariablesLock());
        FUI.SetMonitorChanges(false);
    }
    // The modified mark is cleared before monitoring resumes, so the program-made change never
    // marks the settings modified.
    ~UnmonitoredChange() {
        TVariablesLockGuard lock(VariablesLock());
        FUI.SetModified(false);
        FUI.SetMonitorChanges(true);
    }
    UnmonitoredChange(const UnmonitoredChange&) = delete;
    UnmonitoredChange& operator=(const UnmonitoredChange&) = delete;

private:
    TGlobalUIState& FUI;
};

} // namespace

bool TController::ExecuteHelperCommand(const std::string& name) {
    if (name == "ActHiddenSwitchFuel") {
        ActHiddenSwitchFuelExecute();
        return true;
    }
    // The model page reacts to its shortcuts itself.
    return name == "ActHiddenModelManualRead" || name == "ActHiddenModelManualWrite";
}

bool TController::TeskDoAction(int action) {
    // Wraps one DoAction in the atomic section. Callers must not already hold it.
    std::lock_guard lock(FManager.AtomicSection());
    return Tesk().DoAction(action);
}

void TController::PanelSwitchMouseDown(bool rightButton) {
    if (!FManager.DeviceCompatible()) return Beep();
    TTimersGuard timers(FLogic.Base(), "PanelSwitchMouseDown");
    WaitCursorGuard cursor(FCommon.UserInterface());
    TModuleTesk& tesk = Tesk();
    const TVariableList& ui = tesk.UIState();
    const auto* switchOn = ui.FindTyped<TBoolVariable>("RealSwitchOn");
    // The state and the switch's enabled flag come from one UserRead, so both belong to one
    // reading. A missing switch counts as off.
    const auto [state, on] =
        UserRead([&] { return std::pair(ui.IntValueOf("RealSystemState"), switchOn && switchOn->Enabled()); });
    const int action = FuelSwitchAction(state, tesk.ReleaseTest()('E'), on, !rightButton);
    TeskDoAction(action);
}

void TController::ActHiddenSwitchFuelExecute() {
    if (!FManager.DeviceCompatible()) return Beep();
    // The hidden fuel shortcut acts as a right-button press.
    PanelSwitchMouseDown(true);
}

void TController::EnableHiddenModelActions(bool modelActions, bool fuelAction) {
    FActions.SetShortCut("ActHiddenModelManualRead", modelActions ? "Esc" : "");
    FActions.SetShortCut("ActHiddenModelManualWrite", modelActions ? "Return" : "");
    FActions.SetEnabled("ActHiddenModelManualRead", modelActions);
    FActions.SetEnabled("ActHiddenModelManualWrite", modelActions);
    // The fuel shortcut is always Space; only its enabled state changes.
    FActions.SetShortCut("ActHiddenSwitchFuel", "Space");
    FActions.SetEnabled("ActHiddenSwitchFuel", fuelAction);
}

// The variable is set first, so the action sends the new value. The change is made unmonitored, so
// it does not mark the settings modified.
void TController::SetReadingAndSend(const char* variable, int value, int action, const std::string& sender) {
    if (!FLogic.Base().AuthorizedAction()) return Beep();
    TTimersGuard timers(FLogic.Base(), sender);
    WaitCursorGuard cursor(FCommon.UserInterface());
    UnmonitoredChange unmonitored(*FLogic.Base().UIState());
    if (TVariable* v = Tesk().UIState().FindVariable(variable)) UserSetIntValue(*v, value);
    TeskDoAction(action);
}

void TController::SetGasValveState(bool valveOpen) {
    // Open valve writes 0 and closed writes 1.
    SetReadingAndSend("RealValvePin", valveOpen ? 0 : 1, doACT_APP_setGasValveState, "SetGasValveState");
}

void TController::SetGasEmulatorState(int number) {
    if (!FLogic.Base().AuthorizedAction()) return Beep();
    const auto mask =
        ToggledEmulatorMask(static_cast<uint8_t>(UserReadInt(Tesk().UIState(), "RealEmulatorsOnOffMask")), number);
    // An empty result means the number names no emulator in the mask. Nothing is sent then.
    if (!mask) {
        FCommon.WarningMessage(_("There is no gas injector emulator with this number:") + " " +
                               std::to_string(number));
        return;
    }
    SetReadingAndSend("RealEmulatorsOnOffMask", *mask, doACT_APP_setGasEmulatorState, "SetGasEmulatorState");
}

void TController::SetAllGasEmulatorState(bool allGas) {
    // 255 sets all eight mask bits, 0 clears them.
    SetReadingAndSend("RealEmulatorsOnOffMask", allGas ? 255 : 0, doACT_APP_setGasEmulatorState,
                      "SetAllGasEmulatorState");
}

void TController::DetermineCamshaftDivider() {
    if (!FLogic.Base().AuthorizedAction()) return Beep();
    if (!FCommon.WarrantyYesNoQuestion(_("Determine RPM divider?"), "", true, false)) return;
    std::string error;
    // A missing variable gives empty text, and CamshaftRpmValue then reports its error. The guards
    // start only after a valid value.
    const std::string text = [&] {
        const TVariable* v = Tesk().UIState().FindVariable("LocalCamshaftRpmValue");
        return v ? UserReadFormatted(*v) : std::string();
    }();
    const auto rpm = CamshaftRpmValue(text, error);
    if (!rpm) return FCommon.WarningMessage(error);
    TTimersGuard timers(FLogic.Base(), "DetermineCamshaftDivider");
    WaitCursorGuard cursor(FCommon.UserInterface());
    TModuleTesk& tesk = Tesk();
    std::lock_guard lock(FManager.AtomicSection());
    // AppBasic is written before the RPM and the action, all in one atomic section.
    tesk.WriteConfiguration({"AppBasic"});
    tesk.SetRpmFromCamshaft = *rpm;
    tesk.DoAction(doACT_APP_determineCamshaftRpmDivider);
}

void TController::ClearDebugCounters(int cnt) {
    if (!FLogic.Base().AuthorizedAction()) return Beep();
    if (!FCommon.WarrantyYesNoQuestion(_("Clear debug counters?") + " [" + std::to_string(cnt) + "]", "", true, false))
        return;
    TTimersGuard timers(FLogic.Base(), "Clear debug counters");
    WaitCursorGuard cursor(FCommon.UserInterface());
    // Only counters 1 and 2 exist. Any other number beeps after the question.
    if (cnt == 1)
        TeskDoAction(doACT_APP_clearDebugCounters1);
    else if (cnt == 2)
        TeskDoAction(doACT_APP_clearDebugCounters2);
    else
        Beep();
}

void TController::ShowAutoConfigDriveGasInjFromRpmInfo() { FCommon.WarningMessage(MergeModeInformation()); }

int TController::ShowConfigSelectDialog(const std::vector<std::string>& options, const std::string& prompt) {
    // Returns -1 while a dialog is open or with no callback set. The Closed guard clears the flag
    // even if the callback throws.
    if (FConfigSelectDialogOpen || !FShowConfigSelectDialog) return -1;
    FConfigSelectDialogOpen = true;
    struct Closed {
        bool& open;
        ~Closed() { open = false; }
    } closed{FConfigSelectDialogOpen};
    return FShowConfigSelectDialog(options, prompt);
}

void TController::ShowWrongPanelDialogWarning() {
    TModuleTesk& tesk = Tesk();
    TVariable* type = tesk.UIState().FindVariable("DriverPanelType");
    // A missing type variable is read as 0.
    const TWrongPanel panel = WrongDriverPanel(type ? type->IntValue() : 0);
    // The answer may write to the device: no tick may run meanwhile.
    TTimersGuard timers(FLogic.Base(), "ShowWrongPanelDialogWarning");
    bool change = false, open = false;
    const bool dialogOpen =
        FPanelConfigDialogOpen ? FPanelConfigDialogOpen() : ControllerDialog(TControllerDialog::Panel) != nullptr;
    if (dialogOpen) {
        change = FCommon.OkCancelQuestion(WrongPanelDescription(panel, true) + "\r\n\r\n" +
                                              _("OK - Change to detected type") + "\r\n" + _("CANCEL - No changes"),
                                          "", true, false) == mrOk;
    } else {
        const int answer = FCommon.YesNoCancelQuestion(
            WrongPanelDescription(panel, true) + "\r\n\r\n" +
                _("YES - Change to detected type and open configuration dialog") + "\r\n" +
                _("NO - Open driver panel configuration dialog") + "\r\n" + _("CANCEL - No changes"),
            "", true, false);
        change = answer == mrYes;
        open = answer == mrYes || answer == mrNo;
    }
    // The change needs auto-save, an already shown warranty warning, or a confirmation, and the
    // variable must exist.
    if (change && type &&
        (FActions.Checked("ActSettingsAutoSave") || FCommon.WarrantyWarningShown() ||
         FCommon.WarrantyYesNoQuestion(_("Change driver panel type?"), "", true, false))) {
        WaitCursorGuard cursor(FCommon.UserInterface());
        UserSetIntValue(*type, panel.Detected);
        std::lock_guard lock(FManager.AtomicSection());
        tesk.WriteConfiguration({"AppPanel"});
    }
    if (!open) return;
    // Asked inside the UI tick: the dialog opens after it, so the tick goes on while it is shown.
    if (FSingleShot)
        FSingleShot(std::chrono::milliseconds(0), [this] { ShowPanelConfigDialog(); });
    else
        ShowPanelConfigDialog();
}

TOBDConnectionControls TController::EnableOBDConnectionActions() {
    TOBDConnectionControls c;
    // Without an OBD module, the actions follow default-constructed controls.
    if (const auto* obd = dynamic_cast<const TModuleOBD*>(FLogic.Modules().OBD())) {
        TVariablesLockGuard lock(VariablesLock());
        const TUIStateOBD& ui = obd->UIState();
        c = OBDConnectionControls(ui.OBDSystemDisconnected(),
                                  ui.OBDSystemDetecting() || ui.OBDSystemConnecting() || ui.OBDSystemConnected(),
                                  ui.IntValueOf("OBDProtocol_EE"));
    }
    FActions.SetEnabled("ActOBDDetect", c.Detect);
    FActions.SetEnabled("ActOBDConnect", c.Connect);
    FActions.SetEnabled("ActOBDDisconnect", c.Disconnect);
    return c;
}

TOBDAutoConnect TController::EnableOBDAutoConnectCheckBox() {
    // With no OBD module: type 0, adaptation off.
    TOBDAutoConnect a = OBDAutoConnect(0, false);
    if (const auto* obd = dynamic_cast<const TModuleOBD*>(FLogic.Modules().OBD())) {
        TVariablesLockGuard lock(VariablesLock());
        const TUIStateOBD& ui = obd->UIState();
        const auto* adaptation = ui.FindTyped<TBoolVariable>("OBDConfig_1_EE_isAdaptationEnabled");
        a = OBDAutoConnect(ui.IntValueOf("OBDAutoClearErrorsType"), adaptation && adaptation->Enabled());
    }
    FActions.SetEnabled("ActOBDAutoConnect", a.Possible);
    FActions.SetHint("ActOBDAutoConnect", a.Hint);
    return a;
}

bool TController::CmBOBDAutoConnectChanged(int itemIndex, const std::string& itemText) {
    auto* obd = dynamic_cast<TModuleOBD*>(FLogic.Modules().OBD());
    if (!obd || itemIndex < 0) return false;
    TVariable* type = obd->UIState().FindVariable("OBDAutoConnectType");
    std::string version;
    // Items 0 and 1, and any item off-line, are taken without a version check. Otherwise the OBD
    // version check must pass, or a warning is shown and the variable is left as it was.
    if (FManager.OffLineMode() || itemIndex < 2 || obd->CheckMinReleaseTeskandAdapterWarning("J", "D", version)) {
        if (type) UserSetIntValue(*type, itemIndex);
        return true;
    }
    FCommon.WarningMessage(itemText + "\r\n\r\n" + _("This option is available from version:") + version);
    return false;
}

} // namespace tesk
