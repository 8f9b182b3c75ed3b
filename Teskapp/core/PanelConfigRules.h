#pragma once
// The driver panel configuration dialog's decisions: the pages each panel type shows, the gas level
// thresholds a sensor type brings, the release gates of its choices with their warnings, the
// captions it builds, the RGB model's display rules, the link of the level colours and the device
// actions of its buttons. Plain functions over values; the dialog's widgets only apply them.
#include "Tesk/TeskBlockLayout.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tesk {

// ---- Per-type pages
struct TPanelTypePages {
    const char* PanelPage;  // page of the settings notebook
    const char* BuzzerPage; // page of the buzzer notebook
    bool Dimming;           // the "Dimming" box
    bool RgbOptions;        // the "RGB Options" tab
    bool operator==(const TPanelTypePages& o) const;
};
// Types outside 0 to 5 (a flagged or future type) show the "Unknown" pages.
TPanelTypePages PanelTypePages(int32_t panelType);
bool PanelTypeKnown(int32_t panelType);
// "Unknown (130)", the word translated.
std::string UnknownPanelTypeCaption(int32_t panelType);

// ---- Gas level sensor thresholds
// The four LED thresholds (0 to 3) a sensor type sets; none: the thresholds go back to their
// defaults.
std::optional<std::array<int32_t, 4>> SensorThresholds(int32_t sensorType);

// ---- Gates of the choices. A refused choice shows Warning and the control returns to the
// variable's value. Off-line every choice passes.
struct TGate {
    bool Accepted = true;
    std::string Warning;
};
// comboText: the text of the choice, which heads the warning.
TGate GateGasLevelSensor(int32_t code, bool offLine, const TeskReleaseTest& releaseHas, const std::string& comboText);
// index: the chosen item of "Schema of displaying:" (value index + 1).
TGate GateLowGasSchema(int32_t index, bool offLine, const TeskReleaseTest& releaseHas, const std::string& comboText);
TGate GatePanelType(int32_t code, bool offLine, const TeskReleaseTest& releaseHas, const std::string& comboText);

// ---- Release gating of controls while a device is connected.
struct TPanelReleaseGate {
    const char* Control;
    char Release;
};
std::span<const TPanelReleaseGate> PanelConfigReleaseGates();
// "Available from version: 4.0E", the phrase translated.
std::string AvailableFromVersionHint(char release);

// ---- Captions
// A dimming scale shows its value negated: 30 shows "-30", 0 shows "0".
std::string NegatedScaleCaption(int32_t value);

// ---- State LED colour of the square and round panels.
struct TStateColorControls {
    int ComboIndex = -1; // -1: no selection
    bool CombosEnabled = true;
    bool FirstShown = false;  // red (square) and orange (round) shapes
    bool SecondShown = false; // blue and white shapes
    bool operator==(const TStateColorControls&) const = default;
};
TStateColorControls StateColorControls(bool colorSet, bool turnedOff);

// ---- RGB model
inline bool UserDefinedColors(int32_t colorSchema) { return colorSchema == 1; }
// The "..." labels, the link button and its frame.
inline bool ColorEditingShown(int32_t colorSchema, bool malfunction) {
    return UserDefinedColors(colorSchema) && !malfunction;
}
inline bool RgbLevelLedShown(bool lit, bool offLine) { return lit || offLine; }
// The lit state LED after a change of the LED bit: while "Turn off" is set it shows only with a
// malfunction.
inline bool RgbStateLedShown(bool lit, bool offLine, bool turnedOff, bool malfunction) {
    return (lit || offLine) && (!turnedOff || malfunction);
}
// The UI-state variable whose colour outlines the shape of this colour variable
// ("PanelRgbLedLevelG4"): the colour itself for user-defined colours, else its "Border" twin; the
// reserve LED's outline is always the level-0 border.
std::string OutlineVariable(const std::string& colorVariable, bool userDefined);
// "Reserve LED always on" and "Auto change colors" need the standard bar or no schema at all.
inline bool RgbReserveOptionsEnabled(int32_t levelDisplaySchema) {
    return levelDisplaySchema < 2 || levelDisplaySchema > 3;
}
// A LED test button: usable while its test does not run and nothing is wrong.
inline bool TestButtonEnabled(int32_t testFlag, bool malfunction) { return testFlag != 1 && !malfunction; }
// The bright mode frame is the active one while the light reading is above the threshold.
inline bool BrightModeActive(double lightLevel, double darkThreshold) { return lightLevel > darkThreshold; }
inline constexpr uint32_t kActiveModeFrame = 0x0080FF; // orange (255, 128, 0), 0x00BBGGRR
inline constexpr uint32_t kLinkedLevelsBackground = 0xA4A0A0; // (160, 160, 164)

// ---- Linked level colours
enum class TLinkStep { Unlink, Link, Ask };
// down: the link button's state after the click; levelsEqual: levels 4 to 1 have one colour.
TLinkStep LinkDecision(bool down, bool levelsEqual, bool userClick);
std::string LinkQuestionCaption();
std::string LinkQuestionText();
// The level colour variables in the order the link sets them.
inline constexpr std::array<const char*, 4> kLinkedLevelColors = {"PanelRgbLedLevelG4", "PanelRgbLedLevelG3",
                                                                  "PanelRgbLedLevelG2", "PanelRgbLedLevelG1"};

// ---- Colour editing: the variable a "..." label edits and whether the link handler follows.
struct TColorEditTarget {
    const char* Variable = nullptr;
    bool LinkHandler = false;
};
// Null Variable for a label that edits nothing.
TColorEditTarget ColorEditTarget(const std::string& label, bool linked);

// ---- Device actions of the buttons
struct TPanelDeviceAction {
    int Action;
    char MinRelease; // 0: any release
};
// "Auto", "Buzzer test", "Test Bright", "Test Dark" by button name; nullopt for another name.
std::optional<TPanelDeviceAction> PanelDeviceAction(const std::string& button);
enum class TDeviceActionStep { Beep, Warn, Run };
TDeviceActionStep DeviceActionStep(bool authorized, char minRelease, const TeskReleaseTest& releaseHas);
// "<name> -> DeviceDoAction"; "???" stands for a sender without a name.
std::string DeviceActionSender(const std::string& senderName);

} // namespace tesk
