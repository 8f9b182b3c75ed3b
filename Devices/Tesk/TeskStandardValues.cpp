/*
 * Standard values for the Tesk controller, plus the derived UI values that follow configuration
 * changes. SetStandardSettings writes factory defaults into the chosen sections, taking
 * edition-specific defaults from a mutex-guarded store. InstallTeskStandardValues attaches
 * after-change handlers that keep the derived ranges, summary flags and RGB panel preview colours
 * in step with the variables they depend on, and runs the range handlers once, so those values
 * exist before the controller answers. The injector parameter table looked up by control type, the
 * baud-rate text and colour, and the colour computation for the RGB panel sit here as well.
 */
#include "Tesk/TeskStandardValues.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "Services/Format.h"
#include "Device/Manager.h"
#include "Tesk/TeskBlocks.h"
#include "Tesk/TeskCatalogues.h"
#include "Tesk/TeskCorrections.h"
#include "Tesk/TeskModule.h"
#include "Services/Translation.h"

namespace tesk {

namespace {

// One entry per injector control type; InjectorParams clamps any index into this table.
constexpr TInjectorParams kInjectorParams[kInjControlTypeCount] = {
    {561, 63, 25},   {935, 125, 50}, {617, 125, 38}, {9350, 0, 0},   {654, 125, 38}, {542, 125, 25}, {953, 125, 31},
    {766, 125, 23},  {654, 125, 19}, {822, 125, 38}, {654, 125, 31}, {598, 125, 19}, {691, 125, 25}, {374, 63, 16},
    {486, 63, 12},   {467, 125, 24}, {448, 125, 24}, {561, 125, 19}, {374, 63, 16},  {579, 125, 38}, {691, 125, 25},
    {486, 114, 30},  {561, 125, 31}, {561, 125, 38}, {374, 125, 38}, {598, 125, 38}, {654, 125, 31}, {654, 125, 43},
    {691, 125, 31},  {598, 125, 42}, {598, 125, 45}, {392, 125, 32}, {598, 125, 42},
};

// Function-local statics, so both exist on first use; the standards are read and written only
// under this lock.
std::mutex& EditionLock() {
    static std::mutex m;
    return m;
}
TeskEditionStandards& EditionStandards() {
    static TeskEditionStandards s;
    return s;
}

// Standard correction curves: points 1..19 with range and value, point 20 value only.
struct StdPoint {
    double psysRange, psysValue, tgasRange, tgasValue, tredRange, rpmRange, rpmValue, pcolRange;
};
// Entry i serves correction point i+1, for points 1 to 19; each correction block takes its own
// column.
constexpr StdPoint kStdCurves[19] = {
    {0.2, 102, -30, -8, 0, 500, 0, 0.2},   {0.3, 80, -20, -7, 5, 1000, 0, 0.3},   {0.4, 60, -10, -6, 10, 1500, 0, 0.4},
    {0.5, 47, -5, -6, 15, 2000, 0, 0.5},   {0.6, 33, 0, -5, 20, 2500, 0, 0.6},    {0.7, 23, 5, -5, 25, 3000, 0, 0.7},
    {0.8, 15, 10, -4, 30, 3500, 1, 0.8},   {0.9, 9, 15, -4, 35, 4000, 2, 0.9},    {1.0, 0, 20, -3, 40, 4500, 3, 1.0},
    {1.1, -5, 25, -3, 45, 5000, 4, 1.1},   {1.2, -10, 30, -2, 50, 5500, 5, 1.2},  {1.3, -12, 35, -1, 55, 6000, 8, 1.3},
    {1.4, -16, 40, 0, 60, 6500, 10, 1.4},  {1.5, -18, 45, 1, 65, 7000, 11, 1.5},  {1.6, -22, 50, 1, 70, 7500, 12, 1.6},
    {1.7, -24, 55, 2, 75, 8000, 13, 1.7},  {1.8, -26, 60, 2, 80, 8500, 14, 1.8},  {1.9, -28, 70, 3, 85, 9000, 15, 1.9},
    {2.5, -36, 80, 4, 90, 9500, 16, 2.0},
};
// Indexed in the same block order as kSections in SetStandardSettings.
constexpr double kStdLastValue[kCorrectionBlockCount] = {-36, 5, 17, 0, 0}; // by block: Psys, Tgas, Rpm, Pcol, Tred

TVariable* Find(TVariableList& list, const std::string& name) { return list.FindVariable(name); }

// A missing variable is passed over.
void Set(TVariableList& list, const std::string& name, double value) {
    if (TVariable* v = Find(list, name)) v->SetDoubleValue(value);
}
// E.g. byte 0x05 with mask 0x02 on gives 0x07; with mask 0x01 off it gives 0x04.
void SetBit(TVariableList& list, const char* byteName, int mask, bool on) {
    if (TVariable* v = Find(list, byteName)) v->SetIntValue(on ? (v->IntValue() | mask) : (v->IntValue() & ~mask));
}
bool BitOf(const TVariableList& list, const char* byteName, int mask) { return (list.IntValueOf(byteName) & mask) != 0; }

// Another handler already there keeps running before the new one.
void AddAfterChange(TVariable& v, TVariableEvent handler) {
    // The previous handler is captured by value, so each call adds one layer; attaching the same
    // handler twice runs it twice.
    TVariableEvent old = v.OnAfterChange();
    if (!old) {
        v.SetOnAfterChange(std::move(handler));
        return;
    }
    v.SetOnAfterChange([old, handler](TVariable* sender) {
        old(sender);
        handler(sender);
    });
}

// On the bit view when the UI state has it, else on its byte.
void AddAfterChangeOfBit(TVariableList& list, const char* view, const char* byteName, const TVariableEvent& handler) {
    // Only one of the two variables gets the handler: the bit view when present.
    if (TVariable* v = Find(list, view)) AddAfterChange(*v, handler);
    else if (TVariable* b = Find(list, byteName)) AddAfterChange(*b, handler);
}

// Neither all 0xFF (disabled) nor all zero.
bool Active(const TVariableList& list, const char* name) {
    const TVariable* v = list.FindVariable(name);
    // A missing variable counts as inactive.
    return v && !v->RawDataContainsOnly(0xFF) && !v->RawDataContainsOnly(0x00);
}

// ---- the after-change handlers

class StandardValues {
public:
    explicit StandardValues(TModuleTesk& module) : FModule(module), FUI(module.UIState()) {}

