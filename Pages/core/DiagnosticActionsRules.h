#pragma once
// The diagnostic action settings dialog's rules: its 22 code groups (two designed groups for the
// injector codes and 20 generated from a template), the action list each offers, and how a list
// position maps to the controller's stored action and back.
#include <string>
#include <utility>
#include <vector>

namespace tesk {

// Which choices a group's combo box offers.
enum class TActionList {
    Short,          // "Do not signal", "Switch to petrol"
    Long,           // ... and "Switch to petrol with auto-return"
    LowGasPressure, // "Switch to petrol" only
};
// The untranslated items of a list.
std::vector<std::string> DiagnosticActionItems(TActionList list);

struct TDiagnosticActionGroup {
    std::string Name;     // "GrBErrors01_08", "GrBError17"
    std::string Combo;    // "CmBAction01_08", "CmBAction17"
    std::string Caption;  // " E001 - E008 ", "E017"
    int FirstCode = 0;    // 1-based
    int LastCode = 0;
    TActionList List = TActionList::Short;
    bool Generated = false; // made from the hidden template
};
// Codes 1-8, 9-16, then one generated group for each of codes 17 to 36.
const std::vector<TDiagnosticActionGroup>& DiagnosticActionGroups();
// The group that shows a code (1..36); std::out_of_range outside.
const TDiagnosticActionGroup& DiagnosticActionGroupOf(int code);

// The combo's position for a stored action: -1 for none. Code 23 offers only action 1 (its one
// item); codes 1-8 on a HEMI engine show no choice.
int DiagnosticActionItemIndex(int code, int action, bool hemi);
// The stored actions a choice writes, as (code, action): a shared group writes all its codes.
std::vector<std::pair<int, int>> DiagnosticActionsForItem(int code, int itemIndex);

// Where generated group i (code 17 + i) sits: the template's top plus i steps, a step being the
// spacing of the two designed groups.
int DiagnosticGeneratedGroupTop(int templateTop, int step, int code);
int DiagnosticActionsStep(int firstTop, int firstHeight, int secondTop, int templateHeight);
int DiagnosticActionsPanelHeight(int templateTop, int step);
// The actions panel follows the scroll box's width, never below its minimum.
inline constexpr int kDiagnosticActionsMinWidth = 441;
int DiagnosticActionsPanelWidth(int scrollClientWidth, int distance);

} // namespace tesk
