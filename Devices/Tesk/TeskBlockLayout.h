#pragma once
// Byte layouts of the controller's settings and readings blocks as field tables: each field's
// payload offset, width, variable name, the firmware release from which the block carries it
// and how it is exchanged. The module's encoders and decoders and the simulator read the same
// tables, so an offset is written down once.
//
// Decoding goes through one bounded reader (TAnswerReader): a field that does not lie wholly
// inside the answer payload (the check byte excluded) is never read.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tesk {

enum class TeskFieldKind : uint8_t {
    Raw,           // the variable's raw image as it is
    SignedByte,    // a two-byte SmallInt exchanged as one byte (held to -128..127), sign-extended on reading
    LowByteOfWord, // a two-byte image exchanged as its second byte (held to 0..255); read back as (0, byte)
    WrittenAsOne,  // read into the variable, always written as 1
};

struct TeskBlockField {
    uint16_t offset;   // payload offset
    uint8_t width;     // bytes on the wire
    std::string name;  // the device-side variable
    char release = 'A';
    TeskFieldKind kind = TeskFieldKind::Raw;
};

// A block: its fields in payload order, the decoder's name for error lines, the shortest
// answer frame any release sends and the newest release the layout knows.
struct TeskBlockLayout {
    std::string decoderName;   // "GetReadings": lines read "Decode_GetReadings"
    std::vector<TeskBlockField> fields;
    int minFrameLength = 0;
    char newestRelease = 'K';
};

using TeskReleaseTest = std::function<bool(char release)>;

// Payload bytes a release exchanges: the end of the last field it has.
int TeskPayloadLength(const TeskBlockLayout& layout, const TeskReleaseTest& releaseHas);
// The field of that variable name, or nullptr.
const TeskBlockField* FindTeskField(const TeskBlockLayout& layout, const std::string& name);

// Where the codec reads and writes variable images (the device-side list, or the simulator's
// own store).
struct TeskFieldAccess {
    // Receives the variable's full raw image (sign extension and the low-byte rule applied).
    std::function<void(const TeskBlockField& field, std::span<const uint8_t> image)> set;
    // The variable's raw image.
    std::function<std::vector<uint8_t>(const TeskBlockField& field)> get;
};

// Decodes the fields the release has and that lie wholly in the payload
// answer[payloadOffset .. answer.size()-2]; returns the payload position reached.
int DecodeTeskBlock(const TeskBlockLayout& layout, std::span<const uint8_t> answer, int payloadOffset,
                    const TeskReleaseTest& releaseHas, const TeskFieldAccess& access);
// Writes the fields the release has at payloadOffset + offset of the request, which must be long
// enough; the other bytes are left as they are.
void EncodeTeskBlock(const TeskBlockLayout& layout, std::span<uint8_t> request, int payloadOffset,
                     const TeskReleaseTest& releaseHas, const TeskFieldAccess& access);

// Sizes a write request to its frame: start byte, length and code stay, the rest is zero.
void NewTeskWriteRequest(std::vector<uint8_t>& request, int frameLength);

} // namespace tesk
