/*
 * Builds and drives the settings page for one of the two analog lambda emulators: input and
 * emulation type selectors, a stack of pages with a matching settings column, a live lambda chart
 * and the input and output readings. The constructor creates the widgets, then, when the AIO
 * module and its UI state exist, installs the page's read, write and standard actions and binds
 * the UI-state variables to the controls through the binding engine. Binding callbacks react to
 * variable changes by redrawing charts, switching pages and filling grids. The curves and lines
 * themselves come from LamWaveform, LamCharacteristic and PumpLine; this code only feeds their
 * points into the plots. Mouse drags on the point charts write model points back through
 * UserSetDoubleValue, and the flags FLamEmuModelDrawing and FLamEmuRectUpdating keep the page's
 * own updates of edits from being taken as user edits.
 */
#include "Pages/CtlInOutEmulation.h"

#include "AIO/ModuleAIO.h"
#include "Application/core/Logic.h"
#include "Application/ui/QtFormFactory.h"
#include "Binding/BindingEngine.h"
#include "Device/Manager.h"
#include "Model/UserWrite.h"
#include "Pages/LambdaChartTarget.h"
#include "Services/Translation.h"
#include "Tesk/TeskModule.h"
#include "Teskapp/DlgReadings.h"
#include "Teskapp/core/ReadingsDialogRules.h"
#include "Widgets/CtlLambdaChart.h"
#include "Widgets/DigitalDisplay.h"
#include "Widgets/QtText.h"
#include "Widgets/ReleaseGates.h"
#include "Widgets/XYPlot.h"
#include "ui/QtBoundControl.h"
#include "Services/TranslationMark.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tesk {

namespace {

// These indices must follow the order of the AddSeries calls in BuildControls: in, out and points
// on the waveform chart, then points and base on the characteristic chart; the pump chart has a
// single series.
constexpr int kSeriesIn = 0, kSeriesOut = 1, kSeriesPoints = 2; // waveform chart
constexpr int kSeriesSimplePoints = 0, kSeriesSimpleBase = 1;   // characteristic chart
constexpr int kSeriesPump = 0;
constexpr double kLambdaTimeSpan = 30;

QLabel* Label(const QString& name, const std::string& text, QWidget* parent) {
    auto* l = new QLabel(Q(text), parent);
    l->setObjectName(name);
    return l;
}

// The range always starts at 0. With keyboard tracking off, valueChanged fires once the typing is
// finished rather than on every keystroke, so each bound variable is written only once per edit.
QDoubleSpinBox* SpinEdit(const QString& name, int decimals, double step, double max, QWidget* parent) {
    auto* e = new QDoubleSpinBox(parent);
    e->setObjectName(name);
    e->setDecimals(decimals);
    e->setSingleStep(step);
    e->setRange(0, max);
    e->setKeyboardTracking(false);
    return e;
}

// Every cell gets its item up front, so the fill functions can call item(r, c)->setText without a
// null check. The headers are hidden but keep stretching, so rows and columns share the space
// evenly.
QTableWidget* Grid(const char* name, int rows, int cols, QWidget* parent) {
    auto* g = new QTableWidget(rows, cols, parent);
    g->setObjectName(name);
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    g->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            g->setItem(r, c, item);
        }
    return g;
}

// Bottom and left axes start automatic until SetAxes fixes them. Mouse tracking is on so that
// mouseMoved arrives with no button held, which HoverOver needs.
TXYPlot* Plot(const char* name, QWidget* parent, const QColor& background) {
    auto* p = new TXYPlot(parent);
    p->setObjectName(name);
    p->SetBackground(background);
    p->SetMargins({40, 8, 8, 28});
    p->setMinimumSize(200, 160);
    p->setMouseTracking(true);
    for (TPlotAxisId id : {TPlotAxisId::Bottom, TPlotAxisId::Left}) p->Axis(id).spec.automatic = true;
    p->Axis(TPlotAxisId::Right).visible = false;
    return p;
}

TPlotSeries Series(const char* name, TPlotSeriesKind kind, const QColor& colour, TPlotMarker marker, int markerSize,
                   bool markers) {
    TPlotSeries s;
    s.name = name;
    s.kind = kind;
    s.color = colour;
    s.marker = marker;
    s.markerSize = markerSize;
    s.pointsOnLine = markers;
    return s;
}

// Copies the X and Y of each chart point unchanged, in order.
QVector<QPointF> Points(const std::vector<TChartPoint>& points) {
    QVector<QPointF> out;
    out.reserve(static_cast<int>(points.size()));
    for (const TChartPoint& p : points) out.append(QPointF(p.X, p.Y));
    return out;
}

// Fixed to the input range, or automatic for an empty one.
void SetAxes(TXYPlot* plot, bool automatic, TAIOVoltageRange range) {
    for (TPlotAxisId id : {TPlotAxisId::Bottom, TPlotAxisId::Left}) {
        TAxisSpec& spec = plot->Axis(id).spec;
        spec.automatic = automatic;
        if (!automatic) {
            spec.min = range.min;
            spec.max = range.max;
            // A span of at least 2 gets ticks of 1 and a narrower span gets 0.2; for example 0–5
            // gives 1, while 0.8–1.6 (span 0.8) gives 0.2.
            spec.increment = range.max - range.min >= 2 ? 1 : 0.2;
        }
    }
}

// Returns null when the bound control is not a TQtBoundControl or when its Qt object is not a T.
template <class T>
T* ControlOf(const TVariableChange& c) {
    auto* bound = dynamic_cast<TQtBoundControl*>(c.Control);
    return bound ? qobject_cast<T*>(bound->Object()) : nullptr;
}

} // namespace

