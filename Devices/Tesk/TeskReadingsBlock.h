#pragma once
// The controller's live readings (command 6): the answer's layout by release and the gas times
// the program computes while the controller drives gas from its model.
#include <array>
#include <optional>

#include "Tesk/TeskBlockLayout.h"
#include "Tesk/TeskConversions.h"

namespace tesk {

class TDevStateTesk;

// Payload offsets; release groups B, C, E, F, G, I and J each append their fields.
const TeskBlockLayout& TeskReadingsLayout();
// The whole answer frame of a release, e.g. 115 for "A", 165 from "J" on.
int TeskReadingsFrameLength(const TeskReleaseTest& releaseHas);
inline constexpr int kTeskReadingsMinFrame = 115;
inline constexpr int kTeskReadingsGasTimesOffset = 16; // 8 words, kept aside while decoding

// One model point: petrol and gas time in milliseconds.
struct TeskModelPoint {
    double tb = 0;
    double tg = 0;
};
inline constexpr int kTeskModelPoints = 15;

// The gas time of a petrol time from the model: the first point whose Tb is above tp scales it,
// plus the offset of point 0; when no point lies above, the last point with a positive Tb
// serves. Switched-off points (65535) are passed over. Nothing when point 0 is switched off or
// no point can scale. Returns ticks (Round(ms x 187)), clamped to the word.
std::optional<uint16_t> TeskModelGasTicks(double tp, const std::array<TeskModelPoint, kTeskModelPoints>& model);

} // namespace tesk
