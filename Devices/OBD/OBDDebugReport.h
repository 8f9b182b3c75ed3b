#pragma once
// The OBD function's debug state as a text report of fixed lines, with the small decoders it
// uses: CAN identifiers from identifier bytes, the preferred identifiers, and PID bitmaps.
#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace tesk {

class TDevStateOBD;

// The identifier of four CAN identifier bytes: 11-bit while bit 3 of r1 is clear, else 29-bit.
uint32_t CalculateCANid(uint8_t r0, uint8_t r1, uint8_t r2, uint8_t r3);
// Preferred identifier n (0-7) is 0x7E0 + n; anything else 0.
uint32_t ConvertNumbertToCANid(uint8_t n);
// Set bits of a four-byte PID bitmap.
int CalculateNumberOfPIDsOrAllows(const std::array<uint8_t, 4>& bytes);
// 32 entries of three characters: the PID (base + 8k + b + 1) in hex for a set bit, "xx" for a
// clear one, most significant bit first, each followed by a blank.
std::string DecodePIDsOrAllows(uint8_t base, const std::array<uint8_t, 4>& bytes);

// The report's lines from a list's readings and debug state, dated now.
std::vector<std::string> OBDDebugReport(const TDevStateOBD& state, const std::tm& now);

} // namespace tesk
