#include "Pages/PageConfig.h"

#include "Application/core/Logic.h"
#include "Application/ui/EventEngineQt.h"
#include "Pages/EngineConfiguration.h"
#include "Model/UserWrite.h"
#include "Services/Translation.h"
#include "Tesk/TeskModule.h"
#include "Tesk/TeskUIState.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tesk {

namespace {

QString Tr(const char* text) { return QString::fromStdString(Translate(text)); }

const QColor kAmber(240, 192, 15);
const QColor kSilver(192, 192, 192);

QWidget* CreateControl(const char* name, QWidget* parent) {
    if (const TPlainBinding* row = FindPlainBinding(name)) return CreatePlainControl(*row, parent);
    const std::string n = name;
    auto combo = [&](std::initializer_list<const char*> items) {
        auto* cb = new QComboBox(parent);
        for (const char* item : items) cb->addItem(Tr(item));
        return cb;
    };
    QWidget* w = nullptr;
    if (n == "CmBConfFuelType") w = combo({"LPG", "CNG"});
    else if (n == "CmBConfCylindersCount") w = combo({"1", "2", "3", "4", "5", "6", "8"});
    else if (n == "CmBConfRpmSource")
        w = combo({"Wire not connected", "RPM signal", "Signal \"engine running\"", "Camshaft sensor"});
    else if (n == "YedRpmCamshaftDividerVal") {
        auto* edit = new QLineEdit(parent);
        edit->setMaxLength(3);
        w = edit;
    } else if (n.rfind("Btn", 0) == 0) {
        w = new QPushButton(parent);
    } else {
        w = new QComboBox(parent);
    }
    w->setObjectName(name);
    return w;
}

// A flag of the UI state as the user would set it (a bit view writes its flag word).
void SetFlag(TUIStateTesk& ui, const char* name, bool value) {
    if (auto* flag = dynamic_cast<TBoolVariable*>(ui.FindVariable(name))) UserSetEnabled(*flag, value);
}
bool Flag(TUIStateTesk& ui, const char* name) { return UserReadInt(ui, name) != 0; }

} // namespace

TPageConfigBase::TPageConfigBase(const QString& name, TLogic* logic, TEventEngine& events, QWidget* parent)
    : TBasePage(name, true, parent), FLogic(logic), FEvents(events) {
    FGrid = new QGridLayout(PnlPage());
    FGrid->setContentsMargins(6, 6, 6, 6);
    FGrid->setSpacing(6);
}

QGroupBox* TPageConfigBase::AddGroup(const char* name, const char* caption, const std::vector<TRow>& rows, int column) {
    auto* group = new QGroupBox(Tr(caption), PnlPage());
    group->setObjectName(name);
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(3);
    int r = 0;
    for (const TRow& row : rows) {
        QWidget* control = CreateControl(row.control, group);
        if (auto* check = qobject_cast<QCheckBox*>(control)) check->setText(Tr(row.caption));
        else if (auto* button = qobject_cast<QPushButton*>(control)) button->setText(Tr(row.caption));
        if (*row.caption && !qobject_cast<QCheckBox*>(control) && !qobject_cast<QPushButton*>(control)) {
            auto* label = new QLabel(Tr(row.caption), group);
            label->setObjectName(QString("Lbl_%1").arg(row.control));
            grid->addWidget(label, r, 0);
            grid->addWidget(control, r, 1);
        } else {
            grid->addWidget(control, r, 0, 1, 2);
        }
        ++r;
    }
    grid->setRowStretch(r, 1);
    auto* col = qobject_cast<QVBoxLayout*>(FGrid->itemAtPosition(0, column) ? FGrid->itemAtPosition(0, column)->layout() : nullptr);
    if (!col) {
        col = new QVBoxLayout;
        FGrid->addLayout(col, 0, column);
    }
    col->addWidget(group);
    return group;
}

void TPageConfigBase::Wire() {
    TQtEventForm* form = TQtEventForm::For(this);
    FEvents.WireEvents(*form);
    FWrapper = &FEvents.Wrapper(*form);
    UpdateControlColors();
    if (FLogic) AfterCreation(FLogic);
}

void TPageConfigBase::InitDependencies() { FWrapper->InitDependencies(); }
void TPageConfigBase::CleanDependencies() { FWrapper->CleanDependencies(); }
void TPageConfigBase::RetranslateUI() { FWrapper->RetranslateUI(); }
void TPageConfigBase::UpdateCyclicValues() { FWrapper->UpdateCyclicValues(); }
void TPageConfigBase::UpdateGUIToHardware() { FWrapper->UpdateGUIToHardware(); }

