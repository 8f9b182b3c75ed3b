/*
 * The device state holds the variables the bootloader decoders write. The UI state inherits them,
 * so it carries its own copy of each device variable. Merge moves values between the two through
 * TBaseDevState::Merge, using the device state given at construction. The emergency-bit accessors
 * exist only on the UI side.
 */
#pragma once
// The bootloader module's variables: the short identity answer and the bootloader's state byte on
// the device side; the UI side adds the emergency bits as views of that byte.
#include "Model/DevState.h"
#include "Model/Variables.h"

namespace tesk {

// Action codes sent as the single payload byte of DoAction. The enumerators count from 0, so
// UNKNOWN is 0 and allowReturnUartTo9600 is 4; DoAction logs any value outside 1 to 4.
enum TDoActionBootloader : int {
    doACT_BOOT_UNKNOWN,
    doACT_BOOT_readEmergencyActive,
    doACT_BOOT_clearEmergencyActive,
    doACT_BOOT_blockReturnUartTo9600,
    doACT_BOOT_allowReturnUartTo9600,
};

class TDevStateBootloader : public TBaseDevState {
public:
    explicit TDevStateBootloader(TGlobalDevState* parent);

    TByteVariable& TestBootMainVersion() const { return *FTestBootMainVersion; }
    TByteVariable& TestBootReleaseVersion() const { return *FTestBootReleaseVersion; }
    TByteVariable& TestCompatibleApplicationFamily() const { return *FTestCompatibleApplicationFamily; }
    TBoolByteVariable& BootInfoBitOptions() const { return *FBootInfoBitOptions; }

private:
    TByteVariable* FTestBootMainVersion;
    TByteVariable* FTestBootReleaseVersion;
    TByteVariable* FTestCompatibleApplicationFamily;
    TBoolByteVariable* FBootInfoBitOptions;
};

class TUIStateBootloader : public TDevStateBootloader {
public:
    TUIStateBootloader(TGlobalDevState* parent, TDevStateBootloader& devState);

    TDevStateBootloader& DevState() const { return FDevState; }
    void Merge(bool devStateOnly) override { TBaseDevState::Merge(devStateOnly, FDevState, *this); }

    TBoolByteVariable& EmergencyActive() const { return *FEmergencyActive; }
    TBoolByteVariable& EmergencyAct_USER() const { return *FEmergencyAct_USER; }
    TBoolByteVariable& EmergencyAct_CRC() const { return *FEmergencyAct_CRC; }

private:
    // Not owned; it must outlive this UI state, since Merge reads it.
    TDevStateBootloader& FDevState;
    TBoolByteVariable* FEmergencyActive;
    TBoolByteVariable* FEmergencyAct_USER;
    TBoolByteVariable* FEmergencyAct_CRC;
};

} // namespace tesk
