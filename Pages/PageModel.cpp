/*
 * Builds and runs the model page: a model chart with a side column for move and tilt, the two idle
 * model points, the live correction values and a "Max" slider that sets the chart's zoom width.
 * Edits from the up-downs or the chart change the working copy FWork through MoveModel and
 * TiltModel, and AfterModelTransform then marks a manual change. With automatic saving the page
 * does its own reads and writes through SettingsAction and WriteModelSequence, under the manager's
 * lock; otherwise it hands them to the controller. Bindings redraw the chart when UI-state
 * variables change. UpdateCyclicValues runs on each tick: it follows the operating point, blinks
 * the marker and the warning, and recalculates when the map point counts change. The RPM beep uses
 * the map page's checkbox.
 */
#include "Pages/PageModel.h"

#include "Application/core/Config.h"
#include "Application/core/Controller.h"
#include "Application/core/Logic.h"
#include "Application/core/SettingsFile.h"
#include "Application/ui/QtController.h"
#include "Binding/BindingEngine.h"
#include "Device/Manager.h"
#include "Model/UserWrite.h"
#include "Pages/CtlModelChart.h"
#include "Pages/PageMap.h"
#include "Pages/core/MapRules.h"
#include "Pages/core/ModelPageData.h"
#include "Services/Common.h"
#include "Services/Conversions.h"
#include "Services/Format.h"
#include "Services/Translation.h"
#include "Tesk/TeskModule.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/QtText.h"
#include "Widgets/ReleaseGates.h"
#include "Widgets/XYPlot.h"
#include "ui/QtBoundControl.h"
#include "Services/TranslationMark.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QThread>
#include <QTimer>
#include <QEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tesk {

namespace {

// Every binding this page makes is registered under this category.
constexpr const char* kCategory = "PageModel";
// Minimum spacing between toggles in UpdateCyclicValues: the selected point's marker flips every
// 400 ms, and the gas-map warning flips every 500 ms.
constexpr auto kMarkerBlink = std::chrono::milliseconds(400);
constexpr auto kWarningBlink = std::chrono::milliseconds(500);

// The object name matters: MakeBindings and ShowAdaptationHints find the value labels and caption
// labels again by name with findChild.
QLabel* Label(const char* name, const char* text, QWidget* parent) {
    auto* l = new QLabel(Q(_(text)), parent);
    l->setObjectName(name);
    return l;
}

// widest: the longest text the read-out shows (the Move read-out shows an absent point's 65535.0).
QLineEdit* ReadOut(const char* name, QWidget* parent, const char* widest) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    // The edit is sized to its widest text plus 14 pixels, so its width does not change with the
    // value it shows.
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(widest) + 14);
    e->setAlignment(Qt::AlignRight);
    return e;
}

// An up-down without its own text: only the arrows show; the read-out edit beside it shows the value.
QSpinBox* UpDown(const char* name, int min, int max, QWidget* parent) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(min, max);
    ShowArrowsOnly(s);
    return s;
}

// Up or down from the up-down's step; it goes back to 0 at once, so every click is one step.
TUpDownButton Clicked(QSpinBox* s, int value) {
    // The reset to 0 happens with signals blocked, so it does not emit valueChanged again. For
    // example, one up click emits 1, this resets to 0 silently and returns Up, and the next up
    // click emits 1 again.
    const QSignalBlocker block(s);
    s->setValue(0);
    // A value of 0 cannot come from a click while the box rests at 0; it maps to Other.
    return value > 0 ? TUpDownButton::Up : value < 0 ? TUpDownButton::Down : TUpDownButton::Other;
}

// The modifier state is read when the signal arrives and passed on as the shift argument of
// MoveModel and TiltModel.
bool ShiftHeld() { return (QApplication::keyboardModifiers() & Qt::ShiftModifier) != 0; }

// Gates applied in UpdateGUIToHardware. Each first field is a control's object name set in the
// constructor, so renaming one of those controls leaves its gate without a target.
const TReleaseGate kModelGates[] = {{"GrBIdleModel", "B", "", "4.0B"},
                                    {"PnlMapCorrs", "B", "", "4.0B"},
                                    {"PnlTredCorr", "C", "", "4.0C"},
                                    {"PnlOBDAdaptCorrs", "C", "", "4.0C"}};

} // namespace

