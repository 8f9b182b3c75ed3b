/*
 * Wires the controller module to an in-memory port whose write hook answers at once, with either a
 * scripted frame or the simulator's exchange. Connect sets the release and forgets earlier
 * traffic. Sent filters frames by the command code at byte 2, and Answer builds whole frames.
 */
#include "TeskMemoryRig.h"

#include "Simulator/SimFraming.h"

namespace tesk {

void AnswerFromSimulator(MemoryPort& port, sim::Simulator& sim, std::vector<std::vector<uint8_t>>& sent,
                         std::map<uint8_t, std::deque<std::vector<uint8_t>>>& scripted) {
    port.SetOnWrite([&sim, &sent, &scripted](MemoryPort& m, std::span<const uint8_t> bytes) {
        std::vector<uint8_t> request(bytes.begin(), bytes.end());
        sent.push_back(request);
        // Byte 2 of a frame is its command code. A request of two bytes or fewer has none, so the
        // simulator always answers it.
        auto script = request.size() > 2 ? scripted.find(request[2]) : scripted.end();
        if (script == scripted.end() || script->second.empty()) {
            m.Feed(sim.Exchange(request));
        } else {
            // Each scripted answer is used once, oldest first; once a code's queue is empty, the
            // simulator answers that code again.
            m.Feed(script->second.front());
            script->second.pop_front();
        }
    });
}

TeskMemoryRig::TeskMemoryRig() {
    AnswerFromSimulator(*memory, sim, sent, scripted);
    protocol.SetPreambleDetectExtraBytes(50);
    module = std::make_unique<TModuleTesk>(manager, protocol, nullptr, nullptr);
    manager.ComPort().SetBaudRate(comBR9600);
    manager.ComPort().Open();
}

TeskMemoryRig::~TeskMemoryRig() { manager.ComPort().Close(); }

bool TeskMemoryRig::Connect(char release) {
    sim.Controller().identity.release = release;
    const bool answered = module->GetTest(false) && module->GetInfo();
    // Cleared whether or not the controller answered, so a test sees only its own requests and
    // errors.
    sent.clear();
    manager.ClearSessionErrors();
    return answered;
}

TeskMemoryRig::Bytes TeskMemoryRig::Answer(uint8_t code, const Bytes& payload) {
    return sim::BuildAnswer(sim::ControllerFraming(), code, payload);
}

std::vector<std::string> TeskMemoryRig::ShortAnswerLine(const std::string& decoder, size_t answerSize, int expected) {
    const std::string size = std::to_string(answerSize);
    return {"[Tesk] Decode_" + decoder + ": [Answer] = " + size + ", Offset = 3, Len = " + size +
            ", Expected = " + std::to_string(expected)};
}

std::vector<TeskMemoryRig::Bytes> TeskMemoryRig::Sent(uint8_t code) const {
    std::vector<Bytes> out;
    for (const Bytes& r : sent)
        if (r.size() > 2 && r[2] == code) out.push_back(r);
    return out;
}

} // namespace tesk