    void GasInjectorsOnAfterChange() {
        const int code = FUI.IntValueOf("ConfigGasInjectors");
        const int type = GasInjectorControlType(code);
        // An unknown injector code (type below 0) leaves the timing untouched; the high bit of the
        // type is masked off before the lookup, and the full-open ticks go out high byte first.
        if (type < 0) return;
        const TInjectorParams& p = InjectorParams(type & 0x7F);
        const uint8_t ticks[2] = {static_cast<uint8_t>(p.fullOpenTicks >> 8), static_cast<uint8_t>(p.fullOpenTicks)};
        if (TVariable* v = Find(FUI, "ConfigGasInjFullOpenTime")) v->SetRawData(ticks, true);
        if (TVariable* v = Find(FUI, "ConfigGasInjPwmFrequency")) v->SetRawData(std::span<const uint8_t>(&p.pwmFrequency, 1), true);
        if (TVariable* v = Find(FUI, "ConfigGasInjPwmDuty")) v->SetRawData(std::span<const uint8_t>(&p.pwmDuty, 1), true);
    }

    void EngineTurboOnAfterChange() {
        // With bit 0x08 set, the Pcol correction spans 0.2 to 2.0 with 20 points, 19 from release
        // K; without it, 0.2 to 1.1 with 10. The auto-verify range depends on the same bit, so it
        // is recomputed afterwards.
        if (BitOf(FUI, "ConfigBasicBitOptions", 0x08)) {
            Set(FUI, "LocalMapPcolCorrectMin", 0.2);
            Set(FUI, "LocalMapPcolCorrectMax", 2.0);
            Set(FUI, "LocalMapPcolCorrectCount", FModule.CheckMinReleaseVersion("K") ? 19 : 20);
            Set(FUI, "LocalMapPcolRange", 2.2);
        } else {
            Set(FUI, "LocalMapPcolCorrectMin", 0.2);
            Set(FUI, "LocalMapPcolCorrectMax", 1.1);
            Set(FUI, "LocalMapPcolCorrectCount", 10);
            Set(FUI, "LocalMapPcolRange", 1.1);
        }
        FModule.CalculateAutoVerifyPcolRange();
    }

