// The OBD adapter module against the simulated adapter alone on an in-memory line: the identity
// reads at their edge lengths, the actions and their answers, the polling step and the identity
// texts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "AccessoryRig.h"
#include "RunningWorker.h"
#include "Simulator/SimAdapterActions.h"
#include "Simulator/SimFraming.h"

using namespace tesk;

namespace {

using Bytes = std::vector<uint8_t>;

// Fixture with only the simulated adapter on the line. `adapter` refers to the rig's module for
// the whole test.
class AdapterModule : public ::testing::Test, public AccessoryRig {
protected:
    AdapterModule() : adapter(Adapter()) { sim.UseAdapterOnly(); }

    // The release is set before connecting because the connect reads the identity. The default 'E'
    // is used unless a test needs another. Traffic is forgotten so checks see only later frames.
    void ConnectAlone(char release = 'E')
    {
        sim.Adapter().identity.release = release;
        SetAdapterOnly(true);
        ASSERT_TRUE(Connect());
        ASSERT_TRUE(adapter.ModuleCompatible());
        ForgetTraffic();
    }
    // The next answer of the adapter to this command loses its last n payload bytes.
    void CutNextAnswer(uint8_t command, int n)
    {
        sim.InjectFault({sim::FaultKind::ShortAnswer, 1, n, 0xC4, command, 0});
    }
    sim::SimAdapterActions& Actions() { return *sim.Adapter().actions; }
    TVariable& UI(const char* name) { return adapter.UIState().Var(name); }
    // Builds a well-framed adapter answer with the simulator's own framing, so `Script` can make
    // the adapter reply with any payload, for example an echo of a different action.
    static Bytes Answer(uint8_t code, const Bytes& payload)
    {
        return sim::BuildAnswer(sim::AdapterFraming(), code, payload);
    }

