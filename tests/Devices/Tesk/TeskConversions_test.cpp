/*
 * Checks the tesk value conversions against fixed tables. Decoders read a big-endian raw byte
 * image and return a double, and encoders write a double into a caller-sized byte buffer. Further
 * tests cover the integer pairs, text formatters, code texts, colour choices and validators. Each
 * table row carries a name that is streamed into its failure message, so a single failing row can
 * be found in a long table. Encoder buffers are prefilled with 0x5A, so any byte an encoder leaves
 * unwritten shows up as a mismatch.
 */
#include "Tesk/TeskConversions.h"
#include "Services/Format.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace tesk;

namespace {

using Bytes = std::vector<uint8_t>;
using Decoder = std::function<double(RawIn)>;
using Encoder = std::function<void(double, RawOut)>;

// One decoder row: the raw image is passed straight to the decoder, and the result must match
// value within the tolerance set in the loop.
struct DecodeCase {
    const char* name;
    Decoder decode;
    Bytes raw;
    double value;
};

// One encoder row: raw is the expected output, and its size also fixes the size of the buffer
// handed to the encoder.
struct EncodeCase {
    const char* name;
    Encoder encode;
    double value;
    Bytes raw;
};

} // namespace

// Time rows divide by 187 ticks per millisecond and read big-endian words, so {0x01, 0xD3} is 467
// ticks. The Disabled variants return 65535 itself for the all-ones image. The Rounded ones keep
// two decimals: 32768 / 187 = 175.229… becomes 175.23. RoundedDisabled reads the word as signed,
// so 0x8000 is -32768 and gives -175.23. Signed words such as 0xFF9C (-100 → -1.0) and 0xFC18
// (-1000 → -1.0 s) check the sign handling. Div2 Disabled reads 0xFFFE unsigned (65534 / 2 =
// 32767), whereas plain div2 reads 0xFFFF as -1 (-0.5).
TEST(TeskConversions, DecodersTable) {
    const std::vector<DecodeCase> cases = {
        {"ticks plain 0x8000", RawWordTicksToDoubleTimeMillis, {0x80, 0x00}, 32768 / 187.0},
        {"ticks plain 0xFFFF", RawWordTicksToDoubleTimeMillis, {0xFF, 0xFF}, 65535 / 187.0},
        {"ticks disabled 0xFFFF", RawWordTicksToDoubleTimeMillisDisabled, {0xFF, 0xFF}, 65535},
        {"ticks disabled 467", RawWordTicksToDoubleTimeMillisDisabled, {0x01, 0xD3}, 467 / 187.0},
        {"ticks rounded 0xFFFF", RawWordTicksToDoubleTimeMillisRounded, {0xFF, 0xFF}, 65535},
        {"ticks rounded 0x8000", RawWordTicksToDoubleTimeMillisRounded, {0x80, 0x00}, 175.23},
        {"ticks rounded-disabled 0xFFFF", RawWordTicksToDoubleTimeMillisRoundedDisabled, {0xFF, 0xFF}, 65535},
        {"ticks rounded-disabled signed 0x8000", RawWordTicksToDoubleTimeMillisRoundedDisabled, {0x80, 0x00}, -175.23},
        {"small ticks rounded -187", RawSmallTicksToDoubleTimeMillisRounded, {0xFF, 0x45}, -1.0},
        {"div100 signed", RawWordDiv100ToDoubleValue, {0xFF, 0x9C}, -1.0},
        {"div100 250", RawWordDiv100ToDoubleValue, {0x00, 0xFA}, 2.5},
        {"div100 disabled", RawWordDiv100ToDoubleValueDisabled, {0xFF, 0xFF}, 65535},
        {"div100 disabled -2", RawWordDiv100ToDoubleValueDisabled, {0xFF, 0x38}, -2.0},
        {"byte div100", RawByteDiv100ToDoubleValue, {150}, 1.5},
        {"byte div100 disabled", RawByteDiv100ToDoubleValueDisabled, {0xFF}, 255},
        {"byte div100 disabled 254", RawByteDiv100ToDoubleValueDisabled, {254}, 2.54},
        {"byte mul100", RawByteMul100ToDoubleValue, {30}, 3000},
        {"byte mul2", RawByteMul2ToDoubleValue, {255}, 510},
        {"signed byte", RawSignedByteToDoubleValue, {0x80}, -128},
        {"volts of 8-bit input", RawByteMul5Div255ToDoubleValue, {255}, 5.0},
        {"small ticks", RawSmallTicksToDoubleTimeMillis, {0xFF, 0x45}, -1.0},
        {"millis to seconds", RawWordMillisToDoubleTimeSec, {0xFC, 0x18}, -1.0},
        {"div2 signed", RawWordDiv2ToDoubleValue, {0xFF, 0xFF}, -0.5},
        {"div2 disabled", RawWordDiv2ToDoubleValueDisabled, {0xFF, 0xFF}, 65535},
        {"div2 disabled unsigned", RawWordDiv2ToDoubleValueDisabled, {0xFF, 0xFE}, 32767},
        {"debug time u16", RawDebugTime1ToValue_u16, {0xFF, 0xFF}, 65.535},
        {"debug time s16", RawDebugTime1ToValue_s16, {0xFF, 0xFF}, -0.001},
        {"fuel pressure", RawByteFuelPressToDoubleValue, {200}, 5.0},
    };
    // A tolerance of 1e-9 lets quotients like 65535 / 187.0 match without bitwise equality.
    for (const auto& c : cases) EXPECT_NEAR(c.decode(c.raw), c.value, 1e-9) << c.name;
}

