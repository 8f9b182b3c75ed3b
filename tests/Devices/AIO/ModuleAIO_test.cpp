// The analog in/out module against the simulated controller on an in-memory port: the blocks as
// exact frames both ways, short answers, the release "F" gate of the maps, the actions' verdicts,
// writes that fail, the input-type rules on user edits versus device copies, and the module's
// part in polling, standard values, recorder and settings files.
#include <gtest/gtest.h>

#include <numeric>

#include "AIO/ModuleAIO.h"
#include "Services/Conversions.h"
#include "FakeLogicServices.h"
#include "Services/Format.h"
#include "Simulator/SimAIO.h"
#include "Simulator/SimDevices.h"
#include "Model/UserWrite.h"
#include "TeskMemoryRig.h"

using namespace tesk;
using Bytes = std::vector<uint8_t>;

namespace {

// The controller and the extension under it, merged into the global states of a fake logic, as
// the planner runs them: the extension in the controller's framing, with its own protocol object.
class AIORig {
public:
    // Steps run in this order: the simulator answers are wired to the port; the aio module is
    // parented to the controller module; variables are merged before the UI state syncs its
    // events; the release is set before GetTest/GetInfo so the identity read carries it. The
    // traffic, errors and logic calls of setup are then cleared, so a test sees only its own.
    explicit AIORig(char release = 'K') {
        AnswerFromSimulator(*memory, sim, sent, scripted);
        teskProtocol.SetPreambleDetectExtraBytes(50);
        aioProtocol.SetPreambleDetectExtraBytes(50);
        tesk = std::make_unique<TModuleTesk>(manager, teskProtocol, &manager.InternalDevState(), &logic.uiState);
        aio = std::make_unique<TModuleAIO>(manager, &aioProtocol, &manager.InternalDevState(), &logic.uiState);
        aio->SetParent(tesk.get());
        manager.MergeVariables();
        logic.uiState.SyncEvents(manager.InternalDevState());
        manager.ComPort().SetBaudRate(comBR9600);
        manager.ComPort().Open();
        sim.Controller().identity.release = release;
        tesk->GetTest(false);
        tesk->GetInfo();
        aio->InitCommunication();
        sent.clear();
        manager.ClearSessionErrors();
        logic.ClearCalls();
    }
    ~AIORig() { manager.ComPort().Close(); }

    sim::SimAIO& Sim() { return *sim.Controller().aio; }
    TVariable& Dev(const std::string& name) const { return aio->DevState().Var(name); }
    TVariable& UI(const std::string& name) const { return aio->UIState().Var(name); }
    std::vector<std::string> Errors() const { return manager.SessionCommandErrors(); }
    // Byte 2 of each recorded request is its command code. Frames of two bytes or fewer are
    // skipped.
    std::vector<Bytes> Sent(uint8_t code) const {
        std::vector<Bytes> out;
        for (const Bytes& r : sent)
            if (r.size() > 2 && r[2] == code) out.push_back(r);
        return out;
    }
    // Each call queues one more answer under its command code.
    void Script(uint8_t code, Bytes answer) { scripted[code].push_back(std::move(answer)); }

    // Members initialise in declaration order: the port before the manager, and the manager before
    // the protocols and logic that take it.
    sim::Simulator sim;
    std::shared_ptr<MemoryPort> memory = std::make_shared<MemoryPort>();
    TManager manager{memory};
    TTeskProtocol teskProtocol{manager.ComPort(), 0xC3, 0xD3, 0xEE, 6};
    TTeskProtocol aioProtocol{manager.ComPort(), 0xC3, 0xD3, 0xEE, 6};
    test::FakeLogicServices logic{manager};
    std::unique_ptr<TModuleTesk> tesk;
    std::unique_ptr<TModuleAIO> aio;
    std::vector<Bytes> sent;
    std::map<uint8_t, std::deque<Bytes>> scripted;
};

Bytes Answer(uint8_t code, const Bytes& payload) { return TeskMemoryRig::Answer(code, payload); }

// A whole request frame with its check byte.
Bytes Frame(Bytes bytes) {
    // The check byte is the low byte of the sum of all bytes. Example: C3 + 04 + D2 = 0x199, so
    // 0x99 is appended.
    bytes.push_back(static_cast<uint8_t>(std::accumulate(bytes.begin(), bytes.end(), 0u)));
    return bytes;
}

void SetPoints(TUIStateAIO& ui, int emulator, std::array<double, 3> values) {
    TUIStateAIO::TRangeChangingScope replacing(ui, emulator);
    for (int p = 0; p < 3; ++p) {
        UserSetDoubleValue(ui.GetLamEmuModelPoints(emulator, p).X(), values[static_cast<size_t>(p)]);
        UserSetDoubleValue(ui.GetLamEmuModelPoints(emulator, p).Y(), values[static_cast<size_t>(p)]);
    }
}

std::array<double, 3> PointsX(const TDevStateAIO& list, int emulator) {
    std::array<double, 3> out{};
    for (int p = 0; p < 3; ++p) out[static_cast<size_t>(p)] = list.GetLamEmuModelPoints(emulator, p).X().DoubleValue();
    return out;
}

} // namespace