    TModuleAdapter& adapter;
};

TEST_F(AdapterModule, connectsAloneReadsIdentityAndPlansTheOBDModuleBehindItself)
{
    sim.Adapter().identity.release = 'C';
    SetAdapterOnly(true);
    ASSERT_TRUE(Connect());

    // This is the first identity request on the wire, compared byte for byte.
    EXPECT_EQ(Sent(0xC4, cmdAdapterGetTest).front(), (Bytes{0xC4, 0x05, 0x01, 0x15, 0xE3}));
    EXPECT_TRUE(adapter.PresentInSession());
    EXPECT_TRUE(manager.DeviceCompatible());
    EXPECT_EQ(UI("TestAdapterReleaseVersion").Formatted(), "C");
    EXPECT_EQ(UI("TestAdapterSupportedModules").IntValue(), 1);
    // The release letter is stored as its character code, so 'C' compares as an int.
    EXPECT_EQ(adapter.Info().AppReleaseVersion().IntValue(), 'C');
    // 123456 is the simulator's default serial. The edge-length test below relies on it as the
    // untouched value.
    EXPECT_EQ(adapter.Info().TesterSerialNumber().IntValue(), 123456);
    EXPECT_EQ(UI("AdapterDeviceType").Formatted(), "XDG128");
    EXPECT_EQ(UI("AdapterSoftOptions").Formatted(), "VoDOD_ver1");
    EXPECT_EQ(logic.CountOf("ReconfigureModules(Adapter,false)"), 1);
    EXPECT_FALSE(AdapterV1().Enabled());
    // Nothing was sent to the controller or the probe: neither is part of this set-up.
    EXPECT_TRUE(Sent(0xC3, 1).empty());
    EXPECT_TRUE(Sent(0xC2, 1).empty());
}

// Information answers of each release at their edge lengths: one below 68 bytes leaves the
// identity as it was and names the length it lacked; a longer one is read as far as it goes, a
// release's tail field it does not hold reading 0.
TEST_F(AdapterModule, informationAnswerAtItsEdgeLengths)
{
    // `cut` is the number of bytes removed from a full answer, and `length` is what remains.
    // `expected` is the minimum the decoder names, where 0 means the answer decodes. For example,
    // a full 'B' answer is 73 bytes: cutting 5 leaves 68, which fills the base fields but leaves
    // serviceMode and minBuild at 0. Cutting 1 leaves 72, which holds serviceMode 1 but not
    // minBuild. A full 'A' answer is 68 bytes, and cutting 1 leaves 67, which is rejected with
    // "Expected = 68".
    struct Case {
        char release;
        int cut;
        size_t length;
        int expected; // 0: decoded
        int serviceMode, minBuild, noPetrolAdd;
    };
    const Case cases[] = {
        {'A', 1, 67, 68, 0, 0, 0}, {'A', 0, 68, 0, 0, 0, 0}, {'B', 5, 68, 0, 0, 0, 0}, {'B', 1, 72, 0, 1, 0, 0},
        {'B', 0, 73, 0, 1, 8, 0},  {'C', 6, 68, 0, 0, 0, 0}, {'C', 1, 73, 0, 1, 8, 0}, {'C', 0, 74, 0, 1, 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.release) + " " + std::to_string(c.length));
        // The identity is reset to defaults for each case, then changed only after `ConnectAlone`.
        // The module therefore holds the default values from connect, a decoded answer shows 777
        // and the other new values, and a rejected one shows the defaults.
        sim.Adapter().identity = sim::DefaultAdapterIdentity();
        ConnectAlone(c.release);
        sim::SimIdentity& id = sim.Adapter().identity;
        id.serialNumber = 777;
        id.serviceMode = 1;
        id.noPetrolAdd = 1;
        id.minSoftVersion = {5, 6, 7, 8};
        if (c.cut > 0) CutNextAnswer(cmdAdapterGetInfo, c.cut);

        // `GetInfo` returns true even when the decode is rejected; the rejection shows only in
        // `Errors()`.
        EXPECT_TRUE(adapter.GetInfo());

        TDeviceInfo& info = adapter.Info();
        if (c.expected != 0) {
            const std::string n = std::to_string(c.length);
            EXPECT_EQ(Errors(), (std::vector<std::string>{"[Adapter] Decode_GetInfo: [Answer] = " + n +
                                                          ", Offset = 3, Len = " + n +
                                                          ", Expected = " + std::to_string(c.expected)}));
            EXPECT_EQ(info.TesterSerialNumber().IntValue(), 123456);
            EXPECT_EQ(info.TesterServiceMode().IntValue(), 0);
            // Only the 'A' row reaches this branch, where the major kept from connect is 0.
            EXPECT_EQ(info.MinSoftVer_Major().IntValue(), c.release == 'A' ? 0 : sim::DefaultAdapterIdentity().minSoftVersion[0]);
            continue;
        }
        EXPECT_TRUE(Errors().empty());
        EXPECT_EQ(info.TesterSerialNumber().IntValue(), 777);
        EXPECT_EQ(info.HardwareType().IntValue(), 1);
        EXPECT_EQ(info.TesterServiceMode().IntValue(), c.serviceMode);
        EXPECT_EQ(info.MinSoftVer_Build().IntValue(), c.minBuild);
        EXPECT_EQ(info.TesterNoPetrolAdd().IntValue(), c.noPetrolAdd);
    }
}

// The adapter now reports no supported modules, but the answer is one byte short (15 of 16). So
// the UI keeps the 1 read at connect.
TEST_F(AdapterModule, shortTestAnswerLeavesTheShortIdentityAsItWas)
{
    ConnectAlone();
    sim.Adapter().identity.supportedModules = 0;
    CutNextAnswer(cmdAdapterGetTest, 1);

    adapter.GetTest(false);

    EXPECT_EQ(Errors(), (std::vector<std::string>{
                            "[Adapter] Decode_GetTest: [Answer] = 15, Offset = 3, Len = 15, Expected = 16"}));
    EXPECT_EQ(UI("TestAdapterSupportedModules").IntValue(), 1);
}

