/*
 * Builds the device side for accessory tests. The constructor wires the manager, the fake logic
 * and the module setup, then attaches the simulator. It uses an in-memory port that records
 * requests, or a pseudo-terminal in a fresh test folder. Connect then runs the manager's own
 * connection path. Sent filters the recorded requests, and the destructor tears everything down in
 * reverse.
 */
#include "AccessoryRig.h"

#include "SimLine.h"
#include "TeskMemoryRig.h"
#include "TestFolder.h"

namespace tesk {

namespace {
// Only the in-memory line gets a port; the null on the pseudo-terminal line selects the other
// branch everywhere else.
std::shared_ptr<MemoryPort> MemoryFor(AccessoryRig::Line line)
{
    return line == AccessoryRig::Line::Memory ? std::make_shared<MemoryPort>() : nullptr;
}
} // namespace

// FFolder is made only for the pseudo-terminal. It stays an empty path otherwise, which the
// destructor checks.
AccessoryRig::AccessoryRig(Line line, TModuleSetup::TFactories factories)
    : FFolder(line == Line::Pty ? NewTestFolder("tesk-accessory-") : std::filesystem::path{}),
      memory(MemoryFor(line)),
      manager(memory)
{
    // As the application logic does it: modules, merge, pairing, then the logic.
    setup = std::make_unique<TModuleSetup>(manager, &logic.uiState, std::move(factories));
    manager.MergeVariables();
    logic.uiState.CreateLocalVariables();
    logic.uiState.SyncEvents(manager.InternalDevState());
    // The lambdas capture this and reach setup, so setup must outlive any call the manager makes
    // through the logic.
    logic.onReconfigure = [this](const std::string& sender, bool shortSelectDevice) {
        setup->ReconfigureModules(sender, shortSelectDevice);
    };
    logic.onSetAdapterStandalone = [this](bool value) { setup->SetAdapterStandalone(value); };
    manager.SetClearFastBaudRateBlockers([] {});
    if (memory) {
        // Every request goes into sent. A scripted frame for its code answers first; otherwise the
        // simulator answers.
        AnswerFromSimulator(*memory, sim, sent, scripted);
        manager.ComPort().SetBaudRate(comBR9600);
        manager.ComPort().Open();
    } else {
        pty = std::make_unique<sim::SimPty>(sim, (FFolder / "ttySIM").string());
        pty->Start();
        // The pseudo-terminal becomes the only port. Its number is kept for ChangePort in Connect.
        portNumber = UseOnlyDevice(manager.ComPort(), pty->DevicePath());
    }
}

AccessoryRig::~AccessoryRig()
{
    // Polling stops first, and the setup goes before the logic is detached and the port closed.
    // The pseudo-terminal stops after the port closes, and folder removal ignores errors.
    manager.TimerThread().SetEnabled(false);
    setup.reset();
    manager.SetLogic(nullptr);
    manager.ComPort().Close();
    if (pty) pty->Stop();
    if (!FFolder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(FFolder, ec);
    }
}

void AccessoryRig::SetAdapterOnly(bool value)
{
    logic.adapterStandalone = value;
    setup->SetAdapterStandalone(value);
}

bool AccessoryRig::Connect()
{
    auto answered = [this] { return manager.DeviceCompatible() || manager.BootloaderMode(); };
    if (memory) {
        manager.InitCommunication(false);
        return answered();
    }
    // A loaded machine (sanitizers, parallel tests) can delay an answer past the read time-out;
    // the program then connects on its next attempt, and so does the test.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Each retry settles the line before ChangePort reconnects.
        if (attempt > 0) SettleBeforeNextAttempt(manager.ComPort(), *pty);
        manager.ChangePort(portNumber, true, false);
        if (answered()) break;
    }
    return answered();
}

std::vector<AccessoryRig::Bytes> AccessoryRig::Sent(uint8_t start, uint8_t code) const
{
    std::vector<Bytes> out;
    for (const Bytes& r : sent)
        if (r.size() > 2 && r[0] == start && r[start == 0xC2 ? 1 : 2] == code) out.push_back(r);
    return out;
}

void AccessoryRig::ForgetTraffic()
{
    // Clears the recorded requests, the manager's session errors and the simulator's request log
    // together.
    sent.clear();
    manager.ClearSessionErrors();
    sim.ClearRequests();
}

} // namespace tesk
