#pragma once
// The auto-setup page's choices and the auto-setup dialog's state: which procedure to start or
// continue, the suggested offset, the Mazda boxes, and the dialog's steps, texts and buttons for
// the controller's work type, states and statuses.
#include "Tesk/TeskCommands.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tesk {

enum TAutoSetupType {
    astNone,
    astAutoSetup,
    astAutoCalibration,
    astAutoSetupWithAutoCalibration,
    astContinueAutoSetup,
    astContinueAutoCalibration,
    astContinueAutoSetupWithAutoCalibration,
};
enum TCloseButtonType { cbtClose, cbtShowMap, cbtShowModel };

// The controller's work types while a procedure runs.
constexpr int32_t kWorkAutoCalibration = 1;
constexpr int32_t kWorkAutoSetup = 2;
constexpr int32_t kWorkAutoSetupWithCalibration = 4;

// ---- page
TAutoSetupType StartMode(bool autoConfig, bool autoCalibration);
// The continue type for a running procedure; astNone when nothing runs.
TAutoSetupType ContinueMode(int32_t workType);
// 4 -> 1, 5 -> 2, 6 -> 3; other types as they are.
TAutoSetupType PlainType(TAutoSetupType type);
// The offset up-down's position (tenths of a millisecond), halves to the even tenth.
int32_t OffsetPosition(double offsetMs);
struct TMazdaBoxes {
    bool calibrationMazdaVisible; // the separate "Mazda" calibration option
    bool engineMazdaVisible;      // the engine option "MAZDA"
};
// Only a compatible controller decides; off-line the page keeps what it shows (returns false).
bool MazdaBoxes(bool compatible, const std::string& release, TMazdaBoxes& boxes);

// ---- dialog
struct TAutoSetupSteps {
    int32_t count = 1;
    int32_t position = 0;
};
struct TStepReadings {
    int32_t setupMax = 0, setupStep = 0, calibrationMax = 0, calibrationStep = 0, setupState = 0;
};
TAutoSetupSteps AutoSetupSteps(TAutoSetupType type, const TStepReadings& r);
std::string StepText(const TAutoSetupSteps& s);
std::string PercentText(const TAutoSetupSteps& s);

std::string AutoSetupStateText(int32_t state, bool compatible);
std::string CalibrationStateText(int32_t state, bool compatible);
// disconnected: set when the text reports a lost device.
std::string AutoSetupStatusText(int32_t status, bool compatible, bool& disconnected);
std::string CalibrationStatusText(int32_t status, bool compatible, bool& disconnected);

enum class TAutoSetupTaskbar { Normal, Paused, Error };

struct TAutoSetupReadings {
    bool compatible = true;
    int32_t workType = 0;
    std::string workTypeText; // the work type's formatted value
    int32_t setupState = 0, calibrationState = 0, setupStatus = 0, calibrationStatus = 0;
};
struct TAutoSetupFlags {
    bool started = false, finished = false, cancelled = false;
};
struct TAutoSetupView {
    bool closeDialog = false; // a lost device while running: close and refresh the line
    bool running = false;     // work type 1, 2 or 4
    bool statusChanged = false;
    std::string status;       // LblStatus when statusChanged
    bool infoChanged = false;
    std::string info;         // LblInfo when infoChanged
    bool infoRed = false;
    bool taskbarChanged = false;
    TAutoSetupTaskbar taskbar = TAutoSetupTaskbar::Normal;
    // At work type 0: the procedure is over (finished or cancelled): close shown, cancel hidden.
    bool ended = false;
    bool showCloseButtons = false; // the "Close and show ..." panel
    bool finishNow = false;        // still marked started: run the finish step
    bool disconnected = false;     // a status text found the device gone
};
TAutoSetupView AutoSetupProgress(TAutoSetupType type, const TAutoSetupReadings& r, const TAutoSetupFlags& f,
                                 bool blockerClose, bool hideButtonsPanel);

std::string CancelQuestion(TAutoSetupType type); // empty: the type cannot be cancelled
// The stop action for the running work type; none when nothing runs.
std::optional<TDoActionTesk> StopActionFor(int32_t workType);
// The start action of a plain type; none for any other.
std::optional<TDoActionTesk> StartActionFor(TAutoSetupType type);

// The ticker's next position and direction.
void TickerStep(int32_t& position, bool& rising);
std::string ElapsedText(uint32_t elapsedMs);

} // namespace tesk
