// The injector test's rules: rows and masks over at most eight cylinders, indicator colours, the
// progress bar and labels, chart bars, the evaluation with its verdicts, the copied correction's
// range, the status strip and the load check that stops a test once.
#include "Pages/core/InjectorTestRules.h"

#include <gtest/gtest.h>

using namespace tesk;

TEST(InjectorTestRules, RowsAndCheckAllCoverAtMostEightActiveCylinders) {
    EXPECT_EQ(InjectorTestAllActiveMask(4), 15);
    EXPECT_EQ(InjectorTestAllActiveMask(8), 255);
    EXPECT_EQ(InjectorTestAllActiveMask(12), 255);
    EXPECT_EQ(InjectorTestAllActiveMask(0), 0);
    EXPECT_TRUE(InjectorActive(3, 4));
    EXPECT_FALSE(InjectorActive(4, 4));
    EXPECT_FALSE(InjectorActive(8, 12));
}

TEST(InjectorTestRules, IndicatorColours) {
    EXPECT_EQ(InjectorIndicatorColour(false, true, false, true), kInjectorRed);
    EXPECT_EQ(InjectorIndicatorColour(true, false, false, true), kInjectorRed);
    EXPECT_EQ(InjectorIndicatorColour(true, true, false, false), kInjectorGreen);
    EXPECT_EQ(InjectorIndicatorColour(true, true, true, true), kInjectorGreen);
    EXPECT_EQ(InjectorIndicatorColour(true, true, true, false), kInjectorRed);
}

TEST(InjectorTestRules, ProgressLabelsAndBars) {
    EXPECT_EQ(InjectorTestProgressPosition(true, 49), 50);
    EXPECT_EQ(InjectorTestPercentText(50), "(50%)");
    EXPECT_EQ(InjectorTestProgressPosition(false, 49), 0);
    // The controller's byte past 99 stays at the bar's end.
    EXPECT_EQ(InjectorTestProgressPosition(true, 99), 100);
    EXPECT_EQ(InjectorTestProgressPosition(true, 255), 100);
    EXPECT_EQ(InjectorTestElapsedText(125000), "Elapsed time: 02:05");
    EXPECT_EQ(InjectorTestElapsedText(0), "Elapsed time: 00:00");
    EXPECT_DOUBLE_EQ(InjectorBarHeight(100, false), 10.0);
    for (int count : {0, -5, 350, 400}) EXPECT_EQ(InjectorBarHeight(count, false), 0) << count;
    EXPECT_EQ(InjectorBarHeight(100, true), 0);
}

TEST(InjectorTestRules, EvaluationExamples) {
    struct Case {
        int cylinders;
        uint8_t selected;
        TInjectorCounts counts;
        int verdict;
        bool shown;
        int reference;
        std::array<double, 4> corrections;
        std::array<int, 4> classes;
    };
    const Case cases[] = {
        {4, 0xFF, {100, 100, 110, 90}, 2, true, 0, {0, 0, 10, -10}, {1, 1, 2, 2}},
        // Equal distances: the lower index; 200 % is cut to 100.
        {2, 0xFF, {100, 300}, 3, true, 0, {0, 100, 0, 0}, {1, 3, 0, 0}},
        {4, 0xFF, {350, 350, 350, 350, 0, 0, 0, 0}, 4, false, 0, {0, 0, 0, 0}, {1, 1, 1, 1}},
        // Counts past the eighth cylinder are never looked at.
        {12, 0xFF, {100, 100, 100, 100, 100, 100, 100, 104}, 1, true, 0, {0, 0, 0, 0}, {1, 1, 1, 1}},
        {3, 0xFF, {0, 0, 0}, 1, true, 0, {0, 0, 0, 0}, {1, 1, 1, 0}},
        // Injector 2 was not run: it is neither judged nor corrected, nor part of the mean.
        {4, 0b1101, {100, 0, 110, 90}, 2, true, 0, {0, 0, 10, -10}, {1, 0, 2, 2}},
        {4, 0b1100, {0, 0, 100, 300}, 3, true, 2, {0, 0, 0, 100}, {0, 0, 1, 3}},
        // Every tested injector without a count: the valve, whatever the untested ones read.
        {4, 0b0101, {350, 0, 350, 0}, 4, false, 0, {0, 0, 0, 0}, {1, 0, 1, 0}},
        // Selected cylinders that the engine does not have are not tested.
        {2, 0b0110, {100, 100, 0, 0}, 1, true, 1, {0, 0, 0, 0}, {0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cylinders << " cylinders, mask " << int(c.selected));
        const auto e = EvaluateInjectorTest(true, c.cylinders, c.selected, c.counts);
        EXPECT_EQ(e.Verdict, c.verdict);
        EXPECT_EQ(e.ShowCorrections, c.shown);
        EXPECT_EQ(e.Reference, c.reference);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_DOUBLE_EQ(e.Corrections[i], c.corrections[i]) << i;
            EXPECT_EQ(e.Classes[i], c.classes[i]) << i;
        }
    }
    EXPECT_DOUBLE_EQ(EvaluateInjectorTest(true, 4, 0xFF, {100, 100, 110, 90}).Mean, 100.0);
    EXPECT_DOUBLE_EQ(EvaluateInjectorTest(true, 12, 0xFF, {100, 100, 100, 100, 100, 100, 100, 108}).Mean, 101.0);
    EXPECT_DOUBLE_EQ(EvaluateInjectorTest(true, 4, 0b1101, {100, 0, 110, 90}).Mean, 100.0);
    // No active injector, none selected, or no finished test: no verdict.
    EXPECT_EQ(EvaluateInjectorTest(true, 0, 0xFF, {100, 100}).Verdict, 0);
    EXPECT_EQ(EvaluateInjectorTest(true, 4, 0, {100, 100, 110, 90}).Verdict, 0);
    EXPECT_EQ(EvaluateInjectorTest(true, 4, 0xF0, {100, 100, 110, 90}).Verdict, 0);
    EXPECT_EQ(EvaluateInjectorTest(false, 4, 0xFF, {100, 100, 110, 90}).Verdict, 0);
    EXPECT_EQ(InjectorTestSelection(4, 0xF5), 0x05);
}

