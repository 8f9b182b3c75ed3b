// The auto-clear dialog's code arrays, slot packing, room, firmware check and item texts.
#include "Pages/core/OBDAutoClearRules.h"

#include <gtest/gtest.h>

#include <set>

#include "Pages/core/OBDBuiltinCodes.h"

using namespace tesk;

namespace {
using Codes = std::vector<uint16_t>;
}

TEST(OBDAutoClearRules, BuiltInCodesAreTheHundredNinetyFiveDistinctCodes) {
    // An empty code list falls back to the built-in codes: 195 of them, from 0x0133 to 0x30D4,
    // with no duplicate and no zero word.
    const Codes allowed = OBDACEAllowedCodes({});
    ASSERT_EQ(allowed.size(), 195u);
    EXPECT_EQ(allowed.front(), 0x0133);
    EXPECT_EQ(allowed.back(), 0x30D4);
    EXPECT_EQ(std::set<uint16_t>(allowed.begin(), allowed.end()).size(), 195u);
    for (uint16_t code : allowed) EXPECT_NE(code, 0);
}

TEST(OBDAutoClearRules, CodeListLinesWithoutACodeGiveNoEntry) {
    // Blanks around a code are trimmed, and the letter may be lowercase: "c1234" gives 0x5234,
    // because C sets 0x4000 on top of 0x1234. Empty lines, words and short codes give nothing, and
    // "P0000" gives nothing because its word is zero.
    EXPECT_EQ(OBDACEAllowedCodes({" P0420 ", "", "hello", "P04", "c1234", "P0000"}), (Codes{0x0420, 0x5234}));
}

// The maximum is clamped to 0..10. With all ten slots filled there is no room, whether the maximum
// is 12 (clamped to 10) or 3. A zero slot within the maximum counts as free, and a maximum of 0
// never has room.
TEST(OBDAutoClearRules, MaximumIsClampedToTheTenSlots) {
    EXPECT_EQ(OBDACEClampMax(12), 10);
    EXPECT_EQ(OBDACEClampMax(-1), 0);
    const TOBDACESlots slots = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(OBDACESelectedFromSlots(slots, 12).size(), 10u);
    EXPECT_FALSE(OBDACERoom(slots, 12));
    EXPECT_EQ(OBDACESelectedFromSlots(slots, 3), (Codes{1, 2, 3}));
    EXPECT_FALSE(OBDACERoom(slots, 3));
    EXPECT_TRUE(OBDACERoom({1, 0, 3}, 3));
    EXPECT_FALSE(OBDACERoom({}, 0));
}

TEST(OBDAutoClearRules, SelectingFiveWithThreeFreeSlotsAddsTheFirstThreeAndBeeps) {
    const Codes allowed = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    // Picked indices are added in ascending order, not in the order given: indices 0, 2 and 4
    // (codes 11, 13, 15) fill the three free places out of 10. The beep is set because the picks 6
    // and 8 were left out.
    const TOBDACESelect r = OBDACESelect({90, 91, 92, 93, 94, 95, 96}, allowed, {8, 2, 4, 6, 0}, 10);
    EXPECT_TRUE(r.beep);
    EXPECT_EQ(r.selected, (Codes{90, 91, 92, 93, 94, 95, 96, 11, 13, 15}));
    EXPECT_EQ(OBDACESlotsFromSelected(r.selected), (TOBDACESlots{90, 91, 92, 93, 94, 95, 96, 11, 13, 15}));
    // Code 11 is already selected, so picking indices 0 and 1 adds only 12. Two of the three
    // places are then used and nothing is left out, so there is no beep.
    const TOBDACESelect again = OBDACESelect({11}, allowed, {0, 1}, 3);
    EXPECT_FALSE(again.beep);
    EXPECT_EQ(again.selected, (Codes{11, 12}));
    // With all 3 places taken, picking index 3 (code 14) changes nothing and beeps.
    const TOBDACESelect full = OBDACESelect({11, 12, 13}, allowed, {3}, 3);
    EXPECT_TRUE(full.beep);
    EXPECT_EQ(full.selected, (Codes{11, 12, 13}));
}

TEST(OBDAutoClearRules, RemovingPacksTheRemainingCodesIntoTheFirstSlots) {
    // Removal keeps the order of the remaining codes and packs them from the first slot, leaving
    // no zero gaps.
    EXPECT_EQ(OBDACERemove({1, 2, 3}, {2}, 10), (TOBDACESlots{1, 3}));
    EXPECT_EQ(OBDACERemove({1, 2, 3}, {1, 2, 3}, 10), TOBDACESlots{});
    // A code beyond the usable slots is not kept.
    EXPECT_EQ(OBDACERemove({1, 2, 3, 4}, {1}, 3), (TOBDACESlots{2, 3}));
}

