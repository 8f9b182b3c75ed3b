#include "Device/Manager.h"

#include "Services/Common.h"
#include "Services/Format.h"
#include "Services/History.h"
#include "Services/Translation.h"
#include "Model/Variables.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace tesk {

namespace {

constexpr const char* kTag = "TManager";

std::atomic<TManager*> gDeviceManager{nullptr};

// The managers alive, so that a target outliving the manager that queued it withdraws safely.
std::mutex gLiveManagersLock;
std::vector<TManager*> gLiveManagers;

void LogFailure(const char* where, const std::exception& e)
{
    LogHistoryTimedFrom(kTag, Format("%s: %s", {where, e.what()}));
}

} // namespace

TManager* DeviceManager() { return gDeviceManager.load(); }

TManager::TManager(std::shared_ptr<IComPortDevice> portDevice)
    : FComPort(portDevice ? std::make_unique<TComMultiPort>(std::move(portDevice)) : std::make_unique<TComMultiPort>()),
      FTimerThread(std::make_unique<TTimerThread>("TimerThread", "Manager")),
      FMainThreadId(std::this_thread::get_id())
{
    // The port as the device link needs it: thread-safe, the lock held from a request's write
    // until the protocol has read its whole answer.
    TComMultiPort& port = *FComPort;
    port.SetBaudRate(FBaudRateSafeDefault);
    port.SetByteSize(8);
    port.SetComDevice(1);
    port.SetForceConfigure(true);
    port.SetParity(comNoParity);
    port.SetStopBits(comOneStopBit);
    port.SetTimeouts(TComMultiPortTimeouts{});
    port.SetUseTimeouts(true);
    port.SetThreadSafe(true);
    port.SetLockingStrategy(lsReadDataWithControl);
    port.SetReadOneByte(true);
    port.SetDebug(false);

    FTimerThread->SetInterval(10);
    FTimerThread->SetDelayType(dtNormalSleep);
    FTimerThread->SetOnWorkStep([this](TTimerThread&) { TimerThreadWorkStep(); });
    FTimerThread->SetStepLock(&FAtomicSection);
    FDeviceStateLock.SetLetGoOnTheLine(true);
    FAtomicSection.SetCompanion(&FDeviceStateLock);

    TManager* none = nullptr;
    // The first manager's thread is the UI thread: its long waits on the locks are reported.
    if (gDeviceManager.compare_exchange_strong(none, this)) lockorder::SetUIThread(FMainThreadId);
    std::lock_guard live(gLiveManagersLock);
    gLiveManagers.push_back(this);
}

TManager::~TManager()
{
    // No step may run while the manager's parts go away.
    FTimerThread->WaitFor();
    TManager* self = this;
    gDeviceManager.compare_exchange_strong(self, nullptr);
    std::lock_guard live(gLiveManagersLock);
    std::erase(gLiveManagers, this);
}

void TManager::SetDataRecorder(IDataRecorder* recorder)
{
    std::lock_guard lock(FAtomicSection);
    FDataRecorder = recorder != nullptr ? recorder : &FNullRecorder;
}

TCommon& TManager::CommonServices() const { return FCommon != nullptr ? *FCommon : Common(); }

void TManager::ConnectUIState(TGlobalUIState& uiState)
{
    uiState.SetDeviceStateLock(&FDeviceStateLock);
}

void TManager::SetClock(std::function<TClock::time_point()> now, std::function<void(std::chrono::milliseconds)> sleep)
{
    FNow = std::move(now);
    FSleep = std::move(sleep);
}

TManager::TClock::time_point TManager::Now() const { return FNow ? FNow() : TClock::now(); }

void TManager::Sleep(std::chrono::milliseconds duration) const
{
    if (FSleep)
        FSleep(duration);
    else
        std::this_thread::sleep_for(duration);
}

TGlobalUIState* TManager::UIState() const { return FLogic != nullptr ? FLogic->UIState() : nullptr; }