// Any emulator number other than 2 is treated as 1. Without the logic or the AIO UI state, the
// widgets are still built, but the page gets no settings, chart feed or bindings.
TCtlInOutEmulation::TCtlInOutEmulation(int emulator, TLogic* logic, TController* controller, QWidget* parent)
    : TBasePage(QString("CtlInOutEmulation%1").arg(emulator), false, parent), FEmulator(emulator == 2 ? 2 : 1),
      FLogic(logic), FController(controller) {
    FContents = PnlPage();
    BuildControls();
    if (FLogic != nullptr && UI() != nullptr) {
        const TSectionName emulation = FEmulator == 1 ? snAIOLam1Emulation : snAIOLam2Emulation;
        const TSectionName rect = FEmulator == 1 ? snAIOLam1EmuRect : snAIOLam2EmuRect;
        const TSectionNames sections{snAIOSettings, emulation};
        // The page's read, write and standard actions, in that order.
        Settings() = TPageSettings(
            sections,
            [this](const TSectionNames& s) {
                TModuleAIO* aio = Module();
                if (aio == nullptr) return false;
                bool ok = aio->ReadConfig(s);
                // The grids exist from controller release "F" on; below it there is nothing to read.
                if (aio->CheckMinReleaseTesk("F")) ok = aio->ReadLam1EmuRect() && aio->ReadLam2EmuRect() && ok;
                return ok;
            },
            [this](const TSectionNames& s) {
                TModuleAIO* aio = Module();
                if (aio == nullptr) return false;
                bool ok = aio->WriteConfig(s);
                // Same order as the read: the grids are written even when the configuration write
                // failed.
                if (aio->CheckMinReleaseTesk("F")) ok = aio->WriteLam1EmuRect() && aio->WriteLam2EmuRect() && ok;
                return ok;
            },
            [this, emulation, rect](const TSectionNames&) {
                // Resets only this emulator's emulation and grid sections, leaving snAIOSettings
                // alone, and always reports success.
                FLogic->SetStandardSettings(TSectionNames{emulation, rect});
                return true;
            });
        TCtlLambdaChart& chart = *FCtlLambda;
        TVariable* in = Var("RealAnalogInput" + std::to_string(FEmulator));
        TVariable* out = Var("RealAnalogOutput" + std::to_string(FEmulator));
        // The chart pulls both voltages through these functions, each read under the variables'
        // lock.
        chart.Core().Variable1 = [in] { return UserRead([in] { return in->DoubleValue(); }); };
        chart.Core().Variable2 = [out] { return UserRead([out] { return out->DoubleValue(); }); };
        chart.SetTimeSpan(kLambdaTimeSpan);
        const auto compatible = [this] { return FLogic->Manager().DeviceCompatible(); };
        // The target gets conditions built from device compatibility, IsLambdaEnabled and the page
        // being active; the fourth slot is left empty.
        FTarget = std::make_unique<TLambdaChartTarget>(
            chart,
            TLambdaChartTarget::TConditions{compatible, [this] { return IsLambdaEnabled(); },
                                            [this, compatible] { return IsActive() && compatible() && IsLambdaEnabled(); },
                                            {}},
            FController);
        MakeBindings();
    }
    // Runs even without the logic; FillRanges returns at once when there is no UI state.
    FillRanges();
}

TCtlInOutEmulation::~TCtlInOutEmulation() {
    // The target is dropped before the bindings are removed.
    FTarget.reset();
    // The contents live in the host page's panel, which the main window may have deleted first;
    // their bindings went with them then.
    if (FLogic != nullptr && FContents) FLogic->Bindings().UnbindControls(*TQtBoundControl::For(FContents));
}

// Every accessor below chains off this one, so each of them answers null, 0 or false when there is
// no logic or when the AIO module is not a TModuleAIO.
TModuleAIO* TCtlInOutEmulation::Module() const {
    return FLogic != nullptr ? dynamic_cast<TModuleAIO*>(FLogic->Setup().AIO()) : nullptr;
}

TUIStateAIO* TCtlInOutEmulation::UI() const {
    TModuleAIO* aio = Module();
    return aio != nullptr ? &aio->UIState() : nullptr;
}

TVariable* TCtlInOutEmulation::Var(const std::string& name) const {
    TUIStateAIO* ui = UI();
    return ui != nullptr ? ui->FindVariable(name) : nullptr;
}

int TCtlInOutEmulation::InputType() const {
    // The variable is looked up once and cached in a member. A failed lookup leaves it null, so it
    // is tried again on the next call.
    if (!FInputTypeVar) FInputTypeVar = Var("AnalogInputType" + std::to_string(FEmulator));
    TVariable* v = FInputTypeVar;
    return v != nullptr ? UserRead([v] { return v->IntValue(); }) : 0;
}

int TCtlInOutEmulation::EmulationType() const {
    if (!FEmulationTypeVar) FEmulationTypeVar = Var("Lam" + std::to_string(FEmulator) + "EmulationType");
    TVariable* v = FEmulationTypeVar;
    return v != nullptr ? UserRead([v] { return v->IntValue(); }) : 0;
}

bool TCtlInOutEmulation::IsLambdaEnabled() const {
    // Asked on every tick by the chart's feed: both settings in one hold of the variables' lock.
    if (!FInputTypeVar) FInputTypeVar = Var("AnalogInputType" + std::to_string(FEmulator));
    if (!FEmulationTypeVar) FEmulationTypeVar = Var("Lam" + std::to_string(FEmulator) + "EmulationType");
    TVariable* input = FInputTypeVar;
    TVariable* emulation = FEmulationTypeVar;
    if (input == nullptr || emulation == nullptr) return false;
    // Both values are read in one lock hold and handed to LamEmulationEnabled together.
    return UserRead([input, emulation] { return LamEmulationEnabled(input->IntValue(), emulation->IntValue()); });
}

// The voltage range follows the selected input type.
TAIOVoltageRange TCtlInOutEmulation::Range() const { return LamEmuInputRange(InputType()); }

// Copies all kAIOModelPoints points inside one lock hold, so each drawing works from one
// consistent snapshot. When there is no UI state, the model is returned zero-initialised.
TLamModel TCtlInOutEmulation::Model() const {
    TLamModel model{};
    TUIStateAIO* ui = UI();
    if (ui == nullptr) return model;
    return UserRead([&] {
        for (int k = 0; k < kAIOModelPoints; ++k) {
            const TLamEmuModelPoint& p = ui->GetLamEmuModelPoints(FEmulator, k);
            model[static_cast<size_t>(k)] = {p.X().DoubleValue(), p.Y().DoubleValue()};
        }
        return model;
    });
}

// Callers skip redrawing while this is true.
bool TCtlInOutEmulation::RangeChanging() const {
    TUIStateAIO* ui = UI();
    return ui != nullptr && ui->LamEmuRangeChanging(FEmulator);
}

// ---- controls

