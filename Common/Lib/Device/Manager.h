#pragma once
// The device manager: owns the serial port and the polling thread, holds the device modules in
// creation order, the connection modes (off-line, bootloader, device compatible), the queue of
// pending settings writes, the communication errors of the current connection and the one-shot
// flags through which the worker tells the UI timer what to refresh.
//
// Threads and locks. The worker step runs on the polling thread; ChangePort and InitCommunication
// run there (reconnect) or on the UI thread (connect command, port search). Four re-entrant
// locks, always taken in this order: the manager's lock (AtomicSection), the device state's lock
// (DeviceStateLock), the variables' global lock (VariablesLock), the serial port's lock (LockOrder.h
// checks the order). The device state's lock comes with the manager's lock (every hold of the
// manager's lock holds it too) but is let go of while its holder is on the serial line: the
// device-side variables are written only off the line (answers are decoded after the exchange),
// so the UI's copies from the device side take it alone and never wait for the line. The manager's lock
// is held for the module walk and, separately, for the flush; the polling thread lets go of it
// across its reconnect pause, which has nothing to keep the UI waiting for. The pending-write
// queue has a leaf
// lock of its own; the flush holds the variables' lock only around each copy between the UI and
// the device side, never across a serial exchange, so a user's edit never waits for the line.
// The worker never waits on the UI thread: it leaves one-shot flags that the UI timer reads and
// clears. Disabling the polling thread while holding the manager's lock would wait for a step
// that cannot start: lock checks fail it at once.
#include "Device/BaseModule.h"
#include "Model/BaseSettings.h"
#include "Link/ComMultiPort.h"
#include "Device/DataRecorderInterface.h"
#include "Model/DevState.h"
#include "Device/LogicServices.h"
#include "Model/PendingWrites.h"
#include "Model/SectionNames.h"
#include "Link/SessionErrors.h"
#include "Link/TimerThread.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tesk {

class TCommon;

// One queued settings write as observed from outside. Sections collects the requests' bits; the
// flush does not use them.
struct TPendingSettingsWrite {
    TPendingWriteTarget* Target = nullptr;
    uint32_t Sections = 0;
};

class TManager : public ISessionErrorSink {
public:
    using TClock = std::chrono::steady_clock;
    // The queue is written this long after the last request.
    static constexpr std::chrono::milliseconds kPendingWriteDelay{500};
    // The worker's pause after a failed reconnect attempt.
    static constexpr std::chrono::milliseconds kReconnectPause{500};
    // How many error lines the question shows.
    static constexpr size_t kShownSessionErrors = 5;

    // The port over the system's serial layer, or over the given device (tests). The first
    // manager created becomes the program's device manager (DeviceManager()).
    explicit TManager(std::shared_ptr<IComPortDevice> portDevice = nullptr);
    // Stops the polling thread first.
    ~TManager() override;
    TManager(const TManager&) = delete;
    TManager& operator=(const TManager&) = delete;

    TComMultiPort& ComPort() { return *FComPort; }
    TTimerThread& TimerThread() { return *FTimerThread; }
    // The manager's lock, first in the lock order (LockOrder.h).
    TRankedMutex& AtomicSection() { return FAtomicSection; }
    // Guards the device-side variables; taken with the manager's lock, let go of on the line.
    TRankedMutex& DeviceStateLock() { return FDeviceStateLock; }

    // ---- Neighbours (not owned). Without a logic the manager skips what it would ask of it.
    void SetLogic(ILogicServices* logic) { FLogic = logic; }
    ILogicServices* Logic() const { return FLogic; }
    // Null restores the do-nothing recorder.
    void SetDataRecorder(IDataRecorder* recorder);
    IDataRecorder& DataRecorder() const { return *FDataRecorder; }
    // The common services that ask the error question and hold the warranty flag; Common() unless
    // set.
    void SetCommon(TCommon* common) { FCommon = common; }
    TCommon& CommonServices() const;
    // Lets the UI state take the device state's lock for its single-variable copies and run the
    // modules' extra copies after each copy from the device side.
    void ConnectUIState(TGlobalUIState& uiState);
    // The thread on which UpdateMainThreadStatus fires; the constructing thread unless set.
    void SetMainThreadId(std::thread::id id) { FMainThreadId = id; }
    // Time seams for tests: the clock of the queue and the reconnect pause, and the sleep of the
    // waits. A fake sleep may advance a fake clock.
    void SetClock(std::function<TClock::time_point()> now, std::function<void(std::chrono::milliseconds)> sleep);

