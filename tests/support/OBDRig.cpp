/*
 * Test doubles for the OBD module. FakeOBDHost journals each allow or block call and answers from
 * its scripted results. CarProtocol records every request and answers it from a scripted frame for
 * that code, or else from the simulated car, wrapped by OBDFrame. OBDModuleRig wires a TModuleOBD
 * under a compatible fake parent, on that protocol and served by the controller host.
 */
#include "OBDRig.h"

#include "FakeModule.h"

namespace tesk::test {

bool FakeOBDHost::Take(std::deque<bool>& results, const char* what)
{
    journal.emplace_back(what);
    // The call is journaled even when nothing is scripted; an empty queue answers true.
    if (results.empty()) return true;
    const bool r = results.front();
    results.pop_front();
    return r;
}

size_t CarProtocol::Count(uint8_t code) const
{
    size_t n = 0;
    // Byte 2 is the command code; requests of two bytes or fewer are never counted.
    for (const auto& r : sent) n += r.size() > 2 && r[2] == code;
    return n;
}

std::vector<uint8_t> OBDFrame(uint8_t code, const std::vector<uint8_t>& payload)
{
    // The length byte counts the whole frame: a 2-byte payload gives 6 bytes, header 3, payload 2,
    // trailing 0.
    std::vector<uint8_t> f{0xD3, static_cast<uint8_t>(payload.size() + 4), code};
    // Appended byte by byte: g++ 12 reports a false overflow on a range insert here.
    for (uint8_t b : payload) f.push_back(b);
    f.push_back(0);
    return f;
}

bool CarProtocol::SendAndReceive(TCommandArray& command, uint32_t dataLength, uint32_t& writtenNum,
                                 TAnswerArray& answer, bool& isErrorFrame)
{
    isErrorFrame = false;
    writtenNum = dataLength;
    sent.emplace_back(command.begin(), command.begin() + dataLength);
    const uint8_t code = command[2];
    // A scripted frame wins over the car; an empty one scripts a failure.
    if (auto it = scripted.find(code); it != scripted.end() && !it->second.empty()) {
        answer = it->second.front();
        it->second.pop_front();
        return !answer.empty();
    }
    // The car gets the bytes between the 3-byte header and the command's last byte.
    const auto reply = FCar.Answer(code, std::span<const uint8_t>(command).subspan(3, dataLength - 4), release);
    if (!reply) return false;
    answer = OBDFrame(code, *reply);
    return true;
}

OBDModuleRig::OBDModuleRig(char teskRelease) : controller(teskRelease)
{
    auto* p = new FakeModule(manager, "Tesk");
    parent.reset(p);
    manager.SetDeviceCompatible(true);
    p->SetModuleCompatible(true);
    module = std::make_unique<TModuleOBD>(manager, &protocol, nullptr, nullptr);
    module->SetParent(p);
    module->SetController(&controller);
    module->UsedOBDwithTesk = true;
    module->ComputerCode = [] { return 0x12345678u; };
    // The car answers as the release the module says it serves.
    protocol.release = [this](const TOBDRelease& r) { return module->ServingReleaseAtLeast(r); };
    module->SetModuleCompatible(true);
}

OBDModuleRig::~OBDModuleRig() { module.reset(); }

void OBDModuleRig::ServeThroughAdapter(bool withController)
{
    module->UsedOBDwithTesk = false;
    module->UsedOBDwithAdapter = true;
    module->SetAdapter(&adapter);
    if (!withController) module->SetController(nullptr);
}

} // namespace tesk::test
