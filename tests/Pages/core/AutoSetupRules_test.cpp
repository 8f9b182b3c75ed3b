// The auto-setup page's choices and the dialog's steps, texts and end states.
#include "Pages/core/AutoSetupRules.h"

#include <gtest/gtest.h>

using namespace tesk;

TEST(AutoSetupPage, ModesOffsetAndMazdaBoxes) {
    // StartMode maps the (setup, calibration) flags to a type, with both false giving astNone.
    // ContinueMode accepts only codes 1, 2 and 4 and maps 0 and 3 to astNone. PlainType drops the
    // continue form.
    EXPECT_EQ(StartMode(true, true), astAutoSetupWithAutoCalibration);
    EXPECT_EQ(StartMode(true, false), astAutoSetup);
    EXPECT_EQ(StartMode(false, true), astAutoCalibration);
    EXPECT_EQ(StartMode(false, false), astNone);
    EXPECT_EQ(ContinueMode(1), astContinueAutoCalibration);
    EXPECT_EQ(ContinueMode(2), astContinueAutoSetup);
    EXPECT_EQ(ContinueMode(4), astContinueAutoSetupWithAutoCalibration);
    EXPECT_EQ(ContinueMode(0), astNone);
    EXPECT_EQ(ContinueMode(3), astNone);
    EXPECT_EQ(PlainType(astContinueAutoSetupWithAutoCalibration), astAutoSetupWithAutoCalibration);
    EXPECT_EQ(PlainType(astAutoCalibration), astAutoCalibration);

    // The offset is counted in tenths, so 1.2 gives 12. A half rounds to the even tenth: 0.25
    // gives 2 and 0.35 gives 4.
    EXPECT_EQ(OffsetPosition(1.2), 12);
    EXPECT_EQ(OffsetPosition(0.25), 2); // halves to the even tenth
    EXPECT_EQ(OffsetPosition(0.35), 4);
    EXPECT_EQ(OffsetPosition(0), 0);

    TMazdaBoxes boxes{};
    // With the first argument true the call succeeds. "B" shows only the calibration box and
    // lowercase "c" only the engine box. With false and an empty string the call returns false.
    ASSERT_TRUE(MazdaBoxes(true, "B", boxes));
    EXPECT_TRUE(boxes.calibrationMazdaVisible);
    EXPECT_FALSE(boxes.engineMazdaVisible);
    ASSERT_TRUE(MazdaBoxes(true, "c", boxes));
    EXPECT_FALSE(boxes.calibrationMazdaVisible);
    EXPECT_TRUE(boxes.engineMazdaVisible);
    EXPECT_FALSE(MazdaBoxes(false, "", boxes));
}

TEST(AutoSetupSteps, CountAndPositionByType) {
    // 10 + 20 steps: the calibration phase starts at step 10 of 30, 33%.
    TStepReadings r{10, 10, 20, 0, 6};
    // With 10 setup steps and 20 calibration steps, the position 10 reads "Step 10 of 30" and
    // 10/30 truncates to 33%.
    TAutoSetupSteps s = AutoSetupSteps(astAutoSetupWithAutoCalibration, r);
    EXPECT_EQ(StepText(s), "Step 10 of 30");
    EXPECT_EQ(PercentText(s), "33%");
    r.setupState = 3;
    r.setupStep = 4;
    r.calibrationStep = 5;
    // After the readings change, the combined type takes its position from the setup step (4) and
    // calibration alone from the calibration step (5). The counts are 20 for calibration and 10
    // for setup.
    EXPECT_EQ(AutoSetupSteps(astAutoSetupWithAutoCalibration, r).position, 4);
    EXPECT_EQ(AutoSetupSteps(astAutoCalibration, r).position, 5);
    EXPECT_EQ(AutoSetupSteps(astAutoCalibration, r).count, 20);
    EXPECT_EQ(AutoSetupSteps(astAutoSetup, r).count, 10);
    // A continue type always reports one step at position 0.
    s = AutoSetupSteps(astContinueAutoSetup, r);
    EXPECT_EQ(s.count, 1);
    EXPECT_EQ(s.position, 0);
}

TEST(AutoSetupSteps, NoCountShowsZeroAndAStepPastTheCountIsClamped) {
    // A zero count gives 0% and position 0 rather than dividing by zero.
    const TAutoSetupSteps none = AutoSetupSteps(astAutoSetup, {0, 3, 0, 0, 0});
    EXPECT_EQ(PercentText(none), "0%");
    EXPECT_EQ(none.position, 0);
    // A step of 12 against a count of 8 is clamped, so it reads "Step 8 of 8" and 100%.
    const TAutoSetupSteps past = AutoSetupSteps(astAutoCalibration, {0, 0, 8, 12, 0});
    EXPECT_EQ(StepText(past), "Step 8 of 8");
    EXPECT_EQ(PercentText(past), "100%");
}

