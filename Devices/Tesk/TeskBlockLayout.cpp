#include "Tesk/TeskBlockLayout.h"

#include <algorithm>

#include "Link/AnswerReader.h"

namespace tesk {

int TeskPayloadLength(const TeskBlockLayout& layout, const TeskReleaseTest& releaseHas) {
    int end = 0;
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
    if (answer.empty() || payloadOffset < 0 || static_cast<size_t>(payloadOffset) >= answer.size()) return 0;
    // The check byte is never data.
    const TAnswerReader payload(answer.subspan(static_cast<size_t>(payloadOffset), answer.size() - 1 - payloadOffset));
    int reached = 0;
    for (const auto& f : layout.fields) {
        if (!releaseHas(f.release) || !payload.Has(f.offset, f.width)) continue;
        const auto bytes = payload.Bytes(f.offset, f.width);
        switch (f.kind) {
        case TeskFieldKind::SignedByte: {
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

void EncodeTeskBlock(const TeskBlockLayout& layout, std::span<uint8_t> request, int payloadOffset,
                     const TeskReleaseTest& releaseHas, const TeskFieldAccess& access) {
    for (const auto& f : layout.fields) {
        if (!releaseHas(f.release)) continue;
        const size_t at = static_cast<size_t>(payloadOffset) + f.offset;
        if (at + f.width > request.size()) continue;
        if (f.kind == TeskFieldKind::WrittenAsOne) {
            request[at] = 1;
            continue;
        }
        const std::vector<uint8_t> image = access.get(f);
        if (image.empty()) continue;
        // One-byte exchanges of two-byte images send the low (second) byte.
        const size_t from = image.size() > f.width ? image.size() - f.width : 0;
        for (size_t i = 0; i < f.width && from + i < image.size(); ++i) request[at + i] = image[from + i];
    }
}

void NewTeskWriteRequest(std::vector<uint8_t>& request, int frameLength) {
    request.resize(3, 0);
    request.resize(static_cast<size_t>(frameLength), 0);
    request[1] = static_cast<uint8_t>(frameLength);
}

} // namespace tesk
