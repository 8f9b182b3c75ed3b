#pragma once
// The other tests page's rules: the channel and valve indicators, the maximum of emergency starts
// stepped by the up-down, the track-bar labels, and the gas injector cleaning procedure as a state
// machine driven by a clock the caller steps (the page from its timer, tests directly).
#include <array>
#include <cstdint>
#include <string>

namespace tesk {

// Colours as 0xRRGGBB.
struct TIndicatorLook {
    std::string Caption;
    std::string Hint;
    uint32_t Fill = 0;
    uint32_t Text = 0;
    bool operator==(const TIndicatorLook&) const = default;
};
// Channel n (1..8) on gas or on petrol; "---" without a compatible device.
TIndicatorLook ChannelIndicatorLook(int n, bool compatible, bool onGas);
TIndicatorLook ValveIndicatorLook(bool compatible, int valvePin);
// A click on the valve indicator asks for the other state: true closes an open valve.
inline bool ValveClickCloses(int valvePin) { return valvePin > 0; }
// Channel indicators and cleaning boxes show for the active cylinders only.
inline bool CylinderShown(int n, int cylinders) { return n >= 1 && n <= cylinders; }

// The up-down of the maximum of emergency starts: +1 / -1 (direction 1 / -1), 5 with Shift; a
// result outside 0..255 leaves the value as it is.
int MaxEmergencyStartsStep(int current, int direction, bool shift);

// "%.1f [%s]" with the milliseconds as seconds and the translated "s".
std::string SecondsLabel(int milliseconds);

// ---- the cleaning procedure

enum class TValveCommand { None, Open, Close };
struct TCleaningOutput {
    bool SendMask = false;
    uint8_t Mask = 0; // bit n - 1: cylinder n on gas
    TValveCommand Valve = TValveCommand::None;
    bool ValveFirst = false; // the valve is set before the mask is sent
    bool operator==(const TCleaningOutput&) const = default;
};
struct TCleaningInputs {
    int Cylinders = 0;                 // the controller's count; only 1..8 are driven
    std::array<bool, 8> Selected{};    // the cleaning boxes
    double Psys = 0;                   // bar
    bool RunningOnGas = false;         // the controller's state is "on gas"
    int CylTimeMs = 300;
    int DelayMs = 9000;
};

class TCleaningProcedure {
public:
    static constexpr int kStateBegin = -10;
    static constexpr int kStateEnd = -20;
    static constexpr int kSwitchIntervalMs = 250;

    // Both restart the count at kSwitchIntervalMs: the next tick comes that long after the switch.
    void SwitchOn();
    // Ends the running procedure on its next tick; nothing when it is not running.
    void SwitchOff();
    bool Running() const { return FRunning; }
    int State() const { return FState; }
    int IntervalMs() const { return FIntervalMs; }
    double StartPsys() const { return FStartPsys; }

    // One tick: what to send, and the interval to the next tick.
    TCleaningOutput Tick(const TCleaningInputs& in);
    // The end step at once (off-line, closing, authorisation lost): all on gas, the valve by the
    // controller's state, stopped. Nothing when it is not running.
    TCleaningOutput Finish(bool runningOnGas);

private:
    bool FRunning = false;
    int FState = -1;
    int FIntervalMs = kSwitchIntervalMs;
    double FStartPsys = 0;
};

} // namespace tesk
