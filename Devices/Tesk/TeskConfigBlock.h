#pragma once
// The controller's configuration block (commands 7 and 8): one field table for the encoder, the
// decoder and the simulator.
#include "Tesk/TeskBlockLayout.h"

namespace tesk {

const TeskBlockLayout& TeskConfigLayout();
// Every write request has the newest layout's length, whatever the device's release.
inline constexpr int kTeskConfigPayload = 162;
inline constexpr int kTeskConfigWriteFrame = 166;
inline constexpr int kTeskConfigMinFrame = 99;
// The whole answer frame a release sends.
int TeskConfigFrameLength(const TeskReleaseTest& releaseHas);

} // namespace tesk
