/*
 * Sizes and checks a timed wait, then counts timer ticks from Start up to a step count fixed at
 * construction; Stop and Cancel fill the bar and report whether the window should hide.
 */
#include "Widgets/core/WaitProgress.h"

#include <stdexcept>

#include "Services/Translation.h"

namespace tesk {

// Integer division drops any remainder, so a timeout of 5100 at 200 gives 25 steps, the same as
// 5000.
int WaitProgressMax(int timeout, int interval) { return interval == 0 ? timeout : timeout / interval; }

int WaitStepInterval(uint32_t milliseconds) { return milliseconds < 2000 ? 200 : 500; }

void CheckWaitInterval(int interval) {
    if (interval <= 0) throw std::invalid_argument(_("Interval has to be greater than 0"));
}

void CheckWaitTimeout(int timeout) {
    if (timeout <= 0) throw std::invalid_argument(_("Timeout has to be greater than 0"));
}

TWaitProgress::TWaitProgress(int timeout, int interval, bool hideOnTimeout)
    : max_(WaitProgressMax(timeout, interval)), hideOnTimeout_(hideOnTimeout) {}

void TWaitProgress::Start() {
    position_ = 0;
    running_ = true;
    finished_ = false;
}

TWaitProgress::TStep TWaitProgress::Tick() {
    if (!running_) return TStep::None;
    // The stop comes on the tick after the bar is full, so with 25 steps the 26th tick stops.
    if (position_ >= max_) return Stop(false);
    ++position_;
    return TStep::Advanced;
}

TWaitProgress::TStep TWaitProgress::Stop(bool forced) {
    running_ = false;
    position_ = max_;
    finished_ = true;
    // A forced stop hides even when hideOnTimeout is off.
    return forced || hideOnTimeout_ ? TStep::Hide : TStep::Stopped;
}

TWaitProgress::TStep TWaitProgress::Cancel() {
    cancelled_ = true;
    return Stop(true);
}

} // namespace tesk
