/*
 * Describes the main readings view as data. ReadingsGroupCatalogue lists each reading group with
 * its option, colour schema, layout, binding and variables, filtered by the builder options.
 * ReadingsVariableNames derives from that same catalogue the set of variables a reader must fetch.
 * The remaining functions turn values read from TVariable objects into the text, colours, bar
 * widths, button looks and group visibility the view paints. Of these, only ReadReading takes the
 * variables' lock; the others work on the values they are given.
 */
#include "Teskapp/core/ReadingsRules.h"

#include "Model/Variables.h"
#include "Services/Format.h"
#include "Services/Translation.h"
#include "Teskapp/core/StatusRules.h"
#include "Services/TranslationMark.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tesk {

namespace {

constexpr TReadingsColor kBlack = 0x000000;
constexpr TReadingsColor kValueFont = Rgb(0x00156E);
// Ties this file's value font colour to the shared kValueFontColor, so changing either one alone
// fails the build.
static_assert(kValueFont == kValueFontColor);

constexpr TReadingsColorSchema kController{Rgb(0xA6A6A6), kBlack, Rgb(0xC0C0C0), kValueFont, Rgb(0xC0C0C0), kValueFont};
constexpr TReadingsColorSchema kOBD{Rgb(0xFF9E3E), kBlack, Rgb(0xFFFFBF), kValueFont, Rgb(0xFFFFBF), kValueFont};
// The debug group's title takes the system's usual highlight blue.
constexpr TReadingsColorSchema kDebug{Rgb(0x3399FF), kBlack, Rgb(0xFF8894), kValueFont, Rgb(0xC0C0C0), kValueFont};
constexpr TReadingsColorSchema kDebugRow{Rgb(0xFF8894), kBlack, Rgb(0xFF8894), kValueFont, Rgb(0xC0C0C0), kValueFont};
constexpr TReadingsColorSchema kInOut{Rgb(0xA4B689), kBlack, Rgb(0xADCCB3), kValueFont, Rgb(0xADCCB3), kValueFont};

constexpr TReadingsColor kPetrolBar = Rgb(0xFF0000);
constexpr TReadingsColor kGasBar = Rgb(0x008000);

// Both ends are inclusive: Series("X", 1, 3) gives X1, X2, X3, and from above to gives an empty
// list.
std::vector<std::string> Series(const char* prefix, int from, int to) {
    std::vector<std::string> names;
    for (int i = from; i <= to; ++i) names.push_back(prefix + std::to_string(i));
    return names;
}

// Fields not passed here keep whatever TReadingsGroupDef initialises them to, until the caller
// sets them; Title defaults to empty.
TReadingsGroupDef Def(std::string name, TReadingsBuilderOption option, TReadingsSchemaId schema,
                      TReadingsLayout layout, TReadingsBinding binding, std::vector<std::string> variables,
                      std::string title = {}) {
    TReadingsGroupDef def;
    def.Name = std::move(name);
    def.Option = option;
    def.Schema = schema;
    def.Layout = layout;
    def.Binding = binding;
    def.Variables = std::move(variables);
    def.Title = std::move(title);
    return def;
}

} // namespace

const TReadingsColorSchema& ReadingsSchema(TReadingsSchemaId id) {
    // Controller, and any id without its own case, falls through to the controller schema.
    switch (id) {
    case TReadingsSchemaId::OBD: return kOBD;
    case TReadingsSchemaId::InOut: return kInOut;
    case TReadingsSchemaId::Debug: return kDebug;
    case TReadingsSchemaId::DebugRow: return kDebugRow;
    default: return kController;
    }
}

TReadingsSchemaId SchemaForCategory(const std::string& category) {
    // The match is exact and case-sensitive; any other category, including the empty one, gets the
    // Controller schema.
    if (category == "In/Out") return TReadingsSchemaId::InOut;
    if (category == "OBD") return TReadingsSchemaId::OBD;
    return TReadingsSchemaId::Controller;
}

std::string ReadingsText(const TReadingsText& text) {
    // A null Unit prints the translated text alone; otherwise the result is "Text [Unit]" with
    // both parts translated, e.g. "Load [%]".
    if (!text.Unit) return Translate(text.Text);
    return Format("%s [%s]", {Translate(text.Text), Translate(text.Unit)});
}

