#pragma once
// Stacks for the crash report: the stack of the throw site (recorded for every C++ throw on the
// thrower's own thread), the current stack, and their description as text with function names
// and file:line from the program's debug information.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tesk {

struct TStackTrace {
    std::vector<uintptr_t> Frames;
    std::chrono::system_clock::time_point Time{};
    bool Empty() const { return Frames.empty(); }
};

// The calling thread's stack, without this function's own frame and `skip` more.
TStackTrace CaptureStack(int skip = 0);
// The stack at the most recent throw on the calling thread; empty when nothing was thrown.
TStackTrace ThrowSiteStack();
// One line per frame: "[address] function (file:line)", as much as the debug information gives.
std::vector<std::string> DescribeStack(const TStackTrace& stack);

// Threads whose current stacks the crash report lists besides the main thread's. A thread
// registers itself while it runs; the description is its kind, the name its own.
void WatchCurrentThread(std::string description, std::string name);
void UnwatchCurrentThread();
struct TWatchedThreadStack {
    int64_t Id = 0;
    std::string Description;
    std::string Name;
    TStackTrace Stack; // empty when the thread did not answer in time
};
// The current stack of every watched thread but `exceptId`, in registration order. Each thread
// records its own stack when a signal asks for it; one that does not answer within a short time
// is listed without frames.
std::vector<TWatchedThreadStack> WatchedThreadStacks(int64_t exceptId);

// The main thread's numeric identifier (the process id), as CurrentThreadId gives it there.
int64_t MainThreadId();

// An exception as the crash report shows it.
struct TCaughtException {
    std::string ClassName;
    std::string Message;
    bool IsException = true; // derives from std::exception
    bool Silent = false;     // EAbort: ends an operation without any message
    int64_t ThreadId = 0;
    std::string ThreadName;  // empty: the main thread
    TStackTrace Stack;       // the throw site
};

// Inside a catch block: the exception being handled, with its throw-site stack.
TCaughtException DescribeCurrentException(std::string threadName = {});

// Ends the current operation silently: no crash report for it.
class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// Where exceptions that escape a worker step go (the crash report, on the UI thread); unset,
// they are only recorded in the history. Called on the worker thread.
using TExceptionSink = std::function<void(const TCaughtException&)>;
void SetWorkerExceptionSink(TExceptionSink sink);
// Hands the exception to the sink; false when none is set.
bool ReportWorkerException(const TCaughtException& exception);

} // namespace tesk
