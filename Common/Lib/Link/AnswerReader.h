#pragma once
// Bounds-checked access to a device answer for the decoders: a field that does not lie wholly
// inside the answer is never read; the caller checks Has() for the layout it needs, and reads
// outside give the fallback value. PutBigEndian is the matching writer of requests and answers.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tesk {

class TAnswerReader {
public:
    explicit TAnswerReader(std::span<const uint8_t> answer) : FAnswer(answer) {}

    size_t Size() const { return FAnswer.size(); }
    // True when bytes offset .. offset+count-1 all lie inside the answer.
    bool Has(size_t offset, size_t count = 1) const
    {
        return offset <= FAnswer.size() && count <= FAnswer.size() - offset;
    }
    uint8_t Byte(size_t offset, uint8_t fallback = 0) const
    {
        return Has(offset) ? FAnswer[offset] : fallback;
    }
    // Most significant byte first.
    uint32_t BigEndian(size_t offset, size_t count) const
    {
        if (count > 4 || !Has(offset, count))
            return 0;
        uint32_t value = 0;
        for (size_t i = 0; i < count; ++i)
            value = (value << 8) | FAnswer[offset + i];
        return value;
    }
    // The raw bytes; empty when the field is not wholly inside.
    std::span<const uint8_t> Bytes(size_t offset, size_t count) const
    {
        return Has(offset, count) ? FAnswer.subspan(offset, count) : std::span<const uint8_t>{};
    }
    std::string Text(size_t offset, size_t count) const
    {
        const auto bytes = Bytes(offset, count);
        return std::string(bytes.begin(), bytes.end());
    }

private:
    std::span<const uint8_t> FAnswer;
};

// Writes the low count bytes of value, most significant first, at offset; nothing when they do
// not lie wholly inside out.
inline void PutBigEndian(std::span<uint8_t> out, size_t offset, size_t count, uint32_t value)
{
    if (count > 4 || offset > out.size() || count > out.size() - offset)
        return;
    for (size_t i = 0; i < count; ++i)
        out[offset + i] = static_cast<uint8_t>(value >> (8 * (count - 1 - i)));
}

} // namespace tesk
