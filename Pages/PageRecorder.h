#pragma once
// The recorder page: the notebook page of the ribbon's Recorder tab, hosting the recorder view.
// Its view toggles ("Extended view", "Scale panel", "Value panel", "Full graphs range", "Data
// stripes") are the controller's commands; the page mirrors their check marks and applies them.
#include "Application/ui/BasePage.h"
#include "ui/CtlRecorderView.h"

namespace tesk {

class TControllerActions;
class TQtController;

class TPageRecorder : public TBasePage {
    Q_OBJECT
public:
    // logic: registers the page with it (null: a page standing alone, as tests use it).
    explicit TPageRecorder(TDataRecorder& recorder, TLogic* logic = nullptr, QWidget* parent = nullptr);

    TCtlRecorderView& View() { return *FView; }

    // The controller's commands whose check marks follow the view.
    void SetActions(TControllerActions* actions);
    // The Qt face of those commands: their triggers apply the view toggles, and the values
    // panel's "Reset defaults" runs the controller's reset.
    void ConnectActions(TQtController& controller);

    // After a recording file was loaded.
    void RefreshValueLabels();
    // The OBD live data page's "Read from OBD" bindings, handed to the values panel; the rows
    // are labelled again with them.
    void SetAllowsBindings(const TRecAllowsBindings* bindings, QObject* owner, TBindingEngine* engine);
    void UpdateViewActions();
    // Each inverts its command's check mark and applies it to the view.
    void RecorderTwinViewExecute();
    void RecorderShowHideScalePanelExecute();
    void RecorderShowHideValuePanelExecute();
    void RecorderViewFullGraphsRangeExecute();
    void RecorderShowHideDataStripesExecute();

    // ---- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void UpdateControlColors() override {}
    using TBasePage::UpdateControlSize;
    void UpdateControlSize(QWidget* control) override;
    void RetranslateUI() override { FView->RetranslateUI(); }
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override;
    bool SettingsAction(TSettingsButton, bool) override { return false; }
    void UpdateGUIToHardware() override {}
    void UpdateUI(bool pageActive) override;
    void PrepareControls(TResizeHelper* helper) override { FView->PrepareControls(helper); }

private:
    // The program's UI state for the rows' texts, and its device and OBD state for the menu.
    void FollowLogic(TLogic& logic);
    void Toggle(const char* action, bool current, void (TCtlRecorderView::*apply)(bool));
    void Apply(const char* action, bool on, void (TCtlRecorderView::*apply)(bool));

    TCtlRecorderView* FView;
    TControllerActions* FActions = nullptr;
};

} // namespace tesk
