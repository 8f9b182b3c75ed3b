#pragma once
// The map chart: the petrol and gas maps as clouds of points over manifold pressure and petrol
// time on the program's XY plot (31 series in a fixed order), the present operating point with
// its cross-hair, how full the base and RPM maps are, the reducer warning, the Auto-Setup
// verification panel and the optional trend comparison. The map page embeds it and feeds it on
// every tick; the points come from the UI state at every drawing, and the chart is painted again
// only when something it shows changed. Rules: Pages/core/MapRules.h.
#include <QPointF>
#include <QVector>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Pages/core/MapRules.h"

class QCheckBox;
class QSpacerItem;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

namespace tesk {

class TLogic;
class TXYPlot;

class TCtlMapChart : public QWidget {
    Q_OBJECT
public:
    // Series in drawing order.
    enum TSeries {
        sVLine, sHLine, sGas, sPetrol, sActual, sAdapt, sPetrol1, sPetrol2, sPetrol3, sGas1, sGas2, sGas3,
        sPetrol2000, sPetrol6000 = sPetrol2000 + 4, sGas2000, sGas6000 = sGas2000 + 4, sTemplateGas, sTemplatePetrol,
        sTrendPetrol, sTrendGas, sDeviation, sGasFuelPress, sPetrolFuelPress, sPetrolZelt, sGasZelt, sSeriesCount
    };

    // logic: binds the count labels to the UI state (null: standing alone, nothing drawn).
    explicit TCtlMapChart(TLogic* logic, const QString& category, QWidget* parent = nullptr);
    ~TCtlMapChart() override;

    TXYPlot* Chart() const { return FChart; }
    // The owner's settings panel that the ">" strip shows and hides.
    void SetMapControlsPanel(QWidget* panel) { FMapControlsPanel = panel; }
    QWidget* MapControlsPanel() const { return FMapControlsPanel; }

    // Rebuilds the point series from the UI state; the trends when "Trends" is checked.
    void DrawMapChart();
    // Shows or hides the verification panel (and the reducer warning) from the UI state.
    void UpdateOptionAutoVerify();
    bool AutoVerifyVisible() const;
    // The page's cross-hair and operating point.
    void SetOperatingPoint(double pcol, double tb, double verticalTop);
    void SetBottomAxisMax(double max);
    // After "Clear GAS map" / "Clear PETROL map": the series empty at once.
    void ClearGasPoints();
    void ClearPetrolPoints();
    void PnlShowHideClick();
    // The texts joined from a translated word and a number, which the form translator cannot
    // put into another language: the RPM maps' group titles.
    void RetranslateUI();

    QCheckBox* TrendsBox() const { return FChBTrends; }
    QCheckBox* ShowStdMapsBox() const { return FChBShowStdMaps; }
    QLabel* FitRatioLabel() const { return FLblFitRatio; }
    QLabel* AutoverifyLabel() const { return FAdvLblAutoverify; }
    QPushButton* CancelAutoverifyButton() const { return FBtnCancelAutoverify; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Bind();
    void PlaceAxisControls();
    // The gap between the legend's entries: an em of the caption's font.
    void UpdateLegendGap();
    bool Compatible() const;
    // Sets a series' points; false when they were already those.
    bool ReplacePoints(int series, QVector<QPointF> points);

    TLogic* FLogic;
    std::string FCategory;
    // The maps the trends were drawn from: the trends are fitted again only when a map changed.
    std::optional<std::pair<TDrawnMap, TDrawnMap>> FTrendMaps;
    std::optional<std::pair<double, double>> FFitRatio;
    TXYPlot* FChart = nullptr;
    QWidget* FMapControlsPanel = nullptr;
    QLabel* FLblLeftAxis = nullptr;
    QLabel* FLblBottomAxis = nullptr;
    QLabel* FPnlLeftDescr = nullptr;
    QLabel* FPnlBottomDescr = nullptr;
    QLabel* FCollectingInfo = nullptr;
    QLabel* FLblFitRatio = nullptr;
    QFrame* FPnlMapLegend = nullptr;
    QLabel* FLblPetrolPoints = nullptr;
    QSpacerItem* FLegendGap = nullptr; // between the petrol and the gas entry, an em wide
    QWidget* FPnlRpmMapsPoints = nullptr;
    QLabel* FLblPetrolCount = nullptr;
    QLabel* FLblGasCount = nullptr;
    QLabel* FRpmPetrolCount[5]{};
    QLabel* FRpmGasCount[5]{};
    QFrame* FAdvPanelAutoverify = nullptr;
    QLabel* FAdvLblAutoverify = nullptr;
    QPushButton* FBtnCancelAutoverify = nullptr;
    QCheckBox* FChBTrends = nullptr;
    QCheckBox* FChBShowStdMaps = nullptr;
    QLabel* FPnlShowHide = nullptr;
};

} // namespace tesk
