// The calibration, model, diagnostics, session and RGB-panel blocks in the module's initial read
// and a model write from the UI side, over a pseudo-terminal against the simulated controller.
#include <gtest/gtest.h>

#include "Simulator/SimTesk.h"
#include "Tesk/TeskCalibrationBlock.h"
#include "Tesk/TeskDiagnosticsBlock.h"
#include "TeskRig.h"

using namespace tesk;

TEST(TeskCalibDiagPty, InitialReadTakesEveryBlockOfTheRelease) {
    for (char release : {'A', 'G', 'K'}) {
        TeskPtyRig rig(release);
        rig.Connect();
        ASSERT_TRUE(rig.manager.DeviceCompatible()) << release;
        for (uint8_t code : {cmdTeskGetSessionVariables, cmdTeskReadCalibrationParams, cmdTeskReadModel,
                             cmdTeskReadDiagnosticParams, cmdTeskReadActualEepromErrors, cmdTeskGetFreezeFrames,
                             cmdTeskGetChangesList}) {
            // Once, or twice where a loaded machine made an answer late and the protocol repeated it.
            const size_t asked = CountRequests(rig.sim, code);
            EXPECT_TRUE(asked == 1u || asked == 2u) << release << " " << int(code) << ": " << asked;
        }
        EXPECT_EQ(CountRequests(rig.sim, cmdTeskReadConfigRGBPanel), release == 'K' ? 1u : 0u);
        for (const auto& e : rig.manager.SessionCommandErrors()) ADD_FAILURE() << release << ": " << e;

        EXPECT_EQ(rig.UI("SessionCalibrationMaxStep").IntValue(), 300) << release;
        EXPECT_EQ(rig.UI("MinRpmForMap").IntValue(), 1200) << release;
        EXPECT_EQ(GetEepromErrors(rig.module->UIState(), 28).RecordingActive->IntValue(), 1) << release;
        // A controller never configured: its empty list of changes raised the mark.
        EXPECT_TRUE(rig.manager.EmptyDevice()) << release;
        // The factory model is switched off, so nothing is saved.
        EXPECT_EQ(rig.module->UIState().OriginalModelLastIdx(), -1) << release;
    }
}

TEST(TeskCalibDiagPty, ModelWrittenFromTheUISideIsSavedAfterTheCopy) {
    TeskPtyRig rig('K');
    rig.Connect();
    ASSERT_TRUE(rig.manager.DeviceCompatible());
    TUIStateTesk& ui = rig.module->UIState();
    {
        TVariablesLockGuard lock(VariablesLock());
        for (int i = 0; i < 6; ++i) {
            GetModelPoints(ui, i).Tb->SetDoubleValue(2.0 * (i + 1));
            GetModelPoints(ui, i).Tg->SetDoubleValue(2.5 * (i + 1));
        }
    }
    ASSERT_TRUE(rig.module->WriteModel());
    const sim::Bytes stored = rig.sim.Locked([](sim::Simulator& s) { return s.Controller().tesk->Block(cmdTeskReadModel); });
    EXPECT_EQ(stored[8] << 8 | stored[9], 374); // model point 0 Tb: 2.0 ms
    EXPECT_EQ(ui.OriginalModelLastIdx(), 5);
    EXPECT_DOUBLE_EQ(ui.GetOriginalModel(5).tg, 15.0);
    EXPECT_DOUBLE_EQ(ui.GetOriginalModel(6).tb, 65535);
    EXPECT_TRUE(rig.manager.SessionCommandErrors().empty());
}
