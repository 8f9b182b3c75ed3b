#pragma once
// The device module of the bootloaders of the controller and the OBD adapter: it recognises a
// bootloader answering instead of an application (which puts the device manager into bootloader
// mode), reads the bootloader's identity, brings the application into its bootloader and back,
// offers the bootloader's flash, EEPROM, factory-data and baud-rate commands, and programs
// firmware update files record by record on a worker thread of its own.
//
// Threads. The identity commands run on the polling and port-search threads, PrepareBootloader and
// PrepareApplication on the UI thread (the caller has stopped the polling thread), the records on
// the update thread. Exchanges are serialised by the port's lock. The update state is written by
// the update thread and read by the UI: flags and counters are atomics, the error text and the
// image sit behind FUpdateLock, and the error is always written before UpdateFinished is set.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "Link/AnswerReader.h"
#include "Device/BaseModule.h"
#include "Device/BaudRateChange.h"
#include "Bootloader/BootloaderState.h"
#include "Device/DeviceInfo.h"
#include "Link/Protocol.h"
#include "Link/TimerThread.h"
#include "Bootloader/UpdateFile.h"
#include "Bootloader/UpdateFileStore.h"

namespace tesk {

class TGlobalUIState;

// Bootloader command codes.
enum TBootloaderCommand : uint8_t {
    cmdBootGetTest = 1,
    cmdBootGetInfo = 2,
    cmdBootResetECU = 3,
    cmdBootDoAction = 4,
    cmdBootUpdateRecord = 5,
    cmdBootFlashMassErase = 6,
    cmdBootEepromSetFirstTimeFlag = 12,
    cmdBootEepromReadSpecialArea = 13,
    cmdBootEepromWriteSpecialSector = 15,
    cmdBootFlashReadCommon1 = 16,
    cmdBootFlashWriteCommon1 = 17,
    cmdBootFlashReadCommon2 = 18,
    cmdBootFlashWriteCommon2 = 19,
    cmdBootChangeBaudRate = 24,
    cmdBootGoToAppService = 25,
};

class TModuleBootloader : public TBaseModule, public IBaudRateChange {
public:
    // A record refused this many times in a row ends the update.
    static constexpr int kMaxRecordRefusals = 5;
    // The shortest identity answer (whole frame) the decoder accepts.
    static constexpr size_t kInfoAnswerMinLength = 65;

    // The device-side variables go into the manager's device state, the UI-side twins into
    // uiParent (the logic's UI state). protocol is the bootloader framing (0xBE/0xBF).
    TModuleBootloader(TManager& manager, TTeskProtocol* protocol, TGlobalDevState* uiParent);
    // Waits for the update thread to end.
    ~TModuleBootloader() override;

    TDevStateBootloader& DevState() { return FDevState; }
    TUIStateBootloader& UIState() { return FUIState; }
    // The identity of the device whose bootloader is addressed; set by the application logic,
    // not owned.
    TDeviceInfo* Device() const { return FDevice.load(); }
    void SetDevice(TDeviceInfo* value) { FDevice = value; }
    bool ExternalBlocked() const { return FExternalBlocked.load(); }
    void SetExternalBlocked(bool value) { FExternalBlocked = value; }
    bool PrepareBootloaderInProgress() const { return FPrepareBootloaderInProgress.load(); }
    bool PrepareApplicationInProgress() const { return FPrepareApplicationInProgress.load(); }

    // ---- module base
    bool GetModuleCompatible() const override;
    // Ignored when unchanged or while a change runs; a top-level module drives the manager's
    // bootloader mode instead of its device-compatible state.
    void SetModuleCompatible(bool value) override;
    bool ChangeCompatiblityAllowed() const override { return false; }
    std::string GetModuleName() const override { return kModuleNameBootloader; }
    void InitCommunication() override;
    void ReadInitParameters() override { GetInfo(); }
    void TimerThreadWorkStep() override;
    void PrepareFileSections(TSectionNames& /*sections*/) override {}
    void AddRecorderVariables(TVariableRecList& /*recList*/) override {}
    void IsVariableRecordable(const TVariable& /*variable*/, bool& /*available*/) override {}
    void WriteAllParameters(TDataTransferOptions /*dataOptions*/) override {}

    // ---- bootloader commands: false without sending while the module is not compatible
    // (GetTest excepted), else the exchange's result after the module base's error check.
    bool GetTest(bool repeatCommandIfError);
    bool GetInfo();
    bool ResetECU();
    bool DoAction(int action);
    bool FlashMassErase(bool& error, uint8_t& status);
    bool EepromSetFirstTimeFlag(bool& error, uint8_t& status);
    bool EepromReadSpecialArea();
    bool EepromWriteSpecialSector(uint8_t sector, const std::array<uint8_t, 4>& data);
    bool FlashReadCommon1(uint8_t len);
    bool FlashWriteCommon1(uint8_t len);
    bool FlashReadCommon2();
    bool FlashWriteCommon2();
    bool ChangeBaudRate(TBaudRateType baudRate) override;
    bool GoToAppService();

    // ---- entering and leaving the bootloader (UI thread; the texts are translated)
    bool PrepareBootloader(std::string& error);
    bool PrepareApplication(std::string& error);
    // Required := " %d.%d" (main version and the release it needs) when the bootloader is too
    // old for the fast baud rate; true when Required is empty.
    bool CheckFastUpdateAvailableMinVer(std::string& required) const;
    bool CheckFastUpdateAvailable() const;
    bool FirmwareUpdateInProgress() const override { return UpdateInProgress(); }
    bool FastFirmwareUpdateAvailable() const override { return CheckFastUpdateAvailable(); }
    bool ProgramsFirmware() const override { return true; }
    // " [%d/%d/%d]": the emergency bit and its USER and CRC causes.
    std::string GetEmergencyActiveStatus() const;

