#pragma once
// The logic base from which the application logic derives: it owns the UI-side state, copies
// between the device side and the UI side, resets standard and factory settings, stops and
// restores the timers around device operations, creates forms through the UI's factory and runs
// the serial port search on a thread of its own.
//
// Life cycle. C++ cannot call a derived class's hooks from a base constructor, so creation is
// two-phase: construct, then Create() (Initialize, merge, Prepare). A derived class calls
// Destroy() in its own destructor, so Finalize still runs on a whole object.
#include "Application/core/FormFactory.h"
#include "Application/core/SettingsFile.h"
#include "Binding/BindingEngine.h"
#include "Device/LogicServices.h"
#include "Link/TimerThread.h"
#include "Model/DevState.h"
#include "Model/SectionNames.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tesk {

class TManager;
class TPortTable;
class IUserInterface;

class TBaseLogic : public ILogicServices, public ISettingsFileLogic {
public:
    // The search thread's interval at creation and after every stop.
    static constexpr int32_t kSearchFirstInterval = 10;
    static constexpr int32_t kSearchIdleInterval = 500;
    // Modal results of the connection dialog.
    static constexpr int kSearchCancelled = 2;
    static constexpr int kSearchClosed = 11;

    // The constructing thread is the UI thread.
    explicit TBaseLogic(TManager& manager);
    ~TBaseLogic() override;
    TBaseLogic(const TBaseLogic&) = delete;
    TBaseLogic& operator=(const TBaseLogic&) = delete;

    // Neighbours, set before Create (not owned). Without a user interface the common services'
    // one is used.
    void SetFormFactory(IFormFactory* factory) { FFormFactory = factory; }
    IFormFactory* FormFactory() const { return FFormFactory; }
    // The logic's own engine serves unless another one is set (tests).
    void SetBindingEngine(IBindingEngine* engine) { FBindingEngine = engine; }
    // The engine pages, panels and dialogs bind through.
    TBindingEngine& Bindings() { return FBindings; }
    void SetUserInterface(IUserInterface* ui) { FUserInterface = ui; }
    // The ports the search tries; the program's port table unless set.
    void SetPortTable(std::shared_ptr<TPortTable> table);

    void Create();
    // Finalize, then waits for the search thread; runs once.
    void Destroy();

    TManager& Manager() const { return FManager; }

    // ---- ILogicServices
    TGlobalUIState* UIState() override { return &FUIState; }
    void MarkUIStateVariablesClean() override;
    void SetStandardSettings(const TSectionNames& sections) override;
    void CopyFromDevState(TSectionName section, TVariableCopyOptions copyOptions) override;
    void CopyToDevState(TSectionName section, TVariableCopyOptions copyOptions) override;
    void CopySectionsFromDevState(const TSectionNames& sections, TVariableCopyOptions copyOptions) override;
    void CopySectionsToDevState(const TSectionNames& sections, TVariableCopyOptions copyOptions) override;
    void RefreshVariables(TVariableList& list, bool notify, TSectionName section) override;
    void ReconfigureModules(const std::string& sender, bool shortSelectDevice) override;
    bool AdapterStandalone() const override { return FAdapterStandalone.load(); }
    // Raises when the polling thread runs.
    void SetAdapterStandalone(bool value) override;
    void SetSearchBootloaderModeWarning(bool value) override { FSearchBootloaderModeWarning = value; }
    bool ProductionVersion() const override { return false; }
    void ShowStatusLabels() override;
    void StopTimers(bool& mainTimer, bool& threadTimer, const std::string& sender) override;
    void RestoreTimers(bool mainTimer, bool threadTimer, const std::string& sender) override;
    bool SendUIStateChange() const override { return FSendUIStateChange.load(); }
    void SetSendUIStateChange(bool value) override { FSendUIStateChange = value; }

    // ---- Hooks with their base behaviour
    virtual void Initialize() {}
    virtual void Prepare() {}
    virtual void Start() {}
    virtual void Finalize() {}
    // Asks first when askQuestion; false when the user declines.
    virtual bool ResetFactorySettings(bool askQuestion);
    virtual bool AuthorizedAction() { return true; }
    virtual bool AuthorizedStandardAction() { return true; }
    virtual void CreateBasePage(const std::string& sender);
    virtual void SetNeutralDeviceState() {}
    virtual void UIStateModified(const TUIStateChange&) {}
    // The settings files' reader and writer work on this logic (their hooks: ISettingsFileLogic).
    TGlobalUIState& SettingsUIState() override { return FUIState; }
    bool OffLineMode() const override;
    bool DeviceCompatible() const override;
    // The application logic supplies the timers.
    virtual void StopTimerMain(bool& mainTimer, const std::string& sender) = 0;
    virtual void StopTimerThread(bool& threadTimer, const std::string& sender) = 0;
    virtual void RestoreTimerMain(bool mainTimer, const std::string& sender) = 0;
    virtual void RestoreTimerThread(bool threadTimer, const std::string& sender) = 0;
    // What a port change means for the program settings and the controller (the configured port,
    // the settings file last opened). Always runs on the UI thread (NotePortChange).
    virtual void PortChanged(uint8_t) {}

    // Calls PortChanged on the UI thread: at once there, posted from any other thread (the
    // search thread must not write the program settings under the UI's feet).
    void NotePortChange(uint8_t num);