// Beyond the rounding rows, 65534.9 ms is over the field range yet must not come out as the 0xFFFF
// sentinel. 350.46 ms is 65536.02 ticks, which the Rounded encoder saturates to 0xFFFF, as it also
// does for a negative time. RoundedDisabled writes -1 ms as signed -187 (0xFF45). Div100 byte
// rounds 2.5 to the even 2, and 1 ms becomes 187 = 0x00BB small ticks.
TEST(TeskConversions, EncodersTable) {
    const std::vector<EncodeCase> cases = {
        // 2.5 ms is 467.5 ticks: Round goes to the even 468, the Trunc encoders give 467.
        {"ticks round half even", ValueDoubleTimeMillisToWordTicks, 2.5, {0x01, 0xD4}},
        {"ticks disabled truncates", ValueDoubleTimeMillisToWordTicksDisabled, 2.5, {0x01, 0xD3}},
        {"ticks rounded truncates", ValueDoubleTimeMillisToWordTicksRounded, 2.5, {0x01, 0xD3}},
        {"ticks rounded-disabled truncates", ValueDoubleTimeMillisToWordTicksRoundedDisabled, 2.5, {0x01, 0xD3}},
        {"disabled sentinel", ValueDoubleTimeMillisToWordTicksDisabled, 65535, {0xFF, 0xFF}},
        {"almost sentinel is a number", ValueDoubleTimeMillisToWordTicksDisabled, 65534.9, {0xFF, 0xFE}},
        {"rounded: time beyond the field", ValueDoubleTimeMillisToWordTicksRounded, 350.46, {0xFF, 0xFF}},
        {"rounded: negative time", ValueDoubleTimeMillisToWordTicksRounded, -1.0, {0xFF, 0xFF}},
        {"rounded-disabled negative", ValueDoubleTimeMillisToWordTicksRoundedDisabled, -1.0, {0xFF, 0x45}},
        {"small ticks rounded", ValueDoubleTimeMillisToSmallTicksRounded, -1.0, {0xFF, 0x45}},
        {"mul100 word", ValueDoubleMul100ToRawWord, -1.0, {0xFF, 0x9C}},
        {"mul100 word disabled", ValueDoubleMul100ToRawWordDisabled, 65535, {0xFF, 0xFF}},
        {"mul100 byte", ValueDoubleMul100ToRawByte, 1.5, {150}},
        {"mul100 byte disabled", ValueDoubleMul100ToRawByteDisabled, 255, {0xFF}},
        {"div100 byte", ValueDoubleDiv100ToRawByte, 3000, {30}},
        {"div100 byte half even", ValueDoubleDiv100ToRawByte, 250, {2}},
        {"div2 byte", ValueDoubleDiv2ToRawByte, 510, {255}},
        {"signed byte", ValueDoubleToRawSignedByte, -128, {0x80}},
        {"small ticks", ValueDoubleTimeMillisToSmallTicks, 1.0, {0x00, 0xBB}},
        {"seconds to millis", ValueDoubleTimeSecToWordMillis, -1.0, {0xFC, 0x18}},
        {"mul2 word", ValueDoubleMul2ToRawWord, -0.5, {0xFF, 0xFF}},
        {"mul2 word disabled", ValueDoubleMul2ToRawWordDisabled, 65535, {0xFF, 0xFF}},
        {"fuel pressure", ValueDoubleFuelPressToRawByte, 5.0, {200}},
    };
    for (const auto& c : cases) {
        // The 0x5A fill differs from every expected byte in these rows, so an encoder that skips a
        // byte cannot pass.
        Bytes out(c.raw.size(), 0x5A);
        c.encode(c.value, out);
        EXPECT_EQ(out, c.raw) << c.name;
    }
}

