#pragma once
// Feeds arbitrary bytes as map and model points, counts and pressures into the map and model
// pages' rules (trends, ZERA table, recount, model calculation and edits): values as a device or a
// settings file may give them, infinite and not-a-number included. Used by the libFuzzer target
// (tests/fuzz) and by a seeded random test; any hang, crash or read past an array is a finding.
#include <cstddef>
#include <cstdint>

namespace tesk {

void FuzzPageRules(const uint8_t* data, size_t size);

} // namespace tesk
