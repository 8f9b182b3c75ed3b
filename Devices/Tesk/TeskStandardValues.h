#pragma once
// The controller's standard values per section and the UI-side values derived from the user's
// edits: injector timing from the injector type, the map-correction ranges from the turbo option,
// the summary flags of the feature buttons, the colours of the on-screen RGB panel, and the text
// and colour of the line speed.
#include <cstdint>
#include <functional>
#include <string>

#include "Link/ComMultiPort.h"
#include "Tesk/TeskCatalogues.h"
#include "Model/Variables.h"

namespace tesk {

class TModuleTesk;

// One injector parameter set as the controller stores it.
struct TInjectorParams {
    uint16_t fullOpenTicks; // 1/187 ms
    uint8_t pwmFrequency;
    uint8_t pwmDuty;
};
const TInjectorParams& InjectorParams(int controlType);

// The injector catalogue's control type of an injector code (0..43), or -1 for other codes.
int GasInjectorControlType(int code);

// The edition's standard catalogue entries the standard settings use; the edition customisation
// replaces them (defaults: the build's edition).
struct TeskEditionStandards {
    int gasInjectors = 26;
    int reducerTempSensor = 1;
    int pressureSensor = 2;
    int gasLevelSensor = 4;
};
void SetTeskEditionStandards(const TeskEditionStandards& standards);
TeskEditionStandards GetTeskEditionStandards();

// "9600" .. "115200", "???" for other rates; with fastSafeAsString the safe and fast default
// rates read "STANDARD" and "FAST" (translated).
std::string FormatComBaudRateAsString(TComBaudRate baudRate, bool fastSafeAsString, TComBaudRate safeDefault,
                                      TComBaudRate fastDefault);

// The colours of the RGB panel replica (0x00BBGGRR).
struct TeskRgbPanelInputs {
    bool malfunction = false;          // RealMalfunction
    int malfunctionSchema = 0;         // PanelRgbMalfunctionColorSchema
    bool stateColor = false;           // RealPanelLedStateColor
    int schema = 0;                    // PanelRgbColorSchema
    uint32_t userState = 0, userR = 0; // PanelRgbLedState, PanelRgbLedLevelR
    uint32_t userG[4] = {0, 0, 0, 0};  // PanelRgbLedLevelG1 .. G4
    bool reserveUsesG1 = false;        // RealPanelRgbLedRuseG1color
    int levelUse = 0;                  // RealPanelRGBhelper2 (bits 0x02 R .. 0x20 G4)
};
struct TeskRgbPanelColors {
    uint32_t borderState = 0, borderR = 0, borderG[5] = {};  // G0 .. G4
    uint32_t displayState = 0, displayR = 0, displayG[5] = {};
};
TeskRgbPanelColors ComputeRgbPanelColors(const TeskRgbPanelInputs& in);

} // namespace tesk