    // ---- Modules (creation order)
    void AddModule(TBaseModule* module);
    // A module that is destroyed leaves the list (modules normally live as long as the program;
    // they must go before the manager does).
    void RemoveModule(TBaseModule* module);
    std::vector<TBaseModule*> Modules() const;
    void EnableModules(bool enable);
    // The first module that programs firmware (the bootloader), or null.
    const TBaseModule* FirmwareModule() const;
    bool FirmwareUpdateInProgress() const;

    // ---- State lists
    TGlobalDevState& InternalDevState() { return FDevState; }
    // Every module's UI-side states merge their twins, then, in a second pass, their UI-only
    // variables.
    void MergeVariables();

    // ---- Module operations, in creation order
    void AddRecorderVariables(TVariableRecList& recList);
    bool IsVariableRecordable(const TVariable& variable);
    TSectionNames PrepareFileSections();
    void ReadInitParameters();
    void SetFactorySettings();
    void SetStandardSettings(const TSectionNames& sections);
    void WriteAllParameters(TDataTransferOptions dataOptions);

    // ---- Connection
    // Under the manager's lock: selects the port and, when autoOpen or already open, opens it and
    // sets up the connection. Failures are counted in InitCommunicationErrorCount, never raised.
    void ChangePort(uint8_t num, bool autoOpen, bool clearValues);
    // The connection set-up. True when a device or a bootloader answered; false when nothing did
    // or another set-up was still running.
    bool InitCommunication(bool clearValues);
    // The text of the last port failure ChangePort swallowed; empty after a successful open.
    std::string LastChangePortError() const;
    // Fires the logic's status labels when called on the UI thread; nothing elsewhere.
    void UpdateMainThreadStatus();

    // ---- The worker step (the polling thread's OnWorkStep)
    void TimerThreadWorkStep();

    // ---- Pending settings writes
    // Merges into an entry of the same target that no running flush is writing, or appends one;
    // the queue becomes due 500 ms after this request. Takes only the queue's leaf lock, so the
    // UI state's OnModified may call it.
    void AddPendingSettingsWrite(TPendingWriteTarget& target, uint32_t sections);
    // A target is queued, a flush runs, or a settings write is in progress.
    bool PendingSettingsWrite();
    // Queued entries of live targets (tests and diagnostics).
    std::vector<TPendingSettingsWrite> PendingSettingsWrites();
    // Drops the slot's entries that no running flush owns (a withdrawing target calls it).
    void DropPendingSettingsWrites(const TPendingWriteSlot* slot);

    // ---- Communication errors of the current connection
    void RegisterSessionCommandError(const std::string& error) override;
    void RegisterSessionCommandRepeat() override;
    void RegisterSessionCommandCrcError() override;
    void ClearSessionErrors();
    // Asks the "Communication error(s)" question with at most five lines and the count of the
    // rest, and empties the list; answers mrYes, mrNo, mrCancel, mrSuppressed (the lines are kept
    // for later), or 1 when there was nothing to show.
    int DisplaySessionCommandErrors();
    // Every line registered and not yet shown, also those only counted.
    int SessionCommandErrorsCount() const;
    // The lines kept: the first kShownSessionErrors, the question's own; the rest only count.
    std::vector<std::string> SessionCommandErrors() const;
    int SessionCommandRepeatCount() const { return FSessionCommandRepeatCount.load(); }
    int SessionCommandCrcErrorCount() const { return FSessionCommandCrcErrorCount.load(); }
    // Reads false while Reported is set; not cleared by reading.
    bool SessionCommunicationErrorsFound() const;
    void SetSessionCommunicationErrorsFound(bool value) { FSessionCommunicationErrorsFound = value; }
    bool SessionCommunicationErrorsReported() const { return FSessionCommunicationErrorsReported.load(); }
    void SetSessionCommunicationErrorsReported(bool value) { FSessionCommunicationErrorsReported = value; }

    // ---- Modes
    bool DeviceCompatible() const { return FDeviceCompatible.load(); }
    // True clears BootloaderMode; false resets every top-level module that allows it.
    void SetDeviceCompatible(bool value);
    bool BootloaderMode() const { return FBootloaderMode.load(); }
    // True clears DeviceCompatible; raises "Setting BootloaderMode while OffLineMode is enabled"
    // while off-line (the mode stays set).
    void SetBootloaderMode(bool value);
    bool OffLineMode() const { return FOffLineMode.load(); }
    // True clears DeviceCompatible and BootloaderMode.
    void SetOffLineMode(bool value);

