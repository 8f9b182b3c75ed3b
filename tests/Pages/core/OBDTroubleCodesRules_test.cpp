// The OBD trouble codes page's texts: stored and pending codes, freeze frame, clear result and
// the info panels.
#include "Pages/core/OBDTroubleCodesRules.h"

#include <gtest/gtest.h>

using namespace tesk;

namespace {

using Lines = std::vector<std::string>;

// The explain callback adds a description only for P0133, so other codes print bare. Every PID is
// reported supported unless a test replaces the callback.
TOBDCodesInput Input() {
    TOBDCodesInput in;
    in.explain = [](const std::string& code) { return code == "P0133" ? code + " (O2 Sensor Slow)" : code; };
    in.pidSupported = [](int) { return true; };
    return in;
}

} // namespace

TEST(OBDTroubleCodesRules, CodeWordsDecodeToTheirLetterAndDigits) {
    // The top two bits choose P, C, B or U, the next two bits give the first digit, and the low 12
    // bits are printed as hex. For example, 0xF0FF has top bits 11 (U), then 11 (3), then 0FF.
    EXPECT_EQ(OBDCodeText(0x0133), "P0133");
    EXPECT_EQ(OBDCodeText(0x4123), "C0123");
    EXPECT_EQ(OBDCodeText(0x8ABC), "B0ABC");
    EXPECT_EQ(OBDCodeText(0xF0FF), "U30FF");
}

// Zero words are skipped and do not use up a number, so 0x0420 becomes Error 2. Each part opens
// with an empty line and its header.
TEST(OBDTroubleCodesRules, FoundCodesAreNumberedPerPartSkippingEmptyWords) {
    TOBDCodesInput in = Input();
    in.stateStored = obdcsFound;
    in.statePending = obdcsFound;
    in.stored = {0x0133, 0, 0x0420};
    in.pending = {0, 0, 0, 0, 0, 0, 0x0171};
    EXPECT_EQ(OBDTroubleCodesLines(in), (Lines{"", "Recorded trouble codes:", "   Error 1: P0133 (O2 Sensor Slow)",
                                               "   Error 2: P0420", "", "Pending trouble codes:", "   Error 1: P0171"}));
}

// A protocol error is printed as a two-digit hex tag, here [1A]. A state of 0 or "in progress"
// writes no line for its part.
TEST(OBDTroubleCodesRules, EachStateOfAPartWritesItsLine) {
    TOBDCodesInput in = Input();
    in.protocolError = 0x1A;
    struct Case {
        int stored;
        int pending;
        Lines lines;
    } cases[] = {
        {obdcsFound, 0, {}}, // all seven words 0: not even a header
        {obdcsNothing, obdcsNothing, {"", "No recorded trouble codes found", "", "No pending trouble codes found"}},
        {obdcsError, obdcsInProgress,
         {"", "*** No recorded trouble codes found / Error while reading recorded trouble codes!"}},
        {0, obdcsProtocolError,
         {"", "*** [1A] No pending trouble codes found / Error while reading pending trouble codes!"}},
    };
    for (const Case& c : cases) {
        in.stateStored = c.stored;
        in.statePending = c.pending;
        EXPECT_EQ(OBDTroubleCodesLines(in), c.lines) << c.stored << "/" << c.pending;
    }
}

TEST(OBDTroubleCodesRules, FreezeFrameListsTheSupportedValuesWithUnits) {
    TOBDCodesInput in = Input();
    in.stateFreeze = obdcsFound;
    in.freeze.errorCode = 0x0133;
    in.freeze.members = {"CL", "OL", "25.1", "90", "-1.5", "3.1", "0.0", "0.0", "0.35", "820", "0"};
    // Only the values of supported PIDs are listed. PID 0x03 gives both fuel-status lines, 0x04
    // the load, 0x05 the coolant temperature and 0x0C the RPM, which is "820", the tenth member.
    in.pidSupported = [](int pid) { return pid == 0x03 || pid == 0x04 || pid == 0x05 || pid == 0x0C; };
    EXPECT_EQ(OBDFreezeFrameLines(in),
              (Lines{"", "Freeze Frame 1:", "   Code: P0133 (O2 Sensor Slow)", "   Fuel System Status B1: CL",
                     "   Fuel System Status B2: OL", "   Load: 25.1 [%]", "   Coolant Temperature: 90 [C.deg]",
                     "   RPM: 820 [r.p.m.]"}));
    // An error code of 0 means there is no frame, so nothing is written even though the state is
    // found.
    in.freeze.errorCode = 0;
    EXPECT_EQ(OBDFreezeFrameLines(in), Lines{});
    in.stateFreeze = obdcsProtocolError;
    in.protocolError = 7;
    EXPECT_EQ(OBDFreezeFrameLines(in),
              (Lines{"", "*** [07] No freeze frame found / Error while reading freeze frame!"}));
}

TEST(OBDTroubleCodesRules, ClearResultTellsToTurnOffTheEngineOnProtocolError) {
    TOBDCodesInput in = Input();
    in.protocolError = 0x22;
    in.stateClear = obdcsFound;
    // The protocol error tag appears only in the protocol-error line; a plain error has no tag,
    // and "in progress" writes nothing.
    EXPECT_EQ(OBDClearErrorsLines(in), (Lines{"", "All errors have been cleared"}));
    in.stateClear = obdcsError;
    EXPECT_EQ(OBDClearErrorsLines(in), (Lines{"", "*** Error while clearing errors!"}));
    in.stateClear = obdcsProtocolError;
    EXPECT_EQ(OBDClearErrorsLines(in),
              (Lines{"", "*** [22] Error, turn off the engine, turn on ignition and retry!"}));
    in.stateClear = obdcsInProgress;
    EXPECT_EQ(OBDClearErrorsLines(in), Lines{});
}

TEST(OBDTroubleCodesRules, InfoPanelsShowDashesWhileNotConnectedAndTheDistanceOnlyWhenKnown) {
    // While not connected, both panels show dashes whatever value or presence is passed.
    EXPECT_EQ(OBDTroubleNumText(false, "3"), "-----");
    EXPECT_EQ(OBDTroubleNumText(true, "3"), "3");
    EXPECT_EQ(OBDFreezeInfoText(false, true), "-----");
    EXPECT_EQ(OBDFreezeInfoText(true, true), "PRESENT");
    EXPECT_EQ(OBDFreezeInfoText(true, false), "NONE");
    struct Case {
        bool connected, lamp, pid21;
        int distance;
        int picture;
        bool distanceVisible;
    } cases[] = {{true, true, true, 12, 1, true},    {true, true, false, 12, 1, false},
                 {true, true, true, 0, 1, false},    {true, false, true, 12, 0, false},
                 {false, true, true, 12, 0, false}};
    // The lamp picture (1) needs a connection and the lamp on. The distance is shown only when PID
    // 0x21 is supported and the distance is nonzero: 12 shows, 0 hides.
    for (const Case& c : cases) {
        const TOBDCheckEngineLook look = OBDCheckEngineLook(c.connected, c.lamp, c.pid21, c.distance);
        EXPECT_EQ(look.picture, c.picture);
        EXPECT_EQ(look.distanceVisible, c.distanceVisible);
    }
}