void TPageConfigBase::UpdateControlColors() {
    for (auto& [group, colour] : FColoured) {
        group->setAutoFillBackground(true);
        QPalette pal = group->palette();
        pal.setColor(QPalette::Window, colour);
        group->setPalette(pal);
    }
}

void TPageConfigBase::UpdateUI(bool pageActive) {
    if (pageActive && FLogic) FLogic->CopySectionsFromDevState(CopiedSections(), {vcopyReadOnly, vcopyWriteOnly});
}

TPageConfigBasic::TPageConfigBasic(TLogic* logic, TEventEngine& events, QWidget* parent)
    : TPageConfigBase("PageConfigBasic", logic, events, parent) {
    AddGroup("GrBConfBasicParameters", "Installation",
             {{"Fuel type", "CmBConfFuelType"},
              {"Number of cylinders", "CmBConfCylindersCount"},
              {"MASTER", "ChBConfMasterMode"},
              {"Injection system", "CmBConfInjectionSystem"},
              {"RPM wire connection", "CmBConfRpmSource"},
              {"RPM divider", "CmBConfIgnitionSystemDivider"},
              {"Ignition system", "CmBConfIgnitionSystem"},
              {"Camshaft divider", "YedRpmCamshaftDividerVal"},
              {"Working pressure [bar]", "CmBConfWorkingPressure"},
              {"Input type", "CmBPressureSensorInputType"},
              {"RPM filter", "CmBRpmAvgSamplesCount"},
              {"Banks...", "BtnConfGasInjectorsBanks"}},
             0);
    AddGroup("GrBConfGasSwitching", "Switching to gas",
             {{"Temperature [C.deg]", "CmBConfSwitchingTemp"},
              {"Auto", "ChBConfSwitchingTempAuto"},
              {"RPM [r/min]", "CmBConfSwitchingRpm"},
              {"Delay [s]", "CmBConfSwitchingDelay"},
              {"Valve open time [s]", "CmBConfValveOpenTime"},
              {"Cylinder switch time [s]", "CmBConfCylinderSwitchTime"},
              {"Fuel overlap [cycles]", "CmBConfFuelOverlapCycles"},
              {"Fuel overlap time [ms]", "CmBConfFuelOverlapTime"},
              {"Injectors heating", "CmBConfInjectorsHeatingTemp"},
              {"Hot start", "ChBConfHotEngineStartOnGas"},
              {"Hot start temperature", "CmBConfHotEngineStartOnGas"}},
             1);
    FColoured.emplace_back(
        AddGroup("GrBConfPetrolSwitching", "Switching to petrol",
                 {{"Minimal pressure [bar]", "CmBConfMinimalPressure"},
                  {"Minimal pressure delay [s]", "CmBConfMinimalPressureDelay"},
                  {"Petrol sequential return [s]", "CmBConfPetrolSeqReturnTime"},
                  {"Micro injection [ms]", "CmBConfMicroInjectionTime"}},
                 2),
        kAmber);
    FColoured.emplace_back(AddGroup("GrBConfEngineOptions", "Engine options",
                                    {{"Petrol injectors PLUS controlled", "ChBConfPetrolInjPlusControl"},
                                     {"HEMI", "ChBConfEngineHemi"},
                                     {"TURBO", "ChBConfEngineTurbo"},
                                     {"Valvetronic", "ChBConfEngineValvetronic"},
                                     {"MAZDA", "ChBConfEngineMazda"},
                                     {"Start&&Stop", "ChBConfEngineStartStop"}},
                                    2),
                           kSilver);
    if (logic) {
        // The whole configuration block travels; standard values switch "MAZDA" and the merge mode off.
        TModuleTesk& tesk = logic->Setup().Tesk();
        const std::vector<std::string> block{"AppBasic", "AppStrategies", "AppConfExtd"};
        Settings().SetAction(sbRead, [&tesk, block] { return tesk.ReadConfiguration(block); });
        Settings().SetAction(sbWrite, [&tesk, block] { return tesk.WriteConfiguration(block); });
        Settings().SetAction(sbStandard, [logic, &tesk] {
            logic->SetStandardSettings(TSectionNames{snAppBasic});
            SetFlag(tesk.UIState(), "OptionAdvInjSysChangesSensing", false);
            SetFlag(tesk.UIState(), "OptionAutoConfigDriveGasInjFromRpm", false);
            return true;
        });
    }
    Wire();
}

