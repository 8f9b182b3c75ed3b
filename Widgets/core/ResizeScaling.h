#pragma once
// The resize helper's arithmetic: scales from a snapshot size to a new size, and the scaled
// bounds and font heights of the controls snapshotted at the old size.

namespace tesk {

struct TResizeScales {
    double width = 1.0;
    double height = 1.0;
    double font = 1.0; // the smaller of the two
};
// A snapshot side of 0 (or less) cannot be scaled from: that side keeps the scale 1.
TResizeScales ResizeScales(int snapshotWidth, int snapshotHeight, int newWidth, int newHeight);

// length x scale + 0.5, truncated towards zero.
int ScaleLength(int length, double scale);
// height x scale, rounded half to even; a result of 0 becomes 1 (or -1 for a negative product),
// since a font never gets height 0.
int ScaleFontHeight(int height, double fontScale);

} // namespace tesk
