/*
 * Implements the panel configuration rules as stateless functions over plain values. Lookup tables
 * map panel types, labels and button names to pages, colour variables and device actions. The gate
 * functions compare a choice's code with the release it needs. Every release check goes through a
 * caller-supplied TeskReleaseTest, which is only called, never kept. Being off-line lets the three
 * choice gates pass, but DeviceActionStep has no such exception, and both refusals and hints use
 * the same version string: "4.0" followed by the release letter.
 */
#include "Teskapp/core/PanelConfigRules.h"

#include "Services/Format.h"
#include "Services/Translation.h"
#include "Tesk/TeskCatalogues.h"
#include "Tesk/TeskCommands.h"

#include <map>

namespace tesk {

// Compares the page names by their text rather than by pointer, so equal names held in different
// storage still match.
bool TPanelTypePages::operator==(const TPanelTypePages& o) const {
    return std::string_view(PanelPage) == o.PanelPage && std::string_view(BuzzerPage) == o.BuzzerPage &&
           Dimming == o.Dimming && RgbOptions == o.RgbOptions;
}

namespace {

// The table is indexed directly by the panel type value, so its entry order must follow the dpt
// codes from dptUNKNOWN upward; PanelTypePages guards the index.
constexpr TPanelTypePages kPages[] = {
    {"Unknown", "Unknown", false, false}, {"QVX", "QVXQVY", false, false},    {"QVY", "QVXQVY", false, false},
    {"..QVZ", "QVZQVW", true, false},     {"QVWrgb", "QVZQVW", true, true}, {"..QVWwrls", "QVZQVW", true, true},
};

// Release 'E' gives "4.0E".
std::string Version(char release) { return std::string("4.0") + release; }

// The gate's warning: the choice, an empty line, and the release that brings it.
TGate Refuse(const std::string& comboText, char release) {
    return {false, comboText + "\r\n\r\n" + _("This option is available from version:") + " " + Version(release)};
}

// Off-line always passes. On-line, an empty release test refuses, and so does a test that lacks
// the release.
bool Passes(bool offLine, const TeskReleaseTest& releaseHas, char release) {
    return offLine || (releaseHas && releaseHas(release));
}

} // namespace

// This closed range check is what keeps PanelTypePages inside kPages.
bool PanelTypeKnown(int32_t panelType) { return panelType >= dptUNKNOWN && panelType <= dptQVWwrls; }

TPanelTypePages PanelTypePages(int32_t panelType) {
    return PanelTypeKnown(panelType) ? kPages[panelType] : kPages[dptUNKNOWN];
}

std::string UnknownPanelTypeCaption(int32_t panelType) { return Format("%s (%d)", {_("Unknown"), panelType}); }

// Only these two sensor types carry thresholds; any other type returns nullopt.
std::optional<std::array<int32_t, 4>> SensorThresholds(int32_t sensorType) {
    if (sensorType == gls0_90) return std::array<int32_t, 4>{2, 7, 33, 72};
    if (sensorType == glsWPGH1) return std::array<int32_t, 4>{51, 102, 153, 204};
    return std::nullopt;
}

// Codes above glsAEB_806 need release 'D'. A default TGate means accepted, with no warning.
TGate GateGasLevelSensor(int32_t code, bool offLine, const TeskReleaseTest& releaseHas, const std::string& comboText) {
    if (code > glsAEB_806 && !Passes(offLine, releaseHas, 'D')) return Refuse(comboText, 'D');
    return {};
}

TGate GateLowGasSchema(int32_t index, bool offLine, const TeskReleaseTest& releaseHas, const std::string& comboText) {
    // The index is zero-based, so index 2 and up (item 3 onward) needs release 'I'.
    if (index + 1 >= 3 && !Passes(offLine, releaseHas, 'I')) return Refuse(comboText, 'I');
    return {};
}

TGate GatePanelType(int32_t code, bool offLine, const TeskReleaseTest& releaseHas, const std::string& comboText) {
    // The 'J' check runs first, so a code at or above dptQVWrgb on a device lacking both releases
    // is refused with the 'J' warning. Codes from dptQVY up to just below dptQVWrgb need only 'I'.
    if (code >= dptQVWrgb && !Passes(offLine, releaseHas, 'J')) return Refuse(comboText, 'J');
    if (code >= dptQVY && !Passes(offLine, releaseHas, 'I')) return Refuse(comboText, 'I');
    return {};
}

std::span<const TPanelReleaseGate> PanelConfigReleaseGates() {
    // Function-local static storage keeps the returned span valid after the call.
    static constexpr TPanelReleaseGate kGates[] = {
        {"QvxPnlGasLevelDisplaySchema", 'E'},  {"ChBAutoSwitchToSilenMalf", 'E'},
        {"ChBSignalingSwitchingToGas", 'E'},   {"QvxBtnSetAutoCalibrationMode", 'H'},
        {"QvyBtnSetAutoCalibrationMode", 'H'}, {"TbSPanelConfRgbOptions", 'J'},
        {"PnlRealTankLevelATD", 'J'},          {"PnlLightLevelATD", 'J'},
        {"PnlBrightScale", 'K'},
    };
    return kGates;
}

std::string AvailableFromVersionHint(char release) { return _("Available from version:") + " " + Version(release); }

std::string NegatedScaleCaption(int32_t value) { return Format("%d", {-value}); }

TStateColorControls StateColorControls(bool colorSet, bool turnedOff) {
    // When turned off there is no selection, the combos are disabled and both shape sets are
    // hidden. Otherwise a set colour picks item 0 with the first shapes, and an unset one picks
    // item 1 with the second.
    if (turnedOff) return {-1, false, false, false};
    return {colorSet ? 0 : 1, true, colorSet, !colorSet};
}

std::string OutlineVariable(const std::string& colorVariable, bool userDefined) {
    if (userDefined) return colorVariable;
    // The reserve colour is outlined with the level-0 border. Other names get the "Border" prefix,
    // e.g. "PanelRgbLedLevelG4" becomes "BorderPanelRgbLedLevelG4".
    if (colorVariable == "PanelRgbLedLevelR") return "BorderPanelRgbLedLevelG0";
    return "Border" + colorVariable;
}

TLinkStep LinkDecision(bool down, bool levelsEqual, bool userClick) {
    // Releasing the button always unlinks. Pressing it links at once when the levels already agree
    // or the press came from code; it asks only when a user click meets differing levels.
    if (!down) return TLinkStep::Unlink;
    if (levelsEqual || !userClick) return TLinkStep::Link;
    return TLinkStep::Ask;
}

std::string LinkQuestionCaption() { return _("Link gas level LEDs"); }

std::string LinkQuestionText() {
    return _("Activate quick color selection for all gas level LEDs?") + "\r\n\r\n" +
           _("(this will overwrite currently selected colors)");
}

TColorEditTarget ColorEditTarget(const std::string& label, bool linked) {
    // Only the four threshold entries start with LinkHandler true; the reserve, state and switch
    // labels always edit their own variable.
    static const std::map<std::string, TColorEditTarget> kTable = {
        {"QvwRgbLblLedStateThreshold4", {"PanelRgbLedLevelG4", true}},
        {"QvwRgbLblLedStateThreshold3", {"PanelRgbLedLevelG3", true}},
        {"QvwRgbLblLedStateThreshold2", {"PanelRgbLedLevelG2", true}},
        {"QvwRgbLblLedStateThreshold1", {"PanelRgbLedLevelG1", true}},
        {"QvwRgbLblLedStateThreshold0", {"PanelRgbLedLevelR", false}},
        {"QvwRgbLblLedStateColor", {"PanelRgbLedState", false}},
        {"QvwRgbLblLedSwitchColor", {"PanelRgbLedSwitch", false}},
    };
    auto it = kTable.find(label);
    // An unknown label returns the default: a null Variable and no link handler.
    if (it == kTable.end()) return {};
    TColorEditTarget target = it->second;
    // Linked levels are all edited through level 4, and the link handler copies it to the others.
    if (target.LinkHandler) {
        if (linked) target.Variable = "PanelRgbLedLevelG4";
        // When unlinked, the handler flag drops so the level edits only itself. For example,
        // "QvwRgbLblLedStateThreshold2" gives {"PanelRgbLedLevelG4", true} when linked and
        // {"PanelRgbLedLevelG2", false} when unlinked.
        target.LinkHandler = linked;
    }
    return target;
}

std::optional<TPanelDeviceAction> PanelDeviceAction(const std::string& button) {
    // Only the two LED test buttons need a release ('J'); the others carry 0 and run on any
    // release.
    static const std::map<std::string, TPanelDeviceAction> kTable = {
        {"QvxBtnSetAutoCalibrationMode", {doACT_APP_enableGasLevelSensCalibrMode, 0}},
        {"QvyBtnSetAutoCalibrationMode", {doACT_APP_enableGasLevelSensCalibrMode, 0}},
        {"QvwRgbBtnSetAutoCalibrationMode", {doACT_APP_enableGasLevelSensCalibrMode, 0}},
        {"BtnBuzzerTest", {doACT_APP_buzzerBeep, 0}},
        {"BtnRgbBuzzerTest", {doACT_APP_buzzerBeep, 0}},
        {"QvwRgbBtnTestLedBright", {doACT_APP_panelRGB_testLedBright, 'J'}},
        {"QvwRgbBtnTestLedDark", {doACT_APP_panelRGB_testLedDark, 'J'}},
    };
    auto it = kTable.find(button);
    if (it == kTable.end()) return std::nullopt;
    return it->second;
}

TDeviceActionStep DeviceActionStep(bool authorized, char minRelease, const TeskReleaseTest& releaseHas) {
    // Authorization is checked first, so an unauthorized user gets the beep even when the release
    // is also missing. A nonzero release then needs a non-empty test that has it, and being
    // off-line does not skip this check.
    if (!authorized) return TDeviceActionStep::Beep;
    if (minRelease && !(releaseHas && releaseHas(minRelease))) return TDeviceActionStep::Warn;
    return TDeviceActionStep::Run;
}

std::string DeviceActionSender(const std::string& senderName) {
    return (senderName.empty() ? std::string("???") : senderName) + " -> DeviceDoAction";
}

} // namespace tesk