TEST(OBDAutoClearRules, SlotChangesFollowTheDevice) {
    // After the device changes a slot, the selection is the nonzero slot codes up to the maximum.
    // Clearing slot 2 drops code 2, a new 7 is appended, a second 3 is not listed twice, and a
    // maximum of 2 stops before 7.
    EXPECT_EQ(OBDACESlotChanged({1, 2, 3}, {1, 0, 3}, 0, 10), (Codes{1, 3}));
    EXPECT_EQ(OBDACESlotChanged({1, 3}, {1, 7, 3}, 7, 10), (Codes{1, 3, 7}));
    EXPECT_EQ(OBDACESlotChanged({1, 3}, {1, 3, 3}, 3, 10), (Codes{1, 3}));
    EXPECT_EQ(OBDACESlotChanged({1, 3}, {1, 3, 7}, 7, 2), (Codes{1, 3}));
    // Each mark tells whether the code at that position appears anywhere in the selected list,
    // whatever its order there.
    EXPECT_EQ(OBDACEMarks({5, 6, 7}, {7, 5}), (std::vector<bool>{true, false, true}));
}

// Each failing status names the side to upgrade and gives the release it needs. "Adapter: " is
// prefixed only when the Gas ECU release is also listed or the adapter is the one failing next to
// it. A standalone adapter shows the bare version and the word "device".
TEST(OBDAutoClearRules, FirmwareCheckNamesTheDeviceToUpgrade) {
    struct Case {
        TOBDAppReleaseStatus status;
        bool passes;
        const char* version;
        const char* message;
    } cases[] = {
        {obdAppRel_PASS, true, "", ""},
        {obdAppRel_Tesk_PASS_ADAPTER_FAIL, false, "Adapter: 2.0D", "Upgrade Adapter firmware!"},
        {obdAppRel_Tesk_FAIL_ADAPTER_PASS, false, "4.0J", "Upgrade Gas ECU firmware!"},
        {obdAppRel_Tesk_FAIL_ADAPTER_FAIL, false, "4.0J / Adapter: 2.0D", "Upgrade Gas ECU / Adapter firmware!"},
        {obdAppRel_ADAPTER_STANDALONE_FAIL, false, "2.0D", "Upgrade device firmware!"},
    };
    for (const Case& c : cases) {
        const TOBDACEFirmwareCheck check = OBDACEFirmwareCheck(true, c.status);
        EXPECT_EQ(check.passes, c.passes);
        EXPECT_EQ(check.version, c.version);
        EXPECT_EQ(check.message, c.message);
    }
    // With the check switched off (first argument false), it passes even when both sides fail.
    EXPECT_TRUE(OBDACEFirmwareCheck(false, obdAppRel_Tesk_FAIL_ADAPTER_FAIL).passes);
    EXPECT_EQ(OBDACEUnavailableText(OBDACEFirmwareCheck(true, obdAppRel_Tesk_FAIL_ADAPTER_PASS)),
              "[Automatically clear OBD errors]\r\nAvailable from version: 4.0J\r\n\r\nUpgrade Gas ECU firmware!");
}

TEST(OBDAutoClearRules, ItemTextSplitsAtTheFirstBlankAndCountsInTheSelectedList) {
    // The text splits at the first blank into code and description. The "[n] " prefix appears only
    // for items in the selected list.
    TOBDACEItemText t = OBDACEItemText("P0420 Catalyst System Efficiency", true, 4);
    EXPECT_EQ(t.prefix, "[4] ");
    EXPECT_EQ(t.code, "P0420");
    EXPECT_EQ(t.description, "Catalyst System Efficiency");
    t = OBDACEItemText("P0420", false, 4);
    EXPECT_EQ(t.prefix, "");
    EXPECT_EQ(t.code, "P0420");
    EXPECT_EQ(t.description, "");
}

TEST(OBDAutoClearRules, ItemHeightIsLoggedOncePerChange) {
    TOBDACEItemHeightLog log;
    // The log reports only a height that differs from the last one seen, so 195 repeated items of
    // height 17 log nothing more.
    EXPECT_TRUE(log.Changed(17));
    for (int i = 0; i < 195; ++i) EXPECT_FALSE(log.Changed(17));
    EXPECT_TRUE(log.Changed(19));
}
