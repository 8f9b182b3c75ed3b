/*
 * Turns a framed request into the adapter's CRC-16 form just before sending. The Tesk variant
 * rewrites the caller's array in place and sends it through WriteAndDelay. The Kesta variant
 * copies the buffer into a new frame and sends that through PortWrite.
 */
#include "Link/AdapterProtocol.h"

#include "Link/Crc16.h"
#include "Services/Format.h"

namespace tesk {

bool TAdapterProtocol::WriteData(TCommandArray& command, uint32_t dataLength, uint32_t& writtenNum)
{
    // Start, length, command and check byte at least.
    if (dataLength < 4 || dataLength > command.size())
        throw std::logic_error(Format("Adapter request of %d bytes written with length %d",
                                      {command.size(), dataLength}));
    const uint32_t n = dataLength;
    // The frame grows by one byte, because the one-byte check becomes two CRC bytes.
    command.resize(n + 1);
    command[1] = static_cast<uint8_t>(command[1] + 1);
    // The CRC covers every byte before the old check position, including the already raised
    // length. For dataLength 6, bytes 0..4 are covered, the CRC high byte overwrites index 5 and
    // the low byte fills the new index 6, so 7 bytes go out.
    const uint16_t crc = Crc16Calc(command, n - 1);
    command[n - 1] = static_cast<uint8_t>(crc >> 8);
    command[n] = static_cast<uint8_t>(crc & 0xFF);
    return WriteAndDelay(command, n + 1, writtenNum);
}

bool TAdapterTesterProtocol::WriteData(std::span<uint8_t> buffer, uint32_t, uint32_t length, uint32_t& written)
{
    if (length < 2 || length > buffer.size())
        throw std::logic_error(Format("Adapter probe of %d bytes written with length %d",
                                      {buffer.size(), length}));
    // The last byte, the sum position, is left out. For length 5, four bytes plus two CRC bytes
    // make a 6-byte frame.
    TCommandArray frame(buffer.begin(), buffer.begin() + (length - 1));
    const uint16_t crc = Crc16Calc(frame);
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    return PortWrite(frame, length + 1, written);
}

} // namespace tesk
