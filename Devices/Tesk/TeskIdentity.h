#pragma once
// The controller's identity rules as plain functions: code texts of the factory data, firmware
// release tests, serial-number and version texts, the firmware/program compatibility rule and
// the answer lengths of the two identity answers by release.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tesk {

enum TProductNameTesk : uint8_t {
    PN_TESK_PRODUCTION, PN_TESK_ZELT, PN_TESK_YVX, PN_TESK_FENNA_TESK, PN_TESK_DWQ, PN_TESK_KOVA,
    PN_TESK_MORDANITE, PN_TESK_PENTO, PN_TESK_TERSINO, PN_TESK_BRIV_AUTOGAS, PN_TESK_ZELT_WELKA,
    PN_TESK_ZELT_MARDO, PN_TESK_ZELT_VQZ,
};
enum TKitTypeTesk : uint8_t { KT_TESK_PRODUCTION, KT_TESK_STANDARD };
enum TApplicationTypeTesk : uint8_t {
    APP_TESK_PRODUCTION, APP_TESK_STD, APP_TESK_PLUS, APP_TESK_PRO_G, APP_TESK_PRO_XDG,
};
enum THardwareCylindersTesk : uint8_t { HW_TESK_CYLS_PRODUCTION, HW_TESK_CYLS_4, HW_TESK_CYLS_6, HW_TESK_CYLS_8 };
enum TEmulatorTypeTesk : uint8_t {
    EMU_TESK_PRODUCTION, EMU_TESK_100R, EMU_TESK_94R, EMU_TESK_RL_old, EMU_TESK_86R, EMU_TESK_62RL,
    EMU_TESK_59RL,
};

// Code texts ("ERROR[%d]" for an unknown code). productName decides the short application-type
// texts of the KOVA edition.
std::string ProductNameString(int code, bool shortText);
std::string KitTypeString(int code, bool shortText);
std::string ApplicationTypeString(int code, bool shortText, int productName);
std::string HardwareCylindersString(int code, bool shortText);
std::string EmulatorTypeString(int code, bool shortText);

// The shown text of a release byte: its character, or "0" for 0.
std::string ReleaseText(uint8_t release);
// Release gates: the release text upper-cased, compared as a string with the gate's letter.
bool ReleaseAtLeast(std::string_view releaseText, std::string_view letter);
bool ReleaseAtMost(std::string_view releaseText, std::string_view letter);
inline bool ReleaseAtLeast(uint8_t release, std::string_view letter) { return ReleaseAtLeast(ReleaseText(release), letter); }
// Whether a release's answers carry a field of minRelease: the fields of the first layout are in
// every answer, also in one whose release byte is 0 (which fails every release gate).
inline bool ReleaseHasField(std::string_view releaseText, char minRelease) {
    return minRelease <= 'A' || ReleaseAtLeast(releaseText, std::string_view(&minRelease, 1));
}

// Supported application types, as the check names them to the user.
inline constexpr const char* kSupportedApplicationTypes = "std, PLUS, PRO/EZU, PRO+/EZU+";
bool ApplicationTypeValid(int applicationType);

// Serial number: last five digits of the number, product name, month and year.
std::string FullSerialNumber(int64_t serial, int productName, int month, int year, bool separators);

// What the one-line identity texts are made of: the identity object's values and the UI-side
// information codes.
struct TeskIdentityValues {
    uint8_t applicationType = 0, cylinders = 0, emulatorType = 0, productName = 0, kitType = 0;
    uint8_t hardwareOptions = 0, hardwareVersion = 0, softOptions = 0, deviceType = 0;
    uint8_t mainVersion = 0, release = 0, revision = 0;
    uint32_t serialNumber = 0;
    uint8_t productionYear = 0, productionMonth = 0, productionDay = 0, hardwareType = 0;
    // Versions of the controller's OBD and analog in/out functions (shown from release "C").
    uint8_t obdVersion[3] = {0, 0, 0};
    uint8_t aioVersion[3] = {0, 0, 0};
};
// "%d%d%d %d%d%d%d %s %s [%d%s] %s": codes, version, short software-options text, product
// name, kit ("-" and its text unless standard) and emulator (unless 100R).
std::string FullVersionString(const TeskIdentityValues& v);
// The short code texts of a device's own tables that its one-line identity shows.
struct TIdentityCodeTexts {
    std::string kitType, emulatorType, cylinders, softOptions;
};
// The same rule for any device: kit and emulator code 1 are the standard ones and not shown.
std::string FullVersionString(const TeskIdentityValues& v, const TIdentityCodeTexts& texts);
// "Serial number: ...  |  Hardware: ...": the serial and hardware part that every one-line
// identity text begins with (the whole bootloader text).
std::string FullInfoHead(const TeskIdentityValues& v, const TIdentityCodeTexts& texts);
// The one-line identity texts; infoType as TFullInfoType (fitUnknown, fitApplication,
// fitBootloader). The three labels are translated.
std::string FullInfoString(int infoType, const TeskIdentityValues& v);
// The text of fitUnknown.
std::string UnknownInfoString();

// "%d.%d.%d.%d" of the four minimum-version bytes, as shown to the user.
std::string MinimumSoftwareVersionText(const std::array<uint8_t, 4>& minimum);
// True when the program's version (four numbers separated by points) is older than the
// firmware's minimum. A version text that is not four numbers is taken as too old, so a
// malformed version never passes silently.
bool ProgramOlderThan(std::string_view programVersion, const std::array<uint8_t, 4>& minimum);

// Answer lengths (whole frames) of the identity answers and the analog raw values by release.
inline constexpr int kTestAnswerLengthA = 7;
inline constexpr int kTestAnswerLengthB = 16;
inline constexpr int kInfoAnswerLengthA = 68;
inline constexpr int kInfoAnswerLengthD = 73;
inline constexpr int kInfoAnswerLengthF = 74;
int TestAnswerLength(uint8_t release);
int InfoAnswerLength(uint8_t release);
int AtdAnswerLength(uint8_t release);
inline constexpr int kGasInjTestAnswerLength = 67;

} // namespace tesk
