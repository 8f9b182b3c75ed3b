/*
 * Pure page rules for the notebook: a free default name, whether a selection changes the shown
 * page, a caption's index and a moved page's clamped place.
 */
#include "Widgets/core/NotebookPages.h"

#include <algorithm>

namespace tesk {

std::string NextPageName(const std::vector<std::string>& takenNames) {
    // Tries Page0, Page1 and so on in turn, so taken {"Page0","Page2"} gives "Page1"; a finite
    // list always leaves one free.
    for (size_t n = 0;; ++n) {
        std::string name = "Page" + std::to_string(n);
        if (std::find(takenNames.begin(), takenNames.end(), name) == takenNames.end()) return name;
    }
}

bool PageIndexChanges(int index, int current, int count) { return index >= 0 && index < count && index != current; }

int PageIndexOfCaption(const std::vector<std::string>& captions, const std::string& caption) {
    const auto it = std::find(captions.begin(), captions.end(), caption);
    return it == captions.end() ? -1 : static_cast<int>(it - captions.begin());
}

// With count 0 the upper bound is held at 0, so the result is 0; index 7 with count 3 gives 2.
int ClampPageIndex(int index, int count) { return std::clamp(index, 0, std::max(0, count - 1)); }

} // namespace tesk
