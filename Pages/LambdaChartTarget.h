#pragma once
// Feeds a lambda chart from the controller's UI tick: a full clear on the first tick of a new
// connection, the history on every tick while the emulation runs on a compatible controller
// (also while the chart is hidden, so it can be redrawn when shown), and the live sample while
// the host's page is shown.
#include <cstdint>
#include <functional>

#include "Application/core/ControllerInterfaces.h"

namespace tesk {

class TController;
class TCtlLambdaChart;

class TLambdaChartTarget : public ICyclicTarget {
public:
    struct TConditions {
        std::function<bool()> Compatible;       // a compatible controller is connected
        std::function<bool()> EmulationEnabled; // the emulation the chart shows is on
        std::function<bool()> PageActive;       // the host's page is shown
        std::function<uint64_t()> NowMillis;    // steady clock; unset: std::chrono::steady_clock
    };

    // Registers with the controller when one is given; unregisters when destroyed.
    TLambdaChartTarget(TCtlLambdaChart& chart, TConditions conditions, TController* controller = nullptr);
    ~TLambdaChartTarget() override;
    TLambdaChartTarget(const TLambdaChartTarget&) = delete;
    TLambdaChartTarget& operator=(const TLambdaChartTarget&) = delete;

    void ProcessCyclicValues() override;

private:
    TCtlLambdaChart& FChart;
    TConditions FConditions;
    TController* FController;
    bool FWasCompatible = false;
};

} // namespace tesk