// ---- the blocks on the wire

TEST(ModuleAIO, InitialReadAsksReadingsConfigurationAndFromReleaseFTheMaps) {
    // The release-E rig asks for no map; the release-F rig asks for each map once. The second byte
    // of a frame is its whole length including the check byte (C3 04 D2 + check = 4).
    for (const auto& [release, maps] : {std::pair{'E', 0u}, std::pair{'F', 1u}}) {
        AIORig rig(release);
        rig.sent.clear();
        rig.aio->InitCommunication();
        EXPECT_TRUE(rig.aio->ModuleCompatible());
        EXPECT_TRUE(rig.aio->PresentInSession());
        EXPECT_EQ(rig.Sent(cmdAIOGetReadings).size(), 1u);
        EXPECT_EQ(rig.Sent(cmdAIOReadConfig), std::vector<Bytes>{Frame({0xC3, 0x04, 0xD2})});
        EXPECT_EQ(rig.Sent(cmdAIOReadLam1EmuRect).size(), maps) << release;
        EXPECT_EQ(rig.Sent(cmdAIOReadLam2EmuRect).size(), maps) << release;
        EXPECT_TRUE(rig.Errors().empty());
    }
}

TEST(ModuleAIO, ReadingsRequestAndAnswerByteForByte) {
    AIORig rig;
    // Fixed computer code and clock make the request's bytes predictable. Both are sent high byte
    // first after the command code.
    rig.aio->ComputerCode = [] { return 0x11223344u; };
    const auto when = std::chrono::system_clock::now();
    rig.aio->Now = [when] { return when; };
    UserSetIntValue(rig.UI("AnalogInputType1"), AIO_TYPE_IN1_Lambda_0_5V);
    UserSetIntValue(rig.UI("AnalogInputType2"), AIO_TYPE_IN1_Disabled);
    // The answer holds four ATD bytes, then six big-endian millivolt words (inputs 1–4, outputs
    // 1–2), then five pin bytes and the helper byte. For example 0x1388 = 5000 → 5.0 and 0x0064 =
    // 100 → 0.1.
    rig.Script(cmdAIOGetReadings, Answer(cmdAIOGetReadings, {10, 20, 30, 40, 0x09, 0xC4, 0xFF, 0xFF, 0x00, 0x64, 0x13,
                                                             0x88, 0x03, 0xE8, 0x07, 0xD0, 1, 0, 1, 1, 0, 0x81}));
    ASSERT_TRUE(rig.aio->GetReadings());
    const uint32_t dt = EncodeTimeAndDate(when);
    EXPECT_EQ(rig.Sent(cmdAIOGetReadings),
              std::vector<Bytes>{Frame({0xC3, 0x0C, 0xD1, 0x11, 0x22, 0x33, 0x44, static_cast<uint8_t>(dt >> 24),
                                        static_cast<uint8_t>(dt >> 16), static_cast<uint8_t>(dt >> 8),
                                        static_cast<uint8_t>(dt)})});
    const std::pair<const char*, double> values[] = {
        {"AnalogInput1ATD", 10}, {"AnalogInput4ATD", 40}, {"RealAnalogInput1", 2.5}, {"RealAnalogInput2", -0.001},
        {"RealAnalogInput3", 0.1}, {"RealAnalogInput4", 5.0}, {"RealAnalogOutput1", 1.0}, {"RealAnalogOutput2", 2.0},
        {"Out12vPin", 1}, {"AnalogInput4PullUpPin", 0}, {"AIORelayPin", 1}, {"OutLambda1Pin", 1},
        {"OutLambda2Pin", 0}, {"AIOhelper1", 0x81}};
    for (const auto& [name, value] : values) {
        EXPECT_DOUBLE_EQ(rig.Dev(name).DoubleValue(), value) << name;
        EXPECT_DOUBLE_EQ(rig.UI(name).DoubleValue(), value) << name;
    }
    // Each side shows its readings by its own input types.
    EXPECT_EQ(rig.UI("RealAnalogInput1").Formatted(), "2.50");
    EXPECT_EQ(rig.UI("RealAnalogOutput2").Formatted(), "-----");
    EXPECT_EQ(rig.Dev("RealAnalogInput1").Formatted(), "-----");
}