    // ---- firmware update
    // The lowest firmware an update file for the controller (99) or the adapter (98) must carry,
    // as the edition gives them ("4.0B r1").
    void SetMinimumFirmwareVersions(std::string gasEcu, std::string adapter);
    // Fills file from its trailer and says whether it may be programmed into the connected device.
    // error is written only on a failure of the file itself. The file is read through the
    // module's store: again only when it changed on disk.
    bool CheckUpdateFile(TUpdateFile& file, std::string& error, bool refresh);
    // Where the checks read update files; shared with whatever reads them ahead, off the UI thread.
    const std::shared_ptr<TUpdateFileStore>& UpdateFileStore() const { return FUpdateFileStore; }
    // Starts the update thread on the bytes the file's check read (file.Contents); a file never
    // checked is read and checked here. A refused file finishes at once with the reason.
    void StartUpdate(const TUpdateFile& file);
    // Sends the next record when the module is compatible.
    bool ProgramBinaryFile();
    // One step of the update thread.
    void TimerThreadUpdateWorkStep();
    void StopUpdate();
    void CancelUpdate();

    int UpdateMax() const { return FUpdateMax.load(); }
    int UpdateStep() const { return FUpdateStep.load(); }
    std::string UpdateError() const;
    int UpdateActErrRepeatCnt() const { return FUpdateActErrRepeatCnt.load(); }
    int UpdatePrevErrRepeatCnt() const { return FUpdatePrevErrRepeatCnt.load(); }
    int UpdateSumErrRepeatCnt() const { return FUpdateSumErrRepeatCnt.load(); }
    bool UpdateInProgress() const { return FUpdateInProgress.load(); }
    void SetUpdateInProgress(bool value) { FUpdateInProgress = value; }
    bool UpdateFinished() const { return FUpdateFinished.load(); }
    void SetUpdateFinished(bool value) { FUpdateFinished = value; }
    // Called each time the update finishes (on the update thread, or on the caller's for a cancel),
    // after its error text is set: a page can take the end at once instead of at its next look.
    // Once a new handler (or none) is set, the old one is no longer running.
    void SetOnUpdateFinished(std::function<void()> handler);
    TTimerThread& TimerThreadUpdate() { return *FTimerThreadUpdate; }

private:
    struct Exchange {
        bool ok = false;
        bool errorFrame = false;
        TAnswerArray answer;
    };
    // Sends [start][length][code][payload][sum] with the command delay for this exchange only,
    // and applies the module base's error check.
    Exchange Send(uint8_t code, std::span<const uint8_t> payload = {}, uint32_t commandDelay = 0);
    // An answer's bytes without its check byte.
    static TAnswerReader DataOf(const Exchange& exchange);
    bool StatusCommand(uint8_t code, std::span<const uint8_t> payload, uint32_t commandDelay, uint8_t expected);
    bool ErrorStatusCommand(uint8_t code, bool& error, uint8_t& status);
    void DecodeGetInfo(const Exchange& exchange);
    void DecodeDoAction(const Exchange& exchange);
    void CopySection(TSectionName section);
    void RegisterSessionError(const std::string& text);
    void PurgeReceiveBuffer();
    void WaitHandlingEvents(uint32_t milliseconds);
    bool SendUpdateRecord();
    void SetUpdateError(const std::string& text);
    void NotifyUpdateFinished();

    TDevStateBootloader FDevState;
    TUIStateBootloader FUIState;
    std::atomic<TDeviceInfo*> FDevice{nullptr};
    std::atomic<bool> FSettingCompatibilityInProgress{false};
    std::atomic<bool> FExternalBlocked{false};
    std::atomic<bool> FUpdateFinished{false};
    std::atomic<bool> FPrepareBootloaderInProgress{false};
    std::atomic<bool> FUpdateInProgress{false};
    std::atomic<bool> FPrepareApplicationInProgress{false};

    mutable std::mutex FUpdateLock;
    std::vector<uint8_t> FUpdateStreamIn; // guarded by FUpdateLock
    size_t FUpdatePosition = 0;           // guarded by FUpdateLock
    std::string FUpdateError;             // guarded by FUpdateLock
    std::atomic<int> FUpdateMax{0};
    // Records of the image (the last may run into the trailer) and those the device accepted.
    std::atomic<int> FUpdateRecords{0};
    std::atomic<int> FUpdateConfirmed{0};
    std::atomic<int> FUpdateStep{0};
    std::atomic<int> FUpdateActErrRepeatCnt{0};
    std::atomic<int> FUpdatePrevErrRepeatCnt{0};
    std::atomic<int> FUpdateSumErrRepeatCnt{0};

    std::mutex FOnUpdateFinishedLock;
    std::function<void()> FOnUpdateFinished; // guarded by FOnUpdateFinishedLock

    const std::shared_ptr<TUpdateFileStore> FUpdateFileStore = std::make_shared<TUpdateFileStore>();

    std::string FMinVerGasEcu = "4.0a r1";
    std::string FMinVerAdapter = "2.0a r1";

    // Last member: its thread is stopped first when the module goes.
    std::unique_ptr<TTimerThread> FTimerThreadUpdate;
};

} // namespace tesk
