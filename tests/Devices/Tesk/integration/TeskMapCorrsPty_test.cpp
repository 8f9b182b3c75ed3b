// The corrections-map ranges block over a pseudo-terminal against the simulated controller: a
// change of the map type alone reaches the controller as the type byte and nothing else.
#include <gtest/gtest.h>

#include "Simulator/SimTesk.h"
#include "Tesk/TeskCorrections.h"
#include "TeskRig.h"

using namespace tesk;

namespace {

class TeskMapCorrsPty : public testing::TestWithParam<char> {};

// Odd axis points, valid for every variant: petrol time rows, engine speed columns (2900 r/min at 6).
const sim::Bytes kSeeded = {1, 0, 3, 5, 8, 11, 14, 17, 21, 25, 31, 40, 50, 7, 9, 13, 17, 21, 25, 29, 33, 41, 50, 61, 99};

// The controller holds the seeded ranges block; connected.
void ConnectSeeded(TeskPtyRig& rig) {
    rig.sim.Locked([](sim::Simulator& s) {
        s.Controller().tesk->SetBlock(cmdTeskReadMapCorrsRanges, 0, kSeeded);
        return 0;
    });
    rig.Connect();
}

void SetType(const TMapCorrs& map, int type) {
    TVariablesLockGuard lock(VariablesLock());
    map.CorrsType().SetIntValue(type);
}

} // namespace

TEST_P(TeskMapCorrsPty, ATypeChangeWritesOnlyTheTypeByte) {
    const char release = GetParam();
    TeskPtyRig rig(release);
    ConnectSeeded(rig);
    ASSERT_TRUE(rig.manager.DeviceCompatible());
    const TMapCorrs b1 = ConfigMapCorrsBank1(rig.module->UIState());
    EXPECT_NEAR(b1.LocalRangeY(6).DoubleValue(), 2900, 1e-9);

    SetType(b1, 2); // petrol time rows, vacuum columns
    // The raw points stay; their physical values follow the new column quantity at once.
    const double vacuumStep = release >= 'E' ? 0.02 : 0.01;
    EXPECT_NEAR(b1.LocalRangeY(6).DoubleValue(), 29 * vacuumStep, 1e-9);
    ASSERT_TRUE(rig.module->WriteMapCorrsRanges());

    sim::Bytes expected = kSeeded;
    expected[0] = 2;
    const sim::Bytes stored =
        rig.sim.Locked([](sim::Simulator& s) { return s.Controller().tesk->Block(cmdTeskReadMapCorrsRanges); });
    EXPECT_EQ(stored, expected);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(b1.GetRangeY(i).IntValue(), kSeeded[13 + i]) << i;
        EXPECT_NEAR(b1.LocalRangeY(i).DoubleValue(), kSeeded[13 + i] * vacuumStep, 1e-9) << i;
    }

    // And back: the type byte alone again, engine speed columns as they were.
    SetType(b1, 1);
    ASSERT_TRUE(rig.module->WriteMapCorrsRanges());
    EXPECT_EQ(rig.sim.Locked([](sim::Simulator& s) { return s.Controller().tesk->Block(cmdTeskReadMapCorrsRanges); }),
              kSeeded);
    EXPECT_NEAR(b1.LocalRangeY(6).DoubleValue(), 2900, 1e-9);
    EXPECT_TRUE(rig.manager.SessionCommandErrors().empty());
}

// An answer that comes after the time-out is taken by the repeated request; the repeat's own
// answer then follows. It must not be taken for the answer to the next request: the next write
// of the block (with the type set back) would read the first write's echo, and the UI side would
// show the first type's values.
TEST(TeskMapCorrsPtyLateAnswer, TheRepeatsOwnAnswerIsNotTakenForTheNextRequests) {
    TeskPtyRig rig('B');
    ConnectSeeded(rig);
    ASSERT_TRUE(rig.manager.DeviceCompatible());
    const TMapCorrs b1 = ConfigMapCorrsBank1(rig.module->UIState());
    SetType(b1, 2);
    rig.sim.InjectFault({sim::FaultKind::LateAnswer, 1, 400 * TESK_TIMEOUT_FACTOR});
    ASSERT_TRUE(rig.module->WriteMapCorrsRanges());
    SetType(b1, 1);
    ASSERT_TRUE(rig.module->WriteMapCorrsRanges());
    EXPECT_EQ(rig.sim.Locked([](sim::Simulator& s) { return s.Controller().tesk->Block(cmdTeskReadMapCorrsRanges); }),
              kSeeded);
    EXPECT_EQ(b1.CorrsType().IntValue(), 1);
    EXPECT_NEAR(b1.LocalRangeY(6).DoubleValue(), 2900, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Releases, TeskMapCorrsPty, testing::Values('B', 'C', 'F', 'K'));