TEST(ModuleAIO, DefaultConfigurationRequestAndAConfigurationAnswer) {
    AIORig rig;
    ASSERT_TRUE(rig.aio->WriteConfig(TModuleAIO::ConfigSections()));
    // Length 0x2A = 42: this 13-byte start, zero-padded to 37, plus 50,0,0,0 (Out12vParam1's
    // default 50 first), plus the check byte.
    Bytes expected{0xC3, 0x2A, 0xD3, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0};
    expected.resize(37, 0);
    expected.insert(expected.end(), {50, 0, 0, 0});
    EXPECT_EQ(rig.Sent(cmdAIOWriteConfig), std::vector<Bytes>{Frame(expected)});

    // Point k of the six (emulator 1 first) at 1.0 + k / 10 V on both axes.
    Bytes payload{0x81, 0x02, 2, 3, 4, 5, 3, 2, 1, 2};
    for (int i = 0; i < 12; ++i) {
        // i / 2 gives X and Y of a point the same value. Pair k carries 1000 + 100·k mV, so Lam2
        // point 1 (k = 4) is 1400 mV = 0x0578.
        const int mv = 1000 + 100 * (i / 2);
        payload.insert(payload.end(), {static_cast<uint8_t>(mv >> 8), static_cast<uint8_t>(mv)});
    }
    payload.insert(payload.end(), {60, 1, 2, 3});
    rig.Script(cmdAIOReadConfig, Answer(cmdAIOReadConfig, payload));
    ASSERT_TRUE(rig.aio->ReadConfig(TModuleAIO::ConfigSections()));
    const std::pair<const char*, double> values[] = {
        {"AIOConfigs1", 0x81}, {"AIOConfigs2", 2}, {"AnalogInputType1", 2}, {"AnalogInputType4", 5},
        {"Out12vType", 3}, {"PanelLambdaInput", 2}, {"Lam1EmulationType", 1}, {"Lam2EmulationType", 2},
        {"Lam1EmuModelPoints_0_X", 1.0}, {"Lam1EmuModelPoints_0_Y", 1.0}, {"Lam1EmuModelPoints_1_X", 1.1},
        {"Lam1EmuModelPoints_2_Y", 1.2}, {"Lam2EmuModelPoints_0_X", 1.3}, {"Lam2EmuModelPoints_2_Y", 1.5},
        {"Out12vParam1", 60}, {"Out12vParam4", 3}};
    for (const auto& [name, value] : values) EXPECT_DOUBLE_EQ(rig.UI(name).DoubleValue(), value) << name;
    EXPECT_EQ(rig.UI("Lam2EmuModelPoints_1_Y").RawData(), (TBytes{0x05, 0x78}));
    // The answer carries no byte for this local variable, yet it is set by the read.
    EXPECT_EQ(rig.UI("LocalPanelLambdaInputActive").IntValue(), 1);
}

