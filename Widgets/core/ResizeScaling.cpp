#include "Widgets/core/ResizeScaling.h"

#include <algorithm>

#include "Services/Format.h"

namespace tesk {

TResizeScales ResizeScales(int snapshotWidth, int snapshotHeight, int newWidth, int newHeight) {
    TResizeScales scales;
    if (snapshotWidth > 0) scales.width = static_cast<double>(newWidth) / snapshotWidth;
    if (snapshotHeight > 0) scales.height = static_cast<double>(newHeight) / snapshotHeight;
    scales.font = std::min(scales.width, scales.height);
    return scales;
}

int ScaleLength(int length, double scale) { return static_cast<int>(Trunc(length * scale + 0.5)); }

int ScaleFontHeight(int height, double fontScale) {
    const double product = height * fontScale;
    const auto rounded = static_cast<int>(RoundHalfEven(product));
    if (rounded != 0) return rounded;
    return product < 0 ? -1 : 1;
}

} // namespace tesk
