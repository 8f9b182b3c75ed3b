/*
 * Drives the OBD side of a controller or an adapter: it polls readings, extended readings,
 * trouble-code tables and a debug state, reads and writes the configuration, and runs the user's
 * reading and clearing of trouble codes. Each fetch checks compatibility and the serving release,
 * then sends, checks the answer's length, decodes into the device side and copies the section to
 * the UI side. TimerThreadWorkStep polls, brackets the polling by an allow and a block of the
 * adapter's internal communication when both hosts are there, then turns status flags into the
 * read and clear flow.
 */
#include "OBD/ModuleOBD.h"

#include "Device/LogicServices.h"
#include "Device/Manager.h"
#include "Link/AnswerReader.h"
#include "Link/TimerThread.h"
#include "Model/UserWrite.h"
#include "Services/ComputerCode.h"
#include "Services/Conversions.h"
#include "Services/Format.h"
#include "Services/TranslationMark.h"
#include "OBD/OBDDebugReport.h"

namespace tesk {

namespace {

// The copy options used by every section copy in Copy.
const TVariableCopyOptions kFetchCopy{vcopyReadOnly, vcopyWriteOnly};

// Steady-clock milliseconds cut to 32 bits, so the value wraps about every 49.7 days.
uint32_t TickMs()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// One recorder channel: a device-side variable's name, its range, its colour and whether it is
// shown. AddRecorderVariables passes visible and also its negation.
struct RecChannel {
    const char* name;
    double min, max;
    TColor color;
    bool visible;
};
constexpr RecChannel kRecChannels[] = {
    {"OBDStFtB1", -100, 99.22, 0x2020, true}, {"OBDLtFtB1", -100, 99.22, 0x2424, true},
    {"OBDStFtB2", -100, 99.22, 0x2828, true}, {"OBDLtFtB2", -100, 99.22, 0x3030, true},
    {"OBDMAP", 0, 2.55, 0x4444, true}, {"OBDMAF", 0, 655.35, 0x5050, true},
    {"OBDLoad", 0, 100, 0x3C3C, true}, {"OBDRPM", 0, 10000, 0x3434, true},
    {"OBDSpeed", 0, 255, 0x3838, true}, {"OBDCoolantTemp", -20, 140, 0x4040, true},
    {"OBDTimingAdvance", -64, 63.5, 0x4848, true}, {"OBDIntakeAirTemp", -20, 70, 0x4C4C, true},
    {"OBDAbslThrottlePos", 0, 100, 0x5454, true}, {"OBDLambda1B1", 0, 1.28, 0x6464, true},
    {"OBDLambda2B1", 0, 1.28, 0x6868, true}, {"OBDLambda1B2", 0, 1.28, 0x6C6C, true},
    {"OBDLambda2B2", 0, 1.28, 0x7070, true}, {"OBDLambdaUEGOCurrent1Ratio", 0, 2, 0x7474, true},
    {"OBDLambdaUEGOCurrent1", -128, 128, 0x7878, true}, {"OBDLambdaUEGOCurrent5Ratio", 0, 2, 0x7C7C, true},
    {"OBDLambdaUEGOCurrent5", -128, 128, 0x8080, true}, {"OBDLambdaUEGOVoltage1Ratio", 0, 2, 0x8484, true},
    {"OBDLambdaUEGOVoltage1", -128, 128, 0x8888, true}, {"OBDLambdaUEGOVoltage5Ratio", 0, 2, 0x8C8C, true},
    {"OBDLambdaUEGOVoltage5", -128, 128, 0x9090, true}, {"OBDactionMain", 0, 127, 0x9696, false},
    {"OBDactionDetect", 0, 127, 0x9797, false}, {"OBDactionConnecting", 0, 127, 0x9898, false},
    {"OBDactionConnected", 0, 127, 0x9999, false}, {"OBDactualProtocol", 0, 127, 0x9A9A, false},
    {"OBDnumberOfControllers", 0, 127, 0x9B9B, false}, {"OBDnumberOfTroubleCodes", 0, 127, 0x9C9C, false},
    {"OBDFuelSystemStatusB1", 0, 31, 0x9393, true}, {"OBDFuelSystemStatusB2", 0, 31, 0x9494, true},
    {"OBDDistanceTraveledWithMILon", 0, 65535, 0x9595, false}, {"OBDFuelPressure", 0, 8, 0x8484, true},
    {"OBDFuelRailPressure", 0, 52, 0x8888, true}, {"OBDFuelRailPressureDiesel", 0, 250, 0x8C8C, true},
    {"OBDBarometricPressure", 0, 3, 0x9090, true}, {"OBDEthanolFuelPerc", 0, 100, 0x9494, true},
};

// The sections the configuration commands copy: the allows and the settings.
TSectionNames SettingsSections() { return TSectionNames{snOBDAllows, snOBDSettings}; }

} // namespace

TModuleOBD::TModuleOBD(TManager& manager, TBaseProtocol* protocol, TGlobalDevState* parentDevState,
                       TGlobalUIState* parentUIState)
    : TBaseModule(manager, protocol), FParentUIState(parentUIState)
{
    // The device state comes first because the UI state is built on it. Both states get the same
    // three callbacks, so either side can tell whether the module is compatible and whether a
    // clear or a read has started or finished.
    FDevState = std::make_unique<TDevStateOBD>(parentDevState);
    FUIState = std::make_unique<TUIStateOBD>(parentUIState, *FDevState);
    FInternalUIStates = {FUIState.get()};
    for (TDevStateOBD* state : {FDevState.get(), static_cast<TDevStateOBD*>(FUIState.get())}) {
        state->ModuleCompatible = [this] { return ModuleCompatible(); };
        state->ClearErrorsShown = [this] { return InternalClearErrorsStarted || InternalClearErrorsFinished; };
        state->ReadErrorsShown = [this] { return InternalReadErrorsStarted || InternalReadErrorsFinished; };
    }
    // Keeps LocalOBDAutoClrErrsActive at 1 for any non-zero auto-clear type and at 0 for zero; a
    // null sender is ignored.
    FUIState->Var("OBDAutoClearErrorsType").SetOnAfterChange([this](TVariable* sender) {
        if (sender) FUIState->LocalOBDAutoClrErrsActive().SetIntValue(sender->IntValue() != 0 ? 1 : 0);
    });
}

TModuleOBD::~TModuleOBD() { Manager().RemoveModule(this); }

// ---- release checks

bool TModuleOBD::CheckMinReleaseTeskandAdapter(const std::string& relTesk, const std::string& relAdapter) const
{
    // When both flags are set, only the controller's release is checked; with neither flag set,
    // the result is false.
    if (UsedOBDwithTesk) {
        const IOBDHostDevice* c = Controller();
        return c && c->HostCompatible() && c->HostReleaseAtLeast(relTesk);
    }
    if (UsedOBDwithAdapter) {
        const IOBDAdapterHost* a = Adapter();
        return a && a->HostCompatible() && a->HostReleaseAtLeast(relAdapter);
    }
    return false;
}

bool TModuleOBD::CheckMinReleaseTeskandAdapterWarning(const std::string& relTesk, const std::string& relAdapter,
                                                      std::string& warning) const
{
    // The warning is written before the check, whatever it gives: relTesk "C" with a controller
    // gives " 4.0C".
    warning = UsedOBDwithTesk ? " 4.0" + relTesk : UsedOBDwithAdapter ? " 2.0" + relAdapter : " ?";
    return CheckMinReleaseTeskandAdapter(relTesk, relAdapter);
}

TOBDAppReleaseStatus TModuleOBD::CheckBothReleaseTeskandAdapter(const std::string& relTesk,
                                                                const std::string& relAdapter) const
{
    const IOBDHostDevice* c = Controller();
    const IOBDAdapterHost* a = Adapter();
    const bool teskPasses = c && c->HostCompatible() && c->HostReleaseAtLeast(relTesk);
    // With the controller, the adapter counts as passing. With the adapter, the controller passes
    // when the adapter is standalone or when it passes its own check. With neither flag set, both
    // fail. Standalone is tested before the single passes, so any failure of a standalone adapter
    // gives obdAppRel_ADAPTER_STANDALONE_FAIL.
    bool t = false, ad = false;
    if (UsedOBDwithTesk) {
        t = teskPasses;
        ad = true;
    } else if (UsedOBDwithAdapter) {
        ad = a && a->HostCompatible() && a->HostReleaseAtLeast(relAdapter);
        t = AdapterStandalone() || teskPasses;
    }
    if (t && ad) return obdAppRel_PASS;
    if (AdapterStandalone()) return obdAppRel_ADAPTER_STANDALONE_FAIL;
    if (t) return obdAppRel_Tesk_PASS_ADAPTER_FAIL;
    if (ad) return obdAppRel_Tesk_FAIL_ADAPTER_PASS;
    return obdAppRel_Tesk_FAIL_ADAPTER_FAIL;
}

bool TModuleOBD::ServingReleaseAtLeast(const TOBDRelease& release) const
{
    // A release whose controller letter is 'A' or earlier is served by every host; otherwise both
    // letters go to CheckMinReleaseTeskandAdapter.
    if (release.tesk <= 'A') return true;
    return CheckMinReleaseTeskandAdapter(std::string(1, release.tesk), std::string(1, release.adapter));
}

std::function<bool(const TOBDRelease&)> TModuleOBD::ReleaseTest() const
{
    // The lambda captures this, so the test must not be kept beyond the module's life.
    return [this](const TOBDRelease& r) { return ServingReleaseAtLeast(r); };
}

bool TModuleOBD::AdapterStandalone() const
{
    const ILogicServices* logic = Manager().Logic();
    return logic && logic->AdapterStandalone();
}

// ---- exchange

TModuleOBD::Exchange TModuleOBD::Send(uint8_t code, const std::vector<uint8_t>& payload)
{
    Exchange ex;
    TBaseProtocol* protocol = Protocol();
    if (!protocol) return ex;
    // The frame is the payload plus four bytes: preamble, total length, code, the payload, and a
    // last byte left at zero. A one-byte payload gives length 5.
    TCommandArray request(4 + payload.size(), 0);
    request[0] = protocol->PreambPC();
    request[1] = static_cast<uint8_t>(request.size());
    request[2] = code;
    std::copy(payload.begin(), payload.end(), request.begin() + 3);
    bool isErrorFrame = false;
    uint32_t written = 0;
    ex.ok = protocol->SendAndReceive(request, static_cast<uint32_t>(request.size()), written, ex.answer, isErrorFrame);
    // The module base's error check can turn a received answer into a failure.
    if (SkipBecauseOfError(ex.ok, isErrorFrame)) ex.ok = false;
    return ex;
}

void TModuleOBD::Error(const std::string& line) { Manager().RegisterSessionCommandError(line); }

bool TModuleOBD::LongEnough(const char* decoder, const TAnswerArray& answer, int minimum)
{
    const int len = static_cast<int>(answer.size());
    if (len >= minimum) return true;
    // Example: a 10-byte answer checked against 20 logs "[Answer] = 10, Offset = 3, Len = 10,
    // Expected = 20".
    Error(Format("[OBD] %s: [Answer] = %d, Offset = %d, Len = %d, Expected = %d", {decoder, len, 3, len, minimum}));
    return false;
}

void TModuleOBD::DecodedLength(const char* decoder, const TAnswerArray& answer, int decoded)
{
    // The adapter is the host only when it is used without a controller. That host's newest
    // release letter goes to CheckDecodedLength, together with the host's release text and the
    // decoded count.
    const bool adapter = UsedOBDwithAdapter && !UsedOBDwithTesk;
    const IOBDHostDevice* host = adapter ? static_cast<const IOBDHostDevice*>(Adapter()) : Controller();
    CheckDecodedLength(decoder, answer, std::string(1, adapter ? kOBDNewest.adapter : kOBDNewest.tesk),
                       host ? host->HostReleaseText() : std::string(), decoded);
}

void TModuleOBD::Copy(TSectionName section, bool toUI)
{
    // There are three routes. With no parent UI state, the module copies within its own pair; when
    // a logic exists, the logic copies the section; otherwise the parent UI state copies by
    // section name.
    const std::string& word = GetSectionName(section);
    // Not merged into global states: the module's own pair.
    if (!FParentUIState) {
        if (toUI) {
            FUIState->CopyValues(*FDevState, word, kFetchCopy);
            FUIState->CopyExtraFromDevState();
        } else {
            FDevState->CopyValues(*FUIState, word, kFetchCopy);
        }
        return;
    }
    if (ILogicServices* logic = Manager().Logic()) {
        if (toUI) logic->CopyFromDevState(section, kFetchCopy);
        else logic->CopyToDevState(section, kFetchCopy);
        return;
    }
    if (toUI) FParentUIState->CopyFromDevState(word, kFetchCopy);
    else FParentUIState->CopyToDevState(word, kFetchCopy);
}

void TModuleOBD::CopyFetched(TSectionName section, bool TDevStateOBD::*changed)
{
    (*FUIState).*changed = true;
    // The copy is made with the section's changed flag raised, chosen by the pointer to member
    // (GetReadings passes FsnOBDReadingsChanged), and the flag is lowered afterwards.
    Copy(section, true);
    (*FUIState).*changed = false;
}

// ---- commands

bool TModuleOBD::DoAction(TDoActionOBD action)
{
    if (!ModuleCompatible()) return false;
    std::vector<uint8_t> payload{static_cast<uint8_t>(action)};
    if (action == doACT_OBD_CONNECT) {
        // Connect sends the protocol the user chose: the settings go to the device side first, and
        // the first raw byte of the protocol variable follows the action.
        Copy(snOBDSettings, false);
        payload.push_back(FDevState->Var("OBDProtocol_EE").RawData()[0]);
    } else if (action == doACT_OBD_UNKNOWN || action > kOBDLastAction) {
        Error(Format("[OBD] Prepare_DoAction {case}: Param = %d", {static_cast<int>(action)}));
    }
    Exchange ex = Send(cmdOBDDoAction, payload);
    return ex.ok && DecodeDoAction(action, ex.answer);
}

bool TModuleOBD::StartReadingTroubleCodes()
{
    {
        // The round and the stale marker move before the exchange, so a finish handled meanwhile
        // for an earlier read does not count for this one.
        std::lock_guard lock(FErrorFlowLock);
        ++FReadRound;
        FMemOBDClearRequired = false;
        InternalReadErrorsStarted = InternalReadErrorsFinished = false;
        LastErrorCodesAction = obdUI_ACTION_READ_TROUBLE_CODES;
        // A finish the readings reported before this start belongs to an earlier read.
        FReadFinishStaleAt = FReadingsAnswers.load();
    }
    // The lock is not held across the exchange, so HandleStatusFlags is not kept waiting. On
    // failure the flags stay cleared.
    if (!DoAction(doACT_OBD_READ_ALL_ERRORS)) return false;
    std::lock_guard lock(FErrorFlowLock);
    FMemOBDClearRequired = true;
    InternalReadErrorsStarted = true;
    return true;
}

bool TModuleOBD::StartClearingTroubleCodes()
{
    {
        std::lock_guard lock(FErrorFlowLock);
        ++FClearRound;
        InternalClearErrorsStarted = InternalClearErrorsFinished = false;
        LastErrorCodesAction = obdUI_ACTION_CLEAR_TROUBLE_CODES;
        FClearFinishStaleAt = FReadingsAnswers.load();
    }
    if (!DoAction(doACT_OBD_CLEAR_ERRORS)) return false;
    std::lock_guard lock(FErrorFlowLock);
    InternalClearErrorsStarted = true;
    return true;
}

void TModuleOBD::PrepareFullDebugInfo()
{
    // The report is built from the UI side under the variables' lock and stored under FInfoLock,
    // so OBDInfoStringList only ever copies a finished list.
    const std::time_t t = std::chrono::system_clock::to_time_t(WallClock());
    std::tm now{};
    localtime_r(&t, &now);
    std::vector<std::string> lines;
    {
        TVariablesLockGuard lock(VariablesLock());
        lines = OBDDebugReport(*FUIState, now);
    }
    std::lock_guard lock(FInfoLock);
    FOBDInfoStringList = std::move(lines);
}

std::vector<std::string> TModuleOBD::OBDInfoStringList() const
{
    std::lock_guard lock(FInfoLock);
    return FOBDInfoStringList;
}

bool TModuleOBD::DecodeDoAction(TDoActionOBD sent, const TAnswerArray& answer)
{
    const TAnswerReader reader(answer);
    const int len = static_cast<int>(answer.size());
    // Byte 3 echoes the action; the value is -1 when the answer is too short to hold it.
    const int echoed = reader.Has(3) ? reader.Byte(3) : -1;
    if (echoed <= 0 || echoed > kOBDLastAction) {
        Error(Format("[OBD] Decode_DoAction {case}: Param = %d", {echoed}));
        return false;
    }
    // An answer to another action than the one sent says nothing about this one.
    if (echoed != sent) {
        Error(Format("[OBD] Decode_DoAction {echo}: Param = %d, Echoed = %d", {static_cast<int>(sent), echoed}));
        return false;
    }
    // Actions from doACT_OBD_SIM_ENABLE on answer in the short form, which has no status byte to
    // check.
    const bool shortForm = echoed >= doACT_OBD_SIM_ENABLE;
    const int minimum = shortForm ? kOBDActionShortAnswerLength : kOBDActionAnswerLength;
    if (len < minimum) {
        const char* tag = echoed == doACT_OBD_DETECT_PROTOCOL ? "doACT_OBD_DETECT_PROTOCOL" : shortForm ? "0B" : "1B";
        Error(Format("[OBD] Decode_DoAction {%s}: Param = %d, [Answer] = %d, Offset = %d, Len = %d, Expected = %d",
                     {tag, echoed, len, 4, len, minimum}));
        return false;
    }
    if (shortForm) return true;
    // In the long form, byte 4 must be kOBDAccepted. An accepted protocol detection is then marked
    // as started on the UI side.
    if (reader.Byte(4) != kOBDAccepted) return false;
    if (echoed == doACT_OBD_DETECT_PROTOCOL) FUIState->OBDProtocolDetectionStarted = true;
    return true;
}

bool TModuleOBD::GetReadings()
{
    if (!ModuleCompatible()) return false;
    std::vector<uint8_t> payload(8, 0);
    // The payload is eight bytes, both halves big-endian: the computer code (from the ComputerCode
    // callback when set, else the system volume serial number), then the encoded time and date.
    PutBigEndian(payload, 0, 4, ComputerCode ? ComputerCode() : GetSystemVolumeSerialNumber());
    PutBigEndian(payload, 4, 4, EncodeTimeAndDate(WallClock()));
    Exchange ex = Send(cmdOBDGetReadings, payload);
    if (!ex.ok || !LongEnough("Decode_GetReadings", ex.answer, kOBDReadingsAnswerLength)) return false;
    const int decoded = FDevState->DecodeFields(OBDReadingsFields(), ex.answer, ReleaseTest(), false);
    FDevState->RefreshGatedTexts();
    DecodedLength("Decode_GetReadings", ex.answer, decoded);
    CopyFetched(snOBDReadings, &TDevStateOBD::FsnOBDReadingsChanged);
    // This is the count from which the read and clear starts take their stale markers. It moves
    // only after the copy to the UI side.
    ++FReadingsAnswers;
    return true;
}

bool TModuleOBD::GetExtdReadings()
{
    // Served only from kOBDRelDB on, just as GetDebugState needs kOBDRelFC.
    if (!ModuleCompatible() || !ServingReleaseAtLeast(kOBDRelDB)) return false;
    Exchange ex = Send(cmdOBDGetExtdReadings, {});
    if (!ex.ok || !LongEnough("Decode_GetExtdReadings", ex.answer, kOBDExtdReadingsAnswerLength)) return false;
    const int decoded = FDevState->DecodeFields(OBDExtdReadingsFields(), ex.answer, ReleaseTest(), true);
    FDevState->RefreshGatedTexts();
    DecodedLength("Decode_GetExtdReadings", ex.answer, decoded);
    CopyFetched(snOBDExtdReadings, &TDevStateOBD::FsnOBDExtdReadingsChanged);
    return true;
}

bool TModuleOBD::GetAllErrorsTables()
{
    if (!ModuleCompatible()) return false;
    Exchange ex = Send(cmdOBDGetAllErrorsTables, {});
    if (!ex.ok || !LongEnough("Decode_GetAllErrorsTables", ex.answer, kOBDErrorsAnswerLength)) return false;
    const int decoded = FDevState->DecodeFields(OBDErrorsFields(), ex.answer, ReleaseTest(), false);
    DecodedLength("Decode_GetAllErrorsTables", ex.answer, decoded);
    CopyFetched(snOBDErrors, &TDevStateOBD::FsnOBDErrorsChanged);
    return true;
}

bool TModuleOBD::GetDebugState()
{
    if (!ModuleCompatible() || !ServingReleaseAtLeast(kOBDRelFC)) return false;
    Exchange ex = Send(cmdOBDGetDebugState, {});
    if (!ex.ok || !LongEnough("Decode_GetDebugState", ex.answer, kOBDDebugAnswerLength)) return false;
    DecodedLength("Decode_GetDebugState", ex.answer, FDevState->DecodeDebugState(ex.answer));
    CopyFetched(snOBDDebug, &TDevStateOBD::FsnOBDDebugChanged);
    return true;
}

bool TModuleOBD::ReadConfig(const TSectionNames& sections)
{
    if (!ModuleCompatible()) return false;
    Exchange ex = Send(cmdOBDReadConfig, {});
    if (!ex.ok || !LongEnough("Decode_ReadConfig", ex.answer, kOBDConfigAnswerLength)) return false;
    DecodedLength("Decode_ReadConfig", ex.answer, FDevState->DecodeConfig(ex.answer, ReleaseTest()));
    // The changed flags of both settings sections stay raised while the chosen sections are copied
    // to the UI side.
    FUIState->FsnOBDAllowsChanged = FUIState->FsnOBDSettingsChanged = true;
    for (TSectionName s : sections) Copy(s, true);
    FUIState->FsnOBDAllowsChanged = FUIState->FsnOBDSettingsChanged = false;
    return true;
}

bool TModuleOBD::WriteConfig(const TSectionNames& sections)
{
    // The UI side goes to the device side even when the module is not compatible. The answer holds
    // the configuration as the device now keeps it, and it goes back to the UI side.
    for (TSectionName s : sections) Copy(s, false);
    if (!ModuleCompatible()) return false;
    Exchange ex = Send(cmdOBDWriteConfig, FDevState->EncodeConfig(ReleaseTest()));
    if (!ex.ok || !LongEnough("Decode_ReadConfig", ex.answer, kOBDConfigAnswerLength)) return false;
    DecodedLength("Decode_ReadConfig", ex.answer, FDevState->DecodeConfig(ex.answer, ReleaseTest()));
    FUIState->FsnOBDAllowsChanged = FUIState->FsnOBDSettingsChanged = true;
    for (TSectionName s : sections) Copy(s, true);
    FUIState->FsnOBDAllowsChanged = FUIState->FsnOBDSettingsChanged = false;
    return true;
}

// ---- automatic-clearing indicators

void TModuleOBD::UpdateACEIndicatorTimersAndFlags()
{
    const TClock::time_point now = Now();
    TVariablesLockGuard lock(VariablesLock());
    // Each cause lights its indicator at once and notes the time. Without the cause, the indicator
    // goes out only after kACEHold has passed since the cause was last seen, or at once if it was
    // never seen.
    const int flags = FUIState->AutoClrErrsFlags();
    const uint8_t causes[3] = {TUIStateOBD::kAceInProgress, TUIStateOBD::kAceNoTables, TUIStateOBD::kAceWarning};
    TVariable* indicators[3] = {&FUIState->OBDACEinfoInProgress(), &FUIState->OBDACEinfoNotice(),
                                &FUIState->OBDACEinfoWarning()};
    for (size_t i = 0; i < 3; ++i) {
        if (flags & causes[i]) {
            FACESeen[i] = now;
            indicators[i]->SetIntValue(1);
        } else if (!FACESeen[i] || now - *FACESeen[i] > kACEHold) {
            indicators[i]->SetIntValue(0);
        }
    }
}

// ---- life cycle

void TModuleOBD::InitCommunication()
{
    FTick1 = FTick2 = FTick3 = FTick4 = 0;
    // In bootloader mode, compatibility is stored false directly. A parent that is not compatible
    // leaves the module's own state as it was.
    if (Manager().BootloaderMode()) {
        StoreModuleCompatible(false);
        return;
    }
    TBaseModule* parent = Parent();
    if (parent && parent->ModuleCompatible()) {
        SetModuleCompatible(true);
        SetPresentInSession(true);
    }
    if (ModuleCompatible()) ReadInitParameters();
}

void TModuleOBD::ReadInitParameters()
{
    FMemOBDClearRequired = false;
    InternalReadErrorsStarted = InternalReadErrorsFinished = false;
    InternalClearErrorsStarted = InternalClearErrorsFinished = false;
    LastErrorCodesAction = obdUI_ACTION_UNKNOWN;
    // With the markers at -1, flags count as fresh until a user's start sets a marker. Emptying
    // FACESeen lets the indicators go out on their next update.
    FReadFinishStaleAt = FClearFinishStaleAt = -1;
    FACESeen = {};
    // The polling or the search thread connects: the UI side is written under the variables' lock.
    ProgramWrite(FUIState->OBDConnectionStatus(), [](TVariable& status) { status.SetIntValue(0); });
    // Nothing of the last connection is waiting to be refreshed.
    for (TDevStateOBD* s : {FDevState.get(), static_cast<TDevStateOBD*>(FUIState.get())})
        s->FsnOBDReadingsChanged = s->FsnOBDErrorsChanged = s->FsnOBDAllowsChanged = s->FsnOBDSettingsChanged =
            s->FsnOBDExtdReadingsChanged = false;

    // The codes stay as they were until the tables are read: only the user's clear empties them.
    if (!Manager().TesterSkipExecute()) {
        GetReadings();
        GetAllErrorsTables();
        ReadConfig(SettingsSections());
        GetExtdReadings();
    }
    FMemOBDClearRequired = true;

    // An adapter working next to a controller older than "C" must not adapt on its own.
    const IOBDHostDevice* c = Controller();
    const IOBDAdapterHost* a = Adapter();
    TVariable& config1 = FUIState->Var("OBDConfig_1_EE");
    if (a && a->HostCompatible() && !AdapterStandalone() && (config1.IntValue() & 0x02) &&
        !(c && c->HostReleaseAtLeast("C"))) {
        // Example: 0x03 becomes 0x01. WriteConfig copies it to the device side and sends it.
        config1.SetIntValue(config1.IntValue() & ~0x02);
        WriteConfig(SettingsSections());
    }
}

void TModuleOBD::PrepareFileSections(TSectionNames& sections) { sections.Include(snOBDSettings); }

// Factory settings write the UI side's settings to the device.
void TModuleOBD::SetFactorySettings() { WriteAllParameters(TDataTransferOptions{dtoSettings}); }

void TModuleOBD::SetStandardSettings(const TSectionNames& sections)
{
    // The user's action writes the UI side beside the polling thread: under the variables' lock.
    TVariablesLockGuard lock(VariablesLock());
    // An empty set means every section. The values go to the UI side only, ready for a later
    // write.
    if (!sections.Empty() && !sections.Contains(snOBDSettings)) return;
    FUIState->Var("OBDAdaptType").SetIntValue(1);
    FUIState->Var("OBDAdaptMaxCorr_EE").SetIntValue(30);
}

void TModuleOBD::WriteAllParameters(TDataTransferOptions dataOptions)
{
    // Only settings or all options lead to a write; other options do nothing here.
    if (dataOptions.Contains(dtoSettings) || dataOptions.Contains(dtoAllOptions)) WriteConfig(SettingsSections());
}

void TModuleOBD::AddRecorderVariables(TVariableRecList& recList)
{
    recList.SetCategory(N_("OBD"));
    // Channels are added in the table's order, each from its device-side variable.
    for (const RecChannel& c : kRecChannels)
        recList.Add(&FDevState->Var(c.name), c.min, c.max, c.color, true, c.visible, !c.visible);
}

void TModuleOBD::IsVariableRecordable(const TVariable& /*variable*/, bool& /*available*/) {}

// ---- the worker step

bool TModuleOBD::BracketWanted() const
{
    // Wanted only when both hosts are there: a controller from release "C" on and a compatible
    // adapter.
    const IOBDHostDevice* c = Controller();
    const IOBDAdapterHost* a = Adapter();
    return c && a && c->HostReleaseAtLeast("C") && a->HostCompatible();
}

void TModuleOBD::PollReadings()
{
    if (!Manager().ThreadOptions().Contains(optOBDRealVariables)) return;
    // FTick4 keeps the previous start, FTick1 this start, FTick2 the end and FTick3 the duration.
    // A poll running from 1000 to 1120 gives 120, and FTick1 minus FTick4 is the time between
    // polls.
    FTick4 = FTick1.load();
    FTick1 = TickMs();
    GetReadings();
    GetExtdReadings();
    FTick2 = TickMs();
    FTick3 = FTick2 - FTick1;
}

void TModuleOBD::BlockInternalComm(IOBDAdapterHost& adapter)
{
    // Not stopped half-way: this is what closes the adapter again. The last attempt's failure is
    // left to the adapter's own record of the line.
    TTimerThread::TStopHold hold;
    // Up to kBlockAttempts tries, ending at the first one that succeeds.
    for (int attempt = 0; attempt < kBlockAttempts; ++attempt)
        if (adapter.BlockInternalCommWithECU()) return;
}

void TModuleOBD::TimerThreadWorkStep()
{
    // Compatibility is stored false on every step while the manager is in bootloader mode.
    if (Manager().BootloaderMode()) {
        StoreModuleCompatible(false);
        return;
    }
    if (!ModuleCompatible()) return;

    IOBDAdapterHost* adapter = Adapter();
    if (BracketWanted()) {
        // The adapter opened to the car must be closed again whatever ends the step, a stop of
        // the polling thread included: a stop asked before the allow is taken before anything is
        // sent, the allow goes out whole, and the block goes out however the readings end.
        TTimerThread::EndStepIfStopAsked();
        {
            TTimerThread::TStopHold hold;
            // The allow's outcome is not looked at: the adapter's exchange has recorded what went
            // wrong on the line.
            adapter->AllowInternalCommWithECU();
        }
        // A throw out of the polling, a stop among them, still blocks the adapter before the
        // exception goes on.
        try {
            PollReadings();
        } catch (...) {
            BlockInternalComm(*adapter);
            throw;
        }
        BlockInternalComm(*adapter);
    } else {
        PollReadings();
    }

    // A short exit skips the flags and the indicators; the indicators also need release kOBDRelJD.
    if (Manager().TimerThreadShortExit()) return;
    HandleStatusFlags();
    if (ServingReleaseAtLeast(kOBDRelJD)) UpdateACEIndicatorTimersAndFlags();
}

void TModuleOBD::HandleStatusFlags()
{
    // The flags as the last readings copy left them on the UI side, read on every step whether
    // the readings are polled or not.
    bool resumed, broken, readFinished, clearFinished;
    int64_t readings;
    {
        // The flags and the readings count are read in one hold of the lock, so they are taken
        // together.
        TVariablesLockGuard lock(VariablesLock());
        resumed = FUIState->IsOBDFlagSet(kOBDFlagConnectionResumed);
        broken = FUIState->IsOBDFlagSet(kOBDFlagConnectionBroken);
        readFinished = FUIState->IsOBDFlagSet(kOBDFlagReadErrorsFinished);
        clearFinished = FUIState->IsOBDFlagSet(kOBDFlagClearErrorsFinished);
        readings = FReadingsAnswers.load();
    }
    // A flag shown by readings older than the user's start of a read or a clear came before it,
    // and is not taken for its finish nor wipes it.
    const bool readFresh = FReadFinishStaleAt.load() != readings;
    const bool clearFresh = FClearFinishStaleAt.load() != readings;
    if (resumed) {
        // A resumed connection asks for the recorder to be refreshed and the codes cleared, and
        // restarts whichever read and clear flows are fresh.
        Manager().DataRecorder().RefreshRequired();
        std::lock_guard lock(FErrorFlowLock);
        FMemOBDClearRequired = true;
        if (readFresh) InternalReadErrorsStarted = InternalReadErrorsFinished = false;
        if (clearFresh) InternalClearErrorsStarted = InternalClearErrorsFinished = false;
    }
    if (broken) {
        // A broken connection asks for the codes to be cleared and the recorder refreshed, without
        // restarting either flow.
        FMemOBDClearRequired = true;
        Manager().DataRecorder().RefreshRequired();
    }
    if (readFinished && readFresh) {
        // The round is taken before the tables are read outside the lock. A read started meanwhile
        // raises FReadRound, so the finish is not set: round 5 taken, a restart making 6, no
        // finish.
        uint64_t round;
        {
            std::lock_guard lock(FErrorFlowLock);
            round = FReadRound;
        }
        if (GetAllErrorsTables()) {
            std::lock_guard lock(FErrorFlowLock);
            if (round == FReadRound) InternalReadErrorsFinished = true;
        }
    }
    if (clearFinished && clearFresh) {
        std::lock_guard lock(FErrorFlowLock);
        // A fresh clear-finished flag needs no fetch: it marks the clear finished at once.
        InternalClearErrorsFinished = true;
    }
}

} // namespace tesk
