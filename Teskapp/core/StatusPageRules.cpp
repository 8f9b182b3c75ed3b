/*
 * Turns the product information into the status page's three version rows and the version panel's
 * height, and checks that the quick-start grid gets exactly one action per button.
 * StatusPageVersions fills the adapter row first so the adapter-alone program can reuse it as the
 * controller's row.
 */
#include "Teskapp/core/StatusPageRules.h"

#include "Services/Translation.h"

#include <stdexcept>

namespace tesk {

// Any count but kQuickStartButtonCount throws, for example 5 gives "needs 6 actions, got 5".
void CheckQuickStartActions(size_t count) {
    if (count != kQuickStartButtonCount)
        throw std::invalid_argument("TPageStatus.PrepareActionButtons needs " + std::to_string(kQuickStartButtonCount) +
                                    " actions, got " + std::to_string(count));
}

const std::vector<std::string>& StatusPageQuickActions() {
    static const std::vector<std::string> items = {"ActQuickConfigAutoSetup",  "ActQuickDiagnosticOtherTests",
                                                   "ActQuickConfigBasic",      "ActQuickCalibrationModel",
                                                   "ActQuickInstallManual",    "ActQuickInstallSchemas"};
    return items;
}

TStatusPageVersions StatusPageVersions(const TProductInfoArray& info, bool adapterStandalone) {
    TStatusPageVersions v;
    v.Program = info[piSWVer].Caption;
    // Built before the controller row because the adapter-alone branch below copies this row
    // whole.
    v.Adapter = {_("OBD Adapter version:"), info[piADVer].Caption, info[piADVer].Red, info[piADInfo].Caption};
    v.Controller = adapterStandalone
                       ? v.Adapter
                       : TVersionRow{_("Gas ECU version:"), info[piFWVer].Caption, info[piFWVer].Red, info[piFWInfo].Caption};
    return v;
}

int VersionPanelHeight(int designedHeight, int controllerRowTop, int adapterRowTop, bool adapterStandalone) {
    // Example: designed 120, controller row top 30, adapter row top 55 gives 120 + (30 - 55) = 95,
    // one row shorter.
    return adapterStandalone ? designedHeight + (controllerRowTop - adapterRowTop) : designedHeight;
}

} // namespace tesk
