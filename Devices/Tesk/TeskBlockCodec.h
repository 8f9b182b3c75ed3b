#pragma once
// The exchange of a field-table block with the module's device-side variables: the checked
// decoder every block answer goes through and the encoder of its write request.
#include <functional>
#include <optional>
#include <string>

#include "Link/Protocol.h"
#include "Tesk/TeskBlockLayout.h"

namespace tesk {

class TDevStateTesk;
class TModuleTesk;

// Reads and writes the named device-side variables; fields without a name (bytes a release
// skips, constants of a request) are not stored.
TeskFieldAccess TeskDeviceAccess(TDevStateTesk& state);

// The whole answer frame a release sends: header, the release's payload, check byte.
int TeskBlockFrameLength(const TeskBlockLayout& layout, const TeskReleaseTest& releaseHas);

// An answer shorter than the layout's minimum frame, or than the frame of the connected
// release, is refused: the session error line (Expected names the length that was missing) and
// nothing decoded. Otherwise beforeDecode runs (when given), every field is decoded through access
// and the module's decoded-length hook runs. Returns whether the answer was decoded.
bool DecodeTeskAnswer(TModuleTesk& module, const TeskBlockLayout& layout, const TAnswerArray& answer, int len,
                      int offset, const TeskFieldAccess& access, const std::function<void()>& beforeDecode = {});

// The answer holds the frame it must have: len at least frame and payload + 1 bytes (the check
// byte) from offset. Otherwise the session error line and false.
bool TeskAnswerLongEnough(TModuleTesk& module, const std::string& decoder, const TAnswerArray& answer, int len,
                          int offset, int frame, int payload, std::optional<int> block = std::nullopt);

// The module's decoded-length hook for an answer decoded up to `reached`, against the newest
// release whose layout the decoder knows.
void TeskDecodedLengthHook(TModuleTesk& module, const std::string& decoder, const TAnswerArray& answer, int reached,
                           char newestRelease = 'K');

// Sizes the request to frameLength (byte 1 included) and writes the fields releaseHas selects;
// the other payload bytes stay 0.
void EncodeTeskRequest(TCommandArray& request, int frameLength, const TeskBlockLayout& layout,
                       const TeskReleaseTest& releaseHas, const TeskFieldAccess& access);

// The release test of a write request that always carries the newest layout.
inline bool TeskEveryRelease(char) { return true; }

} // namespace tesk
