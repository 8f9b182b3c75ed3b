/*
 * Converts between big-endian raw bytes and scaled values for the controller's fields, and
 * supplies the text, colour and validation helpers shown with them. Decoders read one or two bytes
 * through U16, S16 and U8. Encoders round, or truncate via TruncScaled, then clamp into the
 * field's range and write back big-endian. The Disabled variants map one reserved raw word or byte
 * to a reserved value in both directions, and the BelowSentinel clamps keep ordinary numbers one
 * short of the field's top value.
 */
#include "Tesk/TeskConversions.h"

#include "Services/Format.h"
#include "Services/Translation.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace tesk {

namespace {

// Throws std::logic_error instead of reading or writing past a short buffer; U16, U8, PutU16 and
// PutU8 all call it first.
void Need(size_t have, size_t want) {
    if (have < want)
        throw std::logic_error(Format("Raw image too short for conversion: %d byte(s), %d needed", {have, want}));
}

uint16_t U16(RawIn raw) {
    Need(raw.size(), 2);
    // Big-endian: {0x01, 0x2C} gives 300.
    return static_cast<uint16_t>((raw[0] << 8) | raw[1]);
}
// The same bytes read as two's complement: {0xFF, 0xFE} gives -2.
int16_t S16(RawIn raw) { return static_cast<int16_t>(U16(raw)); }
uint8_t U8(RawIn raw) {
    Need(raw.size(), 1);
    return raw[0];
}

// Products are taken in extended precision and rounded halves to even, like the device tool.
long double Round(long double x) { return std::nearbyint(x); }

// Clamps into [lo, hi]; NaN goes to lo.
int64_t Clamp(long double x, int64_t lo, int64_t hi) {
    // Written as !(x >= lo) so that NaN fails and lands on lo. For example, 70000 with hi 0xFFFF
    // gives 65535; in-range fractions are truncated toward zero by the cast.
    if (!(x >= static_cast<long double>(lo))) return lo;
    if (x > static_cast<long double>(hi)) return hi;
    return static_cast<int64_t>(x);
}

void PutU16(RawOut raw, int64_t v) {
    Need(raw.size(), 2);
    // High byte first; negatives from PutSmall wrap as two's complement, so -300 becomes 0xFE
    // 0xD4.
    raw[0] = static_cast<uint8_t>((v >> 8) & 0xFF);
    raw[1] = static_cast<uint8_t>(v & 0xFF);
}
void PutU8(RawOut raw, int64_t v) {
    Need(raw.size(), 1);
    raw[0] = static_cast<uint8_t>(v & 0xFF);
}

// The clamps are: word 0..65535, small -32768..32767, byte 0..255, signed byte -128..127; the
// BelowSentinel forms stop at 0xFFFE and 0xFE.
void PutWord(RawOut raw, long double x) { PutU16(raw, Clamp(x, 0, 0xFFFF)); }
void PutWordBelowSentinel(RawOut raw, long double x) { PutU16(raw, Clamp(x, 0, 0xFFFE)); }
void PutSmall(RawOut raw, long double x) { PutU16(raw, Clamp(x, -32768, 32767)); }
void PutByte(RawOut raw, long double x) { PutU8(raw, Clamp(x, 0, 0xFF)); }
void PutByteBelowSentinel(RawOut raw, long double x) { PutU8(raw, Clamp(x, 0, 0xFE)); }
void PutSignedByte(RawOut raw, long double x) { PutU8(raw, Clamp(x, -128, 127)); }

// Encoders multiply by this, while decoders divide by kTicksPerMillisecond; 7.0 ms encodes as
// 1309.
constexpr long double kTicks = 187.0L;
long double L(double v) { return static_cast<long double>(v); }

} // namespace

// Scales by 100 in long double, rounds half to even and scales back: 3.30481 → 330.481 → 330 →
// 3.3.
double RoundTo2Decimals(double x) { return static_cast<double>(Round(L(x) * 100.0L) / 100.0L); }

