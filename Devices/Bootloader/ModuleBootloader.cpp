/*
 * Drives the device's bootloader: moving between it and the application, reading and writing
 * identity and service areas, and streaming a firmware image record by record. Every command goes
 * through Send, which frames the request and runs one exchange inside a command-delay scope.
 * Decoders copy answer bytes into the device state, and CopySection then pushes them to the UI
 * side. An update is checked by CheckUpdateFile and loaded by StartUpdate. The update timer thread
 * then sends one record per work step, with FUpdateLock guarding the image, position and error
 * text that the UI also reads.
 */
#include "Bootloader/ModuleBootloader.h"

#include <algorithm>
#include <filesystem>

#include "Services/Common.h"
#include "Services/Conversions.h"
#include "Services/Format.h"
#include "Services/History.h"
#include "Device/LogicServices.h"
#include "Device/Manager.h"
#include "Model/SectionNames.h"
#include "Model/UserWrite.h"
#include "Services/Translation.h"

namespace tesk {

namespace {

// The erase and write delays go to the protocol as command delays for one exchange. The start
// values are waits after switching program, and kWaitStepMs is the slice those waits are cut into.
constexpr uint32_t kMassEraseDelayMs = 3000;
constexpr uint32_t kFlashWriteDelayMs = 500;
// Status byte the device answers at offset 3 for reset, baud change and the service-mode command.
constexpr uint8_t kAccepted = 0xA5;
constexpr uint32_t kBootloaderStartMs = 500;
constexpr uint32_t kApplicationStartMs = 1500;
constexpr uint32_t kWaitStepMs = 50;

// The bootloader release that main versions 5, 7, 8 and 9 need for a feature; -1 for any other
// main version.
int RequiredBootRelease(int mainVersion, int r5, int r7, int r8, int r9)
{
    // Example: main version 8 with release 3 passes the service-command check (needs 2) but fails
    // the petrol-flag check (needs 4). Any other main version fails both, because -1 is refused.
    switch (mainVersion) {
    case 5: return r5;
    case 7: return r7;
    case 8: return r8;
    case 9: return r9;
    default: return -1;
    }
}

// The fast-update commands and the service tail of the identity answer.
bool BootHasServiceCommands(int mainVersion, int release)
{
    const int required = RequiredBootRelease(mainVersion, 4, 4, 2, 4);
    return required >= 0 && release >= required;
}

bool BootHasPetrolAddFlag(int mainVersion, int release)
{
    const int required = RequiredBootRelease(mainVersion, 6, 6, 4, 6);
    return required >= 0 && release >= required;
}

void SetByte(TVariable& variable, uint8_t value)
{
    variable.SetRawData(std::span<const uint8_t>(&value, 1), true);
}

uint8_t ByteOf(const TVariable& variable) { return static_cast<uint8_t>(variable.IntValue()); }

// Sets a protocol setting for one exchange and puts the previous value back.
class CommandDelayScope {
public:
    // The destructor runs on every exit from the scope, exceptions included, so the delay never
    // outlives its exchange.
    CommandDelayScope(TBaseProtocol& protocol, uint32_t delay) : FProtocol(protocol) { protocol.SetCommandDelay(delay); }
    ~CommandDelayScope() { FProtocol.SetCommandDelay(0); }
    CommandDelayScope(const CommandDelayScope&) = delete;
    CommandDelayScope& operator=(const CommandDelayScope&) = delete;

private:
    TBaseProtocol& FProtocol;
};

class FlagScope {
public:
    // Raises the flag for the scope's lifetime and lowers it on every exit; other code can read it
    // as an in-progress marker.
    explicit FlagScope(std::atomic<bool>& flag) : FFlag(flag) { flag = true; }
    ~FlagScope() { FFlag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    std::atomic<bool>& FFlag;
};

} // namespace

TModuleBootloader::TModuleBootloader(TManager& manager, TTeskProtocol* protocol, TGlobalDevState* uiParent)
    : TBaseModule(manager, protocol),
      FDevState(&manager.InternalDevState()),
      FUIState(uiParent, FDevState),
      FTimerThreadUpdate(std::make_unique<TTimerThread>("TimerThreadUpdate", "ModuleBootloader"))
{
    FInternalUIStates = {&FUIState};
    // The update thread stays off until StartUpdate enables it; each work step sends one record.
    FTimerThreadUpdate->SetInterval(0);
    FTimerThreadUpdate->SetOnWorkStep([this](TTimerThread&) { TimerThreadUpdateWorkStep(); });
}

// Waits for the update thread so that no work step runs on a destroyed module.
TModuleBootloader::~TModuleBootloader() { FTimerThreadUpdate->WaitFor(); }

// ---- module base

bool TModuleBootloader::GetModuleCompatible() const
{
    if (!Enabled()) return false;
    // With a parent, the module is compatible only while the parent is compatible too.
    if (TBaseModule* parent = Parent()) return parent->ModuleCompatible() && InternalModuleCompatible();
    return InternalModuleCompatible();
}

void TModuleBootloader::SetModuleCompatible(bool value)
{
    // exchange(true) sets the flag and returns its old value. A call made while another call is
    // setting compatibility therefore returns without effect, and so does a call that would not
    // change the stored value.
    if (InternalModuleCompatible() == value || FSettingCompatibilityInProgress.exchange(true)) return;
    FlagScope inProgress(FSettingCompatibilityInProgress);
    StoreModuleCompatible(value);
    // Off-line there is no line to be in bootloader mode on; the manager refuses the mode then.
    if (Parent() == nullptr && !(value && Manager().OffLineMode())) Manager().SetBootloaderMode(value);
}

void TModuleBootloader::InitCommunication()
{
    // With a compatible device the bootloader is not probed. Init parameters are read only after a
    // probe that leaves the module compatible.
    if (Manager().DeviceCompatible()) {
        StoreModuleCompatible(false);
        return;
    }
    GetTest(false);
    if (ModuleCompatible()) ReadInitParameters();
}

void TModuleBootloader::TimerThreadWorkStep()
{
    // Each timer step drops bootloader compatibility as soon as the manager has a compatible
    // device again.
    if (Manager().DeviceCompatible()) StoreModuleCompatible(false);
}

// ---- exchanges

TModuleBootloader::Exchange TModuleBootloader::Send(uint8_t code, std::span<const uint8_t> payload,
                                                    uint32_t commandDelay)
{
    // With no protocol the result stays not-ok and nothing is sent.
    Exchange result;
    TBaseProtocol* protocol = Protocol();
    if (protocol == nullptr) return result;
    TCommandArray request;
    request.reserve(payload.size() + 4);
    // Frame layout: preamble, then a length of payload plus 4, then the code, the payload and a
    // closing 0. For example, one payload byte gives a 5-byte request whose length byte is 5.
    request.push_back(protocol->PreambPC());
    request.push_back(static_cast<uint8_t>(payload.size() + 4));
    request.push_back(code);
    request.insert(request.end(), payload.begin(), payload.end());
    request.push_back(0);
    uint32_t written = 0;
    {
        CommandDelayScope delay(*protocol, commandDelay);
        result.ok = protocol->SendAndReceive(request, static_cast<uint32_t>(request.size()), written, result.answer,
                                             result.errorFrame);
    }
    // The result of SkipBecauseOfError is not used here; callers judge the exchange by ok and
    // errorFrame.
    SkipBecauseOfError(result.ok, result.errorFrame);
    return result;
}

TAnswerReader TModuleBootloader::DataOf(const Exchange& exchange)
{
    const auto& a = exchange.answer;
    // Drops the answer's last byte, its check byte, so that Has never counts it as data; an empty
    // answer gives an empty view.
    return TAnswerReader(std::span<const uint8_t>(a.data(), a.empty() ? 0 : a.size() - 1));
}

bool TModuleBootloader::StatusCommand(uint8_t code, std::span<const uint8_t> payload, uint32_t commandDelay,
                                      uint8_t expected)
{
    if (!ModuleCompatible()) return false;
    const Exchange ex = Send(code, payload, commandDelay);
    // True only for a successful exchange whose answer holds offset 3 with the expected status; a
    // short answer counts as failure.
    return ex.ok && DataOf(ex).Has(3) && DataOf(ex).Byte(3) == expected;
}

void TModuleBootloader::CopySection(TSectionName section)
{
    // Copies the section from the device state to the UI side through the logic services; with no
    // logic services nothing is copied.
    if (ILogicServices* logic = Manager().Logic())
        logic->CopyFromDevState(section, TVariableCopyOptions{vcopyReadOnly, vcopyWriteOnly});
}

void TModuleBootloader::RegisterSessionError(const std::string& text) { Manager().RegisterSessionCommandError(text); }

void TModuleBootloader::PurgeReceiveBuffer()
{
    try {
        Manager().ComPort().ClearBuffer(cbRxOnly);
    } catch (const std::exception&) {
        // A port that is gone has nothing to purge; the next exchange reports the fault.
    }
}

void TModuleBootloader::WaitHandlingEvents(uint32_t milliseconds)
{
    // Sleeps in 50 ms slices.
    Manager().CommonServices().Sleep(milliseconds, kWaitStepMs, false);
}

// ---- bootloader commands

bool TModuleBootloader::GetTest(bool repeatCommandIfError)
{
    Exchange ex;
    if (TBaseProtocol* protocol = Protocol()) {
        // The repeat-on-error setting applies only to this probe's exchange.
        TRepeatCommandScope repeat(*protocol, repeatCommandIfError);
        ex = Send(cmdBootGetTest);
    }
    if (!ex.ok) return false;
    const TAnswerReader in = DataOf(ex);
    // A short answer leaves the identity as it was rather than reading past its end.
    if (in.Has(3, 3)) {
        SetByte(FDevState.TestBootMainVersion(), in.Byte(3));
        SetByte(FDevState.TestBootReleaseVersion(), in.Byte(4));
        SetByte(FDevState.TestCompatibleApplicationFamily(), in.Byte(5));
    }
    // The section is copied and the module reconfigured even when a short answer left the identity
    // unchanged.
    CopySection(snBootTest);
    Reconfigure();
    return true;
}

bool TModuleBootloader::GetInfo()
{
    if (!ModuleCompatible()) return false;
    const Exchange ex = Send(cmdBootGetInfo);
    if (!ex.ok) return false;
    DecodeGetInfo(ex);
    CopySection(snDevInfo);
    CopySection(snBootInfo);
    return true;
}

void TModuleBootloader::DecodeGetInfo(const Exchange& exchange)
{
    const size_t len = exchange.answer.size();
    // An answer shorter than kInfoAnswerMinLength is logged and changes nothing.
    if (len < kInfoAnswerMinLength) {
        RegisterSessionError(Format("[B] Decode_GetInfo: [Answer] = %d, Offset = %d, Len = %d, Expected = %d",
                                    {len, 3, len, kInfoAnswerMinLength}));
        return;
    }
    const TAnswerReader in = DataOf(exchange);
    SetByte(FDevState.BootInfoBitOptions(), in.Byte(63));
    TDeviceInfo* device = Device();
    if (device == nullptr) return;
    // The identity record is read from the answer without its check byte.
    const auto record = ReadIdentityRecord(std::span<const uint8_t>(exchange.answer.data(), len - 1));
    if (!record) return;
    // The identity is the program's, read by the UI: written under the variables' lock, also when
    // the manager's search finds the bootloader.
    TVariablesLockGuard lock(VariablesLock());
    device->AssignIdentityRecord(*record);
    const int main = record->BootMainVersion;
    const int release = record->BootReleaseVersion;
    // Both flags are reset first, so an answer too short for their bytes leaves them at 0 instead
    // of keeping earlier values.
    SetByte(device->TesterServiceMode(), 0);
    SetByte(device->TesterNoPetrolAdd(), 0);
    // Each field is taken only when the answer holds it: a 65-byte answer ends with its check
    // byte where the hardware type would be.
    if (in.Has(64)) {
        const uint8_t hw = in.Byte(64);
        // Hardware type is bits 1 and 2 of the byte, plus one. For example, 0x05 shifted right
        // once is 2, masked with 3 is still 2, giving type 3.
        SetByte(device->HardwareType(), static_cast<uint8_t>(((hw >> 1) & 0x03) + 1));
        // On bootloaders with service commands, the same whole byte also becomes the service mode.
        if (BootHasServiceCommands(main, release)) SetByte(device->TesterServiceMode(), hw);
    }
    // The four minimum-software bytes at offsets 65 to 68 are taken only from bootloaders with
    // service commands.
    if (BootHasServiceCommands(main, release) && in.Has(65, 4)) {
        SetByte(device->MinSoftVer_Major(), in.Byte(65));
        SetByte(device->MinSoftVer_Minor(), in.Byte(66));
        SetByte(device->MinSoftVer_Release(), in.Byte(67));
        SetByte(device->MinSoftVer_Build(), in.Byte(68));
    }
    if (BootHasPetrolAddFlag(main, release) && in.Has(69)) SetByte(device->TesterNoPetrolAdd(), in.Byte(69));
}

bool TModuleBootloader::ResetECU() { return StatusCommand(cmdBootResetECU, {}, 0, kAccepted); }

bool TModuleBootloader::DoAction(int action)
{
    if (!ModuleCompatible()) return false;
    if (action < doACT_BOOT_readEmergencyActive || action > doACT_BOOT_allowReturnUartTo9600)
        RegisterSessionError(Format("[B] Prepare_DoAction {case}: Param = %d", {action}));
    const uint8_t code = static_cast<uint8_t>(action);
    const Exchange ex = Send(cmdBootDoAction, std::span<const uint8_t>(&code, 1));
    if (!ex.ok) return false;
    DecodeDoAction(ex);
    return true;
}

void TModuleBootloader::DecodeDoAction(const Exchange& exchange)
{
    const size_t len = exchange.answer.size();
    const TAnswerReader in = DataOf(exchange);
    // Decoding follows the action the device echoed at offset 3, not the one that was sent.
    const int echoed = in.Byte(3);
    switch (echoed) {
    case doACT_BOOT_readEmergencyActive:
    case doACT_BOOT_clearEmergencyActive:
        // len counts every byte up to and including the check byte. Six means preamble, length,
        // code, echo, one data byte at offset 4, and check.
        if (len >= 6) {
            SetByte(FDevState.BootInfoBitOptions(), in.Byte(4));
            CopySection(snBootInfo);
        } else {
            RegisterSessionError(Format(
                "[B] Decode_DoAction {1B}: Param = %d, [Answer] = %d, Offset = %d, Len = %d, Expected = %d",
                {echoed, len, 4, len, 6}));
        }
        break;
    case doACT_BOOT_blockReturnUartTo9600:
    case doACT_BOOT_allowReturnUartTo9600:
        // These actions carry no data: four bytes up to the echo, plus the check byte, make 5.
        if (len < 5)
            RegisterSessionError(Format(
                "[BOOT] Decode_DoAction {0B}: Param = %d, [Answer] = %d, Offset = %d, Len = %d, Expected = %d",
                {echoed, len, 4, len, 5}));
        break;
    default:
        RegisterSessionError(Format("[B] Decode_DoAction {case}: Param = %d", {echoed}));
        break;
    }
}

bool TModuleBootloader::ErrorStatusCommand(uint8_t code, bool& error, uint8_t& status)
{
    error = false;
    status = 0;
    if (!ModuleCompatible()) return false;
    // A mass erase gets a 3000 ms command delay; every other code gets none.
    const Exchange ex = Send(code, {}, code == cmdBootFlashMassErase ? kMassEraseDelayMs : 0);
    const TAnswerReader in = DataOf(ex);
    status = in.Byte(2);
    // On a failed exchange, error is set, status keeps the byte at offset 2, and the call returns
    // false. Otherwise status becomes the byte at offset 3, and success means it is 0.
    error = !ex.ok;
    if (error) return false;
    status = in.Byte(3);
    return in.Has(3) && status == 0;
}

bool TModuleBootloader::FlashMassErase(bool& error, uint8_t& status)
{
    return ErrorStatusCommand(cmdBootFlashMassErase, error, status);
}

bool TModuleBootloader::EepromSetFirstTimeFlag(bool& error, uint8_t& status)
{
    return ErrorStatusCommand(cmdBootEepromSetFirstTimeFlag, error, status);
}

bool TModuleBootloader::EepromReadSpecialArea()
{
    // Status 0 means the area was read; only then is the section copied.
    if (!StatusCommand(cmdBootEepromReadSpecialArea, {}, 0, 0)) return false;
    CopySection(snBootSpecial);
    return true;
}

bool TModuleBootloader::EepromWriteSpecialSector(uint8_t sector, const std::array<uint8_t, 4>& data)
{
    // Payload is the sector number followed by its four data bytes, five bytes in all, sent with
    // the flash-write delay.
    const uint8_t payload[] = {sector, data[0], data[1], data[2], data[3]};
    return StatusCommand(cmdBootEepromWriteSpecialSector, payload, kFlashWriteDelayMs, 0);
}

bool TModuleBootloader::FlashReadCommon1(uint8_t len)
{
    if (!ModuleCompatible()) return false;
    const Exchange ex = Send(cmdBootFlashReadCommon1, std::span<const uint8_t>(&len, 1));
    if (!ex.ok) return false;
    TDeviceInfo* device = Device();
    const TAnswerReader in = DataOf(ex);
    // Bytes 3 to 7 are taken only when the answer holds all five of them.
    if (device != nullptr && in.Has(3, 5)) {
        SetByte(device->TesterProductName(), in.Byte(3));
        SetByte(device->TesterKitType(), in.Byte(4));
        SetByte(device->TesterApplicationType(), in.Byte(5));
        SetByte(device->TesterHardwareCylinders(), in.Byte(6));
        SetByte(device->TesterEmulatorType(), in.Byte(7));
        // The service-mode and petrol bytes are taken only when len asked for them and the answer
        // actually holds them.
        if (len > 5 && in.Has(8)) SetByte(device->TesterServiceMode(), in.Byte(8));
        if (len > 6 && in.Has(9)) SetByte(device->TesterNoPetrolAdd(), in.Byte(9));
    }
    // The section is copied even when the answer was too short to take anything.
    CopySection(snDevInfo);
    return true;
}

bool TModuleBootloader::FlashWriteCommon1(uint8_t len)
{
    TDeviceInfo* device = Device();
    if (device == nullptr) return false;
    // Five base bytes, plus service mode when len is over 5 and the petrol flag when len is over
    // 6, in the order FlashReadCommon1 reads them.
    std::vector<uint8_t> payload{ByteOf(device->TesterProductName()), ByteOf(device->TesterKitType()),
                                 ByteOf(device->TesterApplicationType()), ByteOf(device->TesterHardwareCylinders()),
                                 ByteOf(device->TesterEmulatorType())};
    if (len > 5) payload.push_back(ByteOf(device->TesterServiceMode()));
    if (len > 6) payload.push_back(ByteOf(device->TesterNoPetrolAdd()));
    return StatusCommand(cmdBootFlashWriteCommon1, payload, kFlashWriteDelayMs, 0);
}

bool TModuleBootloader::FlashReadCommon2()
{
    if (!ModuleCompatible()) return false;
    const uint8_t len = 7;
    const Exchange ex = Send(cmdBootFlashReadCommon2, std::span<const uint8_t>(&len, 1));
    if (!ex.ok) return false;
    TDeviceInfo* device = Device();
    const TAnswerReader in = DataOf(ex);
    if (device != nullptr && in.Has(3, 7)) {
        device->TesterSerialNumber().SetRawData(in.Bytes(3, 4), true);
        SetByte(device->TesterProductionYear(), in.Byte(7));
        SetByte(device->TesterProductionMonth(), in.Byte(8));
        SetByte(device->TesterProductionDay(), in.Byte(9));
    }
    CopySection(snDevInfo);
    return true;
}

bool TModuleBootloader::FlashWriteCommon2()
{
    TDeviceInfo* device = Device();
    if (device == nullptr) return false;
    // The serial number is padded or cut to exactly 4 bytes, so the payload is always 7 bytes with
    // the three date bytes.
    std::vector<uint8_t> payload = device->TesterSerialNumber().RawData();
    payload.resize(4, 0);
    payload.push_back(ByteOf(device->TesterProductionYear()));
    payload.push_back(ByteOf(device->TesterProductionMonth()));
    payload.push_back(ByteOf(device->TesterProductionDay()));
    return StatusCommand(cmdBootFlashWriteCommon2, payload, kFlashWriteDelayMs, 0);
}

bool TModuleBootloader::ChangeBaudRate(TBaudRateType baudRate)
{
    // Refused without any exchange when the bootloader release is too old for fast update.
    if (!CheckFastUpdateAvailable()) return false;
    const uint8_t code = baudRate;
    return StatusCommand(cmdBootChangeBaudRate, std::span<const uint8_t>(&code, 1), 0, kAccepted);
}

bool TModuleBootloader::GoToAppService()
{
    TDeviceInfo* device = Device();
    // Refused when there is no device or its bootloader lacks service commands; the version is
    // read through UserRead.
    if (device == nullptr || !UserRead([device] {
            return BootHasServiceCommands(device->BootMainVersion().IntValue(), device->BootReleaseVersion().IntValue());
        }))
        return false;
    return StatusCommand(cmdBootGoToAppService, {}, 0, kAccepted);
}

// ---- entering and leaving the bootloader

bool TModuleBootloader::PrepareBootloader(std::string& error)
{
    TManager& manager = Manager();
    // The port is opened only when on-line and closed; a failed open is logged, and the outcome is
    // left to the exchanges below.
    if (!manager.OffLineMode() && !manager.ComPort().IsOpen()) {
        try {
            manager.ComPort().Open();
        } catch (const std::exception& e) {
            // The bootloader's answer below decides; the open error only goes to the history.
            LogHistoryFrom("Bootloader", std::string("PrepareBootloader: ") + e.what());
        }
    }
    {
        FlagScope inProgress(FPrepareBootloaderInProgress);
        TDeviceInfo* device = Device();
        // Coming from the application, the device is asked to jump to the bootloader. The code
        // then waits 500 ms for it to start and drops whatever is left in the receive buffer.
        if (!manager.BootloaderMode() && device != nullptr) {
            device->GetTest(true);
            device->GetInfo();
            device->GoToBootloader();
            WaitHandlingEvents(kBootloaderStartMs);
            PurgeReceiveBuffer();
        }
        // The bootloader's test and info run in both cases. Success is judged only by the
        // manager's bootloader mode afterwards.
        GetTest(true);
        GetInfo();
    }
    if (manager.BootloaderMode()) {
        error.clear();
        return true;
    }
    error = _("Bootloader does not respond.");
    return false;
}

bool TModuleBootloader::PrepareApplication(std::string& error)
{
    TManager& manager = Manager();
    if (!manager.BootloaderMode()) {
        error = _("Bootloader error or device not connected");
        return false;
    }
    bool accepted = false;
    bool result = false;
    {
        FlagScope inProgress(FPrepareApplicationInProgress);
        // The emergency state is cleared first. The check below reads the UI-side bit that
        // DecodeDoAction's section copy refreshed, and the ECU is not reset while that bit is
        // still set.
        DoAction(doACT_BOOT_clearEmergencyActive);
        if (FUIState.EmergencyActive().Enabled()) {
            error = _("Problem with restarting ECU.");
            return false;
        }
        accepted = ResetECU();
        // Waits 1500 ms for the application to start, then drops what the bootloader left in the
        // buffer.
        WaitHandlingEvents(kApplicationStartMs);
        PurgeReceiveBuffer();
        TDeviceInfo* device = Device();
        result = accepted && device != nullptr && device->GetTest(true);
    }
    // Bootloader mode is left as soon as the reset was accepted, even if the device then fails its
    // test. That failure also clears device compatibility.
    if (accepted) manager.SetBootloaderMode(false);
    if (result) {
        error.clear();
        return true;
    }
    manager.SetDeviceCompatible(false);
    error = _("ECU does not respond after reset.");
    return false;
}

bool TModuleBootloader::CheckFastUpdateAvailableMinVer(std::string& required) const
{
    required.clear();
    TDeviceInfo* device = Device();
    // With no device the check passes and required stays empty.
    if (device == nullptr) return true;
    // The identity is the polling thread's to write; the update page asks from the UI thread.
    const auto [main, release] =
        UserRead([device] { return std::pair{device->BootMainVersion().IntValue(), device->BootReleaseVersion().IntValue()}; });
    // Example: main version 5 with release 3 needs release 4, so required becomes " 5.4" and the
    // result is false. Unknown main versions need nothing.
    const int needed = RequiredBootRelease(main, 4, 4, 2, 4);
    if (needed >= 0 && release < needed)
        required = Format(" %d.%d", {main, needed});
    return required.empty();
}

bool TModuleBootloader::CheckFastUpdateAvailable() const
{
    std::string required;
    return CheckFastUpdateAvailableMinVer(required);
}

std::string TModuleBootloader::GetEmergencyActiveStatus() const
{
    // The three emergency bits, in the order active, user, CRC.
    return Format(" [%d/%d/%d]", {FUIState.EmergencyActive().Enabled(), FUIState.EmergencyAct_USER().Enabled(),
                                  FUIState.EmergencyAct_CRC().Enabled()});
}

// ---- firmware update

void TModuleBootloader::SetMinimumFirmwareVersions(std::string gasEcu, std::string adapter)
{
    FMinVerGasEcu = std::move(gasEcu);
    FMinVerAdapter = std::move(adapter);
}

bool TModuleBootloader::CheckUpdateFile(TUpdateFile& file, std::string& error, bool refresh)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file.FullPath, ec)) {
        // A missing file clears every earlier result for it.
        file.Exists = false;
        file.Valid = false;
        file.Contents.reset();
        error = _("file not found");
        return false;
    }
    // Without refresh, a file already known to exist is not read again; the call returns false and
    // leaves its earlier Valid as it was.
    if (!refresh && file.Exists) return false;
    file.Exists = true;
    file.Valid = false;
    file.Contents.reset();

    const TUpdateFileRead read = FUpdateFileStore->Read(file.FullPath);
    if (read.HasTrailer) {
        const TUpdateTrailer& trailer = read.Trailer;
        // Trailer fields are filled before the error check, so they stay visible even when the
        // read then reports an error.
        file.Device = trailer.Device;
        file.Bootloader = trailer.Bootloader;
        file.Info = _("Bootloader:") + Format(" %d", {trailer.Bootloader});
        file.Firmware = FirmwareVersionText(trailer);
        file.ReleaseDate = DecodeShortDate(trailer.Date) + " " + trailer.Time;
    }
    // Refused before anything is erased: a file gone since, too large, without a program, or one
    // whose last record could not be read whole.
    if (!read.Error.empty()) {
        if (!read.Exists) file.Exists = false;
        error = read.Error;
        return false;
    }
    file.Contents = read.Contents;
    const TUpdateTrailer& trailer = read.Trailer;

    TDeviceInfo* device = Device();
    // Off-line any bootloader matches. On-line, the file's bootloader number must equal the
    // device's main bootloader version.
    const bool bootloaderMatches =
        Manager().OffLineMode() ||
        (device != nullptr && UserRead([device] { return device->BootMainVersion().IntValue(); }) == file.Bootloader);
    std::optional<TFirmwareVersion> minimum;
    // Only the two known product families have a minimum; for any other device the minimum stays
    // empty and the file is invalid.
    if (file.Device == kProductFamilyTesk)
        minimum = ParseFirmwareVersion(FMinVerGasEcu);
    else if (file.Device == kProductFamilyAdapter)
        minimum = ParseFirmwareVersion(FMinVerAdapter);
    // Versions compare as numbers: release 10 is newer than release 3.
    file.Valid = bootloaderMatches && minimum && !(FirmwareVersionOf(trailer) < *minimum);
    return file.Valid;
}