// ---- Modules

void TManager::AddModule(TBaseModule* module)
{
    std::lock_guard lock(FModulesLock);
    FModuleList.push_back(module);
}

void TManager::RemoveModule(TBaseModule* module)
{
    std::lock_guard lock(FModulesLock);
    std::erase(FModuleList, module);
}

std::vector<TBaseModule*> TManager::Modules() const
{
    std::lock_guard lock(FModulesLock);
    return FModuleList;
}

void TManager::EnableModules(bool enable)
{
    for (TBaseModule* module : Modules()) module->SetEnabled(enable);
}

const TBaseModule* TManager::FirmwareModule() const
{
    std::lock_guard lock(FModulesLock);
    const auto it = std::ranges::find_if(FModuleList, [](const TBaseModule* m) { return m->ProgramsFirmware(); });
    return it != FModuleList.end() ? *it : nullptr;
}

bool TManager::FirmwareUpdateInProgress() const
{
    std::lock_guard lock(FModulesLock);
    return std::ranges::any_of(FModuleList, [](const TBaseModule* m) { return m->FirmwareUpdateInProgress(); });
}

// ---- State lists

void TManager::MergeVariables()
{
    const auto modules = Modules();
    for (TBaseModule* module : modules)
        for (TBaseDevState* state : module->InternalUIStates()) state->Merge(true);
    for (TBaseModule* module : modules)
        for (TBaseDevState* state : module->InternalUIStates()) state->Merge(false);
}

// ---- Module operations

void TManager::AddRecorderVariables(TVariableRecList& recList)
{
    for (TBaseModule* module : Modules()) {
        recList.SetCategory("");
        module->AddRecorderVariables(recList);
    }
    recList.SetCategory("");
}

bool TManager::IsVariableRecordable(const TVariable& variable)
{
    bool result = true;
    for (TBaseModule* module : Modules()) {
        bool available = true;
        module->IsVariableRecordable(variable, available);
        result = result && available;
    }
    return result;
}

TSectionNames TManager::PrepareFileSections()
{
    TSectionNames sections;
    for (TBaseModule* module : Modules())
        if (module->ModuleCompatible() || (OffLineMode() && module->ModuleWasCompatibleAfterConnect()))
            module->PrepareFileSections(sections);
    return sections;
}

void TManager::ReadInitParameters()
{
    for (TBaseModule* module : Modules()) module->ReadInitParameters();
}

void TManager::SetFactorySettings()
{
    for (TBaseModule* module : Modules()) module->SetFactorySettings();
}

void TManager::SetStandardSettings(const TSectionNames& sections)
{
    for (TBaseModule* module : Modules()) module->SetStandardSettings(sections);
}

void TManager::WriteAllParameters(TDataTransferOptions dataOptions)
{
    for (TBaseModule* module : Modules()) module->WriteAllParameters(dataOptions);
}

// ---- Modes

void TManager::SetDeviceCompatible(bool value)
{
    FDeviceCompatible = value;
    if (value) FBootloaderMode = false;
    if (!value)
        for (TBaseModule* module : Modules())
            if (module->Parent() == nullptr && module->ChangeCompatiblityAllowed()) module->SetModuleCompatible(false);
    if (FInitCommunicationInProgress) UpdateMainThreadStatus();
}

void TManager::SetBootloaderMode(bool value)
{
    FBootloaderMode = value;
    if (!value) return;
    SetDeviceCompatible(false);
    if (FOffLineMode) throw std::runtime_error("Setting BootloaderMode while OffLineMode is enabled");
}

void TManager::SetOffLineMode(bool value)
{
    FOffLineMode = value;
    if (!value) return;
    SetDeviceCompatible(false);
    SetBootloaderMode(false);
}

// ---- Connection