// Values that do not fit their field are clamped, never written wrapped; a Disabled encoder
// never produces its sentinel from a number that is not exactly the sentinel value.
TEST(TeskConversions, EncodersNeverWrap) {
    // Worked limits: 400 ms is 74800 ticks, which clamps to 0xFFFF, or to 0xFFFE for the Disabled
    // encoder. ±200 ms is ±37400 ticks and clamps to the signed ends 0x7FFF and 0x8000. 400 × 100
    // = 40000 clamps to 0x7FFF, and 3.0 × 100 = 300 clamps to 0xFF, or to 0xFE when Disabled (2.6
    // → 260). 1000 / 2 = 500 clamps to 0xFF, and NaN is written as 0.
    const std::vector<EncodeCase> cases = {
        {"word ticks above 16 bits", ValueDoubleTimeMillisToWordTicks, 400.0, {0xFF, 0xFF}},
        {"word ticks negative", ValueDoubleTimeMillisToWordTicks, -3.0, {0x00, 0x00}},
        {"disabled ticks above", ValueDoubleTimeMillisToWordTicksDisabled, 400.0, {0xFF, 0xFE}},
        {"signed ticks above", ValueDoubleTimeMillisToWordTicksRoundedDisabled, 200.0, {0x7F, 0xFF}},
        {"signed ticks below", ValueDoubleTimeMillisToWordTicksRoundedDisabled, -200.0, {0x80, 0x00}},
        {"mul100 word above", ValueDoubleMul100ToRawWord, 400.0, {0x7F, 0xFF}},
        {"mul100 byte above", ValueDoubleMul100ToRawByte, 3.0, {0xFF}},
        {"mul100 byte negative", ValueDoubleMul100ToRawByte, -0.5, {0x00}},
        {"mul100 byte disabled above", ValueDoubleMul100ToRawByteDisabled, 2.6, {0xFE}},
        {"signed byte above", ValueDoubleToRawSignedByte, 200, {0x7F}},
        {"signed byte below", ValueDoubleToRawSignedByte, -200, {0x80}},
        {"div2 byte above", ValueDoubleDiv2ToRawByte, 1000, {0xFF}},
        {"not a number", ValueDoubleMul100ToRawByte, std::nan(""), {0x00}},
    };
    for (const auto& c : cases) {
        Bytes out(c.raw.size(), 0x5A);
        c.encode(c.value, out);
        EXPECT_EQ(out, c.raw) << c.name;
    }
}

// The word pair maps 0x0400 to 0 and 1126 to 10, and encoding 10 gives back 1126. The byte pairs
// truncate: 2010 / 25 is 80 and reads back as 2000, so the remainder is lost. 100000 / 25 clamps
// to 255, and 250 / 100 stores 2, which reads back as 200.
TEST(TeskConversions, IntegerPairs) {
    Bytes w{0x04, 0x00};
    EXPECT_EQ(RawWordMultToWordValue(w), 0);
    w = {0x04, 0x66}; // 1126
    EXPECT_EQ(RawWordMultToWordValue(w), 10);
    ValueWordMultToRawWord(10, w);
    EXPECT_EQ(w, (Bytes{0x04, 0x66}));

    Bytes b{0};
    ValueDiv25ToRawByte(2010, b);
    EXPECT_EQ(b[0], 80);
    EXPECT_EQ(RawByteMult25ToValue(b), 2000);
    ValueDiv25ToRawByte(100000, b);
    EXPECT_EQ(b[0], 255);
    ValueDiv100ToRawByte(250, b);
    EXPECT_EQ(b[0], 2);
    EXPECT_EQ(RawByteMult100ToValue(b), 200);
    EXPECT_EQ(RawDebugCntToValue(Bytes{7}), 7);
}

