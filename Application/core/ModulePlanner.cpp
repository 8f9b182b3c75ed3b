/*
 * Decides which accessory modules run, under which parent device, and which identity and update
 * file pattern the controller and bootloader use, then applies that decision to the live modules.
 * PlanModules picks a helper by the sender's name, and the helper fills only the plan members that
 * this sender's answer settles. TModulePlanner::ReconfigureModules chains three steps: ReadInputs
 * takes a snapshot of the modules' reported identity, PlanModules turns it into a TModulePlan, and
 * Apply changes only the modules whose plan member is set. Members that a plan leaves empty keep
 * their state from earlier plans.
 */
#include "Application/core/ModulePlanner.h"

#include <stdexcept>

#include "Adapter/ModuleAdapter.h"
#include "Adapter/ModuleAdapterV1.h"
#include "Device/BaseModule.h"
#include "Bootloader/ModuleBootloader.h"
#include "Tesk/TeskIdentity.h"
#include "Tesk/TeskModule.h"
#include "Model/Variables.h"

namespace tesk {

namespace {

// PlanModules compares the bootloader's reported application family with this value to choose the
// adapter as the bootloader's device.
constexpr uint8_t kAdapterApplicationFamily = kProductFamilyAdapter;
// A disabled placement with parent None; Place then only disables the module and leaves its parent
// and protocol as they were.
constexpr TModulePlacement kOff{};

TModulePlacement Under(TPlanParent parent) { return {true, parent}; }
// For example, UnderIf(false, Adapter) gives kOff, and UnderIf(true, Adapter) gives {true,
// Adapter}.
TModulePlacement UnderIf(bool on, TPlanParent parent) { return on ? Under(parent) : kOff; }

// The cast keeps only the low eight bits of the integer value, so 0x1FF becomes 0xFF.
uint8_t ByteOf(const TVariable& variable) { return static_cast<uint8_t>(variable.IntValue()); }

// The bootloader device is set even on the early return; a short select or an incompatible
// controller leaves every placement empty. Example at release "C" or later: type PRO_G with
// modules 0x03 gives OBD and analog in/out on, adapters off; STD with 0x02 gives analog in/out off
// and adapters on.
void PlanForTesk(const TPlanInputs& in, TModulePlan& plan)
{
    plan.bootloaderDevice = TPlanParent::Tesk;
    if (in.shortSelectDevice || !in.teskCompatible) return;
    plan.teskUpdateFilePattern = TeskUpdateFilePattern(in.teskCompatBootVersion);
    // Before release "C" the controller carries no accessory functions of its own.
    bool obd = false;
    bool aio = false;
    bool adapters = true;
    if (ReleaseAtLeast(in.teskRelease, "C")) {
        const int type = in.teskApplicationType;
        const bool pro = type == APP_TESK_PRO_G || type == APP_TESK_PRO_XDG;
        obd = pro && (in.teskSupportedModules & 0x01) != 0;
        aio = (type == APP_TESK_PLUS || pro) && (in.teskSupportedModules & 0x02) != 0;
        adapters = type == APP_TESK_STD || type == APP_TESK_PLUS;
    }
    plan.obd = UnderIf(obd, TPlanParent::Tesk);
    plan.aio = UnderIf(aio, TPlanParent::Tesk);
    // The adapter and the first-generation adapter always get the same placement here.
    plan.adapter = plan.adapterV1 = UnderIf(adapters, TPlanParent::Tesk);
}

// The adapter's own placement is never set here. The first-generation adapter is turned off, OBD
// follows bit 0 under the adapter, and analog in/out is decided only in adapter-only mode, where
// it is turned off.
void PlanForAdapter(const TPlanInputs& in, TModulePlan& plan)
{
    plan.bootloaderDevice = TPlanParent::Adapter;
    if (in.shortSelectDevice || !in.adapterCompatible) return;
    plan.adapterV1 = kOff;
    plan.obd = UnderIf((in.adapterSupportedModules & 0x01) != 0, TPlanParent::Adapter);
    if (in.adapterStandalone) plan.aio = kOff;
}

// The bootloader device is left unset. Only the adapter and OBD are turned off, plus analog in/out
// in adapter-only mode; the first-generation adapter's own placement stays untouched.
void PlanForAdapterV1(const TPlanInputs& in, TModulePlan& plan)
{
    if (in.shortSelectDevice || !in.adapterV1Compatible) return;
    plan.adapter = kOff;
    plan.obd = kOff;
    if (in.adapterStandalone) plan.aio = kOff;
}

} // namespace

// Any other boot version, including the default input 0, falls back to "*.uqa".
std::string TeskUpdateFilePattern(int bootVersion)
{
    switch (bootVersion) {
    case 9: return "*.uqc";
    case 5: return "*.uqb";
    default: return "*.uqa";
    }
}

// A bootloader sender takes its pattern from the bootloader's own main version, not from the
// controller's compat boot version. A "default" sender decides only the bootloader device. An
// unknown sender throws before anything is planned.
TModulePlan PlanModules(const TPlanInputs& in)
{
    TModulePlan plan;
    if (in.sender == kModuleNameBootloader) {
        if (in.bootCompatibleApplicationFamily == kAdapterApplicationFamily) {
            plan.bootloaderDevice = TPlanParent::Adapter;
        } else {
            plan.bootloaderDevice = TPlanParent::Tesk;
            plan.teskUpdateFilePattern = TeskUpdateFilePattern(in.bootMainVersion);
        }
    } else if (in.sender == "default") {
        plan.bootloaderDevice = TPlanParent::Tesk;
    } else if (in.sender == kModuleNameTesk) {
        PlanForTesk(in, plan);
    } else if (in.sender == kModuleNameAdapter) {
        PlanForAdapter(in, plan);
    } else if (in.sender == kModuleNameAdapterV1) {
        PlanForAdapterV1(in, plan);
    } else {
        throw std::runtime_error("Unknown module in ReconfigureModules: " + in.sender);
    }
    return plan;
}

TModulePlanner::TModulePlanner(TPlannedModules modules, std::function<bool()> adapterStandalone)
    : FModules(modules), FAdapterStandalone(std::move(adapterStandalone))
{
    // Only these four are checked; the OBD and analog in/out modules, the route and the framings
    // may stay null.
    if (!FModules.tesk || !FModules.adapter || !FModules.adapterV1 || !FModules.bootloader)
        throw std::invalid_argument("The module planner needs the controller, adapter, probe and bootloader modules");
}

void TModulePlanner::ReconfigureModules(const std::string& sender, bool shortSelectDevice)
{
    // PlanModules throws before Apply runs, so an unknown sender leaves every module unchanged.
    Apply(PlanModules(ReadInputs(sender, shortSelectDevice)));
}

TPlanInputs TModulePlanner::ReadInputs(const std::string& sender, bool shortSelectDevice) const
{
    TPlanInputs in;
    in.sender = sender;
    in.shortSelectDevice = shortSelectDevice;
    // With no callback set, adapter-only mode reads as false.
    in.adapterStandalone = FAdapterStandalone && FAdapterStandalone();
    // The compatibility flags are read before the variables' lock is taken.
    in.teskCompatible = FModules.tesk->ModuleCompatible();
    in.adapterCompatible = FModules.adapter->ModuleCompatible();
    in.adapterV1Compatible = FModules.adapterV1->ModuleCompatible();
    // The identity reads copy their sections to the UI side before they ask for a plan; the
    // UI thread may be copying too, so the reads are taken together under the variables' lock.
    TVariablesLockGuard guard(VariablesLock());
    const TUIStateTesk& tesk = FModules.tesk->UIState();
    in.teskRelease = ByteOf(tesk.Var("TestAppReleaseVersion"));
    in.teskApplicationType = ByteOf(tesk.Var("TestAppApplicationType"));
    in.teskSupportedModules = ByteOf(tesk.Var("TestAppSupportedModules"));
    in.teskCompatBootVersion = ByteOf(tesk.Var("TestAppCompatBootVersion"));
    in.adapterSupportedModules = ByteOf(FModules.adapter->UIState().Var("TestAdapterSupportedModules"));
    const TUIStateBootloader& boot = FModules.bootloader->UIState();
    in.bootCompatibleApplicationFamily = ByteOf(boot.TestCompatibleApplicationFamily());
    in.bootMainVersion = ByteOf(boot.TestBootMainVersion());
    return in;
}

TBaseModule* TModulePlanner::ParentModule(TPlanParent parent) const
{
    // None maps to nullptr, so an enabled placement without a parent would leave the module with
    // no parent.
    switch (parent) {
    case TPlanParent::Tesk: return FModules.tesk;
    case TPlanParent::Adapter: return FModules.adapter;
    case TPlanParent::None: break;
    }
    return nullptr;
}

// A null module is skipped. On disable, the parent and protocol are kept. SetEnabled comes last,
// so a module being enabled already has its new parent and protocol.
void TModulePlanner::Place(TBaseModule* module, const TModulePlacement& placement, TBaseProtocol* protocol)
{
    if (module == nullptr) return;
    if (placement.enabled) {
        module->SetParent(ParentModule(placement.parent));
        module->SetProtocol(protocol);
    }
    module->SetEnabled(placement.enabled);
}

void TModulePlanner::Apply(const TModulePlan& plan)
{
    // The bootloader receives a pointer to the chosen module's identity, not a copy.
    if (plan.bootloaderDevice)
        FModules.bootloader->SetDevice(*plan.bootloaderDevice == TPlanParent::Adapter ? &FModules.adapter->Info()
                                                                                       : &FModules.tesk->Info());
    if (plan.teskUpdateFilePattern) FModules.tesk->Info().SetUpgraderFileExtension(*plan.teskUpdateFilePattern);
    if (plan.obd) {
        const TModulePlacement& obd = *plan.obd;
        // The framing follows the parent: adapter framing under the adapter, and controller
        // framing otherwise. A disabled placement ignores the protocol anyway.
        Place(FModules.obd, obd,
              obd.parent == TPlanParent::Adapter ? FModules.obdAdapterFraming : FModules.obdTeskFraming);
        // A disabled OBD module keeps its last route: a settings file saved meanwhile still keeps
        // the variables that the route's releases allow.
        if (FModules.obdRoute != nullptr && obd.enabled) {
            FModules.obdRoute->SetUsedOBDwithTesk(obd.parent == TPlanParent::Tesk);
            FModules.obdRoute->SetUsedOBDwithAdapter(obd.parent == TPlanParent::Adapter);
        }
    }
    // Analog in/out is only ever given the controller's framing here, whichever parent the plan
    // names.
    if (plan.aio) Place(FModules.aio, *plan.aio, FModules.aioTeskFraming);
    if (plan.adapter) Place(FModules.adapter, *plan.adapter, nullptr);
    if (plan.adapterV1) Place(FModules.adapterV1, *plan.adapterV1, nullptr);
}

} // namespace tesk
