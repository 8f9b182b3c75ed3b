/*
 * Builds the corrections page: a linear-corrections group with one tab per correction curve, and a
 * corrections-map group, each filled by embedding a panel taken from a control that is itself
 * created hidden. When a logic is given, a map binding and a corrections binding tie those
 * controls to the binding engine and the Tesk UI state, and the controller's dialogs are added to
 * their services when a controller exists. The settings actions and the queued write both build
 * the module operations in Ops and pass them, with the map's bank flags, to
 * CorrectionsSettingsAction. Refreshes copy the page's sections from the device state, and cyclic,
 * hardware and size updates are handed on to the two bindings.
 */
#include "Pages/PageCorrections.h"

#include "Application/core/Controller.h"
#include "Application/core/Logic.h"
#include "Application/ui/QtFormFactory.h"
#include "Binding/BindingEngine.h"
#include "Device/Manager.h"
#include "Pages/CorrectionsBinding.h"
#include "Pages/CorrectionsMapBinding.h"
#include "Pages/core/CorrectionsPageRules.h"
#include "Services/Translation.h"
#include "Tesk/TeskModule.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/CorrectionRow.h"
#include "Widgets/CtlCorrections.h"
#include "Widgets/CtlCorrectionsMap.h"
#include "Widgets/ReleaseGates.h"
#include "ui/QtBoundControl.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tesk {

namespace {

// Looks the text up through the catalogue function _ and converts the result, so every caption set
// here reaches the user translated.
QString T(const char* text) { return QString::fromStdString(_(text)); }
// The same category is given to both bindings.
constexpr const char* kCategory = "PageCorrections";

// The sections this page owns: UpdateUI copies them from the device state, and the
// standard-settings operation in Ops resets only these.
const TSectionNames kPageSections{snAppCalibrCorrsMap, snAppCorrPsys,         snAppCorrTgas,        snAppCorrTred,
                                  snAppMapCorrsRanges, snAppMapCorrsValuesB1, snAppMapCorrsValuesB2};

} // namespace

