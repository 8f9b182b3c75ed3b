#pragma once
// The application logic as the running program wires it to the application controller: the
// controller drives the UI timer and the polling thread, so the logic's timer hooks go to it, and
// the controller reaches the logic's modules, pages and translation through IControllerLogic.
#include "Application/core/ControllerInterfaces.h"
#include "Application/core/Logic.h"

#include <functional>

namespace tesk {

class TController;

class TProgramLogic : public TLogic, public IControllerLogic {
public:
    using TLogic::TLogic;
    ~TProgramLogic() override;

    // Set once the controller exists (it is created after the logic); until then the timers are
    // left alone.
    // The controller also forgets its settings-file name on every port change.
    void SetController(TController* controller);
    // The user interface's own part of a retranslation (main window, readings panel).
    void SetOnTranslateUI(std::function<void()> handler) { FOnTranslateUI = std::move(handler); }
    // Makes sure the main window's rich hint window exists before the long descriptions are made.
    void SetOnCreateHTMLHint(std::function<void()> handler) { FOnCreateHTMLHint = std::move(handler); }

    // ---- Timers: the controller's
    void StopTimerMain(bool& mainTimer, const std::string& sender) override;
    void StopTimerThread(bool& threadTimer, const std::string& sender) override;
    void RestoreTimerMain(bool mainTimer, const std::string& sender) override;
    void RestoreTimerThread(bool threadTimer, const std::string& sender) override;

    // ---- IControllerLogic
    TBaseLogic& Base() override { return *this; }
    TModuleSetup& Modules() override { return Setup(); }
    void UpdateActivePage(bool force) override;
    void ProcessActiveCyclicValues() override;
    bool ViewDialogOpen() const override { return ActiveView() != nullptr; }
    bool AutoSetupDialogOpen() const override { return DlgAutoSetup != nullptr; }
    void UpdatePagesToHardware() override { AllPagesUpdateGUIToHardware(); }
    void ProcessBindingEvents(const std::string& pageName) override { Bindings().ProcessBindingEvents(pageName); }
    void ProcessWindowBindingEvents() override { TLogic::ProcessWindowBindingEvents(); }
    void TranslateUI() override;
    void CustomizeParams(TCustomProductVersion edition) override;
    bool CheckSettingsAction(TSettingsButton button) override { return TLogic::CheckSettingsAction(button); }
    bool PerformSettingsAction(TSettingsButton button) override { return TLogic::PerformSettingsAction(button); }
    void SetAutoSaveChanges(bool value) override { TLogic::SetAutoSaveChanges(value); }
    void SetAutoSaveState(TAutoSaveState value) override { TLogic::SetAutoSaveState(value); }
    bool PageActive(const std::string& pageName) const override;
    void BeforeOffLine() override {
        ForEachPage([](IBasePage& page) { page.BeforeOffLine(); });
    }

private:
    TController* FController = nullptr;
    std::function<void()> FOnTranslateUI;
    std::function<void()> FOnCreateHTMLHint;
};

} // namespace tesk
