#pragma once
// The model page: the model chart with Move and Tilt, "Default" and "From file...", the idle
// model, the controller's actual corrections and the "Max" track bar. The calculation and the
// edits follow Pages/core/ModelCalculation.h and ModelChartRules.h; the page's write (which the
// polling thread runs for automatic saving) reads only the working copy and the variables.
#include "Application/ui/BasePage.h"
#include "Pages/CtlModelChart.h"
#include "Pages/core/ModelChartRules.h"
#include "Services/Hook.h"

#include <QPointer>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QTimer;

namespace tesk {

class TController;

class TQtController;
class TUIStateTesk;

class TPageModel : public TBasePage {
    Q_OBJECT
public:
    // logic: registers the page and binds the controller's variables (null: standing alone).
    // controller: the model commands, the gas-map clearing and the "set model" hook.
    explicit TPageModel(TLogic* logic = nullptr, TController* controller = nullptr, QWidget* parent = nullptr);
    ~TPageModel() override;

    // The hidden Enter and Esc commands.
    void ConnectActions(TQtController& actions);

    // Replaces the controller's "Clear GAS map" in the write (a page standing without a controller).
    void SetOnClearGasMap(std::function<void()> clear) { FOnClearGasMap = std::move(clear); }

    TCtlModelChart* Chart() const { return FCtlModel; }
    QTimer* BeepTimer() const { return FBeepTimer; }

    // The multiplier curve on the chart; kept in the program settings between runs.
    bool MultiplierOnModel() const;
    void SetMultiplierOnModel(bool visible);
    // The map page's RPM beep while this page is shown: one timer tick.
    void BeepTick();
    // Test seam: the beep (QApplication::beep otherwise).
    std::function<void()> Beep;
    TModelWorkingCopy& WorkingCopy() { return FWork; }

    void UpdateModel(bool refreshPoints);
    void UpdateModelParameters();
    void UpdateCalibrationControls();
    // "set model": rewrites the model from the maps. Any thread: no widget is touched.
    // True when the calculation set a model: at least one point, from enough gas points.
    bool DoSetModel();
    bool CalculateAndSetModel2(bool doSet);
    void MoveModel(TUpDownButton button, bool shift);
    void TiltModel(TUpDownButton button, bool shift);
    void ModelDefault();
    void ModelFromFile();
    void ActSettingsReadExecute();
    void ActSettingsWriteExecute();
    void ModelChartMaxXChange();

    // ---- IBaseView
    void InitDependencies() override;
    void CleanDependencies() override;
    void UpdateControlColors() override {}
    using TBasePage::UpdateControlSize;
    void UpdateControlSize(QWidget* control) override;
    void RetranslateUI() override { ShowAdaptationHints(); }
    void SetThreadOptions(bool pageActive) override;
    void UpdateCyclicValues() override;
    bool SettingsAction(TSettingsButton button, bool perform) override;
    // The queued automatic write (polling thread).
    // The queued automatic write of the model; throws ESettingsWriteFailed when it fails.
    void WriteQueuedModel();
    TPendingWriteTarget& PendingWriteTarget() override { return FModelWriteTarget; }
    void UpdateGUIToHardware() override;
    void UpdateUI(bool pageActive) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TUIStateTesk* UI() const;
    bool AutoSaving() const;
    bool VerificationActive() const;
    bool WriteModelSequence();
    void AfterModelTransform();
    void MakeBindings();
    std::vector<TModelXY> ModelPoints() const;
    bool MapPageSoundsForRpm() const;
    // The adaptation corrections' hint in the current language.
    void ShowAdaptationHints();
    QString VerificationMessage() const;

    TLogic* FLogic;
    TController* FController;
    // The controller's "set model" hook; it may run on the polling thread, and removing it waits
    // for a call in progress.
    THookConnection FSetModelHook;
    TModelWorkingCopy FWork;
    TModelWriteState FWriteState;
    std::function<void()> FOnClearGasMap;
    QPointer<TCtlModelChart> FCtlModel; // may move into the main window, which can delete it first
    // The chart's scroll viewport, watched for resizes; compared by address only, so the filter never
    // calls into a chart that is being destroyed.
    QObject* FChartViewport = nullptr;
    QColor FModelSeriesMapColor;
    std::atomic<bool> FChartEditModeActive{false};
    std::atomic<bool> FRedrawPending{false};
    // The map counts at the last calculation; "set model" may run on the polling thread.
    std::atomic<int> FPetrolCountAtCalc{-1};
    std::atomic<int> FGasCountAtCalc{-1};
    std::chrono::steady_clock::time_point FWarningDeadline{};
    bool FWarningShown = true;
    // The controller's release lacks the idle model: its gate, not the verification, decides.
    bool FIdleModelGated = false;

    QGroupBox* FGrBModelCalibration = nullptr;
    QLineEdit* FEdtModelMove = nullptr;
    QLineEdit* FEdtModelTilt = nullptr;
    QSpinBox* FUpDModelMove = nullptr;
    QSpinBox* FUpDModelTilt = nullptr;
    QCheckBox* FChBDebugAutoVerifyActive = nullptr;
    QPushButton* FBtnModelDefault = nullptr;
    QPushButton* FBtnModelFromFile = nullptr;
    QGroupBox* FGrBIdleModel = nullptr;
    QCheckBox* FChBIdleModelActive = nullptr;
    QWidget* FPnlIdleModel = nullptr;
    QLineEdit* FEdtIdle[4] = {};
    QSpinBox* FUpDIdle[4] = {};
    QWidget* FPnlMapCorrs = nullptr;
    QWidget* FPnlOBDAdaptCorrs = nullptr;
    QWidget* FPnlTredCorr = nullptr;
    QCheckBox* FChBOBDadaptActive = nullptr;
    QLabel* FLblMapCorrsVal = nullptr;
    QLabel* FLblOBDAdaptCorrsVal = nullptr;
    QSlider* FTrBModelChartMaxX = nullptr;
    QTimer* FBeepTimer = nullptr;
    // Last: the queued write works on this page's working copy, so it is withdrawn, waiting for a
    // running write, before any member of the page goes.
    TPendingWriteTarget FModelWriteTarget{[this] { WriteQueuedModel(); }};
};

} // namespace tesk
