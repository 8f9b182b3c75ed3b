#pragma once
// The colour picker's edit of one integer colour variable: every colour tried is written to the
// variable at once (so what shows it follows) and handed to the opener's change handler; a
// cancelled edit writes the old colour back. The session forgets the variable and the handler
// when it ends, so a later change of the picker reaches neither.
#include "Binding/Binding.h"

#include <array>
#include <cstdint>
#include <string>

namespace tesk {

class TVariable;

struct TPresetColor {
    const char* Hint;
    uint32_t Color; // 0x00BBGGRR
};
// The twelve colour buttons, row by row (4 x 3).
const std::array<TPresetColor, 12>& PresetColors();
// "RGB: (255,128,0)".
std::string ColorCaption(uint32_t color);

// Where the picker opens: its top-left corner at `want`, moved inside the screen's available area
// (a picker partly off-screen cannot be confirmed).
struct TRect {
    int X = 0, Y = 0, W = 0, H = 0;
};
TRect PlaceOnScreen(int wantX, int wantY, int width, int height, const TRect& screen);

class TColorSession {
public:
    // Starts editing the variable (may be null: the picker then edits only its own colours).
    void Begin(TVariable* variable, TVariableChangeEvent onColorChange);
    bool Active() const { return FActive; }
    uint32_t ColorOld() const { return FColorOld; }
    uint32_t ColorNew() const { return FColorNew; }
    TVariable* Variable() const { return FVariable; }
    void SetColorOld(uint32_t color) { FColorOld = color; }
    // Writes the variable (as the user's change) and calls the handler.
    void SetColorNew(uint32_t color);
    // The close check: confirmed keeps the new colour, anything else restores the old one.
    void Close(bool confirmed);
    bool Confirmed() const { return FConfirmed; }
    // Forgets the variable and the handler.
    void End();

private:
    TVariable* FVariable = nullptr;
    TVariableChangeEvent FOnColorChange;
    uint32_t FColorOld = 0;
    uint32_t FColorNew = 0;
    bool FConfirmed = false;
    bool FActive = false;
};

} // namespace tesk
