/*
 * Binds the generic block codec to a module. TeskDeviceAccess routes field images to device-state
 * variables. DecodeTeskAnswer checks an answer's length against the connected release, decodes it
 * and reports the position reached to the module. EncodeTeskRequest sizes and fills a write
 * request. DecodeTeskAnswer asks the module for its release test on every call.
 */
#include "Tesk/TeskBlockCodec.h"

#include <algorithm>

#include "Link/AnswerReader.h"
#include "Tesk/TeskAnswers.h"
#include "Tesk/TeskDevState.h"
#include "Tesk/TeskModule.h"

namespace tesk {

TeskFieldAccess TeskDeviceAccess(TDevStateTesk& state) {
    TeskFieldAccess a;
    a.set = [&state](const TeskBlockField& f, std::span<const uint8_t> image) {
        // Unnamed fields are dropped on reading and yield an empty image on writing, which
        // EncodeTeskBlock skips.
        if (!f.name.empty()) state.Var(f.name).SetRawData(image, true);
    };
    a.get = [&state](const TeskBlockField& f) {
        return f.name.empty() ? std::vector<uint8_t>{} : state.Var(f.name).RawData();
    };
    return a;
}

int TeskBlockFrameLength(const TeskBlockLayout& layout, const TeskReleaseTest& releaseHas) {
    // Three header bytes, the payload and one check byte: a payload ending at 20 gives a frame of
    // 24.
    return 3 + TeskPayloadLength(layout, releaseHas) + 1;
}

bool DecodeTeskAnswer(TModuleTesk& module, const TeskBlockLayout& layout, const TAnswerArray& answer, int len,
                      int offset, const TeskFieldAccess& access, const std::function<void()>& beforeDecode) {
    const TeskReleaseTest releaseHas = module.ReleaseTest();
    const int size = static_cast<int>(answer.size());
    // Takes the larger of the layout's minimum and the release's frame. A minimum of 30 with a
    // release frame of 24 therefore still demands 30.
    const int expected = std::max(layout.minFrameLength, TeskBlockFrameLength(layout, releaseHas));
    if (len < layout.minFrameLength || size < expected) {
        // When the declared len is under the layout minimum, Expected reports that minimum;
        // otherwise it reports the combined length the actual bytes fell short of.
        module.ReportDecodeError(TeskDecodeErrorLine(layout.decoderName, size, offset, len,
                                                     len < layout.minFrameLength ? layout.minFrameLength : expected));
        return false;
    }
    // beforeDecode runs only once the length checks pass, so a refused answer leaves the variables
    // untouched.
    if (beforeDecode) beforeDecode();
    const int reached = DecodeTeskBlock(layout, answer, offset, releaseHas, access);
    TeskDecodedLengthHook(module, "Decode_" + layout.decoderName, answer, reached, layout.newestRelease);
    return true;
}

bool TeskAnswerLongEnough(TModuleTesk& module, const std::string& decoder, const TAnswerArray& answer, int len,
                          int offset, int frame, int payload, std::optional<int> block) {
    // Both the declared len and the bytes really held must suffice. The payload + 1 includes the
    // check byte after the payload.
    if (len >= frame && TAnswerReader(answer).Has(static_cast<size_t>(offset), static_cast<size_t>(payload) + 1))
        return true;
    module.ReportDecodeError(TeskDecodeErrorLine(decoder, static_cast<int>(answer.size()), offset, len, frame, block));
    return false;
}

void TeskDecodedLengthHook(TModuleTesk& module, const std::string& decoder, const TAnswerArray& answer, int reached,
                           char newestRelease) {
    module.CheckDecodedLength(decoder, answer, std::string(1, newestRelease), module.DeviceReleaseText(), reached);
}

void EncodeTeskRequest(TCommandArray& request, int frameLength, const TeskBlockLayout& layout,
                       const TeskReleaseTest& releaseHas, const TeskFieldAccess& access) {
    request.resize(static_cast<size_t>(frameLength), 0);
    // resize keeps the bytes of a reused request. The fill clears everything from byte 3, so
    // fields the release lacks go out as 0.
    std::fill(request.begin() + 3, request.end(), 0);
    request[1] = static_cast<uint8_t>(frameLength);
    EncodeTeskBlock(layout, request, 3, releaseHas, access);
}

} // namespace tesk