void TManager::UpdateMainThreadStatus()
{
    if (std::this_thread::get_id() != FMainThreadId || FLogic == nullptr) return;
    if (FComPort->LockHeldByCaller() == 0) return FLogic->ShowStatusLabels();
    // Window code reads the variables, whose lock comes before the port's: under the port's lock
    // (a module's set-up on the UI thread) the status waits until the caller is done.
    CommonServices().InvokeLater([this] {
        {
            std::lock_guard live(gLiveManagersLock);
            if (std::find(gLiveManagers.begin(), gLiveManagers.end(), this) == gLiveManagers.end()) return;
        }
        if (FLogic != nullptr) FLogic->ShowStatusLabels();
    });
}

std::string TManager::DefaultModuleName() const
{
    std::lock_guard lock(FTextLock);
    return FDefaultModuleName;
}

void TManager::SetDefaultModuleName(std::string value)
{
    std::lock_guard lock(FTextLock);
    FDefaultModuleName = std::move(value);
}

std::string TManager::LastChangePortError() const
{
    std::lock_guard lock(FTextLock);
    return FLastChangePortError;
}

void TManager::ChangePort(uint8_t num, bool autoOpen, bool clearValues)
{
    std::lock_guard lock(FAtomicSection);
    try {
        const bool open = autoOpen || FComPort->IsOpen();
        FComPort->SetComDevice(num);
        if (open) {
            FComPort->Open();
            {
                std::lock_guard errorLock(FTextLock);
                FLastChangePortError.clear();
            }
            InitCommunication(clearValues);
        }
    } catch (const std::exception& e) {
        ++FInitCommunicationErrorCount;
        FDeviceCompatible = false;
        FBootloaderMode = false;
        {
            std::lock_guard errorLock(FTextLock);
            FLastChangePortError = e.what();
        }
        LogFailure("ChangePort", e);
    }
}

std::unique_ptr<TRankedUnlock> TManager::LetGoOfManagerLock()
{
    // Taking it back while holding the variables' lock would break the order.
    if (VariablesLock().HeldByCaller()) return nullptr;
    return std::make_unique<TRankedUnlock>(FAtomicSection);
}

bool TManager::InitCommunication(bool clearValues)
{
    std::lock_guard lock(FAtomicSection);

    const auto waitStart = Now();
    while ((FInitCommunicationInProgress || FWritingSettingsToDevice) &&
           Now() - waitStart < std::chrono::milliseconds(1000)) {
        // The set-up or the writes waited for run on another thread that needs this lock back.
        const auto wait = LetGoOfManagerLock();
        Sleep(std::chrono::milliseconds(200));
    }
    if (FInitCommunicationInProgress) return false;

    FInitCommunicationInProgress = true;
    TGlobalUIState* uiState = UIState();
    // The set-up flags go back on every path, also when a module throws.
    struct InProgressGuard {
        TManager& manager;
        TGlobalUIState* uiState;
        ~InProgressGuard()
        {
            if (uiState != nullptr) uiState->SetRefreshAllVariables(false);
            manager.FInitCommunicationInProgress = false;
        }
    } inProgress{*this, uiState};
    UpdateMainThreadStatus();

    ClearPendingSettingsWrites();
    FWritingSettingsFinished = false;

    if (FLogic != nullptr) FLogic->MarkUIStateVariablesClean();

    FEmptyDevice = false;
    ClearSessionErrors();
    if (FClearFastBaudRateBlockers) FClearFastBaudRateBlockers();

    // Every copy from the device side during the set-up is forced.
    if (uiState != nullptr) uiState->SetRefreshAllVariables(true);

    if (clearValues && FLogic != nullptr) {
        FLogic->SetStandardSettings(TSectionNames{});
        if (uiState != nullptr) uiState->CopyToDevState(TVariableCopyOptions{vcopyReadOnly, vcopyWriteOnly});
    }

    FBootloaderMode = false;
    EnableModules(true);

    if (FLogic != nullptr && FLogic->AdapterStandalone() && !FTimerThread->Enabled())
        FLogic->SetAdapterStandalone(true);

    const auto modules = Modules();
    if (clearValues)
        for (TBaseModule* module : modules) module->SetModuleWasCompatibleAfterConnect(true);

    try {
        // In creation order, so a child sees its parent's new state.
        for (TBaseModule* module : modules) {
            module->SetModuleCompatible(false);
            module->SetPresentInSession(false);
            TBaseModule* parent = module->Parent();
            if (module->Enabled() && (parent == nullptr || parent->ModuleCompatible())) module->InitCommunication();
            if (FBootloaderMode) {
                if (FLogic != nullptr) FLogic->SetSearchBootloaderModeWarning(true);
                break;
            }
        }
    } catch (const ETimerThreadStopped&) {
        // Stopped half-way: a device whose settings were not all read is connected afresh later.
        SetDeviceCompatible(false);
        FBootloaderMode = false;
        throw;
    }

    const bool answered = FDeviceCompatible || FBootloaderMode;
    if (answered) {
        FInitCommunicationErrorCount = 0;
        FRefreshCommunicationRequired = true;
        CommonServices().SetWarrantyWarningShown(false);
        if (uiState != nullptr) uiState->SetModified(false);
        if (FDeviceCompatible) {
            for (TBaseModule* module : modules) module->SetModuleWasCompatibleAfterConnect(module->ModuleCompatible());
            const std::string moduleName = DefaultModuleName();
            if (FLogic != nullptr) FLogic->ReconfigureModules(moduleName.empty() ? "default" : moduleName, true);
        }
        if (FLogic == nullptr || !FLogic->AdapterStandalone()) SetDefaultModuleName("");
    } else if (FLogic == nullptr || !FLogic->ProductionVersion()) {
        ++FInitCommunicationErrorCount;
    }
    return answered;
}

