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
};

TForbidden& Forbidden() {
    static TForbidden* forbidden = new TForbidden; // threads may still log while the process ends
    return *forbidden;
}

void Check(std::string_view line) {
    if (line.find(kUnwrittenBindingNote) == std::string_view::npos) return;
    TForbidden& f = Forbidden();
    std::lock_guard guard(f.lock);
    f.lines.emplace_back(line);
}

} // namespace

void WatchForbiddenHistoryLines() { SetHistoryWatch(&Check); }

std::vector<std::string> TakeForbiddenHistoryLines() {
    TForbidden& f = Forbidden();
    std::lock_guard guard(f.lock);
    return std::exchange(f.lines, {});
}

} // namespace tesk::test
