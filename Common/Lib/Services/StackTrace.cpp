#include "Services/StackTrace.h"

#include "Services/Format.h"
#include "Services/History.h"

#include <cxxabi.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#if __has_include(<backtrace.h>) && defined(TESK_HAVE_LIBBACKTRACE)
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
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(name);
}

std::mutex gSinkLock;
TExceptionSink gSink;

} // namespace

TStackTrace CaptureStack(int skip) {
    TStackTrace stack;
    stack.Frames.resize(64);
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
                if (i->function.empty() && function) {
                    i->function = Demangle(function);
                    i->file = file ? file : "";
                    i->line = line;
                }
                return 0;
            },
            [](void*, const char*, int) {}, &info);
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
    if (const std::type_info* type = abi::__cxa_current_exception_type()) e.ClassName = Demangle(type->name());
    try {
        throw;
    } catch (const EAbort& abort) {
        e.Silent = true;
        e.Message = abort.what();
    } catch (const std::exception& ex) {
        e.Message = ex.what();
    } catch (...) {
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
        sink = gSink;
    }
    if (!sink) return false;
    sink(exception);
    return true;
}

} // namespace tesk