TPageConfigStrategies::TPageConfigStrategies(TLogic* logic, TEventEngine& events, QWidget* parent)
    : TPageConfigBase("PageConfigStrategies", logic, events, parent) {
    AddGroup("GrBConfStrategies", "Activate strategies", {{"Activate strategies", "ChBConfStrategiesActive"}}, 0);
    AddGroup("GrBConfPetrolAutoRet", "Switching to PETROL with automatic return to GAS when:",
             {{"RPM <", "CmBConfAutoRetRpmMin"},
              {"RPM >", "CmBConfAutoRetRpmMax"},
              {"Petrol time >", "CmBConfAutoRetTbMax"},
              {"Load (petrol) >", "CmBConfAutoRetLoadTbMax"},
              {"Engine load >", "CmBConfAutoRetLoadEngineMax"},
              {"Vacuum <", "CmBConfAutoRetPcolMin"},
              {"Gas temperature <", "CmBConfAutoRetTgasMin"},
              {"", "CmBConfAutoRetTgasLoadType"},
              {"", "CmBConfAutoRetTgasLoadValue"},
              {"Reducer temperature <", "CmBConfAutoRetTredMin"},
              {"", "CmBConfAutoRetTredLoadType"},
              {"", "CmBConfAutoRetTredLoadValue"},
              {"Long cut-off >", "CmBConfAutoRetLongCutOffTime"},
              {"with cylinder switch-over", "CmBConfAutoRetLongCutOffCylTime"}},
             0);
    FColoured.emplace_back(AddGroup("GrBConfAccelerationCorrect", "Correction for acceleration",
                                    {{"Correction [%]", "TrBConfAccelerationCorrect"},
                                     {"", "LblConfAccelerationCorrect"},
                                     {"Sensitivity", "TrBConfAccelerationAggressiveness"}},
                                    1),
                           kAmber);
    FColoured.emplace_back(AddGroup("GrBConfPetrolAdd", "Add petrol for high RPM",
                                    {{"RPM >", "CmBConfPetrolAddRpmMin"},
                                     {"to", "CmBConfPetrolAddRpmMax"},
                                     {"Petrol injection time >", "CmBConfPetrolAddTbMin"},
                                     {"Max. added petrol value", "CmBConfPetrolAddTbValue"},
                                     {"Enrichment", "TrBConfPetrolAddPetrolTimeDiv"}},
                                    1),
                           kSilver);
    AddGroup("GrBConfCutOff", "Cut-off",
             {{"Pressure letting off", "CmBConfCutOffPressLettingOff"},
              {"Injection enrichment", "CmBConfCutOffEnrichTb"},
              {"for RPM <", "CmBConfCutOffEnrichRpm"}},
             1);
    AddGroup("GrBColdVag", "Gas injection time [ms]",
             {{"Min", "CmBConfMinInjectionTime"},
              {"Max", "CmBConfMaxInjectionTime"},
              {"If Tred [C.deg] <", "CmBConfColdVagTred"},
              {"and RPM <", "CmBConfColdVagRpm"},
              {"Max gas time", "CmBConfColdVagMaxGasTime"},
              {"Auto", "ChBConfColdVagAutoMaxGasTime"}},
             2);
    FColoured.emplace_back(AddGroup("GrBConfInjectionSystemCorr", "Correction for injection system change",
                                    {{"", "TrBConfInjectionSystemCorr"}, {"", "LblConfInjectionSystemCorrVal"}}, 2),
                           kAmber);
    FColoured.emplace_back(
        AddGroup("GrBConfSemiSeq", "", {{"Semi-sequential gas injectors control - CARS WITHOUT OBD ONLY", "ChBConfSemiSeqGasControl"}}, 2),
        kSilver);
    FColoured.emplace_back(AddGroup("GrBShiftedInjSystem", "Shifted injection system",
                                    {{"Number of shifted injections", "CmBNumberOfShiftedInj"}}, 2),
                           kSilver);
    FColoured.emplace_back(AddGroup("GrBTbSignalFilter", "Petrol times signals filter",
                                    {{"Filter enabled", "ChBTbSignalFilter"}, {"Filtration:", "TbSignalFilterVal"}}, 2),
                           kAmber);
    if (logic) {
        // Standard strategies never change the "MAZDA" option.
        TModuleTesk& tesk = logic->Setup().Tesk();
        Settings().SetAction(sbRead, [&tesk] { return tesk.ReadConfiguration({"AppStrategies"}); });
        Settings().SetAction(sbWrite, [&tesk] { return tesk.WriteConfiguration({"AppStrategies"}); });
        Settings().SetAction(sbStandard, [logic, &tesk] {
            const bool mazda = Flag(tesk.UIState(), "OptionAdvInjSysChangesSensing");
            logic->SetStandardSettings(TSectionNames{snAppStrategies});
            SetFlag(tesk.UIState(), "OptionAdvInjSysChangesSensing", mazda);
            return true;
        });
    }
    Wire();
}

} // namespace tesk