    // The whole device state into the UI state, every binding updated, the modified mark cleared.
    // Takes the manager's lock: never from inside the polling step.
    void ForceRefreshUI() override;

    // ---- Forms
    void CreateForm(const std::string& formClass, IForm*& reference);
    void CloseForm(IForm*& reference);
    // Moves a panel of an embedded form into the owner's control, filling it; the second also
    // translates the form the panel comes from first.
    void ChangeControlParent(IControl& destination, IControl& source);
    void ChangeViewFormToShow(IControl& destination, IControl& source);

    // ---- Port search
    // Fills paths ("COM3") and names (display texts) in ascending port order.
    void ListAllCommPorts(std::vector<std::string>& commPaths, std::vector<std::string>& commNames);
    // Shows the connection dialog while the search runs; returns when it closes.
    void SearchPortStart(int32_t delay, const std::string& searchLabel);
    void SearchPortStop();
    // One try (the search thread's step).
    void SearchPortThreadWorkStep();
    bool SearchPortInProgress() const;
    int SearchPortMax() const { return FSearchPortMax.load(); }
    int SearchPortStep() const { return FSearchPortStep.load(); }
    // The port being tried (0 before the first).
    uint8_t SearchPortCurrent() const { return FSearchPortCurrent.load(); }
    std::string SearchPortLabel() const;
    bool SearchPortNoComPorts() const { return FSearchPortNoComPorts.load(); }
    bool SearchBootloaderModeWarning() const { return FSearchBootloaderModeWarning.load(); }
    TTimerThread& SearchPortThread() { return FSearchPortThread; }
    // The ports in trying order (tests and the dialog).

    void SetOnShowStatusLabels(std::function<void()> handler) { FOnShowStatusLabels = std::move(handler); }
    // Called on every tick of the port search's dialog, after the status labels.
    void SetOnSearchDialogTick(std::function<void()> handler) { FOnSearchDialogTick = std::move(handler); }
    // Gives the settings their long descriptions while Create runs, once the variables' texts
    // are prepared (so translating them never touches the descriptions).
    void SetOnPrepareExtraHints(std::function<void()> handler) { FOnPrepareExtraHints = std::move(handler); }

protected:
    IUserInterface& UserInterface() const;
    IBindingEngine* BindingEngine() const { return FBindingEngine; }
    // The table the search lists: the one set, else the program's.
    std::shared_ptr<TPortTable> PortTable() const;
    bool OnUIThread() const { return std::this_thread::get_id() == FUIThread; }

private:
    TManager& FManager;
    TGlobalUIState FUIState;
    IFormFactory* FFormFactory = nullptr;
    TBindingEngine FBindings;
    IBindingEngine* FBindingEngine = &FBindings;
    IUserInterface* FUserInterface = nullptr;
    std::function<void()> FOnShowStatusLabels;
    std::function<void()> FOnSearchDialogTick;
    std::function<void()> FOnPrepareExtraHints;
    // The bound variables of a list's section, as the section's redraw refreshes them (guarded
    // by the variables' lock): a copy redraws a section several times a second.
    struct TBoundSection {
        const TVariableList* List;
        std::string Section;
        uint64_t Generation;
        size_t Variables;
        std::vector<TVariable*> Bound;
    };
    std::vector<TBoundSection> FBoundSections;
    std::atomic<bool> FAdapterStandalone{false};
    std::atomic<bool> FSendUIStateChange{false};
    std::thread::id FUIThread;
    bool FCreated = false;
    bool FDestroyed = false;

    // Port search. The lists are filled under the manager's lock before the thread runs and only
    // read by the steps.
    TTimerThread FSearchPortThread{"SearchPortThread", "BaseLogic"};
    std::shared_ptr<TPortTable> FPortTable;
    mutable std::mutex FSearchLock; // leaf: the lists and the label
    std::vector<std::string> FSearchCommPaths;
    std::vector<std::string> FSearchCommNames;
    std::string FSearchPortLabel;
    std::atomic<uint8_t> FSearchOrigComDevice{0};
    std::atomic<uint8_t> FSearchPortCurrent{0};
    std::atomic<int> FSearchPortMax{0};
    std::atomic<int> FSearchPortStep{0};
    std::atomic<bool> FSearchPortNoComPorts{false};
    std::atomic<bool> FSearchBootloaderModeWarning{false};
    std::atomic<IForm*> FSearchDialog{nullptr};
};

// Puts the last used port first; the others keep their order. "COM<n>" texts.
std::vector<std::string> OrderSearchPorts(std::vector<std::string> commPaths, int lastUsed);

// Stops the thread timer and then the main timer; restores them in reverse order when it goes,
// also when the guarded operation throws.
class TTimersGuard {
public:
    TTimersGuard(TBaseLogic& logic, std::string sender);
    // A restore that fails here is swallowed: the timers it could restore are restored.
    ~TTimersGuard();
    TTimersGuard(const TTimersGuard&) = delete;
    TTimersGuard& operator=(const TTimersGuard&) = delete;
    bool MainTimer() const { return FMainTimer; }
    bool ThreadTimer() const { return FThreadTimer; }

private:
    TBaseLogic& FLogic;
    std::string FSender;
    bool FMainTimer = false;
    bool FThreadTimer = false;
};

} // namespace tesk
