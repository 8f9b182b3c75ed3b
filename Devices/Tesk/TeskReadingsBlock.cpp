/*
 * Describes the controller's readings answer and turns it into variables. A byte layout, built
 * once, maps offsets and widths to variable names, each tagged with the release that first sends
 * it. CreateTeskReadingsVariables makes the variables under those same names, with their
 * conversions and texts. InstallTeskReadingsCodec registers ReadingsDecoder for the readings
 * command, and it writes each decoded field into the device-state list. The gas injection times
 * are held back until the rest is decoded, because they may be replaced by times scaled from the
 * petrol time through the model points. The same call also hangs colour and text handlers on both
 * the device-state and UI lists, each bound to its own list.
 */
#include "Tesk/TeskReadingsBlock.h"

#include <algorithm>
#include <cmath>

#include "Services/Format.h"
#include "Device/Manager.h"
#include "Tesk/TeskBlockCodec.h"
#include "Tesk/TeskBlocks.h"
#include "Tesk/TeskCalibrationBlock.h"
#include "Tesk/TeskConversions.h"
#include "Tesk/TeskDevState.h"
#include "Tesk/TeskModule.h"

namespace tesk {

namespace {

// For example, ("RealGasMapPointsCount", 3000) gives "RealGasMapPointsCount3000".
std::string Numbered(const char* prefix, int i) { return prefix + std::to_string(i); }

void FormatMinSec(TVariable& v, std::string& text) { text = FormatLongTimeSecondsAsMinSec(v.IntValue()); }
TValueToStringConversion MinSecText() { return MakeHandler<&FormatMinSec>(); }

// Each field carries an offset, a width in bytes, a variable name, the first release that sends it
// and how its bytes are read. The decoder depends on the field order as well as on the offsets.
TeskBlockLayout BuildLayout() {
    TeskBlockLayout l;
    l.decoderName = "GetReadings";
    l.minFrameLength = kTeskReadingsMinFrame;
    l.newestRelease = 'K';
    auto& f = l.fields;
    auto add = [&](uint16_t off, uint8_t width, std::string name, char rel = 'A',
                   TeskFieldKind kind = TeskFieldKind::Raw) { f.push_back({off, width, std::move(name), rel, kind}); };
    // The petrol times fill offsets 0 to 14 and the gas times 16 to 30, two bytes each. The
    // decoder finds the gas times as fields 8 to 15 by this order.
    for (int c = 1; c <= 8; ++c) add(static_cast<uint16_t>(2 * (c - 1)), 2, "RealTimePetrol_" + std::to_string(c));
    for (int c = 1; c <= 8; ++c) add(static_cast<uint16_t>(16 + 2 * (c - 1)), 2, "RealTimeLPG_" + std::to_string(c));
    // o is the running offset, and seq lays its items back to back from it. RealRPM starts at 32,
    // and the list below ends at 83, where the petrol map-point counts begin.
    uint16_t o = 32;
    auto seq = [&](std::initializer_list<std::pair<const char*, uint8_t>> items, char rel = 'A',
                   TeskFieldKind kind = TeskFieldKind::Raw) {
        for (const auto& [name, width] : items) {
            add(o, width, name, rel, kind);
            o = static_cast<uint16_t>(o + width);
        }
    };
    // Default release 'A', raw bytes.
    seq({{"RealRPM", 2}, {"RealAvgTb", 2}, {"RealAvgTg", 2}, {"RealPcol", 2}, {"RealPsys", 2}, {"RealPred", 2},
         {"RealTred", 2}, {"RealTgas", 2}, {"RealLoadTb", 1}, {"RealLoadTg", 1}, {"RealSupplyVoltage", 2},
         {"RealTankLevel", 1}, {"RealLightLevelSensor", 1}, {"RealPanelOutputs", 1}, {"RealSystemState", 1},
         {"RealSystemWorkType", 1}, {"RealEmulatorLatch", 1}, {"RealEmulatorTransistorPort", 1},
         {"RealEmulatorRelayPort", 1}, {"RealValvePin", 1}, {"RealWorkTimeOnPetrol", 4}, {"RealWorkTimeOnGas", 4},
         {"RealActualErrorsCount", 1}, {"RealEepromErrorsCount", 1}, {"RealLastPetrolMapPointIdx", 1},
         {"RealLastGasMapPointIdx", 1}, {"RealActualInjectionSystem", 1}, {"RealFoundInjectionSystem", 1},
         {"RealCalibrationState", 1}, {"RealCalibrationStatus", 1}, {"RealCalibrationStep", 2},
         {"RealAutoSetupState", 1}, {"RealAutoSetupStatus", 1}, {"RealAutoSetupStep", 1}, {"RealBitsInfoToSoft", 1}});
    // r takes 2000, 3000, 4000, 5000 and 6000, so each series adds five one-byte fields. The
    // petrol series fills 83 to 87 and the gas series 88 to 92.
    for (int r = 2000; r <= 6000; r += 1000) add(o++, 1, Numbered("RealPetrolMapPointsCount", r));
    for (int r = 2000; r <= 6000; r += 1000) add(o++, 1, Numbered("RealGasMapPointsCount", r));
    for (int i = 1; i <= 4; ++i) add(o++, 1, Numbered("RealSystemStateFlags", i));
    seq({{"RealNumOfEmergencyStarts", 1}, {"RealNumOfResets", 1}, {"RealTempPCB", 2}, {"RealHighestTempPCB", 2}});
    // The correction values are signed bytes.
    seq({{"RealActualPsysCorrVal", 1}, {"RealActualTgasCorrVal", 1}, {"RealActualRpmCorrVal", 1},
         {"RealActualPcolCorrVal", 1}, {"RealActualMapAdaptCorrVal", 1}},
        'A', TeskFieldKind::SignedByte);
    seq({{"RealEmulatorsOnOffMask", 1}, {"RealEngineLoad", 1}, {"RealTransistorEmulatorOnOffMask", 1}});
    // From here on, the release letters never go down along the list. The fields an older release
    // sends are therefore always a leading part of the layout.
    seq({{"LeftInspectionDistance", 2}}, 'B');
    seq({{"RealActualMapCorrsBank1Val", 1}, {"RealActualMapCorrsBank2Val", 1}}, 'B', TeskFieldKind::SignedByte);
    seq({{"RealActualOBDAdaptCorrValB1", 1}, {"RealActualOBDAdaptCorrValB2", 1}, {"RealActualTredCorrVal", 1}}, 'C',
        TeskFieldKind::SignedByte);
    seq({{"RealBitsInfoToSoft2", 1}}, 'C');
    seq({{"RealSystemStateHelper1", 1}}, 'E');
    seq({{"RealAutoVerificationState", 1}, {"RealCylinderIsCarAccelTbRpm", 1}, {"RealRpmInt", 2},
         {"RealLearnFromButtonCounter", 1}},
        'F');
    seq({{"RealCyl1AddingPetrolStartTime", 2}, {"RealCyl1AddingPetrolModelCalcDelay", 2},
         {"RealCyl1AddPetrolTimeForModelCalculation", 2}},
        'G');
    seq({{"RealCylinderIsCarAccelTbInjs", 1}}, 'I');
    // Sixteen one-byte debug counters, in two series of eight.
    for (int i = 1; i <= 8; ++i) add(o++, 1, "RealDebugCounters1_" + std::to_string(i), 'I');
    for (int i = 1; i <= 8; ++i) add(o++, 1, "RealDebugCounters2_" + std::to_string(i), 'I');
    seq({{"RealWasPetrolInLastTimes", 1}, {"RealCalcSwitchTemp", 2}}, 'I');
    // Release 'J' fields are the last ones; newestRelease above is 'K'.
    seq({{"RealPressureSensorInputValue", 2}, {"RealTankLevelATD", 1}, {"RealLightLevelATD", 1},
         {"RealBitsInfoToSoft3", 1}, {"RealSystemStateFlags5", 1}, {"RealPanelRGBhelper1", 1},
         {"RealPanelRGBhelper2", 1}, {"RealPanelRgbLedSwitchNotify", 1}, {"RealPanelRgbLedSwitchNotifyColor", 1}},
        'J');
    return l;
}

} // namespace

// ---- variables

void CreateTeskReadingsVariables(TDevStateTesk& state) {
    // Every name created here and also in the layout must match exactly. The decoder resolves each
    // layout name with Var at install time.
    TeskVarBuilder b(state, snAppReadings);
    // ticks, div100 and volts255 each set a raw-to-value conversion and return the same variable,
    // so they nest inside SetTexts and Since.
    const auto ticks = [](TDoubleVariable& v) -> TDoubleVariable& {
        v.SetOnRawToValue(TeskRawToValue<&RawWordTicksToDoubleTimeMillis>());
        return v;
    };
    const auto div100 = [](TDoubleVariable& v) -> TDoubleVariable& {
        v.SetOnRawToValue(TeskRawToValue<&RawWordDiv100ToDoubleValue>());
        return v;
    };
    const auto volts255 = [](TDoubleVariable& v) -> TDoubleVariable& {
        v.SetOnRawToValue(TeskRawToValue<&RawByteMul5Div255ToDoubleValue>());
        v.SetDisplayFormat("%.2f");
        return v;
    };
    // The names match the first sixteen layout fields, and "P1".."P8" and "G1".."G8" are their
    // short texts.
    for (int c = 1; c <= 8; ++c)
        SetTexts(ticks(b.Double("RealTimePetrol_" + std::to_string(c), "ms", 2)), Format("P%d", {c}),
                 "Petrol injection time - cylinder " + std::to_string(c));
    for (int c = 1; c <= 8; ++c)
        SetTexts(ticks(b.Double("RealTimeLPG_" + std::to_string(c), "ms", 2)), Format("G%d", {c}),
                 "Gas injection time - cylinder " + std::to_string(c));
    SetTexts(b.Word("RealRPM", "rpm"), " RPM", "Engine revolutions per minute");
    // The extra text pair is shared by the two average times. They can then be shown together
    // under " P / G".
    SetTexts(ticks(b.Double("RealAvgTb", "ms", 2)), " P", "Average petrol injection time", " P / G",
             "Average petrol injection time / Average gas injection time");
    SetTexts(ticks(b.Double("RealAvgTg", "ms", 2)), " G", "Average gas injection time", " P / G",
             "Average petrol injection time / Average gas injection time");
    SetTexts(div100(b.Double("RealPcol", "bar", 2)), " MAP", "Intake manifold pressure", " MAP / Psys",
             "Intake manifold pressure / Gas pressure");
    SetTexts(div100(b.Double("RealPsys", "bar", 2)), " Psys", "Gas pressure", " MAP / Psys",
             "Intake manifold pressure / Gas pressure");
    SetTexts(div100(b.Double("RealPred", "bar", 2)), " Pred", "Vaporizer pressure");
    // The display format overrides the precision given when the variable was created, showing one
    // decimal.
    auto& tred = div100(b.Double("RealTred", "C.deg", 2));
    tred.SetDisplayFormat("%.1f");
    SetTexts(tred, " Tred", "Vaporizer temperature", " Tred / Tgas", "Vaporizer temperature / Gas temperature");
    auto& tgas = div100(b.Double("RealTgas", "C.deg", 2));
    tgas.SetDisplayFormat("%.1f");
    SetTexts(tgas, " Tgas", "Gas temperature", " Tred / Tgas", "Vaporizer temperature / Gas temperature");
    SetTexts(b.Byte("RealLoadTb", "%"), " Load P", "Load of petrol injectors", " P/G",
             "Load of petrol injectors / Load of gas injectors");
    SetTexts(b.Byte("RealLoadTg", "%"), " Load G", "Load of gas injectors", " Load (P/G)",
             "Load of petrol injectors / Load of gas injectors");
    auto& supply = div100(b.Double("RealSupplyVoltage", "V", 2));
    supply.SetDisplayFormat("%.1f");
    SetTexts(supply, " Supp. volt.", "Supply voltage");
    SetTexts(volts255(b.Double("RealTankLevel", "V", 1)), "Tank level AVG");
    SetTexts(b.Byte("RealLightLevelSensor"), "Light level AVG");
    auto& systemState = b.Byte("RealSystemState");
    SetTexts(systemState, "", "System state");
    // Every change of the system state is also passed to the device state's own handler.
    systemState.SetOnAfterChange(BindHandler<&TDevStateTesk::RealSystemStateOnAfterChange>(&state));
    for (const char* n : {"RealSystemWorkType", "RealEmulatorLatch", "RealEmulatorTransistorPort", "RealEmulatorRelayPort",
                          "RealValvePin"})
        b.Byte(n);
    // LocalTotalWorkTime is not in the layout, so the decoder never writes it. It only shares the
    // min:sec text.
    for (const char* n : {"RealWorkTimeOnPetrol", "RealWorkTimeOnGas", "LocalTotalWorkTime"})
        b.Int(n).SetOnValueToString(MinSecText());
    for (const char* n : {"RealActualErrorsCount", "RealEepromErrorsCount", "RealLastPetrolMapPointIdx",
                          "RealLastGasMapPointIdx", "RealActualInjectionSystem", "RealFoundInjectionSystem",
                          "RealCalibrationState", "RealCalibrationStatus"})
        b.Byte(n);
    b.Word("RealCalibrationStep");
    for (const char* n : {"RealAutoSetupState", "RealAutoSetupStatus", "RealAutoSetupStep"}) b.Byte(n);
    for (int r = 2000; r <= 6000; r += 1000) b.Byte(Numbered("RealPetrolMapPointsCount", r));
    for (int r = 2000; r <= 6000; r += 1000) b.Byte(Numbered("RealGasMapPointsCount", r));
    b.Byte("RealNumOfEmergencyStarts");
    b.Byte("RealNumOfResets");
    auto& pcb = div100(b.Double("RealTempPCB", "C.deg", 2));
    pcb.SetDisplayFormat("%.1f");
    SetTexts(pcb, " PCB temp.", "PCB temperature");
    div100(b.Double("RealHighestTempPCB", "C.deg", 2));
    SetTexts(b.SmallInt("RealActualPsysCorrVal", "%"), "Psys corr.");
    SetTexts(b.SmallInt("RealActualTgasCorrVal", "%"), "Tgas corr.");
    SetTexts(b.SmallInt("RealActualRpmCorrVal", "%"), "Rpm corr.");
    SetTexts(b.SmallInt("RealActualPcolCorrVal", "%"), "MAP corr.");
    SetTexts(b.SmallInt("RealActualMapAdaptCorrVal", "%"), "ZERA corr.");
    SetTexts(b.Byte("RealEngineLoad", "%"), " Eng. load", "Calculated engine load", " Engine");
    // The release given to Since matches the field's release in the layout, e.g. 'B' for the map
    // corrections.
    SetTexts(Since(b.SmallInt("RealActualMapCorrsBank1Val", "%"), 'B'), "Map B1 corr.");
    SetTexts(Since(b.SmallInt("RealActualMapCorrsBank2Val", "%"), 'B'), "Map B2 corr.");
    SetTexts(Since(b.SmallInt("RealActualOBDAdaptCorrValB1", "%"), 'C'), "Ezu B1 corr.");
    SetTexts(Since(b.SmallInt("RealActualOBDAdaptCorrValB2", "%"), 'C'), "Ezu B2 corr.");
    SetTexts(Since(b.SmallInt("RealActualTredCorrVal", "%"), 'C'), "Tred corr.");
    Since(b.Byte("RealAutoVerificationState", "%"), 'F');
    SetTexts(Since(ticks(b.Double("RealRpmInt", "ms", 2)), 'F'), "RPM period", "RPM period");
    // The Local... variables are not decoded from this answer.
    Since(b.Single("LocalDriveGasInjFromRPMonTb", "ms"), 'F');
    Since(b.Single("LocalDriveGasInjFromRPMoffTb", "ms"), 'F');
    Since(b.Byte("RealLearnFromButtonCounter", "%"), 'F');
    for (const auto& [name, desc] : {std::pair{"RealCyl1AddingPetrolStartTime", "addingPetrolStartTime1"},
                                     std::pair{"RealCyl1AddingPetrolModelCalcDelay", "addingPetrolModelCalcDelay1"},
                                     std::pair{"RealCyl1AddPetrolTimeForModelCalculation",
                                               "addPetrolTimeForModelCalculation1"}}) {
        // These three times are shown with one decimal, and their description is their only text.
        auto& v = Since(ticks(b.Double(name, "ms", 2)), 'G');
        v.SetDisplayFormat("%.1f");
        SetTexts(v, desc);
    }
    for (int i = 1; i <= 8; ++i)
        SetTexts(Since(b.Byte("RealDebugCounters1_" + std::to_string(i)), 'I'), "debugCnts1_" + std::to_string(i));
    for (int i = 1; i <= 8; ++i)
        SetTexts(Since(b.Byte("RealDebugCounters2_" + std::to_string(i)), 'I'), "debugCnts2_" + std::to_string(i));
    // Release 'J' firmware colours the vaporizer temperature against this computed switching
    // temperature.
    auto& switchTemp = Since(div100(b.Double("RealCalcSwitchTemp", "C.deg", 2)), 'I');
    switchTemp.SetDisplayFormat("%.1f");
    SetTexts(switchTemp, "Switch temp.");
    auto& sensor = Since(b.Double("RealPressureSensorInputValue", "V", 2), 'J');
    // The pressure-sensor input replaces the raw-to-value conversion set by Double with the device
    // state's analog conversion.
    sensor.SetOnRawToValue(MakeHandler<&TBaseDevState::RealAnalogRawToValue>());
    SetTexts(sensor, "Sensor input");
    SetTexts(Since(volts255(b.Double("RealTankLevelATD", "V", 1)), 'J'), "Tank level");
    SetTexts(Since(b.Byte("RealLightLevelATD"), 'J'), "Light level");
    // The dPanel... variables have no layout field and are only created here, shown as two-digit
    // hex.
    Since(b.Byte("dPanelRgbInfoValue"), 'J').SetDisplayFormat("0x%.2x");
    for (const char* n : {"dPanelMainVersion", "dPanelReleaseVersion", "dPanelRevisionVersion"}) Since(b.Byte(n), 'J');
    for (const char* n : {"dPanelFactoryTrimC3byte", "dPanelProgrammedTrimC3byte"})
        Since(b.Byte(n), 'J').SetDisplayFormat("0x%.2x");
    for (const char* n : {"dPanelCrcErrorsCounter", "dPanelRequestsCounter"}) Since(b.Byte(n), 'J');
    Since(b.Word("dPanelTimeBreak"), 'J');
    Since(b.Word("LeftInspectionDistance"), 'B');
    // Flag bytes become Bits variables, unlike the plain Byte counters above.
    for (const char* n : {"RealPanelOutputs", "RealBitsInfoToSoft", "RealSystemStateFlags1", "RealSystemStateFlags2",
                          "RealSystemStateFlags3", "RealSystemStateFlags4", "RealEmulatorsOnOffMask",
                          "RealTransistorEmulatorOnOffMask", "RealBitsInfoToSoft2"})
        b.Bits(n);
    Since(b.Bits("RealSystemStateHelper1"), 'E');
    SetTexts(Since(b.Bits("RealCylinderIsCarAccelTbRpm"), 'F'), "accelTbRpm");
    SetTexts(Since(b.Bits("RealCylinderIsCarAccelTbInjs"), 'I'), "accelTbInjs");
    SetTexts(Since(b.Bits("RealWasPetrolInLastTimes"), 'I'), "wasPetrol");
    Since(b.Bits("RealBitsInfoToSoft3"), 'J');
    Since(b.Bits("RealSystemStateFlags5"), 'J');
    for (const char* n : {"RealPanelRGBhelper1", "RealPanelRGBhelper2", "RealPanelRgbLedSwitchNotify"})
        Since(b.Bits(n), 'J').SetDisplayFormat("0x%.2x");
    Since(b.Byte("RealPanelRgbLedSwitchNotifyColor"), 'J');
    Since(b.Bits("dPanelHelperResponse"), 'J').SetDisplayFormat("0x%.2x");
}

const TeskBlockLayout& TeskReadingsLayout() {
    // Built on the first call only, and shared by the frame length, the decoder and its field
    // indexes.
    static const TeskBlockLayout layout = BuildLayout();
    return layout;
}

int TeskReadingsFrameLength(const TeskReleaseTest& releaseHas) {
    // The frame length follows the last field whose release the device has.
    return TeskBlockFrameLength(TeskReadingsLayout(), releaseHas);
}

// For example, take model[0] = {0.5, 0.2} and model[1] = {4, 6} with tp = 3. model[0].tb is not
// above 3, so point is model[1]. Then tg = 3 * 6 / 4 + 0.2 = 4.7 ms, which is converted to ticks
// by kTicksPerMillisecond and rounded half to even.
std::optional<uint16_t> TeskModelGasTicks(double tp, const std::array<TeskModelPoint, kTeskModelPoints>& model) {
    // A switched-off point holds the disabled marker, not times: it never scales.
    const auto usable = [](const TeskModelPoint& p) { return p.tb < kDisabledWordValue && p.tg < kDisabledWordValue; };
    // model[0] supplies the additive offset. Without it, no point is used at all.
    if (!usable(model[0])) return std::nullopt;
    const TeskModelPoint* point = nullptr;
    // The first usable point whose petrol time is above tp is taken, and its ratio tg/tb scales
    // tp.
    for (const auto& p : model)
        if (usable(p) && p.tb > tp) {
            point = &p;
            break;
        }
    if (!point) // above the whole model: the last point that can scale
        for (auto it = model.rbegin(); it != model.rend() && !point; ++it)
            if (usable(*it) && it->tb > 0) point = &*it;
    // A petrol time of 0 or less would divide by zero, so no value is given.
    if (!point || point->tb <= 0) return std::nullopt;
    const double tg = tp * (point->tg / point->tb) + model[0].tg;
    const double ticks = RoundHalfEven(tg * kTicksPerMillisecond);
    // A non-finite result, such as one from a NaN tp, gives no value. The caller then keeps the
    // received bytes.
    if (!std::isfinite(ticks)) return std::nullopt;
    // Negative results clamp to 0, and anything above 65535 to 65535.
    return static_cast<uint16_t>(std::clamp(ticks, 0.0, 65535.0));
}


// ---- decoder

namespace {

// The variables of a list that decide whether gas is driven by the model, found once; a missing
// one reads as 0.
class ModelDriveVars {
public:
    // The variables are looked up once, so the list must outlive this object. Pointers to names
    // the list lacks stay null.
    explicit ModelDriveVars(const TVariableList& list)
        : FSystemState(list.FindVariable("RealSystemState")), FModelBits(list.FindVariable("ModelBitOptions")),
          FIdleReady(list.FindVariable("IdlePointIsReady")), FPanelOutputs(list.FindVariable("RealPanelOutputs")),
          FSystemStateFlags3(list.FindVariable("RealSystemStateFlags3")) {}

