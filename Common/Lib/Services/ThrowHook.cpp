// Records the thrower's stack at every C++ throw, before unwinding loses it. The program's own
// __cxa_throw comes first in symbol lookup; it records and hands on to the next one (the C++
// runtime's, or a sanitizer's in front of it).
#include "Services/StackTrace.h"

#include <dlfcn.h>

#include <array>
#include <typeinfo>

// The build hands over libbacktrace's header with the library, for clang too; glibc's fallback
// names only exported functions.
#if defined(TESK_HAVE_LIBBACKTRACE)
#include <backtrace.h>
#define TESK_USE_LIBBACKTRACE 1
#else
#include <execinfo.h>
#endif

namespace tesk {

namespace {

constexpr size_t kMaxFrames = 64;

struct ThrowRecord {
    std::array<uintptr_t, kMaxFrames> frames{};
    size_t count = 0;
    std::chrono::system_clock::time_point time{};
};

thread_local ThrowRecord tThrowRecord;

} // namespace

#if TESK_USE_LIBBACKTRACE
backtrace_state* BacktraceState() {
    static backtrace_state* state = backtrace_create_state(nullptr, 1, [](void*, const char*, int) {}, nullptr);
    return state;
}

namespace {
struct Collect {
    uintptr_t* frames;
    size_t max;
    size_t count;
};
int CollectFrame(void* data, uintptr_t pc) {
    auto* c = static_cast<Collect*>(data);
    if (c->count >= c->max) return 1;
    c->frames[c->count++] = pc;
    return 0;
}
} // namespace

size_t CaptureFrames(uintptr_t* frames, size_t max, int skip) {
    Collect c{frames, max, 0};
    if (backtrace_state* state = BacktraceState())
        backtrace_simple(state, skip + 1, CollectFrame, [](void*, const char*, int) {}, &c);
    return c.count;
}
#else
size_t CaptureFrames(uintptr_t* frames, size_t max, int skip) {
    void* raw[kMaxFrames + 8];
    int n = ::backtrace(raw, static_cast<int>(std::min(max + skip + 1, kMaxFrames + 8)));
    size_t count = 0;
    for (int i = skip + 1; i < n && count < max; ++i) frames[count++] = reinterpret_cast<uintptr_t>(raw[i]);
    return count;
}
#endif

TStackTrace ThrowSiteStack() {
    TStackTrace stack;
    stack.Frames.assign(tThrowRecord.frames.begin(), tThrowRecord.frames.begin() + tThrowRecord.count);
    stack.Time = tThrowRecord.time;
    return stack;
}

} // namespace tesk

extern "C" {

using CxaThrow = void (*)(void*, std::type_info*, void (*)(void*));

[[noreturn]] void __cxa_throw(void* thrown, std::type_info* type, void (*destructor)(void*)) {
    static CxaThrow next = reinterpret_cast<CxaThrow>(::dlsym(RTLD_NEXT, "__cxa_throw"));
    tesk::ThrowRecord& record = tesk::tThrowRecord;
    // The stack starts at the thrower, not at this hook.
    record.count = tesk::CaptureFrames(record.frames.data(), record.frames.size(), 1);
    record.time = std::chrono::system_clock::now();
    next(thrown, type, destructor);
    __builtin_unreachable();
}

} // extern "C"
