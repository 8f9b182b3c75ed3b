/*
 * Builds and drives the model chart: a scroll area holding an XY plot whose series are created
 * from the kSeries table, plus floating labels, check boxes, arrow buttons and three coloured
 * panels laid over the plot. The model points live in the working copy FWork; mouse handlers, the
 * hidden read-only line edit's key filter and the arrow buttons all change them through
 * FWork.Edit, and then AfterEdit or RefreshAfterEdit redraws the points, the tilt line, the
 * multiplier and the selection marker. FSelected (the selected point index, -1 for none),
 * FDragIndex and FDeleteIndex carry a mouse gesture from press to release. While verification is
 * active, FPreventModelChanges blocks every edit path and keeps the edited series hidden.
 * PlaceAxisControls must run after any change to axis ranges or panel visibility, because the
 * overlays are positioned in plot pixels.
 */
#include "Pages/CtlModelChart.h"

#include "Services/Translation.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/QtText.h"
#include "Widgets/XYPlot.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tesk {

namespace {

// Copies the model points into plot points in the same order; an empty input gives an empty
// series.
QVector<QPointF> ToPlot(const std::vector<TModelXY>& points) {
    QVector<QPointF> v;
    v.reserve(static_cast<int>(points.size()));
    for (const TModelXY& p : points) v.push_back({p.X, p.Y});
    return v;
}

// Series in chart order: name, kind, axis, colour, marker, size, line width, value marks.
struct TSeriesSpec {
    const char* name;
    TPlotSeriesKind kind;
    TPlotAxisId axis;
    QColor colour;
    TPlotMarker marker;
    int size;
    int width;
    bool marks;
    bool pointsOnLine;
};

// The constructor adds these rows in table order, and all later code addresses series by the ms
// constants, so a row's position is what ties it to its constant; reordering rows without the enum
// breaks every lookup.
const TSeriesSpec kSeries[msCount] = {
    {"LineSeries_MOD_VLINE", TPlotSeriesKind::Line, TPlotAxisId::Left, QColor(128, 128, 128), TPlotMarker::Circle, 0, 1, false, false},
    {"LineSeries_MOD_HLINE", TPlotSeriesKind::Line, TPlotAxisId::Left, Qt::red, TPlotMarker::Circle, 0, 1, false, false},
    {"LineSeries_MOD_MULTS", TPlotSeriesKind::Line, TPlotAxisId::Right, Qt::blue, TPlotMarker::Square, 4, 1, true, true},
    {"PointSeries_MOD_MAP", TPlotSeriesKind::Point, TPlotAxisId::Left, QColor(255, 128, 0), TPlotMarker::Square, 5, 1, false, false},
    {"LineSeries_MOD_ORIG", TPlotSeriesKind::Line, TPlotAxisId::Left, QColor(0, 100, 0), TPlotMarker::Circle, 5, 1, false, true},
    {"LineSeries_MOD_POINTS", TPlotSeriesKind::Line, TPlotAxisId::Left, Qt::blue, TPlotMarker::Circle, 8, 2, true, true},
    {"PointSeries_MOD_ACTUAL", TPlotSeriesKind::Point, TPlotAxisId::Left, Qt::yellow, TPlotMarker::Diamond, 7, 1, false, false},
    {"PointSeries_MOD_REAL", TPlotSeriesKind::Point, TPlotAxisId::Left, Qt::blue, TPlotMarker::Circle, 5, 1, false, false},
    {"LineSeries_MOD_IDLE", TPlotSeriesKind::Line, TPlotAxisId::Left, QColor(0, 255, 0), TPlotMarker::Circle, 5, 2, true, true},
    {"LineSeries_MOD_ADAPT", TPlotSeriesKind::Line, TPlotAxisId::Left, Qt::red, TPlotMarker::Circle, 0, 1, false, false},
    {"PointSeries_MOD_MAP_PETROL", TPlotSeriesKind::Point, TPlotAxisId::Left, QColor(255, 128, 128), TPlotMarker::Circle, 5, 1, false, false},
    {"LineSeries_MOD_TREND_PETROL", TPlotSeriesKind::Line, TPlotAxisId::Right, Qt::red, TPlotMarker::Circle, 0, 4, false, false},
    {"LineSeries_MOD_TREND_GAS", TPlotSeriesKind::Line, TPlotAxisId::Right, QColor(0, 100, 0), TPlotMarker::Circle, 0, 4, false, false},
    {"PointSeries_MOD_S10", TPlotSeriesKind::Point, TPlotAxisId::Right, Qt::black, TPlotMarker::Circle, 5, 1, false, false},
    {"LineSeries_MOD_POINTS_ZELT", TPlotSeriesKind::Line, TPlotAxisId::Left, Qt::green, TPlotMarker::Circle, 0, 1, false, false},
    {"PointSeries_MOD_CHANGE", TPlotSeriesKind::Point, TPlotAxisId::Left, Qt::black, TPlotMarker::Circle, 7, 2, false, false},
    {"LineSeries_D1", TPlotSeriesKind::Line, TPlotAxisId::Left, Qt::black, TPlotMarker::Circle, 0, 1, false, false},
    {"LineSeries_D2", TPlotSeriesKind::Line, TPlotAxisId::Left, Qt::black, TPlotMarker::Circle, 0, 1, false, false},
    {"LineSeries_D3", TPlotSeriesKind::Line, TPlotAxisId::Left, Qt::black, TPlotMarker::Circle, 0, 1, false, false},
};

// With NoFocus, clicking an arrow does not take keyboard focus from FKeyboard, so its FocusOut
// handler does not hide the marker.
QToolButton* Arrow(const char* name, Qt::ArrowType type, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setArrowType(type);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(22, 22);
    return b;
}

// A boxed frame whose Window palette colour is painted because autoFillBackground is on; the
// children are laid out by the caller.
QFrame* Panel(const char* name, QWidget* parent, const QColor& colour) {
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameShape(QFrame::Box);
    f->setAutoFillBackground(true);
    QPalette pal = f->palette();
    pal.setColor(QPalette::Window, colour);
    f->setPalette(pal);
    return f;
}

} // namespace