// Builds every widget and connects it first. Bindings are made only when a logic exists, so
// without one the page still builds and UpdateModel draws absent points.
TPageModel::TPageModel(TLogic* logic, TController* controller, QWidget* parent)
    : TBasePage("PageModel", true, parent), FLogic(logic), FController(controller) {
    auto* page = new QHBoxLayout(PnlPage());
    page->setContentsMargins(4, 4, 4, 4);
    page->setSpacing(6);

    // The chart gets the page's working copy FWork. With stretch factor 1 it takes all the width
    // the side column leaves.
    FCtlModel = new TCtlModelChart(FWork, PnlPage());
    page->addWidget(FCtlModel, 1);

    auto* side = new QVBoxLayout;
    side->setSpacing(2);
    page->addLayout(side);

    FGrBModelCalibration = new QGroupBox(Q(_("Model Calibration")), PnlPage());
    FGrBModelCalibration->setObjectName("GrBModelCalibration");
    auto* cal = new QGridLayout(FGrBModelCalibration);
    cal->setContentsMargins(6, 2, 6, 2);
    cal->setVerticalSpacing(2);
    auto* lblMove = Label("LblModelMoveText", "Move [ms]", FGrBModelCalibration);
    lblMove->setToolTip(Q(_("Model Move [ms]")));
    FEdtModelMove = ReadOut("EdtModelMove", FGrBModelCalibration, "65535.0");
    // The wide range only lets one step go either way: Clicked puts the box back at 0 after each
    // click.
    FUpDModelMove = UpDown("UpDModelMove", -30000, 30000, FGrBModelCalibration);
    auto* lblTilt = Label("LblModelTiltText", "Tilt [%]", FGrBModelCalibration);
    lblTilt->setToolTip(Q(_("Model Tilt [%]")));
    FEdtModelTilt = ReadOut("EdtModelTilt", FGrBModelCalibration, "65535.0");
    FUpDModelTilt = UpDown("UpDModelTilt", -30000, 30000, FGrBModelCalibration);
    // This checkbox has no text. MakeBindings binds it to OptionAutoVerifyEnabled, and
    // UpdateCyclicValues shows it only while that option is on.
    FChBDebugAutoVerifyActive = new QCheckBox(FGrBModelCalibration);
    FChBDebugAutoVerifyActive->setObjectName("ChBDebugAutoVerifyActive");
    FBtnModelDefault = new QPushButton(Q(_("Default")), FGrBModelCalibration);
    FBtnModelDefault->setObjectName("BtnModelDefault");
    FBtnModelFromFile = new QPushButton(Q(_("From file...")), FGrBModelCalibration);
    FBtnModelFromFile->setObjectName("BtnModelFromFile");
    cal->addWidget(lblMove, 0, 0);
    cal->addWidget(FEdtModelMove, 0, 1);
    cal->addWidget(FUpDModelMove, 0, 2);
    cal->addWidget(lblTilt, 1, 0);
    cal->addWidget(FEdtModelTilt, 1, 1);
    cal->addWidget(FUpDModelTilt, 1, 2);
    cal->addWidget(FChBDebugAutoVerifyActive, 1, 3);
    cal->addWidget(FBtnModelDefault, 2, 0, 1, 2);
    cal->addWidget(FBtnModelFromFile, 2, 2, 1, 2);
    side->addWidget(FGrBModelCalibration);
    // Each arrow click becomes one Up or Down step, carrying the Shift state at the time of the
    // click.
    connect(FUpDModelMove, &QSpinBox::valueChanged, this, [this](int v) { MoveModel(Clicked(FUpDModelMove, v), ShiftHeld()); });
    connect(FUpDModelTilt, &QSpinBox::valueChanged, this, [this](int v) { TiltModel(Clicked(FUpDModelTilt, v), ShiftHeld()); });
    connect(FBtnModelDefault, &QPushButton::clicked, this, [this] { ModelDefault(); });
    connect(FBtnModelFromFile, &QPushButton::clicked, this, [this] { ModelFromFile(); });

    FGrBIdleModel = new QGroupBox(Q(_("Idle model calibration")), PnlPage());
    FGrBIdleModel->setObjectName("GrBIdleModel");
    auto* idle = new QVBoxLayout(FGrBIdleModel);
    idle->setContentsMargins(6, 2, 6, 2);
    idle->setSpacing(0);
    FChBIdleModelActive = new QCheckBox(FGrBIdleModel);
    FChBIdleModelActive->setObjectName("ChBIdleModelActive");
    idle->addWidget(FChBIdleModelActive);
    FPnlIdleModel = new QWidget(FGrBIdleModel);
    FPnlIdleModel->setObjectName("PnlIdleModel");
    auto* idlePoints = new QHBoxLayout(FPnlIdleModel);
    idlePoints->setContentsMargins(0, 0, 0, 0);
    // Index k = p * 2 + c picks point p and row c (0 for Tb, 1 for Tg). For example, k = 3 is
    // Point 2, Tg, EdtConfCalIdlePointY2. MakeBindings' idleNames use the same order, so
    // FUpDIdle[k] binds to the matching IdlePoint variable.
    const char* groups[] = {"GrBIdlePointP1", "GrBIdlePointP2"};
    // N_ only marks these texts for translation; _ translates them where the group is created.
    const char* groupTexts[] = {N_("Point 1"), N_("Point 2")};
    const char* edits[] = {"EdtConfCalIdlePointX1", "EdtConfCalIdlePointY1", "EdtConfCalIdlePointX2", "EdtConfCalIdlePointY2"};
    const char* upDowns[] = {"UpDConfCalIdlePointX1", "UpDConfCalIdlePointY1", "UpDConfCalIdlePointX2", "UpDConfCalIdlePointY2"};
    for (int p = 0; p < 2; ++p) {
        auto* g = new QGroupBox(Q(_(groupTexts[p])), FPnlIdleModel);
        g->setObjectName(groups[p]);
        auto* gl = new QGridLayout(g);
        gl->setContentsMargins(4, 0, 4, 0);
        gl->setVerticalSpacing(1);
        gl->setHorizontalSpacing(3);
        gl->addWidget(Label(p == 0 ? "LblIdlePointTb1" : "LblIdlePointTb2", "Tb [ms]", g), 0, 0);
        gl->addWidget(Label(p == 0 ? "LblIdlePointTg1" : "LblIdlePointTg2", "Tg [ms]", g), 1, 0);
        for (int c = 0; c < 2; ++c) {
            const int k = p * 2 + c;
            FEdtIdle[k] = ReadOut(edits[k], g, "25.0");
            // The range 0..250 is in tenths, as MakeBindings converts it: 0.0 to 25.0, which is
            // why "25.0" is the widest read-out text.
            FUpDIdle[k] = UpDown(upDowns[k], 0, 250, g);
            gl->addWidget(FEdtIdle[k], c, 1);
            gl->addWidget(FUpDIdle[k], c, 2);
            QLineEdit* edit = FEdtIdle[k];
            // Here the click only moves focus to the edit beside the box. The value reaches the
            // variable through the read-write binding made in MakeBindings.
            connect(FUpDIdle[k], &QSpinBox::valueChanged, this, [edit] {
                edit->setFocus();
                edit->deselect();
            });
        }
        idlePoints->addWidget(g);
    }
    idle->addWidget(FPnlIdleModel);
    side->addWidget(FGrBIdleModel);

    auto* corr = new QGroupBox(Q(_("Actual corrections value [%]")), PnlPage());
    corr->setObjectName("GrBRealActualCorrVal");
    auto* cl = new QGridLayout(corr);
    cl->setContentsMargins(6, 2, 6, 2);
    cl->setVerticalSpacing(0);
    // Caption label name, caption text and value label name. The value labels start at "0";
    // MakeBindings finds them by name and binds them.
    const struct {
        const char* caption;
        const char* captionText;
        const char* value;
    } corrs[] = {{"LblPressCorr", N_("Pressure:"), "LblPressCorrVal"},   {"LblTgasCorr", N_("Gas temp.:"), "LblTgasCorrVal"},
                 {"LblRpmCorr", N_("RPM:"), "LblRpmCorrVal"},            {"LblVacuumCorr", N_("Vacuum:"), "LblVacuumCorrVal"},
                 {"LblMapAdaptCorr", N_("ZERA:"), "LblMapAdaptCorrVal"}};
    // Row keeps counting after the loop, so the three panels below fill rows 5, 6 and 7 and span
    // both columns.
    int row = 0;
    for (const auto& c : corrs) {
        cl->addWidget(Label(c.caption, c.captionText, corr), row, 0);
        auto* v = Label(c.value, "0", corr);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        cl->addWidget(v, row++, 1);
    }
    // The object names of these three panels match entries in kModelGates, which can disable them
    // by release.
    FPnlTredCorr = new QWidget(corr);
    FPnlTredCorr->setObjectName("PnlTredCorr");
    auto* tl = new QHBoxLayout(FPnlTredCorr);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->addWidget(Label("LblTredCorr", "Red. temp.:", FPnlTredCorr));
    auto* tred = Label("LblTredCorrVal", "0", FPnlTredCorr);
    tred->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tl->addWidget(tred);
    cl->addWidget(FPnlTredCorr, row++, 0, 1, 2);
    FPnlMapCorrs = new QWidget(corr);
    FPnlMapCorrs->setObjectName("PnlMapCorrs");
    auto* ml = new QHBoxLayout(FPnlMapCorrs);
    ml->setContentsMargins(0, 0, 0, 0);
    ml->addWidget(Label("LblMapCorrs", "Correct. map B1/B2:", FPnlMapCorrs));
    FLblMapCorrsVal = Label("LblMapCorrsVal", "000/000", FPnlMapCorrs);
    FLblMapCorrsVal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ml->addWidget(FLblMapCorrsVal);
    cl->addWidget(FPnlMapCorrs, row++, 0, 1, 2);
    FPnlOBDAdaptCorrs = new QWidget(corr);
    FPnlOBDAdaptCorrs->setObjectName("PnlOBDAdaptCorrs");
    auto* ol = new QHBoxLayout(FPnlOBDAdaptCorrs);
    ol->setContentsMargins(0, 0, 0, 0);
    ol->addWidget(Label("LblOBDAdaptCorrs", "EZU B1/B2:", FPnlOBDAdaptCorrs));
    FLblOBDAdaptCorrsVal = Label("LblOBDAdaptCorrsVal", "000/000", FPnlOBDAdaptCorrs);
    FLblOBDAdaptCorrsVal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ol->addWidget(FLblOBDAdaptCorrsVal);
    FChBOBDadaptActive = new QCheckBox(FPnlOBDAdaptCorrs);
    FChBOBDadaptActive->setObjectName("ChBOBDadaptActive");
    ol->addWidget(FChBOBDadaptActive);
    cl->addWidget(FPnlOBDAdaptCorrs, row++, 0, 1, 2);
    // This call must come after FChBOBDadaptActive and both caption labels exist, because it sets
    // their tooltips.
    ShowAdaptationHints();
    side->addWidget(corr);

    auto* maxPanel = new QWidget(PnlPage());
    maxPanel->setObjectName("PnlModelChartMaxX");
    auto* mx = new QHBoxLayout(maxPanel);
    mx->setContentsMargins(0, 0, 0, 0);
    mx->addWidget(Label("LblModelChartMaxX", "Max", maxPanel));
    FTrBModelChartMaxX = new QSlider(Qt::Horizontal, maxPanel);
    FTrBModelChartMaxX->setObjectName("TrBModelChartMaxX");
    // ModelChartMaxXChange sets the chart width to viewport width × 25 / position. At 25 the chart
    // fills the viewport; at 10 it is 2.5 times wider.
    FTrBModelChartMaxX->setRange(10, 25);
    FTrBModelChartMaxX->setValue(25);
    mx->addWidget(FTrBModelChartMaxX);
    side->addWidget(maxPanel);
    side->addStretch(1);
    // No cap on the column's width: it is as wide as its captions need in the language shown,
    // and the chart, which stretches, takes the rest.
    connect(FTrBModelChartMaxX, &QSlider::valueChanged, this, [this] { ModelChartMaxXChange(); });

    // The chart's own colour for the calculated series is saved so UpdateCyclicValues can restore
    // it after the warning blink has painted it white.
    FModelSeriesMapColor = FCtlModel->CalculatedColor();
    // The chart calls back into the page through these functions. Each one checks UI() first, so
    // without a logic the chart reads absent points, empty maps and false flags, and its stores do
    // nothing.
    FCtlModel->SetSource({[this] { return AutoSaving(); },
                          [this] { return UI() ? ReadModelVariables(*UI()) : std::vector<TModelXY>(15, {kModelAbsent, kModelAbsent}); },
                          [this](const std::vector<TModelXY>& p) {
                              if (UI()) StoreModelVariables(*UI(), p);
                          },
                          [this] {
                              if (UI()) SetModelManualChange(*UI(), true, true);
                          },
                          [this] { return UI() != nullptr && ModelManualChange(*UI()); },
                          [this] { return UI() ? ReadModelMaps(*UI()) : TModelMaps{}; },
                          [this] {
                              return UI() != nullptr &&
                                     UserRead([this] { return UI()->IntValueOf("OptionAdvInjSysChangesSensing") != 0; });
                          }});
    connect(FCtlModel, &TCtlModelChart::moveModel, this, [this](TUpDownButton b) { MoveModel(b, ShiftHeld()); });
    connect(FCtlModel, &TCtlModelChart::tiltModel, this, [this](TUpDownButton b) { TiltModel(b, ShiftHeld()); });
    connect(FCtlModel, &TCtlModelChart::writeClicked, this, [this] { ActSettingsWriteExecute(); });
    connect(FCtlModel, &TCtlModelChart::cancelClicked, this, [this] { ActSettingsReadExecute(); });
    connect(FCtlModel, &TCtlModelChart::edited, this, [this] { UpdateModelParameters(); });
    // The auto-save panel shows only under automatic saving in edit mode, and it is set only when
    // that changes. UpdateCalibrationControls also hides it during a verification.
    connect(FCtlModel, &TCtlModelChart::markerChanged, this, [this] {
        const bool visible = AutoSaving() && FCtlModel->EditMode();
        if (visible != FCtlModel->PanelAutoSaveVisible()) FCtlModel->SetPanelAutoSaveVisible(visible);
    });
    connect(FCtlModel, &TCtlModelChart::beep, this, [this] {
        if (FLogic) FLogic->CommonServices().PlayBeep(TMsgDlgType::mtWarning);
    });
    connect(FCtlModel, &TCtlModelChart::abortVerificationClicked, this, [this] {
        if (FController) FController->ActCalibrationAbortAutoVerifyExecute();
    });
    // The map page's RPM beep also sounds while this page is shown.
    FBeepTimer = new QTimer(this);
    FBeepTimer->setObjectName("TimerModelRpmBeep");
    FBeepTimer->setInterval(500);
    connect(FBeepTimer, &QTimer::timeout, this, [this] { BeepTick(); });
    // The chart's width follows the scroll box's and the "Max" position.
    FChartViewport = FCtlModel->ScrollBox()->viewport();
    FChartViewport->installEventFilter(this);

    // MakeBindings dereferences UI(), which is null without a logic.
    if (FLogic != nullptr) MakeBindings();
    // The first draw refreshes the points, so the chart starts from the variables' current values.
    UpdateModel(true);
    AfterCreation(logic);
}

