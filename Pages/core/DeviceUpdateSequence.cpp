#include "Pages/core/DeviceUpdateSequence.h"

#include <exception>

#include "Bootloader/ModuleBootloader.h"
#include "Device/DeviceInfo.h"
#include "Pages/core/DeviceUpdateRules.h"
#include "Services/Translation.h"

namespace tesk {

namespace {

class WaitCursor {
public:
    explicit WaitCursor(IDeviceUpdateHost& host) : FHost(host) { host.SetWaitCursor(true); }
    ~WaitCursor() { FHost.SetWaitCursor(false); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    IDeviceUpdateHost& FHost;
};

} // namespace

bool TDeviceUpdateSequence::CheckFileDevice(const TUpdateFile& file)
{
    const int selected = FHost.SelectedFamily();
    if (file.Device == selected) return true;
    FHost.Warning(_("Incorrect update file"), IncorrectUpdateFileText(FHost.FamilyText(selected), FHost.FamilyText(file.Device)));
    return false;
}

bool TDeviceUpdateSequence::Start(const TUpdateFile* file, bool fast, bool gasEcu)
{
    if (FState != TUpdatePageState::Idle) return false;
    if (file == nullptr || !UpdateMayStart(FHost.Authorised(), FHost.BootloaderMode())) {
        FHost.Beep();
        return false;
    }
    // A file that failed its last check (a device, bootloader or minimum version it does not fit,
    // or gone or damaged since it was listed) is never programmed, whatever bytes it kept.
    if (!file->Valid) {
        FHost.Warning(_("Incorrect update file"), InvalidUpdateFileText(file->Exists));
        return false;
    }
    // The page may list its files afresh while the questions and the bootloader's start handle
    // events: the update works on its own copy of the chosen file, bytes included.
    const TUpdateFile chosen = *file;
    if (!CheckFileDevice(chosen)) return false;
    FGasEcu = gasEcu;
    FState = TUpdatePageState::Confirming;
    const bool production = FHost.ProductionVersion();
    if (!production) {
        const std::string text =
            UpdateQuestionText({fast, FHost.BaudRateText(fast), FHost.DeviceText(), chosen.ReleaseDate, chosen.Firmware});
        if (!FHost.AskYesNo(_("Update firmware"), text)) {
            FHost.Warning("", _("Update cancelled"));
            if (FHost.BootloaderMode()) FHost.InitCommunication();
            FState = TUpdatePageState::Idle;
            return false;
        }
    }
    auto deviceThere = [this] { return FHost.DeviceCompatible() || FHost.BootloaderMode(); };
    if (!deviceThere()) {
        FHost.Beep();
        FState = TUpdatePageState::Idle;
        return false;
    }
    if (!production && !FHost.BootloaderMode() && !FHost.AdapterOnly() &&
        FHost.BeforeUpgrade(gasEcu) == kUpdateResultCancel) {
        FHost.Warning("", _("Update cancelled"));
        FState = TUpdatePageState::Idle;
        return false;
    }
    if (!deviceThere()) {
        FHost.Beep();
        FState = TUpdatePageState::Idle;
        return false;
    }
    FState = TUpdatePageState::Preparing;
    return Prepare(chosen, fast);
}

bool TDeviceUpdateSequence::Prepare(const TUpdateFile& file, bool fast)
{
    WaitCursor cursor(FHost);
    // Anything thrown on the way (a file gone unreadable, a port that fails) ends like a refused
    // step, so the page is never left busy with its timer polling.
    try {
        FHost.DeviceSetSafeBaudRate();
        FTaskbar = TTaskbarState::Normal;
        FHost.SetTaskbar(FTaskbar, 0, 0);
        FHost.SetControlsBusy(true);
        FBoot.SetUpdateFinished(false);
        FHost.StopPolling();
        if (!FHost.BootloaderMode()) FHost.SetNeutralDeviceState();
        FBoot.SetUpdateInProgress(true);
        FHost.UpdateUI();
        FHost.ResetUIStateToStandard();
        FHost.ClearModified();

        std::string error;
        if (!FBoot.PrepareBootloader(error)) {
            FHost.Warning(_("Update error"), error);
            FailBeforeFlashing();
            return false;
        }
        FHost.ShowStatusLabels();
        if (fast) FHost.BootloaderSetFastBaudRate();
        FStartMs = FHost.NowMs();
        bool failed = false;
        uint8_t status = 0;
        if (!FBoot.FlashMassErase(failed, status)) {
            FHost.ErrorMessage(_("Update error"), UpdateStepErrorText(_("FlashMassErase error."), failed, status));
            FailBeforeFlashing();
            return false;
        }
        if (!FBoot.EepromSetFirstTimeFlag(failed, status)) {
            FHost.ErrorMessage(_("Update error"),
                               UpdateStepErrorText(_("EepromSetFirstTimeFlag error."), failed, status));
            FailBeforeFlashing();
            return false;
        }
        FState = TUpdatePageState::Flashing;
        FHost.SetTimer(true);
        FFlashStartMs = FFlashEndMs = FHost.NowMs();
        FBoot.StartUpdate(file);
        return true;
    } catch (const std::exception& e) {
        FHost.SetTimer(false);
        FBoot.StopUpdate();
        FHost.ErrorMessage(_("Update error"), e.what());
        FailBeforeFlashing();
        return false;
    }
}

void TDeviceUpdateSequence::FailBeforeFlashing()
{
    FHost.SetControlsBusy(false);
    FHost.SetTaskbar(TTaskbarState::None, 0, 0);
    FBoot.SetUpdateInProgress(false);
    // Nothing was written to the device: the standard values shown since preparing must not be
    // taken for its settings by the next write.
    FHost.CopyDeviceStateToUI();
    FHost.ClearModified();
    FHost.UpdateUI();
    if (!FHost.BootloaderMode()) FHost.RestorePolling();
    FState = TUpdatePageState::Idle;
}

void TDeviceUpdateSequence::Tick()
{
    if (FState != TUpdatePageState::Flashing || FCancelAsked || FBoot.ExternalBlocked()) return;
    FHost.ShowStatusLabels();
    const bool finished = FBoot.UpdateFinished();
    const uint64_t now = FHost.NowMs();
    // The look that sees the end shows it too (all of the image after a success) before the
    // restart and its messages: the end is taken at once, often before the timer has looked.
    const int position = FBoot.UpdateStep();
    const int maximum = FBoot.UpdateMax();
    FHost.ShowProgress(position, maximum, UpdatePercentText(position, maximum), UpdateElapsedText(now - FStartMs));
    FHost.SetTaskbar(FTaskbar, position, maximum);
    if (!finished) return;
    FFlashEndMs = now;
    FHost.SetTimer(false);
    Finish();
}

void TDeviceUpdateSequence::Finish()
{
    FState = TUpdatePageState::Finishing;
    // Whatever happens on the way, the page ends idle and polling runs again outside the
    // bootloader.
    struct BackToIdle {
        TDeviceUpdateSequence& s;
        ~BackToIdle()
        {
            s.FHost.SetControlsBusy(false);
            s.FHost.ShowProgress(-1, 0, "", "");
            s.FBoot.SetUpdateInProgress(false);
            s.FHost.UpdateUI();
            if (!s.FHost.BootloaderMode()) s.FHost.RestorePolling();
            s.FState = TUpdatePageState::Idle;
        }
    } idle{*this};

    FHost.ClearModified();
    FHost.BootloaderSetSafeBaudRate();
    const std::string error = FBoot.UpdateError();
    if (!error.empty()) {
        if (FTaskbar == TTaskbarState::Normal) FTaskbar = TTaskbarState::Error;
        FHost.SetTaskbar(FTaskbar, FBoot.UpdateStep(), FBoot.UpdateMax());
        FHost.Warning("", error);
        if (FHost.BootloaderMode()) FHost.InitCommunication();
        FHost.SetTaskbar(TTaskbarState::None, 0, 0);
        return;
    }
    FHost.SetTaskbar(TTaskbarState::None, 0, 0);
    FBoot.StopUpdate();
    // Still running while the application restarts: page changes stay refused.
    FBoot.SetUpdateInProgress(true);
    FHost.UpdateUI();
    std::string restartError;
    if (!FBoot.PrepareApplication(restartError)) {
        FHost.Warning("", restartError);
        return;
    }
    {
        WaitCursor cursor(FHost);
        FHost.SettleAfterRestart();
        FHost.SetDefaultModule(FGasEcu);
        FHost.InitCommunication();
    }
    FHost.ShowStatusLabels();
    int result = kUpdateResultOk;
    if (!FHost.AdapterOnly()) FHost.AfterUpgrade(FGasEcu, result);
    if (result == kUpdateResultOk && !FHost.ProductionVersion()) FHost.Information(_("Update finished successfully."));
}

void TDeviceUpdateSequence::Cancel()
{
    if (FState != TUpdatePageState::Flashing) return;
    // The timer keeps firing while the question is open; it waits for the answer.
    FCancelAsked = true;
    const bool yes = FHost.AskYesNo("", _("Cancel update?"));
    FCancelAsked = false;
    if (!yes || FState != TUpdatePageState::Flashing) return;
    // An update whose image was all sent (while the question was open, or just now) cannot be
    // cancelled any more: the device restarts with it, and the controls stay busy until the
    // restart and reconnection are done.
    if (!(FBoot.UpdateFinished() && FBoot.UpdateError().empty())) {
        WaitCursor cursor(FHost);
        FBoot.CancelUpdate();
        if (!FBoot.UpdateError().empty()) {
            FTaskbar = TTaskbarState::Paused;
            FHost.SetTaskbar(FTaskbar, FBoot.UpdateStep(), FBoot.UpdateMax());
            FHost.SetControlsBusy(false);
            return;
        }
    }
    FHost.Information(_("The update had already finished: it cannot be cancelled."));
    Tick();
}

} // namespace tesk
