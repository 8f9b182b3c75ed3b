/*
 * Draws the petrol and gas base maps (petrol injection time against MAP) on one XYPlot, with the
 * live operating point as a crosshair, optional trend curves with their deviation marks and fit
 * ratio, and overlay captions, a legend with map fill counts, a reducer-temperature warning and an
 * auto-setup verification panel. The constructor adds every series in a fixed order that the
 * series index constants refer to, builds the overlays as children of the chart and, when a logic
 * is given, binds the count labels to UI-state variables under the widget's category.
 * DrawMapChart, UpdateOptionAutoVerify and SetOperatingPoint are meant to run on every tick: each
 * compares what it would show with what is shown and repaints or moves overlays only on a
 * difference. After each chart draw or resize, PlaceAxisControls lays the overlays out again from
 * the plot area's pixels.
 */
#include "Pages/CtlMapChart.h"

#include "Application/core/Logic.h"
#include "Binding/BindingEngine.h"
#include "Device/Manager.h"
#include "Model/UserWrite.h"
#include "Pages/core/MapRules.h"
#include "Services/Format.h"
#include "Services/Translation.h"
#include "Tesk/TeskMaps.h"
#include "Tesk/TeskModule.h"
#include "Tesk/TeskUIState.h"
#include "Widgets/QtText.h"
#include "Widgets/XYPlot.h"
#include "ui/QtBoundControl.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

