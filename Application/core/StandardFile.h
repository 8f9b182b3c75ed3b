#pragma once
// The standard LPG settings file ("Default_KOVA.ddf"): written at build time from the controller's
// own standard values, so the file the factory-settings command loads can never drift from them.
#include <memory>
#include <string>

#include "Application/core/SettingsFile.h"
#include "Device/Manager.h"
#include "Link/Protocol.h"
#include "Model/DevState.h"
#include "Tesk/TeskModule.h"

namespace tesk {

inline constexpr const char* kStandardSettingsFileName = "Default_KOVA.ddf";

// The controller's data model off-line, with just what the settings files ask of a logic.
class TOffLineControllerModel : public ISettingsFileLogic {
public:
    TOffLineControllerModel();
    ~TOffLineControllerModel() override;

    TManager manager;
    TTeskProtocol protocol{manager.ComPort(), 0xC3, 0xD3, 0xEE, 6};
    TGlobalUIState ui;
    std::unique_ptr<TModuleTesk> module;

    TGlobalUIState& SettingsUIState() override { return ui; }
    bool OffLineMode() const override { return true; }
    bool DeviceCompatible() const override { return false; }
    void SetStandardSettings(const TSectionNames& sections) override { module->SetStandardSettings(sections); }
    void ForceRefreshUI() override {}
    void SetSendUIStateChange(bool) override {}
};

// Sets the controller's standard values and saves every section of its settings file, with the
// program's "Info" header, to fileName.
// False, with the reason, when the file could not be written.
bool WriteStandardSettingsFile(const std::string& fileName, std::string* error = nullptr);

} // namespace tesk
