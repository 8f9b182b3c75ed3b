/*
 * Turns the raw identity answer into a record of byte and text fields, and renders those fields as
 * text for display: product family names, firmware versions in several layouts and compilation
 * dates. ReadIdentityRecord fills the record; the format functions take its fields one at a time
 * and keep no state.
 */
#include "Device/DeviceIdentity.h"

#include <array>

#include "Link/AnswerReader.h"
#include "Services/Format.h"

namespace tesk {

std::string GetProductFamilyString(int prodFamily)
{
    switch (prodFamily) {
    case kProductFamilyBootloader: return "Bootlader";
    case kProductFamilyAdapter: return "Adapter";
    case kProductFamilyTesk: return "Tesk";
    // Unknown families show their number in brackets, so they stay identifiable.
    default: return Format("[%d]", {prodFamily});
    }
}

std::string FormatMainVersion(uint8_t mainVersion)
{
    // The byte packs major and minor in its two nibbles: 35 (0x23) gives "2.3".
    return Format("%d.%d", {mainVersion / 16, mainVersion % 16});
}

std::string FormatReleaseVersion(uint8_t release)
{
    // A non-zero release is a character code, so 98 shows as "b".
    return release == 0 ? std::string("0") : std::string(1, static_cast<char>(release));
}

std::string FormatCompilationDate(const std::string& stored)
{
    static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Expects the 11-character "Mmm dd yyyy" layout read into the record; anything shorter gives
    // an empty string.
    if (stored.size() <= 10)
        return {};
    // An unrecognised month prefix falls back to "01" rather than failing.
    std::string month = "01";
    for (size_t i = 0; i < kMonths.size(); ++i)
        if (stored.compare(0, 3, kMonths[i]) == 0)
            month = Format("%.2d", {static_cast<int>(i + 1)});
    return stored.substr(7, 4) + "-" + month + "-" + stored.substr(4, 2);
}

std::string FormatAppFirmwareVersion(uint8_t mainVersion, uint8_t release, uint8_t revision,
                                     TVersionAppFormatOption option)
{
    const int major = mainVersion / 16;
    const int minor = mainVersion % 16;
    const std::string letter = FormatReleaseVersion(release);
    switch (option) {
    // With main 35, release 98 and revision 7: foFull gives "2.3b r7", foMainRelease "23b" and
    // foMainVerRelease "2.3b".
    case foFull: return Format("%s%s r%s", {FormatMainVersion(mainVersion), letter, Format("%d", {revision})});
    case foMainRelease: return Format("%d%d%s", {major, minor, letter});
    case foMainVersion: return FormatMainVersion(mainVersion);
    case foMain: return Format("%d%d", {major, minor});
    case foMainVerRelease: return Format("%d.%d%s", {major, minor, letter});
    }
    return {};
}

std::string FormatBootFirmwareVersion(uint8_t mainVersion, uint8_t release, uint8_t revision,
                                      TVersionBootFormatOption option)
{
    // Unlike the application version, the main byte is printed whole, not split into nibbles.
    switch (option) {
    case bfoFull: return Format("%d.%d r%d", {mainVersion, release, revision});
    case bfoVersion: return Format("%d.%d", {mainVersion, release});
    case bfoMain: return Format("%d%d", {mainVersion, release});
    }
    return {};
}

std::optional<TIdentityRecord> ReadIdentityRecord(std::span<const uint8_t> answer)
{
    const TAnswerReader in(answer);
    // Any answer too short for the whole record gives nullopt, never a partly filled record.
    if (!in.Has(kIdentityRecordOffset, kIdentityRecordEnd - kIdentityRecordOffset))
        return std::nullopt;
    TIdentityRecord r;
    r.AppProductFamilyName = in.Byte(3);
    r.AppCompatBootVersion = in.Byte(4);
    r.AppMainVersion = in.Byte(5);
    r.AppReleaseVersion = in.Byte(6);
    r.AppRevisionVersion = in.Byte(7);
    r.AppTimeCompilation = in.Text(8, 8);
    r.AppDateCompilation = in.Text(16, 11);
    r.BootProductFamilyName = in.Byte(27);
    r.BootCompatAppFamily = in.Byte(28);
    r.BootMainVersion = in.Byte(29);
    r.BootReleaseVersion = in.Byte(30);
    r.BootRevisionVersion = in.Byte(31);
    r.BootTimeCompilation = in.Text(32, 8);
    r.BootDateCompilation = in.Text(40, 11);
    r.TesterProductName = in.Byte(51);
    r.TesterKitType = in.Byte(52);
    r.TesterApplicationType = in.Byte(53);
    r.TesterHardwareCylinders = in.Byte(54);
    r.TesterEmulatorType = in.Byte(55);
    // The serial number is four bytes, most significant first.
    r.TesterSerialNumber = in.BigEndian(56, 4);
    r.TesterProductionYear = in.Byte(60);
    r.TesterProductionMonth = in.Byte(61);
    r.TesterProductionDay = in.Byte(62);
    return r;
}

} // namespace tesk
