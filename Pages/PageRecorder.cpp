/*
 * Fills the page with a recorder view and keeps the controller's view commands and the view in
 * step. SetActions takes the commands and copies the view's state into their check marks, and
 * ConnectActions wires each Qt action's trigger to Apply. The Execute methods go through Toggle,
 * which inverts the mark and then applies it to the view. FollowLogic gives the view's control
 * panel lookups into the logic's UI state, plus a callback that builds the recording offer context
 * on demand.
 */
#include "Pages/PageRecorder.h"

#include "Application/core/ControllerActions.h"
#include "Application/core/Logic.h"
#include "Device/Manager.h"
#include "Model/UserWrite.h"
#include "OBD/ModuleOBD.h"
#include "Application/ui/QtController.h"

#include <QVBoxLayout>

namespace tesk {

namespace {

// These command names are shared by SetActions, ConnectActions and the Execute methods; a name the
// controller lacks leaves that toggle unconnected.
const char* const kTwinView = "ActRecorderTwinView";
const char* const kScalePanel = "ActRecorderViewScalePanel";
const char* const kValuePanel = "ActRecorderViewValuePanel";
const char* const kFullRange = "ActRecorderViewFullGraphsRange";
const char* const kDataStripes = "ActRecorderViewDataStripes";

} // namespace

TPageRecorder::TPageRecorder(TDataRecorder& recorder, TLogic* logic, QWidget* parent)
    : TBasePage("PageRecorder", true, parent)
{
    FView = new TCtlRecorderView(recorder, PnlPage());
    auto* layout = new QVBoxLayout(PnlPage());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FView);
    // The panel's callbacks capture logic by reference, so the logic must outlive the page.
    if (logic != nullptr) FollowLogic(*logic);
    FView->CtlPanel().SetVariablesType(RECORDER_BUFFER_VARIABLES);
    FView->PrepareValuesPanel();
    FView->ShowRecTime(true);
    AfterCreation(logic);
}

void TPageRecorder::SetAllowsBindings(const TRecAllowsBindings* bindings, QObject* owner, TBindingEngine* engine)
{
    FView->CtlPanel().SetAllowsBindings(bindings, owner, engine);
    FView->CtlPanel().RetranslateUI();
}

void TPageRecorder::FollowLogic(TLogic& logic)
{
    TCtlRecorderPanel& panel = FView->CtlPanel();
    // Texts and formats from the UI-side twins, which the worker only writes under the lock.
    panel.SetVariableLookup([&logic](const std::string& name) -> const TVariable* {
        return logic.UIState()->FindVariable(name);
    });
    // The context is built afresh each time the panel asks. In offline mode OBDUnavailable keeps
    // the context's default. Otherwise a missing module, or one that is not a TModuleOBD, counts
    // as unavailable, and the connection flag is read under the variables lock.
    panel.SetOfferContext([&logic] {
        TRecOfferContext context;
        TManager& manager = logic.Manager();
        context.Recordable = [&manager](const TVariable& variable) { return manager.IsVariableRecordable(variable); };
        if (!logic.OffLineMode()) {
            const auto* obd = dynamic_cast<const TModuleOBD*>(logic.Setup().OBD());
            TVariablesLockGuard lock(VariablesLock());
            context.OBDUnavailable = obd == nullptr || !obd->UIState().OBDSystemConnected();
        }
        return context;
    });
}

void TPageRecorder::SetActions(TControllerActions* actions)
{
    FActions = actions;
    if (FActions == nullptr) return;
    // The stripes stay hidden: their command is off and cannot be chosen.
    FActions->SetChecked(kDataStripes, false);
    FActions->SetEnabled(kDataStripes, false);
    FView->SetDataStripesVisible(false);
    // The four other marks are then copied from the view.
    UpdateViewActions();
}

