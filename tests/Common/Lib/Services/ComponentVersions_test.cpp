#include <gtest/gtest.h>

#include <stdexcept>

#include "Services/ComponentVersions.h"

using namespace tesk;

TEST(ComponentVersions, keywordTextsAreStrippedAndANameRegistersOnce) {
    RegisterComponentVersion("RwNotebook", "$Revision: 5136 $", "$Date: 2011-02-02 10:36:31 +0100 (Wed, 02 Feb 2011) $");
    RegisterComponentVersion("TimerThread", "1.0.0", "2024-06-11");
    try {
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
