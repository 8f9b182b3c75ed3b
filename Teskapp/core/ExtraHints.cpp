/*
 * Holds one static table of help texts, each row keyed by module, variable name and a group name.
 * It copies the texts of one module onto the variables of that name found in a given list. Each
 * text is a single string whose parts are separated by '|'. Some texts put a lone space between
 * two bars. Names missing from the list are skipped, so one table serves lists that hold only some
 * of the variables. AssignExtraHints never reads the group name in the third field.
 */
#include "Teskapp/core/ExtraHints.h"

#include "Model/UserWrite.h"
#include "Model/VariableList.h"
#include "Model/Variables.h"

#include <array>

namespace tesk {

namespace {

using M = TExtraHintModule;

// Texts shared word for word by two settings.
constexpr const char* kLongCutOff =
    "Cut-off longer than [...] with cylinder switch-over [...]|During a cut-off longer than the first parameter "
    "the system switches to petrol for a while.|The second parameter sets how fast the cylinders return to gas "
    "after it.";
// Shared constants keep paired texts identical. kLongCutOff serves the long cut-off time and its
// cylinder time, and kCutOffEnrich serves both cut-off enrichment settings (Tg and Rpm).
constexpr const char* kCutOffEnrich =
    "Cut-off|Enrichment of the injection during a cut-off below the given RPM, for engines that stall on gas "
    "after a cut-off.";
// Used for both ends of the RPM range, ConfigPetrolAddRpmMin and ConfigPetrolAddRpmMax.
constexpr const char* kPetrolAddRpm =
    "Adding petrol for high RPM|RPM from [...] to [...] - Range of RPM in which the mechanism is active.";
// Used for the enabling option OBDConfig_1_EE_isAdaptUseMinRPM and for the value OBDAdaptMinRPM_EE
// alike.
constexpr const char* kOBDMinRpm =
    "Minimal RPM|Minimal RPM at which the adaptation works, for example to turn it off at idle.";

// More initialisers than the declared 86 do not compile. Rows are grouped by module (Tesk, then
// OBD, then AIO), but AssignExtraHints scans the whole table, so their order does not affect
// lookup. Adjacent literals join with no space between them, so a text split mid-word, as in "th"
// "an", reads "than" once joined. A name listed twice under one module would be assigned twice,
// counted twice, and left with the later row's text.
const std::array<TExtraHint, 86> kTable = {{
    {M::Tesk, "ConfigCylindersCount", "AppBasic", "Number of cylinders|Enter amount of cylinders."},
    {M::Tesk, "NextInspectionDistance", "AppChanges", "Next inspection|Choose the distance to next inspection."},
    {M::Tesk, "ConfigGasInjectors", "AppBasic",
     "Gas injectors|Choose the type of gas injectors installed in the car.|A wrong choice causes problems with the "
     "installation and with the auto-calibration."},
    {M::Tesk, "ConfigFuelType", "AppBasic", "Fuel type|Determine the type of alternative fuel (LPG or CNG)."},
    {M::Tesk, "OptionEngineTurbo", "AppBasic", "Turbo|Option used with Turbo engines."},
    {M::Tesk, "OptionEngineHemi", "AppBasic",
     "HEMI|Enable this option for HEMI engines, which switch cylinders off at low load."},
    {M::Tesk, "OptionEngineValvetronic", "AppBasic", "Valvetronic|Option used with Valvetronic engines."},
    {M::Tesk, "OptionAdvInjSysChangesSensing", "AppStrategies",
     "Mazda|Option for engines that change the injection system type while running (sequential, "
     "semi-sequential, full group), common in cars of that make."},
    {M::Tesk, "ConfigInjectionSystem", "AppBasic", "Injection system type|Choose the car's injection system type."},
    {M::Tesk, "ConfigRpmSource", "AppBasic",
     "RPM wire connection|Wire not connected - the RPM are computed from the petrol injection signals.| |RPM "
     "signal - the wire is connected to an RPM signal (ignition coil or tachometer).| |Engine running signal - "
     "the wire only tells whether the engine runs.| |Camshaft sensor - the wire is connected to the camshaft "
     "position sensor (available since controller version 4.0D)."},
    {M::Tesk, "ConfigWorkingPressure", "AppBasic", "Working pressure|Value of pressure for which the corrections are 0%."},
    {M::Tesk, "ConfigSwitchingTemp", "AppBasic",
     "Switch-over temperature|Reducer temperature, that has to be reached before switching to gas."},
    {M::Tesk, "ConfigSwitchingRpm", "AppBasic",
     "Switch-over RPM|Value of RPM that has to be reached before the controller can switch to gas."},
    {M::Tesk, "ConfigSwitchingDelay", "AppBasic",
     "Delay before switch-over|Minimum time from starting the engine to switching to gas."},
    {M::Tesk, "ConfigValveOpenTime", "AppBasic",
     "Delay after valve opening|Time from gas valve opening to switching to gas."},
    {M::Tesk, "ConfigCylinderSwitchTime", "AppBasic",
     "Cylinder switch-over|Interval between switching on consecutive gas injectors.|A longer time gives a smoother "
     "switch-over; 0 switches all cylinders at once."},
    {M::Tesk, "ConfigFuelOverlapCycles", "AppBasic",
     "Fuel overlap (petrol-gas)[cycles]|Gas and petrol are injected together during the first cycles of the "
     "switch-over.|Useful with long gas pipes; more than one pulse is not advised."},
    {M::Tesk, "ConfigFuelOverlapTime", "AppBasic",
     "Fuel overlap (petrol-gas)[time]|The time must be long enough to purge the air from the pipes, but short "
     "enough not to over-fuel the engine."},
    {M::Tesk, "ConfigInjectorsHeatingTemp", "AppBasic",
     "Gas injectors heating|This option enables heating the gas injectors before switching to gas."},
    {M::Tesk, "ConfigMinimalPressure", "AppBasic", 
     "Minimal pressure|The controller returns to petrol when the gas pressure stays below the minimal pressure for longer "
     "than the pressure delay: the tank is running out of gas.|With automatic gearboxes first reduce the time by 0.1 s, then raise the pressure if the fault remains."},
    {M::Tesk, "ConfigMinimalPressureDelay", "AppBasic",
     "Pressure delay|The controller returns to petrol when the gas pressure stays below the minimal pressure for longer th"
     "an the pressure delay: the tank is running out of gas.|With automatic gearboxes first reduce the time by 0.1 s, then raise the pressure if the fault remains."},
    {M::Tesk, "ConfigPetrolSeqReturnTime", "AppBasic",
     "Sequential cyl. switch-over|Interval between switching consecutive petrol injectors back on.|0 switches all "
     "petrol injectors at once."},
    {M::Tesk, "ConfigMicroInjectionTime", "AppBasic",
     "Petrol microinjection|Enable this option if engine is microinjection-type."},
    {M::Tesk, "OptionPetrolInjPlusControl", "AppBasic",
     "Petrol injectors plus controlled (+)|Enable this option if petrol injectors are controlled by positive voltage "
     "signal."},
    {M::Tesk, "OptionMasterMode", "AppBasic",
     "MASTER MODE|Cars with more than 8 cylinders need two controllers joined by the master-slave interface.|One of "
     "them works in MASTER mode."},
    {M::Tesk, "ConfigReducerTempSensor", "AppBasic",
     "Reducer temperature sensor|Choose the type of reducer temperature sensor."},
    {M::Tesk, "ConfigPressureSensor", "AppBasic", "Pressure sensor|Choose the type of pressure sensor."},
    {M::Tesk, "ConfigIgnitionSystem", "AppBasic",
     "Ignition system|When the right type is chosen, the RPM shown beside the choice equals the reading of the "
     "tachometer."},
    {M::Tesk, "LocalCamshaftRpmValue", "Local",
     "Actual RPM|Type the tachometer reading and press the button that determines the camshaft divider."},
    {M::Tesk, "OptionStrategiesActive", "AppStrategies",
     "Activate strategies|Activates switching to petrol with automatic return to gas strategies."},
    {M::Tesk, "ConfigAutoRetRpmMin", "AppStrategies",
     "RPM lower than [...]|Minimal RPM at which the controller may work on gas.|Use it as a last resort when the "
     "idle on gas is unstable."},
    {M::Tesk, "ConfigAutoRetRpmMax", "AppStrategies",
     "RPM higher than [...]|Set the maximal RPM value at which the gas controller may work on gas."},
    {M::Tesk, "ConfigAutoRetTbMax", "AppStrategies",
     "Petrol time higher than [...]|Petrol injection time beyond which system will switch to petrol."},
    {M::Tesk, "ConfigAutoRetLoadTbMax", "AppStrategies",
     "Load (petrol) higher than [...]|Maximal petrol load, in percent, at which the controller may work on gas.|A "
     "last resort under big loads: match the gas injector nozzles first."},
    {M::Tesk, "ConfigAutoRetLoadEngineMax", "AppStrategies",
     "Engine load higher than [...]|Set the threshold load (see the sidebar readings) beyond which the system "
     "switches to petrol."},
    {M::Tesk, "ConfigAutoRetPcolMin", "AppStrategies",
     "Vacuum lower than [...]|Vacuum below which the system switches to petrol.|Helps cars that stall when "
     "approaching an intersection."},
    {M::Tesk, "ConfigAutoRetTgasMin", "AppStrategies",
     "Gas temperature lower than [...] and load (petrol/engine) higher than [...]|Minimal gas te"
     "mperature at which the controller may work on gas at high load.|Protects the engine agains"
     "t gas that has not vaporised; recommended from 300 HP."},
    {M::Tesk, "ConfigAutoRetTgasLoadType", "AppStrategies",
     "Gas temperature lower than [...] and load (petrol/engine) higher than [...]|Choose the typ"
     "e of load considered: petrol load or engine load.|Protects the engine against gas that has"
     " not vaporised; recommended from 300 HP."},
    {M::Tesk, "ConfigAutoRetTgasLoadValue", "AppStrategies",
     "Gas temperature lower than [...] and load (petrol/engine) higher than [...]|Maximal load a"
     "t which gas is allowed while the gas temperature is low.|Protects the engine against gas t"
     "hat has not vaporised; recommended from 300 HP."},
    {M::Tesk, "ConfigAutoRetTredMin", "AppStrategies",
     "Reducer temp. lower than [...] and load (petrol/engine) higher than [...]|Minimal reducer "
     "temperature at which the controller may work on gas at high load.|Recommended from 300 HP."},
    {M::Tesk, "ConfigAutoRetTredLoadType", "AppStrategies",
     "Reducer temp. lower than [...] and load (petrol/engine) higher than [...]|Choose the type "
     "of load considered: petrol load or engine load."},
    {M::Tesk, "ConfigAutoRetTredLoadValue", "AppStrategies",
     "Reducer temp. lower than [...] and load (petrol/engine) higher than [...]|Maximal load at "
     "which gas is allowed while the reducer temperature is low."},
    {M::Tesk, "ConfigAutoRetLongCutOffTime", "AppStrategies", kLongCutOff},
    {M::Tesk, "ConfigAutoRetLongCutOffCylTime", "AppStrategies", kLongCutOff},
    {M::Tesk, "ConfigAccelerationCorrect", "AppStrategies",
     "Correction for acceleration|Correction that is active during acceleration.|Percent - correction value."},
    {M::Tesk, "ConfigCutOffPressLettingOff", "AppStrategies",
     "Cut-off|Pressure letting-off during a cut-off, for proper work after the cut-off.|The start pressure must be "
     "chosen."},
    {M::Tesk, "ConfigCutOffEnrichTg", "AppStrategies", kCutOffEnrich},
    {M::Tesk, "ConfigCutOffEnrichRpm", "AppStrategies", kCutOffEnrich},
    {M::Tesk, "ConfigMinInjectionTime", "AppStrategies",
     "Minimum gas injection time|Gas injection times are never shorter than this, whatever the model and the "
     "corrections give."},
    {M::Tesk, "ConfigMaxInjectionTime", "AppStrategies",
     "Maximum gas injection time|Gas injection times are never longer than this."},
    {M::Tesk, "ConfigAccelerationAggressiveness", "AppStrategies",
     "Aggressiveness|Far left detects almost every acceleration, far right only very rapid ones."},
    {M::Tesk, "ConfigPetrolAddRpmMin", "AppStrategies", kPetrolAddRpm},
    {M::Tesk, "ConfigPetrolAddRpmMax", "AppStrategies", kPetrolAddRpm},
    {M::Tesk, "ConfigPetrolAddTbMin", "AppStrategies",
     "Adding petrol for high RPM|Petrol injection time above which petrol is added."},
    {M::Tesk, "ConfigPetrolAddTbValue", "AppStrategies",
     "Adding petrol for high RPM|Added petrol value - added petrol injection time."},
    {M::Tesk, "ConfigInjectionSystemCorr", "AppStrategies",
     "Correction for injection system change|Corrects the gas injection by a percentage while a dynamic change of "
     "the injection system type is detected."},
    {M::Tesk, "ConfigNumberOfShiftedIgnitions", "AppStrategies",
     "Shifted injection system|The gas time and the injection moment are taken from the cylinder that fired the "
     "selected number of cycles before.|Helps cars that shake when accelerating."},
    {M::Tesk, "ConfigPollPetrolReadingsFilter", "AppStrategies",
     "Filtration|Determines the level of petrol times signals filtering."},
    {M::Tesk, "OptionPollPetrolReadingsEnabled", "AppStrategies",
     "Petrol times signals filter|Used in cars, in which the interference is affecting the reading of petrol "
     "injection times."},
    {M::Tesk, "OptionMapAdaptationEnabled", "AppCalibrMap",
     "Map on-board adaptation (ZERA)|The controller adapts the map automatically to changed working conditions, "
     "such as poor gas."},
    {M::Tesk, "MapCollectingPointsDelay", "AppCalibrMap",
     "Collecting maps accuracy|More accurate collecting is slower.|Collect detailed maps for a precise calibration."},
    {M::Tesk, "MinRpmForMap", "AppCalibrMap", "Collect in RPM range|From ... - select minimal RPM to collect map points."},
    {M::Tesk, "MaxRpmForMap", "AppCalibrMap", "Collect in RPM range|To ... - select maximal RPM to collect map points."},
    {M::Tesk, "OptionCorrsMapActive", "AppCalibrCorrsMap",
     "Corrections map|Corrections by RPM and petrol time.|Different maps for each bank need the bank-2 injectors "
     "chosen."},
    {M::Tesk, "OptionMapCorrsOverlapB2", "AppCalibrCorrsMap",
     "The bank-2 map is added on top of the bank-1 map for the bank-2 cylinders."},
    {M::Tesk, "OptionTgasCorrActive", "AppCalibrCorrsMap",
     "Tgas correction|Correction by gas temperature.|Verify it with a cold engine (vaporiser below 20 C.deg) by "
     "comparing the petrol times on petrol and on gas."},
    {M::Tesk, "OptionTredCorrActive", "AppCalibrCorrsMap",
     "Tred correction|Enables to add correction from vaporizer temperature."},
    {M::OBD, "OBDConfig_1_EE_isAdaptationEnabled", "OBDSettings",
     "OBD adaptation (Ezu)|Corrections from the OBD short term and long term fuel trims."},
    {M::OBD, "OBDConfig_1_EE_isAutoConnect", "OBDSettings", "Automatically connect to OBD after engine start"},
    {M::OBD, "OBDConfig_1_EE_isCorrectionsInverted", "OBDSettings",
     "Inverted OBD corrections|The fuel trim signs are read the other way round.|Rare: found in some cars of one "
     "group."},
    {M::OBD, "OBDConfig_1_EE_isAdaptControlLtFt", "OBDSettings",
     "Control LTFT|The option modifies the algorithm of the adaptation to consider also the value of the long term "
     "fuel trim."},
    {M::OBD, "OBDConfig_1_EE_isAdaptUseMinRPM", "OBDSettings", kOBDMinRpm},
    {M::OBD, "OBDConfig_1_EE_isNotUseDivCorrs", "OBDSettings",
     "Advanced correction on idle|Adapter uses other mechanisms for correction on idle."},
    {M::OBD, "OBDAdaptStFtRange_EE", "OBDSettings",
     "STFT range|STFT range defines the range in which adaptation by STFT makes no more changes, as it has "
     "accomplished its aim."},
    {M::OBD, "OBDAdaptLtFtBaseB1_EE", "OBDSettings",
     "LTFT B1 base|The long term fuel trim value the adaptation aims at.|Cars with two banks need the bank-2 "
     "cylinders chosen."},
    {M::OBD, "OBDAdaptLtFtBaseB2_EE", "OBDSettings",
     "LTFT B2 base|The long term fuel trim value the adaptation aims at in bank 2."},
    {M::OBD, "OBDAdaptLtFtRange_EE", "OBDSettings",
     "LTFT range|LTFT range defines the range in which adaptation by LTFT makes no more changes, as it has "
     "accomplished its aim."},
    {M::OBD, "OBDAdaptMaxCorr_EE", "OBDSettings",
     "Maximal correction|It is the maximal value of the correction that can be set as a result of the adaptation."},
    {M::OBD, "OBDAdaptMinRPM_EE", "OBDSettings", kOBDMinRpm},
    {M::OBD, "OBDAdaptType", "OBDSettings", "Adaptation type|Adaptation by RPM and petrol time, or by RPM only."},
    {M::AIO, "AnalogInputType1", "AIOSettings", "Analog input 1|Choose analog input working mode."},
    {M::AIO, "AnalogInputType2", "AIOSettings", "Analog input 2|Choose analog input working mode."},
    {M::AIO, "AnalogInputType3", "AIOSettings", "Analog input 3|Choose analog input working mode."},
    {M::AIO, "AnalogInputType4", "AIOSettings", "Analog input 4|Choose analog input working mode."},
    {M::AIO, "Out12vType", "AIOSettings", "12V output|Choose 12V output working mode"},
    {M::AIO, "Out12vPin", "AIOReadings", "12V output current state"},
}};

} // namespace

// The span views the static array and stays valid for the program's life.
std::span<const TExtraHint> ExtraHintsTable() { return kTable; }

// The variables lock and the write scope are each taken once and held for the whole loop, not
// taken again per variable. The result counts the variables that got a text. For example, a list
// holding only ConfigFuelType and OBDAdaptType, called for the Tesk module, returns 1.
int AssignExtraHints(TExtraHintModule module, TVariableList& uiState) {
    TVariablesLockGuard lock(VariablesLock());
    TProgramWriteScope programWrite;
    int assigned = 0;
    for (const TExtraHint& hint : kTable) {
        // Each call only touches its own module's rows; calling it once per module covers the
        // whole table.
        if (hint.Module != module) continue;
        // The lookup goes by the table's name. A name absent from the list gives no hint and no
        // error, and it is not counted.
        if (TVariable* v = uiState.FindVariable(hint.Variable)) {
            v->SetVarExtra(hint.Text);
            ++assigned;
        }
    }
    // Zero when the list holds none of the module's variables.
    return assigned;
}

} // namespace tesk
