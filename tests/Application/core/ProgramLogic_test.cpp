// The logic as the program wires it to the controller: stopping and restoring the timers goes
// to the controller's UI timer and polling thread, and the controller reaches the logic's pages.
#include <gtest/gtest.h>

#include "Application/core/Config.h"
#include "Application/core/Controller.h"
#include "Application/core/ProgramLogic.h"
#include "Device/Manager.h"
#include "FakeUserInterface.h"
#include "LogicRig.h"
#include "MemoryPort.h"
#include "Services/Common.h"

namespace tesk {
namespace {

struct ProgramLogicFixture : ::testing::Test {
    ProgramLogicFixture() {
        common.SetUserInterface(&ui);
        manager.SetCommon(&common);
        logic.SetCommon(&common);
        logic.SetUserInterface(&ui);
        logic.SetNotebook(&notebook);
        logic.Create();
        logic.SetController(&controller);
    }

    test::FakeUserInterface ui;
    TCommon common;
    TConfig config{common};
    TManager manager{std::make_shared<MemoryPort>()};
    TProgramLogic logic{manager};
    TController controller{logic, manager, common, config, nullptr};
    test::FakeNotebook notebook;
};

TEST_F(ProgramLogicFixture, timersStopAndComeBackAsTheyWere) {
    struct Case {
        bool mainOn, threadOn;
    } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mainOn << c.threadOn);
        c.mainOn ? controller.TimerMainStart("test") : controller.TimerMainStop("test");
        c.threadOn ? controller.TimerThreadStart("test") : controller.TimerThreadStop("test");
        bool mainTimer = false, threadTimer = false;
        logic.StopTimers(mainTimer, threadTimer, "guarded");
        EXPECT_FALSE(controller.TimerMainEnabled());
        EXPECT_FALSE(manager.TimerThread().Enabled());
        logic.RestoreTimers(mainTimer, threadTimer, "guarded");
        EXPECT_EQ(controller.TimerMainEnabled(), c.mainOn);
        EXPECT_EQ(manager.TimerThread().Enabled(), c.threadOn);
        EXPECT_FALSE(manager.TimerThreadSkipExecute());
    }
}

TEST_F(ProgramLogicFixture, theControllerReachesTheShownPageAndTheOpenView) {
    test::FakePage page("PageStatus");
    notebook.placements["PageStatus"] = INotebook::TPlacement{0, true};
    logic.CreateBasePage(page);
    IControllerLogic& asController = logic;
    EXPECT_FALSE(asController.ViewDialogOpen());
    asController.ProcessActiveCyclicValues();
    EXPECT_TRUE(page.calls.empty()) << "no page is shown yet";
    ASSERT_TRUE(logic.ChangePage("PageStatus", 0, ""));
    page.calls.clear();
    asController.ProcessActiveCyclicValues();
    EXPECT_EQ(page.calls, std::vector<std::string>{"UpdateCyclicValues"});
    test::FakePage dialog("DlgBanks");
    logic.RegisterView(dialog);
    EXPECT_TRUE(asController.ViewDialogOpen());
    logic.UnregisterView(dialog);
}

} // namespace
} // namespace tesk
