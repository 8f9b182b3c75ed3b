#pragma once
// The decisions and texts of the checks the UI tick runs after a connection: how a device's
// firmware release compares with the release this program was built for, and the messages of the
// application-type, service-device, incompatible-firmware and update reminders.
#include <cstdint>
#include <string>

namespace tesk {

// The firmware releases this program was built for.
inline constexpr char kControllerFirmwareRelease = 'K';
inline constexpr char kAdapterFirmwareRelease = 'E';

// A newer firmware exists: the release (a letter; 0 = none) sorts before the expected one once
// upper-cased, or is the expected letter in lower case (a pre-release of it).
bool FirmwareUpgradeAvailable(bool compatible, uint8_t release, char expected);
// The firmware is newer than this program: the upper-cased release sorts after the expected one.
bool FirmwareNewerThanSoftware(bool compatible, uint8_t release, char expected);

// The error shown before the program ends for a device type it does not know.
std::string ApplicationTypeErrorText(bool adapter, const std::string& supportedTypes, const std::string& deviceType);

// The warning about substitute (service) devices; empty when neither is one.
std::string ServiceModeWarningText(bool controller, bool adapter);

// The warning about firmware that needs a newer program; a required version is given only for a
// device that reports the incompatibility. Empty when neither does.
std::string IncompatibleFirmwareText(bool controller, const std::string& controllerRequired, bool adapter,
                                     const std::string& adapterRequired);

// The first-generation adapter's message and its caption.
std::string AdapterV1Text();
std::string AdapterV1Caption(const std::string& applicationType);

enum class TUpgradeTarget { None, Controller, Adapter };

// The firmware upgrade reminder: the notice (hint text), the question and the module to update.
struct TUpgradeNotice {
    std::string Notice;
    std::string Question;
    TUpgradeTarget Target = TUpgradeTarget::None;
};
TUpgradeNotice FirmwareUpgradeNotice(bool controllerAvailable, bool adapterAvailable);
// The Yes/No/Cancel question of the reminder.
std::string FirmwareUpgradeQuestion(const TUpgradeNotice& notice);

// The notice that this program lags behind the firmware; empty when it does not.
std::string SoftwareCompatibleNotice(bool controllerNewer, bool adapterNewer);
// The OK/Cancel question with its caption.
std::string SoftwareCompatibleQuestion(const std::string& notice);
std::string SoftwareCompatibleCaption();

} // namespace tesk