// A one-byte image where a word is needed must throw std::logic_error, both when decoding and when
// encoding.
TEST(TeskConversions, ShortRawImageIsAProgrammingError) {
    Bytes one{1};
    EXPECT_THROW(RawWordTicksToDoubleTimeMillis(one), std::logic_error);
    EXPECT_THROW(ValueDoubleMul100ToRawWord(1.0, one), std::logic_error);
}

// The work-time text reads as the general pattern "%d:%.2d:%.2d:%.2d" would print it.
TEST(TeskConversions, WorkTimeTextMatchesThePatternForEveryRange) {
    // The inputs sit on each unit boundary, at negatives and at the int32 extremes. Because C++
    // division truncates toward zero, -61 splits into 0, 0, -1, -1, and the expected text carries
    // whatever signs the pattern prints for those parts.
    for (const int32_t s : {0, 9, 59, 60, 3599, 3600, 86399, 86400, 86400 * 12 + 3661, -1, -61, -86401,
                            std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()})
        EXPECT_EQ(FormatLongTimeSecondsAsMinSec(s),
                  Format("%d:%.2d:%.2d:%.2d", {s / 86400, (s / 3600) % 24, (s / 60) % 60, s % 60}))
            << s;
}

// A computer code prints as two upper-case 4-digit hex halves joined by a dash, and a negative
// int32 still prints its unsigned bits. 93784 s is 1 day 02:03:04, and the minute form drops the
// seconds. An unknown fuel type prints "?", with its number in brackets only when the flag is
// true. A false flag or input 255 prints "----" instead of a value.
TEST(TeskConversions, Formatters) {
    EXPECT_EQ(FormatPCcomputerCodeAsString(0x12AB00CD), "12AB-00CD");
    EXPECT_EQ(FormatPCcomputerCodeAsString(static_cast<int32_t>(0xFFFF0001u)), "FFFF-0001");
    EXPECT_EQ(FormatLongTimeSecondsAsMinSec(86400 + 2 * 3600 + 3 * 60 + 4), "1:02:03:04");
    EXPECT_EQ(FormatLongTimeSecondsAsMin(86400 + 2 * 3600 + 3 * 60 + 4), "1:02:03");
    EXPECT_EQ(FormatConfigFuelTypeAsString(3, true), "? [3]");
    EXPECT_EQ(FormatConfigFuelTypeAsString(3, false), "?");
    EXPECT_EQ(FormatConfigFuelTypeAsString(1, true), "LPG");
    EXPECT_EQ(FormatConfigFuelTypeAsString(2, true), "CNG");
    EXPECT_EQ(FormatRealCalcSwitchTempAsString("%.1f", 35.25, true), "35.3");
    EXPECT_EQ(FormatRealCalcSwitchTempAsString("%.1f", 35.25, false), "----");
    EXPECT_EQ(FormatPressureSensorInputValueAsString("%.2f", 1.5, 255), "----");
    EXPECT_EQ(FormatPressureSensorInputValueAsString("%.2f", 1.5, 2), "1.50");
    EXPECT_EQ(FormatGasLevelValueAsString("%.2f V", 255), "5.00 V");
    EXPECT_EQ(FormatPressureSensorInputTypeAsString(4), "Lambda 0.8 - 1.6 V");
    EXPECT_EQ(FormatPressureSensorInputTypeAsString(9), "Disabled");
    EXPECT_STREQ(FuelTypeNames[2], "CNG");
}

