/*
 * Probes a first-generation adapter with one fixed-length request and marks it present when an
 * answer comes back. The constructor builds the device-side state and a UI state over it.
 * InitCommunication decides whether to probe at all: it stands aside in bootloader mode, or when
 * the module given through SetAdapterModule reports itself compatible. Otherwise GetTest runs the
 * exchange and, on an answer, reconfigures the module.
 */
#include "Adapter/ModuleAdapterV1.h"

#include <array>

#include "Device/Manager.h"
#include "Adapter/ModuleAdapter.h"

namespace tesk {

TModuleAdapterV1::TModuleAdapterV1(TManager& manager, TKestaProtocol& protocol, TGlobalDevState* parentDevState,
                                   TGlobalUIState* parentUIState)
    : TBaseModule(manager, &protocol), FProtocol(protocol)
{
    // The device state is made first because the UI state is built over a reference to it.
    FDevState = std::make_unique<TDevStateAdapterV1>(parentDevState);
    FUIState = std::make_unique<TUIStateAdapterV1>(parentUIState, *FDevState);
    FInternalUIStates = {FUIState.get()};
}

TModuleAdapterV1::~TModuleAdapterV1() { Manager().RemoveModule(this); }

bool TModuleAdapterV1::GetTest(bool /*repeatCommandIfError*/)
{
    TBaseModule* parent = Parent();
    // When the parent is not compatible, the probe still runs only if
    // BootloaderPreparesApplication holds for the manager; otherwise it reports failure without
    // sending anything.
    if (parent != nullptr && !parent->ModuleCompatible() && !BootloaderPreparesApplication(Manager())) return false;
    // A second-generation adapter present in this session wins: the probe disables itself and
    // reports absence before any exchange.
    if (FAdapter != nullptr && FAdapter->PresentInSession()) {
        SetEnabled(false);
        SetPresentInSession(false);
        return false;
    }
    // [start][1][1][sum]: the protocol sends the CRC in place of the sum.
    std::array<uint8_t, kAnswerLength> request{FProtocol.PreambPC(), 0x01, 0x01, 0};
    std::array<uint8_t, kAnswerLength> answer{};
    uint32_t written = 0;
    bool ok = false;
    bool isErrorFrame = false;
    if (FProtocol.WriteData(request, kAnswerLength - 1, kAnswerLength, written)) {
        ok = FProtocol.ReadDataWithControl(answer, kAnswerLength, isErrorFrame);
    } else {
        FProtocol.ReleaseExchangeLock();
        // Nothing was read, so the framing reports nothing: a line that takes no request has no
        // adapter on it.
        SetModuleCompatible(false);
    }
    // When SkipBecauseOfError says the exchange is to be skipped, the probe ends false before the
    // present flag and Reconfigure are reached.
    if (SkipBecauseOfError(ok, isErrorFrame)) return false;
    SetPresentInSession(true);
    Reconfigure();
    return true;
}

void TModuleAdapterV1::InitCommunication()
{
    if (Manager().BootloaderMode()) {
        StoreModuleCompatible(false);
        return;
    }
    if (FAdapter != nullptr && FAdapter->ModuleCompatible()) {
        SetEnabled(false);
        StoreModuleCompatible(false);
        return;
    }
    GetTest(false);
}

} // namespace tesk