// ---- Worker step

void TManager::TimerThreadWorkStep()
{
    bool goOn = false;
    try {
        goOn = PollModules();
    } catch (const std::exception& e) {
        // The polling thread must keep running whatever a step meets.
        LogFailure("TimerThreadWorkStep", e);
        goOn = true;
    }
    if (!goOn) return;
    try {
        FlushPendingSettingsWrites();
    } catch (const std::exception& e) {
        LogFailure("TimerThreadWorkStep (flush)", e);
    }
}

void TManager::Reconnect()
{
    try {
        if (FLogic != nullptr)
            FLogic->InitPort(FComPort->ComDevice(), true, false);
        else
            ChangePort(FComPort->ComDevice(), true, false);
    } catch (const std::exception& e) {
        ++FInitCommunicationErrorCount;
        LogFailure("Reconnect", e);
    }
}

// A line that went away (an unplugged adapter, a closed pseudo-terminal) stays dead on the handle
// opened before; closing after a failed attempt makes the next attempt open the device afresh.
void TManager::ClosePortQuietly()
{
    try {
        FComPort->Close();
    } catch (const std::exception& e) {
        LogFailure("Close", e);
    }
}

bool TManager::PollModules()
{
    std::lock_guard lock(FAtomicSection);
    if (FOffLineMode) return false;

    if (!FDeviceCompatible && !FBootloaderMode) {
        Reconnect();
        if (!FDeviceCompatible && !FBootloaderMode) ClosePortQuietly();
        if (FInitCommunicationErrorCount > 0) {
            // Nothing to keep the UI waiting for during the pause.
            const auto pause = LetGoOfManagerLock();
            Sleep(kReconnectPause);
        }
    }
    if (FBootloaderMode || !FDeviceCompatible) return false;

    for (TBaseModule* module : Modules()) {
        if (FBootloaderMode) continue;
        if (TimerThreadSkipExecute()) break;
        try {
            TBaseModule* parent = module->Parent();
            // A disabled module is left alone even when its device answered earlier.
            if (!module->ModuleCompatible() && module->PresentInSession() && module->Enabled() &&
                (parent == nullptr || parent->ModuleCompatible()))
                module->InitCommunication();
            if (module->ModuleCompatible()) module->TimerThreadWorkStep();
        } catch (const std::exception& e) {
            LogFailure(("Module " + module->ModuleName()).c_str(), e);
        }
    }

    if (!FTimerThread->Finishing() && FDataRecorder->Recording()) FDataRecorder->AddSample();
    return true;
}