// The expected flags follow from the helper bytes and the global result through the module's
// decoding; the values are checked as they stand. The status comes from the first test-mode result
// (1) and the in/out result from the last (6).
TEST_F(AdapterModule, stateAnswerFillsStateBitsAndTestModeFlags)
{
    ConnectAlone();
    Actions().helper1 = 0x05;
    Actions().helper2 = 0x48;
    Actions().detections = 3;
    Actions().globalResult = 0x8A;
    Actions().testModeResults = {1, 2, 3, 4, 5, 6};

    ASSERT_TRUE(adapter.DoAction(doACT_ADAPTER_GET_STATE));

    // Byte 3 of the request frame carries the action code.
    EXPECT_EQ(Sent(0xC4, cmdAdapterDoAction).front()[3], doACT_ADAPTER_GET_STATE);
    EXPECT_EQ(UI("IsAllowInternalCommunicationWithECU").IntValue() != 0, true);
    EXPECT_EQ(UI("IsSendingInternalDataToECU").IntValue(), 0);
    EXPECT_NE(UI("IsWaitingForInternalResponseFromECU").IntValue(), 0);
    EXPECT_NE(UI("IsZeltpresent").IntValue(), 0);
    EXPECT_NE(UI("IsWaitingForConfigsFromECU").IntValue(), 0);
    EXPECT_EQ(UI("AdapterNrOfDetectionECU").IntValue(), 3);
    EXPECT_EQ(UI("AdapterTestModeGlobalResult").IntValue(), 0x8A);
    EXPECT_EQ(UI("AdapterTestModeStatus").IntValue(), 1);
    EXPECT_EQ(UI("AdapterTestModeAioResult").IntValue(), 6);
    EXPECT_FALSE(adapter.IsTestModeRequest());
    EXPECT_TRUE(adapter.IsTestModeInit());
    EXPECT_FALSE(adapter.IsTestModeInitCanErr());
    EXPECT_TRUE(adapter.IsTestModeActive());
    EXPECT_TRUE(adapter.IsNormalModeActive());
}

// A state answer one byte short is rejected whole. The detection count stays at 0 rather than 9,
// and test mode stays inactive.
TEST_F(AdapterModule, shortStateAnswerChangesNothing)
{
    ConnectAlone();
    Actions().detections = 9;
    Actions().globalResult = 0x08;
    CutNextAnswer(cmdAdapterDoAction, 1);

    EXPECT_FALSE(adapter.DoAction(doACT_ADAPTER_GET_STATE));

    EXPECT_EQ(Errors(), (std::vector<std::string>{"[A] Decode_DoAction {doACT_ADAPTER_GET_STATE}: Param = 3, "
                                                  "[Answer] = 14, Offset = 4, Len = 14, Expected = 15"}));
    EXPECT_EQ(UI("AdapterNrOfDetectionECU").IntValue(), 0);
    EXPECT_FALSE(adapter.IsTestModeActive());
}

// Each action's answer at the length it needs and one byte short.
TEST_F(AdapterModule, actionAnswersByRow)
{
    // `needs` is the full answer length of the action. `tag` is the group name the decoder puts in
    // its error text.
    struct Case {
        int action;
        const char* tag;
        size_t needs;
    };
    const Case cases[] = {
        {doACT_ADAPTER_ALLOW_INTERNAL_COMM_WITH_ECU, "INTERNAL_COMM", 6},
        {doACT_ADAPTER_BLOCK_INTERNAL_COMM_WITH_ECU, "INTERNAL_COMM", 6},
        {doACT_ADAPTER_TEST_MODE_INIT_1, "TEST_MODE", 6},
        {doACT_ADAPTER_TEST_MODE_EXIT, "TEST_MODE", 6},
        {doACT_ADAPTER_RESET_EEPROM_FIRMWARE, "0B", 5},
        {doACT_ADAPTER_allowReturnUartTo9600, "0B", 5},
    };
    ConnectAlone();
    Actions().testModeResult = 0x42;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        ForgetTraffic();
        EXPECT_TRUE(adapter.DoAction(c.action));
        EXPECT_TRUE(Errors().empty());
        // The framing never delivers an answer shorter than five bytes.
        if (c.needs <= 5) continue;

        ForgetTraffic();
        CutNextAnswer(cmdAdapterDoAction, 1);
        EXPECT_FALSE(adapter.DoAction(c.action));
        const std::string n = std::to_string(c.needs - 1);
        // For example, an INTERNAL_COMM row cut to 5 bytes gives "[Answer] = 5, Offset = 4, Len =
        // 5, Expected = 6".
        EXPECT_EQ(Errors(), (std::vector<std::string>{std::string("[A] Decode_DoAction {") + c.tag +
                                                      "}: Param = " + std::to_string(c.action) + ", [Answer] = " + n +
                                                      ", Offset = 4, Len = " + n +
                                                      ", Expected = " + std::to_string(c.needs)}));
    }
    EXPECT_EQ(adapter.TestModeInitResult(), 0x42);
    // Each allow and block row runs twice, once full and once cut, and the simulator counts both:
    // one row each gives 2. The EEPROM reset needs only 5 bytes, so it is never cut and counts 1.
    EXPECT_EQ(Actions().allows, 2);
    EXPECT_EQ(Actions().blocks, 2);
    EXPECT_EQ(Actions().eepromResets, 1);
}

