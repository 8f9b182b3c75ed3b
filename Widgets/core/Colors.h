#pragma once
// Colours as the rest of the program keeps them: 0x00BBGGRR, red in the low byte.
#include <cstdint>

namespace tesk {

using TColor = uint32_t;

constexpr TColor RgbColor(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<TColor>(red) | static_cast<TColor>(green) << 8 | static_cast<TColor>(blue) << 16;
}
constexpr uint8_t RedOf(TColor color) { return static_cast<uint8_t>(color & 0xFF); }
constexpr uint8_t GreenOf(TColor color) { return static_cast<uint8_t>(color >> 8 & 0xFF); }
constexpr uint8_t BlueOf(TColor color) { return static_cast<uint8_t>(color >> 16 & 0xFF); }
// A value with a top byte names a colour of the system (0xFF0000nn) or the style's default
// instead of giving one: the user interface takes its palette's window colour for it.
constexpr bool IsRgbColor(TColor color) { return (color & 0xFF000000u) == 0; }

// The text of a disabled control on a coloured panel: a dark shade of the panel's own colour, so
// that it reads on amber as well as on grey and still looks unlike the enabled black text.
constexpr TColor DisabledTextOn(TColor fill) {
    return RgbColor(static_cast<uint8_t>(RedOf(fill) / 3), static_cast<uint8_t>(GreenOf(fill) / 3),
                    static_cast<uint8_t>(BlueOf(fill) / 3));
}

} // namespace tesk
