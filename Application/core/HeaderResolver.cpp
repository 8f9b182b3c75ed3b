/*
 * Resolves the name=value lines of a settings file's Info section into a controller header and an
 * adapter header, then copies them into device-identity variables. ResolveHeader resets all state,
 * picks four lines by name, splits each on spaces, and passes each version and info token list to
 * ResolveController, then to ResolveAdapter; the adapter is parsed only when the controller's
 * layout fits. Each parser reads fixed token positions, counted from the start for version lines
 * and from the "|" bar for info lines, and converts them through the static Resolve helpers. The
 * Fill methods read the stored headers, so they belong after ResolveHeader.
 */
#include "Application/core/HeaderResolver.h"

#include "Device/DeviceInfo.h"
#include "Model/UserWrite.h"
#include "Services/Conversions.h"
#include "Tesk/TeskIdentity.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace tesk {

namespace {

using Tokens = std::vector<std::string>;

// The characters from a 0-based position; empty where the text is shorter.
std::string_view Part(std::string_view text, size_t from, size_t count = std::string_view::npos) {
    // Guards substr, which throws std::out_of_range past the end: Part("r3", 1) gives "3",
    // Part("r", 5) gives "".
    return from < text.size() ? text.substr(from, count) : std::string_view{};
}

// Keeps the low 8 bits of the parsed integer, so 300 becomes 44.
uint8_t Byte(std::string_view text) { return static_cast<uint8_t>(StringToInt(text)); }

// A missing or non-digit character counts as 0.
int Digit(std::string_view text, size_t index) {
    return index < text.size() && text[index] >= '0' && text[index] <= '9' ? text[index] - '0' : 0;
}

// The value of "name=" among the lines, empty when missing; names ignore letter case as the
// INI reader's do.
std::string LineValue(const std::vector<std::string>& lines, std::string_view name) {
    for (const std::string& line : lines) {
        const size_t eq = line.find('=');
        // A line matches only when its first '=' sits right after a name of the same length; a
        // line without '=' gives npos and is skipped. The first matching line wins.
        if (eq != name.size()) continue;
        if (std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            return line.substr(eq + 1);
    }
    return {};
}

// An empty value gives an empty list, so the size checks of the parsers fail and that part keeps
// its defaults.
Tokens Split(const std::string& text) { return text.empty() ? Tokens{} : StringSplit(' ', text); }

// Position of the first token equal to word, or -1.
int Find(const Tokens& tokens, std::string_view word) {
    // Exact comparison, letter case included.
    const auto it = std::find(tokens.begin(), tokens.end(), word);
    return it == tokens.end() ? -1 : static_cast<int>(it - tokens.begin());
}

// Positions and dots of a module version "1.2r3" (1-based as the format is described).
struct ModuleVersionParts {
    size_t dot = 0;  // 1-based, 0 when missing
    size_t r = 0;    // 1-based, 0 when missing
    // Needs at least one character before the dot and the first 'r' after it: "1.2r3" gives dot 2
    // and r 4, sound; "r3.1" gives r 1, not sound.
    bool sound() const { return dot > 1 && r > dot; }
};
ModuleVersionParts ModuleParts(std::string_view token) {
    ModuleVersionParts p;
    // Positions are stored plus one, so 0 can mean missing.
    if (const size_t d = token.find('.'); d != std::string_view::npos) p.dot = d + 1;
    if (const size_t r = token.find('r'); r != std::string_view::npos) p.r = r + 1;
    return p;
}

void SetInt(TVariable& v, int32_t value) {
    ProgramWrite(v, [value](TVariable& w) { w.SetIntValue(value); });
}

void SetText(TStringVariable& v, const std::string& value) {
    ProgramWrite(v, [&value](TVariable& w) { static_cast<TStringVariable&>(w).SetStringValue(value); });
}

// Writes the values into the named variables of the list; a name the list lacks is left out.
void FillList(TVariableList* list, std::initializer_list<std::pair<const char*, int32_t>> values) {
    // A null list skips only the UI-state part; FillInfo has already written the identity.
    if (!list) return;
    for (const auto& [name, value] : values)
        if (TVariable* v = list->FindVariable(name)) SetInt(*v, value);
}

} // namespace

// Serves both headers because TAdapterHeader is the same type; dates go through EncodeShortDate
// before they are written.
void THeaderResolver::FillInfo(const TControllerHeader& h, TDeviceInfo& info) {
    SetInt(info.BootCompatAppFamily(), h.BootCompatFamily);
    SetInt(info.TesterProductName(), h.TesterProductName);
    SetInt(info.TesterApplicationType(), h.TesterAppType);
    SetInt(info.AppMainVersion(), h.DeviceMainVer);
    SetInt(info.AppReleaseVersion(), h.DeviceReleaseVer);
    SetInt(info.AppRevisionVersion(), h.DeviceRevisionVer);
    SetText(info.AppDateCompilation(), EncodeShortDate(h.CompilationDate));
    SetText(info.AppTimeCompilation(), h.CompilationTime);
    SetInt(info.BootMainVersion(), h.DeviceBootMainVer);
    SetInt(info.BootReleaseVersion(), h.DeviceBootReleaseVer);
    SetInt(info.BootRevisionVersion(), h.DeviceBootRevisionVer);
    SetText(info.BootDateCompilation(), EncodeShortDate(h.DeviceBootCompilationDate));
    SetText(info.BootTimeCompilation(), h.DeviceBootCompilationTime);
    SetInt(info.TesterSerialNumber(), h.TesterSerialNum);
    // Out-of-range month or year digits in a file must not stop the fill: bytes keep the low part.
    SetInt(info.TesterProductionMonth(), static_cast<uint8_t>(h.TesterProdMonth));
    SetInt(info.TesterProductionYear(), static_cast<uint8_t>(h.TesterProdYear));
    SetInt(info.HardwareType(), h.HardwareType);
    SetInt(info.TesterEmulatorType(), h.TesterEmulatorType);
    SetInt(info.TesterHardwareCylinders(), h.TesterHardCyls);
    SetInt(info.TesterProductionDay(), h.TesterProdDay);
}

void THeaderResolver::FillTeskInfoData(TDeviceInfo& info, TVariableList* uiState) const {
    const TControllerHeader& h = FController;
    FillInfo(h, info);
    // The controller's OBD and AIO module versions and option bytes go into UI-state variables
    // found by name.
    FillList(uiState, {{"TestAppOBDMainVersion", h.TesterOBDMainVer},
                       {"TestAppOBDReleaseVersion", h.TesterOBDRelVer},
                       {"TestAppOBDRevisionVersion", h.TesterOBDRevVer},
                       {"TestAppAIOMainVersion", h.TesterAIOMainVer},
                       {"TestAppAIOReleaseVersion", h.TesterAIORelVer},
                       {"TestAppAIORevisionVersion", h.TesterAIORevVer},
                       {"AppDeviceType", h.AppDeviceType},
                       {"AppSoftOptions", h.AppSoftOptions},
                       {"AppHardwareOptions", h.AppHardOptions}});
}

void THeaderResolver::FillAdapterInfoData(TDeviceInfo& info, TVariableList* uiState) const {
    const TAdapterHeader& h = FAdapter;
    FillInfo(h, info);
    // The adapter writes no AIO versions.
    FillList(uiState, {{"TestAdapterOBDMainVersion", h.TesterOBDMainVer},
                       {"TestAdapterOBDReleaseVersion", h.TesterOBDRelVer},
                       {"TestAdapterOBDRevisionVersion", h.TesterOBDRevVer},
                       {"AdapterDeviceType", h.AppDeviceType},
                       {"AdapterSoftOptions", h.AppSoftOptions},
                       {"AdapterHardwareOptions", h.AppHardOptions}});
}

uint8_t THeaderResolver::ResolveBootCompatFamily(std::string_view token) {
    // Any other word gives 0.
    if (token == "Bootloader") return 1;
    if (token == "Tesk") return 99;
    if (token == "Adapter") return 98;
    return 0;
}

uint8_t THeaderResolver::ResolveTesterProductName(std::string_view token, uint8_t& appType) {
    // A ':' drops the token's last character and marks application type 1: "Zelt:" gives product 1
    // and type 1.
    if (token.find(':') != std::string_view::npos) {
        token.remove_suffix(1);
        appType = 1;
    }
    return token == "Zelt" ? 1 : 0;
}

uint8_t THeaderResolver::ResolveTesterAppType(std::string_view token, uint8_t appTypeFromProduct) {
    // When the product word already carried ':', the type word is not read.
    if (appTypeFromProduct == 1) return 1;
    if (token == "PLUS:") return 2;
    if (token == "PRO:") return 3;
    if (token == "PRO+:") return 4;
    return 0;
}

uint8_t THeaderResolver::ResolveAdapterProductName(std::string_view token) { return token == "Orvan" ? 2 : 0; }

uint8_t THeaderResolver::ResolveAdapterAppType(std::string_view token) { return token == "DIVe2:" ? 1 : 0; }

uint8_t THeaderResolver::ResolveEmulatorType(std::string_view token) {
    // Tries indices 0 to 6; the first match wins, and no match gives 0 as index 0 would.
    for (int i = 0; i <= 6; ++i)
        if (token == EmulatorTypeString(i, true)) return static_cast<uint8_t>(i);
    return 0;
}

uint8_t THeaderResolver::ResolveHardwareCylinders(std::string_view token) {
    for (int i = 0; i <= 3; ++i)
        if (token == HardwareCylindersString(i, true)) return static_cast<uint8_t>(i);
    return 0;
}

uint8_t THeaderResolver::ResolveDeviceMainVersion(std::string_view token) {
    // First digit times 16 plus third digit: "4.0E" gives 4*16+0 = 0x40.
    return static_cast<uint8_t>(Digit(token, 0) * 16 + Digit(token, 2));
}

uint8_t THeaderResolver::ResolveDeviceReleaseVersion(std::string_view token) {
    // The character code of the last character: "4.0E" gives 'E', 69.
    return token.empty() ? 0 : static_cast<uint8_t>(token.back());
}

uint8_t THeaderResolver::ResolveDeviceRevisionVersion(std::string_view token) {
    // Skips the first character and, when the token holds a comma, the last one: "r3," gives "3",
    // "r12" gives "12".
    std::string_view rest = Part(token, 1);
    if (token.find(',') != std::string_view::npos && !rest.empty()) rest.remove_suffix(1);
    return Byte(rest);
}

uint8_t THeaderResolver::ResolveModuleMainVersion(std::string_view token) {
    const ModuleVersionParts p = ModuleParts(token);
    // "1.2r3": dot is 2, so the text before it is "1".
    return p.dot >= 2 ? Byte(token.substr(0, p.dot - 1)) : 0;
}

uint8_t THeaderResolver::ResolveModuleRelVersion(std::string_view token) {
    const ModuleVersionParts p = ModuleParts(token);
    // "1.2r3": dot 2, r 4, so substr(2, 1) is "2".
    return p.sound() ? Byte(token.substr(p.dot, p.r - p.dot - 1)) : 0;
}

uint8_t THeaderResolver::ResolveModuleRevVersion(std::string_view token) {
    const ModuleVersionParts p = ModuleParts(token);
    // As r is 1-based, Part(token, r) starts just after the 'r': "1.2r3" gives "3".
    return p.sound() ? Byte(Part(token, p.r)) : 0;
}

// Also resets the compatibility flags, so a second file inherits nothing from the first.
void THeaderResolver::ClearHeader() { *this = THeaderResolver{}; }

bool THeaderResolver::ResolveHeader(const std::vector<std::string>& infoStrings) {
    ClearHeader();
    if (!ResolveController(Split(LineValue(infoStrings, "VersionFirmware")), Split(LineValue(infoStrings, "FirmwareInfo"))))
        return false;
    return ResolveAdapter(Split(LineValue(infoStrings, "VersionAdapter")), Split(LineValue(infoStrings, "AdapterInfo")));
}

void THeaderResolver::ResolveBoot(const Tokens& tokens, TControllerHeader& header) {
    // A bootloader word in another language leaves the versions at 0; date and time come from
    // the end of the line whatever the word.
    const int p = Find(tokens, "Bootloader:");
    // Four tokens must follow the word. "2.1" gives main 2, release 1; a version without a dot
    // gives release 0.
    if (p >= 0 && static_cast<size_t>(p) + 4 < tokens.size()) {
        const std::string_view version = tokens[p + 1];
        const size_t dot = version.find('.');
        header.DeviceBootMainVer = Byte(version.substr(0, dot));
        header.DeviceBootReleaseVer = dot == std::string_view::npos ? 0 : Byte(version.substr(dot + 1));
        header.DeviceBootRevisionVer = ResolveDeviceRevisionVersion(tokens[p + 2]);
    }
    // Relies on the callers' minimum sizes (8 and 12 tokens), so size()-2 is a valid index: the
    // date is the first 10 characters of the second-to-last token, the time is the last token.
    header.DeviceBootCompilationDate = std::string(Part(tokens[tokens.size() - 2], 0, 10));
    header.DeviceBootCompilationTime = tokens.back();
}

void THeaderResolver::ResolveSerial(std::string_view token, TControllerHeader& header) {
    // Fixed columns: "12345ab0623" gives serial 12345, month 6, year 23.
    header.TesterSerialNum = StringToInt(Part(token, 0, 5));
    header.TesterProdMonth = StringToInt(Part(token, 7, 2));
    header.TesterProdYear = StringToInt(Part(token, 9, 2));
}

bool THeaderResolver::ResolveController(const Tokens& version, const Tokens& info) {
    TControllerHeader& h = FController;
    // A shorter version line leaves that part at zeros; the info line is still read.
    if (version.size() >= 8) {
        uint8_t typeFromProduct = 0;
        h.BootCompatFamily = ResolveBootCompatFamily(version[0]);
        h.TesterProductName = ResolveTesterProductName(version[2], typeFromProduct);
        h.TesterAppType = ResolveTesterAppType(version[3], typeFromProduct);
        // The flags accumulate with the type: 4 sets all three, 3 sets AIO and OBD, 1 sets none.
        FAIOCompatible = h.TesterAppType >= 2;
        FOBDCompatible = h.TesterAppType >= 3;
        FProPlus = h.TesterAppType >= 4;
        // Type 1 has no separate type word, so the version fields start one token earlier: with
        // "Zelt: 4.0E" the version is token 3, with "Zelt PRO: 4.0E" token 4.
        const size_t k = h.TesterAppType == 1 ? 0 : 1;
        h.DeviceMainVer = ResolveDeviceMainVersion(version[3 + k]);
        h.DeviceReleaseVer = ResolveDeviceReleaseVersion(version[3 + k]);
        h.DeviceRevisionVer = ResolveDeviceRevisionVersion(version[4 + k]);
        h.CompilationDate = std::string(Part(version[5 + k], 0, 10));
        h.CompilationTime = version[6 + k];
        ResolveBoot(version, h);
    }

    const int a = Find(info, "|");
    // A short line, or one without a bar after its second token, leaves the info defaults and
    // still counts as success.
    if (info.size() < 14 || a < 2) return true;
    // A longer translated "Serial number:" moves the bar: the options would lie past the line.
    if (static_cast<size_t>(a) + 11 >= info.size()) return false;
    ResolveSerial(info[a - 1], h);
    // Token a+1 is not read.
    h.HardwareType = Byte(info[a + 2]);
    h.TesterEmulatorType = ResolveEmulatorType(info[a + 3]);
    h.TesterHardCyls = ResolveHardwareCylinders(info[a + 4]);
    h.TesterProdDay = Byte(Part(info[a + 5], 0, 2));
    h.TesterOBDMainVer = ResolveModuleMainVersion(info[a + 6]);
    h.TesterOBDRelVer = ResolveModuleRelVersion(info[a + 6]);
    h.TesterOBDRevVer = ResolveModuleRevVersion(info[a + 6]);
    h.TesterAIOMainVer = ResolveModuleMainVersion(info[a + 7]);
    h.TesterAIORelVer = ResolveModuleRelVersion(info[a + 7]);
    h.TesterAIORevVer = ResolveModuleRevVersion(info[a + 7]);
    h.AppDeviceType = Byte(info[a + 9]);
    h.AppSoftOptions = Byte(info[a + 10]);
    h.AppHardOptions = Byte(info[a + 11]);
    return true;
}

bool THeaderResolver::ResolveAdapter(const Tokens& version, const Tokens& info) {
    // Without a full adapter line the adapter stays at defaults and AdapterCompatible stays false,
    // yet the resolution succeeds.
    if (version.size() < 12) return true;
    TAdapterHeader& h = FAdapter;
    h.BootCompatFamily = ResolveBootCompatFamily(version[0]);
    h.TesterProductName = ResolveAdapterProductName(version[2]);
    h.TesterAppType = ResolveAdapterAppType(version[3]);
    h.DeviceMainVer = ResolveDeviceMainVersion(version[4]);
    h.DeviceReleaseVer = ResolveDeviceReleaseVersion(version[4]);
    h.DeviceRevisionVer = ResolveDeviceRevisionVersion(version[5]);
    h.CompilationDate = std::string(Part(version[6], 0, 10));
    h.CompilationTime = version[7];
    ResolveBoot(version, h);

    const int a = Find(info, "|");
    if (info.size() < 12 || a < 2) return true;
    // a+8 is the last index read below.
    if (static_cast<size_t>(a) + 8 >= info.size()) return false;
    ResolveSerial(info[a - 1], h);
    h.HardwareType = Byte(info[a + 2]);
    // The adapter's info line has no emulator or cylinder words, so both are fixed at 1.
    h.TesterEmulatorType = 1;
    h.TesterHardCyls = 1;
    h.TesterProdDay = Byte(Part(info[a + 3], 0, 2));
    h.TesterOBDMainVer = ResolveModuleMainVersion(info[a + 4]);
    h.TesterOBDRelVer = ResolveModuleRelVersion(info[a + 4]);
    h.TesterOBDRevVer = ResolveModuleRevVersion(info[a + 4]);
    h.AppDeviceType = Byte(info[a + 6]);
    h.AppSoftOptions = Byte(info[a + 7]);
    h.AppHardOptions = Byte(info[a + 8]);
    // Only a fitting adapter info line sets these; OBDCompatible then becomes true whatever the
    // controller's type.
    FAdapterCompatible = true;
    FOBDCompatible = true;
    return true;
}

} // namespace tesk
