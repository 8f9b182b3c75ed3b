#pragma once
// The decisions behind the controller's small device-side commands, as plain functions: which
// fuel-switch action a system state asks for, the emulator mask, the RPM value for the camshaft
// divider, the driver-panel mismatch, the OBD controls' states, and the merge-mode information.
#include "Application/core/SettingsFile.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tesk {

class TModuleSetup;

// The controller's and the adapter's application releases, upper-cased, as settings files
// compare them.
TConfigVersions SettingsFileReleases(const TModuleSetup& setup);

// The controller action the on-screen fuel switch sends. normal: the right mouse button is not
// held (otherwise the immediate variants); releaseE: the controller has release "E" or later;
// switchOn: RealSwitchOn.
int FuelSwitchAction(int systemState, bool releaseE, bool switchOn, bool normal);

// The emulator mask after toggling emulator number (1 to 8; 0 or less leaves the mask as it is).
// Empty for a number above 8: there is no such emulator.
std::optional<uint8_t> ToggledEmulatorMask(uint8_t mask, int number);

// The measured RPM for the divider: a positive whole number that fits the device's 16-bit field;
// empty otherwise, with the reason the user is told in error.
std::optional<uint16_t> CamshaftRpmValue(const std::string& text, std::string& error);

// The translated name of a driver panel by its code; "Unknown" above the catalogue.
std::string DriverPanelName(int code);

// The panel the controller reports when it differs from the configured one.
struct TWrongPanel {
    int Configured = 0;
    int Detected = 0;
    std::string ConfiguredName;
    std::string DetectedText;
};
TWrongPanel WrongDriverPanel(int configured);
// The three lines that describe the mismatch (first line, then "selected:" and "detected:").
std::string WrongPanelDescription(const TWrongPanel& panel, bool blankAfterFirstLine);

// The OBD connection controls by the OBD system's state.
struct TOBDConnectionControls {
    bool Detect = false;
    bool Connect = false;
    bool Disconnect = false;
    bool ProtocolCombo = false;
};
TOBDConnectionControls OBDConnectionControls(bool disconnected, bool busy, int protocol);

// Whether auto-connect is possible and the hint that explains it.
struct TOBDAutoConnect {
    bool Possible = false;
    std::string Hint;
};
TOBDAutoConnect OBDAutoConnect(int autoClearType, bool adaptationEnabled);

// The information text about the petrol-injection merge mode, translated.
std::string MergeModeInformation();

} // namespace tesk
