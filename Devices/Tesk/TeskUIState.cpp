/*
 * Keeps the UI-side twin of the Tesk device state and derives extra values from the device side.
 * The constructor adds bit views, local values and feature flags to this list (DataModuleCreate).
 * It then caches pointers to the device-side variables and collects the change marks of their
 * sections (FindDevModel, FindExtraMarks). On each copy, CopyExtraFromDevState derives the saved
 * model and the reading-based values again only when one of those marks has moved. Derived state
 * is read and written under the list's VariablesLock. A new device state must go through
 * SetDevState so the cached pointers and marks are rebuilt.
 */
#include "Tesk/TeskUIState.h"

#include <algorithm>
#include <span>
#include <stdexcept>

#include "Model/DevState.h"
#include "Services/Format.h"
#include "Tesk/TeskCalibrationBlock.h"

namespace tesk {

namespace {

// One view over a bit of a source byte: mask selects the bit, name is appended after the source's
// section and a colon, and from is passed unchanged to SetMinimumVersion.
struct BitView {
    uint8_t mask;
    const char* name;
    const char* from;
};

// Bit views over one byte of the list, in the byte's section; each reads and writes its bit only.
void CreateBitViews(TUIStateTesk& state, const char* byteName, std::initializer_list<BitView> views) {
    // The source byte must already be in this list; each view is created in the source's section,
    // not in a section of its own.
    auto& source = state.As<TBoolByteVariable>(byteName);
    for (const BitView& v : views)
        state.NewVariable<TBoolByteVariable>(kMasked, source.Section() + ":" + v.name, "", source, v.mask)
            ->SetMinimumVersion(v.from);
}

// Eight views, bit n-1 named by pattern with n = 1..8 ("%d" in the pattern).
void CreateSeries(TUIStateTesk& state, const char* byteName, const std::string& pattern, const char* from) {
    // The mask is 1 << (n - 1). For example, n = 3 gives 0x04, so bit 2 is named with 3.
    auto& source = state.As<TBoolByteVariable>(byteName);
    for (int n = 1; n <= 8; ++n) {
        const std::string name = Format(pattern, {n});
        state.NewVariable<TBoolByteVariable>(kMasked, source.Section() + ":" + name, "", source, 1u << (n - 1))
            ->SetMinimumVersion(from);
    }
}

// Eight views with their own names, bit n-1 for the n-th name.
void CreateNamedSeries(TUIStateTesk& state, const char* byteName, const std::string& prefix, const char* from) {
    // Index n gets mask 1 << n, and the colour text is appended to the prefix with no separator.
    // For example, index 2 yields prefix + "3blue" with mask 0x04.
    static constexpr const char* kColours[8] = {"1red", "2lime", "3blue", "4orange", "5white", "6pink", "7yellow", "8violet"};
    auto& source = state.As<TBoolByteVariable>(byteName);
    for (int n = 0; n < 8; ++n)
        state.NewVariable<TBoolByteVariable>(kMasked, source.Section() + ":" + prefix + kColours[n], "", source, 1u << n)
            ->SetMinimumVersion(from);
}

// Creates a kLocal variable named from section and name, and forwards any extra arguments (such as
// a unit string) to the variable's constructor. Returns a reference to the new variable.
template <class V, class... Args>
V& Local(TUIStateTesk& state, TSectionName section, std::string_view name, Args&&... args) {
    return *state.NewVariable<V>(kLocal, MakeVariableName(section, name), std::forward<Args>(args)...);
}

// A summary flag the readings panel shows as a feature button.
void Feature(TUIStateTesk& state, std::string_view name, std::string_view desc, std::string_view hint) {
    // Unlike the bit views, this flag has no source byte. It is a standalone variable in the
    // snLocal section that carries its short text and hint.
    SetTexts(*state.NewVariable<TBoolByteVariable>(MakeVariableName(snLocal, name)), desc, hint);
}

// Bounds are inclusive, so 0 and 30000 pass while -1, 30001 and the 65535 marker all fail.
bool ValidModelTime(double t) { return t >= 0 && t <= 30000; }

} // namespace

// DataModuleCreate must run first: it creates the local variables whose pointers FindExtraMarks
// gathers. FindDevModel then adds the device-side pointers and rebuilds the marks.
TUIStateTesk::TUIStateTesk(TGlobalUIState* parent, TDevStateTesk& devState)
    : TDevStateTesk(parent), FDevState(&devState) {
    DataModuleCreate();
    FindDevModel();
}

// Returns early for the same object, so derived counts are not reset needlessly. Otherwise the
// pointers are re-cached, and FindExtraMarks zeroes both derived counts so the next copy derives
// everything again.
void TUIStateTesk::SetDevState(TDevStateTesk& devState) {
    if (FDevState == &devState) return;
    FDevState = &devState;
    FindDevModel();
}

// Keeps the two point-count constants equal, so the loops bounded by kTeskModelPointCount match
// the model size.
static_assert(kTeskModelPoints == kTeskModelPointCount);

// Caches, per model point, the Tb and Tg variables from GetModelPoints, plus the RPM and injection
// readings of the device side. These pointers refer into *FDevState and must be found again
// whenever it changes.
void TUIStateTesk::FindDevModel() {
    for (int i = 0; i < kTeskModelPointCount; ++i) {
        const TModelPoint p = GetModelPoints(*FDevState, i);
        FDevModelTb[static_cast<size_t>(i)] = p.Tb;
        FDevModelTg[static_cast<size_t>(i)] = p.Tg;
    }
    const TDevStateTesk& d = *FDevState;
    FDevRealRPM = &d.Var("RealRPM");
    FDevMinRpmForMap = &d.Var("MinRpmForMap");
    FDevMaxRpmForMap = &d.Var("MaxRpmForMap");
    FDevRealRpmInt = &d.Var("RealRpmInt");
    FDevGasInjInterval = &d.Var("GasInjFromRpmInterval");
    FDevGasInjHysteresis = &d.Var("GasInjFromRpmHysteresis");
    FindExtraMarks();
}

namespace {
// Collects the section marks of the listed variables in order of first appearance; null entries
// are skipped. A linear find keeps one mark per section. For example, 30 model variables in a
// single section yield one mark.
std::vector<const TChangeMark*> MarksOf(std::initializer_list<std::span<const TVariable* const>> groups) {
    std::vector<const TChangeMark*> marks;
    for (std::span<const TVariable* const> group : groups)
        for (const TVariable* v : group)
            if (v && std::find(marks.begin(), marks.end(), &v->SectionMark()) == marks.end())
                marks.push_back(&v->SectionMark());
    return marks;
}

// Whether a part last derived at count `at` must be derived again.
bool Moved(const std::vector<const TChangeMark*>& marks, uint64_t at) {
    // A count of 0 means the part was never derived, which forces a derivation. Otherwise, for
    // example, a part derived at 120 is redone if any mark reads 125, and is kept if all read 120
    // or less. With no marks and a nonzero count the result is false.
    return at == 0 || std::any_of(marks.begin(), marks.end(), [at](const TChangeMark* m) { return m->load() > at; });
}
} // namespace

// Both mark lists are rebuilt, and the counters are zeroed so the next CopyExtraFromDevState
// derives both parts regardless of the marks.
void TUIStateTesk::FindExtraMarks() {
    // Before DataModuleCreate has found this list's values, and again after it.
    FModelMarks = MarksOf({FDevModelTb, FDevModelTg});
    // Mixes device-side pointers with variables of this list, including the three that
    // CopyExtraFromDevState writes.
    const TVariable* readings[] = {FDevRealRPM,      FDevMinRpmForMap, FDevMaxRpmForMap, FDevRealRpmInt,
                                   FDevGasInjInterval, FDevGasInjHysteresis, FWorkTimeOnPetrol, FWorkTimeOnGas,
                                   FTotalWorkTime,   FRealRpmInt,      FGasInjOnTb,      FGasInjOffTb};
    FReadingMarks = MarksOf({readings});
    FModelDerivedAt = FReadingsDerivedAt = 0;
}

// Bit views need their source bytes to exist, and each SetTexts or Var call below needs its
// variable created earlier in this method. The pointers cached at the end are found only after all
// creations.
void TUIStateTesk::DataModuleCreate() {
    // The twins exist already (the device-side constructor ran on this list).
    SetTexts(Local<TIntVariable>(*this, snLocal, "LocalBaudRate"), "", "Current communication speed");

    CreateSeries(*this, "BankInjectorBits", "OptionBank2Injector_%d", "A");
    // Caches the eight views just made, so GetOptionBank2Injector can reach them without a lookup.
    // Cylinder c maps to mask 1 << (c - 1) at index c - 1.
    for (int c = 1; c <= 8; ++c) FOptionBank2Injector[c - 1] = &As<TBoolByteVariable>("OptionBank2Injector_" + std::to_string(c));
    CreateBitViews(*this, "PanelLinBitOptions",
                   {{0x01, "OptionPanelBlinkingErrorCodes", "A"},
                    {0x02, "OptionPanelLedStateColor", "A"},
                    {0x04, "OptionPanelBlinkingTempToGasSwitching", "A"},
                    {0x08, "OptionPanelGasReserveSoundAtStart", "A"},
                    {0x10, "OptionPanelBuzzerEnabled", "A"},
                    {0x20, "OptionPanelHideSwitchingToPetrol", "A"},
                    {0x40, "OptionPanelSignalizingDrivingOnPetrol", "A"},
                    {0x80, "OptionPanelLedStateColorDisabled", "A"}});
    CreateBitViews(*this, "PanelLinBitOptions2",
                   {{0x01, "OptionPanelAutoSwitchToSilenMalf", "E"},
                    {0x02, "OptionPanelSignalingSwitchingToGas", "E"},
                    {0x80, "OptionDisableCntTankLvlDelay", "J"}});
    CreateBitViews(*this, "PanelLinBitOptions3", {{0x01, "PanelLinBitOptions3Dummy", "J"}});
    CreateBitViews(*this, "PanelRgbBitOptions",
                   {{0x01, "OptionPanelRgbButtonScheme", "J"},
                    {0x02, "OptionPanelRgbLedRalwaysOn", "J"},
                    {0x04, "OptionPanelRgbLedRuseG1color", "J"},
                    {0x08, "OptionPanelRgbLedSwitchOnPetrol", "J"},
                    {0x10, "OptionPanelRgbLedSwitchOnGas", "J"}});
    CreateNamedSeries(*this, "PanelRgbLedSwitchNotify", "OptionPanelRgbLedSwitchNotify", "J");

    // Outline and fill colours of the RGB panel replica's LEDs.
    for (const char* kind : {"Border", "Display"}) {
        const std::string k = kind;
        Local<TIntVariable>(*this, snAppPanel, k + "PanelRgbLedState");
        Local<TIntVariable>(*this, snAppPanel, k + "PanelRgbLedLevelR");
        for (int g = 0; g <= 4; ++g) Local<TIntVariable>(*this, snAppPanel, k + "PanelRgbLedLevelG" + std::to_string(g));
    }

    CreateBitViews(*this, "ConfigBasicBitOptions",
                   {{0x01, "OptionHotEngineStartOnGas", "C"},
                    {0x02, "OptionPetrolInjPlusControl", "A"},
                    {0x04, "OptionMasterMode", "A"},
                    {0x08, "OptionEngineTurbo", "A"},
                    {0x10, "OptionEngineValvetronic", "A"},
                    {0x20, "OptionEngineHemi", "A"},
                    {0x80, "OptionEngineStartStop", "F"}});
    CreateBitViews(*this, "ConfigBasicBitOptions2", {{0x01, "OptionSwitchingTempAuto", "J"}});
    CreateBitViews(*this, "ConfigStrategiesBitOptions",
                   {{0x01, "OptionStrategiesActive", "A"},
                    {0x02, "OptionSemiSeqGasControl", "A"},
                    {0x04, "OptionAdvInjSysChangesSensing", "A"},
                    {0x08, "OptionPollPetrolReadingsEnabled", "A"},
                    {0x10, "OptionLearnFromButtonEnabled", "F"},
                    {0x20, "OptionColdVagAutoCalcGasTime", "J"}});
    CreateBitViews(*this, "ConfigStrategiesBitOptions2", {{0x01, "OptionStrategiesDummy", "J"}});
    CreateBitViews(*this, "ConfigParamsExtended",
                   {{0x01, "OptionDriveGasInjFromRpmEnabled", "F"},
                    {0x02, "OptionDriveGasInjFromRpmLastTime", "F"},
                    {0x04, "OptionAccelTbRpmCorrectEnabled", "F"},
                    {0x08, "OptionDriveGasInjFromRpmMapCorrs", "G"},
                    {0x80, "OptionAutoConfigDriveGasInjFromRpm", "H"}});
    CreateBitViews(*this, "ConfigParamsExtended2",
                   {{0x01, "OptionAccelTbInjsCorrectEnabled", "I"},
                    {0x02, "OptionAccelTbInjsAllCyls", "I"},
                    {0x04, "OptionAccelTbInjsAccelPedal", "I"},
                    {0x08, "OptionAccelTbInjsCutOff", "I"},
                    {0x10, "OptionAccelTbInjsOffset", "I"},
                    {0x20, "OptionAccelTbInjsPercX10", "J"},
                    {0x40, "OptionAccelTbInjsAllCylsCutOff", "J"}});
    CreateBitViews(*this, "ConfigParamsExtended3", {{0x01, "OptionExtendedDummy", "A"}});

    // Summary flags for the readings panel's feature buttons; they are not tied to any
    // configuration byte.
    Feature(*this, "LocalAccelerationCorrActive", "ACC*", "Acceleration correction");
    Feature(*this, "LocalAddingPetrolActive", "APE*", "Adding petrol");
    Feature(*this, "LocalCutOffMechanismsActive", "COF*", "Cut-off mechanisms");
    Feature(*this, "LocalInjSystemCorrActive", "ISC*", "Injection system change correction");

    CreateBitViews(*this, "ModelBitOptions",
                   {{0x01, "OptionUseOnIdleModel", "A"}, {0x02, "OptionAutoVerifyEnabled", "A"}, {0x04, "OptionOBDadaptActive", "A"}});
    CreateBitViews(*this, "MapBitOptions",
                   {{0x01, "OptionRpmCorrActive", "A"},
                    {0x02, "OptionPcolCorrActive", "A"},
                    {0x04, "OptionMapAdaptationEnabled", "A"},
                    {0x08, "OptionMapAdaptationLocked", "E"},
                    {0x10, "OptionRotatingBaseMaps", "F"},
                    {0x20, "OptionBlockPetrolBaseMap", "F"},
                    {0x40, "OptionLimitPcolPoints", "F"}});
    // The masks are listed out of ascending order (0x08 before 0x04); this is harmless, since each
    // view reads and writes only its own mask.
    CreateBitViews(*this, "CorrsMapBitOptions",
                   {{0x01, "OptionPsysCorrActive", "A"},
                    {0x02, "OptionTgasCorrActive", "A"},
                    {0x08, "OptionTredCorrActive", "A"},
                    {0x04, "OptionCorrsMapActive", "A"},
                    {0x10, "OptionMapCorrsOverlapB2", "J"}});
    // These texts go on views created above, so these calls must stay after the CreateBitViews
    // calls that make them.
    SetTexts(Var("OptionStrategiesActive"), "STR*", "Switch to petrol with autoreturn strategies");
    SetTexts(Var("OptionRpmCorrActive"), "RPM*", "RPM correction");
    SetTexts(Var("OptionPcolCorrActive"), "VAC*", "Vacuum correction");
    SetTexts(Var("OptionMapAdaptationEnabled"), "ZERA*", "Map on-board adaptation");
    SetTexts(Var("OptionPsysCorrActive"), "PSE*", "Gas pressure correction");
    SetTexts(Var("OptionTgasCorrActive"), "TGS*", "Gas temperature correction");
    SetTexts(Var("OptionTredCorrActive"), "TRD*", "Reducer temperature correction");
    SetTexts(Var("OptionCorrsMapActive"), "MAP*", "Corrections map");
    Local<TBoolByteVariable>(*this, snLocal, "LocalMapCorrsRelative");
    CreateBitViews(*this, "DiagnosticBitOptions", {{0x01, "BlockWorkOnGasAfterInspection", "H"}});

    // The level bits are not in bit order: Level0 to Level3 use 0x02 to 0x10, while Level4 uses
    // 0x01.
    CreateBitViews(*this, "RealPanelOutputs",
                   {{0x02, "RealPanelLedLevel0", "A"},
                    {0x04, "RealPanelLedLevel1", "A"},
                    {0x08, "RealPanelLedLevel2", "A"},
                    {0x10, "RealPanelLedLevel3", "A"},
                    {0x01, "RealPanelLedLevel4", "I"},
                    {0x20, "RealPanelLedStateColor", "A"},
                    {0x40, "RealPanelLedState", "A"},
                    {0x80, "RealPanelBuzzer", "A"}});
    CreateBitViews(*this, "RealBitsInfoToSoft",
                   {{0x01, "RealGasMapWasAutoCleared", "A"},
                    {0x02, "RealPetrolMapWasAutoCleared", "A"},
                    {0x04, "RealModelWasAutoChanged", "A"},
                    {0x08, "RealPsysCorrsWasAutoChanged", "A"},
                    {0x10, "RealAutoVerifyChanged", "A"},
                    {0x20, "RealErrorsStateChanged", "A"},
                    {0x40, "RealConfigurationChanged", "A"},
                    {0x80, "RealMapAdaptationChanged", "A"}});
    CreateBitViews(*this, "RealBitsInfoToSoft2",
                   {{0x01, "RealIsCheckVersion_Adapter", "A"},
                    {0x02, "RealIsSendValues_Adapter", "A"},
                    {0x04, "RealIsSendConfigs_Adapter", "A"},
                    {0x08, "RealAreECUadaptConditions", "A"},
                    {0x10, "RealIsOBDadaptBank1Active", "A"},
                    {0x20, "RealIsOBDadaptBank2Active", "A"},
                    {0x40, "RealOBDadaptWasChanged", "A"},
                    {0x80, "RealOBDadaptAllowExec", "A"}});
    CreateBitViews(*this, "RealBitsInfoToSoft3",
                   {{0x01, "RealIsOscilloscopeFinished", "K, B"}, {0x02, "RealIsOscilloscopeTimeout", "K, B"}});
    CreateBitViews(*this, "RealSystemStateHelper1",
                   {{0x01, "RealDriveGasInjFromRpm", "E"},
                    {0x04, "RealSwitchOn", "E"},
                    {0x08, "RealHotEngStartOnGasCalled", "E"},
                    {0x40, "RealEmergencyStart", "E"}});
    CreateBitViews(*this, "RealSystemStateFlags1",
                   {{0x01, "RealCarIsAccelerating", "A"},
                    {0x02, "RealAddingPetrolOnGasActive", "A"},
                    {0x04, "RealCutOffState", "A"},
                    {0x08, "CutOffModeInProgress", "A"},
                    {0x10, "IgnitionTypeCorrInProgress", "A"},
                    {0x20, "IsInjectorsHeatingProcessInProgress", "A"},
                    {0x40, "PreinjectionsDuringCutOffForLowRpmActive", "A"},
                    {0x80, "GasInjectorsEfficiencyTestingInProgress", "A"}});
    CreateBitViews(*this, "RealSystemStateFlags2",
                   {{0x01, "LowRPMModeInProgress", "A"},
                    {0x02, "HighRPMModeInProgress", "A"},
                    {0x04, "HighLoadPetrolModeInProgress", "A"},
                    {0x08, "LowPcolModeInProgress", "A"},
                    {0x10, "LowTgasAndHighLoadPetrolModeInProgress", "A"},
                    {0x20, "LowTredAndHighLoadPetrolModeInProgress", "A"},
                    {0x40, "PetrolMergeModeInProgress", "A"},
                    {0x80, "GasMergeModeInProgress", "A"}});
    CreateBitViews(*this, "RealSystemStateFlags3",
                   {{0x01, "RealDeviceIsLocked", "A"},
                    {0x02, "RealHighEngineLoadModeInProgress", "A"},
                    {0x04, "RealAutoRetTbMaxModeInProgress", "A"},
                    {0x08, "RealPreinjectionProcessDuringCutOffStarted", "A"},
                    {0x10, "RealMalfunction", "C"},
                    {0x20, "RealPulsesPerRoundModeActiv", "D"},
                    {0x40, "RealStartStopActive", "F"},
                    {0x80, "SleepWasAborted", "G"}});
    CreateBitViews(*this, "RealSystemStateFlags4",
                   {{0x01, "PetrolMapWasRotating", "F"},
                    {0x02, "GasMapWasRotating", "F"},
                    {0x04, "PetrolMapWasPcolLimit", "F"},
                    {0x08, "GasMapWasPcolLimit", "F"},
                    {0x10, "RealUserAutoSetupStarted", "F"}});
    CreateBitViews(*this, "RealSystemStateFlags5", {{0x01, "RealSystemState3Dummy", "J"}});
    CreateSeries(*this, "RealEmulatorsOnOffMask", "RealEmulatorMask%d", "A");
    CreateSeries(*this, "RealCylinderIsCarAccelTbRpm", "RealIsCarAccelTbRpmCyl%d", "F");
    CreateSeries(*this, "RealCylinderIsCarAccelTbInjs", "RealIsCarAccelTbInjsCyl%d", "I");
    CreateBitViews(*this, "RealPanelRGBhelper1",
                   {{0x01, "RealPanelRgbWrongTypeOptionUsed", "J"},
                    {0x02, "RealPanelRgbTheSameLevelLeds", "J"},
                    {0x04, "RealPanelRgbDiodesTestBright", "J"},
                    {0x08, "RealPanelRgbDiodesTestDark", "J"},
                    {0x10, "RealPanelRgbMalfunColorScheme", "J"},
                    {0x20, "RealPanelRgbLedSwitchActive", "J"}});
    // Bits 0x02 to 0x20 here are the per-level colour-use flags, R then G1 to G4, that the
    // panel-colour inputs read as levelUse.
    CreateBitViews(*this, "RealPanelRGBhelper2",
                   {{0x01, "RealPanelRgbLedRuseG1color", "J"},
                    {0x02, "FRealPanelRgbLevelUseRcolor", "J"},
                    {0x04, "FRealPanelRgbLevelUseG1color", "J"},
                    {0x08, "FRealPanelRgbLevelUseG2color", "J"},
                    {0x10, "FRealPanelRgbLevelUseG3color", "J"},
                    {0x20, "FRealPanelRgbLevelUseG4color", "J"}});
    // Creates eight views with the colour-suffixed names, bit n for the n-th colour.
    CreateNamedSeries(*this, "RealPanelRgbLedSwitchNotify", "RealPanelRgbLedSwitchNotify", "J");
    CreateBitViews(*this, "dPanelHelperResponse",
                   {{0x01, "dPanelFactoryTrimC4bit", "J"},
                    {0x02, "dPanelProgrammedTrimC4bit", "J"},
                    {0x04, "dPanelTempSwitchState", "J"},
                    {0x08, "dPanelActSwitchState", "J"},
                    {0x10, "dPanelWasSwitchFallingEdge", "J"},
                    {0x20, "dPanelWasSwitchRisingEdge", "J"}});
    CreateSeries(*this, "GasInjsTestASelectedCylindersMask", "GasInjsTestSelCylMask%d", "A");

    Local<TByteVariable>(*this, snAppMapPetrol, "LocalLastPetrolMapPointIdx");
    Local<TByteVariable>(*this, snAppMapGas, "LocalLastGasMapPointIdx");
    // A text parameter with default "700" that is never persisted, so it is not saved with the
    // other parameters.
    NewVariable<TStringVariable>(kParam, MakeVariableName(snLocal, "LocalCamshaftRpmValue"), "700", "", 4)
        ->SetPersistable(false);
    Feature(*this, "LocalInjectorsCorrActive", "INJ*", "Injectors corrections");
    // Range values of the vacuum correction, in bar; the RPM range below is in r/min.
    for (const char* n : {"LocalMapPcolCorrectMin", "LocalMapPcolCorrectMax", "LocalMapPcolRange"})
        Local<TSingleVariable>(*this, snLocal, n, "bar");
    Local<TIntVariable>(*this, snLocal, "LocalMapPcolCorrectCount");
    for (const char* n : {"LocalAutoVerifyPcolMin", "LocalAutoVerifyPcolMax"}) Local<TSingleVariable>(*this, snLocal, n, "bar");
    Local<TBoolByteVariable>(*this, snLocal, "LocalMapRpmAdvancedView");
    for (const char* n : {"LocalMapRpmCorrectMin", "LocalMapRpmCorrectMax"}) Local<TIntVariable>(*this, snLocal, n, "r/min");
    Local<TIntVariable>(*this, snLocal, "LocalMapRpmCorrectCount");
    Local<TByteVariable>(*this, snLocal, "LocalEditErrorAction");
    Local<TBoolByteVariable>(*this, snLocal, "LocalModelManualChange");
    Local<TBoolByteVariable>(*this, snLocal, "LocalActiveCleaningGasInjectors");
    Local<TIntVariable>(*this, snLocal, "LocalCleaningGasInjWorkState");
    Local<TBoolByteVariable>(*this, snLocal, "LocalIgnitionSequenceChanged");
    // Defaults to 1 and is not persisted, so it always starts from its default rather than a saved
    // value.
    auto& security = Local<TBoolByteVariable>(*this, snLocal, "LocalIgnitionSeqSecurity");
    security.SetConstDefaultIntValue(1, true);
    security.SetPersistable(false);

    // Registers the handler below, which refreshes the displayed sensor input value when the input
    // type changes.
    Var("ConfigPressureSensorInputType")
        .SetOnAfterChange(BindHandler<&TUIStateTesk::PressureSensorInputTypeOnAfterChange>(this));

    // Nothing received yet: no saved model point is valid.
    FOriginalModel.fill({65535, 65535});

    // These pointers must be set before FindExtraMarks, so that their sections join the reading
    // marks.
    FWorkTimeOnPetrol = &Var("RealWorkTimeOnPetrol");
    FWorkTimeOnGas = &Var("RealWorkTimeOnGas");
    FTotalWorkTime = &Var("LocalTotalWorkTime");
    FRealRpmInt = &Var("RealRpmInt");
    FGasInjOnTb = &Var("LocalDriveGasInjFromRPMonTb");
    FGasInjOffTb = &Var("LocalDriveGasInjFromRPMoffTb");
    FindExtraMarks();
}

// Delegates to the base merge, passing the device-side state and this list.
void TUIStateTesk::Merge(bool devStateOnly) { TBaseDevState::Merge(devStateOnly, *FDevState, *this); }

// Holds the list lock for the whole derivation, so readers under the same lock never see a
// half-written model. The model part and the readings part are checked separately; an unchanged
// readings part returns early without affecting the model part.
void TUIStateTesk::CopyExtraFromDevState() {
    TVariablesLockGuard lock(VariablesLock());
    // Every copy of the poll ends here, most of them of other modules' sections: each part is
    // derived again only when a value it comes from (or one it sets) changed since.
    if (Moved(FModelMarks, FModelDerivedAt)) {
        // The count is taken before the values are read. A change that lands during the derivation
        // then shows up as a mark above this count and is picked up next time.
        FModelDerivedAt = ChangeCountNow();
        // The saved model: the run of valid points from 0 up to the first invalid one.
        FOriginalModelLastIdx = kTeskModelPointCount - 1;
        for (int i = 0; i < kTeskModelPointCount; ++i) {
            const double tb = FDevModelTb[static_cast<size_t>(i)]->DoubleValue();
            const double tg = FDevModelTg[static_cast<size_t>(i)]->DoubleValue();
            if (!ValidModelTime(tb) || !ValidModelTime(tg) || i > FOriginalModelLastIdx) {
                // Only the first invalid point changes the index, because afterwards it no longer
                // equals count - 1. An invalid last point, for example, sets it to count - 2.
                if (FOriginalModelLastIdx == kTeskModelPointCount - 1) FOriginalModelLastIdx = i - 1;
                FOriginalModel[static_cast<size_t>(i)] = {65535, 65535};
            } else {
                FOriginalModel[static_cast<size_t>(i)] = {tb, tg};
            }
        }
    }
    // The readings part is derived again only when a reading mark has moved.
    if (!Moved(FReadingMarks, FReadingsDerivedAt)) return;
    FReadingsDerivedAt = ChangeCountNow();

    // Work times are seconds; their sum is kept inside the integer's range.
    const int64_t total = int64_t{FWorkTimeOnPetrol->IntValue()} + FWorkTimeOnGas->IntValue();
    FTotalWorkTime->SetIntValue(static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX)));

    const int rpm = FDevRealRPM->IntValue();
    // True when rpm lies in the inclusive range from min to max. If min exceeds max, it is always
    // false.
    FRpmBaseMapBeep = FDevMinRpmForMap->IntValue() <= rpm && rpm <= FDevMaxRpmForMap->IntValue();

    // The RPM-driven gas injection thresholds, from the device side's period and settings.
    const double rpmInt = FDevRealRpmInt->DoubleValue();
    const double interval = FDevGasInjInterval->IntValue();
    const double hysteresis = FDevGasInjHysteresis->IntValue();
    // On threshold = rpmInt × (1 − interval / 100). For example, rpmInt 20 and interval 10 give
    // 18.
    FGasInjOnTb->SetDoubleValue(rpmInt - interval * rpmInt / 100);
    // The off threshold starts from this list's RealRpmInt, but takes the percentage of the device
    // side's value. For example, 20, interval 10 and hysteresis 5 give 20 − 15 × 20 / 100 = 17.
    FGasInjOffTb->SetDoubleValue(FRealRpmInt->DoubleValue() - (interval + hysteresis) * rpmInt / 100);
}

