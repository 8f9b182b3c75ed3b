// The session block, the RGB panel block, the software markers and the test-mode bytes, against
// the simulated controller.
#include <gtest/gtest.h>

#include "Tesk/TeskSessionBlock.h"
#include "TeskMemoryRig.h"

using namespace tesk;
using Bytes = std::vector<uint8_t>;

// The simulator answers with 14 payload bytes: single bytes 25, 105 and 10 decode as hundredths
// (0.25, 1.05, 0.10), and the pairs 0x03 0x20, 0x17 0x70 and 0x01 0x2C are read high byte first as
// 800, 6000 and 300.
TEST(TeskSessionBlock, DecodesTheSessionConstants) {
    TeskMemoryRig rig;
    rig.Connect('A');
    rig.Sim().SetBlock(cmdTeskGetSessionVariables, 0, {6, 25, 105, 10, 9, 0x03, 0x20, 0x17, 0x70, 250, 12, 40, 0x01, 0x2C});
    ASSERT_TRUE(rig.module->GetSessionVariables());
    EXPECT_EQ(rig.UI("SessionInjectorsCountHW").IntValue(), 6);
    EXPECT_DOUBLE_EQ(rig.UI("SessionMinInterestingPcol").DoubleValue(), 0.25);
    EXPECT_DOUBLE_EQ(rig.UI("SessionMaxInterestingPcol").DoubleValue(), 1.05);
    EXPECT_DOUBLE_EQ(rig.UI("SessionPcolClassStep").DoubleValue(), 0.10);
    EXPECT_EQ(rig.UI("SessionPcolClassCount").IntValue(), 9);
    EXPECT_EQ(rig.UI("SessionMinInterestingRpm").IntValue(), 800);
    EXPECT_EQ(rig.UI("SessionMaxInterestingRpm").IntValue(), 6000);
    EXPECT_EQ(rig.UI("SessionRpmClassStep").IntValue(), 250);
    EXPECT_EQ(rig.UI("SessionRpmClassCount").IntValue(), 12);
    EXPECT_EQ(rig.UI("SessionAutoSetupMaxStep").IntValue(), 40);
    EXPECT_EQ(rig.UI("SessionCalibrationMaxStep").IntValue(), 300);
    EXPECT_TRUE(rig.Errors().empty());
}

TEST(TeskSessionBlock, ShortSessionAnswerChangesNothing) {
    TeskMemoryRig rig;
    rig.Connect('K');
    ASSERT_TRUE(rig.module->GetSessionVariables()); // the simulator's factory constants
    const int steps = rig.Dev("SessionCalibrationMaxStep").IntValue();
    ASSERT_EQ(steps, 300);
    // Thirteen payload bytes are one short of that layout, so the error line reports an answer of
    // 17 bytes against 18 (payload plus four), and the device side keeps the simulator's 8
    // injectors and 300 steps.
    rig.Script(cmdTeskGetSessionVariables, TeskMemoryRig::Answer(cmdTeskGetSessionVariables, Bytes(13, 7)));
    rig.module->GetSessionVariables();
    EXPECT_EQ(rig.Dev("SessionInjectorsCountHW").IntValue(), 8);
    EXPECT_EQ(rig.Dev("SessionCalibrationMaxStep").IntValue(), steps);
    EXPECT_EQ(rig.Errors(), TeskMemoryRig::ShortAnswerLine("GetSessionVariables", 17, 18));
}

TEST(TeskSessionBlock, ColoursTravelLowByteFirst) {
    // 0x123456 goes out as 0x56 0x34 0x12; 16711680 is 0xFF0000, so its one nonzero byte comes
    // last, and decoding reverses the order.
    EXPECT_EQ(TeskColourToWire(0x123456), (std::array<uint8_t, 3>{0x56, 0x34, 0x12}));
    EXPECT_EQ(TeskColourToWire(16711680), (std::array<uint8_t, 3>{0x00, 0x00, 0xFF}));
    const uint8_t wire[3] = {0x56, 0x34, 0x12};
    EXPECT_EQ(TeskColourFromWire(wire), 0x123456);
}

// A release "J" panel: 34-byte request with byte 29 at 0, a 33-byte answer decodes completely.
TEST(TeskSessionBlock, RgbPanelRoundTripAtReleaseJ) {
    TeskMemoryRig rig;
    rig.Connect('J');
    // Each value is set on the UI side only, so WriteConfiguration must carry it into the request.
    rig.UI("PanelRgbLedState").SetIntValue(0x123456);
    rig.UI("PanelRgbBuzzerFreq").SetDoubleValue(2810);
    rig.UI("PanelRgbBrightScale").SetIntValue(77);
    rig.UI("PanelRgbLedSwitchNotify").SetIntValue(0xA5);
    ASSERT_TRUE(rig.module->WriteConfiguration(TeskConfigurationSections()));
    // Exactly one RGB panel write of 34 bytes is expected; the offsets below count within the
    // payload that Payload returns.
    const auto writes = rig.Sent(cmdTeskWriteConfigRGBPanel);
    ASSERT_EQ(writes.size(), 1u);
    ASSERT_EQ(writes[0].size(), 34u);
    const Bytes p = TeskMemoryRig::Payload(writes[0]);
    EXPECT_EQ(Bytes(p.begin(), p.begin() + 3), (Bytes{0x56, 0x34, 0x12}));
    EXPECT_EQ(Bytes(p.begin() + 3, p.begin() + 6), (Bytes{0xFF, 0x00, 0x00})); // reserve LED red
    EXPECT_EQ(p[21], 112);                                                       // 2810 Hz / 25
    EXPECT_EQ(p[28], 0xA5);
    EXPECT_EQ(p[29], 0); // not before "K"

    // The stored block comes back with 29 payload bytes.
    rig.UI("PanelRgbLedState").SetIntValue(0);
    // Clearing both the UI and the device copy means the 0x123456 checked next can only come from
    // the block read back.
    rig.Dev("PanelRgbLedState").SetIntValue(0);
    ASSERT_TRUE(rig.module->ReadConfiguration(TeskConfigurationSections()));
    EXPECT_EQ(rig.UI("PanelRgbLedState").IntValue(), 0x123456);
    // The buzzer reads back as the same raw 112; 2810 is 112.4 steps of 25, so the image survives
    // while the value does not.
    EXPECT_EQ(rig.UI("PanelRgbBuzzerFreq").RawData(), Bytes{112});
    EXPECT_EQ(rig.UI("PanelRgbLedSwitchNotify").IntValue(), 0xA5);
    EXPECT_TRUE(rig.Errors().empty());
}

