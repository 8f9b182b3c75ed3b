#pragma once
// The controller module wired as the application wires it, on the in-memory port: the global
// device and UI states merged and paired, the logic stand-in that copies between them, the
// manager's polling thread and pending-write queue, and the simulated controller answering every
// request in-process, paced at the line speed when asked. For the thread tests and the readings
// benchmark: it runs the path the program takes without a pseudo-terminal.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Model/DevState.h"
#include "Device/Manager.h"
#include "MemoryPort.h"
#include "Link/Protocol.h"
#include "Simulator/Simulator.h"
#include "Tesk/TeskModule.h"
#include "TeskRig.h"

namespace tesk {

class TeskWiredRig {
public:
    // baud 0: answers arrive at once; else both directions take the line's time.
    explicit TeskWiredRig(char release = 'K', unsigned baud = 0);
    // On a real line: the system's serial device at path (a simulator's pseudo-terminal, which
    // answers instead of sim; memory stays empty), at the given speed.
    TeskWiredRig(const std::string& path, unsigned baud);
    ~TeskWiredRig();

    sim::Simulator sim;
    std::shared_ptr<MemoryPort> memory;
    TManager manager;
    TTeskProtocol protocol{manager.ComPort(), 0xC3, 0xD3, 0xEE, 6};
    TGlobalUIState ui;
    TeskTestLogic logic{manager, ui};
    std::unique_ptr<TModuleTesk> module;

    // Sets up the connection on this thread; whether the controller answered.
    bool Connect();
    void StartPolling();
    void StopPolling();
    // A UI-side variable of the controller.
    TVariable& UI(const std::string& name) const { return module->UIState().Var(name); }
    // Requests the simulator answered so far.
    size_t Requests() const { return FRequests.load(); }

    // Holds the simulator's answer to the first request written while `when` holds: the writing
    // thread waits on the line, its request sent, until ReleaseAnswer (or a limit that only ends a
    // hung test).
    void HoldAnswer(std::function<bool()> when);
    void ReleaseAnswer();
    // A request waits for its held answer now; the kernel id of the thread that wrote it.
    bool AnswerHeld() const;
    int HeldWriter() const;

private:
    void Wire(unsigned baud);
    void WaitWhileHeld();

    std::atomic<size_t> FRequests{0};
    mutable std::mutex FHoldLock;
    std::condition_variable FHoldEnded;
    std::function<bool()> FHoldWhen;
    bool FHeld = false;
    int FHeldWriter = 0;
};

} // namespace tesk
