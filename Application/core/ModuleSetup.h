#pragma once
// The device side of the application: the eight frame-protocol objects and the six device modules
// in their fixed order (controller, adapter, OBD, analog in/out, first-generation adapter,
// bootloader; also the polling order), their initial parents, the adapter-only mode switch and
// the planner that re-plans the accessory modules after each identity answer. The application
// logic owns one and answers the manager's ReconfigureModules through it.
//
// The OBD and analog in/out modules come from factories (their own parts of the program); without
// a factory the slot stays empty and the planner decides for it without applying.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "Link/AdapterProtocol.h"
#include "Application/core/ModulePlanner.h"
#include "Link/Protocol.h"

namespace tesk {

class IOBDAdapterHost;
class IOBDHostDevice;
class TBaseModule;
class TGlobalDevState;
class TGlobalUIState;
class TManager;
class TModuleAdapter;
class TModuleAdapterV1;
class TModuleBootloader;
class TModuleTesk;

class TModuleSetup {
public:
    // Builds an accessory module on its initial protocol (the adapter's framing) with the two
    // parent states every module is created with.
    using TAccessoryFactory = std::function<std::unique_ptr<TBaseModule>(
        TManager& manager, TTeskProtocol& protocol, TGlobalDevState* parentDevState, TGlobalUIState* parentUIState)>;
    struct TFactories {
        TAccessoryFactory obd; // a module that also implements IOBDRoute gets its route flags set
        TAccessoryFactory aio;
    };

    // The modules' device-side lists go into the manager's device state, the UI-side ones into
    // uiState (the logic's global UI state, may be null in tests).
    TModuleSetup(TManager& manager, TGlobalUIState* uiState, TFactories factories = {});
    // Ends the manager's polling thread first: no step may run on modules that are going.
    ~TModuleSetup();
    TModuleSetup(const TModuleSetup&) = delete;
    TModuleSetup& operator=(const TModuleSetup&) = delete;

    // ---- protocols
    TTeskProtocol& ProtocolTesk() { return FProtocolTesk; }
    TAdapterProtocol& ProtocolAdapter() { return FProtocolAdapter; }
    TAdapterProtocol& ProtocolOBDcrc16() { return FProtocolOBDcrc16; }
    TTeskProtocol& ProtocolOBDcrc8() { return FProtocolOBDcrc8; }
    TAdapterProtocol& ProtocolAIOcrc16() { return FProtocolAIOcrc16; }
    TTeskProtocol& ProtocolAIOcrc8() { return FProtocolAIOcrc8; }
    TAdapterTesterProtocol& ProtocolAdapterV1() { return FProtocolAdapterV1; }
    TTeskProtocol& ProtocolBoot() { return FProtocolBoot; }

    // ---- modules (OBD and AIO null without their factory)
    TModuleTesk& Tesk() const { return *FTesk; }
    TModuleAdapter& Adapter() const { return *FAdapter; }
    TBaseModule* OBD() const { return FOBD.get(); }
    TBaseModule* AIO() const { return FAIO.get(); }
    TModuleAdapterV1& AdapterV1() const { return *FAdapterV1; }
    TModuleBootloader& Bootloader() const { return *FBootloader; }

    TModulePlanner& Planner() { return *FPlanner; }
    void ReconfigureModules(const std::string& sender, bool shortSelectDevice)
    {
        FPlanner->ReconfigureModules(sender, shortSelectDevice);
    }

    // The program runs for the OBD adapter alone: the controller module is disabled, the adapter
    // and the probe have no parent and the manager names the adapter as its default module. Set
    // while the polling thread is disabled.
    bool AdapterStandalone() const { return FAdapterStandalone.load(); }
    void SetAdapterStandalone(bool value);

private:
    TManager& FManager;
    std::atomic<bool> FAdapterStandalone{false};
    // Protocols first: modules unbind from them when they go.
    TTeskProtocol FProtocolTesk;
    TAdapterProtocol FProtocolAdapter;
    TAdapterProtocol FProtocolOBDcrc16;
    TTeskProtocol FProtocolOBDcrc8;
    TAdapterProtocol FProtocolAIOcrc16;
    TTeskProtocol FProtocolAIOcrc8;
    TAdapterTesterProtocol FProtocolAdapterV1;
    TTeskProtocol FProtocolBoot;
    std::unique_ptr<TModuleTesk> FTesk;
    std::unique_ptr<TModuleAdapter> FAdapter;
    // Declared before the OBD module, so they outlive it.
    std::unique_ptr<IOBDHostDevice> FTeskOBDHost;
    std::unique_ptr<IOBDAdapterHost> FAdapterOBDHost;
    std::unique_ptr<TBaseModule> FOBD;
    std::unique_ptr<TBaseModule> FAIO;
    std::unique_ptr<TModuleAdapterV1> FAdapterV1;
    std::unique_ptr<TModuleBootloader> FBootloader;
    std::unique_ptr<TModulePlanner> FPlanner;
};

} // namespace tesk
