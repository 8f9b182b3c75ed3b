/*
 * Judges an edit's input by its character kind. A single character is checked against the kind's
 * set and the extra set, a text character by character, and a change by comparing how many refused
 * characters the text holds before and after it.
 */
#include "Widgets/core/EditFilter.h"

#include <algorithm>

namespace tesk {

namespace {
bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
} // namespace

bool EditCharAllowed(TYCharsType kind, const std::u32string& extra, char32_t c, const TEditSeparators& separators) {
    // Only the 8-bit printable range is filtered; control characters and wider ones pass.
    if (c < 32 || c > 255) return true;
    switch (kind) {
    case TYCharsType::etAll: return true;
    // etCustom has no set of its own, so only the extra characters pass, through the check after
    // the switch.
    case TYCharsType::etCustom: break;
    case TYCharsType::etInteger:
        if (IsDigit(c) || c == U'+' || c == U'-') return true;
        break;
    case TYCharsType::etFloat:
        if (IsDigit(c) || c == U'+' || c == U'-' || c == U'E' || c == U'e' || c == separators.decimal) return true;
        break;
    case TYCharsType::etDate:
        if (IsDigit(c) || c == separators.date) return true;
        break;
    case TYCharsType::etTime:
        if (IsDigit(c) || c == separators.time) return true;
        break;
    }
    // Every kind that did not accept c falls through to here, so the extra characters widen each
    // kind's set.
    return extra.find(c) != std::u32string::npos;
}

bool EditTextAllowed(TYCharsType kind, const std::u32string& extra, const std::u32string& text,
                     const TEditSeparators& separators) {
    return std::all_of(text.begin(), text.end(),
                       [&](char32_t c) { return EditCharAllowed(kind, extra, c, separators); });
}

bool EditChangeAllowed(TYCharsType kind, const std::u32string& extra, const std::u32string& before,
                       const std::u32string& after, const TEditSeparators& separators) {
    const auto refused = [&](const std::u32string& text) {
        return std::count_if(text.begin(), text.end(),
                             [&](char32_t c) { return !EditCharAllowed(kind, extra, c, separators); });
    };
    // Counts rather than positions are compared. With three refused letters placed by the program,
    // deleting one gives 2 <= 3 and passes, while typing a fourth gives 4 > 3 and is refused.
    return refused(after) <= refused(before);
}

} // namespace tesk
