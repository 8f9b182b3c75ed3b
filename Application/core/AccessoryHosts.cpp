/*
 * Adapts the controller module and the adapter module to the OBD hosts' interfaces, and supplies
 * the factories TModuleSetup uses to build the OBD and analog in/out modules. Each host method
 * forwards to its wrapped module, except the adapter's release text, which is built from the
 * adapter's device info. The OBD factory builds a module subclass whose two route setters write
 * the module's UsedOBDwithTesk and UsedOBDwithAdapter flags, so the planner can set them through
 * IOBDRoute.
 */
#include "Application/core/AccessoryHosts.h"

#include "AIO/ModuleAIO.h"
#include "Adapter/AdapterState.h"
#include "Adapter/ModuleAdapter.h"
#include "OBD/ModuleOBD.h"
#include "Tesk/TeskIdentity.h"
#include "Tesk/TeskModule.h"
#include "Model/UserWrite.h"

namespace tesk {

bool TTeskOBDHost::HostCompatible() const { return FTesk.ModuleCompatible(); }
bool TTeskOBDHost::HostReleaseAtLeast(std::string_view letter) const { return FTesk.CheckMinReleaseVersion(letter); }
std::string TTeskOBDHost::HostReleaseText() const { return FTesk.DeviceReleaseText(); }

bool TAdapterOBDHost::HostCompatible() const { return FAdapter.ModuleCompatible(); }
bool TAdapterOBDHost::HostReleaseAtLeast(std::string_view letter) const { return FAdapter.CheckMinReleaseVersion(letter); }
std::string TAdapterOBDHost::HostReleaseText() const {
    const TDeviceInfo& info = FAdapter.Info();
    // The release number is read inside UserRead and cast to eight bits before ReleaseText turns
    // it into text.
    return ReleaseText(static_cast<uint8_t>(UserRead([&info] { return info.AppReleaseVersion().IntValue(); })));
}
bool TAdapterOBDHost::AllowInternalCommWithECU() { return FAdapter.DoAction(doACT_ADAPTER_ALLOW_INTERNAL_COMM_WITH_ECU); }
bool TAdapterOBDHost::BlockInternalCommWithECU() { return FAdapter.DoAction(doACT_ADAPTER_BLOCK_INTERNAL_COMM_WITH_ECU); }

namespace {

// The OBD module whose route flags the planner sets.
class TPlannedModuleOBD : public TModuleOBD, public IOBDRoute {
public:
    using TModuleOBD::TModuleOBD;
    void SetUsedOBDwithTesk(bool value) override { UsedOBDwithTesk = value; }
    void SetUsedOBDwithAdapter(bool value) override { UsedOBDwithAdapter = value; }
};

} // namespace

TModuleSetup::TFactories DeviceAccessoryFactories() {
    TModuleSetup::TFactories f;
    // Each factory takes the protocol by reference and passes its address on; the device and UI
    // state pointers go to the module constructor unchanged.
    f.obd = [](TManager& m, TTeskProtocol& p, TGlobalDevState* dev, TGlobalUIState* ui) -> std::unique_ptr<TBaseModule> {
        return std::make_unique<TPlannedModuleOBD>(m, &p, dev, ui);
    };
    f.aio = [](TManager& m, TTeskProtocol& p, TGlobalDevState* dev, TGlobalUIState* ui) -> std::unique_ptr<TBaseModule> {
        return std::make_unique<TModuleAIO>(m, &p, dev, ui);
    };
    return f;
}

} // namespace tesk
