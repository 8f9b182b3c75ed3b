/*
 * Covers reading OBD trouble codes: turning a 16-bit code into its letter-and-digits text, filling
 * the stored and pending tables and the freeze frame from one answer, the texts shown only while
 * their conditions hold, and the read and clear flows driven by DoAction and the timer step. The
 * flow tests feed readings answers through the scripted protocol or the simulated car, then call
 * TimerThreadWorkStep so the module acts on the flags it last read. The order is start, then
 * readings, then a step; a finish that is already present at the start must not complete the new
 * read.
 */
#include <gtest/gtest.h>

#include "OBDRig.h"

namespace tesk {
namespace {

using test::OBDFrame;
using test::OBDModuleRig;
using Bytes = std::vector<uint8_t>;

// A readings answer of the "K" layout carrying the given status flags (entries of the flag table).
Bytes ReadingsFrame(std::initializer_list<int> flags)
{
    // Flag n, counted from 1, sets bit (n - 1) % 8 of byte (n - 1) / 8: flag 13 sets bit 4 of byte
    // 1, which is 0x10.
    Bytes p(73, 0);
    for (int n : flags) p[static_cast<size_t>((n - 1) / 8)] |= static_cast<uint8_t>(1u << ((n - 1) % 8));
    // Byte 4 carries the main action; 4 is set so that each of these answers reports a connected
    // car.
    p[4] = 4; // connected
    return OBDFrame(cmdOBDGetReadings, p);
}

TEST(OBDTroubleCodeText, LetterAndDigitsFollowJ2012)
{
    const struct {
        uint16_t code;
        const char* text;
    } cases[] = {
        {0x0133, "P0133"}, {0x4123, "C0123"}, {0x8ABC, "B0ABC"}, {0xC100, "U0100"},
        {0x3FFF, "P3FFF"}, {0xFFFF, "U3FFF"}, {0x0001, "P0001"}, {0x1000, "P1000"},
        {0x0000, ""}, // no code
    };
    // The top two bits choose the letter P, C, B or U, and the other 14 bits print as four hex
    // digits: 0xFFFF gives U and 0x3FFF, while 0 gives an empty text.
    for (const auto& c : cases) EXPECT_EQ(OBDTroubleCodeText(c.code), c.text) << std::hex << c.code;
}

TEST(OBDTroubleCodes, AnswerFillsCodesAndFreezeFrame)
{
    OBDModuleRig rig;
    // Stored codes take two bytes each from offset 0, so entry 6 is at 12-13; pending codes start
    // at 14, and the freeze frame starts at 28.
    Bytes payload(42, 0);
    payload[0] = 0x01, payload[1] = 0x23;   // stored 0
    payload[12] = 0xC1, payload[13] = 0x00; // stored 6
    payload[14] = 0x04, payload[15] = 0x20; // pending 0
    // Laid out as code, fuel status B1 and B2, load, coolant, four fuel trims, MAP, two bytes of
    // RPM, and speed.
    const uint8_t frame[] = {0x01, 0x23, 0x02, 0x00, 0x80, 0x5A, 0x80, 0x80, 0x80, 0x80, 0x64, 0x0B, 0xB8, 0x32};
    std::copy(std::begin(frame), std::end(frame), payload.begin() + 28);
    rig.protocol.scripted[cmdOBDGetAllErrorsTables].push_back(OBDFrame(cmdOBDGetAllErrorsTables, payload));
    ASSERT_TRUE(rig.module->GetAllErrorsTables());

    const TUIStateOBD& ui = rig.module->UIState();
    EXPECT_EQ(OBDTroubleCodeText(static_cast<uint16_t>(ui.GetOBDRecordedErrors(0).IntValue())), "P0123");
    EXPECT_EQ(OBDTroubleCodeText(static_cast<uint16_t>(ui.GetOBDRecordedErrors(6).IntValue())), "U0100");
    EXPECT_EQ(ui.GetOBDRecordedErrors(3).IntValue(), 0);
    EXPECT_EQ(ui.GetOBDPendingErrors(0).IntValue(), 0x0420);
    // Both code tables have seven entries (0-6), and there is a single freeze frame, so any index
    // past those throws.
    EXPECT_THROW(ui.GetOBDPendingErrors(7), std::out_of_range);
    EXPECT_THROW(ui.GetOBDFreezeFrameTable(1), std::out_of_range);

    const TOBDFreezeFrame& ff = ui.GetOBDFreezeFrameTable(0);
    EXPECT_EQ(ff.ErrorCode().IntValue(), 0x0123);
    EXPECT_EQ(ff.FuelSysStatB1().IntValue(), 2);
    // Load is 0x80 * 100 / 255 ≈ 50.2.
    EXPECT_NEAR(ff.Load().DoubleValue(), 50.2, 0.01);
    // Coolant is 0x5A - 40 = 90 - 40 = 50.
    EXPECT_DOUBLE_EQ(ff.CoolantTemp().DoubleValue(), 50);
    // Each trim is 0x80 and reads as 0, since 128 is the midpoint of the trim scale.
    for (const TDoubleVariable* trim : {&ff.StFtB1(), &ff.LtFtB1(), &ff.StFtB2(), &ff.LtFtB2()})
        EXPECT_DOUBLE_EQ(trim->DoubleValue(), 0.0);
    EXPECT_DOUBLE_EQ(ff.MAP().DoubleValue(), 1.0);
    // RPM is 0x0BB8 / 4 = 3000 / 4 = 750.
    EXPECT_EQ(ff.RPM().IntValue(), 750);
    EXPECT_DOUBLE_EQ(ff.Speed().DoubleValue(), 50);
    EXPECT_EQ(ff.Load().VarUnit(), "%");
    // The frame's values are shown whatever the connection; its fuel status texts are gated.
    EXPECT_EQ(ff.Speed().Formatted(), "50.00");
    // The rig is not connected here, so the fuel status text is held back while the numbers above
    // still show.
    EXPECT_EQ(ff.FuelSysStatB1().Formatted(), "-----");
}

TEST(OBDTroubleCodes, FreezeFrameStatusTextWhileConnectedAndPid03AllowedAndSupported)
{
    TDevStateOBD state(nullptr);
    // The text is shown only when the module is compatible, the main action is 4 (connected), and
    // PID 03 is both supported and allowed.
    state.ModuleCompatible = [] { return true; };
    state.Var("OBDactionMain").SetIntValue(4);
    state.Var("OBDPIDs01to08").SetIntValue(0x20); // PID 03
    TVariable& status = state.GetOBDFreezeFrameTable(0).FuelSysStatB1();
    // 18 is 2 | 16, and each set bit contributes a text, joined with " / ".
    status.SetIntValue(18);
    state.RefreshGatedTexts();
    EXPECT_EQ(status.Formatted(), "Closed loop / Closed loop but fault with at least one oxygen sensor");
    // 0x07 has the 0x20 bit for PID 03 clear, so the allow is withdrawn and the text falls back to
    // -----.
    state.Var("OBDAllows01to08").SetIntValue(0x07); // PID 03 no longer allowed
    state.RefreshGatedTexts();
    EXPECT_EQ(status.Formatted(), "-----");
}

TEST(OBDTroubleCodes, AutoClearStateTexts)
{
    TDevStateOBD state(nullptr);
    state.ModuleCompatible = [] { return true; };
    state.Var("OBDactionMain").SetIntValue(5);
    state.RefreshGatedTexts();
    TVariable& s = state.Var("OBDAutoClearErrorsState");
    const struct {
        int value;
        const char* text;
    } cases[] = {{0, "UNKNOWN"}, {1, "IDLE"}, {4, "READING"}, {6, "CHECKING"}, {7, "CLEARING"},
                 {9, "VERIFYING"}, {0x80 | 10, "FINISHED"}, {11, "-----"}};
    for (const auto& c : cases) {
        s.SetIntValue(c.value);
        EXPECT_EQ(s.Formatted(), c.text) << c.value;
    }
    // With the main action at 16 the texts are gated off again, even for a known state.
    state.Var("OBDactionMain").SetIntValue(16);
    state.RefreshGatedTexts();
    EXPECT_EQ(s.Formatted(), "-----");
}

TEST(OBDTroubleCodeFlow, ReadRunsFromTheActionToTheFetchedTables)
{
    OBDModuleRig rig;
    rig.car.actionMain = 4;
    rig.car.SetTroubleCode(0x0133);
    double now = 100;
    rig.car.clock = [&now] { return now; };
    (void)rig.module->MemOBDClearRequired();
    TUIStateOBD& ui = rig.module->UIState();

    ASSERT_TRUE(rig.module->StartReadingTroubleCodes());
    EXPECT_TRUE(rig.module->InternalReadErrorsStarted);
    EXPECT_TRUE(rig.module->MemOBDClearRequired());
    EXPECT_EQ(rig.module->LastErrorCodesAction.load(), obdUI_ACTION_READ_TROUBLE_CODES);
    // The simulated car finishes its read once its clock moves on; the next step sees the finish
    // in the readings and fetches the tables.
    now += 1; // the car has read the codes: its readings report the finish, the step fetches
    rig.module->TimerThreadWorkStep();
    EXPECT_TRUE(rig.module->InternalReadErrorsFinished);
    EXPECT_EQ(rig.protocol.Count(cmdOBDGetAllErrorsTables), 1u);
    EXPECT_EQ(ui.GetOBDRecordedErrors(0).IntValue(), 0x0133);
    EXPECT_EQ(ui.GetOBDPendingErrors(0).IntValue(), 0x0133);
    EXPECT_EQ(ui.Var("OBDstateReadTroubleCodes").Formatted(), "OK");
}

TEST(OBDTroubleCodeFlow, AFinishReportedBeforeANewStartIsNotTakenForIt)
{
    OBDModuleRig rig;
    rig.manager.SetThreadOptions(TThreadOptions{});
    // An earlier read's finish and a resumed connection, in the last readings.
    rig.protocol.scripted[cmdOBDGetReadings].push_back(
        ReadingsFrame({kOBDFlagReadErrorsFinished, kOBDFlagConnectionResumed}));
    ASSERT_TRUE(rig.module->GetReadings());
    // The scripted answer to the start is an accepting one, so only the stale finish is being
    // tested.
    rig.protocol.scripted[cmdOBDDoAction].push_back(OBDFrame(cmdOBDDoAction, {doACT_OBD_READ_ALL_ERRORS, 0xA5}));
    ASSERT_TRUE(rig.module->StartReadingTroubleCodes());
    rig.module->TimerThreadWorkStep();
    EXPECT_TRUE(rig.module->InternalReadErrorsStarted);
    EXPECT_FALSE(rig.module->InternalReadErrorsFinished);
    // No fetch happens, because the finish seen at the start is not treated as the finish of the
    // new read.
    EXPECT_EQ(rig.protocol.Count(cmdOBDGetAllErrorsTables), 0u);
    // The new read's own finish is taken.
    rig.protocol.scripted[cmdOBDGetReadings].push_back(ReadingsFrame({kOBDFlagReadErrorsFinished}));
    ASSERT_TRUE(rig.module->GetReadings());
    rig.module->TimerThreadWorkStep();
    EXPECT_TRUE(rig.module->InternalReadErrorsFinished);
}

TEST(OBDTroubleCodeFlow, RefusedStartLeavesTheFlowNotStarted)
{
    OBDModuleRig rig;
    // Preset to true to show that even a refused start resets the finished flag.
    rig.module->InternalClearErrorsFinished = true;
    // A second byte of 0x00 in the answer is the refusal that the test name refers to.
    rig.protocol.scripted[cmdOBDDoAction].push_back(OBDFrame(cmdOBDDoAction, {doACT_OBD_CLEAR_ERRORS, 0x00}));
    EXPECT_FALSE(rig.module->StartClearingTroubleCodes());
    EXPECT_FALSE(rig.module->InternalClearErrorsStarted);
    EXPECT_FALSE(rig.module->InternalClearErrorsFinished);
    // The attempted action is still recorded, even though the flow did not start.
    EXPECT_EQ(rig.module->LastErrorCodesAction.load(), obdUI_ACTION_CLEAR_TROUBLE_CODES);
}

TEST(OBDTroubleCodeFlow, CodesStayWhenTheConnectionEndsOrStartsAgain)
{
    struct Case {
        const char* how;
        std::function<void(OBDModuleRig&)> end;
    } cases[] = {
        {"car lost",
         [](OBDModuleRig& rig) {
             rig.protocol.scripted[cmdOBDGetReadings].push_back(ReadingsFrame({kOBDFlagConnectionBroken}));
             ASSERT_TRUE(rig.module->GetReadings());
             rig.module->TimerThreadWorkStep();
         }},
        {"user disconnects", [](OBDModuleRig& rig) { ASSERT_TRUE(rig.module->DoAction(doACT_OBD_DISCONNECT)); }},
        {"connection starts",
         [](OBDModuleRig& rig) {
             // Turns off the tester so that InitCommunication only runs the module's own
             // start-of-connection handling.
             rig.manager.SetTesterSkipExecute(true);
             rig.module->InitCommunication();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        OBDModuleRig rig;
        rig.manager.SetThreadOptions(TThreadOptions{});
        rig.car.SetTroubleCode(0x0301);
        // The tables are read once before the connection changes, so each check after it compares
        // against values already fetched.
        ASSERT_TRUE(rig.module->GetAllErrorsTables());
        ASSERT_EQ(rig.module->UIState().GetOBDRecordedErrors(0).IntValue(), 0x0301);
        c.end(rig);
        EXPECT_EQ(rig.module->UIState().GetOBDRecordedErrors(0).IntValue(), 0x0301);
        EXPECT_EQ(rig.module->UIState().GetOBDPendingErrors(0).IntValue(), 0x0301);
        EXPECT_EQ(rig.module->DevState().GetOBDFreezeFrameTable(0).ErrorCode().IntValue(), 0x0301);
    }
}

} // namespace
} // namespace tesk
