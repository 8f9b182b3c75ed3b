#pragma once
// The analog in/out extension's wire: command codes, actions, and the readings, configuration
// and rectangular map blocks as field tables. The module's encoders and decoders and the
// simulator read the same tables, so an offset is written down once. Offsets count from the
// frame's start byte; a frame is [start][total length][code][payload][8-bit sum].
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tesk {

enum TAIOCommand : uint8_t {
    cmdAIODoAction = 0xD0,
    cmdAIOGetReadings = 0xD1,
    cmdAIOReadConfig = 0xD2,
    cmdAIOWriteConfig = 0xD3,
    cmdAIOReadLam1EmuRect = 0xD4,
    cmdAIOWriteLam1EmuRect = 0xD5,
    cmdAIOReadLam2EmuRect = 0xD6,
    cmdAIOWriteLam2EmuRect = 0xD7,
};

enum TDoActionAIO : uint8_t {
    doACT_AIO_UNKNOWN,
    doACT_AIO_SET_EMU_RELAY_PIN,
    doACT_AIO_CLEAR_EMU_RELAY_PIN,
    doACT_AIO_SET_12Vout_PIN,
    doACT_AIO_CLEAR_12Vout_PIN,
    doACT_AIO_SET_AIN4_PULLUP_PIN,
    doACT_AIO_CLEAR_AIN4_PULLUP_PIN,
    doACT_AIO_START_XGATE_PWM_DUTY,
    doACT_AIO_STOP_XGATE_PWM_DUTY,
};
inline constexpr int kAIOActionCount = 8;

// Whole frame lengths: requests without payload, the readings request (computer code and
// date-time), actions (the PWM start carries the two duties), and the blocks both ways.
inline constexpr int kAIOPlainRequestLength = 4;
inline constexpr int kAIOReadingsRequestLength = 12;
inline constexpr int kAIOActionRequestLength = 5;
inline constexpr int kAIOPwmActionRequestLength = 7;
inline constexpr int kAIOActionAnswerLength = 5;
inline constexpr int kAIOReadingsFrameLength = 26;
inline constexpr int kAIOConfigFrameLength = 42;
inline constexpr int kAIORectFrameLength = 70;

struct TAIOField {
    uint8_t offset;   // from the frame's start byte
    uint8_t width;    // bytes on the wire, the variable's raw image
    std::string name; // the variable (the part after the colon)
};

struct TAIOBlock {
    std::string decoderName; // error lines read "Decode_" + decoderName
    int frameLength;         // the whole frame, check byte included
    std::vector<TAIOField> fields;
};

const TAIOBlock& AIOReadingsBlock();
const TAIOBlock& AIOConfigBlock();
// emulator 1 or 2; any other is a programming error (std::out_of_range).
const TAIOBlock& AIORectBlock(int emulator);

// Hands every field that lies wholly inside the frame to set (through the bounded answer reader).
void DecodeAIOBlock(const TAIOBlock& block, std::span<const uint8_t> frame,
                    const std::function<void(const TAIOField&, std::span<const uint8_t>)>& set);
// Writes every field's bytes from get into the frame where they fit; other bytes stay.
void EncodeAIOBlock(const TAIOBlock& block, std::span<uint8_t> frame,
                    const std::function<std::vector<uint8_t>(const TAIOField&)>& get);

// "[AIO] Decode_<name>: [Answer] = %d, Offset = 3, Len = %d, Expected = %d".
std::string AIODecodeErrorLine(const std::string& decoderName, int answerSize, int expected);

} // namespace tesk