void TModuleBootloader::SetUpdateError(const std::string& text)
{
    std::lock_guard lock(FUpdateLock);
    FUpdateError = text;
}

std::string TModuleBootloader::UpdateError() const
{
    std::lock_guard lock(FUpdateLock);
    return FUpdateError;
}

void TModuleBootloader::StartUpdate(const TUpdateFile& file)
{
    // A previous update's step must not run on the new image.
    FTimerThreadUpdate->SetEnabled(false);
    // The bytes the check passed: the file may have been replaced or cut since. A file that was
    // never checked is read and checked here, once.
    std::vector<uint8_t> data;
    std::string failure;
    if (file.Contents) {
        data = *file.Contents;
    } else {
        const TUpdateFileRead read = ReadUpdateFile(file.FullPath);
        if (!read.Exists)
            failure = _("Error while reading update file.");
        else if (!read.Error.empty())
            failure = read.Error;
        else
            data = *read.Contents;
    }
    // A failed read gives size 0, so every record count below comes out 0.
    const size_t size = failure.empty() ? data.size() : 0;
    {
        std::lock_guard lock(FUpdateLock);
        FUpdateStreamIn = failure.empty() ? std::move(data) : std::vector<uint8_t>{};
        FUpdatePosition = 0;
        FUpdateError = failure;
    }
    // The trailer is excluded from the image. FUpdateMax rounds down and FUpdateRecords rounds up:
    // an image two and a half records long gives 2 and 3.
    const size_t imageSize = size > kUpdateTrailerSize ? size - kUpdateTrailerSize : 0;
    FUpdateMax = static_cast<int>(imageSize / kUpdateRecordSize);
    FUpdateRecords = static_cast<int>((imageSize + kUpdateRecordSize - 1) / kUpdateRecordSize);
    FUpdateConfirmed = 0;
    FUpdateStep = 0;
    FUpdateActErrRepeatCnt = 0;
    FUpdatePrevErrRepeatCnt = 0;
    FUpdateSumErrRepeatCnt = 0;
    if (!failure.empty()) {
        // Refused before the first record, never taken for a finished update.
        FUpdateInProgress = false;
        FUpdateFinished = true;
        NotifyUpdateFinished();
        return;
    }
    // The flags are set before the thread is enabled, so its first step already sees an update in
    // progress.
    FUpdateFinished = false;
    FUpdateInProgress = true;
    FTimerThreadUpdate->SetEnabled(true);
}

