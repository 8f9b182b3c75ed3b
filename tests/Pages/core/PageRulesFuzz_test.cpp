#include <gtest/gtest.h>

#include <random>

#include "FuzzPageRules.h"

// Random map and model points through the map and model pages' rules, some of them infinite, not
// a number or far out: each input must end (a hang fails the test by its time-out) and the
// sanitizer builds turn any read past an array into a failure.
TEST(PageRulesFuzz, RandomPointsNeverHangNorCrash)
{
    std::mt19937 random(20261213);
    std::vector<uint8_t> input;
    for (int i = 0; i < 400; ++i) {
        input.resize(random() % 4000);
        for (auto& b : input) b = static_cast<uint8_t>(random());
        tesk::FuzzPageRules(input.data(), input.size());
    }
}
