#pragma once
// The UI-side twin of the OBD variable list: the twins of every device-side variable in the same
// order, then what only the UI side has: the derived connection status, the automatic-clearing
// indicators and the detection flag the action answer raises.
#include <atomic>

#include "OBD/OBDDevState.h"

namespace tesk {

class TGlobalUIState;

class TUIStateOBD : public TDevStateOBD {
public:
    // parent: the logic's global UI state (may be null in tests); devState: the twin list.
    TUIStateOBD(TGlobalUIState* parent, TDevStateOBD& devState);

    TDevStateOBD& DevState() const { return *FDevState; }
    void Merge(bool devStateOnly) override;
    // After every copy from the device side: the gated texts and the connection status.
    void CopyExtraFromDevState() override;

    // Entry n (1-32) of the flag table.
    bool IsOBDFlagSet(int n) const { return FlagSet(n); }

    // Bits of OBDAutoClrErrsFlags.
    static constexpr uint8_t kAceInProgress = 0x01;
    static constexpr uint8_t kAceNoTables = 0x04;
    static constexpr uint8_t kAceWarning = 0x08 | 0x10 | 0x20; // ignition, read error, clear error
    int AutoClrErrsFlags() const { return FAutoClrErrsFlags->IntValue(); }

    TVariable& OBDConnectionStatus() const { return *FConnectionStatus; }
    TVariable& LocalOBDAutoClrErrsActive() const { return *FAutoClrErrsActive; }
    TVariable& OBDACEinfoInProgress() const { return *FACEinfoInProgress; }
    TVariable& OBDACEinfoNotice() const { return *FACEinfoNotice; }
    TVariable& OBDACEinfoWarning() const { return *FACEinfoWarning; }

    // A protocol detection was started and its result not yet taken.
    std::atomic<bool> OBDProtocolDetectionStarted{false};

private:
    TDevStateOBD* FDevState;
    TVariable* FAutoClrErrsFlags;
    TVariable* FConnectionStatus;
    TVariable* FAutoClrErrsActive;
    TVariable* FACEinfoInProgress;
    TVariable* FACEinfoNotice;
    TVariable* FACEinfoWarning;
};

} // namespace tesk
