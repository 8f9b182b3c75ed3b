#pragma once
// The OBD adapter's actions (command 4): allowing and blocking its own traffic with the
// controller, its state and test-mode results, the test-mode steps, the EEPROM reset and the
// baud-rate return switches. Installed into the adapter's command table when it is created.
#include <cstdint>
#include <vector>

#include "Simulator/SimDevice.h"

namespace tesk::sim {

class SimAdapter;

inline constexpr uint8_t kCmdDoAction = 4;

class SimAdapterActions {
public:
    explicit SimAdapterActions(SimAdapter& adapter);

    // State the actions show; tests set and read it directly.
    uint8_t helper1 = 0;               // internal state bits 1 (bit 0: traffic with the controller allowed)
    uint8_t helper2 = 0;               // internal state bits 2
    uint8_t detections = 0;            // number of controller detections
    uint8_t globalResult = 0x80;       // test-mode summary (bit 7: normal mode)
    std::vector<uint8_t> testModeResults = std::vector<uint8_t>(6, 0); // status, CAN errors, K, CAN, L, AIO
    uint8_t testModeResult = 0;        // answer byte 4 of the test-mode steps
    uint8_t acceptAnswer = 0xA5;       // answer byte 4 of allow and block
    bool uartReturnTo9600 = true;
    int allows = 0;                    // allow and block actions received
    int blocks = 0;
    int eepromResets = 0;
    std::vector<int> actions;          // every action received, in order

    // Whether the adapter is open to the controller's traffic with the car: an allow taken and no
    // block since.
    bool EcuTrafficAllowed() const { return (helper1 & 0x01) != 0; }

private:
    Reply Action(const Request& request);

    SimAdapter& adapter_;
};

} // namespace tesk::sim
