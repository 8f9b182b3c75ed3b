#include "Application/core/ProgramLogic.h"

#include "Application/core/Config.h"
#include "Application/core/Controller.h"
#include "Application/core/Custom.h"
#include "Device/Manager.h"

namespace tesk {

TProgramLogic::~TProgramLogic() {
    // The threads stop while this class's hooks still exist.
    Destroy();
}

void TProgramLogic::SetController(TController* controller) {
    FController = controller;
    // The file named last belongs to the device on the old port.
    SetOnBeforeChangePort([controller] {
        if (controller) controller->ClearLastOpenSaveConfigFileName();
    });
    // An off-line file's device re-plans the window: its view menu, tabs and readings panel.
    if (controller)
        SetOnSetWindowView([controller](int view) { controller->SetWindowView(static_cast<TWindowViewType>(view)); });
    else
        SetOnSetWindowView(nullptr);
}

void TProgramLogic::StopTimerMain(bool& mainTimer, const std::string& sender) {
    mainTimer = FController && FController->TimerMainEnabled();
    if (FController) FController->TimerMainStop(sender);
}

void TProgramLogic::StopTimerThread(bool& threadTimer, const std::string& sender) {
    // The logic's own checks (no stop from inside a view's update) come first.
    TLogic::StopTimerThread(threadTimer, sender);
    if (FController) FController->TimerThreadStop(sender);
}

void TProgramLogic::RestoreTimerMain(bool mainTimer, const std::string& sender) {
    if (mainTimer && FController) FController->TimerMainStart(sender);
}

void TProgramLogic::RestoreTimerThread(bool threadTimer, const std::string& sender) {
    if (threadTimer && FController)
        FController->TimerThreadStart(sender);
    else
        TLogic::RestoreTimerThread(threadTimer, sender);
}

void TProgramLogic::UpdateActivePage(bool) { TLogic::UpdateActivePage(true); }

void TProgramLogic::ProcessActiveCyclicValues() {
    if (IBasePage* page = ActivePage()) page->UpdateCyclicValues();
    if (IBaseView* view = ActiveView()) view->UpdateCyclicValues();
}

bool TProgramLogic::PageActive(const std::string& pageName) const {
    const IBasePage* page = ActivePage();
    return page && page->PageName() == pageName;
}

void TProgramLogic::TranslateUI() {
    // The settings' hints become their long descriptions in the current language, or plain again.
    if (FOnCreateHTMLHint) FOnCreateHTMLHint();
    Bindings().UpdateBindingsForExtraHints(Config() != nullptr && Config()->ShowExtraHints);
    AllPagesRetranslateUI();
    if (FOnTranslateUI) FOnTranslateUI();
}

void TProgramLogic::CustomizeParams(TCustomProductVersion edition) {
    if (Custom()) Custom()->CustomizeParams(edition);
}

} // namespace tesk
