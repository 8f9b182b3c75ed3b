/*
 * Tests the process-wide component version list. A TComponentVersionRegistry object in scope turns
 * recording on, and RegisterComponentVersion adds a name with a version text and a date text.
 * ComponentVersions then returns the entries in the order they were registered. In the cases
 * shown, keyword wrappers such as "$Revision: … $" are reduced to their value, and the two texts
 * are joined with " / ". Registering a name twice throws std::logic_error.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "Services/ComponentVersions.h"

using namespace tesk;

TEST(ComponentVersions, keywordTextsAreStrippedAndANameRegistersOnce) {
    TComponentVersionRegistry registry;
    // Worked example: "$Revision: 5136 $" gives 5136, and the long date text keeps only its day,
    // 2011-02-02, so the entry reads "5136 / 2011-02-02".
    RegisterComponentVersion("RwNotebook", "$Revision: 5136 $", "$Date: 2011-02-02 10:36:31 +0100 (Wed, 02 Feb 2011) $");
    // Texts without keyword wrappers pass through unchanged.
    RegisterComponentVersion("TimerThread", "1.0.0", "2024-06-11");
    try {
        // A repeated name throws even with different texts, and the first entry stays, as the size
        // of two below shows.
        RegisterComponentVersion("RwNotebook", "$Revision: 1 $", "$Date: 2020-01-01 $");
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "RegisterComponentVersion: component RwNotebook is already registered");
    }
    const auto versions = ComponentVersions();
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[0].Name, "RwNotebook");
    EXPECT_EQ(versions[0].Version, "5136 / 2011-02-02");
    EXPECT_EQ(versions[1].Version, "1.0.0 / 2024-06-11");
}

TEST(ComponentVersions, withoutARegistryNothingIsRecorded) {
    // With no registry alive the call neither throws nor records anything.
    RegisterComponentVersion("YEdits", "$Revision: 1 $", "$Date: 2020-01-01 $");
    EXPECT_TRUE(ComponentVersions().empty());
    {
        TComponentVersionRegistry registry;
        RegisterComponentVersion("YEdits", "$Revision: 1 $", "$Date: 2020-01-01 $");
        EXPECT_EQ(ComponentVersions().size(), 1u);
    }
    // Destroying the registry at the end of the block drops its entries, so nothing carries over
    // into other tests.
    EXPECT_TRUE(ComponentVersions().empty());
}

TEST(ComponentVersions, theProgramsTenUnitsRegisterInOrder) {
    TComponentVersionRegistry registry;
    RegisterProgramComponentVersions();
    const auto versions = ComponentVersions();
    std::vector<std::string> names;
    for (const auto& v : versions) {
        names.push_back(v.Name);
        // Every unit's version text must have had its keyword wrappers stripped.
        EXPECT_EQ(v.Version.find('$'), std::string::npos) << v.Version;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"YEdits", "VersionInfo", "WaitForm", "RwNotebook", "ComMultiPort",
                                               "TimerThread", "ResizeHelper", "SelectedImage", "DigitalDisplay",
                                               "DipSwitch"}));
    EXPECT_EQ(versions[3].Version, "5136 / 2011-02-02");
    // The program's list repeats names already registered here, so a second call throws.
    EXPECT_THROW(RegisterProgramComponentVersions(), std::logic_error);
}
