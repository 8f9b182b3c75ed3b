/*
 * Builds the analog in/out device variable list in fixed sections: settings, readings, and per
 * emulator the model points and the rectangular map. It keeps typed pointers into the list for
 * indexed access. The conversions turn wire bytes into volts and back, clamping values that do not
 * fit. The readings get display and colour handlers that read the matching input type each time
 * they run. Index getters check their ranges and throw std::out_of_range instead of reading past
 * the arrays.
 */
#include "AIO/AIODevState.h"

#include <cmath>
#include <stdexcept>

#include "Services/Format.h"
#include "Tesk/TeskDevState.h"
#include "Tesk/TeskHandlers.h"

namespace tesk {

namespace {

// Big-endian and signed; for example, bytes 0xFC 0x18 give -1000.
int16_t SignedWord(RawIn raw) {
    if (raw.size() < 2) throw std::logic_error("Raw image too short for a model point");
    return static_cast<int16_t>((raw[0] << 8) | raw[1]);
}

// Rounded halves to even in extended precision; NaN goes to lo.
int64_t RoundClamped(long double x, int64_t lo, int64_t hi) {
    // For example, 2.5 gives 2 and 3.5 gives 4. The negated test is what sends NaN to lo, since
    // every comparison with NaN is false.
    const long double r = std::nearbyint(x);
    if (!(r >= static_cast<long double>(lo))) return lo;
    if (r > static_cast<long double>(hi)) return hi;
    return static_cast<int64_t>(r);
}

// Returns the index unchanged so it can be used inside an expression. For example, index 4 with
// count 4 throws "...: index 4 outside 0..3".
int CheckedIndex(const char* what, int index, int count) {
    if (index < 0 || index >= count)
        throw std::out_of_range(Format("%s: index %d outside 0..%d", {what, index, count - 1}));
    return index;
}

} // namespace

TAIOVoltageRange AIOInputTypeRange(int inputType) {
    // Unknown, disabled and unrecognised types all fall to 0..0 V. The 5-to-0 V type shares the
    // 0..5 range with 0-to-5 V.
    switch (inputType) {
    case AIO_TYPE_IN1_Lambda_0_1V: return {0, 1};
    case AIO_TYPE_IN1_Lambda_0_5V:
    case AIO_TYPE_IN1_Lambda_5_0V: return {0, 5};
    case AIO_TYPE_IN1_Lambda_0_8_1_6V: return {0.8, 1.6};
    default: return {0, 0};
    }
}

// Worked numbers: raw 1250 gives 12.5, which rounds to 12 tenths, so 1.2 V; raw 1350 gives 14
// tenths, so 1.4 V.
double RawLamEmuPointToValue(RawIn raw) {
    // raw / 1000 V to one decimal is raw / 100 tenths: exact, so halves round as they should.
    return static_cast<double>(RoundHalfEven(SignedWord(raw) / 100.0)) / 10.0;
}

void ValueLamEmuPointToRaw(double volts, RawOut raw) {
    if (raw.size() < 2) throw std::logic_error("Raw image too short for a model point");
    // Millivolts are clamped to the int16 range before the unsigned cast. So -1.0 V is written as
    // 0xFC18, and 40 V as 32767.
    const auto mv = static_cast<uint16_t>(RoundClamped(static_cast<long double>(volts) * 1000, -32768, 32767));
    raw[0] = static_cast<uint8_t>(mv >> 8);
    raw[1] = static_cast<uint8_t>(mv);
}

// For example, byte 25 reads as 0.5 V, and 255 as 5.1 V.
double RawByteDiv50ToValue(RawIn raw) {
    if (raw.empty()) throw std::logic_error("Raw image too short for a map value");
    return raw[0] / 50.0;
}

void ValueMul50ToRawByte(double volts, RawOut raw) {
    if (raw.empty()) throw std::logic_error("Raw image too short for a map value");
    // For example, 0.5 V is written as 25, while 6 V would be 300 and clamps to 255.
    raw[0] = static_cast<uint8_t>(RoundClamped(static_cast<long double>(volts) * 50, 0, 255));
}

std::string FormatAIOVoltage(const std::string& displayFormat, double volts, int inputType) {
    // Compares the raw type number, so UNKNOWN (0) and Disabled (1) show dashes. Any higher type
    // is formatted, even one the colour rules do not know.
    if (inputType <= AIO_TYPE_IN1_Disabled) return "-----";
    return Format(displayFormat, {volts});
}

TColor ColorAIOInput(int inputType, double volts, TColor color) {
    // Each threshold is the middle of the type's range, for example 1.2 V for 0.8..1.6. The 5-to-0
    // V type is inverted, so a low voltage counts as rich there.
    auto rich = [](bool isRich) { return isRich ? kAIOColorRich : kAIOColorLean; };
    switch (inputType) {
    case AIO_TYPE_IN1_Lambda_0_1V: return rich(volts > 0.5);
    case AIO_TYPE_IN1_Lambda_0_5V: return rich(volts > 2.5);
    case AIO_TYPE_IN1_Lambda_5_0V: return rich(volts < 2.5);
    case AIO_TYPE_IN1_Lambda_0_8_1_6V: return rich(volts > 1.2);
    default: return color;
    }
}

// ---- TLamEmuModelPoint

TLamEmuModelPoint::TLamEmuModelPoint(TVariableList& list, const std::string& varName) {
    // The display shows one decimal, matching the 0.1 V rounding of the raw conversion.
    auto make = [&](const char* axis) {
        auto* v = list.NewVariable<TDoubleVariable>(kParam, varName + axis, 0.0, "V", 2);
        v->SetOnValueToRaw(TeskValueToRaw<&ValueLamEmuPointToRaw>());
        v->SetOnRawToValue(TeskRawToValue<&RawLamEmuPointToValue>());
        v->ResetDefault(false);
        v->SetDisplayFormat("%.1f");
        return v;
    };
    FX = make("X");
    FY = make("Y");
}

// ---- TDevStateAIO

TDevStateAIO::TDevStateAIO(TGlobalDevState* parent) : TBaseDevState(parent) {
    // The display handlers need the pointers that CreateVariables fills, so the variables must be
    // created first.
    CreateVariables();
    InstallReadingsDisplay();
}

void TDevStateAIO::CreateVariables() {
    // This order is the pairing order of the twins and the settings-file order.
    {
        TeskVarBuilder b(*this, snAIOSettings);
        b.BitsParam("AIOConfigs1", 0);
        b.BitsParam("AIOConfigs2", 0);
        // These pointers are what the readings' display and colour handlers look up through
        // InputTypeOf.
        for (int i = 0; i < kAIOInputs; ++i)
            FInputTypes[static_cast<size_t>(i)] = &b.ByteParam("AnalogInputType" + std::to_string(i + 1), 1);
        b.ByteParam("Out12vType", 1);
        b.ByteParam("PanelLambdaInput", 1);
        b.ByteParam("Out12vParam1", 50, "C.deg");
        for (int i = 2; i <= 4; ++i) b.ByteParam("Out12vParam" + std::to_string(i), 0);
    }
    {
        TeskVarBuilder b(*this, snAIOReadings);
        for (int i = 1; i <= kAIOInputs; ++i) b.Byte("AnalogInput" + std::to_string(i) + "ATD", "ATD");
        auto analog = [&](const std::string& name) {
            TDoubleVariable& v = b.Double(name, "V", 2);
            v.SetOnRawToValue(MakeHandler<&TBaseDevState::RealAnalogRawToValue>());
            return &v;
        };
        static constexpr const char* kInputDblHints[kAIOInputs] = {
            "<p>Analog input 1 / Analog input 2<br></p>GREEN - Lambda is LEAN<br>RED - Lambda is RICH",
            "Analog input 1 / Analog input 2",
            "<p>Analog input 3 / Analog input 4<br></p>GREEN - Lambda is LEAN<br>RED - Lambda is RICH",
            "Analog input 3 / Analog input 4"};
        for (int i = 0; i < kAIOInputs; ++i) {
            const std::string n = std::to_string(i + 1);
            FInputs[static_cast<size_t>(i)] = analog("RealAnalogInput" + n);
            // Inputs 1 and 2 get the " 1/2" suffix and the hint naming both, inputs 3 and 4 the "
            // 3/4" ones. Of the outputs, only output 1 gets a suffix and hint.
            SetTexts(*FInputs[static_cast<size_t>(i)], " Input " + n, "Analog input " + n, i < 2 ? " 1/2" : " 3/4",
                     kInputDblHints[i]);
        }
        FOutputs[0] = analog("RealAnalogOutput1");
        SetTexts(*FOutputs[0], " Output 1", "Analog output 1", " 1/2", "Analog output 1 / Analog output 2");
        FOutputs[1] = analog("RealAnalogOutput2");
        SetTexts(*FOutputs[1], " Output 2", "Analog output 2");
        for (const char* n : {"Out12vPin", "AnalogInput4PullUpPin", "AIORelayPin", "OutLambda1Pin", "OutLambda2Pin"})
            b.Byte(n);
        b.Bits("AIOhelper1");
    }
    // TLamEmuModelPoint adds its variables straight to the list, not through the builder. So the
    // section is put into the name here by MakeVariableName.
    for (int e = 0; e < 2; ++e) {
        const std::string lam = "Lam" + std::to_string(e + 1);
        const TSectionName section = e == 0 ? snAIOLam1Emulation : snAIOLam2Emulation;
        TeskVarBuilder(*this, section).ByteParam(lam + "EmulationType", 0);
        for (int p = 0; p < kAIOModelPoints; ++p)
            FModelPoints[static_cast<size_t>(e)][static_cast<size_t>(p)] = std::make_unique<TLamEmuModelPoint>(
                *this, MakeVariableName(section, lam + "EmuModelPoints_" + std::to_string(p) + "_"));
    }
    for (int e = 0; e < 2; ++e) {
        const std::string lam = "Lam" + std::to_string(e + 1) + "EmuRect";
        TeskVarBuilder b(*this, e == 0 ? snAIOLam1EmuRect : snAIOLam2EmuRect);
        auto param = [&](TDoubleVariable& v, const char* format) -> TDoubleVariable& {
            v.SetDisplayFormat(format);
            // Every rectangular map variable gets the "F" minimum version.
            v.SetMinimumVersion("F");
            return v;
        };
        auto volts = [&](const std::string& name, double def) -> TDoubleVariable& {
            return param(b.DoubleParam<&RawByteDiv50ToValue, &ValueMul50ToRawByte>(name, def, "V", 1), "%.1f");
        };
        const auto ei = static_cast<size_t>(e);
        volts(lam + "Min", 0.1);
        volts(lam + "Max", 0.8);
        // Default pressure limits per row, in bar; the thresholds' rows follow this index.
        static constexpr double kMapRanges[kAIORectRows] = {0.3, 0.5, 0.8, 1.0};
        for (int r = 0; r < kAIORectRows; ++r)
            FMapRange[ei][static_cast<size_t>(r)] =
                &param(b.DoubleParam<&RawByteDiv100ToDoubleValue, &ValueDoubleMul100ToRawByte>(
                           lam + "MapRange_" + std::to_string(r), kMapRanges[r], "bar", 1),
                       "%.1f");
        // Default speed limits step by 500 per column: column 0 is 500, column 11 is 6000.
        for (int c = 0; c < kAIORectColumns; ++c)
            FRpmRange[ei][static_cast<size_t>(c)] =
                &param(b.DoubleParam<&RawByteMul100ToDoubleValue, &ValueDoubleDiv100ToRawByte>(
                           lam + "RpmRange_" + std::to_string(c), 500.0 * (c + 1), "", 1),
                       "%.0f");
        for (int r = 0; r < kAIORectRows; ++r)
            for (int c = 0; c < kAIORectColumns; ++c)
                FThresholds[ei][static_cast<size_t>(r * kAIORectColumns + c)] =
                    &volts(lam + "Threshold_" + std::to_string(r) + "_" + std::to_string(c), 0.5);
    }
}

// Each list's readings follow that list's own input types. One lambda expression serves both
// twins, so pairing the UI side with the device side keeps the UI side's own binding.
void TDevStateAIO::InstallReadingsDisplay() {
    // The handlers capture the type variable, not its value, so a later change of input type
    // alters the text on the next display. Outputs 1 and 2 follow input types 1 and 2.
    for (TVariable* reading : {FInputs[0], FInputs[1], FInputs[2], FInputs[3], FOutputs[0], FOutputs[1]}) {
        TVariable* type = InputTypeOf(*reading);
        reading->SetOnValueToString([type](TVariable& v, std::string& text) {
            text = FormatAIOVoltage(v.DisplayFormat(), v.DoubleValue(), type->IntValue());
        });
    }
    for (TVariable* input : FInputs) {
        TVariable* type = InputTypeOf(*input);
        input->SetOnValueToColor(
            [type](TVariable& v, TColor& color) { color = ColorAIOInput(type->IntValue(), v.DoubleValue(), color); });
    }
}

// A linear search by address. FOutputs[i] reuses FInputTypes[i], which is why output n follows
// input n.
TVariable* TDevStateAIO::InputTypeOf(const TVariable& reading) const {
    for (size_t i = 0; i < FInputs.size(); ++i)
        if (FInputs[i] == &reading) return FInputTypes[i];
    for (size_t i = 0; i < FOutputs.size(); ++i)
        if (FOutputs[i] == &reading) return FInputTypes[i];
    return nullptr;
}

TVariable& TDevStateAIO::Var(std::string_view name) const {
    if (TVariable* v = FindVariable(name)) return *v;
    throw std::logic_error("Analog in/out variable \"" + std::string(name) + "\" does not exist");
}

const TLamEmuModelPoint& TDevStateAIO::GetLamEmuModelPoints(int emulator, int index) const {
    // The emulator is checked before the point index, so a bad emulator is reported even when the
    // index is also bad.
    CheckedIndex("Lambda emulator", emulator - 1, 2);
    return *FModelPoints[static_cast<size_t>(emulator - 1)]
                        [static_cast<size_t>(CheckedIndex("Lambda emulator model point", index, kAIOModelPoints))];
}
const TLamEmuModelPoint& TDevStateAIO::GetLam1EmuModelPoints(int index) const { return GetLamEmuModelPoints(1, index); }
const TLamEmuModelPoint& TDevStateAIO::GetLam2EmuModelPoints(int index) const { return GetLamEmuModelPoints(2, index); }

TDoubleVariable& TDevStateAIO::GetLam1EmuRectMapRange(int i) const {
    return *FMapRange[0][static_cast<size_t>(CheckedIndex("MapRange", i, kAIORectRows))];
}
TDoubleVariable& TDevStateAIO::GetLam2EmuRectMapRange(int i) const {
    return *FMapRange[1][static_cast<size_t>(CheckedIndex("MapRange", i, kAIORectRows))];
}
TDoubleVariable& TDevStateAIO::GetLam1EmuRectRpmRange(int i) const {
    return *FRpmRange[0][static_cast<size_t>(CheckedIndex("RpmRange", i, kAIORectColumns))];
}
TDoubleVariable& TDevStateAIO::GetLam2EmuRectRpmRange(int i) const {
    return *FRpmRange[1][static_cast<size_t>(CheckedIndex("RpmRange", i, kAIORectColumns))];
}
TDoubleVariable& TDevStateAIO::GetLam1EmuRectThresholds(int row, int column) const {
    // Row and column are checked one by one so the message names the coordinate that is wrong. The
    // flat index is only formed after both pass.
    CheckedIndex("Threshold row", row, kAIORectRows);
    return *FThresholds[0][static_cast<size_t>(row * kAIORectColumns +
                                               CheckedIndex("Threshold column", column, kAIORectColumns))];
}
TDoubleVariable& TDevStateAIO::GetLam2EmuRectThresholds(int row, int column) const {
    // Same as emulator 1, on the second emulator's thresholds.
    CheckedIndex("Threshold row", row, kAIORectRows);
    return *FThresholds[1][static_cast<size_t>(row * kAIORectColumns +
                                               CheckedIndex("Threshold column", column, kAIORectColumns))];
}

} // namespace tesk
