/*
 * Keeps the last kExecutionHistorySize lines in a fixed array of strings, written at an index that
 * wraps, under one mutex. Each logger overwrites the slot at the index and advances it.
 * HistoryLines reads from the index onward, which yields the lines from oldest to newest. The
 * optional watch pointer is read atomically and called only after the lock is released, with the
 * same text that was stored.
 */
#include "Services/History.h"

#include "Services/Format.h"

#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <ctime>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace tesk {

namespace {

struct Ring {
    std::mutex lock;
    std::array<std::string, kExecutionHistorySize> lines;
    size_t index = 0;
};

// Never destroyed: threads still ending while the process exits, and the crash report, may
// log after static objects have gone.
Ring& TheRing() {
    // A function-local static is initialised once even when first used from several threads.
    static Ring* ring = new Ring;
    return *ring;
}

std::atomic<THistoryWatch> TheWatch{nullptr};

} // namespace

void SetHistoryWatch(THistoryWatch watch) { TheWatch.store(watch); }

long CurrentThreadId() {
    // A thread keeps its id: asked once per thread, not once per history line.
    thread_local const long id = static_cast<long>(::syscall(SYS_gettid));
    return id;
}

std::string NowTimeStamp() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    // The milliseconds come from the same instant as the seconds, so the stamp does not mix two
    // readings of the clock.
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    // The precision pads the integers with zeros: month 3 shows "03" and 7 ms shows "007".
    return Format("%.4d-%.2d-%.2d %.2d:%.2d:%.2d.%.3d",
                  {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                   static_cast<int>(ms)});
}

void LogHistory(std::string_view line) {
    {
        Ring& r = TheRing();
        std::lock_guard guard(r.lock);
        r.lines[r.index].assign(line); // the slot keeps its buffer
        // After the last slot the index wraps back to 0, so the next line overwrites the oldest.
        r.index = (r.index + 1) % kExecutionHistorySize;
    }
    // Called after the lock is released, so the watch runs without holding the ring's mutex.
    if (THistoryWatch watch = TheWatch.load()) watch(line);
}

void LogHistoryFrom(std::string_view tag, std::string_view text) {
    LogHistoryFrom(tag, {text});
}

void LogHistoryFrom(std::string_view tag, std::initializer_list<std::string_view> pieces) {
    char id[24];
    // 24 characters hold any 64-bit id with its sign.
    const auto end = std::to_chars(id, id + sizeof id, CurrentThreadId()).ptr;
    const THistoryWatch watch = TheWatch.load();
    std::string watched;
    {
        Ring& r = TheRing();
        std::lock_guard guard(r.lock);
        std::string& line = r.lines[r.index];
        line.clear();
        line.append("{").append(tag).append(" (").append(id, end).append(")} ");
        for (std::string_view piece : pieces) line.append(piece);
        // Copied while the lock is still held, since another thread may overwrite this slot as
        // soon as the lock is released.
        if (watch) watched = line;
        r.index = (r.index + 1) % kExecutionHistorySize;
    }
    if (watch) watch(watched);
}

void LogHistoryTimedFrom(std::string_view tag, std::string_view text) {
    // The time stamp joins the tag, so the line reads "{tag stamp (id)} text".
    LogHistoryFrom(std::string(tag) + " " + NowTimeStamp(), text);
}

std::vector<std::string> HistoryLines() {
    Ring& r = TheRing();
    std::lock_guard guard(r.lock);
    std::vector<std::string> out;
    out.reserve(kExecutionHistorySize);
    for (size_t k = 0; k < kExecutionHistorySize; ++k) {
        // Starts at the slot to be overwritten next: with the index at 3, slots 3 to 499 are read,
        // then 0 to 2.
        const std::string& s = r.lines[(r.index + k) % kExecutionHistorySize];
        // Skips slots that were never filled before the ring wrapped; a line logged as empty is
        // skipped too.
        if (!s.empty()) out.push_back(s);
    }
    return out;
}

void ClearHistory() {
    Ring& r = TheRing();
    std::lock_guard guard(r.lock);
    for (auto& s : r.lines) s.clear();
    // Back to 0, so the next line fills the first slot as in a fresh ring.
    r.index = 0;
}

} // namespace tesk
