// The Read / Standard / Write commands with the warranty question, the auto-save switch, the
// enabling of the settings commands, and the close check of the main window and the view dialogs.
#include "Application/core/Controller.h"

#include "Application/core/BaseLogic.h"
#include "Application/core/Config.h"
#include "Application/core/ModuleSetup.h"
#include "Bootloader/ModuleBootloader.h"
#include "Device/Manager.h"
#include "Recorder/DataRecorder.h"
#include "Services/Common.h"
#include "Services/Translation.h"
#include "Tesk/TeskCommands.h"
#include "Tesk/TeskModule.h"

namespace tesk {

namespace {

// The settings commands' frame: timers stopped and the hourglass shown for the work, both put
// back also when it throws.
class SettingsFrame {
public:
    SettingsFrame(TBaseLogic& logic, const char* sender, IUserInterface& ui) : FTimers(logic, sender), FCursor(ui) {}

private:
    TTimersGuard FTimers;
    WaitCursorGuard FCursor;
};

// While the write that switching auto-save triggers runs, the logic writes at once (auto-save off)
// and tells the pages which way it was switched; afterwards it follows the switch, also when the
// write throws.
class AutoSaveSwitch {
public:
    AutoSaveSwitch(IControllerLogic& logic, bool on) : FLogic(logic), FOn(on) {
        FLogic.SetAutoSaveChanges(false);
        FLogic.SetAutoSaveState(on ? asEnabled : asDisabled);
    }
    ~AutoSaveSwitch() {
        FLogic.SetAutoSaveState(asUnchanged);
        FLogic.SetAutoSaveChanges(FOn);
    }
    AutoSaveSwitch(const AutoSaveSwitch&) = delete;
    AutoSaveSwitch& operator=(const AutoSaveSwitch&) = delete;

private:
    IControllerLogic& FLogic;
    bool FOn;
};

constexpr const char* kPageCommands[] = {"ActSettingsRead", "ActSettingsWrite", "ActSettingsStandard"};
constexpr const char* kViewCommands[] = {"ActViewSettingsRead", "ActViewSettingsWrite", "ActViewSettingsStandard"};

} // namespace

bool TController::ExecuteSettingsCommand(const std::string& name) {
    if (name == "ActSettingsRead" || name == "ActViewSettingsRead") {
        ActSettingsReadExecute();
    } else if (name == "ActSettingsStandard" || name == "ActViewSettingsStandard") {
        ActSettingsStandardExecute();
    } else if (name == "ActSettingsWrite" || name == "ActViewSettingsWrite") {
        ActSettingsWriteExecute(true);
    } else if (name == "ActSettingsAutoSave") {
        ActSettingsAutoSaveExecute();
    } else {
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- Read, Standard, Write

void TController::ActSettingsReadExecute() {
    // A locked device may be read.
    if (!FManager.DeviceCompatible()) return Beep();
    if (!FLogic.CheckSettingsAction(sbRead)) return FActions.SetEnabled("ActSettingsRead", false);
    SettingsFrame frame(FLogic.Base(), "ActSettingsReadExecute", FCommon.UserInterface());
    if (!FLogic.PerformSettingsAction(sbRead)) return;
    FLogic.Base().UIState()->SetModified(false);
    FLogic.Base().Bindings().ForceBindingEvents("");
}

void TController::ActSettingsStandardExecute() {
    if (!FLogic.Base().AuthorizedStandardAction()) return Beep();
    if (!FLogic.CheckSettingsAction(sbStandard)) return FActions.SetEnabled("ActSettingsStandard", false);
    SettingsFrame frame(FLogic.Base(), "ActSettingsStandardExecute", FCommon.UserInterface());
    FLogic.PerformSettingsAction(sbStandard);
}

bool TController::ActSettingsWriteExecute(bool fromAction) {
    if (!FLogic.Base().AuthorizedAction()) {
        Beep();
        return false;
    }
    if (!FLogic.CheckSettingsAction(sbWrite)) {
        FActions.SetEnabled("ActSettingsWrite", false);
        return false;
    }
    TGlobalUIState& ui = *FLogic.Base().UIState();
    if (fromAction && !FCommon.WarrantyWarningShown() && !FCommon.WarrantyYesNoQuestion("", "", false, true)) {
        // The flag's change notification puts the Write check mark back in step with it.
        const bool modified = ui.Modified();
        ui.SetModified(!modified);
        ui.SetModified(modified);
        return false;
    }
    SettingsFrame frame(FLogic.Base(), "ActSettingsWriteExecute", FCommon.UserInterface());
    if (!FLogic.PerformSettingsAction(sbWrite)) return false;
    Tesk().WriteSettingsPerformed = true;
    // The notification comes with the flag clear, whether or not it was set.
    if (!ui.Modified()) ui.SetModified(true);
    ui.SetModified(false);
    return true;
}

void TController::ActSettingsAutoSaveExecute() {
    const bool on = FActions.Checked("ActSettingsAutoSave");
    {
        AutoSaveSwitch writing(FLogic, on);
        // Whatever is unwritten is written now, whichever way the switch went.
        if (FManager.DeviceCompatible()) ActSettingsWriteExecute(false);
    }
    UpdateSettingsActions(true);
    FConfig.AutoSave = on;
    if (FBrenmoForm) FBrenmoForm->UpdateGUIToHardware();
}

void TController::UpdateSettingsActions(bool checkSupport) {
    const bool view = FLogic.ViewDialogOpen();
    const bool locked = ControllerCompatible() && DeviceLocked();
    if (!checkSupport || view || locked)
        for (const char* const* names : {kPageCommands, kViewCommands})
            for (int i = 0; i < 3; ++i) FActions.SetEnabled(names[i], false);
    if (!checkSupport) return;
    const char* const* names = view ? kViewCommands : kPageCommands;
    FActions.SetEnabled(names[0], FLogic.CheckSettingsAction(sbRead));
    if (locked) return;
    FActions.SetEnabled(names[1], FLogic.CheckSettingsAction(sbWrite) && !FActions.Checked("ActSettingsAutoSave"));
    FActions.SetEnabled(names[2], FLogic.CheckSettingsAction(sbStandard));
}

// ---------------------------------------------------------------- closing

bool TController::ApplicationCloseQuery() { return Form().ApplicationCloseQuery(); }

bool TController::CanCloseForm(bool mainWindow) {
    if (!mainWindow || !FManager.OffLineMode()) return true;
    return CheckSaveOfflineSettings(true);
}

bool TController::FormCloseQuery(bool mainWindow) {
    // A recording that was never saved ends with the program: asked about after the settings.
    const auto offLineClose = [this, mainWindow] {
        return CanCloseForm(mainWindow) && (!mainWindow || ClosingKeepsRecording());
    };
    if (FManager.OffLineMode()) return offLineClose();
    if (FManager.PendingSettingsWrite()) {
        if (!ClosingWithPendingWrite()) return false;
        // Discarded, or off-line now: the close goes on as it would without the write.
        if (FManager.OffLineMode()) return offLineClose();
    }
    FCloseRefusedAt.reset();
    if (!CanCloseForm(mainWindow) || !ApplicationCloseQuery()) return false;
    if (mainWindow && !ClosingKeepsRecording()) return false;
    if (ControllerCompatible() && Tesk().WorkTypeGasInjsEfficiencyTestActive() && !ClosingStopsInjectorTest())
        return false;
    TModuleBootloader& boot = FLogic.Modules().Bootloader();
    if (!FManager.OffLineMode() && boot.UpdateInProgress()) {
        if (!FCommon.YesNoQuestion(_("Cancel update?"), "", false, true)) return false;
        boot.SetExternalBlocked(true);
        boot.CancelUpdate();
    }
    return true;
}

bool TController::ClosingWithPendingWrite() {
    // The queued write normally goes out within half a second: the first tries are refused.
    const auto now = Now();
    if (!FCloseRefusedAt) FCloseRefusedAt = now;
    if (now - *FCloseRefusedAt < kStuckWriteAfter) {
        Beep();
        return false;
    }
    // A write that waits this long will not go out (the device stopped answering while the line
    // stayed open); the user decides what becomes of it.
    const int answer = FCommon.YesNoCancelQuestion(
        _("Settings changes are still waiting to be written to the device.") + "\r\n\r\n" +
            _("YES - discard the changes and close") + "\r\n" +
            _("NO - switch to OFF-LINE mode (the settings can then be saved to file)") + "\r\n" +
            _("CANCEL - keep waiting"),
        "", false, true);
    if (answer != mrYes && answer != mrNo) return false;
    // Off-line the edits stay in the page for the save-to-file question; the queue would only
    // write them into whichever device connects next.
    for (const TPendingSettingsWrite& entry : FManager.PendingSettingsWrites()) entry.Target->Withdraw();
    if (answer == mrNo) MarkDeviceOffline(true, true);
    return true;
}

bool TController::ClosingKeepsRecording() {
    if (!Recorder().Unsaved()) return true;
    switch (FCommon.YesNoCancelQuestion(_("The recording is not saved. Save it?"), "", true, false)) {
    case mrYes: return SaveRecording(); // a cancelled or failed save keeps the program open
    case mrNo: return true;
    default: return false;
    }
}

bool TController::ClosingStopsInjectorTest() {
    if (!FCommon.YesNoQuestion(_("Cancel gas injectors test?"), "", false, true)) return false;
    if (TeskDoAction(doACT_APP_gasInjectorsTest_STOP)) return true;
    // The test may still drive the injectors: closing now is the user's choice.
    return FCommon.YesNoQuestion(_("The gas injectors test could not be stopped.") + "\r\n\r\n" + _("Close anyway?"), "",
                                 false, true);
}

} // namespace tesk