    TeskModelDrive Read() const {
        const auto intOf = [](const TVariable* v) { return v ? v->IntValue() : 0; };
        // Only bit 0x02 of the model options counts.
        return {intOf(FSystemState), (intOf(FModelBits) & 0x02) != 0, FIdleReady ? FIdleReady->DoubleValue() : 0,
                intOf(FPanelOutputs), intOf(FSystemStateFlags3)};
    }

private:
    const TVariable* FSystemState;
    const TVariable* FModelBits;
    const TVariable* FIdleReady;
    const TVariable* FPanelOutputs;
    const TVariable* FSystemStateFlags3;
};

// FTargets is index-aligned with the layout fields. The first sixteen are the petrol and then gas
// time variables.
class ReadingsDecoder {
public:
    explicit ReadingsDecoder(TModuleTesk& module) : FModule(module), FDrive(module.DevState()) {
        TDevStateTesk& d = module.DevState();
        // Var is called for every field at construction, so the variables must be created before
        // the codec is installed.
        for (const auto& f : TeskReadingsLayout().fields) FTargets.push_back(&d.Var(f.name));
        for (int i = 0; i < kTeskModelPoints; ++i) FModel[static_cast<size_t>(i)] = GetModelPoints(d, i);
    }

    // The set callback finds a field's index from its address in the shared layout vector.
    // DecodeTeskAnswer must therefore hand back references into TeskReadingsLayout().fields
    // itself.
    void operator()(const TAnswerArray& answer, int len, int offset, int /*block*/) {
        // The gas times are kept aside and applied once the answer is decoded: the model may
        // replace them, judged by the readings of this same answer.
        std::array<std::array<uint8_t, 2>, 8> gas{};
        const auto& fields = TeskReadingsLayout().fields;
        TeskFieldAccess access;
        access.set = [&](const TeskBlockField& f, std::span<const uint8_t> image) {
            const auto index = static_cast<size_t>(&f - fields.data());
            // The eight gas images are copied aside, and every other field is written at once.
            if (index >= 8 && index < 16) std::copy(image.begin(), image.end(), gas[index - 8].begin());
            else FTargets[index]->SetRawData(image, true);
        };
        // A shorter answer than the release's is a faulty one and leaves the previous readings.
        if (DecodeTeskAnswer(FModule, TeskReadingsLayout(), answer, len, offset, access)) ApplyGasTimes(gas);
    }

private:
    void ApplyGasTimes(const std::array<std::array<uint8_t, 2>, 8>& received) {
        // By this point the petrol times and the readings fields that decide model drive, such as
        // RealSystemState, hold this answer's values. They sit in the same device-state list.
        const bool fromModel = TeskGasDrivenByModel(FDrive.Read());
        std::array<TeskModelPoint, kTeskModelPoints> model{};
        if (fromModel)
            for (size_t i = 0; i < model.size(); ++i) model[i] = {FModel[i].Tb->DoubleValue(), FModel[i].Tg->DoubleValue()};
        // The layout starts with the eight petrol times, then the eight gas times.
        for (size_t c = 0; c < 8; ++c) {
            // When the model gives no value, the received gas bytes are written unchanged.
            std::array<uint8_t, 2> raw = received[c];
            if (fromModel)
                if (auto ticks = TeskModelGasTicks(FTargets[c]->DoubleValue(), model))
                    raw = {static_cast<uint8_t>(*ticks >> 8), static_cast<uint8_t>(*ticks)};
            FTargets[8 + c]->SetRawData(raw, true);
        }
    }

