#pragma once
// The analog in/out extension's device-side variable list (written only by the worker thread),
// its raw <-> value conversions and the display rules of its readings. The UI-side twin
// (TUIStateAIO) runs the same constructor, so twins pair by position.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Model/DevState.h"
#include "Model/SectionNames.h"
#include "Tesk/TeskConversions.h"
#include "Model/Variables.h"

namespace tesk {

// Input types of the four analog inputs.
enum TAIOInput1Type : uint8_t {
    AIO_TYPE_IN1_UNKNOWN,
    AIO_TYPE_IN1_Disabled,
    AIO_TYPE_IN1_Lambda_0_1V,
    AIO_TYPE_IN1_Lambda_0_5V,
    AIO_TYPE_IN1_Lambda_5_0V,
    AIO_TYPE_IN1_Lambda_0_8_1_6V,
};

inline constexpr int kAIOInputs = 4;
inline constexpr int kAIOModelPoints = 3;
inline constexpr int kAIORectRows = 4;     // intake pressure limits
inline constexpr int kAIORectColumns = 12; // engine speed limits

// Voltage range of an input type; types above 5 count as 0 (0 .. 0 V).
struct TAIOVoltageRange {
    double min = 0;
    double max = 0;
};
TAIOVoltageRange AIOInputTypeRange(int inputType);

// ---- conversions
// Model points: signed big-endian millivolts, read as volts rounded to 0.1 V (halves to even).
double RawLamEmuPointToValue(RawIn raw);
void ValueLamEmuPointToRaw(double volts, RawOut raw);
// Rectangular map output levels and thresholds: one byte of 1/50 V.
double RawByteDiv50ToValue(RawIn raw);
void ValueMul50ToRawByte(double volts, RawOut raw);

// ---- display rules of the input and output voltages
// "-----" while the matching input is unknown or disabled (type 1 or less).
std::string FormatAIOVoltage(const std::string& displayFormat, double volts, int inputType);
// Red (rich) or green (lean) by the input's type; other types leave the colour as it is.
inline constexpr TColor kAIOColorRich = 0x0000FF;
inline constexpr TColor kAIOColorLean = 0x00FF00;
TColor ColorAIOInput(int inputType, double volts, TColor color);

// One model point of a lambda emulator: X a point of the input characteristic, Y the value
// emitted for it. The two variables belong to the list that created the point.
class TLamEmuModelPoint {
public:
    // Creates <varName>X and <varName>Y in list.
    TLamEmuModelPoint(TVariableList& list, const std::string& varName);
    TDoubleVariable& X() const { return *FX; }
    TDoubleVariable& Y() const { return *FY; }

private:
    TDoubleVariable* FX;
    TDoubleVariable* FY;
};

class TDevStateAIO : public TBaseDevState {
public:
    explicit TDevStateAIO(TGlobalDevState* parent);

    // The variable of that name (the part after the colon); a missing one is a programming error.
    TVariable& Var(std::string_view name) const;

    // Indexed access; an index outside its range is a programming error (std::out_of_range).
    const TLamEmuModelPoint& GetLam1EmuModelPoints(int index) const;
    const TLamEmuModelPoint& GetLam2EmuModelPoints(int index) const;
    // emulator 1 or 2.
    const TLamEmuModelPoint& GetLamEmuModelPoints(int emulator, int index) const;
    TDoubleVariable& GetLam1EmuRectMapRange(int index) const;
    TDoubleVariable& GetLam2EmuRectMapRange(int index) const;
    TDoubleVariable& GetLam1EmuRectRpmRange(int index) const;
    TDoubleVariable& GetLam2EmuRectRpmRange(int index) const;
    TDoubleVariable& GetLam1EmuRectThresholds(int row, int column) const;
    TDoubleVariable& GetLam2EmuRectThresholds(int row, int column) const;

    // The input type a voltage reading is shown by: input n for input n, inputs 1 and 2 for
    // outputs 1 and 2; null for other variables.
    TVariable* InputTypeOf(const TVariable& reading) const;

private:
    void CreateVariables();
    void InstallReadingsDisplay();

    std::array<std::array<std::unique_ptr<TLamEmuModelPoint>, kAIOModelPoints>, 2> FModelPoints{};
    std::array<std::array<TDoubleVariable*, kAIORectRows>, 2> FMapRange{};
    std::array<std::array<TDoubleVariable*, kAIORectColumns>, 2> FRpmRange{};
    std::array<std::array<TDoubleVariable*, kAIORectRows * kAIORectColumns>, 2> FThresholds{};
    std::array<TVariable*, kAIOInputs> FInputTypes{};
    std::array<TVariable*, kAIOInputs> FInputs{};
    std::array<TVariable*, 2> FOutputs{};
};

} // namespace tesk
