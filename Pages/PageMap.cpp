/*
 * Shows the fuel maps on a chart between an RPM correction row above and a Pcol correction row
 * below, with a fixed-width options panel at its right and a floating ZERA table panel the user
 * can drag and collapse. When a logic is given, MakeBindings ties each control to a variable of
 * the Tesk module's UI state. The controller's clear-map events reach the chart through hooks set
 * in InitDependencies. While the page is active, SetThreadOptions asks the manager for the map
 * options and runs a half-second beep timer, and UpdateCyclicValues reads the variables under the
 * variables lock, then draws the operating point and colours the ZERA cells outside it. UpdateUI
 * copies the page's sections from device state and recounts the petrol map points when flagged,
 * and SettingsAction reads, writes or resets the calibration map and both correction blocks.
 */
#include "Pages/PageMap.h"

#include "Application/core/Controller.h"
#include "Application/core/Logic.h"
#include "Application/core/SettingsFile.h"
#include "Binding/BindingEngine.h"
#include "Device/Manager.h"
#include "Model/UserWrite.h"
#include "Pages/CorrectionsBinding.h"
#include "Pages/CtlMapChart.h"
#include "Pages/core/MapRules.h"
#include "Services/Common.h"
#include "Services/Format.h"
#include "Services/Translation.h"
#include "Services/UserInterface.h"
#include "Tesk/TeskCommands.h"
#include "Tesk/TeskMaps.h"
#include "Tesk/TeskModule.h"
#include "Tesk/TeskUIState.h"
#include "Teskapp/ExtraHints.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/CorrectionRow.h"
#include "Widgets/CtlCorrections.h"
#include "Widgets/QtText.h"
#include "Widgets/ReleaseGates.h"
#include "Widgets/XYPlot.h"
#include "ui/QtBoundControl.h"
#include "Services/TranslationMark.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace tesk {

namespace {

// Translates a text and converts the result to a QString; every translated caption on this page
// goes through it.
QString T(const char* text) { return Q(_(text)); }
// Tags every binding this page makes, and is also handed to the chart and to the corrections
// binding.
constexpr const char* kCategory = "PageMap";
// The ZERA panel's height with only its title bar showing; it is also the panel's minimum height,
// and SetZeraExpanded and UpdateControlSize compare against it to tell a collapsed panel from an
// expanded one.
constexpr int kZeraCollapsedHeight = 23;
// The ZERA table's fixed cells: the corner, the RPM columns and the load rows.
constexpr const char* kZeraCorner = N_("Tb\\Rpm");
// Column captions are plain numbers and are never translated, unlike the corner and the row
// captions.
constexpr const char* kZeraColumns[] = {"2000", "3000", "4000", "5000", "6000"};
// Marked with N_ so the texts are collected for translation but translated only when a cell is
// filled, which lets RetranslateUI refill them in a new language.
constexpr const char* kZeraRows[] = {N_("Very low"), N_("Low"), N_("Medium"), N_("High"), N_("Very high")};

// A fixed cell's text in the current language (the numbers stay as they are).
QString ZeraFixedCellText(int row, int column) {
    // Row 0 is the header row: column 0 gets the corner text and column c gets kZeraColumns[c -
    // 1], so (0, 3) gives "4000". Any other row gets kZeraRows[row - 1], so (2, 0) gives the
    // translated "Low"; callers pass only header cells, where row or column is 0.
    if (row == 0) return column == 0 ? T(kZeraCorner) : Q(kZeraColumns[column - 1]);
    return T(kZeraRows[row - 1]);
}

// Paints the widget's own window background in one colour; without setAutoFillBackground the
// palette colour would not be drawn behind a plain widget.
void Fill(QWidget* w, const QColor& colour) {
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colour);
    w->setPalette(pal);
    w->setBackgroundRole(QPalette::Window);
}

// Sets the object name and returns the same widget, so a control is created, named and stored in
// one expression; release gates and findChild look controls up by these names.
template <class W>
W* Named(W* w, const char* name) {
    w->setObjectName(name);
    return w;
}

// A named check box with a translated caption.
QCheckBox* Check(const char* name, const char* text, QWidget* parent) { return Named(new QCheckBox(T(text), parent), name); }

// The sections UpdateUI copies from device state each time the page becomes active: the
// calibration map, the petrol and gas maps with their per-RPM maps, both correction curves and the
// ZERA corrections.
const TSectionNames kCopySections{snAppCalibrMap,     snAppMapPetrol,     snAppMapGas,        snAppCorrRpm,
                                  snAppCorrPcol,      snAppMapPetrol2000, snAppMapPetrol3000, snAppMapPetrol4000,
                                  snAppMapPetrol5000, snAppMapPetrol6000, snAppMapGas2000,    snAppMapGas3000,
                                  snAppMapGas4000,    snAppMapGas5000,    snAppMapGas6000,    snAppAdaptCorrsB1};

} // namespace

// Controls are built before MakeBindings, which needs them to exist. The beep timer is only
// created here; RunBeepTimer starts it. Without a logic the page still builds its controls but
// makes no bindings.
TPageMap::TPageMap(TLogic* logic, TController* controller, QWidget* parent)
    : TBasePage("PageMap", true, parent), FLogic(logic), FController(controller) {
    BuildControls();
    BuildZeraPanel();
    FBeepTimer = new QTimer(this);
    FBeepTimer->setObjectName("TimerCorrectRpmBeep");
    FBeepTimer->setInterval(500);
    connect(FBeepTimer, &QTimer::timeout, this, [this] { BeepTick(); });
    if (FLogic != nullptr) MakeBindings();
    AfterCreation(logic);
}

// Overlays are removed first; then, with a logic, the bindings tied to this page's bound control
// are released before the widgets are destroyed.
TPageMap::~TPageMap() {
    RemoveControlOverlays(this);
    if (FLogic != nullptr) FLogic->Bindings().UnbindControls(*TQtBoundControl::For(this));
}

