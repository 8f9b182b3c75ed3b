#pragma once
// Check values of the device link: the 8-bit sum of the controller's framing and the CRC-16 that
// the adapters require on requests.
#include <cstddef>
#include <cstdint>
#include <span>

namespace tesk {

inline constexpr uint16_t kCrc16Poly = 0x1021;

// The sum of the bytes modulo 256, starting from 0.
uint8_t Sum8(std::span<const uint8_t> data);

// Shifts the 8 bits of Value (most significant first) into the register and returns it.
uint16_t Crc16Update(uint8_t value, uint16_t& crc, uint16_t poly = kCrc16Poly);

// CRC of the first Count bytes of Data followed by the two bytes of Augment (high byte first).
// With poly 0x1021 and augment 0 this is the XMODEM CRC-16: "123456789" gives 0x31C3.
// A Count beyond the data is clipped to the data.
uint16_t Crc16Calc(std::span<const uint8_t> data, size_t count, uint16_t augment = 0,
                   uint16_t poly = kCrc16Poly);
inline uint16_t Crc16Calc(std::span<const uint8_t> data) { return Crc16Calc(data, data.size()); }

} // namespace tesk
