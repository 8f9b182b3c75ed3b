/*
 * Reads the device manager, bootloader and modules into a TStatusFlags snapshot, then decides the
 * connection label and its text, the system-state caption, the warning buttons and their blinking,
 * and the connection menu's entries. ChooseStatusLabel and StatusLabelText work from that snapshot
 * alone and need no live objects. The two style tables are indexed by TStatusLabelId and
 * TSystemStateId, so their entries must stay in enum order. TWarningBlinker holds the only mutable
 * state: a deadline and the two glyph tags that NextGlyph advances.
 */
#include "Teskapp/core/StatusRules.h"

#include "Adapter/ModuleAdapter.h"
#include "Application/core/MainWindowView.h"
#include "Bootloader/ModuleBootloader.h"
#include "Device/Manager.h"
#include "Model/Variables.h"
#include "Services/Format.h"
#include "Services/Translation.h"
#include "Tesk/TeskConversions.h"
#include "Tesk/TeskModule.h"

#include <mutex>

namespace tesk {

namespace {

// 0x000000 reads the same in either byte order, so it needs no Rgb conversion.
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = Rgb(0xFFFFFF);
constexpr uint32_t kRed = Rgb(0xFF0000);
constexpr uint32_t kLime = Rgb(0x00FF00);
constexpr uint32_t kYellow = Rgb(0xFFFF00);
constexpr uint32_t kNavy = Rgb(0x00156E);
using F = TFontColor;

// The bootloader and update labels run this action on both click and double-click.
constexpr const char* kShowUpdatePage = "ActUpdateDevice";

// In TStatusLabelId order.
constexpr TLabelStyle kStatusLabels[kStatusLabelCount] = {
    {"LblStatusDeviceInitializing", "Reading settings...", kLime, F::Fixed, kBlack, true, "", "", "", false},
    {"LblStatusDeviceSending", "Writing settings...", Rgb(0x00E0FF), F::Fixed, kBlack, true, "", "", "", false},
    {"LblStatusDeviceBootloader", "Bootloader mode", kYellow, F::Inherited, 0, true, "Click to show update window",
     kShowUpdatePage, kShowUpdatePage, true},
    {"LblStatusDeviceSearching", "Searching for device...", Rgb(0xFF8000), F::Fixed, kBlack, false, "", "", "", false},
    {"LblStatusDeviceLocked", "Device locked", kBlack, F::Fixed, kRed, true, "Double-click to unlock", "",
     "ActDeviceUnlock", true},
    {"LblStatusDeviceReconnecting", "Connecting...", kRed, F::Fixed, kNavy, true, "", "", "", false},
    {"LblStatusDeviceService", "Service device", kNavy, F::Fixed, kWhite, false, "Right-click for context menu", "", "",
     true},
    {"LblStatusDeviceUpdate", "Old version", Rgb(0x9553D7), F::Fixed, kBlack, true, "Right-click for context menu", "",
     "ActDeviceUpdate", true},
    {"LblStatusDeviceConnected", "Device connected", Rgb(0x88AEE4), F::Fixed, kNavy, false,
     "Right-click for context menu", "", "", true},
    // Its hint promises a connect on double-click, so it keeps that promise as "OFF-LINE" does.
    {"LblStatusDeviceDisconnected", "Device disconnected", kRed, F::Fixed, kBlack, true, "Double-click to auto connect",
     "", "ActDeviceConnect", true},
    {"LblStatusDevicePrepareBootloader", "Preparing bootloader...", kYellow, F::Inherited, 0, true, "",
     kShowUpdatePage, kShowUpdatePage, false},
    {"LblStatusDevicePrepareApplication", "Preparing application...", kYellow, F::Inherited, 0, true, "",
     kShowUpdatePage, kShowUpdatePage, false},
    {"LblStatusDeviceUpdating", "Updating firmware...", kYellow, F::WindowText, 0, true, "", kShowUpdatePage,
     kShowUpdatePage, false},
    {"LblStatusDeviceBaudRateFast", "Fast communication...", Rgb(0xFFAC10), F::Fixed, kBlack, true, "", "", "", false},
    {"LblStatusDeviceBaudRateSafe", "Standard communication...", Rgb(0xC8E0F8), F::Fixed, kBlack, true, "", "", "",
     false},
    {"LblStatusDeviceOffLine", "OFF-LINE", Rgb(0xA0C0C0), F::Fixed, kRed, true, "Double-click to auto connect", "",
     "ActDeviceConnect", true},
};

// In TSystemStateId order.
constexpr TLabelStyle kSystemStates[kSystemStateCount] = {
    {"LblSystemStateUnknown", "UNKNOWN", Rgb(0x808080), F::Fixed, kBlack, true, "", "", "", true},
    {"LblSystemStateIgnition", "IGNITION", Rgb(0x808080), F::Fixed, kBlack, true, "", "", "", true},
    {"LblSystemStateMalfunction", "MALFUNCTION", kBlack, F::Fixed, kRed, true, "", "", "", true},
    {"LblSystemStateRunPetrol", "PETROL", kRed, F::Fixed, kBlack, true, "", "", "", true},
    {"LblSystemStateRunWait", "WAIT", Rgb(0x808000), F::Fixed, kBlack, true, "", "", "", true},
    {"LblSystemStateRunGas", "GAS", kLime, F::Fixed, kBlack, true, "", "", "", true},
    {"LblSystemStateOff", "OFF", Rgb(0xC0C0C0), F::Fixed, kBlack, true, "", "", "", true},
};

// Only the text is translated, then the port is appended: "Service device" on port 3 gives
// "Service device (COM3)" with the translated prefix.
std::string OnPort(const char* text, int port) { return Format("%s (COM%d)", {_(text), port}); }

} // namespace

// The spans cover the whole tables, so index them only with a TStatusLabelId or TSystemStateId.
std::span<const TLabelStyle> StatusLabelStyles() { return kStatusLabels; }
std::span<const TLabelStyle> SystemStateStyles() { return kSystemStates; }

// Off-line mode outranks every other flag, and the baud-rate changes come next. Within a branch
// the order decides: a compatible device that is both initialising and locked shows
// slInitializing.
TStatusLabelId ChooseStatusLabel(const TStatusFlags& f) {
    if (f.OffLineMode) return slOffLine;
    if (f.ChangingBaudRateFast) return slBaudRateFast;
    if (f.ChangingBaudRateSafe) return slBaudRateSafe;
    // While the port search's dialog exists, only Initializing or Searching can show.
    if (f.ConnectionDialogOpen)
        return f.DeviceCompatible && f.InitCommunicationInProgress ? slInitializing : slSearching;
    // An incompatible device that is still initialising outside the bootloader shows as searching
    // before the bootloader branch is tried.
    if (!f.DeviceCompatible && !f.BootloaderMode && f.InitCommunicationInProgress) return slSearching;
    if (f.DeviceCompatible) {
        if (f.PrepareBootloaderInProgress) return slPrepareBootloader;
        if (f.InitCommunicationInProgress) return slInitializing;
        if (f.DeviceLocked) return slLocked;
        if (f.WritingSettingsToDevice) return slSending;
        if (f.ServiceModeActive) return slService;
        if (!f.UpdateAdvice.empty()) return slUpdate;
        return slConnected;
    }
    // Reached only for an incompatible device, so bootloader progress never shows while the
    // application answers.
    if (f.BootloaderMode) {
        if (f.PrepareBootloaderInProgress) return slPrepareBootloader;
        if (f.PrepareApplicationInProgress) return slPrepareApplication;
        if (f.UpdateInProgress) return slUpdating;
        return slBootloader;
    }
    // Neither compatible nor in the bootloader: Reconnecting while polling still runs, else
    // Disconnected.
    return f.PollingEnabled ? slReconnecting : slDisconnected;
}

// Only labels that carry the port or live values are written; every other label keeps its table
// caption or what another writer put there. Example: slReconnecting on port 4 with 2 init errors
// gives "Connecting... (COM4) / 2". slLocked sets only the hint.
TStatusLabelText StatusLabelText(TStatusLabelId label, const TStatusFlags& f) {
    TStatusLabelText t;
    switch (label) {
    case slSearching:
        t.SetText = true;
        t.Text = OnPort("Searching for device", f.PortNumber);
        break;
    case slReconnecting:
        t.SetText = true;
        t.Text = OnPort("Connecting...", f.PortNumber);
        if (f.InitCommunicationErrorCount > 0) t.Text += Format(" / %d", {f.InitCommunicationErrorCount});
        break;
    case slService:
        t.SetText = true;
        t.Text = OnPort("Service device", f.PortNumber);
        break;
    case slUpdate:
        t.SetText = t.SetHint = true;
        t.Text = OnPort("Old version", f.PortNumber);
        t.Hint = f.UpdateAdvice;
        break;
    case slConnected:
        t.SetText = true;
        t.Text = DeviceConnectedText(f.PortNumber);
        break;
    case slLocked:
        t.SetHint = true;
        t.Hint = DeviceLockedHint(f.PortNumber);
        break;
    default: break;
    }
    return t;
}

// Any source may be null; its flags then stay at their false or zero defaults. Service mode counts
// if either the controller or the adapter module reports it.
TStatusFlags ReadStatusFlags(const TStatusSources& s) {
    TStatusFlags f;
    if (TManager* m = s.Manager) {
        f.OffLineMode = m->OffLineMode();
        f.ChangingBaudRateFast = m->ChangingBaudRateFast();
        f.ChangingBaudRateSafe = m->ChangingBaudRateSafe();
        f.DeviceCompatible = m->DeviceCompatible();
        f.InitCommunicationInProgress = m->InitCommunicationInProgress();
        f.BootloaderMode = m->BootloaderMode();
        f.WritingSettingsToDevice = m->WritingSettingsToDevice();
        f.PollingEnabled = m->TimerThread().Enabled();
        f.PortNumber = m->DevicePortNumber();
        f.InitCommunicationErrorCount = m->InitCommunicationErrorCount();
    }
    if (TModuleBootloader* b = s.Bootloader) {
        f.PrepareBootloaderInProgress = b->PrepareBootloaderInProgress();
        f.PrepareApplicationInProgress = b->PrepareApplicationInProgress();
        f.UpdateInProgress = b->UpdateInProgress();
    }
    f.ServiceModeActive = (s.Tesk && s.Tesk->ServiceModeActive()) || (s.Adapter && s.Adapter->ServiceModeActive());
    if (s.DeviceIsLocked) {
        // The lock is held only for this read, because the worker writes the variable. Any nonzero
        // value counts as locked.
        TVariablesLockGuard lock(VariablesLock());
        f.DeviceLocked = s.DeviceIsLocked->IntValue() != 0;
    }
    // An empty function counts as a closed dialog.
    f.ConnectionDialogOpen = s.ConnectionDialogOpen && s.ConnectionDialogOpen();
    if (s.UpdateAdvice) f.UpdateAdvice = s.UpdateAdvice();
    return f;
}

// An incompatible device shows Off even when the malfunction flag is set, and the malfunction flag
// outranks any state number. States outside 0..5 map to ssUnknown, whose text then shows the raw
// number.
TSystemStateId ChooseSystemState(const TSystemStateInputs& in) {
    if (!in.DeviceCompatible) return ssOff;
    if (in.Malfunction) return ssMalfunction;
    switch (in.SystemState) {
    case 0: return ssOff;
    case 1: return ssIgnition;
    case 2: return ssMalfunction;
    case 3: {
        // Only state 3 asks the model whether gas drives the engine, using the auto-verify option,
        // idle-point readiness and panel outputs.
        const TeskModelDrive drive{in.SystemState, in.AutoVerifyEnabled, in.IdlePointIsReady, in.PanelOutputs, 0};
        return TeskGasDrivenByModel(drive) ? ssRunGas : ssRunPetrol;
    }
    case 4: return ssRunWait;
    case 5: return ssRunGas;
    default: return ssUnknown;
    }
}

std::string SystemStateText(TSystemStateId id, int32_t systemState) {
    const std::string caption = _(kSystemStates[id].Caption);
    return id == ssUnknown ? Format("%s : %d", {caption, systemState}) : caption;
}

// The diagnostic button shows for any stored error, while its flashing needs active errors and
// either off-line mode or a compatible controller. The OBD button is visible exactly when it
// flashes.
TWarningState WarningButtons(const TWarningInputs& in) {
    TWarningState s;
    s.DiagnosticVisible = in.StoredErrors > 0;
    s.FlashingErrors = (in.OffLine || in.ControllerCompatible) && in.ActiveErrors > 0;
    s.FlashingOBD = (in.OffLine || in.OBDCompatible) && in.OBDSystemConnected && in.OBDTroubleCodes > 0;
    s.OBDVisible = s.FlashingOBD;
    return s;
}

// Trace for OBD: tag 51, count 3, flashing, on-line, active page "PageDiagnosticCodes" gives 52,
// and the next call gives 51 again. Off-line or not flashing pins it on 52; on
// "PageOBDTroubleCodes" it stays on 51. A starting tag of 0 is not the plain glyph, so the first
// step goes to the warning glyph.
int NextGlyph(TWarningButton button, int tag, const TGlyphInputs& in) {
    if (in.Count <= 0) return tag;
    const bool obd = button == wbOBD;
    const int plain = obd ? kImageOBDTroubleCodes : kImageDiagnosticCodes;
    const int warning = obd ? kImageOBDTroubleCodesWarning : kImageDiagnosticCodesWarning;
    if (!in.Flashing || in.OffLine) return warning;
    if (in.PageActive && in.ActivePageCaption == (obd ? "PageOBDTroubleCodes" : "PageDiagnosticCodes")) return plain;
    return tag == plain ? warning : plain;
}

TWarningBlinker::TWarningBlinker(TClock clock) : FClock(std::move(clock)) {}

// FNext starts at the clock's epoch, so the first call always advances. The next deadline counts
// from now rather than from the old deadline, so a late call never triggers a burst of catch-up
// steps.
bool TWarningBlinker::Check(const TGlyphInputs& obd, const TGlyphInputs& diagnostic) {
    const auto now = FClock();
    if (now <= FNext) return false;
    FNext = now + kWarningBlinkPeriod;
    const int before[2] = {FTag[wbOBD], FTag[wbDiagnostic]};
    FTag[wbOBD] = NextGlyph(wbOBD, FTag[wbOBD], obd);
    FTag[wbDiagnostic] = NextGlyph(wbDiagnostic, FTag[wbDiagnostic], diagnostic);
    // True only when a tag actually changed, so the caller repaints only then.
    return before[0] != FTag[wbOBD] || before[1] != FTag[wbDiagnostic];
}

// Update shows in bootloader mode or when a compatible device has update advice. Reset shows only
// in bootloader mode. The bootloader entry is enabled only for a compatible device.
TConnectionMenuState ConnectionMenu(bool bootloaderMode, bool deviceCompatible, const std::string& updateAdvice) {
    return {bootloaderMode || (deviceCompatible && !updateAdvice.empty()), bootloaderMode, deviceCompatible};
}

} // namespace tesk
