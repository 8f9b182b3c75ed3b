// Lines that no test run may write to the execution history: a page that binds a control
// read-write by an event the control lacks gets a one-way binding and such a line. The test
// programs' mains watch for them and fail the test (a widget test's whole run) that wrote one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tesk::test {

// Starts watching every history line stored from now on.
void WatchForbiddenHistoryLines();

// Counts, while it lives, the history lines stored that hold its text: how a test learns what
// the program recorded of a step it cannot see (a write that failed, say). Counts only in a
// program whose main watches (every test main does).
class THistoryLineCount {
public:
    explicit THistoryLineCount(std::string text);
    ~THistoryLineCount();
    THistoryLineCount(const THistoryLineCount&) = delete;
    THistoryLineCount& operator=(const THistoryLineCount&) = delete;
    int Count() const;

private:
    friend void CountHistoryLine(std::string_view line);
    const std::string FText;
    int FCount = 0; // guarded by the watch's lock
};
// The forbidden lines written since the last call, forgotten by it: a test that writes one on
// purpose takes it, and the main fails the test for any left.
std::vector<std::string> TakeForbiddenHistoryLines();

} // namespace tesk::test
