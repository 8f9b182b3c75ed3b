/*
 * Tests of the OBD module driven through an OBDModuleRig, whose protocol answers each command from
 * frames queued per command in rig.protocol.scripted and records what was sent. Each test queues
 * answers, calls one module method (a readings poll, an action, a work step, initialisation or a
 * release check), then inspects the module's UI and device state variables, the sent frames, the
 * adapter's allow/block journal and the manager's session error log. The readings-driven tests
 * hook every UI variable's change callback to see which controls a poll redraws, and the indicator
 * test swaps the module's clock for a stepped one.
 */
#include <gtest/gtest.h>

#include <set>

#include "OBDRig.h"
#include "Services/Translation.h"
#include "TestPaths.h"

namespace tesk {
namespace {

using test::OBDFrame;
using test::OBDModuleRig;
using Bytes = std::vector<uint8_t>;

// A readings payload of the "K" layout with the given flag bytes.
Bytes ReadingsWithFlags(uint32_t flags)
{
    // 73 zero bytes with the flags little-endian in the first four, so flags 0x10 gives p[0] =
    // 0x10 and p[1..3] = 0.
    Bytes p(73, 0);
    for (int i = 0; i < 4; ++i) p[static_cast<size_t>(i)] = static_cast<uint8_t>(flags >> (8 * i));
    return p;
}
// Flag numbers are 1-based: Flag(1) is 0x1 and Flag(5) is 0x10.
uint32_t Flag(int n) { return 1u << (n - 1); }

TEST(ModuleOBD, ShortAnswersFailChangeNothingAndAreRecorded)
{
    OBDModuleRig rig;
    // The 0xFF fill would reach OBDFlags1 if any of it were decoded, so OBDFlags1 staying 0 shows
    // a short answer changes nothing.
    rig.protocol.scripted[cmdOBDGetReadings].push_back(OBDFrame(cmdOBDGetReadings, Bytes(61, 0xFF)));
    EXPECT_FALSE(rig.module->GetReadings());
    EXPECT_EQ(rig.module->DevState().Var("OBDFlags1").IntValue(), 0);
    rig.protocol.scripted[cmdOBDGetAllErrorsTables].push_back(OBDFrame(cmdOBDGetAllErrorsTables, Bytes(41, 1)));
    EXPECT_FALSE(rig.module->GetAllErrorsTables());
    EXPECT_EQ(rig.module->DevState().Var("OBDRecordedError_0").IntValue(), 0);
    // The logged lengths are four more than the payloads queued (61 gives 65, 41 gives 45), each
    // one byte short of what the decoder expects, and both failures are kept in call order.
    EXPECT_EQ(rig.manager.SessionCommandErrors(),
              (std::vector<std::string>{"[OBD] Decode_GetReadings: [Answer] = 65, Offset = 3, Len = 65, Expected = 66",
                                        "[OBD] Decode_GetAllErrorsTables: [Answer] = 45, Offset = 3, Len = 45, Expected = 46"}));
}

TEST(ModuleOBD, ActionsAreJudgedByTheirEchoOfTheActionSent)
{
    OBDModuleRig rig;
    struct Case {
        TDoActionOBD sent;
        Bytes answerPayload;
        bool accepted;
    } cases[] = {
        {doACT_OBD_SIM_ENABLE, {10}, true},                         // 5-byte frame suffices
        {doACT_OBD_DETECT_PROTOCOL, {1, 0x00}, false},              // refused
        {doACT_OBD_DETECT_PROTOCOL, {1}, false},                    // short
        {doACT_OBD_DISCONNECT, {5, 0xA5}, false},                   // another action's answer
        {doACT_OBD_DISCONNECT, {4, 0xA5}, true},
    };
    // Each answer is queued just before its DoAction so that call consumes it; the first payload
    // byte is the action echoed back.
    for (const Case& c : cases) {
        rig.protocol.scripted[cmdOBDDoAction].push_back(OBDFrame(cmdOBDDoAction, c.answerPayload));
        EXPECT_EQ(rig.module->DoAction(c.sent), c.accepted) << int(c.sent) << " answered " << int(c.answerPayload[0]);
    }
    // Neither rejected detect-protocol answer may mark detection as started.
    EXPECT_FALSE(rig.module->UIState().OBDProtocolDetectionStarted);
    // Three cases are rejected, yet only two error lines are recorded.
    EXPECT_EQ(rig.manager.SessionCommandErrorsCount(), 2);

    // Connect takes its protocol from OBDProtocol_EE: the 5 set here shows up as the fifth byte of
    // the frame sent, whose second byte is its own length, 6.
    rig.module->UIState().Var("OBDProtocol_EE").SetIntValue(5);
    EXPECT_TRUE(rig.module->DoAction(doACT_OBD_CONNECT));
    EXPECT_EQ(rig.protocol.sent.back(), (Bytes{0xC3, 6, 0xB0, 3, 5, 0}));
    EXPECT_TRUE(rig.module->DoAction(doACT_OBD_DETECT_PROTOCOL));
    EXPECT_TRUE(rig.module->UIState().OBDProtocolDetectionStarted);
}

TEST(ModuleOBD, WorkStepBracketsEachPollWhenTheAdapterServesBesideAControllerFromC)
{
    struct Case {
        char controller;
        bool viaAdapter;
        bool readings;
        std::vector<std::string> bracket;
        size_t polls;
    } cases[] = {
        {'B', true, true, {}, 1},
        {'C', true, true, {"allow", "block"}, 1},
        {'K', true, false, {"allow", "block"}, 0},
        {'K', false, true, {"allow", "block"}, 1}, // the controller serves, the adapter is there too
    };
    // A fresh rig per case keeps the journal and the command counts from adding up across cases.
    for (const Case& c : cases) {
        OBDModuleRig rig(c.controller);
        rig.module->SetAdapter(&rig.adapter);
        if (c.viaAdapter) rig.ServeThroughAdapter(true);
        // Readings are polled only with optOBDRealVariables set, and each poll sends both the
        // readings and the extended readings command.
        rig.manager.SetThreadOptions(c.readings ? TThreadOptions{optOBDRealVariables} : TThreadOptions{});
        rig.module->TimerThreadWorkStep();
        EXPECT_EQ(rig.adapter.journal, c.bracket) << c.controller;
        EXPECT_EQ(rig.protocol.Count(cmdOBDGetReadings), c.polls) << c.controller;
        EXPECT_EQ(rig.protocol.Count(cmdOBDGetExtdReadings), c.polls) << c.controller;
    }
}

// The bracket's outcome is not the poll's concern: a refused allow and six refused blocks add no
// line of their own.
TEST(ModuleOBD, FailedAllowAndSixFailedBlocksAddNoLines)
{
    OBDModuleRig rig('K');
    rig.module->SetAdapter(&rig.adapter);
    // The allow is refused once and the first six blocks are refused, so the step runs on through
    // repeated failures.
    rig.adapter.allowResults = {false};
    rig.adapter.blockResults = {false, false, false, false, false, false, true};
    rig.module->TimerThreadWorkStep();
    // The journal records six block attempts, and none of those refusals lands in the session
    // error log.
    EXPECT_EQ(std::count(rig.adapter.journal.begin(), rig.adapter.journal.end(), "block"), 6);
    EXPECT_EQ(rig.manager.SessionCommandErrorsCount(), 0);
}

// The flags are read from the UI side on every step: with the readings off, the last readings'
// flags are acted on at each step.
TEST(ModuleOBD, StatusFlagsAreReadOnEveryStepEvenWithReadingsOff)
{
    struct Case {
        int flag;
        bool memClear;
        size_t errorFetches;
    } cases[] = {
        {kOBDFlagConnectionResumed, true, 0},
        {kOBDFlagConnectionBroken, true, 0},
        {kOBDFlagReadErrorsFinished, false, 5},
        {kOBDFlagClearErrorsFinished, false, 0},
    };
    for (const Case& c : cases) {
        OBDModuleRig rig;
        // Both started flags are raised beforehand, since only a started read or clear can be
        // marked finished by its flag.
        rig.module->InternalReadErrorsStarted = true;
        rig.module->InternalClearErrorsStarted = true;
        rig.protocol.scripted[cmdOBDGetReadings].push_back(OBDFrame(cmdOBDGetReadings, ReadingsWithFlags(Flag(c.flag))));
        ASSERT_TRUE(rig.module->GetReadings());
        // With readings switched off, no further poll replaces the flags, so all five steps act on
        // this one reading.
        rig.manager.SetThreadOptions(TThreadOptions{});
        for (int step = 0; step < 5; ++step) rig.module->TimerThreadWorkStep();
        SCOPED_TRACE(c.flag);
        // MemOBDClearRequired is consumed by reading it: true once after a resumed or broken
        // connection, false when asked again.
        EXPECT_EQ(rig.module->MemOBDClearRequired(), c.memClear);
        EXPECT_FALSE(rig.module->MemOBDClearRequired());
        // A finished error read fetches the error tables on each of the five steps, once per step.
        EXPECT_EQ(rig.protocol.Count(cmdOBDGetAllErrorsTables), c.errorFetches);
        EXPECT_EQ(rig.module->InternalReadErrorsFinished.load(), c.flag == kOBDFlagReadErrorsFinished);
        EXPECT_EQ(rig.module->InternalClearErrorsFinished.load(), c.flag == kOBDFlagClearErrorsFinished);
        // Only a resumed connection drops the read-errors started flag.
        EXPECT_EQ(rig.module->InternalReadErrorsStarted.load(), c.flag != kOBDFlagConnectionResumed);
    }
}

// Every readings copy redraws the readings' controls and the status panel, also when no value
// changed: a control may show more than its own variable (the main state shows the protocol being
// tried, the status panel the countdown and the error counts).
TEST(ModuleOBD, EveryReadingsCopyRedrawsTheReadingsAndTheStatus)
{
    OBDModuleRig rig;
    std::set<std::string> notified;
    // Every UI variable records its name on change, so a poll shows exactly which controls it
    // redrew.
    for (TVariable* v : rig.module->UIState().Variables())
        v->SetOnChange([&notified](TVariable& sender, TVariableReasonChange) { notified.insert(sender.Name()); });
    auto poll = [&](const Bytes& payload) {
        notified.clear();
        rig.protocol.scripted[cmdOBDGetReadings].push_back(OBDFrame(cmdOBDGetReadings, payload));
        EXPECT_TRUE(rig.module->GetReadings());
        return notified;
    };
    Bytes readings(73, 0);
    readings[4] = 4;     // OBDactionMain: connected
    readings[15] = 0x04; // PID 06 supported
    readings[24] = 100;  // OBDStFtB1
    poll(readings);
    EXPECT_NE(rig.module->UIState().Var("OBDStFtB1").Formatted(), "-----");
    // Two more rounds with identical bytes must still notify the main state, the value and the
    // status panel each time.
    for (int round = 0; round < 2; ++round) {
        const std::set<std::string> again = poll(readings);
        for (const char* name : {"OBDactionMain", "OBDStFtB1", "OBDConnectionStatus"})
            EXPECT_EQ(again.count(name), 1u) << name << " round " << round;
    }
    // The raw value is unchanged, so only the cleared support bit can turn the text into dashes.
    readings[15] = 0; // no longer supported: the same value shows no figure
    poll(readings);
    EXPECT_EQ(rig.module->UIState().Var("OBDStFtB1").Formatted(), "-----");
}

// The same readings again: a text that shows something besides its own value follows that
// something (a permission the user changed, the module's trouble-code state, the language).
TEST(ModuleOBD, PollRebuildsATextWhoseGateMovedThoughNoValueChanged)
{
    OBDModuleRig rig;
    TUIStateOBD& ui = rig.module->UIState();
    std::set<std::string> notified;
    for (TVariable* v : ui.Variables())
        v->SetOnChange([&notified](TVariable& sender, TVariableReasonChange) { notified.insert(sender.Name()); });
    Bytes readings(73, 0);
    readings[4] = 4;     // OBDactionMain: connected
    readings[8] = 2;     // OBDstateClearErrors: clearing
    readings[15] = 0x04; // PID 06 supported
    readings[24] = 100;  // OBDStFtB1
    const auto poll = [&] {
        notified.clear();
        rig.protocol.scripted[cmdOBDGetReadings].push_back(OBDFrame(cmdOBDGetReadings, readings));
        EXPECT_TRUE(rig.module->GetReadings());
    };
    poll();
    // Raw 100 is (100 − 128) × 100 / 128 = −21.875, shown with one decimal as −21.9.
    ASSERT_EQ(ui.Var("OBDStFtB1").Formatted(), "-21.9");
    ASSERT_EQ(ui.Var("OBDstateClearErrors").Formatted(), "-----"); // no clear started here

    // Disallowing PID 06 hides its value at the next poll although the bytes are the same, and
    // that poll notifies the control.
    ui.GetOBDAllow(0x06).SetIntValue(0);
    poll();
    EXPECT_EQ(ui.Var("OBDStFtB1").Formatted(), "-----");
    EXPECT_EQ(notified.count("OBDStFtB1"), 1u);
    ui.GetOBDAllow(0x06).SetIntValue(1);
    poll();
    EXPECT_EQ(ui.Var("OBDStFtB1").Formatted(), "-21.9");

    // The clearing text shows only while this module started a clear; the device's state byte
    // alone left it as dashes.
    rig.module->InternalClearErrorsStarted = true;
    poll();
    EXPECT_EQ(ui.Var("OBDstateClearErrors").Formatted(), "Clearing...");
    EXPECT_EQ(notified.count("OBDstateClearErrors"), 1u);

    // Points translations at the locale catalogues built for the tests, so the Italian text can be
    // found.
    SetCatalogueDir(TESK_LOCALE_BUILD_DIR);
    readings[4] = 1; // idle
    poll();
    ASSERT_EQ(ui.Var("OBDactionMain").Formatted(), "Idle");
    SetTranslationLanguage("it");
    poll();
    EXPECT_EQ(ui.Var("OBDactionMain").Formatted(), "Inattivo");
    // The device-state copy follows the language too, not only the UI copy.
    EXPECT_EQ(rig.module->DevState().Var("OBDactionMain").Formatted(), "Inattivo");
    EXPECT_EQ(notified.count("OBDactionMain"), 1u);
    // Switching back to English on the same bytes must bring back the English text.
    SetTranslationLanguage("en");
    poll();
    EXPECT_EQ(ui.Var("OBDactionMain").Formatted(), "Idle");
}

TEST(ModuleOBD, IndicatorsHoldTwoSecondsAfterTheirCause)
{
    OBDModuleRig rig;
    auto now = TModuleOBD::TClock::time_point{};
    // A clock the test moves by hand, so the hold time is checked to the millisecond.
    rig.module->Now = [&] { return now; };
    TVariable& flags = rig.module->UIState().Var("OBDAutoClrErrsFlags");
    TVariable& warning = rig.module->UIState().OBDACEinfoWarning();
    rig.module->UpdateACEIndicatorTimersAndFlags();
    EXPECT_EQ(warning.IntValue(), 0);
    flags.SetIntValue(0x10);
    rig.module->UpdateACEIndicatorTimersAndFlags();
    EXPECT_EQ(warning.IntValue(), 1);
    flags.SetIntValue(0);
    now += std::chrono::milliseconds(2000);
    // At exactly 2000 ms after the cause cleared the warning is still held; one more millisecond
    // drops it.
    rig.module->UpdateACEIndicatorTimersAndFlags();
    EXPECT_EQ(warning.IntValue(), 1);
    now += std::chrono::milliseconds(1);
    rig.module->UpdateACEIndicatorTimersAndFlags();
    EXPECT_EQ(warning.IntValue(), 0);
    // The 0x10 bit raises only the warning, never the in-progress indicator.
    EXPECT_EQ(rig.module->UIState().OBDACEinfoInProgress().IntValue(), 0);
}

TEST(ModuleOBD, InitialisationReadsAndSwitchesAdaptationOffBesideAnOldController)
{
    OBDModuleRig rig('B');
    rig.ServeThroughAdapter(true);
    // Initialisation clears the adaptation bit beside a 'B' controller: 0x0A becomes 0x08 in a
    // single configuration write.
    rig.car.config[9] = 0x0A; // adaptation enabled
    rig.module->InitCommunication();
    EXPECT_TRUE(rig.module->MemOBDClearRequired());
    EXPECT_FALSE(rig.module->MemOBDClearRequired());
    EXPECT_EQ(rig.protocol.Count(cmdOBDWriteConfig), 1u);
    EXPECT_EQ(rig.car.config[9], 0x08);

    // With the readings section, the UI adaptation type is taken from the device state; with no
    // sections, the defaults 1 and 30 are set.
    rig.module->SetStandardSettings(TSectionNames{snOBDReadings});
    EXPECT_EQ(rig.module->UIState().Var("OBDAdaptType").IntValue(), rig.module->DevState().Var("OBDAdaptType").IntValue());
    rig.module->SetStandardSettings(TSectionNames{});
    EXPECT_EQ(rig.module->UIState().Var("OBDAdaptType").IntValue(), 1);
    EXPECT_EQ(rig.module->UIState().Var("OBDAdaptMaxCorr_EE").IntValue(), 30);
}

TEST(ModuleOBD, ReleaseChecksFollowTheServingDevice)
{
    OBDModuleRig rig('K');
    std::string warning;
    // For a 'K' controller serving alone, the warning names the required Tesk release J.
    EXPECT_TRUE(rig.module->CheckMinReleaseTeskandAdapterWarning("J", "Z", warning));
    EXPECT_EQ(warning, " 4.0J");
    rig.adapter.release = 'B';
    // Once the adapter serves, its release B is checked against C, so the check fails and the
    // warning names C.
    rig.ServeThroughAdapter(true);
    EXPECT_FALSE(rig.module->CheckMinReleaseTeskandAdapterWarning("D", "C", warning));
    EXPECT_EQ(warning, " 2.0C");
    EXPECT_EQ(rig.module->CheckBothReleaseTeskandAdapter("D", "C"), obdAppRel_Tesk_PASS_ADAPTER_FAIL);
    EXPECT_EQ(rig.module->CheckBothReleaseTeskandAdapter("D", "B"), obdAppRel_PASS);
}

} // namespace
} // namespace tesk