    TModuleTesk& FModule;
    std::vector<TVariable*> FTargets;
    ModelDriveVars FDrive;
    // Tb and Tg variables of each model point, fetched once at construction.
    std::array<TModelPoint, kTeskModelPoints> FModel{};
};

} // namespace

namespace {

// Readings are coloured only while a compatible device answers, no firmware update runs and the
// controller is not busy with its gas injector test: the values mean nothing then.
bool CanColorValue(TModuleTesk& module) {
    TManager& manager = module.Manager();
    // When the manager reports an incompatible device or an update in progress, nothing is
    // coloured.
    if (!manager.DeviceCompatible() || manager.FirmwareUpdateInProgress()) return false;
    // Work type 3 blocks colouring only while the module itself is compatible.
    return !(module.ModuleCompatible() && module.SystemWorkType().IntValue() == 3);
}

// The colour rules and the two formatters of the readings, bound to the list whose variables
// they serve: the values a rule compares with come from that same list.
void InstallReadingsDisplay(TModuleTesk& module, TVariableList& list) {
    // Names missing from the list get no handler. The handler keeps references to module and list,
    // so both must outlive it.
    auto colour = [&](const char* name, auto rule) {
        if (TVariable* v = list.FindVariable(name))
            v->SetOnValueToColor([&module, &list, rule](TVariable& var, TColor& color) {
                // The rule gets the current colour and returns the one to use. CanColorValue is
                // evaluated on every colouring.
                color = rule(CanColorValue(module), var, list, color);
            });
    };
    colour("RealRPM", [](bool can, TVariable& v, TVariableList&, TColor c) { return ColorRpm(can, v.IntValue(), c); });
    // From release "J" the threshold is the computed switching temperature of this list. Before
    // that it is the configured one.
    colour("RealTred", [&module](bool can, TVariable& v, TVariableList& l, TColor c) {
        const double threshold = module.CheckMinReleaseVersion("J") ? l.DoubleValueOf("RealCalcSwitchTemp")
                                                                     : l.DoubleValueOf("ConfigSwitchingTemp");
        return ColorTred(can, v.DoubleValue(), threshold, c);
    });
    colour("RealTgas", [](bool can, TVariable& v, TVariableList&, TColor c) { return ColorTgas(can, v.DoubleValue(), c); });
    colour("RealTempPCB",
           [](bool can, TVariable& v, TVariableList&, TColor c) { return ColorTempPCB(can, v.DoubleValue(), c); });
    colour("RealSupplyVoltage", [&module](bool can, TVariable& v, TVariableList&, TColor c) {
        // The supply-voltage rule also depends on whether the release is at least "H".
        return ColorSupplyVoltage(can, v.DoubleValue(), module.CheckMinReleaseVersion("H"), c);
    });
    colour("RealPcol", [](bool can, TVariable& v, TVariableList&, TColor c) { return ColorPcol(can, v.DoubleValue(), c); });
    // A copy of ModelDriveVars bound to this list lives inside the handler. Each list's Psys
    // colour therefore uses that list's own drive variables.
    colour("RealPsys", [drive = ModelDriveVars(list)](bool can, TVariable& v, TVariableList& l, TColor c) {
        PsysColorInputs in;
        in.psys = v.DoubleValue();
        in.drive = drive.Read();
        in.minimalPressure = l.DoubleValueOf("ConfigMinimalPressure");
        return ColorPsys(can, in, c);
    });
    // The pressure-sensor input is coloured by its input type alone, off-line too.
    if (TVariable* sensor = list.FindVariable("RealPressureSensorInputValue")) {
        sensor->SetOnValueToColor([&list](TVariable& v, TColor& color) {
            // Colouring and the text below both take the input type from the list on every call,
            // so a type change shows at once.
            color = ColorPressureSensorInput(list.IntValueOf("ConfigPressureSensorInputType"), v.DoubleValue(), color);
        });
        sensor->SetOnValueToString([&list](TVariable& v, std::string& text) {
            text = FormatPressureSensorInputValueAsString(v.DisplayFormat(), v.DoubleValue(),
                                                          list.IntValueOf("ConfigPressureSensorInputType"));
        });
    }
    if (TVariable* switchTemp = list.FindVariable("RealCalcSwitchTemp"))
        switchTemp->SetOnValueToString([&module](TVariable& v, std::string& text) {
            // The switching-temperature text changes with release "J".
            text = FormatRealCalcSwitchTempAsString(v.DisplayFormat(), v.DoubleValue(), module.CheckMinReleaseVersion("J"));
        });
}

} // namespace

void InstallTeskReadingsCodec(TModuleTesk& module) {
    // The decoder writes only into the device-state list.
    module.SetBlockDecoder(cmdTeskGetReadings, ReadingsDecoder(module));
    // Each list gets its own handlers, bound to that list's values.
    InstallReadingsDisplay(module, module.DevState());
    InstallReadingsDisplay(module, module.UIState());
}

} // namespace tesk
