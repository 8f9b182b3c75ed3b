/*
 * Builds the device side once: the frame protocols on the manager's port, the modules in polling
 * order, the OBD module's host bridges, the initial parents, and the planner over all of them.
 * Modules take their protocols by reference or pointer, so the protocol members must outlive the
 * modules. SetAdapterStandalone later rewires the parents and enables or disables the controller.
 * The destructor waits for the manager's timer thread before any member is destroyed.
 */
#include "Application/core/ModuleSetup.h"

#include "Application/core/AccessoryHosts.h"
#include "OBD/ModuleOBD.h"

#include "Adapter/ModuleAdapter.h"
#include "Adapter/ModuleAdapterV1.h"
#include "Bootloader/ModuleBootloader.h"
#include "Device/Manager.h"
#include "Tesk/TeskModule.h"

namespace tesk {

namespace {
// All eight protocol objects use this error byte.
constexpr uint8_t kErrorByte = 0xEE;
// Only the controller's answer search skips bytes before the start byte.
constexpr uint8_t kTeskPreambleExtraBytes = 50;
} // namespace

// Each OBD and analog in/out pair copies two framings: the crc16 objects use the adapter's start
// bytes (0xC4, 0xD4), and the crc8 objects use the controller's (0xC3, 0xD3).
TModuleSetup::TModuleSetup(TManager& manager, TGlobalUIState* uiState, TFactories factories)
    : FManager(manager),
      FProtocolTesk(manager.ComPort(), 0xC3, 0xD3, kErrorByte, 6),
      FProtocolAdapter(manager.ComPort(), 0xC4, 0xD4, kErrorByte, 6),
      FProtocolOBDcrc16(manager.ComPort(), 0xC4, 0xD4, kErrorByte, 6),
      FProtocolOBDcrc8(manager.ComPort(), 0xC3, 0xD3, kErrorByte, 6),
      FProtocolAIOcrc16(manager.ComPort(), 0xC4, 0xD4, kErrorByte, 6),
      FProtocolAIOcrc8(manager.ComPort(), 0xC3, 0xD3, kErrorByte, 6),
      FProtocolAdapterV1(manager.ComPort(), 0xC2, 0xD2, kErrorByte, 4),
      FProtocolBoot(manager.ComPort(), 0xBE, 0xBF, kErrorByte, 6)
{
    // Only the controller's protocol is given extra preamble bytes.
    FProtocolTesk.SetPreambleDetectExtraBytes(kTeskPreambleExtraBytes);
    TGlobalDevState* devState = &manager.InternalDevState();

    // Each constructor appends its module to the manager's list: this order is the polling order.
    FTesk = std::make_unique<TModuleTesk>(manager, FProtocolTesk, devState, uiState);
    // This matches the fallback of TeskUpdateFilePattern; the planner may replace it after an
    // identity answer.
    FTesk->Info().SetUpgraderFileExtension("*.uqa");
    FAdapter = std::make_unique<TModuleAdapter>(manager, FProtocolAdapter, devState, uiState);
    FAdapter->Info().SetUpgraderFileExtension("*.uqd");
    // Accessories start on the crc16 (adapter) framing, which fits their initial parent, the
    // adapter.
    if (factories.obd) FOBD = factories.obd(manager, FProtocolOBDcrc16, devState, uiState);
    if (factories.aio) FAIO = factories.aio(manager, FProtocolAIOcrc16, devState, uiState);
    FAdapterV1 = std::make_unique<TModuleAdapterV1>(manager, FProtocolAdapterV1, devState, uiState);
    FAdapterV1->SetAdapterModule(FAdapter.get());
    FBootloader = std::make_unique<TModuleBootloader>(manager, &FProtocolBoot, uiState);
    // Shared, not copied: the bootloader updates the device whose identity it holds.
    FBootloader->SetDevice(&FTesk->Info());

    // The OBD module reaches the car through either device; the route flags say which serves it.
    if (auto* obd = dynamic_cast<TModuleOBD*>(FOBD.get())) {
        FTeskOBDHost = std::make_unique<TTeskOBDHost>(*FTesk);
        FAdapterOBDHost = std::make_unique<TAdapterOBDHost>(*FAdapter);
        obd->SetController(FTeskOBDHost.get());
        obd->SetAdapter(FAdapterOBDHost.get());
    }

    // Initial parents: the adapter and the first-generation adapter sit under the controller, and
    // OBD and analog in/out sit under the adapter.
    FAdapter->SetParent(FTesk.get());
    if (FOBD) FOBD->SetParent(FAdapter.get());
    if (FAIO) FAIO->SetParent(FAdapter.get());
    FAdapterV1->SetParent(FTesk.get());

    TPlannedModules planned;
    planned.tesk = FTesk.get();
    planned.adapter = FAdapter.get();
    planned.obd = FOBD.get();
    // This stays null when the OBD module does not implement IOBDRoute; the planner then skips the
    // route flags.
    planned.obdRoute = dynamic_cast<IOBDRoute*>(FOBD.get());
    planned.aio = FAIO.get();
    planned.adapterV1 = FAdapterV1.get();
    planned.bootloader = FBootloader.get();
    planned.obdTeskFraming = &FProtocolOBDcrc8;
    planned.obdAdapterFraming = &FProtocolOBDcrc16;
    planned.aioTeskFraming = &FProtocolAIOcrc8;
    // The lambda reads the atomic flag on each call, so the planner sees mode changes made later.
    // FPlanner is declared last, so it is destroyed first.
    FPlanner = std::make_unique<TModulePlanner>(planned, [this] { return AdapterStandalone(); });
}

TModuleSetup::~TModuleSetup() { FManager.TimerThread().WaitFor(); }

void TModuleSetup::SetAdapterStandalone(bool value)
{
    // Entering adapter-only mode disables the controller before detaching its children. Leaving it
    // reattaches them before enabling the controller again.
    FAdapterStandalone = value;
    if (value) {
        FTesk->SetEnabled(false);
        FAdapter->SetParent(nullptr);
        FAdapterV1->SetParent(nullptr);
        FManager.SetDefaultModuleName(FAdapter->ModuleName());
    } else {
        FAdapter->SetParent(FTesk.get());
        FAdapterV1->SetParent(FTesk.get());
        FTesk->SetEnabled(true);
        // An empty name clears the manager's default module.
        FManager.SetDefaultModuleName("");
    }
}

} // namespace tesk
