/*
 * Tests of TDevStateOBD on its own, built without a module, checking how raw bytes become values
 * and shown texts. Frame builds answer frames with the payload placed after a three-byte header,
 * and Releases gives the predicate that picks which release blocks DecodeFields, EncodeConfig and
 * DecodeConfig handle. The Connected fixture puts the state into a connected, all-supported,
 * all-allowed condition and refreshes the gated texts, so that each test changes just one gate or
 * raw value. Further tests cover the connection status priority, decoding by release letter and
 * the settings block layout.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "OBD/OBDDevState.h"

namespace tesk {
namespace {

using Bytes = std::vector<uint8_t>;

// A readings answer frame whose payload bytes are all fill, with the given bytes placed.
Bytes Frame(size_t payload, std::initializer_list<std::pair<size_t, uint8_t>> at, uint8_t fill = 0)
{
    // Payload plus four bytes: three header bytes, then the payload from index 3, with one more
    // fill byte after it, so Frame(73, …) is 77 bytes with 77 in f[1].
    Bytes f(payload + 4, fill);
    f[0] = 0xD3;
    f[1] = static_cast<uint8_t>(f.size());
    f[2] = 0xB1;
    for (auto [offset, value] : at) f[3 + offset] = value;
    return f;
}

auto Releases(char tesk)
{
    // Takes every field block whose Tesk release letter is not above the given one, so 'K' also
    // takes the 'C' and 'D' blocks.
    return [tesk](const TOBDRelease& r) { return r.tesk <= tesk; };
}

struct Connected : ::testing::Test {
    TDevStateOBD state{nullptr};
    void SetUp() override
    {
        // Marks the system as connected with every PID supported and allowed, then refreshes the
        // gated texts so the values are shown from the start.
        state.ModuleCompatible = [] { return true; };
        state.Var("OBDactionMain").SetIntValue(4);
        for (const char* n : {"OBDPIDs01to08", "OBDPIDs09to10", "OBDPIDs11to18", "OBDPIDs19to20", "OBDPIDs21to28",
                              "OBDPIDs29to30", "OBDPIDs31to38", "OBDPIDs39to40", "OBDPIDs41to48", "OBDPIDs49to50",
                              "OBDPIDs51to58", "OBDPIDs59to60", "OBDAllows09to10", "OBDAllows11to18", "OBDAllows19to20", "OBDAllows41to48",
                              "OBDAllows49to50", "OBDAllows51to58"})
            state.Var(n).SetIntValue(0xFF);
        state.Var("OBDAllows01to08").SetIntValue(0xFF);
        state.Var("OBDAllows21to28").SetIntValue(0xFF);
        state.Var("OBDAllows29to30").SetIntValue(0xFF);
        state.Var("OBDAllows31to38").SetIntValue(0xFF);
        state.Var("OBDAllows39to40").SetIntValue(0xFF);
        state.RefreshGatedTexts();
    }
    void Raw(const char* name, std::initializer_list<uint8_t> bytes)
    {
        const Bytes b(bytes);
        state.Var(name).SetRawData(b, true);
    }
};

// Each value against the published mode-01 formula, or against the device's own where it differs.
TEST_F(Connected, ValuesFollowTheirFormulasIncludingTheDevicesOwnScales)
{
    struct Case {
        const char* name;
        Bytes raw;
        double value;
        const char* text;
    } cases[] = {
        {"OBDStFtB1", {0x80}, 0.0, "0.0"},
        {"OBDStFtB1", {0x00}, -100.0, "-100.0"},
        {"OBDStFtB1", {0xFF}, 99.21875, "99.2"},
        {"OBDRPM", {0x1A, 0xF8}, 1726, "1726"},              // integer division by 4
        {"OBDLoad", {0xFF}, 100.0, "100.00"},
        {"OBDCoolantTemp", {0x5A}, 50, "50.00"},
        {"OBDMAP", {0x64}, 1.0, "1.00"},                        // bar, not kPa
        {"OBDTimingAdvance", {0x80}, 0.0, "0.00"},
        {"OBDMAF", {0x01, 0x2C}, 3.0, "3.00"},
        {"OBDLambda1B1", {0xC8}, 1.0, "1.00"},
        {"OBDLambdaUEGOCurrent1", {0x80, 0x00}, 0.0, "0.00"},
        {"OBDFuelPressure", {0x64}, 3.0, "3.00"},               // bar
        {"OBDFuelRailPressureDiesel", {0x01, 0x02}, 25.8, "25.80"},
        {"OBDBarometricPressure", {0x65}, 1.01, "1.01"},
        {"OBDEthanolFuelPerc", {0xFF}, 100.0, "100.00"},
        {"OBDEvapSystemVaporPressure", {0x80, 0x02}, 0.0, "0.00"}, // 0.5 rounds to even
        {"OBDEvapSystemVaporPressure", {0x00, 0x00}, -8192, "-8192.00"},
        {"OBDCatalystTemperatureBank1Sensor1", {0x01, 0x90}, 0.0, "0.00"},
        {"OBDErrorEGR", {0x80}, 0.0, "0.00"},
        {"OBDControlModuleVoltage", {0x36, 0xB0}, 14.0, "14.00"},
        {"OBDRunTimeSinceEngineStart", {0x01, 0x00}, 256, "256"},
    };
    // Worked cases: 0x1AF8 is 6904, /4 gives 1726 rpm; 0x012C is 300, /100 gives 3.00; 0x5A is 90,
    // −40 gives 50; 0x8002 is 32770, /4 − 8192 gives 0.5, shown as 0.00.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.Var(c.name).SetRawData(c.raw, true);
        EXPECT_NEAR(state.Var(c.name).DoubleValue(), c.value, 1e-9);
        EXPECT_EQ(state.Var(c.name).Formatted(), c.text);
    }
    Raw("OBDCommandedEquivalenceRatio", {0x80, 0x00});
    // 0x8000 is 32768, and 32768 × 0.0000305 gives the expected 0.999424, kept unrounded.
    EXPECT_NEAR(state.Var("OBDCommandedEquivalenceRatio").DoubleValue(), 0.999424, 1e-9); // not rounded
}

TEST_F(Connected, ValueIsShownOnlyWhileItsPidIsAllowedAndSupportedAndTheSystemConnected)
{
    Raw("OBDLoad", {0x80});
    Raw("OBDStFtB1", {0x90});
    // Support and allow bytes put the lowest PID in the top bit: in 0x27 the bit for PID 04 is
    // clear and the bit for PID 06 is set, and 0x90 gives (144 − 128) × 100 / 128 = 12.5.
    state.Var("OBDAllows01to08").SetIntValue(0x27); // PID 04 not allowed, 06 allowed
    state.RefreshGatedTexts();
    EXPECT_EQ(state.Var("OBDLoad").Formatted(), "-----");
    EXPECT_EQ(state.Var("OBDStFtB1").Formatted(), "12.5");

    state.Var("OBDPIDs01to08").SetIntValue(0xFB); // PID 06 no longer supported
    state.RefreshGatedTexts();
    EXPECT_EQ(state.Var("OBDStFtB1").Formatted(), "-----");

    state.Var("OBDPIDs01to08").SetIntValue(0xFF);
    // Any main state other than connected hides values even while the PID is supported and
    // allowed.
    state.Var("OBDactionMain").SetIntValue(15);
    state.RefreshGatedTexts();
    EXPECT_EQ(state.Var("OBDStFtB1").Formatted(), "-----");
}

TEST_F(Connected, EthanolIsGatedByPid52)
{
    Raw("OBDEthanolFuelPerc", {0x33});
    // In the 51–58 byte, 0x52 is the second-highest bit: 0xBF clears only that bit and 0x40 sets
    // only it; 0x33 is 51 × 100 / 255 = 20.
    state.Var("OBDPIDs51to58").SetIntValue(0xBF); // PID 0x52 cleared
    state.RefreshGatedTexts();
    EXPECT_EQ(state.Var("OBDEthanolFuelPerc").Formatted(), "-----");
    state.Var("OBDPIDs51to58").SetIntValue(0x40);
    state.RefreshGatedTexts();
    EXPECT_EQ(state.Var("OBDEthanolFuelPerc").Formatted(), "20.00");
    // The name table is indexed by PID byte and gives unlisted PIDs a placeholder name.
    EXPECT_EQ(OBDPidNames()[0x52], "ReadEthanolFuelPercent");
    EXPECT_EQ(OBDPidNames()[0x51], "UNKNOWN_51");
    EXPECT_EQ(OBDPidNames()[0x4F], "readFuelType");
    EXPECT_EQ(OBDPidNames()[0x60], "getCarPIDs_60");
}

TEST_F(Connected, StateTextsAndFuelStatus)
{
    // A protocol number with no name of its own falls back to a text showing the number.
    state.Var("OBDactualProtocol").SetIntValue(9);
    EXPECT_EQ(state.Var("OBDactualProtocol").Formatted(), "OBD protocol [9]");
    state.Var("OBDactualProtocol").SetIntValue(4);
    state.Var("OBDactionMain").SetIntValue(5);
    EXPECT_EQ(state.Var("OBDactionMain").Formatted(), "Connected (CAN_11_500k)");
    state.Var("OBDactionMain").SetIntValue(0x80 | 23);
    EXPECT_EQ(state.Var("OBDactionMain").Formatted(), "Unable to connect to OBD");
    state.Var("OBDactionMain").SetIntValue(4);

    state.Var("OBDFuelSystemStatusB1").SetIntValue(18);
    EXPECT_EQ(state.Var("OBDFuelSystemStatusB1").Formatted(),
              "Closed loop / Closed loop but fault with at least one oxygen sensor");
    TColor c = 1;
    EXPECT_EQ(state.Var("OBDFuelSystemStatusB1").GetColor(c), 0x00EA00u);
    // The fuel status colour changes once PID 03 is no longer supported.
    state.Var("OBDPIDs01to08").SetIntValue(0xDF); // PID 03 not supported: red
    EXPECT_EQ(state.Var("OBDFuelSystemStatusB1").GetColor(c), 0x0000F2u);
}

TEST(OBDConnectionStatus, FirstHoldingPredicateInOrder)
{
    TDevStateOBD state(nullptr);
    state.ModuleCompatible = [] { return true; };
    struct Case {
        int main, detect, connecting, clear;
        TOBDConnectionStatus status;
    } cases[] = {
        {24, 2, 0, 0, obdconn_DETECTING_WAIT}, {24, 5, 0, 0, obdconn_DETECTING}, {24, 8, 0, 0, obdconn_HIDDEN},
        {2, 0, 2, 0, obdconn_CONNECTING_WAIT}, {3, 0, 1, 0, obdconn_CONNECTING}, {25, 0, 2, 0, obdconn_DELAY_CONNECT},
        {7, 0, 0, 2, obdconn_DISCONNECTING},   {4, 0, 0, 2, obdconn_CLEARING_ERRORS}, {4, 0, 0, 0, obdconn_HIDDEN},
        {16, 0, 0, 0, obdconn_DISCONNECTED},
    };
    // The four state bytes are set together for each case, so the status comes from the first
    // predicate that holds, in its fixed order.
    for (const Case& c : cases) {
        state.Var("OBDactionMain").SetIntValue(c.main);
        state.Var("OBDactionDetect").SetIntValue(c.detect);
        state.Var("OBDactionConnecting").SetIntValue(c.connecting);
        state.Var("OBDstateClearErrors").SetIntValue(c.clear);
        EXPECT_EQ(state.OBDSystemConnectionStatus(), c.status) << "main " << c.main;
    }
    // Whatever the state bytes say, an incompatible module hides the status.
    state.ModuleCompatible = [] { return false; };
    EXPECT_EQ(state.OBDSystemConnectionStatus(), obdconn_HIDDEN);
}

TEST(OBDReadingsDecode, ReleaseBlocksAreReadOnlyWhenTheDeviceHasThem)
{
    TDevStateOBD state(nullptr);
    // Release "K" with the whole layout: the ethanol byte at 72.
    EXPECT_EQ(state.DecodeFields(OBDReadingsFields(), Frame(73, {{66, 0x64}, {72, 0xFF}}), Releases('K'), false), 73);
    EXPECT_DOUBLE_EQ(state.Var("OBDFuelPressure").DoubleValue(), 3.0);
    EXPECT_DOUBLE_EQ(state.Var("OBDEthanolFuelPerc").DoubleValue(), 100.0);
    // Release "C": exactly 62 payload bytes; the "D" block keeps its values.
    EXPECT_EQ(state.DecodeFields(OBDReadingsFields(), Frame(62, {{24, 0x80}, {61, 0x05}}, 0x11), Releases('C'), false), 62);
    EXPECT_EQ(state.Var("OBDhelper1").IntValue(), 5);
    EXPECT_DOUBLE_EQ(state.Var("OBDStFtB1").DoubleValue(), 0.0);
    // The 'C' frame stops before the 'D' block, so the fuel pressure keeps 3.0 from the earlier
    // frame.
    EXPECT_DOUBLE_EQ(state.Var("OBDFuelPressure").DoubleValue(), 3.0);
    // A "K" device that sends the "D" layout only: the missing byte is not read, its value stays.
    EXPECT_EQ(state.DecodeFields(OBDReadingsFields(), Frame(72, {{66, 0x00}, {71, 0x10}}), Releases('K'), false), 72);
    // The 72-byte frame lacks the ethanol byte, so the earlier 100 % remains while the fuel
    // pressure drops to 0.
    EXPECT_DOUBLE_EQ(state.Var("OBDEthanolFuelPerc").DoubleValue(), 100.0);
    EXPECT_DOUBLE_EQ(state.Var("OBDFuelPressure").DoubleValue(), 0.0);
}

TEST(OBDReadingsDecode, ExtendedReadingsZeroTheClearingBlocksBelowJ)
{
    TDevStateOBD state(nullptr);
    state.Var("OBDACEcntUserTable1").SetIntValue(9);
    // Release "H": 49 bytes, 14 skipped, then the three test bytes at 63-65.
    const Bytes frame = Frame(66, {{0, 0x01}, {49, 0x33}, {63, 0xA1}, {64, 0xA2}, {65, 0xA3}});
    // Runtime 0x01, 0x00 decodes as 256; below release J the counters are zeroed, and the trailing
    // bytes fill the test info.
    state.DecodeFields(OBDExtdReadingsFields(), frame, Releases('H'), true);
    EXPECT_EQ(state.Var("OBDRunTimeSinceEngineStart").DoubleValue(), 256);
    EXPECT_EQ(state.Var("OBDACEcntUserTable1").IntValue(), 0);
    EXPECT_EQ(state.Var("OBDonBoardTestInfo__[1]").IntValue(), 0xA1);
    EXPECT_EQ(state.Var("OBDonBoardTestInfo__[3]").IntValue(), 0xA3);
    // Release "J": the same bytes are the counters.
    state.DecodeFields(OBDExtdReadingsFields(), Frame(84, {{49, 0x33}, {78, 0x02}}), Releases('J'), true);
    EXPECT_EQ(state.Var("OBDACEcntUserTable1").IntValue(), 0x33);
    EXPECT_EQ(state.Var("OBDACESaveTableIndex").IntValue(), 2);
}

TEST(OBDSettingsBlock, SharedByteAndReleaseParts)
{
    TDevStateOBD state(nullptr);
    state.Var("OBDConfig_2_EE").SetIntValue(0x87);
    state.Var("OBDAdaptType").SetIntValue(1);
    state.Var("OBDAdaptStFtBase_EE").SetDoubleValue(-10);
    state.Var("OBDAutoClearErrorsType").SetIntValue(1);
    const Bytes c = state.EncodeConfig(Releases('C'));
    ASSERT_EQ(c.size(), 46u);
    // Byte 10 is shared: the configuration value 0x87 with adaptation type 1 encodes as 0x81, and
    // 0xF6 is −10 as a signed byte.
    EXPECT_EQ(c[10], 0x81);
    EXPECT_EQ(c[11], 0xF6);
    // For release C, everything from byte 19 to the end of the 46 bytes stays zero.
    EXPECT_EQ(Bytes(c.begin() + 19, c.end()), Bytes(27, 0));
    const Bytes k = state.EncodeConfig(Releases('K'));
    EXPECT_EQ(k[23], 1);
    // 50 degrees as hundredths is 5000, sent high byte first as 0x13, 0x88.
    EXPECT_EQ(k[44], 0x13); // 50 degrees as hundredths
    EXPECT_EQ(k[45], 0x88);

    Bytes answer(23, 0);
    answer[3 + 10] = 0x81;
    answer[3 + 11] = 0xF6;
    // Decoding splits the shared byte back into 0x80 and type 1, and under release C the
    // auto-clear type reads back 0.
    state.DecodeConfig(answer, Releases('C'));
    EXPECT_EQ(state.Var("OBDConfig_2_EE").IntValue(), 0x80);
    EXPECT_EQ(state.Var("OBDAdaptType").IntValue(), 1);
    EXPECT_DOUBLE_EQ(state.Var("OBDAdaptStFtBase_EE").DoubleValue(), -10);
    EXPECT_EQ(state.Var("OBDAutoClearErrorsType").IntValue(), 0);
}

} // namespace
} // namespace tesk