// Stacks the RPM correction row, a stretched middle band holding the chart and the options panel,
// and the Pcol correction row, with no margins.
void TPageMap::BuildControls() {
    auto* page = new QVBoxLayout(PnlPage());
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(2);
    FPnlRpmCorr = Named(new QFrame(PnlPage()), "PnlRpmCorr");
    page->addWidget(FPnlRpmCorr);
    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    page->addLayout(middle, 1);
    FPnlPcolCorr = Named(new QFrame(PnlPage()), "PnlPcolCorr");
    page->addWidget(FPnlPcolCorr);

    // The chart gets the logic as passed, which may be null.
    FCtlMap = new TCtlMapChart(FLogic, kCategory, PnlPage());
    middle->addWidget(FCtlMap, 1);

    FPnlControls = Named(new QWidget(PnlPage()), "PnlControls");
    Fill(FPnlControls, QColor(166, 202, 240));
    // As designed, or as wide as a longer translation of its captions needs.
    FPnlControls->setMinimumWidth(230);
    // Fixed horizontal policy: the chart takes all width the panel leaves over.
    FPnlControls->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    middle->addWidget(FPnlControls);
    // The options panel is handed to the chart as its map controls panel.
    FCtlMap->SetMapControlsPanel(FPnlControls);
    // Cancelling the automatic verification goes to the controller; without a controller the
    // button does nothing.
    connect(FCtlMap->CancelAutoverifyButton(), &QPushButton::clicked, this, [this] {
        if (FController) FController->ActCalibrationAbortAutoVerifyExecute();
    });
    auto* pnlMapControls = Named(new QWidget(FPnlControls), "PnlMapControls");
    auto* outer = new QVBoxLayout(FPnlControls);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->addWidget(pnlMapControls);
    outer->addStretch(1);
    auto* c = new QVBoxLayout(pnlMapControls);
    c->setContentsMargins(0, 0, 0, 0);

    FBtnMapReadFromConfig = Named(new QPushButton(T("PETROL map from file..."), pnlMapControls), "BtnMapReadFromConfig");
    FBtnMapReadFromConfig->setToolTip(T("Read PETROL map from file"));
    connect(FBtnMapReadFromConfig, &QPushButton::clicked, this, [this] { ReadPetrolMapFromFile(); });
    c->addWidget(FBtnMapReadFromConfig);

    // The RPM range combos take their items from MinRpmForMapItems and MaxRpmForMapItems and are
    // bound in MakeBindings. The "From" and "To" labels exist, so they can be found by name, but
    // stay hidden.
    auto* range = Named(new QGroupBox(T("Collect in RPM range"), pnlMapControls), "GrBMapRpmRange");
    auto* rl = new QGridLayout(range);
    FCmBMinRpm = Named(new QComboBox(range), "CmBMinRpmForMap");
    for (int v : MinRpmForMapItems()) FCmBMinRpm->addItem(QString::number(v));
    FCmBMaxRpm = Named(new QComboBox(range), "CmBMaxRpmForMap");
    for (int v : MaxRpmForMapItems()) FCmBMaxRpm->addItem(QString::number(v));
    auto* from = Named(new QLabel(T("From"), range), "LblLowRpmForMap");
    auto* to = Named(new QLabel(T("To"), range), "LblHighRpmForMap");
    from->hide();
    to->hide();
    rl->addWidget(FCmBMinRpm, 0, 0);
    rl->addWidget(new QLabel("-", range), 0, 1);
    rl->addWidget(FCmBMaxRpm, 0, 2);
    // Checked by default; each click lets RunBeepTimer start or stop the timer, which also needs
    // the page to be active.
    FChBRpmMapBeep = Check("ChBRpmMapBeep", "Sounds for RPM", range);
    FChBRpmMapBeep->setChecked(true);
    rl->addWidget(FChBRpmMapBeep, 1, 0, 1, 3);
    connect(FChBRpmMapBeep, &QCheckBox::clicked, this, [this] { RunBeepTimer(); });
    c->addWidget(range);

    auto* accuracy = Named(new QGroupBox(T("Collecting maps accuracy"), pnlMapControls), "GrBMapAccuracy");
    auto* al = new QHBoxLayout(accuracy);
    auto* less = Named(new QPushButton("-", accuracy), "BtnConfCollMapPointAccuracyLess");
    auto* more = Named(new QPushButton("+", accuracy), "BtnConfCollMapPointAccuracyMore");
    for (QPushButton* b : {less, more}) b->setFixedWidth(24);
    // Moves in steps of 5 from 5 to 25 and starts at 10, so it has five positions; MakeBindings
    // binds its position to MapCollectingPointsDelay.
    FTrBAccuracy = Named(new QSlider(Qt::Horizontal, accuracy), "TrBConfCollectingMapPointsAccuracy");
    FTrBAccuracy->setRange(5, 25);
    FTrBAccuracy->setSingleStep(5);
    FTrBAccuracy->setPageStep(5);
    FTrBAccuracy->setTickInterval(5);
    FTrBAccuracy->setTickPosition(QSlider::TicksBelow);
    FTrBAccuracy->setValue(10);
    // The buttons act as the user's own move of the track bar, so its binding writes the value.
    connect(less, &QPushButton::clicked, this, [this] { FTrBAccuracy->triggerAction(QAbstractSlider::SliderSingleStepSub); });
    // Plus and minus buttons, each 24 pixels wide.
    connect(more, &QPushButton::clicked, this, [this] { FTrBAccuracy->triggerAction(QAbstractSlider::SliderSingleStepAdd); });
    al->addWidget(less);
    al->addWidget(FTrBAccuracy, 1);
    al->addWidget(more);
    c->addWidget(accuracy);

    // The ZERA adaptation group: the enable and lock boxes, the maximum correction, the two clear
    // buttons and the box that shows the ZERA table.
    FGrBMapAdaptation = Named(new QGroupBox(T("ZERA - Map adaptation"), pnlMapControls), "GrBMapAdaptation");
    auto* zl = new QGridLayout(FGrBMapAdaptation);
    FChBMapAdaptation = Check("ChBMapAdaptation", "Enable", FGrBMapAdaptation);
    FChBMapAdaptation->setToolTip(T("Enable/disable ZERA - Map adaptation"));
    FChBLockMapAdaptation = Check("ChBLockMapAdaptation", "Lock", FGrBMapAdaptation);
    FChBLockMapAdaptation->setToolTip(T("Lock/unlock ZERA - Map adaptation"));
    zl->addWidget(FChBMapAdaptation, 0, 0);
    zl->addWidget(FChBLockMapAdaptation, 0, 1);
    FPnlMapAdaptMaxCorr = Named(new QWidget(FGrBMapAdaptation), "PnlMapAdaptMaxCorr");
    auto* ml = new QHBoxLayout(FPnlMapAdaptMaxCorr);
    ml->setContentsMargins(0, 0, 0, 0);
    ml->addWidget(Named(new QLabel(T("Max. corr."), FPnlMapAdaptMaxCorr), "LblMapAdaptMaxCorr"));
    // The read-only edit shows the number, because ShowArrowsOnly leaves the spin box only its
    // arrows; it starts at "20" to match the spin box's default.
    FYedMapAdaptMaxCorr = Named(new QLineEdit(FPnlMapAdaptMaxCorr), "YedMapAdaptMaxCorr");
    FYedMapAdaptMaxCorr->setReadOnly(true);
    FYedMapAdaptMaxCorr->setFixedWidth(30);
    FYedMapAdaptMaxCorr->setAlignment(Qt::AlignRight);
    FUpDMapAdaptMaxCorr = Named(new QSpinBox(FPnlMapAdaptMaxCorr), "UpDMapAdaptMaxCorr");
    // Range 2 to 25 percent, default 20.
    FUpDMapAdaptMaxCorr->setRange(2, 25);
    FUpDMapAdaptMaxCorr->setValue(20);
    FUpDMapAdaptMaxCorr->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    FUpDMapAdaptMaxCorr->setReadOnly(false);
    ShowArrowsOnly(FUpDMapAdaptMaxCorr);
    FYedMapAdaptMaxCorr->setText("20");
    // Keeps the edit in step with every change made by the arrows. The binding's read side blocks
    // this signal and sets the edit text itself.
    connect(FUpDMapAdaptMaxCorr, &QSpinBox::valueChanged, this, [this](int v) { FYedMapAdaptMaxCorr->setText(QString::number(v)); });
    ml->addWidget(FYedMapAdaptMaxCorr);
    ml->addWidget(FUpDMapAdaptMaxCorr);
    ml->addWidget(Named(new QLabel("[%]", FPnlMapAdaptMaxCorr), "LblMapAdaptMaxCorrUnit"));
    ml->addStretch(1);
    zl->addWidget(FPnlMapAdaptMaxCorr, 1, 0, 1, 2);
    auto* clearCorr = Named(new QPushButton(T("Clear corrections"), FGrBMapAdaptation), "BtnClearAdaptCorr");
    clearCorr->setToolTip(T("Set all correction values to zero in ZERA table"));
    auto* clearMaps = Named(new QPushButton(T("Clear adapt. maps"), FGrBMapAdaptation), "BtnClearAdaptMaps");
    clearMaps->setToolTip(T("Clear ZERA adaptation maps (ranges: Rpm 2000 - Rpm 6000)"));
    // Both clear buttons go through RunClear, which asks for confirmation and then sends two
    // controller actions.
    connect(clearCorr, &QPushButton::clicked, this, [this] { ClearAdaptCorrections(); });
    connect(clearMaps, &QPushButton::clicked, this, [this] { ClearAdaptMaps(); });
    zl->addWidget(clearCorr, 2, 0, 1, 2);
    zl->addWidget(clearMaps, 3, 0, 1, 2);
    FAChBShowZera = Check("AChBMEZUAdaptTable", "Show ZERA table", FGrBMapAdaptation);
    FAChBShowZera->setToolTip(T("Show correction values in ZERA table"));
    // Toggles only the panel's visibility; the table's collapsed or expanded state is left as it
    // was.
    connect(FAChBShowZera, &QCheckBox::clicked, this, [this](bool on) {
        FZeraPanel->setVisible(on);
        if (on) {
            if (!FZeraPlaced) {
                // First shown in the plot's lower left corner, clear of the legend and of the axis
                // values; the user moves it after.
                TXYPlot* plot = FCtlMap->Chart();
                // Example: the plot area's bottom-left maps to (50, 300) in page coordinates, its
                // top to 20, and the panel is 180 high: the panel moves to (54, max(20, 116)) =
                // (54, 116). The max keeps the panel from rising above the plot area when the area
                // is shorter than the panel.
                const QRect area = plot->PlotArea();
                const QPoint corner = plot->mapTo(PnlPage(), area.bottomLeft());
                const int top = plot->mapTo(PnlPage(), area.topLeft()).y();
                FZeraPanel->move(corner.x() + 4, std::max(top, corner.y() - FZeraPanel->height() - 4));
                // After the first placement, or after any drag, a later showing keeps the panel
                // where it was.
                FZeraPlaced = true;
            }
            // The panel is a sibling of the chart inside PnlPage, so it is raised to stay on top,
            // and the table's columns are sized again.
            FZeraPanel->raise();
            UpdateControlSize(FZeraTable);
        }
    });
    zl->addWidget(FAChBShowZera, 4, 0, 1, 2);
    c->addWidget(FGrBMapAdaptation);
    // The load type combo is created hidden; nothing else here uses it.
    auto* load = Named(new QComboBox(pnlMapControls), "CmBMapLoadType");
    load->hide();

    // The block petrol, limit Pcol and rotating map boxes, each bound in MakeBindings and gated by
    // release in UpdateGUIToHardware.
    auto* rotating = Named(new QWidget(pnlMapControls), "PnlRotatingMap");
    auto* rot = new QVBoxLayout(rotating);
    rot->setContentsMargins(0, 0, 0, 0);
    FChBBlockPetrol = Check("ChBBlockPetrolBaseMap", "Block petrol", rotating);
    FChBLimitPcol = Check("ChBLimitPcolPoints", "Limit Pcol points", rotating);
    FChBRotating = Check("ChBRotatingBaseMaps", "Rotating map", rotating);
    for (QCheckBox* b : {FChBBlockPetrol, FChBLimitPcol, FChBRotating}) rot->addWidget(b);
    c->addWidget(rotating);
    // Map points carry no rail pressure in this program.
    Check("ChBFuelPressure", "Rail pressure [V]", pnlMapControls)->hide();

    // The correction rows the linear corrections control lends this page.
    FCtlCorrections = new TCtlCorrections(this);
    // The corrections control itself stays hidden; only its two rows are placed into the top and
    // bottom panels. Its beeps go through DoBeep, so a Beep callback set on the page applies to
    // them too.
    FCtlCorrections->hide();
    FCtlCorrections->SetBeep([this] { DoBeep(); });
    auto* rpmRow = new QVBoxLayout(FPnlRpmCorr);
    rpmRow->setContentsMargins(0, 0, 0, 0);
    rpmRow->addWidget(FCtlCorrections->Row(TCorrectionCurve::Rpm));
    auto* pcolRow = new QVBoxLayout(FPnlPcolCorr);
    pcolRow->setContentsMargins(0, 0, 0, 0);
    pcolRow->addWidget(FCtlCorrections->Row(TCorrectionCurve::Pcol));
    // Sets the panels' first colours.
    UpdateControlColors();
}

