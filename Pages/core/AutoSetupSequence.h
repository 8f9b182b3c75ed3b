#pragma once
// The auto-setup dialog's exchanges with the controller: the start (configuration block, next
// inspection, start action) and the cancel (stop action of the running work type, petrol, the
// emulators). Each stops at the first exchange the controller did not take.
#include "Pages/core/AutoSetupRules.h"
#include "Tesk/TeskCommandSet.h"

#include <functional>
#include <string>

namespace tesk {

class TModuleTesk;
class TGlobalUIState;

// Switches the UI state's change monitoring off and gives back what it was, also when the work
// in between throws or returns early.
class TMonitorChangesOff {
public:
    explicit TMonitorChangesOff(TGlobalUIState& ui);
    ~TMonitorChangesOff();
    TMonitorChangesOff(const TMonitorChangesOff&) = delete;
    TMonitorChangesOff& operator=(const TMonitorChangesOff&) = delete;

private:
    TGlobalUIState& FUI;
    bool FWas;
};

// What the exchanges need of the program around them.
struct TAutoSetupDeviceHost {
    std::function<void()> refreshUI;         // the whole UI again from the device state
    std::function<void(bool)> shortExit;     // the polling thread's short exit while a procedure runs
    std::function<void(int)> wait;           // milliseconds; may process the UI's events
};

struct TAutoSetupStart {
    bool started = false;
    std::string error; // why not, when not started (translated)
};

// release: the controller's release letter (the calibration types clear the gas RPM maps and
// the adaptation before "C").
TAutoSetupStart StartAutoSetupOnDevice(TModuleTesk& module, TAutoSetupType type, const TAutoCalibrationParams& params,
                                       const std::string& release, const TAutoSetupDeviceHost& host);

enum class TAutoSetupCancel { NothingRunning, Cancelled, Failed };
// ui: its monitoring is off around the emulators' write.
TAutoSetupCancel CancelAutoSetupOnDevice(TModuleTesk& module, TGlobalUIState& ui, const TAutoSetupDeviceHost& host);

} // namespace tesk