void TCtlInOutEmulation::BuildControls() {
    // The emulation stack and the settings stack each get five pages in the same order (none,
    // linear, rectangular, Qzr, fuel pump), so ShowNotebooks can set both to the emulation-type
    // value.
    auto* page = new QVBoxLayout(PnlPage());
    page->setContentsMargins(6, 6, 6, 6);
    page->setSpacing(6);

    auto* types = new QHBoxLayout;
    auto* inputGroup = new QGroupBox(Q(_("Input type:")), PnlPage());
    inputGroup->setObjectName("GrBEmulLinearInputType");
    FGrBInputType = inputGroup;
    auto* ig = new QHBoxLayout(inputGroup);
    FCmBInputType = new QComboBox(inputGroup);
    FCmBInputType->setObjectName("CmBAIOInputType");
    // The items' order matches the ItemIndex binding of the input-type variable in MakeBindings.
    for (const char* item : {N_("Disabled"), N_("0 - 1 V"), N_("0 - 5 V"), N_("5 - 0 V"), N_("0.8 - 1.6 V")})
        FCmBInputType->addItem(Q(_(item)));
    ig->addWidget(FCmBInputType);
    types->addWidget(inputGroup);
    auto* typeGroup = new QGroupBox(Q(_("Emulation Type")), PnlPage());
    typeGroup->setObjectName("GrBEmulationType");
    auto* tg = new QHBoxLayout(typeGroup);
    FCmBEmulationType = new QComboBox(typeGroup);
    FCmBEmulationType->setObjectName("CmBEmulationType");
    for (const char* item : {N_("None"), N_("Linear"), N_("Rectangular"), N_("Qzr")})
        FCmBEmulationType->addItem(Q(_(item)));
    tg->addWidget(FCmBEmulationType);
    types->addWidget(typeGroup);
    types->addStretch(1);
    page->addLayout(types);

    auto* middle = new QHBoxLayout;
    page->addLayout(middle, 1);
    FNtBkEmulation = new QStackedWidget(PnlPage());
    FNtBkEmulation->setObjectName("NtBkEmulation");
    middle->addWidget(FNtBkEmulation, 1);
    FNtBkSettings = new QStackedWidget(PnlPage());
    FNtBkSettings->setObjectName("NtBkSettings");
    FNtBkSettings->setFixedWidth(230);
    middle->addWidget(FNtBkSettings);

    // 0: none.
    auto* disabled = Label("LblEmulationDisabled", _("EMULATION DISABLED"), FNtBkEmulation);
    disabled->setAlignment(Qt::AlignCenter);
    FNtBkEmulation->addWidget(disabled);
    // 1: linear.
    auto* linear = new QWidget(FNtBkEmulation);
    linear->setObjectName("TabEmulationLinear");
    auto* ll = new QHBoxLayout(linear);
    ll->setContentsMargins(0, 0, 0, 0);
    FChtLamEmu = Plot("ChtLamEmu", linear, QColor(224, 224, 224));
    // The waveform chart hides its bottom axis; only its left axis keeps a title.
    FChtLamEmu->Axis(TPlotAxisId::Bottom).visible = false;
    FChtLamEmu->AddSeries(Series("LineSeries_EMUL_IN", TPlotSeriesKind::Line, QColor(0, 0, 200), TPlotMarker::Square, 4, true));
    FChtLamEmu->AddSeries(Series("LineSeries_EMUL_OUT", TPlotSeriesKind::Line, QColor(200, 0, 0), TPlotMarker::Square, 4, true));
    TPlotSeries points = Series("PointSeries_EMUL_POINTS", TPlotSeriesKind::Point, QColor(0, 0, 0), TPlotMarker::Circle, 6, true);
    points.lineWidth = 2;
    FChtLamEmu->AddSeries(points);
    ll->addWidget(FChtLamEmu, 1);
    auto* simpleBox = new QWidget(linear);
    auto* sl = new QVBoxLayout(simpleBox);
    sl->setContentsMargins(0, 0, 0, 0);
    FChtLamEmuSimple = Plot("ChtLamEmuSimple", simpleBox, QColor(224, 224, 224));
    FChtLamEmuSimple->AddSeries(
        Series("LineSeries_EMUL_POINTS_SIMPLE", TPlotSeriesKind::Line, QColor(200, 160, 0), TPlotMarker::Circle, 6, true));
    FChtLamEmuSimple->AddSeries(Series("LineSeries_EMUL_BASE_SIMPLE", TPlotSeriesKind::Line, QColor(96, 96, 96), TPlotMarker::Circle, 0, false));
    sl->addWidget(FChtLamEmuSimple, 1);
    auto* percents = new QHBoxLayout;
    // Three read-only fields that DrawCharacteristic fills from the characteristic's percentages.
    for (int k = 0; k < 3; ++k) {
        auto* e = new QLineEdit("0%", simpleBox);
        e->setObjectName(QString("EdtEmulLinearP%1").arg(k + 1));
        e->setReadOnly(true);
        e->setEnabled(false);
        e->setAlignment(Qt::AlignCenter);
        // Disabled text would fade into the silver: the percentages must stay readable.
        e->setStyleSheet("background-color: silver; color: black;");
        e->setMaximumWidth(60);
        FEdtPercent[static_cast<size_t>(k)] = e;
        percents->addWidget(e);
    }
    sl->addLayout(percents);
    ll->addWidget(simpleBox, 1);
    FNtBkEmulation->addWidget(linear);
    // 2: rectangular.
    auto* rect = new QWidget(FNtBkEmulation);
    rect->setObjectName("TabEmulationRectangular");
    auto* rl = new QGridLayout(rect);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(Label("LblLamRpmRanges", _("RPM"), rect), 0, 0);
    // The RPM row and the MAP column act as headings for the threshold grid. They are disabled and
    // follow the stored selection through bindings, not through clicks.
    FStGRpmRanges = Grid("StGLamRpmRanges", 1, kAIORectColumns, rect);
    FStGRpmRanges->setEnabled(false);
    FStGRpmRanges->setFixedHeight(26);
    rl->addWidget(FStGRpmRanges, 0, 1);
    rl->addWidget(Label("LblLamMapRanges", _("MAP [bar]"), rect), 1, 0, Qt::AlignTop);
    FStGMapRanges = Grid("StGLamMapRanges", kAIORectRows, 1, rect);
    FStGMapRanges->setEnabled(false);
    FStGMapRanges->setFixedWidth(44);
    auto* mapAndGrid = new QHBoxLayout;
    mapAndGrid->addWidget(FStGMapRanges);
    FStGThresholds = Grid("StGLamEmuRectThresholds", kAIORectRows, kAIORectColumns, rect);
    // A contiguous block can be selected, and ThresholdEdited writes the edited value into every
    // selected cell.
    FStGThresholds->setSelectionMode(QAbstractItemView::ContiguousSelection);
    mapAndGrid->addWidget(FStGThresholds, 1);
    rl->addLayout(mapAndGrid, 1, 1);
    auto* thresholdGroup = new QGroupBox(Q(_("Edit lambda thresholds")), rect);
    thresholdGroup->setObjectName("GrBLamEmulationThreshold");
    auto* thl = new QHBoxLayout(thresholdGroup);
    thl->addWidget(Label("LblLamEmuRectThreshold", _("Selected lambda threshold:"), thresholdGroup));
    FEdtThreshold = SpinEdit("AdvSpEdLamEmuRectThreshold", 1, 0.1, 5.1, thresholdGroup);
    thl->addWidget(FEdtThreshold);
    thl->addWidget(Label("LblLamEmuRectThresholdUnit", _("[V]"), thresholdGroup));
    thl->addStretch(1);
    rl->addWidget(thresholdGroup, 2, 0, 1, 2);
    rl->setRowStretch(1, 1);
    FNtBkEmulation->addWidget(rect);
    // 3: Qzr has nothing to edit.
    auto* qzr = new QWidget(FNtBkEmulation);
    qzr->setObjectName("TabEmulationQzr");
    FNtBkEmulation->addWidget(qzr);
    // 4: fuel pump.
    FChtPumpEmuSimple = Plot("ChtPumpEmuSimple", FNtBkEmulation, Qt::white);
    // Must come after all three plots exist, because it sets axis titles on each of them, the pump
    // chart included.
    RetranslateUI();
    FChtPumpEmuSimple->AddSeries(
        Series("LineSeries_EMUP_POINTS_SIMPLE", TPlotSeriesKind::Line, QColor(200, 160, 0), TPlotMarker::Circle, 6, true));
    FNtBkEmulation->addWidget(FChtPumpEmuSimple);

    // Settings column.
    auto* noSettings = new QWidget(FNtBkSettings);
    noSettings->setObjectName("TabSettingsNone");
    FNtBkSettings->addWidget(noSettings);
    auto* pointsTab = new QGroupBox(Q(_("Emulation points [V]")), FNtBkSettings);
    pointsTab->setObjectName("TabSettingsLinear");
    auto* pl = new QGridLayout(pointsTab);
    pl->addWidget(Label("LblEmulPointThreshold", _("Threshold"), pointsTab), 0, 1);
    pl->addWidget(Label("LblEmulPointValue", _("Value"), pointsTab), 0, 2);
    for (int k = 0; k < 3; ++k) {
        pl->addWidget(Label(QString("LblEmulPoint%1").arg(k + 1), std::to_string(k + 1), pointsTab), k + 1, 0);
        // The 0–5 range set here is narrowed to the input range on each DrawWaveform.
        FEdtPointX[static_cast<size_t>(k)] = SpinEdit(QString("AdvSpEdEmulPointX%1").arg(k + 1), 2, 0.01, 5, pointsTab);
        FEdtPointY[static_cast<size_t>(k)] = SpinEdit(QString("AdvSpEdEmulPointY%1").arg(k + 1), 2, 0.01, 5, pointsTab);
        pl->addWidget(FEdtPointX[static_cast<size_t>(k)], k + 1, 1);
        pl->addWidget(FEdtPointY[static_cast<size_t>(k)], k + 1, 2);
    }
    pl->setRowStretch(4, 1);
    FNtBkSettings->addWidget(pointsTab);
    auto* rectTab = new QGroupBox(Q(_("Emulation values [V]")), FNtBkSettings);
    rectTab->setObjectName("TabSettingsRectangular");
    auto* rtl = new QGridLayout(rectTab);
    rtl->addWidget(Label("LblEmuRectMin", _("Output - low:"), rectTab), 0, 0);
    FEdtRectMin = SpinEdit("AdvSpEdEmuRectMin", 1, 0.1, 5.1, rectTab);
    rtl->addWidget(FEdtRectMin, 0, 1);
    rtl->addWidget(Label("LblEmuRectMax", _("Output - high:"), rectTab), 1, 0);
    FEdtRectMax = SpinEdit("AdvSpEdEmuRectMax", 1, 0.1, 5.1, rectTab);
    rtl->addWidget(FEdtRectMax, 1, 1);
    rtl->setRowStretch(2, 1);
    FNtBkSettings->addWidget(rectTab);
    auto* qzrSettings = new QWidget(FNtBkSettings);
    qzrSettings->setObjectName("TabSettingsQzr");
    FNtBkSettings->addWidget(qzrSettings);
    auto* pumpTab = new QGroupBox(Q(_("Fuel Pump Emulation [V]")), FNtBkSettings);
    pumpTab->setObjectName("TabSettingsPump");
    auto* pul = new QGridLayout(pumpTab);
    pul->addWidget(Label("LblEmulPumpThreshold", _("Threshold"), pumpTab), 0, 1);
    pul->addWidget(Label("LblEmulPumpValue", _("Value"), pumpTab), 0, 2);
    // The pump tab edits only the first two model points, with one decimal place.
    for (int k = 0; k < 2; ++k) {
        pul->addWidget(Label(QString("LblEmulPumpPt%1").arg(k + 1), std::to_string(k + 1), pumpTab), k + 1, 0);
        FEdtPumpX[static_cast<size_t>(k)] = SpinEdit(QString("AdvSpEdEmulPumpPtX%1").arg(k + 1), 1, 0.1, 5, pumpTab);
        FEdtPumpY[static_cast<size_t>(k)] = SpinEdit(QString("AdvSpEdEmulPumpPtY%1").arg(k + 1), 1, 0.1, 5, pumpTab);
        pul->addWidget(FEdtPumpX[static_cast<size_t>(k)], k + 1, 1);
        pul->addWidget(FEdtPumpY[static_cast<size_t>(k)], k + 1, 2);
    }
    pul->addWidget(Label("LblSlope", _("A: "), pumpTab), 3, 0);
    FLblSlope = Label("LblSlopeValue", "", pumpTab);
    pul->addWidget(FLblSlope, 3, 1, 1, 2);
    pul->addWidget(Label("LblIntercept", _("B: "), pumpTab), 4, 0);
    FLblIntercept = Label("LblInterceptValue", "", pumpTab);
    pul->addWidget(FLblIntercept, 4, 1, 1, 2);
    pul->setRowStretch(5, 1);
    FNtBkSettings->addWidget(pumpTab);

    // Readings strip: the lambda chart over its "Disabled" backdrop, then the two voltages.
    auto* strip = new QHBoxLayout;
    auto* back = new QFrame(PnlPage());
    back->setObjectName("PnlLambdaChartBack");
    back->setFrameShape(QFrame::StyledPanel);
    back->setMinimumHeight(120);
    auto* bl = new QGridLayout(back);
    bl->setContentsMargins(0, 0, 0, 0);
    auto* backCaption = Label("LblLambdaChartDisabled", _("Disabled"), back);
    backCaption->setAlignment(Qt::AlignCenter);
    bl->addWidget(backCaption, 0, 0);
    // The panel shares its grid cell with the "Disabled" caption. Hiding the panel shows the
    // caption, and its auto-filled background covers the caption while it is visible.
    FPnlLambdaChart = new QWidget(back);
    FPnlLambdaChart->setObjectName("PnlLambdaChart");
    FPnlLambdaChart->setAutoFillBackground(true);
    auto* cl = new QVBoxLayout(FPnlLambdaChart);
    cl->setContentsMargins(0, 0, 0, 0);
    FCtlLambda = new TCtlLambdaChart(this);
    // The chart widget itself stays hidden; its panel is embedded into FPnlLambdaChart instead.
    FCtlLambda->hide();
    EmbedFormPanel(FLogic, FPnlLambdaChart, FCtlLambda->Panel(), true);
    bl->addWidget(FPnlLambdaChart, 0, 0);
    FPnlLambdaChart->hide();
    strip->addWidget(back, 1);
    auto* values = new QGridLayout;
    FLblValueIn = Label("LblAIOValueIn", "", PnlPage());
    FLblValueOut = Label("LblAIOValueOut", "", PnlPage());
    // Builds a filled frame around a digital display. The frame's name comes from the display's by
    // replacing "DgD" with "Shp", so DgDAIOValueIn yields ShpAIOValueIn.
    auto display = [this](const char* name) {
        auto* shape = new TReadingShape(PnlPage());
        shape->setObjectName(QString(name).replace("DgD", "Shp"));
        shape->SetFill(Rgb(0xFFFFC0));
        auto* l = new QHBoxLayout(shape);
        l->setContentsMargins(6, 3, 6, 3);
        auto* d = new TDigitalDisplay(shape);
        d->setObjectName(name);
        d->SetDigitsColor(0);
        d->SetDigitsBorder(0);
        d->SetColorFill(Rgb(0xFFFFC0));
        d->SetColorBorder(Rgb(0xFFFFC0));
        d->setText(QString());
        d->setMinimumSize(110, 34);
        l->addWidget(d);
        return std::pair{shape, d};
    };
    auto [inShape, inDisplay] = display("DgDAIOValueIn");
    auto [outShape, outDisplay] = display("DgDAIOValueOut");
    FDgDValueIn = inDisplay;
    FDgDValueOut = outDisplay;
    values->addWidget(FLblValueIn, 0, 0);
    values->addWidget(inShape, 1, 0);
    values->addWidget(FLblValueOut, 0, 1);
    values->addWidget(outShape, 1, 1);
    strip->addLayout(values);
    page->addLayout(strip);

    // Mouse work on the point charts.
    for (TXYPlot* chart : {FChtLamEmu, FChtLamEmuSimple, FChtPumpEmuSimple}) {
        // A press records which model point, if any, lies under the cursor; a move then either
        // drags that point or updates the hover cursor.
        connect(chart, &TXYPlot::mousePressed, this, [this, chart](QMouseEvent* e) {
            if (e->button() == Qt::LeftButton) ChartMouseDown(chart, ValueAt(chart, e->position().toPoint()));
        });
        // A drag counts only when the press hit a point.
        connect(chart, &TXYPlot::dragStarted, this, [this](QPoint) { FDragging = FCurrIdx >= 0; });
        connect(chart, &TXYPlot::mouseMoved, this, [this, chart](QMouseEvent* e) {
            const QPointF value = ValueAt(chart, e->position().toPoint());
            if (FDragging) ChartDragOver(chart, value);
            else HoverOver(chart, value);
        });
        connect(chart, &TXYPlot::mouseReleased, this, [this](QMouseEvent*) { ChartMouseUp(); });
    }
    connect(FStGThresholds, &QTableWidget::currentCellChanged, this,
            [this](int row, int col) { if (row >= 0 && col >= 0) SelectThresholdCell(row, col); });
    // Programmatic setValue calls also emit this signal, so LoadThresholdEdit blocks it while
    // loading.
    connect(FEdtThreshold, &QDoubleSpinBox::valueChanged, this, [this](double v) { ThresholdEdited(v); });
}

