/*
 * Checks that the OBD module writes and reads its settings block in the layout the simulator
 * keeps, and that the debug helpers and the full debug report decode the module's state. LineRig
 * puts a real module on an in-memory port: each request is answered by the simulator and recorded
 * in sent, so a test can compare the exact bytes on the line with the simulator's stored config.
 * The debug tests use OBDModuleRig and its scripted protocol instead. A new rig is built for each
 * case, so nothing carries over from one framing or release to the next.
 */
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "FakeModule.h"
#include "Link/AdapterProtocol.h"
#include "MemoryPort.h"
#include "OBD/OBDDebugReport.h"
#include "OBDRig.h"
#include "Simulator/Simulator.h"
#include "TeskMemoryRig.h"

namespace tesk {
namespace {

using Bytes = std::vector<uint8_t>;

// The OBD module on an in-memory line answered by the simulator, through the controller (its
// framing) or through the adapter (CRC-16 requests).
struct LineRig {
    LineRig(bool viaAdapter, char release) : host(release)
    {
        // Wires the memory port to the simulator before any request can go out; sent collects each
        // request so the tests can check the count and the exact bytes.
        AnswerFromSimulator(*memory, sim, sent, scripted);
        if (viaAdapter) {
            // Only one device answers on the line: through the adapter, the controller is marked
            // absent and the release is given to the adapter instead.
            sim.Controller().present = false;
            sim.Adapter().present = true;
            sim.Adapter().identity.release = release;
            // The adapter and controller protocols are built with different leading bytes; this is
            // what makes the two framings in the write test differ on the wire.
            protocol = std::make_unique<TAdapterProtocol>(manager.ComPort(), 0xC4, 0xD4, 0xEE, 6);
        } else {
            sim.Controller().identity.release = release;
            protocol = std::make_unique<TTeskProtocol>(manager.ComPort(), 0xC3, 0xD3, 0xEE, 6);
        }
        manager.ComPort().Open();
        manager.SetDeviceCompatible(true);
        parent.SetModuleCompatible(true);
        // The module gets no further collaborators here; parent and compatibility are set before
        // it is used, since both rigs mark the manager, parent and module compatible.
        module = std::make_unique<TModuleOBD>(manager, protocol.get(), nullptr, nullptr);
        module->SetParent(&parent);
        if (viaAdapter) {
            module->SetAdapter(&host);
            module->UsedOBDwithAdapter = true;
        } else {
            module->SetController(&host);
            module->UsedOBDwithTesk = true;
        }
        // Set last, after the host and the used-with flag, so the module is compatible only once
        // it is fully wired.
        module->SetModuleCompatible(true);
    }
    ~LineRig()
    {
        // The module is dropped while the port is still open, so nothing it does while being
        // destroyed finds the port closed.
        module.reset();
        manager.ComPort().Close();
    }
    // Reads the UI copy of a variable, which is where values decoded from answers are expected to
    // land.
    TVariable& UI(const char* name) const { return module->UIState().Var(name); }

