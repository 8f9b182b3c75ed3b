/*
 * Captures the current thread's stack, fetches the stacks of registered threads and turns frame
 * addresses into text for the crash report. Another thread's stack is fetched through one shared
 * request slot: the asker publishes a request and signals the target, and the target's signal
 * handler records its own frames into the request. DescribeCurrentException rethrows the exception
 * being handled to sort it into kinds. Worker exceptions go to a sink that is set and read under a
 * lock.
 */
#include "Services/StackTrace.h"

#include "Services/Format.h"
#include "Services/History.h"

#include <cxxabi.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

// The build hands over libbacktrace's header with the library, for clang too; glibc's fallback
// names only exported functions.
#if defined(TESK_HAVE_LIBBACKTRACE)
#include <backtrace.h>
#define TESK_USE_LIBBACKTRACE 1
#else
#include <execinfo.h>
#endif

namespace tesk {

#if TESK_USE_LIBBACKTRACE
backtrace_state* BacktraceState();
#endif
size_t CaptureFrames(uintptr_t* frames, size_t max, int skip);

namespace {

std::string Demangle(const char* name) {
    if (!name) return {};
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, hence free as the deleter. On failure the name
    // comes back unchanged, as for C function names.
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(name);
}

std::mutex gSinkLock;
TExceptionSink gSink;

struct TWatchedThread {
    int64_t Id;
    std::string Description;
    std::string Name;
};
std::mutex gWatchedLock;
std::vector<TWatchedThread> gWatched;

// One stack request at a time: the asked thread takes it in its signal handler, records its
// own stack and marks it done. A request nobody took is taken back by the asker.
struct TStackRequest {
    // A kernel thread id, compared against gettid in the handler so only the intended thread fills
    // the request.
    int64_t Target = 0;
    std::array<uintptr_t, 64> Frames{};
    size_t Count = 0;
    std::atomic<bool> Done{false};
};
std::atomic<TStackRequest*> gStackRequest{nullptr};
std::mutex gStackRequestLock;

void OnStackRequest(int) {
    // The interrupted code may rely on errno, which the capture and syscalls here can change.
    const int savedErrno = errno;
    TStackRequest* request = gStackRequest.load();
    // A late signal of an earlier, abandoned request must not take another thread's request.
    if (request != nullptr && request->Target == static_cast<int64_t>(::syscall(SYS_gettid)) &&
        gStackRequest.compare_exchange_strong(request, nullptr)) {
        // Skips the handler itself; the signal trampoline stays as the first frame.
        request->Count = CaptureFrames(request->Frames.data(), request->Frames.size(), 1);
        // Count is written before Done is set, so an asker that sees Done also sees the frames.
        request->Done.store(true);
    }
    errno = savedErrno;
}

int StackRequestSignal() {
    static const int signal = [] {
        // Set up once on first use. SA_RESTART resumes the target's interrupted system calls
        // instead of failing them with EINTR.
        const int number = SIGRTMIN + 4;
        struct sigaction action {};
        action.sa_handler = OnStackRequest;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        ::sigaction(number, &action, nullptr);
        return number;
    }();
    return signal;
}

TStackTrace StackOfThread(int64_t id) {
    // Serialises requests, since gStackRequest holds only one at a time.
    std::lock_guard guard(gStackRequestLock);
    // The asker's own capture sets the unwinder up before any handler needs it.
    TStackTrace stack = CaptureStack();
    // Cleared so a thread that never answers is reported with no frames.
    stack.Frames.clear();
    auto request = std::make_unique<TStackRequest>();
    request->Target = id;
    gStackRequest.store(request.get());
    const int signal = StackRequestSignal();
    // If tgkill fails, for example because the thread is gone, there is no wait and the request is
    // withdrawn below.
    if (::syscall(SYS_tgkill, static_cast<long>(::getpid()), static_cast<long>(id), signal) == 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (!request->Done.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    TStackRequest* expected = request.get();
    // Succeeding means no handler took the request, and a late signal now finds the slot empty.
    // Failing means the handler owns the request until Done.
    if (!gStackRequest.compare_exchange_strong(expected, nullptr))
        // Taken by its thread: the handler is recording, and finishes without waiting on anything.
        while (!request->Done.load()) std::this_thread::yield();
    // Done is false only for a withdrawn request, which leaves the stack empty.
    if (request->Done.load()) stack.Frames.assign(request->Frames.begin(), request->Frames.begin() + request->Count);
    stack.Time = std::chrono::system_clock::now();
    return stack;
}

} // namespace

void WatchCurrentThread(std::string description, std::string name) {
    // The handler is installed before the thread appears in the list, since a real-time signal
    // with default action would end the process.
    StackRequestSignal();
    std::lock_guard guard(gWatchedLock);
    gWatched.push_back({static_cast<int64_t>(CurrentThreadId()), std::move(description), std::move(name)});
}

void UnwatchCurrentThread() {
    const auto id = static_cast<int64_t>(CurrentThreadId());
    std::lock_guard guard(gWatchedLock);
    // Removes every entry with this id, including duplicates from repeated registration.
    std::erase_if(gWatched, [id](const TWatchedThread& t) { return t.Id == id; });
}

std::vector<TWatchedThreadStack> WatchedThreadStacks(int64_t exceptId) {
    std::vector<TWatchedThread> threads;
    {
        std::lock_guard guard(gWatchedLock);
        // Copied so that the up to 500 ms wait per silent thread runs without holding the list
        // lock.
        threads = gWatched;
    }
    std::vector<TWatchedThreadStack> stacks;
    for (const TWatchedThread& t : threads)
        if (t.Id != exceptId) stacks.push_back({t.Id, t.Description, t.Name, StackOfThread(t.Id)});
    return stacks;
}

TStackTrace CaptureStack(int skip) {
    TStackTrace stack;
    stack.Frames.resize(64);
    // The skip + 1 drops CaptureStack's own frame. The vector shrinks from 64 to the count
    // actually captured.
    stack.Frames.resize(CaptureFrames(stack.Frames.data(), stack.Frames.size(), skip + 1));
    stack.Time = std::chrono::system_clock::now();
    return stack;
}

std::vector<std::string> DescribeStack(const TStackTrace& stack) {
    std::vector<std::string> lines;
    for (uintptr_t pc : stack.Frames) {
        std::string where;
#if TESK_USE_LIBBACKTRACE
        struct Info {
            std::string function, file;
            int line = 0;
        } info;
        // A frame's return address lies after the call: look up the call itself.
        backtrace_pcinfo(
            BacktraceState(), pc - 1,
            [](void* data, uintptr_t, const char* file, int line, const char* function) {
                auto* i = static_cast<Info*>(data);
                // Only the first name reported for the address is kept.
                if (i->function.empty() && function) {
                    i->function = Demangle(function);
                    i->file = file ? file : "";
                    i->line = line;
                }
                return 0;
            },
            [](void*, const char*, int) {}, &info);
        // Without debug line info, the symbol table still gives a name, though no file:line.
        if (info.function.empty())
            backtrace_syminfo(
                BacktraceState(), pc - 1,
                [](void* data, uintptr_t, const char* symbol, uintptr_t, uintptr_t) {
                    if (symbol) static_cast<Info*>(data)->function = Demangle(symbol);
                },
                [](void*, const char*, int) {}, &info);
        where = info.function.empty() ? "??" : info.function;
        if (!info.file.empty()) where += Format(" (%s:%d)", {info.file, info.line});
#else
        void* raw = reinterpret_cast<void*>(pc);
        char** symbols = ::backtrace_symbols(&raw, 1);
        where = symbols ? symbols[0] : "??";
        std::free(symbols);
#endif
        lines.push_back(Format("[%.12x] %s", {static_cast<unsigned long long>(pc), where}));
    }
    return lines;
}

int64_t MainThreadId() { return static_cast<int64_t>(::getpid()); }

TCaughtException DescribeCurrentException(std::string threadName) {
    TCaughtException e;
    e.ThreadId = CurrentThreadId();
    e.ThreadName = std::move(threadName);
    e.Stack = ThrowSiteStack();
    // This works for any thrown type, including those not derived from std::exception.
    if (const std::type_info* type = abi::__cxa_current_exception_type()) e.ClassName = Demangle(type->name());
    try {
        // Must run inside a catch block. EAbort is caught before std::exception because it derives
        // from it.
        throw;
    } catch (const EAbort& abort) {
        e.Silent = true;
        e.Message = abort.what();
    } catch (const std::exception& ex) {
        e.Message = ex.what();
    } catch (...) {
        // For other types the Message stays empty and ClassName still comes from the type.
        e.IsException = false;
    }
    return e;
}

void SetWorkerExceptionSink(TExceptionSink sink) {
    std::lock_guard guard(gSinkLock);
    gSink = std::move(sink);
}

bool ReportWorkerException(const TCaughtException& exception) {
    TExceptionSink sink;
    {
        std::lock_guard guard(gSinkLock);
        // The sink is copied so it runs outside the lock, and a sink that calls
        // SetWorkerExceptionSink does not deadlock.
        sink = gSink;
    }
    if (!sink) return false;
    sink(exception);
    return true;
}

} // namespace tesk
