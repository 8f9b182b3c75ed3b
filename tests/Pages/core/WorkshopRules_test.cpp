// The workshop page's change ring, code colouring, inspection choices, working times and gates.
#include "Pages/core/WorkshopRules.h"

#include "Services/Conversions.h"

#include <gtest/gtest.h>

using namespace tesk;

namespace {
// Entry k carries time 1000 + k and code 0x1A2B0000 + k, so each row names its entry.
constexpr std::array<int64_t, 5> kTimes{1000, 1001, 1002, 1003, 1004};
// The low four hex digits of each code equal the entry index, and Entries reads them back.
constexpr std::array<uint32_t, 5> kCodes{0x1A2B0000, 0x1A2B0001, 0x1A2B0002, 0x1A2B0003, 0x1A2B0004};

// Code text has the form "1A2B-000k", so substr(5) is the hex index. A blank row (" ") becomes -1.
std::vector<int> Entries(const std::array<TWorkshopChangeRow, 5>& rows) {
    std::vector<int> entries;
    for (const auto& row : rows) entries.push_back(row.Code == " " ? -1 : std::stoi(row.Code.substr(5), nullptr, 16));
    return entries;
}
} // namespace

TEST(WorkshopRules, ChangeRingRunsBackFromTheNewestEntry) {
    // Starting at the newest index, the rows step backwards and wrap: index 1 gives 1, 0, 4, 3, 2.
    EXPECT_EQ(Entries(WorkshopChangeRows(1, kTimes, kCodes)), (std::vector<int>{1, 0, 4, 3, 2}));
    EXPECT_EQ(Entries(WorkshopChangeRows(4, kTimes, kCodes)), (std::vector<int>{4, 3, 2, 1, 0}));
    // The index is a device byte: 7 is entry 2, 255 is entry 0; nothing is read past the ring.
    EXPECT_EQ(Entries(WorkshopChangeRows(7, kTimes, kCodes)), (std::vector<int>{2, 1, 0, 4, 3}));
    // Both byte values land where the index taken modulo 5 would: 7 starts at entry 2 and 255 at
    // entry 0.
    EXPECT_EQ(Entries(WorkshopChangeRows(255, kTimes, kCodes)), (std::vector<int>{0, 4, 3, 2, 1}));

    // Dates use DecodeTimeAndDateStr, and a code prints as two groups of four uppercase hex digits
    // joined by a dash.
    const auto rows = WorkshopChangeRows(0, kTimes, kCodes);
    EXPECT_EQ(rows[0].Date, DecodeTimeAndDateStr(1000));
    EXPECT_EQ(rows[0].Code, "1A2B-0000");
}

TEST(WorkshopRules, EmptyEntriesShowBlanks) {
    std::array<int64_t, 5> times = kTimes;
    // A time of zero or a negative time marks an empty entry. Starting at index 4, rows 1 and 2
    // are entries 3 and 2, so both show blanks, while row 0 still shows its date.
    times[3] = 0;
    times[2] = -5;
    const auto rows = WorkshopChangeRows(4, times, kCodes);
    for (size_t r : {1u, 2u}) {
        EXPECT_EQ(rows[r].Date, " ");
        EXPECT_EQ(rows[r].Code, " ");
    }
    EXPECT_NE(rows[0].Date, " ");
}

TEST(WorkshopRules, CodeCellIsRedForThisComputerOnly) {
    const std::array<uint32_t, 5> codes{0x1A2B3C4D, 0, 0, 0, 0};
    const auto rows = WorkshopChangeRows(0, kTimes, codes);
    EXPECT_EQ(rows[0].Code, "1A2B-3C4D");
    // Colouring needs the row's code to match this computer's code exactly; one differing digit
    // fails, and a blank row never matches.
    EXPECT_TRUE(WorkshopCodeIsThisComputer(rows[0].Code, "1A2B-3C4D"));
    EXPECT_FALSE(WorkshopCodeIsThisComputer(rows[0].Code, "1A2B-3C4E"));
    EXPECT_FALSE(WorkshopCodeIsThisComputer(" ", ""));
}

TEST(WorkshopRules, InspectionChoicesMapToStoredValues) {
    // The 17 ratio items run from 20 to 100; index 6 holds 50, and 52 has no item.
    const auto ratios = InspectionRatioItems();
    ASSERT_EQ(ratios.size(), 17u);
    EXPECT_EQ(ratios.front(), "20");
    EXPECT_EQ(ratios.back(), "100");
    const auto distances = NextInspectionItems();
    EXPECT_EQ(distances, (std::vector<std::string>{"Disabled", "1000", "2000", "3000", "4000", "5000", "6000", "7000",
                                                   "8000", "9000", "10000", "15000", "20000", "25000", "30000"}));
    EXPECT_EQ(InspectionRatioIndex(50), 6);
    EXPECT_EQ(InspectionRatioIndex(52), -1);
    EXPECT_EQ(InspectionRatioOfItem(6), 50);
    // The "Disabled" item (index 0) is stored as 0xFFFF. A value not in the list, or the
    // no-selection index -1, gives -1.
    EXPECT_EQ(NextInspectionIndex(kNextInspectionDisabled), 0);
    EXPECT_EQ(NextInspectionIndex(1000), 1);
    EXPECT_EQ(NextInspectionIndex(30000), 14);
    EXPECT_EQ(NextInspectionIndex(1234), -1);
    EXPECT_EQ(NextInspectionOfItem(0), 0xFFFF);
    EXPECT_EQ(NextInspectionOfItem(11), 15000);
    EXPECT_EQ(NextInspectionOfItem(-1), -1);
}

TEST(WorkshopRules, WorkTimesAsDaysHoursMinutesSeconds) {
    // Days are printed without padding and may exceed two digits; hours, minutes and seconds
    // always take two digits.
    EXPECT_EQ(WorkTimeText(0), "0:00:00:00");
    EXPECT_EQ(WorkTimeText(86400 + 2 * 3600 + 3 * 60 + 4), "1:02:03:04");
    EXPECT_EQ(WorkTimeText(123 * 86400 + 86399), "123:23:59:59");
}

TEST(WorkshopRules, ReleaseGatesAndSettingsOffered) {
    // At release G the first gate is open, and the second gate's hint names 4.0H. At release A the
    // first gate closes with its children and names 4.0B. When not connected, every gate and its
    // children stay enabled.
    const auto g = EvaluateReleaseGates(WorkshopGates(), true, "G");
    EXPECT_TRUE(g[0].enabled);
    EXPECT_FALSE(g[1].enabled);
    EXPECT_NE(g[1].hint.find("4.0H"), std::string::npos);
    const auto a = EvaluateReleaseGates(WorkshopGates(), true, "A");
    EXPECT_FALSE(a[0].enabled);
    EXPECT_FALSE(a[0].enableChildren);
    EXPECT_NE(a[0].hint.find("4.0B"), std::string::npos);
    for (const auto& s : EvaluateReleaseGates(WorkshopGates(), false, "A")) EXPECT_TRUE(s.enabled && s.enableChildren);
    // Settings are offered at release B with the flag false, but not at A. At K they are not
    // offered when the flag is true.
    EXPECT_TRUE(WorkshopSettingsOffered("B", false));
    EXPECT_FALSE(WorkshopSettingsOffered("A", false));
    EXPECT_FALSE(WorkshopSettingsOffered("K", true));
}
