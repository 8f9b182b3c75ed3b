/*
 * Preset colours, the caption and the placement are standalone helpers. TColorSession is used in
 * the order Begin, any number of SetColorNew, Close, End. It holds the variable and the handler
 * only between Begin and End.
 */
#include "Teskapp/core/ColorSession.h"

#include "Widgets/core/Colors.h"
#include "Model/UserWrite.h"
#include "Services/Format.h"

#include <algorithm>

namespace tesk {

namespace {
} // namespace

const std::array<TPresetColor, 12>& PresetColors() {
    static const std::array<TPresetColor, 12> kColors = {{
        {"Color: RED", RgbColor(255, 0, 0)},       {"Color: PINK", RgbColor(255, 0, 128)},
        {"Color: ORANGE", RgbColor(255, 128, 0)},  {"Color: YELLOW", RgbColor(255, 255, 0)},
        {"Color: LIME", RgbColor(0, 255, 0)},      {"Color: GREEN", RgbColor(0, 128, 64)},
        {"Color: TEAL", RgbColor(0, 128, 128)},    {"Color: AQUA", RgbColor(128, 255, 255)},
        {"Color: BLUE", RgbColor(0, 0, 255)},      {"Color: VIOLET", RgbColor(128, 0, 255)},
        {"Color: GRAY", RgbColor(128, 128, 128)},  {"Color: WHITE", RgbColor(255, 255, 255)},
    }};
    return kColors;
}

std::string ColorCaption(uint32_t color) {
    // Colours are 0x00BBGGRR, with red in the low byte: 0x000080FF gives "RGB: (255,128,0)".
    return Format("RGB: (%d,%d,%d)", {int(color & 0xFF), int(color >> 8 & 0xFF), int(color >> 16 & 0xFF)});
}

TRect PlaceOnScreen(int wantX, int wantY, int width, int height, const TRect& screen) {
    // The upper bound is applied first, then the lower one, so a picker wider than the screen
    // lands at screen.X. Example: X 0, W 1920, width 300, wantX 1800 gives min(1800, 1620) = 1620.
    const int x = std::max(screen.X, std::min(wantX, screen.X + screen.W - width));
    const int y = std::max(screen.Y, std::min(wantY, screen.Y + screen.H - height));
    return {x, y, width, height};
}

void TColorSession::Begin(TVariable* variable, TVariableChangeEvent onColorChange) {
    FVariable = variable;
    FOnColorChange = std::move(onColorChange);
    FConfirmed = false;
    FActive = true;
    uint32_t value = 0;
    if (variable) {
        // The variable is read under the variables lock.
        TVariablesLockGuard lock(VariablesLock());
        value = static_cast<uint32_t>(variable->IntValue());
    }
    // The top byte is dropped, so both colours start as plain 0x00BBGGRR values.
    FColorOld = FColorNew = value & 0xFFFFFF;
}

void TColorSession::SetColorNew(uint32_t color) {
    FColorNew = color;
    if (!FVariable) return;
    // The variable is written even when no handler was given.
    UserSetIntValue(*FVariable, static_cast<int32_t>(color));
    if (FOnColorChange) FOnColorChange({nullptr, FVariable, crUserChange});
}

void TColorSession::Close(bool confirmed) {
    FConfirmed = confirmed;
    // The restore goes through SetColorNew, so the old colour also reaches the variable and the
    // handler. Called after End, it changes only FColorNew.
    if (!confirmed) SetColorNew(FColorOld);
}

void TColorSession::End() {
    FVariable = nullptr;
    FOnColorChange = nullptr;
    FActive = false;
}

} // namespace tesk
