// The OBD live data page's rows, box states and display fitting.
#include "Pages/core/OBDLiveDataRules.h"

#include <gtest/gtest.h>

#include <set>

using namespace tesk;

TEST(OBDLiveDataRules, TableHoldsTwentySixDictionaryValuesWithDistinctBoxes) {
    int dictionary = 0;
    std::set<std::string> boxes;
    for (const TOBDLiveRow& row : OBDLiveRows()) {
        dictionary += row.inDictionary;
        boxes.insert(row.box);
    }
    EXPECT_EQ(dictionary, 26);
    EXPECT_EQ(boxes.size(), OBDLiveRows().size());
}

TEST(OBDLiveDataRules, ChangedVariablesFindTheirRowAndStrangersThrow) {
    EXPECT_EQ(OBDLiveRowOf("OBDRPM").pid, 0x0C);
    EXPECT_STREQ(OBDLiveRowOf("OBDLambdaUEGOVoltage5Ratio").variable, "OBDLambdaUEGOVoltage5");
    EXPECT_STREQ(OBDLiveRowOf("OBDFuelSystemStatusB2").box, "ChBOBDFuelSysStat");
    EXPECT_THROW(OBDLiveRowOf("OBDNoSuchValue"), std::logic_error);
    try {
        OBDLiveRowOf("Foo");
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Unhandled Foo");
    }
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
        const TOBDLiveBoxState on = OBDLiveBoxState(row, true, true, true, true);
        EXPECT_TRUE(on.visible);
        EXPECT_EQ(on.enabled, !locked.count(row.variable));
        EXPECT_TRUE(OBDLiveBoxState(row, true, true, false, false).enabled);
    }
}

TEST(OBDLiveDataRules, UnsupportedOrDisconnectedHidesTheBox) {
    const TOBDLiveRow& rpm = OBDLiveRowOf("OBDRPM");
    EXPECT_FALSE(OBDLiveBoxState(rpm, false, true, true, false).visible);
    EXPECT_FALSE(OBDLiveBoxState(rpm, false, true, true, false).enabled);
    EXPECT_FALSE(OBDLiveBoxState(rpm, true, false, true, false).visible);
    EXPECT_TRUE(OBDLiveBoxState(rpm, false, false, true, false).checked);
}

TEST(OBDLiveDataRules, ExtraValuesAndUegoToggle) {
    ASSERT_EQ(OBDExtraLiveDataVariables().size(), 5u);
    EXPECT_STREQ(OBDExtraLiveDataVariables()[3], "OBDBarometricPressure");
    EXPECT_EQ(OBDNextUegoType(0), 1);
    EXPECT_EQ(OBDNextUegoType(1), 0);
}

TEST(OBDLiveDataRules, DisplayKeepsItsFirstAspectRatioAndStaysInsideItsShape) {
    int ratio = 0;
    TOBDDisplayFit fit = OBDFitDisplay(ratio, 5, 100, 40, 210, 100);
    EXPECT_EQ(ratio, 250);
    EXPECT_EQ(fit.width, 200);
    EXPECT_EQ(fit.height, 80);
    EXPECT_EQ(fit.top, 10);
    fit = OBDFitDisplay(ratio, 5, 200, 80, 410, 100); // too wide for the height: capped
    EXPECT_EQ(fit.height, 96);
    EXPECT_EQ(fit.top, 2);
}
