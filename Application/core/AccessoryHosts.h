#pragma once
// The OBD and analog in/out modules as the application creates them, and the ties the planner
// needs between them and the devices that serve them: the controller and the adapter as OBD
// hosts, and the OBD module's two route flags.
#include "Application/core/ModulePlanner.h"
#include "Application/core/ModuleSetup.h"
#include "OBD/OBDHosts.h"

namespace tesk {

class TModuleAdapter;
class TModuleOBD;
class TModuleTesk;

class TTeskOBDHost : public IOBDHostDevice {
public:
    explicit TTeskOBDHost(TModuleTesk& tesk) : FTesk(tesk) {}
    bool HostCompatible() const override;
    bool HostReleaseAtLeast(std::string_view letter) const override;
    std::string HostReleaseText() const override;

private:
    TModuleTesk& FTesk;
};

class TAdapterOBDHost : public IOBDAdapterHost {
public:
    explicit TAdapterOBDHost(TModuleAdapter& adapter) : FAdapter(adapter) {}
    bool HostCompatible() const override;
    bool HostReleaseAtLeast(std::string_view letter) const override;
    std::string HostReleaseText() const override;
    bool AllowInternalCommWithECU() override;
    bool BlockInternalCommWithECU() override;

private:
    TModuleAdapter& FAdapter;
};

// Factories that build the real OBD and analog in/out modules for TModuleSetup.
TModuleSetup::TFactories DeviceAccessoryFactories();

} // namespace tesk
