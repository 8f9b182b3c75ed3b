/*
 * Builds the controller's data model off-line for code that needs only what the settings files ask
 * of a logic. It also writes the standard settings file by running the full application logic
 * off-line on the controller's standard values.
 */
#include "Application/core/StandardFile.h"

#include "Application/core/Logic.h"
#include "Services/Common.h"

namespace tesk {

TOffLineControllerModel::TOffLineControllerModel() {
    // Off-line mode is set before the module is built on the manager's internal device state and
    // the UI state. The UI state's events are synced with that state before it is connected.
    manager.SetOffLineMode(true);
    module = std::make_unique<TModuleTesk>(manager, protocol, &manager.InternalDevState(), &ui);
    manager.MergeVariables();
    ui.SyncEvents(manager.InternalDevState());
    manager.ConnectUIState(ui);
}

TOffLineControllerModel::~TOffLineControllerModel() = default;

bool WriteStandardSettingsFile(const std::string& fileName, std::string* error) {
    // The application logic off-line writes the file as the program would, "Info" header included.
    TManager manager;
    manager.SetOffLineMode(true);
    TLogic logic(manager);
    logic.Create();
    // An empty set resets every section; PrepareFileSections then decides which sections are
    // saved.
    logic.SetStandardSettings(TSectionNames{});
    TSectionNames sections;
    logic.Setup().Tesk().PrepareFileSections(sections);
    return logic.SaveConfig(fileName, sections, error);
}

} // namespace tesk
