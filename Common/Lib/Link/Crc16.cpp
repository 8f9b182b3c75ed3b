/*
 * Computes the two check values of the device link: a byte sum that wraps at 256, and a bitwise
 * CRC-16 fed most significant bit first.
 */
#include "Link/Crc16.h"

#include <algorithm>

namespace tesk {

uint8_t Sum8(std::span<const uint8_t> data)
{
    uint8_t sum = 0;
    for (uint8_t b : data)
        sum = static_cast<uint8_t>(sum + b);
    return sum;
}

uint16_t Crc16Update(uint8_t value, uint16_t& crc, uint16_t poly)
{
    for (int bit = 7; bit >= 0; --bit) {
        const bool top = (crc & 0x8000) != 0;
        crc = static_cast<uint16_t>((crc << 1) | ((value >> bit) & 1));
        if (top)
            crc ^= poly;
    }
    return crc;
}

uint16_t Crc16Calc(std::span<const uint8_t> data, size_t count, uint16_t augment, uint16_t poly)
{
    uint16_t crc = 0;
    count = std::min(count, data.size());
    for (size_t i = 0; i < count; ++i)
        Crc16Update(data[i], crc, poly);
    // The register shifts message bits in at its low end, so a byte leaves the register only after
    // 16 more bits follow it; the two augment bytes push the last data bits through.
    Crc16Update(static_cast<uint8_t>(augment >> 8), crc, poly);
    Crc16Update(static_cast<uint8_t>(augment & 0xFF), crc, poly);
    return crc;
}

} // namespace tesk
