#pragma once
// The device side as the application logic builds it (the eight protocols and the modules of
// TModuleSetup), answered by the simulator either on an in-memory port (every request answered at
// once, for unit tests) or on a real pseudo-terminal (integration tests). The stand-in logic
// passes every re-planning to the setup's planner, as the application logic does.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Adapter/ModuleAdapter.h"
#include "Adapter/ModuleAdapterV1.h"
#include "Application/core/ModuleSetup.h"
#include "FakeLogicServices.h"
#include "Device/Manager.h"
#include "MemoryPort.h"
#include "Simulator/SimPty.h"
#include "Simulator/Simulator.h"
#include "Tesk/TeskModule.h"

namespace tesk {

class AccessoryRig {
public:
    using Bytes = std::vector<uint8_t>;
    enum class Line { Memory, Pty };

    explicit AccessoryRig(Line line = Line::Memory, TModuleSetup::TFactories factories = {});
    ~AccessoryRig();
    AccessoryRig(const AccessoryRig&) = delete;
    AccessoryRig& operator=(const AccessoryRig&) = delete;

    // The program's adapter-only switch, as the command line sets it before any connection.
    void SetAdapterOnly(bool value);
    // Connects as the program does (the manager's set-up; on the pseudo-terminal up to three
    // attempts, as the polling thread would reconnect); whether a device answered.
    bool Connect();
    // The next request with that command code gets this whole frame instead of the simulator's
    // answer (in-memory line only).
    void Script(uint8_t code, Bytes answer) { scripted[code].push_back(std::move(answer)); }
    // The requests so far with that start byte and command code (in-memory line only).
    std::vector<Bytes> Sent(uint8_t start, uint8_t code) const;
    void ForgetTraffic();

    TModuleTesk& Tesk() { return setup->Tesk(); }
    TModuleAdapter& Adapter() { return setup->Adapter(); }
    TModuleAdapterV1& AdapterV1() { return setup->AdapterV1(); }
    std::vector<std::string> Errors() const { return manager.SessionCommandErrors(); }
    // Runs f on the simulator under its lock (the pseudo-terminal's thread answers meanwhile).
    template <class F>
    auto OnSim(F&& f)
    {
        return sim.Locked([&](sim::Simulator& s) { return f(s); });
    }

private:
    std::filesystem::path FFolder;

public:
    sim::Simulator sim;
    std::shared_ptr<MemoryPort> memory;
    std::unique_ptr<sim::SimPty> pty;
    TManager manager;
    test::FakeLogicServices logic{manager};
    std::unique_ptr<TModuleSetup> setup;
    std::vector<Bytes> sent;
    std::map<uint8_t, std::deque<Bytes>> scripted;
    uint8_t portNumber = 0;
};

} // namespace tesk
