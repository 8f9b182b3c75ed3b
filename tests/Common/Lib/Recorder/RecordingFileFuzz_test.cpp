#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "TestPaths.h"
#include "FuzzRecordingFile.h"

namespace {

std::vector<std::string> Seeds()
{
    std::vector<std::string> seeds{
        "RECDATA\r\nDecimalSeparator;\",\"\r\nDate/Time|yyyy-mm-dd hh:mm:ss.zzz;RecordingTime;RealSystemState||0,0000|5,0000|*;"
        "RealRPM|rpm|0,0000|10000,0000|1;Unknown|x|0|1|2\r\nRECBLOCK\r\n2024-03-01 10:00:00.000;0,000;1;850,5;3\r\n"
        "2024-03-01 10:00:00.060;0,060;2;-1e3;NAN\r\nRECBLOCK\r\n\r\nDate/Time|x;RealTgas\r\nRECBLOCK\r\n2024-03-01 10:00:01.000;INF\r\n"};
    const auto fixtures = std::filesystem::path(TESK_SOURCE_DIR) / "tests/Common/Lib/Recorder/fixtures";
    for (const auto& entry : std::filesystem::directory_iterator(fixtures)) {
        std::ifstream in(entry.path(), std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return seeds;
}

// Mutated files (flipped, inserted and dropped bytes, separators and digits where they hurt)
// through the reader and, when accepted, a write and a second read. The sanitizer build turns a
// read past the text into a failure; the helper aborts when an accepted file does not read back.
TEST(RecordingFileFuzz, MutatedFilesNeverCrashAndAcceptedOnesReadBack)
{
    std::mt19937 random(20240301);
    const std::vector<std::string> seeds = Seeds();
    const std::string nasty = ";|\"\r\n.,-+eE0123456789\x80\xC3\xFF";
    for (int i = 0; i < 4000; ++i) {
        std::string input = seeds[random() % seeds.size()];
        const int edits = 1 + static_cast<int>(random() % 6);
        for (int e = 0; e < edits && !input.empty(); ++e) {
            const size_t at = random() % input.size();
            switch (random() % 4) {
            case 0: input[at] = nasty[random() % nasty.size()]; break;
            case 1: input.insert(at, 1, nasty[random() % nasty.size()]); break;
            case 2: input.erase(at, 1 + random() % 8); break;
            default: input[at] = static_cast<char>(random()); break;
            }
        }
        tesk::FuzzRecordingReader(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    }
}

} // namespace