TEST(ModuleAIO, MapBlockByteForByteBothWays) {
    AIORig rig('F');
    auto& ui = rig.aio->UIState();
    UserSetDoubleValue(ui.Var("Lam2EmuRectMin"), 0.2);
    UserSetDoubleValue(ui.GetLam2EmuRectMapRange(3), 1.5);
    UserSetDoubleValue(ui.GetLam2EmuRectRpmRange(11), 7000);
    UserSetDoubleValue(ui.GetLam2EmuRectThresholds(3, 11), 0.9);
    ASSERT_TRUE(rig.aio->WriteLam2EmuRect());
    // Bytes: min 0.2 → 10, max 40, map ranges 30/50/80, then 1.5 → 150; rpm defaults 5..55, then
    // 7000 → 70; 47 default thresholds of 25, then 0.9 → 45. That makes 66 payload bytes, and 0x46
    // = 70 with the header and check.
    Bytes expected{0xC3, 0x46, 0xD7, 10, 40, 30, 50, 80, 150};
    for (int c = 0; c < 11; ++c) expected.push_back(static_cast<uint8_t>(5 * (c + 1)));
    expected.push_back(70);
    expected.insert(expected.end(), 47, 25);
    expected.push_back(45);
    EXPECT_EQ(rig.Sent(cmdAIOWriteLam2EmuRect), std::vector<Bytes>{Frame(expected)});
    // The simulator stores the payload only, without header or check byte.
    EXPECT_EQ(rig.Sim().rect[1], Bytes(expected.begin() + 3, expected.end()));

    Bytes payload{5, 40, 20, 40, 60, 80};
    for (int c = 0; c < 12; ++c) payload.push_back(static_cast<uint8_t>(10 + 5 * c));
    // Threshold bytes run row by row, 12 per row: (2,1) is element 2·12 + 1 = 25 → 0.5, and (3,11)
    // is element 47 → 0.94.
    for (int i = 0; i < 48; ++i) payload.push_back(static_cast<uint8_t>(i));
    rig.Script(cmdAIOReadLam1EmuRect, Answer(cmdAIOReadLam1EmuRect, payload));
    ASSERT_TRUE(rig.aio->ReadLam1EmuRect());
    EXPECT_DOUBLE_EQ(ui.GetLam1EmuRectMapRange(3).DoubleValue(), 0.8);
    EXPECT_DOUBLE_EQ(ui.GetLam1EmuRectRpmRange(7).DoubleValue(), 4500);
    EXPECT_DOUBLE_EQ(ui.GetLam1EmuRectThresholds(2, 1).DoubleValue(), 0.5); // element 25
    EXPECT_DOUBLE_EQ(ui.GetLam1EmuRectThresholds(3, 11).DoubleValue(), 47 / 50.0);
    EXPECT_DOUBLE_EQ(ui.Var("Lam1EmuRectMax").DoubleValue(), 0.8);
    EXPECT_TRUE(rig.Errors().empty());
}

TEST(ModuleAIO, ShortAnswersGiveTheirErrorLineAndChangeNothing) {
    struct Case {
        uint8_t code;
        size_t payload;
        const char* decoder;
        int expected;
        const char* probe; // a variable the answer would have changed
        std::function<bool(TModuleAIO&)> call;
    };
    const Case cases[] = {
        {cmdAIOGetReadings, 21, "GetReadings", 26, "AnalogInput1ATD", [](TModuleAIO& m) { return m.GetReadings(); }},
        {cmdAIOReadConfig, 37, "ReadConfig", 42, "Out12vType",
         [](TModuleAIO& m) { return m.ReadConfig(TModuleAIO::ConfigSections()); }},
        {cmdAIOReadLam1EmuRect, 65, "ReadLam1EmuRect", 70, "Lam1EmuRectMin", [](TModuleAIO& m) { return m.ReadLam1EmuRect(); }},
        {cmdAIOReadLam2EmuRect, 65, "ReadLam2EmuRect", 70, "Lam2EmuRectMin", [](TModuleAIO& m) { return m.ReadLam2EmuRect(); }},
    };
    for (const Case& c : cases) {
        AIORig rig('F');
        const TBytes dev = rig.Dev(c.probe).RawData();
        const TBytes ui = rig.UI(c.probe).RawData();
        // Each scripted payload is one byte short of what its decoder needs. The error line gives
        // the whole answer length (payload + 4) and the expected length, e.g. 25 against 26 for
        // the readings.
        rig.Script(c.code, Answer(c.code, Bytes(c.payload, 0x77)));
        EXPECT_FALSE(c.call(*rig.aio)) << c.decoder;
        const std::string size = std::to_string(c.payload + 4);
        EXPECT_EQ(rig.Errors(), std::vector<std::string>{"[AIO] Decode_" + std::string(c.decoder) + ": [Answer] = " +
                                                         size + ", Offset = 3, Len = " + size +
                                                         ", Expected = " + std::to_string(c.expected)});
        EXPECT_EQ(rig.Dev(c.probe).RawData(), dev) << c.decoder;
        EXPECT_EQ(rig.UI(c.probe).RawData(), ui) << c.decoder;
    }
}

// ---- gates, verdicts and failed writes

