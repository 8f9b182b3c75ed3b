#pragma once
// Feeds arbitrary bytes as a recording file into the reader; whatever it accepts must write and
// read back to the same shape. Used by the libFuzzer target (tests/fuzz) and by a seeded random
// test, both meant to run under the sanitizers.
#include <cstddef>
#include <cstdint>

namespace tesk {

void FuzzRecordingReader(const uint8_t* data, size_t size);

} // namespace tesk