// ---- bindings

void TCtlInOutEmulation::BindPointEdit(TVariable& variable, QDoubleSpinBox* edit) {
    // The read side pushes the value into the edit with its signals blocked, so showing a value
    // never writes it back. Both directions are skipped while FLamEmuModelDrawing is set.
    FLogic->Bindings().BindReadWrite(
        variable, *TQtBoundControl::For(edit),
        [this](const TVariableChange& c) {
            auto* e = ControlOf<QDoubleSpinBox>(c);
            if (e == nullptr || FLamEmuModelDrawing) return;
            const QSignalBlocker block(e);
            e->setValue(UserRead([v = c.Variable] { return v->DoubleValue(); }));
        },
        [this](const TVariableChange& c) {
            auto* e = ControlOf<QDoubleSpinBox>(c);
            if (e == nullptr || FLamEmuModelDrawing) return;
            UserSetDoubleValue(*c.Variable, e->value());
        },
        "OnChange", PageCategory());
}

// Requires the UI state, which the constructor checks before calling. One variable may feed
// several controls, each with its own reaction: the emulation type drives the lambda panel, the
// combo box and both stacks.
void TCtlInOutEmulation::MakeBindings() {
    TBindingEngine& engine = FLogic->Bindings();
    TUIStateAIO& ui = *UI();
    const std::string category = PageCategory();
    const std::string n = std::to_string(FEmulator);
    TVariable& inputType = ui.Var("AnalogInputType" + n);
    TVariable& emulationType = ui.Var("Lam" + n + "EmulationType");
    // The group box serves only as an anchor for the InputTypeChanged reaction; nothing is written
    // to it.
    engine.BindReadOnly(inputType, *TQtBoundControl::For(FGrBInputType), [this](const TVariableChange&) { InputTypeChanged(); },
                        category);
    engine.Bind(inputType, *TQtBoundControl::For(FCmBInputType), "ItemIndex", {boReadWrite, boIntValue, boOneBased},
                "OnChange", category);
    engine.BindReadOnly(
        emulationType, *TQtBoundControl::For(FPnlLambdaChart),
        [this](const TVariableChange&) { EmulationTypeChanged(IsLambdaEnabled()); }, category);
    engine.Bind(emulationType, *TQtBoundControl::For(FCmBEmulationType), "ItemIndex", {boReadWrite, boIntValue}, "OnChange",
                category);
    engine.BindReadOnly(emulationType, *TQtBoundControl::For(FNtBkEmulation),
                        [this](const TVariableChange& c) { ShowNotebooks(UserRead([v = c.Variable] { return v->IntValue(); })); }, category);
    engine.BindReadOnly(emulationType, *TQtBoundControl::For(FNtBkSettings),
                        [this](const TVariableChange& c) { ShowNotebooks(UserRead([v = c.Variable] { return v->IntValue(); })); }, category);
    TVariable& in = ui.Var("RealAnalogInput" + n);
    TVariable& out = ui.Var("RealAnalogOutput" + n);
    engine.Bind(in, *TQtBoundControl::For(FLblValueIn), "Caption", {boReadOnly, boVarDesc}, {}, category);
    engine.Bind(in, *TQtBoundControl::For(FDgDValueIn), "Caption", {boReadOnly, boFormatted}, {}, category);
    engine.Bind(out, *TQtBoundControl::For(FLblValueOut), "Caption", {boReadOnly, boVarDesc}, {}, category);
    engine.Bind(out, *TQtBoundControl::For(FDgDValueOut), "Caption", {boReadOnly, boFormatted}, {}, category);
    for (int k = 0; k < kAIOModelPoints; ++k) {
        const TLamEmuModelPoint& p = ui.GetLamEmuModelPoints(FEmulator, k);
        BindPointEdit(p.X(), FEdtPointX[static_cast<size_t>(k)]);
        BindPointEdit(p.Y(), FEdtPointY[static_cast<size_t>(k)]);
        // Each coordinate of the three points also redraws the linear charts, unless a range
        // change is in progress.
        for (TVariable* v : {static_cast<TVariable*>(&p.X()), static_cast<TVariable*>(&p.Y())})
            engine.BindReadOnly(*v, *TQtBoundControl::For(FChtLamEmu), [this](const TVariableChange&) {
                if (!RangeChanging()) RedrawLinear();
            }, category);
    }
    // Like BindPointEdit but without the drawing guard; the output limits are not part of the
    // model drawing.
    const auto rectEdit = [&](TVariable& v, QDoubleSpinBox* edit) {
        engine.BindReadWrite(
            v, *TQtBoundControl::For(edit),
            [](const TVariableChange& c) {
                if (auto* e = ControlOf<QDoubleSpinBox>(c)) {
                    const QSignalBlocker block(e);
                    e->setValue(UserRead([v = c.Variable] { return v->DoubleValue(); }));
                }
            },
            [](const TVariableChange& c) {
                if (auto* e = ControlOf<QDoubleSpinBox>(c)) UserSetDoubleValue(*c.Variable, e->value());
            },
            "OnChange", category);
    };
    rectEdit(ui.Var("Lam" + n + "EmuRectMin"), FEdtRectMin);
    rectEdit(ui.Var("Lam" + n + "EmuRectMax"), FEdtRectMax);
    // The stored selected column and row mirror onto the RPM and MAP heading grids, clamped into
    // the grid and with those grids' signals blocked.
    engine.BindReadOnly(ui.Var("LocalLam" + n + "RectangularSelCol"), *TQtBoundControl::For(FStGThresholds),
                        [this](const TVariableChange& c) {
                            const QSignalBlocker block(FStGRpmRanges);
                            FStGRpmRanges->setCurrentCell(0, ClampGridCell(0, UserRead([v = c.Variable] { return v->IntValue(); })).Col);
                        }, category);
    engine.BindReadOnly(ui.Var("LocalLam" + n + "RectangularSelRow"), *TQtBoundControl::For(FStGThresholds),
                        [this](const TVariableChange& c) {
                            const QSignalBlocker block(FStGMapRanges);
                            FStGMapRanges->setCurrentCell(ClampGridCell(UserRead([v = c.Variable] { return v->IntValue(); }), 0).Row, 0);
                        }, category);
    // The first two model points get a second set of edits and PumpChanged as well. A change to
    // point 0 or 1 therefore redraws both the linear and the pump charts.
    for (int k = 0; k < 2; ++k) {
        const TLamEmuModelPoint& p = ui.GetLamEmuModelPoints(FEmulator, k);
        BindPointEdit(p.X(), FEdtPumpX[static_cast<size_t>(k)]);
        BindPointEdit(p.Y(), FEdtPumpY[static_cast<size_t>(k)]);
        for (TVariable* v : {static_cast<TVariable*>(&p.X()), static_cast<TVariable*>(&p.Y())})
            engine.BindReadOnly(*v, *TQtBoundControl::For(FChtPumpEmuSimple), [this](const TVariableChange&) { PumpChanged(); },
                                category);
    }
}

