#include <gtest/gtest.h>

#include <random>

#include "FuzzOBDCodeLists.h"

// Random and nearly-valid code files: lines of codes with texts, cut lines, odd line ends and
// bytes. The sanitizer builds turn any read past a line into a failure; the fuzz function itself
// checks that listed codes are whole and survive encoding.
TEST(OBDCodeListsFuzz, RandomCodeFilesNeverCrash)
{
    std::mt19937 random(20261214);
    const std::string pieces[] = {"P0133 O2 Sensor", "U0100", "\r\n", "\n", "\r", "P01", "\xEF\xBB\xBF", " ", "C3FFF x", "b0a1c"};
    for (int i = 0; i < 150; ++i) {
        std::string text(1, static_cast<char>(random()));
        const int parts = static_cast<int>(random() % 40);
        for (int p = 0; p < parts; ++p) {
            if (random() % 5 == 0)
                text += static_cast<char>(random());
            else
                text += pieces[random() % std::size(pieces)];
        }
        tesk::FuzzOBDCodeLists(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
}