// The ZERA panel is a child of PnlPage placed by hand rather than by a layout, so it floats over
// the chart.
void TPageMap::BuildZeraPanel() {
    FZeraPanel = Named(new QFrame(PnlPage()), "APnlZERAAdaptTable");
    FZeraPanel->setFrameShape(QFrame::Box);
    Fill(FZeraPanel, QColor(240, 240, 240));
    FZeraPanel->setMinimumHeight(kZeraCollapsedHeight);
    auto* l = new QVBoxLayout(FZeraPanel);
    // The page sizes the panel itself: collapsed it is exactly its title bar high.
    l->setSizeConstraint(QLayout::SetNoConstraint);
    // A 1-pixel top and bottom margin; the title button's height subtracts these so the collapsed
    // panel is exactly kZeraCollapsedHeight.
    l->setContentsMargins(2, 1, 2, 1);
    l->setSpacing(2);
    FZeraTitle = Named(new QToolButton(FZeraPanel), "BtnZERAAdaptTableExpand");
    // Example: with a frame width of 1, the button is 23 - 2 - 2 = 19 pixels high.
    FZeraTitle->setFixedHeight(kZeraCollapsedHeight - 2 * FZeraPanel->frameWidth() - 2);
    FZeraTitle->setText(T("ZERA table"));
    FZeraTitle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FZeraTitle->setArrowType(Qt::DownArrow);
    FZeraTitle->setAutoRaise(true);
    // Toggles on whether the table is shown within the panel; isVisibleTo answers for the table
    // even while the panel itself is hidden.
    connect(FZeraTitle, &QToolButton::clicked, this, [this] { SetZeraExpanded(!FZeraTable->isVisibleTo(FZeraPanel)); });
    l->addWidget(FZeraTitle);
    // A header row and a header column around a 5 by 5 body of correction cells; the table is
    // display-only, with no headers, scroll bars, editing, selection or focus.
    FZeraTable = Named(new QTableWidget(6, 6, FZeraPanel), "AStGMEZUAdaptTable");
    FZeraTable->horizontalHeader()->hide();
    FZeraTable->verticalHeader()->hide();
    FZeraTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FZeraTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FZeraTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FZeraTable->setSelectionMode(QAbstractItemView::NoSelection);
    FZeraTable->setFocusPolicy(Qt::NoFocus);
    // Mouse tracking makes the viewport get mouse moves with no button pressed, which the cell
    // hints in eventFilter need.
    FZeraTable->setMouseTracking(true);
    FZeraViewport = FZeraTable->viewport();
    // Three filters: the viewport for cell hints, the table for resizes and the panel for
    // dragging.
    FZeraViewport->installEventFilter(this);
    for (int r = 0; r < 6; ++r)
        for (int col = 0; col < 6; ++col) {
            auto* item = new QTableWidgetItem;
            if (r == 0 || col == 0) {
                // Header cells get a grey background and centred text; body cells are
                // right-aligned on white and filled by the bindings.
                item->setText(ZeraFixedCellText(r, col));
                item->setBackground(QColor(220, 220, 220));
                item->setTextAlignment(Qt::AlignCenter);
            } else {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                item->setBackground(Qt::white);
            }
            FZeraTable->setItem(r, col, item);
        }
    l->addWidget(FZeraTable);
    FZeraTable->installEventFilter(this);
    // Starts expanded at 330 by 180 and remembers 180 as the expanded height; it stays hidden
    // until the show box is checked, and its first showing moves it to the plot corner.
    FZeraPanel->resize(330, 180);
    FZeraExpandedHeight = 180;
    FZeraPanel->move(60, 60);
    FZeraPanel->installEventFilter(this);
    FZeraPanel->hide();
    UpdateControlSize(FZeraTable);
}