// ---- Pending settings writes

void TManager::AddPendingSettingsWrite(TPendingWriteTarget& target, uint32_t sections)
{
    const std::shared_ptr<TPendingWriteSlot>& slot = target.Slot();
    slot->Queue = this;
    const uint64_t generation = slot->Generation.load();
    std::lock_guard guard(FPendingLock);
    auto it = std::find_if(FPendingSettingsWriteList.begin() + static_cast<std::ptrdiff_t>(FPendingSettingsWriteHead),
                           FPendingSettingsWriteList.end(), [&](const TPendingEntry& entry) {
                               return entry.Slot == slot && entry.Generation == generation;
                           });
    if (it != FPendingSettingsWriteList.end())
        it->Sections |= sections;
    else
        FPendingSettingsWriteList.push_back({slot, generation, sections});
    // Every request postpones the whole queue. During a flush (a target queuing from inside its
    // own write) the flush's end schedules what remains.
    FPendingSettingsWriteTime = Now() + kPendingWriteDelay;
    if (FPendingState != TPendingState::Flushing) FPendingState = TPendingState::Due;
}

void TManager::DropPendingSettingsWrites(const TPendingWriteSlot* slot)
{
    std::lock_guard guard(FPendingLock);
    // Entries a flush owns stay in place (it removes them by count) and skip the old generation.
    std::erase_if(FPendingSettingsWriteList, [&, index = size_t{0}](const TPendingEntry& entry) mutable {
        return index++ >= FPendingSettingsWriteHead && entry.Slot.get() == slot;
    });
    if (FPendingSettingsWriteList.empty() && FPendingState == TPendingState::Due) FPendingState = TPendingState::Idle;
}

TPendingWriteTarget::TPendingWriteTarget(std::function<void()> write)
    : FSlot(std::make_shared<TPendingWriteSlot>(this, std::move(write)))
{
}

TPendingWriteTarget::~TPendingWriteTarget() { Withdraw(); }

void TPendingWriteTarget::Withdraw()
{
    {
        std::unique_lock guard(FSlot->Lock);
        ++FSlot->Generation;
        const auto self = std::this_thread::get_id();
        if (FSlot->Caller != std::thread::id{} && FSlot->Caller != self) {
            // The running write copies under the variables' lock: waiting while holding it never ends.
            lockorder::CheckNotHeldForWait(&VariablesLock(), VariablesLock().Name(),
                                           "waiting for a settings target's running write");
            FSlot->Idle.wait(guard, [this] { return FSlot->Caller == std::thread::id{}; });
        }
    }
    TManager* queue = FSlot->Queue.load();
    if (queue == nullptr) return;
    std::lock_guard live(gLiveManagersLock);
    if (std::find(gLiveManagers.begin(), gLiveManagers.end(), queue) != gLiveManagers.end())
        queue->DropPendingSettingsWrites(FSlot.get());
}

bool TManager::PendingSettingsWrite()
{
    if (FPendingState == TPendingState::Flushing || FWritingSettingsToDevice) return true;
    std::lock_guard guard(FPendingLock);
    return !FPendingSettingsWriteList.empty() || FPendingState == TPendingState::Flushing;
}

bool TManager::WritingSettingsOutsideFlush()
{
    // The flush sets both under this lock: read together, they never show half a change.
    std::lock_guard guard(FPendingLock);
    return FWritingSettingsToDevice && FPendingState != TPendingState::Flushing;
}

