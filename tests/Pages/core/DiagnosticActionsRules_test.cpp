// The action settings dialog's groups, lists and action mapping.
#include "Pages/core/DiagnosticActionsRules.h"

#include <gtest/gtest.h>

using namespace tesk;

// The 22 groups are the two designed ones for E001 to E008 and E009 to E016, then one generated
// group per code from 17 to 36. So groups[2] holds E017 and groups[21] holds E036 (17 + 19).
TEST(DiagnosticActionsRules, TwoDesignedAndTwentyGeneratedGroupsCoverEveryCodeOnce) {
    const auto& groups = DiagnosticActionGroups();
    ASSERT_EQ(groups.size(), 22u);
    EXPECT_EQ(groups[0].Caption, " E001 - E008 ");
    EXPECT_EQ(groups[1].Combo, "CmBAction09_16");
    EXPECT_EQ(groups[2].Name, "GrBError17");
    EXPECT_EQ(groups[2].Caption, "E017");
    EXPECT_EQ(groups[21].Name, "GrBError36");
    EXPECT_TRUE(groups[21].Generated);
    // Each group's range check is added as a bool, so a count of 0 flags a gap and 2 flags an
    // overlap between FirstCode and LastCode.
    for (int code = 1; code <= 36; ++code) {
        int covering = 0;
        for (const auto& g : groups) covering += code >= g.FirstCode && code <= g.LastCode;
        EXPECT_EQ(covering, 1) << code;
    }
    // Comparing addresses requires the lookup to return a reference into the table itself. Codes 0
    // and 37 lie outside 1 to 36 and must throw.
    EXPECT_EQ(&DiagnosticActionGroupOf(5), &groups[0]);
    EXPECT_THROW(DiagnosticActionGroupOf(0), std::out_of_range);
    EXPECT_THROW(DiagnosticActionGroupOf(37), std::out_of_range);
}

TEST(DiagnosticActionsRules, EachCodeOffersItsList) {
    for (int code = 1; code <= 36; ++code) {
        // E023 gets the one-item low gas pressure list, E025 and E026 the three-item long list,
        // and every other code the short one.
        const TActionList expected = code == 23                ? TActionList::LowGasPressure
                                     : code == 25 || code == 26 ? TActionList::Long
                                                                : TActionList::Short;
        EXPECT_EQ(DiagnosticActionGroupOf(code).List, expected) << code;
    }
    EXPECT_EQ(DiagnosticActionItems(TActionList::LowGasPressure), std::vector<std::string>{"Switch to petrol"});
    EXPECT_EQ(DiagnosticActionItems(TActionList::Long).size(), 3u);
    EXPECT_EQ(DiagnosticActionItems(TActionList::Long)[2], "Switch to petrol with auto-return");
}

// Each case is a code, the stored action, the HEMI flag and the expected list position; -1 means
// no item shows that action.
TEST(DiagnosticActionsRules, StoredActionsMapToListPositionsAndBack) {
    struct Case {
        int code, action;
        bool hemi;
        int item;
    } cases[] = {
        {1, 1, false, 1}, {1, 1, true, -1}, {9, 1, true, 1}, // HEMI only empties the petrol injector group
        {23, 1, false, 0}, {23, 0, false, -1},              // E023's one item is action 1
        {26, 2, false, 2}, {17, 2, false, -1},              // a short list has no third item
        {30, 5, false, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(DiagnosticActionItemIndex(c.code, c.action, c.hemi), c.item) << c.code;

    // A choice in a shared group writes all eight codes.
    const auto petrol = DiagnosticActionsForItem(3, 1);
    // Item 1 chosen for code 3 comes back as action 1 for each of codes 1 to 8, in code order.
    ASSERT_EQ(petrol.size(), 8u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(petrol[static_cast<size_t>(i)], std::make_pair(i + 1, 1));
    EXPECT_EQ(DiagnosticActionsForItem(12, 0).front(), std::make_pair(9, 0));
    // E023's item 0 stores action 1, the reverse of its shift in the cases above. The long list's
    // item 2 stores action 2.
    EXPECT_EQ(DiagnosticActionsForItem(23, 0), (std::vector<std::pair<int, int>>{{23, 1}}));
    EXPECT_EQ(DiagnosticActionsForItem(25, 2), (std::vector<std::pair<int, int>>{{25, 2}}));
    EXPECT_TRUE(DiagnosticActionsForItem(17, -1).empty());
}

TEST(DiagnosticActionsRules, GeneratedGroupsStackAtTheDesignedSpacing) {
    // Designed groups at 8 (height 120) and 134 (height 120); template 60 high at 260.
    const int step = DiagnosticActionsStep(8, 120, 134, 60);
    // The expected step 66 equals the 6-pixel gap between the designed groups (134 - 8 - 120) plus
    // the template's height of 60.
    EXPECT_EQ(step, 66);
    EXPECT_EQ(DiagnosticGeneratedGroupTop(260, step, 17), 260);
    EXPECT_EQ(DiagnosticGeneratedGroupTop(260, step, 36), 260 + 19 * 66);
    // Code 17 sits at the template top and code 36 nineteen steps below it. The panel reaches past
    // all 20 generated groups plus 8.
    EXPECT_EQ(DiagnosticActionsPanelHeight(260, step), 260 + 20 * 66 + 8);
    EXPECT_EQ(DiagnosticActionsPanelWidth(800, 20), 780);
    // 300 - 20 leaves 280, so the width falls back to the minimum instead.
    EXPECT_EQ(DiagnosticActionsPanelWidth(300, 20), kDiagnosticActionsMinWidth);
}
