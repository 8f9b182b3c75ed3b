#pragma once
// The OBD adapter's variable lists: its short identity, hardware description, internal state and
// test-mode results on the device side, and the UI side with the named bits of the state bytes.
// Also the adapter's code texts and the first-generation adapter's lists, which hold nothing.
#include <cstdint>
#include <string>
#include <string_view>

#include "Model/DevState.h"
#include "Model/Variables.h"

namespace tesk {

enum TDoActionAdapter : int {
    doACT_ADAPTER_UNKNOWN,
    doACT_ADAPTER_ALLOW_INTERNAL_COMM_WITH_ECU,
    doACT_ADAPTER_BLOCK_INTERNAL_COMM_WITH_ECU,
    doACT_ADAPTER_GET_STATE,
    doACT_ADAPTER_TEST_MODE_INIT_1,
    doACT_ADAPTER_TEST_MODE_INIT_2,
    doACT_ADAPTER_TEST_MODE_INIT_3,
    doACT_ADAPTER_TEST_MODE_REQUEST,
    doACT_ADAPTER_TEST_MODE_EXIT,
    doACT_ADAPTER_RESET_EEPROM_FIRMWARE,
    doACT_ADAPTER_blockReturnUartTo9600,
    doACT_ADAPTER_allowReturnUartTo9600,
};

enum TDeviceTypeAdapter : uint8_t { DT_VoDOD_UNKNOWN, DT_VoDOD_XDG128 };
enum TSoftOptionsAdapter : uint8_t { SO_VoDOD_UNKNOWN, SO_VoDOD_1 };
enum THardwareOptionsAdapter : uint8_t { HO_VoDOD_UNKNOWN, HO_VoDOD_1 };
enum THardwareVersionAdapter : uint8_t { HV_VoDOD_UNKNOWN, HV_VoDOD_1 };

enum TProductNameAdapter : uint8_t { PN_ADAPTER_PRODUCTION, PN_ADAPTER_xxx, PN_ADAPTER_ORVAN };
enum TKitTypeAdapter : uint8_t { KT_ADAPTER_PRODUCTION, KT_ADAPTER_STANDARD };
enum TApplicationTypeAdapter : uint8_t { APP_ADAPTER_PRODUCTION, APP_ADAPTER_DIVe2 };
enum THardwareCylindersAdapter : uint8_t { HW_ADAPTER_CYLS_PRODUCTION, HW_ADAPTER_CYLS_todo };
enum TEmulatorTypeAdapter : uint8_t { EMU_ADAPTER_PRODUCTION, EMU_ADAPTER_todo };

// The adapter's identity texts ("ERROR[%d]" for a code it does not have).
std::string AdapterProductNameString(int code, bool shortText);
std::string AdapterKitTypeString(int code, bool shortText);
std::string AdapterApplicationTypeString(int code, bool shortText);
std::string AdapterHardwareCylindersString(int code, bool shortText);
std::string AdapterEmulatorTypeString(int code, bool shortText);
// The hardware description texts ("---" for an unknown code). Software options, hardware options
// and hardware version share one table.
std::string AdapterDeviceTypeString(int code, bool shortText);
std::string AdapterOptionsString(int code, bool shortText);

class TDevStateAdapter : public TBaseDevState {
public:
    explicit TDevStateAdapter(TGlobalDevState* parent);

    // The variable of that name (the part after the colon); a missing one is a programming error
    // (std::logic_error naming it).
    TVariable& Var(std::string_view name) const;
    TBoolByteVariable& AdapterHelper1() const { return *FAdapterHelper1; }
    TBoolByteVariable& AdapterHelper2() const { return *FAdapterHelper2; }

private:
    TBoolByteVariable* FAdapterHelper1;
    TBoolByteVariable* FAdapterHelper2;
};

// The twelve AdapterTest variables, in the order of the identity answer's bytes 3 to 14.
inline constexpr const char* kAdapterTestNames[] = {
    "TestAdapterMainVersion",       "TestAdapterReleaseVersion",    "TestAdapterCompatBootVersion",
    "TestAdapterProductFamilyName", "TestAdapterApplicationType",   "TestAdapterSupportedModules",
    "TestAdapterOBDMainVersion",    "TestAdapterOBDReleaseVersion", "TestAdapterOBDRevisionVersion",
    "TestAdapterAIOMainVersion",    "TestAdapterAIOReleaseVersion", "TestAdapterAIORevisionVersion",
};
// The six test-mode results after the summary byte, in the order of the state answer's bytes 8 to 13.
inline constexpr const char* kAdapterTestModeNames[] = {
    "AdapterTestModeStatus",     "AdapterTestModeNrOfCanErr",  "AdapterTestModeKlineResult",
    "AdapterTestModeCanResult",  "AdapterTestModeLlineResult", "AdapterTestModeAioResult",
};

class TUIStateAdapter : public TDevStateAdapter {
public:
    TUIStateAdapter(TGlobalDevState* parent, TDevStateAdapter& devState);

    TDevStateAdapter& DevState() const { return FDevState; }
    void Merge(bool devStateOnly) override { TBaseDevState::Merge(devStateOnly, FDevState, *this); }

private:
    TDevStateAdapter& FDevState;
};

class TDevStateAdapterV1 : public TBaseDevState {
public:
    using TBaseDevState::TBaseDevState;
};

class TUIStateAdapterV1 : public TDevStateAdapterV1 {
public:
    TUIStateAdapterV1(TGlobalDevState* parent, TDevStateAdapterV1& devState)
        : TDevStateAdapterV1(parent), FDevState(devState)
    {
    }

    TDevStateAdapterV1& DevState() const { return FDevState; }
    void Merge(bool devStateOnly) override { TBaseDevState::Merge(devStateOnly, FDevState, *this); }

private:
    TDevStateAdapterV1& FDevState;
};

} // namespace tesk