// Collapsing hides the table and shrinks the panel to its minimum height; expanding restores
// FZeraExpandedHeight, the last expanded height UpdateControlSize recorded. The width is kept
// either way.
void TPageMap::SetZeraExpanded(bool expanded) {
    FZeraTable->setVisible(expanded);
    FZeraTitle->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    FZeraPanel->resize(FZeraPanel->width(), expanded ? FZeraExpandedHeight : FZeraPanel->minimumHeight());
}

// Handles dragging for the panel, resizing for the table and hints for the viewport, and then
// always passes the event to the base page.
bool TPageMap::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool mouse =
        type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease;
    if (watched == FZeraPanel && mouse) {
        // The panel moves when dragged anywhere but over its expand button.
        auto* me = static_cast<QMouseEvent*>(event);
        // FDragFrom is the cursor's global position minus the panel's position, a constant offset
        // while dragging. Example: a press at (500, 400) with the panel at (60, 60) stores (440,
        // 340); a move to (510, 420) places the panel at (70, 80).
        if (event->type() == QEvent::MouseButtonPress && me->button() == Qt::LeftButton) {
            FDragging = true;
            FDragFrom = me->globalPosition().toPoint() - FZeraPanel->pos();
            // The press and the moves are consumed so nothing under the panel acts on them.
            return true;
        }
        if (event->type() == QEvent::MouseMove && FDragging) {
            FZeraPanel->move(me->globalPosition().toPoint() - FDragFrom);
            FZeraPlaced = true;
            return true;
        }
        // A release only ends the drag and is passed on.
        if (event->type() == QEvent::MouseButtonRelease) FDragging = false;
    } else if (watched == FZeraTable && event->type() == QEvent::Resize) {
        // Column widths follow the table's size.
        UpdateControlSize(FZeraTable);
    } else if (watched == FZeraViewport && event->type() == QEvent::MouseMove) {
        // Header cells and points outside any cell give an empty hint, which hides a tooltip still
        // showing.
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        const QModelIndex index = FZeraTable->indexAt(pos);
        const QString hint = index.isValid() ? ZeraCellHint(index.row(), index.column()) : QString();
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(FZeraTable->viewport()->mapToGlobal(pos), hint, FZeraTable);
    }
    return TBasePage::eventFilter(watched, event);
}

