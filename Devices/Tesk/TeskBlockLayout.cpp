/*
 * Implements the field-table codec: the payload length per release, lookup by name, a bounded
 * decoder and an encoder. Decoding reads only whole fields inside the payload and widens the
 * one-byte kinds into two-byte images. Encoding narrows those images back by clamping, writes
 * WrittenAsOne fields as 1 and copies other images right-aligned. Both sides go through a
 * TeskFieldAccess, so one implementation serves every store.
 */
#include "Tesk/TeskBlockLayout.h"

#include <algorithm>

#include "Link/AnswerReader.h"

namespace tesk {

int TeskPayloadLength(const TeskBlockLayout& layout, const TeskReleaseTest& releaseHas) {
    int end = 0;
    // Takes the largest end rather than the last field's, so field order does not matter.
    // releaseHas is called without a null check, so it must be set.
    for (const auto& f : layout.fields)
        if (releaseHas(f.release)) end = std::max(end, f.offset + f.width);
    return end;
}

const TeskBlockField* FindTeskField(const TeskBlockLayout& layout, const std::string& name) {
    for (const auto& f : layout.fields)
        if (f.name == name) return &f;
    return nullptr;
}

int DecodeTeskBlock(const TeskBlockLayout& layout, std::span<const uint8_t> answer, int payloadOffset,
                    const TeskReleaseTest& releaseHas, const TeskFieldAccess& access) {
    // An offset at or past the end gives nothing decoded, and the function reports 0.
    if (answer.empty() || payloadOffset < 0 || static_cast<size_t>(payloadOffset) >= answer.size()) return 0;
    // The check byte is never data.
    const TAnswerReader payload(answer.subspan(static_cast<size_t>(payloadOffset), answer.size() - 1 - payloadOffset));
    int reached = 0;
    for (const auto& f : layout.fields) {
        // A field partly outside the payload is skipped, but later fields are still tried. reached
        // is therefore the furthest end decoded, not a count of bytes.
        if (!releaseHas(f.release) || !payload.Has(f.offset, f.width)) continue;
        const auto bytes = payload.Bytes(f.offset, f.width);
        switch (f.kind) {
        case TeskFieldKind::SignedByte: {
            // Sign extension into a big-endian word: 0xF6 becomes {0xFF, 0xF6}, which is -10.
            const uint8_t image[2] = {static_cast<uint8_t>(bytes[0] & 0x80 ? 0xFF : 0x00), bytes[0]};
            access.set(f, image);
            break;
        }
        case TeskFieldKind::LowByteOfWord: {
            const uint8_t image[2] = {0, bytes[0]};
            access.set(f, image);
            break;
        }
        default: access.set(f, bytes); break;
        }
        reached = std::max(reached, f.offset + f.width);
    }
    return reached;
}

namespace {

// The one byte of a two-byte image exchanged in one byte: the value held to what the byte holds,
// so a value beyond it goes as the nearest one, never wrapped. The words are signed, as the
// SmallInt and the hundredths conversions write them.
uint8_t NarrowWord(const std::vector<uint8_t>& image, TeskFieldKind kind) {
    // The image is big-endian and read as signed. {0x01,0x2C} is 300, which gives 127 as
    // SignedByte and 255 as LowByteOfWord. {0xFF,0x38} is -200, which gives 0x80 (-128) and 0.
    const int value = static_cast<int16_t>(image[0] << 8 | image[1]);
    if (kind == TeskFieldKind::SignedByte) return static_cast<uint8_t>(static_cast<int8_t>(std::clamp(value, -128, 127)));
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

} // namespace

void EncodeTeskBlock(const TeskBlockLayout& layout, std::span<uint8_t> request, int payloadOffset,
                     const TeskReleaseTest& releaseHas, const TeskFieldAccess& access) {
    for (const auto& f : layout.fields) {
        if (!releaseHas(f.release)) continue;
        const size_t at = static_cast<size_t>(payloadOffset) + f.offset;
        // A field that does not fit the request is left out without notice.
        if (at + f.width > request.size()) continue;
        if (f.kind == TeskFieldKind::WrittenAsOne) {
            request[at] = 1;
            continue;
        }
        const std::vector<uint8_t> image = access.get(f);
        // An empty image, as for an unnamed field, leaves the request bytes as they were.
        if (image.empty()) continue;
        const bool oneByteOfWord = f.kind == TeskFieldKind::SignedByte || f.kind == TeskFieldKind::LowByteOfWord;
        // Narrowing applies only to a one-byte field holding a two-byte image; any other
        // combination falls through to the plain copy.
        if (oneByteOfWord && f.width == 1 && image.size() == 2) {
            request[at] = NarrowWord(image, f.kind);
            continue;
        }
        // Any other image wider than its field sends its last bytes.
        const size_t from = image.size() > f.width ? image.size() - f.width : 0;
        // An image shorter than its field fills only its first bytes. A 1-byte image in a 2-byte
        // field writes request[at] alone.
        for (size_t i = 0; i < f.width && from + i < image.size(); ++i) request[at + i] = image[from + i];
    }
}

void NewTeskWriteRequest(std::vector<uint8_t>& request, int frameLength) {
    // Shrinking to 3 first drops any old payload; growing again zero-fills everything after the
    // code byte.
    request.resize(3, 0);
    request.resize(static_cast<size_t>(frameLength), 0);
    request[1] = static_cast<uint8_t>(frameLength);
}

} // namespace tesk
