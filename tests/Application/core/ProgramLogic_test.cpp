// The logic as the program wires it to the controller: stopping and restoring the timers goes
// to the controller's UI timer and polling thread, and the controller reaches the logic's pages.
#include <gtest/gtest.h>

#include <filesystem>

#include "Application/core/Config.h"
#include "Application/core/Controller.h"
#include "Application/core/ProgramLogic.h"
#include "Device/Manager.h"
#include "FakeUserInterface.h"
#include "LogicRig.h"
#include "MemoryPort.h"
#include "ControllerRig.h"
#include "Services/IniFile.h"
#include "TestFolder.h"
#include "Services/Common.h"

namespace tesk {
namespace {

// These steps run after every member is built. The UI and TCommon are wired before logic.Create(),
// and the controller is handed over only after Create.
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
    // Members are built in declaration order, so the controller must stay below logic, manager,
    // common and config, whose references it takes.
    TController controller{logic, manager, common, config, nullptr};
    test::FakeNotebook notebook;
};

TEST_F(ProgramLogicFixture, timersStopAndComeBackAsTheyWere) {
    struct Case {
        bool mainOn, threadOn;
    } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    // Covers all four on/off pairs. StopTimers records each timer's state in the out flags while
    // turning both off, and RestoreTimers turns back on only those that were on.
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
        // After the restore, the thread timer's skip flag is clear again in every case.
        EXPECT_FALSE(manager.TimerThreadSkipExecute());
    }
}

TEST_F(ProgramLogicFixture, theControllerReachesTheShownPageAndTheOpenView) {
    test::FakePage page("PageStatus");
    // The page needs a notebook placement before ChangePage can show it.
    notebook.placements["PageStatus"] = INotebook::TPlacement{0, true};
    logic.CreateBasePage(page);
    IControllerLogic& asController = logic;
    EXPECT_FALSE(asController.ViewDialogOpen());
    asController.ProcessActiveCyclicValues();
    EXPECT_TRUE(page.calls.empty()) << "no page is shown yet";
    ASSERT_TRUE(logic.ChangePage("PageStatus", 0, ""));
    // ChangePage itself may call the page, so the log is cleared to count only the cyclic update
    // that follows.
    page.calls.clear();
    asController.ProcessActiveCyclicValues();
    EXPECT_EQ(page.calls, std::vector<std::string>{"UpdateCyclicValues"});
    test::FakePage dialog("DlgBanks");
    // Registering any view makes ViewDialogOpen true. The local dialog is unregistered before it
    // goes out of scope.
    logic.RegisterView(dialog);
    EXPECT_TRUE(asController.ViewDialogOpen());
    logic.UnregisterView(dialog);
}

TEST_F(ProgramLogicFixture, aPortChangeForgetsTheSettingsFileName) {
    // The fake UI hands this path to the load dialog. The file does not exist, yet the controller
    // keeps its name without the folder, and InitPort then clears it.
    ui.filePaths.push_back("/nonexistent/car.ddf");
    controller.ActFileLoadConfigFileExecute(false);
    ASSERT_EQ(controller.LastOpenSaveConfigFileName(), "car.ddf");
    logic.InitPort(3, false, false);
    EXPECT_EQ(controller.LastOpenSaveConfigFileName(), "");
}

// An off-line settings file of a Pro controller re-plans the window through the controller: the
// view menu shows the Pro view and the window follows the hardware.
TEST_F(ProgramLogicFixture, anOffLineFileOfAProControllerReplansTheWindow) {
    const std::filesystem::path folder = NewTestFolder("tesk-programlogic-");
    const std::string file = (folder / "pro.ddf").string();
    test::FakeMainForm form;
    controller.SetBrenmoForm(&form);
    manager.SetOffLineMode(true);
    // The saved file is rewritten with the firmware version and hardware texts of a Pro
    // controller. It is then loaded with no question asked and every answer Yes.
    ASSERT_TRUE(logic.SaveConfig(file, manager.PrepareFileSections()));
    {
        TIniFile ini;
        ASSERT_TRUE(ini.LoadFromFile(file));
        ini.WriteString("Info", "VersionFirmware",
                        "Tesk - Zelt PRO+: 4.0E r3, 2020-10-26, 12:34:56 | Bootloader: 2.1 r4, 2019-01-02, 01:02:03");
        ini.WriteString("Info", "FirmwareInfo", "Serial number: 12345010620 | Hardware: 3 94R 6 15/06/20 1.2r3 2.0r1 | 7 8 9");
        ASSERT_TRUE(ini.SaveToFile(file));
    }
    TLoadConfigRequest request{.Sections = manager.PrepareFileSections()};
    request.WriteWithoutQuestion = true;
    ui.defaultAnswer = mrYes;
    logic.LoadConfig(file, request);
    // This load must set window view 3, with the Pro view action checked and the Standard one not.
    EXPECT_EQ(config.WindowView, 3);
    EXPECT_TRUE(controller.Actions().Checked("ActViewDevicePro"));
    EXPECT_FALSE(controller.Actions().Checked("ActViewDeviceStandard"));
    EXPECT_GE(form.Count("UpdateGUIToHardware"), 1);
    // The form is a local of this test, so the controller lets go of it before the form is
    // destroyed.
    controller.SetBrenmoForm(nullptr);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace tesk
