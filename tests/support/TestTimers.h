#pragma once
// The timer hooks of the test logics: the manager's polling thread is stopped and restored as
// the application logic does it; tests have no UI timer.
#include <string>

#include "Device/Manager.h"

namespace tesk::test {

inline void StopPollingThread(TManager& manager, bool& mainTimer, bool& threadTimer) {
    mainTimer = false;
    threadTimer = manager.TimerThread().Enabled();
    if (threadTimer) {
        manager.SetTimerThreadSkipExecute(true);
        manager.TimerThread().SetEnabled(false);
    }
}

inline void RestorePollingThread(TManager& manager, bool threadTimer) {
    if (threadTimer) manager.TimerThread().SetEnabled(true);
}

} // namespace tesk::test
