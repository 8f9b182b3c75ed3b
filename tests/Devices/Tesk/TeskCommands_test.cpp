/*
 * Pins the controller's command and action tables and the helpers built on them: request framing,
 * DoAction payload encoding, conversion of milliseconds to calibration ticks, judging of action
 * answers, and the answer length each release needs. Requests begin with the start byte 0xC3 and
 * end with a check byte left at 0; the answers built here begin with 0xD3. Each helper is called
 * on its own, without a port or simulator, so a changed table entry or layout shows up as a
 * mismatch against literal bytes and lengths.
 */
#include "Tesk/TeskCommands.h"

#include <gtest/gtest.h>

#include <set>

using namespace tesk;

namespace {
using Bytes = std::vector<uint8_t>;
// Start byte that every request built in this file begins with.
constexpr uint8_t kStart = 0xC3;
} // namespace

// Pins the wire: every code, name, request length and block kind in one table.
TEST(TeskCommands, CommandTableContract) {
    // One row per checked command gives its code, name, full request length and the kind of block
    // it addresses. WriteMapPetrolBlock has length 0, since a block encoder sizes its request.
    struct Row {
        uint8_t code;
        const char* name;
        uint8_t length;
        TeskBlockKind block;
    };
    const Row rows[] = {
        {1, "GetTest", 4, TeskBlockKind::None}, {2, "GetInfo", 4, TeskBlockKind::None},
        {3, "GoToBootloader", 4, TeskBlockKind::None}, {4, "DoAction", 5, TeskBlockKind::None},
        {6, "GetReadings", 12, TeskBlockKind::None}, {13, "ReadMapPetrolBlock", 5, TeskBlockKind::Map},
        {14, "WriteMapPetrolBlock", 0, TeskBlockKind::Map}, {16, "ReadCorrectionBlock", 5, TeskBlockKind::Correction},
        {20, "ReadMapCorrsValuesB1Block", 5, TeskBlockKind::CorrsMap},
        {29, "ReadRpmMapPetrolBlock", 5, TeskBlockKind::RpmMap}, {32, "GetATDreadings", 4, TeskBlockKind::None},
        {40, "GetGasInjEffTestReadings", 4, TeskBlockKind::None}, {46, "ChangeBaudRate", 5, TeskBlockKind::None},
        {47, "ReadConfigRGBPanel", 4, TeskBlockKind::None},
    };
    for (const auto& r : rows) {
        const auto* entry = FindTeskCommand(r.code);
        ASSERT_NE(entry, nullptr) << int(r.code);
        EXPECT_STREQ(entry->name, r.name);
        EXPECT_EQ(entry->requestLength, r.length) << r.name;
        EXPECT_EQ(entry->block, r.block) << r.name;
    }
    // Codes between and beyond the used ones must find nothing, rather than a neighbouring entry.
    for (uint8_t unused : {0, 34, 36, 45, 49, 255}) EXPECT_EQ(FindTeskCommand(unused), nullptr) << int(unused);
    // The table has 45 entries and 45 distinct codes, so no code appears twice.
    EXPECT_EQ(kTeskCommands.size(), 45u);
    std::set<uint8_t> codes;
    for (const auto& c : kTeskCommands) codes.insert(c.code);
    EXPECT_EQ(codes.size(), 45u);
    // Writes are answered like their reads.
    EXPECT_EQ(FindTeskCommand(38)->decodesAs, 15);
    // The RGB panel configuration write, 48, is decoded like its read, 47.
    EXPECT_EQ(FindTeskCommand(48)->decodesAs, 47);
}