std::vector<TReadingsGroupDef> ReadingsGroupCatalogue(TReadingsBuilderOptions options, bool adapterStandalone) {
    using L = TReadingsLayout;
    using B = TReadingsBinding;
    using S = TReadingsSchemaId;
    // Every group is built here first and filtered only at the end, so the returned groups keep
    // this push order whatever the options.
    std::vector<TReadingsGroupDef> all;
    TReadingsGroupDef paired =
        Def(kInjectionGroup, rboRowInjTime, S::Controller, L::PairedBars, B::Bars, {}, N_("Injection time [ms]"));
    // Sixteen variables, petrol cylinders 1 to 8 followed by gas 1 to 8, fill the 8 rows by 2
    // columns.
    paired.Variables = Series("AppReadings:RealTimePetrol_", 1, 8);
    for (std::string& n : Series("AppReadings:RealTimeLPG_", 1, 8)) paired.Variables.push_back(std::move(n));
    paired.Rows = 8;
    paired.Cols = 2;
    all.push_back(paired);
    // The small petrol and gas tables become subgroups of the injection group only when its row
    // option is also on. Otherwise SubGroupOf stays empty and they stand on their own.
    const std::string owner = options.Contains(rboRowInjTime) ? kInjectionGroup : "";
    TReadingsGroupDef petrol = Def("PanelSmallInjectionTimePetrol", rboSmallInjTIme, S::Controller, L::BarTable, B::Bars,
                             Series("AppReadings:RealTimePetrol_", 1, 8));
    petrol.Rows = 2;
    petrol.Cols = 4;
    petrol.BarColor = kPetrolBar;
    petrol.SubGroupOf = owner;
    all.push_back(petrol);
    // The gas table copies the petrol one, so it shares its option, layout, size and owner. It
    // differs only in name, variables and bar colour.
    TReadingsGroupDef gas = petrol;
    gas.Name = "PanelSmallInjectionTimeGas";
    gas.Variables = Series("AppReadings:RealTimeLPG_", 1, 8);
    gas.BarColor = kGasBar;
    all.push_back(gas);
    all.push_back(Def("PanelMainReadingsRPM", rboRPM, S::Controller, L::SingleRow, B::Standard, {"AppReadings:RealRPM"},
                   N_("RPM [r/min]")));
    TReadingsGroupDef press = Def("PanelMainTeskPress", rboP_col_sys, S::Controller, L::Columns, B::Standard,
                            {"AppReadings:RealPcol", "AppReadings:RealPsys"});
    press.Columns = {{N_("MAP"), N_("bar")}, {N_("Psys"), N_("bar")}};
    all.push_back(press);
    TReadingsGroupDef temps = Def("PanelMainReadingsTemp", rboTemps, S::Controller, L::Columns, B::Standard,
                            {"AppReadings:RealTgas", "AppReadings:RealTred"});
    temps.Columns = {{N_("Tgas"), N_("C.deg")}, {N_("Tred"), N_("C.deg")}};
    all.push_back(temps);
    TReadingsGroupDef load = Def("PanelMainReadingsLoad", rboLoad, S::Controller, L::Columns, B::Standard,
                           {"AppReadings:RealLoadTb", "AppReadings:RealLoadTg", "AppReadings:RealEngineLoad"},
                           N_("Load [%]"));
    load.Columns = {{N_(" P")}, {N_(" G")}, {N_(" Engine")}};
    all.push_back(load);
    // The controller's custom slot is left out when the adapter runs standalone.
    if (!adapterStandalone)
        all.push_back(Def(kControllerSlotGroup, rboCustom, S::Controller, L::CustomSlot, B::Slot,
                       {"AppReadings:RealSupplyVoltage"}));
    TReadingsGroupDef trims = Def("PanelMainOBDFuelTrim", rboObdCorrs, S::OBD, L::Table, B::FuelStatus,
                            {"OBDReadings:OBDStFtB1", "OBDReadings:OBDStFtB2", "OBDReadings:OBDLtFtB1",
                             "OBDReadings:OBDLtFtB2"});
    trims.Corner = N_("Cors [%]");
    trims.Columns = {{N_("Bank1")}, {N_("Bank2")}};
    trims.Rows = 2;
    trims.Cols = 2;
    all.push_back(trims);
    const std::vector<std::string> lambdas{"OBDReadings:OBDLambda1B1", "OBDReadings:OBDLambda1B2",
                                           "OBDReadings:OBDLambda2B1", "OBDReadings:OBDLambda2B2"};
    TReadingsGroupDef current = Def("PanelMainOBDLambdaUEGOCurrent", rboObdLambdaI, S::OBD, L::Table, B::FuelStatus, lambdas);
    // Four lambda readings plus two ratios make the six cells of the 3-by-2 table.
    current.Variables.push_back("OBDReadings:OBDLambdaUEGOCurrent1Ratio");
    current.Variables.push_back("OBDReadings:OBDLambdaUEGOCurrent5Ratio");
    current.Corner = N_("Lam [V]");
    current.Columns = {{N_("Bank1")}, {N_("Bank2")}};
    current.Rows = 3;
    current.Cols = 2;
    all.push_back(current);
    TReadingsGroupDef voltage = current;
    voltage.Name = "PanelMainOBDLambdaUEGOVoltage";
    voltage.Option = rboObdLambdaV;
    // The variables are rebuilt from the lambdas, so the current group's two ratios are not
    // inherited. Corner, columns and size carry over from the copy.
    voltage.Variables = lambdas;
    voltage.Variables.push_back("OBDExtdReadings:OBDLambdaUEGOVoltage1Ratio");
    voltage.Variables.push_back("OBDExtdReadings:OBDLambdaUEGOVoltage5Ratio");
    all.push_back(voltage);
    all.push_back(Def(kOBDSlotGroup, rboObdCustom, S::OBD, L::CustomSlot, B::Slot, {"OBDReadings:OBDMAP"}));
    TReadingsGroupDef input = Def("PanelMainAIOInput", rboAioInput, S::InOut, L::Table, B::AnalogCells,
                            Series("AIOReadings:RealAnalogInput", 1, 4), N_("Input [V]"));
    input.Rows = 2;
    input.Cols = 2;
    all.push_back(input);
    TReadingsGroupDef output = Def("PanelMainAIOOutput", rboAioOutput, S::InOut, L::Table, B::AnalogCells,
                             Series("AIOReadings:RealAnalogOutput", 1, 2), N_("Output [V]"));
    output.Rows = 1;
    output.Cols = 2;
    all.push_back(output);

    // The debug container holds no variables of its own. The RGB rows sit under it and share its
    // option, so both appear or vanish together.
    all.push_back(Def(kDebugGroup, rboDebugReadings, S::Debug, L::Container, B::Standard, {}, N_("Debug UI")));
    TReadingsGroupDef rgb = Def("panelRGB_debug", rboDebugReadings, S::Debug, L::DebugRows, B::Standard,
                                {"AppReadings:RealPanelRGBhelper1", "AppReadings:RealPanelRGBhelper2",
                                 "AppReadings:dPanelRgbInfoValue", "AppReadings:dPanelMainVersion",
                                 "AppReadings:dPanelReleaseVersion", "AppReadings:dPanelRevisionVersion",
                                 "AppReadings:dPanelHelperResponse", "AppReadings:dPanelFactoryTrimC3byte",
                                 "AppReadings:dPanelProgrammedTrimC3byte", "AppReadings:dPanelCrcErrorsCounter",
                                 "AppReadings:dPanelRequestsCounter", "AppReadings:dPanelTimeBreak"},
                                N_("panelRGB_debug"));
    rgb.SubGroupOf = kDebugGroup;
    all.push_back(rgb);

    std::vector<TReadingsGroupDef> built;
    // Kept groups are moved out of all, which is discarded afterwards.
    for (TReadingsGroupDef& g : all)
        if (options.Contains(g.Option)) built.push_back(std::move(g));
    return built;
}