namespace tesk {

namespace {

QString T(const char* text) { return Q(_(text)); }
// Used both here at construction and in RetranslateUI, so a language change rebuilds the rpm group
// titles the same way.
QString RpmGroupTitle(int rpm) { return Q(_("Rpm") + Format(" %d", {rpm})); }

// These colours are shared by the map series, the legend marks and the count labels, so a point
// and its legend entry always match.
const QColor kPetrolColour(255, 96, 96);
const QColor kGasColour(0, 255, 0);

QLabel* MakeLabel(const char* name, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// Reserving first means the copy does not reallocate; an empty input gives an empty series, which
// ReplacePoints uses to clear one.
QVector<QPointF> Points(const std::vector<TMapXY>& xy) {
    QVector<QPointF> out;
    out.reserve(static_cast<int>(xy.size()));
    for (const TMapXY& p : xy) out.push_back({p.x, p.y});
    return out;
}

// The points in use of a base map as the UI state holds them now.
TDrawnMap BaseMap(const TUIStateTesk& ui, bool gas) {
    // Sized to the whole map, so every entry from count onwards stays default-constructed and only
    // the first count entries are read from the UI state.
    std::vector<TMapXY> points(kBaseMapSize);
    // The lock is held across the count and all point reads, so the count and the points come from
    // one consistent state.
    TVariablesLockGuard lock(VariablesLock());
    // The stored last index is clamped into the map size before it is used as a loop bound, so an
    // out-of-range value cannot index past points.
    const int count = ClampMapCount(ui.IntValueOf(gas ? "LocalLastGasMapPointIdx" : "LocalLastPetrolMapPointIdx"),
                                    kBaseMapSize);
    for (int i = 0; i < count; ++i) {
        const TMapPoint p = gas ? GetMapGas(ui, i) : GetMapPetrol(ui, i);
        points[static_cast<size_t>(i)] = {p.LocalPcol().DoubleValue(), p.Tb().DoubleValue()};
    }
    // The second member is the count in use, which the trend comparison in DrawMapChart reads as
    // inUse.
    return {DrawnMapPoints(points, count), count};
}

} // namespace

TCtlMapChart::TCtlMapChart(TLogic* logic, const QString& category, QWidget* parent)
    : QWidget(parent), FLogic(logic), FCategory(category.toStdString()) {
    setObjectName("PnlMap");
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    FChart = new TXYPlot(this);
    FChart->setObjectName("ChtMap");
    FChart->SetMargins({44, 8, 8, 26});
    FChart->SetAxisRange(TPlotAxisId::Bottom, 0, 2.5, 0.1);
    // The left axis starts at 0 and reaches above the highest point (SetOperatingPoint).
    FChart->SetAxisRange(TPlotAxisId::Left, 0, 10);
    // The right axis is hidden and is used only by the two fuel-pressure series, which are moved
    // onto it below.
    FChart->SetAxisRange(TPlotAxisId::Right, 0, 5);
    FChart->Axis(TPlotAxisId::Right).visible = false;
    outer->addWidget(FChart, 1);

    // The 31 series in their drawing order; only some are ever filled.
    const auto add = [this](const char* name, TPlotSeriesKind kind, QColor colour, TPlotMarker marker, int size,
                            bool active, int width = 1) {
        TPlotSeries s;
        s.name = name;
        s.kind = kind;
        s.color = colour;
        s.marker = marker;
        s.markerSize = size;
        s.active = active;
        s.lineWidth = width;
        FChart->AddSeries(s);
    };
    using K = TPlotSeriesKind;
    using M = TPlotMarker;
    add("LineSeries_MAP_VLINE", K::Line, QColor(0, 0, 160), M::Circle, 0, true, 2);
    add("LineSeries_MAP_HLINE", K::Line, Qt::red, M::Circle, 0, true, 2);
    add("PointSeries_MAP_GAS", K::Point, kGasColour, M::Square, 5, true);
    add("PointSeries_MAP_PETROL", K::Point, kPetrolColour, M::Circle, 6, true);
    add("PointSeries_MAP_ACTUAL", K::Point, QColor(0, 0, 160), M::Diamond, 7, true);
    add("LineSeries_MAP_ADAPT", K::Line, Qt::red, M::Circle, 0, false);
    for (const char* n : {"PointSeries_MAP_PETROL1", "PointSeries_MAP_PETROL2", "PointSeries_MAP_PETROL3"})
        add(n, K::Point, kPetrolColour, M::Circle, 5, true);
    for (const char* n : {"PointSeries_MAP_GAS1", "PointSeries_MAP_GAS2", "PointSeries_MAP_GAS3"})
        add(n, K::Point, kGasColour, M::Square, 5, false);
    for (int rpm = 2000; rpm <= 6000; rpm += 1000)
        add(Format("LineSeries_PETROL%d", {rpm}).c_str(), K::Line, kPetrolColour, M::Circle, 5, false);
    for (int rpm = 2000; rpm <= 6000; rpm += 1000)
        add(Format("LineSeries_MAP_GAS%d", {rpm}).c_str(), K::Line, kGasColour, M::Square, 5, false);
    add("PointSeries_MAP_TEMPLATE_GAS", K::Point, kGasColour, M::Square, 5, false);
    add("PointSeries_MAP_TEMPLATE_PETROL", K::Point, kPetrolColour, M::Circle, 5, false);
    add("LineSeries_MAP_TREND_PETROL", K::Line, Qt::red, M::Circle, 0, true, 5);
    add("LineSeries_MAP_TREND_GAS", K::Line, QColor(0, 160, 0), M::Circle, 0, true, 5);
    add("PointSeries_MAP_DEVIATION", K::Point, QColor(0, 0, 160), M::Circle, 4, true);
    // Only the deviation series shows its values as text beside each point, with two decimals.
    FChart->Series(sDeviation).valueMarks = true;
    FChart->Series(sDeviation).markDecimals = 2;
    for (const char* n : {"PointSeries_MAP_GAS_FUELPRESS", "PointSeries_MAP_PETROL_FUELPRESS"}) {
        add(n, K::Point, Qt::darkGray, M::Diamond, 5, false);
        // The series just added is the last one, so SeriesCount() - 1 addresses it without an
        // index constant.
        FChart->Series(FChart->SeriesCount() - 1).verticalAxis = TPlotAxisId::Right;
    }
    add("PointSeries_MAP_PETROL_ZELT", K::Point, kPetrolColour, M::Circle, 5, true);
    add("PointSeries_MAP_GAS_ZELT", K::Point, kGasColour, M::Square, 5, true);
    // The crosshair lines start with two points and the actual mark with one, at the origin, so
    // they exist before the first SetOperatingPoint moves them.
    FChart->SetPoints(sVLine, {{0, 0}, {0, 0}});
    FChart->SetPoints(sHLine, {{0, 0}, {0, 0}});
    FChart->SetPoints(sActual, {{0, 0}});

    // Captions and panels over the plot, placed from the axis pixels after every drawing.
    FLblLeftAxis = MakeLabel("LblLeftAxis", T("P [msec]"), FChart);
    FLblLeftAxis->setToolTip(T("Petrol injection time"));
    FLblBottomAxis = MakeLabel("LblBottomAxis", T(" MAP [bar]"), FChart);
    FLblBottomAxis->setToolTip(T("Vacuum"));
    for (QLabel* l : {FLblLeftAxis, FLblBottomAxis}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    FPnlLeftDescr = MakeLabel("PnlLeftDescr", T("TOO LEAN"), FChart);
    FPnlBottomDescr = MakeLabel("PnlBottomDescr", T("TOO RICH"), FChart);
    for (QLabel* l : {FPnlLeftDescr, FPnlBottomDescr}) {
        l->setStyleSheet("QLabel { color: rgb(128, 128, 128); font-weight: bold; }");
    }

    FPnlMapLegend = new QFrame(FChart);
    FPnlMapLegend->setObjectName("PnlMapLegend");
    FPnlMapLegend->setAutoFillBackground(true);
    FPnlMapLegend->setStyleSheet("#PnlMapLegend { background: rgb(255, 255, 225); border: 1px solid gray; }");
    auto* legendRows = new QVBoxLayout(FPnlMapLegend);
    legendRows->setContentsMargins(4, 2, 4, 2);
    legendRows->setSpacing(2);
    auto* legend = new QHBoxLayout;
    legendRows->addLayout(legend);
    // The marks are text characters coloured like the series, not drawn shapes, so they scale with
    // the legend's font.
    auto* petrolShape = MakeLabel("ShpPetrolPoints", QString::fromUtf8("\u25CF"), FPnlMapLegend);
    petrolShape->setStyleSheet(QString("color: %1;").arg(kPetrolColour.name()));
    FLblPetrolPoints = MakeLabel("LblPetrolPoints", T("PETROL"), FPnlMapLegend);
    FLblPetrolPoints->setToolTip(T("Petrol map points"));
    auto* gasShape = MakeLabel("ShpGasPoints", QString::fromUtf8("\u25A0"), FPnlMapLegend);
    gasShape->setStyleSheet(QString("color: %1;").arg(kGasColour.name()));
    auto* gasLbl = MakeLabel("LblGasPoints", T("GAS"), FPnlMapLegend);
    gasLbl->setToolTip(T("Gas map points"));
    // Each mark beside its caption, and the two entries an em apart, so that "PETROL" and "GAS"
    // do not read as one run of words.
    legend->setSpacing(3);
    legend->addWidget(petrolShape);
    legend->addWidget(FLblPetrolPoints);
    FLegendGap = new QSpacerItem(12, 1, QSizePolicy::Fixed, QSizePolicy::Minimum);
    legend->addItem(FLegendGap);
    UpdateLegendGap();
    // The gap follows the caption's font, which the page's scaling changes.
    FLblPetrolPoints->installEventFilter(this);
    legend->addWidget(gasShape);
    legend->addWidget(gasLbl);
    auto* counts = new QGroupBox(T("Points count"), FPnlMapLegend);
    counts->setObjectName("GrBMapPointCount");
    auto* countsLayout = new QHBoxLayout(counts);
    countsLayout->setContentsMargins(4, 2, 4, 2);
    auto* base = new QGroupBox(T("Base map"), counts);
    base->setObjectName("GrBBaseMapPointsCount");
    auto* baseLayout = new QGridLayout(base);
    baseLayout->setContentsMargins(4, 2, 4, 2);
    FLblPetrolCount = MakeLabel("LblPetrolPointsCount", "0", base);
    FLblPetrolCount->setToolTip(T("Number of petrol map points"));
    FLblPetrolCount->setStyleSheet(QString("color: %1; font-weight: bold;").arg(kPetrolColour.darker(130).name()));
    FLblGasCount = MakeLabel("LblGasPointsCount", "0", base);
    FLblGasCount->setToolTip(T("Number of gas map points"));
    FLblGasCount->setStyleSheet("color: rgb(0, 150, 0); font-weight: bold;");
    baseLayout->addWidget(FLblPetrolCount, 0, 0, Qt::AlignRight);
    baseLayout->addWidget(MakeLabel("LblPetrolPointsUnit", "%", base), 0, 1);
    baseLayout->addWidget(FLblGasCount, 1, 0, Qt::AlignRight);
    baseLayout->addWidget(MakeLabel("LblGasPointsUnit", "%", base), 1, 1);
    countsLayout->addWidget(base);
    FPnlRpmMapsPoints = new QWidget(counts);
    FPnlRpmMapsPoints->setObjectName("PnlRpmMapsPoints");
    auto* rpmMaps = new QHBoxLayout(FPnlRpmMapsPoints);
    rpmMaps->setContentsMargins(0, 0, 0, 0);
    // The gas count labels take their object names from this table, entry i for rpm 2000 + 1000 i;
    // the petrol ones are formatted from the rpm.
    static const char* kGasNames[] = {"Lbl2000RpmGasPointsCount", "Lb3000RpmGasPointsCount", "Lbl4000RpmGasPointsCount",
                                      "Lbl5000RpmGasPointsCount", "Lbl6000RpmGasPointsCount"};
    for (int i = 0; i < 5; ++i) {
        const int rpm = 2000 + 1000 * i;
        auto* g = new QGroupBox(RpmGroupTitle(rpm), FPnlRpmMapsPoints);
        g->setObjectName(Q(Format("GrB%dRpmMapPointsCount", {rpm})));
        auto* gl = new QGridLayout(g);
        gl->setContentsMargins(4, 2, 4, 2);
        FRpmPetrolCount[i] = MakeLabel(Format("LblRpm%dPetrolPointsCount", {rpm}).c_str(), "0", g);
        FRpmPetrolCount[i]->setStyleSheet(FLblPetrolCount->styleSheet());
        FRpmGasCount[i] = MakeLabel(kGasNames[i], "0", g);
        FRpmGasCount[i]->setStyleSheet(FLblGasCount->styleSheet());
        gl->addWidget(FRpmPetrolCount[i], 0, 0, Qt::AlignRight);
        gl->addWidget(MakeLabel(Format("LblRpm%dPetrolPointsUnit", {rpm}).c_str(), "%", g), 0, 1);
        gl->addWidget(FRpmGasCount[i], 1, 0, Qt::AlignRight);
        gl->addWidget(MakeLabel(Format("LblRpm%dGasPointsUnit", {rpm}).c_str(), "%", g), 1, 1);
        rpmMaps->addWidget(g);
    }
    // Hidden until the OptionMapAdaptationEnabled binding in Bind shows it.
    FPnlRpmMapsPoints->hide();
    countsLayout->addWidget(FPnlRpmMapsPoints);
    legendRows->addWidget(counts);
    legend->addStretch(1);
    FChBTrends = new QCheckBox(T("Trends"), FPnlMapLegend);
    FChBTrends->setObjectName("ChBTrends");
    // These two boxes start hidden; DrawMapChart reads their state on every tick, so the standard
    // maps are drawn by default and the trends are not.
    FChBTrends->hide();
    FChBShowStdMaps = new QCheckBox(FPnlMapLegend);
    FChBShowStdMaps->setObjectName("ChBShowStdMaps");
    FChBShowStdMaps->setChecked(true);
    FChBShowStdMaps->hide();
    legend->addWidget(FChBTrends);
    FLblFitRatio = MakeLabel("LblFitRatio", T("Fit Ratio = 0%"), FPnlMapLegend);
    QFont bold = FLblFitRatio->font();
    bold.setBold(true);
    FLblFitRatio->setFont(bold);
    FLblFitRatio->hide();
    legend->addWidget(FLblFitRatio);
    // Redraws at once on a click instead of waiting for the next tick.
    connect(FChBTrends, &QCheckBox::clicked, this, [this] { DrawMapChart(); });

    FCollectingInfo = MakeLabel("AdvSLblCollectingMapInfo", T("Reducer temperature too low (min. 40C.deg)"), FChart);
    FCollectingInfo->setWordWrap(true);
    FCollectingInfo->setStyleSheet("QLabel { color: white; background: rgb(220, 60, 60); padding: 4px; font-weight: bold; }");
    FCollectingInfo->setFixedWidth(220);
    FCollectingInfo->hide();

    FAdvPanelAutoverify = new QFrame(FChart);
    FAdvPanelAutoverify->setObjectName("AdvPanelAutoverify");
    FAdvPanelAutoverify->setStyleSheet("#AdvPanelAutoverify { background: rgb(255, 251, 240); border: 1px solid gray; }");
    auto* verify = new QVBoxLayout(FAdvPanelAutoverify);
    verify->addWidget(MakeLabel("LblAutoverifyCaption", T("Auto-Setup verification in progress"), FAdvPanelAutoverify));
    FAdvLblAutoverify = MakeLabel("AdvLblAutoverify", "", FAdvPanelAutoverify);
    verify->addWidget(FAdvLblAutoverify);
    auto* progress = new QProgressBar(FAdvPanelAutoverify);
    progress->setObjectName("AdvCirProgressAutoverify");
    // A range of 0 to 0 makes the bar a busy indicator with no percentage.
    progress->setRange(0, 0);
    verify->addWidget(progress);
    FBtnCancelAutoverify = new QPushButton(T("Abort Auto-Setup verification"), FAdvPanelAutoverify);
    FBtnCancelAutoverify->setObjectName("BtnCancelAutoverify");
    verify->addWidget(FBtnCancelAutoverify);
    FAdvPanelAutoverify->hide();

    FPnlShowHide = MakeLabel("PnlShowHide", ">", this);
    FPnlShowHide->setFixedWidth(16);
    FPnlShowHide->setAlignment(Qt::AlignCenter);
    FPnlShowHide->setCursor(Qt::PointingHandCursor);
    FPnlShowHide->setToolTip(T("Show/hide map settings"));
    FPnlShowHide->setStyleSheet("QLabel { background: rgb(200, 200, 200); font-weight: bold; }");
    // The filter turns a mouse release on this label into a click (see eventFilter).
    FPnlShowHide->installEventFilter(this);
    outer->addWidget(FPnlShowHide);

    // The overlays are children of the chart, not of a layout, so they must be moved again
    // whenever the plot area can have changed.
    connect(FChart, &TXYPlot::afterDraw, this, [this] { PlaceAxisControls(); });
    connect(FChart, &TXYPlot::resized, this, [this] { PlaceAxisControls(); });
    if (FLogic != nullptr) Bind();
}

TCtlMapChart::~TCtlMapChart() {
    // Matches the condition in the constructor: bindings exist only when a logic was given.
    if (FLogic != nullptr) FLogic->Bindings().UnbindControls(*TQtBoundControl::For(this));
}

void TCtlMapChart::Bind() {
    TBindingEngine& engine = FLogic->Bindings();
    TUIStateTesk& ui = FLogic->Setup().Tesk().UIState();
    // If a variable is not found the label keeps its initial "0" and nothing is bound for it.
    const auto count = [&](const std::string& name, QLabel* label, int size) {
        if (TVariable* v = ui.FindVariable(name))
            engine.BindReadOnly(
                *v, *TQtBoundControl::For(label),
                [label, v, size](const TVariableChange&) {
                    // The label shows MapFillPercent of the variable's value against the map size
                    // given, kBaseMapSize for the base maps and kRpmMapSize for the rpm maps.
                    label->setText(QString::number(MapFillPercent(UserRead([v] { return v->IntValue(); }), size)));
                },
                FCategory);
    };
    count("RealLastPetrolMapPointIdx", FLblPetrolCount, kBaseMapSize);
    count("RealLastGasMapPointIdx", FLblGasCount, kBaseMapSize);
    for (int i = 0; i < 5; ++i) {
        count(Format("RealPetrolMapPointsCount%d", {2000 + 1000 * i}), FRpmPetrolCount[i], kRpmMapSize);
        count(Format("RealGasMapPointsCount%d", {2000 + 1000 * i}), FRpmGasCount[i], kRpmMapSize);
    }
    if (TVariable* v = ui.FindVariable("OptionMapAdaptationEnabled"))
        engine.BindReadOnly(
            *v, *TQtBoundControl::For(FPnlRpmMapsPoints),
            [this, v](const TVariableChange&) { FPnlRpmMapsPoints->setVisible(UserRead([v] { return v->IntValue(); }) > 0); },
            FCategory);
}

bool TCtlMapChart::Compatible() const {
    // False without a logic, in offline mode, or when the module is not compatible;
    // UpdateOptionAutoVerify passes it to both visibility rules.
    return FLogic != nullptr && !FLogic->OffLineMode() && FLogic->Setup().Tesk().ModuleCompatible();
}

// Returning whether anything changed lets callers collect the results of many series and repaint
// once.
bool TCtlMapChart::ReplacePoints(int series, QVector<QPointF> points) {
    QVector<QPointF>& target = FChart->Series(series).points;
    if (target == points) return false;
    target = std::move(points);
    return true;
}

void TCtlMapChart::RetranslateUI() {
    // Only the rpm group titles are set again here; each group is found as the parent of its
    // petrol count label.
    for (int i = 0; i < 5; ++i)
        if (auto* group = qobject_cast<QGroupBox*>(FRpmPetrolCount[i]->parentWidget()))
            group->setTitle(RpmGroupTitle(2000 + 1000 * i));
}

void TCtlMapChart::DrawMapChart() {
    // Drawn on every tick: the chart is painted again only when a series changed.
    bool changed = false;
    // These series are never filled by this method, so they are emptied on every call; once empty,
    // ReplacePoints returns false and costs no repaint.
    for (int s : {int(sPetrolFuelPress), int(sGasFuelPress), int(sPetrolZelt), int(sGasZelt)})
        changed |= ReplacePoints(s, {});
    for (int s = sPetrol2000; s <= sGas6000; ++s) changed |= ReplacePoints(s, {});
    const bool trends = FChBTrends->isChecked();
    if (FLogic != nullptr && FChBShowStdMaps->isChecked()) {
        const TUIStateTesk& ui = FLogic->Setup().Tesk().UIState();
        const TThreadOptions options = FLogic->Manager().ThreadOptions();
        // A base map series is shown only while its map option is among the manager's thread
        // options; any flip counts as a change.
        for (auto [s, on] : {std::pair{int(sPetrol), options.Contains(optMapPetrol)}, std::pair{int(sGas), options.Contains(optMapGas)}})
            if (FChart->Series(s).active != on) {
                FChart->Series(s).active = on;
                changed = true;
            }
        TDrawnMap petrol, gas;
        // A map whose option is off stays an empty TDrawnMap, which clears its series below.
        if (options.Contains(optMapPetrol)) petrol = BaseMap(ui, false);
        if (options.Contains(optMapGas)) gas = BaseMap(ui, true);
        changed |= ReplacePoints(sPetrol, Points(petrol.points));
        changed |= ReplacePoints(sGas, Points(gas.points));
        // The comparison runs again only when trends are on and there is no cached pair or the
        // maps differ from the cached pair, so unchanged maps are not compared on every tick.
        if (trends && !(FTrendMaps && FTrendMaps->first == petrol && FTrendMaps->second == gas)) {
            const TMapTrendComparison cmp = CompareMapTrends(petrol.points, petrol.inUse, gas.points, gas.inUse);
            changed |= ReplacePoints(sTrendPetrol, cmp.petrol ? Points(cmp.petrol->curve) : QVector<QPointF>{});
            changed |= ReplacePoints(sTrendGas, cmp.gas ? Points(cmp.gas->curve) : QVector<QPointF>{});
            changed |= ReplacePoints(sDeviation, Points(cmp.deviation));
            // When a comparison gives no ratio, the last fit ratio found stays and is still shown.
            if (cmp.ratio) FFitRatio = std::pair{*cmp.ratio, *cmp.mean};
            FTrendMaps.emplace(std::move(petrol), std::move(gas));
        }
        // Set on every drawing, so a new language shows at once.
        if (trends && FFitRatio) {
            const QString text = Q(FitRatioText(FFitRatio->first, FFitRatio->second));
            if (FLblFitRatio->text() != text) FLblFitRatio->setText(text);
        }
    } else {
        changed |= ReplacePoints(sPetrol, {});
        changed |= ReplacePoints(sGas, {});
    }
    if (!trends) {
        for (int s : {int(sTrendPetrol), int(sTrendGas), int(sDeviation)}) changed |= ReplacePoints(s, {});
        FTrendMaps.reset();
    }
    // A mismatch exists when the label is hidden with trends on or shown with trends off; only
    // then is its visibility set.
    if (FLblFitRatio->isHidden() == trends) FLblFitRatio->setVisible(trends);
    if (changed) FChart->update();
}

// Visibility relative to the chart, so the answer does not depend on whether the page itself is on
// screen.
bool TCtlMapChart::AutoVerifyVisible() const { return FAdvPanelAutoverify->isVisibleTo(FChart); }

void TCtlMapChart::UpdateOptionAutoVerify() {
    // Without a logic both stay false, so the panel and the warning are hidden.
    bool show = false, cold = false;
    if (FLogic != nullptr) {
        const TUIStateTesk& ui = FLogic->Setup().Tesk().UIState();
        const bool compatible = Compatible();
        TVariablesLockGuard lock(VariablesLock());
        show = MapAutoVerifyVisible(compatible, ui.IntValueOf("OptionAutoVerifyEnabled") != 0,
                                    ui.IntValueOf("IdlePointIsReady"), ui.IntValueOf("RealSystemState"),
                                    ui.IntValueOf("RealMalfunction") != 0, ui.IntValueOf("RealPanelOutputs"));
        cold = ReducerTooColdVisible(compatible, ui.DoubleValueOf("RealTred"));
    }
    // Each overlay is toggled and the overlays placed again only when its wanted visibility
    // differs from the current one.
    if (show != AutoVerifyVisible()) {
        FAdvPanelAutoverify->setVisible(show);
        PlaceAxisControls();
    }
    if (cold != FCollectingInfo->isVisibleTo(FChart)) {
        FCollectingInfo->setVisible(cold);
        PlaceAxisControls();
    }
}

void TCtlMapChart::SetOperatingPoint(double pcol, double tb, double verticalTop) {
    const double x = pcol + 1e-5;
    // The vertical line runs from 0 up to verticalTop at the operating point's pressure.
    bool changed = ReplacePoints(sVLine, {{x, 0}, {x, verticalTop}});
    // The horizontal line spans from 0 to the bottom axis maximum at the current injection time,
    // so it follows a maximum set by SetBottomAxisMax on the next call.
    changed |= ReplacePoints(sHLine, {{0, tb}, {FChart->Axis(TPlotAxisId::Bottom).spec.max, tb}});
    changed |= ReplacePoints(sActual, {{pcol, tb}});
    // The left axis top is at least 1: verticalTop 0.4 gives a range of 0 to 1.0, and verticalTop
    // 6.2 gives 0 to 6.2.
    const double top = std::max(verticalTop, 1.0);
    const TAxisSpec& left = FChart->Axis(TPlotAxisId::Left).spec;
    // The range is set again only when it is not already a fixed 0 to top with no increment;
    // SetAxisRange repaints, so update is needed only in the other branch.
    if (left.automatic || left.min != 0 || left.max != top || left.increment != 0)
        FChart->SetAxisRange(TPlotAxisId::Left, 0, top); // paints
    else if (changed)
        FChart->update();
}

void TCtlMapChart::SetBottomAxisMax(double max) {
    // Zero or negative maxima are ignored and the axis keeps its range; the value is written into
    // the spec directly, leaving min and increment as they are.
    if (max <= 0) return;
    TPlotAxis& axis = FChart->Axis(TPlotAxisId::Bottom);
    axis.spec.max = max;
    FChart->update();
}

void TCtlMapChart::ClearGasPoints() {
    // Only the drawn points are cleared; the next DrawMapChart fills them again from the UI state
    // if that map is still shown.
    FChart->Series(sGas).points.clear();
    FChart->update();
}

void TCtlMapChart::ClearPetrolPoints() {
    FChart->Series(sPetrol).points.clear();
    FChart->update();
}

void TCtlMapChart::PnlShowHideClick() {
    // Nothing happens until the map controls panel has been assigned.
    if (FMapControlsPanel == nullptr) return;
    FMapControlsPanel->setVisible(!FMapControlsPanel->isVisibleTo(FMapControlsPanel->parentWidget()));
    // The arrow reads ">" while the panel is visible and "<" while it is hidden, judged relative
    // to the panel's parent.
    FPnlShowHide->setText(FMapControlsPanel->isVisibleTo(FMapControlsPanel->parentWidget()) ? ">" : "<");
}

void TCtlMapChart::UpdateLegendGap() {
    // The gap is one em, the advance of 'M' in the petrol caption's current font.
    const int em = FLblPetrolPoints->fontMetrics().horizontalAdvance('M');
    // An unchanged width returns at once, so repeated font events do not re-lay the legend.
    if (FLegendGap->sizeHint().width() == em) return;
    FLegendGap->changeSize(em, 1, QSizePolicy::Fixed, QSizePolicy::Minimum);
    FPnlMapLegend->layout()->invalidate();
    if (FChart) FChart->update(); // the legend is placed again after the chart draws
}

bool TCtlMapChart::eventFilter(QObject* watched, QEvent* event) {
    // The font change is not consumed, so the label still handles it itself.
    if (watched == FLblPetrolPoints && event->type() == QEvent::FontChange)
        UpdateLegendGap();
    if (watched == FPnlShowHide && event->type() == QEvent::MouseButtonRelease) {
        PnlShowHideClick();
        // The release is consumed so the label does nothing more with it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The positions come from the plot area in chart pixels, so this runs after every draw and resize
// and after an overlay changes visibility.
void TCtlMapChart::PlaceAxisControls() {
    const QRect area = FChart->PlotArea();
    const int xmin = area.left(), xmax = area.right();
    // Sizes are refreshed first, so text or language changes are taken into account before the
    // positions are computed.
    for (QLabel* l : {FLblLeftAxis, FLblBottomAxis, FPnlLeftDescr, FPnlBottomDescr}) l->adjustSize();
    FPnlMapLegend->adjustSize();
    // When the plot area's left edge is not positive, the left-side captions, legend and warning
    // keep their last positions.
    if (xmin > 0) {
        FLblLeftAxis->move(xmin + 4, area.top() + 2);
        FPnlLeftDescr->move(FLblLeftAxis->geometry().right() + 6, area.top() + 2);
        // Half a line clear of the taller caption above it, so neither caption seems to sit on it.
        const int captions = std::max(FLblLeftAxis->geometry().bottom(), FPnlLeftDescr->geometry().bottom());
        // Example: captions ending at y 20 with a description 16 high put the legend's top at 20 +
        // 1 + 8 = 29.
        FPnlMapLegend->move(xmin + 4, captions + 1 + FPnlLeftDescr->height() / 2);
        FCollectingInfo->adjustSize();
        // The reducer warning sits 4 pixels below the legend, so it moves when the legend grows.
        FCollectingInfo->move(xmin + 4, FPnlMapLegend->geometry().bottom() + 4);
    }
    if (xmax > 0) {
        // Never lower than just above the axis line: the axis values are below it.
        const int top = std::min(FChart->height() - FLblBottomAxis->height() - 35, area.bottom() - FLblBottomAxis->height() - 4);
        FLblBottomAxis->move(xmax - FLblBottomAxis->width() - 6, top);
        // The "TOO RICH" description goes 6 pixels above the bottom axis caption, right-aligned
        // with it.
        FPnlBottomDescr->move(xmax - FPnlBottomDescr->width() - 6, FLblBottomAxis->y() - FPnlBottomDescr->height() - 6);
        FAdvPanelAutoverify->adjustSize();
        // The verification panel is right-aligned at the top of the plot area, opposite the
        // legend.
        FAdvPanelAutoverify->move(xmax - FAdvPanelAutoverify->width() - 6, area.top() + 4);
    }
}

} // namespace tesk