std::vector<TPendingSettingsWrite> TManager::PendingSettingsWrites()
{
    std::lock_guard guard(FPendingLock);
    std::vector<TPendingSettingsWrite> entries;
    for (const TPendingEntry& entry : FPendingSettingsWriteList)
        if (entry.Generation == entry.Slot->Generation.load()) entries.push_back({entry.Slot->Target, entry.Sections});
    return entries;
}

void TManager::ClearPendingSettingsWrites()
{
    std::lock_guard guard(FPendingLock);
    FPendingSettingsWriteList.clear();
    FPendingSettingsWriteHead = 0;
    FPendingState = TPendingState::Idle;
}

// Puts everything back that a flush changed, on every path out of it. The head counts the entries
// the flush still owns: a connection set-up inside a write empties the queue and the head with it.
// The flush's own changes to UI-side variables (copies back, the program's marks) never count as
// the user's; a user's edit meanwhile on the UI thread marks the state modified and queues anew.
class TManager::FlushGuard {
public:
    explicit FlushGuard(TManager& manager) : FManager(manager)
    {
        std::lock_guard guard(FManager.FPendingLock);
        FManager.FPendingState = TPendingState::Flushing;
        FManager.FWritingSettingsToDevice = true;
        FManager.FPendingSettingsWriteHead = FManager.FPendingSettingsWriteList.size();
    }
    ~FlushGuard()
    {
        std::lock_guard guard(FManager.FPendingLock);
        auto& list = FManager.FPendingSettingsWriteList;
        // A flush stopped half-way keeps its entries: they are written again when polling resumes.
        const size_t owned = Stopped ? 0 : std::min(FManager.FPendingSettingsWriteHead, list.size());
        list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(owned));
        FManager.FPendingSettingsWriteHead = 0;
        FManager.FWritingSettingsToDevice = false;
        FManager.FPendingState = TPendingState::Idle;
        if (Succeeded) FManager.FWritingSettingsFinished = true;
        if (!list.empty()) {
            FManager.FPendingSettingsWriteTime = FManager.Now() + kPendingWriteDelay;
            FManager.FPendingState = TPendingState::Due;
        }
    }
    FlushGuard(const FlushGuard&) = delete;
    FlushGuard& operator=(const FlushGuard&) = delete;

    bool Succeeded = false;
    bool Stopped = false;

private:
    TManager& FManager;
    TProgramWriteScope FProgramWrites;
};

bool TManager::CallPendingSettingsWrite(const TPendingEntry& entry)
{
    TPendingWriteSlot& slot = *entry.Slot;
    {
        std::lock_guard guard(slot.Lock);
        if (entry.Generation != slot.Generation.load()) return true; // withdrawn
        slot.Caller = std::this_thread::get_id();
    }
    // A withdrawal waits for this call's end, so the target lives until then.
    struct CallEnd {
        TPendingWriteSlot& slot;
        ~CallEnd()
        {
            {
                std::lock_guard guard(slot.Lock);
                slot.Caller = {};
            }
            slot.Idle.notify_all();
        }
    } callEnd{slot};
    try {
        if (slot.Write) slot.Write();
    } catch (const std::exception& e) {
        LogFailure("WriteSettings", e);
        return false;
    }
    return true;
}

void TManager::FlushPendingSettingsWrites()
{
    std::lock_guard managerLock(FAtomicSection);
    {
        std::lock_guard guard(FPendingLock);
        // The UI must have taken the previous flush's finished flag first.
        if (FPendingState != TPendingState::Due || Now() < FPendingSettingsWriteTime || FWritingSettingsFinished) return;
    }

    FlushGuard flush(*this);
    bool allWritten = true;
    for (size_t i = 0;; ++i) {
        TPendingEntry entry;
        {
            // Read afresh: a new connection may empty the queue while an earlier target writes.
            std::lock_guard guard(FPendingLock);
            if (i >= FPendingSettingsWriteHead) break;
            entry = FPendingSettingsWriteList[i];
        }
        // A failed write leaves the UI's modified mark, so the change is not taken for written.
        try {
            if (!CallPendingSettingsWrite(entry)) allWritten = false;
        } catch (const ETimerThreadStopped&) {
            flush.Stopped = true;
            throw;
        }
    }
    flush.Succeeded = allWritten;
}