// Each binding is made only when its variable is found; a missing variable leaves its control
// unbound.
void TPageMap::MakeBindings() {
    TBindingEngine& engine = FLogic->Bindings();
    TModuleTesk& tesk = FLogic->Setup().Tesk();
    TUIStateTesk& ui = tesk.UIState();
    const auto find = [&ui](const char* name) { return ui.FindVariable(name); };

    // Read-only: the Pcol range sets the chart's bottom axis maximum.
    if (TVariable* v = find("LocalMapPcolRange"))
        engine.BindReadOnly(
            *v, *TQtBoundControl::For(FCtlMap->Chart()),
            [this, v](const TVariableChange&) { FCtlMap->SetBottomAxisMax(UserRead([v] { return v->DoubleValue(); })); },
            kCategory);
    // The write side stores 1 or 0. When adaptation is turned off it also unchecks the show box
    // and hides the panel directly, because setting a box's check state from code does not emit
    // clicked, so the box's own handler does not run.
    if (TVariable* v = find("OptionMapAdaptationEnabled"))
        engine.BindReadWrite(
            *v, *TQtBoundControl::For(FChBMapAdaptation),
            [this, v](const TVariableChange&) { SafeSetChecked(FChBMapAdaptation, UserRead([v] { return v->IntValue(); }) != 0); },
            [this, v](const TVariableChange&) {
                UserSetIntValue(*v, FChBMapAdaptation->isChecked() ? 1 : 0);
                if (!FChBMapAdaptation->isChecked()) {
                    SafeSetChecked(FAChBShowZera, false);
                    FZeraPanel->hide();
                }
            },
            "OnClick", kCategory);
    // The read side blocks the spin box's signals, so setting its value starts no write-back and
    // no valueChanged handler, and it therefore sets the edit text itself. With auto-save on, the
    // write goes through the module's UpdateZeraMaxCorr; otherwise only the variable is set.
    if (TVariable* v = find("MapAdaptMaxCorr"))
        engine.BindReadWrite(
            *v, *TQtBoundControl::For(FUpDMapAdaptMaxCorr),
            [this, v](const TVariableChange&) {
                const QSignalBlocker block(FUpDMapAdaptMaxCorr);
                FUpDMapAdaptMaxCorr->setValue(UserRead([v] { return v->IntValue(); }));
                FYedMapAdaptMaxCorr->setText(QString::number(FUpDMapAdaptMaxCorr->value()));
            },
            [this, v, &tesk](const TVariableChange&) {
                if (FLogic->AutoSaveChanges())
                    tesk.UpdateZeraMaxCorr(FUpDMapAdaptMaxCorr->value());
                else
                    UserSetIntValue(*v, FUpDMapAdaptMaxCorr->value());
            },
            "OnChange", kCategory);
    // These four boxes need nothing beyond their checked state, so they use the generic boolean
    // "Checked" binding.
    const std::pair<const char*, QCheckBox*> boxes[] = {{"OptionMapAdaptationLocked", FChBLockMapAdaptation},
                                                        {"OptionRotatingBaseMaps", FChBRotating},
                                                        {"OptionBlockPetrolBaseMap", FChBBlockPetrol},
                                                        {"OptionLimitPcolPoints", FChBLimitPcol}};
    for (const auto& [name, box] : boxes)
        if (TVariable* v = find(name))
            engine.Bind(*v, *TQtBoundControl::For(box), "Checked", {boReadWrite, boBoolValue}, "OnClick", kCategory);
    // The accuracy slider's position is written as an integer on each change.
    if (TVariable* v = find("MapCollectingPointsDelay"))
        engine.Bind(*v, *TQtBoundControl::For(FTrBAccuracy), "Position", {boReadWrite, boIntValue}, "OnChange", kCategory);
    // The read side selects the item whose text equals the formatted value; findText gives -1 when
    // none matches, which leaves no item selected. The write side goes through RpmComboChanged,
    // which can refuse the choice.
    for (bool isMin : {true, false}) {
        QComboBox* combo = isMin ? FCmBMinRpm : FCmBMaxRpm;
        if (TVariable* v = find(isMin ? "MinRpmForMap" : "MaxRpmForMap"))
            engine.BindReadWrite(
                *v, *TQtBoundControl::For(combo),
                [combo, v](const TVariableChange&) {
                    const QSignalBlocker block(combo);
                    combo->setCurrentIndex(combo->findText(Q(UserReadFormatted(*v))));
                },
                [this, isMin](const TVariableChange&) { RpmComboChanged(isMin); }, "OnChange", kCategory);
    }
    // Variable AdaptCorrsB1_ij fills body cell (i + 1, j + 1), past the header row and column; for
    // example i = 0, j = 2 fills cell (1, 3).
    for (int i = 0; i < kZeraSize; ++i)
        for (int j = 0; j < kZeraSize; ++j)
            if (TVariable* v = ui.FindVariable(Format("AdaptCorrsB1_%d%d", {i, j}))) {
                QTableWidgetItem* item = FZeraTable->item(i + 1, j + 1);
                engine.BindReadOnly(
                    *v, *TQtBoundControl::For(FZeraTable),
                    [item, v](const TVariableChange&) { item->setText(Q(UserReadFormatted(*v))); }, kCategory);
            }

    // Binds both correction rows; it exists only when a logic was given, which is why
    // UpdateControlSize and UpdateGUIToHardware check it.
    FCorrectionsBinding = std::make_unique<TCorrectionsBinding>(*FCtlCorrections, engine, ui,
                                                                CorrectionsServicesOf(*FLogic), kCategory);
    FCorrectionsBinding->AssignVariables_Pcol_Rpm();
}

// A refused choice shows a warning and puts the combo back on the variable's value, with its
// signals blocked so the reset does not call this method again.
void TPageMap::RpmComboChanged(bool isMinimum) {
    TModuleTesk& tesk = FLogic->Setup().Tesk();
    TUIStateTesk& ui = tesk.UIState();
    QComboBox* combo = isMinimum ? FCmBMinRpm : FCmBMaxRpm;
    TVariable* v = ui.FindVariable(isMinimum ? "MinRpmForMap" : "MaxRpmForMap");
    const int value = combo->currentText().toInt();
    const bool offLine = FLogic->OffLineMode() || !tesk.ModuleCompatible();
    if (!MapRpmChoiceAccepted(isMinimum, value, tesk.CheckMinReleaseVersion("D"), offLine)) {
        FLogic->CommonServices().WarningMessage(MapRpmRefusalText(isMinimum, tesk.ChooseVersion({"4.0D"})));
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(combo->findText(Q(UserReadFormatted(*v))));
        return;
    }
    // Only an accepted value is written.
    UserSetIntValue(*v, value);
    // The other end of the range follows when the two crossed.
    TVariable* minV = ui.FindVariable("MinRpmForMap");
    // Both ends are read back after the write, since the written end may have changed.
    TVariable* maxV = ui.FindVariable("MaxRpmForMap");
    const int minimum = UserRead([minV] { return minV->IntValue(); });
    const int maximum = UserRead([maxV] { return maxV->IntValue(); });
    // Equal ends count as crossed. The Follow functions may return nothing, and then the other end
    // stays as it is.
    if (minimum < maximum) return;
    if (isMinimum) {
        if (auto follow = FollowMaxRpm(FCmBMaxRpm->currentIndex(), minimum)) {
            UserSetIntValue(*maxV, *follow);
            const QSignalBlocker block(FCmBMaxRpm);
            FCmBMaxRpm->setCurrentIndex(FCmBMaxRpm->findText(QString::number(*follow)));
        }
    } else if (auto follow = FollowMinRpm(FCmBMinRpm->currentIndex(), maximum)) {
        UserSetIntValue(*minV, *follow);
        const QSignalBlocker block(FCmBMinRpm);
        FCmBMinRpm->setCurrentIndex(FCmBMinRpm->findText(QString::number(*follow)));
    }
}

// True only with a logic, online, and with a compatible module.
bool TPageMap::Compatible() const {
    return FLogic != nullptr && !FLogic->OffLineMode() && FLogic->Setup().Tesk().ModuleCompatible();
}

bool TPageMap::SoundsForRpm() const { return FChBRpmMapBeep->isChecked(); }

// Runs only while the page is active and the RPM sounds box is checked; it is called on each click
// of that box and from SetThreadOptions.
void TPageMap::RunBeepTimer() {
    if (FActive && FChBRpmMapBeep->isChecked())
        FBeepTimer->start();
    else
        FBeepTimer->stop();
}