bool IsDebugBitField(const TVariable& variable) {
    // Any variable that is not a TBoolVariable counts as not being a bit field.
    const auto* flags = dynamic_cast<const TBoolVariable*>(&variable);
    return flags && flags->HasMaskedVariables();
}

TReadingsGroupDef DebugRowGroup(const std::string& fullName, bool bitField, const std::string& owner) {
    // "AppReadings:dPanelTimeBreak" becomes the group "SingleDebugPanel_dPanelTimeBreak", or
    // "Debug_dPanelTimeBreak" for a bit field; either way the title is "dPanelTimeBreak".
    const std::string name = ReadingsShortName(fullName);
    TReadingsGroupDef def = Def((bitField ? "Debug_" : "SingleDebugPanel_") + name, rboDebugReadings,
                                TReadingsSchemaId::DebugRow, TReadingsLayout::SingleRow, TReadingsBinding::Standard,
                                {fullName}, name);
    def.SubGroupOf = owner;
    return def;
}

TBitCellLook DebugBitCellLook(bool set, const std::string& description, uint32_t mask) {
    int bit = 0;
    // Counts the shifts down to the highest set bit. A mask of 8 gives bit 3, so the tip reads
    // "<description>  bit: 3"; masks 0 and 1 both give bit 0.
    while (mask > 1) {
        mask >>= 1;
        ++bit;
    }
    return {set ? "1" : "0", description + "  bit: " + std::to_string(bit)};
}

