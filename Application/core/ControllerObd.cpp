// The controller's commands for the car's OBD link: detect the protocol, connect, disconnect,
// read and clear the trouble codes, reset the fuel-trim adaptation, clear the automatic clearing's
// codes and counters, and the offer to connect after a detection.
#include "Application/core/Controller.h"

#include "Application/core/BaseLogic.h"
#include "Application/core/ModuleSetup.h"
#include "Device/Manager.h"
#include "Model/UserWrite.h"
#include "OBD/ModuleOBD.h"
#include "Services/Common.h"
#include "Services/Format.h"
#include "Services/Translation.h"
#include "Tesk/TeskCommands.h"
#include "Tesk/TeskModule.h"

#include <map>
#include <mutex>
#include <utility>

namespace tesk {

namespace {

// Passed as both of the first two arguments of FCommon.Sleep after the ACE clearing action has
// been sent.
constexpr uint32_t kACEClearWait = 50;

// The OBD module when it is compatible, else null.
TModuleOBD* CompatibleOBD(TModuleSetup& modules) {
    // dynamic_cast gives null when the setup's OBD module is not a TModuleOBD, so callers refuse a
    // foreign module and an incompatible one alike.
    auto* obd = dynamic_cast<TModuleOBD*>(modules.OBD());
    return obd && obd->ModuleCompatible() ? obd : nullptr;
}

} // namespace

// The table is built once, on the first call; an unknown name returns false and runs nothing, a
// known one runs its handler through the member pointer and returns true.
bool TController::ExecuteOBDCommand(const std::string& name) {
    static const std::map<std::string, void (TController::*)()> handlers = {
        {"ActOBDDetect", &TController::ActOBDDetectExecute},
        {"ActOBDConnect", &TController::ActOBDConnectExecute},
        {"ActOBDDisconnect", &TController::ActOBDDisconnectExecute},
        {"ActQuickOBDEstablishConnection", &TController::ActQuickOBDEstablishConnectionExecute},
        {"ActOBDReadErrors", &TController::ActOBDReadErrorsExecute},
        {"ActOBDClearErrors", &TController::ActOBDClearErrorsExecute},
        {"ActOBDAdaptReset", &TController::ActOBDAdaptResetExecute},
    };
    auto it = handlers.find(name);
    if (it == handlers.end()) return false;
    (this->*(it->second))();
    return true;
}

// Unlike the commands below, this needs only a TModuleOBD, not a compatible one; without one, no
// offer handler is installed.
void TController::AttachOBDConnectOffer() {
    auto* obd = dynamic_cast<TModuleOBD*>(FLogic.Modules().OBD());
    if (!obd) return;
    // Raised on the polling thread while it copies the readings (variables' lock held, maybe the
    // manager's too): nothing may wait or reach the controller there, so the offer hops to the UI
    // thread and finds out there whether the controller still exists. The copy that raises it
    // holds the variables' lock, so the handler is installed under it.
    TVariablesLockGuard lock(VariablesLock());
    // The handler captures only the common services and a weak reference, so the polling thread
    // never touches the controller: the path runs from the polling thread, through InvokeLater to
    // the UI thread, past the alive check, into OBDConnectInvokeLater.
    obd->UIState().OnOBDConnectInvokeLater = [common = &FCommon, alive = std::weak_ptr<TController*>(FAlive)] {
        common->InvokeLater([alive] {
            if (auto controller = alive.lock()) (*controller)->OBDConnectInvokeLater();
        });
    };
}

// Runs on the UI thread. When a single-shot timer is set, the offer waits kOBDConnectOfferDelay;
// otherwise it is only queued behind current UI work. Because time passes, the controller's
// existence is checked again when it fires.
void TController::OBDConnectInvokeLater() {
    auto offer = [alive = std::weak_ptr<TController*>(FAlive)] {
        auto controller = alive.lock();
        if (!controller) return;
        (*controller)->RunWhenIdle([controller = *controller] {
            // The flag makes the connect command ask the protocol question instead of the warranty
            // one; the command lowers it at once, so only this one run asks.
            controller->FAskForOBDConnection = true;
            controller->ActOBDConnectExecute();
        });
    };
    if (FSingleShot)
        FSingleShot(kOBDConnectOfferDelay, std::move(offer));
    else
        FCommon.InvokeLater(std::move(offer));
}

void TController::ActOBDDetectExecute() {
    TModuleOBD* obd = CompatibleOBD(FLogic.Modules());
    // Detection starts only from the disconnected state; any other state, or no compatible module,
    // gives a beep.
    if (!obd || !UserRead([obd] { return obd->UIState().OBDSystemDisconnected(); })) return Beep();
    RunDeviceCommand("ActOBDDetectExecute", [&] {
        // The manager's atomic section is held for the action, as in each device command of this
        // file.
        std::lock_guard lock(FManager.AtomicSection());
        obd->DoAction(doACT_OBD_DETECT_PROTOCOL);
    });
}

void TController::ActOBDConnectExecute() {
    TModuleOBD* obd = CompatibleOBD(FLogic.Modules());
    TUIStateOBD* ui = obd ? &obd->UIState() : nullptr;
    // Connecting needs the disconnected state and an OBDProtocol_EE above zero; otherwise beep.
    if (!ui || !UserRead([ui] { return ui->OBDSystemDisconnected() && ui->IntValueOf("OBDProtocol_EE") > 0; }))
        return Beep();
    bool go = true;
    if (FAskForOBDConnection) {
        FAskForOBDConnection = false;
        const TVariable* protocol = ui->FindVariable("OBDProtocol_EE");
        // When the variable is missing, the protocol part of the message is empty, but the
        // question is still asked.
        go = FCommon.YesNoQuestion(Format("%s: %s\r\n\r\n%s", {_("Detected OBD protocol"),
                                                                 protocol ? UserReadFormatted(*protocol) : std::string(),
                                                                 _("Connect to the OBD?")}),
                                   "", false, true);
    } else if (FLogic.Base().UIState()->Modified() && !FActions.Checked("ActSettingsAutoSave") &&
               !FCommon.WarrantyWarningShown()) {
        // The warranty question comes only when the pages hold unwritten changes, auto-save is off
        // and the warning has not been shown yet; refusing either question ends the command
        // without a beep.
        go = FCommon.WarrantyYesNoQuestion("", "", false, true);
    }
    if (!go) return;
    bool written = false;
    // written stays false unless the OBD settings write succeeds inside the command, so a failed
    // write, or a body that does not run, ends in a beep below.
    RunDeviceCommand("ActOBDConnectExecute", [&] {
        std::lock_guard lock(FManager.AtomicSection());
        // Settings the device did not take keep their unwritten mark, and the link is not
        // connected with whatever protocol the device still holds.
        written = obd->WriteConfig(TSectionNames{snOBDSettings});
        if (!written) return;
        {
            // The page-wide modified flag is cleared under the variables' lock, which is taken
            // while the atomic section is already held.
            TVariablesLockGuard variables(VariablesLock());
            FLogic.Base().UIState()->SetModified(false);
        }
        obd->DoAction(doACT_OBD_CONNECT);
    });
    if (!written) Beep();
}

void TController::ActOBDDisconnectExecute() {
    TModuleOBD* obd = CompatibleOBD(FLogic.Modules());
    // Detecting, connecting and connected all count as busy; disconnecting is allowed only from
    // these states.
    const auto busy = [](const TUIStateOBD& ui) {
        return ui.OBDSystemDetecting() || ui.OBDSystemConnecting() || ui.OBDSystemConnected();
    };
    if (!obd || !UserRead([&] { return busy(obd->UIState()); })) return Beep();
    RunDeviceCommand("ActOBDDisconnectExecute", [&] {
        std::lock_guard lock(FManager.AtomicSection());
        const TUIStateOBD& ui = obd->UIState();
        // The state is read again under the atomic section because it may have changed since the
        // check above: a running detection is cancelled, a connection being made or held is
        // closed, and a state that went idle meanwhile gives a beep.
        const auto [detecting, connected] = UserRead(
            [&] { return std::pair(ui.OBDSystemDetecting(), ui.OBDSystemConnecting() || ui.OBDSystemConnected()); });
        if (detecting)
            obd->DoAction(doACT_OBD_CANCEL_DETECT_PROTOCOL);
        else if (connected)
            obd->DoAction(doACT_OBD_DISCONNECT);
        else
            Beep();
    });
}

void TController::ActQuickOBDEstablishConnectionExecute() {
    // The live-data view opens first whatever the outcome; the detection that follows still beeps
    // when the link is not disconnected.
    Execute("ActOBDLiveData");
    ActOBDDetectExecute();
}

void TController::ActOBDReadErrorsExecute() {
    TModuleOBD* obd = CompatibleOBD(FLogic.Modules());
    if (!obd || !UserRead([obd] { return obd->UIState().OBDSystemConnected(); })) return Beep();
    // The trouble-codes view opens before the start is tried, so it is shown even when the module
    // refuses.
    Execute("ActOBDTroubleCodes");
    bool accepted = false;
    RunDeviceCommand("ActOBDReadErrorsExecute", [&] {
        std::lock_guard lock(FManager.AtomicSection());
        accepted = obd->StartReadingTroubleCodes();
    });
    if (!accepted) Beep();
}

void TController::ActOBDClearErrorsExecute() {
    TModuleOBD* obd = CompatibleOBD(FLogic.Modules());
    if (!obd || !UserRead([obd] { return obd->UIState().OBDSystemConnected(); })) return Beep();
    if (!FCommon.WarrantyYesNoQuestion(_("Clear OBD trouble codes and freeze frame?"), "", false, true)) return;
    Execute("ActOBDTroubleCodes");
    bool accepted = false;
    RunDeviceCommand("ActOBDClearErrorsExecute", [&] {
        std::lock_guard lock(FManager.AtomicSection());
        // The flag is lowered first and raised only when the clearing was accepted, so a refused
        // start leaves it false.
        obd->SetMemOBDClearRequired(false);
        accepted = obd->StartClearingTroubleCodes();
        if (accepted) obd->SetMemOBDClearRequired(true);
    });
    if (!accepted) Beep();
}

void TController::ActOBDAdaptResetExecute() {
    // No OBD module is needed here: the actions go through TeskDoAction, and the command needs an
    // authorized action and at least release "C".
    if (!FLogic.Base().AuthorizedAction() || !Tesk().CheckMinReleaseVersion("C")) return Beep();
    if (!FCommon.WarrantyYesNoQuestion(_("Reset Ezu adaptation?"), "", false, true)) return;
    RunDeviceCommand("ActOBDAdaptResetExecute", [this] {
        // The two tables are cleared one after the other; the results of TeskDoAction are not
        // looked at.
        TeskDoAction(doACT_APP_clearOBDAdaptTableB1);
        TeskDoAction(doACT_APP_clearOBDAdaptTableB2);
    });
}

void TController::OBDACEClearCodesAndCounters() {
    // Compatibility is checked before the question so that the beep comes early; the command body
    // checks again.
    if (!CompatibleOBD(FLogic.Modules())) return Beep();
    if (!FCommon.WarrantyYesNoQuestion(_("Clear saved OBD trouble codes and all counters?"), "", false, true)) return;
    RunDeviceCommand("OBDACEClearCodesAndCounters", [this] {
        // The question may have outlasted the connection.
        TModuleOBD* obd = CompatibleOBD(FLogic.Modules());
        if (!obd) return;
        {
            std::lock_guard lock(FManager.AtomicSection());
            obd->DoAction(doACT_OBD_ACE_ClearCodesAndCounters);
        }
        // The wait runs after the atomic section is released, so the section is not held during
        // it.
        FCommon.Sleep(kACEClearWait, kACEClearWait, false);
    });
}

} // namespace tesk