double RawWordTicksToDoubleTimeMillis(RawIn raw) { return U16(raw) / kTicksPerMillisecond; }
// Uses Round, whereas the Disabled and Rounded encoders go through TruncScaled.
void ValueDoubleTimeMillisToWordTicks(double v, RawOut raw) { PutWord(raw, Round(L(v) * kTicks)); }

double RawWordTicksToDoubleTimeMillisDisabled(RawIn raw) {
    uint16_t w = U16(raw);
    // Only the exact raw kDisabledWord maps to kDisabledWordValue; every other word is scaled.
    return w == kDisabledWord ? kDisabledWordValue : w / kTicksPerMillisecond;
}
void ValueDoubleTimeMillisToWordTicksDisabled(double v, RawOut raw) {
    // Exact equality: a value merely close to kDisabledWordValue is scaled and clamped like any
    // other.
    if (v == kDisabledWordValue) return PutU16(raw, kDisabledWord);
    PutWordBelowSentinel(raw, TruncScaled(L(v) * kTicks));
}

double RawWordTicksToDoubleTimeMillisRounded(RawIn raw) {
    uint16_t w = U16(raw);
    return w == kDisabledWord ? kDisabledWordValue : RoundTo2Decimals(w / kTicksPerMillisecond);
}
void ValueDoubleTimeMillisToWordTicksRounded(double v, RawOut raw) {
    // Times beyond the field and negative times are stored as the sentinel, as the device expects.
    long double t = TruncScaled(L(v) * kTicks);
    // !(t >= 0) also sends NaN to the sentinel.
    if (!(t >= 0) || t >= 0xFFFF) return PutU16(raw, kDisabledWord);
    PutU16(raw, static_cast<int64_t>(t));
}

double RawWordTicksToDoubleTimeMillisRoundedDisabled(RawIn raw) {
    uint16_t w = U16(raw);
    // The sentinel test uses the unsigned word and the scaling uses the signed one, so any other
    // word with the high bit set decodes as a negative time.
    return w == kDisabledWord ? kDisabledWordValue : RoundTo2Decimals(S16(raw) / kTicksPerMillisecond);
}
void ValueDoubleTimeMillisToWordTicksRoundedDisabled(double v, RawOut raw) {
    if (v == kDisabledWordValue) return PutU16(raw, kDisabledWord);
    // Clamps as a signed word, so, unlike the unsigned variants, a negative time is kept.
    PutSmall(raw, TruncScaled(L(v) * kTicks));
}

double RawSmallTicksToDoubleTimeMillisRounded(RawIn raw) { return RoundTo2Decimals(S16(raw) / kTicksPerMillisecond); }
void ValueDoubleTimeMillisToSmallTicksRounded(double v, RawOut raw) { PutSmall(raw, Round(L(v) * kTicks)); }

// Signed, so 0xFFCE reads as -0.5.
double RawWordDiv100ToDoubleValue(RawIn raw) { return S16(raw) / 100.0; }
void ValueDoubleMul100ToRawWord(double v, RawOut raw) { PutSmall(raw, Round(L(v) * 100.0L)); }

double RawWordDiv100ToDoubleValueDisabled(RawIn raw) {
    return U16(raw) == kDisabledWord ? kDisabledWordValue : S16(raw) / 100.0;
}
void ValueDoubleMul100ToRawWordDisabled(double v, RawOut raw) {
    if (v == kDisabledWordValue) return PutU16(raw, kDisabledWord);
    PutSmall(raw, Round(L(v) * 100.0L));
}

double RawByteDiv100ToDoubleValue(RawIn raw) { return U8(raw) / 100.0; }
void ValueDoubleMul100ToRawByte(double v, RawOut raw) { PutByte(raw, Round(L(v) * 100.0L)); }