// With the simulator answering 0x00, each action still reaches it once, yet both calls report
// failure.
TEST_F(AdapterModule, refusedAllowIsAFailure)
{
    ConnectAlone();
    Actions().acceptAnswer = 0x00;

    EXPECT_FALSE(adapter.DoAction(doACT_ADAPTER_ALLOW_INTERNAL_COMM_WITH_ECU));
    EXPECT_FALSE(adapter.DoAction(doACT_ADAPTER_BLOCK_INTERNAL_COMM_WITH_ECU));
    EXPECT_EQ(Actions().allows, 1);
    EXPECT_EQ(Actions().blocks, 1);
}

// The answer is well formed and accepting, but it names a different action than the one sent, so
// the decoder rejects it under the "{case}" tag.
TEST_F(AdapterModule, answerEchoingAnotherActionIsAFailure)
{
    ConnectAlone();
    // A well-formed, accepting answer to "block" while "allow" was sent.
    Script(cmdAdapterDoAction, Answer(cmdAdapterDoAction, {doACT_ADAPTER_BLOCK_INTERNAL_COMM_WITH_ECU, 0xA5}));

    EXPECT_FALSE(adapter.DoAction(doACT_ADAPTER_ALLOW_INTERNAL_COMM_WITH_ECU));
    EXPECT_EQ(Errors(), (std::vector<std::string>{"[A] Decode_DoAction {case}: Param = 2"}));
}

// Prepare logs code 12 as unknown first, yet exactly one action frame still goes out.
TEST_F(AdapterModule, unknownActionIsReportedBeforeItIsSent)
{
    ConnectAlone();

    EXPECT_FALSE(adapter.DoAction(12));

    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors().front(), "[A] Prepare_DoAction {case}: Param = 12");
    EXPECT_EQ(Sent(0xC4, cmdAdapterDoAction).size(), 1u);
}

// Without a connect the module is not compatible, so none of the three commands sends anything.
TEST_F(AdapterModule, commandsNeedACompatibleModule)
{
    SetAdapterOnly(true);
    EXPECT_FALSE(adapter.GetInfo());
    EXPECT_FALSE(adapter.DoAction(doACT_ADAPTER_GET_STATE));
    EXPECT_FALSE(adapter.GoToBootloader());
    EXPECT_TRUE(sent.empty());

    // Under a controller that does not answer, not even the identity is asked for.
    SetAdapterOnly(false);
    // Under an unconnected controller, even the identity request is not sent.
    EXPECT_FALSE(adapter.GetTest(false));
    EXPECT_TRUE(sent.empty());
}

TEST_F(AdapterModule, goToBootloaderNeedsTheAcceptance)
{
    ConnectAlone();
    EXPECT_TRUE(adapter.GoToBootloader());
    EXPECT_TRUE(sim.Adapter().inBootloader);

    sim.Adapter().inBootloader = false;
    // The scripted payload 0x00 is a refusal, so the second call fails while the first, default
    // answer was accepted.
    Script(cmdAdapterGoToBootloader, Answer(cmdAdapterGoToBootloader, {0x00}));
    EXPECT_FALSE(adapter.GoToBootloader());
}

