/*
 * Describes the diagnostic action dialog's 22 groups as a table built once, and converts between a
 * combo position and the action stored for a code. Codes 1–8 and 9–16 share one group each, so one
 * choice there is written to all eight codes; codes 17–36 each get their own group. Code 23's list
 * holds only "Switch to petrol", so its stored action is the position plus one. The layout
 * functions place the generated groups one step apart from the template and size the panel to hold
 * all 20.
 */
#include "Pages/core/DiagnosticActionsRules.h"

#include <algorithm>
#include <stdexcept>

#include "Services/Format.h"
#include "Services/TranslationMark.h"

namespace tesk {

std::vector<std::string> DiagnosticActionItems(TActionList list) {
    switch (list) {
    case TActionList::Short: return {N_("Do not signal"), N_("Switch to petrol")};
    case TActionList::Long:
        return {N_("Do not signal"), N_("Switch to petrol"), N_("Switch to petrol with auto-return")};
    case TActionList::LowGasPressure: return {N_("Switch to petrol")};
    }
    // Reached only for a value outside the three enumerators.
    return {};
}

const std::vector<TDiagnosticActionGroup>& DiagnosticActionGroups() {
    // A function-local static, built on the first call and shared by every later call.
    static const std::vector<TDiagnosticActionGroup> groups = [] {
        std::vector<TDiagnosticActionGroup> g;
        g.push_back({"GrBErrors01_08", "CmBAction01_08", " E001 - E008 ", 1, 8, TActionList::Short, false});
        g.push_back({"GrBErrors09_16", "CmBAction09_16", " E009 - E016 ", 9, 16, TActionList::Short, false});
        for (int i = 17; i <= 36; ++i) {
            // Code 23 gets the one-item list, codes 25 and 26 the three-item list, and every other
            // generated code the short list.
            const TActionList list = i == 23                ? TActionList::LowGasPressure
                                     : i == 25 || i == 26 ? TActionList::Long
                                                          : TActionList::Short;
            // Code 17 gives "GrBError17", "CmBAction17" and caption "E017".
            const std::string two = Format("%.2d", {i});
            g.push_back({"GrBError" + two, "CmBAction" + two, "E0" + two, i, i, list, true});
        }
        return g;
    }();
    return groups;
}

const TDiagnosticActionGroup& DiagnosticActionGroupOf(int code) {
    for (const TDiagnosticActionGroup& g : DiagnosticActionGroups())
        if (code >= g.FirstCode && code <= g.LastCode) return g;
    throw std::out_of_range("DiagnosticActionGroupOf: code " + std::to_string(code) + " outside 1..36");
}

int DiagnosticActionItemIndex(int code, int action, bool hemi) {
    // A HEMI engine hides the choice for codes 1–8 whatever the stored action.
    if (code >= 1 && code <= 8 && hemi) return -1;
    // For code 23, stored action 1 maps to position 0, and stored action 0 maps to -1, which falls
    // outside the list.
    const int index = code == 23 ? action - 1 : action;
    const int count = static_cast<int>(DiagnosticActionItems(DiagnosticActionGroupOf(code).List).size());
    // A stored value the list has no item for shows no choice rather than a wrong one.
    return index >= 0 && index < count ? index : -1;
}

std::vector<std::pair<int, int>> DiagnosticActionsForItem(int code, int itemIndex) {
    const TDiagnosticActionGroup& g = DiagnosticActionGroupOf(code);
    if (itemIndex < 0) return {};
    const int action = code == 23 ? itemIndex + 1 : itemIndex;
    std::vector<std::pair<int, int>> writes;
    // For code 5 and item 1, this writes (1,1) through (8,1); for code 23 and item 0, it writes
    // only (23,1).
    for (int c = g.FirstCode; c <= g.LastCode; ++c) writes.emplace_back(c, action);
    return writes;
}

int DiagnosticActionsStep(int firstTop, int firstHeight, int secondTop, int templateHeight) {
    // The bottom of the second designed group, measured with the template's height, minus the
    // bottom of the first.
    return (secondTop + templateHeight) - (firstTop + firstHeight);
}

int DiagnosticGeneratedGroupTop(int templateTop, int step, int code) { return templateTop + (code - 17) * step; }

// Twenty steps, one for each generated code from 17 to 36.
int DiagnosticActionsPanelHeight(int templateTop, int step) { return templateTop + step * 20 + 8; }

int DiagnosticActionsPanelWidth(int scrollClientWidth, int distance) {
    return std::max(scrollClientWidth - distance, kDiagnosticActionsMinWidth);
}

} // namespace tesk