// ---- drawing

void TCtlInOutEmulation::RedrawLinear() {
    DrawWaveform();
    DrawCharacteristic();
}

void TCtlInOutEmulation::DrawWaveform() {
    const TAIOVoltageRange range = Range();
    // While set, the point edits' bindings ignore both directions as the edits get new ranges.
    FLamEmuModelDrawing = true;
    for (QDoubleSpinBox* e : {FEdtPointX[0], FEdtPointX[1], FEdtPointX[2], FEdtPointY[0], FEdtPointY[1], FEdtPointY[2]}) {
        const QSignalBlocker block(e);
        e->setRange(range.min, range.max);
    }
    const TLamWaveform w = LamWaveform(Model(), range);
    FChtLamEmu->SetPoints(kSeriesIn, Points(w.In));
    FChtLamEmu->SetPoints(kSeriesOut, Points(w.Out));
    FChtLamEmu->SetPoints(kSeriesPoints, Points(w.Points));
    FLamEmuModelDrawing = false;
}

void TCtlInOutEmulation::DrawCharacteristic() {
    const TAIOVoltageRange range = Range();
    FLamEmuModelDrawing = true;
    const TLamCharacteristic c = LamCharacteristic(Model(), range);
    SetAxes(FChtLamEmuSimple, c.AutoAxes, range);
    FChtLamEmuSimple->SetPoints(kSeriesSimplePoints, Points(c.Points));
    FChtLamEmuSimple->SetPoints(kSeriesSimpleBase, Points(c.Base));
    // Reads the first three entries of c.Percent, one per field.
    for (size_t k = 0; k < FEdtPercent.size(); ++k) FEdtPercent[k]->setText(Q(c.Percent[k]));
    FLamEmuModelDrawing = false;
}

