#pragma once
// The timer hooks of the test logics: the manager's polling thread is stopped and restored as
// the application logic does it; tests have no UI timer. Also their variable refresh, which
// has no bindings to mark.
#include <string>

#include "Device/Manager.h"
#include "Model/SectionNames.h"
#include "Model/VariableList.h"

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

// Every variable of the section (all for snUnknown) rebuilds its text, without notification.
inline void RefreshSectionVariables(TVariableList& list, TSectionName section) {
    TVariablesLockGuard lock(VariablesLock());
    const std::string& word = GetSectionName(section);
    for (TVariable* v : list.Variables())
        if (word.empty() || v->Section() == word) v->Refresh(false);
}

} // namespace tesk::test