TEST(InjectorTestRules, CopiedCorrectionRoundsHalvesToEvenAndStaysInRange) {
    EXPECT_EQ(CopiedInjectorCorrection(0, 2.5), 2);
    EXPECT_EQ(CopiedInjectorCorrection(0, 3.5), 4);
    EXPECT_EQ(CopiedInjectorCorrection(-3, -10), -13);
    EXPECT_EQ(CopiedInjectorCorrection(5, 100), 20);
    EXPECT_EQ(CopiedInjectorCorrection(-5, -100), -20);
}

TEST(InjectorTestRules, Status) {
    using S = TInjectorTestStatus;
    struct Case {
        TInjectorTestStatusInputs in;
        S out;
    };
    const Case cases[] = {
        {{true, true, false, false, 20, 0}, S{true, "", false, true, true}},
        {{true, false, false, true, 80, 0}, S{true, "Gas injectors test is stopped - significant change of load!", true, false, true}},
        {{true, false, false, false, 50, 0}, S{}},
        {{true, false, false, false, 49.9, 0}, S{true, "Reducer temperature too low (<50C.deg)", true, false, false}},
        {{false, false, true, false, 20, 3}, S{}},
        {{true, false, true, false, 20, 1}, S{true, "Gas injectors in norm", false, false, true}},
        {{true, false, true, false, 20, 2}, S{true, "Gas injectors require corrections", false, false, true}},
        {{true, false, true, false, 20, 3}, S{true, "Gas injectors needs to be replaced", true, false, true}},
        {{true, false, true, false, 20, 4}, S{true, "Check if gas valve is working properly", true, false, true}},
        {{true, false, true, false, 20, 0}, S{}},
        // A start refused for want of a selection says why, over an older verdict too.
        {{true, false, true, false, 80, 1, true}, S{true, "Select the injectors to be tested", true, false, true}},
        {{true, false, false, false, 20, 0, true}, S{true, "Select the injectors to be tested", true, false, false}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(InjectorTestStatus(cases[i].in), cases[i].out) << i;
}

TEST(InjectorTestRules, LoadCheckStopsOnceAndLooksAgainAfterTheGrace) {
    TInjectorTestTiming t;
    t.Started(1000, 0.50);
    EXPECT_FALSE(t.Check(1050, 0.70));
    EXPECT_TRUE(t.Check(1100, 0.71));
    EXPECT_TRUE(t.PcolAborted());
    t.Stopped();
    // The controller is still ending the test: no second stop, no new timing within the grace.
    for (int64_t now = 1150; now < 1600; now += 50) EXPECT_FALSE(t.Check(now, 0.9)) << now;
    EXPECT_FALSE(t.Timed());
    EXPECT_TRUE(t.PcolAborted());
    // Still running after it: the test is timed anew from here.
    EXPECT_FALSE(t.Check(1600, 0.9));
    EXPECT_TRUE(t.Timed());
    EXPECT_EQ(t.StartMs(), 1600);
    EXPECT_FALSE(t.PcolAborted());

    // A test found running is timed from the first look.
    TInjectorTestTiming found;
    EXPECT_FALSE(found.Check(0, 1.0));
    EXPECT_TRUE(found.Timed());
    EXPECT_FALSE(found.Check(100, 1.2));
    EXPECT_TRUE(found.Check(150, 0.79));
}

TEST(InjectorTestRules, SelectionKeepsTheTestedInjectorsAndARefusedStart) {
    TInjectorTestSelection s;
    const TInjectorCounts counts{100, 110, 120, 80};
    // Only inactive cylinders selected: refused, and the strip asks until an active one is.
    EXPECT_FALSE(s.MayStart(4, 0xF0));
    EXPECT_TRUE(s.NoneSelected(4, 0xF0));
    EXPECT_FALSE(s.NoneSelected(4, 0x01));
    EXPECT_FALSE(s.NoneSelected(4, 0x00));
    EXPECT_TRUE(s.MayStart(4, 0x03));
    s.Started(0x03);
    // Running, the controller's mask is the test's; a click after it changes no verdict.
    s.Evaluate(true, false, 4, 0x03, counts);
    const TInjectorTestEvaluation& done = s.Evaluate(false, true, 4, 0x01, counts);
    EXPECT_EQ(done.Verdict, 2);
    EXPECT_DOUBLE_EQ(done.Mean, 105.0);
    const TInjectorCorrections kept = s.Calculated();
    EXPECT_DOUBLE_EQ(kept[1], 10.0);
    EXPECT_DOUBLE_EQ(kept[2], 0.0);
    // A tick without a finished test keeps the corrections to copy.
    s.Evaluate(false, false, 4, 0x01, counts);
    EXPECT_EQ(s.Evaluation().Verdict, 0);
    EXPECT_EQ(s.Calculated(), kept);
}
