#pragma once
// The running engine behind the simulated controller's readings: engine speed that cycles between
// idle and part load, petrol injection times and loads that follow it, a vaporizer and gas that
// warm up, and the switch to gas once the stored configuration's conditions hold (and back to
// petrol on request). The readings answer is laid out by the controller's own field table.
#include <chrono>
#include <cstdint>
#include <functional>

#include <string>

#include "Simulator/SimFraming.h"
#include "Tesk/TeskBlockLayout.h"

namespace tesk::sim {

// Writes value big-endian into the named field of a block laid out by layout, when the block
// holds the whole field.
void PutTeskField(Bytes& block, const TeskBlockLayout& layout, const std::string& name, int64_t value);

class SimTeskEngine {
public:
    SimTeskEngine();

    // Whether the readings move; when off, the stored readings block is answered as it is.
    bool running = true;
    // Seconds since the engine started; replaceable for tests.
    std::function<double()> clock;
    // Petrol requested by the program (to-petrol actions); cleared by a to-gas action.
    bool forcePetrol = false;
    bool forceGas = false;

    // The readings payload of the given length, from the state at the current time; config is
    // the stored configuration block.
    Bytes Readings(size_t length, const Bytes& config);

    // Last values produced (for tests and the program's status line).
    uint16_t rpm = 0;
    bool onGas = false;
    uint8_t systemState = 0;

private:
    std::chrono::steady_clock::time_point start_;
    double lastT_ = 0;
    double petrolSeconds_ = 0;
    double gasSeconds_ = 0;
};

// The stored configuration block of a controller fresh from the factory: every setting at its
// default, in the newest layout.
Bytes DefaultTeskConfigBlock();

} // namespace tesk::sim