    void RpmCorrActiveOnAfterChange() {
        // The same three values are set whatever the state of the bit.
        Set(FUI, "LocalMapRpmCorrectMin", 500);
        Set(FUI, "LocalMapRpmCorrectMax", 9000);
        Set(FUI, "LocalMapRpmCorrectCount", 18);
    }

    void InjectorCorrectionOnAfterChange(TVariable* sender) {
        // A change of the cylinder count refreshes the bank and ignition-sequence displays, which
        // depend on it.
        if (sender && sender->Name() == "ConfigCylindersCount")
            for (const char* name : {"BankInjectorBits", "LocalIgnitionSequenceChanged"})
                if (TVariable* v = Find(FUI, name)) v->Refresh(true);
        const int n = std::clamp(FUI.IntValueOf("ConfigCylindersCount"), 0, 8);
        bool active = false;
        // Active when any correction of the first n cylinders is nonzero; corrections above the
        // count are ignored.
        for (int c = 1; c <= n; ++c) active = active || FUI.IntValueOf(Format("ConfigInjectorCorrection%d", {c}).c_str()) != 0;
        Set(FUI, "LocalInjectorsCorrActive", active);
    }

    void SummaryFlags() {
        // A missing acceleration variable counts as off.
        Set(FUI, "LocalAccelerationCorrActive", FUI.FindVariable("ConfigAccelerationCorrect") &&
                                                    FUI.FindVariable("ConfigAccelerationCorrect")->DoubleValue() != 0);
        Set(FUI, "LocalAddingPetrolActive", Active(FUI, "ConfigPetrolAddRpmMin"));
        Set(FUI, "LocalCutOffMechanismsActive",
            Active(FUI, "ConfigCutOffPressLettingOff") || Active(FUI, "ConfigCutOffEnrichTg"));
        Set(FUI, "LocalInjSystemCorrActive", FUI.IntValueOf("ConfigInjectionSystemCorr") != 0);
    }

    void IgnitionSequenceOnAfterChange() {
        if (TVariable* v = Find(FUI, "LocalIgnitionSequenceChanged")) v->Refresh(true);
    }