// The plot is not resized with the scroll area, and only horizontal scrolling is offered, so a
// plot wider than the viewport scrolls sideways.
TCtlModelChart::TCtlModelChart(TModelWorkingCopy& work, QWidget* parent) : QWidget(parent), FWork(work) {
    setObjectName("PnlModel");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FScroll = new QScrollArea(this);
    FScroll->setObjectName("ScrBModel");
    FScroll->setWidgetResizable(false);
    FScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(FScroll);

    // The initial ranges are replaced once DrawModelChart and DrawMultiplier run; here they give
    // the first layout something to place against.
    FPlot = new TXYPlot;
    FPlot->setObjectName("ChtModel");
    FPlot->SetMargins({36, 8, 8, 22});
    FPlot->SetAxisRange(TPlotAxisId::Bottom, 0, 25, 1);
    FPlot->SetAxisRange(TPlotAxisId::Left, 0, 30, 3);
    FPlot->SetAxisRange(TPlotAxisId::Right, -5, 5, 1);
    // The multiplier's own scale on the right.
    FPlot->Axis(TPlotAxisId::Right).visible = true;
    FPlot->Axis(TPlotAxisId::Right).grid = false;
    // Series receive points later through SetPoints; only the table's style settings are applied
    // here.
    for (const TSeriesSpec& s : kSeries) {
        TPlotSeries series;
        series.name = s.name;
        series.kind = s.kind;
        series.verticalAxis = s.axis;
        series.color = s.colour;
        series.marker = s.marker;
        series.markerSize = s.size;
        series.lineWidth = s.width;
        series.valueMarks = s.marks;
        series.pointsOnLine = s.pointsOnLine;
        FPlot->AddSeries(series);
    }
    // Two-point placeholders for the cross-hair lines and one-point placeholders for the operating
    // point and the marker, which SetOperatingPoint and UpdateChangedPoint overwrite.
    FPlot->SetPoints(msVLine, {{0, 0}, {0, 0}});
    FPlot->SetPoints(msHLine, {{0, 0}, {0, 0}});
    FPlot->SetPoints(msActual, {{0, 0}});
    FPlot->SetPoints(msChange, {{0, 0}});
    // The slope line series starts inactive and hidden; nothing else in this code turns it on
    // again.
    FPlot->Series(msOrig).active = false;
    FPlot->Series(msOrig).visible = false;
    FPlot->Series(msChange).visible = false;
    FPlot->Series(msIdle).visible = false;
    FScroll->setWidget(FPlot);

    FLblLeftAxis = new QLabel(Q(_("G [msec]")), FPlot);
    FLblLeftAxis->setObjectName("LblLeftAxis");
    FLblLeftAxis->setToolTip(Q(_("Gas injection time")));
    FLblBottomAxis = new QLabel(Q(_("P [msec]")), FPlot);
    FLblBottomAxis->setObjectName("LblBottomAxis");
    FLblBottomAxis->setToolTip(Q(_("Petrol injection time")));
    FPnlRightAxis = new QFrame(FPlot);
    FPnlRightAxis->setObjectName("PnlRightAxis");
    auto* rl = new QHBoxLayout(FPnlRightAxis);
    rl->setContentsMargins(0, 0, 0, 0);
    FChBRightAxis = new QCheckBox(FPnlRightAxis);
    FChBRightAxis->setObjectName("AdvChBRightAxis");
    FChBRightAxis->setChecked(true);
    FChBRightAxis->setFocusPolicy(Qt::NoFocus);
    auto* lblRight = new QLabel(Q(_(" Multiplier")), FPnlRightAxis);
    lblRight->setObjectName("LblRightAxis");
    lblRight->setToolTip(Q(_("Multiplier for gas/petrol time")));
    rl->addWidget(FChBRightAxis);
    rl->addWidget(lblRight);
    // Only user clicks reach this slot; SetMultiplierSerieVisible changes the box programmatically
    // under a signal blocker.
    connect(FChBRightAxis, &QCheckBox::clicked, this, [this](bool on) { SetMultiplierSerieVisible(on); });

    // The edit sits far outside the widget so it cannot be seen, yet it can hold focus; the plot
    // forwards focus to it, and the event filter turns its key presses into model edits. Its text
    // mirrors the selected index, or -1.
    FKeyboard = new QLineEdit(this);
    FKeyboard->setObjectName("EdtChtModelKeyboard");
    FKeyboard->setReadOnly(true);
    FKeyboard->setText("-1");
    FKeyboard->setGeometry(-1000, 0, 40, 20);
    FKeyboard->installEventFilter(this);
    FPlot->setFocusProxy(FKeyboard);

    FPanelAutoverify = Panel("AdvPanelAutoverify", FPlot, QColor(255, 255, 192));
    auto* av = new QVBoxLayout(FPanelAutoverify);
    FLblAutoverify = new QLabel(FPanelAutoverify);
    FLblAutoverify->setObjectName("AdvLblAutoverify");
    FLblAutoverify->setWordWrap(true);
    auto* abort = new QPushButton(Q(_("Abort Auto-Setup verification")), FPanelAutoverify);
    abort->setObjectName("BtnCancelAutoverify");
    av->addWidget(FLblAutoverify);
    av->addWidget(abort);
    FPanelAutoverify->hide();
    // The abort button only emits abortVerificationClicked; hiding the panel is left to
    // SetVerification.
    connect(abort, &QPushButton::clicked, this, &TCtlModelChart::abortVerificationClicked);

    FPanelAutoSave = Panel("AdvPanelAutoSave", FPlot, QColor(230, 240, 255));
    auto* as = new QHBoxLayout(FPanelAutoSave);
    as->setContentsMargins(4, 2, 4, 2);
    auto* lblEnter = new QLabel(Q(_("Enter =")), FPanelAutoSave);
    lblEnter->setObjectName("LblModelManualWrite");
    FBtnWrite = new QPushButton(Q(_("Write")), FPanelAutoSave);
    FBtnWrite->setObjectName("BtBModelManualWrite");
    auto* lblEsc = new QLabel(Q(_("Esc =")), FPanelAutoSave);
    lblEsc->setObjectName("LblModelManualRead");
    FBtnRead = new QPushButton(Q(_("Cancel")), FPanelAutoSave);
    FBtnRead->setObjectName("BtBModelManualRead");
    as->addWidget(lblEnter);
    as->addWidget(FBtnWrite);
    as->addWidget(lblEsc);
    as->addWidget(FBtnRead);
    FPanelAutoSave->hide();
    connect(FBtnWrite, &QPushButton::clicked, this, &TCtlModelChart::writeClicked);
    connect(FBtnRead, &QPushButton::clicked, this, &TCtlModelChart::cancelClicked);

    FPanelGasMapInvalid = Panel("AdvPanelGasMapInvalid", FPlot, QColor(255, 220, 220));
    auto* gm = new QVBoxLayout(FPanelGasMapInvalid);
    gm->setContentsMargins(4, 2, 4, 2);
    auto* warning = FLblGasMapInvalidCaption = new QLabel(Q(_("Warning!")), FPanelGasMapInvalid);
    warning->setObjectName("AdvPanelGasMapInvalidCaption");
    QFont bold = warning->font();
    bold.setBold(true);
    warning->setFont(bold);
    auto* warningText =
        new QLabel(Q(_("Changing model invalidates GAS map, it will be cleared after writing settings.")), FPanelGasMapInvalid);
    warningText->setObjectName("AdvLblGasMapInvalid");
    warningText->setWordWrap(true);
    gm->addWidget(warning);
    gm->addWidget(warningText);
    // Fixed width so the wrapped warning text keeps a stable height when PlaceAxisControls stacks
    // it under the other panels.
    FPanelGasMapInvalid->setFixedWidth(260);
    FPanelGasMapInvalid->hide();

    FPnlAutoJump = new QFrame(FPlot);
    FPnlAutoJump->setObjectName("PnlAutoJump");
    auto* aj = new QHBoxLayout(FPnlAutoJump);
    aj->setContentsMargins(0, 0, 0, 0);
    FChBAutoJump = new QCheckBox(FPnlAutoJump);
    FChBAutoJump->setObjectName("AdvChBAutoJump");
    FChBAutoJump->setFocusPolicy(Qt::NoFocus);
    // Ticking Auto-Jump selects the point nearest the last operating petrol time, forcing the
    // selection even when it is already that point.
    connect(FChBAutoJump, &QCheckBox::clicked, this, [this](bool checked) {
        if (checked) AutoJumpSelectNearest(FOperatingTb, true);
    });
    auto* lblJump = new QLabel(Q(_("Auto-Jump")), FPnlAutoJump);
    lblJump->setObjectName("LblAutoJump");
    lblJump->setToolTip(Q(_("Jump to nearest model point")));
    aj->addWidget(FChBAutoJump);
    aj->addWidget(lblJump);
    FPnlAutoJump->hide();

    const struct {
        const char* name;
        Qt::ArrowType type;
        TModelKey key;
    } arrows[] = {{"BtBModelManualUp", Qt::UpArrow, TModelKey::Up},
                  {"BtBModelManualDown", Qt::DownArrow, TModelKey::Down},
                  {"BtBModelManualLeft", Qt::LeftArrow, TModelKey::Left},
                  {"BtBModelManualRight", Qt::RightArrow, TModelKey::Right}};
    // The array index is fixed: 0 Up, 1 Down, 2 Left, 3 Right; PlaceAxisControls relies on these
    // positions. Each button sends its key with an empty modifier state.
    for (int i = 0; i < 4; ++i) {
        FArrows[i] = Arrow(arrows[i].name, arrows[i].type, FPlot);
        const TModelKey key = arrows[i].key;
        connect(FArrows[i], &QToolButton::clicked, this, [this, key] { HandleKey(key, {}); });
    }

    connect(FPlot, &TXYPlot::resized, this, [this] { PlaceAxisControls(); });
    // Ignored while verification is active. The hit test looks for a point under the cursor; a
    // miss gives -1.
    connect(FPlot, &TXYPlot::mousePressed, this, [this](QMouseEvent* e) {
        if (FPreventModelChanges) return;
        const QPointF v = MouseValue(e->position().toPoint());
        auto points = FWork.Points();
        const int hit = LocateExact(points, v.x(), v.y());
        if (e->button() == Qt::RightButton) {
            // A right click on an existing point does nothing while the model has room for more
            // points; otherwise InsertModelPointAt decides what to insert.
            if (hit >= 0 && static_cast<int>(points.size()) < kModelPointCount) return;
            const TModelEditResult r = FWork.Edit([&](std::vector<TModelXY>& p) { return InsertModelPointAt(p, v.x(), v.y()); });
            AfterEdit(r);
            return;
        }
        if (e->button() != Qt::LeftButton) return;
        // A left click selects the hit point, or clears the selection on a miss.
        FSelected = hit;
        if (e->modifiers() & Qt::ControlModifier) {
            const int count = static_cast<int>(points.size());
            // Ctrl+click marks only an interior point for deletion, never the first or last; the
            // deletion waits for the release. On end points or empty space it beeps instead.
            // Either way no drag follows.
            if (hit > 0 && hit < count - 1) {
                FDeleteIndex = hit;
                FSelected = -1;
            } else {
                emit beep();
            }
            FDragIndex = -1;
            return;
        }
        // A plain left press on a point arms a drag; the drag itself starts only when the plot
        // reports dragStarted.
        FDragIndex = hit;
        UpdateChangedPoint();
    });
    connect(FPlot, &TXYPlot::dragStarted, this, [this](QPoint) { FDragging = FDragIndex >= 0; });
    connect(FPlot, &TXYPlot::mouseMoved, this, [this](QMouseEvent* e) {
        if (FPreventModelChanges) return;
        const QPointF v = MouseValue(e->position().toPoint());
        if (FDragging && FDragIndex >= 0) {
            const int i = FDragIndex;
            // Each movement is one edit; the manual-change mark and the redraw follow only when
            // the edit result converts to true.
            if (FWork.Edit([&](std::vector<TModelXY>& p) { return DragModelPoint(p, i, v.x(), v.y()); })) {
                if (FSource.markManualChange) FSource.markManualChange();
                RefreshAfterEdit();
            }
            return;
        }
        // Without a drag, the cursor only shows whether a point lies under the mouse.
        FPlot->setCursor(LocateExact(FWork.Points(), v.x(), v.y()) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    });
    connect(FPlot, &TXYPlot::mouseReleased, this, [this](QMouseEvent* e) {
        if (FPreventModelChanges) return;
        const QPointF v = MouseValue(e->position().toPoint());
        // The drag state is read and cleared first, so every release ends the gesture even when
        // the branches below return early.
        const bool dragged = FDragging;
        FDragging = false;
        FDragIndex = -1;
        // Completes a Ctrl+click deletion armed on the press; the selection then moves to the
        // point nearest the release's x value.
        if (e->button() == Qt::LeftButton && FDeleteIndex >= 0) {
            const int i = FDeleteIndex;
            FDeleteIndex = -1;
            TModelEditResult r = FWork.Edit([&](std::vector<TModelXY>& p) { return DeleteModelPoint(p, i); });
            r.selection = LocateNearest(FWork.Points(), v.x());
            AfterEdit(r);
            return;
        }
        // With nothing selected, or after a Ctrl+click that armed no deletion, the selection falls
        // back to the nearest point by x.
        if (FSelected < 0 || (e->button() == Qt::LeftButton && (e->modifiers() & Qt::ControlModifier)))
            FSelected = LocateNearest(FWork.Points(), v.x());
        UpdateChangedPoint();
        if (dragged) HideMarkerUnlessEditing();
    });
}

// Converts through the axes of the model point series, so the result is in petrol time and gas
// time units.
QPointF TCtlModelChart::MouseValue(const QPoint& pos) const { return FPlot->PixelToValue(msPoints, QPointF(pos)); }

// With refreshPoints the working copy is reloaded from the variables up to
// FindLastPointForModelChart's index, inclusive (a result of -1 gives no points), and the series
// msPointsZelt is emptied. Otherwise the current working copy is redrawn as it is.
void TCtlModelChart::DrawModelChart(bool refreshPoints, const std::vector<TModelXY>& idle,
                                    const std::vector<TModelXY>& petrolMarks) {
    std::vector<TModelXY> points;
    double greatest = 0;
    const std::vector<TModelXY> vars = FSource.variables ? FSource.variables() : std::vector<TModelXY>{};
    if (refreshPoints) {
        const int last = FindLastPointForModelChart(vars, {});
        for (int i = 0; i <= last; ++i) points.push_back(vars[static_cast<size_t>(i)]);
        FWork.SetPoints(points);
        FPlot->SetPoints(msPointsZelt, {});
    } else {
        points = FWork.Points();
    }
    // The left axis top follows the largest gas time among the points; with no points it starts
    // from 0.
    for (const TModelXY& p : points) greatest = std::max(greatest, p.Y);
    FPlot->SetPoints(msPoints, ToPlot(points));
    FPlot->SetPoints(msIdle, ToPlot(idle));
    FPlot->SetPoints(msAdapt, {});
    FPlot->SetPoints(msMapPetrol, ToPlot(petrolMarks));
    UpdateTiltLine();
    const double leftMax = ModelLeftAxisMax(greatest);
    FPlot->SetAxisRange(TPlotAxisId::Left, 0, leftMax, 3);
    // Must come after the left axis range is set, since the right axis is scaled from it.
    DrawMultiplier();
    UpdateChangedPoint();
    // Placed here rather than while painting: moving children inside a paint asks for another.
    PlaceAxisControls();
}

// Steps are counted as left max divided by left increment, and the right axis spans that many
// units from its current minimum. Example: left 0..30 by 3 gives 10 steps, so a right minimum of
// -5 gives -5..5 by 1 and the grid lines coincide. An increment of 0 falls back to 3.
void TCtlModelChart::DrawMultiplier() {
    FPlot->SetPoints(msMults, ToPlot(ModelMultiplier(FWork.Points())));
    // The right axis takes as many steps as the left one.
    const TAxisSpec& left = FPlot->Axis(TPlotAxisId::Left).spec;
    const double rightMin = FPlot->Axis(TPlotAxisId::Right).spec.min;
    FPlot->SetAxisRange(TPlotAxisId::Right, rightMin, rightMin + left.max / (left.increment > 0 ? left.increment : 3), 1);
}

// Keeps the tilt for later use; when the slope line has no points, the series keeps its previous
// points.
void TCtlModelChart::UpdateTiltLine() {
    const auto points = FWork.Points();
    const TSlopeLine line = ModelSlopeLine(points, -1, FPlot->Axis(TPlotAxisId::Bottom).spec.max);
    FTilt = line.tilt;
    if (!line.points.empty()) FPlot->SetPoints(msOrig, ToPlot(line.points));
}

// With the multiplier hidden, the trends stay empty, so both trend series are cleared rather than
// left stale.
void TCtlModelChart::CalculateTrendsX3() {
    TModelTrends trends;
    if (MultiplierSerieVisible()) {
        const bool sensing = FSource.changesSensing && FSource.changesSensing();
        trends = ModelTrendsX3({true, sensing, FSource.maps ? FSource.maps() : TModelMaps{}});
    }
    FPlot->SetPoints(msTrendPetrol, ToPlot(trends.petrol));
    FPlot->SetPoints(msTrendGas, ToPlot(trends.gas));
}

void TCtlModelChart::SetCalculatedPoints(const std::vector<TModelXY>& points) { FPlot->SetPoints(msMap, ToPlot(points)); }

// The lines span the current axis ranges, so call this after any redraw that changes them. The
// vertical line sits a tiny offset right of tb. tb is kept for Auto-Jump.
void TCtlModelChart::SetOperatingPoint(double tb, double tg) {
    FOperatingTb = tb;
    const double leftMax = FPlot->Axis(TPlotAxisId::Left).spec.max;
    const double bottomMax = FPlot->Axis(TPlotAxisId::Bottom).spec.max;
    FPlot->SetPoints(msVLine, {{tb + 1e-5, 0}, {tb + 1e-5, leftMax}});
    FPlot->SetPoints(msHLine, {{0, tg}, {bottomMax, tg}});
    FPlot->SetPoints(msActual, {{tb, tg}});
}

void TCtlModelChart::SetCalculatedColor(const QColor& colour) {
    FPlot->Series(msMap).color = colour;
    FPlot->update();
}

QColor TCtlModelChart::CalculatedColor() const { return FPlot->Series(msMap).color; }

// Hides every edited series first. When the panel is turned off, the normal set is shown again:
// the multiplier and trends follow the Multiplier box, idle follows the last SetIdleModelActive
// call, and the slope line stays hidden.
void TCtlModelChart::SetVerification(bool active, const QString& message) {
    FPanelAutoverify->setVisible(active);
    FLblAutoverify->setText(message);
    for (int s : {msPoints, msMults, msOrig, msReal, msChange, msIdle, msMap, msAdapt, msTrendPetrol, msTrendGas, msD1, msD2, msD3})
        FPlot->Series(s).visible = false;
    if (!active) {
        for (int s : {msPoints, msReal, msMap, msVLine, msHLine, msActual, msAdapt}) FPlot->Series(s).visible = true;
        for (int s : {msMults, msTrendPetrol, msTrendGas}) FPlot->Series(s).visible = MultiplierSerieVisible();
        FPlot->Series(msIdle).visible = FIdleActive;
    }
    FPnlRightAxis->setVisible(!active);
    // While active, all mouse and key edits return early, and the selection and any pending
    // Ctrl+click deletion are dropped so nothing resumes afterwards.
    FPreventModelChanges = active;
    if (active) {
        FSelected = -1;
        FDeleteIndex = -1;
    }
    UpdateChangedPoint();
    PlaceAxisControls();
}

// The flag is always stored, so SetVerification(false) can restore the series; visibility changes
// only outside verification.
void TCtlModelChart::SetIdleModelActive(bool active) {
    FIdleActive = active;
    if (!FPreventModelChanges) {
        FPlot->Series(msIdle).visible = active;
        FPlot->update();
    }
}

void TCtlModelChart::SetPanelAutoSaveVisible(bool visible) {
    FPanelAutoSave->setVisible(visible);
    FPnlAutoJump->setVisible(visible);
    PlaceAxisControls();
}

// Uses isHidden, so the result reflects this panel's own flag even when the chart itself is not on
// screen.
bool TCtlModelChart::PanelAutoSaveVisible() const { return !FPanelAutoSave->isHidden(); }

void TCtlModelChart::SetGasMapWarningVisible(bool visible) {
    FPanelGasMapInvalid->setVisible(visible);
    PlaceAxisControls();
}

void TCtlModelChart::SetGasMapWarningCaptionShown(bool shown) {
    // When not shown, the caption becomes a single space instead of an empty string.
    FLblGasMapInvalidCaption->setText(shown ? Q(_("Warning!")) : QString(" "));
}

QString TCtlModelChart::GasMapWarningCaption() const { return FLblGasMapInvalidCaption->text(); }

bool TCtlModelChart::VerificationPanelVisible() const { return !FPanelAutoverify->isHidden(); }

void TCtlModelChart::SetVerificationMessage(const QString& message) {
    // Calls setText only when the text differs.
    if (FLblAutoverify->text() != message) FLblAutoverify->setText(message);
}

void TCtlModelChart::SetWriteBold(bool bold) {
    QFont f = FBtnWrite->font();
    f.setBold(bold);
    FBtnWrite->setFont(f);
}

bool TCtlModelChart::MultiplierSerieVisible() const { return FChBRightAxis->isChecked(); }

// The box is updated under a signal blocker. During verification the series stay hidden, but the
// box still records the choice, which SetVerification(false) applies.
void TCtlModelChart::SetMultiplierSerieVisible(bool visible) {
    const QSignalBlocker block(FChBRightAxis);
    FChBRightAxis->setChecked(visible);
    if (!FPreventModelChanges)
        for (int s : {msMults, msTrendPetrol, msTrendGas}) FPlot->Series(s).visible = visible;
    FPlot->update();
}

// Auto-Jump counts as on only while the Write/Cancel panel is showing, even if the box stays
// ticked.
bool TCtlModelChart::AutoJumpEnabled() const { return FChBAutoJump->isChecked() && PanelAutoSaveVisible(); }

// Does nothing when the box already has that state; turning it on jumps to the nearest point at
// once.
void TCtlModelChart::SetAutoJumpEnabled(bool enabled) {
    if (enabled == FChBAutoJump->isChecked()) return;
    SafeSetChecked(FChBAutoJump, enabled);
    if (enabled) AutoJumpSelectNearest(FOperatingTb, true);
}

// Reselecting the same point is skipped unless forced, because Select restarts the marker's white
// phase and takes focus.
void TCtlModelChart::AutoJumpSelectNearest(double tb, bool forceSelect) {
    if (FPreventModelChanges) return;
    const int nearest = LocateNearest(FWork.Points(), tb);
    if (forceSelect || nearest != FSelected) Select(nearest);
}

void TCtlModelChart::Select(int index) {
    FSelected = index;
    UpdateChangedPoint();
}

void TCtlModelChart::HideChangedPoint() {
    FSelected = -1;
    UpdateChangedPoint();
}

// Edit mode means a point is selected and the marker is shown; EditModeActive also needs focus on
// the hidden edit or on Write.
bool TCtlModelChart::EditMode() const { return FSelected >= 0 && FPlot->Series(msChange).visible; }

bool TCtlModelChart::EditModeActive() const { return EditMode() && (FKeyboard->hasFocus() || FBtnWrite->hasFocus()); }

// Turning it on selects a middle point: with 7 points a is 6 and the index is 5/2+1 = 3; with 3
// points it is 1. With fewer than 3 points nothing is selected.
void TCtlModelChart::SetEditMode(bool value) {
    if (value == FPlot->Series(msChange).visible) return;
    if (value) {
        const int a = static_cast<int>(FWork.Count()) - 1;
        if (a > 1) Select((a - 1) / 2 + 1);
    } else {
        HideChangedPoint();
    }
}

double TCtlModelChart::LeftAxisMax() const { return FPlot->Axis(TPlotAxisId::Left).spec.max; }

void TCtlModelChart::SetMarkerWhite(bool white) {
    FMarkerWhite = white;
    FPlot->Series(msChange).color = white ? QColor(Qt::white) : QColor(Qt::blue);
    FPlot->update();
}

// Clamps the selection to the last index, so it becomes -1 when the model is empty, before
// indexing the points.
void TCtlModelChart::UpdateChangedPoint() {
    const auto points = FWork.Points();
    FSelected = std::min(FSelected, static_cast<int>(points.size()) - 1);
    TPlotSeries& marker = FPlot->Series(msChange);
    if (FSelected < 0 || FPreventModelChanges) {
        marker.visible = false;
    } else {
        const TModelXY& p = points[static_cast<size_t>(FSelected)];
        FPlot->SetPoints(msChange, {{p.X, p.Y}});
        marker.visible = true;
        // Focus moves to the hidden edit so the arrow and page keys reach the event filter.
        FKeyboard->setFocus();
        // A moved or newly selected point shows white for a whole blink period first.
        FMarkerTick = Now();
        SetMarkerWhite(true);
    }
    // The edit's text reports -1 while verification blocks edits, even if FSelected is set.
    FKeyboard->setText(QString::number(FPreventModelChanges ? -1 : FSelected));
    FPlot->update();
    emit markerChanged();
}

// During automatic saving, the points go to the variables only when the caller passes
// copyInAutoSave.
void TCtlModelChart::CopyModelCoordinates(bool copyInAutoSave) {
    const bool autoSaving = FSource.autoSaving && FSource.autoSaving();
    if (autoSaving && !copyInAutoSave) return;
    if (FSource.storeVariables) FSource.storeVariables(FWork.Points());
}

// Order matters: the tilt line and multiplier read the edited points, and UpdateChangedPoint
// re-clamps the selection before edited is emitted.
void TCtlModelChart::RefreshAfterEdit() {
    // Without automatic saving the edit goes straight to the variables.
    CopyModelCoordinates(false);
    FPlot->SetPoints(msPoints, ToPlot(FWork.Points()));
    UpdateTiltLine();
    DrawMultiplier();
    UpdateChangedPoint();
    emit edited();
}

// The result's selection is applied when it names a point, and also whenever the model changed,
// even if it is -1. A change triggers a full redraw; otherwise only the marker is refreshed.
void TCtlModelChart::AfterEdit(const TModelEditResult& r) {
    if (r.beep) emit beep();
    if (r.changed && FSource.markManualChange) FSource.markManualChange();
    if (r.selection >= 0 || r.changed) FSelected = r.selection;
    if (r.changed) RefreshAfterEdit();
    else UpdateChangedPoint();
}

// Needs a selected point. The left axis top is passed to ApplyModelKey. Move and tilt signals go
// out before the redraw in AfterEdit.
void TCtlModelChart::HandleKey(TModelKey key, const TModelKeyState& state) {
    if (FPreventModelChanges || FSelected < 0) return;
    const int a = FSelected;
    const double leftMax = LeftAxisMax();
    const TModelEditResult r = FWork.Edit([&](std::vector<TModelXY>& p) { return ApplyModelKey(p, a, key, state, leftMax); });
    if (r.move != TUpDownButton::Other) emit moveModel(r.move);
    if (r.tilt != TUpDownButton::Other) emit tiltModel(r.tilt);
    AfterEdit(r);
}

// The marker stays while the hidden edit has focus or a manual change is in progress; otherwise it
// is hidden without clearing FSelected.
void TCtlModelChart::HideMarkerUnlessEditing() {
    if (QApplication::focusWidget() == FKeyboard || (FSource.manualChange && FSource.manualChange())) return;
    FPlot->Series(msChange).visible = false;
    FPlot->update();
    emit markerChanged();
}

// Focus loss on the hidden edit may hide the marker; the event is not consumed.
bool TCtlModelChart::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FKeyboard && event->type() == QEvent::FocusOut) HideMarkerUnlessEditing();
    if (watched == FKeyboard && event->type() == QEvent::KeyPress) {
        auto* e = static_cast<QKeyEvent*>(event);
        TModelKey key = TModelKey::Other;
        switch (e->key()) {
        case Qt::Key_PageUp: key = TModelKey::PageUp; break;
        case Qt::Key_PageDown: key = TModelKey::PageDown; break;
        case Qt::Key_Left: key = TModelKey::Left; break;
        case Qt::Key_Right: key = TModelKey::Right; break;
        case Qt::Key_Up: key = TModelKey::Up; break;
        case Qt::Key_Down: key = TModelKey::Down; break;
        case Qt::Key_Insert: key = TModelKey::Insert; break;
        case Qt::Key_Delete: key = TModelKey::Delete; break;
        // Unmapped keys are not consumed, so Enter, Esc and the rest take their normal route.
        default: return false;
        }
        const Qt::KeyboardModifiers m = e->modifiers();
        const Qt::MouseButtons buttons = QApplication::mouseButtons();
        // The modifiers come from the key event, but the mouse buttons are read from the
        // application state at the time of the key press.
        HandleKey(key, {.shift = (m & Qt::ShiftModifier) != 0,
                        .ctrl = (m & Qt::ControlModifier) != 0,
                        .otherModifiers = (m & (Qt::AltModifier | Qt::MetaModifier)) != 0,
                        .leftButtonDown = (buttons & Qt::LeftButton) != 0,
                        .rightButtonDown = (buttons & Qt::RightButton) != 0});
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TCtlModelChart::PlaceAxisControls() {
    // Pixel x of the bottom axis ends; while they are not positive, the labels keep their old
    // places.
    const QPointF minPx = FPlot->ValueToPixel(msPoints, {FPlot->Axis(TPlotAxisId::Bottom).spec.min, 0});
    const QPointF maxPx = FPlot->ValueToPixel(msPoints, {FPlot->Axis(TPlotAxisId::Bottom).spec.max, 0});
    const int xmin = static_cast<int>(std::lround(minPx.x()));
    const int xmax = static_cast<int>(std::lround(maxPx.x()));
    const QRect area = FPlot->PlotArea();
    FLblLeftAxis->adjustSize();
    FLblBottomAxis->adjustSize();
    FPnlRightAxis->adjustSize();
    if (xmin > 0) FLblLeftAxis->move(xmin + 6, area.top() + 2);
    if (xmax > 0) {
        // Just above the bottom axis line, clear of its numbers.
        FLblBottomAxis->move(xmax - FLblBottomAxis->width() - 3, area.top() + area.height() - FLblBottomAxis->height() - 2);
        FPnlRightAxis->move(xmax - FPnlRightAxis->width() - 3, area.top() + 2);
        // An inverted T at the lower right, above the bottom axis label.
        const int w = FArrows[3]->width(), g = 2;
        const int row = FLblBottomAxis->y() - FArrows[0]->height() - 2;
        FArrows[3]->move(xmax - 2 - w, row);
        FArrows[1]->move(xmax - 2 - 2 * (g + w), row);
        FArrows[0]->move(xmax - 2 - 2 * (g + w), row - FArrows[0]->height() - g);
        FArrows[2]->move(xmax - 2 - 3 * (g + w), row);
    }
    FPanelAutoSave->adjustSize();
    // The Write/Cancel panel and the Auto-Jump box are stacked below the left axis label.
    FPanelAutoSave->move(xmin + 6, area.top() + 24);
    FPnlAutoJump->adjustSize();
    FPnlAutoJump->move(xmin + 6, area.top() + 28 + FPanelAutoSave->height());
    FPanelGasMapInvalid->adjustSize();
    // Below the Write / Cancel panel and the auto-jump box while they show.
    FPanelGasMapInvalid->move(xmin + 6, FPnlAutoJump->isHidden() ? area.top() + 24 : FPnlAutoJump->y() + FPnlAutoJump->height() + 4);
    // Wide enough for the abort button's caption, and as high as its wrapped message needs.
    const int verifyWidth = std::min(std::max(area.width() - 8, 0), std::max(FPanelAutoverify->layout()->minimumSize().width(), area.width() / 2));
    FPanelAutoverify->setFixedWidth(verifyWidth);
    FPanelAutoverify->setFixedHeight(FPanelAutoverify->layout()->hasHeightForWidth()
                                         ? FPanelAutoverify->layout()->totalHeightForWidth(verifyWidth)
                                         : FPanelAutoverify->sizeHint().height());
    // Centred in the plot area both ways.
    FPanelAutoverify->move(area.left() + (area.width() - FPanelAutoverify->width()) / 2,
                           area.top() + (area.height() - FPanelAutoverify->height()) / 2);
}

} // namespace tesk