// A Beep callback set on the page takes the place of the system beep.
void TPageMap::DoBeep() {
    if (Beep)
        Beep();
    else
        QApplication::beep();
}

// Called every 500 ms while the timer runs; the four values are copied under one lock so they
// belong together, and MapRpmBeep alone decides whether this tick beeps.
void TPageMap::BeepTick() {
    if (FLogic == nullptr || !Compatible()) return;
    const TUIStateTesk& ui = FLogic->Setup().Tesk().UIState();
    TMapBeepInputs in;
    in.compatible = true;
    in.rpmInRange = ui.RpmBaseMapBeep();
    in.verifying = FCtlMap->AutoVerifyVisible();
    {
        TVariablesLockGuard lock(VariablesLock());
        in.tred = ui.DoubleValueOf("RealTred");
        in.pcol = ui.DoubleValueOf("RealPcol");
        in.verifyPcolMin = ui.DoubleValueOf("LocalAutoVerifyPcolMin");
        in.verifyPcolMax = ui.DoubleValueOf("LocalAutoVerifyPcolMax");
    }
    if (MapRpmBeep(in)) DoBeep();
}

// Without authorization the user only hears a beep; a declined question sends nothing. The timers
// guard and the wait cursor last through both actions and the 300 ms sleep, and they end before
// any error is shown.
void TPageMap::RunClear(const char* sender, const std::string& question, TClearStep first, TClearStep second) {
    if (FLogic == nullptr) return;
    TCommon& common = FLogic->CommonServices();
    if (!FLogic->AuthorizedAction()) return DoBeep();
    if (!common.WarrantyYesNoQuestion(question, "", false, true)) return;
    TModuleTesk& tesk = FLogic->Setup().Tesk();
    std::string failed;
    {
        TTimersGuard timers(*FLogic, sender);
        WaitCursorGuard cursor(common.UserInterface());
        // Both actions are sent whatever the first answered; a refusal is reported afterwards.
        for (const TClearStep& step : {first, second})
            if (!tesk.DoAction(step.action)) failed += (failed.empty() ? "" : ", ") + _(step.name);
        // Refused steps are named by their translated texts, joined by ", "; for example "Clear
        // ZERA corrections, Clear gas RPM maps" when both fail.
        common.Sleep(300, 50, false);
    }
    if (!failed.empty()) common.ErrorMessage(_("The controller did not carry out the action:") + " " + failed);
}

// Clears the ZERA corrections, then all gas RPM maps.
void TPageMap::ClearAdaptCorrections() {
    RunClear("BtnClearAdaptCorrClick", _("Clear corrections in ZERA table?"),
             {doACT_APP_clearMapAdaptationB1, N_("Clear ZERA corrections")},
             {doACT_APP_clearAllGasRpmMaps, N_("Clear gas RPM maps")});
}

// Clears all petrol RPM maps, then all gas RPM maps, after a longer confirming question.
void TPageMap::ClearAdaptMaps() {
    RunClear("BtnClearAdaptMapsClick",
             _("Clear ZERA adaptation maps (ranges: Rpm 2000 - Rpm 6000)") + "\r\n" + "\r\n" +
                 _("These maps are source for ZERA corrections, YOU HAVE TO DRIVE CAR LONGER to collect such maps.") +
                 "\r\n\r\n" + _("Are you sure you want to clear adaptation maps?"),
             {doACT_APP_clearAllPetrolRpmMaps, N_("Clear petrol RPM maps")},
             {doACT_APP_clearAllGasRpmMaps, N_("Clear gas RPM maps")});
}

// Needs both a logic and a controller; a locked device only beeps. The six petrol map sections are
// loaded with the petrol map option, and the user is asked whether to save them to the device.
void TPageMap::ReadPetrolMapFromFile() {
    if (FLogic == nullptr || FController == nullptr) return;
    if (FLogic->RealDeviceIsLocked()) return DoBeep();
    TLoadConfigRequest load;
    load.Sections = TSectionNames{snAppMapPetrol,     snAppMapPetrol2000, snAppMapPetrol3000,
                                  snAppMapPetrol4000, snAppMapPetrol5000, snAppMapPetrol6000};
    load.Options = {dtoPetrolMaps};
    // The loader is given the logic's releases.
    load.Versions = FLogic->Releases();
    // The callback only sets the flag; UpdateUI(false) then recounts the points without copying
    // from device state again.
    load.Question = _("Save PETROL map to device?");
    // The points' pressures and the count come from the file's classes; shown at once.
    if (FController->LoadSectionsFromFile("BtnMapReadFromConfigClick", load, [this] { FRefreshPetrolMapPoints = true; }))
        UpdateUI(false);
}

// Under the variables lock and a program write scope, each base map point gets its local RPM and
// Pcol again from its classes and the session values, with defaults filled in by
// MapSessionWithDefaults. Every one of the kBaseMapSize points is recounted, and the result counts
// those with a non-zero Tb and a non-zero local Pcol.
int TPageMap::RecountPetrolMapPoints() {
    TUIStateTesk& ui = FLogic->Setup().Tesk().UIState();
    TVariablesLockGuard lock(VariablesLock());
    TProgramWriteScope programWrite;
    const TMapSessionValues session = MapSessionWithDefaults(
        {ui.DoubleValueOf("SessionMinInterestingRpm"), ui.DoubleValueOf("SessionRpmClassStep"),
         ui.DoubleValueOf("SessionMinInterestingPcol"), ui.DoubleValueOf("SessionPcolClassStep")});
    int count = 0;
    for (int i = 0; i < kBaseMapSize; ++i) {
        const TMapPoint p = GetMapPetrol(ui, i);
        const TMapLocalValues local = RecountMapPoint(p.RpmClass().IntValue(), p.PcolClass().IntValue(), session);
        p.LocalRpm().SetDoubleValue(local.rpm);
        p.LocalPcol().SetDoubleValue(local.pcol);
        if (p.Tb().DoubleValue() != 0 && local.pcol != 0) ++count;
    }
    return count;
}

// On activation the page's sections are copied from device state and the cells being edited in
// both correction rows are reset.
void TPageMap::UpdateUI(bool pageActive) {
    if (FLogic == nullptr) return;
    if (pageActive) {
        FLogic->CopySectionsFromDevState(kCopySections, TVariableCopyOptions{vcopyReadOnly, vcopyWriteOnly});
        FCorrectionsBinding->ResetEditingCells_Pcol_Rpm();
    }
    // An incompatible or offline page recounts on every update, because the local values come from
    // the stored classes alone.
    if (!Compatible()) FRefreshPetrolMapPoints = true;
    if (FRefreshPetrolMapPoints || FLogic->Manager().ReadingSettingsFromFile()) {
        // The count goes to both the local and the real last-point index, and the binding event is
        // forced on the chart's point count label so the new count shows at once.
        const int n = RecountPetrolMapPoints();
        TUIStateTesk& ui = FLogic->Setup().Tesk().UIState();
        for (const char* name : {"LocalLastPetrolMapPointIdx", "RealLastPetrolMapPointIdx"})
            if (TVariable* v = ui.FindVariable(name)) ProgramWrite(*v, [n](TVariable& x) { x.SetIntValue(n); });
        FLogic->Bindings().ForceBindingEvent(*TQtBoundControl::For(FCtlMap->findChild<QLabel*>("LblPetrolPointsCount")));
        FRefreshPetrolMapPoints = false;
    }
    UpdateMap();
}

