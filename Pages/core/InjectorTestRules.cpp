/*
 * Turns the injector test's controller readings into page state: row count, indicator colours,
 * progress and elapsed texts, chart bar heights, the evaluation of the cycle counts, the status
 * strip and the load check. TInjectorTestSelection keeps the tested mask across ticks so that
 * Evaluate judges the injectors the test actually ran and keeps the corrections to copy;
 * TInjectorTestTiming times the test and holds back a repeated stop during a grace period.
 */
#include "Pages/core/InjectorTestRules.h"

#include <algorithm>
#include <cmath>

#include "Services/Format.h"
#include "Services/Translation.h"

namespace tesk {

int InjectorTestActiveCount(int cylinders) { return std::clamp(cylinders, 0, kInjectorTestInjectors); }

uint32_t InjectorIndicatorColour(bool running, bool selected, bool underTest, bool blinkPhase) {
    if (!running || !selected) return kInjectorRed;
    if (underTest) return blinkPhase ? kInjectorGreen : kInjectorRed;
    return kInjectorGreen;
}

uint8_t InjectorTestAllActiveMask(int cylinders) {
    const int n = InjectorTestActiveCount(cylinders);
    // Cylinders 4 give n = 4 and 0x0F; 8 or more give 256 - 1 = 0xFF, which still fits the byte; 0
    // or less give 0.
    return static_cast<uint8_t>((1u << n) - 1u);
}

int InjectorTestProgressPosition(bool running, int progress) {
    // The controller's byte may run past the bar's end.
    return running ? std::clamp(progress + 1, 0, 100) : 0;
}

std::string InjectorTestPercentText(int position, int maximum) {
    // Integer division truncates, so 37 of 100 reads "(37%)"; a maximum of 0 or less shows 0
    // rather than dividing by zero.
    return Format("(%d%%)", {maximum > 0 ? position * 100 / maximum : 0});
}

std::string InjectorTestElapsedText(int64_t elapsedMs) {
    // Negative times count as zero; minutes are not wrapped, so 3725000 ms reads "62:05".
    const int64_t ms = std::max<int64_t>(elapsedMs, 0);
    return _("Elapsed time:") + " " +
           Format("%.02d:%.02d", {static_cast<int>(ms / 60000), static_cast<int>((ms / 1000) % 60)});
}

double InjectorBarHeight(int count, bool underTest) {
    // A count of 250 gives a bar of 4.0.
    if (underTest || count <= 0 || count >= kInjectorTestNoCount) return 0;
    return 1000.0 / count;
}

uint8_t InjectorTestSelection(int cylinders, uint8_t selectedMask) {
    return static_cast<uint8_t>(selectedMask & InjectorTestAllActiveMask(cylinders));
}

TInjectorTestEvaluation EvaluateInjectorTest(bool finished, int cylinders, uint8_t selectedMask, const TInjectorCounts& counts) {
    TInjectorTestEvaluation e;
    const uint8_t tested = InjectorTestSelection(cylinders, selectedMask);
    // Without a tested injector there is nothing to judge.
    if (!finished || tested == 0) return e;
    const auto wasTested = [tested](int i) { return ((tested >> i) & 1) != 0; };
    double sum = 0;
    // The selection only holds active injectors and is not empty here, so n is at least 1 and the
    // mean never divides by zero.
    int n = 0;
    for (int i = 0; i < kInjectorTestInjectors; ++i)
        if (wasTested(i)) {
            sum += counts[static_cast<size_t>(i)];
            ++n;
        }
    e.Mean = sum / n;
    // The start value is far above any distance, so the first tested injector is always taken; the
    // strict comparison keeps the lowest index on ties.
    double best = static_cast<double>((int64_t{1} << 40) - 1);
    for (int i = 0; i < kInjectorTestInjectors; ++i) {
        if (!wasTested(i)) continue;
        const double distance = std::fabs(counts[static_cast<size_t>(i)] - e.Mean);
        if (distance < best) {
            best = distance;
            e.Reference = i;
        }
    }
    const int reference = counts[static_cast<size_t>(e.Reference)];
    bool allNoCount = true;
    int worst = 0;
    for (int i = 0; i < kInjectorTestInjectors; ++i) {
        if (!wasTested(i)) continue;
        const size_t k = static_cast<size_t>(i);
        double c = 0;
        // The per cent deviation from the reference, clamped to ±100; a reference count of 0
        // leaves every correction at 0. Reference 200 and count 220 give +10, class 2.
        if (reference != 0) c = std::clamp((counts[k] - reference) / static_cast<double>(reference) * 100.0, -100.0, 100.0);
        e.Corrections[k] = c;
        const double a = std::fabs(c);
        e.Classes[k] = a < 8 ? 1 : a < 16 ? 2 : 3;
        worst = std::max(worst, e.Classes[k]);
        if (counts[k] != kInjectorTestNoCount) allNoCount = false;
    }
    // Only counts exactly equal to kInjectorTestNoCount mark a tested injector as unmeasured; when
    // all are, corrections are computed but not shown.
    if (allNoCount) {
        e.Verdict = 4;
        return e;
    }
    e.Verdict = worst;
    e.ShowCorrections = true;
    return e;
}

bool TInjectorTestSelection::MayStart(int cylinders, uint8_t mask) {
    // A test of no injector would end with a verdict on injectors that never ran.
    FNoneSelected = InjectorTestSelection(cylinders, mask) == 0;
    return !FNoneSelected;
}

void TInjectorTestSelection::Started(uint8_t mask) {
    FTestedMask = mask;
    FNoneSelected = false;
}

const TInjectorTestEvaluation& TInjectorTestSelection::Evaluate(bool running, bool finished, int cylinders, uint8_t mask,
                                                                const TInjectorCounts& counts) {
    // While running the controller's mask is adopted; afterwards the kept mask stays, so clicks
    // after the test don't change its verdict, and before any test the current mask is used.
    if (running) FTestedMask = mask;
    FEvaluation = EvaluateInjectorTest(finished, cylinders, FTestedMask.value_or(mask), counts);
    // Corrections are kept only from a finished test with active cylinders, so the copy still uses
    // them while the next test runs.
    if (finished && InjectorTestActiveCount(cylinders) > 0) FCalculated = FEvaluation.Corrections;
    return FEvaluation;
}

bool TInjectorTestSelection::NoneSelected(int cylinders, uint8_t mask) {
    // The flag is only cleared here, once an active injector is selected; only MayStart sets it.
    if (FNoneSelected && InjectorTestSelection(cylinders, mask) != 0) FNoneSelected = false;
    return FNoneSelected;
}

int CopiedInjectorCorrection(int deviceCorrection, double calculated) {
    // Summed as int64_t before clamping: a device value of 18 and a calculated 4.0 give 22, stored
    // as 20.
    const int64_t sum = deviceCorrection + RoundHalfEven(calculated);
    return static_cast<int>(std::clamp<int64_t>(sum, kInjectorCorrectionMin, kInjectorCorrectionMax));
}

TInjectorTestStatus InjectorTestStatus(const TInjectorTestStatusInputs& in) {
    TInjectorTestStatus s;
    const auto show = [&s](std::string text, bool red) {
        s.Strip = true;
        s.Message = std::move(text);
        s.Red = red;
    };
    // The branches are checked in order: a running test, a refused start, an unfinished or
    // incompatible state, then the verdict.
    if (in.Compatible && in.Running) {
        s.Strip = true;
        s.InProgress = true;
    } else if (in.Compatible && in.NoneSelected) {
        show(_("Select the injectors to be tested"), true);
        if (in.Tred < 50) s.ButtonEnabled = false;
    } else if (!in.Compatible || !in.Finished) {
        // A load abort outranks a low reducer temperature; when incompatible neither shows and the
        // strip stays hidden.
        if (in.Compatible && in.PcolAborted) {
            show(_("Gas injectors test is stopped - significant change of load!"), true);
        } else if (in.Compatible && in.Tred < 50) {
            show(_("Reducer temperature too low (<50C.deg)"), true);
            s.ButtonEnabled = false;
        }
    } else {
        // Verdict 0 shows no message and leaves the strip hidden.
        switch (in.Verdict) {
        case 1: show(_("Gas injectors in norm"), false); break;
        case 2: show(_("Gas injectors require corrections"), false); break;
        case 3: show(_("Gas injectors needs to be replaced"), true); break;
        case 4: show(_("Check if gas valve is working properly"), true); break;
        default: break;
        }
    }
    return s;
}

void TInjectorTestTiming::Started(int64_t nowMs, double pcol) {
    FTimed = true;
    FStartMs = nowMs;
    FStartPcol = pcol;
    FPcolAborted = false;
    FInGrace = false;
}

bool TInjectorTestTiming::Check(int64_t nowMs, double pcol) {
    // Inside the grace period no stop is asked for; once it has passed the check goes on.
    if (FInGrace) {
        if (nowMs < FGraceUntil) return false;
        FInGrace = false;
    }
    if (!FTimed) {
        // A test found running, or one still ending after a stop: timed from now.
        Started(nowMs, pcol);
        return false;
    }
    // A change of more than 0.2 in pcol from the start, such as 0.25, stops the test; once
    // aborted, each check after a grace period asks for the stop again and opens a new grace
    // period.
    if (FPcolAborted || std::fabs(FStartPcol - pcol) > kMaxPcolChange) {
        FPcolAborted = true;
        FInGrace = true;
        FGraceUntil = nowMs + kStopGraceMs;
        return true;
    }
    return false;
}

} // namespace tesk