TEST(TeskSessionBlock, RgbPanelBrightScaleFromReleaseK) {
    TeskMemoryRig rig;
    rig.Connect('K');
    rig.UI("PanelRgbBrightScale").SetIntValue(77);
    ASSERT_TRUE(rig.module->WriteConfiguration(TeskConfigurationSections()));
    // From release K, byte 29 carries the brightness scale, both in the request and in the
    // simulator's stored block.
    EXPECT_EQ(TeskMemoryRig::Payload(rig.Sent(cmdTeskWriteConfigRGBPanel).at(0))[29], 77);
    EXPECT_EQ(rig.Sim().Block(cmdTeskReadConfigRGBPanel).at(29), 77);

    Bytes stored = rig.Sim().Block(cmdTeskReadConfigRGBPanel);
    // The stored block is edited: byte 29 becomes 40, and byte 21 becomes 200, which decodes as
    // 200 x 25 = 5000 Hz.
    stored[29] = 40;
    stored[21] = 200;
    rig.Sim().SetBlock(cmdTeskReadConfigRGBPanel, 0, stored);
    ASSERT_TRUE(rig.module->ReadConfiguration(TeskConfigurationSections()));
    EXPECT_EQ(rig.UI("PanelRgbBrightScale").IntValue(), 40);
    EXPECT_DOUBLE_EQ(rig.UI("PanelRgbBuzzerFreq").DoubleValue(), 5000);
}

// Answers without the release's whole layout are refused; the old values stay.
TEST(TeskSessionBlock, ShortRgbPanelAnswers) {
    struct Case {
        char release;
        size_t payload;
        int expected;
    };
    // Each case scripts an answer of payload plus four bytes: K needs 34, so 29 payload bytes (33)
    // fall one short; J needs 33, so 28 (32) do; a 10-byte payload at K is reported against 33.
    for (const Case& c : {Case{'K', 29, 34}, Case{'J', 28, 33}, Case{'K', 10, 33}}) {
        TeskMemoryRig rig;
        rig.Connect(c.release);
        // A schema of 3 set beforehand on the device side shows that the refused answer wrote
        // nothing.
        rig.Dev("PanelRgbColorSchema").SetIntValue(3);
        rig.Script(cmdTeskReadConfigRGBPanel, TeskMemoryRig::Answer(cmdTeskReadConfigRGBPanel, Bytes(c.payload, 9)));
        rig.module->ReadConfiguration(TeskConfigurationSections());
        EXPECT_EQ(rig.Dev("PanelRgbColorSchema").IntValue(), 3) << c.release;
        EXPECT_EQ(rig.Errors(), TeskMemoryRig::ShortAnswerLine("ReadConfigRGBPanel", c.payload + 4, c.expected))
            << c.release;
    }
}

TEST(TeskSessionBlock, SoftwareMarkersAndTestMode) {
    TeskMemoryRig rig;
    rig.Connect('K');
    rig.UI("SoftwareMarkers").SetIntValue(0x5A);
    // Markers go to the simulator's field on write and come back from it on read, and they are not
    // persisted with the settings.
    ASSERT_TRUE(rig.module->DoAction(doACT_APP_writeSoftwareMarkers));
    EXPECT_EQ(rig.Sim().softwareMarkers, 0x5A);
    rig.Sim().softwareMarkers = 0x33;
    ASSERT_TRUE(rig.module->DoAction(doACT_APP_readSoftwareMarkers));
    EXPECT_EQ(rig.UI("SoftwareMarkers").IntValue(), 0x33);
    EXPECT_FALSE(rig.UI("SoftwareMarkers").Persistable());

    // Of the ten state bytes, the seven named results come from bytes 3 to 9, in the order of the
    // names below.
    rig.Sim().testModeState = {0, 0, 0, 0x8A, 2, 3, 4, 5, 6, 7};
    ASSERT_TRUE(rig.module->DoAction(doACT_APP_GET_STATE));
    const char* names[] = {"TeskTestModeGlobalResult", "TeskTestModeStatus", "TeskTestModeNrOfCanErr",
                           "TeskTestModeKlineResult", "TeskTestModeCanResult", "TeskTestModeLlineResult",
                           "TeskTestModeAioResult"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(rig.UI(names[i]).IntValue(), rig.Sim().testModeState[3 + i]) << names[i];
    // After this state answer, all three mode flags of the module are set.
    EXPECT_TRUE(rig.module->IsTestModeInit);
    EXPECT_TRUE(rig.module->IsTestModeActive);
    EXPECT_TRUE(rig.module->IsNormalModeActive);
}