std::vector<std::string> ReadingsVariableNames(TReadingsBuilderOptions options, bool adapterStandalone) {
    std::vector<std::string> names;
    // Keeps first-seen order and drops duplicates with a linear search. That is how the cylinder
    // count, added by both the paired bars and cylinder switching, appears only once.
    auto add = [&names](const std::string& n) {
        if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    };
    for (const TReadingsGroupDef& g : ReadingsGroupCatalogue(options, adapterStandalone)) {
        for (const std::string& v : g.Variables) add(v);
        // Fuel-status groups also need the fuel system status of both banks.
        if (g.Binding == TReadingsBinding::FuelStatus) {
            add("OBDReadings:OBDFuelSystemStatusB1");
            add("OBDReadings:OBDFuelSystemStatusB2");
        }
        // Paired bars also read the eight injector corrections and the cylinder count.
        if (g.Layout == TReadingsLayout::PairedBars) {
            for (const std::string& n : Series("AppBank:ConfigInjectorCorrection", 1, 8)) add(n);
            add("AppBasic:ConfigCylindersCount");
        }
    }
    // Cylinder switching has no catalogue group, so its valve pin, emulator masks and cylinder
    // count are added here from the option alone.
    if (options.Contains(rboCylSwitch)) {
        add("AppReadings:RealValvePin");
        for (const std::string& n : Series("AppReadings:RealEmulatorMask", 1, 8)) add(n);
        add("AppBasic:ConfigCylindersCount");
    }
    return names;
}

std::string ReadingsShortName(const std::string& fullName) {
    // Splits at the first colon: "OBDReadings:OBDMAP" gives "OBDMAP", and a name without a colon
    // comes back whole.
    const size_t colon = fullName.find(':');
    return colon == std::string::npos ? fullName : fullName.substr(colon + 1);
}

std::optional<TReadingsColor> ReadingColor(TVariable& variable) {
    // kNoColorMarker is passed as the fallback and then tested, so a variable whose own colour
    // equals it also reads as having no colour.
    const TColor color = variable.GetColor(kNoColorMarker);
    if (color == kNoColorMarker) return std::nullopt;
    return color;
}

TReadingValue ReadReading(TVariable& variable) {
    // All four fields are read while the lock is held once, so text, colour and numbers come from
    // the same value.
    TVariablesLockGuard lock(VariablesLock());
    return {variable.Formatted(), ReadingColor(variable), variable.DoubleValue(), variable.IntValue()};
}

TInjectionBarLook InjectionBarLook(double value, double maximum, int width) {
    char text[64];
    // Locale-free, as the painter printed it ("%.02f"); "nan" and "inf" as printf writes them.
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    // If to_chars fails, the text is left empty.
    const std::string printed = end.ec == std::errc() ? std::string(text, end.ptr) : std::string();
    // Non-finite values or a non-positive maximum fill nothing, and a negative width counts as 0.
    // For example, 12.5 of 50 over 200 pixels prints "12.50" and fills 50.
    const double share = std::isfinite(value) && maximum > 0 ? std::clamp(value / maximum, 0.0, 1.0) : 0.0;
    return {printed, static_cast<int>(std::lround(share * std::max(width, 0)))};
}

size_t DescriptionReadingIndex(size_t cell, size_t readings, size_t cells) {
    if (readings == 0 || cells == 0) return 0;
    // Zero readings or zero cells return 0. With 6 readings over 4 cells the step rounds 1.5 to 2,
    // so cells 0 to 3 map to 0, 2, 4 and 5 (6 is held to the last reading). With 1 reading over 4
    // cells the step is 0, so every cell maps to reading 0.
    const auto step = static_cast<size_t>(std::max<int64_t>(
        0, RoundHalfEven(static_cast<double>(readings) / static_cast<double>(cells))));
    // When readings / cells rounds up, the last cells would point past the readings.
    return std::min(cell * step, readings - 1);
}

