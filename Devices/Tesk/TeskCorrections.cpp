/*
 * Builds the controller's correction variables (five correction curves, two banks of a corrections
 * map with their axis ranges, and a 5 x 5 adaptation table) and installs the block codecs that
 * move them between controller frames and those variables. Variables are created under
 * "Section:Name" names and later found by the part after the colon; every lookup helper and the
 * TMapCorrs constructor throws std::logic_error when one is absent, so
 * CreateTeskCorrectionVariables must run before any view or codec touches them. A TMapCorrs holds
 * only pointers onto the list's variables, so every copy of one sees the same data. Each map axis
 * is held twice: raw step counts as the controller keeps them, and local physical values equal to
 * step times count. The map type picks the axis kinds and the variant picks their steps.
 */
#include "Tesk/TeskCorrections.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "Services/Format.h"
#include "Tesk/TeskAnswers.h"
#include "Tesk/TeskBlockCodec.h"
#include "Tesk/TeskBlocks.h"
#include "Tesk/TeskDevState.h"
#include "Tesk/TeskHandlers.h"
#include "Tesk/TeskModule.h"
#include "Services/Translation.h"
#include "Services/TranslationMark.h"

namespace tesk {

namespace {

// Lookup that turns a missing variable into std::logic_error instead of a null pointer, so callers
// can dereference the result directly.
template <class T>
T* FindCorrection(const TVariableList& list, const std::string& name) {
    auto* v = list.FindTyped<T>(name);
    if (!v) throw std::logic_error("Corrections variable \"" + name + "\" does not exist");
    return v;
}

// The part after the colon.
std::string Bare(const std::string& full) {
    const auto colon = full.find(':');
    // "A:B" gives "B"; a name with no colon comes back whole.
    return colon == std::string::npos ? full : full.substr(colon + 1);
}

// Shared text handler that shows the integer value through the variable's own display format.
void FormatIntValue(TVariable& v, std::string& text) { text = Format(v.DisplayFormat(), {v.IntValue()}); }

// One curve: the variable section and name prefix, the unit and conversion of its range points,
// and the first release letter that has the curve.
struct CurveLayout {
    const char* section;
    const char* prefix;
    const char* rangeUnit;
    enum { Div100, Signed, Mul100 } range;
    char release;
};
// By block number.
const CurveLayout kCurves[kCorrectionBlockCount] = {
    {"AppCorrPsys", "CorrPsys_", "bar", CurveLayout::Div100, 'A'},
    {"AppCorrTgas", "CorrTgas_", "C.deg", CurveLayout::Signed, 'A'},
    {"AppCorrRpm", "CorrRpm_", "r/min", CurveLayout::Mul100, 'A'},
    {"AppCorrPcol", "CorrPcol_", "bar", CurveLayout::Div100, 'A'},
    {"AppCorrTred", "CorrTred_", "C.deg", CurveLayout::Signed, 'C'},
};

// Installs the two conversion functions as the variable's raw/value handlers, so a value set in
// engineering units is stored as the byte image the controller uses.
template <auto Decode, auto Encode>
void Convert(TVariable& v) {
    v.SetOnValueToRaw(TeskValueToRaw<Encode>());
    v.SetOnRawToValue(TeskRawToValue<Decode>());
}

// Shows the value as a plain integer, whatever its double conversion gives.
void IntText(TVariable& v) { v.SetCustomFormatting("%d", MakeHandler<&FormatIntValue>()); }

// Creates one Range and one Value variable per point, each one byte wide, both marked with the
// curve's release as their minimum version.
void CreateCurve(TVariableList& list, const CurveLayout& c) {
    for (int i = 0; i < kTeskCorrectionPoints; ++i) {
        // Point 3 of the Psys curve gives "AppCorrPsys:CorrPsys_3_Range" and
        // "AppCorrPsys:CorrPsys_3_Value".
        const std::string name = std::string(c.section) + ":" + c.prefix + std::to_string(i) + "_";
        auto* range = list.NewVariable<TDoubleVariable>(kParam, name + "Range", 0, c.rangeUnit, 1);
        auto* value = list.NewVariable<TDoubleVariable>(kParam, name + "Value", 0, "%", 1);
        // Only the range conversion depends on the curve: bar ranges are stored in hundredths,
        // temperature ranges as a signed byte, rpm ranges in hundreds; the value is always a
        // signed percent byte.
        switch (c.range) {
        case CurveLayout::Div100:
            Convert<&RawByteDiv100ToDoubleValue, &ValueDoubleMul100ToRawByte>(*range);
            range->SetDisplayFormat("%.1f");
            break;
        case CurveLayout::Signed:
            Convert<&RawSignedByteToDoubleValue, &ValueDoubleToRawSignedByte>(*range);
            IntText(*range);
            break;
        case CurveLayout::Mul100:
            Convert<&RawByteMul100ToDoubleValue, &ValueDoubleDiv100ToRawByte>(*range);
            IntText(*range);
            break;
        }
        Convert<&RawSignedByteToDoubleValue, &ValueDoubleToRawSignedByte>(*value);
        IntText(*value);
        range->SetMinimumVersion(std::string(1, c.release));
        value->SetMinimumVersion(std::string(1, c.release));
    }
}

// An 8-byte variable that stores the double itself through the variable's own double handlers,
// with no scaling.
TDoubleVariable* NewIeeeDouble(TVariableList& list, const std::string& name, double def, bool intDefault,
                               std::string_view unit) {
    // With intDefault the default is passed truncated to int32, so 0.9 would become 0.
    auto* v = intDefault ? list.NewVariable<TDoubleVariable>(kParam, name, static_cast<int32_t>(def), unit, 8)
                         : list.NewVariable<TDoubleVariable>(kParam, name, def, unit, 8);
    v->SetOnValueToRaw(MakeHandler<&TDoubleVariable::DoubleValueToRaw>());
    v->SetOnRawToValue(MakeHandler<&TDoubleVariable::DoubleRawToValue>());
    v->ResetDefault(false);
    return v;
}

std::string AxisText(TMapCorrsAxis axis) {
    switch (axis) {
    case TMapCorrsAxis::PetrolTime: return _("Petrol injection time");
    case TMapCorrsAxis::Vacuum: return _("Vacuum");
    case TMapCorrsAxis::Rpm: return _("Rpm");
    case TMapCorrsAxis::Unknown: break;
    }
    return _("Unknown");
}

// Standard axis values: petrol time 0, 2, .. 22 ms; vacuum 0.1 (0.2 turbo) bar per step; rpm
// 500 .. 6000.
bool StandardAxis(TMapCorrsAxis axis, bool engineTurbo, int i, double& value) {
    // For index 3: petrol time 6 ms, vacuum 0.3 bar (0.6 turbo), rpm 2000.
    switch (axis) {
    case TMapCorrsAxis::PetrolTime: value = 2.0 * i; return true;
    case TMapCorrsAxis::Vacuum: value = i * (engineTurbo ? 0.2 : 0.1); return true;
    case TMapCorrsAxis::Rpm: value = 500.0 * (i + 1); return true;
    case TMapCorrsAxis::Unknown: break;
    }
    return false;
}

// v must lie a whole number (at least one) of steps above prev. A step that is not positive
// matches nothing, so the check ends with a fault instead of running forever.
bool MatchesStep(double prev, double v, double step) {
    // NaN steps fail the !(step > 0) test as well; v below prev is rejected before dividing.
    if (!(step > 0) || v < prev) return false;
    // n is the nearest whole step count: prev 0.5, v 1.5, step 0.5 gives floor(2.5) = 2 and 0.5 +
    // 2 x 0.5 = 1.5, a match; v 1.2 gives n 1, 1.0 is 0.2 away, so no match.
    const double n = std::floor((v - prev) / step + 0.5);
    return n >= 1 && std::fabs(prev + n * step - v) <= 1e-5;
}

// The first fault of an axis, or nullptr.
const char* AxisFault(const std::array<TDoubleVariable*, kTeskMapCorrsSize>& axis, const TMapCorrsRange& range,
                      double step, const char* invalid, const char* order, const char* mismatch) {
    // Points are checked in order and the first problem wins: range, then strict increase, then
    // step fit. The step is the map's current step variable, not the range's own step.
    for (int i = 0; i < kTeskMapCorrsSize; ++i) {
        const double v = axis[static_cast<size_t>(i)]->DoubleValue();
        // The negated test also rejects NaN; only the upper bound of the range is checked.
        if (!(v >= 0) || v > range.RangeMax) return invalid;
        if (i == 0) continue;
        const double prev = axis[static_cast<size_t>(i - 1)]->DoubleValue();
        // Equal neighbours count as wrong order, not as a step mismatch.
        if (prev >= v) return order;
        if (!MatchesStep(prev, v, step)) return mismatch;
    }
    return nullptr;
}

// Sets a one-byte raw image directly, so the variable's value follows from its raw decoder.
void SetRaw(TVariable& v, uint8_t byte) { v.SetRawData(std::span<const uint8_t>(&byte, 1), true); }

} // namespace

// ---- signed one-byte cells

void SetSignedByteCell(TVariable& cell, uint8_t s) {
    // Sign-extends the controller's byte into the cell's two-byte big-endian image: 0x85 becomes
    // FF 85 (-123) and 0x05 becomes 00 05.
    const uint8_t image[2] = {static_cast<uint8_t>(s & 0x80 ? 0xFF : 0x00), s};
    cell.SetRawData(image, true);
}

// A value beyond the byte goes as the nearest one the byte holds; a wrapped one would flip its sign.
uint8_t SignedByteCellOnWire(const TVariable& cell) {
    // 200 is sent as 127 (0x7F), -200 as -128 (0x80), -5 as 0xFB.
    return static_cast<uint8_t>(static_cast<int8_t>(std::clamp(cell.IntValue(), -128, 127)));
}

// ---- correction points

TCorrectionPoint::TCorrectionPoint(const TVariableList& list, const std::string& varName)
    : FRange(FindCorrection<TDoubleVariable>(list, varName + "Range")), FValue(FindCorrection<TDoubleVariable>(list, varName + "Value")) {}

// Throws std::out_of_range for an unknown curve or point, before any name is built.
TCorrectionPoint GetCorrectionPoint(const TVariableList& list, TCorrectionBlockTesk curve, int point) {
    if (curve >= kCorrectionBlockCount || point < 0 || point >= kTeskCorrectionPoints)
        throw std::out_of_range("Correction point " + std::to_string(point) + " of curve " + std::to_string(curve));
    // Looked up by prefix alone, e.g. "CorrTgas_7_" for point 7 of block 1; the section part that
    // CreateCurve adds is not part of the lookup name.
    return TCorrectionPoint(list, kCurves[curve].prefix + std::to_string(point) + "_");
}

TCorrectionPoint GetCorrectionPsys(const TVariableList& list, int point) {
    return GetCorrectionPoint(list, CORRECTION_BLOCK_Psys, point);
}

// ---- axis kinds and ranges

TMapCorrsAxis MapCorrsRowAxis(int t) {
    // Row and column tables together give types 1 to 6 each a different pair of axes: 1 time x
    // rpm, 2 time x vacuum, 3 vacuum x rpm, 4 vacuum x time, 5 rpm x time, 6 rpm x vacuum.
    switch (t) {
    case 1: case 2: return TMapCorrsAxis::PetrolTime;
    case 3: case 4: return TMapCorrsAxis::Vacuum;
    case 5: case 6: return TMapCorrsAxis::Rpm;
    default: return TMapCorrsAxis::Unknown;
    }
}

TMapCorrsAxis MapCorrsColumnAxis(int t) {
    switch (t) {
    case 1: case 3: return TMapCorrsAxis::Rpm;
    case 2: case 6: return TMapCorrsAxis::Vacuum;
    case 4: case 5: return TMapCorrsAxis::PetrolTime;
    default: return TMapCorrsAxis::Unknown;
    }
}

// Petrol time and vacuum ranges depend on the variant; rpm has one range for all variants. Any
// other combination gives an empty range {}.
TMapCorrsRange MapCorrsAxisRange(TMapCorrsAxis axis, int variant) {
    switch (axis) {
    case TMapCorrsAxis::PetrolTime:
        if (variant == 1 || variant == 2) return {0.5, 25, 0.5};
        if (variant == 3) return {0.1, 25, 0.1};
        break;
    case TMapCorrsAxis::Vacuum:
        if (variant == 1) return {0.01, 2.5, 0.1};
        if (variant == 2 || variant == 3) return {0.02, 4.0, 0.1};
        break;
    case TMapCorrsAxis::Rpm: return {100, 9900, 100};
    case TMapCorrsAxis::Unknown: break;
    }
    return {};
}

// ---- TMapCorrs

TMapCorrs::TMapCorrs(const TVariableList& list, const std::string& varName, const std::string& rangeSection)
    : FCorrsType(FindCorrection<TByteVariable>(list, Bare(rangeSection) + "MapCorrsType")),
      FCorrsVariant(FindCorrection<TByteVariable>(list, Bare(rangeSection) + "MapCorrsVariant")),
      FRangeXStep(FindCorrection<TDoubleVariable>(list, Bare(rangeSection) + "MapRangeXStep")),
      FRangeYStep(FindCorrection<TDoubleVariable>(list, Bare(rangeSection) + "MapRangeYStep")) {
    // Every variable is found by its bare name and the constructor throws if any is missing, so a
    // view can only be built after Create has made them all.
    const std::string r = Bare(rangeSection);
    for (int i = 0; i < kTeskMapCorrsSize; ++i) {
        const auto k = static_cast<size_t>(i);
        FRangeX[k] = FindCorrection<TByteVariable>(list, r + "RangeX_" + std::to_string(i));
        FRangeY[k] = FindCorrection<TByteVariable>(list, r + "RangeY_" + std::to_string(i));
        FLocalRangeX[k] = FindCorrection<TDoubleVariable>(list, r + "LocalRangeX_" + std::to_string(i));
        FLocalRangeY[k] = FindCorrection<TDoubleVariable>(list, r + "LocalRangeY_" + std::to_string(i));
    }
    FCorrValue.reserve(kTeskMapCorrsSize * kTeskMapCorrsSize);
    // Cells are stored row-major, matching the index GetCorrValue computes.
    for (int row = 0; row < kTeskMapCorrsSize; ++row)
        for (int col = 0; col < kTeskMapCorrsSize; ++col)
            FCorrValue.push_back(
                FindCorrection<TSmallIntVariable>(list, Format("%sMapCorrValue_%d_%d", {Bare(varName), row, col})));
}

void TMapCorrs::Create(TVariableList& list, const std::string& varName, const std::string& rangeSection,
                       const std::string& minVer) {
    // Each map variable except the variant and the two steps gets minVer as its minimum version.
    auto since = [&](TVariable* v, const std::string& release) { v->SetMinimumVersion(release); };
    since(list.NewVariable<TByteVariable>(kParam, rangeSection + "MapCorrsType", 1), minVer);
    for (int i = 0; i < kTeskMapCorrsSize; ++i)
        since(list.NewVariable<TByteVariable>(kParam, rangeSection + "RangeX_" + std::to_string(i), 0), minVer);
    for (int i = 0; i < kTeskMapCorrsSize; ++i)
        since(list.NewVariable<TByteVariable>(kParam, rangeSection + "RangeY_" + std::to_string(i), 0), minVer);
    for (int i = 0; i < kTeskMapCorrsSize; ++i) {
        auto* v = NewIeeeDouble(list, rangeSection + "LocalRangeX_" + std::to_string(i), 0, true, "ms");
        v->SetDisplayFormat("%.01f");
        since(v, minVer);
    }
    for (int i = 0; i < kTeskMapCorrsSize; ++i) {
        auto* v = NewIeeeDouble(list, rangeSection + "LocalRangeY_" + std::to_string(i), 0, true, "r/min");
        v->SetDisplayFormat("%.0f");
        since(v, minVer);
    }
    for (int row = 0; row < kTeskMapCorrsSize; ++row)
        for (int col = 0; col < kTeskMapCorrsSize; ++col)
            since(list.NewVariable<TSmallIntVariable>(kParam, Format("%sMapCorrValue_%d_%d", {varName, row, col}), 0),
                  minVer);
    // Variant 3 default with step defaults 0.1 (x) and 100 (y); CheckLoadedCorrsVariant and
    // UpdateRangeSteps later bring the steps in line with the variant.
    list.NewVariable<TByteVariable>(kParam, rangeSection + "MapCorrsVariant", 3);
    NewIeeeDouble(list, rangeSection + "MapRangeXStep", 0.1, false, "");
    NewIeeeDouble(list, rangeSection + "MapRangeYStep", 100, true, "");

    // The handlers share one view of the map; it lives as long as the variables that hold it.
    auto map = std::make_shared<TMapCorrs>(list, varName, rangeSection);
    // A type change re-derives the steps and rescales the local axes; a variant change only
    // re-derives the steps.
    map->CorrsType().SetOnAfterChange([map](TVariable*) { map->TypeChanged(); });
    map->CorrsVariant().SetOnAfterChange([map](TVariable*) { map->UpdateRangeSteps(); });
}

// Throws std::out_of_range outside the map; otherwise returns the row-major cell, e.g. row 2,
// column 3 of a 12-wide map is entry 27.
TSmallIntVariable& TMapCorrs::GetCorrValue(int row, int column) const {
    if (row < 0 || row >= kTeskMapCorrsSize || column < 0 || column >= kTeskMapCorrsSize)
        throw std::out_of_range("Corrections map cell " + std::to_string(row) + "," + std::to_string(column));
    return *FCorrValue[static_cast<size_t>(row * kTeskMapCorrsSize + column)];
}

void TMapCorrs::UpdateLocalValues() const {
    for (int i = 0; i < kTeskMapCorrsSize; ++i) {
        const auto k = static_cast<size_t>(i);
        // Physical value is step times raw count: step 0.1 and raw 25 give 2.5.
        FLocalRangeX[k]->SetDoubleValue(FRangeXStep->DoubleValue() * FRangeX[k]->IntValue());
        FLocalRangeY[k]->SetDoubleValue(FRangeYStep->DoubleValue() * FRangeY[k]->IntValue());
    }
}

void TMapCorrs::UpdateRawValues() const {
    for (int i = 0; i < kTeskMapCorrsSize; ++i) {
        const auto k = static_cast<size_t>(i);
        // Inverse of UpdateLocalValues; both axes are re-encoded on each call.
        SetRaw(*FRangeX[k], static_cast<uint8_t>(RangeXRawValue(FLocalRangeX[k]->DoubleValue())));
        SetRaw(*FRangeY[k], static_cast<uint8_t>(RangeYRawValue(FLocalRangeY[k]->DoubleValue())));
    }
}

namespace {
// Held to what the byte holds: a point beyond it is sent as the largest one, never wrapped.
int RawOfStep(double value, double step) {
    // Step 0 or a value at or below zero (or NaN) gives 0; 2.5 with step 0.1 gives 25; 30 with
    // step 0.1 would be 300 and is sent as 255.
    if (step == 0) return 0;
    const double steps = value / step;
    if (!(steps > 0)) return 0;
    if (steps >= 255) return 255;
    return static_cast<int>(RoundHalfEven(steps));
}
} // namespace

int TMapCorrs::RangeXRawValue(double value) const { return RawOfStep(value, FRangeXStep->DoubleValue()); }
int TMapCorrs::RangeYRawValue(double value) const { return RawOfStep(value, FRangeYStep->DoubleValue()); }

void TMapCorrs::ResetCorrValues() const {
    // Zeroes every cell of the map; the axis ranges are kept.
    for (TSmallIntVariable* v : FCorrValue) v->SetIntValue(0);
}

void TMapCorrs::UpdateRangeSteps() const {
    // An unknown variant is first replaced by a fixed default, so the ranges below are looked up
    // for a known variant.
    if (FCorrsVariant->IntValue() == MapCorrs_VARIANT_UNKNOWN) FCorrsVariant->SetIntValue(MapCorrs_VARIANT_40J_Pcol_2kPa_Tb_100us);
    const TMapCorrsRange x = CorrsRangeX();
    // Each step is written only when it differs, so an unchanged step causes no write.
    if (FRangeXStep->DoubleValue() != x.RangeStep) FRangeXStep->SetDoubleValue(x.RangeStep);
    const TMapCorrsRange y = CorrsRangeY();
    if (FRangeYStep->DoubleValue() != y.RangeStep) FRangeYStep->SetDoubleValue(y.RangeStep);
}

void TMapCorrs::TypeChanged() const {
    // The steps are read before UpdateRangeSteps so the loop below can tell whether each axis's
    // step actually changed.
    const double xStep = FRangeXStep->DoubleValue();
    const double yStep = FRangeYStep->DoubleValue();
    UpdateRangeSteps();
    // The raw points are what the controller holds: a new type gives them a new meaning, not new
    // values. Re-encoding the old physical values with the new step would rewrite them.
    for (int i = 0; i < kTeskMapCorrsSize; ++i) {
        const auto k = static_cast<size_t>(i);
        // Going from type 1 to type 2 keeps the row step, so local X is untouched, but columns
        // turn from rpm to vacuum: raw 20, shown as 2000 r/min at step 100, now shows as 2.0 at
        // step 0.1.
        if (FRangeXStep->DoubleValue() != xStep)
            FLocalRangeX[k]->SetDoubleValue(FRangeXStep->DoubleValue() * FRangeX[k]->IntValue());
        if (FRangeYStep->DoubleValue() != yStep)
            FLocalRangeY[k]->SetDoubleValue(FRangeYStep->DoubleValue() * FRangeY[k]->IntValue());
    }
}

TMapCorrsRange TMapCorrs::CorrsRangeX() const {
    // X follows the row axis and Y the column axis of the current type.
    return MapCorrsAxisRange(MapCorrsRowAxis(FCorrsType->IntValue()), FCorrsVariant->IntValue());
}
TMapCorrsRange TMapCorrs::CorrsRangeY() const {
    return MapCorrsAxisRange(MapCorrsColumnAxis(FCorrsType->IntValue()), FCorrsVariant->IntValue());
}

void TMapCorrs::UpdateMapCorrsRangesForRows(bool engineTurbo) const {
    const TMapCorrsAxis axis = MapCorrsRowAxis(FCorrsType->IntValue());
    double value = 0;
    // An unknown row axis leaves the points as they are; only known axes are filled with standard
    // values.
    if (!StandardAxis(axis, engineTurbo, 0, value)) return;
    for (int i = 0; i < kTeskMapCorrsSize; ++i) {
        StandardAxis(axis, engineTurbo, i, value);
        FLocalRangeX[static_cast<size_t>(i)]->SetDoubleValue(value);
    }
    // This re-encodes both axes, so the column raw points are also refreshed from their current
    // local values.
    UpdateRawValues();
}

void TMapCorrs::UpdateMapCorrsRangesForCols(bool engineTurbo) const {
    const TMapCorrsAxis axis = MapCorrsColumnAxis(FCorrsType->IntValue());
    double value = 0;
    if (!StandardAxis(axis, engineTurbo, 0, value)) return;
    for (int i = 0; i < kTeskMapCorrsSize; ++i) {
        StandardAxis(axis, engineTurbo, i, value);
        FLocalRangeY[static_cast<size_t>(i)]->SetDoubleValue(value);
    }
    UpdateRawValues();
}

void TMapCorrs::UpdateMapCorrsRanges(bool engineTurbo) const {
    UpdateMapCorrsRangesForRows(engineTurbo);
    UpdateMapCorrsRangesForCols(engineTurbo);
}

void TMapCorrs::SetStandardMapCorrRanges() const {
    // Type 1 puts petrol time on rows and rpm on columns before the standard non-turbo values are
    // filled in.
    FCorrsType->SetIntValue(1);
    UpdateMapCorrsRanges(false);
}

void TMapCorrs::CheckLoadedCorrsVariant(bool offLine, TMapCorrsVariant detected) const {
    // Off-line, a loaded variant keeps its value and only its steps are re-derived; otherwise a
    // fixed default variant is used. On-line the detected variant always wins.
    if (offLine) {
        if (FCorrsVariant->Loaded()) UpdateRangeSteps();
        else FCorrsVariant->SetIntValue(MapCorrs_VARIANT_40E_Pcol_2kPa_Tb_500us);
    } else {
        FCorrsVariant->SetIntValue(detected);
    }
    // Raw points are re-encoded from the local values with whatever steps now apply.
    UpdateRawValues();
}

std::string TMapCorrs::CheckLoadedMapCorrs(bool engineTurbo) const {
    // Empty result when both axes pass; each faulty axis gets one message line and is reset to
    // standard values.
    std::string result;
    if (const char* fault = AxisFault(FLocalRangeX, CorrsRangeX(), FRangeXStep->DoubleValue(),
                                      N_("Invalid corrections map rows ranges"),
                                      N_("Corrections map ranges for rows are set in wrong order"),
                                      N_("Corrections map ranges for rows do not match map step"))) {
        // A row fault gives e.g. "  <fault>: Vacuum --> Setting default values", translated when
        // built, with two leading spaces.
        result = Format("  %s: %s --> %s", {_(fault), GetMapRowType(), _("Setting default values")});
        UpdateMapCorrsRangesForRows(engineTurbo);
    }
    const char* invalidCols = N_("Invalid corrections map columns ranges");
    if (const char* fault = AxisFault(FLocalRangeY, CorrsRangeY(), FRangeYStep->DoubleValue(), invalidCols,
                                      N_("Corrections map ranges for columns are set in wrong order"),
                                      N_("Corrections map ranges for columns do not match map step"))) {
        // AxisFault returns the very pointer it was given, so comparing pointers tells which fault
        // fired; only the invalid-range column message drops the indent.
        const char* pattern = fault == invalidCols ? "%s: %s --> %s" : "  %s: %s --> %s";
        // The column line is preceded by CRLF even when no row line came before it.
        result += "\r\n" + Format(pattern, {_(fault), GetMapColumnType(), _("Setting default values")});
        UpdateMapCorrsRangesForCols(engineTurbo);
    }
    return result;
}

std::string TMapCorrs::GetMapRowType() const { return AxisText(MapCorrsRowAxis(FCorrsType->IntValue())); }
std::string TMapCorrs::GetMapColumnType() const { return AxisText(MapCorrsColumnAxis(FCorrsType->IntValue())); }

// Each bank has its own value and range variables; the range codec keeps the two banks' ranges
// equal.
TMapCorrs ConfigMapCorrsBank1(const TVariableList& list) {
    return TMapCorrs(list, "AppMapCorrsValuesB1:ConfigMapCorrsBank1", "AppMapCorrsRanges:ConfigMapCorrsBank1");
}
TMapCorrs ConfigMapCorrsBank2(const TVariableList& list) {
    return TMapCorrs(list, "AppMapCorrsValuesB2:ConfigMapCorrsBank2", "AppMapCorrsRanges:ConfigMapCorrsBank2");
}

TSmallIntVariable& GetAdaptCorrsB1(const TVariableList& list, int row, int column) {
    if (row < 0 || row >= kTeskAdaptSize || column < 0 || column >= kTeskAdaptSize)
        throw std::out_of_range("Adaptation correction " + std::to_string(row) + "," + std::to_string(column));
    // Row and column are joined with no separator: row 2, column 3 is "AdaptCorrsB1_23".
    return *FindCorrection<TSmallIntVariable>(list, Format("AdaptCorrsB1_%d%d", {row, column}));
}

// ---- block creator and codecs

void CreateTeskCorrectionVariables(TDevStateTesk& state) {
    // Curves first, then both map banks from release "B", then the adaptation table, which has no
    // minimum version.
    for (const CurveLayout& c : kCurves) CreateCurve(state, c);
    TMapCorrs::Create(state, "AppMapCorrsValuesB1:ConfigMapCorrsBank1", "AppMapCorrsRanges:ConfigMapCorrsBank1", "B");
    TMapCorrs::Create(state, "AppMapCorrsValuesB2:ConfigMapCorrsBank2", "AppMapCorrsRanges:ConfigMapCorrsBank2", "B");
    for (int row = 0; row < kTeskAdaptSize; ++row)
        for (int col = 0; col < kTeskAdaptSize; ++col)
            state.NewVariable<TSmallIntVariable>(kParam, Format("AppAdaptCorrsB1:AdaptCorrsB1_%d%d", {row, col}), 0, "%");
}

namespace {

void InstallCurves(TModuleTesk& module) {
    module.SetBlockDecoder(cmdTeskReadCorrectionBlock, [&module](const TAnswerArray& answer, int len, int offset, int block) {
        // With 20 points the frame carries 39 bytes: 19 ranges, then 20 values.
        constexpr int payload = 2 * kTeskCorrectionPoints - 1;
        if (!TeskAnswerLongEnough(module, "ReadCorrection", answer, len, offset, kTeskCorrectionWriteFrame, payload, block)) return;
        // An out-of-range block is dropped silently, and only after the length check has run.
        if (block < 0 || block >= kCorrectionBlockCount) return;
        const auto curve = static_cast<TCorrectionBlockTesk>(block);
        size_t at = static_cast<size_t>(offset);
        // The 20th point's range is not carried.
        for (int i = 0; i < kTeskCorrectionPoints - 1; ++i)
            GetCorrectionPoint(module.DevState(), curve, i).Range().SetRawData(std::span<const uint8_t>(&answer[at++], 1), true);
        for (int i = 0; i < kTeskCorrectionPoints; ++i)
            GetCorrectionPoint(module.DevState(), curve, i).Value().SetRawData(std::span<const uint8_t>(&answer[at++], 1), true);
        // The hook is given the end of the consumed payload.
        TeskDecodedLengthHook(module, "Decode_ReadCorrection", answer, offset + payload);
    });
    module.SetBlockEncoder(cmdTeskWriteCorrectionBlock, [&module](TCommandArray& request, int block) {
        // For an unknown block the request keeps only what NewTeskWriteRequest put in.
        NewTeskWriteRequest(request, kTeskCorrectionWriteFrame);
        if (block < 0 || block >= kCorrectionBlockCount) return;
        // Byte 3 names the block and the points start at byte 4, in the same order as the read
        // answer; the last point's range is not sent.
        request[3] = static_cast<uint8_t>(block);
        const auto curve = static_cast<TCorrectionBlockTesk>(block);
        size_t at = 4;
        for (int i = 0; i < kTeskCorrectionPoints - 1; ++i)
            request[at++] = GetCorrectionPoint(module.DevState(), curve, i).Range().RawData()[0];
        for (int i = 0; i < kTeskCorrectionPoints; ++i)
            request[at++] = GetCorrectionPoint(module.DevState(), curve, i).Value().RawData()[0];
    });
}

void InstallMapCorrsRanges(TModuleTesk& module) {
    module.SetBlockDecoder(cmdTeskReadMapCorrsRanges, [&module](const TAnswerArray& answer, int len, int offset, int) {
        // One type byte, then the row points, then the column points.
        constexpr int payload = 1 + 2 * kTeskMapCorrsSize;
        if (!TeskAnswerLongEnough(module, "ReadMapCorrsRanges", answer, len, offset, kTeskMapCorrsRangesFrame, payload)) return;
        // The controller keeps one set of ranges for both banks.
        const TMapCorrs banks[2] = {ConfigMapCorrsBank1(module.DevState()), ConfigMapCorrsBank2(module.DevState())};
        size_t at = static_cast<size_t>(offset);
        // Each answer byte is written to both banks at the same position.
        for (const TMapCorrs& b : banks) SetRaw(b.CorrsType(), answer[at]);
        ++at;
        for (int i = 0; i < kTeskMapCorrsSize; ++i, ++at)
            for (const TMapCorrs& b : banks) SetRaw(b.GetRangeX(i), answer[at]);
        for (int i = 0; i < kTeskMapCorrsSize; ++i, ++at)
            for (const TMapCorrs& b : banks) SetRaw(b.GetRangeY(i), answer[at]);
        // The variant comes from the module rather than from the frame and is set on both banks.
        const TMapCorrsVariant variant = module.DetectMapCorrsVariant();
        for (const TMapCorrs& b : banks) b.CorrsVariant().SetIntValue(variant);
        // Local values are recomputed last, once the type, points and variant are all in place.
        for (const TMapCorrs& b : banks) b.UpdateLocalValues();
        TeskDecodedLengthHook(module, "Decode_ReadMapCorrsRanges", answer, offset + payload);
    });
    module.SetBlockEncoder(cmdTeskWriteMapCorrsRanges, [&module](TCommandArray& request, int) {
        NewTeskWriteRequest(request, kTeskMapCorrsRangesFrame);
        const TMapCorrs b1 = ConfigMapCorrsBank1(module.DevState());
        // Both banks are re-encoded from their local values, but only bank 1 goes into the frame,
        // starting at byte 3.
        b1.UpdateRawValues();
        ConfigMapCorrsBank2(module.DevState()).UpdateRawValues();
        size_t at = 3;
        request[at++] = b1.CorrsType().ByteValue();
        for (int i = 0; i < kTeskMapCorrsSize; ++i) request[at++] = b1.GetRangeX(i).ByteValue();
        for (int i = 0; i < kTeskMapCorrsSize; ++i) request[at++] = b1.GetRangeY(i).ByteValue();
    });
}

void InstallMapCorrsValues(TModuleTesk& module, bool bank2) {
    const uint8_t readCode = bank2 ? cmdTeskReadMapCorrsValuesB2Block : cmdTeskReadMapCorrsValuesB1Block;
    const uint8_t writeCode = bank2 ? cmdTeskWriteMapCorrsValuesB2Block : cmdTeskWriteMapCorrsValuesB1Block;
    const char* decoder = bank2 ? "ReadMapCorrsValuesB2" : "ReadMapCorrsValuesB1";
    // A fresh view is built on each call, so the handlers always look up the list's current
    // variables.
    auto bank = [&module, bank2] {
        return bank2 ? ConfigMapCorrsBank2(module.DevState()) : ConfigMapCorrsBank1(module.DevState());
    };
    constexpr int payload = kTeskMapCorrsRowsPerBlock * kTeskMapCorrsSize;
    module.SetBlockDecoder(readCode, [&module, decoder, bank](const TAnswerArray& answer, int len, int offset, int block) {
        if (!TeskAnswerLongEnough(module, decoder, answer, len, offset, kTeskMapCorrsValuesFrame, payload, block)) return;
        // Only blocks 0 and 1 name rows of the 12-row map.
        if (block < 0 || block >= kCorrsMapBlockCount) return;
        const TMapCorrs map = bank();
        size_t at = static_cast<size_t>(offset);
        for (int j = 0; j < kTeskMapCorrsRowsPerBlock; ++j)
            for (int i = 0; i < kTeskMapCorrsSize; ++i)
                SetSignedByteCell(map.GetCorrValue(kTeskMapCorrsRowsPerBlock * block + j, i), answer[at++]);
        TeskDecodedLengthHook(module, std::string("Decode_") + decoder, answer, offset + payload);
    });
    module.SetBlockEncoder(writeCode, [bank](TCommandArray& request, int block) {
        NewTeskWriteRequest(request, kTeskMapCorrsValuesFrame);
        // Byte 3 names the block and the cells start at byte 4; an unknown block leaves the
        // request empty after the header.
        if (block < 0 || block >= kCorrsMapBlockCount) return;
        request[3] = static_cast<uint8_t>(block);
        const TMapCorrs map = bank();
        size_t at = 4;
        for (int j = 0; j < kTeskMapCorrsRowsPerBlock; ++j)
            for (int i = 0; i < kTeskMapCorrsSize; ++i)
                request[at++] = SignedByteCellOnWire(map.GetCorrValue(kTeskMapCorrsRowsPerBlock * block + j, i));
    });
}

} // namespace

// A 5 x 5 table of signed one-byte cells at payload offset 3 (adaptation corrections and the OBD
// adaptation tables).
void InstallTeskSignedTableCodec(TModuleTesk& module, uint8_t readCode, uint8_t writeCode, const char* decoder,
                                 std::function<TVariable&(int row, int column)> cell) {
    // Shared by several tables: the caller's cell function maps (row, column) to the variable. The
    // read payload is taken row-major from the answer offset and the write payload is put
    // row-major from byte 3, with no block byte.
    constexpr int payload = kTeskAdaptSize * kTeskAdaptSize;
    module.SetBlockDecoder(readCode, [&module, decoder, cell](const TAnswerArray& answer, int len, int offset, int) {
        if (!TeskAnswerLongEnough(module, decoder, answer, len, offset, kTeskAdaptFrame, payload)) return;
        size_t at = static_cast<size_t>(offset);
        for (int row = 0; row < kTeskAdaptSize; ++row)
            for (int col = 0; col < kTeskAdaptSize; ++col) SetSignedByteCell(cell(row, col), answer[at++]);
        TeskDecodedLengthHook(module, std::string("Decode_") + decoder, answer, offset + payload);
    });
    module.SetBlockEncoder(writeCode, [cell](TCommandArray& request, int) {
        NewTeskWriteRequest(request, kTeskAdaptFrame);
        size_t at = 3;
        for (int row = 0; row < kTeskAdaptSize; ++row)
            for (int col = 0; col < kTeskAdaptSize; ++col) request[at++] = SignedByteCellOnWire(cell(row, col));
    });
}

void InstallTeskCorrectionCodecs(TModuleTesk& module) {
    // Installs every codec in this file; the handlers look up their variables when they run, so
    // those variables must have been created by then.
    InstallCurves(module);
    InstallMapCorrsRanges(module);
    InstallMapCorrsValues(module, false);
    InstallMapCorrsValues(module, true);
    InstallTeskSignedTableCodec(module, cmdTeskReadAdaptCorrsB1, cmdTeskWriteAdaptCorrsB1, "ReadAdaptCorrsB1",
                                [&module](int r, int c) -> TVariable& { return GetAdaptCorrsB1(module.DevState(), r, c); });
}

} // namespace tesk
