/*
 * Connects the driver panel dialog to the controller module. The settings object reads and writes
 * the "AppPanel" configuration and hands Standard to the logic. Each choice first passes a rule
 * gate; a refused one shows the gate's warning, an accepted one writes UI-side variables as the
 * user's change. The level-colour link lives in FLinked, is mirrored into the config when there is
 * one, and copies level 4 onto the other levels only for a user-defined colour schema.
 */
#include "Teskapp/core/PanelConfig.h"

#include "Application/core/BaseLogic.h"
#include "Application/core/Config.h"
#include "Device/Manager.h"
#include "Model/UserWrite.h"
#include "Services/Common.h"
#include "Services/Translation.h"
#include "Services/UserInterface.h"
#include "Tesk/TeskModule.h"

namespace tesk {

// Read and write ignore the sections passed in and always use "AppPanel"; Standard hands the
// sections to the logic and always reports success.
TPanelConfig::TPanelConfig(TBaseLogic& logic, TModuleTesk& tesk, TCommon& common, TConfig* config)
    : FLogic(logic), FTesk(tesk), FCommon(common), FConfig(config),
      FSettings(
          TSectionNames{snAppPanel},
          [&tesk](const TSectionNames&) { return tesk.ReadConfiguration({"AppPanel"}); },
          [&tesk](const TSectionNames&) { return tesk.WriteConfiguration({"AppPanel"}); },
          [&logic](const TSectionNames& sections) {
              logic.SetStandardSettings(sections);
              return true;
          }) {}

void TPanelConfig::UpdateUI(bool active) {
    // Nothing is copied while the dialog is inactive.
    if (active) FLogic.CopySectionsFromDevState(TSectionNames{snAppReadings, snAppPanel}, {vcopyReadOnly, vcopyWriteOnly});
}

bool TPanelConfig::OffLine() const { return FLogic.OffLineMode(); }
bool TPanelConfig::DeviceCompatible() const { return FLogic.Manager().DeviceCompatible(); }
TeskReleaseTest TPanelConfig::ReleaseHas() const { return FTesk.ReleaseTest(); }

TVariable* TPanelConfig::Find(const std::string& name) const { return FTesk.UIState().FindVariable(name); }

int32_t TPanelConfig::Value(const std::string& name) const {
    // The lock keeps the read from racing the worker's copies into the UI state.
    TVariablesLockGuard lock(VariablesLock());
    return FTesk.UIState().IntValueOf(name, 0);
}

void TPanelConfig::SetValue(const std::string& name, int32_t value) {
    // A name the controller lacks is skipped without error.
    if (TVariable* v = Find(name)) UserSetIntValue(*v, value);
}

bool TPanelConfig::ChooseGasLevelSensor(int32_t code, const std::string& comboText) {
    const TGate gate = GateGasLevelSensor(code, OffLine(), ReleaseHas(), comboText);
    if (!gate.Accepted) {
        FCommon.WarningMessage(gate.Warning);
        return false;
    }
    // Choosing the sensor already set returns true before the thresholds are touched, so
    // thresholds the user changed are kept.
    if (code == Value("ConfigGasLevelSensor")) return true;
    SetValue("ConfigGasLevelSensor", code);
    const auto thresholds = SensorThresholds(code);
    // The four variables PanelLedThreshold0 to 3 each take the sensor's entry at the same index,
    // or are reset to their defaults when the sensor has no thresholds; a missing one is skipped.
    for (int i = 0; i < 4; ++i) {
        TVariable* v = Find("PanelLedThreshold" + std::to_string(i));
        if (!v) continue;
        if (thresholds)
            UserSetIntValue(*v, (*thresholds)[static_cast<size_t>(i)]);
        else
            UserWrite(*v, [](TVariable& t) { t.ResetDefault(true); });
    }
    return true;
}

bool TPanelConfig::ChooseLowGasSchema(int32_t index, const std::string& comboText) {
    const TGate gate = GateLowGasSchema(index, OffLine(), ReleaseHas(), comboText);
    if (!gate.Accepted) {
        FCommon.WarningMessage(gate.Warning);
        return false;
    }
    // The combo index counts from 0 and the variable from 1: index 0 writes 1.
    SetValue("PanelLowGasLevelIndicMethod", index + 1);
    return true;
}

bool TPanelConfig::ChoosePanelType(int32_t code, const std::string& comboText) {
    const TGate gate = GatePanelType(code, OffLine(), ReleaseHas(), comboText);
    if (!gate.Accepted) {
        FCommon.WarningMessage(gate.Warning);
        return false;
    }
    SetValue("DriverPanelType", code);
    return true;
}

void TPanelConfig::SetStateColor(bool set) {
    // Only a bool variable is changed; a missing variable, or one of another type, gives null and
    // nothing happens.
    if (auto* v = dynamic_cast<TBoolVariable*>(Find("OptionPanelLedStateColor"))) UserSetEnabled(*v, set);
}

void TPanelConfig::SetStateColorDisabled(bool off) {
    if (auto* v = dynamic_cast<TBoolVariable*>(Find("OptionPanelLedStateColorDisabled"))) UserSetEnabled(*v, off);
}

bool TPanelConfig::LevelsEqual() const {
    TVariablesLockGuard lock(VariablesLock());
    // Level 4's colour is entry 0; every entry, itself included, must match it.
    const int32_t g4 = FTesk.UIState().IntValueOf(kLinkedLevelColors[0], 0);
    for (const char* name : kLinkedLevelColors)
        if (FTesk.UIState().IntValueOf(name, 0) != g4) return false;
    return true;
}

void TPanelConfig::CopyLevel4() {
    if (TVariable* g4 = Find(kLinkedLevelColors[0])) UpdateAllLedLevelG(*g4);
}

bool TPanelConfig::ApplyLink(bool down, bool userClick) {
    const TLinkStep step = LinkDecision(down, LevelsEqual(), userClick);
    // For Ask, anything but OK turns the link off and returns false, without updating the config
    // or copying colours.
    if (step == TLinkStep::Ask && FCommon.OkCancelQuestion(LinkQuestionText(), LinkQuestionCaption(), false, true) != mrOk)
        return FLinked = false;
    // Unlink applies false; any other step links, and copies level 4 only when the user clicked.
    return Apply(step != TLinkStep::Unlink, userClick);
}

// Without a config the saved link is off.
bool TPanelConfig::SavedLink() const { return FConfig && FConfig->SelectAllLevelLeds; }

bool TPanelConfig::ApplySavedLink() { return Apply(SavedLink(), true); }

bool TPanelConfig::Apply(bool linked, bool copy) {
    FLinked = linked;
    if (FConfig) FConfig->SelectAllLevelLeds = linked;
    // Unlinking never changes colours; the copy needs the link, a requested copy and a
    // user-defined schema.
    if (linked && copy && UserDefinedColors(Value("PanelRgbColorSchema"))) CopyLevel4();
    return linked;
}

bool TPanelConfig::LinkedBackground() const { return FLinked && UserDefinedColors(Value("PanelRgbColorSchema")); }

void TPanelConfig::UpdateAllLedLevelG(const TVariable& from) {
    int32_t color = 0;
    {
        // The colour is read under the lock, which is released before the writes below; since
        // level 4 is in the list, it is written with its own value.
        TVariablesLockGuard lock(VariablesLock());
        color = from.IntValue();
    }
    for (const char* name : kLinkedLevelColors) SetValue(name, color);
}

TDeviceActionStep TPanelConfig::DeviceDoAction(const std::string& button) {
    const auto action = PanelDeviceAction(button);
    // A button with no known action beeps without asking the logic.
    if (!action) return TDeviceActionStep::Beep;
    // The step follows from whether the action is authorized and whether the release reaches the
    // action's minimum.
    const TDeviceActionStep step = DeviceActionStep(FLogic.AuthorizedAction(), action->MinRelease, ReleaseHas());
    if (step == TDeviceActionStep::Beep) {
        FCommon.PlayBeep(TMsgDlgType::mtWarning);
    } else if (step == TDeviceActionStep::Warn) {
        FCommon.WarningMessage(AvailableFromVersionHint(action->MinRelease));
    } else {
        // The timers and wait cursor guards last only for the DoAction call.
        TTimersGuard timers(FLogic, DeviceActionSender(button));
        WaitCursorGuard cursor(FCommon.UserInterface());
        FTesk.DoAction(action->Action);
    }
    return step;
}

} // namespace tesk
