#pragma once
// The other tests page: switches single cylinders between petrol and gas, opens and closes the
// valve, shows and resets the controller's counters, sets the allowed emergency starts and runs
// the timed injector cleaning procedure. Rules come from Pages/core/OtherTestsRules.h.
#include "Application/ui/BasePage.h"
#include "Pages/core/OtherTestsRules.h"

#include <array>
#include <string>

#include <QTimer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QWidget;

namespace tesk {

class TRoundIndicator;

class TPageDiagnosticOtherTests : public TBasePage {
    Q_OBJECT
public:
    // logic: registers the page with it and binds the controller's variables (null: standing alone).
    explicit TPageDiagnosticOtherTests(TLogic* logic = nullptr, QWidget* parent = nullptr);
    ~TPageDiagnosticOtherTests() override;

    // Channel n (1..8) to the other fuel; all channels to gas or petrol; the valve to the other state.
    void SetGasEmulatorState(int n);
    void SetAllGasEmulatorState(bool allGas);
    void SetGasValveState(bool valveOpen);
    // direction: +1 up, -1 down.
    void StepMaxEmergencyStarts(int direction, bool shift);
    // The cleaning procedure's switch, after the box's state went into its variable.
    void CleaningSwitched();
    // One tick of the cleaning procedure (the timer's; tests call it directly).
    void CleaningTick();
    const TCleaningProcedure& Cleaning() const { return FCleaning; }
    const QTimer& CleaningTimer() const { return FTimerCleaning; }
    // The end step while the device may still answer (going off-line, closing, authorisation lost).
    void EndCleaning();

    // ---- IBaseView
    void InitDependencies() override {}
    // The program is closing: the cylinders must not stay on petrol.
    void CleanDependencies() override { EndCleaning(); }
    void BeforeOffLine() override { EndCleaning(); }
    void UpdateControlColors() override {}
    using TBasePage::UpdateControlSize;
    void UpdateControlSize(QWidget* control) override;
    void PrepareControls(TResizeHelper* helper) override;
    void RetranslateUI() override;
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override {}
    bool SettingsAction(TSettingsButton button, bool perform) override;
    void UpdateGUIToHardware() override;
    void UpdateUI(bool pageActive) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MakeBindings();
    void RefreshIndicators();
    void RefreshCylinderRows();
    void ResetCounter(const char* sender, const char* title, int action);
    // Sets a reading and sends its action with the timers stopped; false when the device refused.
    bool SendReading(const char* variable, int value, int action, const std::string& sender);
    bool SendCleaningOutput(const TCleaningOutput& out);
    TCleaningInputs CleaningInputs() const;
    void SetCleaningActive(bool active);
    void ShowCleaningStatus(const std::string& text);
    bool Compatible() const;

    TLogic* FLogic;
    TCleaningProcedure FCleaning;
    QTimer FTimerCleaning;
    std::array<QWidget*, 8> FPnlChannel{};
    std::array<TRoundIndicator*, 8> FStIChannel{};
    std::array<QCheckBox*, 8> FChBCleaning{};
    TRoundIndicator* FStIValve = nullptr;
    QLabel* FLblMaxEcuTemp = nullptr;
    QLabel* FLblEmergencyStarts = nullptr;
    QLabel* FLblResets = nullptr;
    QLineEdit* FEdtMaxStarts = nullptr;
    QWidget* FPnlMaxStarts = nullptr;
    QCheckBox* FChBActive = nullptr;
    QSlider* FTrBCyl = nullptr;
    QSlider* FTrBDelay = nullptr;
    QLabel* FLblCylTime = nullptr;
    QLabel* FLblDelay = nullptr;
    QLabel* FLblCleaningStatus = nullptr;
    QLabel* FLblCylindersHelper = nullptr;
    QLabel* FLblCylindersHelper2 = nullptr;
};

} // namespace tesk
