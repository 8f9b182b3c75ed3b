#pragma once
// The controller module on an in-memory port answered by the simulated controller: the module's
// own two lists, no global states, every request answered at once. Scripted answers replace the
// simulator's for the next requests of a code, for short and malformed answers. For block unit
// tests.
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Device/Manager.h"
#include "MemoryPort.h"
#include "Link/Protocol.h"
#include "Simulator/SimTesk.h"
#include "Simulator/Simulator.h"
#include "Tesk/TeskModule.h"

namespace tesk {

// Answers every request written to the port with the simulator's answer, or with the next
// scripted answer for the request's command code, and keeps each request in sent.
void AnswerFromSimulator(MemoryPort& port, sim::Simulator& sim, std::vector<std::vector<uint8_t>>& sent,
                         std::map<uint8_t, std::deque<std::vector<uint8_t>>>& scripted);

class TeskMemoryRig {
public:
    using Bytes = std::vector<uint8_t>;

    TeskMemoryRig();
    ~TeskMemoryRig();

    // The simulator takes the release, the module reads test and identity answers (whether both
    // came); the requests and errors so far are forgotten.
    bool Connect(char release);
    // The next request with that code gets this answer (a whole frame) instead of the simulator's.
    void Script(uint8_t code, Bytes answer) { scripted[code].push_back(std::move(answer)); }
    // A whole answer frame of the controller (start byte, length, code, payload, check byte).
    static Bytes Answer(uint8_t code, const Bytes& payload);
    // The payload of a whole request or answer frame.
    static Bytes Payload(const Bytes& frame) { return Bytes(frame.begin() + 3, frame.end() - 1); }
    // The error list after one short answer of a plain block command.
    static std::vector<std::string> ShortAnswerLine(const std::string& decoder, size_t answerSize, int expected);

    sim::SimTeskController& Sim() { return *sim.Controller().tesk; }
    TVariable& Dev(const std::string& name) const { return module->DevState().Var(name); }
    TVariable& UI(const std::string& name) const { return module->UIState().Var(name); }
    std::vector<std::string> Errors() const { return manager.SessionCommandErrors(); }
    // The requests with that command code.
    std::vector<Bytes> Sent(uint8_t code) const;

    sim::Simulator sim;
    std::shared_ptr<MemoryPort> memory = std::make_shared<MemoryPort>();
    TManager manager{memory};
    TTeskProtocol protocol{manager.ComPort(), 0xC3, 0xD3, 0xEE, 6};
    std::unique_ptr<TModuleTesk> module;
    std::vector<Bytes> sent;
    std::map<uint8_t, std::deque<Bytes>> scripted;
};

} // namespace tesk
