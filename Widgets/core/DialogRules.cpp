/*
 * Implements the settings choice dialog's option caption and button count, and the picture popup's
 * name part and title. Each is a pure string or count rule with no shared state.
 */
#include "Widgets/core/DialogRules.h"

#include <algorithm>
#include <stdexcept>

#include "Services/Format.h"
#include "Services/Translation.h"

namespace tesk {

std::string ConfigOptionCaption(const std::string& option) {
    const size_t bar = option.find('|');
    return bar == std::string::npos ? option : option.substr(bar + 1);
}

int ConfigOptionButtonCount(int optionCount, int buttonCount) {
    const int n = std::max(0, std::min(optionCount, buttonCount));
    // Clamping at 0 first sends a negative count to this throw too: min(3, -1) is -1, which
    // becomes 0.
    if (n == 0) throw std::runtime_error(_("DlgConfigSelect.Options list is empty, add some strings to it first"));
    return n;
}

std::string PictureNamePart(const std::string& itemName) {
    if (itemName.empty()) return {};
    std::string part = "_" + itemName;
    std::replace(part.begin(), part.end(), ' ', '_');
    std::replace(part.begin(), part.end(), '/', '_');
    return part;
}

std::string PicturePopupTitle(const std::string& prefix, const std::string& translatedName) {
    if (translatedName.empty()) return prefix;
    if (prefix.empty()) return translatedName;
    // A prefix "Type" gives "Type: Name", and "Type:" gives the same.
    const char* colon = prefix.back() == ':' ? "" : ":";
    return Format("%s%s %s", {prefix, colon, translatedName});
}

} // namespace tesk
