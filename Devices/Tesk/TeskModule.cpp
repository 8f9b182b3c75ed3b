/*
 * Builds the gas controller's module and drives its exchanges. The constructor creates the
 * device-side and UI-side variable lists and the identity, caches the UI-side flag variables, then
 * installs each block's codec. InitCommunication reads the test and identity first, and only a
 * compatible controller gets the full initial read, because that read's release gates depend on
 * the identity. TimerThreadWorkStep runs on the worker thread: it polls the readings, then rereads
 * the blocks flagged in the UI-side flag bytes or asked for by the thread options.
 * WriteAllParameters and SetFactorySettings write sections back by transfer option.
 */
#include "Tesk/TeskModule.h"

#include <chrono>

#include "Model/DevState.h"
#include "Services/Format.h"
#include "Services/History.h"
#include "Services/TranslationMark.h"
#include "Device/LogicServices.h"
#include "Device/Manager.h"
#include "Tesk/TeskBlockCodec.h"
#include "Tesk/TeskBlocks.h"
#include "Tesk/TeskIdentity.h"
#include "Model/UserWrite.h"

namespace tesk {

namespace {

// Linear search of the section name texts; a word with no match gives snUnknown, which Copy then
// hands to CopySection unchanged.
TSectionName SectionOfWord(const std::string& word) {
    for (size_t i = 0; i < kSectionNameCount; ++i)
        if (SectionNameTexts[i] == word) return static_cast<TSectionName>(i);
    return snUnknown;
}

// Steady-clock milliseconds truncated to 32 bits, so the value wraps roughly every 49.7 days;
// durations stay right because they are taken by unsigned subtraction.
uint32_t TickMs() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Keeps the order of the list given, so each section set below is processed in the order it is
// written.
TeskSections Words(std::initializer_list<TSectionName> sections) {
    TeskSections words;
    for (TSectionName s : sections) words.push_back(GetSectionName(s));
    return words;
}

// The short identity texts the module shows its identity bytes by.
void ProductNameText(TVariable& v, std::string& text) { text = ProductNameString(v.IntValue(), true); }
void KitTypeText(TVariable& v, std::string& text) { text = KitTypeString(v.IntValue(), true); }
void CylindersText(TVariable& v, std::string& text) { text = HardwareCylindersString(v.IntValue(), true); }
void EmulatorText(TVariable& v, std::string& text) { text = EmulatorTypeString(v.IntValue(), true); }

} // namespace

// Function-local statics are built once, on the first call, and that initialisation is thread-safe
// in C++11; the returned reference stays valid for the program's life.
const TeskSections& TeskConfigurationSections() {
    static const TeskSections s = Words({snAppBasic, snAppStrategies, snAppPanel, snAppNozzle, snAppBank, snAppConfExtd});
    return s;
}
const TeskSections& TeskCalibrationSections() {
    static const TeskSections s = Words({snAppCalibrModel, snAppCalibrMap, snAppCalibrCorrsMap});
    return s;
}
const TeskSections& TeskDiagnosticSections() {
    static const TeskSections s = Words({snAppDiagnErrors, snAppDiagnInjsTest, snAppDiagnTests});
    return s;
}

TModuleTesk::TModuleTesk(TManager& manager, TTeskProtocol& protocol, TGlobalDevState* parentDevState,
                         TGlobalUIState* parentUIState)
    : TBaseModule(manager, &protocol), TTeskCommandSet(protocol), FParentUIState(parentUIState) {
    // Makes the manager the sink for session errors only when the protocol has none yet, so a sink
    // set earlier is kept.
    if (!protocol.SessionErrors()) protocol.SetSessionErrors(&manager);
    // The lists must exist before the lookups below; the UI state is built on the device state.
    FDevState = std::make_unique<TDevStateTesk>(parentDevState);
    FUIState = std::make_unique<TUIStateTesk>(parentUIState, *FDevState);
    FInternalUIStates = {FUIState.get()};
    // FindVariable may give null here; Flag treats a null flag variable as all bits clear.
    FBitsInfoToSoft = FUIState->FindVariable("RealBitsInfoToSoft");
    FBitsInfoToSoft2 = FUIState->FindVariable("RealBitsInfoToSoft2");
    FPanelRGBhelper1 = FUIState->FindVariable("RealPanelRGBhelper1");
    // Var gives a reference, and these two pointers are later dereferenced with no null check.
    FSystemWorkType = &FUIState->Var("RealSystemWorkType");
    FTestRelease = &FDevState->Var("TestAppReleaseVersion");
    FDeviceInfo = std::make_unique<TDeviceInfo>(*this, *FUIState);

    // Each identity variable gets a formatter for its text; the application type is bound to this
    // module because its text goes through the virtual GetApplicationTypeString.
    FDeviceInfo->AppMainVersion().SetOnValueToString(MakeHandler<&TDeviceInfo::FormatMainVersionAsString>());
    FDeviceInfo->AppReleaseVersion().SetOnValueToString(MakeHandler<&TDeviceInfo::FormatReleaseVersionAsString>());
    FDeviceInfo->TesterProductName().SetOnValueToString(MakeHandler<&ProductNameText>());
    FDeviceInfo->TesterKitType().SetOnValueToString(MakeHandler<&KitTypeText>());
    FDeviceInfo->TesterApplicationType().SetOnValueToString(BindHandler<&TModuleTesk::ApplicationTypeText>(this));
    FDeviceInfo->TesterHardwareCylinders().SetOnValueToString(MakeHandler<&CylindersText>());
    FDeviceInfo->TesterEmulatorType().SetOnValueToString(MakeHandler<&EmulatorText>());
    // The static_cast needs TUIStateTesk to derive from TDevStateTesk, so both lists' copies of
    // the test release show the same version text.
    for (TDevStateTesk* state : {FDevState.get(), static_cast<TDevStateTesk*>(FUIState.get())})
        state->Var("TestAppReleaseVersion").SetOnValueToString(MakeHandler<&TDeviceInfo::FormatReleaseVersionAsString>());

    // All eight bits of the mask are set.
    GasInjsTestSelectedCylindersMask = 255;
    SetRpmFromCamshaft = 0;

    // Block codecs, in the order of the blocks.
    InstallTeskReadingsCodec(*this);
    InstallTeskConfigCodec(*this);
    InstallTeskSessionCodec(*this);
    InstallTeskCalibrationCodec(*this);
    InstallTeskDiagnosticsCodec(*this);
    InstallTeskMapCodecs(*this);
    InstallTeskCorrectionCodecs(*this);
    InstallTeskOBDAdaptCodecs(*this);
    // The standard values are installed last, after every block codec.
    InstallTeskStandardValues(*this);
}

// Removes this module from the manager's module list before its members are destroyed.
TModuleTesk::~TModuleTesk() { Manager().RemoveModule(this); }

void TModuleTesk::ApplicationTypeText(TVariable& v, std::string& text) { text = GetApplicationTypeString(v.IntValue(), true); }

// ---- host of the command set

void TModuleTesk::Copy(const std::string& section, bool toUI) {
    // toUI picks the direction; the parent UI state may be null, in which case the copy stays
    // between the module's own two lists.
    CopySection(SectionOfWord(section), toUI, FParentUIState, *FUIState, *FDevState);
}

void TModuleTesk::HostCopyToDevice(const std::string& section) { Copy(section, false); }
void TModuleTesk::HostCopyToUI(const std::string& section) { Copy(section, true); }

// Identity fields are looked up on the UI list under the module name as prefix (GetModuleName() +
// name); all other fields are looked up on the device list by their bare name.
void TModuleTesk::HostSetRaw(TeskFieldTarget target, const std::string& name, std::span<const uint8_t> raw) {
    TVariable* v = target == TeskFieldTarget::DeviceInfo ? FUIState->FindVariable(GetModuleName() + name)
                                                         : FDevState->FindVariable(name);
    // Fields of blocks whose variables are not built yet are dropped.
    if (!v || v->DataLength() != raw.size()) return;
    // The identity lives on the UI side, which the UI thread reads meanwhile.
    if (target == TeskFieldTarget::DeviceInfo)
        ProgramWrite(*v, [raw](TVariable& info) { info.SetRawData(raw, true); });
    else
        v->SetRawData(raw, true);
}

// A missing variable gives an empty vector, which looks the same to callers as a variable with no
// data.
std::vector<uint8_t> TModuleTesk::HostGetRaw(const std::string& name) const {
    const TVariable* v = FDevState->FindVariable(name);
    return v ? v->RawData() : std::vector<uint8_t>{};
}

// Reads the device-side test release without taking the variables lock and keeps only its low 8
// bits.
uint8_t TModuleTesk::HostTestRelease() const {
    return static_cast<uint8_t>(FTestRelease->IntValue());
}
// The UI thread asks too (release gates, texts) while the worker writes the identity on connect.
uint8_t TModuleTesk::HostInfoRelease() const {
    return UserRead([this] { return FDeviceInfo->AppReleaseVersion().ByteValue(); });
}

void TModuleTesk::HostAnswered() {
    // Marks the module present first, so Reconfigure runs with the session already showing it.
    SetPresentInSession(true);
    Reconfigure();
}

void TModuleTesk::HostRefreshHardwareLock() { Manager().SetRefreshHardwareLockRequired(true); }

void TModuleTesk::HostCheckDecodedLength(const std::string& decoder, const TAnswerArray& answer, int decodedCount) {
    TeskDecodedLengthHook(*this, decoder, answer, decodedCount);
}

// Takes the release text once; the returned test keeps that copy and does not see a later identity
// read.
TeskReleaseTest TModuleTesk::ReleaseTest() const {
    const std::string release = DeviceReleaseText();
    return [release](char letter) { return ReleaseHasField(release, letter); };
}

std::string TModuleTesk::DeviceReleaseText() const { return ReleaseText(HostInfoRelease()); }

// ---- identity

std::string TModuleTesk::GetOfflineAppFirmwareVersion() { return Format("%d.%d%s r0", {4, 0, "K"}); }
// Composed here from the identity variables: the identity itself forwards these calls to its
// module, so handing them back to it would never end. The pages ask from the UI thread while the
// worker writes the identity: one hold of the variables' lock gives one identity's version.
std::string TModuleTesk::GetAppFirmwareVersion(TVersionAppFormatOption option) {
    return UserRead([&] {
        return FormatAppFirmwareVersion(FDeviceInfo->AppMainVersion().ByteValue(),
                                        FDeviceInfo->AppReleaseVersion().ByteValue(),
                                        FDeviceInfo->AppRevisionVersion().ByteValue(), option);
    });
}
std::string TModuleTesk::GetBootFirmwareVersion(TVersionBootFormatOption option) {
    return UserRead([&] {
        return FormatBootFirmwareVersion(FDeviceInfo->BootMainVersion().ByteValue(),
                                         FDeviceInfo->BootReleaseVersion().ByteValue(),
                                         FDeviceInfo->BootRevisionVersion().ByteValue(), option);
    });
}

// ---- life cycle

void TModuleTesk::InitCommunication() {
    // Zeroing the ticks keeps timing from an earlier connection off the readings shown.
    FTick1 = FTick2 = FTick3 = FTick4 = 0;
    // The bootloader answers for the device now: the module stands aside without touching the
    // manager's state, which the bootloader module owns in this mode.
    if (Manager().BootloaderMode()) {
        StoreModuleCompatible(false);
        return;
    }
    // Compatible, and so connected for everyone who looks, only once the identity is read; a
    // controller that refuses either request with an error frame is there, and is read in full.
    const TDeviceReply test =
        ReadTestAndIdentity([this] { return ReadTestAnswer(false); }, [this] { return ReadInfoAnswer(); });
    // Only a real answer marks the module present; the compatibility check below decides whether
    // the initial read runs at all.
    if (test == TDeviceReply::Answer) HostAnswered();
    if (!ModuleCompatible()) return;
    // Resets the map read points before any map is read, so the first reads cover every block.
    ResetMapReadPoints();
    ReadParametersAfterInfo();
}

// Does the same work as InitCommunication without the test request; GetInfo's result is ignored
// and compatibility is not checked.
void TModuleTesk::ReadInitParameters() {
    ResetMapReadPoints();
    GetInfo();
    ReadParametersAfterInfo();
}

void TModuleTesk::ResetMapReadPoints() {
    // Zeroes the last-read map indices on the UI side through ProgramWrite, since the UI thread
    // reads them; a missing variable is skipped.
    for (const char* name : {"LocalLastPetrolMapPointIdx", "LocalLastGasMapPointIdx"})
        if (TVariable* v = FUIState->FindVariable(name)) ProgramWrite(*v, [](TVariable& local) { local.SetIntValue(0); });
    ReadAllPetrolMapBlocks = true;
    ReadAllGasMapBlocks = true;
}

void TModuleTesk::ReadParametersAfterInfo() {
    // Session values come first; the map points' local rpm and pressure are derived from the
    // session's class steps.
    GetSessionVariables();
    // When the tester skips execution, no block is read, but the flags below are still reset.
    if (!Manager().TesterSkipExecute()) {
        GetReadings();
        ReadConfiguration(TeskConfigurationSections());
        ReadCalibrationParams(TeskCalibrationSections());
        ReadModel();
        ReadMapPetrol();
        GetMapGas();
        ReadCorrections();
        ReadDiagnosticParams(TeskDiagnosticSections());
        ReadActualEepromErrors();
        GetFreezeFrames();
        ReadRpmMapPetrol();
        GetRpmMapGas();
        ReadAdaptCorrsB1();
        GetChangesList();
        // The map corrections need release "B" and the OBD adaptation tables need release "C";
        // older controllers skip those reads.
        if (CheckMinReleaseVersion("B")) {
            GetGasInjEffTestReadings();
            ReadMapCorrsRanges();
            ReadMapCorrsValuesB1();
            ReadMapCorrsValuesB2();
        }
        if (CheckMinReleaseVersion("C")) {
            ReadOBDAdaptTableB1();
            ReadOBDAdaptTableB2();
        }
    }
    // A fresh read leaves no pending changes list and no test-mode state from before.
    WriteSettingsPerformed = false;
    TestModeInitResult = 0;
    IsTestModeRequest = IsTestModeInit = IsTestModeInitCanErr = IsTestModeActive = IsNormalModeActive = false;
    // Bit 0x01 of the panel helper raises the dialog flag; the UI timer reads it and clears it.
    if (Flag(FPanelRGBhelper1, 0x01)) ShowWrongPanelDialog = true;
}

void TModuleTesk::GetReadingsTimed() {
    // FTick4 keeps the previous start. Example: a start of 1000 and an end of 1035 give FTick3 =
    // 35; a start of 4294967290 and an end of 10 give 16 through unsigned wrap.
    FTick4 = FTick1.load();
    FTick1 = TickMs();
    GetReadings();
    FTick2 = TickMs();
    FTick3 = FTick2 - FTick1;
}

// The flags the controller raises in its readings, as they reached the UI side.
bool TModuleTesk::Flag(const TVariable* flags, int mask) { return flags && (flags->IntValue() & mask) != 0; }

void TModuleTesk::TimerThreadWorkStep() {
    TManager& m = Manager();
    if (m.BootloaderMode()) {
        StoreModuleCompatible(false);
        return;
    }
    // Does nothing until the identity has been read and found compatible.
    if (!ModuleCompatible()) return;
    // A UI-side variable: the user's side may be writing it (the injector test's start and stop).
    int workType = 0;
    {
        TVariablesLockGuard lock(VariablesLock());
        workType = FSystemWorkType->IntValue();
    }
    // In work type 3 a step fetches only the gas injector efficiency test readings; no flag or
    // option below is looked at.
    if (workType == 3) {
        GetGasInjEffTestReadings();
        return;
    }
    const TThreadOptions options = m.ThreadOptions();

    // The flag tests below read the UI-side copies of the readings' flag bytes.
    if (options.Contains(optRealVariables)) GetReadingsTimed();
    if (options.Contains(optLinPanelInfo) && CheckMinReleaseVersion("J")) DoAction(doACT_APP_panelRGB_getInfo);
    if (Flag(FBitsInfoToSoft, 0x40)) {
        ReadConfiguration(TeskConfigurationSections());
        m.SetForceRefreshUIRequired(true);
    }
    // On a short exit only the readings, the panel info and a flagged configuration reread happen
    // in this step; the remaining flags wait for a later step.
    if (m.TimerThreadShortExit()) return;
    if (Flag(FBitsInfoToSoft, 0x04)) {
        ReadModel();
        m.SetForceRefreshUIRequired(true);
    }
    if (Flag(FBitsInfoToSoft, 0x10)) {
        ReadParametersAfterAutoVerify();
        m.SetForceRefreshUIRequired(true);
    }
    if (options.Contains(optErrorsCodes) && Flag(FBitsInfoToSoft, 0x20)) {
        ReadActualEepromErrors();
        GetFreezeFrames();
        m.SetUpdateUIRequired(true);
    }
    // Sets the read-all flag first, so the flagged map is read in every block, not only from the
    // last read point on.
    if (Flag(FBitsInfoToSoft, 0x02)) {
        ReadAllPetrolMapBlocks = true;
        ReadMapPetrol();
        ReadRpmMapPetrol();
        m.SetForceRefreshUIRequired(true);
    }
    if (Flag(FBitsInfoToSoft, 0x01)) {
        ReadAllGasMapBlocks = true;
        GetMapGas();
        GetRpmMapGas();
        m.SetForceRefreshUIRequired(true);
    }
    if (Flag(FBitsInfoToSoft, 0x80)) {
        ReadCalibrationParams(TeskCalibrationSections());
        ReadAdaptCorrsB1();
        m.SetForceRefreshUIRequired(true);
    }
    // The second flag byte is tested only for release "C" or later.
    if (CheckMinReleaseVersion("C") && Flag(FBitsInfoToSoft2, 0x40)) {
        ReadCalibrationParams(TeskCalibrationSections());
        ReadOBDAdaptTableB1();
        ReadOBDAdaptTableB2();
        m.SetForceRefreshUIRequired(true);
    }
    // From release "F" on, each step reads one rotating map block; older controllers read the
    // whole map every step.
    if (options.Contains(optMapPetrol)) {
        if (CheckMinReleaseVersion("F")) GetRotateMapPetrol();
        else ReadMapPetrol();
    }
    if (options.Contains(optMapGas)) {
        if (CheckMinReleaseVersion("F")) GetRotateMapGas();
        else GetMapGas();
    }
    // Needs the per-block options to follow optMapPetrol2000 (and optMapGas2000) in the same order
    // as the RPM map blocks.
    for (int b = 0; b < kRpmMapBlockCount; ++b)
        if (options.Contains(static_cast<TTimerThreadOption>(optMapPetrol2000 + b)))
            ReadRpmMapPetrolBlock(static_cast<TRpmMapBlockTesk>(b));
    for (int b = 0; b < kRpmMapBlockCount; ++b)
        if (options.Contains(static_cast<TTimerThreadOption>(optMapGas2000 + b)))
            GetRpmMapGasBlock(static_cast<TRpmMapBlockTesk>(b));
    if (CheckMinReleaseVersion("C")) {
        if (options.Contains(optOBDAdaptTableB1)) ReadOBDAdaptTableB1();
        if (options.Contains(optOBDAdaptTableB2)) ReadOBDAdaptTableB2();
    }
    if (options.Contains(optMapAdaptCorrs)) ReadAdaptCorrsB1();
    if (Flag(FBitsInfoToSoft, 0x08)) ReadCorrectionBlock(CORRECTION_BLOCK_Psys);
    // The changes list is fetched only after a write; the flag is cleared only when the fetch
    // succeeds, so a failed fetch is tried again on the next step.
    if (options.Contains(optGetChangesList) && WriteSettingsPerformed &&
        GetChangesList()) {
        WriteSettingsPerformed = false;
        m.SetUpdateUIRequired(true);
    }
    if (Flag(FPanelRGBhelper1, 0x01)) ShowWrongPanelDialog = true;
}

void TModuleTesk::WriteAllParameters(TDataTransferOptions dataOptions) {
    // dtoAllOptions takes in every group below and also clears the gas maps.
    const bool all = dataOptions.Contains(dtoAllOptions);
    if (all || dataOptions.Contains(dtoSettings)) {
        WriteConfiguration(TeskConfigurationSections());
        WriteCalibrationParams(TeskCalibrationSections());
        WriteCorrections();
        WriteDiagnosticParams(TeskDiagnosticSections());
        WriteEepromErrors();
        WriteAdaptCorrsB1();
        if (CheckMinReleaseVersion("B")) {
            WriteMapCorrsRanges();
            WriteMapCorrsValuesB1();
            WriteMapCorrsValuesB2();
        }
        if (CheckMinReleaseVersion("C")) {
            WriteOBDAdaptTableB1();
            WriteOBDAdaptTableB2();
        }
    }
    if (all || dataOptions.Contains(dtoModel)) {
        WriteModel();
        // After the model, the model's calibration section is written as well; with settings also
        // selected it is written twice.
        WriteCalibrationParams({GetSectionName(snAppCalibrModel)});
    }
    if (all || dataOptions.Contains(dtoPetrolMaps)) {
        WriteMapPetrol();
        WriteRpmMapPetrol();
    }
    // The gas maps are only cleared, never written, and only for the full transfer.
    if (all) {
        DoAction(doACT_APP_clearMapGas);
        DoAction(doACT_APP_clearAllGasRpmMaps);
    }
}

// Writes settings and model from whatever the lists hold now, then clears all four maps; no map is
// written.
void TModuleTesk::SetFactorySettings() {
    WriteAllParameters(TDataTransferOptions{dtoSettings, dtoModel});
    for (int action : {doACT_APP_clearMapPetrol, doACT_APP_clearMapGas, doACT_APP_clearAllPetrolRpmMaps,
                       doACT_APP_clearAllGasRpmMaps})
        DoAction(action);
}

void TModuleTesk::PrepareFileSections(TSectionNames& sections) {
    // Relies on the enum order: every section from snAppBasic through snAppMapCorrsValuesB2 is
    // included.
    for (int s = snAppBasic; s <= snAppMapCorrsValuesB2; ++s) sections.Include(static_cast<TSectionName>(s));
    sections.Include(snAppDiagnInjsTest);
    sections.Include(snAppErrors);
    // Likewise, every RPM map section from snAppMapPetrol2000 through snAppMapGas6000.
    for (int s = snAppMapPetrol2000; s <= snAppMapGas6000; ++s) sections.Include(static_cast<TSectionName>(s));
    sections.Include(snAppAdaptCorrsB1);
    sections.Include(snAppOBDAdaptTableB1);
    sections.Include(snAppOBDAdaptTableB2);
}

// Leaves available as the caller set it.
void TModuleTesk::IsVariableRecordable(const TVariable& /*variable*/, bool& /*available*/) {}

void TModuleTesk::AddRecorderVariables(TVariableRecList& list) {
    TDevStateTesk& d = *FDevState;
    // Every variable is added from the device list with the fourth flag set to true; permanent
    // defaults to false.
    auto add = [&](const std::string& name, double lo, double hi, TColor color, bool visible, bool permanent = false) {
        list.Add(&d.Var(name), lo, hi, color, true, visible, permanent);
    };
    list.SetCategory(N_("Readings"));
    add("RealSystemState", 0, 5, 0x606060, false, true);
    add("RealSystemWorkType", 0, 4, 0xA0A0A0, false, true);
    // With a standalone adapter, only the two state readings are recorded.
    if (ILogicServices* logic = Manager().Logic(); logic && logic->AdapterStandalone()) return;
    add("RealAvgTb", 0, 50, 0x4040DA, true);
    add("RealAvgTg", 0, 50, 0x40DA40, true);
    add("RealPsys", 0, 3, 0x808000, true);
    add("RealPcol", 0, 3, 0x800080, true);
    add("RealTgas", -30, 120, 0xFF00FF, true);
    add("RealTred", -30, 120, 0xFF0000, true);
    add("RealRPM", 0, 10000, 0x800000, true);
    add("RealSupplyVoltage", 0, 20, 0x008800, true);
    add("RealLoadTb", 0, 100, 0x000060, true);
    add("RealLoadTg", 0, 100, 0x004000, true);
    add("RealEngineLoad", 0, 100, 0x604000, true);
    add("RealPred", 0, 3, 0xFF8080, false);
    add("RealTempPCB", 0, 150, 0x8080FF, true);
    add("RealRpmInt", 0, 400, 0x80FF80, true);
    add("RealTankLevel", 0, 5, 0x0000FF, true);
    add("RealTankLevelATD", 0, 5, 0x0000FF, true);
    add("RealLightLevelSensor", 0, 255, 0x0000FF, true);
    add("RealLightLevelATD", 0, 255, 0x0000FF, true);
    add("RealCalcSwitchTemp", -30, 120, 0x008000, true);
    add("RealPressureSensorInputValue", 0, 5, 0x00FFFF, true);
    add("RealCylinderIsCarAccelTbRpm", 0, 255, 0x5050FF, false);
    add("RealCylinderIsCarAccelTbInjs", 0, 255, 0x4040FF, false);
    add("RealWasPetrolInLastTimes", 0, 255, 0x80FF80, false);
    for (const char* n : {"RealCyl1AddingPetrolStartTime", "RealCyl1AddingPetrolModelCalcDelay",
                          "RealCyl1AddPetrolTimeForModelCalculation"})
        add(n, 0, 100, 0x80FF80, false);
    list.SetCategory(N_("Readings (petrol)"));
    // One variable per cylinder, named with suffixes _1 to _8.
    for (int c = 1; c <= 8; ++c) add("RealTimePetrol_" + std::to_string(c), 0, 50, 0x0000FF, true);
    list.SetCategory(N_("Readings (gas)"));
    for (int c = 1; c <= 8; ++c) add("RealTimeLPG_" + std::to_string(c), 0, 50, 0x00FF00, true);
    list.SetCategory(N_("Actual corrections"));
    // Each correction is recorded over -128 to 127, the range of a signed byte.
    for (const char* n : {"RealActualPsysCorrVal", "RealActualTgasCorrVal", "RealActualRpmCorrVal", "RealActualPcolCorrVal",
                          "RealActualMapAdaptCorrVal", "RealActualTredCorrVal", "RealActualMapCorrsBank1Val",
                          "RealActualMapCorrsBank2Val", "RealActualOBDAdaptCorrValB1", "RealActualOBDAdaptCorrValB2"})
        add(n, -128, 127, 0x80FF80, true);
    list.SetCategory("debugCnts1");
    for (int i = 1; i <= 8; ++i) add("RealDebugCounters1_" + std::to_string(i), 0, 255, 0xFF0000, false);
    list.SetCategory("debugCnts2");
    for (int i = 1; i <= 8; ++i) add("RealDebugCounters2_" + std::to_string(i), 0, 255, 0x00FFFF, false);
}

} // namespace tesk
