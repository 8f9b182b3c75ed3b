#pragma once
// The driver panel configuration dialog's core: its settings actions on the panel section, the
// user's choices that need a release or bring further values (sensor thresholds, panel type, low
// gas schema, state LED colour), the link of the RGB level colours, and the device actions of its
// buttons. The dialog's widgets call it and show what it decides.
//
// Threads. WriteSettings runs on the polling thread for a queued write (automatic writing): it
// touches the module only. Everything else runs on the UI thread.
#include "Application/core/BaseView.h"
#include "Application/core/PageSettings.h"
#include "Teskapp/core/PanelConfigRules.h"

#include <string>

namespace tesk {

class TBaseLogic;
class TCommon;
class TConfig;
class TModuleTesk;
class TVariable;

class TPanelConfig {
public:
    // config: where the link of the level colours is kept (may be null: not kept).
    TPanelConfig(TBaseLogic& logic, TModuleTesk& tesk, TCommon& common, TConfig* config);

    // ---- Settings actions: Read, Write and Standard of the panel section.
    bool SettingsAction(TSettingsButton button, bool perform) const { return FSettings.SettingsAction(button, perform); }
    // Throws ESettingsWriteFailed when the device did not take it.
    void WriteSettings() const { FSettings.WriteSettings(); }
    // While shown, the readings and the panel section follow the device state.
    void UpdateUI(bool active);

    // ---- State
    bool OffLine() const;
    bool DeviceCompatible() const;
    TeskReleaseTest ReleaseHas() const;
    // A UI-side variable of the controller; null when it has none.
    TVariable* Find(const std::string& name) const;
    // Its value under the variables' lock; 0 when missing.
    int32_t Value(const std::string& name) const;
    // Writes it as the user's change.
    void SetValue(const std::string& name, int32_t value);

    // ---- The user's choices. Each returns false when it was refused (after the warning): the
    // control then shows the variable's value again.
    bool ChooseGasLevelSensor(int32_t code, const std::string& comboText);
    bool ChooseLowGasSchema(int32_t index, const std::string& comboText);
    bool ChoosePanelType(int32_t code, const std::string& comboText);
    void SetStateColor(bool set);
    void SetStateColorDisabled(bool off);

    // ---- Linked level colours
    // The link button after a click (userClick) or a refresh; returns the button's state as
    // applied (a cancelled question leaves it up).
    bool ApplyLink(bool down, bool userClick);
    // The opening's link: the saved state, copying as a click would, without the question.
    bool ApplySavedLink();
    // The link as the settings keep it.
    bool SavedLink() const;
    bool Linked() const { return FLinked; }
    // The level panel takes the linked background.
    bool LinkedBackground() const;
    // Sets levels 4 to 1 to the colour of the changed variable.
    void UpdateAllLedLevelG(const TVariable& from);

    // ---- Device actions of the buttons (by button name); the step taken.
    TDeviceActionStep DeviceDoAction(const std::string& button);

private:
    bool LevelsEqual() const;
    // Step 5 of a link change: the state, kept in the settings, and the copy of level 4.
    bool Apply(bool linked, bool copy);
    void CopyLevel4();

    TBaseLogic& FLogic;
    TModuleTesk& FTesk;
    TCommon& FCommon;
    TConfig* FConfig;
    TPageSettings FSettings;
    bool FLinked = false;
};

} // namespace tesk
