#include <gtest/gtest.h>

#include <random>

#include "FuzzReaders.h"

// Random and nearly-valid answers through every reader; the sanitizer build turns any read past
// an answer into a failure, and the readers themselves check the port lock.
TEST(AnswerReadersFuzz, RandomAnswersNeverCrash)
{
    std::mt19937 random(20240611);
    std::vector<uint8_t> input;
    const std::vector<uint8_t> starts{0xD3, 0xD4, 0xD2, 0xEE};
    for (int i = 0; i < 3000; ++i) {
        input.resize(2 + random() % 80);
        for (auto& b : input)
            b = static_cast<uint8_t>(random());
        // Most inputs start like an answer, so that the length and error-frame paths are reached.
        if (input.size() > 3 && random() % 4 != 0) {
            input[2] = starts[random() % starts.size()];
            input[3] = static_cast<uint8_t>(random() % 12);
        }
        tesk::FuzzAnswerReaders(input.data(), input.size());
    }
}
