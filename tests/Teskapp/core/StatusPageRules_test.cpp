// The status page's rules: exactly six quick-start actions, the version rows (the adapter-alone
// program shows the adapter in the controller's row) and the version panel's height.
#include "Teskapp/core/StatusPageRules.h"

#include <gtest/gtest.h>

using namespace tesk;

TEST(StatusPageRules, quickStartTakesExactlySixActions) {
    // Of the counts tried only 6 passes, and 0, 5 and 7 throw std::invalid_argument; the real
    // action list must have kQuickStartButtonCount entries.
    EXPECT_NO_THROW(CheckQuickStartActions(6));
    EXPECT_EQ(StatusPageQuickActions().size(), kQuickStartButtonCount);
    for (size_t wrong : {0, 5, 7}) EXPECT_THROW(CheckQuickStartActions(wrong), std::invalid_argument) << wrong;
}

TEST(StatusPageRules, versionRowsFollowTheProductInformation) {
    TProductInfoArray info;
    // Each entry pairs a text with a flag that reaches its row unchanged: the adapter entries
    // carry true into the row's third field.
    info[piSWVer] = {"TeskKova 1.0.0.1, TeskKova", false};
    info[piFWVer] = {"Zelt: 4.0K", false};
    info[piFWInfo] = {"SN 123", false};
    info[piADVer] = {"Adapter: 2.0C (bootloader)", true};
    info[piADInfo] = {"SN 77", true};

    const TStatusPageVersions normal = StatusPageVersions(info, false);
    EXPECT_EQ(normal.Program, "TeskKova 1.0.0.1, TeskKova");
    EXPECT_EQ(normal.Controller, (TVersionRow{"Gas ECU version:", "Zelt: 4.0K", false, "SN 123"}));
    EXPECT_EQ(normal.Adapter, (TVersionRow{"OBD Adapter version:", "Adapter: 2.0C (bootloader)", true, "SN 77"}));

    const TStatusPageVersions alone = StatusPageVersions(info, true);
    // With the second argument true the controller row is the adapter's label, version, flag and
    // info.
    EXPECT_EQ(alone.Controller, normal.Adapter);
}

TEST(StatusPageRules, adapterAloneCutsOneRowOffTheVersionPanel) {
    EXPECT_EQ(VersionPanelHeight(96, 30, 52, false), 96);
    // Without the adapter the panel loses 22 pixels here, which is 52 minus 30.
    EXPECT_EQ(VersionPanelHeight(96, 30, 52, true), 74);
}
