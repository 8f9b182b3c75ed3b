/*
 * Builds, from a snapshot of the port search, the status, bar, percentage and look that the
 * connection dialog shows for one tick. A finished search yields only the close request.
 */
#include "Widgets/core/ConnectionView.h"

#include "Services/Format.h"
#include "Services/Translation.h"

namespace tesk {

std::string SearchPercentText(int tried, int count) {
    // `long long` keeps tried x 100 from overflowing; for example 3 tried of 8 gives 300 / 8 = 37,
    // shown as "(37%)".
    const int percent = count > 0 ? static_cast<int>(static_cast<long long>(tried) * 100 / count) : 0;
    return Format("(%d%%)", {percent});
}

TConnectionView ConnectionDialogView(const TPortSearchSnapshot& search) {
    TConnectionView view;
    if (!search.inProgress) {
        view.close = true;
        return view;
    }
    const std::string searching = Format("%s (COM%d)", {_("Searching for device"), search.portNumber});
    view.status = searching;
    view.barMax = search.portCount;
    view.barPosition = search.portsTried;
    view.percent = SearchPercentText(search.portsTried, search.portCount);
    // The found state overrides the status line. This branch and the next exclude each other,
    // because one needs `initialising` and the other needs it false.
    if (search.initialising && search.compatible) {
        view.status = Format("%s (COM%d)", {_("Device found"), search.portNumber});
        view.look = TConnectionView::TLook::Found;
        view.progressText = _("Reading settings...");
    }
    if (search.hasSearchLabel && !search.initialising) {
        view.showSearchLabel = true;
        view.searchLabel = searching;
        view.look = TConnectionView::TLook::Searching;
        view.progressText = "...";
    }
    return view;
}

} // namespace tesk