TEST_F(AdapterModule, pollingStepKeepsAloneAdapterAliveAndReadsItsState)
{
    ConnectAlone();
    manager.SetThreadOptions(TThreadOptions{optAdapterState});
    // Alone, one step sends a `GetTest` as keep-alive. Because of `optAdapterState`, it also sends
    // one GET_STATE action.
    adapter.TimerThreadWorkStep();
    EXPECT_EQ(Sent(0xC4, cmdAdapterGetTest).size(), 1u);
    EXPECT_EQ(Actions().actions, (std::vector<int>{doACT_ADAPTER_GET_STATE}));
    // The keep-alive neither copies nor re-plans.
    EXPECT_EQ(logic.CountOf("ReconfigureModules(Adapter,false)"), 1);

    // The step ends early when the manager says so; without the option no state is read.
    manager.SetTimerThreadShortExit(true);
    adapter.TimerThreadWorkStep();
    manager.SetTimerThreadShortExit(false);
    manager.SetThreadOptions(TThreadOptions{});
    adapter.TimerThreadWorkStep();
    EXPECT_EQ(Actions().actions.size(), 1u);
    // Nothing was forgotten between steps, so the count is 1 + 1 + 1 = 3. The short-exit step and
    // the step without the option each still sent their keep-alive, while only the first step read
    // the state.
    EXPECT_EQ(Sent(0xC4, cmdAdapterGetTest).size(), 3u);

    // Under a parent there is no keep-alive of its own.
    manager.SetThreadOptions(TThreadOptions{optAdapterState});
    // The parent is the unconnected controller, so the adapter is not compatible and the step
    // stays silent.
    adapter.SetParent(&Tesk());
    ForgetTraffic();
    adapter.TimerThreadWorkStep();
    EXPECT_TRUE(sent.empty()); // the controller is not compatible here, so neither is the adapter
}

TEST_F(AdapterModule, bootloaderModeClearsTheFlagWithoutSending)
{
    ConnectAlone();
    manager.SetBootloaderMode(true);
    // In bootloader mode the step clears the internal compatibility flag. `InitCommunication` then
    // sends nothing either.
    adapter.TimerThreadWorkStep();
    EXPECT_FALSE(adapter.InternalModuleCompatible());
    adapter.InitCommunication();
    EXPECT_TRUE(sent.empty());
}

// The test-mode flags are written by the worker while the UI reads them.
TEST_F(AdapterModule, testModeFlagsReadWhileTheWorkerDecodes)
{
    ConnectAlone();
    Actions().globalResult = 0x08;
    // Atomic, so the reader thread sees the stop and `join` returns.
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) (void)adapter.IsTestModeActive();
    });
    // Fifty decodes give the reader's spinning reads a chance to overlap the writes. With global
    // result 0x08, test mode must still read active afterwards.
    for (int i = 0; i < 50; ++i) adapter.DoAction(doACT_ADAPTER_GET_STATE);
    done = true;
    reader.join();
    EXPECT_TRUE(adapter.IsTestModeActive());
}

