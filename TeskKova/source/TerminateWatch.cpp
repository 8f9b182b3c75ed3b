/*
 * SIGTERM is turned into a call on the UI thread through a pipe. The signal handler writes one
 * byte into a non-blocking pipe. A QSocketNotifier on the read end wakes the event loop, which
 * empties the pipe and runs the terminate callback. The pipe is shared by the whole process and
 * made once. The handler in place before install is kept and restored by the destructor.
 */
#include "TerminateWatch.h"

#include "Services/History.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tesk {

namespace {

// The handler may only write to a pipe; the UI thread reads the other end.
int gPipe[2] = {-1, -1};
// The disposition that sigaction replaced at install, given back by the destructor.
struct sigaction gPrevious {};

// Only write() runs here, as a signal handler needs. On the non-blocking pipe a full buffer makes
// the write fail instead of block, and a byte already waiting wakes the reader anyway.
void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &byte, 1);
}

} // namespace

TTerminateWatch::TTerminateWatch(std::function<void()> terminate, QObject* parent)
    : QObject(parent), FTerminate(std::move(terminate)) {
    // gPipe[0] < 0 means the pipe is not made yet; a later watch reuses the existing one.
    if (gPipe[0] < 0 && ::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        LogHistoryFrom("TeskKova", "No SIGTERM watch: the pipe could not be made");
        return;
    }
    FNotifier = std::make_unique<QSocketNotifier>(gPipe[0], QSocketNotifier::Read);
    connect(FNotifier.get(), &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        // Reads until the non-blocking pipe is empty, so several signals that came together give
        // one callback and no leftover byte fires the notifier again.
        while (::read(gPipe[0], buffer, sizeof buffer) > 0) {
        }
        LogHistoryFrom("TeskKova", "SIGTERM: the main window closes");
        if (FTerminate) FTerminate();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // FInstalled decides whether the destructor restores gPrevious.
    FInstalled = ::sigaction(SIGTERM, &action, &gPrevious) == 0;
}

TTerminateWatch::~TTerminateWatch() {
    if (FInstalled) ::sigaction(SIGTERM, &gPrevious, nullptr);
}

} // namespace tesk
