// The diagnostic codes page's rows, last-occurrence hours, action texts, column layout and
// freeze-frame boxes.
#include "Pages/core/DiagnosticCodesRules.h"

#include <gtest/gtest.h>

#include <set>

using namespace tesk;

namespace {

// Marks each listed code as recorded by setting OccursCount to 1 at index code - 1 of Records,
// leaving every other field at its default.
TDiagnosticCodesInput Recorded(std::initializer_list<int> codes) {
    TDiagnosticCodesInput input;
    for (int code : codes) input.Records[static_cast<size_t>(code - 1)].OccursCount = 1;
    return input;
}

// Throws on an unknown name, so a misspelt box fails the test instead of matching a wrong entry.
const TFreezeFrameBox& Box(const char* name) {
    for (const TFreezeFrameBox& box : DiagnosticFreezeFrameBoxes())
        if (std::string(box.Name) == name) return box;
    throw std::out_of_range(name);
}

} // namespace

// With no records the view still holds one blank placeholder row: code 0, empty error text and
// frame 0.
TEST(DiagnosticCodesRules, NothingRecordedGivesOneEmptyRowAndTheNoCodesText) {
    const TDiagnosticCodesView view = DiagnosticCodesRows({});
    ASSERT_EQ(view.Rows.size(), 1u);
    EXPECT_EQ(view.Recorded, 0);
    EXPECT_TRUE(view.NoCodesShown);
    EXPECT_FALSE(view.ReducerWarning);
    const TDiagnosticCodeRow& row = view.Rows[0];
    EXPECT_EQ(row.Code, 0);
    EXPECT_EQ(row.Error, "");
    EXPECT_EQ(row.PresentPicture, ppUncheckedPressed);
    EXPECT_EQ(row.FreezeFrame, 0);
}

// The input lists 17, 3, 36, yet the rows must come out sorted by code.
TEST(DiagnosticCodesRules, RecordedCodesFillRowsInCodeOrderWithPresenceFreezeFrameAndWarning) {
    TDiagnosticCodesInput input = Recorded({17, 3, 36});
    input.Records[2].OccursCount = 7;
    // Code 17 (bit 16, byte 2) and code 36 (bit 35, byte 4) present; code 3 not.
    input.ActualErrorsBytes = {0x00, 0x00, 0x01, 0x00, 0x08};
    // Frames 2 and 4 were both taken for code 17: the first one counts.
    input.FreezeFrameCodes = {5, 17, 0, 17};
    // In the present bytes, code 17 is 0x01 in byte 2 (bit 16 = 2 * 8 + 0) and code 36 is 0x08 in
    // byte 4 (bit 35 = 4 * 8 + 3). Frame numbers are one-based: code 17 first appears at index 1
    // of FreezeFrameCodes, so its row shows 2. Code 5 has a frame but no record, so no row shows
    // it.
    const TDiagnosticCodesView view = DiagnosticCodesRows(input);
    ASSERT_EQ(view.Rows.size(), 3u);
    EXPECT_FALSE(view.NoCodesShown);
    // Set because code 17 is among the recorded codes; the next test pins down which codes do
    // this.
    EXPECT_TRUE(view.ReducerWarning);
    struct Expect {
        int code;
        const char* error;
        const char* flash;
        const char* description;
        int present;
        int frame;
    } expected[] = {{3, "E003", "RGgg", "Petrol injector 3: no signal", ppUncheckedPressed, 0},
                    {17, "E017", "rGGg", "Reducer temperature sensor short-circuited", ppCheckedPressed, 2},
                    {36, "E036", "----", "Memory sector skipped at power-off", ppCheckedPressed, 0}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].error);
        EXPECT_EQ(view.Rows[i].Code, expected[i].code);
        EXPECT_EQ(view.Rows[i].Error, expected[i].error);
        EXPECT_EQ(view.Rows[i].FlashCode, expected[i].flash);
        EXPECT_EQ(view.Rows[i].Description, expected[i].description);
        EXPECT_EQ(view.Rows[i].PresentPicture, expected[i].present);
        EXPECT_EQ(view.Rows[i].FreezeFrame, expected[i].frame);
    }
    // Records[2] belongs to code 3, so its count of 7 lands in the first row. Its action, left at
    // 0, reads "Do not signal".
    EXPECT_EQ(view.Rows[0].Count, "7");
    EXPECT_EQ(view.Rows[0].Action, "Do not signal");
}

// Each code is recorded alone, and only 17, 18 and 24 may turn the warning on.
TEST(DiagnosticCodesRules, OnlyReducerTemperatureCodesRaiseTheWarning) {
    for (int code = 1; code <= kDiagnosticCodeCount; ++code)
        EXPECT_EQ(DiagnosticCodesRows(Recorded({code})).ReducerWarning, code == 17 || code == 18 || code == 24)
            << code;
}

