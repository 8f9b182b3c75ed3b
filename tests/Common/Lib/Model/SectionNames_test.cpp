/*
 * Checks the section-name enumeration and its two set types. Each section ordinal maps to its
 * word, and full variable names join and split as "Section:Name". Section sets iterate in ordinal
 * order, and thread options pack into the low bits of a 32-bit value.
 */
#include "Model/SectionNames.h"
#include "Model/Variables.h"

#include <gtest/gtest.h>

using namespace tesk;

TEST(SectionNames, WordsAreTheMemberNamesWithoutPrefix) {
    // 68 sections give ordinals 0 to 67, with snTestMode last at 67.
    EXPECT_EQ(kSectionNameCount, 68u);
    struct Case { TSectionName section; int ordinal; const char* word; };
    for (Case c : {Case{snUnknown, 0, ""}, Case{snLocal, 1, "Local"}, Case{snAppReadings, 10, "AppReadings"},
                   Case{snAppBasic, 11, "AppBasic"}, Case{snAppMapCorrsValuesB2, 30, "AppMapCorrsValuesB2"},
                   Case{snAppATDvalues, 46, "AppATDvalues"}, Case{snAdapterTest, 52, "AdapterTest"},
                   Case{snOBDExtdReadings, 59, "OBDExtdReadings"}, Case{snAIOLam2EmuRect, 65, "AIOLam2EmuRect"},
                   Case{snTestMode, 67, "TestMode"}}) {
        EXPECT_EQ(static_cast<int>(c.section), c.ordinal) << c.word;
        EXPECT_EQ(GetSectionName(c.section), c.word);
    }
}

TEST(SectionNames, FullNamesSplitBackIntoSectionAndName) {
    const std::string full = MakeVariableName(snAppBasic, "ConfigFuelType");
    EXPECT_EQ(full, "AppBasic:ConfigFuelType");
    TByteVariable v(full);
    EXPECT_EQ(v.Section(), "AppBasic");
    EXPECT_EQ(v.Name(), "ConfigFuelType");

    // The unknown section has an empty word, so its full name starts with a bare colon and splits
    // back to an empty section.
    EXPECT_EQ(MakeVariableName(snUnknown, "X"), ":X");
    TByteVariable bare(MakeVariableName(snUnknown, "X"));
    EXPECT_EQ(bare.Section(), "");
    EXPECT_EQ(bare.Name(), "X");
}

TEST(SectionNames, SetsWalkInOrdinalOrderAndThreadOptionsFit32Bits) {
    const TSectionNames sections{snAppPanel, snDevInfo, snAppBasic};
    std::vector<TSectionName> walked(sections.begin(), sections.end());
    // The walk follows ordinals, not the order of insertion.
    EXPECT_EQ(walked, (std::vector<TSectionName>{snDevInfo, snAppBasic, snAppPanel}));
    EXPECT_TRUE(TSectionNames{snTestMode}.Contains(snTestMode));

    EXPECT_EQ(kTimerThreadOptionCount, 23u);
    // 23 options fill bits 0 to 22, so all of them give 0x7FFFFF.
    EXPECT_EQ(TThreadOptions::All().Bits(), 0x7FFFFFu);
    EXPECT_EQ(TThreadOptions{optAIORealVariables}.Bits(), 1u << 22);
    const TThreadOptions initial{optRealVariables, optOBDRealVariables, optAIORealVariables};
    // 0x500001 is bits 0, 20 and 22, and FromBits rebuilds the same set.
    EXPECT_EQ(initial.Bits(), 0x500001u);
    EXPECT_EQ(TThreadOptions::FromBits(0x500001u), initial);
}
