/*
 * Keeps the controller's code catalogues as constant tables whose row index is the stored code,
 * and returns them as read-only spans or single entries. Static asserts tie each table's length to
 * the last value of its enumeration, so adding an enum value without a table row does not compile.
 * The injector names are kept inside the injector records, so a separate array of name views is
 * filled from those records the first time that catalogue is asked for. Lookups by code return an
 * empty name or nullptr, not an error, for codes outside a table.
 */
#include "Tesk/TeskCatalogues.h"

#include <iterator>

namespace tesk {

namespace {

// Row i is the name of TGasLevelSensorTypeTesk value i; for example, code 3 (glsAEB_1050) shows
// "AEB 1050 or compatible".
constexpr std::string_view kGasLevelSensorNames[] = {
    "Unknown", "Reserve ORVAN FYLR", "ORVAN FYL1/FYL2/FYL3", "AEB 1050 or compatible", "0-90 or compatible",
    "AEB 806 CNG", "90-0 or compatible", "20K",
};
constexpr std::string_view kReducerTempSensorNames[] = {"Unknown", "4.7k", "2.2k", "10k", "BRC", "3.3k"};
constexpr std::string_view kPressureSensorNames[] = {"Unknown", "VRK5-D/VRK4-D", "VRK6-D", "VRK6"};
constexpr std::string_view kDriverPanelNames[] = {
    "Unknown", "QVX: square, 4 LEDs", "QVY: round, 5 LEDs", "..QVZ: uP, round, 5 LEDs", "QVW: round, RGB LEDs",
    "..QVW-RF: wireless, RGB LEDs",
};
// No edition offers the presets; the names between the standard entries are placeholders.
constexpr std::string_view kEngineTypeDINames[] = {
    "UNKNOWN", "MANUAL - ADVANCED engine", "STANDARD - UNIVERSAL engine", "DI engine preset 3",
    "DI engine preset 4", "DI engine preset 5", "DI engine preset 6", "DI engine preset 7",
    "DI engine preset 8", "DI engine preset 9", "DI engine preset 10", "DI engine preset 11",
    "DI engine preset 12", "DI engine preset 13", "DI engine preset 14", "DI engine preset 15",
    "DI engine preset 16", "DI engine preset 17", "DI engine preset 18", "DI engine preset 19",
    "DI engine preset 20", "DI engine preset 21", "DI engine preset 22", "DI engine preset 23",
    "DI engine preset 24", "DI engine preset 25", "DI engine preset 26", "DI engine preset 27",
    "DI engine preset 28", "DI engine preset 29", "DI engine preset 30", "DI engine preset 31",
    "DI engine preset 32", "DI engine preset 33", "DI engine preset 34", "STANDARD 0A",
    "STANDARD 0A (>50jr119)",
};

// Each row holds the name, control type, LPG offset, CNG offset and minimum injection time, and
// its index is the TGasInjectorTypeCodeTesk code. For example, code 2 (injREG_2) is "OMVL REG
// Superlight" with ictREG, offsets 0.9 and 0.5, and a 2.5 minimum. Several injectors share a
// control type, so the type is not unique per row.
constexpr TGasInjectorData kGasInjectors[] = {
    {"Unknown", ictDefualtMatrix, 1.1, 1.1, 1.6},
    {"MATRIX (5ohms)", ictMATRIX_5R, 0.3, 0.3, 1.6},
    {"OMVL REG Superlight", ictREG, 0.9, 0.5, 2.5},
    {"VALTEK 30,37 (3ohms)", ictVALTEK_3R, 1.7, 1.7, 3.5},
    {"AG (12ohms)", ictFullOpen, 1.1, 1.1, 2.5},
    {"ZAVOLI", ictDefualtValtek, 1.5, 1.5, 2.5},
    {"MAGIC JET", ictMAGIC_JET, 1.0, 1.0, 2.0},
    {"MWM-FOCUS", ictREG, 0.9, 0.9, 2.5},
    {"TAURUS", ictTAURUS, 0.7, 0.7, 2.5},
    {"ROMANO", ictDefualtValtek, 1.5, 1.5, 2.5},
    {"ROMANO-FAST", ictDefualtValtek, 1.5, 1.5, 2.5},
    {"MILANO (3ohms)", ictDefualtValtek, 1.7, 1.7, 3.5},
    {"RAIL IG1,IG2 (3ohms)", ictRAIL_3R, 1.5, 1.5, 3.5},
    {"VALTEK 30,37 (1ohm)", ictVALTEK_1R, 0.8, 0.8, 2.5},
    {"RAIL IG1,IG2 (1ohm)", ictRAIL_1R, 0.8, 0.8, 2.5},
    {"NXGAS (3ohms)", ictDefualtValtek, 1.5, 1.5, 2.5},
    {"NXGAS (1ohm)", ictDefualtMatrix, 0.8, 0.8, 2.5},
    {"PLANI jet", ictPLANI_JET, 0.8, 0.8, 2.5},
    {"KEIHIN (1ohm)", ictKEIHIN, 0.8, 0.8, 1.5},
    {"MATRIX (3ohms)", ictMATRIX_3R, 0.3, 0.3, 1.1},
    {"KOLTEC", ictDefualtMatrix, 1.1, 1.1, 2.5},
    {"RAIL HORIZON IG3(E3)", ictRAIL_IG3E3, 1.1, 1.1, 2.0},
    {"RAIL HORIZON IG3(E2)", ictRAIL_IG3E2, 1.1, 1.1, 2.0},
    {"RAIL IG1,IG2 (2ohms)", ictRAIL_2R, 0.9, 0.9, 2.5},
    {"VALTEK 30,37 (2ohms)", ictVALTEK_2R, 0.9, 0.9, 2.5},
    {"MATRIX (2ohms)", ictMATRIX_2R, 0.3, 0.3, 1.2},
    {"HANA (1.9ohms)", ictHana_1_9R, 1.1, 1.1, 1.9},
    {"VALTEK TYPE34", ictValtek_T34, 1.1, 1.1, 2.5},
    {"MAGIC FX", ictMAGIC_FX, 0.8, 0.8, 1.6},
    {"MATRIX HS (2ohms)", ictMATRIX_HS, 0.8, 0.8, 1.6},
    {"HANA (1.3ohms)", ictHana_1_3R, 1.1, 1.1, 1.9},
    {"WGS", ictWGs, 1.2, 1.2, 1.3},
    {"BARRACUDA (1.9ohms)", ictBarracuda, 1.3, 1.3, 1.9},
    {"TOMASETTO IT01", ictRAIL_3R, 1.5, 1.5, 2.5},
    {"TORELLI (3ohms)", ictRAIL_3R, 1.5, 1.5, 2.5},
    {"TORELLI (2ohms)", ictRAIL_2R, 0.9, 0.9, 2.5},
    {"AEB iPLUS (2ohms)", ictAEB_2R, 0.9, 0.9, 2.5},
    {"OMVL GEMINI", ictGEMINI, 0.9, 0.5, 2.3},
    {"RAIL Navajo IG7", ictRAIL_IG3E2, 1.1, 1.1, 1.6},
    {"ORVAN VISTOR (1.9ohms)", ictOrvanVistor, 1.3, 1.3, 1.8},
    {"BRC", ictBRC, 1.3, 1.3, 2.0},
    {"ORVAN VISTOR PLUS (1.9ohms)", ictOrvanVistorPlus, 1.3, 1.3, 2.0},
    {"ORVAN ZUNT (1ohm)", ictOrvanZunt, 1.1, 1.1, 1.1},
    {"ORVAN ORLAP (1.9ohms)", ictOrvanOrlap, 1.3, 1.3, 1.6},
};
// Holds 44 rows for codes 0..43, with the last row being injOrvanOrlap_43.
static_assert(std::size(kGasInjectors) == injOrvanOrlap_43 + 1);
static_assert(std::size(kGasLevelSensorNames) == gls20K + 1);
static_assert(std::size(kReducerTempSensorNames) == rtsTHERMISTOR_3k3 + 1);
static_assert(std::size(kPressureSensorNames) == pstVRK6 + 1);
static_assert(std::size(kDriverPanelNames) == dptQVWwrls + 1);
// The DI presets have no enumeration, so their count is checked against a literal.
static_assert(std::size(kEngineTypeDINames) == 37);

// Stays empty until the first GasInjector request fills it; CatalogueName and CatalogueNames both
// depend on that fill happening before the views are read.
std::string_view kGasInjectorNames[std::size(kGasInjectors)];

} // namespace

std::span<const std::string_view> CatalogueNames(TTeskCatalogue catalogue) {
    switch (catalogue) {
    case TTeskCatalogue::GasLevelSensor: return kGasLevelSensorNames;
    case TTeskCatalogue::ReducerTempSensor: return kReducerTempSensorNames;
    case TTeskCatalogue::PressureSensor: return kPressureSensorNames;
    case TTeskCatalogue::DriverPanel: return kDriverPanelNames;
    case TTeskCatalogue::EngineType_DI: return kEngineTypeDINames;
    case TTeskCatalogue::GasInjector: {
        // The injector names live in the injector records; one view of them, made once.
        static const bool filled = [] {
            for (size_t i = 0; i < std::size(kGasInjectors); ++i) kGasInjectorNames[i] = kGasInjectors[i].Name;
            return true;
        }();
        (void)filled;
        return kGasInjectorNames;
    }
    }
    // Reached only for a value outside the enumeration, which gets an empty span.
    return {};
}

std::string_view CatalogueName(TTeskCatalogue catalogue, int code) {
    auto names = CatalogueNames(catalogue);
    // An empty span makes every code fall outside. For example, PressureSensor code 2 gives
    // "VRK6-D", while code 4 or -1 gives an empty view.
    return code >= 0 && static_cast<size_t>(code) < names.size() ? names[static_cast<size_t>(code)] : std::string_view();
}

std::span<const TGasInjectorData> GasInjectorCatalogue() { return kGasInjectors; }

const TGasInjectorData* GasInjectorData(int code) {
    // Code 43 yields the ORVAN ORLAP record, and code 44 or any negative code yields nullptr.
    return code >= 0 && static_cast<size_t>(code) < std::size(kGasInjectors) ? &kGasInjectors[code] : nullptr;
}

} // namespace tesk
