/*
 * Turns the controller's readings into the auto-setup page's and dialog's decisions, working only
 * on its arguments and the Translate texts. The page picks a type with StartMode or ContinueMode,
 * and PlainType maps a continued type back to the plain type that StartActionFor and the dialog
 * rules know. On each poll the dialog passes the readings and its started, finished and cancelled
 * flags to AutoSetupProgress and applies the returned view. CancelQuestion and StopActionFor serve
 * cancelling, and TickerStep and ElapsedText drive the dialog's animation and clock.
 */
#include "Pages/core/AutoSetupRules.h"

#include "Services/Translation.h"
#include "Widgets/core/ReleaseGate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tesk {

// Both options give the combined type. With neither the result is astNone, for which
// StartActionFor gives no action.
TAutoSetupType StartMode(bool autoConfig, bool autoCalibration) {
    if (autoConfig && autoCalibration) return astAutoSetupWithAutoCalibration;
    if (autoConfig) return astAutoSetup;
    if (autoCalibration) return astAutoCalibration;
    return astNone;
}

// Only the three running work types map to a continue type. Work type 0 and any unknown value give
// astNone.
TAutoSetupType ContinueMode(int32_t workType) {
    switch (workType) {
    case kWorkAutoCalibration: return astContinueAutoCalibration;
    case kWorkAutoSetup: return astContinueAutoSetup;
    case kWorkAutoSetupWithCalibration: return astContinueAutoSetupWithAutoCalibration;
    default: return astNone;
    }
}

// AutoSetupSteps, AutoSetupProgress and StartActionFor only test for the plain types. An unmapped
// continue type would get the default single step, no finish texts and no start action.
TAutoSetupType PlainType(TAutoSetupType type) {
    switch (type) {
    case astContinueAutoSetup: return astAutoSetup;
    case astContinueAutoCalibration: return astAutoCalibration;
    case astContinueAutoSetupWithAutoCalibration: return astAutoSetupWithAutoCalibration;
    default: return type;
    }
}

// Example: 1.25 ms gives 12.5, which rounds to 12, and 1.75 ms gives 17.5, which rounds to 18. The
// cast only sees whole values.
int32_t OffsetPosition(double offsetMs) {
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    return static_cast<int32_t>(std::nearbyint(offsetMs * 10.0));
}

// From release C the engine option takes the place of the calibration option, so exactly one of
// the two boxes is shown. When false is returned, boxes is not written.
bool MazdaBoxes(bool compatible, const std::string& release, TMazdaBoxes& boxes) {
    if (!compatible) return false;
    const bool newer = ReleaseAtLeast(release, "C");
    boxes.calibrationMazdaVisible = !newer;
    boxes.engineMazdaVisible = newer;
    return true;
}

// Count is the total number of steps and position is the current one. In the combined procedure
// the two maxima add, but the calibration step counts only in setup states 6 and 7. Example:
// setupMax 10, calibrationMax 5, setupStep 10 and calibrationStep 2 in state 7 give 12 of 15. Any
// other type returns the default of position 0 of 1, without clamping.
TAutoSetupSteps AutoSetupSteps(TAutoSetupType type, const TStepReadings& r) {
    TAutoSetupSteps s;
    switch (type) {
    case astAutoSetup: s = {r.setupMax, r.setupStep}; break;
    case astAutoCalibration: s = {r.calibrationMax, r.calibrationStep}; break;
    case astAutoSetupWithAutoCalibration: {
        const bool calibrating = r.setupState == 6 || r.setupState == 7;
        s = {r.setupMax + r.calibrationMax, calibrating ? r.setupStep + r.calibrationStep : r.setupStep};
        break;
    }
    default: return s;
    }
    // The readings come from the device: a step past the count shows as the last one.
    s.count = std::max(s.count, 0);
    s.position = std::clamp(s.position, 0, s.count);
    return s;
}

