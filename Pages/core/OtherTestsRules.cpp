/*
 * Builds the other tests page's indicator captions and colours, keeps the emergency-starts stepper
 * in range, formats seconds labels, and runs the injector cleaning state machine. The caller
 * invokes Tick again after each IntervalMs; SwitchOn and SwitchOff only move the state, while Tick
 * and Finish produce what is to be sent.
 */
#include "Pages/core/OtherTestsRules.h"

#include <algorithm>

#include "Services/Format.h"
#include "Services/Translation.h"

namespace tesk {

TIndicatorLook ChannelIndicatorLook(int n, bool compatible, bool onGas) {
    if (!compatible) return {Format("%d", {n}) + _(": ---"), "", 0x000000, 0xFFFFFF};
    if (!onGas)
        return {Format("%d", {n}) + _(": Petrol"), Format("%d: ", {n}) + _("Click to switch to GAS"), 0xFF0000, 0x000000};
    return {Format("%d", {n}) + _(": Gas"), Format("%d: ", {n}) + _("Click to switch to PETROL"), 0x008000, 0xFFFFFF};
}

TIndicatorLook ValveIndicatorLook(bool compatible, int valvePin) {
    if (!compatible) return {_("---"), "", 0x000000, 0xFFFFFF};
    if (valvePin < 1) return {_("Valve CLOSED"), _("Valve power PLUS is OFF"), 0x808000, 0xFFFFFF};
    return {_("Valve OPEN"), _("Valve power PLUS is ON"), 0xFFFF00, 0x000000};
}

// Example: 253 stepped up with Shift gives 258, which is outside 0..255, so 253 comes back. A zero
// direction returns current unchanged.
int MaxEmergencyStartsStep(int current, int direction, bool shift) {
    const int step = direction > 0 ? 1 : direction < 0 ? -1 : 0;
    const int next = current + step * (shift ? 5 : 1);
    return next >= 0 && next <= 255 ? next : current;
}

std::string SecondsLabel(int milliseconds) { return Format("%.1f [%s]", {milliseconds / 1000.0, _("s")}); }

void TCleaningProcedure::SwitchOn() {
    FRunning = true;
    FState = kStateBegin;
    FIntervalMs = kSwitchIntervalMs;
}

void TCleaningProcedure::SwitchOff() {
    if (!FRunning) return;
    FState = kStateEnd;
    FIntervalMs = kSwitchIntervalMs;
}

TCleaningOutput TCleaningProcedure::Tick(const TCleaningInputs& in) {
    TCleaningOutput out;
    if (!FRunning) return out;
    // A controller may report more than eight cylinders: only the eight the mask has are driven.
    const int count = std::clamp(in.Cylinders, 0, 8);
    out.SendMask = true;
    // One round for four cylinders: the begin tick sends mask 0, records the pressure and keeps
    // the 250 ms interval. State -1 sends mask 0, states 0 to 3 each send one selected cylinder's
    // bit at CylTimeMs, and the round's end waits DelayMs and goes back to state 0.
    if (FState == kStateBegin) {
        out.Mask = 0;
        FState = -1;
        FStartPsys = in.Psys;
    } else if (FState == kStateEnd) {
        return Finish(in.RunningOnGas);
    } else if (FState < count) {
        FIntervalMs = in.CylTimeMs;
        out.Mask = FState >= 0 && in.Selected[static_cast<size_t>(FState)] ? static_cast<uint8_t>(1u << FState) : 0;
        ++FState;
    } else {
        FIntervalMs = in.DelayMs;
        // The round's end sets the valve, then puts every cylinder on petrol.
        out.Valve = in.Psys < FStartPsys - 0.4 ? TValveCommand::Open : TValveCommand::Close;
        out.ValveFirst = true;
        FState = 0;
        out.Mask = 0;
    }
    return out;
}

TCleaningOutput TCleaningProcedure::Finish(bool runningOnGas) {
    if (!FRunning) return {};
    FRunning = false;
    FState = -1;
    return {true, 0xFF, runningOnGas ? TValveCommand::Open : TValveCommand::Close, false};
}

} // namespace tesk