// Only the low 7 bits select the type, so 0x83 acts as 3. Types 1 and 3 show X with one decimal
// and Y with none; 2 and 4 show both with one decimal; 5 and 6 show X with none and Y with one.
// Any other type returns before any format, callback or refresh.
void TUIStateTesk::MapCorrsTypeChanged(TVariable& variable) {
    const char* formatX = nullptr;
    const char* formatY = nullptr;
    switch (variable.IntValue() & 0x7F) {
    case 1:
    case 3: formatX = "%.01f", formatY = "%.0f"; break;
    case 2:
    case 4: formatX = "%.01f", formatY = "%.01f"; break;
    case 5:
    case 6: formatX = "%.0f", formatY = "%.01f"; break;
    default: return;
    }
    // Twelve X and twelve Y ranges per bank; names that are not in the list are skipped.
    for (const char* bank : {"ConfigMapCorrsBank1", "ConfigMapCorrsBank2"})
        for (int i = 0; i < 12; ++i) {
            const std::string index = std::to_string(i);
            if (TVariable* x = FindVariable(bank + std::string("LocalRangeX_") + index)) x->SetDisplayFormat(formatX);
            if (TVariable* y = FindVariable(bank + std::string("LocalRangeY_") + index)) y->SetDisplayFormat(formatY);
        }
    if (UpdateMapCorrsLocalValues) UpdateMapCorrsLocalValues();
    // The installed refresh callback takes precedence. Without one, every variable of the ranges
    // section is refreshed directly.
    if (RefreshVariables) {
        RefreshVariables(*this, true, snAppMapCorrsRanges);
        return;
    }
    const std::string section = GetSectionName(snAppMapCorrsRanges);
    for (TVariable* v : Variables())
        if (v->Section() == section) v->Refresh(true);
}

