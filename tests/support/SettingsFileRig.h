#pragma once
// A small UI state of one variable of each class the settings files know, a test logic that
// supplies the hooks the way the application logic does, and the fuzz bodies of the settings-file
// reader and the header resolver.
#include "Application/core/SettingsFile.h"
#include "Model/DevState.h"
#include "Services/Common.h"

#include "FakeUserInterface.h"

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tesk::test {

// Supplies the hooks with a fixed program identity ("Kova", "1.2.3.4 tesk") and records calls.
class TestSettingsLogic : public ISettingsFileLogic {
public:
    TestSettingsLogic(TGlobalUIState& ui, TCommon& common);

    bool offLine = true;
    bool compatible = false;
    bool writeResult = true;
    bool sendUIStateChange = true;
    std::function<bool(const TVariable&)> skipWhileSaving;
    // As skipWhileSaving, told the releases as well.
    std::function<bool(const TConfigVersions&, const TVariable&)> skipForReleases;
    TConfigInfoCheckContext context;
    std::chrono::system_clock::time_point saveTime = std::chrono::system_clock::time_point{} + std::chrono::hours(440000);
    std::vector<std::string> calls;

    int Count(const std::string& call) const;

    TGlobalUIState& SettingsUIState() override { return FUI; }
    bool OffLineMode() const override { return offLine; }
    bool DeviceCompatible() const override { return compatible; }
    // Resets the sections' UI-side variables to their defaults (all for an empty set).
    void SetStandardSettings(const TSectionNames& sections) override;
    void ForceRefreshUI() override;
    void SetSendUIStateChange(bool value) override { sendUIStateChange = value; }
    void WriteConfigInfo(TIniFile& ini) override;
    bool SkipVariableWhileSaving(const TConfigVersions& versions, const TVariable& variable) override {
        return (skipWhileSaving && skipWhileSaving(variable)) || (skipForReleases && skipForReleases(versions, variable));
    }
    bool CheckConfigInfo(const TIniFile& ini, TConfigInfoWords& words) override;
    bool WriteAllSettingsToDevice(TDataTransferOptions) override;

private:
    TGlobalUIState& FUI;
    TCommon& FCommon;
};

class SettingsDemoDev : public TBaseDevState {
public:
    explicit SettingsDemoDev(TGlobalDevState* parent);
    TByteVariable* Cyls;
    TSmallIntVariable* Offset;
    TDoubleVariable* Ratio;
    TBoolVariable* Enabled;
    TBoolByteVariable* Options;
    TWordVariable* Rpm; // a reading: never saved
    TIntVariable* Gain;
};

class SettingsDemoUI : public SettingsDemoDev {
public:
    SettingsDemoUI(TGlobalDevState* parent, SettingsDemoDev& devTwin);
    void Merge(bool devStateOnly) override { TBaseDevState::Merge(devStateOnly, FDevTwin, *this); }
    TBoolByteVariable* Bit; // a view of Options
    TByteVariable* Kept;    // section "Local"

private:
    SettingsDemoDev& FDevTwin;
};

// The demo states merged and paired as the application does it, with a scripted user interface.
struct SettingsDemoWorld {
    SettingsDemoWorld();
    ~SettingsDemoWorld();

    TGlobalDevState globalDev;
    TGlobalUIState globalUI;
    SettingsDemoDev dev{&globalDev};
    SettingsDemoUI ui{&globalUI, dev};
    FakeUserInterface fakeUi;
    TCommon common;
    TestSettingsLogic logic{globalUI, common};

    std::vector<std::string> Boxes() const;
    // The raw image of every persistable UI-side variable by name.
    std::map<std::string, TBytes> RawImages() const;
    // The raw image a demo double has with that value.
    static TBytes RawOf(double value);
};

// False when loading the bytes as a settings file broke an invariant (an exception escaped, the
// cursor or the UI-state notifications were not restored).
bool FuzzSettingsFile(const uint8_t* data, size_t size);
// False when resolving the bytes as "Info" lines is not a pure function of them.
bool FuzzHeaderResolver(const uint8_t* data, size_t size);

} // namespace tesk::test
