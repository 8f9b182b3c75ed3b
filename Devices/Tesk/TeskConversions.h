#pragma once
// Conversions between the controller's raw byte images and engineering values, the formatters,
// the colour rules and the validators, as plain functions. The variable handlers of the
// controller's data model wrap them; the simulator and the tests call them directly.
//
// Raw images are big-endian. Decoders read exactly the bytes of their field from the span given
// (1 or 2 bytes; a shorter span is a programming error). Encoders never wrap: a value that does
// not fit its field is clamped to the field's range, and a Disabled encoder clamps to the
// largest number below its sentinel, so only the exact sentinel value ever switches a function
// off. Every encoder gives back the image its decoder read, except where the value is coarser
// than the image by design (the Rounded decoders, the bank multiplier's percent): the variables
// never encode an image they decoded, so only a typed value re-encodes those.
#include <cstdint>
#include <span>
#include <string>

namespace tesk {

using RawIn = std::span<const uint8_t>;
using RawOut = std::span<uint8_t>;

inline constexpr double kTicksPerMillisecond = 187.0;
inline constexpr uint16_t kDisabledWord = 0xFFFF;
inline constexpr uint8_t kDisabledByte = 0xFF;
inline constexpr double kDisabledWordValue = 65535.0;
inline constexpr double kDisabledByteValue = 255.0;

// Round(x * 100) / 100, the rounding to 2 decimals of the Rounded decoders.
double RoundTo2Decimals(double x);

// ---- pairs carried by the controller's variables ----
double RawWordTicksToDoubleTimeMillis(RawIn raw);
void ValueDoubleTimeMillisToWordTicks(double v, RawOut raw);
double RawWordTicksToDoubleTimeMillisDisabled(RawIn raw);
void ValueDoubleTimeMillisToWordTicksDisabled(double v, RawOut raw);
double RawWordTicksToDoubleTimeMillisRounded(RawIn raw);
void ValueDoubleTimeMillisToWordTicksRounded(double v, RawOut raw);
double RawWordTicksToDoubleTimeMillisRoundedDisabled(RawIn raw);
void ValueDoubleTimeMillisToWordTicksRoundedDisabled(double v, RawOut raw);
double RawSmallTicksToDoubleTimeMillisRounded(RawIn raw);
void ValueDoubleTimeMillisToSmallTicksRounded(double v, RawOut raw);
double RawWordDiv100ToDoubleValue(RawIn raw);
void ValueDoubleMul100ToRawWord(double v, RawOut raw);
double RawWordDiv100ToDoubleValueDisabled(RawIn raw);
void ValueDoubleMul100ToRawWordDisabled(double v, RawOut raw);
double RawByteDiv100ToDoubleValue(RawIn raw);
void ValueDoubleMul100ToRawByte(double v, RawOut raw);
double RawByteDiv100ToDoubleValueDisabled(RawIn raw);
void ValueDoubleMul100ToRawByteDisabled(double v, RawOut raw);
double RawByteMul100ToDoubleValue(RawIn raw);
void ValueDoubleDiv100ToRawByte(double v, RawOut raw);
double RawByteMul2ToDoubleValue(RawIn raw);
void ValueDoubleDiv2ToRawByte(double v, RawOut raw);
double RawSignedByteToDoubleValue(RawIn raw);
void ValueDoubleToRawSignedByte(double v, RawOut raw);
double RawByteMul5Div255ToDoubleValue(RawIn raw);
int32_t RawWordMultToWordValue(RawIn raw);
void ValueWordMultToRawWord(int32_t v, RawOut raw);
int32_t RawByteMult25ToValue(RawIn raw);
void ValueDiv25ToRawByte(int32_t v, RawOut raw);

// ---- pairs offered but carried by no controller variable ----
double RawSmallTicksToDoubleTimeMillis(RawIn raw);
void ValueDoubleTimeMillisToSmallTicks(double v, RawOut raw);
double RawWordMillisToDoubleTimeSec(RawIn raw);
void ValueDoubleTimeSecToWordMillis(double v, RawOut raw);
double RawWordDiv2ToDoubleValue(RawIn raw);
void ValueDoubleMul2ToRawWord(double v, RawOut raw);
double RawWordDiv2ToDoubleValueDisabled(RawIn raw);
void ValueDoubleMul2ToRawWordDisabled(double v, RawOut raw);
int32_t RawByteMult100ToValue(RawIn raw);
void ValueDiv100ToRawByte(int32_t v, RawOut raw);
int32_t RawDebugCntToValue(RawIn raw); // RawDebugCnt1ToValue .. RawDebugCnt4ToValue
double RawDebugTime1ToValue_u16(RawIn raw);
double RawDebugTime1ToValue_s16(RawIn raw);
double RawByteFuelPressToDoubleValue(RawIn raw);
void ValueDoubleFuelPressToRawByte(double v, RawOut raw);

// ---- formatters ----
std::string FormatLongTimeSecondsAsMinSec(int32_t seconds); // d:hh:mm:ss
std::string FormatLongTimeSecondsAsMin(int32_t seconds);    // d:hh:mm
std::string FormatPCcomputerCodeAsString(int32_t code);     // XXXX-XXXX
// Gas level thresholds: value x 5 / 255 volts through the display format ("%.2f V").
std::string FormatGasLevelValueAsString(const std::string& displayFormat, double value);
// "?" while no compatible controller; 1 "LPG", 2 "CNG" (translated), other "? [%d]".
std::string FormatConfigFuelTypeAsString(int32_t fuelType, bool controllerCompatible);
// The computed switching temperature from release "J" on, else "----".
std::string FormatRealCalcSwitchTempAsString(const std::string& displayFormat, double value,
                                             bool releaseJ);
// "----" while the pressure-sensor input is disabled (type 255).
std::string FormatPressureSensorInputValueAsString(const std::string& displayFormat, double value,
                                                   int32_t inputType);
std::string FormatPressureSensorInputTypeAsString(int32_t inputType);

// Fuel type names by fuel type code (0 Unknown, 1 LPG, 2 CNG).
inline constexpr const char* FuelTypeNames[3] = {"Unknown", "LPG", "CNG"};

// ---- code texts of the controller's identity bytes ----
std::string DecodeDeviceTypeString(int code, bool shortText);
std::string DecodeSoftwareOptionsString(int code, bool shortText);
std::string DecodeHardwareOptionsString(int code, bool shortText);
std::string DecodeHardwareVersionString(int code, bool shortText);

enum TDeviceTypeTesk : uint8_t { DT_TESK_UNKNOWN, DT_TESK_XDG128, DT_TESK_XS128, DT_TESK_G128, DT_TESK_XET256 };
enum TSoftOptionsTesk : uint8_t { SO_TESK_UNKNOWN, SO_TESK_1 };
enum THardwareOptionsTesk : uint8_t { HO_TESK_UNKNOWN, HO_TESK_1 };
enum THardwareVersionTesk : uint8_t { HV_TESK_UNKNOWN, HV_TESK_1 };

// ---- colours (0x00BBGGRR) ----
inline constexpr uint32_t clRed = 0x0000FF;
inline constexpr uint32_t clOlive = 0x008080;
inline constexpr uint32_t clLime = 0x00FF00;

// Each rule returns the colour to show: the given colour unless the rule fires. canColor is
// false while no compatible device, during a firmware update or the injector efficiency test.
uint32_t ColorRpm(bool canColor, int32_t rpm, uint32_t color);
uint32_t ColorTred(bool canColor, double tred, double threshold, uint32_t color);
uint32_t ColorTgas(bool canColor, double tgas, uint32_t color);
uint32_t ColorTempPCB(bool canColor, double temp, uint32_t color);
uint32_t ColorSupplyVoltage(bool canColor, double volts, bool releaseH, uint32_t color);
uint32_t ColorPcol(bool canColor, double pcol, uint32_t color);

// What decides whether the controller drives gas from its model.
struct TeskModelDrive {
    int32_t systemState = 0;         // RealSystemState
    bool autoVerifyEnabled = false;  // ModelBitOptions & 0x02
    double idlePointIsReady = 0;     // IdlePointIsReady
    int32_t panelOutputs = 0;        // RealPanelOutputs (LED levels in mask 0x1E)
    int32_t systemStateFlags3 = 0;   // RealSystemStateFlags3 (malfunction in mask 0x10)
};
// True when the controller drives gas from its model: the gas times are then computed, and the
// gas pressure is not coloured.
bool TeskGasDrivenByModel(const TeskModelDrive& drive);

// What the gas pressure colour looks at.
struct PsysColorInputs {
    double psys = 0;
    TeskModelDrive drive;
    double minimalPressure = 0;      // ConfigMinimalPressure
};
uint32_t ColorPsys(bool canColor, const PsysColorInputs& in, uint32_t color);
// No device test: the pressure-sensor input is coloured off-line too.
uint32_t ColorPressureSensorInput(int32_t inputType, double value, uint32_t color);

// ---- validators of loaded settings: the replacement value, or the value itself ----
int32_t ValidConfigRpmSource(int32_t value, bool releaseD);
int32_t ValidDriverPanelType(int32_t value, bool releaseJ);

} // namespace tesk
