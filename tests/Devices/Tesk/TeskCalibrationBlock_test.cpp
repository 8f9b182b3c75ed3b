// Calibration parameters and the injection model against the simulated controller, by release.
#include <gtest/gtest.h>

#include "Simulator/SimFraming.h"
#include "Tesk/TeskCalibrationBlock.h"
#include "TeskMemoryRig.h"

using namespace tesk;
using Bytes = std::vector<uint8_t>;

namespace {


// Stored calibration block of the newest layout: 1500..3500 r/min, delay 20, the three option
// bytes, idle point 1.0 ms (187 ticks) at 800 r/min and 0.30 bar, ready; 1; adaptation limit 44.
const Bytes kCalibration{0x05, 0xDC, 0x0D, 0xAC, 20, 0x07, 0x55, 0x1F, 0x00, 187, 0x03, 0x20, 30, 1, 1, 44};

} // namespace

// The same stored block is read at three releases. The answer grows by one byte per step: 14, 15
// and 16 payload bytes plus four framing bytes. Release C stops after IdlePointIsReady, J adds the
// constant 1, and only K carries the adaptation limit 44, so at C and J the limit reads 10.
TEST(TeskCalibrationBlock, ReadByRelease) {
    struct Case {
        char release;
        int frame;
        int adaptLimit; // MapAdaptMaxCorr afterwards
    };
    for (const Case& c : {Case{'C', 18, 10}, Case{'J', 19, 10}, Case{'K', 20, 44}}) {
        TeskMemoryRig rig;
        rig.Connect(c.release);
        rig.Sim().SetBlock(cmdTeskReadCalibrationParams, 0, kCalibration);
        ASSERT_TRUE(rig.module->ReadCalibrationParams(TeskCalibrationSections())) << c.release;
        // A second request sent straight to the simulator shows the frame length the release
        // answers with, apart from any decoding by the module.
        EXPECT_EQ(rig.sim.Exchange(sim::BuildRequest(sim::ControllerFraming(), cmdTeskReadCalibrationParams)).size(), static_cast<size_t>(c.frame));
        EXPECT_EQ(rig.UI("MinRpmForMap").IntValue(), 1500) << c.release;
        EXPECT_EQ(rig.UI("MaxRpmForMap").IntValue(), 3500);
        EXPECT_EQ(rig.UI("MapCollectingPointsDelay").IntValue(), 20);
        EXPECT_EQ(rig.UI("ModelBitOptions").IntValue(), 0x07);
        EXPECT_EQ(rig.UI("MapBitOptions").IntValue(), 0x55);
        EXPECT_EQ(rig.UI("CorrsMapBitOptions").IntValue(), 0x1F);
        // The idle time arrives as 187 ticks and shows as 1.0 ms, which is 187 ticks per
        // millisecond; the pressure byte 30 shows as 0.30 bar.
        EXPECT_DOUBLE_EQ(rig.UI("IdlePointTb").DoubleValue(), 1.0);
        EXPECT_EQ(rig.UI("IdlePointRpm").IntValue(), 800);
        EXPECT_DOUBLE_EQ(rig.UI("IdlePointPcol").DoubleValue(), 0.30);
        EXPECT_EQ(rig.UI("IdlePointIsReady").IntValue(), 1);
        EXPECT_EQ(rig.UI("MapAdaptMaxCorr").IntValue(), c.adaptLimit) << c.release;
        EXPECT_TRUE(rig.Errors().empty());
    }
}

// The request has the newest layout at every release: the constant 1 and the adaptation limit.
TEST(TeskCalibrationBlock, WriteCarriesTheNewestLayout) {
    // The module is connected as release C, whose read answer is the shortest, yet the write still
    // carries all sixteen payload bytes of the newest layout.
    TeskMemoryRig rig;
    rig.Connect('C');
    rig.UI("MapAdaptMaxCorr").SetIntValue(33);
    rig.UI("MinRpmForMap").SetIntValue(1400);
    rig.UI("IdlePointPcol").SetDoubleValue(0.42);
    ASSERT_TRUE(rig.module->WriteCalibrationParams(TeskCalibrationSections()));
    const auto writes = rig.Sent(cmdTeskWriteCalibrationParams);
    ASSERT_EQ(writes.size(), 1u);
    ASSERT_EQ(writes[0].size(), 20u);
    const Bytes p = TeskMemoryRig::Payload(writes[0]);
    // 1400 r/min goes big-endian as 0x05 0x78, and 0.42 bar goes as 42 in byte 12.
    EXPECT_EQ(p[0], 0x05);
    EXPECT_EQ(p[1], 0x78);
    EXPECT_EQ(p[12], 42);
    EXPECT_EQ(p[14], 1);
    EXPECT_EQ(p[15], 33);
    // The release-C answer stops after IdlePointIsReady; the limit keeps the value written.
    EXPECT_EQ(rig.UI("MapAdaptMaxCorr").IntValue(), 33);
    EXPECT_EQ(rig.UI("MinRpmForMap").IntValue(), 1400);
    EXPECT_TRUE(rig.Errors().empty());
}

