#pragma once
// The firmware update as the page runs it against the bootloader module: the questions before,
// bootloader entry, erase, flashing on the module's worker (watched by the page's timer, its end
// taken at once), cancel, the restart of the application and reconnection, and the settings
// offered back after. What the page, the logic and the controller do for it comes through
// IDeviceUpdateHost, so the sequence runs headless against the simulator's bootloader.
#include <cstdint>
#include <string>

#include "Bootloader/UpdateFile.h"

namespace tesk {

class TModuleBootloader;

enum class TUpdatePageState { Idle, Confirming, Preparing, Flashing, Finishing };
enum class TTaskbarState { None, Normal, Error, Paused };

// Modal results the settings hooks answer with.
inline constexpr int kUpdateResultOk = 1;
inline constexpr int kUpdateResultCancel = 2;

class IDeviceUpdateHost {
public:
    virtual ~IDeviceUpdateHost() = default;

    // ---- messages (questions default to No)
    virtual void Beep() = 0;
    virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;
    virtual void Warning(const std::string& caption, const std::string& text) = 0;
    virtual void ErrorMessage(const std::string& caption, const std::string& text) = 0;
    virtual void Information(const std::string& text) = 0;

    // ---- the program and the device
    // A compatible device whose settings are not locked.
    virtual bool Authorised() = 0;
    virtual bool DeviceCompatible() = 0;
    virtual bool BootloaderMode() = 0;
    virtual bool ProductionVersion() = 0;
    virtual bool AdapterOnly() = 0;
    // The line speed an update runs at, as text.
    virtual std::string BaudRateText(bool fast) = 0;
    // "family - product application" of the connected device.
    virtual std::string DeviceText() = 0;
    // The product family the bootloader's device information belongs to.
    virtual int SelectedFamily() = 0;
    virtual std::string FamilyText(int family) = 0;

    // ---- settings around the update
    // The save question before and the load question after; results are modal results.
    virtual int BeforeUpgrade(bool gasEcu) = 0;
    virtual void AfterUpgrade(bool gasEcu, int& result) = 0;
    // Every settings section of the UI state to its standard values, bindings refreshed.
    virtual void ResetUIStateToStandard() = 0;
    // The device's settings back into the UI state, bindings refreshed.
    virtual void CopyDeviceStateToUI() = 0;
    virtual void ClearModified() = 0;

    // ---- line, timers and reconnection
    virtual void DeviceSetSafeBaudRate() = 0;
    virtual void BootloaderSetFastBaudRate() = 0;
    virtual void BootloaderSetSafeBaudRate() = 0;
    virtual void StopPolling() = 0;
    virtual void RestorePolling() = 0;
    virtual void SetNeutralDeviceState() = 0;
    virtual void InitCommunication() = 0;
    // The settling wait after the restart, then the receive buffer cleared.
    virtual void SettleAfterRestart() = 0;
    virtual void SetDefaultModule(bool gasEcu) = 0;
    virtual void ShowStatusLabels() = 0;

    // ---- the page
    virtual void SetControlsBusy(bool busy) = 0;
    virtual void SetWaitCursor(bool wait) = 0;
    virtual void SetTimer(bool running) = 0;
    virtual void UpdateUI() = 0;
    virtual void SetTaskbar(TTaskbarState state, int position, int maximum) = 0;
    // position < 0 hides the progress panel and sets the bar to 0.
    virtual void ShowProgress(int position, int maximum, const std::string& percent, const std::string& elapsed) = 0;
    virtual uint64_t NowMs() = 0;
};

class TDeviceUpdateSequence {
public:
    TDeviceUpdateSequence(TModuleBootloader& boot, IDeviceUpdateHost& host) : FBoot(boot), FHost(host) {}

    TUpdatePageState State() const { return FState; }
    // How long the last flashing took: from its first record until its end was seen, without the
    // erase before or the restart and reconnection after. 0 while flashing and before the first.
    uint64_t FlashingMs() const { return FFlashEndMs - FFlashStartMs; }

    // True when the file is for the device the bootloader addresses; else the warning.
    bool CheckFileDevice(const TUpdateFile& file);
    // The update of file (null: none selected) for the controller (gasEcu) or the adapter.
    // True when flashing has started.
    bool Start(const TUpdateFile* file, bool fast, bool gasEcu);
    // The page's look at the flashing: its timer's step, and at once when the update has finished.
    void Tick();
    // The user's cancel button: asks, then lets Tick end the update with its message.
    void Cancel();

private:
    bool Prepare(const TUpdateFile& file, bool fast);
    void FailBeforeFlashing();
    void Finish();

    TModuleBootloader& FBoot;
    IDeviceUpdateHost& FHost;
    TUpdatePageState FState = TUpdatePageState::Idle;
    TTaskbarState FTaskbar = TTaskbarState::None;
    bool FGasEcu = true;
    bool FCancelAsked = false;
    uint64_t FStartMs = 0;
    uint64_t FFlashStartMs = 0;
    uint64_t FFlashEndMs = 0;
};

} // namespace tesk
