#pragma once
// The simulated serial line: receives the program's bytes, finds the requests of every device
// present, answers them and applies the faults a test asked for. Usable directly with bytes
// (Receive) or behind a pseudo-terminal (SimPty). Thread-safe: every public operation takes the
// simulator's lock; Locked() runs a block of changes under it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "Simulator/SimDevices.h"
#include "Simulator/SimOBD.h"

namespace tesk::sim {

enum class FaultKind {
    Junk,          // param unrelated bytes before the answer
    BadCheck,      // the answer's check byte is wrong
    ErrorFrame,    // an error frame instead of the answer
    OtherCommand,  // a well-formed answer carrying another command code
    NoAnswer,      // the request is swallowed
    LateAnswer,    // the answer comes param milliseconds late
    CloseLine,     // the line is closed instead of answering
    ShortAnswer,   // the answer loses its last param payload bytes, framed as if whole
    HeldAnswer,    // behind a pseudo-terminal the answer waits for ReleaseHeldAnswer()
};

struct Fault {
    FaultKind kind = FaultKind::NoAnswer;
    int count = 1;          // answers affected; negative: until cleared
    int param = 0;
    int requestStart = -1;  // only requests with this start byte (-1: any)
    int command = -1;       // only this command code (-1: any)
    int after = 0;          // matching requests answered normally before the fault applies
};

// What the line sends back for one request: after delayMs, the bytes; or it closes.
struct Transmission {
    Bytes bytes;
    int delayMs = 0;
    bool closeLine = false;
    bool held = false; // sent once ReleaseHeldAnswer() lets it go
};

class Simulator {
public:
    Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    SimController& Controller() { return controller_; }
    SimAdapter& Adapter() { return adapter_; }
    SimAdapterV1& AdapterV1() { return adapterV1_; }
    // The car behind the OBD function, reached through the controller and through the adapter.
    SimOBD& OBD() { return obd_; }

    // Set-ups of the line: the controller alone, the OBD adapter behind the controller (both
    // answer, each in its own framing), or the adapter alone. The first-generation adapter is
    // left as it is.
    void UseControllerOnly();
    void UseAdapterBehindController();
    void UseAdapterOnly();

    template <class F>
    decltype(auto) Locked(F&& f)
    {
        std::lock_guard lock(mutex_);
        return f(*this);
    }

    // Feeds received bytes; returns what the devices send back, in order.
    std::vector<Transmission> Receive(std::span<const uint8_t> bytes);
    // Receive followed by a pause on the line (a partial frame is dropped), with the answers
    // concatenated and delays ignored (in-process use).
    Bytes Exchange(std::span<const uint8_t> bytes);
    // Drops a partly received frame: a real device forgets it after a pause on the line.
    void DiscardPartial();
    bool HasPartial();

    void InjectFault(const Fault& fault);
    // The faults not yet taken are dropped; returns how many there were.
    size_t ClearFaults();

    // Every well-formed request received, as it arrived.
    std::vector<Bytes> Requests();
    void ClearRequests();

    // A held answer: its request is in and the line waits, so a test can act while the exchange
    // is on the line. A release given before the answer is held lets the next one go at once.
    bool AnswerHeld();
    void ReleaseHeldAnswer();
    // The line's side: waits until released; false when stop turned true first.
    bool WaitWhileHeld(const std::atomic<bool>& stop);

private:
    std::vector<SimDevice*> Endpoints();
    void Answer(SimDevice& device, const Request& request, std::vector<Transmission>& out);
    bool TakeFault(const Framing& framing, uint8_t command, Fault& fault);

    std::recursive_mutex mutex_;
    SimController controller_;
    SimAdapter adapter_;
    SimAdapterV1 adapterV1_;
    SimOBD obd_;
    Bytes input_;
    std::deque<Fault> faults_;
    std::vector<Bytes> requests_;
    // Apart from the simulator's lock, which the test takes while the line waits.
    std::mutex holdMutex_;
    std::condition_variable holdChanged_;
    bool holding_ = false;
    bool released_ = false;
};

} // namespace tesk::sim
