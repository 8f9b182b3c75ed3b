/*
 * Decides what the configuration pages show for the connected controller: the fuel-type and
 * cylinder prompts, the divider field's check, the pressure-input, hot-start and ignition-sequence
 * states, indicator and cut-off hints, and each page's release gates. Most rules take the current
 * value and a TReleaseContext and return a state or text for the page to apply. An empty warning
 * means the choice needs no prompt. Each gate names a control, its release letters and the version
 * text for its hint.
 */
#include "Pages/core/ConfigRules.h"

#include "Services/Translation.h"

#include <algorithm>
#include <cstdio>

namespace tesk {

namespace {

std::string Printf(const char* pattern, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, pattern, value);
    return buf;
}

std::string FromVersion(const char* version) { return Translate("Available from version:") + " " + version; }

std::string VersionWarning(const std::string& head, const char* version) {
    return head + "\r\n\r\n" + Translate("This option is available from version:") + " " + version;
}

} // namespace

// Only fuel types 1 and 2 ask a question. LPG suggests 1.0 and CNG suggests 2.0, printed with one
// decimal.
std::optional<TFuelTypeQuestion> FuelTypeQuestion(int32_t value) {
    if (value != 1 && value != 2) return std::nullopt;
    TFuelTypeQuestion q;
    q.pressure = value == 1 ? 1.0 : 2.0;
    const std::string name = Translate(value == 1 ? "LPG" : "CNG");
    q.text = Translate("Changing fuel type to") + ": " + name + "\r\n\r\n" + Translate("Suggested working pressure is") +
             ": " + Printf("%.1f", q.pressure) + "\r\n\r\n" + Translate("Do you want to change working pressure?");
    return q;
}

// Returns the first match's index in the combo list, or -1 when the list lacks the value.
int32_t CylinderIndex(int32_t value, const std::vector<int32_t>& listed) {
    auto it = std::find(listed.begin(), listed.end(), value);
    return it == listed.end() ? -1 : static_cast<int32_t>(it - listed.begin());
}

// With a positive injector count, only cylinder values up to that count are offered; for example,
// 4 injectors drop every value above 4. A count of 0 or less offers the whole list.
std::vector<int32_t> CylinderItems(int32_t injectorsHW) {
    if (injectorsHW <= 0) return CylinderValues();
    std::vector<int32_t> items;
    for (int32_t v : CylinderValues())
        if (v <= injectorsHW) items.push_back(v);
    return items;
}

std::string CylinderChoiceWarning(int32_t value, const std::string& itemText, const TReleaseContext& ctx) {
    // Only values of 2 or less warn, and only before release G.
    if (ctx.AtLeast("G") || value > 2) return {};
    return VersionWarning(Translate("Number of cylinders") + ": " + itemText, "4.0G");
}

std::string RpmSourceChoiceWarning(int32_t value, const std::string& itemText, const TReleaseContext& ctx) {
    // RPM sources 4 and above warn before release D. Lower sources never warn.
    if (ctx.AtLeast("D") || value < 4) return {};
    return VersionWarning(itemText, "4.0D");
}

// Source 2 selects notebook page 1, source 4 selects page 2, and every other source selects page
// 0.
int RpmNotebookPage(int32_t source) { return source == 2 ? 1 : source == 4 ? 2 : 0; }