// Each answer is one byte short of its release's layout: 13, 14 and 15 payload bytes give 17, 18
// and 19 with framing, against 18, 19 and 20 expected. The filler bytes of 3 must not reach the
// device state, so MinRpmForMap and MapBitOptions keep 1200 and 16, and exactly one short-answer
// line is logged.
TEST(TeskCalibrationBlock, ShortAnswersChangeNothing) {
    struct Case {
        char release;
        size_t payload;
        int expected;
    };
    for (const Case& c : {Case{'A', 13, 18}, Case{'J', 14, 19}, Case{'K', 15, 20}}) {
        TeskMemoryRig rig;
        rig.Connect(c.release);
        rig.Script(cmdTeskReadCalibrationParams, TeskMemoryRig::Answer(cmdTeskReadCalibrationParams, Bytes(c.payload, 3)));
        rig.module->ReadCalibrationParams(TeskCalibrationSections());
        EXPECT_EQ(rig.Dev("MinRpmForMap").IntValue(), 1200) << c.release;
        EXPECT_EQ(rig.Dev("MapBitOptions").IntValue(), 16);
        EXPECT_EQ(rig.Errors(), TeskMemoryRig::ShortAnswerLine("ReadCalibrationParams", c.payload + 4, c.expected));
    }
}

// The model is written whole at release G: a 68-byte payload holding two idle points, then fifteen
// model points, each a big-endian Tb word and Tg word. Model point i therefore starts at payload
// byte 8 + 4i.
TEST(TeskCalibrationBlock, ModelRoundTrip) {
    TeskMemoryRig rig;
    rig.Connect('G');
    // Point i gets Tb 2.0 + i ms and Tg 2.5 + i ms, so point 14's Tg is 16.5 ms, or 3085.5 ticks
    // at 187 per ms, sent as 3085.
    for (int i = 0; i < kTeskModelPointCount; ++i) {
        const TModelPoint p = GetModelPoints(rig.module->UIState(), i);
        p.Tb->SetDoubleValue(2.0 + i);
        p.Tg->SetDoubleValue(2.5 + i);
    }
    GetIdlePoints(rig.module->UIState(), 1).Tg->SetDoubleValue(1.5);
    ASSERT_TRUE(rig.module->WriteModel());
    const auto writes = rig.Sent(cmdTeskWriteModel);
    ASSERT_EQ(writes.size(), 1u);
    ASSERT_EQ(writes[0].size(), 72u);
    const Bytes p = TeskMemoryRig::Payload(writes[0]);
    EXPECT_EQ((Bytes{p[0], p[1]}), (Bytes{0xFF, 0xFF})); // idle point 0 Tb as created
    EXPECT_EQ(p[6] << 8 | p[7], 280);                    // idle point 1 Tg: 1.5 ms, truncated
    EXPECT_EQ(p[8] << 8 | p[9], 374);                    // model point 0 Tb: 2.0 ms
    EXPECT_EQ(p[66] << 8 | p[67], 3085);                 // model point 14 Tg: 16.5 ms
    // The simulator's stored model equals the payload it was sent, byte for byte.
    EXPECT_EQ(rig.Sim().Block(cmdTeskReadModel), p);

    // What the controller holds shows; a raw 0x8000 is a negative time, 0xFFFF switched off.
    Bytes stored = p;
    // Before reading back, point 0's Tb becomes raw 0x8000 and point 14's Tg becomes raw 0xFFFF.
    stored[8] = 0x80, stored[9] = 0x00;
    stored[66] = 0xFF, stored[67] = 0xFF;
    rig.Sim().SetBlock(cmdTeskReadModel, 0, stored);
    // The manual-change mark is set so the successful read can be seen to clear it.
    rig.UI("LocalModelManualChange").SetIntValue(1);
    ASSERT_TRUE(rig.module->ReadModel());
    EXPECT_NEAR(GetModelPoints(rig.module->UIState(), 0).Tb->DoubleValue(), -175.23, 1e-9);
    EXPECT_DOUBLE_EQ(GetModelPoints(rig.module->UIState(), 14).Tg->DoubleValue(), 65535);
    // Point 3's Tg was not edited, so it reads back as written, 5.5 ms.
    EXPECT_DOUBLE_EQ(GetModelPoints(rig.module->UIState(), 3).Tg->DoubleValue(), 5.5);
    EXPECT_EQ(rig.UI("LocalModelManualChange").IntValue(), 0);
}

// A 67-byte payload, 71 bytes with framing against 72 expected, is refused whole. The mark stays
// 1, and the device state keeps 65535 for a point never read.
TEST(TeskCalibrationBlock, ShortModelAnswerChangesNothingNotEvenTheManualMark) {
    TeskMemoryRig rig;
    rig.Connect('K');
    rig.UI("LocalModelManualChange").SetIntValue(1);
    rig.Script(cmdTeskReadModel, TeskMemoryRig::Answer(cmdTeskReadModel, Bytes(67, 0)));
    rig.module->ReadModel();
    EXPECT_EQ(rig.UI("LocalModelManualChange").IntValue(), 1);
    EXPECT_DOUBLE_EQ(GetModelPoints(rig.module->DevState(), 0).Tb->DoubleValue(), 65535);
    EXPECT_EQ(rig.Errors(), TeskMemoryRig::ShortAnswerLine("ReadModel", 71, 72));
}

// Model points run from 0 to 14 and idle points from 0 to 1; any index outside those ranges throws
// std::out_of_range.
TEST(TeskCalibrationBlock, PointIndexesAreChecked) {
    TeskMemoryRig rig;
    EXPECT_THROW(GetModelPoints(rig.module->DevState(), 15), std::out_of_range);
    EXPECT_THROW(GetModelPoints(rig.module->DevState(), -1), std::out_of_range);
    EXPECT_THROW(GetIdlePoints(rig.module->DevState(), 2), std::out_of_range);
    EXPECT_EQ(GetIdlePoints(rig.module->DevState(), 1).Tb->Name(), "IdlePoint_1_Tb");
    EXPECT_EQ(GetModelPoints(rig.module->DevState(), 3).Tg->Section(), "AppModel");
}