TEST(ModuleAIO, MapsBelowReleaseFSendNothingAndCopyNothing) {
    // On release E the map calls refuse before sending anything, and the user's edit stays on the
    // UI side only.
    AIORig rig('E');
    UserSetDoubleValue(rig.UI("Lam1EmuRectMin"), 0.5);
    const TBytes device = rig.Dev("Lam1EmuRectMin").RawData();
    EXPECT_FALSE(rig.aio->WriteLam1EmuRect());
    EXPECT_FALSE(rig.aio->ReadLam1EmuRect());
    EXPECT_FALSE(rig.aio->WriteLam2EmuRect());
    EXPECT_FALSE(rig.aio->ReadLam2EmuRect());
    EXPECT_TRUE(rig.sent.empty());
    EXPECT_EQ(rig.Dev("Lam1EmuRectMin").RawData(), device);
    EXPECT_DOUBLE_EQ(rig.UI("Lam1EmuRectMin").DoubleValue(), 0.5);
    // Nor does writing everything.
    rig.aio->WriteAllParameters(TDataTransferOptions{dtoAllOptions});
    // Writing everything still sends the configuration block, and nothing more.
    EXPECT_EQ(rig.sent.size(), 1u);
    EXPECT_EQ(rig.Sent(cmdAIOWriteConfig).size(), 1u);
}

TEST(ModuleAIO, ActionsSucceedOnlyWhenTheExtensionEchoesThem) {
    {
        AIORig rig;
        EXPECT_TRUE(rig.aio->DoAction(doACT_AIO_SET_EMU_RELAY_PIN));
        // An action is one parameter byte after code 0xD0. The PWM start adds the two duty bytes
        // taken from FXgatePwm1Duty and FXgatePwm2Duty.
        EXPECT_EQ(rig.Sent(cmdAIODoAction), std::vector<Bytes>{Frame({0xC3, 0x05, 0xD0, 0x01})});
        EXPECT_EQ(rig.Sim().relayPin, 1);
        rig.aio->FXgatePwm1Duty = 30;
        rig.aio->FXgatePwm2Duty = 70;
        EXPECT_TRUE(rig.aio->DoAction(doACT_AIO_START_XGATE_PWM_DUTY));
        EXPECT_EQ(rig.Sent(cmdAIODoAction).back(), Frame({0xC3, 0x07, 0xD0, 0x07, 30, 70}));
        EXPECT_TRUE(rig.Sim().pwmRunning);
        EXPECT_EQ(rig.Sim().pwm2Duty, 70);
        EXPECT_TRUE(rig.Errors().empty());
    }
    struct Case {
        int action;
        Bytes answer; // empty: the simulator's
        std::vector<std::string> errors;
    };
    // The cases are: an echo of another action (logged with the one requested), an unknown echo
    // 0x42, an action number that both Prepare and Decode reject while one frame is still sent,
    // and an error frame, for which no particular line is required.
    const Case failures[] = {
        {doACT_AIO_SET_12Vout_PIN, Answer(cmdAIODoAction, {doACT_AIO_CLEAR_12Vout_PIN}),
         {"[AIO] Decode_DoAction {case}: Param = 4 (requested 3)"}},
        {doACT_AIO_SET_12Vout_PIN, Answer(cmdAIODoAction, {0x42}), {"[AIO] Decode_DoAction {case}: Param = 66"}},
        {9, {}, {"[AIO] Prepare_DoAction {case}: Param = 9", "[AIO] Decode_DoAction {case}: Param = 9"}},
        {doACT_AIO_SET_12Vout_PIN, sim::BuildErrorFrame(sim::ControllerFraming(), 1, 2), {}},
    };
    for (const Case& c : failures) {
        AIORig rig;
        if (!c.answer.empty()) rig.Script(cmdAIODoAction, c.answer);
        EXPECT_FALSE(rig.aio->DoAction(c.action)) << c.action;
        EXPECT_EQ(rig.Sent(cmdAIODoAction).size(), 1u);
        const auto errors = rig.Errors();
        for (const std::string& line : c.errors)
            EXPECT_NE(std::find(errors.begin(), errors.end(), line), errors.end()) << line;
    }
    // Not compatible: nothing is sent.
    AIORig rig;
    // A disabled module refuses the action without sending a frame.
    rig.aio->SetEnabled(false);
    EXPECT_FALSE(rig.aio->DoAction(doACT_AIO_SET_EMU_RELAY_PIN));
    EXPECT_TRUE(rig.sent.empty());
}