// Empty input counts as 0. One leading zero is dropped, then at most three digits up to 255 pass.
// Example: "0255" gives 255 with text "255", while "256", "-1" and "00012" leave valid false.
TDividerEdit DividerEditRule(const std::string& input) {
    std::string text = input.empty() ? "0" : input;
    if (text.size() > 1 && text[0] == '0') text.erase(0, 1);
    TDividerEdit edit;
    if (text.empty() || text.size() > 3 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return edit;
    const int32_t value = std::stoi(text);
    if (value > 255) return edit;
    edit.valid = true;
    edit.value = value;
    edit.text = std::to_string(value);
    return edit;
}

// The range printed is the same 0 to 255 limit that DividerEditRule applies.
std::string DividerRangeWarning() {
    char buf[128];
    std::snprintf(buf, sizeof buf, Translate("Value must be between %d and %d").c_str(), 0, 255);
    return buf;
}

// Any sensor type other than 2 disables the panel, names type 2 in the hint and asks for the input
// type to be cleared. Type 2 before release J is disabled with a version hint. Otherwise the panel
// keeps its default state.
TPressureInputPanel PressureInputPanel(int32_t sensorType, const TReleaseContext& ctx, const std::string& type2Name) {
    TPressureInputPanel panel;
    if (sensorType != 2) {
        panel.state.enabled = false;
        panel.state.hint = Translate("Available with pressure sensor") + " " + type2Name;
        panel.clearInputType = true;
    } else if (!ctx.AtLeast("J")) {
        panel.state.enabled = false;
        panel.state.hint = FromVersion("4.0J");
    }
    return panel;
}

// Visibility follows the option alone. Enabling needs both release K and an enabled parent, and
// the version hint appears whenever either is missing, even when only the parent is disabled.
TControlState HotStartCombo(bool optionOn, bool parentEnabled, const TReleaseContext& ctx) {
    TControlState s;
    s.visible = optionOn;
    s.enabled = ctx.AtLeast("K") && parentEnabled;
    if (!s.enabled) s.hint = FromVersion("4.0K");
    return s;
}

// When off-line, the group keeps its default state with only the "*" hint. Before release K it is
// disabled with the version hint. System states 4 and 5 disable it with a hint naming the modes it
// works in.
TControlState IgnitionSequenceGroup(int32_t systemState, const TReleaseContext& ctx) {
    TControlState s;
    s.hint = "*";
    if (!ctx.compatible) return s;
    if (!ReleaseAtLeast(ctx.release, "K")) {
        s.enabled = false;
        s.hint = FromVersion("4.0K");
    } else if (systemState == 4 || systemState == 5) {
        s.enabled = false;
        s.hint = Translate("Available with") + ": [" + Translate("IGNITION") + ", " + Translate("PETROL") + "]";
    }
    return s;
}

// Off-line shows "-". On a compatible controller a positive value gives "1" with the second field
// true, and zero or a negative value gives "0".
TIndicatorState IndicatorState(bool compatible, int32_t value) {
    if (!compatible) return {"-", false};
    return value > 0 ? TIndicatorState{"1", true} : TIndicatorState{"0", false};
}

namespace {
// The label is translated and the value is printed with no decimals, inside a font colour tag.
std::string CutOffLine(const TCutOffValue& v) {
    char line[160];
    std::snprintf(line, sizeof line, "%s = %.0f [%s]", Translate(v.label).c_str(), v.value, v.unit.c_str());
    return std::string("<FONT color=\"#800000\">") + line + "</FONT>";
}
} // namespace

// Only values away from their defaults are listed, one per line, and highlighted is set as soon as
// one is. If every value is at its default, the hint is empty and not highlighted.
TCutOffHint CutOffHint(const std::vector<TCutOffValue>& values) {
    TCutOffHint h;
    for (const TCutOffValue& v : values) {
        if (v.isDefault) continue;
        if (!h.hint.empty()) h.hint += "\r\n";
        h.hint += CutOffLine(v);
        h.highlighted = true;
    }
    return h;
}

TCutOffHint CutOffEnrichHint(const TCutOffValue& value) { return CutOffHint({value}); }

std::string CutOffResetQuestion() {
    return Translate("Advanced gas injectors control parameters during cut-off") + "\r\n\r\n" +
           Translate("You do not have permissions to modify these parameters.") + "\r\n" +
           Translate("Continuation will result in setting default values of these options.") + "\r\n\r\n" +
           Translate("Continue?");
}

// The gate lists are function-local statics, built on the first call and returned by reference for
// as long as the program runs.
const std::vector<TReleaseGate>& BasicPageGates() {
    static const std::vector<TReleaseGate> gates{
        {"BtnConfGasInjectorsBanks", "B", "", "4.0B"},
        {"ChBConfHotEngineStartOnGas", "C", "", "4.0C"},
        {"ChBConfEngineMazda", "C", "", "4.0C"},
        {"ChBConfMasterMode", "D", "", "4.0D"},
        {"ChBConfEngineStartStop", "F", "", "4.0F"},
        {"ChBAutoConfigDriveGasInjFromRpm", "H", "", "4.0H"},
        {"GrBRpmAvgSamplesCount", "J", "", "4.0J"},
    };
    return gates;
}

const std::vector<TReleaseGate>& StrategiesPageGates() {
    static const std::vector<TReleaseGate> gates{
        {"GrBShiftedInjSystem", "B", "", "4.0B"},
        {"GrBTbSignalFilter", "C", "J", "4.0C - 4.0J"},
        {"PnlTbSignalFiltration", "D", "", "4.0D"},
        {"GrBColdVag", "J", "", "4.0J"},
    };
    return gates;
}

const std::vector<TReleaseGate>& AutoSetupPageGates() {
    static const std::vector<TReleaseGate> gates{
        {"ChBAutoCalMazdaCar", "B", "", "4.0B"},
        {"PnlNextInspection", "B", "", "4.0B"},
        {"ChBConfEngineMazda", "C", "", "4.0C"},
        {"ChBConfEngineStartStop", "F", "", "4.0F"},
    };
    return gates;
}

// Off-line, only the control name is set and the other fields keep their defaults. On-line the
// children are disabled, the group is disabled when noPetrolAdd is set, and the hint is always
// set.
TReleaseGateState PetrolAddGate(bool compatible, bool noPetrolAdd) {
    TReleaseGateState s;
    s.control = "GrBConfPetrolAdd";
    if (!compatible) return s;
    s.enableChildren = false;
    s.enabled = !noPetrolAdd;
    s.hint = Translate("Connected with GAS ECU that does not support this feature");
    return s;
}

} // namespace tesk