TEST(AutoSetupTexts, EveryStateAndStatusValue) {
    const char* setup[] = {"Preparing...",
                           "Auto-Config in progress...",
                           "Reducer temperature - WAITING... (>50C.deg)",
                           "Auto-Config in progress...",
                           "Auto-Config in progress...",
                           "Auto-Config in progress...",
                           "Preparing Auto-Calibration...",
                           "(Auto-Calibration phase)",
                           "Finished.",
                           "Aborted!"};
    // States 0 to 9 each map to one text, and 10 is unrecognized. With the connected flag false,
    // the text becomes "Device disconnected" instead.
    for (int v = 0; v <= 9; ++v) EXPECT_EQ(AutoSetupStateText(v, true), setup[v]) << v;
    EXPECT_EQ(AutoSetupStateText(10, true), "Unrecognized Auto-Setup state (10)");
    EXPECT_EQ(AutoSetupStateText(10, false), "Device disconnected");
    for (int v = 0; v <= 20; ++v) {
        const std::string t = CalibrationStateText(v, true);
        // Calibration states: 0 initializes, 4 waits for the reducer, every other value up to 16
        // is in progress, 17 to 19 are the end states and 20 is unrecognized.
        const char* expected = v == 0 ? "Initializing..."
                               : v == 4 ? "Reducer temperature - WAITING... (>50C.deg)"
                               : v <= 16 ? "Calibration in progress..."
                               : v == 17 ? "Calibration aborted!"
                               : v == 18 ? "Calibration finished."
                               : v == 19 ? "Calibration error!"
                                         : "Unrecognized Auto-Calibration state (20)";
        EXPECT_EQ(t, expected) << v;
    }
    const char* calStatus[] = {"Waiting...", "OK", "Error!", "Nozzles are too big.", "Nozzles are too small.",
                               "Gas pressure is too low.",
                               "Invalid vacuum value or Valvetronic engine (please check proper option)."};
    // lost is an out-parameter that stays false while connected and becomes true once a
    // disconnected reading is turned into text.
    bool lost = false;
    for (int v = 0; v <= 6; ++v) EXPECT_EQ(CalibrationStatusText(v, true, lost), calStatus[v]) << v;
    EXPECT_EQ(CalibrationStatusText(7, true, lost), "Unrecognized Auto-Calibration status (7)");
    EXPECT_EQ(AutoSetupStatusText(3, true, lost), "Unrecognized Auto-Setup status (3)");
    EXPECT_EQ(AutoSetupStatusText(1, true, lost), "OK");
    EXPECT_FALSE(lost);
    EXPECT_EQ(AutoSetupStatusText(0, false, lost), "Device disconnected");
    EXPECT_TRUE(lost);
}

TEST(AutoSetupProgress, RunningTexts) {
    TAutoSetupReadings r;
    r.workType = 2;
    r.setupState = 7;
    // The three flags select the dialog's phase. With the first one set, the procedure shows as
    // running, and the info joins the type heading and the state text with "\r\n".
    TAutoSetupView v = AutoSetupProgress(astAutoSetup, r, {true, false, false}, false, false);
    EXPECT_TRUE(v.running);
    EXPECT_EQ(v.info, "Auto-Setup\r\nAuto-Config in progress...");
    EXPECT_EQ(v.status, "Auto-Setup in progress");
    r.workType = 4;
    r.calibrationState = 1;
    v = AutoSetupProgress(astAutoSetupWithAutoCalibration, r, {true, false, false}, false, false);
    // For the combined type in its calibration phase, the info gains a third line with the
    // calibration state's text.
    EXPECT_EQ(v.info, "Auto-Setup\r\n(Auto-Calibration phase)\r\nCalibration in progress...");
    EXPECT_EQ(v.status, "Auto-Calibration in progress");
    r.workType = 1;
    v = AutoSetupProgress(astAutoCalibration, r, {true, false, false}, false, false);
    EXPECT_EQ(v.info, "Auto-Calibration\r\nCalibration in progress...");
    // With the fourth argument true, the view asks for the dialog to close.
    EXPECT_TRUE(AutoSetupProgress(astAutoCalibration, r, {}, true, false).closeDialog);
    r.workType = 9;
    r.workTypeText = "9";
    // An unknown work type uses workTypeText in its message and is not counted as running.
    v = AutoSetupProgress(astAutoCalibration, r, {}, false, false);
    EXPECT_EQ(v.status, "Unrecognized work type (9)");
    EXPECT_FALSE(v.running);
}

