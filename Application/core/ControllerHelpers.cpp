// The decision tables of the controller's device-side helper commands.
#include "Application/core/ControllerHelpers.h"

#include "Services/Conversions.h"
#include "Services/Translation.h"
#include "Services/TranslationMark.h"
#include "Tesk/TeskCommands.h"

#include <limits>

namespace tesk {

// Picks the action from the system state first and only then from the flags. normal chooses
// between a gentler variant (sequential petrol, gas with conditions) and the immediate one.
// Example: state 3 with normal false gives doACT_APP_toGasImmediately, and state 7 gives
// doACT_APP_toPetrolImmediately.
int FuelSwitchAction(int systemState, bool releaseE, bool switchOn, bool normal) {
    switch (systemState) {
    case 1:
        // Without release E, state 1 ignores both switchOn and normal.
        if (!releaseE) return doACT_APP_toPetrolImmediately;
        // With release E in state 1, switchOn sets the direction: on leads to petrol, off to gas.
        if (switchOn) return normal ? doACT_APP_toPetrolSequentially : doACT_APP_toPetrolImmediately;
        return normal ? doACT_APP_toGasWithConditions : doACT_APP_toGasImmediately;
    case 2:
        // State 2 always gives immediate gas, whatever the button.
        return doACT_APP_toGasImmediately;
    case 3:
        return normal ? doACT_APP_toGasWithConditions : doACT_APP_toGasImmediately;
    case 4:
    case 5:
        // States 4 and 5 share this answer.
        return normal ? doACT_APP_toPetrolSequentially : doACT_APP_toPetrolImmediately;
    default:
        // Any other state, zero and negatives included, falls back to immediate petrol.
        return doACT_APP_toPetrolImmediately;
    }
}

// Emulator n owns bit n-1, and XOR flips only that bit. Example: mask 0x05 with number 2 gives
// 0x07, and with number 1 gives 0x04.
std::optional<uint8_t> ToggledEmulatorMask(uint8_t mask, int number) {
    // Checked before the shift so that bits beyond the 8-bit mask are never asked for.
    if (number > 8) return std::nullopt;
    // Zero and negative numbers return the mask unchanged, which also keeps the shift count from
    // going negative.
    if (number <= 0) return mask;
    return static_cast<uint8_t>(mask ^ (1u << (number - 1)));
}

// error is written only when the result is empty; on success it keeps whatever it held. Example:
// "70000" gives the 16-bit message, while "0", "-3" or "abc" give the plain one.
std::optional<uint16_t> CamshaftRpmValue(const std::string& text, std::string& error) {
    const std::optional<int32_t> value = TryStringToInt(text);
    // A zero or negative value is refused with the same message as text that does not parse.
    if (!value || *value <= 0) {
        error = _("Incorrect actual RPM value");
        return std::nullopt;
    }
    if (*value > std::numeric_limits<uint16_t>::max()) {
        // The device takes the value in 16 bits: a cut value would set a wrong divider.
        error = _("Incorrect actual RPM value") + "\r\n\r\n" + _("The value must not exceed 65535.");
        return std::nullopt;
    }
    // The checks above leave 1 to 65535, so the cast is exact.
    return static_cast<uint16_t>(*value);
}

// N_ only marks the names for the catalogue; _ translates them on each call, so the current
// language applies. Codes 0 to 5 have names; code 6 or -1 gives "Unknown".
std::string DriverPanelName(int code) {
    static const char* const names[] = {N_("Unknown"),
                                        N_("QVX: square, 4 LEDs"),
                                        N_("QVY: round, 5 LEDs"),
                                        N_("..QVZ: uP, round, 5 LEDs"),
                                        N_("QVW: round, RGB LEDs"),
                                        N_("..QVW-RF: wireless, RGB LEDs")};
    // std::size(names) is 6 here.
    return _(code >= 0 && code < static_cast<int>(std::size(names)) ? names[code] : names[0]);
}

// Derives the reported panel from the configured code alone. 1 or 2 gives 4. 4 gives code 1, but
// the text names both 1 and 2. Every other code, 0, 3 and 5 included, gives 1.
TWrongPanel WrongDriverPanel(int configured) {
    TWrongPanel panel;
    panel.Configured = configured;
    panel.ConfiguredName = DriverPanelName(configured);
    if (configured == 1 || configured == 2) {
        panel.Detected = 4;
        panel.DetectedText = DriverPanelName(4);
    } else if (configured == 4) {
        panel.Detected = 1;
        panel.DetectedText = DriverPanelName(1) + "/" + DriverPanelName(2);
    } else {
        // The panel the controller reports here is one of the simple ones: name what is written.
        panel.Detected = 1;
        panel.DetectedText = DriverPanelName(1);
    }
    return panel;
}

// blankAfterFirstLine chooses a blank line or a single line break after the heading. The two
// detail lines are indented and padded with fixed spaces.
std::string WrongPanelDescription(const TWrongPanel& panel, bool blankAfterFirstLine) {
    return _("Selected driver panel type is different than connected") + (blankAfterFirstLine ? "\r\n\r\n" : "\r\n") +
           "  " + _("selected:") + "     " + panel.ConfiguredName + "\r\n" + "  " + _("detected:") + "     " +
           panel.DetectedText;
}

// The two flags are independent inputs and may both be true. Connect also needs a chosen protocol:
// protocol 0 leaves it off even when disconnected. Disconnect and the protocol combo are always
// opposite.
TOBDConnectionControls OBDConnectionControls(bool disconnected, bool busy, int protocol) {
    TOBDConnectionControls c;
    c.Detect = disconnected;
    c.Connect = disconnected && protocol > 0;
    c.Disconnect = busy;
    c.ProtocolCombo = !busy;
    return c;
}

// Auto-connect is possible only when neither option is on. The hint names whichever options block
// it. Example: autoClearType 2 with adaptation on gives "Ezu Adaptation, Auto-Clear - options
// enabled".
TOBDAutoConnect OBDAutoConnect(int autoClearType, bool adaptationEnabled) {
    const bool autoClear = autoClearType > 0;
    TOBDAutoConnect r;
    r.Possible = !autoClear && !adaptationEnabled;
    if (r.Possible)
        r.Hint = _("Automatically connect to OBD after engine start");
    else if (adaptationEnabled && autoClear)
        r.Hint = _("Ezu Adaptation") + ", " + _("Auto-Clear") + _(" - options enabled");
    else if (adaptationEnabled)
        r.Hint = _("Ezu Adaptation") + _(" - option enabled");
    else
        r.Hint = _("Auto-Clear") + _(" - option enabled");
    return r;
}

// Each sentence is translated on its own. Paragraphs are joined by a blank line, sentences within
// one by a space, and the NOTE lines follow a single line break.
std::string MergeModeInformation() {
    const std::string blank = "\r\n\r\n", space = " ", line = "\r\n";
    return _("Petrol injection merge mode") + blank +
           _("* This feature (available from version 4.0H) can operate correct working on gas during the occurrence "
             "of time petrol injection merge.") +
           blank +
           _("* The gas ECU through proper interpretation of petrol injection time finds that there is merge and "
             "automatically starts control gas based on rpm pulses.") +
           space + _("The engine still runs on gas and there is no need to switch it on petrol during merge.") + space +
           _("When is detected that petrol injectors are no longer merged, it automatically returns to dosing gas in "
             "the standard way.") +
           space +
           _("Working on this mode is signaled by lighting up the red circle with the number 1 in the middle placed "
             "next to option.") +
           blank +
           _("* !!! NOTE: For proper operation of petrol merge mode NECESSARY TO CONNECT RPM WIRE to the ignition coil "
             "or a Hall sensor and selecting the appropriate type of ignition system.") +
           space +
           _("Enabling the option \"Petrol injection merge mode\" forces changing the option \"RPM wire connection\" "
             "on \"RPM signal\".") +
           blank +
           _("* Controlling the gas based on rpm pulses (because petrol injectors are merged) we are not able to "
             "correctly detect the occurrence of cut-off petrol by petrol ECU") +
           space + _("(in this way it does not allow to reach very high rpm by engine).") + line +
           _("!!! NOTE: For safety of engine enabling the option \"Petrol injection merge mode\" causes the activation "
             "of strategy \"Switch on petrol with automatic return to gas when RPM> 6000\" (you can change value of "
             "rpm).") +
           blank +
           _("* Ensure efficiency of gas system (reducer, injectors) at the level which does not merge gas injectors "
             "or their merge occurred after petrol merge (it can cause too lean mixture).") +
           space + _("The best solution is if gas injection time is shorter then petrol time.") + line +
           _("!!! NOTE: After entering the merge mode gas ECU can register errors \"Petrol/Gas injectors merged\", but "
             "prevents from switch the whole system to petrol.");
}

} // namespace tesk
