#include "Services/UserInterface.h"

#include "Services/Conversions.h"
#include "Services/Translation.h"

namespace tesk {

std::string DialogButtonCaption(int modalResult) {
    switch (modalResult) {
    case 1: return _("OK");
    case 2: return _("Cancel");
    case 3: return _("&Abort");
    case 4: return _("&Retry");
    case 5: return _("&Ignore");
    case 6: return _("&Yes");
    case 7: return _("&No");
    case 8: return _("&All");
    case 9: return _("N&o to All");
    case 10: return _("Yes to &All");
    default: return {};
    }
}

bool ValidateTextInput(const std::string& text, const TInputBoxValidateEvent& handler) {
    bool valid = true;
    if (handler) handler(text, valid);
    return valid;
}

bool ValidateNumInput(const std::string& text, int32_t min, int32_t max, const TInputBoxValidateEvent& handler) {
    bool decimal = !text.empty();
    for (char c : text) decimal = decimal && c >= '0' && c <= '9';
    auto value = decimal ? TryStringToInt(text) : std::nullopt;
    bool valid = value && *value >= min && *value <= max;
    if (handler) handler(text, valid);
    return valid;
}

int FileFilterIndexOf(const std::vector<TFileFilter>& filters, const std::string& extension) {
    const std::string wanted = extension.rfind("*.", 0) == 0 ? extension.substr(2) : extension;
    for (size_t i = 0; i < filters.size(); ++i) {
        const std::string& pattern = filters[i].Pattern;
        if ((pattern.rfind("*.", 0) == 0 ? pattern.substr(2) : pattern) == wanted) return static_cast<int>(i);
    }
    return 0;
}

} // namespace tesk