bool TModuleBootloader::ProgramBinaryFile()
{
    if (ModuleCompatible()) return SendUpdateRecord();
    // Losing the bootloader is a failure, never an empty (successful) result.
    std::lock_guard lock(FUpdateLock);
    if (FUpdateError.empty()) FUpdateError = _("Error while sending new program to ECU");
    return false;
}

bool TModuleBootloader::SendUpdateRecord()
{
    std::array<uint8_t, kUpdateRecordSize> record{};
    {
        std::unique_lock lock(FUpdateLock);
        // Once the position reaches the start of the trailer, every record has been sent and the
        // update ends with the success text.
        const size_t imageEnd = FUpdateStreamIn.size() - kUpdateTrailerSize;
        if (FUpdatePosition >= imageEnd) {
            FUpdateError = _("Update finished successfully.") + "!";
            lock.unlock();
            StopUpdate();
            return true;
        }
        const size_t count = std::min(kUpdateRecordSize, FUpdateStreamIn.size() - FUpdatePosition);
        // A record cut short by the end of the data is an error; it is never padded.
        if (count < kUpdateRecordSize) {
            FUpdateError = _("Error while reading update file.");
            return false;
        }
        // A record running into the trailer is sent whole, trailer bytes included.
        std::copy_n(FUpdateStreamIn.begin() + static_cast<std::ptrdiff_t>(FUpdatePosition), kUpdateRecordSize,
                    record.begin());
        FUpdatePosition += kUpdateRecordSize;
    }
    // The device appends each record it receives where the last one ended: a record that may
    // have arrived is never sent again on a time-out, or the image would hold it twice.
    Exchange ex;
    if (TBaseProtocol* protocol = Protocol()) {
        TSendOnceScope once(*protocol);
        ex = Send(cmdBootUpdateRecord, record);
    }
    if (!ex.ok) {
        SetUpdateError(_("Error while sending new program to ECU"));
        return false;
    }
    const TAnswerReader in = DataOf(ex);
    // An answer too short to carry the record status counts as a refusal.
    if (in.Has(4) && in.Byte(4) == 0) {
        FUpdateActErrRepeatCnt = 0;
        ++FUpdateConfirmed;
        return true;
    }
    // Refusals are counted in total and per run; a new run starts after any accepted record.
    ++FUpdateSumErrRepeatCnt;
    if (FUpdateActErrRepeatCnt == 0) FUpdatePrevErrRepeatCnt = 0;
    ++FUpdatePrevErrRepeatCnt;
    const int run = ++FUpdateActErrRepeatCnt;
    // While the run stays below kMaxRecordRefusals, the position steps back so that the next work
    // step resends the same record, and the step count is undone.
    if (run < kMaxRecordRefusals) {
        {
            std::lock_guard lock(FUpdateLock);
            FUpdatePosition -= kUpdateRecordSize;
        }
        --FUpdateStep;
        return true;
    }
    // After too many refusals, the error shows the status bytes at offsets 4 and 5 (0xFF is passed
    // for a missing byte) and the three counters.
    SetUpdateError(Format("%s (A4:%d, A5:%d) [a:%d/p:%d/s:%d]",
                          {_("Error while sending new program to ECU"), in.Byte(4, 0xFF), in.Byte(5, 0xFF), run,
                           FUpdatePrevErrRepeatCnt.load(), FUpdateSumErrRepeatCnt.load()}));
    return false;
}