// With the pump type active, the third model point is pinned to (max, max) of the input range; for
// a 0–5 range it becomes (5, 5). Point 2 has no pump binding, so this write does not re-enter
// here.
void TCtlInOutEmulation::PumpChanged() {
    if (RangeChanging()) return;
    const TAIOVoltageRange range = Range();
    const TLamModel model = Model();
    const TPumpLine line = PumpLine(model[0], model[1], range);
    FLblSlope->setText(Q(line.AText));
    FLblIntercept->setText(Q(line.BText));
    if (EmulationType() == kLamEmuPump) {
        const TLamEmuModelPoint& third = UI()->GetLamEmuModelPoints(FEmulator, 2);
        // Writes only when the value differs, so an already pinned point causes no further change
        // notifications.
        if (model[2].X != range.max) UserSetDoubleValue(third.X(), range.max);
        if (model[2].Y != range.max) UserSetDoubleValue(third.Y(), range.max);
    }
    DrawPump();
}

void TCtlInOutEmulation::DrawPump() {
    const TAIOVoltageRange range = Range();
    const TLamModel model = Model();
    FLamEmuModelDrawing = true;
    const TPumpLine line = PumpLine(model[0], model[1], range);
    SetAxes(FChtPumpEmuSimple, line.AutoAxes, range);
    FChtPumpEmuSimple->SetPoints(kSeriesPump, Points(line.Points));
    FLamEmuModelDrawing = false;
}