    TThreadOptions ThreadOptions() const { return FThreadOptions.load(); }
    void SetThreadOptions(TThreadOptions value) { FThreadOptions = value; }
    // The module passed to the re-planning after a connection; empty means "default".
    std::string DefaultModuleName() const;
    void SetDefaultModuleName(std::string value);
    TComBaudRate BaudRateSafeDefault() const { return FBaudRateSafeDefault; }
    TComBaudRate BaudRateFastDefault() const { return FBaudRateFastDefault; }
    uint8_t DevicePortNumber() const { return FComPort->ComDevice(); }

    bool InitCommunicationInProgress() const { return FInitCommunicationInProgress.load(); }
    int InitCommunicationErrorCount() const { return FInitCommunicationErrorCount.load(); }
    void SetInitCommunicationErrorCount(int value) { FInitCommunicationErrorCount = value; }

    // Progress flags for the application core and the pages.
    bool ResettingDeviceSettings() const { return FResettingDeviceSettings.load(); }
    void SetResettingDeviceSettings(bool value) { FResettingDeviceSettings = value; }
    bool ReadingSettingsFromDevice() const { return FReadingSettingsFromDevice.load(); }
    void SetReadingSettingsFromDevice(bool value) { FReadingSettingsFromDevice = value; }
    bool ReadingSettingsFromFile() const { return FReadingSettingsFromFile.load(); }
    void SetReadingSettingsFromFile(bool value) { FReadingSettingsFromFile = value; }
    bool WritingSettingsToFile() const { return FWritingSettingsToFile.load(); }
    void SetWritingSettingsToFile(bool value) { FWritingSettingsToFile = value; }
    bool WritingSettingsToDevice() const { return FWritingSettingsToDevice.load(); }
    // A write the UI thread runs itself (not the polling thread's flush of the queue).
    bool WritingSettingsOutsideFlush();
    void SetWritingSettingsToDevice(bool value) { FWritingSettingsToDevice = value; }
    bool ChangingBaudRateFast() const { return FChangingBaudRateFast.load(); }
    void SetChangingBaudRateFast(bool value) { FChangingBaudRateFast = value; }
    bool ChangingBaudRateSafe() const { return FChangingBaudRateSafe.load(); }
    void SetChangingBaudRateSafe(bool value) { FChangingBaudRateSafe = value; }
    bool TimerThreadShortExit() const { return FTimerThreadShortExit.load(); }
    void SetTimerThreadShortExit(bool value) { FTimerThreadShortExit = value; }
    bool TesterSkipExecute() const { return FTesterSkipExecute.load(); }
    void SetTesterSkipExecute(bool value) { FTesterSkipExecute = value; }

    // One-shot flags: the worker (or a module) sets them; reading returns the flag and clears it.
    bool RefreshHardwareLockRequired() { return FRefreshHardwareLockRequired.exchange(false); }
    void SetRefreshHardwareLockRequired(bool value) { FRefreshHardwareLockRequired = value; }
    bool RefreshCommunicationRequired() { return FRefreshCommunicationRequired.exchange(false); }
    void SetRefreshCommunicationRequired(bool value) { FRefreshCommunicationRequired = value; }
    bool RefreshStandardSettingsRequired() { return FRefreshStandardSettingsRequired.exchange(false); }
    void SetRefreshStandardSettingsRequired(bool value) { FRefreshStandardSettingsRequired = value; }
    bool UpdateUIRequired() { return FUpdateUIRequired.exchange(false); }
    void SetUpdateUIRequired(bool value) { FUpdateUIRequired = value; }
    bool ForceRefreshUIRequired() { return FForceRefreshUIRequired.exchange(false); }
    void SetForceRefreshUIRequired(bool value) { FForceRefreshUIRequired = value; }
    // The UI asks a running step to stop its module walk.
    bool TimerThreadSkipExecute() { return FTimerThreadSkipExecute.exchange(false); }
    void SetTimerThreadSkipExecute(bool value) { FTimerThreadSkipExecute = value; }
    // A queued write was flushed; the next flush waits until the UI has read this.
    bool WritingSettingsFinished() { return FWritingSettingsFinished.exchange(false); }
    bool EmptyDevice() { return FEmptyDevice.exchange(false); }
    void SetEmptyDevice(bool value) { FEmptyDevice = value; }

    // Installed by the application controller; called at every connection set-up.
    void SetClearFastBaudRateBlockers(std::function<void()> handler) { FClearFastBaudRateBlockers = std::move(handler); }

private:
    enum class TPendingState { Idle, Due, Flushing };
    struct TPendingEntry {
        std::shared_ptr<TPendingWriteSlot> Slot;
        uint64_t Generation = 0;
        uint32_t Sections = 0;
    };

    class FlushGuard;

