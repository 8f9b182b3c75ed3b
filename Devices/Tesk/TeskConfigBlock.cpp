/*
 * Describes the controller's configuration block twice, and the two descriptions must stay in
 * step. The first is a byte layout: BuildLayout runs once through TeskConfigLayout, gives each
 * field its offset in the order it is added and tags it with the group it belongs to. The second
 * is the set of typed variables that CreateTeskConfigVariables registers per section, with
 * defaults, units, conversion pairs and the release each one exists from. InstallTeskConfigCodec
 * then attaches handlers that ask the module to both the device list and the UI list. It also
 * points the read and write commands at the shared layout, so decoding and encoding walk the same
 * table.
 */
#include "Tesk/TeskConfigBlock.h"


#include "Tesk/TeskBlockCodec.h"
#include "Tesk/TeskBlocks.h"
#include "Tesk/TeskCommands.h"
#include "Tesk/TeskDevState.h"
#include "Tesk/TeskModule.h"

namespace tesk {

namespace {

using K = TeskFieldKind;

// Each offset is the running sum of the widths added before it, so inserting or resizing a field
// shifts every later one. Traced through, group A covers offsets 0 to 94 (95 bytes; plus four this
// is kTeskConfigMinFrame, just as kTeskConfigWriteFrame is kTeskConfigPayload plus four), and the
// last K field ends at 162, which is kTeskConfigPayload.
TeskBlockLayout BuildLayout() {
    TeskBlockLayout l;
    l.decoderName = "ReadConfiguration";
    l.minFrameLength = kTeskConfigMinFrame;
    // Matches the last group letter assigned below.
    l.newestRelease = 'K';
    uint16_t o = 0;
    // Each field takes the group that is current when it is added, and the letter matches the
    // release passed to Since for the same name in CreateTeskConfigVariables, e.g.
    // CamshaftRpmDivider in D.
    char group = 'A';
    // Captures o and group by reference, so reassigning group between calls retags every field
    // that follows. Width defaults to 1 and kind to Raw; the record is filled as offset, width,
    // name, group, kind.
    auto add = [&](const std::string& name, uint8_t width = 1, K kind = K::Raw) {
        l.fields.push_back({o, width, name, group, kind});
        // Cast back because the addition promotes to int while offsets are uint16_t.
        o = static_cast<uint16_t>(o + width);
    };
    add("ConfigFuelType");
    add("ConfigGasInjectors");
    // A two-byte field takes the next two offsets, here 2 and 3, so ConfigGasInjPwmFrequency lands
    // at 4.
    add("ConfigGasInjFullOpenTime", 2);
    add("ConfigGasInjPwmFrequency");
    add("ConfigGasInjPwmDuty");
    add("ConfigCylindersCount");
    add("ConfigInjectionSystem");
    add("ConfigInjectionSystemCorr", 1, K::SignedByte);
    add("ConfigRpmSource");
    add("ConfigIgnitionSystem");
    for (const char* n : {"ConfigWorkingPressure", "ConfigSwitchingTemp", "ConfigSwitchingRpm", "ConfigSwitchingDelay",
                          "ConfigValveOpenTime", "ConfigCylinderSwitchTime"})
        add(n, 2);
    add("ConfigFuelOverlapCycles");
    for (const char* n : {"ConfigFuelOverlapTime", "ConfigInjectorsHeatingTemp", "ConfigMinimalPressure"}) add(n, 2);
    add("ConfigMinimalPressureDelay");
    add("ConfigPetrolSeqReturnTime", 2);
    add("ConfigMicroInjectionTime", 2);
    for (const char* n : {"ConfigGasLevelSensor", "ConfigReducerTempSensor", "ConfigPressureSensor", "PanelLedThreshold0",
                          "PanelLedThreshold1", "PanelLedThreshold2", "PanelLedThreshold3", "PanelDarkAtdValue"})
        add(n);
    // One byte wide in the layout, of kind LowByteOfWord, while the variable of the same name is
    // created as a two-byte W100 value.
    add("ConfigNozzleSize", 1, K::LowByteOfWord);
    add("ConfigEnginePower", 2);
    add("ConfigEngineCubicCapacity", 2);
    add("ConfigAccelerationCorrect");
    for (const char* n : {"ConfigPetrolAddRpmMin", "ConfigPetrolAddRpmMax", "ConfigPetrolAddTbMin", "ConfigPetrolAddTbValue",
                          "ConfigCutOffPressLettingOff", "ConfigCutOffEnrichTg", "ConfigCutOffEnrichRpm",
                          "ConfigMinInjectionTime", "ConfigMaxInjectionTime", "ConfigAutoRetRpmMin", "ConfigAutoRetRpmMax",
                          "ConfigAutoRetTbMax"})
        add(n, 2);
    for (const char* n : {"ConfigAutoRetLoadTbMax", "ConfigAutoRetLoadEngineMax", "ConfigAutoRetPcolMin"}) add(n);
    add("ConfigAutoRetTgasMin", 2);
    add("ConfigAutoRetTgasLoadType");
    add("ConfigAutoRetTgasLoadValue");
    add("ConfigAutoRetTredMin", 2);
    add("ConfigAutoRetTredLoadType");
    add("ConfigAutoRetTredLoadValue");
    add("ConfigAutoRetLongCutOffTime", 2);
    add("ConfigAutoRetLongCutOffCylTime", 2);
    for (const char* n : {"BankInjectorBits", "PanelLinBitOptions", "ConfigBasicBitOptions", "ConfigStrategiesBitOptions",
                          "ConfigAccelerationAggressiveness", "ConfigPetrolAddPetrolTimeDiv", "PanelBuzzerVolume"})
        add(n);
    // Group B starts at offset 95, where group A ends.
    group = 'B';
    // Eight signed bytes at offsets 95 to 102, suffixed 1 to 8.
    for (int i = 1; i <= 8; ++i) add("ConfigInjectorCorrection" + std::to_string(i), 1, K::SignedByte);
    add("ConfigNumberOfShiftedIgnitions");
    add("ConfigBank2CorrMult", 2);
    add("ConfigBank2CorrOffset", 2);
    group = 'C';
    // The names end in an underscore, and the variables built in CreateTeskConfigVariables use
    // exactly the same spelling.
    for (int i = 1; i <= 8; ++i) add("ConfigIgnitionSequence_" + std::to_string(i) + "_");
    group = 'D';
    add("ConfigPollPetrolReadingsFilter");
    add("CamshaftRpmDivider");
    group = 'E';
    add("PanelLowGasLevelIndicMethod");
    add("PanelLinBitOptions2");
    group = 'F';
    // The only field of kind WrittenAsOne in the table.
    add("TankLevelInputType", 1, K::WrittenAsOne);
    for (const char* n : {"AccelTbRpmCorrect", "AccelTbRpmAggressiv", "AccelTbRpmPeriod", "ConfigParamsExtended",
                          "GasInjFromRpmInterval", "GasInjFromRpmHysteresis", "GasInjFromRpmMaxTime"})
        add(n);
    group = 'I';
    for (const char* n : {"DriverPanelType", "AccelTbInjsAggressiv", "AccelTbInjsCount1", "AccelTbInjsCount2",
                          "AccelTbInjsCount3", "AccelTbInjsPercent1", "AccelTbInjsPercent2", "AccelTbInjsPercent3",
                          "AccelTbInjsCountCutOff", "AccelTbInjsPercentCutOff", "ConfigParamsExtended2",
                          "ConfigParamsExtended3"})
        add(n);
    group = 'J';
    add("ConfigBasicBitOptions2");
    add("ConfigStrategiesBitOptions2");
    for (const char* n : {"ConfigColdVagMaxTred", "ConfigColdVagMaxRpm", "ConfigColdVagMaxGasTime"}) add(n, 2);
    add("ConfigPressureSensorInputType");
    add("ConfigRpmAvgSamplesCount");
    add("ConfigDelayTankLevel", 2);
    add("ConfigDelayLightLevel");
    add("PanelLinBitOptions3");
    add("ConfigColdVagGasTimeOffset", 2);
    // Group K ends the table at offset 162, equal to kTeskConfigPayload, so a field appended here
    // would no longer fit that constant or kTeskConfigWriteFrame.
    group = 'K';
    add("ConfigCutOffPressLettingOffTg", 2);
    add("ConfigCutOffPressLettingOffSpace");
    add("ConfigCutOffPressEnrichSpace");
    add("ConfigHotStartTemp", 2);
    return l;
}

// ---- conversion pairs by their short names
#define TESK_PAIR(name, dec, enc)                                                                     \
    struct name {                                                                                     \
        static constexpr auto Decode = &dec;                                                          \
        static constexpr auto Encode = &enc;                                                          \
    };
// Each pair bundles the raw-to-value and value-to-raw functions of one scaling, so Real takes them
// as a single template argument; for example, W100 turns the word 3500 into 35 and back.
TESK_PAIR(Tk, RawWordTicksToDoubleTimeMillis, ValueDoubleTimeMillisToWordTicks)
TESK_PAIR(TkD, RawWordTicksToDoubleTimeMillisDisabled, ValueDoubleTimeMillisToWordTicksDisabled)
TESK_PAIR(TkR, RawWordTicksToDoubleTimeMillisRounded, ValueDoubleTimeMillisToWordTicksRounded)
TESK_PAIR(STkR, RawSmallTicksToDoubleTimeMillisRounded, ValueDoubleTimeMillisToSmallTicksRounded)
TESK_PAIR(W100, RawWordDiv100ToDoubleValue, ValueDoubleMul100ToRawWord)
TESK_PAIR(W100D, RawWordDiv100ToDoubleValueDisabled, ValueDoubleMul100ToRawWordDisabled)
TESK_PAIR(B100D, RawByteDiv100ToDoubleValueDisabled, ValueDoubleMul100ToRawByteDisabled)
TESK_PAIR(BX100, RawByteMul100ToDoubleValue, ValueDoubleDiv100ToRawByte)
TESK_PAIR(BX2, RawByteMul2ToDoubleValue, ValueDoubleDiv2ToRawByte)
TESK_PAIR(SB, RawSignedByteToDoubleValue, ValueDoubleToRawSignedByte)
#undef TESK_PAIR

template <class Pair>
TDoubleVariable& Real(TeskVarBuilder& b, std::string_view name, double def, std::string_view unit, uint16_t length,
                      char release = 'A', const char* format = nullptr) {
    // Builds a double variable that decodes and encodes through Pair, then marks the release it
    // exists from; 'A' is the default, used for first-group fields. When a format is given, it
    // replaces the display format.
    auto& v = Since(b.DoubleParam<Pair::Decode, Pair::Encode>(name, def, unit, length), release);
    if (format) v.SetDisplayFormat(format);
    return v;
}

// Without its module the list cannot know whether a controller answers.
void FuelTypeText(TVariable& v, std::string& text) { text = FormatConfigFuelTypeAsString(v.IntValue(), false); }
// Scales the raw ATD byte by 5/255 and prints it with the variable's display format.
void GasLevelText(TVariable& v, std::string& text) { text = FormatGasLevelValueAsString(v.DisplayFormat(), v.IntValue()); }
// Code 255, like any other code without a text, shows as Disabled.
void SensorInputTypeText(TVariable& v, std::string& text) { text = FormatPressureSensorInputTypeAsString(v.IntValue()); }

} // namespace

// Built on the first call; a function-local static is initialised exactly once even with
// concurrent callers, and every later call returns the same table.
const TeskBlockLayout& TeskConfigLayout() {
    static const TeskBlockLayout layout = BuildLayout();
    return layout;
}

// The length depends on which groups releaseHas accepts, and is computed from the shared layout.
int TeskConfigFrameLength(const TeskReleaseTest& releaseHas) {
    return TeskBlockFrameLength(TeskConfigLayout(), releaseHas);
}

// ---- variables

void CreateTeskConfigVariables(TDevStateTesk& state) {
    // Each builder registers into one section of state, here snAppBasic. Every name used below has
    // a field of the same spelling in BuildLayout.
    TeskVarBuilder basic(state, snAppBasic);
    // The list-only handler shows "?" for every value until InstallConfigHandlers replaces it.
    basic.ByteParam("ConfigFuelType", 1).SetOnValueToString(MakeHandler<&FuelTypeText>());
    basic.ByteParam("ConfigGasInjectors", 2);
    // TkR passes 3.3 × 187 = 617.1 through TruncScaled and reads the value back rounded to two
    // decimals. A negative time, or one that reaches 0xFFFF ticks, is written as the sentinel.
    Real<TkR>(basic, "ConfigGasInjFullOpenTime", 3.3, "ms", 2);
    basic.ByteParam("ConfigGasInjPwmFrequency", 125);
    basic.ByteParam("ConfigGasInjPwmDuty", 38);
    basic.ByteParam("ConfigCylindersCount", 4);
    basic.ByteParam("ConfigInjectionSystem", 1);
    basic.ByteParam("ConfigRpmSource", 1);
    basic.ByteParam("ConfigIgnitionSystem", 1);
    // Exists from release D, matching its group in the layout.
    Since(basic.ByteParam("CamshaftRpmDivider", 1), 'D');
    // W100 stores the value × 100 as a signed word, so 1.0 bar is stored as 100 and 35 C.deg as
    // 3500.
    Real<W100>(basic, "ConfigWorkingPressure", 1.0, "bar", 2);
    Real<W100>(basic, "ConfigSwitchingTemp", 35, "C.deg", 2);
    basic.WordParam("ConfigSwitchingRpm", 400, "r/min");
    basic.WordParam("ConfigSwitchingDelay", 20, "sec");
    basic.WordParam("ConfigValveOpenTime", 2000, "ms");
    basic.WordParam("ConfigCylinderSwitchTime", 500, "ms");
    basic.ByteParam("ConfigFuelOverlapCycles", 255, "cycles");
    Real<Tk>(basic, "ConfigFuelOverlapTime", 3, "ms", 2);
    Real<W100D>(basic, "ConfigInjectorsHeatingTemp", 15, "C.deg", 2);
    Real<W100>(basic, "ConfigMinimalPressure", 0.5, "bar", 2);
    // BX100 stores a hundredth of the value in one byte: 400 ms becomes 4, so only multiples of
    // 100 up to 25500 survive a round trip.
    Real<BX100>(basic, "ConfigMinimalPressureDelay", 400, "ms", 1);
    basic.WordParam("ConfigPetrolSeqReturnTime", 65535, "ms");
    Real<TkD>(basic, "ConfigMicroInjectionTime", 1.1, "ms", 2);
    basic.ByteParam("ConfigReducerTempSensor", 1);
    basic.ByteParam("ConfigPressureSensor", 2);
    // The default 255 is the code that FormatPressureSensorInputValueAsString shows as "----" and
    // FormatPressureSensorInputTypeAsString, through its default case, shows as Disabled.
    Since(basic.ByteParam("ConfigPressureSensorInputType", 255), 'J').SetOnValueToString(MakeHandler<&SensorInputTypeText>());
    Since(basic.ByteParam("ConfigRpmAvgSamplesCount", 1), 'J');
    Real<W100>(basic, "ConfigHotStartTemp", 50, "C.deg", 2, 'K');
    basic.BitsParam("ConfigBasicBitOptions", 0);
    Since(basic.BitsParam("ConfigBasicBitOptions2", 0), 'J');

    TeskVarBuilder strat(state, snAppStrategies);
    // SB rounds to a signed byte clamped to -128..127, so -5 % is stored as 0xFB.
    Real<SB>(strat, "ConfigAccelerationCorrect", 0, "%", 1, 'A', "%.0f");
    strat.WordParam("ConfigPetrolAddRpmMin", 65535, "r/min");
    strat.WordParam("ConfigPetrolAddRpmMax", 8000, "r/min");
    Real<Tk>(strat, "ConfigPetrolAddTbMin", 7.0, "ms", 2);
    Real<Tk>(strat, "ConfigPetrolAddTbValue", 2.0, "ms", 2);
    Real<W100D>(strat, "ConfigCutOffPressLettingOff", 2.5, "bar", 2);
    Real<TkD>(strat, "ConfigCutOffEnrichTg", 65535, "ms", 2);
    strat.WordParam("ConfigCutOffEnrichRpm", 1000, "r/min");
    Real<Tk>(strat, "ConfigCutOffPressLettingOffTg", 4, "ms", 2, 'K');
    // BX2 halves into one byte: 40 ms is stored as 20, and odd values round half to even, so 41
    // becomes 20 and 43 becomes 22.
    Real<BX2>(strat, "ConfigCutOffPressLettingOffSpace", 40, "ms", 1, 'K');
    Real<BX2>(strat, "ConfigCutOffPressEnrichSpace", 80, "ms", 1, 'K');
    strat.SmallIntParam("ConfigInjectionSystemCorr", 0, "%");
    Real<TkD>(strat, "ConfigMinInjectionTime", 65535, "ms", 2);
    Real<TkD>(strat, "ConfigMaxInjectionTime", 35.0, "ms", 2);
    strat.WordParam("ConfigAutoRetRpmMin", 65535, "r/min");
    strat.WordParam("ConfigAutoRetRpmMax", 65535, "r/min");
    Real<TkD>(strat, "ConfigAutoRetTbMax", 65535, "ms", 2);
    strat.ByteParam("ConfigAutoRetLoadTbMax", 255, "%");
    strat.ByteParam("ConfigAutoRetLoadEngineMax", 255, "%");
    Real<B100D>(strat, "ConfigAutoRetPcolMin", 255, "bar", 1);
    Real<W100D>(strat, "ConfigAutoRetTgasMin", 65535, "C.deg", 2);
    strat.ByteParam("ConfigAutoRetTgasLoadType", 1);
    strat.ByteParam("ConfigAutoRetTgasLoadValue", 90, "%");
    Real<W100D>(strat, "ConfigAutoRetTredMin", 65535, "C.deg", 2);
    strat.ByteParam("ConfigAutoRetTredLoadType", 1);
    strat.ByteParam("ConfigAutoRetTredLoadValue", 90, "%");
    strat.WordParam("ConfigAutoRetLongCutOffTime", 65535, "ms");
    strat.WordParam("ConfigAutoRetLongCutOffCylTime", 500, "ms");
    strat.ByteParam("ConfigAccelerationAggressiveness", 5);
    strat.ByteParam("ConfigPetrolAddPetrolTimeDiv", 0);
    Since(strat.ByteParam("ConfigNumberOfShiftedIgnitions", 255), 'B');
    // Creates eight variables, ConfigIgnitionSequence_1_ to _8_, all from release C with default
    // 0.
    for (int i = 1; i <= 8; ++i) Since(strat.ByteParam("ConfigIgnitionSequence_" + std::to_string(i) + "_", 0), 'C');
    Since(strat.ByteParam("ConfigPollPetrolReadingsFilter", 5), 'D');
    Real<W100D>(strat, "ConfigColdVagMaxTred", 65535, "C.deg", 2, 'J', "%.0f");
    Since(strat.WordParam("ConfigColdVagMaxRpm", 4000, "r/min"), 'J');
    Real<TkD>(strat, "ConfigColdVagMaxGasTime", 20, "ms", 2, 'J', "%.0f");
    Real<TkD>(strat, "ConfigColdVagGasTimeOffset", 5, "ms", 2, 'J', "%.0f");
    strat.BitsParam("ConfigStrategiesBitOptions", 0);
    Since(strat.BitsParam("ConfigStrategiesBitOptions2", 0), 'J');

    TeskVarBuilder panel(state, snAppPanel);
    panel.ByteParam("ConfigGasLevelSensor", 2);
    // Defaults for PanelLedThreshold0 to 3, in index order.
    const int thresholds[4] = {190, 143, 92, 40};
    for (int i = 0; i < 4; ++i) {
        auto& v = panel.ByteParam("PanelLedThreshold" + std::to_string(i), thresholds[i], "ATD");
        // GasLevelText scales by 5/255 before formatting, so the default 190 becomes 3.725…, shown
        // as 3.73 with two decimals.
        v.SetCustomFormatting("%.2f V", MakeHandler<&GasLevelText>());
    }
    panel.ByteParam("PanelDarkAtdValue", 210, "ATD");
    panel.ByteParam("PanelBuzzerVolume", 20);
    Since(panel.ByteParam("PanelLowGasLevelIndicMethod", 1), 'E');
    Since(panel.ByteParam("TankLevelInputType", 1), 'F');
    Since(panel.ByteParam("DriverPanelType", 1), 'I');
    Since(panel.WordParam("ConfigDelayTankLevel", 2000), 'J');
    Since(panel.ByteParam("ConfigDelayLightLevel", 3), 'J');
    panel.BitsParam("PanelLinBitOptions", 85);
    Since(panel.BitsParam("PanelLinBitOptions2", 1), 'E');
    Since(panel.BitsParam("PanelLinBitOptions3", 0), 'J');

    TeskVarBuilder nozzle(state, snAppNozzle);
    // Created as a two-byte W100 value (1.5 mm is 150), while the layout gives this name a
    // one-byte LowByteOfWord field.
    Real<W100>(nozzle, "ConfigNozzleSize", 1.5, "mm", 2);
    nozzle.WordParam("ConfigEnginePower", 0, "kW");
    nozzle.WordParam("ConfigEngineCubicCapacity", 0, "ccm");

    TeskVarBuilder bank(state, snAppBank);
    for (int i = 1; i <= 8; ++i) Since(bank.SmallIntParam("ConfigInjectorCorrection" + std::to_string(i), 0, "%"), 'B');
    auto& mult = Since(bank.SmallIntParam("ConfigBank2CorrMult", 0, "%"), 'B');
    // The word converters replace the small-int ones. A value of 0 % encodes as (0/100 + 1) × 1024
    // = 1024, and 25 % as 1280.
    mult.SetOnValueToRaw(TeskValueToRaw<&ValueWordMultToRawWord>());
    mult.SetOnRawToValue(TeskRawToValue<&RawWordMultToWordValue>());
    mult.ResetDefault(false);
    // STkR keeps the sign, so -1 ms is stored as -187 ticks in two's complement, 0xFF45.
    Real<STkR>(bank, "ConfigBank2CorrOffset", 0, "ms", 2, 'B', "%.2f");
    bank.BitsParam("BankInjectorBits", 0);

    TeskVarBuilder ext(state, snAppConfExtd);
    Real<SB>(ext, "AccelTbRpmCorrect", 0, "%", 1, 'F', "%.0f");
    Since(ext.ByteParam("AccelTbRpmAggressiv", 25, "%"), 'F');
    Since(ext.ByteParam("AccelTbRpmPeriod", 10), 'F');
    Since(ext.ByteParam("GasInjFromRpmInterval", 10, "%"), 'F');
    Since(ext.ByteParam("GasInjFromRpmHysteresis", 10, "%"), 'F');
    Since(ext.ByteParam("GasInjFromRpmMaxTime", 18, "ms"), 'F');
    Since(ext.ByteParam("AccelTbInjsAggressiv", 10, "%"), 'I');
    const int counts[3] = {2, 1, 0};
    // AccelTbInjsCount1 to 3 default to 2, 1 and 0.
    for (int i = 0; i < 3; ++i) Since(ext.ByteParam("AccelTbInjsCount" + std::to_string(i + 1), counts[i]), 'I');
    const double percents[3] = {100, 50, 0};
    for (int i = 0; i < 3; ++i)
        Real<SB>(ext, "AccelTbInjsPercent" + std::to_string(i + 1), percents[i], "%", 1, 'I', "%.0f");
    Since(ext.ByteParam("AccelTbInjsCountCutOff", 1), 'I');
    Real<SB>(ext, "AccelTbInjsPercentCutOff", 100, "%", 1, 'I', "%.0f");
    Since(ext.BitsParam("ConfigParamsExtended", 0), 'F');
    Since(ext.BitsParam("ConfigParamsExtended2", 0), 'I');
    Since(ext.BitsParam("ConfigParamsExtended3", 0), 'I');
}

// ---- handlers that ask the module

namespace {

// A value loaded from a file that the connected release does not know is replaced.
TValueVersionValidation Validator(TModuleTesk& module, const char* release, int32_t (*rule)(int32_t, bool)) {
    // Captures module by reference, so the module must outlive every variable holding this
    // handler. Returns true only when it changed the value.
    return [&module, release, rule](TVariable& v) {
        // The answer from module.CheckMinReleaseVersion becomes the rule's flag. For example,
        // ValidConfigRpmSource(5, false) returns 1, so a source of 5 is reset to 1 when the flag
        // is false.
        const int32_t valid = rule(v.IntValue(), module.CheckMinReleaseVersion(release));
        if (valid == v.IntValue()) return false;
        v.SetIntValue(valid);
        return true;
    };
}

// Looks variables up by name in list, so it relies on CreateTeskConfigVariables having created
// these names there.
void InstallConfigHandlers(TModuleTesk& module, TDevStateTesk& list) {
    // Replaces FuelTypeText so that the fuel type can show LPG or CNG once
    // module.ModuleCompatible() is true.
    list.Var("ConfigFuelType").SetOnValueToString([&module](TVariable& v, std::string& text) {
        text = FormatConfigFuelTypeAsString(v.IntValue(), module.ModuleCompatible());
    });
    list.Var("ConfigRpmSource").SetOnValidateValue(Validator(module, "D", &ValidConfigRpmSource));
    list.Var("DriverPanelType").SetOnValidateValue(Validator(module, "J", &ValidDriverPanelType));
}

} // namespace

// ---- codec

void InstallTeskConfigCodec(TModuleTesk& module) {
    // The device list and the UI list each hold their own variables of these names, so each gets
    // the handlers.
    InstallConfigHandlers(module, module.DevState());
    InstallConfigHandlers(module, module.UIState());
    // Shorter than its release's block: a faulty answer, nothing of it is taken.
    module.SetBlockDecoder(cmdTeskReadConfiguration, [&module](const TAnswerArray& answer, int len, int offset, int) {
        // The trailing int is ignored; the answer, len and offset go with the shared layout into
        // the device list.
        DecodeTeskAnswer(module, TeskConfigLayout(), answer, len, offset, TeskDeviceAccess(module.DevState()));
    });
    // The groups the controller's release has; the bytes of the newer ones stay 0.
    module.SetBlockEncoder(cmdTeskWriteConfiguration, [&module](TCommandArray& request, int) {
        // Every request is kTeskConfigWriteFrame long, and module.ReleaseTest() decides which
        // groups are filled.
        EncodeTeskRequest(request, kTeskConfigWriteFrame, TeskConfigLayout(), module.ReleaseTest(),
                          TeskDeviceAccess(module.DevState()));
    });
}

} // namespace tesk
