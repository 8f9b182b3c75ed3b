// The controller's command routines against the simulated controller on an in-memory port.
#include "MemoryPort.h"
#include "TeskMemoryRig.h"
#include "RecordingSessionErrors.h"
#include "Simulator/SimTesk.h"
#include "Simulator/Simulator.h"
#include "Tesk/TeskCommandSet.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>

using namespace tesk;

namespace {

using Bytes = std::vector<uint8_t>;

// The module's side of the command set: variables by name, copies and flags recorded.
class FakeModule : public TTeskCommandSet {
public:
    explicit FakeModule(TTeskProtocol& p) : TTeskCommandSet(p) {}
    bool compatible = true;
    std::map<std::string, Bytes> vars;
    std::map<std::string, Bytes> info;
    std::vector<std::string> toUI, toDevice;
    int lockRefreshes = 0;
    int answered = 0;
    std::vector<std::string> toUIWhenAnswered;

protected:
    bool HostModuleCompatible() const override { return compatible; }
    bool HostSkipBecauseOfError(bool& ok, bool isErrorFrame) override {
        if (ok && isErrorFrame) ok = false;
        return !ok;
    }
    void HostCopyToDevice(const std::string& s) override { toDevice.push_back(s); }
    void HostCopyToUI(const std::string& s) override { toUI.push_back(s); }
    void HostSetRaw(TeskFieldTarget t, const std::string& name, std::span<const uint8_t> raw) override {
        (t == TeskFieldTarget::DeviceInfo ? info : vars)[name] = Bytes(raw.begin(), raw.end());
    }
    std::vector<uint8_t> HostGetRaw(const std::string& name) const override {
        auto it = vars.find(name);
        return it == vars.end() ? Bytes{} : it->second;
    }
    uint8_t HostTestRelease() const override { return Byte(vars, "TestAppReleaseVersion"); }
    uint8_t HostInfoRelease() const override { return Byte(info, "AppReleaseVersion"); }
    void HostAnswered() override {
        ++answered;
        toUIWhenAnswered = toUI;
    }
    void HostRefreshHardwareLock() override { ++lockRefreshes; }

private:
    static uint8_t Byte(const std::map<std::string, Bytes>& m, const std::string& n) {
        auto it = m.find(n);
        return it == m.end() || it->second.empty() ? 0 : it->second[0];
    }
};

class TeskCommandSetTest : public ::testing::Test {
protected:
    TeskCommandSetTest() {
        port.SetBaudRate(comBR9600);
        port.Open();
        AnswerFromSimulator(*memory, sim, sent, scripted);
        protocol.SetPreambleDetectExtraBytes(50);
        protocol.SetSessionErrors(&errors);
        module.ComputerCode = [] { return 0x12345678u; };
        module.Now = [] {
            std::tm t{};
            t.tm_year = 120, t.tm_mon = 9, t.tm_mday = 26, t.tm_hour = 14, t.tm_min = 30, t.tm_isdst = -1;
            return std::chrono::system_clock::from_time_t(std::mktime(&t));
        };
    }
    // Identity read as the module does at a connection.
    void Connect(char release) {
        sim.Controller().identity.release = release;
        ASSERT_TRUE(module.GetTest(false));
        ASSERT_TRUE(module.GetInfo());
        sent.clear();
        errors.errors.clear();
    }
    static Bytes Answer(uint8_t code, const Bytes& payload) { return TeskMemoryRig::Answer(code, payload); }
    // The next request with the answer's command code gets it instead of the simulator's answer;
    // earlier scripts are dropped.
    void Script(Bytes answer) {
        scripted.clear();
        const uint8_t code = answer.at(2);
        scripted[code].push_back(std::move(answer));
    }

    sim::Simulator sim;
    std::shared_ptr<MemoryPort> memory = std::make_shared<MemoryPort>();
    TComMultiPort port{memory};
    TTeskProtocol protocol{port, 0xC3, 0xD3, 0xEE, 6};
    RecordingSessionErrors errors;
    FakeModule module{protocol};
    std::vector<Bytes> sent;
    std::map<uint8_t, std::deque<Bytes>> scripted;
};

} // namespace