TPageModel::~TPageModel() {
    // First: a call on the polling thread ends before anything it uses goes.
    FSetModelHook.Disconnect();
    // Removes the overlays that EnableControls hints may have placed on this page's controls.
    RemoveControlOverlays(this);
    // Takes the page's bindings out of the engine while its widgets are still whole, so a later
    // variable change no longer runs the lambdas that capture this page.
    if (FLogic != nullptr) FLogic->Bindings().UnbindControls(*TQtBoundControl::For(this));
    // The chart calls back into this page and edits its working copy: it goes while both are
    // whole, not with the children after them (its keyboard's focus-out still asks the page).
    delete FCtlModel.data();
}

// UI() is null without a logic. Several methods below check only FLogic and then dereference
// *UI(), which is valid because UI() is non-null whenever FLogic is.
TUIStateTesk* TPageModel::UI() const { return FLogic ? &FLogic->Setup().Tesk().UIState() : nullptr; }

bool TPageModel::AutoSaving() const { return FLogic != nullptr && FLogic->AutoSaveChanges(); }

// True only when online, with a compatible module, auto-verify enabled and IdlePointIsReady above
// 0. The last two are read together in one UserRead.
bool TPageModel::VerificationActive() const {
    if (FLogic == nullptr) return false;
    const TUIStateTesk& ui = *UI();
    const bool compatible = !FLogic->OffLineMode() && FLogic->Setup().Tesk().ModuleCompatible();
    return compatible && UserRead([&] { return ui.IntValueOf("OptionAutoVerifyEnabled") != 0 && ui.IntValueOf("IdlePointIsReady") > 0; });
}

