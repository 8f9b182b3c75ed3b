#pragma once
// The edition customisation: which sensors, injectors and driver panels the configuration pages
// offer and which of them the standard settings take, the lowest firmware versions an update file
// must carry, the edition's look (colour style, custom colours, splash, languages), and the OBD
// trouble-code texts with the conversions of trouble codes between their two forms.
//
// The build's own edition is applied with its look at creation. After each connection the
// connected controller's edition re-applies the catalogues and minimum versions; the look stays.
#include "Services/CustomProductVersion.h"
#include "Services/EnumSet.h"
#include "Tesk/TeskCatalogues.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tesk {

class IBoundControl;
class TCommon;

enum TColorStyle : uint8_t { csDefault, csWindows7, csOffice2010Blue, csOffice2010Silver, csOffice2010Black };

enum TLangCodes : uint8_t {
    lgcEN, lgcPL, lgcDE, lgcRU, lgcLT, lgcIT, lgcCZ, lgcGR, lgcHU, lgcES, lgcTH, lgcBG, lgcFR, lgcRO, lgcTR, lgcUA,
};
using TSupportedLanguages = TEnumSet<TLangCodes, 16>;

// The fill style a panel styler gives its panels; each colour style names one.
enum TPanelStyle : uint8_t { psOffice2007Luna, psOffice2010Blue, psOffice2010Silver, psOffice2010Black };

// A panel styler's fill: the upper half runs from Color to ColorTo, the mirrored lower half from
// ColorMirror to ColorMirrorTo. A panel painted "with the styler's colour" takes Color.
struct TPanelStyler {
    uint32_t Color = 0;
    uint32_t ColorTo = 0;
    uint32_t ColorMirror = 0;
    uint32_t ColorMirrorTo = 0;
    bool operator==(const TPanelStyler&) const = default;
};
TPanelStyler PanelStylerOf(TPanelStyle style);
// The panel style of a colour style: Windows 7 (and the default) take the Luna panels.
TPanelStyle PanelStyleOf(TColorStyle style);

// Colour values that are not colours (0x00BBGGRR otherwise): the user interface resolves them.
inline constexpr uint32_t kColorDefault = 0x20000000;      // take the styler's colour
inline constexpr uint32_t kColorSystemWindow = 0xFF000005; // the system's window background

// A catalogue combo box as the catalogue sees it; the user interface's combo implements it.
class ICatalogueCombo {
public:
    virtual ~ICatalogueCombo() = default;
    virtual int ItemCount() const = 0;
    // The catalogue code attached to an item.
    virtual int ItemCode(int index) const = 0;
    virtual void Clear() = 0;
    virtual void AddItem(const std::string& text, int code) = 0;
    // The combo as the binding engine knows it; null while it has no binding.
    virtual IBoundControl* BoundControl() const { return nullptr; }
};

class TCustom {
public:
    // Applies the build's edition with its look.
    explicit TCustom(TCommon& common);
    TCustom(const TCustom&) = delete;
    TCustom& operator=(const TCustom&) = delete;

    // The edition's minimum versions and catalogues, without its look.
    void CustomizeParams(TCustomProductVersion edition);
    // Editions 0 and 1 define no look: asked with applyLook they throw std::runtime_error
    // "Unsupported CUSTOM_PROG_STYLE (0)" before anything changes. An edition beyond the last
    // only sets the pressure sensors.
    void ApplyCustomProductVersion(TCustomProductVersion edition, bool applyLook);

    // --- The six catalogues. Set: the offered codes in display order and the standard code.
    // The Get...Count operations answer the HIGHEST INDEX of the offered codes (number offered
    // minus one, -1 when none): callers loop "for (i = 0; i <= Get...Count(); ++i)".
    // Update: refills a combo that does not offer exactly the catalogue's codes in order, with
    // translated names, then re-applies its bindings; an up-to-date combo is left alone.
    // GetNames: the untranslated names of the offered codes, in order (the picture names).
    void SetGasLevelSensorTypes(std::vector<uint8_t> codes, uint8_t standard);
    int GetGasLevelSensorsCount() const;
    void UpdateGasLevelSensorTypes(ICatalogueCombo& cmb) const;
    void GetNamesForGasLevelSensorTypes(std::vector<std::string>& names) const;

