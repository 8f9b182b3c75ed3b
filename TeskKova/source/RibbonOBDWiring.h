#pragma once
// The OBD connection controls of the main window's ribbon, bound to the OBD module's variables:
// the main-state box, the protocol list (which also enables Detect / Connect / Disconnect), the
// adaptation switch and the auto-connect choice with its version check.
namespace tesk {

class TController;
class TFormMainTeskKova;
class TProgramLogic;
class TQtController;

void BindRibbonOBDControls(TFormMainTeskKova& window, TProgramLogic& logic, TController& controller,
                           TQtController& actions);

} // namespace tesk