// The two adaptation corrections side by side: the controller's own and the petrol ECU's. Two
// catalogue texts in one hint, which the form translator cannot put into another language.
void TPageModel::ShowAdaptationHints() {
    const QString adaptation = Q(_("ZERA: map adaptation correction of the gas controller")) + "\n" +
                               Q(_("EZU B1/B2: OBD adaptation corrections of the petrol ECU (banks 1 and 2)"));
    // Both labels get the same two-line hint; a missing label is skipped.
    for (const char* name : {"LblMapAdaptCorr", "LblOBDAdaptCorrs"})
        if (auto* label = PnlPage()->findChild<QLabel*>(name)) label->setToolTip(adaptation);
    FChBOBDadaptActive->setToolTip(adaptation);
}

// Called only after VerificationActive or the FLogic check in UpdateCyclicValues, so FLogic is set
// here.
QString TPageModel::VerificationMessage() const {
    // The message reads the polling thread's variables.
    return Q(UserRead([this] { return FLogic->Setup().Tesk().PrepareAutoVerifyMessage(); }));
}

std::vector<TModelXY> TPageModel::ModelPoints() const {
    // Without a logic the fallback is kModelPointCount absent points, which MoveModel and
    // TiltModel search for the last point.
    return UI() ? ReadModelVariables(*UI()) : std::vector<TModelXY>(kModelPointCount, {kModelAbsent, kModelAbsent});
}

// Needs a logic. A variable that the UI state does not have is skipped, which leaves its control
// unbound.
void TPageModel::MakeBindings() {
    TBindingEngine& engine = FLogic->Bindings();
    TUIStateTesk& ui = *UI();
    auto* chart = TQtBoundControl::For(FCtlModel);
    // One read-only binding per model point coordinate, for example ModelPoint_3_Tg. Any change
    // redraws the chart with refreshed points.
    for (int i = 0; i < kModelPointCount; ++i)
        for (const char* t : {"Tb", "Tg"})
            if (TVariable* v = ui.FindVariable(Format("ModelPoint_%d_%s", {i, t})))
                engine.BindReadOnly(*v, *chart, [this](const TVariableChange&) { UpdateModel(true); }, kCategory);
    // A change to an idle point redraws without refreshing the model points, so an edit in
    // progress in the working copy is kept.
    for (int i = 0; i < 2; ++i)
        for (const char* t : {"Tb", "Tg"})
            if (TVariable* v = ui.FindVariable(Format("IdlePoint_%d_%s", {i, t})))
                engine.BindReadOnly(*v, *TQtBoundControl::For(FCtlModel->Chart()),
                                    [this](const TVariableChange&) { UpdateModel(false); }, kCategory);
    // The option drives two bindings: the checkbox reads and writes it, and a read-only hook shows
    // the idle panel and tells the chart whether the idle model is active.
    if (TVariable* v = ui.FindVariable("OptionUseOnIdleModel")) {
        engine.Bind(*v, *TQtBoundControl::For(FChBIdleModelActive), "Checked", {boReadWrite, boBoolValue}, "OnClick", kCategory);
        engine.BindReadOnly(*v, *TQtBoundControl::For(FPnlIdleModel),
                            [this, v](const TVariableChange&) {
                                const bool on = UserRead([v] { return v->IntValue() != 0; });
                                FPnlIdleModel->setVisible(on);
                                FCtlModel->SetIdleModelActive(on);
                            },
                            kCategory);
    }
    const char* idleNames[] = {"IdlePoint_0_Tb", "IdlePoint_0_Tg", "IdlePoint_1_Tb", "IdlePoint_1_Tg"};
    for (int k = 0; k < 4; ++k) {
        TVariable* v = ui.FindVariable(idleNames[k]);
        if (v == nullptr) continue;
        QSpinBox* upDown = FUpDIdle[k];
        // The variable-to-control direction sets the position in tenths with signals blocked, so
        // the focus connection from the constructor does not fire. The control-to-variable
        // direction divides by 10. For example, "12.3" becomes 123; one click up gives 124, which
        // is written as 12.4.
        engine.BindReadWrite(
            *v, *TQtBoundControl::For(upDown),
            [upDown, v](const TVariableChange&) {
                const QSignalBlocker block(upDown);
                // The position is the shown value in tenths, as the edit beside it reads.
                upDown->setValue(static_cast<int>(RoundHalfEven(StringAsDouble(UserReadFormatted(*v)) * 10)));
            },
            [upDown, v](const TVariableChange&) { UserSetDoubleValue(*v, upDown->value() / 10.0); }, "OnClick", kCategory);
        // The edit beside the up-down shows the variable's formatted text and cannot write it.
        engine.Bind(*v, *TQtBoundControl::For(FEdtIdle[k]), "Text", {boReadOnly, boFormatted}, {}, kCategory);
    }
    const std::pair<const char*, const char*> readings[] = {{"RealActualPsysCorrVal", "LblPressCorrVal"},
                                                            {"RealActualTgasCorrVal", "LblTgasCorrVal"},
                                                            {"RealActualRpmCorrVal", "LblRpmCorrVal"},
                                                            {"RealActualPcolCorrVal", "LblVacuumCorrVal"},
                                                            {"RealActualMapAdaptCorrVal", "LblMapAdaptCorrVal"},
                                                            {"RealActualTredCorrVal", "LblTredCorrVal"}};
    // The value labels are found by the names given in the constructor; a missing label or
    // variable leaves that value unbound.
    for (const auto& [name, label] : readings)
        if (TVariable* v = ui.FindVariable(name))
            if (auto* l = findChild<QLabel*>(label))
                engine.Bind(*v, *TQtBoundControl::For(l), "Caption", {boReadOnly, boFormatted}, {}, kCategory);
    const struct {
        const char* b1;
        const char* b2;
        QLabel* label;
    } pairs[] = {{"RealActualMapCorrsBank1Val", "RealActualMapCorrsBank2Val", FLblMapCorrsVal},
                 {"RealActualOBDAdaptCorrValB1", "RealActualOBDAdaptCorrValB2", FLblOBDAdaptCorrsVal}};
    // Both bank variables must exist. Each bank's change runs the same lambda, so the label always
    // shows the two values as "B1/B2".
    for (const auto& p : pairs) {
        TVariable* b1 = ui.FindVariable(p.b1);
        TVariable* b2 = ui.FindVariable(p.b2);
        if (b1 == nullptr || b2 == nullptr) continue;
        QLabel* label = p.label;
        const auto show = [label, b1, b2](const TVariableChange&) {
            label->setText(Q(UserReadFormatted(*b1) + "/" + UserReadFormatted(*b2)));
        };
        engine.BindReadOnly(*b1, *TQtBoundControl::For(label), show, kCategory);
        engine.BindReadOnly(*b2, *TQtBoundControl::For(label), show, kCategory);
    }
    if (TVariable* v = ui.FindVariable("OptionOBDadaptActive"))
        engine.Bind(*v, *TQtBoundControl::For(FChBOBDadaptActive), "Checked", {boReadWrite, boBoolValue}, "OnClick", kCategory);
    // Both variables feed VerificationActive, so a change to either one redraws the chart and
    // refreshes the calibration controls.
    for (const char* name : {"OptionAutoVerifyEnabled", "IdlePointIsReady"})
        if (TVariable* v = ui.FindVariable(name)) {
            engine.BindReadOnly(*v, *TQtBoundControl::For(FGrBModelCalibration),
                                [this](const TVariableChange&) { UpdateModel(false); }, kCategory);
        }
    if (TVariable* v = ui.FindVariable("OptionAutoVerifyEnabled"))
        engine.Bind(*v, *TQtBoundControl::For(FChBDebugAutoVerifyActive), "Checked", {boReadWrite, boBoolValue}, "OnClick",
                    kCategory);
}