// A configuration write takes the user's values to the device side first, whether or not the
// module can send them, and a write that fails leaves them there.
TEST(ModuleAIO, DeviceSideHoldsWhatWasToBeWrittenWhenAWriteFails) {
    const TSectionNames settings{snAIOSettings};
    // Incompatible: copied, not sent.
    {
        AIORig rig;
        UserSetIntValue(rig.UI("Out12vType"), 3);
        rig.aio->SetEnabled(false);
        EXPECT_FALSE(rig.aio->WriteConfig(settings));
        EXPECT_EQ(rig.Dev("Out12vType").IntValue(), 3);
        EXPECT_TRUE(rig.sent.empty());
    }
    // An error frame, no answer, a short answer: both sides hold the edits, the device not.
    const std::vector<Bytes> answers{sim::BuildErrorFrame(sim::ControllerFraming(), 1, 1), Bytes{},
                                     Answer(cmdAIOWriteConfig, Bytes(10, 0))};
    // An error frame, silence and a 10-byte payload each make both writes fail.
    for (const Bytes& answer : answers) {
        AIORig rig('F');
        UserSetIntValue(rig.UI("Out12vType"), 3);
        UserSetDoubleValue(rig.UI("Lam1EmuRectMin"), 0.5);
        // Twice: a command without an answer is repeated once.
        for (int i = 0; i < 2; ++i) {
            rig.Script(cmdAIOWriteConfig, answer);
            rig.Script(cmdAIOWriteLam1EmuRect, answer);
        }
        EXPECT_FALSE(rig.aio->WriteConfig(settings));
        EXPECT_FALSE(rig.aio->WriteLam1EmuRect());
        EXPECT_EQ(rig.Dev("Out12vType").IntValue(), 3);
        EXPECT_DOUBLE_EQ(rig.Dev("Lam1EmuRectMin").DoubleValue(), 0.5);
        EXPECT_EQ(rig.UI("Out12vType").IntValue(), 3);
        EXPECT_DOUBLE_EQ(rig.UI("Lam1EmuRectMin").DoubleValue(), 0.5);
        // The simulator's stored block is still the default, so no write landed.
        EXPECT_EQ(rig.Sim().config, sim::DefaultAIOConfigPayload());
    }
    // A write that succeeds takes the stored block back to both sides.
    AIORig rig;
    UserSetIntValue(rig.UI("Out12vType"), 3);
    EXPECT_TRUE(rig.aio->WriteConfig(settings));
    EXPECT_EQ(rig.Dev("Out12vType").IntValue(), 3);
    // Byte 6 of the stored configuration is Out12vType, as in the read test's payload.
    EXPECT_EQ(rig.Sim().config[6], 3);
}

// ---- the UI-side rules

TEST(ModuleAIO, UserChangingAnInputTypeResetsThatEmulator) {
    AIORig rig;
    auto& ui = rig.aio->UIState();
    // Choosing a lambda type spreads emulator 1's three points evenly over that type's span, here
    // 0.8/1.2/1.6. Point 1's raw image is 1200 mV = 0x04B0, and the readings refresh once.
    UserSetIntValue(rig.UI("AnalogInputType1"), AIO_TYPE_IN1_Lambda_0_8_1_6V);
    for (int p = 0; p < 3; ++p) {
        const double v = 0.8 + 0.4 * p;
        EXPECT_NEAR(ui.GetLam1EmuModelPoints(p).X().DoubleValue(), v, 1e-12);
        EXPECT_NEAR(ui.GetLam1EmuModelPoints(p).Y().DoubleValue(), v, 1e-12);
    }
    EXPECT_EQ(ui.GetLam1EmuModelPoints(1).X().RawData(), (TBytes{0x04, 0xB0}));
    EXPECT_FALSE(ui.Lam1EmuRangeChanging());
    EXPECT_EQ(rig.logic.CountOf("RefreshVariables(AIOReadings,true)"), 1);

    UserSetIntValue(rig.UI("Lam1EmulationType"), 2);
    // A disabled input zeroes its emulator's points and sets its emulation type back to 0.
    UserSetIntValue(rig.UI("AnalogInputType1"), AIO_TYPE_IN1_Disabled);
    EXPECT_EQ(PointsX(ui, 1), (std::array<double, 3>{0, 0, 0}));
    EXPECT_EQ(rig.UI("Lam1EmulationType").IntValue(), 0);

    UserSetIntValue(rig.UI("AnalogInputType2"), AIO_TYPE_IN1_Lambda_0_1V);
    EXPECT_EQ(PointsX(ui, 2), (std::array<double, 3>{0, 0.5, 1.0}));
    // Emulator 1 stays; input types 3 and 4 only refresh the readings.
    SetPoints(ui, 1, {0.1, 0.2, 0.3});
    UserSetIntValue(rig.UI("AnalogInputType3"), AIO_TYPE_IN1_Lambda_5_0V);
    UserSetIntValue(rig.UI("AnalogInputType4"), AIO_TYPE_IN1_Lambda_0_5V);
    EXPECT_EQ(PointsX(ui, 1), (std::array<double, 3>{0.1, 0.2, 0.3}));
    EXPECT_EQ(PointsX(ui, 2), (std::array<double, 3>{0, 0.5, 1.0}));
    // The five input-type edits in this test each refresh the readings once. The emulation-type
    // edit adds none.
    EXPECT_EQ(rig.logic.CountOf("RefreshVariables(AIOReadings"), 5);
}

