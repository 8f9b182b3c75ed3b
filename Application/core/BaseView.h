#pragma once
// The view contract of pages, view dialogs, the main window and engine forms: what the
// application asks of every screen that shows device settings.
#include "Model/BaseSettings.h"

namespace tesk {

class IControl;
class TResizeHelper;
struct TUIStateChange;

enum TSettingsButton { sbRead, sbWrite, sbStandard };

class IBaseView : public IBaseSettings {
public:
    virtual void InitDependencies() = 0;
    virtual void CleanDependencies() = 0;
    virtual void PrepareControls(TResizeHelper* helper) = 0;
    virtual void UpdateControlColors() = 0;
    virtual void UpdateControlSize(IControl* control) = 0;
    virtual void RetranslateUI() = 0;
    virtual void SetThreadOptions(bool pageActive) = 0;
    virtual void UpdateCyclicValues() = 0;
    virtual bool SettingsAction(TSettingsButton button, bool perform) = 0;
    virtual void UpdateGUIToHardware() = 0;
    virtual void UpdateUI(bool pageActive) = 0;
    virtual void UIStateChange(const TUIStateChange& change) = 0;
    // WriteSettings comes from IBaseSettings.
};

} // namespace tesk