// These hidden actions stay connected all the time. The IsActive check keeps them from acting
// while another page is shown.
void TPageModel::ConnectActions(TQtController& actions) {
    // The controller leaves these two to the page; they are enabled only while it is shown.
    if (QAction* read = actions.Action("ActHiddenModelManualRead"))
        connect(read, &QAction::triggered, this, [this] {
            if (IsActive()) ActSettingsReadExecute();
        });
    if (QAction* write = actions.Action("ActHiddenModelManualWrite"))
        connect(write, &QAction::triggered, this, [this] {
            if (IsActive()) ActSettingsWriteExecute();
        });
}

// Sets the verification state and message first. Then it draws with the idle points and the marks
// computed from the petrol map. refreshPoints tells the chart whether to reload its points, and
// the read-outs and control states follow the drawing.
void TPageModel::UpdateModel(bool refreshPoints) {
    const bool verification = VerificationActive();
    QString message;
    if (verification) message = VerificationMessage();
    FCtlModel->SetVerification(verification, message);
    std::vector<TModelXY> idle;
    std::vector<TModelXY> marks;
    if (UI() != nullptr) {
        idle = ReadIdlePoints(*UI());
        const TModelMaps maps = ReadModelMaps(*UI());
        marks = PetrolClassMarks(maps.petrol, maps.petrolCount);
        FCtlModel->SetIdleModelActive(UserRead([this] { return UI()->IntValueOf("OptionUseOnIdleModel") != 0; }));
    }
    FCtlModel->DrawModelChart(refreshPoints, idle, marks);
    UpdateModelParameters();
    UpdateCalibrationControls();
}

void TPageModel::UpdateModelParameters() {
    const double tilt = FCtlModel->LocalCalculatedTilt();
    // A tilt of 0 shows as 0.0; otherwise the read-out shows the deviation from 1 in percent. For
    // example, 1.05 gives "5.0" and 0.97 gives "-3.0".
    FEdtModelTilt->setText(Q(Format("%.1f", {tilt == 0 ? 0.0 : (tilt - 1) * 100})));
    const auto points = FWork.Points();
    double point0 = kModelAbsent;
    std::string point0Text;
    // With an empty working copy, the move read-out is derived from the stored ModelPoint_0_Tg,
    // both its value and its formatted text.
    if (points.empty() && UI() != nullptr)
        if (TVariable* v = UI()->FindVariable("ModelPoint_0_Tg"))
            UserRead([&] {
                point0 = v->DoubleValue();
                point0Text = v->Formatted();
            });
    FEdtModelMove->setText(Q(ModelMoveText(points, point0, point0Text)));
}

void TPageModel::UpdateCalibrationControls() {
    // Widgets are touched only from the GUI thread; a call from any other thread returns without
    // changing anything.
    if (QThread::currentThread() != qApp->thread()) return;
    const bool verification = VerificationActive();
    const QString hint = Q(_("Auto-Setup verification in progress"));
    // Disabled, each control carries the reason on its overlay; enabled, it takes its children along.
    for (QWidget* w : std::initializer_list<QWidget*>{FGrBModelCalibration, FGrBIdleModel, FBtnModelDefault, FBtnModelFromFile})
        if (w != FGrBIdleModel || !FIdleModelGated)
            EnableControls(w, !verification, !verification, verification ? hint : QString());
    // The move and tilt read-outs are hidden while a verification runs.
    FEdtModelTilt->setVisible(!verification);
    FEdtModelMove->setVisible(!verification);
    FCtlModel->SetPanelAutoSaveVisible(AutoSaving() && FCtlModel->EditMode() && !verification);
}