// Updates the chart's auto-verify option first, then redraws.
void TPageMap::UpdateMap() {
    FCtlMap->UpdateOptionAutoVerify();
    FCtlMap->DrawMapChart();
}

// The two hooks are stored in members; clearing a map through the controller empties that map's
// points on the chart.
void TPageMap::InitDependencies() {
    if (FLogic == nullptr) return;
    if (TController* controller = FController) {
        FClearGasMapHook = controller->OnPageMapAfterClearGasMap.Connect([this] { AfterClearGasMap(); });
        FClearPetrolMapHook = controller->OnPageMapAfterClearPetrolMap.Connect([this] { AfterClearPetrolMap(); });
    }
}

void TPageMap::AfterClearGasMap() { FCtlMap->ClearGasPoints(); }
void TPageMap::AfterClearPetrolMap() { FCtlMap->ClearPetrolPoints(); }

// FActive is set first so RunBeepTimer sees the new state, and this happens even without a logic.
// When active the petrol, gas and ZERA correction options are added; when inactive these are
// removed together with the per-RPM petrol and gas options, which this page does not add.
void TPageMap::SetThreadOptions(bool pageActive) {
    FActive = pageActive;
    RunBeepTimer();
    if (FLogic == nullptr) return;
    TManager& manager = FLogic->Manager();
    TThreadOptions options = manager.ThreadOptions();
    if (pageActive) {
        options.Include(optMapPetrol);
        options.Include(optMapGas);
        options.Include(optMapAdaptCorrs);
    } else {
        for (TTimerThreadOption o : {optMapPetrol, optMapPetrol2000, optMapPetrol3000, optMapPetrol4000, optMapPetrol5000,
                                optMapPetrol6000, optMapGas, optMapGas2000, optMapGas3000, optMapGas4000,
                                optMapGas5000, optMapGas6000, optMapAdaptCorrs})
            options.Exclude(o);
    }
    manager.SetThreadOptions(options);
    if (TController* controller = FController) controller->EnableHiddenModelActions(false, pageActive);
}

// All values are read under one lock and drawing happens after it. Tb is 0 while verifying. m is
// the largest Tb over the petrol and gas points, raised to the current Tb, and RoundHalfEven(m +
// 1) is passed as the third value: for example m = 7.4 gives 8, and m = 12 gives 13.
void TPageMap::UpdateCyclicValues() {
    if (FLogic == nullptr) return;
    const TUIStateTesk& ui = FLogic->Setup().Tesk().UIState();
    const bool verifying = FCtlMap->AutoVerifyVisible();
    double pcol = 0, tb = 0, m = 0;
    // One array of points per ZERA column; only the first zeraCounts[c] entries of each are used.
    std::array<TMapXY, kBaseMapSize> zeraMaps[kZeraSize];
    int zeraCounts[kZeraSize]{};
    const bool zera = FAChBShowZera->isChecked();
    TZeraCell present;
    {
        TVariablesLockGuard lock(VariablesLock());
        pcol = ui.DoubleValueOf("RealPcol");
        tb = verifying ? 0 : ui.DoubleValueOf("RealAvgTb");
        const int petrol = ClampMapCount(ui.IntValueOf("RealLastPetrolMapPointIdx"), kBaseMapSize);
        const int gas = ClampMapCount(ui.IntValueOf("RealLastGasMapPointIdx"), kBaseMapSize);
        for (int i = 0; i < petrol; ++i) m = std::max(m, GetMapPetrol(ui, i).Tb().DoubleValue());
        for (int i = 0; i < gas; ++i) m = std::max(m, GetMapGas(ui, i).Tb().DoubleValue());
        if (zera) {
            present = ZeraPresentCell(ui.IntValueOf("RealRPM"), ui.DoubleValueOf("RealAvgTb"));
            for (int c = 0; c < kZeraSize; ++c) {
                // Column c reads the petrol map of the RPM ZeraColumnRpm(c + 1) returns, with its
                // point count clamped to kRpmMapSize.
                zeraCounts[c] = ClampMapCount(ui.IntValueOf(Format("RealPetrolMapPointsCount%d", {ZeraColumnRpm(c + 1)})),
                                              kRpmMapSize);
                for (int n = 0; n < zeraCounts[c]; ++n) {
                    const TMapPoint p = GetRpmMapPoint(ui, false, static_cast<TRpmMapBlockTesk>(c), n);
                    zeraMaps[c][static_cast<size_t>(n)] = {p.LocalPcol().DoubleValue(), p.Tb().DoubleValue()};
                }
            }
        }
    }
    if (m < tb) m = tb;
    FCtlMap->SetOperatingPoint(pcol, tb, static_cast<double>(RoundHalfEven(m + 1)));
    FCtlMap->DrawMapChart();
    FCtlMap->UpdateOptionAutoVerify();
    if (zera) {
        for (int r = 1; r <= kZeraSize; ++r)
            for (int c = 1; c <= kZeraSize; ++c) {
                // The cell the engine is in now takes the selected colour; every other cell is
                // coloured by the number of map points ZeraCellPoints finds for its row band. The
                // cell is written as column first, row second.
                QColor colour = QColor(kZeraSelectedColour.r, kZeraSelectedColour.g, kZeraSelectedColour.b);
                if (!(present == TZeraCell{c, r})) {
                    const bool low = ZeraRowIsLow(r);
                    const int points = ZeraCellPoints(std::span(zeraMaps[c - 1]).first(static_cast<size_t>(zeraCounts[c - 1])),
                                                      zeraCounts[c - 1], low);
                    const TRgb rgb = ZeraColour(ZeraColourIndex(points, low));
                    colour = QColor(rgb.r, rgb.g, rgb.b);
                }
                QTableWidgetItem* item = FZeraTable->item(r, c);
                // A cell's background is set only when its colour changed, so unchanged cells are
                // not touched on every cycle.
                if (item->background().color() != colour) item->setBackground(colour);
            }
    }
    // While verifying, the label shows the module's auto-verify message.
    if (verifying) FCtlMap->AutoverifyLabel()->setText(Q(FLogic->Setup().Tesk().PrepareAutoVerifyMessage()));
}

