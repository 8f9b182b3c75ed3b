#pragma once
// The model chart: the injection model on the program's XY plot with the idle model, slope line,
// multiplier, calculated points, petrol-map marks, the operating point with its cross-hair and a
// marker on the selected point. Points are edited by mouse, by keys on a hidden edit and by four
// arrow buttons; the edits go to the working copy (a core object) and the rules of
// Pages/core/ModelChartRules.h decide them. The owner says where model values live.
#include "Pages/core/ModelChartRules.h"
#include "Pages/core/ModelPageData.h"

#include <QWidget>

#include <chrono>
#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace tesk {

class TXYPlot;

// Series in chart order.
enum TModelSeries {
    msVLine, msHLine, msMults, msMap, msOrig, msPoints, msActual, msReal, msIdle, msAdapt, msMapPetrol,
    msTrendPetrol, msTrendGas, msS10, msPointsZelt, msChange, msD1, msD2, msD3, msCount
};

class TCtlModelChart : public QWidget {
    Q_OBJECT
public:
    // What the chart needs of its owner: whether edits stay in the working copy (automatic
    // saving), the model-point variables, and the manual-change mark.
    struct TSource {
        std::function<bool()> autoSaving;
        std::function<std::vector<TModelXY>()> variables;                // 15 points
        std::function<void(const std::vector<TModelXY>&)> storeVariables; // absent beyond the points
        std::function<void()> markManualChange;
        std::function<bool()> manualChange;
        // What the trend curves are fitted to: the two maps, and whether the strategies sense
        // injection-system changes (no trends then).
        std::function<TModelMaps()> maps;
        std::function<bool()> changesSensing;
    };

    // work: the owner's working copy, which its write reads from the polling thread.
    explicit TCtlModelChart(TModelWorkingCopy& work, QWidget* parent = nullptr);

    void SetSource(TSource source) { FSource = std::move(source); }
    TModelWorkingCopy& WorkingCopy() { return FWork; }
    TXYPlot* Chart() const { return FPlot; }
    QScrollArea* ScrollBox() const { return FScroll; }

    // Redraws the model: from the variables (refreshPoints, which also rebuilds the working copy)
    // or from the working copy.
    void DrawModelChart(bool refreshPoints, const std::vector<TModelXY>& idle, const std::vector<TModelXY>& petrolMarks);
    void SetCalculatedPoints(const std::vector<TModelXY>& points);
    // Fits the petrol and the gas map's pressure over Tb with a cubic each, into the two trend
    // series on the multiplier's axis; both stay empty where the fit has too little to go on.
    void CalculateTrendsX3();
    void SetOperatingPoint(double tb, double tg);
    void SetCalculatedColor(const QColor& colour);
    QColor CalculatedColor() const;

    // Verification lock: editing off, most series hidden, the panel shown with the message.
    void SetVerification(bool active, const QString& message);
    bool PreventModelChanges() const { return FPreventModelChanges; }
    void SetIdleModelActive(bool active);
    void SetPanelAutoSaveVisible(bool visible);
    bool PanelAutoSaveVisible() const;
    void SetGasMapWarningVisible(bool visible);
    // The warning's caption blinks with the calculated points: "Warning!" or a blank.
    void SetGasMapWarningCaptionShown(bool shown);
    QString GasMapWarningCaption() const;
    bool VerificationPanelVisible() const;
    void SetVerificationMessage(const QString& message);
    void SetWriteBold(bool bold);
    bool MultiplierSerieVisible() const;
    void SetMultiplierSerieVisible(bool visible);
    bool AutoJumpEnabled() const;
    // Switched on (also by a click on "Auto-Jump"), the point nearest to the present Tb is
    // selected at once.
    void SetAutoJumpEnabled(bool enabled);
    void AutoJumpSelectNearest(double tb, bool forceSelect);

    int Selection() const { return FSelected; }
    void Select(int index);
    void HideChangedPoint();
    bool EditMode() const;
    bool EditModeActive() const;
    void SetEditMode(bool value);
    double LocalCalculatedTilt() const { return FTilt; }
    double LeftAxisMax() const;
    // Marker colour (the owner blinks it).
    void SetMarkerWhite(bool white);
    bool MarkerWhite() const { return FMarkerWhite; }
    // When the marker was last shown on its point (a selection or an edit) or blinked.
    std::chrono::steady_clock::time_point MarkerTick() const { return FMarkerTick; }
    void SetMarkerTick(std::chrono::steady_clock::time_point tick) { FMarkerTick = tick; }
    // The blinks' clock: the steady clock unless one is set (a test's, that moves when told).
    using TClock = std::function<std::chrono::steady_clock::time_point()>;
    void SetClock(TClock clock) { FClock = std::move(clock); }
    std::chrono::steady_clock::time_point Now() const { return FClock ? FClock() : std::chrono::steady_clock::now(); }
    // Copies the working copy into the variables; under automatic saving only when asked.
    void CopyModelCoordinates(bool copyInAutoSave);

    // Keys as the hidden edit receives them; the arrow buttons send Up, Down, Left and Right.
    void HandleKey(TModelKey key, const TModelKeyState& state);
    void PlaceAxisControls();

signals:
    void moveModel(TUpDownButton button);
    void tiltModel(TUpDownButton button);
    void edited();
    void writeClicked();
    void cancelClicked();
    void abortVerificationClicked();
    void beep();
    // The selection or the marker changed (the owner shows the auto-save panel in edit mode).
    void markerChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AfterEdit(const TModelEditResult& r);
    void RefreshAfterEdit();
    void UpdateTiltLine();
    void DrawMultiplier();
    void UpdateChangedPoint();
    // After a drag or when the keyboard edit loses the focus: an unchanged model leaves edit mode.
    void HideMarkerUnlessEditing();
    QPointF MouseValue(const QPoint& pos) const;

    TSource FSource;
    TModelWorkingCopy& FWork;
    TXYPlot* FPlot = nullptr;
    QScrollArea* FScroll = nullptr;
    QLabel* FLblLeftAxis = nullptr;
    QLabel* FLblBottomAxis = nullptr;
    QFrame* FPnlRightAxis = nullptr;
    QCheckBox* FChBRightAxis = nullptr;
    QLineEdit* FKeyboard = nullptr;
    QFrame* FPanelAutoverify = nullptr;
    QLabel* FLblAutoverify = nullptr;
    QFrame* FPanelAutoSave = nullptr;
    QPushButton* FBtnWrite = nullptr;
    QPushButton* FBtnRead = nullptr;
    QFrame* FPanelGasMapInvalid = nullptr;
    QLabel* FLblGasMapInvalidCaption = nullptr;
    QFrame* FPnlAutoJump = nullptr;
    QCheckBox* FChBAutoJump = nullptr;
    QToolButton* FArrows[4] = {};
    int FSelected = -1;
    double FOperatingTb = 0; // the present Tb, as the last tick drew it
    int FDragIndex = -1;
    int FDeleteIndex = -1;
    bool FDragging = false;
    bool FPreventModelChanges = false;
    bool FMarkerWhite = false;
    std::chrono::steady_clock::time_point FMarkerTick{};
    TClock FClock;
    bool FIdleActive = false;
    double FTilt = 0;
};

} // namespace tesk
