/*
 * Builds the two fixed binding tables, installation and strategies. Each row names a control, the
 * UI-state section and variable it shows, the control property and the bind options, and for combo
 * boxes the untranslated item texts with an optional value table and default. Small builders fill
 * the rows by kind. RangeValues and RangeTexts generate values and captions from one
 * first/last/step triple, so item i and table entry i describe the same setting. Each table is
 * built once on first access and kept in a function-local static, so returned references and
 * FindPlainBinding's pointers stay valid afterwards.
 */
#include "Pages/core/ConfigTables.h"

#include "Services/TranslationMark.h"

#include <cmath>
#include <cstdio>

namespace tesk {

std::string TPlainBinding::Event() const {
    // Read-only rows, such as shown captions and visibility flags, hook no event. Check boxes,
    // whose property is "Checked", report through OnClick. Every other read-write property,
    // including track bar positions and edit text, reports through OnChange.
    if (options.Contains(boReadOnly)) return {};
    return property == "Checked" ? "OnClick" : "OnChange";
}

namespace {
// Prints with a fixed number of decimals, e.g. Fixed(0.7, 1) gives "0.7" and Fixed(35, 0) gives
// "35".
std::string Fixed(double v, int decimals) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}
} // namespace

std::vector<double> RangeValues(double first, double last, double step) {
    std::vector<double> values;
    // The count comes from the rounded quotient, so binary drift cannot drop the last value: 0.7
    // to 2.0 by 0.1 gives 1.3 / 0.1 ≈ 13, hence 14 values. With last a whole step or more below
    // first the loop never runs and the result is empty.
    const int count = static_cast<int>(std::lround((last - first) / step)) + 1;
    // Each value is first + i * step rather than a running sum, rounded to thousandths, so drift
    // never accumulates: 0.7 + 3 * 0.1 comes out as exactly 1.0.
    for (int i = 0; i < count; ++i) values.push_back(std::round((first + i * step) * 1000.0) / 1000.0);
    return values;
}

std::vector<std::string> RangeTexts(double first, double last, double step, int decimals) {
    std::vector<std::string> texts;
    // Captions come from the same generated values as a table would, so texts and values have the
    // same length and order; with 0 decimals, 20..50 by 5 reads "20", "25" … "50".
    for (double v : RangeValues(first, last, step)) texts.push_back(Fixed(v, decimals));
    return texts;
}

