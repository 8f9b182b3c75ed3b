// The OBD live data page's rows, box states and display fitting.
#include "Pages/core/OBDLiveDataRules.h"

#include <gtest/gtest.h>

#include <set>

using namespace tesk;

TEST(OBDLiveDataRules, TableHoldsTwentySixDictionaryValuesWithDistinctBoxes) {
    // Each row adds its inDictionary flag as 0 or 1. The set size equals the row count only when
    // no two rows share a box name.
    int dictionary = 0;
    std::set<std::string> boxes;
    for (const TOBDLiveRow& row : OBDLiveRows()) {
        dictionary += row.inDictionary;
        boxes.insert(row.box);
    }
    EXPECT_EQ(dictionary, 26);
    EXPECT_EQ(boxes.size(), OBDLiveRows().size());
}

TEST(OBDLiveDataRules, AnAllowBitFindsTheRowsOfItsPid) {
    // PID 0x03 maps to exactly one row, while 0x01 has no row.
    EXPECT_EQ(OBDLiveRowsOfPid(0x03).size(), 1u);
    EXPECT_TRUE(OBDLiveRowsOfPid(0x01).empty());
}

TEST(OBDLiveDataRules, AdaptationLocksTheTrimsLambdaOneUegoAndFuelStatusOnly) {
    const std::set<std::string> locked = {"OBDStFtB1", "OBDStFtB2", "OBDLtFtB1", "OBDLtFtB2",
                                          "OBDLambda1B1", "OBDLambda1B2", "OBDLambdaUEGOCurrent1",
                                          "OBDLambdaUEGOCurrent5", "OBDLambdaUEGOVoltage1", "OBDLambdaUEGOVoltage5",
                                          "OBDFuelSystemStatusB1"};
    for (const TOBDLiveRow& row : OBDLiveRows()) {
        SCOPED_TRACE(row.variable);
        // With all four flags set, every box is visible and only the listed trim, lambda, UEGO and
        // fuel-status boxes are disabled. With the last two flags cleared, those boxes are enabled
        // again.
        const TOBDLiveBoxState on = OBDLiveBoxState(row, true, true, true, true);
        EXPECT_TRUE(on.visible);
        EXPECT_EQ(on.enabled, !locked.count(row.variable));
        EXPECT_TRUE(OBDLiveBoxState(row, true, true, false, false).enabled);
    }
}

TEST(OBDLiveDataRules, UnsupportedOrDisconnectedHidesTheBox) {
    // The first row of PID 0x0C is used as the RPM box. Clearing either of the first two flags
    // hides it, and clearing the first also disables it, yet the box still reads as checked.
    const TOBDLiveRow& rpm = *OBDLiveRowsOfPid(0x0C).at(0);
    EXPECT_FALSE(OBDLiveBoxState(rpm, false, true, true, false).visible);
    EXPECT_FALSE(OBDLiveBoxState(rpm, false, true, true, false).enabled);
    EXPECT_FALSE(OBDLiveBoxState(rpm, true, false, true, false).visible);
    EXPECT_TRUE(OBDLiveBoxState(rpm, false, false, true, false).checked);
}

TEST(OBDLiveDataRules, ExtraValuesAndUegoToggle) {
    ASSERT_EQ(OBDExtraLiveDataVariables().size(), 5u);
    EXPECT_STREQ(OBDExtraLiveDataVariables()[3], "OBDBarometricPressure");
    // The UEGO type only alternates between 0 and 1.
    EXPECT_EQ(OBDNextUegoType(0), 1);
    EXPECT_EQ(OBDNextUegoType(1), 0);
}