bool TPageModel::CalculateAndSetModel2(bool doSet) {
    if (UI() == nullptr) return false;
    const TModelStateCalc c = CalculateModelOnState(*UI(), doSet);
    // The map counts at the time of this calculation are kept. UpdateCyclicValues recalculates
    // only when the current counts differ from them.
    FPetrolCountAtCalc = c.petrolCount;
    FGasCountAtCalc = c.gasCount;
    if (QThread::currentThread() == qApp->thread()) {
        FCtlModel->SetCalculatedPoints(c.result.calculated);
    } else {
        // The chart takes the points on the next tick's preview.
        FPetrolCountAtCalc = -1;
    }
    // Without a set model the working copy stays as it is. With one, the copy is replaced and
    // FRedrawPending asks the next tick to redraw. The result is true only when the calculation
    // produced variables.
    if (!c.result.modelSet) return false;
    FWork.SetPoints(c.result.workingCopy);
    FRedrawPending = true;
    return !c.result.variables.empty();
}

// The controller reaches this through the OnPageModelDoSetModel hook installed in
// InitDependencies.
bool TPageModel::DoSetModel() { return CalculateAndSetModel2(true); }

void TPageModel::MoveModel(TUpDownButton button, bool shift) {
    // An unauthorised user gets a warning beep and no change.
    if (FLogic != nullptr && !FLogic->AuthorizedStandardAction()) return FLogic->CommonServices().PlayBeep(TMsgDlgType::mtWarning);
    const int last = FindLastPointForModelChart(ModelPoints(), FWork.Points());
    // Edit reports whether the transform changed anything; when it changed nothing, the
    // manual-change mark and the redraw are skipped.
    if (!FWork.Edit([&](std::vector<TModelXY>& p) { return tesk::MoveModel(p, last, button, shift); })) return;
    AfterModelTransform();
}

void TPageModel::TiltModel(TUpDownButton button, bool shift) {
    if (FLogic != nullptr && !FLogic->AuthorizedStandardAction()) return FLogic->CommonServices().PlayBeep(TMsgDlgType::mtWarning);
    const int last = FindLastPointForModelChart(ModelPoints(), FWork.Points());
    if (!FWork.Edit([&](std::vector<TModelXY>& p) { return tesk::TiltModel(p, last, button, shift); })) return;
    AfterModelTransform();
}

// Marks an unwritten manual change and switches the chart to edit mode. Under automatic saving it
// redraws without refreshing, keeping the working copy; otherwise it copies the model coordinates
// first and then redraws with refreshed points.
void TPageModel::AfterModelTransform() {
    if (UI() != nullptr) SetModelManualChange(*UI(), true, true);
    FCtlModel->SetEditMode(true);
    if (AutoSaving()) {
        UpdateModel(false);
    } else {
        FCtlModel->CopyModelCoordinates(true);
        UpdateModel(true);
    }
}

// Resets only the model section, switches the idle model off and marks a manual change. Under
// automatic saving, the Standard flag goes with the next write.
void TPageModel::ModelDefault() {
    if (FLogic == nullptr) return;
    if (!FLogic->AuthorizedStandardAction()) return FLogic->CommonServices().PlayBeep(TMsgDlgType::mtWarning);
    FLogic->SetStandardSettings(TSectionNames{snAppModel});
    if (TVariable* v = UI()->FindVariable("OptionUseOnIdleModel")) UserSetIntValue(*v, 0);
    SetModelManualChange(*UI(), true, true);
    FCtlModel->HideChangedPoint();
    if (AutoSaving()) FWriteState.Standard = true;
    UpdateModel(true);
}

void TPageModel::ModelFromFile() {
    if (FLogic == nullptr || FController == nullptr) return;
    // A locked device refuses the load with a warning beep.
    if (FLogic->RealDeviceIsLocked()) return FLogic->CommonServices().PlayBeep(TMsgDlgType::mtWarning);
    TLoadConfigRequest request;
    request.Sections = TSectionNames{snAppCalibrModel, snAppModel};
    request.Options = {dtoModel};
    request.Versions = FLogic->Releases();
    request.Question = _("Save model to device?");
    // The chart is redrawn only when the controller reports that the sections were loaded.
    if (FController->LoadSectionsFromFile("BtnModelFromFileClick", request)) UpdateModel(true);
}

void TPageModel::ActSettingsReadExecute() {
    if (FLogic == nullptr) return;
    // Without automatic saving the controller does the whole read.
    if (!AutoSaving()) {
        if (FController) FController->ActSettingsReadExecute();
        return;
    }
    {
        TTimersGuard timers(*FLogic, "ModelReadAndUpdate");
        // The main window's status label tells of the read while it runs.
        struct Flag {
            TLogic& l;
            explicit Flag(TLogic& logic) : l(logic) {
                l.Manager().SetReadingSettingsFromDevice(true);
                l.ShowStatusLabels();
            }
            ~Flag() {
                l.Manager().SetReadingSettingsFromDevice(false);
                l.ShowStatusLabels();
            }
        } flag(*FLogic);
        SettingsAction(sbRead, true);
    }
    FLogic->UIState()->SetModified(false);
    UpdateModel(true);
}

void TPageModel::ActSettingsWriteExecute() {
    if (FLogic == nullptr) return;
    if (!AutoSaving()) {
        if (FController) FController->ActSettingsWriteExecute(true);
        return;
    }
    if (!FLogic->AuthorizedStandardAction()) return FLogic->CommonServices().PlayBeep(TMsgDlgType::mtWarning);
    {
        TTimersGuard timers(*FLogic, "ModelWriteAndUpdate");
        // The same pattern as in the read: the writing flag is set and change monitoring is
        // switched off, and the destructor restores both in reverse order, even if the write
        // throws.
        struct Flags {
            TLogic& l;
            explicit Flags(TLogic& logic) : l(logic) {
                l.Manager().SetWritingSettingsToDevice(true);
                l.ShowStatusLabels();
                l.UIState()->SetMonitorChanges(false);
            }
            ~Flags() {
                l.UIState()->SetMonitorChanges(true);
                l.Manager().SetWritingSettingsToDevice(false);
                l.ShowStatusLabels();
            }
        } flags(*FLogic);
        // Set before the write so that FWriteState.Write treats this write as a manual one.
        FWriteState.ManualWrite = true;
        SettingsAction(sbWrite, true);
    }
    FLogic->UIState()->SetModified(false);
    UpdateModel(true);
}