    void PanelRgbColorsOnAfterChange() {
        TeskRgbPanelInputs in;
        // Gathers the current panel state for ComputeRgbPanelColors; the reserve flag and the
        // level-use bits come from the same variable.
        in.malfunction = BitOf(FUI, "RealSystemStateFlags3", 0x10);
        in.malfunctionSchema = FUI.IntValueOf("PanelRgbMalfunctionColorSchema");
        in.stateColor = BitOf(FUI, "RealPanelOutputs", 0x20);
        in.schema = FUI.IntValueOf("PanelRgbColorSchema");
        in.userState = static_cast<uint32_t>(FUI.IntValueOf("PanelRgbLedState"));
        in.userR = static_cast<uint32_t>(FUI.IntValueOf("PanelRgbLedLevelR"));
        for (int i = 0; i < 4; ++i) in.userG[i] = static_cast<uint32_t>(FUI.IntValueOf(Format("PanelRgbLedLevelG%d", {i + 1}).c_str()));
        in.reserveUsesG1 = BitOf(FUI, "RealPanelRGBhelper2", 0x01);
        in.levelUse = FUI.IntValueOf("RealPanelRGBhelper2");
        const TeskRgbPanelColors c = ComputeRgbPanelColors(in);
        const std::pair<const char*, uint32_t> values[] = {
            {"BorderPanelRgbLedState", c.borderState},     {"DisplayPanelRgbLedState", c.displayState},
            {"BorderPanelRgbLedLevelR", c.borderR},        {"DisplayPanelRgbLedLevelR", c.displayR},
            {"BorderPanelRgbLedLevelG0", c.borderG[0]},    {"BorderPanelRgbLedLevelG1", c.borderG[1]},
            {"BorderPanelRgbLedLevelG2", c.borderG[2]},    {"BorderPanelRgbLedLevelG3", c.borderG[3]},
            {"BorderPanelRgbLedLevelG4", c.borderG[4]},    {"DisplayPanelRgbLedLevelG0", c.displayG[0]},
            {"DisplayPanelRgbLedLevelG1", c.displayG[1]},  {"DisplayPanelRgbLedLevelG2", c.displayG[2]},
            {"DisplayPanelRgbLedLevelG3", c.displayG[3]},  {"DisplayPanelRgbLedLevelG4", c.displayG[4]},
        };
        // Every border and display colour is rewritten on each change.
        for (const auto& [name, colour] : values) Set(FUI, name, static_cast<int32_t>(colour));
        // The flag lives on the module, so the defaults are set once per module.
        if (!FModule.PanelRgbLocalVarsInitialized) {
            // Their defaults become the colours first shown.
            for (const auto& [name, colour] : values)
                if (TVariable* v = Find(FUI, name)) v->SetConstDefaultIntValue(static_cast<int32_t>(colour), true);
            FModule.PanelRgbLocalVarsInitialized = true;
        }
    }

