#pragma once
// The device side of the frames: parsing requests as a device receives them and building its
// answers. Three framings share the line: the controller's (8-bit sum both ways), the adapter's
// (CRC-16 on requests, 8-bit sum on answers) and the first-generation adapter's (fixed-length,
// no length byte, CRC-16 on requests).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace tesk::sim {

using Bytes = std::vector<uint8_t>;

enum class RequestCheck { Sum8, Crc16 };
enum class FrameShape { Tesk, Kesta };

struct Framing {
    uint8_t requestStart = 0;
    uint8_t answerStart = 0;
    uint8_t errorByte = 0xEE;
    uint8_t errorLength = 6;
    RequestCheck check = RequestCheck::Sum8;
    FrameShape shape = FrameShape::Tesk;
};

// The framings of the devices on the line.
Framing ControllerFraming();   // C3 / D3
Framing BootloaderFraming();   // BE / BF
Framing AdapterFraming();      // C4 / D4, CRC-16 requests
Framing AdapterV1Framing();    // C2 / D2, Kesta, CRC-16 requests, error frame of 4

struct Request {
    uint8_t command = 0;
    Bytes payload;  // the bytes between the command code and the check bytes
    Bytes frame;    // the whole request as received
};

enum class ParseStatus { Incomplete, Invalid, Complete };

struct ParseResult {
    ParseStatus status = ParseStatus::Incomplete;
    size_t consumed = 0;  // bytes of a complete frame
    Request request;
};

// Kesta requests carry no length byte: the device knows the total length of each command
// (0 for a command it does not know).
using KestaLengthOf = std::function<size_t(uint8_t command)>;

// Looks for one request of this framing at the start of the buffer (which begins with the
// request start byte). Never reads beyond the buffer.
ParseResult ParseRequest(const Framing& framing, std::span<const uint8_t> buffer,
                         const KestaLengthOf& kestaLength = {});

// The request as the program sends it, for tests and tools: Tesk framings get the length byte
// and the check bytes, Kesta framings [start][command][payload][CRC].
Bytes BuildRequest(const Framing& framing, uint8_t command, std::span<const uint8_t> payload = {});

// [start][length][command][payload][sum] or, for Kesta, [start][payload][sum].
Bytes BuildAnswer(const Framing& framing, uint8_t command, std::span<const uint8_t> payload);
// [start][6][EE][x][y][sum] or, for Kesta, [start][EE][x][sum].
Bytes BuildErrorFrame(const Framing& framing, uint8_t x = 0, uint8_t y = 0);

} // namespace tesk::sim
