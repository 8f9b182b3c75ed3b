// The OBD adaptation page's range texts, operating cell, drop-down mappings, cells by release,
// table clearing after a write and release gates.
#include "Pages/core/OBDAdaptationRules.h"

#include <gtest/gtest.h>

using namespace tesk;

// Each range text puts the label first, then base minus range, then base plus range, joined by "
// -:-   ". With base -20 and range 10 that gives -30 and -10; with base 0 and range 4 it gives -4
// and 4.
TEST(OBDAdaptationRules, RangeTextShowsBaseMinusAndPlusRange) {
    EXPECT_EQ(OBDAdaptRangeText("STFT [%]:", -20, 10), "STFT [%]:   -30   -:-   -10");
    EXPECT_EQ(OBDAdaptRangeText("LTFT B1 [%]:", 0, 4), "LTFT B1 [%]:   -4   -:-   4");
}

// The column border at 2000 rpm is inclusive, so 2000 stays in column 1 and 2001 goes to column 2.
// Column 3 starts at 3000 and column 5 at 5000, and every value from 5000 up, 9000 included, stays
// in column 5.
TEST(OBDAdaptationRules, OperatingPointPicksColumnAndRowAtTheBorders) {
    struct Case {
        double rpm;
        int column;
    } columns[] = {{0, 1}, {2000, 1}, {2001, 2}, {2999, 2}, {3000, 3}, {4999, 4}, {5000, 5}, {9000, 5}};
    for (const Case& c : columns) EXPECT_EQ(OBDAdaptColumn(c.rpm), c.column) << c.rpm;
    struct RowCase {
        int tb;
        int row;
    } rows[] = {{0, 1}, {2, 1}, {3, 2}, {5, 2}, {6, 3}, {10, 4}, {13, 4}, {14, 5}, {40, 5}};
    for (const RowCase& c : rows) EXPECT_EQ(OBDAdaptRow(c.tb), c.row) << c.tb;
}

// The release letter decides the cell text: "F" hides the value as "0", while "G" and lowercase
// "k" show it unchanged.
TEST(OBDAdaptationRules, CellsReadZeroBeforeReleaseG) {
    EXPECT_EQ(OBDAdaptCellText("7", "F"), "0");
    EXPECT_EQ(OBDAdaptCellText("7", "G"), "7");
    EXPECT_EQ(OBDAdaptCellText("-3", "k"), "-3");
}

// A stored type of 1 or 2 selects item 0 or 1, and any other value selects nothing (-1); going
// back, no selection (-1) is stored as 0. List lookups give the index of the exact value or -1:
// 2500 is the last of 16 items (index 15), and 1250 is not in the list.
TEST(OBDAdaptationRules, DropDownsMapValuesAndLeaveUnknownOnesEmpty) {
    EXPECT_EQ(OBDAdaptTypeItem(1), 0);
    EXPECT_EQ(OBDAdaptTypeItem(2), 1);
    EXPECT_EQ(OBDAdaptTypeItem(0), -1);
    EXPECT_EQ(OBDAdaptTypeItem(3), -1);
    EXPECT_EQ(OBDAdaptTypeValue(0), 1);
    EXPECT_EQ(OBDAdaptTypeValue(1), 2);
    EXPECT_EQ(OBDAdaptTypeValue(-1), 0);
    ASSERT_EQ(OBDAdaptMinRPMValues().size(), 16u);
    EXPECT_EQ(OBDAdaptListItem(OBDAdaptMinRPMValues(), 1200), 2);
    EXPECT_EQ(OBDAdaptListItem(OBDAdaptMinRPMValues(), 2500), 15);
    EXPECT_EQ(OBDAdaptListItem(OBDAdaptMinRPMValues(), 1250), -1);
    ASSERT_EQ(OBDAdaptMinTRedValues().size(), 12u);
    EXPECT_EQ(OBDAdaptListItem(OBDAdaptMinTRedValues(), 50), 7);
    EXPECT_EQ(OBDAdaptListItem(OBDAdaptMinTRedValues(), 10), -1);
}

// Tables are cleared only when the inverted or LTFT bit differs between page and device and the
// read-back shows the new value. A change in the adaptation bit alone never clears. A refused
// value or a failed write (no read-back) does not clear. If both bits changed, it is enough that
// one of them was taken.
TEST(OBDAdaptationRules, TablesAreClearedOnlyWhenTheDeviceTookAChangedModeBit) {
    const int inverted = kOBDConfigMaskInverted, ltft = kOBDConfigMaskControlLtFt, enable = kOBDConfigMaskAdaptation;
    struct Case {
        const char* name;
        int ui;
        int device;
        std::optional<int> readBack;
        bool clear;
    } cases[] = {
        {"only another bit changed", enable, 0, enable, false},
        {"inverted switched on and taken", inverted, 0, inverted, true},
        {"inverted switched off and taken", 0, inverted, 0, true},
        {"LTFT switched on and taken", ltft | enable, enable, ltft | enable, true},
        {"inverted switched on but refused", inverted, 0, 0, false},
        {"LTFT switched on, write failed", ltft, 0, std::nullopt, false},
        {"both switched, only LTFT taken", inverted | ltft, 0, ltft, true},
        {"nothing changed", inverted, inverted, inverted, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The marks come from comparing the page's value with the device's value before the write;
        // only then are they checked against the read-back.
        EXPECT_EQ(OBDAdaptClearTables(OBDAdaptWriteMarks(c.ui, c.device), c.readBack), c.clear);
    }
}

// Three gates are tested. At release F the page gate is on and the grid gate is off, with its hint
// naming 4.0G. At release B even the page gate is off, children included. When not connected every
// gate stays enabled.
TEST(OBDAdaptationRules, PageNeedsReleaseCAndGridsReleaseG) {
    const auto states = EvaluateReleaseGates(OBDAdaptationGates(), true, "F");
    ASSERT_EQ(states.size(), 3u);
    EXPECT_TRUE(states[0].enabled);
    EXPECT_FALSE(states[1].enabled);
    EXPECT_EQ(states[1].hint, "Available from version: 4.0G");
    const auto b = EvaluateReleaseGates(OBDAdaptationGates(), true, "B");
    EXPECT_FALSE(b[0].enabled);
    EXPECT_FALSE(b[0].enableChildren);
    for (const auto& s : EvaluateReleaseGates(OBDAdaptationGates(), false, "")) EXPECT_TRUE(s.enabled);
    EXPECT_EQ(OBDAdaptUnavailableText(), "[ Ezu adaptation ]\r\n\r\nAvailable from version: 4.0C");
}