void TCtlInOutEmulation::InputTypeChanged() {
    const bool enabled = IsLambdaEnabled();
    FPnlLambdaChart->setVisible(enabled);
    const TAIOVoltageRange range = Range();
    // Never leave the chart's minimum above its maximum on the way.
    if (range.max > range.min && FCtlLambda->Core().MinValue() < range.max) {
        FCtlLambda->SetMaxValue(range.max);
        FCtlLambda->SetMinValue(range.min);
    } else {
        FCtlLambda->SetMinValue(range.min);
        FCtlLambda->SetMaxValue(range.max);
    }
    if (!RangeChanging()) RedrawLinear();
}

void TCtlInOutEmulation::EmulationTypeChanged(bool enabled) {
    // The chart is cleared only when it is hidden and about to reappear.
    if (enabled && FPnlLambdaChart->isHidden()) FCtlLambda->Clear(false);
    FPnlLambdaChart->setVisible(enabled);
    FillRanges();
}

void TCtlInOutEmulation::ShowNotebooks(int emulationType) {
    // A type outside the stack's pages falls back to page 0, "EMULATION DISABLED". The settings
    // stack has the same page count, so one index serves both.
    const int page = emulationType >= 0 && emulationType < FNtBkEmulation->count() ? emulationType : 0;
    FNtBkEmulation->setCurrentIndex(page);
    FNtBkSettings->setCurrentIndex(page);
}

// ---- the threshold grid

void TCtlInOutEmulation::FillRanges() {
    TUIStateAIO* ui = UI();
    if (ui == nullptr) return;
    // Both heading grids are filled inside one lock hold; the lambda returns 0 only because
    // UserRead returns a value.
    UserRead([&] {
        for (int m = 0; m < kAIORectRows; ++m)
            FStGMapRanges->item(m, 0)->setText(Q(MapRangeText(
                (FEmulator == 1 ? ui->GetLam1EmuRectMapRange(m) : ui->GetLam2EmuRectMapRange(m)).DoubleValue())));
        for (int r = 0; r < kAIORectColumns; ++r)
            FStGRpmRanges->item(0, r)->setText(Q(RpmRangeText(
                (FEmulator == 1 ? ui->GetLam1EmuRectRpmRange(r) : ui->GetLam2EmuRectRpmRange(r)).DoubleValue())));
        return 0;
    });
}

void TCtlInOutEmulation::FillThresholds() {
    TUIStateAIO* ui = UI();
    if (ui == nullptr) return;
    // The whole threshold grid is filled in one lock hold. The edit is then reloaded from the
    // stored selection, so it matches the refreshed grid.
    UserRead([&] {
        for (int m = 0; m < kAIORectRows; ++m)
            for (int r = 0; r < kAIORectColumns; ++r)
                FStGThresholds->item(m, r)->setText(Q(
                    (FEmulator == 1 ? ui->GetLam1EmuRectThresholds(m, r) : ui->GetLam2EmuRectThresholds(m, r)).Formatted()));
        return 0;
    });
    const std::string n = std::to_string(FEmulator);
    LoadThresholdEdit(UserReadInt(*ui, "LocalLam" + n + "RectangularSelRow"),
                      UserReadInt(*ui, "LocalLam" + n + "RectangularSelCol"));
}

void TCtlInOutEmulation::LoadThresholdEdit(int row, int col) {
    TUIStateAIO* ui = UI();
    if (ui == nullptr) return;
    // Out-of-range indices are clamped into the grid before the variable is picked.
    const TGridCell cell = ClampGridCell(row, col);
    TDoubleVariable& v = FEmulator == 1 ? ui->GetLam1EmuRectThresholds(cell.Row, cell.Col)
                                        : ui->GetLam2EmuRectThresholds(cell.Row, cell.Col);
    // Both the flag and the signal blocker keep ThresholdEdited from writing the loaded value back
    // to the selection.
    FLamEmuRectUpdating = true;
    {
        const QSignalBlocker block(FEdtThreshold);
        FEdtThreshold->setValue(UserRead([&v] { return v.DoubleValue(); }));
    }
    FLamEmuRectUpdating = false;
}

// Stores the clamped cell as the selection, then shows its threshold in the edit.
void TCtlInOutEmulation::SelectThresholdCell(int row, int col) {
    TUIStateAIO* ui = UI();
    if (ui == nullptr) return;
    const TGridCell cell = ClampGridCell(row, col);
    const std::string n = std::to_string(FEmulator);
    // The selection is the page's own state, not a setting: it marks nothing modified.
    ProgramWrite(ui->Var("LocalLam" + n + "RectangularSelCol"), [&](TVariable& v) { v.SetIntValue(cell.Col); });
    ProgramWrite(ui->Var("LocalLam" + n + "RectangularSelRow"), [&](TVariable& v) { v.SetIntValue(cell.Row); });
    LoadThresholdEdit(cell.Row, cell.Col);
}

