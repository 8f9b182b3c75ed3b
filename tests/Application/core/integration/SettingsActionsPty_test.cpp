// Read, Write and Standard by hand through the controller's commands, with the polling thread
// running and the simulated controller on a pseudo-terminal: a write reaches the device and comes
// back on the next read; the standard values change the page, not the device.
#include "../ControllerSettingsRig.h"

#include "Simulator/SimTesk.h"

#include <gtest/gtest.h>

namespace tesk {
namespace {

TEST(SettingsActionsPty, writeReadAndStandardByHand) {
    test::ControllerSettingsRig rig(true);
    rig.logic.SetStandardSettings(TSectionNames{snAppBasic});
    const int standard = rig.InjectorsValue();
    ASSERT_TRUE(rig.Connect());
    rig.controller.TimerThreadStart("test");
    rig.controller.Actions().SetChecked("ActSettingsAutoSave", false);

    rig.Edit();
    const int written = rig.InjectorsValue();
    rig.ui.answers = {mrYes};
    rig.controller.Execute("ActSettingsWrite");
    ASSERT_EQ(rig.ui.boxes.size(), 1u) << "the warranty question";
    EXPECT_EQ(rig.sim.Locked([](sim::Simulator& s) { return s.Controller().tesk->writes[cmdTeskWriteConfiguration]; }), 1);
    EXPECT_FALSE(rig.logic.UIState()->Modified());
    EXPECT_TRUE(rig.manager.TimerThread().Enabled()) << "polling resumes after the write";

    rig.Edit();
    ASSERT_NE(rig.InjectorsValue(), written);
    rig.controller.Execute("ActSettingsRead");
    EXPECT_EQ(rig.InjectorsValue(), written) << "the device kept what was written";
    EXPECT_FALSE(rig.logic.UIState()->Modified());

    ASSERT_NE(rig.InjectorsValue(), standard);
    rig.controller.Execute("ActSettingsStandard");
    EXPECT_EQ(rig.InjectorsValue(), standard);
    EXPECT_EQ(rig.sim.Locked([](sim::Simulator& s) { return s.Controller().tesk->writes[cmdTeskWriteConfiguration]; }), 1)
        << "Standard writes nothing by itself";
    EXPECT_EQ(rig.ui.beeps.size(), 1u) << "nothing refused: the only sound was the warranty question's";
}

} // namespace
} // namespace tesk