// A request is the start byte, the total length, the command code, then the block number for block
// commands, then a check byte left 0. RpmMap block 4 is accepted and block 5 throws; building
// block command 13 without a block throws as well.
TEST(TeskCommands, RequestsCarryLengthCodeAndBlock) {
    EXPECT_EQ(NewTeskRequest(kStart, *FindTeskCommand(1)), (Bytes{0xC3, 0x04, 0x01, 0x00}));
    EXPECT_EQ(NewTeskRequest(kStart, *FindTeskCommand(29), 4), (Bytes{0xC3, 0x05, 0x1D, 0x04, 0x00}));
    EXPECT_EQ(NewTeskRequest(kStart, *FindTeskCommand(6)).size(), 12u);
    EXPECT_THROW(NewTeskRequest(kStart, *FindTeskCommand(29), 5), std::logic_error);
    EXPECT_THROW(NewTeskRequest(kStart, *FindTeskCommand(13)), std::logic_error);
}

// Action numbers run from 1 to 57, with 0 and 58 absent.
TEST(TeskCommands, ActionTableContract) {
    ASSERT_EQ(TeskActions().size(), 57u);
    EXPECT_EQ(FindTeskAction(0), nullptr);
    EXPECT_EQ(FindTeskAction(58), nullptr);
    EXPECT_STREQ(FindTeskAction(27)->name, "doACT_APP_clearRealHighestTempPCBerature");
    EXPECT_STREQ(FindTeskAction(57)->name, "doACT_APP_detectIgnitionSequence");
    struct Row {
        int action;
        uint8_t requestLength;
        uint8_t answerMin;
        const char* tag;
    };
    const Row rows[] = {
        {1, 10, 6, "1B"}, {33, 10, 6, "1B"}, {21, 6, 6, "1B"}, {22, 5, 6, "1B"}, {23, 6, 5, "0B"},
        {24, 6, 5, "0B"}, {28, 7, 5, "doACT_APP_LockDevice"}, {29, 7, 6, "doACT_APP_unLockDevice"},
        {31, 5, 6, "doACT_APP_xSoftwareMarkers"}, {32, 6, 6, "doACT_APP_xSoftwareMarkers"},
        {34, 6, 5, "0B"}, {36, 8, 5, "0B"}, {39, 5, 15, "doACT_APP_GET_STATE"}, {44, 5, 6, "TEST_MODE"},
        {45, 6, 5, "0B"}, {46, 5, 6, "doACT_APP_getGasRelayEmulatorState"}, {47, 7, 5, "0B"},
        // The engine speed is answer bytes 4-5: 7 bytes, so the check byte is never read as data.
        {48, 5, 7, "doACT_APP_getRpmWithoutAverage"}, {56, 5, 16, "doACT_APP_panelRGB_getInfo"},
        {11, 5, 5, "0B"}, {57, 5, 5, "0B"},
    };
    // requestLength is the full DoAction request. answerMinLength is the shortest answer accepted,
    // check byte included. errorTag is the text inside the braces of the action's error lines.
    for (const auto& r : rows) {
        const auto* a = FindTeskAction(r.action);
        EXPECT_EQ(a->requestLength, r.requestLength) << a->name;
        EXPECT_EQ(a->answerMinLength, r.answerMin) << a->name;
        EXPECT_STREQ(a->errorTag, r.tag) << a->name;
    }
}

