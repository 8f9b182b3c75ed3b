#pragma once
// The readings side panel of the running program: created once at start, handed to the
// controller, its status, switch and feature panels wired to the controller's commands and the
// manager's state, and embedded in the main window's readings column.
namespace tesk {

class TController;
class TCtlReadingsPanel2;
class TDataRecorder;
class TFormMainTeskKova;
class TManager;
class TProgramLogic;
class TQtController;

TCtlReadingsPanel2* CreateReadingsPanel(TFormMainTeskKova& window, TProgramLogic& logic, TController& controller,
                                        TQtController& actions, TManager& manager, TDataRecorder& recorder);

} // namespace tesk