namespace {

using S = std::vector<std::string>;
using I = std::vector<int32_t>;
using D = std::vector<double>;

// Joins item lists and tables: the left operand is taken by value and extended, so chains like
// kDisabled + RangeTexts(...) + S{...} build a new vector left to right and leave kDisabled
// unchanged.
template <class T>
std::vector<T> operator+(std::vector<T> a, const std::vector<T>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The leading item of lists whose first entry switches a setting off; in array rows it pairs with
// the table's first value, e.g. 65535 or 255.
const S kDisabled{N_("Disabled")};

// Base of every combo row: binds "ItemIndex" with empty tables, default 0 and no hint; IntArray
// and DoubleArray build on it.
TPlainBinding Combo(std::string control, std::string section, std::string variable, TBindOptions options, S items) {
    return TPlainBinding{std::move(control), std::move(section), std::move(variable), "ItemIndex",
                         options,            std::move(items),   {},                  {}, 0, {}};
}
// Adds boIntArray and attaches the table, which pairs with the items by index, so the caller must
// pass both with equal length; def is one of the table's values, e.g. 1000 ms for the valve open
// time.
TPlainBinding IntArray(std::string control, std::string section, std::string variable, TBindOptions options,
                       S items, I table, int32_t def) {
    options.Include(boIntArray);
    TPlainBinding b = Combo(std::move(control), std::move(section), std::move(variable), options, std::move(items));
    b.intTable = std::move(table);
    b.defaultValue = def;
    return b;
}
TPlainBinding DoubleArray(std::string control, std::string section, std::string variable, TBindOptions options,
                          S items, D table, double def) {
    options.Include(boDoubleArray);
    TPlainBinding b = Combo(std::move(control), std::move(section), std::move(variable), options, std::move(items));
    b.doubleTable = std::move(table);
    b.defaultValue = def;
    return b;
}
// Check rows are always read-write booleans on "Checked"; only the hint varies.
TPlainBinding Check(std::string control, std::string section, std::string variable, std::string hint = {}) {
    return TPlainBinding{std::move(control), std::move(section), std::move(variable), "Checked",
                         {boReadWrite, boBoolValue}, {}, {}, {}, 0, std::move(hint)};
}
// Binds any other property with the options exactly as given, e.g. a track bar's "Position", a
// label's "Caption" or "Visible".
TPlainBinding Show(std::string control, std::string section, std::string variable, std::string property,
                   TBindOptions options) {
    return TPlainBinding{std::move(control), std::move(section), std::move(variable), std::move(property),
                         options, {}, {}, {}, 0, {}};
}
// Scales and rounds to the nearest whole number: 0.1 s with factor 1000 gives 100; factor 1 just
// turns a generated range into ints.
I Scaled(const D& values, double factor) {
    I table;
    for (double v : values) table.push_back(static_cast<int32_t>(std::lround(v * factor)));
    return table;
}

const TBindOptions kRW{boReadWrite};
const TBindOptions kRWDis{boReadWrite, boDisabledItem};

// Every row uses "AppBasic" except the actual RPM edit ("Local") and ChBConfEngineMazda
// ("AppStrategies").
std::vector<TPlainBinding> BuildInstallation() {
    const std::string B = "AppBasic";
    std::vector<TPlainBinding> t;
    t.push_back(Combo("CmBConfInjectionSystem", B, "ConfigInjectionSystem", {boReadWrite, boIntValue, boOneBased},
                      {N_("Sequential"), N_("Semi-Sequential"), N_("Fullgroup"), N_("Other")}));
    t.push_back(Combo("CmBConfIgnitionSystem", B, "ConfigIgnitionSystem", {boReadWrite, boIntValue, boOneBased},
                      {N_("1 coil per 1 cylinder (1:1)"), N_("DIS (/2)"), N_("Rev counter"), N_("Rev counter 2")}));
    // Binds the same variable as the ignition system combo, so both show one stored choice under
    // different captions.
    t.push_back(Combo("CmBConfIgnitionSystemDivider", B, "ConfigIgnitionSystem",
                      {boReadWrite, boIntValue, boOneBased}, {"1:1", "/2", N_("/cyl"), N_("/cyl * 2")}));
    t.push_back(Show("YedActualRpmValue", "Local", "LocalCamshaftRpmValue", "Text", {boReadWrite, boStringValue}));
    // 14 items "0.7" … "2.0" against 14 values; the default 1.0 is the fourth entry.
    t.push_back(DoubleArray("CmBConfWorkingPressure", B, "ConfigWorkingPressure", kRW, RangeTexts(0.7, 2.0, 0.1, 1),
                            RangeValues(0.7, 2.0, 0.1), 1.0));
    t.push_back(DoubleArray("CmBConfSwitchingTemp", B, "ConfigSwitchingTemp", kRW, RangeTexts(20, 50, 5),
                            RangeValues(20, 50, 5), 35));
    t.push_back(Check("ChBConfSwitchingTempAuto", B, "OptionSwitchingTempAuto",
                      N_("Auto calculating switch-over temperature")));
    // No value table: 13 items 400..1000 by 50 then 5 items 1200..2000 by 200, 18 in all.
    t.push_back(Combo("CmBConfSwitchingRpm", B, "ConfigSwitchingRpm", {boReadWrite, boFormatted, boOneBased},
                      RangeTexts(400, 1000, 50) + RangeTexts(1200, 2000, 200)));
    t.push_back(Combo("CmBConfSwitchingDelay", B, "ConfigSwitchingDelay", {boReadWrite, boFormatted},
                      RangeTexts(0, 5, 1) + S{"10", "20", "30", "40", "50", "60", "90", "120", "180", "240"}));
    // Nine entries, 0..5 s then 10, 20 and 30 s; the table holds them in milliseconds (0, 1000 …
    // 30000) while the items keep seconds.
    const D seconds = RangeValues(0, 5, 1) + D{10, 20, 30};
    t.push_back(IntArray("CmBConfValveOpenTime", B, "ConfigValveOpenTime", kRW,
                         RangeTexts(0, 5, 1) + S{"10", "20", "30"}, Scaled(seconds, 1000), 1000));
    // Fifteen items "0", "0.1" … "0.9", "1" … "5" against 0, 100 … 900, 1000 … 5000 ms; the
    // default 500 is item "0.5".
    const S tenthsTexts = S{"0"} + RangeTexts(0.1, 0.9, 0.1, 1) + RangeTexts(1, 5, 1);
    const I tenthsMs = I{0} + Scaled(RangeValues(0.1, 0.9, 0.1), 1000) + Scaled(RangeValues(1, 5, 1), 1000);
    t.push_back(IntArray("CmBConfCylinderSwitchTime", B, "ConfigCylinderSwitchTime", kRW, tenthsTexts, tenthsMs, 500));
    // Stored as the item index: 0 is "Disabled", 1..10 are the cycle counts themselves.
    t.push_back(Combo("CmBConfFuelOverlapCycles", B, "ConfigFuelOverlapCycles", {boReadWrite, boIntValue, boDisabledItem},
                      kDisabled + RangeTexts(1, 10, 1)));
    t.push_back(DoubleArray("CmBConfFuelOverlapTime", B, "ConfigFuelOverlapTime", kRW, RangeTexts(2, 8, 1),
                            RangeValues(2, 8, 1), 2));
    const S heating = kDisabled + S{N_("Enable if Tred <0"),  N_("Enable if Tred <5"),  N_("Enable if Tred <10"),
                                    N_("Enable if Tred <15"), N_("Enable if Tred <20"), N_("Enable if Tred <25"),
                                    N_("Enable if Tred <30"), N_("Enable if Tred <35"), N_("Enable if Tred <40"),
                                    N_("Enable if Tred <45"), N_("Enable if Tred <50")};
    // Twelve items against twelve values: 65535 pairs with "Disabled", then 0..50 by 5 for the
    // eleven thresholds; the default selects "Disabled".
    t.push_back(DoubleArray("CmBConfInjectorsHeatingTemp", B, "ConfigInjectorsHeatingTemp", kRWDis, heating,
                            D{65535} + RangeValues(0, 50, 5), 65535));
    t.push_back(Check("ChBConfHotEngineStartOnGas", B, "OptionHotEngineStartOnGas"));
    // The unit label's visibility follows the check box's own variable; it is read-only, so it
    // hooks no event.
    t.push_back(Show("LblOptionHotEngineStartonGasUnit", B, "OptionHotEngineStartOnGas", "Visible",
                     {boReadOnly, boBoolValue}));
    t.push_back(DoubleArray("CmBConfHotEngineStartOnGas", B, "ConfigHotStartTemp", kRW, RangeTexts(35, 70, 5),
                            RangeValues(35, 70, 5), 50));
    t.push_back(DoubleArray("CmBConfMinimalPressure", B, "ConfigMinimalPressure", kRW, RangeTexts(0.4, 1.4, 0.1, 1),
                            RangeValues(0.4, 1.4, 0.1), 0.5));
    S delayTexts = RangeTexts(0.1, 0.9, 0.1, 1) + S{"1", "1.5", "2", "2.5", "3", "3.5", "4", "4.5", "5"};
    D delayMs;
    // Values are built apart from the texts: 0.1..0.9 by 0.1 and 1..5 by 0.5, times 1000 and
    // rounded, giving 100 … 900 and 1000, 1500 … 5000. That is eighteen values for the eighteen
    // texts, kept as doubles.
    for (double v : RangeValues(0.1, 0.9, 0.1) + RangeValues(1, 5, 0.5)) delayMs.push_back(std::round(v * 1000));
    t.push_back(DoubleArray("CmBConfMinimalPressureDelay", B, "ConfigMinimalPressureDelay", kRW, delayTexts, delayMs, 500));
    // Fifteen items and values: 65535 for "Disabled", then the same 100 … 900 and 1000 … 5000 ms
    // as the cylinder switch time.
    t.push_back(IntArray("CmBConfPetrolSeqReturnTime", B, "ConfigPetrolSeqReturnTime", kRWDis,
                         kDisabled + RangeTexts(0.1, 0.9, 0.1, 1) + RangeTexts(1, 5, 1, 1),
                         I{65535} + Scaled(RangeValues(0.1, 0.9, 0.1), 1000) + Scaled(RangeValues(1, 5, 1), 1000),
                         65535));
    // 0.2 to 2.6 by 0.1 gives 25 values, 26 with the "Disabled" entry.
    t.push_back(DoubleArray("CmBConfMicroInjectionTime", B, "ConfigMicroInjectionTime", kRWDis,
                            kDisabled + RangeTexts(0.2, 2.6, 0.1, 1), D{65535} + RangeValues(0.2, 2.6, 0.1), 65535));
    t.push_back(Check("ChBConfPetrolInjPlusControl", B, "OptionPetrolInjPlusControl"));
    t.push_back(Check("ChBConfMasterMode", B, "OptionMasterMode"));
    t.push_back(Check("ChBConfEngineHemi", B, "OptionEngineHemi"));
    t.push_back(Check("ChBConfEngineTurbo", B, "OptionEngineTurbo"));
    t.push_back(Check("ChBConfEngineValvetronic", B, "OptionEngineValvetronic"));
    // Listed with the installation rows but stored in the strategies section.
    t.push_back(Check("ChBConfEngineMazda", "AppStrategies", "OptionAdvInjSysChangesSensing"));
    t.push_back(Check("ChBConfEngineStartStop", B, "OptionEngineStartStop"));
    // Items and values coincide, keeping the jump from 4 to 8 and 16; default 1.
    t.push_back(IntArray("CmBRpmAvgSamplesCount", B, "ConfigRpmAvgSamplesCount", kRW,
                         S{"1", "2", "3", "4", "8", "16"}, I{1, 2, 3, 4, 8, 16}, 1));
    t.push_back(Combo("CmBPressureSensorInputType", B, "ConfigPressureSensorInputType",
                      {boReadWrite, boIntValue, boDisabledItem},
                      {N_("Disabled"), N_("Lambda 0 - 1 V"), N_("Lambda 0 - 5 V"), N_("Lambda 5 - 0 V"),
                       N_("Lambda 0.8 - 1.6 V"), N_("Analog 0 - 5 V")}));
    return t;
}

// All rows use "AppStrategies"; the option sets below are shared by several rows.
std::vector<TPlainBinding> BuildStrategies() {
    const std::string St = "AppStrategies";
    const TBindOptions fmtDis{boReadWrite, boFormatted, boDisabledItem};
    const TBindOptions fmt{boReadWrite, boFormatted};
    const TBindOptions oneBased{boReadWrite, boOneBased};
    const TBindOptions position{boReadWrite, boIntValue};
    const TBindOptions caption{boReadOnly, boFormatted};
    const S loadTypes{N_("and load (petrol) >"), N_("and engine load >")};
    std::vector<TPlainBinding> t;
    t.push_back(Check("ChBConfStrategiesActive", St, "OptionStrategiesActive"));
    t.push_back(Show("GrBConfPetrolAutoRet", St, "OptionStrategiesActive", "Visible", {boReadOnly, boBoolValue}));
    // "Disabled" plus 400..2000 by 25 gives 66 items; this and the other fmtDis rows carry no
    // value table.
    t.push_back(Combo("CmBConfAutoRetRpmMin", St, "ConfigAutoRetRpmMin", fmtDis, kDisabled + RangeTexts(400, 2000, 25)));
    t.push_back(Combo("CmBConfAutoRetRpmMax", St, "ConfigAutoRetRpmMax", fmtDis, kDisabled + RangeTexts(3000, 8000, 250)));
    t.push_back(DoubleArray("CmBConfAutoRetTbMax", St, "ConfigAutoRetTbMax", kRWDis, kDisabled + RangeTexts(10, 30, 1),
                            D{65535} + RangeValues(10, 30, 1), 65535));
    t.push_back(Combo("CmBConfAutoRetLoadTbMax", St, "ConfigAutoRetLoadTbMax", fmtDis, kDisabled + RangeTexts(50, 95, 5)));
    t.push_back(Combo("CmBConfAutoRetLoadEngineMax", St, "ConfigAutoRetLoadEngineMax", fmtDis,
                      kDisabled + RangeTexts(50, 95, 5)));
    // The controller's table has one value (1.1) more than the list has items.
    t.push_back(DoubleArray("CmBConfAutoRetPcolMin", St, "ConfigAutoRetPcolMin", kRWDis,
                            kDisabled + RangeTexts(0.2, 1.0, 0.1, 1), D{255} + RangeValues(0.2, 1.1, 0.1), 255));
    t.push_back(DoubleArray("CmBConfAutoRetTgasMin", St, "ConfigAutoRetTgasMin", kRWDis,
                            kDisabled + RangeTexts(-10, 10, 1), D{65535} + RangeValues(-10, 10, 1), 65535));
    // Both load-type combos share the same two items, stored as ints.
    t.push_back(Combo("CmBConfAutoRetTgasLoadType", St, "ConfigAutoRetTgasLoadType",
                      {boReadWrite, boIntValue, boOneBased}, loadTypes));
    t.push_back(Combo("CmBConfAutoRetTgasLoadValue", St, "ConfigAutoRetTgasLoadValue", fmt, RangeTexts(20, 95, 5)));
    t.push_back(DoubleArray("CmBConfAutoRetTredMin", St, "ConfigAutoRetTredMin", kRWDis,
                            kDisabled + RangeTexts(15, 60, 5), D{65535} + RangeValues(15, 60, 5), 65535));
    t.push_back(Combo("CmBConfAutoRetTredLoadType", St, "ConfigAutoRetTredLoadType",
                      {boReadWrite, boIntValue, boOneBased}, loadTypes));
    t.push_back(Combo("CmBConfAutoRetTredLoadValue", St, "ConfigAutoRetTredLoadValue", fmt, RangeTexts(20, 95, 5)));
    t.push_back(IntArray("CmBConfAutoRetLongCutOffTime", St, "ConfigAutoRetLongCutOffTime", kRWDis,
                         kDisabled + RangeTexts(1, 10, 1), I{65535} + Scaled(RangeValues(1, 10, 1), 1000), 65535));
    // Same texts and millisecond table as the installation page's cylinder switch time, default
    // 500 (item "0.5").
    t.push_back(IntArray("CmBConfAutoRetLongCutOffCylTime", St, "ConfigAutoRetLongCutOffCylTime", kRW,
                         S{"0"} + RangeTexts(0.1, 0.9, 0.1, 1) + RangeTexts(1, 5, 1),
                         I{0} + Scaled(RangeValues(0.1, 0.9, 0.1), 1000) + Scaled(RangeValues(1, 5, 1), 1000), 500));
    // The track bar and a read-only caption label bind the same variable, so the label follows the
    // bar.
    t.push_back(Show("TrBConfAccelerationCorrect", St, "ConfigAccelerationCorrect", "Position", position));
    t.push_back(Show("LblConfAccelerationCorrect", St, "ConfigAccelerationCorrect", "Caption", caption));
    t.push_back(Show("TrBConfAccelerationAggressiveness", St, "ConfigAccelerationAggressiveness", "Position", position));
    // 24 items: "Disabled", a hand-written 500..4000 list with uneven steps, then 4100..5000 by
    // 100.
    t.push_back(Combo("CmBConfPetrolAddRpmMin", St, "ConfigPetrolAddRpmMin", fmtDis,
                      kDisabled + S{"500", "600", "700", "800", "900", "1000", "1250", "1500", "2000", "2500", "3000",
                                    "3500", "4000"} +
                          RangeTexts(4100, 5000, 100)));
    // 7 items 800..2000 by 200 then 14 items 2500..9000 by 500, 21 in all.
    t.push_back(Combo("CmBConfPetrolAddRpmMax", St, "ConfigPetrolAddRpmMax", {boReadWrite, boFormatted, boOneBased},
                      RangeTexts(800, 2000, 200) + RangeTexts(2500, 9000, 500)));
    // No boDisabledItem here: all 25 items 1..25 are real values, default 7.
    t.push_back(DoubleArray("CmBConfPetrolAddTbMin", St, "ConfigPetrolAddTbMin", oneBased, RangeTexts(1, 25, 1),
                            RangeValues(1, 25, 1), 7));
    S addValue;
    // 1 to 10 by 0.5 gives 19 values; whole ones print bare and halves with one decimal, e.g. "1",
    // "1.5", "2". The equality test holds because halves are exact in binary and RangeValues has
    // rounded away drift.
    for (double v : RangeValues(1, 10, 0.5)) addValue.push_back(Fixed(v, v == std::floor(v) ? 0 : 1));
    t.push_back(DoubleArray("CmBConfPetrolAddTbValue", St, "ConfigPetrolAddTbValue", oneBased, addValue,
                            RangeValues(1, 10, 0.5), 2));
    t.push_back(Show("TrBConfPetrolAddPetrolTimeDiv", St, "ConfigPetrolAddPetrolTimeDiv", "Position", position));
    t.push_back(DoubleArray("CmBConfCutOffPressLettingOff", St, "ConfigCutOffPressLettingOff", kRWDis,
                            kDisabled + RangeTexts(1.8, 3.0, 0.1, 1), D{65535} + RangeValues(1.8, 3.0, 0.1), 65535));
    t.push_back(DoubleArray("CmBConfCutOffEnrichTb", St, "ConfigCutOffEnrichTg", kRWDis, kDisabled + RangeTexts(1, 10, 1),
                            D{65535} + RangeValues(1, 10, 1), 65535));
    t.push_back(Combo("CmBConfCutOffEnrichRpm", St, "ConfigCutOffEnrichRpm", {boReadWrite, boFormatted, boOneBased},
                      {"1000", "1100", "1200", "1300", "1400", "1500", "2000", "2200", "2500", "2700", "3000", "3200",
                       "3500"}));
    // 1 to 5 by 0.1 gives 41 values, 42 items with "Disabled".
    t.push_back(DoubleArray("CmBConfMinInjectionTime", St, "ConfigMinInjectionTime", kRWDis,
                            kDisabled + RangeTexts(1, 5, 0.1, 1), D{65535} + RangeValues(1, 5, 0.1), 65535));
    // "Disabled", 16 values 15..30 by 1, then 35..50 by 5: 21 items and 21 values.
    t.push_back(DoubleArray("CmBConfMaxInjectionTime", St, "ConfigMaxInjectionTime", kRWDis,
                            kDisabled + RangeTexts(15, 30, 1) + S{"35", "40", "45", "50"},
                            D{65535} + RangeValues(15, 30, 1) + D{35, 40, 45, 50}, 65535));
    t.push_back(DoubleArray("CmBConfColdVagTred", St, "ConfigColdVagMaxTred", kRWDis, kDisabled + RangeTexts(15, 60, 5),
                            D{65535} + RangeValues(15, 60, 5), 65535));
    // 27 items 1500..8000 by 250, turned into ints with factor 1; default 4000.
    t.push_back(IntArray("CmBConfColdVagRpm", St, "ConfigColdVagMaxRpm", kRW, RangeTexts(1500, 8000, 250),
                         Scaled(RangeValues(1500, 8000, 250), 1), 4000));
    t.push_back(DoubleArray("CmBConfColdVagMaxGasTime", St, "ConfigColdVagMaxGasTime", kRW, RangeTexts(10, 30, 1),
                            RangeValues(10, 30, 1), 20));
    t.push_back(Check("ChBConfColdVagAutoMaxGasTime", St, "OptionColdVagAutoCalcGasTime",
                      N_("Auto calculating max gas time")));
    t.push_back(Check("ChBConfSemiSeqGasControl", St, "OptionSemiSeqGasControl"));
    t.push_back(Show("TrBConfInjectionSystemCorr", St, "ConfigInjectionSystemCorr", "Position", position));
    t.push_back(Show("LblConfInjectionSystemCorrVal", St, "ConfigInjectionSystemCorr", "Caption", caption));
    // Stored as the item index: 0 "Disabled", 1 and 2 the counts.
    t.push_back(Combo("CmBNumberOfShiftedInj", St, "ConfigNumberOfShiftedIgnitions",
                      {boReadWrite, boIntValue, boDisabledItem}, {N_("Disabled"), "1", "2"}));
    t.push_back(Check("ChBTbSignalFilter", St, "OptionPollPetrolReadingsEnabled"));
    t.push_back(Show("TbSignalFilterVal", St, "ConfigPollPetrolReadingsFilter", "Position", position));
    // Kept hidden on the page: the track bars show these values.
    t.push_back(Show("LblConfAccelerationAggressiveness", St, "ConfigAccelerationAggressiveness", "Caption", caption));
    t.push_back(Show("LblConfPetrolAddPetrolTimeDiv", St, "ConfigPetrolAddPetrolTimeDiv", "Caption", caption));
    t.push_back(Show("LblTbSignalFilterVal", St, "ConfigPollPetrolReadingsFilter", "Caption", caption));
    t.push_back(DoubleArray("CmBConfColdVagGasTimeOffset", St, "ConfigColdVagGasTimeOffset", kRW, RangeTexts(3, 10, 1),
                            RangeValues(3, 10, 1), 5));
    return t;
}

} // namespace

// Built on the first call, an initialization C++11 makes thread-safe, and returned unchanged by
// every later call.
const std::vector<TPlainBinding>& InstallationBindings() {
    static const std::vector<TPlainBinding> table = BuildInstallation();
    return table;
}

const std::vector<TPlainBinding>& StrategiesBindings() {
    static const std::vector<TPlainBinding> table = BuildStrategies();
    return table;
}

// Searches installation rows first, then strategies, and returns the first exact control-name
// match as a pointer into the static tables, or null when none matches.
const TPlainBinding* FindPlainBinding(const std::string& control) {
    for (const auto* table : {&InstallationBindings(), &StrategiesBindings()})
        for (const TPlainBinding& b : *table)
            if (b.control == control) return &b;
    return nullptr;
}

} // namespace tesk
