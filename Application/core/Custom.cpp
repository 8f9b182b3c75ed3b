/*
 * Holds the product edition's customisation: minimum gas-ECU and adapter versions, the colour look
 * and languages, the catalogues of sensor, injector, panel and engine type codes with their
 * standard codes, and the OBD trouble-code texts. ApplyCustomProductVersion picks a row from a
 * fixed edition table and feeds it through the catalogue setters. Each setter republishes the
 * standards for the controller module's settings. A combo box is refilled with translated names
 * only when its codes differ from the catalogue's. The OBD part loads scrambled code lists from
 * the resource directory, turns two-byte codes into five-character text and back, and looks up
 * their descriptions.
 */
#include "Application/core/Custom.h"

#include "Application/core/CryptStream.h"
#include "Services/Common.h"
#include "Services/Format.h"
#include "Services/Resources.h"
#include "Tesk/TeskStandardValues.h"
#include "Services/Translation.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <stdexcept>

namespace tesk {

namespace {

using Codes = std::vector<uint8_t>;

// An edition's appearance: its colour style, whether the splash screen is themed, an optional
// colour that replaces all five custom colour fields when present, and the languages offered.
struct Look {
    TColorStyle Style;
    bool ThemedSplash;
    std::optional<uint32_t> Colour;
    TSupportedLanguages Languages;
};

// One row of the edition table: the minimum gas-ECU and adapter version strings, the optional
// look, and for four catalogues the list of codes offered with the standard code.
struct Edition {
    const char* GasEcuMinVer;
    const char* AdapterMinVer;
    std::optional<Look> EditionLook; // none for editions 0 and 1
    Codes GasLevel;
    uint8_t GasLevelStandard;
    Codes ReducerTemp;
    uint8_t ReducerTempStandard;
    Codes Injectors;
    uint8_t InjectorStandard;
    Codes Panels;
    uint8_t PanelStandard;
};

// Indexes the table directly by edition number; ApplyCustomProductVersion only calls it for
// editions up to CPV_ORVAN_ZELT_VQZ.
const Edition& EditionOf(TCustomProductVersion edition) {
    static const Codes gas7{1, 2, 3, 4, 5, 6, 7}, gas6{1, 2, 3, 4, 5, 6};
    static const Codes red4{2, 1, 3, 5}, red3{2, 1, 3};
    static const Codes panels{1, 2, 4};
    static const Codes injAll{43, 42, 39, 41, 2, 37, 38, 21, 22, 26, 30, 29, 1, 19, 25, 12, 23, 14,
                              6,  28, 3,  24, 13, 27, 8, 9,  10, 5,  7,  4,  17, 18, 32, 33, 36};
    static const Codes injWide{43, 42, 39, 41, 2, 38, 21, 22, 26, 30, 29, 1, 19, 25, 12, 23, 14,
                               6,  28, 3,  24, 13, 27, 8, 9,  10, 5,  7,  4,  17, 18};
    // Takes the base list by value and appends to the copy, so the shared lists stay unchanged;
    // plus(injWide, {32, 33}) is injWide followed by 32 and 33.
    auto plus = [](Codes base, std::initializer_list<uint8_t> more) {
        base.insert(base.end(), more);
        return base;
    };
    static const Edition editions[] = {
        /* 0 */ {"4.0a r1", "2.0a r1", std::nullopt, gas7, 2, red4, 1, injAll, 43, panels, 1},
        /* 1 */ {"4.0a r1", "2.0a r1", std::nullopt, gas7, 2, red4, 1, injAll, 43, panels, 1},
        /* 2 */
        {"4.0B r1", "2.0B r1", Look{csOffice2010Silver, true, std::nullopt, {lgcEN, lgcRU, lgcIT, lgcES, lgcTH}}, gas6, 2,
         red4, 1, {43, 42, 39, 41, 2, 37, 3, 24, 13, 27, 26, 30, 29, 1, 19, 25, 12, 23, 14, 6, 28, 33}, 2, {1}, 1},
        /* 3 */
        {"4.0B r1", "2.0B r1", Look{csOffice2010Blue, true, std::nullopt, {lgcEN, lgcDE, lgcCZ, lgcGR}}, {1, 2, 4, 5, 6},
         2, red3, 1, {43, 42, 39, 41, 2, 6, 28, 26, 30, 29, 1, 19, 25, 12, 23, 14, 3, 24, 13, 27, 21, 22, 32}, 6, panels,
         1},
        /* 4 */
        {"4.0f r1", "2.0B r1", Look{csOffice2010Silver, true, 0xEAEAEA, {lgcEN, lgcPL}}, gas6, 2, red3, 1,
         plus(injWide, {32, 33, 36}), 43, panels, 1},
        /* 5 */
        {"4.0E r3", "2.0B r1", Look{csOffice2010Silver, true, std::nullopt, {lgcEN, lgcIT, lgcGR}}, gas7, 4, red3, 1,
         {43, 42, 39, 41, 2, 38, 21, 22, 26, 30, 29, 1, 19, 25, 12, 23, 14, 6, 28, 3, 24, 13, 27, 8, 4, 18, 34, 35}, 26,
         panels, 1},
        /* 6 */ {"4.0B r1", "2.0B r1", Look{csWindows7, false, std::nullopt, {lgcEN}}, gas6, 2, red3, 1, injWide, 43, panels, 1},
        /* 7 */
        {"4.0B r1", "2.0B r1", Look{csWindows7, true, 0xF5E7DC, {lgcEN, lgcRU}}, gas7, 2, red4, 5,
         {43, 42, 39, 41, 2, 37, 13, 24, 3, 27, 30, 26, 32, 36}, 2, panels, 1},
        /* 8 */
        {"4.0B r1", "2.0B r1",
         Look{csWindows7, true, 0xF5E7DC, {lgcEN, lgcPL, lgcDE, lgcRU, lgcLT, lgcIT, lgcCZ, lgcHU, lgcES, lgcTH}}, gas7, 2,
         red3, 1, plus(injWide, {32, 33}), 43, panels, 1},
        /* 9 */ {"4.0B r1", "2.0B r1", Look{csWindows7, false, std::nullopt, {lgcEN}}, gas6, 2, red3, 1, injWide, 43, panels, 1},
        /* 10 */
        {"4.0B r1", "2.0B r1", Look{csWindows7, true, 0xF5E7DC, {lgcEN, lgcFR}}, {1, 2, 4, 5}, 2, red3, 1,
         {43, 42, 39, 41, 38, 30, 26}, 43, panels, 1},
        /* 11 */
        {"4.0B r1", "2.0B r1", Look{csWindows7, true, 0xF5E7DC, {lgcEN, lgcFR}}, {1, 2, 4, 5}, 2, red3, 1,
         {43, 42, 39, 41, 38, 30, 26}, 43, panels, 1},
        /* 12 */
        {"4.0a r1", "2.0a r1", Look{csOffice2010Silver, false, 0xF5E7DC, {lgcEN, lgcTR}}, gas7, 2, red3, 1, injAll, 43,
         panels, 1},
    };
    return editions[edition];
}

bool SameTextAscii(std::string_view a, std::string_view b) {
    // Compares the lengths first, then each byte lower-cased; the cast to unsigned char keeps
    // bytes above 127 valid input for std::tolower.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string UpperAscii(std::string text) {
    // Only a to z change; every other byte, UTF-8 ones included, passes unchanged.
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The letter's index is the top two bits of a code's first byte: 0 gives P, 1 C, 2 B, 3 U.
constexpr std::string_view kOBDLetters = "PCBU";
constexpr std::string_view kHexDigits = "0123456789ABCDEF";

} // namespace

namespace {
// "#RRGGBB" to the core's 0x00BBGGRR.
constexpr uint32_t StylerRgb(uint32_t rrggbb) {
    // Swaps the red and blue bytes: 0x123456 becomes 0x563412.
    return ((rrggbb >> 16) & 0xFF) | (rrggbb & 0xFF00) | ((rrggbb & 0xFF) << 16);
}
} // namespace

TPanelStyler PanelStylerOf(TPanelStyle style) {
    switch (style) {
    case psOffice2010Blue: return {StylerRgb(0xEDF3FB), StylerRgb(0xD5E2F2), StylerRgb(0xCCDCEF), StylerRgb(0xE2EBF6)};
    case psOffice2010Silver: return {StylerRgb(0xF3F4F6), StylerRgb(0xE1E4E8), StylerRgb(0xD9DDE2), StylerRgb(0xEBEDF0)};
    case psOffice2010Black: return {StylerRgb(0xB8B8B8), StylerRgb(0x8E8E8E), StylerRgb(0x7D7D7D), StylerRgb(0xA4A4A4)};
    // Office 2007 Luna and any unlisted panel style share this default set.
    default: return {StylerRgb(0xE4EEFA), StylerRgb(0xC7DCF8), StylerRgb(0xBCD4F6), StylerRgb(0xDCE9FA)};
    }
}

TPanelStyle PanelStyleOf(TColorStyle style) {
    switch (style) {
    case csOffice2010Blue: return psOffice2010Blue;
    case csOffice2010Silver: return psOffice2010Silver;
    case csOffice2010Black: return psOffice2010Black;
    // Every other colour style, csWindows7 included, gets the Luna panel style.
    default: return psOffice2007Luna;
    }
}

TCustom::TCustom(TCommon& common) : FCommon(common), FResourceDir(AppRelativeResourcesDir()) {
    // The default edition is applied with its look, so the constructor throws if that edition has
    // none.
    ApplyCustomProductVersion(CPV_ZELT_KOVA, true);
}

void TCustom::CustomizeParams(TCustomProductVersion edition) { ApplyCustomProductVersion(edition, false); }

void TCustom::ApplyCustomProductVersion(TCustomProductVersion edition, bool applyLook) {
    // Editions past CPV_ORVAN_ZELT_VQZ are not in the table: for them only the pressure-sensor
    // catalogue is set, and everything else keeps its value.
    const bool known = edition <= CPV_ORVAN_ZELT_VQZ;
    // Refused before anything changes, so a failed call leaves the edition in force whole.
    if (known && applyLook && !EditionOf(edition).EditionLook)
        throw std::runtime_error(Format("Unsupported CUSTOM_PROG_STYLE (%d)", {0}));
    // The pressure catalogue is the same for every edition and is set even for unknown ones.
    SetPressureSensorTypes({pstVRK5D_VRK4D, pstVRK6D}, pstVRK6D);
    if (!known) return;
    const Edition& e = EditionOf(edition);
    FGasEcuMinVer = e.GasEcuMinVer;
    FAdapterMinVer = e.AdapterMinVer;
    // The handler hears the new minimum versions before the catalogues are replaced.
    if (FOnMinimumVersions) FOnMinimumVersions(FGasEcuMinVer, FAdapterMinVer);
    if (applyLook) {
        const Look& look = *e.EditionLook;
        FCustomColorStyle = look.Style;
        FThemedSplashScreen = look.ThemedSplash;
        FSupportedLanguages = look.Languages;
        // Without a colour, the five colour fields keep whatever they held; with one, all five
        // take it.
        if (look.Colour)
            FDialogColor = FPanelFeaturesColor = FPanelReadingsColor = FPanelSwitchColor = FWindowColor = *look.Colour;
    }
    // Each setter republishes the standards, so they go out once per catalogue and end up holding
    // this edition's values.
    SetGasLevelSensorTypes(e.GasLevel, e.GasLevelStandard);
    SetReducerTempSensorTypes(e.ReducerTemp, e.ReducerTempStandard);
    SetInjectorTypes(e.Injectors, e.InjectorStandard);
    SetDriverPanelTypes(e.Panels, e.PanelStandard);
}

void TCustom::SetColorStyle(TColorStyle style) {
    FColorStyle = style;
    // All four stylers start from the same panel styler, chosen by the colour style.
    const TPanelStyler styler = PanelStylerOf(PanelStyleOf(style));
    FDialogStyler = FPanelReadingsStyler = FPanelFeaturesStyler = FPanelSwitchStyler = styler;
    // A dialog colour still at kColorDefault takes the styler's ColorTo; a set one replaces both
    // Color and ColorTo.
    if (FDialogColor == kColorDefault)
        FDialogColor = FDialogStyler.ColorTo;
    else
        FDialogStyler.Color = FDialogStyler.ColorTo = FDialogColor;
    const std::pair<TPanelStyler*, uint32_t*> panels[] = {{&FPanelReadingsStyler, &FPanelReadingsColor},
                                                          {&FPanelFeaturesStyler, &FPanelFeaturesColor},
                                                          {&FPanelSwitchStyler, &FPanelSwitchColor}};
    // A default colour field takes the styler's ColorTo and from then on is no longer
    // kColorDefault, so a later call paints that panel flat in the stored colour instead of the
    // new style's set.
    for (auto [panel, custom] : panels) {
        if (*custom == kColorDefault)
            *custom = panel->ColorTo;
        else
            *panel = {*custom, *custom, *custom, *custom}; // a flat panel
    }
}

void TCustom::InitStylers() {
    // The application's styler first takes another style than the edition's, so that applying the
    // edition's style is a change for every styler.
    FColorStyle = FCustomColorStyle == csOffice2010Silver ? csOffice2010Blue : csOffice2010Silver;
    SetColorStyle(FCustomColorStyle);
}

void TCustom::SetOnMinimumVersions(std::function<void(const std::string&, const std::string&)> handler) {
    FOnMinimumVersions = std::move(handler);
    // A handler set after the edition was applied is called at once with the current versions.
    if (FOnMinimumVersions) FOnMinimumVersions(FGasEcuMinVer, FAdapterMinVer);
}

// The controller module's standard settings take the standard codes from here.
void TCustom::PublishStandards() const {
    // Only the injector, reducer-temperature, pressure and gas-level standards go out; the
    // driver-panel and DI engine catalogues are not published.
    TeskEditionStandards standards;
    standards.gasInjectors = FInjectors.Standard;
    standards.reducerTempSensor = FReducerTemp.Standard;
    standards.pressureSensor = FPressure.Standard;
    standards.gasLevelSensor = FGasLevel.Standard;
    SetTeskEditionStandards(standards);
}

// ---- catalogues

void TCustom::UpdateCombo(const Catalogue& catalogue, TTeskCatalogue names, ICatalogueCombo& cmb) const {
    // The combo is left alone when it already lists exactly the catalogue's codes in the same
    // order; otherwise it is cleared, refilled with translated names, and the binding event is
    // forced when a handler is set.
    bool upToDate = cmb.ItemCount() == static_cast<int>(catalogue.Codes.size());
    for (int i = 0; upToDate && i < cmb.ItemCount(); ++i) upToDate = cmb.ItemCode(i) == catalogue.Codes[static_cast<size_t>(i)];
    if (upToDate) return;
    cmb.Clear();
    for (uint8_t code : catalogue.Codes) cmb.AddItem(Translate(std::string(CatalogueName(names, code))), code);
    if (FForceBindingEvent) FForceBindingEvent(cmb);
}

void TCustom::NamesOf(const Catalogue& catalogue, TTeskCatalogue names, std::vector<std::string>& out) {
    out.clear();
    // Names come untranslated, one per code, in catalogue order.
    for (uint8_t code : catalogue.Codes) out.emplace_back(CatalogueName(names, code));
}

void TCustom::SetCatalogue(Catalogue& catalogue, std::vector<uint8_t> codes, uint8_t standard) {
    catalogue.Codes = std::move(codes);
    // The standards are republished on every catalogue change.
    catalogue.Standard = standard;
    PublishStandards();
}

int TCustom::HighestIndex(const Catalogue& catalogue) { return static_cast<int>(catalogue.Codes.size()) - 1; }

void TCustom::SetGasLevelSensorTypes(std::vector<uint8_t> c, uint8_t s) { SetCatalogue(FGasLevel, std::move(c), s); }
int TCustom::GetGasLevelSensorsCount() const { return HighestIndex(FGasLevel); }
void TCustom::UpdateGasLevelSensorTypes(ICatalogueCombo& cmb) const { UpdateCombo(FGasLevel, TTeskCatalogue::GasLevelSensor, cmb); }
void TCustom::GetNamesForGasLevelSensorTypes(std::vector<std::string>& names) const {
    NamesOf(FGasLevel, TTeskCatalogue::GasLevelSensor, names);
}

void TCustom::SetReducerTempSensorTypes(std::vector<uint8_t> c, uint8_t s) { SetCatalogue(FReducerTemp, std::move(c), s); }
int TCustom::GetReducerTempSensorCount() const { return HighestIndex(FReducerTemp); }
void TCustom::UpdateReducerTempSensorTypes(ICatalogueCombo& cmb) const {
    UpdateCombo(FReducerTemp, TTeskCatalogue::ReducerTempSensor, cmb);
}
void TCustom::GetNamesForReducerTempSensorTypes(std::vector<std::string>& names) const {
    NamesOf(FReducerTemp, TTeskCatalogue::ReducerTempSensor, names);
}

void TCustom::SetPressureSensorTypes(std::vector<uint8_t> c, uint8_t s) { SetCatalogue(FPressure, std::move(c), s); }
int TCustom::GetPressureSensorCount() const { return HighestIndex(FPressure); }
void TCustom::UpdatePressureSensorTypes(ICatalogueCombo& cmb) const { UpdateCombo(FPressure, TTeskCatalogue::PressureSensor, cmb); }
void TCustom::GetNamesForPressureSensorTypes(std::vector<std::string>& names) const {
    NamesOf(FPressure, TTeskCatalogue::PressureSensor, names);
}

void TCustom::SetEngineType_DI(std::vector<uint8_t> c, uint8_t s) { SetCatalogue(FEngineDI, std::move(c), s); }
int TCustom::GetEngineType_DICount() const { return HighestIndex(FEngineDI); }
void TCustom::UpdateEngineType_DI(ICatalogueCombo& cmb) const { UpdateCombo(FEngineDI, TTeskCatalogue::EngineType_DI, cmb); }
void TCustom::GetNamesForEngineType_DI(std::vector<std::string>& names) const {
    NamesOf(FEngineDI, TTeskCatalogue::EngineType_DI, names);
}

void TCustom::SetInjectorTypes(std::vector<uint8_t> c, uint8_t s) { SetCatalogue(FInjectors, std::move(c), s); }
int TCustom::GetInjectorsCount() const { return HighestIndex(FInjectors); }
void TCustom::UpdateInjectorTypes(ICatalogueCombo& cmb) const { UpdateCombo(FInjectors, TTeskCatalogue::GasInjector, cmb); }
void TCustom::GetNamesForInjectorTypes(std::vector<std::string>& names) const {
    NamesOf(FInjectors, TTeskCatalogue::GasInjector, names);
}

void TCustom::SetDriverPanelTypes(std::vector<uint8_t> c, uint8_t s) { SetCatalogue(FDriverPanel, std::move(c), s); }
int TCustom::GetDriverPanelCount() const { return HighestIndex(FDriverPanel); }
void TCustom::UpdateDriverPanelTypes(ICatalogueCombo& cmb) const { UpdateCombo(FDriverPanel, TTeskCatalogue::DriverPanel, cmb); }

void TCustom::GetNamesForDriverPanelTypes(std::vector<std::string>& names) const {
    NamesOf(FDriverPanel, TTeskCatalogue::DriverPanel, names);
    for (std::string& name : names) {
        // Colons and commas become spaces, then runs of spaces shrink to one: "A:, B" becomes "A
        // B" and then "A B".
        std::replace_if(name.begin(), name.end(), [](char c) { return c == ':' || c == ','; }, ' ');
        for (size_t at; (at = name.find("  ")) != std::string::npos;) name.erase(at, 1);
    }
}

// ---- OBD trouble codes

bool TCustom::LoadOBDCodesForLanguage(const std::string& language, std::vector<std::string>& target) const {
    namespace fs = std::filesystem;
    const std::string prefix = "OBD-Codes-";
    // The language code passed in is the default choice; a file matching the full language, found
    // below, overrides it.
    std::string file = FResourceDir + prefix + language + ".lng";
    const std::string full = FCommon.GetLanguage();
    // The search is made only for a full language without an underscore; names match
    // case-insensitively on the prefix and on the .lng ending.
    if (full.find('_') == std::string::npos) {
        // The same file on every machine: the first match in name order, not in directory order.
        const std::string head = prefix + full;
        std::vector<std::string> matches;
        std::error_code ec;
        // Because the error code is passed, an unreadable directory leaves the loop empty and the
        // default file stays.
        for (const auto& entry : fs::directory_iterator(FResourceDir, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.size() >= head.size() + 4 && SameTextAscii(name.substr(0, head.size()), head) &&
                SameTextAscii(name.substr(name.size() - 4), ".lng"))
                matches.push_back(name);
        }
        // min_element compares bytes, so upper-case names sort before lower-case ones.
        if (!matches.empty()) file = FResourceDir + *std::min_element(matches.begin(), matches.end());
    }
    std::error_code ec;
    // A missing choice falls back to the English file; if that is missing too,
    // LoadCryptedStringList fails and leaves target empty.
    if (!fs::exists(file, ec)) file = FResourceDir + prefix + "en" + ".lng";
    return LoadCryptedStringList(file, target);
}

void TCustom::LoadOBDErrorCodes() {
    // The results are not looked at: a file that fails to load leaves its list empty.
    LoadOBDCodesForLanguage(FCommon.GetLanguageShort(), FOBDTexts);
    std::vector<std::string> lines;
    LoadCryptedStringList(FResourceDir + "OBD-Codes-List.lng", lines);
    FOBDErrorCodesList.clear();
    // Only the first five characters, the code itself, are kept from each line.
    for (const std::string& line : lines)
        if (line.size() >= 5) FOBDErrorCodesList.push_back(line.substr(0, 5)); // shorter lines hold no code
}

std::string TCustom::DecodeOBDTroubleCodes(uint8_t code0, uint8_t code1) {
    // The top two bits of byte one pick the letter, the next two the first digit and the low four
    // the second; byte two gives the last two hex digits. 0x01, 0x33 gives P0133, and 0x52, 0x34
    // gives C1234.
    return Format("%s%X%X%X%X", {std::string(1, kOBDLetters[code0 >> 6]), (code0 >> 4) & 0x3, code0 & 0xF, code1 >> 4,
                                 code1 & 0xF});
}

uint16_t TCustom::EncodeOBDTroubleCodes(const std::string& code) {
    // Any length but five, or a character outside the tables, gives 0; matching is case-sensitive,
    // so lower-case letters or hex digits are refused.
    if (code.size() != 5) return 0;
    const size_t letter = kOBDLetters.find(code[0]);
    const size_t first = std::string_view("0123").find(code[1]);
    size_t digits[3];
    for (int i = 0; i < 3; ++i) digits[i] = kHexDigits.find(code[static_cast<size_t>(2 + i)]);
    if (letter == std::string_view::npos || first == std::string_view::npos ||
        std::find(std::begin(digits), std::end(digits), std::string_view::npos) != std::end(digits))
        return 0;
    // Reverses the decoding: for C1234, letter index 1, first digit 1 and digit 2 give 64 + 16 + 2
    // = 0x52, and the low byte is 0x34, so the result is 0x5234.
    const size_t high = letter * 64 + first * 16 + digits[0];
    const size_t low = digits[1] * 16 + digits[2];
    return static_cast<uint16_t>(high << 8 | low);
}

std::string TCustom::ExplainOBDErrorCode(const std::string& code, bool formatted) const {
    // A code that is not five characters long, or whose second character is not 0 to 3, is
    // returned as given and not upper-cased.
    if (code.size() != 5 || std::string_view("0123").find(code[1]) == std::string_view::npos) return code;
    const std::string upper = UpperAscii(code);
    for (const std::string& line : FOBDTexts) {
        // Lines are matched on their first five characters, case-insensitively; the first match
        // wins.
        if (line.size() < 5 || UpperAscii(line.substr(0, 5)) != upper) continue;
        // The description starts at the seventh character, past the code and one separator; a line
        // of five or six characters has none.
        const std::string description = line.size() > 6 ? line.substr(6) : std::string();
        // For a line "P0133 text", formatted gives "P0133 (text)" and otherwise "P0133 text".
        return formatted ? upper + " (" + description + ")" : upper + " " + description;
    }
    // A code with no description line is still returned upper-cased.
    return upper;
}

} // namespace tesk
