/*
 * Adapts the logic's port search to the connection dialog's interface. Each snapshot reads the
 * search counters and the manager's state from separate calls, and the dialog enables the search
 * thread through this class.
 */
#include "Application/core/PortSearchSource.h"

#include "Application/core/BaseLogic.h"
#include "Device/Manager.h"

namespace tesk {

TLogicPortSearchSource::TLogicPortSearchSource(TBaseLogic& logic,
                                               std::function<void(const std::string&)> showSearchLabel)
    : FLogic(logic), FShowSearchLabel(std::move(showSearchLabel)) {}

TPortSearchSnapshot TLogicPortSearchSource::PortSearchSnapshot() const {
    TPortSearchSnapshot snapshot;
    snapshot.inProgress = FLogic.SearchPortInProgress();
    // The search's own record of the port it tries: the port object itself belongs to the
    // search thread meanwhile.
    snapshot.portNumber = FLogic.SearchPortCurrent();
    snapshot.portCount = FLogic.SearchPortMax();
    snapshot.portsTried = FLogic.SearchPortStep();
    snapshot.initialising = FLogic.Manager().InitCommunicationInProgress();
    snapshot.compatible = FLogic.Manager().DeviceCompatible();
    // A label is reported only when both a display callback and a non-empty search label exist.
    snapshot.hasSearchLabel = FShowSearchLabel && !FLogic.SearchPortLabel().empty();
    return snapshot;
}

void TLogicPortSearchSource::EnablePortSearch() { FLogic.SearchPortThread().SetEnabled(true); }

void TLogicPortSearchSource::ShowSearchLabel(const std::string& text) {
    // Without a callback, the text is dropped.
    if (FShowSearchLabel) FShowSearchLabel(text);
}

} // namespace tesk
