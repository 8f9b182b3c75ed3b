#include "TeskMemoryRig.h"

#include "SimFraming.h"

namespace tesk {

TeskMemoryRig::TeskMemoryRig() {
    memory->SetOnWrite([this](MemoryPort& m, std::span<const uint8_t> bytes) {
        Bytes request(bytes.begin(), bytes.end());
        sent.push_back(request);
        auto script = request.size() > 2 ? scripted.find(request[2]) : scripted.end();
        if (script == scripted.end() || script->second.empty()) {
            m.Feed(sim.Exchange(request));
        } else {
            m.Feed(script->second.front());
            script->second.pop_front();
        }
    });
    protocol.SetPreambleDetectExtraBytes(50);
    module = std::make_unique<TModuleTesk>(manager, protocol, nullptr, nullptr);
    manager.ComPort().SetBaudRate(comBR9600);
    manager.ComPort().Open();
}

TeskMemoryRig::~TeskMemoryRig() { manager.ComPort().Close(); }

void TeskMemoryRig::Connect(char release) {
    sim.Controller().identity.release = release;
    module->GetTest(false);
    module->GetInfo();
    sent.clear();
    manager.ClearSessionErrors();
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