TPageCorrections::TPageCorrections(TLogic* logic, TController* controller, QWidget* parent)
    : TBasePage("PageCorrections", true, parent), FLogic(logic), FController(controller) {
    auto* page = new QVBoxLayout(PnlPage());
    page->setContentsMargins(4, 4, 4, 4);
    auto* linear = new QGroupBox(T("Linear corrections"), PnlPage());
    linear->setObjectName("GrBLinearCorrections");
    auto* linearLayout = new QVBoxLayout(linear);
    linearLayout->setContentsMargins(2, 2, 2, 2);
    FTabs = new QTabWidget(linear);
    FTabs->setObjectName("PgCLinearCorrections");
    linearLayout->addWidget(FTabs);
    page->addWidget(linear);
    FGrBMapCorrs = new QGroupBox(T("Corrections map"), PnlPage());
    FGrBMapCorrs->setObjectName("GrBMapCorrs");
    auto* mapLayout = new QVBoxLayout(FGrBMapCorrs);
    mapLayout->setContentsMargins(2, 2, 2, 2);
    auto* pnlCorrsMap = new QWidget(FGrBMapCorrs);
    pnlCorrsMap->setObjectName("PnlCorrsMap");
    mapLayout->addWidget(pnlCorrsMap);
    page->addWidget(FGrBMapCorrs, 1);

    // Only the control's Panel is shown on the page, moved into pnlCorrsMap; the control object
    // stays hidden and owned by the page.
    FCtlCorrectionsMap = new TCtlCorrectionsMap(this);
    FCtlCorrectionsMap->hide();
    // Gives pnlCorrsMap a margin-free layout before the map's panel is embedded into it.
    auto* holder = new QVBoxLayout(pnlCorrsMap);
    holder->setContentsMargins(0, 0, 0, 0);
    EmbedFormPanel(FLogic, pnlCorrsMap, FCtlCorrectionsMap->Panel(), true);

    FCtlCorrections = new TCtlCorrections(this);
    FCtlCorrections->hide();
    // The three arrays are read together by the index i: entry i gives the tab's caption and
    // curve, its object name and its panel's name. The loop bound of 5 must match their length.
    const std::pair<const char*, TCorrectionCurve> tabs[] = {{"Tgas", TCorrectionCurve::Tgas},
                                                             {"Tred", TCorrectionCurve::Tred},
                                                             {"Pcol", TCorrectionCurve::Pcol},
                                                             {"Rpm", TCorrectionCurve::Rpm},
                                                             {"Psys", TCorrectionCurve::Psys}};
    const char* tabNames[] = {"TbSGasTempCorr", "TbSReducerTempCorr", "TbSPcolCorr", "TbSRpmCorr", "TbSPsysCorr"};
    const char* panelNames[] = {"PnlTgasCorr", "PnlTredCorr", "PnlPcolCorr", "PnlRpmCorr", "PnlPsysCorr"};
    for (int i = 0; i < 5; ++i) {
        auto* tab = new QWidget(FTabs);
        tab->setObjectName(tabNames[i]);
        auto* tabLayout = new QVBoxLayout(tab);
        tabLayout->setContentsMargins(0, 0, 0, 0);
        auto* panel = new QWidget(tab);
        panel->setObjectName(panelNames[i]);
        tabLayout->addWidget(panel);
        auto* panelLayout = new QVBoxLayout(panel);
        panelLayout->setContentsMargins(0, 0, 0, 0);
        const TCorrectionCurve curve = tabs[i].second;
        // The map page hosts the Pcol and Rpm rows; their tabs stay empty and hidden here.
        // Only the first row's form is translated as it moves; the rest go as they are.
        if (curve != TCorrectionCurve::Pcol && curve != TCorrectionCurve::Rpm)
            EmbedFormPanel(FLogic, panel, FCtlCorrections->Row(curve), curve == TCorrectionCurve::Tgas);
        FTabs->addTab(tab, T(tabs[i].first));
        // Hiding a tab keeps its index, so i still matches the tab's position. For example, Pcol
        // at 2 and Rpm at 3 are hidden, and Psys stays at index 4.
        if (curve == TCorrectionCurve::Pcol || curve == TCorrectionCurve::Rpm) FTabs->setTabVisible(i, false);
    }
    // Index 0 is the Tgas tab, which is never hidden.
    FTabs->setCurrentIndex(0);

    // Without a logic, the page is only built and no binding exists. UpdateUI and
    // UpdateGUIToHardware return on a null FLogic before they touch a binding, and the other users
    // check the binding pointers themselves.
    if (FLogic != nullptr) {
        TBindingEngine& engine = FLogic->Bindings();
        TUIStateTesk& ui = FLogic->Setup().Tesk().UIState();
        TCorrectionsServices services = CorrectionsServicesOf(*FLogic);
        if (FController != nullptr) {
            // The lambdas capture this and read FController when they are called, so they need the
            // page to be alive at that time.
            services.ShowBanksDialog = [this] { FController->ShowBanksConfigDialog(); };
            services.ShowMapConfigDialog = [this] { FController->ShowMapCorrConfigDialog(); };
        }
        // Each binding assigns its variables right after it is made; the map binding comes first.
        FMapBinding = std::make_unique<TCorrectionsMapBinding>(*FCtlCorrectionsMap, engine, ui, services, kCategory);
        FMapBinding->AssignVariables_CorrsMap();
        FCorrectionsBinding = std::make_unique<TCorrectionsBinding>(*FCtlCorrections, engine, ui, services, kCategory);
        FCorrectionsBinding->AssignVariables_Tgas_Tred();
    }
    // Runs last, once the controls and bindings it may reach exist.
    AfterCreation(logic);
}

// The overlays are removed first, then the page's controls are unbound from the engine, and only
// when a logic exists. The members are destroyed after this body has run.
TPageCorrections::~TPageCorrections() {
    RemoveControlOverlays(this);
    if (FLogic != nullptr) FLogic->Bindings().UnbindControls(*TQtBoundControl::For(this));
}

