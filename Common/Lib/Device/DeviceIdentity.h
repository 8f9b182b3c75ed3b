#pragma once
// What every separately programmable device (controller, OBD adapter) reports about itself, the
// texts it is shown by, and the codes the device modules share.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tesk {

// The single payload byte of the baud-rate commands; the device accepts with 0xA5.
enum TBaudRateType : uint8_t { BR_UNKNOWN, BR_9600, BR_19200, BR_38400, BR_57600, BR_115200 };

enum TVersionAppFormatOption { foFull, foMainRelease, foMainVersion, foMain, foMainVerRelease };
enum TVersionBootFormatOption { bfoFull, bfoVersion, bfoMain };
enum TFullInfoType { fitUnknown, fitApplication, fitBootloader };

// Product family codes; also the target device of firmware update files.
inline constexpr uint8_t kProductFamilyBootloader = 1;
inline constexpr uint8_t kProductFamilyAdapter = 98;
inline constexpr uint8_t kProductFamilyTesk = 99;

// "Bootlader", "Adapter", "Tesk", else "[%d]".
std::string GetProductFamilyString(int prodFamily);
// Main version byte (high nibble major, low nibble minor) as "%d.%d".
std::string FormatMainVersion(uint8_t mainVersion);
// The release letter's character, "0" for 0.
std::string FormatReleaseVersion(uint8_t release);
// "Oct 26 2020" -> "2020-10-26"; an unknown month abbreviation gives "01", a text of 10
// characters or fewer gives "".
std::string FormatCompilationDate(const std::string& stored);

// The application version texts of TVersionAppFormatOption from the raw identity bytes.
std::string FormatAppFirmwareVersion(uint8_t mainVersion, uint8_t release, uint8_t revision,
                                     TVersionAppFormatOption option);
std::string FormatBootFirmwareVersion(uint8_t mainVersion, uint8_t release, uint8_t revision,
                                      TVersionBootFormatOption option);

// The identity record that the information answers of controller, adapter and bootloader
// carry at answer bytes 3 to 62.
struct TIdentityRecord {
    uint8_t AppProductFamilyName = 0;
    uint8_t AppCompatBootVersion = 0;
    uint8_t AppMainVersion = 0;
    uint8_t AppReleaseVersion = 0;
    uint8_t AppRevisionVersion = 0;
    std::string AppTimeCompilation;  // 8 raw characters
    std::string AppDateCompilation;  // 11 raw characters
    uint8_t BootProductFamilyName = 0;
    uint8_t BootCompatAppFamily = 0;
    uint8_t BootMainVersion = 0;
    uint8_t BootReleaseVersion = 0;
    uint8_t BootRevisionVersion = 0;
    std::string BootTimeCompilation;
    std::string BootDateCompilation;
    uint8_t TesterProductName = 0;
    uint8_t TesterKitType = 0;
    uint8_t TesterApplicationType = 0;
    uint8_t TesterHardwareCylinders = 0;
    uint8_t TesterEmulatorType = 0;
    uint32_t TesterSerialNumber = 0;  // sent most significant byte first
    uint8_t TesterProductionYear = 0;
    uint8_t TesterProductionMonth = 0;
    uint8_t TesterProductionDay = 0;
};

inline constexpr size_t kIdentityRecordOffset = 3;
inline constexpr size_t kIdentityRecordEnd = 63;  // first answer byte after the record

// The record of an answer; nothing when the answer is too short to hold all of it.
std::optional<TIdentityRecord> ReadIdentityRecord(std::span<const uint8_t> answer);

} // namespace tesk
