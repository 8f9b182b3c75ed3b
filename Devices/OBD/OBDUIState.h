#pragma once
// The UI-side twin of the OBD variable list: the twins of every device-side variable in the same
// order, then what only the UI side has: bit views of flags, PIDs, allows and options, the local
// values the pages bind, the derived connection status, the automatic-clearing indicators, and
// the decisions of what the OBD status controls show (texts, colours, visibility), which the
// pages only apply.
#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "OBD/OBDDevState.h"

namespace tesk {

class TGlobalUIState;

// What an edit box that shows the OBD main state displays. An empty text leaves the box's text.
struct TOBDMainStateLook {
    std::string text;
    TColor color = 0;
};

// What the OBD status panel (caption, label, image, progress indicator) displays.
struct TOBDStatusPanelLook {
    std::string caption;
    std::string label;
    TColor fillA = 0; // gradient: A to B, mirrored
    TColor fillB = 0;
    bool imageVisible = false;
    bool progressVisible = false;
    bool panelVisible = false;
    bool operator==(const TOBDStatusPanelLook&) const = default;
};

class TUIStateOBD : public TDevStateOBD {
public:
    // parent: the logic's global UI state (may be null in tests); devState: the twin list.
    TUIStateOBD(TGlobalUIState* parent, TDevStateOBD& devState);

    TDevStateOBD& DevState() const { return *FDevState; }
    void SetDevState(TDevStateOBD& devState) { FDevState = &devState; }
    void Merge(bool devStateOnly) override;
    // After every copy from the device side (under the variables' lock): redraws the sections
    // whose changed flag is raised, derives the connection status, and takes a finished protocol
    // detection (see TakeDetectedProtocol).
    void CopyExtraFromDevState() override;

    // Installed by the application logic: refreshes the bound variables of a section with
    // notification. Unset, every variable of the section is refreshed.
    std::function<void(TVariableList& list, bool notify, TSectionName section)> RefreshVariables;
    // Called (on the thread that copied, usually the polling thread) when a detection that the
    // program started has found a protocol; the handler posts the connect to the UI thread.
    std::function<void()> OnOBDConnectInvokeLater;

    // ---- indexed access
    // Entry n (0-32) of the flag table; other entries are never set.
    bool IsOBDFlagSet(int n) const;
    TBoolByteVariable& GetOBDFlag(int n) const;
    bool GetOBDPIDSupported(int pid) const;
    TBoolByteVariable& GetOBDAllow(int pid) const;

    // Bits of OBDAutoClrErrsFlags.
    static constexpr uint8_t kAceInProgress = 0x01;
    static constexpr uint8_t kAceNoTables = 0x04;
    static constexpr uint8_t kAceIgnition = 0x08;
    static constexpr uint8_t kAceReadErr = 0x10;
    static constexpr uint8_t kAceClearErr = 0x20;
    static constexpr uint8_t kAceWarning = kAceIgnition | kAceReadErr | kAceClearErr;
    int AutoClrErrsFlags() const { return FAutoClrErrsFlags->IntValue(); }

    TVariable& OBDConnectionStatus() const { return *FConnectionStatus; }
    TVariable& OBDAutoConnectType() const { return *FAutoConnectType; }
    TVariable& LocalOBDAutoClrErrsActive() const { return *FAutoClrErrsActive; }
    TVariable& OBDACEinfoInProgress() const { return *FACEinfoInProgress; }
    TVariable& OBDACEinfoNotice() const { return *FACEinfoNotice; }
    TVariable& OBDACEinfoWarning() const { return *FACEinfoWarning; }

    // A protocol detection was started and its result not yet taken. Set by the answer to the
    // detect action (UI or polling thread), taken once by TakeDetectedProtocol.
    std::atomic<bool> OBDProtocolDetectionStarted{false};
    // Follows a detection in the readings: a detecting state marks it started; when a started
    // detection has ended with a detected protocol, the setting OBDProtocol_EE takes it and
    // OnOBDConnectInvokeLater runs, once per started detection. True when it was taken.
    bool TakeDetectedProtocol();

    // ---- what the status controls show; the texts never change any state
    // Text of the connecting sub-state (a value of OBDactionConnecting).
    std::string OBDActionConnectingChanged(int value) const;
    // Text of the detection sub-state (a value of OBDactionDetect).
    std::string OBDActionDetectChanged(int value) const;
    // Text and background of the main-state edit box (a value of OBDactionMain).
    TOBDMainStateLook OBDActionMainChange(int value) const;
    // Colour of a control showing a fuel system status; nothing: the parent's colour.
    std::optional<TColor> OBDFuelSystemStatusChangeColor(int value) const;
    // The status panel for the current OBDConnectionStatus.
    TOBDStatusPanelLook OBDConnectionStatusChanged() const;

private:
    void DataModuleCreate();
    void RefreshSection(TSectionName section);
    void OBDAutoConnectMaskedAfterChange(TVariable* sender);
    void OBDAutoConnectValueAfterChange(TVariable* sender);
    void ACENoticeText(TVariable& sender, std::string& text);
    void ACEWarningText(TVariable& sender, std::string& text);
    bool ModuleOn() const { return ModuleCompatible && ModuleCompatible(); }

    TDevStateOBD* FDevState;
    std::array<TBoolByteVariable*, kOBDFlagCount> FOBDFlag{};
    std::array<TBoolByteVariable*, kOBDPidCount> FOBDPID{};
    std::array<TBoolByteVariable*, kOBDPidCount> FOBDAllow{};
    TBoolByteVariable* FAutoConnect = nullptr;
    TBoolByteVariable* FAutoConnectOnGas = nullptr;
    TVariable* FAutoClrErrsFlags = nullptr;
    TVariable* FConnectionStatus = nullptr;
    TVariable* FAutoConnectType = nullptr;
    TVariable* FAutoClrErrsActive = nullptr;
    TVariable* FACEinfoInProgress = nullptr;
    TVariable* FACEinfoNotice = nullptr;
    TVariable* FACEinfoWarning = nullptr;
    bool FAutoConnectSyncing = false;
    // What the copy's derived state was last made from besides the changed flags: the change
    // count taken before it (0: make it at the next copy), and the inputs that are not values.
    struct TExtraInputs {
        unsigned language = 0;
        bool compatible = false;
        bool clearShown = false;
        bool readShown = false;
        bool operator==(const TExtraInputs&) const = default;
    };
    TExtraInputs ExtraInputs() const;
    uint64_t FExtraDerivedAt = 0;
    TExtraInputs FExtraInputs;
};

} // namespace tesk