bool TPageModel::WriteModelSequence() {
    if (FLogic == nullptr) return false;
    TModuleTesk& tesk = FLogic->Setup().Tesk();
    // Dereferences UI(); this is valid because FLogic was checked just above.
    TUIStateTesk& ui = *UI();
    // The manager's lock orders this write against the user's write and the flags the UI sets.
    std::lock_guard lock(FLogic->Manager().AtomicSection());
    bool ok = true;
    // FWriteState decides from the flags which of the three steps run: storing the working points
    // into the variables, writing the calibration parameters and the model, and clearing the gas
    // map. The clear step is skipped once a write step has failed.
    const bool mark = FWriteState.Write(
        AutoSaving(), FLogic->AutoSaveState() == asDisabled, FChartEditModeActive.load(), ModelManualChange(ui),
        {[&] { StoreModelVariables(ui, FWork.Points()); },
         [&] { ok = tesk.WriteCalibrationParams({"AppCalibrModel"}) && tesk.WriteModel(); },
         [&] {
             if (!ok) return;
             // An installed FOnClearGasMap replaces the controller's clear command.
             if (FOnClearGasMap)
                 FOnClearGasMap();
             else if (FController)
                 FController->ActCalibrationClearMapGasExecute(false);
         }});
    // After a successful write the manual-change mark becomes what Write returned. After a failure
    // it stays set if it was set before, so an unwritten edit still shows as unwritten.
    SetModelManualChange(ui, ok ? mark : ModelManualChange(ui) || mark, false);
    return ok;
}

// Read, write and standard are the only buttons handled. With perform false, the method only
// reports that it supports them. The controls are refreshed first in every case.
bool TPageModel::SettingsAction(TSettingsButton button, bool perform) {
    UpdateCalibrationControls();
    if (button != sbRead && button != sbWrite && button != sbStandard) return false;
    if (!perform || FLogic == nullptr) return true;
    TModuleTesk& tesk = FLogic->Setup().Tesk();
    switch (button) {
    case sbRead: {
        // The manual change and the changed point are cleared even when the read fails; only the
        // return value reports the failure.
        const bool ok = tesk.ReadCalibrationParams({"AppCalibrModel"}) && tesk.ReadModel();
        SetModelManualChange(*UI(), false, false);
        FCtlModel->HideChangedPoint();
        FWriteState.Standard = false;
        return ok;
    }
    case sbWrite:
        return WriteModelSequence();
    case sbStandard:
        // Standard resets both calibration and model sections, unlike ModelDefault which resets
        // only the model.
        FLogic->SetStandardSettings(TSectionNames{snAppCalibrModel, snAppModel});
        SetModelManualChange(*UI(), true, true);
        FCtlModel->HideChangedPoint();
        if (AutoSaving()) FWriteState.Standard = true;
        return true;
    }
    return false;
}

void TPageModel::WriteQueuedModel() {
    // Turns a failed write into the exception that the queued-write path expects.
    if (!WriteModelSequence()) throw ESettingsWriteFailed("The model was not written");
}

void TPageModel::SetThreadOptions(bool pageActive) {
    if (FLogic == nullptr) return;
    TManager& manager = FLogic->Manager();
    TThreadOptions options = manager.ThreadOptions();
    // The petrol and gas map polling options run only while the page is active.
    if (pageActive) {
        options.Include(optMapPetrol);
        options.Include(optMapGas);
    } else {
        options.Exclude(optMapPetrol);
        options.Exclude(optMapGas);
    }
    manager.SetThreadOptions(options);
    FLogic->SetAutoSaveOverride(false);
    // The hidden read and write actions are enabled exactly while the page is shown.
    if (FController) FController->EnableHiddenModelActions(pageActive, pageActive);
    if (pageActive && MapPageSoundsForRpm())
        FBeepTimer->start();
    else
        FBeepTimer->stop();
    if (!pageActive) {
        // Leaving the page ends the edit mode, so UpdateUI does not treat the next visit as a
        // continued edit.
        FWriteState.EditMode = false;
        // Leaving the page with an unwritten edit under automatic saving writes it.
        if (AutoSaving() && ModelManualChange(*UI())) {
            FWriteState.ManualWrite = true;
            FCtlModel->CopyModelCoordinates(true);
        }
    }
}

void TPageModel::UpdateCyclicValues() {
    if (FLogic == nullptr) return;
    TUIStateTesk& ui = *UI();
    // The chart's edit state is cached in an atomic, so WriteModelSequence can read it with load()
    // without asking the chart.
    FChartEditModeActive = FCtlModel->EditModeActive();
    // exchange consumes the redraw requested by CalculateAndSetModel2, so it runs exactly once per
    // request.
    if (FRedrawPending.exchange(false)) UpdateModel(true);
    const auto [tb, tg, autoVerify] = UserRead([&ui] {
        return std::tuple(ui.DoubleValueOf("RealAvgTb"), ui.DoubleValueOf("RealAvgTg"), ui.IntValueOf("OptionAutoVerifyEnabled") != 0);
    });
    FCtlModel->SetOperatingPoint(tb, tg);
    // Under auto-jump, the chart selects the point nearest the current average Tb on each tick.
    if (FCtlModel->AutoJumpEnabled()) FCtlModel->AutoJumpSelectNearest(tb, false);
    const TModelMaps maps = ReadModelMaps(ui);
    if (maps.petrolCount != FPetrolCountAtCalc || maps.gasCount != FGasCountAtCalc) CalculateAndSetModel2(false);

    const auto now = FCtlModel->Now();
    const bool manual = ModelManualChange(ui);
    // While a point is selected, at most every 400 ms: outside edit mode the marker becomes
    // non-white; in edit mode with a manual change it toggles; in edit mode without one it becomes
    // white.
    if (FCtlModel->Selection() >= 0 && now - FCtlModel->MarkerTick() > kMarkerBlink) {
        FCtlModel->SetMarkerTick(now);
        FCtlModel->SetMarkerWhite(!((FCtlModel->MarkerWhite() && manual) || !FCtlModel->EditModeActive()));
    }
    FCtlModel->SetGasMapWarningVisible(manual);
    const bool compatible = !FLogic->OffLineMode() && FLogic->Setup().Tesk().ModuleCompatible();
    if (manual && compatible) {
        // A default deadline means no blink is running. The first manual tick schedules the first
        // toggle 500 ms ahead.
        if (FWarningDeadline == std::chrono::steady_clock::time_point{}) FWarningDeadline = now + kWarningBlink;
        if (now >= FWarningDeadline) {
            FWarningDeadline = now + kWarningBlink;
            FWarningShown = !FWarningShown;
            // The series alternates between its saved colour and white, in step with the warning
            // caption.
            FCtlModel->SetCalculatedColor(FWarningShown ? FModelSeriesMapColor : QColor(Qt::white));
            FCtlModel->SetGasMapWarningCaptionShown(FWarningShown);
        }
    } else if (FWarningDeadline != std::chrono::steady_clock::time_point{}) {
        FWarningDeadline = {};
        FWarningShown = true;
        FCtlModel->SetCalculatedColor(FModelSeriesMapColor);
        FCtlModel->SetGasMapWarningCaptionShown(true);
    }
    FCtlModel->SetWriteBold(manual);
    FChBDebugAutoVerifyActive->setVisible(autoVerify);
    // The message is refreshed only while the chart shows its verification panel.
    if (FCtlModel->VerificationPanelVisible())
        FCtlModel->SetVerificationMessage(VerificationMessage());
}