// The example frames of the command set, with their check bytes as the protocol completes them.
TEST_F(TeskCommandSetTest, ExampleFrames) {
    Connect('F');
    EXPECT_TRUE(module.GetTest(false));
    EXPECT_TRUE(module.GetInfo());
    module.AutoCalibrationParams.InitialOffset = 2.5;
    module.AutoCalibrationParams.MinInjTime = 1.8;
    module.AutoCalibrationParams.OptionAllCylinders = true;
    EXPECT_TRUE(module.DoAction(doACT_APP_autoCalibration_START));
    module.DeviceLockCode = 1234;
    EXPECT_TRUE(module.DoAction(doACT_APP_lockDevice));
    EXPECT_TRUE(module.DoAction(doACT_APP_clearMapPetrol));
    EXPECT_TRUE(module.GetReadings());
    // 57600 is code 4 of the baud-rate table.
    EXPECT_TRUE(module.ChangeBaudRate(BR_57600));
    const std::vector<Bytes> expected = {
        {0xC3, 0x04, 0x01, 0xC8},
        {0xC3, 0x04, 0x02, 0xC9},
        {0xC3, 0x0A, 0x04, 0x01, 0x01, 0xD3, 0x01, 0x01, 0x50, 0xF8},
        {0xC3, 0x07, 0x04, 0x1C, 0x04, 0xD2, 0xC0},
        {0xC3, 0x05, 0x04, 0x0B, 0xD7},
        {0xC3, 0x0C, 0x06, 0x12, 0x34, 0x56, 0x78, 0x7E, 0x4A, 0xD3, 0x9E, 0x22},
        {0xC3, 0x05, 0x2E, 0x04, 0xFA},
    };
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(sim.Controller().tesk->acceptedBaudRate, 4);
    EXPECT_TRUE(errors.errors.empty());
}

TEST_F(TeskCommandSetTest, IdentityAnswersByRelease) {
    struct Case {
        char release;
        size_t testFields;
        bool serviceModeRead;
        bool noPetrolAddRead;
    };
    for (const Case& c : {Case{'A', 3, false, false}, Case{'B', 12, false, false}, Case{'C', 12, false, false},
                          Case{'D', 12, true, false}, Case{'F', 12, true, true}}) {
        FakeModule m{protocol};
        sim.Controller().identity.release = c.release;
        sim.Controller().identity.serviceMode = 1;
        sim.Controller().identity.noPetrolAdd = 1;
        ASSERT_TRUE(m.GetTest(false));
        ASSERT_TRUE(m.GetInfo());
        EXPECT_EQ(m.vars.count("TestAppReleaseVersion") + m.vars.count("TestAppMainVersion") +
                      m.vars.count("TestAppCompatBootVersion") + m.vars.count("TestAppApplicationType") * 9,
                  c.testFields)
            << c.release;
        EXPECT_EQ(m.info["TesterServiceMode"], Bytes{c.serviceModeRead ? uint8_t(1) : uint8_t(0)}) << c.release;
        EXPECT_EQ(m.info["TesterNoPetrolAdd"], Bytes{c.noPetrolAddRead ? uint8_t(1) : uint8_t(0)}) << c.release;
        EXPECT_EQ(m.info["TesterSerialNumber"], (Bytes{0, 0, 0x04, 0xD2})) << c.release;
        EXPECT_EQ(m.vars["AppHardwareVersion"], Bytes{1});
        EXPECT_EQ(m.info["HardwareType"], Bytes{1});
        EXPECT_EQ(m.toUI, (std::vector<std::string>{"AppTest", "DevInfo", "AppInfo"}));
        // The modules are re-planned from the identity on the UI side: copied before.
        EXPECT_EQ(m.toUIWhenAnswered, std::vector<std::string>{"AppTest"}) << c.release;
    }
    EXPECT_TRUE(errors.errors.empty());
}

