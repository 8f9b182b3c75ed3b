#pragma once
// The controller's session constants (command 5) and its RGB driver-panel block (commands 47
// and 48, from release "J"): one field table each for the encoder, the decoder and the
// simulator. The software markers and the test-mode bytes travel in actions; their variables are
// created here too.
#include <array>
#include <cstdint>

#include "Tesk/TeskBlockLayout.h"

namespace tesk {

const TeskBlockLayout& TeskSessionLayout();
inline constexpr int kTeskSessionMinFrame = 18;

const TeskBlockLayout& TeskRgbPanelLayout();
inline constexpr int kTeskRgbPanelMinFrame = 33;
// Every write request has the newest layout's length; byte 29 stays 0 before release "K".
inline constexpr int kTeskRgbPanelWriteFrame = 34;

// The colour fields (3 bytes) travel low byte first: red, green, blue of 0x00BBGGRR.
inline bool IsTeskColourField(const TeskBlockField& field) { return field.width == 3; }
std::array<uint8_t, 3> TeskColourToWire(int32_t colour);
int32_t TeskColourFromWire(std::span<const uint8_t> bytes);

} // namespace tesk