namespace {
// Each argument fills one %d of the translated pattern. snprintf cuts off text longer than the
// buffer.
std::string Printf2(const std::string& pattern, int a, int b) {
    char buf[128];
    std::snprintf(buf, sizeof buf, pattern.c_str(), a, b);
    return buf;
}
std::string Printf1(const std::string& pattern, int a) {
    char buf[160];
    std::snprintf(buf, sizeof buf, pattern.c_str(), a);
    return buf;
}
// When off-line, an unknown code reads as a lost device. On a compatible controller the raw value
// is appended to the head, so state 12 reads "Unrecognized Auto-Setup state (12)".
std::string Unrecognized(const char* head, int32_t value, bool compatible) {
    if (!compatible) return Translate("Device disconnected");
    return Translate(head) + Printf1(" (%d)", value);
}
} // namespace

// The position comes first, so {count 15, position 12} reads "Step 12 of 15".
std::string StepText(const TAutoSetupSteps& s) { return Printf2(Translate("Step %d of %d"), s.position, s.count); }

// Integer division rounds down, so 2 of 3 gives "66%". A count of 0 or less returns before the
// division.
std::string PercentText(const TAutoSetupSteps& s) {
    if (s.count <= 0) return "0%";
    return Printf1("%d%%", s.position * 100 / s.count);
}

// States 6 and 7 are the ones AutoSetupSteps and AutoSetupProgress treat as the calibration phase.
// State 2's waiting text is the same as calibration state 4's.
std::string AutoSetupStateText(int32_t state, bool compatible) {
    switch (state) {
    case 0: return Translate("Preparing...");
    case 1: case 3: case 4: case 5: return Translate("Auto-Config in progress...");
    case 2: return Translate("Reducer temperature - WAITING... (>50C.deg)");
    case 6: return Translate("Preparing Auto-Calibration...");
    case 7: return Translate("(Auto-Calibration phase)");
    case 8: return Translate("Finished.");
    case 9: return Translate("Aborted!");
    default: return Unrecognized("Unrecognized Auto-Setup state", state, compatible);
    }
}

// The order of the tests matters. State 4 is tested before the 1..16 range, so it keeps its
// waiting text, while 1-3 and 5-16 read as in progress.
std::string CalibrationStateText(int32_t state, bool compatible) {
    if (state == 0) return Translate("Initializing...");
    if (state == 4) return Translate("Reducer temperature - WAITING... (>50C.deg)");
    if (state >= 1 && state <= 16) return Translate("Calibration in progress...");
    if (state == 17) return Translate("Calibration aborted!");
    if (state == 18) return Translate("Calibration finished.");
    if (state == 19) return Translate("Calibration error!");
    return Unrecognized("Unrecognized Auto-Calibration state", state, compatible);
}

namespace {
// Status 0 means waiting on a compatible controller, but a lost device when off-line. That is the
// only case that sets disconnected. Callers must clear it first, because it is never reset here.
std::string CommonStatus(int32_t status, bool compatible, bool& disconnected) {
    if (status == 0) {
        if (compatible) return Translate("Waiting...");
        disconnected = true;
        return Translate("Device disconnected");
    }
    return status == 1 ? Translate("OK") : Translate("Error!");
}
} // namespace

// Statuses 0 to 2 share the common texts. Anything else, negatives included, is unrecognised.
std::string AutoSetupStatusText(int32_t status, bool compatible, bool& disconnected) {
    if (status >= 0 && status <= 2) return CommonStatus(status, compatible, disconnected);
    return Unrecognized("Unrecognized Auto-Setup status", status, compatible);
}

// Calibration adds the failure reasons 3 to 6 after the common statuses 0 to 2.
std::string CalibrationStatusText(int32_t status, bool compatible, bool& disconnected) {
    switch (status) {
    case 0: case 1: case 2: return CommonStatus(status, compatible, disconnected);
    case 3: return Translate("Nozzles are too big.");
    case 4: return Translate("Nozzles are too small.");
    case 5: return Translate("Gas pressure is too low.");
    case 6: return Translate("Invalid vacuum value or Valvetronic engine (please check proper option).");
    default: return Unrecognized("Unrecognized Auto-Calibration status", status, compatible);
    }
}

