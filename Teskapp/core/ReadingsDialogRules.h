#pragma once
// The readings dialog's decisions: where the per-cylinder bar rows go and how large their print
// is, where the RPM gauge fits, the gauge's scale, the connection line, the value colours with
// the RICH / LEAN mark, and the firmware gate of the sensor-input and switch-over readings. The
// dialog only paints what these return. Colours are 0x00BBGGRR.
#include "Teskapp/core/StatusRules.h"
#include "Services/TranslationMark.h"

#include <array>
#include <cstdint>
#include <string>

namespace tesk {

class TVariable;

inline constexpr int kReadingsRowCount = 8;
// Every bar runs from 0 to 50 ms.
inline constexpr double kReadingsBarMaximum = 50;

inline constexpr uint32_t kReadingsYellow = Rgb(0xFFFF00);
inline constexpr uint32_t kReadingsWhite = Rgb(0xFFFFFF);
inline constexpr uint32_t kReadingsRed = Rgb(0xFF0000);
inline constexpr uint32_t kReadingsLime = Rgb(0x00FF00);
inline constexpr uint32_t kReadingsGreen = Rgb(0x008000);
inline constexpr uint32_t kReadingsBlue = Rgb(0x0000FF);
inline constexpr uint32_t kReadingsGroupFill = Rgb(0xB9B9CD);
inline constexpr uint32_t kReadingsBarFrom = Rgb(0xE3EFFF);
inline constexpr uint32_t kReadingsBarTo = Rgb(0xAFD2FF);

// One bar row (1 to 8) in a container of the given height, for k active cylinders. The active
// rows share the height without gaps; a row is never less than one pixel high, so a dialog
// squeezed smaller than its rows still lays them out.
struct TBarRowPlace {
    bool Visible = false;
    int Top = 0;
    int Height = 0;
    bool operator==(const TBarRowPlace&) const = default;
};
TBarRowPlace BarRowPlace(int row, int cylinders, int containerHeight);
// The bars' value and progress font size for the container; never below kMinBarFontSize.
inline constexpr int kMinBarFontSize = 6;
int BarFontSize(int cylinders, int containerHeight);

// The gauge sits right of the petrol panel, 10 pixels off, and is as high as fits above the
// switch picture and left of the temperature group; never negative.
struct TGaugePlace {
    int Left = 0;
    int Height = 0;
    bool operator==(const TGaugePlace&) const = default;
};
TGaugePlace GaugePlace(int petrolPanelRight, int switchTop, int temperatureLeft);

// The round RPM scale: 0 to 8000 in 8 divisions over a 270 degree arc that opens downwards.
inline constexpr double kGaugeMinimum = 0;
inline constexpr double kGaugeMaximum = 8000;
inline constexpr int kGaugeDivisions = 8;
inline constexpr double kGaugeStartAngle = 225; // degrees, counter-clockwise from 3 o'clock
inline constexpr double kGaugeSweep = 270;      // clockwise
// The needle's angle for a value, the value held to the scale.
double GaugeAngle(double value);
// The value as the dial prints it ("0000"): rounded, four digits at least, held to the scale.
std::string GaugeValueText(double value);

// The connection line at the top: the first that applies.
struct TReadingsStatusInput {
    bool OffLine = false;
    bool DeviceCompatible = false;
    bool Bootloader = false;
    bool ThreadEnabled = false;
};
struct TReadingsStatus {
    std::string Text; // translated
    uint32_t Color = 0;
    bool operator==(const TReadingsStatus&) const = default;
};
TReadingsStatus ReadingsStatus(const TReadingsStatusInput& in);

// A variable's own colour, or the fallback when it gives none. Takes the variables' lock.
uint32_t VariableColorOr(TVariable& variable, uint32_t fallback);
// The sensor input's mark: "RICH" on red, "LEAN" on lime (translated), else empty (hidden).
std::string EnrichmentText(uint32_t sensorInputColor);

// The sensor-input and switch-over panels: enabled with their children and no hint without a
// compatible device; with one, enabled from release "J" on (children left as they are), with
// "Available from version:" and the controller's version text as the disabled hint.
struct TSensorPanelsGate {
    bool Enabled = true;
    bool WithChildren = true;
    std::string Hint;
    bool operator==(const TSensorPanelsGate&) const = default;
};
// versionText: the controller's text for "4.0J", a blank in front.
TSensorPanelsGate SensorPanelsGate(bool deviceCompatible, bool releaseJOrLater, const std::string& versionText);

// The readings the dialog shows as displays: display, caption label, variable, and whether the
// display takes the variable's colour every tick.
struct TReadingsDisplay {
    const char* Display;
    const char* Caption; // the label's object name
    const char* Text;    // the label's caption, untranslated
    const char* Variable;
    bool Coloured;
};
inline constexpr std::array<TReadingsDisplay, 13> kReadingsDisplays{{
    {"DgDReadingsValueTbAvg", "LblReadingsTbAvg", N_("PETROL:"), "RealAvgTb", false},
    {"DgDReadingsValueTgAvg", "LblReadingsTgAvg", N_("GAS:"), "RealAvgTg", false},
    {"DgDReadingsValueTred", "LblReadingsCaptionTred", N_("Tred:"), "RealTred", true},
    {"DgDReadingsValueTgas", "LblReadingsCaptionTgas", N_("Tgas:"), "RealTgas", true},
    {"DgDReadingsValuePCB", "LblReadingsCaptionPCB", N_("PCB:"), "RealTempPCB", true},
    {"DgDReadingsValueCalcSwitchTemp", "LblReadingsCaptionCalcSwitchTemp", N_("Tswitch:"), "RealCalcSwitchTemp", false},
    {"DgDReadingsValuePsys", "LblReadingsCaptionPsys", N_("Psys:"), "RealPsys", true},
    {"DgDReadingsValuePcol", "LblReadingsCaptionPcol", N_("MAP:"), "RealPcol", true},
    {"DgDReadingsValueLoadTb", "LblReadingsCaptionLoadTb", N_("PETROL:"), "RealLoadTb", false},
    {"DgDReadingsValueLoadTg", "LblReadingsCaptionLoadTg", N_("GAS:"), "RealLoadTg", false},
    {"DgDReadingsValueLoadEngine", "LblReadingsCaptionLoadEngine", N_("Engine:"), "RealEngineLoad", false},
    {"DgDReadingsValueVoltage", "LblReadingsCaptionVoltage", N_("Supply voltage [V]:"), "RealSupplyVoltage", true},
    {"DgDReadingsValuePressSensorInput", "LblReadingsCaptionPressSensorInput", N_("Sensor input [V]:"),
     "RealPressureSensorInputValue", false},
}};

} // namespace tesk