TEST_F(AdapterModule, identityTexts)
{
    struct Case {
        // Each row calls one text method through a member pointer, checking the short form (true)
        // and the long form (false). Unknown codes give "ERROR[n]" in both forms.
        std::string (TModuleAdapter::*text)(int, bool) const;
        int code;
        const char* shortText;
        const char* longText;
    };
    const Case cases[] = {
        {&TModuleAdapter::GetProductNameString, 0, "PROD", "PRODUCTION"},
        {&TModuleAdapter::GetProductNameString, 1, "*1*", "*1*"},
        {&TModuleAdapter::GetProductNameString, 2, "Orvan", "Orvan_2"},
        {&TModuleAdapter::GetProductNameString, 3, "ERROR[3]", "ERROR[3]"},
        {&TModuleAdapter::GetKitTypeString, 1, "STANDARD", "STANDARD"},
        {&TModuleAdapter::GetKitTypeString, 2, "ERROR[2]", "ERROR[2]"},
        {&TModuleAdapter::GetApplicationTypeString, 1, "DIVe2", "DIVe2"},
        {&TModuleAdapter::GetHardwareCylindersString, 1, "", ""},
        {&TModuleAdapter::GetEmulatorTypeString, 0, "PROD", "PRODUCTION"},
        {&TModuleAdapter::GetEmulatorTypeString, 2, "ERROR[2]", "ERROR[2]"},
        {&TModuleAdapter::GetDeviceTypeString, 0, "UNK", "UNKNOWN"},
        {&TModuleAdapter::GetDeviceTypeString, 1, "XDG", "XDG128"},
        {&TModuleAdapter::GetDeviceTypeString, 2, "---", "---"},
        {&TModuleAdapter::GetHardwareVersionString, 1, "AdOBDv1", "VoDOD_ver1"},
        {&TModuleAdapter::GetSoftwareOptionsString, 7, "---", "---"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ((adapter.*c.text)(c.code, true), c.shortText);
        EXPECT_EQ((adapter.*c.text)(c.code, false), c.longText);
    }
    EXPECT_EQ(adapter.GetOfflineAppFirmwareVersion(), "2.0E r0");
}

TEST_F(AdapterModule, serialVersionAndProgramCompatibility)
{
    // The identity is set before `ConnectAlone` so the connect copies it into the module.
    sim::SimIdentity& id = sim.Adapter().identity;
    id.serialNumber = 123456;
    id.productName = 2;
    id.productionMonth = 3;
    id.productionYear = 19;
    id.kitType = 0;
    id.minSoftVersion = {4, 0, 10, 5};
    ConnectAlone('B');

    // Serial 123456 gives its last five digits "23456", product 2 gives "02", and month 3 with
    // year 19 gives "0319". The long form drops the dashes.
    EXPECT_EQ(adapter.GetFullSN(true), "23456-02-0319");
    EXPECT_EQ(adapter.GetFullSN(false), "23456020319");
    EXPECT_EQ(adapter.GetFullVersionString(true), "111 1111 20B AdOBDv1 [2-PROD] ");
    std::string supported;
    EXPECT_TRUE(adapter.CheckApplicationTypeValid(supported));
    EXPECT_EQ(supported, "OBD v2");

    std::string strF, strS;
    EXPECT_TRUE(adapter.IncompatibleFirmwareSoftware(strF, strS, "4.0.10.4"));
    EXPECT_EQ(strF, "4.0.10.5");
    EXPECT_FALSE(adapter.IncompatibleFirmwareSoftware(strF, strS, "4.1.0.0"));
}

// The update page and the caption ask on the UI thread while the polling thread writes the identity
// on every connect: each text and predicate reads under the variables' lock and gives what it gave
// before the worker ran.
TEST_F(AdapterModule, identityTextsReadUnderTheVariablesLockBesideTheWorker)
{
    // Skipped unless the build checks the variables' lock.
    if (!kLockChecks) GTEST_SKIP() << "built without lock checks";
    sim.Adapter().identity.minSoftVersion = {4, 0, 10, 5};
    ConnectAlone('C');
    std::string strF, strS, supported;
    const std::pair<const char*, std::function<std::string()>> reads[] = {
        {"GetAppFirmwareVersion", [&] { return adapter.GetAppFirmwareVersion(foFull); }},
        {"GetBootFirmwareVersion", [&] { return adapter.GetBootFirmwareVersion(bfoFull); }},
        {"HasInfoData", [&] { return std::to_string(adapter.Info().HasInfoData()); }},
        {"CheckMinReleaseVersion", [&] { return std::to_string(adapter.CheckMinReleaseVersion("C")); }},
        {"GetFullSN", [&] { return adapter.GetFullSN(true); }},
        {"GetFullVersionString", [&] { return adapter.GetFullVersionString(true); }},
        {"GetFullInfo", [&] { return adapter.GetFullInfo(fitApplication); }},
        {"CheckApplicationTypeValid", [&] { return std::to_string(adapter.CheckApplicationTypeValid(supported)); }},
        {"ServiceModeActive", [&] { return std::to_string(adapter.ServiceModeActive()); }},
        {"IncompatibleFirmwareSoftware",
         [&] { return std::to_string(adapter.IncompatibleFirmwareSoftware(strF, strS, "4.0.10.4")) + " " + strF; }},
    };
    std::vector<std::string> before;
    // The baselines are taken before the worker runs, so later reads must match what was read
    // without contention.
    for (const auto& read : reads) before.push_back(read.second());
    ASSERT_EQ(before[0], "2.0C r1");

    TRunningWorker worker(adapter.UIState().Variables());
    // A bare `Info` read outside the lock must be reported, naming the variable. This shows the
    // checker is armed, so the empty results below mean the rule was kept.
    EXPECT_THAT(BrokenLockRule([this] { (void)adapter.Info().AppMainVersion().ByteValue(); }),
                ::testing::HasSubstr("\"AdapterAppMainVersion\" read without the variables' lock"));
    for (size_t k = 0; k < std::size(reads); ++k) {
        std::string text;
        // `BrokenLockRule` gives an empty text when the call read only under the lock.
        EXPECT_EQ(BrokenLockRule([&] { text = reads[k].second(); }), "") << reads[k].first;
        EXPECT_EQ(text, before[k]) << reads[k].first;
    }
}

} // namespace