TEST(ModuleAIO, ACopyFromTheDeviceShowsExactlyWhatTheDeviceHolds) {
    AIORig rig;
    auto& ui = rig.aio->UIState();
    UserSetIntValue(rig.UI("AnalogInputType1"), AIO_TYPE_IN1_Lambda_0_1V); // UI points 0 / 0.5 / 1.0
    UserSetIntValue(rig.UI("Lam1EmulationType"), 2);
    ui.MarkAllVariablesClean(); // written before: nothing of the user's waits to be sent
    // The device holds type 5 with its points 0.8 / 1.2 / 1.6, type 1 on input 2 with type 3 on
    // emulator 2 and a panel lambda input.
    Bytes& stored = rig.Sim().config;
    // Stored layout: bytes 2–5 are input types 1–4, byte 7 the panel input, bytes 8–9 the two
    // emulation types, and from byte 10 point p's axis a sits big-endian at 10 + 4p + 2a.
    stored[2] = 5;
    stored[3] = 1;
    stored[7] = 2;
    stored[8] = 1;
    stored[9] = 3;
    const uint16_t mv[3] = {800, 1200, 1600};
    for (int p = 0; p < 3; ++p)
        for (int axis = 0; axis < 2; ++axis) {
            stored[static_cast<size_t>(10 + 4 * p + 2 * axis)] = static_cast<uint8_t>(mv[p] >> 8);
            stored[static_cast<size_t>(11 + 4 * p + 2 * axis)] = static_cast<uint8_t>(mv[p]);
        }
    const Bytes held = stored;
    // A read from the device does not trigger the reset that a user's input-type edit does. The UI
    // shows the stored points as they are.
    ASSERT_TRUE(rig.aio->ReadConfig(TModuleAIO::ConfigSections()));
    EXPECT_EQ(PointsX(ui, 1), (std::array<double, 3>{0.8, 1.2, 1.6}));
    EXPECT_DOUBLE_EQ(ui.GetLam1EmuModelPoints(2).Y().DoubleValue(), 1.6);
    EXPECT_EQ(rig.UI("Lam1EmulationType").IntValue(), 1);
    EXPECT_EQ(rig.UI("Lam2EmulationType").IntValue(), 3);
    EXPECT_EQ(rig.UI("LocalPanelLambdaInputActive").IntValue(), 1);
    EXPECT_GE(rig.logic.CountOf("RefreshVariables(AIOReadings"), 1);
    // The next write keeps the device's points.
    ASSERT_TRUE(rig.aio->WriteConfig(TModuleAIO::ConfigSections()));
    // The write sends back exactly the bytes the device held.
    EXPECT_EQ(rig.Sim().config, held);
    // The user's change of the panel input still counts.
    UserSetIntValue(rig.UI("PanelLambdaInput"), 1);
    EXPECT_EQ(rig.UI("LocalPanelLambdaInputActive").IntValue(), 0);
}