// Short answers register their decoder's line and change nothing; the check byte is never data.
TEST_F(TeskCommandSetTest, ShortIdentityAnswers) {
    // A release "B" test answer of 7 bytes lacks the nine "B" fields.
    Script(Answer(1, {0x40, 'B', 7}));
    EXPECT_TRUE(module.GetTest(false));
    EXPECT_TRUE(module.vars.empty());
    ASSERT_EQ(errors.errors.size(), 1u);
    EXPECT_EQ(errors.errors[0], "[Tesk] Decode_GetTest: [Answer] = 7, Offset = 3, Len = 7, Expected = 16");
    // A 5-byte answer has no release byte: its check byte (here 'I') decides nothing.
    Script(Answer(1, {0x70}));
    errors.errors.clear();
    EXPECT_TRUE(module.GetTest(false));
    EXPECT_TRUE(module.vars.empty());
    EXPECT_EQ(errors.errors.at(0), "[Tesk] Decode_GetTest: [Answer] = 5, Offset = 3, Len = 5, Expected = 7");
    // Release byte 0 fails every release test, but the first layout's three bytes are still read.
    Script(Answer(1, {0x40, 0, 7}));
    errors.errors.clear();
    EXPECT_TRUE(module.GetTest(false));
    EXPECT_EQ(module.vars.size(), 3u);
    EXPECT_EQ(module.vars["TestAppMainVersion"], Bytes{0x40});
    EXPECT_TRUE(errors.errors.empty());
    module.vars.clear();

    // Information answer of 67 bytes.
    Bytes payload(63, 0);
    payload[3] = 'C';
    Script(Answer(2, payload));
    errors.errors.clear();
    EXPECT_TRUE(module.GetInfo());
    EXPECT_TRUE(module.info.empty());
    EXPECT_EQ(errors.errors.at(0), "[Tesk] Decode_GetInfo: [Answer] = 67, Offset = 3, Len = 67, Expected = 68");
    // Shorter than the oldest layout: reported against that layout, whatever release it names.
    payload[3] = 'F';
    Script(Answer(2, payload));
    errors.errors.clear();
    EXPECT_TRUE(module.GetInfo());
    EXPECT_TRUE(module.info.empty());
    EXPECT_EQ(errors.errors.at(0), "[Tesk] Decode_GetInfo: [Answer] = 67, Offset = 3, Len = 67, Expected = 68");

    // A release "D" answer of the release "C" length would have its check byte read as data.
    payload = Bytes(64, 0);
    payload[3] = 'D';
    Script(Answer(2, payload));
    errors.errors.clear();
    EXPECT_TRUE(module.GetInfo());
    EXPECT_TRUE(module.info.empty());
    EXPECT_EQ(errors.errors.at(0), "[Tesk] Decode_GetInfo: [Answer] = 68, Offset = 3, Len = 68, Expected = 73");

    // Release byte 0: the identity record is read all the same, the release tails are not.
    payload[3] = 0;
    payload[55] = 0x04, payload[56] = 0xD2; // serial number 1234, answer bytes 56..59
    Script(Answer(2, payload));
    errors.errors.clear();
    EXPECT_TRUE(module.GetInfo());
    EXPECT_EQ(module.info["TesterSerialNumber"], (Bytes{0, 0, 0x04, 0xD2}));
    EXPECT_EQ(module.info["TesterServiceMode"], Bytes{0});
    EXPECT_TRUE(errors.errors.empty());
}

TEST_F(TeskCommandSetTest, ReleaseGates) {
    Connect('E');
    EXPECT_FALSE(module.ChangeBaudRate(BR_57600));
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(module.CheckMaxReleaseVersion("J"));
    Connect('B');
    EXPECT_FALSE(module.WriteOBDAdaptTableB1());
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(module.toDevice.back(), "AppOBDAdaptTableB1");
    EXPECT_FALSE(module.ReadOBDAdaptTableB2());
    // Four curves before release "C", five from it on, Tred last.
    EXPECT_TRUE(module.ReadCorrections());
    EXPECT_EQ(sent.size(), 4u);
    EXPECT_TRUE(module.GetATDreadings());
    EXPECT_EQ(module.vars.count("AnalogIn3ATD"), 0u);
    Connect('C');
    EXPECT_TRUE(module.ReadCorrections());
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[4][3], CORRECTION_BLOCK_Tred);
    EXPECT_TRUE(module.GetATDreadings());
    EXPECT_EQ(module.vars.count("DetectGasInj8ATD"), 1u);
    // A release "C" controller answering the older 18-byte layout: nothing is read.
    Script(Answer(cmdTeskGetATDreadings, Bytes(14, 7)));
    module.vars.clear();
    EXPECT_TRUE(module.GetATDreadings());
    EXPECT_TRUE(module.vars.empty());
    EXPECT_EQ(errors.errors.at(0), "[Tesk] Decode_GetATDreadings: [Answer] = 18, Offset = 3, Len = 18, Expected = 28");
}

