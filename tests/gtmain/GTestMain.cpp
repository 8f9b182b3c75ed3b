// main() of a folder's gtest program: GoogleTest's own, and a test whose run wrote a forbidden
// history line (HistoryWatch.h) fails.
#include "HistoryWatch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

class TForbiddenLinesCheck : public testing::EmptyTestEventListener {
    // Called before the result is printed, so the test shows as failed. A line written between
    // tests (a suite's set-up) fails the test that ends next.
    void OnTestEnd(const testing::TestInfo&) override {
        for (const std::string& line : tesk::test::TakeForbiddenHistoryLines())
            ADD_FAILURE() << "the run wrote a forbidden history line: " << line;
    }
};

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    tesk::test::WatchForbiddenHistoryLines();
    testing::UnitTest::GetInstance()->listeners().Append(new TForbiddenLinesCheck);
    int result = RUN_ALL_TESTS();
    // After the last test (a suite's tear-down): the program fails.
    for (const std::string& line : tesk::test::TakeForbiddenHistoryLines()) {
        std::fprintf(stderr, "the run wrote a forbidden history line: %s\n", line.c_str());
        result = 1;
    }
    return result;
}