TEST(TeskCommands, ActionPayloads) {
    // Starts from the bare five-byte DoAction request. PrepareDoActionPayload inserts the action's
    // data before the check byte and rewrites the length byte; an empty string means success.
    auto request = [](int action, const TeskActionInputs& in) {
        Bytes r{0xC3, 0x05, 0x04, static_cast<uint8_t>(action), 0x00};
        EXPECT_EQ(PrepareDoActionPayload(*FindTeskAction(action), in, r), "");
        return r;
    };
    TeskActionInputs cal;
    cal.initialOffsetMs = 2.5;
    cal.minInjTimeMs = 1.8;
    cal.allCylinders = true;
    // 467 and 336 ticks, both truncated; check byte still 0.
    EXPECT_EQ(request(1, cal), (Bytes{0xC3, 0x0A, 0x04, 0x01, 0x01, 0xD3, 0x01, 0x01, 0x50, 0x00}));
    cal.mazdaCar = true;
    cal.allCylinders = false;
    // With mazdaCar set and allCylinders cleared, the option byte becomes 0x02.
    EXPECT_EQ(request(33, cal)[6], 0x02);
    TeskActionInputs lock;
    lock.payloadWord = 1234;
    // Lock code 1234 goes big-endian as 0x04 0xD2, which makes a seven-byte request.
    EXPECT_EQ(request(28, lock), (Bytes{0xC3, 0x07, 0x04, 0x1C, 0x04, 0xD2, 0x00}));
    // Action 11 carries no data and stays five bytes.
    EXPECT_EQ(request(11, {}), (Bytes{0xC3, 0x05, 0x04, 0x0B, 0x00}));
    TeskActionInputs mask;
    mask.payloadByte = 0x0F;
    EXPECT_EQ(request(21, mask), (Bytes{0xC3, 0x06, 0x04, 0x15, 0x0F, 0x00}));
    TeskActionInputs insp;
    insp.inspectionRatio = 3;
    insp.nextInspectionDistance = {0x27, 0x10};
    // For inspection, the ratio byte comes first, then the two distance bytes in the order given.
    EXPECT_EQ(request(36, insp), (Bytes{0xC3, 0x08, 0x04, 0x24, 0x03, 0x27, 0x10, 0x00}));
}

// A refused value leaves the request as it was, still five bytes.
TEST(TeskCommands, CalibrationValuesThatDoNotFitAreRefused) {
    TeskActionInputs in;
    in.initialOffsetMs = 400.0; // 74800 ticks: more than 16 bits
    Bytes r{0xC3, 0x05, 0x04, 0x01, 0x00};
    EXPECT_NE(PrepareDoActionPayload(*FindTeskAction(1), in, r), "");
    EXPECT_EQ(r.size(), 5u);
    in.initialOffsetMs = 1.0;
    in.minInjTimeMs = -0.5;
    EXPECT_NE(PrepareDoActionPayload(*FindTeskAction(1), in, r), "");
    // A time that came from ticks goes back to the same ticks; a typed time truncates.
    EXPECT_EQ(CalibrationTicks(65535 / 187.0).value_or(0), 65535);
    EXPECT_EQ(CalibrationTicks(2.5).value_or(0), 467);
    // 351 ms is 65637 ticks, which is beyond 65535, so no value is returned.
    EXPECT_FALSE(CalibrationTicks(351.0).has_value());
}

#include "Tesk/TeskAnswers.h"

namespace {
// Builds a DoAction answer: 0xD3, a length byte set to the whole size, code 0x04, the given bytes
// starting with the echoed action, and a check byte of 0. For example, ActionAnswer({1, 0xA5}) is
// D3 06 04 01 A5 00.
Bytes ActionAnswer(std::initializer_list<uint8_t> afterCode) {
    Bytes a{0xD3, 0, 0x04};
    for (uint8_t b : afterCode) a.push_back(b);
    a.push_back(0); // check byte
    a[1] = static_cast<uint8_t>(a.size());
    return a;
}
} // namespace