void TPageModel::UpdateGUIToHardware() {
    if (FLogic == nullptr) return;
    TModuleTesk& tesk = FLogic->Setup().Tesk();
    const bool compatible = !FLogic->OffLineMode() && tesk.ModuleCompatible();
    const std::string release = tesk.DeviceReleaseText();
    // The gates depend on compatibility and on the device's release text; ApplyReleaseGates finds
    // the controls by object name.
    const std::vector<TReleaseGateState> gates = EvaluateReleaseGates(kModelGates, compatible, release);
    ApplyReleaseGates(this, gates);
    for (const TReleaseGateState& gate : gates)
        if (gate.control == "GrBIdleModel") FIdleModelGated = !gate.enabled;
    const TBaseModule* obd = FLogic->Setup().OBD();
    const bool obdCompatible = obd != nullptr && obd->ModuleCompatible();
    // The OBD checkbox shows when offline or incompatible, or when the release is at least "C" and
    // the OBD module is not compatible.
    FChBOBDadaptActive->setVisible(!compatible || (ReleaseAtLeast(release, "C") && !obdCompatible));
    // A gate that opens does not open what a running verification keeps locked.
    UpdateCalibrationControls();
}

void TPageModel::UpdateUI(bool pageActive) {
    if (FLogic == nullptr) return;
    // exchange consumes the edit-mode flag, so only the next update after it was set keeps the
    // edit.
    const bool editMode = FWriteState.EditMode.exchange(false);
    if (pageActive) {
        FLogic->CopySectionsFromDevState(TSectionNames{snAppCalibrModel, snAppModel},
                                         TVariableCopyOptions{vcopyReadOnly, vcopyWriteOnly});
        // Unless an edit continues, a fresh visit drops the manual-change mark and hides the
        // changed point.
        if (!editMode) {
            SetModelManualChange(*UI(), false, false);
            FCtlModel->HideChangedPoint();
        }
        // The move and tilt boxes are put back to 0 with signals blocked, so no step runs.
        for (QSpinBox* s : {FUpDModelMove, FUpDModelTilt}) {
            const QSignalBlocker block(s);
            s->setValue(0);
        }
    }
    // The points are refreshed only when an edit continues.
    UpdateModel(editMode);
}

void TPageModel::UpdateControlSize(QWidget* control) {
    // A null control resizes all four up-downs to their edits' height; otherwise only the matching
    // one is resized.
    for (int k = 0; k < 4; ++k)
        if (control == nullptr || control == FUpDIdle[k]) FUpDIdle[k]->setFixedHeight(FEdtIdle[k]->sizeHint().height());
    ModelChartMaxXChange();
}

void TPageModel::ModelChartMaxXChange() {
    QScrollArea* box = FCtlModel->ScrollBox();
    const int width = box->viewport()->width();
    const int position = std::max(1, FTrBModelChartMaxX->value());
    // Width = viewport width × slider maximum / position. For example, a 500-pixel viewport at
    // position 10 gives 500 × 25 / 10 = 1250 pixels. The max(1, …) keeps the divisor from being
    // zero.
    FCtlModel->Chart()->resize(static_cast<int>(RoundHalfEven(static_cast<double>(width) * FTrBModelChartMaxX->maximum() / position)),
                               box->viewport()->height());
}

bool TPageModel::eventFilter(QObject* watched, QEvent* event) {
    // The event is never consumed here; it always passes on to the base filter.
    if (watched == FChartViewport && event->type() == QEvent::Resize) ModelChartMaxXChange();
    return TBasePage::eventFilter(watched, event);
}

void TPageModel::InitDependencies() {
    // The hook lets the controller ask this page to calculate and set the model; its result comes
    // back through calculated.
    if (FController) FSetModelHook = FController->OnPageModelDoSetModel.Connect([this](bool& calculated) { calculated = DoSetModel(); });
    // The multiplier series' visibility is restored from the config.
    if (FLogic != nullptr && FLogic->Config() != nullptr) SetMultiplierOnModel(FLogic->Config()->MultiplierOnModel);
}

void TPageModel::CleanDependencies() {
    FSetModelHook.Disconnect();
    // The visibility is saved back to the config after the hook is gone.
    if (FLogic != nullptr && FLogic->Config() != nullptr) FLogic->Config()->MultiplierOnModel = MultiplierOnModel();
}

bool TPageModel::MultiplierOnModel() const { return FCtlModel->MultiplierSerieVisible(); }

void TPageModel::SetMultiplierOnModel(bool visible) { FCtlModel->SetMultiplierSerieVisible(visible); }

bool TPageModel::MapPageSoundsForRpm() const {
    // The box is the map page's; a map page not made yet has it checked, as at its start.
    bool on = true;
    if (FLogic != nullptr)
        FLogic->ForEachPage([&on](IBasePage& page) {
            if (auto* map = dynamic_cast<TPageMap*>(&page)) on = map->SoundsForRpm();
        });
    return on;
}

void TPageModel::BeepTick() {
    // No beep offline or with an incompatible module.
    if (FLogic == nullptr || FLogic->OffLineMode() || !FLogic->Setup().Tesk().ModuleCompatible()) return;
    const TUIStateTesk& ui = *UI();
    TMapBeepInputs in;
    in.compatible = true;
    in.rpmInRange = ui.RpmBaseMapBeep();
    in.verifying = FCtlModel->PreventModelChanges();
    {
        // The four readings are taken under one variables lock, so MapRpmBeep judges one
        // consistent set.
        TVariablesLockGuard lock(VariablesLock());
        in.tred = ui.DoubleValueOf("RealTred");
        in.pcol = ui.DoubleValueOf("RealPcol");
        in.verifyPcolMin = ui.DoubleValueOf("LocalAutoVerifyPcolMin");
        in.verifyPcolMax = ui.DoubleValueOf("LocalAutoVerifyPcolMax");
    }
    // MapRpmBeep decides from these inputs whether the beep is due on this tick; Beep, when
    // installed, replaces the system beep.
    if (!MapRpmBeep(in)) return;
    if (Beep)
        Beep();
    else
        QApplication::beep();
}

} // namespace tesk