// The order sets the outcome. A running work type with blockerClose returns only closeDialog.
// Otherwise the running work type sets the info and status texts, and a running procedure returns
// there with running set. A non-zero unknown work type only reports itself. At work type 0 the
// flags decide, and the plain type picks the final texts and taskbar state. ended,
// showCloseButtons and finishNow are set only on this last path.
TAutoSetupView AutoSetupProgress(TAutoSetupType type, const TAutoSetupReadings& r, const TAutoSetupFlags& f,
                                 bool blockerClose, bool hideButtonsPanel) {
    TAutoSetupView v;
    const int32_t w = r.workType;
    const bool running = w == kWorkAutoCalibration || w == kWorkAutoSetup || w == kWorkAutoSetupWithCalibration;
    if (running && blockerClose) {
        v.closeDialog = true;
        return v;
    }
    // Each lambda sets its field's changed mark, so a label this poll did not touch keeps its
    // text.
    auto info = [&v](std::string text, bool red) {
        v.infoChanged = true;
        v.info = std::move(text);
        v.infoRed = red;
    };
    auto status = [&v](std::string text) {
        v.statusChanged = true;
        v.status = std::move(text);
    };
    const std::string setupState = AutoSetupStateText(r.setupState, r.compatible);
    const bool calibrationPhase = r.setupState == 6 || r.setupState == 7;
    // Plain auto-setup never calibrates. If work type 2 reports state 6 or 7, its second line
    // stays "Auto-Config in progress...". The combined work type takes this branch only before its
    // calibration phase.
    if (w == kWorkAutoSetup || (w == kWorkAutoSetupWithCalibration && !calibrationPhase)) {
        const std::string second = w == kWorkAutoSetup && calibrationPhase ? Translate("Auto-Config in progress...") : setupState;
        info(Translate("Auto-Setup") + "\r\n" + second, false);
        status(Translate("Auto-Setup in progress"));
    } else if (w == kWorkAutoCalibration) {
        info(Translate("Auto-Calibration") + "\r\n" + CalibrationStateText(r.calibrationState, r.compatible), false);
        status(Translate("Auto-Calibration in progress"));
    } else if (w == kWorkAutoSetupWithCalibration) {
        info(Translate("Auto-Setup") + "\r\n" + setupState + "\r\n" + CalibrationStateText(r.calibrationState, r.compatible),
             false);
        status(Translate("Auto-Calibration in progress"));
    }
    // The flags are not read while a procedure runs, so the view shows no end until the work type
    // falls back to 0.
    if (running) {
        v.running = true;
        return v;
    }
    if (w != 0) {
        status(Translate("Unrecognized work type") + " (" + r.workTypeText + ")");
        return v;
    }
    // If none of the flags is set, only the preparing text is shown and ended, showCloseButtons
    // and finishNow stay false.
    if (f.started || f.finished || f.cancelled) {
        if (f.cancelled) {
            status(Translate("Aborted!"));
            info(Translate(type == astAutoCalibration ? "Auto-Calibration cancelled." : "Auto-Setup cancelled."), true);
            v.taskbarChanged = true;
            v.taskbar = TAutoSetupTaskbar::Paused;
        } else if (type == astAutoSetup || type == astAutoSetupWithAutoCalibration) {
            bool lost = false;
            if (r.setupStatus == 1)
                info(Translate("Auto-Setup finished.") + "\r\n" +
                         Translate("Now drive in specific RPM range for collecting map points"),
                     false);
            else if (r.setupStatus == 2)
                info(Translate("Auto-Setup calibration error.") + "\r\n" +
                         CalibrationStatusText(r.calibrationStatus, r.compatible, lost),
                     true);
            else
                info(AutoSetupStatusText(r.setupStatus, r.compatible, lost), true);
            v.disconnected = lost;
            status(Translate(r.setupStatus == 1 ? "Finished." : "Error!"));
            v.taskbarChanged = true;
            v.taskbar = r.setupStatus == 1 ? TAutoSetupTaskbar::Normal : TAutoSetupTaskbar::Error;
        } else if (type == astAutoCalibration) {
            bool lost = false;
            const int32_t s = r.calibrationStatus;
            if (s == 1)
                info(Translate("Auto-Calibration finished.") + "\r\n" +
                         Translate("Now drive in specific RPM range for collecting map points"),
                     false);
            else if (s >= 3 && s <= 6)
                info(Translate("Auto-Calibration error.") + "\r\n" + CalibrationStatusText(s, r.compatible, lost), true);
            else
                info(CalibrationStatusText(s, r.compatible, lost), true);
            v.disconnected = lost;
            status(Translate(s == 1 ? "Finished." : "Error!"));
            v.taskbarChanged = true;
            v.taskbar = s == 1 ? TAutoSetupTaskbar::Normal : TAutoSetupTaskbar::Error;
        }
    } else {
        // Every type except astAutoCalibration gets the auto-setup text, continue types and
        // astNone included.
        info(Translate(type == astAutoCalibration ? "Preparing for Auto-Calibration..." : "Preparing for Auto-Setup..."),
             false);
    }
    // finishNow follows started alone, so a procedure that was cancelled while still marked
    // started also runs the finish step.
    v.ended = f.finished || f.cancelled;
    v.showCloseButtons = f.finished && !hideButtonsPanel;
    v.finishNow = f.started;
    return v;
}

