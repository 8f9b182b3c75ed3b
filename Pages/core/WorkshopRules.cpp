/*
 * Builds the workshop page's texts: the last-changes table read from the device's ring, the
 * inspection combo lists with the mapping between reported values, item indexes and stored values,
 * the working-time string, and the release gates. The item lists are rebuilt on each call. The
 * lookups compare item texts, so a value matches only when its decimal text is one of the items.
 */
#include "Pages/core/WorkshopRules.h"

#include "Services/Conversions.h"
#include "Services/Format.h"
#include "Tesk/TeskConversions.h"
#include "Services/TranslationMark.h"

namespace tesk {

std::array<TWorkshopChangeRow, kWorkshopChanges> WorkshopChangeRows(int lastIdx, std::span<const int64_t, kWorkshopChanges> times,
                                                                    std::span<const uint32_t, kWorkshopChanges> codes) {
    std::array<TWorkshopChangeRow, kWorkshopChanges> rows;
    // Normalises any int, negatives included, into 0..4: -1 gives 4. Starting from lastIdx 1, the
    // rows take entries 1, 0, 4, 3, 2.
    int i = ((lastIdx % kWorkshopChanges) + kWorkshopChanges) % kWorkshopChanges;
    for (TWorkshopChangeRow& row : rows) {
        const auto k = static_cast<size_t>(i);
        if (times[k] < 1) {
            row = {" ", " "};
        } else {
            row.Date = DecodeTimeAndDateStr(static_cast<uint32_t>(times[k]));
            row.Code = FormatPCcomputerCodeAsString(static_cast<int32_t>(codes[k]));
        }
        i = i == 0 ? kWorkshopChanges - 1 : i - 1;
    }
    return rows;
}

bool WorkshopCodeIsThisComputer(const std::string& cellText, const std::string& thisComputer) {
    // An empty own code matches nothing, so empty cells are never drawn red.
    return !thisComputer.empty() && cellText == thisComputer;
}

std::vector<std::string> InspectionRatioItems() {
    std::vector<std::string> items;
    for (int v = 20; v <= 100; v += 5) items.push_back(std::to_string(v));
    return items;
}

std::vector<std::string> NextInspectionItems() {
    std::vector<std::string> items{N_("Disabled")};
    for (int v = 1000; v <= 10000; v += 1000) items.push_back(std::to_string(v));
    for (int v = 15000; v <= 30000; v += 5000) items.push_back(std::to_string(v));
    return items;
}

namespace {
int IndexOf(const std::vector<std::string>& items, const std::string& text) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == text) return static_cast<int>(i);
    return -1;
}
} // namespace

// A ratio such as 33, which is in range but not a multiple of 5, is no item and gives -1.
int InspectionRatioIndex(int ratio) { return IndexOf(InspectionRatioItems(), std::to_string(ratio)); }

namespace {
// Both distance lists start with "Disabled", which stands for the disabled raw value.
TInspectionChoice DistanceChoice(const std::vector<std::string>& items, int rawDistance) {
    const int size = static_cast<int>(items.size());
    // Example with the 15-item next-inspection list: 0xFFFF gives index 0, 3000 gives index 3, and
    // 12000 gives index 15 with extra "12000".
    const int index = rawDistance == kNextInspectionDisabled ? 0 : IndexOf(items, std::to_string(rawDistance));
    return index >= 0 ? TInspectionChoice{index, {}, size} : TInspectionChoice{size, std::to_string(rawDistance), size};
}

int DistanceOfItem(const std::vector<std::string>& items, int index) {
    if (index == 0) return kNextInspectionDisabled;
    // The extra item's index equals the list size, so it gives -1, as does any negative index.
    return index > 0 && index < static_cast<int>(items.size()) ? std::stoi(items[static_cast<size_t>(index)]) : -1;
}
} // namespace

int NextInspectionIndex(int rawDistance) {
    if (rawDistance == kNextInspectionDisabled) return 0;
    const int index = IndexOf(NextInspectionItems(), std::to_string(rawDistance));
    return index;
}

std::vector<std::string> AutoSetupInspectionItems() {
    std::vector<std::string> items{N_("Disabled")};
    for (int v : {1000, 2000, 5000, 7000}) items.push_back(std::to_string(v));
    for (int v = 10000; v <= 30000; v += 5000) items.push_back(std::to_string(v));
    return items;
}

TInspectionChoice InspectionRatioChoice(int ratio) {
    const int size = static_cast<int>(InspectionRatioItems().size());
    const int index = InspectionRatioIndex(ratio);
    // The ratio list has 17 items, so an unlisted ratio such as 33 sits at index 17 with its own
    // text as the extra item.
    return index >= 0 ? TInspectionChoice{index, {}, size} : TInspectionChoice{size, std::to_string(ratio), size};
}

TInspectionChoice NextInspectionChoice(int rawDistance) { return DistanceChoice(NextInspectionItems(), rawDistance); }

int InspectionRatioOfItem(int index) {
    const auto items = InspectionRatioItems();
    return index >= 0 && index < static_cast<int>(items.size()) ? std::stoi(items[static_cast<size_t>(index)]) : -1;
}

int NextInspectionOfItem(int index) { return DistanceOfItem(NextInspectionItems(), index); }

std::string WorkTimeText(int64_t seconds) {
    // Negative counts show as zero. Example: 90061 s is 1 day, 1 h, 1 min and 1 s, giving
    // "1:01:01:01".
    if (seconds < 0) seconds = 0;
    return Format("%d:%.2d:%.2d:%.2d", {seconds / 86400, seconds / 3600 % 24, seconds / 60 % 60, seconds % 60});
}

std::span<const TReleaseGate> WorkshopGates() {
    // Static storage keeps the returned span valid after the call.
    static const TReleaseGate kGates[] = {{"PageWorkshop_PnlPage", "B", "", "4.0B"},
                                          {"ChBBlockWorkOnGasAfterInspection", "H", "", "4.0H"}};
    return kGates;
}

bool WorkshopSettingsOffered(const std::string& release, bool isStandard) {
    // Standard is checked first, so its release is never consulted.
    return !isStandard && ReleaseAtLeast(release, std::string("B"));
}

} // namespace tesk
