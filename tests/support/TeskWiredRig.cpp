/*
 * Runs the controller module as the application wires it, either on an in-memory port answered
 * in-process by the simulator or on a system serial device. The in-memory port is paced when a
 * baud is given. The write hook counts requests and can park the writing thread until a test calls
 * ReleaseAnswer. That hold state is shared under FHoldLock and signalled through FHoldEnded.
 */
#include "TeskWiredRig.h"

#include "SimLine.h"
#include "WaitFor.h"

#include "Services/LockOrder.h"

namespace tesk {

TeskWiredRig::TeskWiredRig(char release, unsigned baud)
    : memory(std::make_shared<MemoryPort>(true)), manager(memory) {
    sim.Controller().identity.release = release;
    if (baud != 0) memory->SetPacing(baud);
    memory->SetOnWrite([this](MemoryPort& port, std::span<const uint8_t> bytes) {
        ++FRequests;
        WaitWhileHeld();
        port.Feed(sim.Exchange(bytes));
    });
    Wire(baud);
}

TeskWiredRig::TeskWiredRig(const std::string& path, unsigned baud)
    : manager(std::shared_ptr<IComPortDevice>(CreateSystemComPortDevice())) {
    UseOnlyDevice(manager.ComPort(), path);
    Wire(baud);
}

void TeskWiredRig::Wire(unsigned baud) {
    // As the application logic does it: module, merge, pairing, then the logic.
    module = std::make_unique<TModuleTesk>(manager, protocol, &manager.InternalDevState(), &ui);
    manager.MergeVariables();
    ui.SyncEvents(manager.InternalDevState());
    manager.ConnectUIState(ui);
    manager.SetLogic(&logic);
    manager.SetClearFastBaudRateBlockers([] {});
    protocol.SetPreambleDetectExtraBytes(50);
    // Any other speed, 0 included, sets 9600.
    manager.ComPort().SetBaudRate(baud == 38400 ? comBR38400 : comBR9600);
}

TeskWiredRig::~TeskWiredRig() {
    manager.TimerThread().WaitFor();
    manager.SetLogic(nullptr);
    manager.ComPort().Close();
}

bool TeskWiredRig::Connect() {
    manager.ChangePort(manager.ComPort().ComDevice(), true, true);
    return manager.DeviceCompatible();
}

void TeskWiredRig::StartPolling() {
    manager.TimerThread().Start();
    manager.TimerThread().SetEnabled(true);
}

void TeskWiredRig::StopPolling() { manager.TimerThread().SetEnabled(false); }

void TeskWiredRig::HoldAnswer(std::function<bool()> when) {
    std::lock_guard lock(FHoldLock);
    FHoldWhen = std::move(when);
}

void TeskWiredRig::ReleaseAnswer() {
    {
        std::lock_guard lock(FHoldLock);
        FHoldWhen = nullptr;
        FHeld = false;
    }
    FHoldEnded.notify_all();
}

bool TeskWiredRig::AnswerHeld() const {
    std::lock_guard lock(FHoldLock);
    return FHeld;
}

int TeskWiredRig::HeldWriter() const {
    std::lock_guard lock(FHoldLock);
    return FHeldWriter;
}

void TeskWiredRig::WaitWhileHeld() {
    std::unique_lock lock(FHoldLock);
    // The predicate runs under the lock on the writing thread. Clearing FHoldWhen makes only the
    // first matching write wait.
    if (!FHoldWhen || !FHoldWhen()) return;
    FHoldWhen = nullptr;
    FHeld = true;
    FHeldWriter = lockorder::CurrentTid();
    // Ends when ReleaseAnswer clears FHeld or the scaled 30 s limit passes. FHeld is reset
    // afterwards, so a timed-out hold does not leave AnswerHeld true.
    FHoldEnded.wait_for(lock, Scaled(std::chrono::milliseconds(30000)), [this] { return !FHeld; });
    FHeld = false;
}

} // namespace tesk
