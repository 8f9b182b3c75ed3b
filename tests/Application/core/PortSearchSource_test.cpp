/*
 * Checks that TLogicPortSearchSource reports the logic's search state and the manager's
 * compatibility in its snapshot. It also checks that search labels are passed to the callback the
 * source was given.
 */
#include "Application/core/PortSearchSource.h"

#include "BaseLogicFixture.h"
#include "FakeUserInterface.h"
#include "Services/Common.h"

#include <gtest/gtest.h>

namespace tesk {
namespace {

TEST(PortSearchSource, TheDialogSeesTheLogicsSearchAndTheManagersConnection) {
    TManager manager;
    test::FakeUserInterface ui;
    test::TestLogic logic{manager};
    test::FakeFormFactory forms{logic};
    Common().SetUserInterface(&ui);
    logic.SetUserInterface(&ui);
    logic.SetFormFactory(&forms);
    logic.Create();

    std::vector<std::string> shown;
    TLogicPortSearchSource source(logic, [&](const std::string& text) { shown.push_back(text); });
    // A freshly created logic has no search running, no label and no ports. The UI is set on
    // Common before Create and reset to null at the end.
    TPortSearchSnapshot snapshot = source.PortSearchSnapshot();
    EXPECT_FALSE(snapshot.inProgress);
    EXPECT_FALSE(snapshot.hasSearchLabel); // no search has set a label
    EXPECT_EQ(snapshot.portCount, 0);
    // Without a running search the dialog closes at its first look.
    EXPECT_TRUE(ConnectionDialogView(snapshot).close);

    manager.SetDeviceCompatible(true);
    EXPECT_TRUE(source.PortSearchSnapshot().compatible);
    source.ShowSearchLabel("Searching for device (COM2)");
    EXPECT_EQ(shown, (std::vector<std::string>{"Searching for device (COM2)"}));
    Common().SetUserInterface(nullptr);
}

} // namespace
} // namespace tesk
