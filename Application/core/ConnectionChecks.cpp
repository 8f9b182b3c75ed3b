/*
 * Compares a device's firmware release letter with the letter this program expects, and builds the
 * translated texts of the checks that follow a connection. Each text builder joins its bullet
 * lines with CRLF and puts a blank line before the advice that follows. FirmwareUpgradeNotice
 * decides which module the reminder offers to update, and FirmwareUpgradeQuestion then wraps that
 * notice for the dialog. The builders that take two device flags return an empty string when
 * neither is set, so the caller can skip the dialog.
 */
#include "Application/core/ConnectionChecks.h"

#include "Services/Translation.h"

#include <cctype>

namespace tesk {

namespace {

// A release byte as the letter it stands for, upper-cased; 0 has no letter. Unsigned, so a byte
// past 0x7F sorts after every letter rather than before.
uint8_t UpperLetter(uint8_t release) { return static_cast<uint8_t>(std::toupper(release)); }

// Adds a separator only between lines, so the first line added to an empty text has no leading
// line break.
void AddLine(std::string& text, const std::string& line) {
    if (!text.empty()) text += "\r\n";
    text += line;
}

std::string RequiredVersionLine(const std::string& version) { return _("Required version:") + " " + version; }

} // namespace

// Example with expected 'K': release 'J' upper-cases to 'J', which sorts before 'K', so an upgrade
// exists. Release 'k' upper-cases to 'K', which is not below 'K', but it equals the lower-cased
// expected letter, so it still counts as an upgrade (a pre-release). Release 'L' passes neither
// test. An incompatible module or release 0 never offers one.
bool FirmwareUpgradeAvailable(bool compatible, uint8_t release, char expected) {
    if (!compatible || release == 0) return false;
    const char lowerExpected = static_cast<char>(std::tolower(static_cast<unsigned char>(expected)));
    return UpperLetter(release) < static_cast<uint8_t>(expected) || static_cast<char>(release) == lowerExpected;
}

// With expected 'K', release 'k' upper-cases to 'K' and is not newer, while 'L' or 'l' is. A
// lower-case pre-release of the expected letter is therefore an upgrade case and never a
// newer-firmware case.
bool FirmwareNewerThanSoftware(bool compatible, uint8_t release, char expected) {
    return compatible && release != 0 && UpperLetter(release) > static_cast<uint8_t>(expected);
}

std::string ApplicationTypeErrorText(bool adapter, const std::string& supportedTypes, const std::string& deviceType) {
    const std::string first = adapter ? _("* Newer version of PC software is required for this Adapter type.")
                                      : _("* Newer version of PC software is required for this Gas ECU type.");
    return first + "\r\n\r\n(Software: " + supportedTypes + " | Firmware: " + deviceType + ")";
}

std::string ServiceModeWarningText(bool controller, bool adapter) {
    if (!controller && !adapter) return {};
    std::string first;
    // When both devices are substitutes, the controller's line comes first.
    if (controller) AddLine(first, _("* Connected with service Gas ECU, which has some options limited."));
    if (adapter) AddLine(first, _("* Connected with service OBD Adapter, which has some options limited."));
    return first + "\r\n\r\n" + _("It is a temporary substitute for customer, while original device is serviced or repaired.") +
           "\r\n\r\n" + _("Remember to remove such device from customer's vehicle after repair!!!");
}

std::string IncompatibleFirmwareText(bool controller, const std::string& controllerRequired, bool adapter,
                                     const std::string& adapterRequired) {
    // A required version is added only under the line of its own device, so an empty version
    // string for the other device never shows.
    if (!controller && !adapter) return {};
    std::string first;
    if (controller) {
        AddLine(first, _("* This PC software does not support all the functionality for this gas ECU version."));
        AddLine(first, RequiredVersionLine(controllerRequired));
    }
    if (adapter) {
        AddLine(first, _("* This PC software does not support all the functionality for this OBD adapter."));
        AddLine(first, RequiredVersionLine(adapterRequired));
    }
    return first + "\r\n\r\n" + _("It is recommended to download the new version.");
}

std::string AdapterV1Text() {
    return _("Unsupported version of OBD Adapter.") + "\r\n\r\n" +
           _("Disconnect this device or contact manufacturer for doing an upgrade.");
}

std::string AdapterV1Caption(const std::string& applicationType) { return _("Adapter") + " " + applicationType; }

// When both upgrades are available, the notice lists both lines, but the question and the target
// stay with the controller. The adapter becomes the target only when the controller has no
// upgrade. If neither has one, the result has empty strings and Target None.
TUpgradeNotice FirmwareUpgradeNotice(bool controllerAvailable, bool adapterAvailable) {
    TUpgradeNotice n;
    if (controllerAvailable) {
        n.Notice = _("* A new firmware version for gas ECU is available.");
        n.Question = _("It is recommended to update the firmware of gas ECU. Update?");
        n.Target = TUpgradeTarget::Controller;
    }
    if (adapterAvailable) {
        AddLine(n.Notice, _("* A new firmware version for OBD adapter is available."));
        // The target is still None only when the controller had no upgrade.
        if (n.Target == TUpgradeTarget::None) {
            n.Question = _("It is recommended to update the firmware of OBD adapter. Update?");
            n.Target = TUpgradeTarget::Adapter;
        }
    }
    return n;
}

std::string FirmwareUpgradeQuestion(const TUpgradeNotice& notice) {
    // The question comes after a blank line, and the cancel hint goes on the line directly below
    // it.
    return notice.Notice + "\r\n\r\n" + notice.Question + "\r\n" + _("(press CANCEL to disable update reminder)");
}

// Returns an empty string when neither device is newer; that is the caller's signal to show
// nothing.
std::string SoftwareCompatibleNotice(bool controllerNewer, bool adapterNewer) {
    std::string notice;
    if (controllerNewer) AddLine(notice, _("* This PC software does not support all the functionality for this gas ECU version."));
    if (adapterNewer) AddLine(notice, _("* This PC software does not support all the functionality for this OBD adapter."));
    return notice;
}

std::string SoftwareCompatibleQuestion(const std::string& notice) {
    return notice + "\r\n\r\n" + _("It is recommended to download the new version.") + "\r\n" +
           _("(press CANCEL not to show this message)");
}

std::string SoftwareCompatibleCaption() { return _("More recent PC software is available"); }

} // namespace tesk