// Header cells, and rows or columns past kZeraSize, get an empty hint. For a body cell the
// column's petrol RPM map is read under the lock and its points are counted for the row's band.
QString TPageMap::ZeraCellHint(int row, int column) const {
    if (FLogic == nullptr || row < 1 || column < 1 || row > kZeraSize || column > kZeraSize) return {};
    const TUIStateTesk& ui = FLogic->Setup().Tesk().UIState();
    std::array<TMapXY, kRpmMapSize> map{};
    int count = 0;
    {
        TVariablesLockGuard lock(VariablesLock());
        count = ClampMapCount(ui.IntValueOf(Format("RealPetrolMapPointsCount%d", {ZeraColumnRpm(column)})), kRpmMapSize);
        for (int n = 0; n < count; ++n) {
            const TMapPoint p = GetRpmMapPoint(ui, false, static_cast<TRpmMapBlockTesk>(column - 1), n);
            map[static_cast<size_t>(n)] = {p.LocalPcol().DoubleValue(), p.Tb().DoubleValue()};
        }
    }
    const bool low = ZeraRowIsLow(row);
    const bool html = TExtraHints::Instance().Initialized();
    const QString hint = Q(ZeraHint(low, ZeraCellPoints(map, count, low), html));
    // As rich text the escaped signs show as signs; "pre" keeps the hint's double blanks.
    return html ? QStringLiteral("<p style=\"white-space:pre\">%1</p>").arg(hint) : hint;
}

// Returns false for any button other than read, write and standard, meaning the page does not
// handle it; with perform false it only reports that it does. On read, every step runs even after
// a failure, because each call comes before "&& ok".
bool TPageMap::SettingsAction(TSettingsButton button, bool perform) {
    if (button != sbRead && button != sbWrite && button != sbStandard) return false;
    if (!perform || FLogic == nullptr) return true;
    TModuleTesk& tesk = FLogic->Setup().Tesk();
    const TeskSections sections{GetSectionName(snAppCalibrMap)};
    bool ok = true;
    if (button == sbRead) {
        ok = tesk.ReadCalibrationParams(sections) && ok;
        ok = tesk.ReadCorrectionBlock(CORRECTION_BLOCK_Rpm) && ok;
        ok = tesk.ReadCorrectionBlock(CORRECTION_BLOCK_Pcol) && ok;
        ok = tesk.ReadMapPetrol() && ok;
        ok = tesk.GetMapGas() && ok;
        ok = tesk.ReadRpmMapPetrol() && ok;
        ok = tesk.GetRpmMapGas() && ok;
        ok = tesk.ReadAdaptCorrsB1() && ok;
    } else if (button == sbWrite) {
        // The maps themselves are never written from here.
        ok = tesk.WriteCalibrationParams(sections) && ok;
        ok = tesk.WriteCorrectionBlock(CORRECTION_BLOCK_Rpm) && ok;
        ok = tesk.WriteCorrectionBlock(CORRECTION_BLOCK_Pcol) && ok;
    } else {
        // The standard settings are set without a result, so ok stays true.
        FLogic->SetStandardSettings(TSectionNames{snAppCalibrMap, snAppCorrRpm, snAppCorrPcol});
    }
    return ok;
}

// The qualified call skips virtual dispatch, so a subclass override of SettingsAction is not used
// here; a failed write throws rather than returning.
void TPageMap::WriteQueuedSettings() {
    // The polling thread's queued write: module calls only.
    if (!TPageMap::SettingsAction(sbWrite, true)) throw ESettingsWriteFailed("The map page's settings were not written");
}

// Each gate names a control by object name, together with the release it needs; the gates are
// checked against compatibility and the device's release text. The correction headers are rebuilt
// afterwards.
void TPageMap::UpdateGUIToHardware() {
    if (FLogic == nullptr) return;
    TModuleTesk& tesk = FLogic->Setup().Tesk();
    static const TReleaseGate kGates[] = {{"ChBLockMapAdaptation", "E", "", "4.0E"},
                                          {"ChBRotatingBaseMaps", "F", "", "4.0F"},
                                          {"ChBLimitPcolPoints", "F", "", "4.0F"},
                                          {"ChBBlockPetrolBaseMap", "F", "", "4.0F"},
                                          {"PnlMapAdaptMaxCorr", "K", "", "4.0K"}};
    ApplyReleaseGates(this, EvaluateReleaseGates(kGates, Compatible(), tesk.DeviceReleaseText()));
    if (FCorrectionsBinding) {
        FCorrectionsBinding->RebuildHeader(TCorrectionCurve::Pcol);
        FCorrectionsBinding->RebuildHeader(TCorrectionCurve::Rpm);
    }
}

// The form translator knows no table cells, nor the chart's titles joined from a word and a number.
void TPageMap::RetranslateUI() {
    // Only the header cells are refilled; the body cells hold bound values.
    for (int r = 0; r < 6; ++r)
        for (int col = 0; col < 6; ++col)
            if (r == 0 || col == 0)
                if (QTableWidgetItem* item = FZeraTable->item(r, col)) item->setText(ZeraFixedCellText(r, col));
    FCtlMap->RetranslateUI();
}

// Fixed colours for the two correction panels and the ZERA group.
void TPageMap::UpdateControlColors() {
    Fill(FPnlRpmCorr, QColor(166, 202, 240));
    Fill(FPnlPcolCorr, QColor(46, 46, 46));
    Fill(FGrBMapAdaptation, QColor(255, 251, 240));
}

// A null control means every control. The first column takes 30 % of the client width and each of
// the five others 14 %; for example a width of 320 gives 96 and 44 (44.8 truncated), 316 pixels in
// all. Each row takes a sixth of the client height, and never less than 16.
void TPageMap::UpdateControlSize(QWidget* control) {
    if (control == nullptr || control == FZeraTable) {
        // The table's own client area: on its resize event the viewport still has its old size.
        const QRect client = FZeraTable->contentsRect();
        const int width = client.width();
        FZeraTable->setColumnWidth(0, static_cast<int>(width * 0.3));
        for (int c = 1; c < 6; ++c) FZeraTable->setColumnWidth(c, static_cast<int>(width * 0.14));
        const int height = client.height() / 6;
        for (int r = 0; r < 6; ++r) FZeraTable->setRowHeight(r, std::max(height, 16));
    }
    // Any panel height other than the collapsed one is recorded as the expanded height; if the
    // table is hidden, the panel is collapsed again to its title bar.
    if ((control == nullptr || control == FZeraPanel) && FZeraPanel->height() != FZeraPanel->minimumHeight()) {
        FZeraExpandedHeight = FZeraPanel->height();
        if (!FZeraTable->isVisibleTo(FZeraPanel)) SetZeraExpanded(false);
    }
    // The correction rows size themselves through their binding, once it exists.
    if (FCorrectionsBinding) FCorrectionsBinding->InternalUpdateControlSize_Pcol_Rpm(control);
}

} // namespace tesk
