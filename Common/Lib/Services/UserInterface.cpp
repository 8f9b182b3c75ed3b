/*
 * Toolkit-free helpers behind the user-interface interface: button captions by modal result, the
 * rule the input boxes use to enable OK, and the parsing and preselection of file-dialog filters.
 * ParseFileFilters turns a "|"-separated filter text into the Filters of a TFileDialogRequest.
 * SelectDefaultFileFilter then picks the preselected entry and DefaultExt from an extension.
 */
#include "Services/UserInterface.h"

#include "Services/Conversions.h"
#include "Services/Translation.h"

namespace tesk {

// The numbers match the header's mr constants, and 8 and 9 get a caption although they have no
// named constant. Any value outside 1 to 10, mrNone included, yields the empty string.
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
    // Starts out valid, so without a handler any text, even the empty one, enables OK. With a
    // handler, the handler decides.
    bool valid = true;
    if (handler) handler(text, valid);
    return valid;
}

bool ValidateNumInput(const std::string& text, int32_t min, int32_t max, const TInputBoxValidateEvent& handler) {
    // Only plain decimal digits pass, so an empty text, a space or a sign fails here before any
    // conversion.
    bool decimal = !text.empty();
    for (char c : text) decimal = decimal && c >= '0' && c <= '9';
    // The range test runs on the converted value: with min 1 and max 12, "007" converts to 7 and
    // passes, while "13" fails.
    auto value = decimal ? TryStringToInt(text) : std::nullopt;
    bool valid = value && *value >= min && *value <= max;
    // The handler sees the verdict of the digit and range checks and may change it either way.
    if (handler) handler(text, valid);
    return valid;
}

std::vector<TFileFilter> ParseFileFilters(const std::string& text) {
    std::vector<TFileFilter> filters;
    size_t at = 0;
    // Returns the text from at to the next bar, or to the end, and moves at past that bar. When no
    // bar follows, at is set to size()+1, one past the text, which marks a part that had no
    // separator after it.
    auto next = [&text, &at] {
        const size_t bar = text.find('|', at);
        std::string part = text.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
        at = bar == std::string::npos ? text.size() + 1 : bar + 1;
        return part;
    };
    // Example: "A (*.a)|*.a|B" gives one filter, A with *.a. B is then read with at left at
    // size()+1, so the loop stops and the lone description is dropped. A trailing bar, as in
    // "A|*.a|", ends with at == size() and adds nothing.
    while (at < text.size()) {
        std::string description = next();
        if (at > text.size()) break; // a description without its pattern
        filters.push_back({std::move(description), next()});
    }
    return filters;
}

void SelectDefaultFileFilter(TFileDialogRequest& request, const std::string& fileExtension) {
    // Strips a leading "*.", so "*.ddf" and "ddf" compare equal; a mask such as "*" stays as it
    // is.
    const auto bare = [](const std::string& mask) { return mask.rfind("*.", 0) == 0 ? mask.substr(2) : mask; };
    const std::string extension = bare(fileExtension);
    // Reset first, so a request with no matching entry falls back to the first filter even if it
    // had preselected another.
    request.FilterIndex = 0;
    for (size_t i = 0; i < request.Filters.size(); ++i)
        if (bare(request.Filters[i].Pattern) == extension) {
            request.FilterIndex = static_cast<int>(i);
            break;
        }
    // An empty extension leaves the request's DefaultExt untouched.
    if (!extension.empty()) request.DefaultExt = extension;
}

} // namespace tesk
