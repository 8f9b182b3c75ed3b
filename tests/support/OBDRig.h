#pragma once
// The OBD module for unit tests: a protocol that answers from the simulated car (or from scripted
// frames) without a line, and stand-ins for the devices that serve OBD.
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Device/Manager.h"
#include "Link/Protocol.h"
#include "OBD/ModuleOBD.h"
#include "Simulator/SimOBD.h"

namespace tesk::test {

class FakeOBDHost : public IOBDAdapterHost {
public:
    explicit FakeOBDHost(char release) : release(release) {}
    bool compatible = true;
    char release;
    std::deque<bool> allowResults, blockResults; // empty: true
    std::vector<std::string> journal;             // "allow", "block"
    bool HostCompatible() const override { return compatible; }
    bool HostReleaseAtLeast(std::string_view letter) const override { return std::string(1, release) >= letter; }
    std::string HostReleaseText() const override { return std::string(1, release); }
    bool AllowInternalCommWithECU() override { return Take(allowResults, "allow"); }
    bool BlockInternalCommWithECU() override { return Take(blockResults, "block"); }

private:
    bool Take(std::deque<bool>& results, const char* what);
};

// Answers each request with the car's answer in the controller's framing (or the next scripted
// whole frame for that command code); a code scripted as failing gets no answer.
class CarProtocol : public TBaseProtocol {
public:
    explicit CarProtocol(sim::SimOBD& car) : TBaseProtocol(0xC3, 0xD3, 0xEE, 6), FCar(car) {}
    sim::SimOBD::ReleaseTest release = [](const TOBDRelease&) { return true; };
    std::map<uint8_t, std::deque<std::vector<uint8_t>>> scripted;
    std::vector<std::vector<uint8_t>> sent;
    size_t Count(uint8_t code) const;

    bool WriteData(TCommandArray&, uint32_t, uint32_t&) override { return true; }
    bool ReadDataWithControl(TAnswerArray&, bool&) override { return false; }
    bool SendAndReceive(TCommandArray& command, uint32_t dataLength, uint32_t& writtenNum, TAnswerArray& answer,
                        bool& isErrorFrame) override;

private:
    sim::SimOBD& FCar;
};

// A whole controller answer frame.
std::vector<uint8_t> OBDFrame(uint8_t code, const std::vector<uint8_t>& payload);

// The module under a compatible parent, on the car protocol, served by the controller.
struct OBDModuleRig {
    explicit OBDModuleRig(char teskRelease = 'K');
    ~OBDModuleRig();
    sim::SimOBD car;
    TManager manager;
    CarProtocol protocol{car};
    FakeOBDHost controller;
    FakeOBDHost adapter{'E'};
    std::unique_ptr<TBaseModule> parent;
    std::unique_ptr<TModuleOBD> module;
    // Serve OBD through the adapter (with the controller beside it) instead.
    void ServeThroughAdapter(bool withController);
};

} // namespace tesk::test
