#include "Services/ExitGuard.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace tesk {
namespace {

std::atomic<bool> gArmed{false};

void LeaveAtOnce() {
    if (!gArmed.exchange(false)) return;
    std::fputs("The program stops at once: it was ended from outside its main loop.\n", stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

// exit() runs the calling thread's thread_local destructors before any static destructor, so
// this one runs first whatever was constructed after it.
struct TThreadExitWatch {
    bool watching = false;
    ~TThreadExitWatch() {
        if (watching) LeaveAtOnce();
    }
};
thread_local TThreadExitWatch tExitWatch;

}  // namespace

void ArmAbruptExitGuard() {
    static const bool registered = [] {
        // An exit() from another thread does not run this thread's destructors: the handler
        // registered here runs before every static constructed so far.
        std::atexit(LeaveAtOnce);
        return true;
    }();
    (void)registered;
    tExitWatch.watching = true;
    gArmed = true;
}

void DisarmAbruptExitGuard() { gArmed = false; }

}  // namespace tesk
