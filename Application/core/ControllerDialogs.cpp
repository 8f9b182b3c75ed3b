// The controller's modal view dialogs.
#include "Application/core/Controller.h"

namespace tesk {

void TController::ShowLiveReadingsDialog() {
    if (SkipBecauseOfInjTestOrUpdate()) return Beep();
    if (FShowLiveReadingsDialog) FShowLiveReadingsDialog();
}

} // namespace tesk
