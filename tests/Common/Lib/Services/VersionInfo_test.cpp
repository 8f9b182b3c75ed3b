/*
 * Reads the version block of the running program and compares its fields with what the resources
 * report. It then shows that another executable without such a block yields empty fields and keeps
 * the name it was given.
 */
#include <gtest/gtest.h>

#include "Services/Common.h"
#include "Services/Resources.h"
#include "Services/VersionInfo.h"

using namespace tesk;

TEST(VersionInfo, theRunningProgramsBlockIsReadAndOtherFilesHaveNone) {
    TVersionInfo info;
    info.Execute();
    EXPECT_EQ(info.FileDescription, "Zelt_Kova");
    EXPECT_EQ(info.FileVersion, ProgramVersionInfo().FileVersion);
    EXPECT_EQ(info.ProductName, "ZELT_KOVA");
    EXPECT_EQ(info.Comments, ""); // not in the block
    EXPECT_EQ(ProgramProductName(), "Zelt_Kova");

    TVersionInfo other;
    other.ExeName = "/bin/sh";
    other.Execute();
    EXPECT_EQ(other.FileDescription, "");
    EXPECT_EQ(other.ExeName, "/bin/sh");
}