double RawByteDiv100ToDoubleValueDisabled(RawIn raw) {
    uint8_t b = U8(raw);
    return b == kDisabledByte ? kDisabledByteValue : b / 100.0;
}
void ValueDoubleMul100ToRawByteDisabled(double v, RawOut raw) {
    if (v == kDisabledByteValue) return PutU8(raw, kDisabledByte);
    // Stops at 0xFE, so an ordinary value never writes the byte 0xFF.
    PutByteBelowSentinel(raw, Round(L(v) * 100.0L));
}

double RawByteMul100ToDoubleValue(RawIn raw) { return U8(raw) * 100.0; }
// 400 becomes 4; halves go to even, so 450 becomes 4 and 550 becomes 6.
void ValueDoubleDiv100ToRawByte(double v, RawOut raw) { PutByte(raw, Round(L(v) / 100.0L)); }

double RawByteMul2ToDoubleValue(RawIn raw) { return U8(raw) * 2.0; }
// Halves go to even: 41 becomes 20 and 43 becomes 22.
void ValueDoubleDiv2ToRawByte(double v, RawOut raw) { PutByte(raw, Round(L(v) / 2.0L)); }

// 0xFB reads as -5.
double RawSignedByteToDoubleValue(RawIn raw) { return static_cast<int8_t>(U8(raw)); }
// 200 clamps to 127.
void ValueDoubleToRawSignedByte(double v, RawOut raw) { PutSignedByte(raw, Round(L(v))); }

// 255 reads as 5.0 and 51 as 1.0.
double RawByteMul5Div255ToDoubleValue(RawIn raw) { return U8(raw) * 5.0 / 255.0; }

int32_t RawWordMultToWordValue(RawIn raw) {
    // 1024 reads as 0 %, 1280 as 25 % and 512 as -50 %.
    return static_cast<int32_t>(Round(100.0L * (U16(raw) / 1024.0L) - 100.0L));
}
// Inverse: 50 encodes as 1536, and anything below -100 % clamps to 0.
void ValueWordMultToRawWord(int32_t v, RawOut raw) { PutWord(raw, Round((v / 100.0L + 1.0L) * 1024.0L)); }

int32_t RawByteMult25ToValue(RawIn raw) { return U8(raw) * 25; }
// Integer division drops the remainder, so 60 is stored as 2 and reads back as 50.
void ValueDiv25ToRawByte(int32_t v, RawOut raw) { PutU8(raw, Clamp(v / 25, 0, 0xFF)); }

double RawSmallTicksToDoubleTimeMillis(RawIn raw) { return S16(raw) / kTicksPerMillisecond; }
void ValueDoubleTimeMillisToSmallTicks(double v, RawOut raw) { PutSmall(raw, Round(L(v) * kTicks)); }

double RawWordMillisToDoubleTimeSec(RawIn raw) { return S16(raw) / 1000.0; }
void ValueDoubleTimeSecToWordMillis(double v, RawOut raw) { PutSmall(raw, Round(L(v) * 1000.0L)); }

double RawWordDiv2ToDoubleValue(RawIn raw) { return S16(raw) / 2.0; }
void ValueDoubleMul2ToRawWord(double v, RawOut raw) { PutSmall(raw, Round(L(v) * 2.0L)); }

double RawWordDiv2ToDoubleValueDisabled(RawIn raw) {
    uint16_t w = U16(raw);
    return w == kDisabledWord ? kDisabledWordValue : w / 2.0;
}
void ValueDoubleMul2ToRawWordDisabled(double v, RawOut raw) {
    if (v == kDisabledWordValue) return PutU16(raw, kDisabledWord);
    PutWordBelowSentinel(raw, Round(L(v) * 2.0L));
}

int32_t RawByteMult100ToValue(RawIn raw) { return U8(raw) * 100; }
// As with the 25 pair, 250 is stored as 2 and reads back as 200.
void ValueDiv100ToRawByte(int32_t v, RawOut raw) { PutU8(raw, Clamp(v / 100, 0, 0xFF)); }

