/*
 * Turns the controller's identity codes into texts and answers release questions. Each code table
 * shows a production code as "PROD" or "PRODUCTION" and an unknown one as "ERROR[n]". The release
 * gates compare a release byte's text with one letter, and the answer-length functions choose
 * frame lengths through those gates. The one-line identity texts build the short code texts once
 * and pass them to FullVersionString and FullInfoHead; FullInfoString adds to that head for the
 * application.
 */
#include "Tesk/TeskIdentity.h"

#include "Device/DeviceIdentity.h"
#include "Services/Format.h"
#include "Tesk/TeskConversions.h"
#include "Services/Translation.h"

#include <cctype>
#include <charconv>

namespace tesk {

namespace {

std::string ErrorText(int code) { return Format("ERROR[%d]", {code}); }

std::string Production(bool shortText) { return shortText ? "PROD" : "PRODUCTION"; }

// The upper-cased release text against the gate's first letter, ordered as strings are (bytes
// unsigned, a shorter text first), without building either: <0, 0 or >0.
int CompareRelease(std::string_view releaseText, std::string_view letter) {
    // If either side is empty, the empty one sorts first: both empty give 0, an empty release
    // against a letter gives -1, and a release against an empty gate gives 1.
    if (releaseText.empty() || letter.empty()) return static_cast<int>(!releaseText.empty()) - static_cast<int>(!letter.empty());
    // Only the first character of each side is compared, and only the release is upper-cased, so a
    // lower-case gate letter never equals a release.
    const int first = std::toupper(static_cast<unsigned char>(releaseText[0]));
    const int gate = static_cast<unsigned char>(letter[0]);
    if (first != gate) return first - gate;
    // With the same first letter, a longer release text sorts after the one-letter gate. For
    // example "c" against "C" gives 0, which passes ReleaseAtLeast. "0" (release byte 0) is below
    // every letter gate.
    return releaseText.size() > 1 ? 1 : 0;
}

} // namespace

std::string ProductNameString(int code, bool shortText) {
    static constexpr const char* kNames[] = {
        nullptr, "ZELT", "YVX", "FENNA_TESK", "DWQ_BRIV", "ZELT_KOVA", "MORDANITE", "PENTO",
        "TERSINO", "BRIV_AUTOGAS", "ZELT_WELKA", "ZELT_MARDO", "ZELT_VQZ"};
    // Production (0) is caught before the lookup, so the nullptr at entry 0 is never returned; the
    // range check keeps the index inside the table.
    if (code == PN_TESK_PRODUCTION) return Production(shortText);
    if (code < 0 || code > PN_TESK_ZELT_VQZ) return ErrorText(code);
    return kNames[code];
}

std::string KitTypeString(int code, bool shortText) {
    if (code == KT_TESK_PRODUCTION) return Production(shortText);
    if (code == KT_TESK_STANDARD) return "STANDARD";
    return ErrorText(code);
}

std::string ApplicationTypeString(int code, bool shortText, int productName) {
    // The KOVA edition shows the PRO types as EZU in short text. The long text names both, and the
    // standard type has an empty short text.
    const bool kova = productName == PN_TESK_KOVA;
    switch (code) {
    case APP_TESK_PRODUCTION: return Production(shortText);
    case APP_TESK_STD: return shortText ? "" : "std";
    case APP_TESK_PLUS: return "PLUS";
    case APP_TESK_PRO_G: return shortText ? (kova ? "EZU" : "PRO") : "PRO/EZU";
    case APP_TESK_PRO_XDG: return shortText ? (kova ? "EZU+" : "PRO+") : "PRO+/EZU+";
    default: return ErrorText(code);
    }
}

std::string HardwareCylindersString(int code, bool shortText) {
    switch (code) {
    case HW_TESK_CYLS_PRODUCTION: return Production(shortText);
    case HW_TESK_CYLS_4: return "4";
    case HW_TESK_CYLS_6: return "6";
    case HW_TESK_CYLS_8: return "8";
    default: return ErrorText(code);
    }
}

std::string EmulatorTypeString(int code, bool shortText) {
    static constexpr const char* kNames[] = {nullptr, "100R", "94R", "RL_old", "86R", "62RL", "59RL"};
    if (code == EMU_TESK_PRODUCTION) return Production(shortText);
    if (code < 0 || code > EMU_TESK_59RL) return ErrorText(code);
    return kNames[code];
}

// For example, release byte 0x43 gives "C".
std::string ReleaseText(uint8_t release) { return release == 0 ? "0" : std::string(1, static_cast<char>(release)); }

bool ReleaseAtLeast(std::string_view releaseText, std::string_view letter) {
    return CompareRelease(releaseText, letter) >= 0;
}

bool ReleaseAtMost(std::string_view releaseText, std::string_view letter) {
    return CompareRelease(releaseText, letter) <= 0;
}

bool ApplicationTypeValid(int applicationType) { return applicationType >= APP_TESK_STD && applicationType <= APP_TESK_PRO_XDG; }

std::string FullSerialNumber(int64_t serial, int productName, int month, int year, bool separators) {
    // The serial is cast to 32 bits, padded to five digits and cut to its last five: 42 gives
    // "00042" and 1234567 gives "34567". With product 3, month 7 and year 21 the result is
    // "00042-03-0721".
    std::string s = Format("%.5u", {static_cast<uint32_t>(serial)});
    if (s.size() > 5) s = s.substr(s.size() - 5);
    std::string p = Format("%.2u", {static_cast<uint32_t>(productName)});
    std::string d = Format("%.2u%.2u", {static_cast<uint32_t>(month), static_cast<uint32_t>(year)});
    return separators ? s + "-" + p + "-" + d : s + p + d;
}

namespace {
TIdentityCodeTexts TeskCodeTexts(const TeskIdentityValues& v) {
    return {KitTypeString(v.kitType, true), EmulatorTypeString(v.emulatorType, true),
            HardwareCylindersString(v.cylinders, true), DecodeSoftwareOptionsString(v.softOptions, true)};
}
} // namespace

std::string FullVersionString(const TeskIdentityValues& v) { return FullVersionString(v, TeskCodeTexts(v)); }

std::string FullVersionString(const TeskIdentityValues& v, const TIdentityCodeTexts& texts) {
    // Kit and emulator are shown only when they differ from code 1; the kit text gets a leading
    // "-" inside the brackets.
    const std::string kit = v.kitType != KT_TESK_STANDARD ? Format("-%s", {texts.kitType}) : "";
    const std::string emulator = v.emulatorType != EMU_TESK_100R ? texts.emulatorType : "";
    return Format("%d%d%d %d%d%d%d %s %s [%d%s] %s",
                  {v.applicationType, v.cylinders, v.emulatorType, v.hardwareOptions, v.hardwareVersion, v.softOptions,
                   v.deviceType, FormatAppFirmwareVersion(v.mainVersion, v.release, v.revision, foMainRelease),
                   texts.softOptions, v.productName, kit, emulator});
}

std::string FullInfoHead(const TeskIdentityValues& v, const TIdentityCodeTexts& texts) {
    return Format(std::string(_("Serial number:")) + " %s%.2d%.2d%.2d" + "  |  " + _("Hardware:") +
                      " %s %s %s %.2d/%.2d/%.2d",
                  {Format("%.5d", {v.serialNumber}), v.productName, v.productionMonth, v.productionYear,
                   Format("%d", {v.hardwareType}), texts.emulatorType, texts.cylinders, v.productionDay,
                   v.productionMonth, v.productionYear});
}

std::string FullInfoString(int infoType, const TeskIdentityValues& v) {
    if (infoType == fitUnknown) return UnknownInfoString();
    std::string text = FullInfoHead(v, TeskCodeTexts(v));
    // Non-application types get only the head. OBD and AIO versions are added only from release
    // "C" and never for the XS128 device type.
    if (infoType != fitApplication) return text;
    std::string obd, aio;
    if (ReleaseAtLeast(v.release, "C") && v.deviceType != DT_TESK_XS128) {
        obd = Format("   %d.%dr%d", {v.obdVersion[0], v.obdVersion[1], v.obdVersion[2]});
        aio = Format(" %d.%dr%d", {v.aioVersion[0], v.aioVersion[1], v.aioVersion[2]});
    }
    return text + obd + aio + Format("  |  %d %d %d", {v.deviceType, v.softOptions, v.hardwareOptions});
}

std::string UnknownInfoString() {
    const std::string unknown = _("(unknown)");
    return std::string(_("Serial number:")) + " " + unknown + "  |  " + _("Hardware:") + " " + unknown;
}

std::string MinimumSoftwareVersionText(const std::array<uint8_t, 4>& m) {
    return Format("%d.%d.%d.%d", {m[0], m[1], m[2], m[3]});
}

bool ProgramOlderThan(std::string_view programVersion, const std::array<uint8_t, 4>& minimum) {
    std::array<long, 4> parts{};
    size_t at = 0;
    for (size_t i = 0; i < 4; ++i) {
        size_t end = programVersion.find('.', at);
        // The version must have exactly four parts: the first three must end in a point and the
        // fourth must not. So "1.2" and "1.2.3.4.5" are both treated as too old.
        if ((i < 3) != (end != std::string_view::npos)) return true;
        std::string_view part = programVersion.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        auto [p, ec] = std::from_chars(part.data(), part.data() + part.size(), parts[i]);
        // An empty part, or one with anything after its number such as "2a", also makes the
        // version too old.
        if (ec != std::errc() || p != part.data() + part.size() || part.empty()) return true;
        at = end + 1;
    }
    for (size_t i = 0; i < 4; ++i) {
        if (parts[i] < minimum[i]) return true;
        if (parts[i] > minimum[i]) return false;
    }
    return false;
}

// A release byte of 0 fails every gate, so it gets the shortest length of each answer.
int TestAnswerLength(uint8_t release) { return ReleaseAtLeast(release, "B") ? kTestAnswerLengthB : kTestAnswerLengthA; }

int InfoAnswerLength(uint8_t release) {
    if (ReleaseAtLeast(release, "F")) return kInfoAnswerLengthF;
    if (ReleaseAtLeast(release, "D")) return kInfoAnswerLengthD;
    return kInfoAnswerLengthA;
}

int AtdAnswerLength(uint8_t release) { return ReleaseAtLeast(release, "C") ? 28 : 18; }

} // namespace tesk
