#pragma once
// The character filter of the edit with buttons. It judges whole texts, so a paste is held to
// the same rule as typing. Only characters from 32 to 255 are judged: control characters and
// characters above 255 always pass.
#include <string>

namespace tesk {

enum class TYCharsType { etAll = 0, etCustom = 1, etInteger = 2, etFloat = 3, etDate = 4, etTime = 5 };

// The locale's separators the float, date and time kinds accept.
struct TEditSeparators {
    char32_t decimal = U'.';
    char32_t date = U'/';
    char32_t time = U':';
};

// With etAll every character; otherwise the kind's set plus the extra characters.
bool EditCharAllowed(TYCharsType kind, const std::u32string& extra, char32_t c, const TEditSeparators& separators);
bool EditTextAllowed(TYCharsType kind, const std::u32string& extra, const std::u32string& text,
                     const TEditSeparators& separators);

// A change from before to after is refused only when it brings in refused characters; ones the
// program put there can still be edited away.
bool EditChangeAllowed(TYCharsType kind, const std::u32string& extra, const std::u32string& before,
                       const std::u32string& after, const TEditSeparators& separators);

} // namespace tesk
