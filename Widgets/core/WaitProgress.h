#pragma once
// The wait window's progress: a bar that fills one step per timer tick over Timeout, then stops
// and (with HideOnTimeout) asks to be hidden. The window only shows what this decides.
#include <cstdint>

namespace tesk {

// Timeout / Interval steps, or Timeout itself for an interval of 0.
int WaitProgressMax(int timeout, int interval);
// The step of the common services' progress wait: 200 ms under 2000 ms, else 500 ms.
int WaitStepInterval(uint32_t milliseconds);
// Throw std::invalid_argument for a value that is not above 0.
void CheckWaitInterval(int interval);
void CheckWaitTimeout(int timeout);

class TWaitProgress {
public:
    enum class TStep {
        None,     // nothing to show
        Advanced, // the position moved
        Stopped,  // the bar is full and stays up
        Hide,     // the bar is full and the window goes
    };

    TWaitProgress(int timeout, int interval, bool hideOnTimeout);

    // Position 0, timer running.
    void Start();
    // A timer tick: one step, or the stop once the bar was already full.
    TStep Tick();
    // Stops the timer and fills the bar; forced (or with HideOnTimeout) the window hides.
    TStep Stop(bool forced);
    // Cancelled, then the forced stop.
    TStep Cancel();

    int Max() const { return max_; }
    int Position() const { return position_; }
    bool Running() const { return running_; }
    bool Cancelled() const { return cancelled_; }
    bool Finished() const { return finished_; }
    void SetHideOnTimeout(bool value) { hideOnTimeout_ = value; }

private:
    int max_;
    int position_ = 0;
    bool hideOnTimeout_;
    bool running_ = false;
    bool cancelled_ = false;
    bool finished_ = false;
};

} // namespace tesk