void TModuleBootloader::TimerThreadUpdateWorkStep()
{
    // A step that runs after the update stopped only marks it finished and notifies again.
    if (!FUpdateInProgress) {
        FUpdateFinished = true;
        NotifyUpdateFinished();
        return;
    }
    ++FUpdateStep;
    // A failed record stops the update at once. StopUpdate clears FUpdateInProgress, so the
    // completion check below is skipped.
    if (!ProgramBinaryFile()) StopUpdate();
    bool imageSent = false;
    {
        std::lock_guard lock(FUpdateLock);
        // The image is sent once the position has reached the trailer.
        imageSent = FUpdatePosition + kUpdateTrailerSize >= FUpdateStreamIn.size();
    }
    if (FUpdateInProgress && imageSent) {
        // Success is every record of the image accepted by the device, nothing less.
        if (FUpdateConfirmed != FUpdateRecords) SetUpdateError(_("Error while sending new program to ECU"));
        // Progress is shown as full when the image is done.
        FUpdateStep = FUpdateMax.load();
        StopUpdate();
    }
}

void TModuleBootloader::StopUpdate()
{
    // Flags are set before the thread is disabled and the handler called, so the handler always
    // sees a finished update.
    FUpdateInProgress = false;
    FUpdateFinished = true;
    FTimerThreadUpdate->SetEnabled(false);
    NotifyUpdateFinished();
}

void TModuleBootloader::SetOnUpdateFinished(std::function<void()> handler)
{
    std::lock_guard lock(FOnUpdateFinishedLock);
    FOnUpdateFinished = std::move(handler);
}

void TModuleBootloader::NotifyUpdateFinished()
{
    // Called under the lock, so that whoever replaces the handler (a page going away) knows
    // afterwards that the old one is not running.
    std::lock_guard lock(FOnUpdateFinishedLock);
    if (FOnUpdateFinished) FOnUpdateFinished();
}

void TModuleBootloader::CancelUpdate()
{
    // Only a running update can be cancelled; after it stops, its earlier result stays.
    if (!FUpdateInProgress) return;
    // The reason is there before anyone can see the update finished.
    SetUpdateError(_("Update cancelled"));
    StopUpdate();
}

} // namespace tesk
