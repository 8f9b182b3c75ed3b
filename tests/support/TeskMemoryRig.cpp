#include "TeskMemoryRig.h"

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
    Bytes a{0xD3, 0, code};
    a.insert(a.end(), payload.begin(), payload.end());
    a.push_back(0);
    a[1] = static_cast<uint8_t>(a.size());
    uint8_t sum = 0;
    for (size_t i = 0; i + 1 < a.size(); ++i) sum = static_cast<uint8_t>(sum + a[i]);
    a.back() = sum;
    return a;
}

std::vector<TeskMemoryRig::Bytes> TeskMemoryRig::Sent(uint8_t code) const {
    std::vector<Bytes> out;
    for (const Bytes& r : sent)
        if (r.size() > 2 && r[2] == code) out.push_back(r);
    return out;
}

} // namespace tesk
