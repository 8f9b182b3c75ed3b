#pragma once
// The injector test page's rules: which rows show, the indicator colours, the progress bar, the
// chart bars, the evaluation of the cycle counts (mean, reference, corrections, classes, verdict),
// the status strip and the load check that stops a test whose load changed.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tesk {

inline constexpr int kInjectorTestInjectors = 8;
// A cycle count of this or more is no measurement.
inline constexpr int kInjectorTestNoCount = 350;
inline constexpr int kInjectorCorrectionMin = -20;
inline constexpr int kInjectorCorrectionMax = 20;

using TInjectorCounts = std::array<int, kInjectorTestInjectors>;
using TInjectorCorrections = std::array<double, kInjectorTestInjectors>;

// The controller may report more than eight cylinders: the page has eight rows.
int InjectorTestActiveCount(int cylinders);
inline bool InjectorActive(int index, int cylinders) { return index >= 0 && index < InjectorTestActiveCount(cylinders); }

// Colours as 0xRRGGBB.
inline constexpr uint32_t kInjectorRed = 0xFF0000;
inline constexpr uint32_t kInjectorGreen = 0x008000;
// An active injector's indicator: red when idle or not selected, green when selected, and the one
// under test alternating with the blink phase.
uint32_t InjectorIndicatorColour(bool running, bool selected, bool underTest, bool blinkPhase);

// "Check all": the active cylinders' bits set, the others cleared.
uint8_t InjectorTestAllActiveMask(int cylinders);

// The bar shows progress + 1 out of 100 while the test runs, 0 otherwise.
int InjectorTestProgressPosition(bool running, int progress);
// "(%d%%)" with the position in per cent of the maximum.
std::string InjectorTestPercentText(int position, int maximum = 100);
// "Elapsed time:" and "%.02d:%.02d" minutes and seconds.
std::string InjectorTestElapsedText(int64_t elapsedMs);
// 1000 / count for a measured count, 0 for none and for the injector under test.
double InjectorBarHeight(int count, bool underTest);

struct TInjectorTestEvaluation {
    int Verdict = 0;              // 0 none, 1 in norm, 2 corrections, 3 replace, 4 valve
    bool ShowCorrections = false; // the edits take the rounded corrections
    double Mean = 0;
    int Reference = -1;           // index of the reference injector; -1 none
    TInjectorCorrections Corrections{};
    std::array<int, kInjectorTestInjectors> Classes{};
};
// Only a finished test is evaluated, and only the injectors it ran: the active ones selected in
// the mask. The mean and the reference are taken among those; the others keep no correction and
// no class. Nothing selected: no verdict.
TInjectorTestEvaluation EvaluateInjectorTest(bool finished, int cylinders, uint8_t selectedMask, const TInjectorCounts& counts);
// The active injectors selected in the mask: a test with none of them is not started.
uint8_t InjectorTestSelection(int cylinders, uint8_t selectedMask);

// What the page keeps of a test between ticks: the injectors it ran (a click after it is no part of
// its verdict), the corrections of the last finished evaluation, and a start refused for want of
// a selected injector.
class TInjectorTestSelection {
public:
    // A start asked for: false, with the refusal kept for the status strip, when no active
    // injector is selected.
    bool MayStart(int cylinders, uint8_t mask);
    // The page launched a test of these injectors.
    void Started(uint8_t mask);
    // One tick. While a test runs the controller reports its selection; before any test the
    // controller's mask stands for it.
    const TInjectorTestEvaluation& Evaluate(bool running, bool finished, int cylinders, uint8_t mask,
                                            const TInjectorCounts& counts);
    // Whether the strip still asks for a selection: until an active injector is selected.
    bool NoneSelected(int cylinders, uint8_t mask);
    const TInjectorTestEvaluation& Evaluation() const { return FEvaluation; }
    // What "Copy corrections to device" copies.
    const TInjectorCorrections& Calculated() const { return FCalculated; }

private:
    std::optional<uint8_t> FTestedMask;
    bool FNoneSelected = false;
    TInjectorTestEvaluation FEvaluation;
    TInjectorCorrections FCalculated{};
};

// The device correction after "Copy corrections to device", within -20..20.
int CopiedInjectorCorrection(int deviceCorrection, double calculated);

struct TInjectorTestStatusInputs {
    bool Compatible = false;
    bool Running = false;
    bool Finished = false;
    bool PcolAborted = false;
    double Tred = 0;
    int Verdict = 0;
    bool NoneSelected = false; // a start was refused: no injector selected
};
struct TInjectorTestStatus {
    bool Strip = false;        // the status strip shows
    std::string Message;       // translated
    bool Red = false;
    bool InProgress = false;   // the banner may show and the group turns yellow
    bool ButtonEnabled = true;
    bool operator==(const TInjectorTestStatus&) const = default;
};
TInjectorTestStatus InjectorTestStatus(const TInjectorTestStatusInputs& in);

// The timing of the running test and its load check. A stop sent by the load check is not sent
// again while the controller gets its time to end the test (kStopGraceMs): the tick looks again
// later instead of waiting inside itself.
class TInjectorTestTiming {
public:
    static constexpr double kMaxPcolChange = 0.2;
    static constexpr int64_t kStopGraceMs = 500;

    // The page launched a test.
    void Started(int64_t nowMs, double pcol);
    // The page stopped the test (by the button or the load check).
    void Stopped() { FTimed = false; }
    // One tick while the device is compatible and the test runs: true when the test must be
    // stopped now.
    bool Check(int64_t nowMs, double pcol);

    int64_t StartMs() const { return FStartMs; }
    bool Timed() const { return FTimed; }
    bool PcolAborted() const { return FPcolAborted; }

private:
    bool FTimed = false;
    int64_t FStartMs = 0;
    double FStartPcol = 0;
    bool FPcolAborted = false;
    bool FInGrace = false;
    int64_t FGraceUntil = 0;
};

} // namespace tesk