void TUIStateTesk::PressureSensorInputTypeOnAfterChange(TVariable* /*sender*/) {
    Var("RealPressureSensorInputValue").Refresh(true);
}

// The high bit is masked off, so 0x83 selects cylinder 3 (index 2). Masked values of 0 or above 8
// throw out_of_range.
TBoolByteVariable& TUIStateTesk::GetOptionBank2Injector(int cylinder) const {
    const int c = cylinder & 0x7F;
    if (c < 1 || c > 8)
        throw std::out_of_range("GetOptionBank2Injector: cylinder " + std::to_string(c) + " outside 1..8");
    return *FOptionBank2Injector[static_cast<size_t>(c - 1)];
}

// After masking, an index at or beyond the point count throws out_of_range; -1, for example, masks
// to 127. The point is returned as a copy taken under the lock that CopyExtraFromDevState writes
// under.
TeskModelPoint TUIStateTesk::GetOriginalModel(int index) const {
    const int i = index & 0x7F;
    if (i >= kTeskModelPointCount)
        throw std::out_of_range("GetOriginalModel: index " + std::to_string(i) + " outside 0..14");
    TVariablesLockGuard lock(VariablesLock());
    return FOriginalModel[static_cast<size_t>(i)];
}

// -1 when point 0 is invalid; kTeskModelPointCount - 1 when every point is valid.
int TUIStateTesk::OriginalModelLastIdx() const {
    TVariablesLockGuard lock(VariablesLock());
    return FOriginalModelLastIdx;
}

} // namespace tesk