    sim::Simulator sim;
    // Declared before manager, which is built from it; members are initialised in declaration
    // order.
    std::shared_ptr<MemoryPort> memory = std::make_shared<MemoryPort>();
    TManager manager{memory};
    std::vector<Bytes> sent;
    std::map<uint8_t, std::deque<Bytes>> scripted;
    std::unique_ptr<TBaseProtocol> protocol;
    test::FakeModule parent{manager, "Parent"};
    test::FakeOBDHost host;
    std::unique_ptr<TModuleOBD> module;
};

// The settings block of the standard settings at the newest releases: the default allow map,
// type 1 beside OBDConfig_2_EE, maximum correction 30, 1200 r/min, 50 degrees.
Bytes StandardBlock()
{
    // Bytes 0-3 are the allow map (11 bits set), byte 10 is type 1 in the low three bits, byte 16
    // is 0x1E = 30, and bytes 17-18 are 0x04B0 = 1200, big-endian.
    Bytes b{0x27, 0xB0, 0x19, 0x80, 0x80, 0x00, 0x11, 0x00, 0x00, 0x08, 0x01, 0x00, 0x04, 0x00, 0x00, 0x04, 0x1E,
            0x04, 0xB0};
    // Pads with zeros to 44 bytes and then adds 0x1388 = 5000 as the temperature, making 46 bytes;
    // the read test below uses the same scale, with 0x0FA0 read as 40 degrees.
    b.resize(44, 0);
    b.push_back(0x13);
    b.push_back(0x88);
    return b;
}

TEST(OBDSettings, StandardSettingsAreWrittenAsOneExactFrameInEitherFraming)
{
    const struct {
        bool viaAdapter;
        char release;
        sim::Framing framing;
    } cases[] = {{false, 'K', sim::ControllerFraming()}, {true, 'E', sim::AdapterFraming()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.viaAdapter ? "adapter" : "controller");
        LineRig rig(c.viaAdapter, c.release);
        // Standard settings are loaded into the module before the write, so the block comes from
        // defaults rather than from anything read.
        rig.module->SetStandardSettings(TSectionNames{});
        ASSERT_TRUE(rig.module->WriteConfig(TSectionNames{snOBDAllows, snOBDSettings}));
        // Both sections must go out together as one request, not one request per section.
        ASSERT_EQ(rig.sent.size(), 1u);
        EXPECT_EQ(rig.sent[0], sim::BuildRequest(c.framing, cmdOBDWriteConfig, StandardBlock()));
        // The simulator stores the payload unchanged, so its config must equal the block byte for
        // byte.
        EXPECT_EQ(rig.sim.OBD().config, StandardBlock());
        EXPECT_EQ(rig.UI("OBDAdaptType").IntValue(), 1); // read back from the answer
        EXPECT_EQ(rig.UI("OBDAdaptMaxCorr_EE").IntValue(), 30);
        // An empty list means no command was logged as failed during the session.
        EXPECT_EQ(rig.manager.SessionCommandErrors(), std::vector<std::string>{});
    }
}

TEST(OBDSettings, AdaptationTypeKeepsToItsThreeBits)
{
    // No module is needed: EncodeConfig works on the device state alone, and the lambda reports
    // every release as supporting each field.
    TDevStateOBD state(nullptr);
    state.Var("OBDConfig_2_EE").SetIntValue(0x80);
    state.Var("OBDAdaptType").SetIntValue(9);
    // Byte 10 packs config 2's upper bits with the adaptation type in the low three: 9 & 7 = 1,
    // and 0x80 | 1 = 0x81.
    EXPECT_EQ(state.EncodeConfig([](const TOBDRelease&) { return true; })[10], 0x81);
}

TEST(OBDSettings, ReadTakesWhatTheReleaseSends)
{
    // Builds a 46-byte stored block in which each field has its own value, so a field read from
    // the wrong offset shows up in the checks.
    const auto stored = [] {
        Bytes b(46, 0);
        // The first eight bytes become 0x11, 0x22, … 0x88, so byte 7 is 0x88, which is what
        // OBDAllows39to40 must read back.
        for (size_t i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(0x11 * (i + 1));
        b[8] = 6;
        b[9] = 0x4B;
        b[10] = 0xA2;
        b[11] = 0xF6;
        b[16] = 25;
        b[17] = 0x05, b[18] = 0xDC;             // 1500 r/min
        b[19] = 0xC0, b[22] = 0x01;             // later allows
        b[23] = 1;                              // automatic clearing on
        b[24] = 0x01, b[25] = 0x33;             // user table 1: P0133
        b[44] = 0x0F, b[45] = 0xA0;             // 40 degrees
        return b;
    }();
    struct Case {
        char release;
        int allows41, clearType, userTable1;
        double minTRed;
    } cases[] = {{'C', 0x55, 0, 0, 50.0}, {'K', 0xC0, 1, 0x0133, 40.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        LineRig rig(false, c.release);
        rig.sim.OBD().config = stored;
        // Both the UI and device copies are preset, so a value that the older release leaves alone
        // cannot be mistaken for one that was read.
        rig.UI("OBDAllows41to48").SetIntValue(0x55);
        rig.module->DevState().Var("OBDAllows41to48").SetIntValue(0x55);
        rig.UI("OBDAutoClearErrorsType").SetIntValue(1);
        rig.module->DevState().Var("OBDAutoClearErrorsType").SetIntValue(1);
        ASSERT_TRUE(rig.module->ReadConfig(TSectionNames{snOBDAllows, snOBDSettings}));
        EXPECT_EQ(rig.UI("OBDAllows39to40").IntValue(), 0x88);
        EXPECT_EQ(rig.UI("OBDProtocol_EE").Formatted(), "CAN_11_250k");
        EXPECT_EQ(rig.UI("OBDConfig_1_EE").IntValue(), 0x4B);
        // Byte 10 is 0xA2: config 2 keeps 0xA0 and the low three bits give adaptation type 2.
        EXPECT_EQ(rig.UI("OBDConfig_2_EE").IntValue(), 0xA0);
        EXPECT_EQ(rig.UI("OBDAdaptType").IntValue(), 2);
        // Byte 11 is 0xF6, read as a signed byte: 0xF6 - 0x100 = -10.
        EXPECT_DOUBLE_EQ(rig.UI("OBDAdaptStFtBase_EE").DoubleValue(), -10);
        EXPECT_EQ(rig.UI("OBDAdaptMaxCorr_EE").IntValue(), 25);
        EXPECT_EQ(rig.UI("OBDAdaptMinRPM_EE").IntValue(), 1500);
        EXPECT_EQ(rig.UI("OBDAllows41to48").IntValue(), c.allows41);
        EXPECT_EQ(rig.UI("OBDAutoClearErrorsType").IntValue(), c.clearType);
        // The local active flag follows the clearing type that was read.
        EXPECT_EQ(rig.UI("LocalOBDAutoClrErrsActive").IntValue(), c.clearType);
        EXPECT_EQ(rig.UI("OBDACEUserTable1").IntValue(), c.userTable1);
        EXPECT_DOUBLE_EQ(rig.UI("OBDAdaptMinTRed_EE").DoubleValue(), c.minTRed);
        EXPECT_EQ(rig.manager.SessionCommandErrors(), std::vector<std::string>{});
    }
}

TEST(OBDDebug, CanIdentifiersAndPidMaps)
{
    // For 11-bit identifiers the base is 0x7E8, and bits 7-5 of the second byte add to it: 0x30
    // has 001 there, giving 0x7E9.
    EXPECT_EQ(CalculateCANid(0xFD, 0x00, 0x00, 0x00), 0x7E8u);
    EXPECT_EQ(CalculateCANid(0xFD, 0x30, 0xFF, 0xFF), 0x7E9u); // 11-bit: only bits 7-5 of r1 count
    EXPECT_EQ(CalculateCANid(0xC6, 0xCE, 0x67, 0xE2), 0x18DB33F1u);
    // Numbers 0 to 7 map to 0x7E0 + n; 8 is out of range and gives 0.
    EXPECT_EQ(ConvertNumbertToCANid(0), 0x7E0u);
    EXPECT_EQ(ConvertNumbertToCANid(7), 0x7E7u);
    EXPECT_EQ(ConvertNumbertToCANid(8), 0u);
    // Counts the set bits: 0x27 has 4, 0xB0 has 3, 0x19 has 3 and 0x80 has 1, giving 11.
    EXPECT_EQ(CalculateNumberOfPIDsOrAllows({0x27, 0xB0, 0x19, 0x80}), 11);
    // Bits are read from the most significant first, starting at base + 1: the top bit of 0x80
    // names 0x41 and the low bit of the last byte names 0x60. Clear bits print as xx.
    EXPECT_EQ(DecodePIDsOrAllows(0x40, {0x80, 0, 0, 0x01}),
              "41 xx xx xx xx xx xx xx xx xx xx xx xx xx xx xx xx xx xx xx xx xx xx xx xx xx xx xx xx xx xx 60 ");
}

TEST(OBDDebug, StateIsFetchedOnlyFromItsReleaseAndAShortAnswerChangesNothing)
{
    // Release E is too old for the debug state, so the call fails without sending anything.
    test::OBDModuleRig old('E');
    EXPECT_FALSE(old.module->GetDebugState());
    EXPECT_EQ(old.protocol.Count(cmdOBDGetDebugState), 0u);

    test::OBDModuleRig rig('F');
    // A 103-byte payload makes an answer one byte shorter than the decoder needs, so decoding must
    // fail.
    rig.protocol.scripted[cmdOBDGetDebugState].push_back(test::OBDFrame(cmdOBDGetDebugState, Bytes(103, 0x33)));
    EXPECT_FALSE(rig.module->GetDebugState());
    // Nothing from the short answer is applied, so OBDkw1 keeps its initial 0.
    EXPECT_EQ(rig.module->UIState().Var("OBDkw1").IntValue(), 0);
    EXPECT_EQ(rig.manager.SessionCommandErrors(),
              std::vector<std::string>{"[OBD] Decode_GetDebugState: [Answer] = 107, Offset = 3, Len = 107, Expected = 108"});
}

TEST(OBDDebug, ReportOfTheSimulatedFunction)
{
    test::OBDModuleRig rig('K');
    rig.car.actionMain = 4;
    ASSERT_TRUE(rig.module->GetReadings());
    ASSERT_TRUE(rig.module->GetDebugState());
    std::tm when{};
    // tm_mon counts from 0, so 2 is March, and tm_isdst = -1 lets mktime work out daylight saving;
    // the report prints 07.03.2024.
    when.tm_year = 2024 - 1900, when.tm_mon = 2, when.tm_mday = 7, when.tm_hour = 9, when.tm_min = 5, when.tm_sec = 3;
    when.tm_isdst = -1;
    // The report takes its timestamp from WallClock, so a fixed local time makes the first line
    // exact.
    rig.module->WallClock = [&] { return std::chrono::system_clock::from_time_t(std::mktime(&when)); };
    rig.module->PrepareFullDebugInfo();
    const std::vector<std::string> lines = rig.module->OBDInfoStringList();
    // The report has 109 lines; the last 46 are LiveCommand_OBD[1] to [46], so [1] sits at index
    // 109 - 46 = 63.
    ASSERT_EQ(lines.size(), 109u);
    EXPECT_EQ(lines[0], "OBD info, date 07.03.2024, time 09:05:03");
    EXPECT_EQ(lines[3], "| lastMODE: 0x01 | lastPID: 0x0C |");
    EXPECT_EQ(lines[4], "| lCmdSz: 12 | lCnt: 1 | sRLvar: 0x02 |");
    EXPECT_EQ(lines[8], "actionConnected: SendLiveFrm");
    EXPECT_EQ(lines[14], "addressing_OBD: 1 --> Functional");
    EXPECT_EQ(lines[15], "v_designOBDRequirements_OBD: 6 --> EOBD (Europe OBD)");
    const std::vector<std::string> group0(lines.begin() + 19, lines.begin() + 24);
    EXPECT_EQ(group0, (std::vector<std::string>{
                          "v_availablePIDs_00_OBD [hex]: BF BF 98 13 (20)",
                          "    v_allowPIDs_00_OBD [hex]: 27 B0 19 80 (11)",
                          "DecodePIDs_00 [hex]:   01 xx 03 04 05 06 07 08 09 xx 0B 0C 0D 0E 0F 10 11 xx xx 14 15 xx "
                          "xx xx xx xx xx 1C xx xx 1F 20 ",
                          "DecodeAllows_00 [hex]: xx xx 03 xx xx 06 07 08 09 xx 0B 0C xx xx xx xx xx xx xx 14 15 xx "
                          "xx 18 19 xx xx xx xx xx xx xx ",
                          ""}));
    EXPECT_EQ(lines[35], "TEMPavailablePIDs_00_OBD__1 [hex]: BF BF 98 13");
    // These lines have no fixed position, so each is only looked for somewhere in the report.
    for (const char* line : {"TEMPidOfControllers_CAN__1 [hex]: FD 00 00 00 --> 7E8",
                             "  preferredNrOfIDstd_CAN__2 [hex]: 01 --> 7E1",
                             "idOfController_CAN[hex]: FD 00 00 00 --> 7E8",
                             "  preferredAddresses29bit_CAN__2 [hex]: DB", "addressID29bit_CAN [hex]: F1",
                             "addressOfController_ISO_KWP [hex]: 10", "LiveCommand_OBD[0]: 6"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    EXPECT_EQ(lines[lines.size() - 46], "LiveCommand_OBD[1]: 0x07");
    EXPECT_EQ(lines.back(), "LiveCommand_OBD[46]: 0x00");
}

} // namespace
} // namespace tesk
