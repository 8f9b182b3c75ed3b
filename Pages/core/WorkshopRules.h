#pragma once
// The workshop page's rules: the ring of the five last changes (newest first), the computer-code
// colouring, the inspection choices and the values they store, the working-time texts and the
// release gates. No widget here.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Widgets/core/ReleaseGate.h"

namespace tesk {

inline constexpr int kWorkshopChanges = 5;
inline constexpr int kNextInspectionDisabled = 0xFFFF;

struct TWorkshopChangeRow {
    std::string Date; // " " for an empty entry
    std::string Code; // " " for an empty entry
};
// Rows 1 to 5 of the list: the newest entry (lastIdx, taken modulo 5: it is a device byte) first,
// then back around the ring. An entry whose time is below 1 is empty.
std::array<TWorkshopChangeRow, kWorkshopChanges> WorkshopChangeRows(int lastIdx, std::span<const int64_t, kWorkshopChanges> times,
                                                                    std::span<const uint32_t, kWorkshopChanges> codes);
// A code cell is drawn in red when it is this computer's code.
bool WorkshopCodeIsThisComputer(const std::string& cellText, const std::string& thisComputer);

// "20", "25" ... "100".
std::vector<std::string> InspectionRatioItems();
// "Disabled" (marked for translation; the combo shows it translated), "1000" ... "10000", "15000" ... "30000".
std::vector<std::string> NextInspectionItems();
// The item whose text is the value; -1 when none is.
int InspectionRatioIndex(int ratio);
// The disabled raw value selects "Disabled".
int NextInspectionIndex(int rawDistance);
// What a combo shows for a reported value: its item, or, where the controller reports a value the
// list lacks, an extra item after the list (index = the list's size) that shows the value itself.
struct TInspectionChoice {
    int index = -1;
    std::string extra; // empty: the value is one of the list's items
    int listSize = 0;  // the list's items, before any extra one
};
TInspectionChoice InspectionRatioChoice(int ratio);
TInspectionChoice NextInspectionChoice(int rawDistance);
// The auto-setup page offers a shorter list of the same distances: "Disabled" (marked for translation),
// "1000", "2000", "5000", "7000", "10000" ... "30000".
std::vector<std::string> AutoSetupInspectionItems();
// What a choice stores: the item's number, "Disabled" the disabled raw value; -1 for no choice.
int InspectionRatioOfItem(int index);
int NextInspectionOfItem(int index);

// "%d:%.2d:%.2d:%.2d": days, hours, minutes, seconds.
std::string WorkTimeText(int64_t seconds);

// The page panel from "B", the gas-blocking box from "H".
std::span<const TReleaseGate> WorkshopGates();
// Read and Write are offered from "B"; Standard never.
bool WorkshopSettingsOffered(const std::string& release, bool isStandard);

} // namespace tesk
