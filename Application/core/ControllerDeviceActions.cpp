// The controller's calibration and diagnostic commands that make the gas controller act at once:
// ignition sequence detection, setting the model, clearing the maps, aborting the auto-setup
// verification, and reading or clearing the stored diagnostic errors.
#include "Application/core/Controller.h"

#include "Application/core/BaseLogic.h"
#include "Application/core/ModuleSetup.h"
#include "Device/Manager.h"
#include "Model/UserWrite.h"
#include "Services/Common.h"
#include "Services/Format.h"
#include "Services/Translation.h"
#include "Tesk/TeskCommands.h"
#include "Tesk/TeskModule.h"

#include <map>
#include <mutex>
#include <optional>

namespace tesk {

namespace {

// Totals and step passed to FCommon.Sleep after a map clear and after a device action.
constexpr uint32_t kMapClearedWait = 300;
constexpr uint32_t kActionSettleWait = 100;
constexpr uint32_t kWaitStep = 50;

// Counts a device command under way, also when it throws.
struct DepthScope {
    int& depth;
    explicit DepthScope(int& d) : depth(d) { ++depth; }
    ~DepthScope() { --depth; }
};

void SetLocal(TModuleTesk& tesk, const char* name, int value) {
    // A variable the controller does not have is skipped silently.
    if (TVariable* v = tesk.UIState().FindVariable(name)) ProgramWrite(*v, [value](TVariable& var) { var.SetIntValue(value); });
}

} // namespace

bool TController::ExecuteDeviceActionCommand(const std::string& name) {
    // The handlers without arguments come from the table. The three that take fromAction are
    // dispatched below with true. Unknown names return false.
    static const std::map<std::string, void (TController::*)()> handlers = {
        {"ActConfigDetectIgnitionSeq", &TController::ActConfigDetectIgnitionSeqExecute},
        {"ActCalibrationAbortAutoVerify", &TController::ActCalibrationAbortAutoVerifyExecute},
        {"ActDiagnosticReadErrors", &TController::ActDiagnosticReadErrorsExecute},
        {"ActDiagnosticClearErrors", &TController::ActDiagnosticClearErrorsExecute},
    };
    if (auto it = handlers.find(name); it != handlers.end()) {
        (this->*(it->second))();
        return true;
    }
    if (name == "ActCalibrationSetModel") {
        ActCalibrationSetModelExecute(true);
    } else if (name == "ActCalibrationClearMapPetrol") {
        ActCalibrationClearMapPetrolExecute(true);
    } else if (name == "ActCalibrationClearMapGas") {
        ActCalibrationClearMapGasExecute(true);
    } else {
        return false;
    }
    return true;
}

void TController::RunDeviceCommand(const std::string& sender, const std::function<void()>& work) {
    // The guards unwind in reverse: depth, then cursor, then timers, so the timers resume last.
    TTimersGuard timers(FLogic.Base(), sender);
    WaitCursorGuard cursor(FCommon.UserInterface());
    DepthScope running(FDeviceCommandDepth);
    work();
}

void TController::ActConfigDetectIgnitionSeqExecute() {
    if (!FLogic.Base().AuthorizedAction()) return Beep();
    TModuleTesk& tesk = Tesk();
    // Needs release K. Otherwise the message names the first versions with detection.
    if (!tesk.CheckMinReleaseVersion("K")) {
        FCommon.WarningMessage(_("Available from version:") + tesk.ChooseVersion({"4.0K", "5.0K"}));
        return;
    }
    if (!tesk.CanDetectIgnitionSequence()) {
        FCommon.InformationMessage(_("Ignition sequence can only be detected on petrol") + "." + "\r\n" +
                                   Format("%s [%.02f].", {_("All petrol time readings must be greather than"), 0.0}));
        return;
    }
    RunDeviceCommand("ActConfigDetectIgnitionSeqExecute", [&] {
        // The action and the read-back of AppStrategies run in one atomic section, so no poll
        // comes between them.
        std::lock_guard lock(FManager.AtomicSection());
        tesk.DoAction(doACT_APP_detectIgnitionSequence);
        tesk.ReadConfiguration({"AppStrategies"});
    });
}

void TController::ClearMapCommand(bool gas, bool setModel, bool fromAction, const std::string& sender) {
    // Off the UI thread nothing is beeped, shown or guarded. Only the device work and its flags
    // run.
    const bool onUI = OnUIThread();
    if (!FLogic.Base().AuthorizedAction()) {
        if (onUI) Beep();
        return;
    }
    if (fromAction) {
        const std::string question = setModel ? _("Set model and clear GAS map?")
                                     : gas    ? _("Clear GAS map?")
                                              : _("Clear PETROL map?");
        if (!FCommon.WarrantyYesNoQuestion(question, "", false, true)) return;
    }
    // A page's queued write runs this on the polling thread, inside its own step: no timer, no
    // cursor and no widget is touched there.
    std::optional<TTimersGuard> timers;
    std::optional<WaitCursorGuard> cursor;
    std::optional<DepthScope> running;
    if (onUI) {
        timers.emplace(FLogic.Base(), sender);
        cursor.emplace(FCommon.UserInterface());
        running.emplace(FDeviceCommandDepth);
    }
    TModuleTesk& tesk = Tesk();
    bool modelCalculated = true;
    {
        std::lock_guard lock(FManager.AtomicSection());
        if (setModel) {
            // OnPageModelDoSetModel reports in modelCalculated whether a model point was found. If
            // WriteModel fails, the function returns with the map unchanged and no message.
            OnPageModelDoSetModel(modelCalculated);
            // A model the controller did not take leaves the gas map and the manual mark alone.
            if (modelCalculated && !tesk.WriteModel()) return;
        }
        if (modelCalculated) {
            tesk.DoAction(gas ? doACT_APP_clearMapGas : doACT_APP_clearMapPetrol);
            SetLocal(tesk, gas ? "LocalLastGasMapPointIdx" : "LocalLastPetrolMapPointIdx", 0);
            (gas ? tesk.ReadAllGasMapBlocks : tesk.ReadAllPetrolMapBlocks) = true;
            if (gas) SetLocal(tesk, "LocalModelManualChange", 0);
        }
    }
    if (!modelCalculated) {
        // The gas map is what the next calculation learns from: without a new model it stays.
        if (onUI)
            FCommon.InformationMessage(_("No model point could be calculated: the model was not set.") +
                                       "\r\n" + _("The GAS map was not cleared."));
        return;
    }
    if (!onUI) return;
    (gas ? OnPageMapAfterClearGasMap : OnPageMapAfterClearPetrolMap)();
    // After the page's own clear handling, the wait lets the device settle before the UI is
    // refreshed.
    FCommon.Sleep(kMapClearedWait, kWaitStep, false);
    FLogic.Base().ForceRefreshUI();
    FLogic.UpdateActivePage(true);
}

void TController::ActCalibrationSetModelExecute(bool fromAction) {
    // Arguments: gas, setModel. Setting a model always clears the gas map.
    ClearMapCommand(true, true, fromAction, "ActCalibrationSetModelExecute");
}

void TController::ActCalibrationClearMapPetrolExecute(bool fromAction) {
    ClearMapCommand(false, false, fromAction, "ActCalibrationClearMapPetrolExecute");
}

void TController::ActCalibrationClearMapGasExecute(bool fromAction) {
    ClearMapCommand(true, false, fromAction, "ActCalibrationClearMapGasExecute");
}

void TController::ActCalibrationAbortAutoVerifyExecute() {
    if (!FLogic.Base().AuthorizedAction()) return Beep();
    if (!FCommon.WarrantyYesNoQuestion(_("Abort Auto-Setup verification?"), "", false, true)) return;
    RunDeviceCommand("BtnCancelAutoverify", [this] {
        TModuleTesk& tesk = Tesk();
        // TeskDoAction takes the atomic section itself, so the read-back takes it again only after
        // the wait.
        TeskDoAction(doACT_APP_autoVerification_STOP);
        FCommon.Sleep(kActionSettleWait, kWaitStep, false);
        {
            std::lock_guard lock(FManager.AtomicSection());
            tesk.ReadParametersAfterAutoVerify();
        }
        FLogic.Base().ForceRefreshUI();
    });
}

void TController::ReadDiagnosticErrors() {
    TModuleTesk& tesk = Tesk();
    {
        std::lock_guard lock(FManager.AtomicSection());
        // Errors and freeze frames are read under one lock. The UI is then only flagged for a
        // refresh.
        tesk.ReadActualEepromErrors();
        tesk.GetFreezeFrames();
    }
    FManager.SetUpdateUIRequired(true);
}

void TController::ActDiagnosticReadErrorsExecute() {
    if (!FLogic.Base().AuthorizedAction() || InjectorTestRunning()) return Beep();
    Execute("ActDiagnosticCodes");
    RunDeviceCommand("ActDiagnosticReadErrorsExecute", [this] { ReadDiagnosticErrors(); });
}

void TController::ActDiagnosticClearErrorsExecute() {
    if (!FLogic.Base().AuthorizedAction() || InjectorTestRunning()) return Beep();
    if (!FCommon.WarrantyYesNoQuestion(_("Clear diagnostic codes?"), "", false, true)) return;
    RunDeviceCommand("ActDiagnosticClearErrorsExecute", [this] {
        // Reading again after the wait shows the list as the device now holds it.
        TeskDoAction(doACT_APP_clearAllErrors);
        FCommon.Sleep(kActionSettleWait, kWaitStep, false);
        ReadDiagnosticErrors();
    });
}

} // namespace tesk
