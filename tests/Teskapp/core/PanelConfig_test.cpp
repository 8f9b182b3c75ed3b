// The driver panel configuration's rules (pages per panel type, sensor thresholds, release gates
// and their warnings, the RGB model's display rules, the link of the level colours), the colour
// picker's edit session, and the dialog's core on the application logic with the simulated
// controller: choices, settings actions and device actions.
#include "LogicRig.h"

#include "Application/core/Config.h"
#include "Model/UserWrite.h"
#include "Simulator/SimTesk.h"
#include "Tesk/TeskCatalogues.h"
#include "Tesk/TeskCommands.h"
#include "Tesk/TeskModule.h"
#include "Teskapp/core/ColorSession.h"
#include "Teskapp/core/PanelConfig.h"

#include <gtest/gtest.h>

namespace tesk {
namespace {

// Builds a release test that counts a wanted release as available when it is at or below the given
// letter. For example, Release('C') accepts 'C' and refuses 'D'.
TeskReleaseTest Release(char letter) {
    return [letter](char wanted) { return wanted <= letter; };
}

// Type 0, 6, any larger value and negative values all resolve to the "Unknown" pages with both
// flags false.
TEST(PanelConfigRules, PagesOfEveryPanelTypeAndTheUnknownOnes) {
    const struct {
        int32_t type;
        TPanelTypePages pages;
    } cases[] = {
        {0, {"Unknown", "Unknown", false, false}},   {1, {"QVX", "QVXQVY", false, false}},
        {2, {"QVY", "QVXQVY", false, false}},        {3, {"..QVZ", "QVZQVW", true, false}},
        {4, {"QVWrgb", "QVZQVW", true, true}},       {5, {"..QVWwrls", "QVZQVW", true, true}},
        {6, {"Unknown", "Unknown", false, false}},   {130, {"Unknown", "Unknown", false, false}},
        {-1, {"Unknown", "Unknown", false, false}},
    };
    for (const auto& c : cases) EXPECT_TRUE(PanelTypePages(c.type) == c.pages) << c.type;
    EXPECT_EQ(UnknownPanelTypeCaption(130), "Unknown (130)");
}

// Only the two listed sensor types have thresholds. Every other type yields a result that tests
// false.
TEST(PanelConfigRules, SensorThresholdsAndCaptions) {
    EXPECT_EQ(SensorThresholds(gls0_90), (std::array<int32_t, 4>{2, 7, 33, 72}));
    EXPECT_EQ(SensorThresholds(glsWPGH1), (std::array<int32_t, 4>{51, 102, 153, 204}));
    for (int32_t other : {0, 1, 2, 3, 5, 7}) EXPECT_FALSE(SensorThresholds(other)) << other;
    EXPECT_EQ(NegatedScaleCaption(30), "-30");
    EXPECT_EQ(NegatedScaleCaption(0), "0");
    EXPECT_EQ(AvailableFromVersionHint('J'), "Available from version: 4.0J");
}

// Going off-line accepts every choice. On line, a choice is refused when its required release is
// above the connected one. For example, gls20K at 'C' is refused for "4.0D", and the same choice
// is accepted at 'D'.
TEST(PanelConfigRules, GatesRefuseNewerChoicesOnLineOnly) {
    enum Which { Sensor, Schema, Type };
    const struct {
        Which which;
        int32_t value;
        char release;
        bool offLine;
        const char* refusedFor; // nullptr: accepted
    } cases[] = {
        {Sensor, gls20K, 'C', false, "4.0D"},  {Sensor, glsWPGH1, 'C', false, "4.0D"},
        {Sensor, glsAEB_806, 'C', false, nullptr}, {Sensor, gls20K, 'D', false, nullptr},
        {Sensor, gls20K, 'C', true, nullptr},
        {Schema, 2, 'H', false, "4.0I"},       {Schema, 1, 'H', false, nullptr},
        {Schema, 2, 'I', false, nullptr},      {Schema, 2, 'A', true, nullptr},
        {Type, 4, 'I', false, "4.0J"},         {Type, 5, 'I', false, "4.0J"},
        {Type, 2, 'H', false, "4.0I"},         {Type, 3, 'H', false, "4.0I"},
        {Type, 1, 'A', false, nullptr},        {Type, 0, 'A', false, nullptr},
        {Type, 4, 'J', false, nullptr},        {Type, 4, 'A', true, nullptr},
    };
    for (const auto& c : cases) {
        const TGate gate = c.which == Sensor   ? GateGasLevelSensor(c.value, c.offLine, Release(c.release), "Choice")
                           : c.which == Schema ? GateLowGasSchema(c.value, c.offLine, Release(c.release), "Choice")
                                               : GatePanelType(c.value, c.offLine, Release(c.release), "Choice");
        // Prints the failing case's fields with any failed expectation below.
        SCOPED_TRACE(testing::Message() << c.which << " " << c.value << " " << c.release << " " << c.offLine);
        EXPECT_EQ(gate.Accepted, c.refusedFor == nullptr);
        if (c.refusedFor) {
            // The warning is the caller's caption, then two CRLFs, then the availability text with
            // the required version.
            EXPECT_EQ(gate.Warning, std::string("Choice\r\n\r\nThis option is available from version: ") + c.refusedFor);
        }
    }
}

TEST(PanelConfigRules, RgbDisplayRules) {
    // With true, the name comes back unchanged. With false, it gets the "Border" prefix, and
    // LevelR maps to the G0 border variable.
    EXPECT_EQ(OutlineVariable("PanelRgbLedLevelG4", true), "PanelRgbLedLevelG4");
    EXPECT_EQ(OutlineVariable("PanelRgbLedLevelG4", false), "BorderPanelRgbLedLevelG4");
    EXPECT_EQ(OutlineVariable("PanelRgbLedState", false), "BorderPanelRgbLedState");
    EXPECT_EQ(OutlineVariable("PanelRgbLedLevelR", false), "BorderPanelRgbLedLevelG0");
    // Colour editing shows only for schema 1 with the second flag false.
    EXPECT_TRUE(ColorEditingShown(1, false));
    EXPECT_FALSE(ColorEditingShown(1, true));
    EXPECT_FALSE(ColorEditingShown(2, false));
    // The state LED while "Turn off" is set shows only a malfunction.
    EXPECT_FALSE(RgbStateLedShown(true, false, true, false));
    EXPECT_TRUE(RgbStateLedShown(true, false, true, true));
    EXPECT_TRUE(RgbStateLedShown(false, true, false, false));
    EXPECT_FALSE(RgbStateLedShown(false, false, false, true));
    // The test button is enabled only for 0 with the flag false.
    EXPECT_TRUE(TestButtonEnabled(0, false));
    EXPECT_FALSE(TestButtonEnabled(1, false));
    EXPECT_FALSE(TestButtonEnabled(0, true));
    for (int32_t schema : {0, 1, 4}) EXPECT_TRUE(RgbReserveOptionsEnabled(schema)) << schema;
    for (int32_t schema : {2, 3}) EXPECT_FALSE(RgbReserveOptionsEnabled(schema)) << schema;
    // With the second flag set, the result is index -1 with all three flags false.
    EXPECT_EQ(StateColorControls(true, false), (TStateColorControls{0, true, true, false}));
    EXPECT_EQ(StateColorControls(false, false), (TStateColorControls{1, true, false, true}));
    EXPECT_EQ(StateColorControls(true, true), (TStateColorControls{-1, false, false, false}));
}

TEST(PanelConfigRules, LinkDecisionAndColourTargets) {
    // The first flag false unlinks. Ask comes up only when the first flag is true, the second is
    // false and the third is true. With the third false, it links without asking.
    EXPECT_EQ(LinkDecision(false, false, true), TLinkStep::Unlink);
    EXPECT_EQ(LinkDecision(true, true, true), TLinkStep::Link);
    EXPECT_EQ(LinkDecision(true, false, true), TLinkStep::Ask);
    EXPECT_EQ(LinkDecision(true, false, false), TLinkStep::Link);
    // While linked, the threshold labels other than 0 edit G4 through the link handler. Threshold
    // 0 maps to LevelR, and the state and switch labels map to their own variables.
    const struct {
        const char* label;
        bool linked;
        const char* variable;
        bool handler;
    } cases[] = {
        {"QvwRgbLblLedStateThreshold4", false, "PanelRgbLedLevelG4", false},
        {"QvwRgbLblLedStateThreshold4", true, "PanelRgbLedLevelG4", true},
        {"QvwRgbLblLedStateThreshold2", false, "PanelRgbLedLevelG2", false},
        {"QvwRgbLblLedStateThreshold2", true, "PanelRgbLedLevelG4", true},
        {"QvwRgbLblLedStateThreshold0", true, "PanelRgbLedLevelR", false},
        {"QvwRgbLblLedStateColor", true, "PanelRgbLedState", false},
        {"QvwRgbLblLedSwitchColor", false, "PanelRgbLedSwitch", false},
    };
    for (const auto& c : cases) {
        const TColorEditTarget t = ColorEditTarget(c.label, c.linked);
        EXPECT_STREQ(t.Variable, c.variable) << c.label << c.linked;
        EXPECT_EQ(t.LinkHandler, c.handler) << c.label << c.linked;
    }
    // An unknown label gives a null variable.
    EXPECT_EQ(ColorEditTarget("Other", true).Variable, nullptr);
}

// Each tried colour is written straight to the variable and reported to the handler as a user
// change. Cancelling writes the old colour back and reports it as well, so the handler sees three
// values.
TEST(ColorSession, EveryTriedColourReachesTheVariableAndCancelRestoresIt) {
    TIntVariable colour("AppPanel:PanelRgbLedLevelG4");
    colour.SetIntValue(0x00FF00);
    std::vector<int32_t> seen;
    TColorSession session;
    session.Begin(&colour, [&](const TVariableChange& c) {
        EXPECT_EQ(c.Reason, crUserChange);
        seen.push_back(c.Variable->IntValue());
    });
    EXPECT_EQ(session.ColorOld(), 0x00FF00u);
    for (uint32_t tried : {0x0000FFu, 0xFF0000u}) session.SetColorNew(tried);
    EXPECT_EQ(colour.IntValue(), 0xFF0000);
    session.Close(false);
    EXPECT_EQ(colour.IntValue(), 0x00FF00);
    EXPECT_EQ(seen, (std::vector<int32_t>{0x0000FF, 0xFF0000, 0x00FF00}));
    EXPECT_FALSE(session.Confirmed());

    // An empty handler is accepted, and confirming keeps the last tried colour.
    session.Begin(&colour, {});
    session.SetColorNew(PresetColors()[2].Color);
    session.Close(true);
    EXPECT_EQ(colour.IntValue(), 0x0080FF);
    // An ended session keeps neither the variable nor the handler.
    session.End();
    session.SetColorNew(0x123456);
    EXPECT_EQ(colour.IntValue(), 0x0080FF);
    EXPECT_EQ(session.Variable(), nullptr);
}

TEST(ColorSession, CaptionsPresetsAndPlacement) {
    // The low byte is read as red, so 0x0080FF gives (255,128,0).
    EXPECT_EQ(ColorCaption(0x0080FF), "RGB: (255,128,0)");
    EXPECT_STREQ(PresetColors()[0].Hint, "Color: RED");
    EXPECT_EQ(PresetColors()[0].Color, 0x0000FFu);
    EXPECT_EQ(PresetColors()[7].Color, 0xFFFF80u); // aqua (128, 255, 255)
    const TRect screen{0, 0, 1280, 800};
    const TRect inside = PlaceOnScreen(100, 120, 250, 270, screen);
    EXPECT_EQ(inside.X, 100);
    EXPECT_EQ(inside.Y, 120);
    // The window is clamped to the screen's right and bottom: 1280 - 250 = 1030 and 800 - 270 =
    // 530.
    const TRect clamped = PlaceOnScreen(1200, 700, 250, 270, screen);
    EXPECT_EQ(clamped.X, 1030);
    EXPECT_EQ(clamped.Y, 530);
    // A negative position is clamped to the screen's left edge.
    EXPECT_EQ(PlaceOnScreen(-40, -10, 250, 270, screen).X, 0);
}

// rig, config, locked and panel are built in declaration order, so panel is built after rig and
// config, which it refers to. The device-locked lambda reads locked on each call, so tests can
// toggle it between actions.
struct PanelConfigOnLogic : ::testing::Test {
    PanelConfigOnLogic() {
        rig.logic.SetDeviceLocked([this] { return locked; });
    }
    void Connect(char release) {
        // The release letter is set under the simulator's lock before connecting, so the gates see
        // it.
        rig.sim.Locked([release](sim::Simulator& s) { s.Controller().identity.release = release; });
        ASSERT_TRUE(rig.Connect());
    }
    int32_t Int(const char* name) { return rig.UI(name).IntValue(); }
    std::vector<int> SimActions() {
        // Returns the actions recorded by the simulated controller, read under its lock.
        return rig.sim.Locked([](sim::Simulator& s) { return s.Controller().tesk->actions; });
    }

