/*
 * Computes the busy indicator's per-segment alpha from the animation frame, and a launcher entry's
 * progress fraction.
 */
#include "Widgets/core/Indicators.h"

#include <algorithm>
#include <cmath>

namespace tesk {

int BusySegmentAlpha(int segment, int frame, int count) {
    if (count <= 0) return 0;
    // The double modulo keeps behind in 0..count - 1 even when frame is below segment.
    const int behind = ((frame - segment) % count + count) % count;
    return 255 - behind * (255 - 64) / std::max(1, count - 1);
}

TLauncherProgress LauncherProgress(bool running, double position, double max) {
    if (!running || !(max > 0) || !std::isfinite(max) || !std::isfinite(position)) return {};
    return {true, std::clamp(position / max, 0.0, 1.0)};
}

} // namespace tesk