    // The handlers hold self, so it lives as long as the variables that call it.
    void Install(const std::shared_ptr<StandardValues>& self) {
        // Captures this for the installation only; the handlers themselves reach the object
        // through self.
        auto on = [this](const char* name, TVariableEvent handler) {
            if (TVariable* v = Find(FUI, name)) AddAfterChange(*v, std::move(handler));
        };
        on("ConfigGasInjectors", [self](TVariable*) { self->GasInjectorsOnAfterChange(); });
        // Bit handlers go on the option view when the UI state has one, else on the whole options
        // byte.
        AddAfterChangeOfBit(FUI, "OptionEngineTurbo", "ConfigBasicBitOptions", [self](TVariable*) { self->EngineTurboOnAfterChange(); });
        AddAfterChangeOfBit(FUI, "OptionRpmCorrActive", "MapBitOptions", [self](TVariable*) { self->RpmCorrActiveOnAfterChange(); });
        TVariableEvent injectors = [self](TVariable* s) { self->InjectorCorrectionOnAfterChange(s); };
        on("ConfigCylindersCount", injectors);
        // All eight corrections get the handler; the handler itself counts only those within the
        // cylinder count.
        for (int c = 1; c <= 8; ++c) on(Format("ConfigInjectorCorrection%d", {c}).c_str(), injectors);
        TVariableEvent summary = [self](TVariable*) { self->SummaryFlags(); };
        for (const char* name : {"ConfigAccelerationCorrect", "ConfigPetrolAddRpmMin", "ConfigCutOffPressLettingOff",
                                 "ConfigCutOffEnrichTg", "ConfigInjectionSystemCorr"})
            on(name, summary);
        // The sequence variables of all eight cylinders notify, whatever the count.
        for (int c = 1; c <= 8; ++c)
            on(Format("ConfigIgnitionSequence_%d_", {c}).c_str(), [self](TVariable*) { self->IgnitionSequenceOnAfterChange(); });
        TVariableEvent rgb = [self](TVariable*) { self->PanelRgbColorsOnAfterChange(); };
        on("PanelRgbColorSchema", rgb);
        on("PanelRgbMalfunctionColorSchema", rgb);
        on("RealPanelRGBhelper2", rgb);
        AddAfterChangeOfBit(FUI, "RealPanelLedStateColor", "RealPanelOutputs", rgb);
        AddAfterChangeOfBit(FUI, "RealMalfunction", "RealSystemStateFlags3", rgb);
        // The derived ranges exist before any controller answers.
        GasInjectorsOnAfterChange();
        EngineTurboOnAfterChange();
        RpmCorrActiveOnAfterChange();
        SummaryFlags();
    }

private:
    TModuleTesk& FModule;
    TUIStateTesk& FUI;
};

} // namespace

const TInjectorParams& InjectorParams(int controlType) {
    // Out-of-range types are clamped to the first or last entry, so the lookup never leaves the
    // table.
    return kInjectorParams[std::clamp(controlType, 0, kInjControlTypeCount - 1)];
}

int GasInjectorControlType(int code) {
    const TGasInjectorData* injector = GasInjectorData(code);
    // -1 when the code has no catalogue entry.
    return injector ? injector->Ctl : -1;
}

void SetTeskEditionStandards(const TeskEditionStandards& standards) {
    // Readers get a copy under the same lock, so they never see a half-written set.
    std::lock_guard lock(EditionLock());
    EditionStandards() = standards;
}

TeskEditionStandards GetTeskEditionStandards() {
    std::lock_guard lock(EditionLock());
    return EditionStandards();
}

std::string FormatComBaudRateAsString(TComBaudRate rate, bool fastSafeAsString, TComBaudRate safeDefault,
                                      TComBaudRate fastDefault) {
    std::string text;
    switch (rate) {
    case comBR9600: text = "9600"; break;
    case comBR19200: text = "19200"; break;
    case comBR38400: text = "38400"; break;
    case comBR57600: text = "57600"; break;
    case comBR115200: text = "115200"; break;
    default: return "???";
    }
    if (fastSafeAsString) {
        // The safe default is checked first, so if both defaults are the same rate it shows as
        // STANDARD.
        if (rate == safeDefault) text = _("STANDARD");
        else if (rate == fastDefault) text = _("FAST");
    }
    return text;
}

TeskRgbPanelColors ComputeRgbPanelColors(const TeskRgbPanelInputs& in) {
    // Colours in 0x00BBGGRR, e.g. red is 0x0000FF; the defaults are a white state LED, a red
    // reserve and orange to green levels.
    constexpr uint32_t red = 0x0000FF, orange = 0x0080FF, yellow = 0x00FFFF, lightGreen = 0x00FF80, green = 0x00FF00,
                       blue = 0xFF0000, white = 0xFFFFFF;
    uint32_t s = white, r = red, g[4] = {orange, yellow, lightGreen, green};
    auto levels = [&](uint32_t rr, uint32_t gg) {
        r = rr;
        std::fill(std::begin(g), std::end(g), gg);
    };
    // A malfunction overrides the user schema: schema 1 shows an orange reserve and white levels,
    // with the state white or orange as the state-colour output says; any other schema shows red
    // and green, with the state red or blue.
    if (in.malfunction) {
        if (in.malfunctionSchema == 1) {
            levels(orange, white);
            s = in.stateColor ? white : orange;
        } else {
            levels(red, green);
            s = in.stateColor ? red : blue;
        }
    } else {
        // The high bit of the schema is ignored; 1 takes the user's colours, 2 to 5 take fixed
        // pairs, anything else keeps the defaults.
        switch (in.schema & 0x7F) {
        case 1:
            s = in.userState;
            r = in.userR;
            std::copy(std::begin(in.userG), std::end(in.userG), std::begin(g));
            break;
        case 2: levels(red, green), s = blue; break;
        case 3: levels(red, green), s = red; break;
        case 4: levels(orange, white), s = orange; break;
        case 5: levels(orange, white), s = white; break;
        default: break; // red, orange, yellow, light green, green; white state
        }
    }
    // The colour actually lit: the level display may show all lights in one colour.
    auto lit = [&](uint32_t x) {
        // Without a malfunction, the lowest set bit among 0x02..0x20 of levelUse picks one colour
        // for every display light: 0x02 the reserve, 0x04 to 0x20 levels 1 to 4. E.g. levelUse
        // 0x08 shows level 2's colour on all lights.
        if (in.malfunction) return x;
        const uint32_t by[5] = {r, g[0], g[1], g[2], g[3]};
        for (int i = 0; i < 5; ++i)
            if (in.levelUse & (0x02 << i)) return by[i];
        return x;
    };
    TeskRgbPanelColors c;
    c.borderState = c.displayState = s;
    // With the reserve flag, the reserve light takes level 1's colour, while border G0 always
    // keeps the reserve colour r.
    c.borderR = in.reserveUsesG1 ? g[0] : r;
    c.displayR = lit(c.borderR);
    const uint32_t border[5] = {r, g[0], g[1], g[2], g[3]};
    for (int i = 0; i < 5; ++i) {
        c.borderG[i] = border[i];
        c.displayG[i] = lit(border[i]);
    }
    return c;
}

// ---- the module's part

void TModuleTesk::SetStandardModel() {
    TUIStateTesk& ui = UIState();
    // Two idle points and model points 0 to 6 are set; model points from 7 on keep their values.
    const double idle[2][2] = {{3.0, 4.0}, {6.0, 7.0}};
    for (int i = 0; i < 2; ++i) {
        Set(ui, Format("IdlePoint_%d_Tb", {i}), idle[i][0]);
        Set(ui, Format("IdlePoint_%d_Tg", {i}), idle[i][1]);
    }
    const double model[7][2] = {{0.0, 1.0}, {2.0, 2.5}, {4.0, 5.0}, {8.0, 9.0}, {12.0, 13.0}, {15.0, 16.0}, {25.0, 26.0}};
    for (int i = 0; i < 7; ++i) {
        Set(ui, Format("ModelPoint_%d_Tb", {i}), model[i][0]);
        Set(ui, Format("ModelPoint_%d_Tg", {i}), model[i][1]);
    }
}

void TModuleTesk::SetStandardSettings(const TSectionNames& sections) {
    // The user's action writes the UI side beside the polling thread: under the variables' lock.
    TVariablesLockGuard lock(VariablesLock());
    TUIStateTesk& ui = UIState();
    // An empty section list means every section.
    auto in = [&sections](TSectionName s) { return sections.Empty() || sections.Contains(s); };
    // The baud rate is taken from the open port whatever sections are chosen.
    Set(ui, "LocalBaudRate", Manager().ComPort().BaudRate());
    // One copy of the edition standards serves the whole call.
    const TeskEditionStandards edition = GetTeskEditionStandards();
    if (in(snAppBasic)) {
        Set(ui, "ConfigGasInjectors", edition.gasInjectors);
        Set(ui, "ConfigReducerTempSensor", edition.reducerTempSensor);
        Set(ui, "ConfigPressureSensor", edition.pressureSensor);
        Set(ui, "ConfigSwitchingTemp", 30.0);
        Set(ui, "ConfigSwitchingRpm", 1200);
        Set(ui, "ConfigSwitchingDelay", 5);
        Set(ui, "ConfigFuelOverlapCycles", 1);
        Set(ui, "ConfigInjectorsHeatingTemp", 5);
        Set(ui, "ConfigMinimalPressureDelay", 500);
        // Derives the injector timing from the new injector code right away, through a temporary
        // handler object.
        StandardValues(*this).GasInjectorsOnAfterChange();
    }
    if (in(snAppPanel)) {
        Set(ui, "ConfigGasLevelSensor", edition.gasLevelSensor);
        const int thresholds[4] = {4, 11, 36, 72};
        for (int i = 0; i < 4; ++i) Set(ui, Format("PanelLedThreshold%d", {i}), thresholds[i]);
        Set(ui, "PanelBuzzerVolume", 0);
        SetBit(ui, "PanelLinBitOptions2", 0x02, true);  // OptionPanelSignalingSwitchingToGas
        SetBit(ui, "PanelLinBitOptions2", 0x01, false); // OptionPanelAutoSwitchToSilenMalf
        ShowWrongPanelDialog = false;
    }
    if (in(snAppModel)) SetStandardModel();
    // Each correction block has its own section; point 20 gets only a value, and points 1 to 19
    // get range and value from kStdCurves, with value 0 for Pcol and Tred.
    for (int b = 0; b < kCorrectionBlockCount; ++b) {
        const auto block = static_cast<TCorrectionBlockTesk>(b);
        static constexpr TSectionName kSections[kCorrectionBlockCount] = {snAppCorrPsys, snAppCorrTgas, snAppCorrRpm,
                                                                          snAppCorrPcol, snAppCorrTred};
        if (!in(kSections[b])) continue;
        for (int i = 0; i < kTeskCorrectionPoints; ++i) {
            const TCorrectionPoint p = GetCorrectionPoint(ui, block, i);
            if (i == kTeskCorrectionPoints - 1) {
                p.Value().SetDoubleValue(kStdLastValue[b]);
                continue;
            }
            const StdPoint& s = kStdCurves[i];
            const double range[kCorrectionBlockCount] = {s.psysRange, s.tgasRange, s.rpmRange, s.pcolRange, s.tredRange};
            const double value[kCorrectionBlockCount] = {s.psysValue, s.tgasValue, s.rpmValue, 0, 0};
            p.Range().SetDoubleValue(range[b]);
            p.Value().SetDoubleValue(value[b]);
        }
    }
    if (in(snAppErrors)) {
        auto action = [&ui](int record, int value) { Set(ui, Format("EepromError_%d_Action", {record}), value); };
        // Error records 0 to 7 get action 0, records 22, 23 and 28 action 1, records 24 and 25
        // action 2; all others keep theirs.
        for (int r = 0; r <= 7; ++r) action(r, 0);
        for (int r : {22, 23, 28}) action(r, 1);
        for (int r : {24, 25}) action(r, 2);
    }
    if (in(snAppMapCorrsRanges)) {
        // Both banks get the standard ranges.
        ConfigMapCorrsBank1(ui).SetStandardMapCorrRanges();
        ConfigMapCorrsBank2(ui).SetStandardMapCorrRanges();
    }
    if (in(snAppCalibrMap)) {
        SetBit(ui, "MapBitOptions", 0x01, true); // OptionRpmCorrActive
        SetBit(ui, "MapBitOptions", 0x10, true); // OptionRotatingBaseMaps
    }
}

void InstallTeskStandardValues(TModuleTesk& module) {
    TUIStateTesk& ui = module.UIState();
    // Refreshes the local values of both banks on demand; the UI state is captured by reference.
    ui.UpdateMapCorrsLocalValues = [&ui] {
        ConfigMapCorrsBank1(ui).UpdateLocalValues();
        ConfigMapCorrsBank2(ui).UpdateLocalValues();
    };
    if (TVariable* rate = ui.FindVariable("LocalBaudRate")) {
        rate->SetOnValueToString([&module](TVariable& v, std::string& text) {
            // The safe and fast defaults show as words instead of numbers.
            text = FormatComBaudRateAsString(static_cast<TComBaudRate>(v.IntValue()), true,
                                             module.Manager().BaudRateSafeDefault(), module.Manager().BaudRateFastDefault());
        });
        rate->SetOnValueToColor([&module](TVariable& v, TColor& color) {
            // Coloured only where a faster line is possible: with the controller, or with a
            // bootloader that answers and takes the fast rate for updates.
            const TBaseModule* boot = module.Manager().FirmwareModule();
            const bool bootCompatible = boot != nullptr && boot->ModuleCompatible();
            // Without a fast path the colour is left as passed in.
            if (!module.CheckFastCommunicationAvailable() && !(bootCompatible && boot->FastFirmwareUpdateAvailable())) return;
            const auto r = static_cast<TComBaudRate>(v.IntValue());
            // The safe default, the fast default (shaded by whether the bootloader is compatible)
            // and any other rate each get their own colour.
            if (r == module.Manager().BaudRateSafeDefault()) color = 0xF8E0C8;
            else if (r == module.Manager().BaudRateFastDefault()) color = bootCompatible ? 0x0EC9FF : 0x10ACFF;
            else color = 0xFF00FF;
        });
    }
    auto handlers = std::make_shared<StandardValues>(module);
    handlers->Install(handlers);
}

} // namespace tesk
