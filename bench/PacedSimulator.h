#pragma once
// What the line benchmarks share: the process's and the polling thread's CPU time, and the
// simulated devices on a pseudo-terminal pacing every byte at the line speed, in a child process,
// so the CPU figure is the program's own.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <thread>

#include "Simulator/SimPty.h"
#include "Simulator/Simulator.h"
#include "TestFolder.h"

namespace tesk::bench {

inline double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

// The CPU time of the calling thread (its own clock: getrusage over-reports on a virtual
// machine, and counts every thread of the process).
inline double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// How often the calling thread has given up the processor: each wait that ended in a wake-up,
// including those the kernel answers by putting the thread straight back to sleep.
inline long ThreadContextSwitches() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_nvcsw + u.ru_nivcsw;
}

class PacedSimulatorProcess {
public:
    // setup shapes the devices before the line opens; the link appears within 3 s.
    explicit PacedSimulatorProcess(unsigned baud, const std::function<void(sim::Simulator&)>& setup = {})
        : FRoot(NewTestFolder("tesk-bench-")), FLink(FRoot / "ttySIM") {
        FChild = fork();
        if (FChild == 0) {
            sim::Simulator sim;
            if (setup) setup(sim);
            sim::SimPty pty(sim, FLink.string());
            pty.Start();
            pty.SetPacing(true, baud);
            for (;;) pause();
        }
        for (int i = 0; i < 300 && !std::filesystem::exists(FLink); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~PacedSimulatorProcess() { Stop(); }
    PacedSimulatorProcess(const PacedSimulatorProcess&) = delete;
    PacedSimulatorProcess& operator=(const PacedSimulatorProcess&) = delete;

    std::string Path() const { return FLink.string(); }
    void Stop() {
        if (FChild <= 0) return;
        kill(FChild, SIGKILL);
        waitpid(FChild, nullptr, 0);
        FChild = -1;
        std::error_code ec;
        std::filesystem::remove_all(FRoot, ec);
    }

private:
    std::filesystem::path FRoot;
    std::filesystem::path FLink;
    pid_t FChild = -1;
};

} // namespace tesk::bench
