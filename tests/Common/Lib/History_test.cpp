/*
 * Exercises the shared history log: it keeps the newest 500 lines, returns them oldest first,
 * leaves out empty lines, and prefixes each with its source and thread id, optionally with a
 * millisecond timestamp. Every test calls ClearHistory first because the history outlives each
 * test.
 */
#include "History.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

using namespace tesk;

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
    EXPECT_EQ(HistoryLines(), (std::vector<std::string>{"a", "b"}));
}

TEST(History, LineFormats) {
    ClearHistory();
    LogHistoryFrom("BaseAppLogic", "started");
    LogHistoryTimedFrom("[UpdateBoundControl]", "done");
    auto lines = HistoryLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "{BaseAppLogic (" + std::to_string(CurrentThreadId()) + ")} started");
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(\{\[UpdateBoundControl\] \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \(\d+\)\} done)")))
        << lines[1];
}

TEST(History, ThreadsLogTheirOwnIds) {
    ClearHistory();
    long workerId = 0;
    std::thread worker([&] {
        workerId = CurrentThreadId();
        for (int i = 0; i < 300; ++i) LogHistoryFrom("Worker", "step");
    });
    // 600 lines from two threads overflow the 500 kept; each must still come out whole, with its
    // own thread's id.
    for (int i = 0; i < 300; ++i) LogHistoryFrom("Main", "step");
    worker.join();
    auto lines = HistoryLines();
    EXPECT_EQ(lines.size(), 500u);
    EXPECT_NE(workerId, CurrentThreadId());
    for (const auto& l : lines) {
        bool ok = l == "{Worker (" + std::to_string(workerId) + ")} step" ||
                  l == "{Main (" + std::to_string(CurrentThreadId()) + ")} step";
        ASSERT_TRUE(ok) << l;
    }
}
