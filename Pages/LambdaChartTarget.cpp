/*
 * Drives a lambda chart from the controller's cyclic tick, and registers as a cyclic target for
 * its whole lifetime when a controller is given. Each tick reads the optional conditions and
 * clears the chart when a compatible connection begins. It then feeds the history and the live
 * sample, stamping both with a single clock reading.
 */
#include "Pages/LambdaChartTarget.h"

#include <chrono>

#include "Application/core/Controller.h"
#include "Widgets/CtlLambdaChart.h"

namespace tesk {
namespace {
// An unset condition counts as false, so a missing callback turns its feed off instead of being
// called empty.
bool Ask(const std::function<bool()>& condition) { return condition && condition(); }
} // namespace

TLambdaChartTarget::TLambdaChartTarget(TCtlLambdaChart& chart, TConditions conditions, TController* controller)
    : FChart(chart), FConditions(std::move(conditions)), FController(controller) {
    if (FController) FController->AddCyclicTarget(this);
}

TLambdaChartTarget::~TLambdaChartTarget() {
    if (FController) FController->RemoveCyclicTarget(this);
}

void TLambdaChartTarget::ProcessCyclicValues() {
    const bool compatible = Ask(FConditions.Compatible);
    // The history of an earlier connection belongs to another car.
    if (compatible && !FWasCompatible) FChart.Clear(true);
    FWasCompatible = compatible;
    const bool history = compatible && Ask(FConditions.EmulationEnabled);
    const bool live = Ask(FConditions.PageActive);
    // Most ticks keep nothing (no emulation, the page hidden): no clock reading for them.
    if (!history && !live) return;
    // A single time stamp serves both feeds of the tick. An injected clock replaces the steady
    // clock when one is given.
    const uint64_t now = FConditions.NowMillis
                             ? FConditions.NowMillis()
                             : uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now().time_since_epoch())
                                            .count());
    if (history) FChart.AddBufferValues(now);
    if (live) FChart.AddValues(now);
}

} // namespace tesk
