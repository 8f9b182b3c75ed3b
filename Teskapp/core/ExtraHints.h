#pragma once
// The long descriptions of settings ("extra hints"): a fixed table of variable -> English text.
// The texts are message ids of the "Vevavured" text domain; they are translated only when the
// binding engine shows them. Format: "caption|paragraph|...", " " an empty paragraph.
#include <cstdint>
#include <span>
#include <string>

namespace tesk {

class TVariableList;

enum class TExtraHintModule { Tesk, OBD, AIO };

struct TExtraHint {
    TExtraHintModule Module;
    const char* Variable;
    const char* Section;
    const char* Text;
};

std::span<const TExtraHint> ExtraHintsTable();

// Sets VarExtra of each table variable found in the module's UI-side list; returns how many.
int AssignExtraHints(TExtraHintModule module, TVariableList& uiState);

// The hint window's settings (the window itself is the UI's).
struct THTMLHintSettings {
    const char* Name = "MainHTMLHint";
    bool Ellipsis = false;
    uint32_t ColorTop = 0xFFFFFF;    // 0x00BBGGRR
    uint32_t ColorBottom = 0xF7ECE4; // 0x00BBGGRR
    int MaxWidth = 320;
    uint32_t ShadowColor = 0xA4A0A0;
    int MarginX = 6;
    int MarginY = 6;
    int HideTimeoutMs = 10000;
};
inline constexpr THTMLHintSettings kMainHTMLHint{};

} // namespace tesk
