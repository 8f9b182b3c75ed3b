#pragma once
// Counts the heap that operator new hands out, for a test or a benchmark of memory. Include it in
// one source of a program: it replaces that program's global operator new and delete.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace tesk::test {

inline std::atomic<size_t> gHeapLive{0};
inline std::atomic<size_t> gHeapPeak{0};

// The heap held now.
inline size_t HeapLive() { return gHeapLive.load(); }
// The most held since ResetHeapPeak.
inline size_t HeapPeak() { return gHeapPeak.load(); }
// Starts a new peak from what is held now, which it returns.
inline size_t ResetHeapPeak()
{
    gHeapPeak = gHeapLive.load();
    return gHeapPeak;
}

} // namespace tesk::test

void* operator new(size_t size)
{
    void* p = std::malloc(std::max<size_t>(size, 1));
    if (p == nullptr) throw std::bad_alloc();
    const size_t live = tesk::test::gHeapLive += malloc_usable_size(p);
    size_t peak = tesk::test::gHeapPeak.load();
    while (live > peak && !tesk::test::gHeapPeak.compare_exchange_weak(peak, live)) {
    }
    return p;
}

void operator delete(void* p) noexcept
{
    if (p == nullptr) return;
    tesk::test::gHeapLive -= malloc_usable_size(p);
    std::free(p);
}

void operator delete(void* p, size_t) noexcept { operator delete(p); }
