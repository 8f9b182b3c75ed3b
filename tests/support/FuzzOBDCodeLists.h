#pragma once
// Feeds arbitrary bytes as the two scrambled OBD trouble-code files (the texts of a language and
// the general code list) into the program's reading of them, then explains and encodes every code
// they list. Used by the libFuzzer target (tests/fuzz) and by a seeded random test.
#include <cstddef>
#include <cstdint>

namespace tesk {

void FuzzOBDCodeLists(const uint8_t* data, size_t size);

} // namespace tesk