// ---- Communication errors

void TManager::RegisterSessionCommandError(const std::string& error)
{
    {
        std::lock_guard lock(FSessionErrorsLock);
        if (FSessionCommandErrors.size() < kShownSessionErrors) FSessionCommandErrors.push_back(error);
        else ++FSessionCommandErrorsMore;
    }
    FSessionCommunicationErrorsFound = true;
}

void TManager::RegisterSessionCommandRepeat() { ++FSessionCommandRepeatCount; }

void TManager::RegisterSessionCommandCrcError() { ++FSessionCommandCrcErrorCount; }

void TManager::ClearSessionErrors()
{
    {
        std::lock_guard lock(FSessionErrorsLock);
        FSessionCommandErrors.clear();
        FSessionCommandErrorsMore = 0;
    }
    FSessionCommandRepeatCount = 0;
    FSessionCommandCrcErrorCount = 0;
    FSessionCommunicationErrorsReported = false;
    FSessionCommunicationErrorsFound = false;
}

int TManager::SessionCommandErrorsCount() const
{
    std::lock_guard lock(FSessionErrorsLock);
    return static_cast<int>(std::min<size_t>(FSessionCommandErrors.size() + FSessionCommandErrorsMore, INT_MAX));
}

std::vector<std::string> TManager::SessionCommandErrors() const
{
    std::lock_guard lock(FSessionErrorsLock);
    return FSessionCommandErrors;
}

bool TManager::SessionCommunicationErrorsFound() const
{
    return !FSessionCommunicationErrorsReported && FSessionCommunicationErrorsFound;
}

int TManager::DisplaySessionCommandErrors()
{
    std::vector<std::string> lines;
    size_t more = 0;
    {
        std::lock_guard lock(FSessionErrorsLock);
        lines = FSessionCommandErrors;
        more = FSessionCommandErrorsMore;
    }
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += "\r\n";
        text += lines[i];
    }
    if (more > 0) text = Format("%s\r\n(%d more...)", {text, more});
    if (text.empty()) return 1;

    // Only the lines taken here leave the list; any the worker adds meanwhile stay.
    {
        std::lock_guard lock(FSessionErrorsLock);
        FSessionCommandErrors.erase(FSessionCommandErrors.begin(),
                                    FSessionCommandErrors.begin() +
                                        static_cast<std::ptrdiff_t>(std::min(lines.size(), FSessionCommandErrors.size())));
        FSessionCommandErrorsMore -= std::min(more, FSessionCommandErrorsMore);
    }

    const std::string question =
        Format("%s: \r\n\r\n%s\r\n\r\n\r\n%s\r\n\r\n%s\r\n%s\r\n%s\r\n\r\n%s",
               {_("Communication error(s)"), text, _("This device responds incorrectly. Do you want to update the device?"),
                _("YES - show update window"), _("NO - try to reconnect with device"),
                _("CANCEL - switch to OFF-LINE mode"),
                _("If the problem persists, please contact software distributor.")});
    const int answer = CommonServices().YesNoCancelQuestion(question, "", true, true);
    if (answer == mrSuppressed) {
        std::lock_guard lock(FSessionErrorsLock);
        // Back in front; lines the worker added meanwhile beyond the kept ones become counted.
        FSessionCommandErrors.insert(FSessionCommandErrors.begin(), lines.begin(), lines.end());
        FSessionCommandErrorsMore += more + (FSessionCommandErrors.size() - std::min(FSessionCommandErrors.size(), kShownSessionErrors));
        if (FSessionCommandErrors.size() > kShownSessionErrors) FSessionCommandErrors.resize(kShownSessionErrors);
    }
    return answer;
}

} // namespace tesk
