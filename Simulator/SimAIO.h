#pragma once
// The analog in/out extension behind the simulated controller, reached in the controller's
// framing: four inputs that move (two 0-1 V lambda sensors, a 0-5 V one and a 5-0 V one),
// outputs that emulate lambda signals from the stored model points, the relay, the 12 V output,
// the input 4 pull-up and the PWM driven by the actions, and the stored configuration and maps.
// It answers only while the controller's application type is 2 to 4 and its supported-module
// bit 1 is set; the maps exist from release "F" on (an error frame below it).
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "Simulator/SimDevice.h"

namespace tesk::sim {

class SimController;

class SimAIO {
public:
    explicit SimAIO(SimController& controller);

    // Whether the controller carries the extension now.
    bool Present() const;

    // Stored blocks as the answers carry them after the command code (payload only).
    Bytes config;
    std::array<Bytes, 2> rect;

    // Output and pin states the actions drive.
    uint8_t relayPin = 0;
    uint8_t out12vPin = 0;
    uint8_t pullUpPin = 0;
    bool pwmRunning = false;
    uint8_t pwm1Duty = 0;
    uint8_t pwm2Duty = 0;
    // Every action code received, in order; every write request, by code.
    std::vector<int> actions;
    std::map<uint8_t, int> writes;

    // Seconds since the extension started; replaceable for tests.
    std::function<double()> clock;
    // The input voltages at a time: input 1 and 2 swing 0.1 .. 0.9 V, input 3 0.5 .. 4.5 V and
    // input 4 4.5 .. 0.5 V, each with its own period.
    static std::array<double, 4> InputsAt(double seconds);
    // The readings payload now.
    Bytes Readings() const;

private:
    Reply Action(const Request& r);
    Reply Read(const Request& r, Bytes& stored);
    Reply Write(const Request& r, Bytes& stored);
    // Output n (0, 1) for its input's voltage through the stored model points of emulator n.
    double Emulated(int output, double input) const;

    SimController& controller_;
};

// A fresh extension's configuration and map payloads: every setting at its default.
Bytes DefaultAIOConfigPayload();
Bytes DefaultAIORectPayload(int emulator);

} // namespace tesk::sim
