#pragma once
// Arithmetic of the small indicators: the busy indicator's segment shades and the launcher
// entry's progress.
namespace tesk {

// Shade (0..255 alpha) of segment i of count when the head is at frame: the head is darkest and
// the segments behind it fade to a quarter.
int BusySegmentAlpha(int segment, int frame, int count);

struct TLauncherProgress {
    bool visible = false;
    double fraction = 0; // 0..1
};
// The progress a launcher entry shows for position of 0..max; hidden while not running or when
// the range is empty.
TLauncherProgress LauncherProgress(bool running, double position, double max);

} // namespace tesk
