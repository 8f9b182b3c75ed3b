#pragma once
// The two lambda emulation pages: thin shells that each show their own emulation editor for
// emulator 1 or 2 and hand it every view operation.
#include "Application/ui/BasePage.h"
#include "Services/Hook.h"

namespace tesk {

class TController;
class TCtlInOutEmulation;

class TPageInOutEmulation : public TBasePage {
    Q_OBJECT
public:
    // emulator: 1 or 2; the page is "PageInOutEmulation1" or "PageInOutEmulation2".
    TPageInOutEmulation(int emulator, TLogic* logic, TController* controller = nullptr, QWidget* parent = nullptr);
    ~TPageInOutEmulation() override;

    TCtlInOutEmulation* Editor() const { return FEditor; }

    // ---- IBasePage / IBaseView: the editor's
    void SetIsActive(bool value) override;
    // Hand the in/out page's selector of this emulator's input to the controller (and take it back).
    void InitDependencies() override;
    void CleanDependencies() override;
    void PrepareControls(TResizeHelper* helper) override;
    void UpdateControlColors() override;
    using TBasePage::UpdateControlSize;
    void UpdateControlSize(QWidget* control) override;
    void RetranslateUI() override;
    void SetThreadOptions(bool pageActive) override;
    void UpdateCyclicValues() override;
    void UpdateGUIToHardware() override;
    void UpdateUI(bool pageActive) override;

private:
    int FEmulator;
    TLogic* FLogic;
    TController* FController;
    TCtlInOutEmulation* FEditor;
    THookConnection FSelectorHook; // the selector handed to the controller goes with the page
};

class TPageInOutEmulation1 : public TPageInOutEmulation {
    Q_OBJECT
public:
    explicit TPageInOutEmulation1(TLogic* logic, TController* controller = nullptr, QWidget* parent = nullptr)
        : TPageInOutEmulation(1, logic, controller, parent) {}
};

class TPageInOutEmulation2 : public TPageInOutEmulation {
    Q_OBJECT
public:
    explicit TPageInOutEmulation2(TLogic* logic, TController* controller = nullptr, QWidget* parent = nullptr)
        : TPageInOutEmulation(2, logic, controller, parent) {}
};

} // namespace tesk
