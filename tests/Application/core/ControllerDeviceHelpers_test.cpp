// The controller's device-side helper commands: the fuel-switch table, the emulators, the RPM
// divider, the debug counters, the wrong driver panel and the OBD auto-connect rules.
#include "ControllerRig.h"

#include "Application/core/ControllerHelpers.h"
#include "Model/UserWrite.h"
#include "OBD/ModuleOBD.h"
#include "Simulator/SimTesk.h"
#include "Tesk/TeskCommands.h"

#include <gtest/gtest.h>

namespace tesk {
namespace {

using test::ControllerRig;

// In state 1 with release E, a switch that is on goes to petrol (sequentially for a normal press,
// at once otherwise) and a switch that is off goes to gas (with conditions or at once); without
// release E, state 1 gives petrol at once; state 2 gives gas at once even for a normal press;
// states 0 and 6 give petrol at once.
TEST(ControllerHelpers, FuelSwitchActionByStateReleaseSwitchAndButton) {
    struct Case {
        int state;
        bool releaseE, switchOn, normal;
        int action;
    };
    const Case cases[] = {
        {1, true, true, true, doACT_APP_toPetrolSequentially},
        {1, true, true, false, doACT_APP_toPetrolImmediately},
        {1, true, false, true, doACT_APP_toGasWithConditions},
        {1, true, false, false, doACT_APP_toGasImmediately},
        {1, false, false, true, doACT_APP_toPetrolImmediately},
        {2, true, false, true, doACT_APP_toGasImmediately},
        {3, true, false, true, doACT_APP_toGasWithConditions},
        {3, true, false, false, doACT_APP_toGasImmediately},
        {4, true, true, true, doACT_APP_toPetrolSequentially},
        {5, true, true, false, doACT_APP_toPetrolImmediately},
        {0, true, true, true, doACT_APP_toPetrolImmediately},
        {6, true, false, true, doACT_APP_toPetrolImmediately},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FuelSwitchAction(c.state, c.releaseE, c.switchOn, c.normal), c.action)
            << c.state << c.releaseE << c.switchOn << c.normal;
}

TEST(ControllerHelpers, EmulatorMaskAndRpmValueRefuseWhatTheDeviceCannotTake) {
    // The toggled bit is number minus one: emulator 3 clears 0b100 to 0 and emulator 8 sets 0x80;
    // 0 and -2 return the mask unchanged, while 9 gives no value at all.
    EXPECT_EQ(ToggledEmulatorMask(0b0000'0100, 3), 0);
    EXPECT_EQ(ToggledEmulatorMask(0, 8), 0x80);
    EXPECT_EQ(ToggledEmulatorMask(0x21, 0), 0x21);
    EXPECT_EQ(ToggledEmulatorMask(0x21, -2), 0x21);
    EXPECT_EQ(ToggledEmulatorMask(0x21, 9), std::nullopt);

    struct Case {
        const char* text;
        std::optional<uint16_t> value;
        const char* error;
    };
    // Accepted values run from 1 to 65535 with the error left empty; 65536 gets the longer
    // message, and zero, negative, non-numeric and empty text get the short one.
    const Case cases[] = {
        {"1500", 1500, ""},
        {"65535", 65535, ""},
        {"65536", std::nullopt, "Incorrect actual RPM value\r\n\r\nThe value must not exceed 65535."},
        {"0", std::nullopt, "Incorrect actual RPM value"},
        {"-5", std::nullopt, "Incorrect actual RPM value"},
        {"abc", std::nullopt, "Incorrect actual RPM value"},
        {"", std::nullopt, "Incorrect actual RPM value"},
    };
    for (const Case& c : cases) {
        // Starts empty for each case, so the accepted rows also check that nothing was written.
        std::string error;
        EXPECT_EQ(CamshaftRpmValue(c.text, error), c.value) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(ControllerHelpers, WrongPanelNamesWhatItWouldWrite) {
    struct Case {
        int configured, detected;
        const char* text;
    };
    // Configured 1 or 2 points at detected 4; configured 4 points at 1 with the combined text; 0
    // and an unknown 9 both fall back to detected 1.
    const Case cases[] = {
        {1, 4, "QVW: round, RGB LEDs"},
        {2, 4, "QVW: round, RGB LEDs"},
        {4, 1, "QVX: square, 4 LEDs/QVY: round, 5 LEDs"},
        {0, 1, "QVX: square, 4 LEDs"},
        {9, 1, "QVX: square, 4 LEDs"},
    };
    for (const Case& c : cases) {
        const TWrongPanel p = WrongDriverPanel(c.configured);
        EXPECT_EQ(p.Detected, c.detected) << c.configured;
        EXPECT_EQ(p.DetectedText, c.text) << c.configured;
    }
    EXPECT_EQ(WrongDriverPanel(9).ConfiguredName, "Unknown");
}

TEST(ControllerHelpers, OBDControlsAndAutoConnectHints) {
    // Detect is available here, and Connect only once the last argument is nonzero, as 3 shows on
    // the next line; with the first two flags reversed only Disconnect stays on.
    const TOBDConnectionControls idle = OBDConnectionControls(true, false, 0);
    EXPECT_TRUE(idle.Detect);
    EXPECT_FALSE(idle.Connect);
    EXPECT_TRUE(OBDConnectionControls(true, false, 3).Connect);
    const TOBDConnectionControls busy = OBDConnectionControls(false, true, 3);
    EXPECT_FALSE(busy.Detect || busy.Connect || busy.ProtocolCombo);
    EXPECT_TRUE(busy.Disconnect);

    struct Case {
        int autoClear;
        bool adaptation, possible;
        const char* hint;
    };
    // Auto-connect is possible only with autoClear at 0 or below and adaptation off; otherwise the
    // hint names whichever options block it, both together for autoClear 1 with adaptation.
    const Case cases[] = {
        {0, false, true, "Automatically connect to OBD after engine start"},
        {-1, false, true, "Automatically connect to OBD after engine start"},
        {1, true, false, "Ezu Adaptation, Auto-Clear - options enabled"},
        {0, true, false, "Ezu Adaptation - option enabled"},
        {2, false, false, "Auto-Clear - option enabled"},
    };
    for (const Case& c : cases) {
        const TOBDAutoConnect a = OBDAutoConnect(c.autoClear, c.adaptation);
        EXPECT_EQ(a.Possible, c.possible) << c.hint;
        EXPECT_EQ(a.Hint, c.hint);
    }
}

TEST(ControllerHelpers, MergeModeInformationKeepsItsParagraphs) {
    const std::string text = MergeModeInformation();
    // rfind from 0 checks that the text starts with the heading and the first paragraph.
    EXPECT_EQ(text.rfind("Petrol injection merge mode\r\n\r\n* This feature (available from version 4.0H)", 0), 0u);
    EXPECT_NE(text.find("during merge. When is detected"), std::string::npos);
    EXPECT_NE(text.find("by engine).\r\n!!! NOTE: For safety"), std::string::npos);
    EXPECT_NE(text.find("then petrol time.\r\n!!! NOTE: After entering"), std::string::npos);
    const std::string end = "switch the whole system to petrol.";
    // Compares the final characters, so the text must end exactly on this sentence.
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
}

// ---------------------------------------------------------------- against the simulator

int LastAction(ControllerRig& rig) {
    // -1 when the log is empty, so a test can tell "nothing sent" apart from any action code.
    return rig.sim.Locked([](sim::Simulator& s) { return s.Controller().tesk->actions.empty() ? -1 : s.Controller().tesk->actions.back(); });
}

TEST(ControllerDeviceHelpers, FuelSwitchInStateThreeByButton) {
    ControllerRig rig;
    rig.Start();
    // The state the test reads stays the one the presses are judged by: a poll after the first
    // press would bring in the controller's new state.
    rig.manager.TimerThread().SetEnabled(false);
    rig.sim.Locked([](sim::Simulator& s) { s.Controller().tesk->systemState = 3; });
    {
        // Reading under the atomic section loads state 3 into the UI state that the button handler
        // judges by.
        std::lock_guard lock(rig.manager.AtomicSection());
        rig.Tesk().GetReadings();
    }
    // In state 3, true gives gas at once and false gives gas with conditions, matching the helper
    // table's state-3 rows.
    rig.controller->PanelSwitchMouseDown(true);
    EXPECT_EQ(LastAction(rig), doACT_APP_toGasImmediately);
    rig.controller->PanelSwitchMouseDown(false);
    EXPECT_EQ(LastAction(rig), doACT_APP_toGasWithConditions);

    // Once the device is marked offline, the same press ends in a warning beep.
    rig.controller->MarkDeviceOffline(true, true);
    rig.controller->PanelSwitchMouseDown(false);
    EXPECT_EQ(rig.ui.beeps.back(), TMsgDlgType::mtWarning);
}

TEST(ControllerDeviceHelpers, EmulatorsAndValveReachTheDeviceWithoutAModifiedMark) {
    ControllerRig rig;
    rig.Start();
    const auto simMask = [&] { return rig.sim.Locked([](sim::Simulator& s) { return s.Controller().tesk->emulatorsMask; }); };
    // Emulator 3 is bit 0x04: the first call sets it and the second clears it; SetAll(true) then
    // sets all eight bits.
    rig.controller->SetGasEmulatorState(3);
    EXPECT_EQ(simMask(), 0x04);
    rig.controller->SetGasEmulatorState(3);
    EXPECT_EQ(simMask(), 0x00);
    rig.controller->SetAllGasEmulatorState(true);
    EXPECT_EQ(simMask(), 0xFF);
    rig.sim.Locked([](sim::Simulator& s) { s.Controller().tesk->actions.clear(); });
    // Number 0 still sends the action, but the mask stays 0xFF, as the helper leaves a mask
    // unchanged for 0.
    rig.controller->SetGasEmulatorState(0);
    EXPECT_EQ(LastAction(rig), doACT_APP_setGasEmulatorState);
    EXPECT_EQ(simMask(), 0xFF);

    rig.sim.Locked([](sim::Simulator& s) { s.Controller().tesk->actions.clear(); });
    // Nine is past the eighth emulator, so nothing is sent and a box names the number instead.
    rig.controller->SetGasEmulatorState(9);
    EXPECT_EQ(LastAction(rig), -1);
    EXPECT_EQ(rig.ui.boxes.back().text, "There is no gas injector emulator with this number: 9");

    // The valve command is inverted at the pin: false gives pin 1, true gives pin 0.
    rig.controller->SetGasValveState(false);
    EXPECT_EQ(rig.sim.Locked([](sim::Simulator& s) { return s.Controller().tesk->valvePin; }), 1);
    rig.controller->SetGasValveState(true);
    EXPECT_EQ(rig.sim.Locked([](sim::Simulator& s) { return s.Controller().tesk->valvePin; }), 0);
    // None of these device commands marks the UI state modified, and change monitoring is still on
    // afterwards.
    EXPECT_FALSE(rig.logic.UIState()->Modified());
    EXPECT_TRUE(rig.logic.UIState()->MonitorChanges());
}

TEST(ControllerDeviceHelpers, CamshaftDividerSendsTheMeasuredRpmOrRefuses) {
    ControllerRig rig;
    rig.Start();
    auto& rpm = static_cast<TStringVariable&>(*rig.Tesk().UIState().FindVariable("LocalCamshaftRpmValue"));
    const auto simRpm = [&] { return rig.sim.Locked([](sim::Simulator& s) { return s.Controller().tesk->camshaftRpm; }); };
    // Zero and a negative value are both refused after the Yes: the simulator's RPM stays 0 and
    // the last box starts with the error.
    for (const char* refused : {"0", "-1"}) {
        UserSetStringValue(rpm, refused);
        rig.ui.answers = {mrYes};
        rig.controller->DetermineCamshaftDivider();
        EXPECT_EQ(simRpm(), 0) << refused;
        EXPECT_EQ(rig.ui.boxes.back().text.rfind("Incorrect actual RPM value", 0), 0u);
    }
    UserSetStringValue(rpm, "2400");
    rig.ui.answers = {mrYes};
    rig.controller->DetermineCamshaftDivider();
    EXPECT_EQ(simRpm(), 2400);
}

TEST(ControllerDeviceHelpers, DebugCountersByNumber) {
    ControllerRig rig;
    rig.Start();
    // Answers are queued ahead; each question shown takes the next one.
    rig.ui.answers = {mrYes, mrYes, mrYes};
    rig.controller->ClearDebugCounters(2);
    EXPECT_EQ(LastAction(rig), doACT_APP_clearDebugCounters2);
    EXPECT_NE(rig.ui.boxes.back().text.find("Clear debug counters? [2]"), std::string::npos);
    rig.controller->ClearDebugCounters(1);
    EXPECT_EQ(LastAction(rig), doACT_APP_clearDebugCounters1);
    const size_t beeps = rig.ui.beeps.size();
    // 3 is refused with a beep, so the last action is still the one sent for counters 1.
    rig.controller->ClearDebugCounters(3);
    EXPECT_EQ(LastAction(rig), doACT_APP_clearDebugCounters1);
    EXPECT_GT(rig.ui.beeps.size(), beeps);
    // Answered No, nothing is sent.
    rig.ui.answers = {mrNo};
    rig.controller->ClearDebugCounters(2);
    EXPECT_EQ(LastAction(rig), doACT_APP_clearDebugCounters1);
}

// The settings choice goes to the user interface once at a time: a second call while the dialog
// is open, and a call with no dialog to show, answer -1 at once.
TEST(ControllerDeviceHelpers, TheSettingsChoiceDialogIsShownOnceAtATime) {
    ControllerRig rig;
    // With no dialog installed the call answers -1 at once.
    EXPECT_EQ(rig.controller->ShowConfigSelectDialog({"lpg|&LPG"}, ""), -1);
    std::vector<std::string> shown;
    std::string prompt;
    int nested = 0;
    // The dialog calls back into ShowConfigSelectDialog while it is open, so nested captures what
    // a second call gets during the first.
    rig.controller->SetConfigSelectDialog([&](const std::vector<std::string>& options, const std::string& text) {
        shown = options;
        prompt = text;
        nested = rig.controller->ShowConfigSelectDialog(options, text);
        return 1;
    });
    EXPECT_EQ(rig.controller->ShowConfigSelectDialog({"lpg|&LPG", "cng|&CNG"}, "Which fuel?"), 1);
    EXPECT_EQ(shown, (std::vector<std::string>{"lpg|&LPG", "cng|&CNG"}));
    EXPECT_EQ(prompt, "Which fuel?");
    EXPECT_EQ(nested, -1);
    shown.clear();
    // Once the first call has returned the guard is released, and the dialog is shown again.
    EXPECT_EQ(rig.controller->ShowConfigSelectDialog({"cng|&CNG"}, ""), 1) << "open again once closed";
    EXPECT_EQ(shown, (std::vector<std::string>{"cng|&CNG"}));
}

TEST(ControllerDeviceHelpers, WrongPanelChangeWritesTheDetectedCodeWithTheTickStopped) {
    ControllerRig rig;
    rig.Start();
    rig.Tick();
    TVariable& type = *rig.Tesk().UIState().FindVariable("DriverPanelType");
    // Configures panel type 4; the tick then finds the mismatch and the question names the
    // detected panel, whose code 1 is written after Yes.
    UserSetIntValue(type, 4);
    // Clears the mark left by the user write, so what follows starts from an unmodified state.
    rig.logic.UIState()->SetModified(false);
    bool dialogShown = false;
    bool timerDuringQuestion = true;
    rig.controller->SetPanelConfigDialog([] { return false; }, [&] { dialogShown = true; });
    // Runs while the box is open and records the main timer at that moment; it is expected off
    // during the question.
    rig.ui.whileOpen = [&](const test::ShownBox&) { timerDuringQuestion = rig.controller->TimerMainEnabled(); };
    rig.ui.answers = {mrYes, mrYes};
    // The tick consumes this flag: after the question it is false again.
    rig.Tesk().ShowWrongPanelDialog = true;
    rig.Tick();
    ASSERT_FALSE(rig.ui.boxes.empty());
    EXPECT_NE(rig.ui.boxes[0].text.find("detected:     QVX: square, 4 LEDs/QVY: round, 5 LEDs"), std::string::npos);
    EXPECT_FALSE(timerDuringQuestion);
    EXPECT_EQ(type.IntValue(), 1);
    EXPECT_TRUE(dialogShown);
    EXPECT_FALSE(rig.Tesk().ShowWrongPanelDialog);
    EXPECT_TRUE(rig.controller->TimerMainEnabled());
}

TEST(ControllerDeviceHelpers, AutoConnectThirdOptionNeedsReleaseJUnlessOffLine) {
    ControllerRig rig("/nonexistent/ttyUSB9", true, nullptr, true);
    rig.sim.Locked([](sim::Simulator& s) { s.Controller().identity.release = 'H'; });
    rig.Start();
    rig.Tick();
    auto* obd = dynamic_cast<TModuleOBD*>(rig.logic.Modules().OBD());
    ASSERT_NE(obd, nullptr);
    TVariable& type = *obd->UIState().FindVariable("OBDAutoConnectType");
    // With release H, option 1 is accepted and written, while option 2 is refused with a box
    // naming the version it needs and the value is left at 1.
    EXPECT_TRUE(rig.controller->CmBOBDAutoConnectChanged(1, "On"));
    EXPECT_EQ(type.IntValue(), 1);
    EXPECT_FALSE(rig.controller->CmBOBDAutoConnectChanged(2, "Delayed"));
    EXPECT_EQ(type.IntValue(), 1);
    EXPECT_EQ(rig.ui.boxes.back().text.rfind("Delayed\r\n\r\nThis option is available from version:", 0), 0u);

    rig.controller->MarkDeviceOffline(true, true);
    // Offline, the release check no longer applies, so option 2 is accepted and written.
    EXPECT_TRUE(rig.controller->CmBOBDAutoConnectChanged(2, "Delayed"));
    EXPECT_EQ(type.IntValue(), 2);
}

TEST(ControllerDeviceHelpers, HiddenModelActionsFollowThePage) {
    ControllerRig rig;
    auto& actions = rig.controller->Actions();
    // With the first flag on, model read and write get Esc and Return and fuel switching is off;
    // reversing the flags clears the model shortcuts, disables them and gives fuel switching
    // Space.
    rig.controller->EnableHiddenModelActions(true, false);
    EXPECT_EQ(actions.Get("ActHiddenModelManualRead").ShortCut, "Esc");
    EXPECT_EQ(actions.Get("ActHiddenModelManualWrite").ShortCut, "Return");
    EXPECT_TRUE(actions.Enabled("ActHiddenModelManualWrite"));
    EXPECT_FALSE(actions.Enabled("ActHiddenSwitchFuel"));
    rig.controller->EnableHiddenModelActions(false, true);
    EXPECT_EQ(actions.Get("ActHiddenModelManualRead").ShortCut, "");
    EXPECT_FALSE(actions.Enabled("ActHiddenModelManualRead"));
    EXPECT_TRUE(actions.Enabled("ActHiddenSwitchFuel"));
    EXPECT_EQ(actions.Get("ActHiddenSwitchFuel").ShortCut, "Space");
}

} // namespace
} // namespace tesk