TEST(DiagnosticCodesRules, LastOccurrenceHoursWrapWith255Added) {
    struct Case {
        int64_t petrol, gas;
        int last;
        int hours;
    } cases[] = {
        {3600, 2 * 3600, 0, 3},          // plain difference
        {3600, 2 * 3600, 250, 8},        // 3 - 250 = -247, + 255 (the controller's wrap)
        {256 * 3600, 3 * 3600, 2, 1},    // 259 hours taken modulo 256
        {5400, 0, 0, 2},                 // 1.5 h rounds to even: 2
        {9000, 0, 0, 2},                 // 2.5 h rounds to even: 2
        {1800, 1800, 0, 0},              // each half hour rounds to 0 before adding
    };
    // The cases fit this rule: the petrol and gas times are each rounded to whole hours, added,
    // and the last-occurrence value is subtracted before the wrap. For example, 1 + 2 - 250 = -247
    // becomes 8.
    for (const Case& c : cases)
        EXPECT_EQ(DiagnosticLastOccurHours(c.petrol, c.gas, c.last), c.hours) << c.petrol << " " << c.gas << " " << c.last;

    TDiagnosticRecord record;
    record.TimeOfLastOccur = 250;
    // The computed hours get the " h" suffix. Once TimeOverflow is set, the text is ">255 h"
    // whatever the times give.
    EXPECT_EQ(DiagnosticLastTimeText(record, 3600, 2 * 3600), "8 h");
    record.TimeOverflow = true;
    EXPECT_EQ(DiagnosticLastTimeText(record, 3600, 2 * 3600), ">255 h");
}

// Under HEMI, codes 1 to 8 read "Internal / HEMI" even for action 0, while code 9 keeps its action
// text. An action outside the code's list shows as the plain number, and that wins over HEMI too
// (code 3, action 3). The long list's action 2 reads "Petrol with auto-return" here, not the
// drop-down item's wording.
TEST(DiagnosticCodesRules, ActionTexts) {
    struct Case {
        int code, action;
        bool hemi;
        const char* text;
    } cases[] = {
        {1, 0, false, "Do not signal"},   {9, 1, false, "Switch to petrol"}, {25, 2, false, "Petrol with auto-return"},
        {1, 1, true, "Internal / HEMI"},  {8, 0, true, "Internal / HEMI"},   {9, 1, true, "Switch to petrol"},
        {20, 5, false, "5"},              {3, 3, true, "3"}, // a value out of range shows as the number first
    };
    for (const Case& c : cases) EXPECT_EQ(DiagnosticActionText(c.code, c.action, c.hemi), c.text) << c.code;

    // Records[1] is code 2 and Records[9] is code 10, so the HEMI text and the out-of-range number
    // are checked through the full row builder.
    TDiagnosticCodesInput input = Recorded({2, 10});
    input.Hemi = true;
    input.Records[1].Action = 1;
    input.Records[9].Action = 5;
    const TDiagnosticCodesView view = DiagnosticCodesRows(input);
    EXPECT_EQ(view.Rows[0].Action, "Internal / HEMI");
    EXPECT_EQ(view.Rows[1].Action, "5");
}

TEST(DiagnosticCodesRules, ColumnWidthsScaleFromTheFirstLayout) {
    // At scale 1 the widths sum to 760. Scale 1.5 multiplies each one, for example 78 * 1.5 = 117.
    EXPECT_EQ(DiagnosticCodesColumnWidths(1.0), (std::array<int, 8>{40, 78, 240, 50, 64, 48, 90, 150}));
    EXPECT_EQ(DiagnosticCodesColumnWidths(1.5), (std::array<int, 8>{60, 117, 360, 75, 96, 72, 135, 225}));
    // An unknown first width lays out at scale 1.
    EXPECT_EQ(DiagnosticCodesColumnWidths(0), DiagnosticCodesColumnWidths(1.0));
}

