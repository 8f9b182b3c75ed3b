#pragma once
// The status page's decisions: the three version rows from the product information (the
// adapter-alone program shows the adapter in the controller's row and cuts the adapter row off),
// the version panel's height, and the six quick-start buttons the page is given actions for.
#include "Application/core/Logic.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tesk {

inline constexpr size_t kQuickStartButtonCount = 6;
// The quick-start grid takes one action per button, by position: any other count is a
// programming error of the caller (std::invalid_argument naming the count).
void CheckQuickStartActions(size_t count);
// The controller's quick actions the status page's buttons carry, in grid order (the
// adapter-alone program gives StandaloneQuickActions instead).
const std::vector<std::string>& StatusPageQuickActions();

struct TVersionRow {
    std::string Caption; // translated
    std::string Version;
    bool VersionRed = false;
    std::string Info;
    bool operator==(const TVersionRow&) const = default;
};
struct TStatusPageVersions {
    std::string Program;
    TVersionRow Controller;
    TVersionRow Adapter;
};
TStatusPageVersions StatusPageVersions(const TProductInfoArray& info, bool adapterStandalone);

// The version panel keeps its designed height; the adapter-alone program loses one row (the
// distance between the controller's and the adapter's row).
int VersionPanelHeight(int designedHeight, int controllerRowTop, int adapterRowTop, bool adapterStandalone);

} // namespace tesk
