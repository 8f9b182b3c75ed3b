#pragma once
// The adapters accept requests only with a CRC-16 (polynomial 0x1021, initial 0, big-endian) in
// place of the 8-bit sum; their answers keep the sum of the framing they belong to.
#include "Link/Protocol.h"

namespace tesk {

// The Tesk framing with CRC-16 requests: a module's request [start][N][command][payload][check]
// goes out as [start][N+1][command][payload][CRC high][CRC low]. The caller's array holds the
// adapter frame afterwards.
class TAdapterProtocol : public TTeskProtocol {
public:
    using TTeskProtocol::TTeskProtocol;

    bool WriteData(TCommandArray& command, uint32_t dataLength, uint32_t& writtenNum) override;
};

// The Kesta framing with CRC-16 requests: the request's sum position is dropped and the two CRC
// bytes follow the rest. n is not used.
class TAdapterTesterProtocol : public TKestaProtocol {
public:
    using TKestaProtocol::TKestaProtocol;
    using TKestaProtocol::ReadDataWithControl;
    using TKestaProtocol::WriteData;

    bool WriteData(std::span<uint8_t> buffer, uint32_t n, uint32_t length, uint32_t& written) override;
};

} // namespace tesk
