#pragma once
// The injector test page: selects the injectors, launches and stops the controller's injector
// efficiency test, follows its progress, indicators, elapsed time and bars, and when it has
// finished shows the verdict and the calculated corrections, which it can add to the device's
// per-injector corrections. Rules come from Pages/core/InjectorTestRules.h.
#include "Application/ui/BasePage.h"
#include "Pages/core/InjectorTestRules.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QWidget;

namespace tesk {

class TRoundIndicator;
class TTaskbarProgress;
class TXYPlot;

class TPageDiagnosticInjsTest : public TBasePage {
    Q_OBJECT
public:
    // logic: registers the page with it and binds the controller's variables (null: standing alone).
    explicit TPageDiagnosticInjsTest(TLogic* logic = nullptr, QWidget* parent = nullptr);
    ~TPageDiagnosticInjsTest() override;

    // The millisecond tick the page times with (tests step it).
    void SetClock(std::function<int64_t()> now) { FNow = std::move(now); }
    // fromButton: the user's button (asks before a stop); false: the load check.
    void StartStopTest(bool fromButton);
    void SelectionClicked(int n);
    void CheckAll();
    void UncheckAll();
    void CopyCorrectionsToDevice();
    void EraseCorrections();
    const TInjectorTestEvaluation& Evaluation() const { return FSelection.Evaluation(); }
    const TInjectorTestTiming& Timing() const { return FTiming; }
    TXYPlot* Chart() const { return FChart; }

    // ---- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void UpdateControlColors() override {}
    using TBasePage::UpdateControlSize;
    void UpdateControlSize(QWidget* control) override;
    void PrepareControls(TResizeHelper* helper) override;
    void RetranslateUI() override;
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override;
    bool SettingsAction(TSettingsButton button, bool perform) override;
    void UpdateGUIToHardware() override;
    void UpdateUI(bool pageActive) override;

private:
    struct TTestState {
        bool Compatible = false;
        bool Running = false;
        bool Finished = false;
        int Cylinders = 0;
        int Mask = 0;
        int ActiveInjector = -1;
        int Progress = 0;
        double Pcol = 0;
        double Tred = 0;
        TInjectorCounts Counts{};
    };
    TTestState ReadState() const;
    void MakeBindings();
    void LayOutRows();
    void FollowMask();
    void SetTaskbar(bool running, int position);
    void CyclicControls(const TTestState& s);
    void CyclicProgress(const TTestState& s);
    void CyclicChart(const TTestState& s);
    void CyclicEvaluation(const TTestState& s);
    void CyclicStatus(const TTestState& s);
    int64_t Now() const;

    TLogic* FLogic;
    std::function<int64_t()> FNow;
    TInjectorTestTiming FTiming;
    TInjectorTestSelection FSelection;
    // The elapsed time the label shows, redone in a new language; none before the first test.
    std::optional<int64_t> FElapsedMs;
    int64_t FBlinkTick = 0;
    bool FBlinkPhase = false;
    int64_t FBannerTick = 0;
    bool FBannerVisible = false;

    QGroupBox* FGrBInjectors = nullptr;
    QGroupBox* FGrBActiveCylSelect = nullptr;
    QGroupBox* FGrBCalculated = nullptr;
    QGroupBox* FGrBDevice = nullptr;
    QGroupBox* FGrBTestStatus = nullptr;
    QWidget* FPnlMask = nullptr;
    std::array<QCheckBox*, 8> FChBSelect{};
    std::array<QWidget*, 8> FPnlStatus{};
    std::array<TRoundIndicator*, 8> FStIStatus{};
    std::array<QWidget*, 8> FPnlCalc{};
    std::array<QLabel*, 8> FLblCalc{};
    std::array<QLineEdit*, 8> FEdtCalc{};
    std::array<QWidget*, 8> FPnlCorr{};
    std::array<QLabel*, 8> FLblCorr{};
    std::array<QSpinBox*, 8> FUpDCorr{};
    QProgressBar* FProgress = nullptr;
    QLabel* FLblElapsed = nullptr;
    QLabel* FLblPercent = nullptr;
    QPushButton* FBtnStartStop = nullptr;
    QWidget* FPnlStatusStrip = nullptr;
    QLabel* FLblInfo = nullptr;
    QLabel* FLblInProgress = nullptr;
    TXYPlot* FChart = nullptr;
    TTaskbarProgress* FTaskbar = nullptr;
};

} // namespace tesk