TEST(ModuleAIO, StandardSettingsResetTheChosenEmulators) {
    AIORig rig;
    auto& ui = rig.aio->UIState();
    {
        TUIStateAIO::TRangeChangingScope a(ui, 1), b(ui, 2);
        UserSetIntValue(rig.UI("AnalogInputType1"), AIO_TYPE_IN1_Lambda_0_5V);
        UserSetIntValue(rig.UI("AnalogInputType2"), AIO_TYPE_IN1_Lambda_0_1V);
    }
    SetPoints(ui, 1, {0.1, 0.2, 0.3});
    SetPoints(ui, 2, {0.1, 0.2, 0.3});
    // Only the named section resets: emulator 2 returns to its type's points 0/0.5/1.0. An empty
    // set of sections then resets emulator 1 as well, to 0/2.5/5.0, without sending anything.
    rig.aio->SetStandardSettings(TSectionNames{snAIOLam2Emulation});
    EXPECT_EQ(PointsX(ui, 1), (std::array<double, 3>{0.1, 0.2, 0.3}));
    EXPECT_EQ(PointsX(ui, 2), (std::array<double, 3>{0, 0.5, 1.0}));
    rig.aio->SetStandardSettings(TSectionNames{});
    EXPECT_EQ(PointsX(ui, 1), (std::array<double, 3>{0, 2.5, 5.0}));
    EXPECT_FALSE(ui.Lam1EmuRangeChanging());
    EXPECT_FALSE(ui.Lam2EmuRangeChanging());
    EXPECT_TRUE(rig.sent.empty());
}

// ---- polling and what the module offers the application

TEST(ModuleAIO, PollsReadingsOnlyWithItsOptionAndStandsAsideForTheBootloader) {
    AIORig rig;
    // One step with the default options sends one readings request and advances both ticks.
    rig.aio->TimerThreadWorkStep();
    EXPECT_EQ(rig.Sent(cmdAIOGetReadings).size(), 1u);
    EXPECT_GT(rig.aio->FTick1.load(), 0u);
    EXPECT_GE(rig.aio->FTick2.load(), rig.aio->FTick1.load());
    rig.manager.SetThreadOptions(TThreadOptions{optRealVariables});
    // With these thread options the step sends no readings request.
    rig.aio->TimerThreadWorkStep();
    EXPECT_EQ(rig.Sent(cmdAIOGetReadings).size(), 1u);
    rig.manager.SetBootloaderMode(true);
    rig.aio->TimerThreadWorkStep();
    EXPECT_FALSE(rig.aio->InternalModuleCompatible());
    // Held up by the tester: compatible, but no initial read.
    rig.manager.SetBootloaderMode(false);
    rig.tesk->GetTest(false);
    rig.manager.SetTesterSkipExecute(true);
    rig.sent.clear();
    // With the tester holding execution, the module is compatible but its initial read sends
    // nothing.
    rig.aio->InitCommunication();
    EXPECT_TRUE(rig.aio->ModuleCompatible());
    EXPECT_TRUE(rig.sent.empty());
}

TEST(ModuleAIO, RecorderChannelsAndSettingsFileSections) {
    AIORig rig;
    TVariableRecList list;
    rig.aio->AddRecorderVariables(list);
    // Seven channels, each taking its source from the device-side variable. With a standalone
    // adapter none are offered.
    ASSERT_EQ(list.Count(), 7);
    EXPECT_EQ(list.Item(0).Source, &rig.Dev("RealAnalogInput1"));
    EXPECT_EQ(list.Item(0).Category, "In/Out");
    EXPECT_EQ(list.Item(4).Color, 0x20C0FFu);
    EXPECT_DOUBLE_EQ(list.Item(6).RangeMax, 1);
    EXPECT_TRUE(list.Item(6).Permanent);
    EXPECT_FALSE(list.Item(6).Visible);
    for (const auto& [name, recordable] : {std::pair{"RealAnalogOutput2", false}, std::pair{"RealAnalogInput2", true}}) {
        bool available = true;
        // Output 2 must report not recordable and input 2 recordable; `available` starts true so a
        // change to false is visible.
        rig.aio->IsVariableRecordable(rig.Dev(name), available);
        EXPECT_EQ(available, recordable) << name;
    }
    rig.logic.adapterStandalone = true;
    TVariableRecList none;
    rig.aio->AddRecorderVariables(none);
    EXPECT_EQ(none.Count(), 0);

    TSectionNames sections;
    rig.aio->PrepareFileSections(sections);
    EXPECT_EQ(sections, (TSectionNames{snAIOSettings, snAIOLam1Emulation, snAIOLam2Emulation, snAIOLam1EmuRect,
                                       snAIOLam2EmuRect}));
}