int32_t RawDebugCntToValue(RawIn raw) { return U8(raw); }
double RawDebugTime1ToValue_u16(RawIn raw) { return U16(raw) / 1000.0; }
double RawDebugTime1ToValue_s16(RawIn raw) { return S16(raw) / 1000.0; }

// 40 reads as 1.0 and encodes back to 40.
double RawByteFuelPressToDoubleValue(RawIn raw) { return U8(raw) * 25 / 1000.0; }
void ValueDoubleFuelPressToRawByte(double v, RawOut raw) { PutByte(raw, Round(L(v) * 1000.0L / 25.0L)); }

// ---- formatters ----

namespace {
// printf's "%.2d": the sign, then at least two digits.
void AppendTwoDigitsAtLeast(std::string& out, int64_t n) {
    // -5 gives "-05", 7 gives "07" and 123 stays "123".
    if (n < 0) out += '-';
    const std::string digits = std::to_string(n < 0 ? -n : n);
    if (digits.size() < 2) out += '0';
    out += digits;
}
} // namespace

// Built by hand: the work-time counters are reformatted at each of their changes while polling.
std::string FormatLongTimeSecondsAsMinSec(int32_t s) {
    // Days, then hours, minutes and seconds: 90061 gives "1:01:01:01".
    std::string out = std::to_string(s / 86400);
    for (const int64_t part : {int64_t{(s / 3600) % 24}, int64_t{(s / 60) % 60}, int64_t{s % 60}}) {
        out += ':';
        AppendTwoDigitsAtLeast(out, part);
    }
    return out;
}

std::string FormatLongTimeSecondsAsMin(int32_t s) {
    // The same split without the seconds: 90061 gives "1:01:01".
    return Format("%d:%.2d:%.2d", {s / 86400, (s / 3600) % 24, (s / 60) % 60});
}

std::string FormatPCcomputerCodeAsString(int32_t code) {
    uint32_t u = static_cast<uint32_t>(code);
    // The high and low halves as four hex digits each: 0x0001ABCD gives "0001-ABCD".
    return Format("%.4X-%.4X", {u >> 16, u & 0xFFFFu});
}

std::string FormatGasLevelValueAsString(const std::string& displayFormat, double value) {
    return Format(displayFormat, {value * 5.0 / 255.0});
}

std::string FormatConfigFuelTypeAsString(int32_t fuelType, bool controllerCompatible) {
    // An incompatible controller hides every code, even 1 and 2.
    if (!controllerCompatible) return "?";
    if (fuelType == 1) return _("LPG");
    if (fuelType == 2) return _("CNG");
    return Format("? [%d]", {fuelType});
}

std::string FormatRealCalcSwitchTempAsString(const std::string& displayFormat, double value, bool releaseJ) {
    // Without release J no value is shown.
    return releaseJ ? Format(displayFormat, {value}) : "----";
}

std::string FormatPressureSensorInputValueAsString(const std::string& displayFormat, double value,
                                                   int32_t inputType) {
    // Input type 255 hides the value.
    return inputType == 255 ? "----" : Format(displayFormat, {value});
}

std::string FormatPressureSensorInputTypeAsString(int32_t inputType) {
    switch (inputType) {
    case 1: return _("Lambda 0 - 1 V");
    case 2: return _("Lambda 0 - 5 V");
    case 3: return _("Lambda 5 - 0 V");
    case 4: return _("Lambda 0.8 - 1.6 V");
    case 5: return _("Analog 0 - 5 V");
    default: return _("Disabled");
    }
}

// ---- code texts ----

std::string DecodeDeviceTypeString(int code, bool shortText) {
    static constexpr const char* kLong[] = {"UNKNOWN", "XDG128", "XS128", "G128", "XET256"};
    static constexpr const char* kShort[] = {"UNK", "XDG", "XS", "G", "XET"};
    // Codes 0 to 4 index both tables, which must keep the same length and order.
    if (code < 0 || code > 4) return "---";
    return shortText ? kShort[code] : kLong[code];
}