    TClock::time_point Now() const;
    void Sleep(std::chrono::milliseconds duration) const;
    // Steps 1-7 of the worker step; false when the step ended early (no flush then).
    bool PollModules();
    void Reconnect();
    void ClosePortQuietly();
    // The caller's hold of the manager's lock let go of until the result goes (none while the
    // caller holds the variables' lock): for a wait on another thread that needs it.
    std::unique_ptr<TRankedUnlock> LetGoOfManagerLock();
    void FlushPendingSettingsWrites();
    // Runs the entry's write unless its target has withdrawn; false when the write raised.
    bool CallPendingSettingsWrite(const TPendingEntry& entry);
    void ClearPendingSettingsWrites();
    TGlobalUIState* UIState() const;

    std::unique_ptr<TComMultiPort> FComPort;
    std::unique_ptr<TTimerThread> FTimerThread;

    // A leaf lock: the list is read from whatever thread reports a module's compatibility, also
    // with the port's lock held, so the manager's lock would come in the wrong order here.
    mutable std::mutex FModulesLock;
    std::vector<TBaseModule*> FModuleList;
    // Guarded by the queue's leaf lock; the head counts the entries a running flush owns.
    TRankedMutex FPendingLock{TLockRank::Leaf, "pending-write queue's lock"};
    std::vector<TPendingEntry> FPendingSettingsWriteList;
    size_t FPendingSettingsWriteHead = 0;
    TClock::time_point FPendingSettingsWriteTime{};
    std::atomic<TPendingState> FPendingState{TPendingState::Idle};

    std::atomic<TThreadOptions> FThreadOptions{TThreadOptions{optRealVariables, optOBDRealVariables, optAIORealVariables}};
    TRankedMutex FAtomicSection{TLockRank::Manager, "manager's lock"};
    TRankedMutex FDeviceStateLock{TLockRank::State, "device state's lock"};
    std::string FDefaultModuleName; // guarded by FTextLock
    const TComBaudRate FBaudRateSafeDefault = comBR9600;
    const TComBaudRate FBaudRateFastDefault = comBR38400;
    std::atomic<bool> FBootloaderMode{false};
    std::atomic<bool> FOffLineMode{false};
    TGlobalDevState FDevState;
    std::atomic<bool> FDeviceCompatible{false};

    std::atomic<bool> FResettingDeviceSettings{false};
    std::atomic<bool> FReadingSettingsFromDevice{false};
    std::atomic<bool> FReadingSettingsFromFile{false};
    std::atomic<bool> FWritingSettingsToFile{false};
    std::atomic<bool> FWritingSettingsToDevice{false};
    std::atomic<bool> FWritingSettingsFinished{false};
    std::atomic<bool> FEmptyDevice{false};
    std::atomic<bool> FInitCommunicationInProgress{false};
    std::atomic<int> FInitCommunicationErrorCount{0};

    // A leaf lock of its own: the worker appends while the UI may read.
    mutable std::mutex FSessionErrorsLock;
    std::vector<std::string> FSessionCommandErrors;
    // Lines beyond the kept ones: a controller that answers every poll with an error frame adds
    // about 100 a second until the user answers, so they are counted, not stored.
    size_t FSessionCommandErrorsMore = 0;
    std::atomic<int> FSessionCommandRepeatCount{0};
    std::atomic<int> FSessionCommandCrcErrorCount{0};
    std::atomic<bool> FSessionCommunicationErrorsFound{false};
    std::atomic<bool> FSessionCommunicationErrorsReported{false};

    std::atomic<bool> FRefreshHardwareLockRequired{false};
    std::atomic<bool> FRefreshCommunicationRequired{false};
    std::atomic<bool> FRefreshStandardSettingsRequired{false};
    std::atomic<bool> FUpdateUIRequired{false};
    std::atomic<bool> FForceRefreshUIRequired{false};
    std::atomic<bool> FTimerThreadShortExit{false};
    std::atomic<bool> FTimerThreadSkipExecute{false};
    std::atomic<bool> FTesterSkipExecute{false};
    std::atomic<bool> FChangingBaudRateFast{false};
    std::atomic<bool> FChangingBaudRateSafe{false};
    std::function<void()> FClearFastBaudRateBlockers;

    ILogicServices* FLogic = nullptr;
    TNullDataRecorder FNullRecorder;
    IDataRecorder* FDataRecorder = &FNullRecorder;
    TCommon* FCommon = nullptr;
    std::thread::id FMainThreadId;
    std::function<TClock::time_point()> FNow;
    std::function<void(std::chrono::milliseconds)> FSleep;
    // A leaf lock for the two texts that both threads read and write.
    mutable std::mutex FTextLock;
    std::string FLastChangePortError;
};

// The program's device manager: the first one created, until it is destroyed; null before.
TManager* DeviceManager();

} // namespace tesk
