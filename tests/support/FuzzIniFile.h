#pragma once
// Feeds arbitrary bytes as an INI file through the codec and checks what a rewrite must keep:
// the text reads back as it was written, and a written key changes nothing else. Used by the
// libFuzzer target (tests/fuzz) and by a seeded random test, both meant to run under the sanitizers.
#include <cstddef>
#include <cstdint>

namespace tesk {

// False when a rewrite lost or changed something.
bool FuzzIniFile(const uint8_t* data, size_t size);

} // namespace tesk
