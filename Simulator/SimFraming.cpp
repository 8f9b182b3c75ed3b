/*
 * Turns raw line bytes into device requests and builds a device's answer and error frames for a
 * given Framing. ParseRequest first checks the start byte. It then finds the frame's total length:
 * the Tesk length byte at offset 1, or for Kesta the caller's per-command length. It waits while
 * too few bytes have arrived, then verifies the check bytes before splitting out the command and
 * payload. Requests end in the framing's check (8-bit sum or CRC-16), but answers and error frames
 * end in an 8-bit sum whatever the request check is.
 */
#include "Simulator/SimFraming.h"

#include "Link/Crc16.h"

namespace tesk::sim {

// Field order follows Framing: request start, answer start, error byte, error length, request
// check, shape.
Framing ControllerFraming() { return {0xC3, 0xD3, 0xEE, 6, RequestCheck::Sum8, FrameShape::Tesk}; }
Framing BootloaderFraming() { return {0xBE, 0xBF, 0xEE, 6, RequestCheck::Sum8, FrameShape::Tesk}; }
Framing AdapterFraming() { return {0xC4, 0xD4, 0xEE, 6, RequestCheck::Crc16, FrameShape::Tesk}; }
Framing AdapterV1Framing() { return {0xC2, 0xD2, 0xEE, 4, RequestCheck::Crc16, FrameShape::Kesta}; }

namespace {

size_t CheckSize(RequestCheck check) { return check == RequestCheck::Crc16 ? 2 : 1; }

// ParseRequest only calls this once total covers the header plus the check bytes, so n - 1 and n -
// 2 stay in range; the CRC is compared high byte first against the last two bytes.
bool CheckMatches(RequestCheck check, std::span<const uint8_t> frame)
{
    const size_t n = frame.size();
    if (check == RequestCheck::Sum8)
        return Sum8(frame.first(n - 1)) == frame[n - 1];
    const uint16_t crc = Crc16Calc(frame, n - 2);
    return frame[n - 2] == (crc >> 8) && frame[n - 1] == (crc & 0xFF);
}

// The check covers everything built so far, and the CRC goes high byte first, the order
// CheckMatches expects.
void AppendCheck(RequestCheck check, Bytes& frame)
{
    if (check == RequestCheck::Sum8) {
        frame.push_back(Sum8(frame));
    } else {
        const uint16_t crc = Crc16Calc(frame);
        frame.push_back(static_cast<uint8_t>(crc >> 8));
        frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    }
}

} // namespace

// For example, the Tesk buffer C3 06 01 a b s gives total 6, payloadStart 3 and a one-byte sum, so
// the payload is a b and consumed is 6; with fewer bytes the result stays Incomplete with consumed
// 0.
ParseResult ParseRequest(const Framing& framing, std::span<const uint8_t> buffer,
                         const KestaLengthOf& kestaLength)
{
    ParseResult result;
    if (buffer.empty() || buffer[0] != framing.requestStart) {
        result.status = ParseStatus::Invalid;
        return result;
    }
    const size_t checkSize = CheckSize(framing.check);
    size_t total = 0;
    size_t payloadStart = 0;
    if (framing.shape == FrameShape::Tesk) {
        // The length is unknown until two bytes are in, so the default Incomplete result tells the
        // caller to wait.
        if (buffer.size() < 2)
            return result;
        total = buffer[1];
        payloadStart = 3;
        // A length too short for header and check is Invalid, e.g. a Tesk length of 3 with a
        // one-byte sum.
        if (total < payloadStart + checkSize) {
            result.status = ParseStatus::Invalid;
            return result;
        }
    } else {
        if (buffer.size() < 2)
            return result;
        // With no length callback, or a command it maps to 0, total is 0 and the frame is Invalid.
        total = kestaLength ? kestaLength(buffer[1]) : 0;
        payloadStart = 2;
        if (total < payloadStart + checkSize) {
            result.status = ParseStatus::Invalid;
            return result;
        }
    }
    // Bytes beyond total are left in the buffer for the next call.
    if (buffer.size() < total)
        return result;
    const auto frame = buffer.first(total);
    if (!CheckMatches(framing.check, frame)) {
        result.status = ParseStatus::Invalid;
        return result;
    }
    result.status = ParseStatus::Complete;
    result.consumed = total;
    // Kesta frames have no length byte, so the command sits at offset 1.
    result.request.command = frame[framing.shape == FrameShape::Tesk ? 2 : 1];
    result.request.payload.assign(frame.begin() + static_cast<std::ptrdiff_t>(payloadStart),
                                  frame.end() - static_cast<std::ptrdiff_t>(checkSize));
    result.request.frame.assign(frame.begin(), frame.end());
    return result;
}

Bytes BuildRequest(const Framing& framing, uint8_t command, std::span<const uint8_t> payload)
{
    Bytes frame{framing.requestStart};
    if (framing.shape == FrameShape::Tesk)
        frame.push_back(static_cast<uint8_t>(3 + payload.size() + CheckSize(framing.check)));
    frame.push_back(command);
    frame.insert(frame.end(), payload.begin(), payload.end());
    AppendCheck(framing.check, frame);
    return frame;
}

Bytes BuildAnswer(const Framing& framing, uint8_t command, std::span<const uint8_t> payload)
{
    Bytes frame{framing.answerStart};
    if (framing.shape == FrameShape::Tesk) {
        // The length counts start, length, command and sum as well as the payload: 4 for an empty
        // payload. Kesta answers carry neither length nor command byte.
        frame.push_back(static_cast<uint8_t>(payload.size() + 4));
        frame.push_back(command);
    }
    frame.insert(frame.end(), payload.begin(), payload.end());
    frame.push_back(Sum8(frame));
    return frame;
}

Bytes BuildErrorFrame(const Framing& framing, uint8_t x, uint8_t y)
{
    Bytes frame{framing.answerStart};
    if (framing.shape == FrameShape::Tesk) {
        frame.push_back(framing.errorLength);
        frame.push_back(framing.errorByte);
        frame.push_back(x);
        frame.push_back(y);
    } else {
        frame.push_back(framing.errorByte);
        frame.push_back(x);
    }
    frame.push_back(Sum8(frame));
    return frame;
}

} // namespace tesk::sim