// Returns empty operations when there is no logic. The lambdas capture tesk and logic by reference
// and calibration by value, so the result must not be used after the logic or its Tesk module is
// gone.
TCorrectionsPageOps TPageCorrections::Ops() const {
    TCorrectionsPageOps ops;
    if (FLogic == nullptr) return ops;
    TModuleTesk& tesk = FLogic->Setup().Tesk();
    TLogic& logic = *FLogic;
    const TeskSections calibration{GetSectionName(snAppCalibrCorrsMap)};
    ops.ReleaseAtLeast = [&tesk](std::string_view letter) { return tesk.CheckMinReleaseVersion(letter); };
    ops.ReadCalibrationParams = [&tesk, calibration] { return tesk.ReadCalibrationParams(calibration); };
    ops.WriteCalibrationParams = [&tesk, calibration] { return tesk.WriteCalibrationParams(calibration); };
    ops.ReadCorrectionBlock = [&tesk](TCorrectionBlockTesk b) { return tesk.ReadCorrectionBlock(b); };
    ops.WriteCorrectionBlock = [&tesk](TCorrectionBlockTesk b) { return tesk.WriteCorrectionBlock(b); };
    ops.ReadMapCorrsRanges = [&tesk] { return tesk.ReadMapCorrsRanges(); };
    ops.WriteMapCorrsRanges = [&tesk] { return tesk.WriteMapCorrsRanges(); };
    // Bank 1 selects the B1 calls; any other value selects the B2 calls. The write lambda below
    // follows the same rule.
    ops.ReadMapCorrsValues = [&tesk](int bank) { return bank == 1 ? tesk.ReadMapCorrsValuesB1() : tesk.ReadMapCorrsValuesB2(); };
    ops.WriteMapCorrsValues = [&tesk](int bank) {
        return bank == 1 ? tesk.WriteMapCorrsValuesB1() : tesk.WriteMapCorrsValuesB2();
    };
    ops.SetStandardSettings = [&logic] { logic.SetStandardSettings(kPageSections); };
    return ops;
}

// FCtlCorrectionsMap is always created in the constructor, so this works without a logic as well;
// Ops is then empty.
bool TPageCorrections::SettingsAction(TSettingsButton button, bool perform) {
    return CorrectionsSettingsAction(button, perform, Ops(), FCtlCorrectionsMap->BankFlags());
}

// ok starts false, so an action that never reports success counts as a failure and throws.
void TPageCorrections::WriteQueuedSettings() {
    bool ok = false;
    CorrectionsSettingsAction(sbWrite, true, Ops(), FCtlCorrectionsMap->BankFlags(), &ok);
    if (!ok) throw ESettingsWriteFailed("The corrections were not written");
}

// On entry, the map binding always gets the thread options. On leaving, it gets them only when
// CorrectionsClearFlagsOnLeave allows this for the current pending-write state. The controller's
// hidden model actions follow pageActive in either case.
void TPageCorrections::SetThreadOptions(bool pageActive) {
    if (FMapBinding) {
        const bool pending = FLogic != nullptr && FLogic->Manager().PendingSettingsWrite();
        if (pageActive || CorrectionsClearFlagsOnLeave(pending)) FMapBinding->InternalSetThreadOptions(pageActive);
    }
    if (FController != nullptr) FController->EnableHiddenModelActions(false, pageActive);
}

void TPageCorrections::UpdateCyclicValues() {
    if (FMapBinding) FMapBinding->InternalUpdateCyclicValues_CorrsMap();
}

// Acts only while the page is shown. It copies the page's sections with the options vcopyReadOnly
// and vcopyWriteOnly, then resets the Tgas and Tred editing cells.
void TPageCorrections::UpdateUI(bool pageActive) {
    if (!pageActive || FLogic == nullptr) return;
    FLogic->CopySectionsFromDevState(kPageSections, TVariableCopyOptions{vcopyReadOnly, vcopyWriteOnly});
    FCorrectionsBinding->ResetEditingCells_Tgas_Tred();
}

void TPageCorrections::UpdateGUIToHardware() {
    if (FLogic == nullptr) return;
    TModuleTesk& tesk = FLogic->Setup().Tesk();
    const bool compatible = FLogic->DeviceCompatible();
    // The map group's release gate is evaluated from the device's compatibility and release text.
    // It is applied to the page before the map binding updates its own controls.
    static const TReleaseGate kGates[] = {{"GrBMapCorrs", "B", "", "4.0B"}};
    ApplyReleaseGates(this, EvaluateReleaseGates(kGates, compatible, tesk.DeviceReleaseText()));
    FMapBinding->InternalUpdateGUIToHardware_CorrsMap();
    // Headers are rebuilt only for the three curves whose tabs are shown; the Pcol and Rpm tabs
    // stay hidden.
    for (TCorrectionCurve c : {TCorrectionCurve::Tgas, TCorrectionCurve::Tred, TCorrectionCurve::Psys})
        FCorrectionsBinding->RebuildHeader(c);
}

// Every control goes to both bindings; either binding is absent when the page has no logic.
void TPageCorrections::UpdateControlSize(QWidget* control) {
    if (FMapBinding) FMapBinding->InternalUpdateControlSize_CorrsMap(control);
    if (FCorrectionsBinding) FCorrectionsBinding->InternalUpdateControlSize_Tgas_Tred(control);
}

} // namespace tesk
