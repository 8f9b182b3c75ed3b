/*
 * Runs the auto-setup dialog's exchanges with the controller through TModuleTesk. The start sends
 * the calibration parameters and configuration sections, then the next inspection and the start
 * action, and returns a translated reason at the first refusal. The cancel refreshes the readings,
 * stops the running work type, switches to petrol and writes the emulator mask, with change
 * monitoring held off by TMonitorChangesOff. Host callbacks that are empty are skipped.
 */
#include "Pages/core/AutoSetupSequence.h"

#include "Model/DevState.h"
#include "Model/UserWrite.h"
#include "Services/Translation.h"
#include "Tesk/TeskModule.h"
#include "Widgets/core/ReleaseGate.h"

namespace tesk {

// Reading the old flag and switching monitoring off both happen under the variables lock, so no
// other holder of the lock sees one without the other.
TMonitorChangesOff::TMonitorChangesOff(TGlobalUIState& ui) : FUI(ui) {
    TVariablesLockGuard lock(VariablesLock());
    FWas = FUI.MonitorChanges();
    FUI.SetMonitorChanges(false);
}

TMonitorChangesOff::~TMonitorChangesOff() {
    TVariablesLockGuard lock(VariablesLock());
    FUI.SetMonitorChanges(FWas);
}

namespace {
void Call(const std::function<void()>& f) {
    if (f) f();
}
void Wait(const TAutoSetupDeviceHost& host, int ms) {
    if (host.wait) host.wait(ms);
}
void ShortExit(const TAutoSetupDeviceHost& host, bool on) {
    if (host.shortExit) host.shortExit(on);
}
} // namespace

TAutoSetupStart StartAutoSetupOnDevice(TModuleTesk& module, TAutoSetupType type, const TAutoCalibrationParams& params,
                                       const std::string& release, const TAutoSetupDeviceHost& host) {
    TAutoSetupStart result;
    const auto start = StartActionFor(type);
    if (!start) return result;
    module.AutoCalibrationParams.Assign(params);
    if (!module.WriteConfiguration({"AppBasic", "AppStrategies", "AppPanel", "AppNozzle", "AppBank", "AppConfExtd"})) {
        result.error = Translate("The controller did not take the configuration.");
        return result;
    }
    if (!module.DoAction(doACT_APP_setNextInspection)) {
        result.error = Translate("The controller did not take the next inspection.");
        return result;
    }
    Call(host.refreshUI);
    // The short exit is switched on before the start action. It is switched back off only when the
    // start is refused, so on success it stays on for the running procedure.
    ShortExit(host, true);
    if (!module.DoAction(*start)) {
        ShortExit(host, false);
        result.error = Translate("The controller did not start the procedure.");
        return result;
    }
    // For the calibration types before release C, the maps and the adaptation are cleared after
    // the start. Their results are not checked, so a refused clear still reports started.
    if ((type == astAutoCalibration || type == astAutoSetupWithAutoCalibration) && !ReleaseAtLeast(release, "C")) {
        module.DoAction(doACT_APP_clearAllGasRpmMaps);
        module.DoAction(doACT_APP_clearMapAdaptationB1);
    }
    result.started = true;
    return result;
}

TAutoSetupCancel CancelAutoSetupOnDevice(TModuleTesk& module, TGlobalUIState& ui, const TAutoSetupDeviceHost& host) {
    Wait(host, 100);
    // Fresh readings bring RealSystemWorkType up to date before the stop action is chosen. When
    // nothing runs, nothing is sent.
    module.GetReadings();
    int32_t workType = 0;
    workType = UserReadInt(module.UIState(), "RealSystemWorkType");
    const auto stop = StopActionFor(workType);
    if (!stop) return TAutoSetupCancel::NothingRunning;
    if (!module.DoAction(*stop)) return TAutoSetupCancel::Failed;
    // Once the stop is taken, both the petrol switch and the emulator write are tried even if the
    // other fails. ok collects both results into Failed.
    bool ok = module.DoAction(doACT_APP_toPetrolImmediately);
    {
        const TMonitorChangesOff quiet(ui);
        if (TVariable* mask = module.UIState().FindVariable("RealEmulatorsOnOffMask"))
            ProgramWrite(*mask, [](TVariable& v) { v.SetIntValue(255); });
        ok = module.DoAction(doACT_APP_setGasEmulatorState) && ok;
    }
    Wait(host, 100);
    module.GetReadings();
    return ok ? TAutoSetupCancel::Cancelled : TAutoSetupCancel::Failed;
}

} // namespace tesk
