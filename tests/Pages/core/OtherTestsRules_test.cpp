// The other tests page's indicators, up-down step, labels and the cleaning procedure's rounds.
#include "Pages/core/OtherTestsRules.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tesk;

TEST(OtherTestsRules, IndicatorLooks) {
    EXPECT_EQ(ChannelIndicatorLook(3, false, true), (TIndicatorLook{"3: ---", "", 0x000000, 0xFFFFFF}));
    EXPECT_EQ(ChannelIndicatorLook(3, true, false),
              (TIndicatorLook{"3: Petrol", "3: Click to switch to GAS", 0xFF0000, 0x000000}));
    EXPECT_EQ(ChannelIndicatorLook(8, true, true),
              (TIndicatorLook{"8: Gas", "8: Click to switch to PETROL", 0x008000, 0xFFFFFF}));
    EXPECT_EQ(ValveIndicatorLook(false, 1).Caption, "---");
    EXPECT_EQ(ValveIndicatorLook(true, 0), (TIndicatorLook{"Valve CLOSED", "Valve power PLUS is OFF", 0x808000, 0xFFFFFF}));
    EXPECT_EQ(ValveIndicatorLook(true, 2).Caption, "Valve OPEN");
    EXPECT_TRUE(ValveClickCloses(1));
    EXPECT_FALSE(ValveClickCloses(0));
    EXPECT_TRUE(CylinderShown(4, 4));
    EXPECT_FALSE(CylinderShown(5, 4));
}

TEST(OtherTestsRules, MaxEmergencyStartsStaysWithinAByte) {
    EXPECT_EQ(MaxEmergencyStartsStep(50, 1, false), 51);
    EXPECT_EQ(MaxEmergencyStartsStep(50, -1, true), 45);
    EXPECT_EQ(MaxEmergencyStartsStep(253, 1, true), 253);
    EXPECT_EQ(MaxEmergencyStartsStep(3, -1, true), 3);
    EXPECT_EQ(MaxEmergencyStartsStep(255, 1, false), 255);
    EXPECT_EQ(MaxEmergencyStartsStep(0, -1, false), 0);
    EXPECT_EQ(MaxEmergencyStartsStep(7, 0, true), 7);
}

TEST(OtherTestsRules, SecondsLabel) {
    EXPECT_EQ(SecondsLabel(2500), "2.5 [s]");
    EXPECT_EQ(SecondsLabel(300), "0.3 [s]");
    EXPECT_EQ(SecondsLabel(40000), "40.0 [s]");
}

namespace {

struct Tick {
    int atMs;
    TCleaningOutput out;
};

// Runs the procedure ms by ms for total ms, a tick whenever its interval has passed (as the
// page's timer does), and records every tick with its time.
std::vector<Tick> RunFor(TCleaningProcedure& p, const TCleaningInputs& in, int totalMs) {
    std::vector<Tick> ticks;
    int elapsed = 0;
    for (int t = 1; t <= totalMs; ++t)
        for (++elapsed; p.Running() && elapsed >= p.IntervalMs();) {
            elapsed -= p.IntervalMs();
            ticks.push_back({t, p.Tick(in)});
        }
    return ticks;
}

std::vector<int> Masks(const std::vector<Tick>& ticks) {
    std::vector<int> masks;
    for (const Tick& t : ticks) masks.push_back(t.out.Mask);
    return masks;
}

} // namespace

TEST(OtherTestsRules, CleaningRoundForFourCylinders) {
    TCleaningInputs in;
    in.Cylinders = 4;
    in.Selected = {true, false, true, true, true, true, true, true};
    in.CylTimeMs = 500;
    in.DelayMs = 2000;
    in.Psys = 1.2;
    TCleaningProcedure p;
    p.SwitchOn();
    // 250 begin, +250 all petrol, cylinders 1..4 each held 500, the pause held 2000, cylinder 1.
    const auto ticks = RunFor(p, in, 250 + 250 + 4 * 500 + 500 + 2000);
    std::vector<int> times;
    for (const Tick& t : ticks) times.push_back(t.atMs);
    EXPECT_EQ(times, (std::vector<int>{250, 500, 1000, 1500, 2000, 2500, 3000, 5000}));
    // Begin, all petrol, cylinder 1, (2 not selected), 3, 4, the pause, cylinder 1 again.
    EXPECT_EQ(Masks(ticks), (std::vector<int>{0, 0, 1, 0, 4, 8, 0, 1}));
    // Boxes 5-8 are checked but the cylinders are not active: never driven.
    EXPECT_EQ(ticks[6].out.Valve, TValveCommand::Close);
    EXPECT_EQ(p.State(), 1);
    EXPECT_DOUBLE_EQ(p.StartPsys(), 1.2);
}

TEST(OtherTestsRules, CleaningRoundsForEightAndTwelveCylindersDriveEightAtMost) {
    for (int cylinders : {8, 12}) {
        SCOPED_TRACE(cylinders);
        TCleaningInputs in;
        in.Cylinders = cylinders;
        in.Selected.fill(true);
        in.CylTimeMs = 300;
        in.DelayMs = 1000;
        TCleaningProcedure p;
        p.SwitchOn();
        const auto ticks = RunFor(p, in, 250 + 300 + 8 * 300 + 1000);
        EXPECT_EQ(Masks(ticks), (std::vector<int>{0, 0, 1, 2, 4, 8, 16, 32, 64, 128, 0}));
        EXPECT_EQ(ticks.back().out.Valve, TValveCommand::Close);
        EXPECT_EQ(p.State(), 0);
    }
}

TEST(OtherTestsRules, CleaningPauseOpensTheValveOnlyAfterAPressureDrop) {
    TCleaningInputs in;
    in.Cylinders = 1;
    in.Selected[0] = true;
    in.Psys = 1.5;
    TCleaningProcedure p;
    p.SwitchOn();
    p.Tick(in); // begin: remembers 1.5 bar
    p.Tick(in); // all petrol
    p.Tick(in); // cylinder 1
    in.Psys = 1.15;
    EXPECT_EQ(p.Tick(in).Valve, TValveCommand::Close);
    EXPECT_EQ(p.Tick(in).Valve, TValveCommand::None); // cylinder 1
    in.Psys = 1.05;
    EXPECT_EQ(p.Tick(in).Valve, TValveCommand::Open);
}

TEST(OtherTestsRules, SwitchingOffEndsOnTheNextTickWithAllOnGas) {
    TCleaningInputs in;
    in.Cylinders = 4;
    in.DelayMs = 40000;
    TCleaningProcedure p;
    p.SwitchOn();
    RunFor(p, in, 250 + 300 * 5 + 100); // inside the long pause
    p.SwitchOff();
    in.RunningOnGas = true;
    const auto ticks = RunFor(p, in, 250);
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(ticks[0].out, (TCleaningOutput{true, 0xFF, TValveCommand::Open, false}));
    EXPECT_FALSE(p.Running());
    EXPECT_TRUE(RunFor(p, in, 5000).empty());

    // The end step at once (going off-line): all on gas, the valve closed when not on gas; once.
    p.SwitchOn();
    EXPECT_EQ(p.Finish(false), (TCleaningOutput{true, 0xFF, TValveCommand::Close, false}));
    EXPECT_EQ(p.Finish(false), TCleaningOutput{});
    p.SwitchOff();
    EXPECT_FALSE(p.Running());
}
