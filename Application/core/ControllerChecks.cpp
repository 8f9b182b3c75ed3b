// The checks the UI tick runs after a connection: the device types this program knows, the
// first-generation adapter, substitute devices, firmware that needs a newer program, the locked
// controller, and the reminder of a firmware or program update.
#include "Application/core/Controller.h"

#include "Adapter/ModuleAdapter.h"
#include "Adapter/ModuleAdapterV1.h"
#include "Application/core/BaseLogic.h"
#include "Application/core/Config.h"
#include "Application/core/ConnectionChecks.h"
#include "Application/core/ModuleSetup.h"
#include "Device/Manager.h"
#include "Model/UserWrite.h"
#include "Services/Common.h"
#include "Services/Translation.h"
#include "Tesk/TeskModule.h"

namespace tesk {

namespace {

// Raised while its message is on screen; lowered also when showing it throws, so that an
// exception does not silence the check for the rest of the run.
class Semaphore {
public:
    explicit Semaphore(bool& flag) : FFlag(flag) { FFlag = true; }
    ~Semaphore() { FFlag = false; }
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

private:
    bool& FFlag;
};

constexpr const char* kUpdatePage = "PageDeviceUpdate";

// The identity is the polling thread's to write (on every connect): read under the variables' lock.
uint8_t AppRelease(const TDeviceInfo& info) {
    return UserRead([&info] { return info.AppReleaseVersion().ByteValue(); });
}
int ApplicationType(const TDeviceInfo& info) {
    return UserRead([&info] { return info.TesterApplicationType().IntValue(); });
}

} // namespace

// ---------------------------------------------------------------- the tick's part

bool TController::ChecksMayWarn() {
    // A controller in calibration, auto-setup or a test, or a locked one, is left undisturbed.
    return FLogic.Base().AdapterStandalone() || (Tesk().WorkTypeNormalActive() && !DeviceLocked());
}

bool TController::RunConnectionChecks(bool emptyDevice) {
    const bool standalone = FLogic.Base().AdapterStandalone();
    if (CheckAdapterV1Connected() && standalone && !FSemaphoreAdapterV1) {
        Form().Terminate();
        return false;
    }
    // A first-generation adapter beside a controller no longer skips the checks below: the
    // controller still gets its own warnings and reminders.
    const bool controller = ControllerCompatible();
    const bool adapter = AdapterCompatible();
    // The types come with the identities: checked again only when a device came or went or a
    // new connection read them.
    if (FApplicationTypesPassed != TIdentityKey{controller, adapter}) {
        if (controller && !standalone && !CheckGasEcuApplicationType()) return false;
        if (adapter && !CheckAdapterApplicationType()) return false;
        FApplicationTypesPassed = TIdentityKey{controller, adapter};
    }

    const bool viewOpen = FLogic.ViewDialogOpen();
    if (emptyDevice && FManager.DeviceCompatible() && !FSemaphoreUpdateMessage && !viewOpen) CheckEmptyDevice();
    if (!(controller || adapter) || FSemaphoreUpdateMessage || viewOpen || !ChecksMayWarn()) return true;
    CheckGasEcuOrAdapterServiceMode();
    CheckIncompatibleFirmwareSoftware();
    if (FCheckUpgradeAt && Now() >= *FCheckUpgradeAt && !FSemaphoreSessionWarning && !FSemaphoreUpdateMessage)
        RunUpgradeReminder();
    return true;
}

void TController::RunUpgradeReminder() {
    FCheckUpgradeAt = Now() + kUpgradeReminder;
    std::string text;
    CheckIfFirmwareUpgradePossible(FActions.Checked("ActCheckVersionUpdate"), text);
    // Read again: the first question may have switched the reminder off.
    if (text.empty()) CheckSoftwareCompatible(FActions.Checked("ActCheckVersionUpdate"), text);
    FActions.SetHint("ActDeviceUpdate", text);
}

// ---------------------------------------------------------------- device types

bool TController::CheckAdapterV1Connected() {
    if (FSemaphoreAdapterV1) return true;
    TModuleAdapterV1& v1 = FLogic.Modules().AdapterV1();
    if (!v1.ModuleCompatible()) return false;
    if (v1.PresentInSession()) {
        v1.SetPresentInSession(false);
        Semaphore shown(FSemaphoreAdapterV1);
        FCommon.ErrorMessage(AdapterV1Text(), AdapterV1Caption(v1.GetApplicationTypeString(false)));
    }
    return true;
}

bool TController::CheckGasEcuApplicationType() {
    std::string supported;
    if (Tesk().CheckApplicationTypeValid(supported)) return true;
    // The program ends after the first refusal; until it has, nothing else is checked or asked.
    if (FApplicationTypeRefused) return false;
    FApplicationTypeRefused = true;
    FSemaphoreSessionWarning = true;
    TimerThreadStop("CheckGasEcuApplicationType");
    TimerMainStop("CheckGasEcuApplicationType");
    TModuleTesk& tesk = Tesk();
    FCommon.ErrorMessage(ApplicationTypeErrorText(
        false, supported, tesk.GetApplicationTypeString(ApplicationType(tesk.Info()), false)));
    Form().Terminate();
    return false;
}

bool TController::CheckAdapterApplicationType() {
    TModuleAdapter& adapter = FLogic.Modules().Adapter();
    std::string supported;
    if (adapter.CheckApplicationTypeValid(supported)) return true;
    if (FApplicationTypeRefused) return false;
    FApplicationTypeRefused = true;
    FSemaphoreSessionWarning = true;
    TimerThreadStop("CheckAdapterApplicationType");
    TimerMainStop("CheckAdapterApplicationType");
    FCommon.ErrorMessage(ApplicationTypeErrorText(
        true, supported, adapter.GetApplicationTypeString(ApplicationType(adapter.Info()), false)));
    Form().Terminate();
    return false;
}

// ---------------------------------------------------------------- once per connection

void TController::CheckGasEcuOrAdapterServiceMode() {
    if (FServiceModeWarningShown || FSemaphoreSessionWarning) return;
    const std::string text = ServiceModeWarningText(Tesk().ServiceModeActive(), FLogic.Modules().Adapter().ServiceModeActive());
    if (text.empty()) return;
    {
        Semaphore shown(FSemaphoreSessionWarning);
        FCommon.WarningMessage(text);
    }
    FServiceModeWarningShown = true;
}

void TController::CheckIncompatibleFirmwareSoftware() {
    if (FIncompatibleFirmSoftWarningShown || FSemaphoreSessionWarning) return;
    // The minimums come with the identities: a pass holds until a device comes or goes or a new
    // connection reads them again.
    const TIdentityKey key{ControllerCompatible(), AdapterCompatible()};
    if (FFirmwareMinimumPassed == key) return;
    std::string controllerRequired, adapterRequired, program;
    const bool controller = Tesk().IncompatibleFirmwareSoftware(controllerRequired, program);
    const bool adapter = FLogic.Modules().Adapter().IncompatibleFirmwareSoftware(adapterRequired, program);
    const std::string text = IncompatibleFirmwareText(controller, controllerRequired, adapter, adapterRequired);
    if (text.empty()) {
        FFirmwareMinimumPassed = key;
        return;
    }
    {
        Semaphore shown(FSemaphoreSessionWarning);
        FCommon.WarningMessage(text);
    }
    FIncompatibleFirmSoftWarningShown = true;
}

// ---------------------------------------------------------------- update reminders

bool TController::GasEcuFirmwareUpgradeAvailable() const {
    return FirmwareUpgradeAvailable(ControllerCompatible(), AppRelease(Tesk().Info()),
                                    kControllerFirmwareRelease);
}

bool TController::AdapterFirmwareUpgradeAvailable() const {
    TModuleAdapter& adapter = FLogic.Modules().Adapter();
    return FirmwareUpgradeAvailable(adapter.ModuleCompatible(), AppRelease(adapter.Info()),
                                    kAdapterFirmwareRelease);
}

bool TController::GasEcuNewerThanSoftware() const {
    return FirmwareNewerThanSoftware(ControllerCompatible(), AppRelease(Tesk().Info()),
                                     kControllerFirmwareRelease);
}

bool TController::AdapterNewerThanSoftware() const {
    TModuleAdapter& adapter = FLogic.Modules().Adapter();
    return FirmwareNewerThanSoftware(adapter.ModuleCompatible(), AppRelease(adapter.Info()),
                                     kAdapterFirmwareRelease);
}

void TController::CheckIfFirmwareUpgradePossible(bool showMessage, std::string& text) {
    if (FSemaphoreUpdateMessage) return;
    Semaphore running(FSemaphoreUpdateMessage);
    text.clear();
    if (FLogic.PageActive(kUpdatePage)) return;
    const TUpgradeNotice notice = FirmwareUpgradeNotice(GasEcuFirmwareUpgradeAvailable(), AdapterFirmwareUpgradeAvailable());
    if (notice.Notice.empty()) return;
    if (!showMessage) {
        text = notice.Notice;
        FCheckUpgradeAt = Now() + kUpgradeReminder;
        return;
    }
    const int answer = FCommon.YesNoCancelQuestion(FirmwareUpgradeQuestion(notice), "", false, true);
    if (answer == mrCancel) {
        FActions.SetChecked("ActCheckVersionUpdate", false);
        FConfig.CheckVersionUpdate = false;
        FCheckUpgradeAt = Now();
        return;
    }
    FCheckUpgradeAt = Now() + kUpgradeReminder;
    if (answer != mrYes) return;
    if (notice.Target != TUpgradeTarget::None)
        FLogic.Base().ReconfigureModules(notice.Target == TUpgradeTarget::Controller
                                             ? Tesk().GetModuleName()
                                             : FLogic.Modules().Adapter().GetModuleName(),
                                         true);
    Form().ChangePage(kUpdatePage, "ActUpdateDevice", true);
}

void TController::CheckSoftwareCompatible(bool showMessage, std::string& text) {
    if (FSemaphoreUpdateMessage) return;
    Semaphore running(FSemaphoreUpdateMessage);
    text.clear();
    if (FLogic.PageActive(kUpdatePage)) return;
    const std::string notice = SoftwareCompatibleNotice(GasEcuNewerThanSoftware(), AdapterNewerThanSoftware());
    if (notice.empty()) return;
    if (!showMessage) {
        text = notice;
        FCheckUpgradeAt = Now() + kUpgradeReminder;
        return;
    }
    if (FCommon.OkCancelQuestion(SoftwareCompatibleQuestion(notice), SoftwareCompatibleCaption(), true, true) == mrCancel) {
        FActions.SetChecked("ActCheckVersionUpdate", false);
        FConfig.CheckVersionUpdate = false;
        FCheckUpgradeAt = Now();
        return;
    }
    FCheckUpgradeAt = Now() + kUpgradeReminder;
}

// ---------------------------------------------------------------- the lock

void TController::CheckForUnlockDevice() {
    if (!ControllerCompatible() || !DeviceLocked()) return;
    if (FCommon.YesNoQuestion(_("Connected to a locked device.") + "\r\n\r\n" +
                                  _("Would you like to unlock the device now?"),
                              "", false, true))
        FCommon.InvokeLater([alive = std::weak_ptr<TController*>(FAlive)] {
            if (auto controller = alive.lock())
                (*controller)->RunWhenIdle([controller = *controller] { controller->ActDeviceUnlockExecute(); });
        });
}

void TController::UpdateHardwareLock() {
    const bool locked = ControllerCompatible() && DeviceLocked();
    FActions.SetEnabled("ActDeviceLock", !locked);
    FActions.SetEnabled("ActDeviceUnlock", locked);
}

} // namespace tesk