std::optional<TReadingsColor> SlotMarkerBack(bool highlighted) {
    // Without a highlight, nullopt is returned and no back colour is set.
    if (!highlighted) return std::nullopt;
    return Rgb(0xFFE7A2);
}

// Gives a glyph index from 0 to 3: collapsed 0, collapsed under the mouse 1, expanded 2, expanded
// under the mouse 3.
int ExpandGlyph(bool expanded, bool mouseInHeader) { return (expanded ? 2 : 0) + (mouseInHeader ? 1 : 0); }

std::optional<std::array<bool, 8>> ActiveCylinderRows(int cylinderCount) {
    // Below one cylinder there is no row set; counts above 8 mark all eight rows active.
    if (cylinderCount < 1) return std::nullopt;
    std::array<bool, 8> rows{};
    for (int n = 1; n <= 8; ++n) rows[static_cast<size_t>(n - 1)] = n <= cylinderCount;
    return rows;
}

TButtonLook ValveButtonLook(bool deviceCompatible, int valvePin) {
    // Without a compatible device both flags are false whatever the pin. A pin below 1 reads
    // closed with only the last flag set; any higher pin reads open with both flags set.
    if (!deviceCompatible) return {Translate("Valve testing") + ": " + Translate("---"), false, false};
    if (valvePin < 1) return {Translate("Valve CLOSED"), false, true};
    return {Translate("Valve OPEN"), true, true};
}

TButtonLook CylinderButtonLook(int n, bool deviceCompatible, bool onGas, bool active) {
    // Cylinder 3 on gas gives "3: Gas". Without a compatible device, or when inactive, it shows
    // "3: ---" with both flags false.
    const std::string number = std::to_string(n);
    const std::string none = number + Translate(": ---");
    if (!deviceCompatible) return {none, false, false};
    if (!active) return {none, false, false};
    if (onGas) return {number + Translate(": Gas"), true, true};
    return {number + Translate(": Petrol"), false, true};
}

TCorrectionLook CorrectionLabelLook(const std::string& gasDescription, bool correctionNonZero,
                                    const std::string& correctionText) {
    // A zero correction returns the default look; otherwise, e.g., "Gas" and "5" give "Gas: 5%".
    if (!correctionNonZero) return {};
    return {true, gasDescription + ": " + correctionText + "%"};
}

std::vector<TGroupVisibility> ReadingsGroupVisibility(const TUIActiveFlags& f) {
    // Input shows with either AIO flag, and output only with the Pro flag. The OBD groups need the
    // OBD tab, and the two UEGO groups also need their own flag; groups not listed get no entry.
    const bool obd = f[uiTabOBD];
    return {{"PanelMainAIOInput", f[uiPnlAIOPlus] || f[uiPnlAIOPro]},
            {"PanelMainAIOOutput", f[uiPnlAIOPro]},
            {"PanelMainOBDFuelTrim", obd},
            {kOBDSlotGroup, obd},
            {"PanelMainOBDLambdaUEGOCurrent", obd && f[uiOBDUegoCurrent]},
            {"PanelMainOBDLambdaUEGOVoltage", obd && f[uiOBDUegoVoltage]}};
}

std::span<const char* const> StandaloneHiddenGroups() {
    // Static storage keeps the returned span valid after the call.
    static constexpr const char* kHidden[] = {"PanelMainTeskPress",   "PanelMainInjectionTime",       "PanelMainReadingsTemp",
                                              kControllerSlotGroup,   "PanelMainReadingsRPM",         "PanelMainReadingsLoad",
                                              "PanelMainOBDLambdaUEGOVoltage", "PanelMainAIOInput", "PanelMainAIOOutput",
                                              kDebugGroup};
    return kHidden;
}

std::span<const char* const> OBDFeatureButtonVariables() {
    // Static storage keeps the returned span valid after the call.
    static constexpr const char* kButtons[] = {"OBDConfig_1_EE_isAdaptationEnabled", "LocalOBDAutoClrErrsActive"};
    return kButtons;
}

} // namespace tesk