    test::LogicRig rig;
    TConfig config{rig.common};
    bool locked = false;
    TPanelConfig panel{rig.logic, rig.logic.Setup().Tesk(), rig.common, &config};
};

// Choosing a sensor type writes its preset thresholds. Choosing the current type again keeps any
// edits, and a newer type on line is refused with a message.
TEST_F(PanelConfigOnLogic, SensorChoiceBringsItsThresholdsAndIsGatedOnLine) {
    Connect('C');
    EXPECT_TRUE(panel.ChooseGasLevelSensor(gls0_90, "0-90"));
    EXPECT_EQ(Int("ConfigGasLevelSensor"), gls0_90);
    EXPECT_EQ((std::array{Int("PanelLedThreshold0"), Int("PanelLedThreshold1"), Int("PanelLedThreshold2"),
                          Int("PanelLedThreshold3")}),
              (std::array<int32_t, 4>{2, 7, 33, 72}));
    // The current type again changes nothing.
    UserSetIntValue(rig.UI("PanelLedThreshold0"), 9);
    EXPECT_TRUE(panel.ChooseGasLevelSensor(gls0_90, "0-90"));
    EXPECT_EQ(Int("PanelLedThreshold0"), 9);
    // Another type resets them to their defaults.
    EXPECT_TRUE(panel.ChooseGasLevelSensor(glsAEB_1050, "AEB"));
    EXPECT_NE(Int("PanelLedThreshold0"), 9);

    // A refused choice leaves the stored sensor unchanged and shows the gate's warning.
    EXPECT_FALSE(panel.ChooseGasLevelSensor(gls20K, "20K"));
    EXPECT_EQ(Int("ConfigGasLevelSensor"), glsAEB_1050);
    ASSERT_FALSE(rig.ui.boxes.empty());
    EXPECT_EQ(rig.ui.boxes.back().text, "20K\r\n\r\nThis option is available from version: 4.0D");

    // Once off-line, the same choice is accepted regardless of release.
    rig.manager.SetOffLineMode(true);
    EXPECT_TRUE(panel.ChooseGasLevelSensor(gls20K, "20K"));
    EXPECT_EQ(Int("ConfigGasLevelSensor"), gls20K);
}

TEST_F(PanelConfigOnLogic, PanelTypeAndStateColourChoices) {
    Connect('I');
    // QVWrgb needs release 'J', so at 'I' it is refused, while QVY is accepted.
    EXPECT_FALSE(panel.ChoosePanelType(dptQVWrgb, "QVW"));
    EXPECT_TRUE(panel.ChoosePanelType(dptQVY, "QVY"));
    EXPECT_EQ(Int("DriverPanelType"), dptQVY);
    EXPECT_TRUE(panel.ChooseLowGasSchema(2, "4 levels"));
    // Choice 2 is stored as 3.
    EXPECT_EQ(Int("PanelLowGasLevelIndicMethod"), 3);
    panel.SetStateColor(true);
    panel.SetStateColorDisabled(true);
    EXPECT_NE(Int("OptionPanelLedStateColor"), 0);
    EXPECT_NE(Int("OptionPanelLedStateColorDisabled"), 0);
}

TEST_F(PanelConfigOnLogic, DeviceActionsBeepWhenLockedWarnBeforeTheirReleaseAndRunOtherwise) {
    Connect('H');
    locked = true;
    // While locked, an action only beeps.
    EXPECT_EQ(panel.DeviceDoAction("QvwRgbBtnTestLedBright"), TDeviceActionStep::Beep);
    EXPECT_EQ(rig.ui.beeps.size(), 1u);
    locked = false;
    // At 'H', the bright-LED test is below its release 'J', so the action only warns with the
    // version hint.
    EXPECT_EQ(panel.DeviceDoAction("QvwRgbBtnTestLedBright"), TDeviceActionStep::Warn);
    EXPECT_EQ(rig.ui.boxes.back().text, "Available from version: 4.0J");
    EXPECT_EQ(panel.DeviceDoAction("BtnBuzzerTest"), TDeviceActionStep::Run);
    EXPECT_EQ(panel.DeviceDoAction("QvxBtnSetAutoCalibrationMode"), TDeviceActionStep::Run);
    // Only the two actions that ran reach the simulated controller, in call order.
    EXPECT_EQ(SimActions(), (std::vector<int>{doACT_APP_buzzerBeep, doACT_APP_enableGasLevelSensCalibrMode}));
    // The cursor came back after each action.
    EXPECT_EQ(rig.ui.cursor(), 0);
}

TEST_F(PanelConfigOnLogic, SettingsActionsWorkOnThePanelSectionOnly) {
    Connect('K');
    // Each settings button succeeds with the false flag.
    for (TSettingsButton b : {sbRead, sbWrite, sbStandard}) EXPECT_TRUE(panel.SettingsAction(b, false)) << b;
    const size_t writesBefore = rig.Received(cmdTeskWriteConfiguration);
    panel.WriteSettings();
    // WriteSettings sends exactly one write-configuration command.
    EXPECT_EQ(rig.Received(cmdTeskWriteConfiguration), writesBefore + 1);
    UserSetIntValue(rig.UI("PanelBuzzerVolume"), 7);
    // As the logic does before a read: the user's unwritten edits give way.
    rig.logic.MarkUIStateVariablesClean();
    EXPECT_TRUE(panel.SettingsAction(sbRead, true));
    // The read replaces the edited volume with the controller's value.
    EXPECT_NE(Int("PanelBuzzerVolume"), 7);
}

// Linking with differing level colours asks first. Cancel leaves every colour as it was, and OK
// copies G4 into every linked level and sets the config flag.
TEST_F(PanelConfigOnLogic, LinkAsksBeforeOverwritingDifferentColours) {
    Connect('K');
    UserSetIntValue(rig.UI("PanelRgbColorSchema"), 1);
    UserSetIntValue(rig.UI("PanelRgbLedLevelG4"), 0x0000FF);
    UserSetIntValue(rig.UI("PanelRgbLedLevelG1"), 0x00FF00);
    rig.ui.answers = {mrCancel};
    EXPECT_FALSE(panel.ApplyLink(true, true));
    EXPECT_EQ(Int("PanelRgbLedLevelG1"), 0x00FF00);
    EXPECT_EQ(rig.ui.boxes.back().caption, "Link gas level LEDs");
    rig.ui.answers = {mrOk};
    EXPECT_TRUE(panel.ApplyLink(true, true));
    for (const char* level : kLinkedLevelColors) EXPECT_EQ(Int(level), 0x0000FF) << level;
    EXPECT_TRUE(config.SelectAllLevelLeds);
    EXPECT_TRUE(panel.LinkedBackground());
    // A refresh (no click) never asks and never copies.
    const size_t boxes = rig.ui.boxes.size();
    UserSetIntValue(rig.UI("PanelRgbLedLevelG2"), 0x123456);
    // The false second argument is a refresh. It keeps the link, asks nothing and leaves the
    // differing G2 colour alone.
    EXPECT_TRUE(panel.ApplyLink(true, false));
    EXPECT_EQ(Int("PanelRgbLedLevelG2"), 0x123456);
    EXPECT_EQ(rig.ui.boxes.size(), boxes);
    // Unlinking returns false and clears the config flag.
    EXPECT_FALSE(panel.ApplyLink(false, true));
    EXPECT_FALSE(config.SelectAllLevelLeds);
}

} // namespace
} // namespace tesk