TEST_F(TeskCommandSetTest, ConfigurationReadsTheRgbPanelFromReleaseJ) {
    Connect('J');
    module.toUI.clear();
    EXPECT_TRUE(module.ReadConfiguration({"AppBasic", "AppPanel"}));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1][2], cmdTeskReadConfigRGBPanel);
    EXPECT_EQ(module.toUI, (std::vector<std::string>{"AppBasic", "AppPanel"}));
    // When code 7 fails code 47 is not sent and nothing is copied.
    sent.clear();
    module.toUI.clear();
    sim::Fault fault;
    fault.kind = sim::FaultKind::NoAnswer;
    fault.count = 2;
    sim.InjectFault(fault);
    EXPECT_FALSE(module.ReadConfiguration({"AppBasic"}));
    EXPECT_EQ(sent.size(), 2u); // the request and its one repeat
    EXPECT_TRUE(module.toUI.empty());
}

TEST_F(TeskCommandSetTest, WritesCopyToTheDeviceEvenWhenNotCompatible) {
    Connect('K');
    module.compatible = false;
    EXPECT_FALSE(module.WriteModel());
    EXPECT_EQ(module.toDevice, std::vector<std::string>{"AppModel"});
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(module.ReadModel());
    EXPECT_FALSE(module.DoAction(doACT_APP_buzzerBeep));
    EXPECT_TRUE(sent.empty());
}