// A start action succeeds on a nonzero status byte. Full-length lock and unlock answers ask for a
// lock refresh, and unlock succeeds only on status 0. An answer below the action's minimum length,
// action 0, or an echo of another action fails with its line. That last line names the requested
// action even though the length of 5 is met.
TEST(TeskAnswers, ActionVerdicts) {
    struct Case {
        int requested;
        Bytes answer;
        bool result;
        bool lockRefresh;
        const char* line;
    };
    const Case cases[] = {
        {1, ActionAnswer({1, 0xA5}), true, false, ""},
        {1, ActionAnswer({1, 0x00}), false, false, ""},
        {1, ActionAnswer({1}), false, false,
         "[Tesk] Decode_DoAction {1B}: Param = 1, [Answer] = 5, Offset = 4, Len = 5, Expected = 6"},
        {28, ActionAnswer({28}), true, true, ""},
        {29, ActionAnswer({29, 1}), false, true, ""},
        {29, ActionAnswer({29, 0}), true, true, ""},
        {48, ActionAnswer({48, 0x03}), false, false,
         "[Tesk] Decode_DoAction {doACT_APP_getRpmWithoutAverage}: Param = 48, [Answer] = 6, Offset = 4, Len = 6, Expected = 7"},
        {11, ActionAnswer({11}), true, false, ""},
        {39, ActionAnswer({39, 0, 0, 0, 0x8B, 0, 0, 0, 0, 0}), false, false,
         "[Tesk] Decode_DoAction {doACT_APP_GET_STATE}: Param = 39, [Answer] = 14, Offset = 4, Len = 14, Expected = 15"},
        {56, ActionAnswer({56, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), false, false,
         "[Tesk] Decode_DoAction {doACT_APP_panelRGB_getInfo}: Param = 56, [Answer] = 15, Offset = 4, Len = 15, Expected = 16"},
        {28, Bytes{0xD3, 0x04, 0x04, 0x0B}, false, false, // the check byte is not an echo of action 11
         "[Tesk] Decode_DoAction {doACT_APP_LockDevice}: Param = 28, [Answer] = 4, Offset = 4, Len = 4, Expected = 5"},
        {0, ActionAnswer({0}), false, false, "[Tesk] Decode_DoAction {case}: Param = 0"},
        {11, ActionAnswer({12}), false, false,
         "[Tesk] Decode_DoAction {0B}: Param = 12, [Answer] = 5, Offset = 4, Len = 5, Expected = 5 (requested 11)"},
    };
    for (const auto& c : cases) {
        auto v = JudgeActionAnswer(c.requested, c.answer);
        EXPECT_EQ(v.result, c.result) << c.requested;
        EXPECT_EQ(v.lockRefresh, c.lockRefresh) << c.requested;
        EXPECT_EQ(v.errorLine, c.line) << c.requested;
    }
}

// upTo(r) admits every release up to r, so a layout includes the fields of that release and all
// older ones. The test answer needs 7 bytes at A and 16 at B, the information tail needs 68 at C,
// 73 at E and 74 at F, and the ATD readings need 18 at B and 28 at C. Layouts without release
// fields take an empty predicate.
TEST(TeskAnswers, RequiredLengthsByRelease) {
    auto upTo = [](char release) { return [release](char r) { return r <= release; }; };
    EXPECT_EQ(RequiredAnswerLength(TestAnswerFields(), upTo('A')), 7);
    EXPECT_EQ(RequiredAnswerLength(TestAnswerFields(), upTo('B')), 16);
    EXPECT_EQ(RequiredAnswerLength(InfoAnswerTailFields(), upTo('C')), 68);
    EXPECT_EQ(RequiredAnswerLength(InfoAnswerTailFields(), upTo('E')), 73);
    EXPECT_EQ(RequiredAnswerLength(InfoAnswerTailFields(), upTo('F')), 74);
    EXPECT_EQ(RequiredAnswerLength(AtdAnswerFields(), upTo('B')), 18);
    EXPECT_EQ(RequiredAnswerLength(AtdAnswerFields(), upTo('C')), 28);
    EXPECT_EQ(RequiredAnswerLength(GasInjTestAnswerFields(), {}), 67);
    EXPECT_EQ(RequiredAnswerLength(GetStateAnswerFields(), {}), 15);
    EXPECT_EQ(RequiredAnswerLength(PanelInfoAnswerFields(), {}), 16);
    // The line names the decoder, the block, the answer size, the offset, the length and the size
    // expected.
    EXPECT_EQ(TeskDecodeErrorLine("ReadMapPetrol", 40, 4, 40, 85, 2),
              "[Tesk] Decode_ReadMapPetrol: Block = 2, [Answer] = 40, Offset = 4, Len = 40, Expected = 85");
}
