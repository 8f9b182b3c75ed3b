#pragma once
// Feeds arbitrary bytes as a device answer into every answer reader. Used by the libFuzzer
// target (tests/fuzz) and by a seeded random test, both meant to run under the sanitizers.
#include <cstddef>
#include <cstdint>

namespace tesk {

void FuzzAnswerReaders(const uint8_t* data, size_t size);

} // namespace tesk
