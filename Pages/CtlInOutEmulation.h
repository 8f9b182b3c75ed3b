#pragma once
// The lambda emulation editor one emulator page shows: the emulator's input and emulation type,
// the linear model's three points on a waveform and a characteristic chart (edited by dragging),
// the rectangular 4 x 12 threshold grid with its low and high outputs, the fuel pump line, and
// the live input and output with the lambda chart over the last 30 s. It feeds the lambda chart
// from every UI tick, shown or not, so the history is there when the page opens. Rules come
// from Pages/core/LambdaEmulationRules.h.
#include "Application/ui/BasePage.h"
#include "Pages/core/LambdaEmulationRules.h"

#include <QPointer>

#include <array>
#include <memory>
#include <string>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QStackedWidget;
class QTableWidget;

namespace tesk {

class TController;
class TCtlLambdaChart;
class TDigitalDisplay;
class TLambdaChartTarget;
class TModuleAIO;
class TUIStateAIO;
class TVariable;
class TXYPlot;

class TCtlInOutEmulation : public TBasePage {
    Q_OBJECT
public:
    // emulator: 1 or 2. logic: binds the emulator's variables (null: standing alone, nothing bound).
    // controller: the editor registers with it as a cyclic target (may be null in tests).
    TCtlInOutEmulation(int emulator, TLogic* logic, TController* controller = nullptr, QWidget* parent = nullptr);
    ~TCtlInOutEmulation() override;

    int Emulator() const { return FEmulator; }
    bool IsLambdaEnabled() const;
    TCtlLambdaChart* LambdaChart() const { return FCtlLambda; }

    // The point charts' mouse work in axis units of the chart (tests call these directly).
    void ChartMouseDown(TXYPlot* chart, QPointF value);
    void ChartDragOver(TXYPlot* chart, QPointF value);
    void ChartMouseUp();
    int DraggedPoint() const { return FCurrIdx; }
    // A cell of the threshold grid was chosen: loads its value into the edit, writes nothing.
    void SelectThresholdCell(int row, int col);
    // The threshold edit changed: every selected cell takes its value.
    void ThresholdEdited(double value);

    // ---- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void UpdateControlColors() override {}
    using TBasePage::UpdateControlSize;
    void UpdateControlSize(QWidget* control) override;
    void RetranslateUI() override;
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override {}
    void UpdateGUIToHardware() override;
    void UpdateUI(bool pageActive) override;

private:
    // The bindings go with the page that shows the editor.
    std::string PageCategory() const { return "PageInOutEmulation" + std::to_string(FEmulator); }
    TModuleAIO* Module() const;
    TUIStateAIO* UI() const;
    TVariable* Var(const std::string& name) const;
    int InputType() const;
    int EmulationType() const;
    TAIOVoltageRange Range() const;
    TLamModel Model() const;
    bool RangeChanging() const;

    void BuildControls();
    void MakeBindings();
    void BindPointEdit(TVariable& variable, QDoubleSpinBox* edit);
    void RedrawLinear();
    void DrawWaveform();
    void DrawCharacteristic();
    void PumpChanged();
    void DrawPump();
    void InputTypeChanged();
    void EmulationTypeChanged(bool enabled);
    void ShowNotebooks(int emulationType);
    void FillRanges();
    void FillThresholds();
    void LoadThresholdEdit(int row, int col);
    TXYPlot* ChartFor(TXYPlot* sender) const;
    void HoverOver(TXYPlot* chart, QPointF value);
    QPointF ValueAt(TXYPlot* chart, QPoint pixel) const;
    void SetPoint(int index, bool x, double value);

    const int FEmulator;
    TLogic* FLogic;
    TController* FController;
    int FCurrIdx = -1;
    bool FDragging = false;
    bool FMouseCapture = false;
    bool FLamEmuModelDrawing = false;
    bool FLamEmuRectUpdating = false;

    QComboBox* FCmBInputType = nullptr;
    QComboBox* FCmBEmulationType = nullptr;
    QStackedWidget* FNtBkEmulation = nullptr;
    QStackedWidget* FNtBkSettings = nullptr;
    TXYPlot* FChtLamEmu = nullptr;
    TXYPlot* FChtLamEmuSimple = nullptr;
    TXYPlot* FChtPumpEmuSimple = nullptr;
    std::array<QLineEdit*, 3> FEdtPercent{};
    std::array<QDoubleSpinBox*, 3> FEdtPointX{}, FEdtPointY{};
    std::array<QDoubleSpinBox*, 2> FEdtPumpX{}, FEdtPumpY{};
    QLabel* FLblSlope = nullptr;
    QLabel* FLblIntercept = nullptr;
    QDoubleSpinBox* FEdtRectMin = nullptr;
    QDoubleSpinBox* FEdtRectMax = nullptr;
    QDoubleSpinBox* FEdtThreshold = nullptr;
    QTableWidget* FStGThresholds = nullptr;
    QTableWidget* FStGRpmRanges = nullptr;
    QTableWidget* FStGMapRanges = nullptr;
    QWidget* FGrBInputType = nullptr;
    QWidget* FPnlLambdaChart = nullptr;
    QLabel* FLblValueIn = nullptr;
    QLabel* FLblValueOut = nullptr;
    TDigitalDisplay* FDgDValueIn = nullptr;
    TDigitalDisplay* FDgDValueOut = nullptr;
    TCtlLambdaChart* FCtlLambda = nullptr;
    std::unique_ptr<TLambdaChartTarget> FTarget;
    // Read on every tick: found once (the module's list keeps its variables for the whole run).
    mutable TVariable* FInputTypeVar = nullptr;
    mutable TVariable* FEmulationTypeVar = nullptr;
    QPointer<QFrame> FContents;
};

} // namespace tesk