// astNone and the continue types get an empty question.
std::string CancelQuestion(TAutoSetupType type) {
    if (type == astAutoSetup || type == astAutoSetupWithAutoCalibration)
        return Translate("Are you sure you want to cancel Auto-Setup procedure?");
    if (type == astAutoCalibration) return Translate("Are you sure you want to cancel Auto-Calibration procedure?");
    return {};
}

// The combined work type stops with the auto-setup stop action. The calibration stop action serves
// work type 1 only.
std::optional<TDoActionTesk> StopActionFor(int32_t workType) {
    if (workType == kWorkAutoSetup || workType == kWorkAutoSetupWithCalibration) return doACT_APP_autoSetup_STOP;
    if (workType == kWorkAutoCalibration) return doACT_APP_autoCalibration_STOP;
    return std::nullopt;
}

std::optional<TDoActionTesk> StartActionFor(TAutoSetupType type) {
    switch (type) {
    case astAutoSetup: return doACT_APP_autoSetup_START;
    case astAutoCalibration: return doACT_APP_autoCalibration_START;
    case astAutoSetupWithAutoCalibration: return doACT_APP_autoSetupWithAutoCalibration_START;
    default: return std::nullopt;
    }
}

// The position bounces between 0 and 8. Rising from 7 reaches 8, the next call turns it to 7
// falling, and falling from 1 reaches 0, then 1 rising. A rising value beyond 8, such as 10, is
// pulled back to 7 at once.
void TickerStep(int32_t& position, bool& rising) {
    if (rising) {
        if (position >= 8) {
            position = 7;
            rising = false;
        } else {
            ++position;
        }
    } else if (position <= 0) {
        position = 1;
        rising = true;
    } else {
        --position;
    }
}

// Minutes are not wrapped into hours, so 3,725,000 ms gives "62:05". The .02 precision pads each
// unsigned field to two digits.
std::string ElapsedText(uint32_t elapsedMs) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.02u:%.02u", elapsedMs / 60000, (elapsedMs / 1000) % 60);
    return Translate("Elapsed time:") + " " + buf;
}

} // namespace tesk