void TPageRecorder::ConnectActions(TQtController& controller)
{
    const struct {
        const char* name;
        void (TCtlRecorderView::*apply)(bool);
    } toggles[] = {{kTwinView, &TCtlRecorderView::SetTwinView},
                   {kScalePanel, &TCtlRecorderView::SetScalePanelVisible},
                   {kValuePanel, &TCtlRecorderView::SetValuePanelVisible},
                   {kFullRange, &TCtlRecorderView::SetFullGraphsRange},
                   {kDataStripes, &TCtlRecorderView::SetDataStripesVisible}};
    // The Qt face has flipped the check mark by the time triggered arrives: apply, don't invert.
    for (const auto& toggle : toggles)
        if (QAction* action = controller.Action(toggle.name)) {
            // The name and member pointer are copied into the lambda because the toggles table
            // lives only for this call.
            const auto apply = toggle.apply;
            const char* name = toggle.name;
            connect(action, &QAction::triggered, this, [this, name, apply](bool checked) { Apply(name, checked, apply); });
        }
    // Connected only when the controller has the reset action.
    if (QAction* reset = controller.Action("ActRecordReset"))
        FView->CtlPanel().SetOnResetDefaults([reset] { reset->trigger(); });
}

void TPageRecorder::Apply(const char* action, bool on, void (TCtlRecorderView::*apply)(bool))
{
    // The mark is set first and then the view; without commands only the view changes.
    if (FActions != nullptr) FActions->SetChecked(action, on);
    (FView->*apply)(on);
}

void TPageRecorder::Toggle(const char* action, bool current, void (TCtlRecorderView::*apply)(bool))
{
    // Inverts the command's mark when commands exist and the view's own state otherwise. For
    // example, with twin view off and no commands, current is false, so Apply switches it on.
    Apply(action, FActions != nullptr ? !FActions->Checked(action) : !current, apply);
}

void TPageRecorder::RecorderTwinViewExecute()
{
    Toggle(kTwinView, FView->TwinView(), &TCtlRecorderView::SetTwinView);
}

void TPageRecorder::RecorderShowHideScalePanelExecute()
{
    Toggle(kScalePanel, FView->ScalePanelVisible(), &TCtlRecorderView::SetScalePanelVisible);
}

void TPageRecorder::RecorderShowHideValuePanelExecute()
{
    Toggle(kValuePanel, FView->ValuePanelVisible(), &TCtlRecorderView::SetValuePanelVisible);
}

void TPageRecorder::RecorderViewFullGraphsRangeExecute()
{
    Toggle(kFullRange, FView->FullGraphsRange(), &TCtlRecorderView::SetFullGraphsRange);
}

void TPageRecorder::RecorderShowHideDataStripesExecute()
{
    Toggle(kDataStripes, FView->DataStripesVisible(), &TCtlRecorderView::SetDataStripesVisible);
}

void TPageRecorder::RefreshValueLabels()
{
    FView->RequireRefresh();
    FView->RefreshView(false, false);
}

void TPageRecorder::UpdateViewActions()
{
    // The data stripes' mark is left as SetActions set it.
    if (FActions == nullptr) return;
    FActions->SetChecked(kTwinView, FView->TwinView());
    FActions->SetChecked(kScalePanel, FView->ScalePanelVisible());
    FActions->SetChecked(kValuePanel, FView->ValuePanelVisible());
    FActions->SetChecked(kFullRange, FView->FullGraphsRange());
}

void TPageRecorder::UpdateControlSize(QWidget* control)
{
    // A null control means every part. A graph area resize also updates the fonts, and a page
    // resize re-lays the values panel.
    if (control == nullptr || control == FView->GraphArea()) {
        FView->ResizeView(false);
        FView->UpdateFonts();
    }
    if (control == nullptr || control == PnlPage()) FView->ResizeValuesPanel();
}

void TPageRecorder::UpdateCyclicValues()
{
    FView->RefreshView(false, FView->Recorder().Recording());
}

void TPageRecorder::UpdateUI(bool pageActive)
{
    // On activation the marks are copied from this view again.
    if (pageActive) UpdateViewActions();
}

} // namespace tesk