void TCtlInOutEmulation::ThresholdEdited(double value) {
    TUIStateAIO* ui = UI();
    if (ui == nullptr || FLamEmuRectUpdating) return;
    std::vector<TGridCell> cells;
    // Every selected range is expanded into its cells; a block of rows 0–1 and columns 2–3 gives
    // four cells, all set to the same value.
    for (const QTableWidgetSelectionRange& s : FStGThresholds->selectedRanges()) {
        const std::vector<TGridCell> part = GridSelectionCells(s.topRow(), s.leftColumn(), s.bottomRow(), s.rightColumn());
        cells.insert(cells.end(), part.begin(), part.end());
    }
    // With nothing selected, the stored selected cell takes the value instead.
    if (cells.empty()) {
        const std::string n = std::to_string(FEmulator);
        cells.push_back(ClampGridCell(UserReadInt(*ui, "LocalLam" + n + "RectangularSelRow"),
                                      UserReadInt(*ui, "LocalLam" + n + "RectangularSelCol")));
    }
    for (const TGridCell& c : cells)
        UserSetDoubleValue(FEmulator == 1 ? ui->GetLam1EmuRectThresholds(c.Row, c.Col) : ui->GetLam2EmuRectThresholds(c.Row, c.Col),
                           value);
    // Redraws the grid and reloads the edit, so the grid shows the values as stored.
    FillThresholds();
}

// ---- dragging

QPointF TCtlInOutEmulation::ValueAt(TXYPlot* chart, QPoint pixel) const {
    // The waveform chart maps pixels against its points series; the other charts use series 0.
    return chart->PixelToValue(chart == FChtLamEmu ? kSeriesPoints : 0, QPointF(pixel));
}

// Only the chart that shows the current emulation type accepts mouse work: the pump chart for
// kLamEmuPump, and the two linear charts for types 0 through kLamEmuRectangular. Any other type
// accepts no chart.
TXYPlot* TCtlInOutEmulation::ChartFor(TXYPlot* sender) const {
    const int type = EmulationType();
    if (type == kLamEmuPump) return sender == FChtPumpEmuSimple ? sender : nullptr;
    if (type < 0 || type > kLamEmuRectangular) return nullptr;
    return sender == FChtLamEmu || sender == FChtLamEmuSimple ? sender : nullptr;
}

void TCtlInOutEmulation::ChartMouseDown(TXYPlot* chart, QPointF value) {
    FDragging = false;
    // FCurrIdx holds the hit point's index, or -1 when no point was hit or the chart is not
    // accepted.
    FCurrIdx = ChartFor(chart) != nullptr ? LamHitTest(Model(), value.x(), value.y()) : -1;
}

void TCtlInOutEmulation::SetPoint(int index, bool x, double value) {
    const TLamEmuModelPoint& p = UI()->GetLamEmuModelPoints(FEmulator, index);
    UserSetDoubleValue(x ? p.X() : p.Y(), value);
}

void TCtlInOutEmulation::ChartDragOver(TXYPlot* chart, QPointF value) {
    // The drag works on point FCurrIdx from the press; a drag that started off a point does
    // nothing.
    if (FCurrIdx < 0 || ChartFor(chart) == nullptr || UI() == nullptr) return;
    const TAIOVoltageRange range = Range();
    const TLamPoint current = Model()[static_cast<size_t>(FCurrIdx)];
    // LamDragValue turns the cursor coordinate into a point value within the input range. Each
    // axis is written only when it changed, and then both the linear and pump charts are redrawn
    // directly.
    const double x = LamDragValue(value.x(), range);
    if (x != current.X) SetPoint(FCurrIdx, true, x);
    const double y = LamDragValue(value.y(), range);
    if (y != current.Y) SetPoint(FCurrIdx, false, y);
    RedrawLinear();
    DrawPump();
}

void TCtlInOutEmulation::ChartMouseUp() {
    FCurrIdx = -1;
    FDragging = false;
}

void TCtlInOutEmulation::HoverOver(TXYPlot* chart, QPointF value) {
    const TAIOVoltageRange range = Range();
    // Hovering never marks a point when the range has zero width.
    const bool over = ChartFor(chart) != nullptr && range.max != range.min && LamHitTest(Model(), value.x(), value.y()) >= 0;
    // FMouseCapture records whether the hand cursor is set, so the cursor changes only when the
    // state flips.
    if (over && !FMouseCapture) {
        chart->setCursor(Qt::PointingHandCursor);
        FMouseCapture = true;
    } else if (!over && FMouseCapture) {
        chart->unsetCursor();
        FMouseCapture = false;
    }
}

// ---- IBaseView

void TCtlInOutEmulation::UpdateControlSize(QWidget*) {
    // The grids keep equal columns and rows through their stretching headers.
}

void TCtlInOutEmulation::UpdateGUIToHardware() {
    if (FLogic == nullptr) return;
    TModuleAIO* aio = Module();
    // The threshold edit group and the rectangular settings tab are gated on controller release
    // "F", matching the grids' reads and writes.
    static const TReleaseGate kGates[] = {{"GrBLamEmulationThreshold", "F", "", "4.0F"},
                                          {"TabSettingsRectangular", "F", "", "4.0F"}};
    ApplyReleaseGates(PnlPage(), EvaluateReleaseGates(kGates, aio != nullptr && aio->ModuleCompatible(),
                                                      FLogic->Setup().Tesk().DeviceReleaseText()));
}

void TCtlInOutEmulation::UpdateUI(bool pageActive) {
    if (FLogic == nullptr || UI() == nullptr) return;
    if (pageActive) {
        const TSectionNames sections{snAIOSettings, FEmulator == 1 ? snAIOLam1Emulation : snAIOLam2Emulation,
                                     FEmulator == 1 ? snAIOLam1EmuRect : snAIOLam2EmuRect};
        // Only while the page is active are its three sections copied from the device state; the
        // grids, the lambda panel and the chart are refreshed in either case.
        FLogic->CopySectionsFromDevState(sections, TVariableCopyOptions{vcopyReadOnly, vcopyWriteOnly});
    }
    FillRanges();
    FillThresholds();
    FPnlLambdaChart->setVisible(IsLambdaEnabled());
    FCtlLambda->Clear(false);
}

// The charts' axis titles are no widget texts: the form translator cannot reach them.
void TCtlInOutEmulation::RetranslateUI() {
    FChtLamEmu->Axis(TPlotAxisId::Left).title = Q(_("Emulation points [V]"));
    for (TXYPlot* plot : {FChtLamEmuSimple, FChtPumpEmuSimple}) {
        plot->Axis(TPlotAxisId::Bottom).title = Q(_("Input [V]"));
        plot->Axis(TPlotAxisId::Left).title = Q(_("Output [V]"));
    }
    // Repaints the plots, since the changed titles do not trigger a redraw of their own.
    for (TXYPlot* plot : {FChtLamEmu, FChtLamEmuSimple, FChtPumpEmuSimple}) plot->update();
}

} // namespace tesk