namespace {
std::string DecodeVersionLikeString(int code, bool shortText) {
    // Shared by the three wrappers below: only codes 0 and 1 have texts.
    if (code == 0) return shortText ? "UNK" : "UNKNOWN";
    if (code == 1) return shortText ? "Teskv1" : "Tesk_ver1";
    return "---";
}
} // namespace

std::string DecodeSoftwareOptionsString(int code, bool shortText) { return DecodeVersionLikeString(code, shortText); }
std::string DecodeHardwareOptionsString(int code, bool shortText) { return DecodeVersionLikeString(code, shortText); }
std::string DecodeHardwareVersionString(int code, bool shortText) { return DecodeVersionLikeString(code, shortText); }

// ---- colours ----

uint32_t ColorRpm(bool canColor, int32_t rpm, uint32_t color) { return canColor && rpm == 0 ? clRed : color; }

uint32_t ColorTred(bool canColor, double tred, double threshold, uint32_t color) {
    if (!canColor) return color;
    // The negated test sends NaN to red as well. With threshold 35: 30 is red, 40 olive, and 35 or
    // 60 keep color.
    if (!(tred >= threshold)) return clRed; // below, or not comparable
    if (tred > threshold && tred < 50.0) return clOlive;
    return color;
}

uint32_t ColorTgas(bool canColor, double tgas, uint32_t color) {
    // Red below 0 or above 90.
    return canColor && (tgas < 0.0 || tgas > 90.0) ? clRed : color;
}

uint32_t ColorTempPCB(bool canColor, double temp, uint32_t color) { return canColor && temp > 100.0 ? clRed : color; }

uint32_t ColorSupplyVoltage(bool canColor, double volts, bool releaseH, uint32_t color) {
    // Release H lowers the limit, so 11.2 V is red only without it.
    return canColor && volts < (releaseH ? 11.0 : 11.5) ? clRed : color;
}

uint32_t ColorPcol(bool canColor, double pcol, uint32_t color) {
    if (!canColor) return color;
    // Red under 0.2, olive over 1.1, otherwise color.
    if (pcol < 0.2) return clRed;
    return pcol > 1.1 ? clOlive : color;
}

bool TeskGasDrivenByModel(const TeskModelDrive& d) {
    // All five conditions must hold; when they do, ColorPsys skips its checks.
    return d.systemState == 3 && d.autoVerifyEnabled && d.idlePointIsReady > 0 && (d.panelOutputs & 0x1E) != 0 &&
           (d.systemStateFlags3 & 0x10) == 0;
}

uint32_t ColorPsys(bool canColor, const PsysColorInputs& in, uint32_t color) {
    if (!canColor || TeskGasDrivenByModel(in.drive)) return color;
    // System states below 5 are red before the pressure comparison is made.
    if (in.drive.systemState < 5) return clRed;
    return in.minimalPressure > in.psys ? clRed : color;
}

uint32_t ColorPressureSensorInput(int32_t inputType, double v, uint32_t color) {
    switch (inputType) {
    // Type 3 is reversed and is red below 2.5; type 5 and codes without a case keep color.
    case 1: return v > 0.5 ? clRed : clLime;
    case 2: return v > 2.5 ? clRed : clLime;
    case 3: return v < 2.5 ? clRed : clLime;
    case 4: return v > 1.2 ? clRed : clLime;
    default: return color;
    }
}

// ---- validators ----

int32_t ValidConfigRpmSource(int32_t value, bool releaseD) { return !releaseD && value >= 4 ? 1 : value; }
// Below release J, any panel type from 3 up becomes 1, just as ValidConfigRpmSource turns sources
// from 4 up into 1 below release D.
int32_t ValidDriverPanelType(int32_t value, bool releaseJ) { return !releaseJ && value >= 3 ? 1 : value; }

} // namespace tesk
