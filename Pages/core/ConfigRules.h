#pragma once
// The configuration settings whose rules go beyond a value table: the fuel type's question, the
// cylinder count and RPM source with their release checks, the camshaft divider edit, the
// pressure-sensor input panel, hot start, ignition sequence, the strategies' status indicators,
// the advanced cut-off hints, and the release gates of the three configuration pages.
#include "Widgets/core/ReleaseGate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tesk {

// Where a controller is connected and compatible, its release letter; otherwise off-line.
struct TReleaseContext {
    bool compatible = false;
    std::string release;
    bool AtLeast(const std::string& letter) const { return !compatible || ReleaseAtLeast(release, letter); }
};

// ---- fuel type
struct TFuelTypeQuestion {
    double pressure = 0;
    std::string text;
};
// The working-pressure question after the fuel type became value (1 LPG, 2 CNG); none otherwise.
std::optional<TFuelTypeQuestion> FuelTypeQuestion(int32_t value);

// ---- number of cylinders
inline const std::vector<int32_t>& CylinderValues() {
    static const std::vector<int32_t> values{1, 2, 3, 4, 5, 6, 8};
    return values;
}
// The item of a stored count among the listed values; -1 when none.
int32_t CylinderIndex(int32_t value, const std::vector<int32_t>& listed = CylinderValues());
// The values the list holds for the controller's injector outputs (0: the full list).
std::vector<int32_t> CylinderItems(int32_t injectorsHW);
// Empty when the choice may be stored, else the warning to show.
std::string CylinderChoiceWarning(int32_t value, const std::string& itemText, const TReleaseContext& ctx);

// ---- RPM source
std::string RpmSourceChoiceWarning(int32_t value, const std::string& itemText, const TReleaseContext& ctx);
// The notebook page that follows the RPM source: 1 ignition system, 2 camshaft, 0 divider.
int RpmNotebookPage(int32_t source);

// ---- camshaft divider edit
struct TDividerEdit {
    bool valid = false;
    std::string text; // what the edit shows when valid
    int32_t value = 0;
};
TDividerEdit DividerEditRule(const std::string& text);
std::string DividerRangeWarning();

// ---- pressure sensor input panel
struct TControlState {
    bool enabled = true;
    bool visible = true;
    std::string hint;
};
struct TPressureInputPanel {
    TControlState state;
    bool clearInputType = false; // the input type becomes "not set" (255)
};
TPressureInputPanel PressureInputPanel(int32_t sensorType, const TReleaseContext& ctx, const std::string& type2Name);

// ---- hot start temperature and ignition sequence
TControlState HotStartCombo(bool optionOn, bool parentEnabled, const TReleaseContext& ctx);
TControlState IgnitionSequenceGroup(int32_t systemState, const TReleaseContext& ctx);

// ---- status indicators
struct TIndicatorState {
    std::string caption; // "1", "0" or "-"
    bool red = false;
};
TIndicatorState IndicatorState(bool compatible, int32_t value);

// ---- advanced cut-off parameters
struct TCutOffValue {
    const char* label; // "Injection for letting off", "Space between injs."
    double value = 0;
    std::string unit;
    bool isDefault = true;
};
struct TCutOffHint {
    std::string hint; // empty when every value is at its default
    bool highlighted = false;
};
TCutOffHint CutOffHint(const std::vector<TCutOffValue>& values);
// The line of the enrichment label's one value.
TCutOffHint CutOffEnrichHint(const TCutOffValue& value);
std::string CutOffResetQuestion();

// ---- release gates
const std::vector<TReleaseGate>& BasicPageGates();
const std::vector<TReleaseGate>& StrategiesPageGates();
const std::vector<TReleaseGate>& AutoSetupPageGates();
// The "Add petrol for high RPM" group: disabled when the controller has no petrol adding.
TReleaseGateState PetrolAddGate(bool compatible, bool noPetrolAdd);

} // namespace tesk
