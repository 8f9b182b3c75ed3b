#include "Application/core/StandardFile.h"

#include "Services/Common.h"

namespace tesk {

TOffLineControllerModel::TOffLineControllerModel() {
    manager.SetOffLineMode(true);
    module = std::make_unique<TModuleTesk>(manager, protocol, &manager.InternalDevState(), &ui);
    manager.MergeVariables();
    ui.SyncEvents(manager.InternalDevState());
    manager.ConnectUIState(ui);
}

TOffLineControllerModel::~TOffLineControllerModel() = default;

bool WriteStandardSettingsFile(const std::string& fileName, std::string* error) {
    TOffLineControllerModel model;
    model.SetStandardSettings(TSectionNames{});
    return SaveConfig(model, Common(), fileName, model.manager.PrepareFileSections(), {}, error);
}

} // namespace tesk
