#pragma once
// The car behind the OBD function of the controller or the adapter: a connection state machine
// (detecting, connecting, connected, connection lost and resumed), PID values that move with the
// running engine, the supported-PID map and the one-shot status flags. Answer() is independent
// of the framing: the controller's and the adapter's endpoints both hand their OBD commands to it
// with the release test of their own firmware.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "OBD/OBDTypes.h"
#include "Simulator/SimFraming.h"

namespace tesk::sim {

class SimOBD {
public:
    using ReleaseTest = std::function<bool(const TOBDRelease&)>;

    SimOBD();

    // The payload (after the command code) that answers an OBD command, or nothing for a command
    // the OBD function does not know.
    std::optional<Bytes> Answer(uint8_t command, std::span<const uint8_t> payload, const ReleaseTest& has);

    // ---- the car
    bool ignition = true;         // off: the car stops answering; a connection is lost
    uint8_t carProtocol = 4;      // the protocol the car speaks (CAN 11-bit 500k)
    bool engineRunning = true;
    // Seconds since the simulation started; replaceable for tests.
    std::function<double()> clock;
    // Supported mode-01 PIDs, twelve bytes as the car answers the supported-PID requests.
    Bytes supportedPids;
    // Stored trouble codes and pending ones (words, 0 = none).
    uint16_t recordedCodes[7] = {};
    uint16_t pendingCodes[7] = {};
    // The freeze frame as the trouble-code answer carries it (14 bytes, all 0 while none).
    Bytes freezeFrame;
    // The car detects a fault: the code becomes pending and stored, and the first code since
    // the last clearing stores the engine's state with it as the freeze frame.
    void SetTroubleCode(uint16_t code);
    uint8_t autoClearFlags = 0; // the automatic clearing's result bits (extended readings)
    // The automatic clearing as the function runs it while switched on in the settings block:
    // its state (1 idle, 10 finished), clearings done and failed, and per slot how often it
    // cleared that slot's code.
    uint8_t autoClearState = 0;
    uint8_t autoClearCountOK = 0;
    uint8_t autoClearCountERR = 0;
    uint8_t autoClearSlotCounts[10] = {};

    // ---- the OBD function's state (what the readings report)
    uint8_t actionMain = 1;       // idle
    uint8_t actionDetect = 1;
    uint8_t actionConnecting = 1;
    uint8_t actualProtocol = 0;
    uint8_t stateClear = 0;
    uint8_t stateRead = 0;
    uint8_t initErrors = 0;
    // Actions received, in order.
    std::vector<int> actions;
    // Actions answered as refused (a car or adapter that cannot do them now).
    std::vector<int> refusedActions;
    // The stored settings block of the OBD function (46 bytes).
    Bytes config;

    // Last engine speed reported (for tests).
    double rpm = 0;

private:
    void Advance();
    void RaiseFlag(int n) { oneShot_ |= 1u << (n - 1); }
    Bytes Readings(const ReleaseTest& has);
    Bytes ExtdReadings(const ReleaseTest& has);
    Bytes Action(uint8_t action, std::span<const uint8_t> payload);
    Bytes DebugState();
    void FinishClearing();
    // One round of the automatic clearing over the stored codes.
    void AutoClear();
    // Raw values of the live readings by field name, from the engine at time t.
    uint32_t RawOf(const char* name, double t) const;

    double stateSince_ = 0;   // when the current transitional state began
    uint8_t wantedProtocol_ = 0;
    bool wasConnected_ = false; // lost while connected: resumes when the car is back
    uint32_t oneShot_ = 0;      // flags reported once, in the next readings answer
    uint8_t liveCounter_ = 0;
};

} // namespace tesk::sim
