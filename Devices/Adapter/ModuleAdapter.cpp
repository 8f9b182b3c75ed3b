#include "Adapter/ModuleAdapter.h"

#include "Link/AnswerReader.h"
#include "Bootloader/ModuleBootloader.h"
#include "Services/Format.h"
#include "Services/History.h"
#include "Device/Manager.h"
#include "Tesk/TeskIdentity.h"
#include "Model/UserWrite.h"

namespace tesk {

namespace {

constexpr uint8_t kAccepted = 0xA5;
// Answer bytes of the state action.
constexpr size_t kStateHelper1 = 4;
constexpr size_t kStateGlobalResult = 7;
constexpr size_t kStateTestModeResults = 8;

// One row of the action answers: the length the answer needs and the tag of its error line.
struct ActionRow {
    size_t needs = 0;
    const char* tag = nullptr; // null: the adapter has no such action
};

ActionRow RowOf(int action)
{
    switch (action) {
    case doACT_ADAPTER_ALLOW_INTERNAL_COMM_WITH_ECU:
    case doACT_ADAPTER_BLOCK_INTERNAL_COMM_WITH_ECU: return {6, "INTERNAL_COMM"};
    case doACT_ADAPTER_GET_STATE: return {15, "doACT_ADAPTER_GET_STATE"};
    case doACT_ADAPTER_TEST_MODE_INIT_1:
    case doACT_ADAPTER_TEST_MODE_INIT_2:
    case doACT_ADAPTER_TEST_MODE_INIT_3:
    case doACT_ADAPTER_TEST_MODE_REQUEST:
    case doACT_ADAPTER_TEST_MODE_EXIT: return {6, "TEST_MODE"};
    case doACT_ADAPTER_RESET_EEPROM_FIRMWARE:
    case doACT_ADAPTER_blockReturnUartTo9600:
    case doACT_ADAPTER_allowReturnUartTo9600: return {5, "0B"};
    default: return {};
    }
}

// The answer's bytes before its check byte: a field there is the device's, never the check.
TAnswerReader DataOf(const TAnswerArray& answer)
{
    return TAnswerReader(std::span<const uint8_t>(answer).first(answer.empty() ? 0 : answer.size() - 1));
}

std::string DecodeErrorLine(const std::string& decoder, size_t answerSize, size_t expected)
{
    return Format("[Adapter] Decode_%s: [Answer] = %d, Offset = %d, Len = %d, Expected = %d",
                  {decoder, answerSize, 3, answerSize, expected});
}

void SetByte(TVariable& variable, uint8_t value) { variable.SetRawData(std::span<const uint8_t>(&value, 1), true); }

// The short identity texts the module shows its identity bytes by.
void ProductNameText(TVariable& v, std::string& t) { t = AdapterProductNameString(v.IntValue(), true); }
void KitTypeText(TVariable& v, std::string& t) { t = AdapterKitTypeString(v.IntValue(), true); }
void ApplicationTypeText(TVariable& v, std::string& t) { t = AdapterApplicationTypeString(v.IntValue(), true); }
void CylindersText(TVariable& v, std::string& t) { t = AdapterHardwareCylindersString(v.IntValue(), true); }
void EmulatorText(TVariable& v, std::string& t) { t = AdapterEmulatorTypeString(v.IntValue(), true); }

} // namespace

bool BootloaderPreparesApplication(const TManager& manager)
{
    for (TBaseModule* module : manager.Modules())
        if (auto* boot = dynamic_cast<TModuleBootloader*>(module); boot && boot->PrepareApplicationInProgress())
            return true;
    return false;
}

TModuleAdapter::TModuleAdapter(TManager& manager, TTeskProtocol& protocol, TGlobalDevState* parentDevState,
                               TGlobalUIState* parentUIState)
    : TBaseModule(manager, &protocol), FParentUIState(parentUIState)
{
    FDevState = std::make_unique<TDevStateAdapter>(parentDevState);
    FUIState = std::make_unique<TUIStateAdapter>(parentUIState, *FDevState);
    FInternalUIStates = {FUIState.get()};
    FDeviceInfo = std::make_unique<TDeviceInfo>(*this, *FUIState);

    FDeviceInfo->AppMainVersion().SetOnValueToString(MakeHandler<&TDeviceInfo::FormatMainVersionAsString>());
    FDeviceInfo->AppReleaseVersion().SetOnValueToString(MakeHandler<&TDeviceInfo::FormatReleaseVersionAsString>());
    FDeviceInfo->TesterProductName().SetOnValueToString(MakeHandler<&ProductNameText>());
    FDeviceInfo->TesterKitType().SetOnValueToString(MakeHandler<&KitTypeText>());
    FDeviceInfo->TesterApplicationType().SetOnValueToString(MakeHandler<&ApplicationTypeText>());
    FDeviceInfo->TesterHardwareCylinders().SetOnValueToString(MakeHandler<&CylindersText>());
    FDeviceInfo->TesterEmulatorType().SetOnValueToString(MakeHandler<&EmulatorText>());
}

TModuleAdapter::~TModuleAdapter() { Manager().RemoveModule(this); }

// ---- helpers

void TModuleAdapter::RegisterSessionError(const std::string& line)
{
    if (ISessionErrorSink* sink = Protocol()->SessionErrors())
        sink->RegisterSessionCommandError(line);
    else
        LogHistoryFrom(kModuleNameAdapter, line);
}

void TModuleAdapter::CopyToUI(TSectionName section) { CopySection(section, true, FParentUIState, *FUIState, *FDevState); }

void TModuleAdapter::SetDevByte(const char* name, uint8_t value) { SetByte(FDevState->Var(name), value); }

// The UI thread asks too while the worker writes the identity and test answer on connect.
uint8_t TModuleAdapter::ReleaseOf(const TVariable& variable) const
{
    return static_cast<uint8_t>(UserRead([&variable] { return variable.IntValue(); }));
}

bool TModuleAdapter::CheckMinReleaseVersion(std::string_view letter) const
{
    return ReleaseAtLeast(ReleaseText(ReleaseOf(FDeviceInfo->AppReleaseVersion())), letter);
}
bool TModuleAdapter::CheckMaxReleaseVersion(std::string_view letter) const
{
    return ReleaseAtMost(ReleaseText(ReleaseOf(FDeviceInfo->AppReleaseVersion())), letter);
}
bool TModuleAdapter::CheckTestMinReleaseVersion(std::string_view letter) const
{
    return ReleaseAtLeast(ReleaseText(ReleaseOf(FDevState->Var("TestAdapterReleaseVersion"))), letter);
}

TModuleAdapter::Exchange TModuleAdapter::Run(uint8_t code, int actionParam)
{
    Exchange ex;
    TBaseProtocol* protocol = Protocol();
    // The protocol turns the trailing check position into the two CRC bytes.
    TCommandArray request{protocol->PreambPC(), 4, code};
    if (actionParam >= 0) request.push_back(static_cast<uint8_t>(actionParam));
    request.push_back(0);
    request[1] = static_cast<uint8_t>(request.size());
    bool isErrorFrame = false;
    uint32_t written = 0;
    ex.ok = protocol->SendAndReceive(request, static_cast<uint32_t>(request.size()), written, ex.answer, isErrorFrame);
    ex.errorFrame = ex.ok && isErrorFrame;
    ex.skipped = SkipBecauseOfError(ex.ok, isErrorFrame);
    return ex;
}

TDeviceReply TModuleAdapter::Exchange::Reply() const { return DeviceReplyOf(skipped, errorFrame); }

// ---- identity

bool TModuleAdapter::GetTest(bool repeatCommandIfError)
{
    if (ReadTestAnswer(repeatCommandIfError) != TDeviceReply::Answer) return false;
    TestAnswered();
    return true;
}

TDeviceReply TModuleAdapter::ReadTestAnswer(bool repeatCommandIfError)
{
    TBaseModule* parent = Parent();
    if (parent != nullptr && !parent->ModuleCompatible() && !BootloaderPreparesApplication(Manager()))
        return TDeviceReply::None;
    Exchange ex;
    {
        TRepeatCommandScope repeat(*Protocol(), repeatCommandIfError);
        ex = Run(cmdAdapterGetTest);
    }
    if (ex.skipped) return ex.Reply();
    DecodeGetTest(ex.answer);
    return ex.Reply();
}

void TModuleAdapter::TestAnswered()
{
    SetPresentInSession(true);
    // The re-planning reads the identity from the UI side, so it must already be there.
    CopyToUI(snAdapterTest);
    Reconfigure();
}

bool TModuleAdapter::DecodeGetTest(const TAnswerArray& answer)
{
    if (answer.size() < kAdapterTestAnswerLength) {
        RegisterSessionError(DecodeErrorLine("GetTest", answer.size(), kAdapterTestAnswerLength));
        return false;
    }
    const TAnswerReader data = DataOf(answer);
    size_t offset = 3;
    for (const char* name : kAdapterTestNames) SetDevByte(name, data.Byte(offset++));
    return true;
}

bool TModuleAdapter::GetInfo()
{
    if (!ModuleCompatible()) return false;
    return ReadInfoAnswer() == TDeviceReply::Answer;
}

TDeviceReply TModuleAdapter::ReadInfoAnswer()
{
    Exchange ex = Run(cmdAdapterGetInfo);
    if (ex.skipped) return ex.Reply();
    DecodeGetInfo(ex.answer);
    CopyToUI(snDevInfo);
    CopyToUI(snAdapterInfo);
    return ex.Reply();
}

void TModuleAdapter::DecodeGetInfo(const TAnswerArray& answer)
{
    const TAnswerReader data = DataOf(answer);
    // The release that decides the tail is the one this answer carries.
    const uint8_t release = data.Byte(6);
    if (answer.size() < kAdapterInfoAnswerLengthA) {
        RegisterSessionError(DecodeErrorLine("GetInfo", answer.size(), kAdapterInfoAnswerLengthA));
        return;
    }
    // A release's tail field the answer does not hold (the check byte is never one) reads as 0.
    // The identity lives on the UI side, which the user's thread reads: the worker's own write.
    TVariablesLockGuard lock(VariablesLock());
    TProgramWriteScope programWrite;
    TDeviceInfo& info = *FDeviceInfo;
    info.ReadIdentityRecord(answer);
    SetDevByte("AdapterDeviceType", data.Byte(63));
    SetDevByte("AdapterSoftOptions", data.Byte(64));
    SetDevByte("AdapterHardwareOptions", data.Byte(65));
    SetDevByte("AdapterHardwareVersion", data.Byte(66));
    SetByte(info.HardwareType(), data.Byte(66));
    SetByte(info.TesterServiceMode(), 0);
    SetByte(info.TesterNoPetrolAdd(), 0);
    if (ReleaseAtLeast(release, "B")) {
        SetByte(info.TesterServiceMode(), data.Byte(67));
        SetByte(info.MinSoftVer_Major(), data.Byte(68));
        SetByte(info.MinSoftVer_Minor(), data.Byte(69));
        SetByte(info.MinSoftVer_Release(), data.Byte(70));
        SetByte(info.MinSoftVer_Build(), data.Byte(71));
    }
    if (ReleaseAtLeast(release, "C")) SetByte(info.TesterNoPetrolAdd(), data.Byte(72));
}

bool TModuleAdapter::GoToBootloader()
{
    if (!ModuleCompatible()) return false;
    Exchange ex = Run(cmdAdapterGoToBootloader);
    const TAnswerReader data = DataOf(ex.answer);
    return !ex.skipped && ex.ok && data.Has(3) && data.Byte(3) == kAccepted;
}

std::string TModuleAdapter::GetOfflineAppFirmwareVersion() { return Format("%d.%d%s r0", {2, 0, "E"}); }

// Composed here from the identity variables: the identity itself forwards these calls to its
// module, so handing them back to it would never end. Read in one hold of the variables' lock: the
// worker writes the identity on connect while the pages ask.
std::string TModuleAdapter::GetAppFirmwareVersion(TVersionAppFormatOption option)
{
    const TDeviceInfo& i = *FDeviceInfo;
    return UserRead([&] {
        return FormatAppFirmwareVersion(i.AppMainVersion().ByteValue(), i.AppReleaseVersion().ByteValue(),
                                        i.AppRevisionVersion().ByteValue(), option);
    });
}

std::string TModuleAdapter::GetBootFirmwareVersion(TVersionBootFormatOption option)
{
    const TDeviceInfo& i = *FDeviceInfo;
    return UserRead([&] {
        return FormatBootFirmwareVersion(i.BootMainVersion().ByteValue(), i.BootReleaseVersion().ByteValue(),
                                         i.BootRevisionVersion().ByteValue(), option);
    });
}

// ---- actions

bool TModuleAdapter::DoAction(int action)
{
    if (!ModuleCompatible()) return false;
    if (action < doACT_ADAPTER_ALLOW_INTERNAL_COMM_WITH_ECU || action > doACT_ADAPTER_allowReturnUartTo9600)
        RegisterSessionError(Format("[A] Prepare_DoAction {case}: Param = %d", {action}));
    Exchange ex = Run(cmdAdapterDoAction, static_cast<uint8_t>(action));
    if (ex.skipped) return false;
    return DecodeDoAction(action, ex.answer) && ex.ok;
}

bool TModuleAdapter::DecodeDoAction(int action, const TAnswerArray& answer)
{
    const ActionRow row = RowOf(action);
    const size_t len = answer.size();
    if (row.tag == nullptr) {
        RegisterSessionError(Format("[A] Decode_DoAction {case}: Param = %d", {action}));
        return false;
    }
    if (len < row.needs) {
        RegisterSessionError(
            Format("[A] Decode_DoAction {%s}: Param = %d, [Answer] = %d, Offset = %d, Len = %d, Expected = %d",
                   {row.tag, action, len, 4, len, row.needs}));
        return false;
    }
    // An answer is the device's word on the action that was sent, never on another one.
    const TAnswerReader data = DataOf(answer);
    const int echoed = data.Byte(3);
    if (echoed != (action & 0xFF)) {
        RegisterSessionError(Format("[A] Decode_DoAction {case}: Param = %d", {echoed}));
        return false;
    }
    switch (action) {
    case doACT_ADAPTER_ALLOW_INTERNAL_COMM_WITH_ECU:
    case doACT_ADAPTER_BLOCK_INTERNAL_COMM_WITH_ECU: return data.Byte(4) == kAccepted;
    case doACT_ADAPTER_GET_STATE: DecodeState(answer); return true;
    case doACT_ADAPTER_RESET_EEPROM_FIRMWARE:
    case doACT_ADAPTER_blockReturnUartTo9600:
    case doACT_ADAPTER_allowReturnUartTo9600: return true;
    default: FTestModeInitResult = data.Byte(4); return true;
    }
}

void TModuleAdapter::DecodeState(const TAnswerArray& answer)
{
    const TAnswerReader data = DataOf(answer);
    SetByte(FDevState->AdapterHelper1(), data.Byte(kStateHelper1));
    SetByte(FDevState->AdapterHelper2(), data.Byte(kStateHelper1 + 1));
    SetDevByte("AdapterNrOfDetectionECU", data.Byte(kStateHelper1 + 2));
    CopyToUI(snIntState);
    const uint8_t global = data.Byte(kStateGlobalResult);
    SetDevByte("AdapterTestModeGlobalResult", global);
    FIsTestModeRequest = (global & 0x01) != 0;
    FIsTestModeInit = (global & 0x02) != 0;
    FIsTestModeInitCanErr = (global & 0x04) != 0;
    FIsTestModeActive = (global & 0x08) != 0;
    FIsNormalModeActive = (global & 0x80) != 0;
    size_t offset = kStateTestModeResults;
    for (const char* name : kAdapterTestModeNames) SetDevByte(name, data.Byte(offset++));
    CopyToUI(snTestMode);
}

// ---- life cycle

void TModuleAdapter::InitCommunication()
{
    // The bootloader answers for the device now: the module stands aside without touching the
    // manager's state, which the bootloader module owns in this mode.
    if (Manager().BootloaderMode()) {
        StoreModuleCompatible(false);
        return;
    }
    // Compatible, and so connected for everyone who looks, only once the identity is read; an
    // adapter that refuses either request with an error frame is there all the same.
    const TDeviceReply test =
        ReadTestAndIdentity([this] { return ReadTestAnswer(false); }, [this] { return ReadInfoAnswer(); });
    if (test == TDeviceReply::Answer) TestAnswered();
}

void TModuleAdapter::TimerThreadWorkStep()
{
    TManager& manager = Manager();
    if (manager.BootloaderMode()) {
        StoreModuleCompatible(false);
        return;
    }
    if (!ModuleCompatible()) return;
    // Alone on the line the adapter has no controller traffic to show it is there.
    if (Parent() == nullptr) {
        Exchange ex;
        {
            TRepeatCommandScope repeat(*Protocol(), true);
            ex = Run(cmdAdapterGetTest);
        }
        if (!ex.skipped) DecodeGetTest(ex.answer);
    }
    if (manager.TimerThreadShortExit()) return;
    if (manager.ThreadOptions().Contains(optAdapterState)) DoAction(doACT_ADAPTER_GET_STATE);
}

} // namespace tesk