TEST(AutoSetupProgress, EndStates) {
    TAutoSetupReadings r;
    // Default readings give the preparing text for the requested type and no end.
    TAutoSetupView v = AutoSetupProgress(astAutoCalibration, r, {}, false, false);
    EXPECT_EQ(v.info, "Preparing for Auto-Calibration...");
    EXPECT_FALSE(v.ended);
    EXPECT_EQ(AutoSetupProgress(astAutoSetup, r, {}, false, false).info, "Preparing for Auto-Setup...");

    r.setupStatus = 1;
    // Setup status 1 on the combined type, in the first phase, gives the finished text in normal
    // colour and sets finishNow to go on to the map drive.
    v = AutoSetupProgress(astAutoSetupWithAutoCalibration, r, {true, false, false}, false, false);
    EXPECT_EQ(v.info, "Auto-Setup finished.\r\nNow drive in specific RPM range for collecting map points");
    EXPECT_FALSE(v.infoRed);
    EXPECT_TRUE(v.finishNow);
    v = AutoSetupProgress(astAutoSetupWithAutoCalibration, r, {false, true, false}, false, false);
    EXPECT_TRUE(v.ended);
    EXPECT_TRUE(v.showCloseButtons);
    // In the ended phase the close buttons show unless the last argument is true.
    EXPECT_FALSE(AutoSetupProgress(astAutoSetup, r, {false, true, false}, false, true).showCloseButtons);

    r.calibrationStatus = 4;
    // Calibration status 4 supplies the "Nozzles are too small." line, shown in red with the Error
    // taskbar state.
    v = AutoSetupProgress(astAutoCalibration, r, {false, true, false}, false, false);
    EXPECT_EQ(v.info, "Auto-Calibration error.\r\nNozzles are too small.");
    EXPECT_TRUE(v.infoRed);
    EXPECT_EQ(v.status, "Error!");
    EXPECT_EQ(v.taskbar, TAutoSetupTaskbar::Error);

    r.setupStatus = 2;
    // Setup status 2 reports a setup calibration error and reuses the calibration status's text.
    v = AutoSetupProgress(astAutoSetup, r, {false, true, false}, false, false);
    EXPECT_EQ(v.info, "Auto-Setup calibration error.\r\nNozzles are too small.");

    // The third phase flag reports a cancel: red text, ended, no close buttons and the Paused
    // taskbar state.
    v = AutoSetupProgress(astAutoSetup, r, {false, false, true}, false, false);
    EXPECT_EQ(v.info, "Auto-Setup cancelled.");
    EXPECT_TRUE(v.infoRed);
    EXPECT_TRUE(v.ended);
    EXPECT_FALSE(v.showCloseButtons);
    EXPECT_EQ(v.taskbar, TAutoSetupTaskbar::Paused);
    EXPECT_EQ(AutoSetupProgress(astAutoCalibration, r, {false, false, true}, false, false).info,
              "Auto-Calibration cancelled.");
}

TEST(AutoSetupDialog, CancelStopTickerAndElapsed) {
    EXPECT_EQ(CancelQuestion(astAutoSetupWithAutoCalibration), "Are you sure you want to cancel Auto-Setup procedure?");
    EXPECT_EQ(CancelQuestion(astAutoCalibration), "Are you sure you want to cancel Auto-Calibration procedure?");
    // Continue types have no cancel question.
    EXPECT_EQ(CancelQuestion(astContinueAutoSetup), "");
    // The stop action is chosen by work type: 4 and 2 stop the setup, 1 stops the calibration, and
    // 0 gives no action.
    EXPECT_EQ(StopActionFor(4), doACT_APP_autoSetup_STOP);
    EXPECT_EQ(StopActionFor(2), doACT_APP_autoSetup_STOP);
    EXPECT_EQ(StopActionFor(1), doACT_APP_autoCalibration_STOP);
    EXPECT_FALSE(StopActionFor(0));
    EXPECT_EQ(StartActionFor(astAutoSetupWithAutoCalibration), doACT_APP_autoSetupWithAutoCalibration_START);
    EXPECT_FALSE(StartActionFor(astContinueAutoSetup));

    int32_t pos = 0;
    bool rising = true;
    std::vector<int32_t> seen;
    // The ticker bounces between 0 and 8. From 0 rising, it climbs to 8, falls back to 0 and
    // climbs again, so 18 steps end at 2.
    for (int i = 0; i < 18; ++i) {
        TickerStep(pos, rising);
        seen.push_back(pos);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2}));
    EXPECT_EQ(ElapsedText(0), "Elapsed time: 00:00");
    // 61 × 60000 + 5500 ms is 61 minutes and 5.5 seconds. The minutes are not folded into hours
    // and the half second is dropped, giving "61:05".
    EXPECT_EQ(ElapsedText(61 * 60000 + 5500), "Elapsed time: 61:05");
}
