/*
 * Checks the in-memory log ring: it keeps only the newest 500 lines, drops empty lines, and starts
 * each line with its source and the calling thread's id. The timed form also adds a timestamp, and
 * the ring takes lines from two threads at once. Each test calls ClearHistory first so lines from
 * earlier tests don't count. The file-scope LogsAtExit object logs once more during static
 * destruction, so the ring must outlive every other static.
 */
#include "Services/History.h"

#include <gtest/gtest.h>

#include <cctype>
#include <thread>

using namespace tesk;

namespace {

// Destroyed after every function-local static, as a worker thread ending at exit logs: the ring
// must still be there (the sanitizer build reports a use after free otherwise).
struct LogsAtExit {
    ~LogsAtExit() { LogHistoryFrom("AtExit", "a line long enough to live on the heap, not inline"); }
} logsAtExit;

} // namespace

TEST(History, RingKeepsTheNewest500) {
    ClearHistory();
    for (int i = 1; i <= 501; ++i) LogHistory("line " + std::to_string(i));
    auto lines = HistoryLines();
    ASSERT_EQ(lines.size(), 500u);
    EXPECT_EQ(lines.front(), "line 2");
    EXPECT_EQ(lines.back(), "line 501");
    for (size_t k = 0; k < lines.size(); ++k) ASSERT_EQ(lines[k], "line " + std::to_string(k + 2));
}

TEST(History, SkipsEmptySlotsBeforeTheRingIsFull) {
    ClearHistory();
    LogHistory("a");
    LogHistory("");
    LogHistory("b");
    // Three calls are made but only two lines come back, so the empty text leaves no entry while
    // the ring is not yet full.
    EXPECT_EQ(HistoryLines(), (std::vector<std::string>{"a", "b"}));
}

TEST(History, LineFormats) {
    ClearHistory();
    LogHistoryFrom("BaseAppLogic", "started");
    LogHistoryTimedFrom("[UpdateBoundControl]", "done");
    auto lines = HistoryLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "{BaseAppLogic (" + std::to_string(CurrentThreadId()) + ")} started");
    // "{[UpdateBoundControl] yyyy-mm-dd hh:nn:ss.zzz (id)} done"
    const std::string head = "{[UpdateBoundControl] ";
    const std::string tail = " (" + std::to_string(CurrentThreadId()) + ")} done";
    const std::string shape = "0000-00-00 00:00:00.000";
    // The length is checked first so the substr and per-character checks below never read past the
    // end. The timestamp part is exactly 23 characters long.
    ASSERT_EQ(lines[1].size(), head.size() + shape.size() + tail.size()) << lines[1];
    EXPECT_EQ(lines[1].substr(0, head.size()), head);
    EXPECT_EQ(lines[1].substr(head.size() + shape.size()), tail);
    for (size_t k = 0; k < shape.size(); ++k) {
        char c = lines[1][head.size() + k];
        // Each '0' in the shape accepts any digit and every other character must match as written,
        // so a '-', ':' or '.' in the wrong place fails.
        EXPECT_TRUE(shape[k] == '0' ? std::isdigit(static_cast<unsigned char>(c)) != 0 : c == shape[k]) << lines[1];
    }
}

TEST(History, ThreadsLogTheirOwnIds) {
    ClearHistory();
    long workerId = 0;
    std::thread worker([&] {
        workerId = CurrentThreadId();
        for (int i = 0; i < 300; ++i) LogHistoryFrom("Worker", "step");
    });
    for (int i = 0; i < 300; ++i) LogHistoryFrom("Main", "step");
    worker.join();
    auto lines = HistoryLines();
    // Each thread writes 300 lines, which makes 600 writes into 500 slots. The ring has wrapped,
    // exactly 500 lines remain, and each one must carry the id of the thread that wrote it.
    EXPECT_EQ(lines.size(), 500u);
    EXPECT_NE(workerId, CurrentThreadId());
    for (const auto& l : lines) {
        bool ok = l == "{Worker (" + std::to_string(workerId) + ")} step" ||
                  l == "{Main (" + std::to_string(CurrentThreadId()) + ")} step";
        ASSERT_TRUE(ok) << l;
    }
}
