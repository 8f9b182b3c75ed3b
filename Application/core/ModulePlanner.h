#pragma once
// The re-planning of the accessory modules after each identity answer: which of the OBD, analog
// in/out, adapter and first-generation adapter modules run, under which parent (so through which
// device their frames travel) and in which framing, which identity the bootloader module works
// with, and which firmware update files the controller takes.
//
// The decision is a pure function of what the devices reported (PlanModules), so the whole plan
// table is tested as data; TModulePlanner reads those reports from the UI-side identity and
// applies the plan to the modules. The OBD and analog in/out modules may be missing (not built,
// or left out by a test): their part of the plan is then decided and not applied.
//
// Threads. Called on the polling and port-search threads from a module's identity read, and by
// the manager's connection set-up; it takes the variables' lock only to read the identity, and
// never touches the UI.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tesk {

class TBaseModule;
class TBaseProtocol;
class TModuleAdapter;
class TModuleAdapterV1;
class TModuleBootloader;
class TModuleTesk;

// The parent an accessory module runs under; OBD and analog in/out use the framing of that
// parent's device.
enum class TPlanParent { None, Tesk, Adapter };

struct TModulePlacement {
    bool enabled = false;
    TPlanParent parent = TPlanParent::None; // only when enabled

    bool operator==(const TModulePlacement&) const = default;
};

// What one re-planning decides; a member left empty is not touched.
struct TModulePlan {
    std::optional<TModulePlacement> obd;
    std::optional<TModulePlacement> aio;
    std::optional<TModulePlacement> adapter;
    std::optional<TModulePlacement> adapterV1;
    // Whose identity the bootloader module works with: Tesk or Adapter.
    std::optional<TPlanParent> bootloaderDevice;
    // The controller's firmware update file pattern.
    std::optional<std::string> teskUpdateFilePattern;

    bool operator==(const TModulePlan&) const = default;
};

// What the devices reported, as the planner reads it.
struct TPlanInputs {
    std::string sender;
    bool shortSelectDevice = false;
    // Controller: compatible now, the release of its short identity, application type (1 STD,
    // 2 PLUS, 3 PRO_G, 4 PRO_XDG), supported modules (bit 0 OBD, bit 1 analog in/out) and the boot
    // version its application is built for.
    bool teskCompatible = false;
    uint8_t teskRelease = 0;
    uint8_t teskApplicationType = 0;
    uint8_t teskSupportedModules = 0;
    uint8_t teskCompatBootVersion = 0;
    // Adapter: compatible now and its supported modules (bit 0 OBD).
    bool adapterCompatible = false;
    uint8_t adapterSupportedModules = 0;
    bool adapterV1Compatible = false;
    bool adapterStandalone = false;
    // Bootloader: the family of the application it serves (98 adapter, 99 controller) and its own
    // main version.
    uint8_t bootCompatibleApplicationFamily = 0;
    uint8_t bootMainVersion = 0;
};

// The controller's update file pattern for a boot version: 9 "*.uqc", 5 "*.uqb", else "*.uqa".
std::string TeskUpdateFilePattern(int bootVersion);

// The plan for the inputs. A sender that is not "Bootloader", "default", "Tesk", "Adapter" or
// "AdapterV1" is a programming error: std::runtime_error "Unknown module in ReconfigureModules: "
// followed by the sender.
TModulePlan PlanModules(const TPlanInputs& inputs);

// The OBD module's two route flags: through the controller or through the adapter.
class IOBDRoute {
public:
    virtual ~IOBDRoute() = default;
    virtual void SetUsedOBDwithTesk(bool value) = 0;
    virtual void SetUsedOBDwithAdapter(bool value) = 0;
};

// The modules and protocol objects a plan is applied to (not owned). The controller, adapter,
// probe and bootloader modules are required; obd, obdRoute and aio may be null.
struct TPlannedModules {
    TModuleTesk* tesk = nullptr;
    TModuleAdapter* adapter = nullptr;
    TBaseModule* obd = nullptr;
    IOBDRoute* obdRoute = nullptr;
    TBaseModule* aio = nullptr;
    TModuleAdapterV1* adapterV1 = nullptr;
    TModuleBootloader* bootloader = nullptr;
    // Each function has one protocol object per framing of its own.
    TBaseProtocol* obdTeskFraming = nullptr;
    TBaseProtocol* obdAdapterFraming = nullptr;
    TBaseProtocol* aioTeskFraming = nullptr;
};

class TModulePlanner {
public:
    // adapterStandalone: whether the program runs for the adapter alone.
    TModulePlanner(TPlannedModules modules, std::function<bool()> adapterStandalone);

    // Reads the inputs, plans and applies; raises as PlanModules does.
    void ReconfigureModules(const std::string& sender, bool shortSelectDevice);
    TPlanInputs ReadInputs(const std::string& sender, bool shortSelectDevice) const;
    void Apply(const TModulePlan& plan);

    const TPlannedModules& Modules() const { return FModules; }

private:
    TBaseModule* ParentModule(TPlanParent parent) const;
    void Place(TBaseModule* module, const TModulePlacement& placement, TBaseProtocol* protocol);

    TPlannedModules FModules;
    std::function<bool()> FAdapterStandalone;
};

} // namespace tesk
