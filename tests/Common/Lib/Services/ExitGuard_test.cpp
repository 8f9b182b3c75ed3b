#include "Services/ExitGuard.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// Writes one byte to a pipe when exit() destroys it.
struct TStaticProbe {
    int fd;
    ~TStaticProbe() {
        const char c = 'd';
        (void)!::write(fd, &c, 1);
    }
};

struct TExitCase {
    const char* name;
    bool arm;
    bool fromOtherThread;
    bool staticDestroyed;
    int status;
};

TEST(ExitGuard, AnExitFromOutsideMainLeavesAtOnceAnOrderlyOneRunsTheHandlers) {
    const TExitCase cases[] = {
        {"exit() from the main loop", true, false, false, 1},
        {"exit() from another thread", true, true, false, 1},
        {"orderly end of main()", false, false, true, 0},
    };
    for (const TExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            if (c.fromOtherThread) {
                // exit() on another thread runs none of main's thread_local destructors: the
                // handler registered when arming covers the statics built before it.
                static TStaticProbe before{fds[1]};
                tesk::ArmAbruptExitGuard();
            } else {
                // Built after arming: exit() would destroy it before any handler registered then.
                tesk::ArmAbruptExitGuard();
                static TStaticProbe after{fds[1]};
            }
            // A thread that still runs, as the polling thread does when the display goes away.
            std::thread([] {
                for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }).detach();
            if (!c.arm) {
                tesk::DisarmAbruptExitGuard();
                std::exit(0);
            }
            if (c.fromOtherThread) {
                std::thread([] { std::exit(1); }).join();
            }
            std::exit(1);
        }
        ::close(fds[1]);
        char byte = 0;
        const ssize_t n = ::read(fds[0], &byte, 1);
        ::close(fds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_EQ(n == 1, c.staticDestroyed);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
    }
}

}  // namespace