TEST(DiagnosticCodesRules, LongerHeadersWidenTheirColumnsAtTheDescriptionsCost) {
    using W = std::array<int, 8>;
    const W base = DiagnosticCodesColumnWidths(1.0); // 760 in all
    // Columns 0, 1, 4 and 5 need more than their base (50 > 40, 120 > 78, 90 > 64, 60 > 48), which
    // makes 850 in all. A smaller need leaves a column at its base width, never narrower.
    const W needed = {50, 120, 80, 40, 90, 60, 80, 60};
    struct Case {
        int client;
        W widths;
    } cases[] = {
        {0, {50, 120, 240, 50, 90, 60, 90, 150}},    // no width known yet: only widened
        {2000, {50, 120, 240, 50, 90, 60, 90, 150}}, // room enough
        {780, {50, 120, 170, 50, 90, 60, 90, 150}},  // the 70 over come off the description
        {400, {50, 120, 80, 50, 90, 60, 90, 150}},   // never below its own header
    };
    // With a 780 client, the 70 over comes out of the description alone (240 - 70 = 170). At 400,
    // the 450 over would take it below zero, so it stops at its own needed 80.
    for (const Case& c : cases) EXPECT_EQ(FitDiagnosticCodesColumns(base, needed, c.client), c.widths) << c.client;
}

TEST(DiagnosticCodesRules, FreezeFrameBoxesShowTheirValueOrDashesBeforeTheirRelease) {
    const TFreezeValue rpm{"2450", "r/min", 2450};
    // Box 1 renders the value 17 as an E code with three digits. Other boxes append the unit in
    // brackets, or show the bare value when the unit is empty.
    EXPECT_EQ(FreezeFrameBoxText(Box("PnlFreeze1"), "B", {"17", "", 17}), "E017");
    EXPECT_EQ(FreezeFrameBoxText(Box("PnlFreeze2"), "B", rpm), "2450 [r/min]");
    EXPECT_EQ(FreezeFrameBoxText(Box("PnlFreeze8"), "B", {"3", "", 3}), "3");
    // The first eight boxes have no gate: also without a known release.
    EXPECT_EQ(FreezeFrameBoxText(Box("PnlFreeze2"), "", rpm), "2450 [r/min]");
    EXPECT_EQ(FreezeFrameBoxText(Box("PnlFreeze9"), "", rpm), "---");
    // Release "B": the third column (9 to 11) and the gas level show dashes.
    for (const char* name : {"PnlFreeze9", "PnlFreeze10", "PnlFreeze11", "PnlFreeze12"})
        EXPECT_EQ(FreezeFrameBoxText(Box(name), "B", rpm), "---") << name;
    // Release C opens the third column, and box 11 joins two values over one shared unit. Box 12,
    // the gas level, stays dashed at J and shows at K.
    EXPECT_EQ(FreezeFrameBoxText(Box("PnlFreeze9"), "C", {"85", "C.deg", 85}), "85 [C.deg]");
    EXPECT_EQ(FreezeFrameBoxText(Box("PnlFreeze11"), "C", {"40", "%", 40}, {"45", "%", 45}), "40 / 45 [%]");
    EXPECT_EQ(FreezeFrameBoxText(Box("PnlFreeze12"), "J", {"1.2", "V", 0}), "---");
    EXPECT_EQ(FreezeFrameBoxText(Box("PnlFreeze12"), "K", {"1.2", "V", 0}), "1.2 [V]");
}

TEST(DiagnosticCodesRules, ThirdColumnAndGasLevelAreGatedOnLine) {
    // Online on release B, both gates are off, the third column's first, with a hint naming 4.0C.
    // Offline, both are on with children and no hint. Release K enables both.
    const auto states = EvaluateReleaseGates(DiagnosticCodesGates(), true, "B");
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].control, "PnlFreezeCol3");
    EXPECT_FALSE(states[0].enabled);
    EXPECT_NE(states[0].hint.find("4.0C"), std::string::npos);
    EXPECT_FALSE(states[1].enabled);
    for (const auto& s : EvaluateReleaseGates(DiagnosticCodesGates(), false, "B")) {
        EXPECT_TRUE(s.enabled);
        EXPECT_TRUE(s.enableChildren);
        EXPECT_EQ(s.hint, "");
    }
    for (const auto& s : EvaluateReleaseGates(DiagnosticCodesGates(), true, "K")) EXPECT_TRUE(s.enabled);
}

TEST(DiagnosticCodesRules, EveryCodeHasAReadableDescription) {
    std::set<std::string> seen;
    // Descriptions are indexed from 0. Each must be non-empty, must not start with "ERR_" (rfind
    // at position 0 is a prefix test), and must differ from every other. The index one past the
    // end yields an empty string.
    for (int j = 0; j < kDiagnosticCodeCount; ++j) {
        const std::string d = DiagnosticCodeDescription(j);
        EXPECT_FALSE(d.empty()) << j;
        EXPECT_NE(d.rfind("ERR_", 0), 0u) << d;
        EXPECT_TRUE(seen.insert(d).second) << d;
    }
    EXPECT_EQ(DiagnosticCodeDescription(kDiagnosticCodeCount), "");
}