TEST_F(TeskCommandSetTest, BlockWritesGoThroughTheirEncoderAndAreDecodedAsTheRead) {
    Connect('K');
    std::vector<int> decoded;
    module.SetBlockDecoder(cmdTeskReadMapPetrolBlock, [&](const TAnswerArray& a, int len, int offset, int block) {
        EXPECT_EQ(offset, 4);
        EXPECT_EQ(len, static_cast<int>(a.size()));
        decoded.push_back(block);
    });
    // Without an encoder nothing is sent.
    EXPECT_FALSE(module.WriteMapPetrolBlock(MAP_BLOCK_2));
    EXPECT_TRUE(sent.empty());
    module.SetBlockEncoder(cmdTeskWriteMapPetrolBlock, [](TCommandArray& r, int block) {
        r.resize(86, 0);
        r[4] = static_cast<uint8_t>(block * 10);
    });
    EXPECT_TRUE(module.WriteMapPetrol());
    EXPECT_EQ(decoded, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(sent[2][1], 86);
    EXPECT_EQ(sim.Controller().tesk->Block(cmdTeskReadMapPetrolBlock, 2)[0], 20);
}

TEST_F(TeskCommandSetTest, EchoedBlocks) {
    Connect('K');
    std::vector<int> decoded;
    module.SetBlockDecoder(cmdTeskReadRpmMapPetrolBlock, [&](const TAnswerArray&, int, int, int b) { decoded.push_back(b); });
    // Another block than the one asked for is stored as that block.
    Script(Answer(cmdTeskReadRpmMapPetrolBlock, Bytes{3, 0, 0}));
    EXPECT_TRUE(module.ReadRpmMapPetrolBlock(RPM_MAP_BLOCK_2000));
    EXPECT_EQ(decoded, std::vector<int>{3});
    // A block the map does not have is refused.
    Script(Answer(cmdTeskReadRpmMapPetrolBlock, Bytes{5, 0, 0}));
    module.toUI.clear();
    EXPECT_FALSE(module.ReadRpmMapPetrolBlock(RPM_MAP_BLOCK_2000));
    EXPECT_EQ(decoded.size(), 1u);
    EXPECT_TRUE(module.toUI.empty());
    EXPECT_EQ(errors.errors.at(0), "[Tesk] Decode_ReadRpmMapPetrol: Block = 5, [Answer] = 7, Offset = 4, Len = 7, Expected = 5");
}

TEST_F(TeskCommandSetTest, ActionAnswers) {
    Connect('K');
    auto& t = *sim.Controller().tesk;
    module.DeviceLockCode = 77;
    EXPECT_TRUE(module.DoAction(doACT_APP_lockDevice));
    module.DeviceLockCode = 78;
    EXPECT_FALSE(module.DoAction(doACT_APP_unLockDevice));
    EXPECT_EQ(module.lockRefreshes, 2);

    t.testModeState[3] = 0x8B; // answer byte 7
    EXPECT_TRUE(module.DoAction(doACT_APP_GET_STATE));
    EXPECT_EQ(module.vars["TeskTestModeGlobalResult"], Bytes{0x8B});
    EXPECT_TRUE(module.IsTestModeRequest && module.IsTestModeInit && module.IsTestModeActive && module.IsNormalModeActive);
    EXPECT_FALSE(module.IsTestModeInitCanErr);

    t.rpm = 0x1234;
    EXPECT_TRUE(module.DoAction(doACT_APP_getRpmWithoutAverage));
    EXPECT_EQ(module.RpmWithoutAverage, 0x1234);

    EXPECT_TRUE(module.DoAction(doACT_APP_panelRGB_getInfo));
    EXPECT_EQ(module.vars.count("dPanelTimeBreak"), 1u);

    module.vars["SoftwareMarkers"] = {0x5A};
    EXPECT_TRUE(module.DoAction(doACT_APP_writeSoftwareMarkers));
    EXPECT_EQ(t.softwareMarkers, 0x5A);
    EXPECT_EQ(module.toDevice.back(), "SoftMarkers");

    t.acceptAnswer = 0;
    EXPECT_FALSE(module.DoAction(doACT_APP_autoSetup_START));
    EXPECT_TRUE(module.WriteSettingsPerformed);

    // Unknown actions are refused without sending.
    sent.clear();
    EXPECT_FALSE(module.DoAction(58));
    EXPECT_FALSE(module.DoAction(doACT_UNKNOWN));
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(errors.errors.back(), "[Tesk] Prepare_DoAction {case}: Param = 0");

    // A calibration time beyond 16 bits of ticks is refused, not sent wrapped.
    module.AutoCalibrationParams.InitialOffset = 400.0;
    EXPECT_FALSE(module.DoAction(doACT_APP_autoCalibration_START));
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(errors.errors.back(), "[Tesk] Prepare_DoAction {doACT_APP_autoCalibration_START}: InitialOffset out of range");

    // An answer echoing another action is a failure.
    Script(Answer(4, {doACT_APP_clearMapGas}));
    EXPECT_FALSE(module.DoAction(doACT_APP_clearMapPetrol));
    // A short start answer.
    Script(Answer(4, {doACT_APP_autoSetup_START}));
    EXPECT_FALSE(module.DoAction(doACT_APP_autoSetup_START));
    EXPECT_EQ(errors.errors.back(),
              "[Tesk] Decode_DoAction {1B}: Param = 3, [Answer] = 5, Offset = 4, Len = 5, Expected = 6");
}

TEST_F(TeskCommandSetTest, GasInjectorTestReadings) {
    Connect('K');
    sim.Controller().tesk->workType = 3;
    sim.Controller().tesk->gasInjTestTail[5] = 0xAB; // answer byte 18: first result's high byte
    EXPECT_TRUE(module.GetGasInjEffTestReadings());
    EXPECT_EQ(module.vars["RealSystemWorkType"], Bytes{3});
    EXPECT_EQ(module.vars["GasInjsTestResultTable0_"], (Bytes{0xAB, 0, 0, 0}));
    EXPECT_EQ(module.vars.count("GasInjsTestCyclesCountTable7_"), 1u);
    EXPECT_EQ(module.toUI.back(), "AppGasInjTest");
    Script(Answer(cmdTeskGetGasInjEffTestReadings, Bytes(10, 0)));
    module.vars.clear();
    EXPECT_TRUE(module.GetGasInjEffTestReadings());
    EXPECT_TRUE(module.vars.empty());
    EXPECT_EQ(errors.errors.back(), "[Tesk] Decode_GetGasInjEffTestReadings: [Answer] = 14, Offset = 3, Len = 14, Expected = 67");
}