    void SetReducerTempSensorTypes(std::vector<uint8_t> codes, uint8_t standard);
    int GetReducerTempSensorCount() const;
    void UpdateReducerTempSensorTypes(ICatalogueCombo& cmb) const;
    void GetNamesForReducerTempSensorTypes(std::vector<std::string>& names) const;

    void SetPressureSensorTypes(std::vector<uint8_t> codes, uint8_t standard);
    int GetPressureSensorCount() const;
    void UpdatePressureSensorTypes(ICatalogueCombo& cmb) const;
    void GetNamesForPressureSensorTypes(std::vector<std::string>& names) const;

    // No edition offers direct-injection engine presets: this catalogue stays empty unless set.
    void SetEngineType_DI(std::vector<uint8_t> codes, uint8_t standard);
    int GetEngineType_DICount() const;
    void UpdateEngineType_DI(ICatalogueCombo& cmb) const;
    void GetNamesForEngineType_DI(std::vector<std::string>& names) const;

    void SetInjectorTypes(std::vector<uint8_t> codes, uint8_t standard);
    int GetInjectorsCount() const;
    void UpdateInjectorTypes(ICatalogueCombo& cmb) const;
    void GetNamesForInjectorTypes(std::vector<std::string>& names) const;

    void SetDriverPanelTypes(std::vector<uint8_t> codes, uint8_t standard);
    int GetDriverPanelCount() const;
    void UpdateDriverPanelTypes(ICatalogueCombo& cmb) const;
    // Colons and commas become blanks, runs of blanks one blank ("QVX square 4 LEDs").
    void GetNamesForDriverPanelTypes(std::vector<std::string>& names) const;

    const std::vector<uint8_t>& GasLevelSensorTypes() const { return FGasLevel.Codes; }
    uint8_t GasLevelSensorTypeStandard() const { return FGasLevel.Standard; }
    const std::vector<uint8_t>& ReducerTempSensorTypes() const { return FReducerTemp.Codes; }
    uint8_t ReducerTempSensorTypeStandard() const { return FReducerTemp.Standard; }
    const std::vector<uint8_t>& PressureSensorTypes() const { return FPressure.Codes; }
    uint8_t PressureSensorTypeStandard() const { return FPressure.Standard; }
    const std::vector<uint8_t>& EngineTypes_DI() const { return FEngineDI.Codes; }
    uint8_t EngineType_DIStandard() const { return FEngineDI.Standard; }
    const std::vector<uint8_t>& GasInjectorTypes() const { return FInjectors.Codes; }
    uint8_t GasInjectorTypeStandard() const { return FInjectors.Standard; }
    const std::vector<uint8_t>& DriverPanelTypes() const { return FDriverPanel.Codes; }
    uint8_t DriverPanelTypeStandard() const { return FDriverPanel.Standard; }

    // --- Minimum firmware versions of update files, for the controller and the OBD adapter.
    const std::string& CustomGasEcuMinVerForProduct() const { return FGasEcuMinVer; }
    const std::string& CustomAdapterMinVerForProduct() const { return FAdapterMinVer; }
    // Receives the minimum versions now and whenever an edition changes them (the bootloader
    // module's SetMinimumFirmwareVersions).
    void SetOnMinimumVersions(std::function<void(const std::string& gasEcu, const std::string& adapter)> handler);
    // Re-applies a combo's bindings after a refill (the logic's ForceBindingEvent).
    void SetOnForceBindingEvent(std::function<void(ICatalogueCombo&)> handler) { FForceBindingEvent = std::move(handler); }

