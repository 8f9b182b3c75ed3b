/*
 * Routes each stored history line through Check once WatchForbiddenHistoryLines installs it. Every
 * live THistoryLineCount whose text occurs in the line is counted, and lines holding
 * kUnwrittenBindingNote are kept until TakeForbiddenHistoryLines empties the list. One TForbidden,
 * under its mutex, holds both the kept lines and the registered counters.
 */
#include "HistoryWatch.h"

#include "Binding/BindingEngine.h"
#include "Services/History.h"

#include <mutex>
#include <string_view>
#include <utility>

namespace tesk::test {

namespace {

struct TForbidden {
    std::mutex lock;
    std::vector<std::string> lines;
    std::vector<THistoryLineCount*> counts;
};

TForbidden& Forbidden() {
    static TForbidden* forbidden = new TForbidden; // threads may still log while the process ends
    return *forbidden;
}

} // namespace

void CountHistoryLine(std::string_view line) {
    TForbidden& f = Forbidden();
    std::lock_guard guard(f.lock);
    for (THistoryLineCount* count : f.counts)
        if (line.find(count->FText) != std::string_view::npos) ++count->FCount;
}

namespace {

void Check(std::string_view line) {
    CountHistoryLine(line);
    // CountHistoryLine has already taken and released the lock; the mutex is not recursive, so it
    // must not be held across that call.
    if (line.find(kUnwrittenBindingNote) == std::string_view::npos) return;
    TForbidden& f = Forbidden();
    std::lock_guard guard(f.lock);
    f.lines.emplace_back(line);
}

} // namespace

THistoryLineCount::THistoryLineCount(std::string text) : FText(std::move(text)) {
    TForbidden& f = Forbidden();
    std::lock_guard guard(f.lock);
    // Registered for the object's whole life and erased in the destructor, so the watch never
    // holds a pointer to a destroyed counter.
    f.counts.push_back(this);
}

THistoryLineCount::~THistoryLineCount() {
    TForbidden& f = Forbidden();
    std::lock_guard guard(f.lock);
    std::erase(f.counts, this);
}

int THistoryLineCount::Count() const {
    TForbidden& f = Forbidden();
    std::lock_guard guard(f.lock);
    return FCount;
}

void WatchForbiddenHistoryLines() { SetHistoryWatch(&Check); }

std::vector<std::string> TakeForbiddenHistoryLines() {
    TForbidden& f = Forbidden();
    std::lock_guard guard(f.lock);
    // Returns the lines and leaves the list empty in one step under the lock.
    return std::exchange(f.lines, {});
}

} // namespace tesk::test