// Unknown codes map to placeholders such as "---" and "UNKNOWN", which differ from one decoder to
// another.
TEST(TeskConversions, CodeTexts) {
    EXPECT_EQ(DecodeDeviceTypeString(2, false), "XS128");
    EXPECT_EQ(DecodeDeviceTypeString(4, true), "XET");
    EXPECT_EQ(DecodeDeviceTypeString(5, false), "---");
    EXPECT_EQ(DecodeSoftwareOptionsString(1, true), "Teskv1");
    EXPECT_EQ(DecodeHardwareOptionsString(0, false), "UNKNOWN");
    EXPECT_EQ(DecodeHardwareVersionString(2, true), "---");
}

// When the first flag is false, the standard colour passes through. The Tred rows expect red at 20
// and for NaN, olive at 40, and the standard colour at 30 and 50.
TEST(TeskConversions, ColourRules) {
    const uint32_t std = 0x123456;
    EXPECT_EQ(ColorRpm(true, 0, std), clRed);
    EXPECT_EQ(ColorRpm(false, 0, std), std);
    EXPECT_EQ(ColorTred(true, 20, 30, std), clRed);
    EXPECT_EQ(ColorTred(true, std::nan(""), 30, std), clRed);
    EXPECT_EQ(ColorTred(true, 40, 30, std), clOlive);
    EXPECT_EQ(ColorTred(true, 30, 30, std), std);
    EXPECT_EQ(ColorTred(true, 50, 30, std), std);
    EXPECT_EQ(ColorTgas(true, 91, std), clRed);
    EXPECT_EQ(ColorTgas(true, -0.1, std), clRed);
    EXPECT_EQ(ColorTempPCB(true, 100.5, std), clRed);
    EXPECT_EQ(ColorSupplyVoltage(true, 11.2, true, std), std);
    EXPECT_EQ(ColorSupplyVoltage(true, 11.2, false, std), clRed);
    EXPECT_EQ(ColorPcol(true, 0.1, std), clRed);
    EXPECT_EQ(ColorPcol(true, 1.2, std), clOlive);
    EXPECT_EQ(ColorPressureSensorInput(1, 0.6, std), clRed);
    EXPECT_EQ(ColorPressureSensorInput(3, 3.0, std), clLime);
    EXPECT_EQ(ColorPressureSensorInput(5, 3.0, std), std);
}

// In state 4 a pressure of 1.0 above a minimum of 0.8 is already red, state 5 keeps the standard
// colour, and a minimum of 1.2 above the pressure turns it red.
TEST(TeskConversions, GasPressureColour) {
    PsysColorInputs in;
    in.psys = 1.0;
    in.minimalPressure = 0.8;
    in.drive.systemState = 4;
    EXPECT_EQ(ColorPsys(true, in, 1), clRed);
    EXPECT_EQ(ColorPsys(false, in, 1), 1u);
    in.drive.systemState = 5;
    EXPECT_EQ(ColorPsys(true, in, 1), 1u);
    in.minimalPressure = 1.2;
    EXPECT_EQ(ColorPsys(true, in, 1), clRed);
    // Gas driven by the model keeps the colour whatever the pressure.
    in = PsysColorInputs{0.1, {3, true, 1, 0x02, 0}, 1.0};
    EXPECT_TRUE(TeskGasDrivenByModel(in.drive));
    EXPECT_EQ(ColorPsys(true, in, 7), 7u);
    // Setting flags3 to 0x10 makes TeskGasDrivenByModel no longer hold, so the low pressure of 0.1
    // turns red again.
    in.drive.systemStateFlags3 = 0x10;
    EXPECT_EQ(ColorPsys(true, in, 7), clRed);
}

// An out-of-range code falls back to 1 unless the second argument is true, in which case it is
// kept.
TEST(TeskConversions, Validators) {
    EXPECT_EQ(ValidConfigRpmSource(4, false), 1);
    EXPECT_EQ(ValidConfigRpmSource(3, false), 3);
    EXPECT_EQ(ValidConfigRpmSource(4, true), 4);
    EXPECT_EQ(ValidDriverPanelType(3, false), 1);
    EXPECT_EQ(ValidDriverPanelType(2, false), 2);
    EXPECT_EQ(ValidDriverPanelType(3, true), 3);
}
