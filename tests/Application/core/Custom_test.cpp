/*
 * Tests TCustom, which holds each edition's sensor, injector, driver-panel and direct-injection
 * catalogues, its minimum ECU and adapter versions, its colour style and the OBD trouble-code
 * texts. Constructing a TCustom from a TCommon applies the build's edition. CustomizeParams then
 * swaps only catalogues and minimums, while ApplyCustomProductVersion also changes languages and
 * colours. Catalogue codes become names through CatalogueName, and the Update methods fill an
 * ICatalogueCombo, calling the force-binding handler when they refill it. The OBD tests write
 * CryptStream-scrambled files into a fresh folder and point TCustom at it with SetResourceDir.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "Application/core/Custom.h"
#include "Services/Common.h"
#include "Services/Resources.h"
#include "Tesk/TeskStandardValues.h"
#include "TestFolder.h"

using namespace tesk;
namespace fs = std::filesystem;

namespace {

// Keeps (text, code) pairs in insertion order. Clear also resets selected to -1, so a test can
// tell a refilled combo (selection lost) from one left alone. ItemCode expects an index below
// ItemCount.
struct FakeCombo : ICatalogueCombo {
    std::vector<std::pair<std::string, int>> items;
    int selected = -1;
    int ItemCount() const override { return static_cast<int>(items.size()); }
    int ItemCode(int index) const override { return items[static_cast<size_t>(index)].second; }
    void Clear() override {
        items.clear();
        selected = -1;
    }
    void AddItem(const std::string& text, int code) override { items.emplace_back(text, code); }
};

// Gathers the injector names into a new vector, so the result holds only what
// GetNamesForInjectorTypes produced.
std::vector<std::string> InjectorNames(const TCustom& custom) {
    std::vector<std::string> names;
    custom.GetNamesForInjectorTypes(names);
    return names;
}

// Each test gets its own TCommon, which every TCustom here is constructed from.
class CustomTest : public ::testing::Test {
protected:
    TCommon common;
};

} // namespace

// The construction state matches the CPV_ZELT_KOVA row of the next test: ECU minimum 4.0E r3,
// gas-level standard 4, injector standard 26 and the r3 reducer list.
TEST_F(CustomTest, creationAppliesTheBuildsEditionWithItsLook) {
    TCustom custom(common);
    EXPECT_EQ(custom.CustomColorStyle(), csOffice2010Silver);
    EXPECT_TRUE(custom.ThemedSplashScreen());
    EXPECT_EQ(custom.SupportedLanguages(), (TSupportedLanguages{lgcEN, lgcIT, lgcGR}));
    EXPECT_EQ(custom.CustomDialogColor(), kColorDefault);
    EXPECT_EQ(custom.CustomWindowColor(), kColorSystemWindow);
    EXPECT_EQ(CatalogueName(TTeskCatalogue::GasInjector, custom.GasInjectorTypeStandard()), "HANA (1.9ohms)");
    EXPECT_EQ(CatalogueName(TTeskCatalogue::GasLevelSensor, custom.GasLevelSensorTypeStandard()), "0-90 or compatible");

    std::pair<std::string, std::string> versions;
    // Setting the callback invokes it at once with the current minimums, so versions is filled
    // without any further call.
    custom.SetOnMinimumVersions([&](const std::string& ecu, const std::string& adapter) { versions = {ecu, adapter}; });
    EXPECT_EQ(versions, std::make_pair(std::string("4.0E r3"), std::string("2.0B r1")));
    // These standards are read outside the TCustom object, yet they follow the edition it last
    // applied. That is why gasInjectors equals the injector standard 26 checked above.
    const TeskEditionStandards standards = GetTeskEditionStandards();
    EXPECT_EQ(standards.gasInjectors, 26);
    EXPECT_EQ(standards.gasLevelSensor, 4);
    EXPECT_EQ(standards.reducerTempSensor, 1);
    EXPECT_EQ(standards.pressureSensor, 2);
}

// One TCustom is re-customised through every row in order, so each row also shows that nothing
// carries over from the previous edition.
TEST_F(CustomTest, everyEditionsCataloguesAndMinimumVersions) {
    struct Case {
        TCustomProductVersion edition;
        const char* ecu;
        const char* adapter;
        std::vector<uint8_t> gasLevel;
        int gasStandard;
        std::vector<uint8_t> reducer;
        int reducerStandard;
        size_t injectors;
        int injectorStandard;
        std::vector<uint8_t> panels;
    };
    // Lists are compared element by element, so order matters. r3 and r4 keep codes 2 before 1, as
    // the catalogue offers them.
    const std::vector<uint8_t> g7{1, 2, 3, 4, 5, 6, 7}, g6{1, 2, 3, 4, 5, 6}, r3{2, 1, 3}, r4{2, 1, 3, 5}, p3{1, 2, 4};
    const Case cases[] = {
        {CPV_PRODUCTION, "4.0a r1", "2.0a r1", g7, 2, r4, 1, 35, 43, p3},
        {CPV_ORVAN_ZELT, "4.0a r1", "2.0a r1", g7, 2, r4, 1, 35, 43, p3},
        {CPV_YVX, "4.0B r1", "2.0B r1", g6, 2, r4, 1, 22, 2, {1}},
        {CPV_FENNA_TESK, "4.0B r1", "2.0B r1", {1, 2, 4, 5, 6}, 2, r3, 1, 23, 6, p3},
        {CPV_DWQ_BRIV, "4.0f r1", "2.0B r1", g6, 2, r3, 1, 34, 43, p3},
        {CPV_ZELT_KOVA, "4.0E r3", "2.0B r1", g7, 4, r3, 1, 28, 26, p3},
        {CPV_MORDANITE, "4.0B r1", "2.0B r1", g6, 2, r3, 1, 31, 43, p3},
        {CPV_PENTO, "4.0B r1", "2.0B r1", g7, 2, r4, 5, 14, 2, p3},
        {CPV_TERSINO, "4.0B r1", "2.0B r1", g7, 2, r3, 1, 33, 43, p3},
        {CPV_BRIV_AUTOGAS, "4.0B r1", "2.0B r1", g6, 2, r3, 1, 31, 43, p3},
        {CPV_ORVAN_ZELT_WELKA, "4.0B r1", "2.0B r1", {1, 2, 4, 5}, 2, r3, 1, 7, 43, p3},
        {CPV_ORVAN_ZELT_MARDO, "4.0B r1", "2.0B r1", {1, 2, 4, 5}, 2, r3, 1, 7, 43, p3},
        {CPV_ORVAN_ZELT_VQZ, "4.0a r1", "2.0a r1", g7, 2, r3, 1, 35, 43, p3},
    };
    TCustom custom(common);
    // Injector codes that appear in no edition's list.
    const std::set<uint8_t> neverInjectors{0, 11, 15, 16, 20, 31, 40};
    for (const auto& c : cases) {
        // Tags any failure with the edition's numeric value.
        SCOPED_TRACE(static_cast<int>(c.edition));
        custom.CustomizeParams(c.edition);
        EXPECT_EQ(custom.CustomGasEcuMinVerForProduct(), c.ecu);
        EXPECT_EQ(custom.CustomAdapterMinVerForProduct(), c.adapter);
        EXPECT_EQ(custom.GasLevelSensorTypes(), c.gasLevel);
        EXPECT_EQ(custom.GasLevelSensorTypeStandard(), c.gasStandard);
        EXPECT_EQ(custom.ReducerTempSensorTypes(), c.reducer);
        EXPECT_EQ(custom.ReducerTempSensorTypeStandard(), c.reducerStandard);
        // Every edition offers pressure sensors 1 and 2, with 2 as the standard.
        EXPECT_EQ(custom.PressureSensorTypes(), (std::vector<uint8_t>{1, 2}));
        EXPECT_EQ(custom.PressureSensorTypeStandard(), 2);
        EXPECT_EQ(custom.GasInjectorTypes().size(), c.injectors);
        EXPECT_EQ(custom.GasInjectorTypeStandard(), c.injectorStandard);
        EXPECT_EQ(custom.DriverPanelTypes(), c.panels);
        EXPECT_EQ(custom.DriverPanelTypeStandard(), 1);
        // Every standard is offered; no injector twice, none of those no edition offers.
        const auto& inj = custom.GasInjectorTypes();
        EXPECT_EQ(std::set<uint8_t>(inj.begin(), inj.end()).size(), inj.size());
        EXPECT_NE(std::find(inj.begin(), inj.end(), c.injectorStandard), inj.end());
        for (uint8_t code : inj) EXPECT_FALSE(neverInjectors.count(code)) << int(code);
        // The first injector is injOrvanOrlap_43 in every row, even where the standard is another
        // code.
        EXPECT_EQ(inj.front(), injOrvanOrlap_43);
        EXPECT_EQ(GetTeskEditionStandards().gasInjectors, c.injectorStandard);
    }
    // CustomizeParams leaves languages and colours as construction set them. Only
    // ApplyCustomProductVersion, used in the next test, changes them.
    EXPECT_EQ(custom.CustomColorStyle(), csOffice2010Silver); // the look never followed
}

TEST_F(CustomTest, reCustomisingBetweenEditionsKeepsTheLookAndFeedsTheBootloader) {
    TCustom custom(common);
    std::vector<std::string> minimums;
    // The callback runs on being set and again on each CustomizeParams, so minimums collects one
    // entry per event.
    custom.SetOnMinimumVersions([&](const std::string& ecu, const std::string&) { minimums.push_back(ecu); });
    custom.CustomizeParams(CPV_ORVAN_ZELT_WELKA);
    EXPECT_EQ(custom.GetInjectorsCount(), 6); // the highest index: seven injectors
    // The first name belongs to injOrvanOrlap_43, which heads every edition's injector list.
    EXPECT_EQ(InjectorNames(custom).front(), "ORVAN ORLAP (1.9ohms)");
    EXPECT_EQ(custom.SupportedLanguages(), (TSupportedLanguages{lgcEN, lgcIT, lgcGR}));
    EXPECT_EQ(custom.CustomWindowColor(), kColorSystemWindow);
    custom.CustomizeParams(CPV_ZELT_KOVA);
    // CPV_ZELT_KOVA offers 28 injectors, so the highest index is 27.
    EXPECT_EQ(custom.GetInjectorsCount(), 27);
    // Entries in order: 4.0E r3 from setting the callback, 4.0B r1 from CPV_ORVAN_ZELT_WELKA, then
    // 4.0E r3 from CPV_ZELT_KOVA.
    EXPECT_EQ(minimums, (std::vector<std::string>{"4.0E r3", "4.0B r1", "4.0E r3"}));

    // Unlike CustomizeParams, this also applies the edition's look. The languages become EN and
    // PL, and all five custom colours become 0xEAEAEA.
    custom.ApplyCustomProductVersion(CPV_DWQ_BRIV, true);
    EXPECT_EQ(custom.SupportedLanguages(), (TSupportedLanguages{lgcEN, lgcPL}));
    for (uint32_t colour : {custom.CustomDialogColor(), custom.CustomPanelFeaturesColor(), custom.CustomPanelReadingsColor(),
                            custom.CustomPanelSwitchColor(), custom.CustomWindowColor()})
        EXPECT_EQ(colour, 0xEAEAEAu);
}

TEST_F(CustomTest, stylersFollowTheStyleAndTheCustomColours) {
    // The build's edition: Silver panels, no custom colour, so each default colour takes its
    // styler's end colour and the stylers keep their fill.
    TCustom custom(common);
    // Panel stylers are derived from the style and the custom colours only when InitStylers runs.
    custom.InitStylers();
    EXPECT_EQ(custom.ColorStyle(), csOffice2010Silver);
    const TPanelStyler silver = PanelStylerOf(psOffice2010Silver);
    // Different Color and ColorTo values mean the Silver styler is a gradient, not a flat fill.
    EXPECT_NE(silver.Color, silver.ColorTo);
    EXPECT_EQ(custom.PanelReadingsStyler(), silver);
    EXPECT_EQ(custom.PanelSwitchStyler(), silver);
    EXPECT_EQ(custom.PanelFeaturesStyler(), silver);
    for (uint32_t colour : {custom.CustomDialogColor(), custom.CustomPanelReadingsColor(),
                            custom.CustomPanelFeaturesColor(), custom.CustomPanelSwitchColor()})
        EXPECT_EQ(colour, silver.ColorTo);

    // Windows 7 and the default style take the Luna panels; each style its own.
    struct Case {
        TColorStyle style;
        TPanelStyle panels;
    };
    for (const Case& c : {Case{csDefault, psOffice2007Luna}, Case{csWindows7, psOffice2007Luna},
                          Case{csOffice2010Blue, psOffice2010Blue}, Case{csOffice2010Black, psOffice2010Black}})
        EXPECT_EQ(PanelStyleOf(c.style), c.panels) << int(c.style);
    EXPECT_NE(PanelStylerOf(psOffice2010Blue), PanelStylerOf(psOffice2010Black));

    // An edition with a custom colour: every side panel and the dialog are flat in it.
    TCustom briv(common);
    briv.ApplyCustomProductVersion(CPV_DWQ_BRIV, true);
    briv.InitStylers();
    // Flat means all four styler colours equal the edition's custom colour, so no gradient is
    // left.
    const TPanelStyler flat{0xEAEAEA, 0xEAEAEA, 0xEAEAEA, 0xEAEAEA};
    EXPECT_EQ(briv.PanelReadingsStyler(), flat);
    EXPECT_EQ(briv.PanelSwitchStyler(), flat);
    EXPECT_EQ(briv.PanelFeaturesStyler(), flat);
    EXPECT_EQ(briv.CustomDialogColor(), 0xEAEAEAu);
    // Another style later keeps the custom colours.
    briv.SetColorStyle(csOffice2010Black);
    EXPECT_EQ(briv.PanelReadingsStyler(), flat);
}

// ApplyCustomProductVersion validates the edition's style first. It throws for these two editions
// before touching catalogues, versions or the look.
TEST_F(CustomTest, editionsWithoutALookAreRefusedBeforeAnythingChanges) {
    TCustom custom(common);
    // CPV_PENTO leaves ECU minimum 4.0B r1 and reducer standard 5. The checks below rely on these
    // values to show nothing was reset.
    custom.CustomizeParams(CPV_PENTO);
    // A pressure list no edition uses, so any reset by the refused call would show.
    custom.SetPressureSensorTypes({3}, 3);
    for (auto edition : {CPV_PRODUCTION, CPV_ORVAN_ZELT}) {
        try {
            custom.ApplyCustomProductVersion(edition, true);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Unsupported CUSTOM_PROG_STYLE (0)");
        }
        EXPECT_EQ(custom.PressureSensorTypes(), (std::vector<uint8_t>{3}));
        EXPECT_EQ(custom.CustomGasEcuMinVerForProduct(), "4.0B r1");
        EXPECT_EQ(custom.ReducerTempSensorTypeStandard(), 5);
        EXPECT_EQ(custom.CustomColorStyle(), csOffice2010Silver);
    }
    // An edition the table does not know sets the pressure sensors only.
    custom.CustomizeParams(static_cast<TCustomProductVersion>(13));
    // Edition 13 resets pressure sensors to the common {1, 2}. The reducer standard 5 from
    // CPV_PENTO stays.
    EXPECT_EQ(custom.PressureSensorTypes(), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(custom.ReducerTempSensorTypeStandard(), 5);
}

TEST_F(CustomTest, comboIsRefilledOnlyWhenItDiffersFromTheCatalogue) {
    TCustom custom(common);
    int rebinds = 0;
    custom.SetOnForceBindingEvent([&](ICatalogueCombo&) { ++rebinds; });
    FakeCombo combo;
    // The empty combo differs from the seven-entry catalogue, so it is filled and the rebind
    // handler fires once.
    custom.UpdateGasLevelSensorTypes(combo);
    ASSERT_EQ(combo.items.size(), 7u);
    // Entry 3 holds gas-level code 4, the build's standard, with its catalogue name.
    EXPECT_EQ(combo.items[3], std::make_pair(std::string("0-90 or compatible"), 4));
    EXPECT_EQ(rebinds, 1);

    combo.selected = 3;
    // The contents already match, so the combo is neither cleared nor refilled. The selection
    // survives and no rebind fires.
    custom.UpdateGasLevelSensorTypes(combo);
    EXPECT_EQ(combo.selected, 3);
    EXPECT_EQ(rebinds, 1);

    custom.CustomizeParams(CPV_FENNA_TESK); // gas-level sensors 1, 2, 4, 5, 6
    // Five codes now differ from the seven shown. Clear resets the selection to -1, the combo is
    // refilled and the rebind fires a second time.
    custom.UpdateGasLevelSensorTypes(combo);
    EXPECT_EQ(combo.items.size(), 5u);
    EXPECT_EQ(combo.selected, -1);
    EXPECT_EQ(rebinds, 2);
}

// Pages walk a catalogue by its "count", which is the highest index.
TEST_F(CustomTest, countOperationsServeAnInclusiveLoop) {
    TCustom custom(common);
    std::vector<std::string> walked;
    // Because the count is the highest index, the inclusive bound visits each entry exactly once.
    // With seven entries the count is 6 and i runs 0 to 6.
    for (int i = 0; i <= custom.GetInjectorsCount(); ++i)
        walked.emplace_back(CatalogueName(TTeskCatalogue::GasInjector, custom.GasInjectorTypes()[static_cast<size_t>(i)]));
    EXPECT_EQ(walked, InjectorNames(custom));
}

// No edition offers direct-injection presets; set by hand, the catalogue works like the others.
TEST_F(CustomTest, directInjectionEngineCatalogueIsEmptyUntilSet) {
    TCustom custom(common);
    EXPECT_TRUE(custom.EngineTypes_DI().empty());
    // An empty catalogue reports a count of -1, its size minus one, so the inclusive loop runs
    // zero times.
    EXPECT_EQ(custom.GetEngineType_DICount(), -1);
    FakeCombo combo;
    // Filling from an empty catalogue leaves the combo empty.
    custom.UpdateEngineType_DI(combo);
    EXPECT_TRUE(combo.items.empty());

    // The list and its standard are set together. Order is kept as given, and code 0 is allowed.
    custom.SetEngineType_DI({2, 0, 35}, 2);
    EXPECT_EQ(custom.GetEngineType_DICount(), 2);
    EXPECT_EQ(custom.EngineType_DIStandard(), 2);
    std::vector<std::string> names;
    custom.GetNamesForEngineType_DI(names);
    // Names follow the list order 2, 0, 35, not code order.
    EXPECT_EQ(names, (std::vector<std::string>{"STANDARD - UNIVERSAL engine", "UNKNOWN", "STANDARD 0A"}));
    custom.UpdateEngineType_DI(combo);
    ASSERT_EQ(combo.items.size(), 3u);
    // Both the text and the code of each combo item come from the catalogue entry.
    EXPECT_EQ(combo.items[2], std::make_pair(std::string("STANDARD 0A"), 35));
}

TEST_F(CustomTest, pictureNamesOfDriverPanelsLoseColonsAndCommas) {
    TCustom custom(common);
    // The driver-panel list and standard can be set by hand, overriding the edition's.
    custom.SetDriverPanelTypes({dptQVX, dptQVZ, dptQVWwrls}, dptQVX);
    std::vector<std::string> names;
    custom.GetNamesForDriverPanelTypes(names);
    EXPECT_EQ(names, (std::vector<std::string>{"QVX square 4 LEDs", "..QVZ uP round 5 LEDs", "..QVW-RF wireless RGB LEDs"}));
    // Reusing names shows that each GetNamesFor call replaces the vector's contents rather than
    // appending. These are the build edition's reducer codes 2, 1, 3.
    custom.GetNamesForReducerTempSensorTypes(names);
    EXPECT_EQ(names, (std::vector<std::string>{"2.2k", "4.7k", "10k"}));
}

// The controller's standard values choose the injector parameter set from the same catalogue.
TEST(TeskCatalogues, standardValuesReadTheInjectorCatalogue) {
    // Known codes map to their control parameter set. Code 44 and -1 map to -1.
    const std::pair<int, int> cases[] = {{injUnknown, ictDefualtMatrix}, {injREG_2, ictREG},
                                         {injHana1_9ohm_26, ictHana_1_9R}, {injRAIL_IG7_38, ictRAIL_IG3E2},
                                         {injOrvanOrlap_43, ictOrvanOrlap}, {44, -1}, {-1, -1}};
    for (auto [code, type] : cases) EXPECT_EQ(GasInjectorControlType(code), type) << code;
    // The lookup agrees with the Ctl field of every catalogue entry.
    for (size_t code = 0; code < GasInjectorCatalogue().size(); ++code)
        EXPECT_EQ(GasInjectorControlType(static_cast<int>(code)), GasInjectorCatalogue()[code].Ctl);
    // GasInjectorData returns the catalogue entry for a code; it is non-null for injGEMINI_37.
    const TGasInjectorData* gemini = GasInjectorData(injGEMINI_37);
    ASSERT_NE(gemini, nullptr);
    EXPECT_EQ(gemini->Ofs, 0.9);
    EXPECT_EQ(gemini->OfsCng, 0.5);
    EXPECT_EQ(gemini->MinInjTime, 2.3);
    // The direct-injection catalogue has 37 names even though no edition offers any of them.
    EXPECT_EQ(CatalogueNames(TTeskCatalogue::EngineType_DI).size(), 37u);
}

// ---- OBD trouble codes

TEST(OBDTroubleCodes, decodeAndEncode) {
    // The top two bits of the first byte pick the letter: 00 P, 01 C, 10 B, 11 U. The next two
    // bits give the first digit 0 to 3, and the last twelve bits give three upper-case hex digits.
    // For example 0xBF, 0xFF gives 10 for B, 11 for 3, then FFF, which is B3FFF.
    const std::tuple<uint8_t, uint8_t, const char*> decoded[] = {
        {0x01, 0x33, "P0133"}, {0xC1, 0x00, "U0100"}, {0x4A, 0xBF, "C0ABF"}, {0xBF, 0xFF, "B3FFF"}, {0, 0, "P0000"},
    };
    for (auto [c0, c1, text] : decoded) {
        EXPECT_EQ(TCustom::DecodeOBDTroubleCodes(c0, c1), text);
        // Encoding returns the two bytes as one integer with the first byte high. P0000 therefore
        // encodes to 0, the same value invalid text gets.
        EXPECT_EQ(TCustom::EncodeOBDTroubleCodes(text), c0 << 8 | c1) << text;
    }
    // Rejected in turn: lower-case letter, first digit above 3, non-hex digit, too short, too
    // long, empty, unknown letter, lower-case hex, and an embedded space.
    for (const char* invalid : {"p0133", "P4133", "P01G3", "P013", "P01334", "", "X0133", "P0a33", "P01 3"})
        EXPECT_EQ(TCustom::EncodeOBDTroubleCodes(invalid), 0) << invalid;
}

namespace {

// The loader reads its files in CryptStream's scrambled form, so the text is transformed in place
// and then written as raw bytes.
void WriteScrambled(const fs::path& file, const std::string& text) {
    std::string data = text;
    CryptStream(data);
    std::ofstream(file, std::ios::binary) << data;
}

// Each test works in its own new folder, removed afterwards, with the language reset to en.
class OBDTextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = NewTestFolder("tesk-obd-");
        common.SetLanguage("en");
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
    TCommon common;
};

} // namespace

TEST_F(OBDTextsTest, textsFromAScrambledFileExplainCodes) {
    // The text mixes a BOM, CRLF, a bare CR and plain LF line ends, a tab separator, a lower-case
    // code, a short non-code P01 and a blank line. This shows the loader tolerates all of them.
    WriteScrambled(dir / "OBD-Codes-en.lng", "\xEF\xBB\xBFP0133 O2 Sensor Circuit Slow Response\r\nP01\r\n\r\nP0134\r"
                                             "u0100 Lost Communication With ECM/PCM A\nP0200\tInjector Circuit");
    // Only the leading code of each line enters the list, so P0133 x yields P0133. P01 and the
    // blank line are dropped.
    WriteScrambled(dir / "OBD-Codes-List.lng", "P0133 x\nP01\n\nU0100\nP0300 Random Misfire\n");
    TCustom custom(common);
    custom.SetResourceDir(dir.string() + "/");
    custom.LoadOBDErrorCodes();
    EXPECT_EQ(custom.OBDErrorCodesList(), (std::vector<std::string>{"P0133", "U0100", "P0300"}));
    // With formatting on, the code is upper-cased and its text is wrapped in parentheses. Without
    // it, code and text are joined by a space.
    const std::tuple<const char*, bool, const char*> cases[] = {
        {"p0133", true, "P0133 (O2 Sensor Circuit Slow Response)"},
        {"P0133", false, "P0133 O2 Sensor Circuit Slow Response"},
        {"U0100", true, "U0100 (Lost Communication With ECM/PCM A)"},
        {"P0200", false, "P0200 Injector Circuit"},
        {"P0134", true, "P0134 ()"},          // a line of the bare code
        {"p0999", true, "P0999"},             // no text: the upper-cased code
        {"P4133", true, "P4133"},             // not a code: unchanged
        {"p013", true, "p013"},
        {"", false, ""},
    };
    // Explanations come from the -en file because the fixture set the language to en.
    for (auto [code, formatted, expected] : cases) EXPECT_EQ(custom.ExplainOBDErrorCode(code, formatted), expected) << code;
}

TEST_F(OBDTextsTest, languageFileIsTheFirstByNameAndEnglishTheFallback) {
    WriteScrambled(dir / "OBD-Codes-en.lng", "P0133 english\n");
    WriteScrambled(dir / "OBD-Codes-itb.lng", "P0133 second\n");
    // Both -itb and -italiano begin with it. Names are compared in order, and a sorts before b, so
    // -italiano wins.
    WriteScrambled(dir / "OBD-Codes-italiano.lng", "P0133 italiano\n");
    TCustom custom(common);
    custom.SetResourceDir(dir.string() + "/");
    common.SetLanguage("it");
    custom.LoadOBDErrorCodes();
    EXPECT_EQ(custom.ExplainOBDErrorCode("P0133", false), "P0133 italiano");
    // No file begins with gr, so reloading falls back to the -en file and replaces the Italian
    // texts.
    common.SetLanguage("gr");
    custom.LoadOBDErrorCodes();
    EXPECT_EQ(custom.ExplainOBDErrorCode("P0133", false), "P0133 english");

    fs::remove(dir / "OBD-Codes-en.lng");
    // With no language file left, reloading clears the texts, so the explanation is only the
    // upper-cased code. No list file was written here, so the list is empty too.
    custom.LoadOBDErrorCodes();
    EXPECT_EQ(custom.ExplainOBDErrorCode("p0133", true), "P0133");
    EXPECT_TRUE(custom.OBDErrorCodesList().empty());
}