    // --- The look.
    TColorStyle CustomColorStyle() const { return FCustomColorStyle; }
    // The style applied now. Setting it sets the four panel stylers by the style, then the custom
    // colours: a default one takes its styler's end colour, any other makes its styler flat.
    TColorStyle ColorStyle() const { return FColorStyle; }
    void SetColorStyle(TColorStyle style);
    // Called once by the main window while it is created: applies the edition's style.
    void InitStylers();
    const TPanelStyler& PanelReadingsStyler() const { return FPanelReadingsStyler; }
    const TPanelStyler& PanelSwitchStyler() const { return FPanelSwitchStyler; }
    // Kept with the others; the main window gives the side panel only the readings and switch
    // stylers, so the features panel keeps its own look.
    const TPanelStyler& PanelFeaturesStyler() const { return FPanelFeaturesStyler; }
    uint32_t CustomDialogColor() const { return FDialogColor; }
    uint32_t CustomPanelFeaturesColor() const { return FPanelFeaturesColor; }
    uint32_t CustomPanelReadingsColor() const { return FPanelReadingsColor; }
    uint32_t CustomPanelSwitchColor() const { return FPanelSwitchColor; }
    uint32_t CustomWindowColor() const { return FWindowColor; }
    bool ThemedSplashScreen() const { return FThemedSplashScreen; }
    TSupportedLanguages SupportedLanguages() const { return FSupportedLanguages; }

    // --- OBD trouble codes.
    // Loads the texts of the current language and the general code list from the resource
    // folder. Missing files leave the lists empty; explanations then give the bare code.
    void LoadOBDErrorCodes();
    // The folder of the code files, with a trailing "/": the program's resource folder.
    void SetResourceDir(std::string dir) { FResourceDir = std::move(dir); }
    // The codes of the general list ("OBD-Codes-List.lng"), each its line's first five characters.
    const std::vector<std::string>& OBDErrorCodesList() const { return FOBDErrorCodesList; }
    // Two stored bytes to "P0133" and back; an invalid text encodes to 0.
    static std::string DecodeOBDTroubleCodes(uint8_t code0, uint8_t code1);
    static uint16_t EncodeOBDTroubleCodes(const std::string& code);
    // "P0133 (description)" when formatted, else "P0133 description"; the upper-cased code when
    // no text matches; anything that is not a five-character code unchanged.
    std::string ExplainOBDErrorCode(const std::string& code, bool formatted) const;

private:
    struct Catalogue {
        std::vector<uint8_t> Codes;
        uint8_t Standard = 0;
    };
    void SetCatalogue(Catalogue& catalogue, std::vector<uint8_t> codes, uint8_t standard);
    static int HighestIndex(const Catalogue& catalogue);
    void UpdateCombo(const Catalogue& catalogue, TTeskCatalogue names, ICatalogueCombo& cmb) const;
    static void NamesOf(const Catalogue& catalogue, TTeskCatalogue names, std::vector<std::string>& out);
    void PublishStandards() const;
    bool LoadOBDCodesForLanguage(const std::string& language, std::vector<std::string>& target) const;

    TCommon& FCommon;
    Catalogue FGasLevel, FReducerTemp, FPressure, FEngineDI, FInjectors, FDriverPanel;
    std::string FGasEcuMinVer, FAdapterMinVer;
    std::function<void(const std::string&, const std::string&)> FOnMinimumVersions;
    std::function<void(ICatalogueCombo&)> FForceBindingEvent;
    TColorStyle FCustomColorStyle = csDefault;
    TColorStyle FColorStyle = csWindows7; // the stylers hold the Windows 7 styles until InitStylers
    TPanelStyler FPanelReadingsStyler = PanelStylerOf(psOffice2007Luna);
    TPanelStyler FPanelSwitchStyler = PanelStylerOf(psOffice2007Luna);
    TPanelStyler FPanelFeaturesStyler = PanelStylerOf(psOffice2007Luna);
    TPanelStyler FDialogStyler = PanelStylerOf(psOffice2007Luna);
    uint32_t FDialogColor = kColorDefault;
    uint32_t FPanelFeaturesColor = kColorDefault;
    uint32_t FPanelReadingsColor = kColorDefault;
    uint32_t FPanelSwitchColor = kColorDefault;
    uint32_t FWindowColor = kColorSystemWindow;
    bool FThemedSplashScreen = false;
    TSupportedLanguages FSupportedLanguages;
    std::string FResourceDir;
    std::vector<std::string> FOBDTexts;
    std::vector<std::string> FOBDErrorCodesList;
};

} // namespace tesk
