#pragma once
// The application logic: the device side (protocols and modules), start-up from the program
// settings and the command line, the first standard settings, a safe tear-down; the registry of
// the notebook's pages and the open view dialogs with their navigation; the Read / Write /
// Standard settings actions with auto-save through the pending-write queue; the settings files'
// "Info" header, its checks and the per-variable release filter.
//
// Threads. Everything runs on the UI thread except WriteSettings of a queued page (the polling
// thread) and UIStateModified (any thread that changes a UI-side variable, under the variables'
// lock).
#include "Application/core/BaseLogic.h"
#include "Application/core/BaseView.h"
#include "Application/core/ModuleSetup.h"
#include "Application/core/SettingsFile.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tesk {

class IBrenmoMainForm;
class TCommon;
class TConfig;
class TCustom;
class TUIStateAIO;

// The program's and the devices' one-line descriptions (the settings files' header, the About
// texts): red entries mark a device in its bootloader or one this program does not support.
enum TProductInfoItem { piSWVer, piFWVer, piFWInfo, piADVer, piADInfo };
struct TProductInfoEntry {
    std::string Caption;
    bool Red = false;
};
using TProductInfoArray = std::array<TProductInfoEntry, 5>;

// The command line as the logic understands it: "-ADAPTERONLY" in any letter case, and
// "--port PATH" (repeatable) adding a serial device path to the port table.
struct TCommandLine {
    bool AdapterOnly = false;
    std::vector<std::string> PortPaths;
    // Parameters the program does not know, for a warning.
    std::vector<std::string> Unknown;
    // "--port" without a path.
    bool MissingPortPath = false;
};
// args: the parameters after the program's name.
TCommandLine ParseCommandLine(const std::vector<std::string>& args);

// The controller's and the adapter's application releases as the settings files compare them;
// the file's variable is left out (true) when the device it needs is older than its
// MinimumVersion ("D", or "J/D": controller / adapter serving OBD). Throws std::logic_error for a
// MinimumVersion of more than one letter that is not two parts.
struct TReleaseFilter {
    bool HasIdentity = false;      // the controller or the adapter has identity data
    bool OBDThroughTesk = false;
    bool OBDThroughAdapter = false;
};
bool SkipVariableForReleases(const TConfigVersions& releases, const std::string& minimumVersion,
                             const TReleaseFilter& filter);

class TLogic : public TBaseLogic {
public:
    // With the program's OBD and analog in/out modules.
    explicit TLogic(TManager& manager);
    TLogic(TManager& manager, TModuleSetup::TFactories factories);
    ~TLogic() override;

    // ---- Neighbours, set before Create (not owned)
    void SetCommandLine(std::vector<std::string> args) { FCommandLine = std::move(args); }
    void SetConfig(TConfig* config) { FConfig = config; }
    // The program settings; null when the logic stands without them.
    TConfig* Config() const { return FConfig; }
    void SetCustom(TCustom* custom) { FCustom = custom; }
    TCustom* Custom() const { return FCustom; }
    void SetCommon(TCommon* common) { FCommon = common; }
    void SetNotebook(INotebook* notebook) { FNotebook = notebook; }
    // The main window, which prepares its controls after the pages (AllPagesPrepareControls).
    void SetMainForm(IBrenmoMainForm* form) { FMainForm = form; }
    // The controller's device lock; not locked unless set.
    void SetDeviceLocked(std::function<bool()> locked) { FDeviceLocked = std::move(locked); }
    // The gas injectors' efficiency test runs.
    void SetInjectorTestRunning(std::function<bool()> running) { FInjectorTestRunning = std::move(running); }
    void SetOnStopRecording(std::function<void()> handler) { FOnStopRecording = std::move(handler); }
    // The controller forgets the settings file it opened last.
    void SetOnBeforeChangePort(std::function<void()> handler) { FOnBeforeChangePort = std::move(handler); }
    // A port was chosen (not fired for the ports a search tries).
    void SetOnInitPort(std::function<void()> handler) { FOnInitPort = std::move(handler); }
    // A settings file was loaded and the window shows it.
    void SetOnAfterLoadConfig(std::function<void()> handler) { FOnAfterLoadConfig = std::move(handler); }
    // The window view that an off-line settings file's device calls for (0 standard to 3 Pro
    // XDG); without a handler it is only stored and the pages follow the hardware.
    void SetOnSetWindowView(std::function<void(int view)> handler) { FOnSetWindowView = std::move(handler); }
    void SetOnUIStateChange(TUIStateChangeEvent handler) { FOnUIStateChange = std::move(handler); }
    // The controller's Write command (warranty question, write); the page's Write without one.
    void SetOnWriteCommand(std::function<bool()> handler) { FOnWriteCommand = std::move(handler); }
    // The diagnostic codes page asks for the action settings dialog; the program answers with the
    // controller's command, which knows whether the dialog may open.
    void SetOnDiagnosticErrorSettings(std::function<void()> handler) { FOnDiagnosticErrorSettings = std::move(handler); }
    void DiagnosticErrorSettings() const {
        if (FOnDiagnosticErrorSettings) FOnDiagnosticErrorSettings();
    }

    TModuleSetup& Setup() const { return *FSetup; }
    TCommon& CommonServices() const;

    // ---- Life cycle
    void Initialize() override;
    void Prepare() override;
    void Start() override;
    // Stops and joins the threads, then frees the modules, then the protocols.
    void Finalize() override;
    void SetStandardSettings(const TSectionNames& sections) override;
    void SetAdapterStandalone(bool value) override;
    void ReconfigureModules(const std::string& sender, bool shortSelectDevice) override;

    // ---- Permissions
    bool AuthorizedAction() override;
    bool AuthorizedStandardAction() override;
    bool RealDeviceIsLocked() const { return FDeviceLocked && FDeviceLocked(); }
    bool SkipBecauseOfInjTestOrUpdate() const;

    // ---- Port and timers
    void InitPort(uint8_t num, bool autoOpen, bool clearValues) override;
    void PortChanged(uint8_t num) override;
    void StopTimerMain(bool& mainTimer, const std::string& sender) override;
    void StopTimerThread(bool& threadTimer, const std::string& sender) override;
    void RestoreTimerMain(bool mainTimer, const std::string& sender) override;
    void RestoreTimerThread(bool threadTimer, const std::string& sender) override;

    // ---- Auto-save
    bool AutoSaveChanges() const { return FAutoSaveChanges.load(); }
    void SetAutoSaveChanges(bool value) { FAutoSaveChanges = value; }
    TAutoSaveState AutoSaveState() const { return FAutoSaveState; }
    void SetAutoSaveState(TAutoSaveState value) { FAutoSaveState = value; }
    // Kept for the pages that steer it; the model page clears it whenever it is shown or left.
    bool AutoSaveOverride() const { return FAutoSaveOverride.load(); }
    void SetAutoSaveOverride(bool value) { FAutoSaveOverride = value; }
    void UIStateModified(const TUIStateChange& change) override;

    // ---- Page registry and navigation
    // Forms through the factory; a form that is a view is registered and translated.
    void CreateForm(const std::string& formClass, IForm*& reference);
    void CloseForm(IForm*& reference);
    // The one auto-setup dialog: filled by CreateForm and emptied by CloseForm, so it is set
    // exactly while the dialog exists.
    IForm* DlgAutoSetup = nullptr;
    // Pages register with CreateBasePage(IBasePage&): a sender given by name is no page.
    void CreateBasePage(const std::string& sender) override;
    // Registers a page and moves its contents where the notebook says; throws std::logic_error
    // when the notebook has no place for it (or there is no notebook).
    void CreateBasePage(IBasePage& page);
    void RegisterView(IBaseView& view);
    void UnregisterView(IBaseView& view);
    // Makes the page the current one of its tab without showing it.
    void SelectPage(const std::string& pageName, int viewIndex, const std::string& action);
    // Shows the page; false when the change was refused or the page is unknown (the shown page
    // then stays shown and active).
    bool ChangePage(const std::string& pageName, int viewIndex, const std::string& action);
    // The ribbon's tab change; allowChange false when refused (the tab must stay).
    void ChangeView(int viewIndex, bool& allowChange);
    bool CanChangePage(bool& allowChange);
    // Unwritten edits: asks to write, discard or stay. True when the page may be left.
    bool CheckPageModifications();
    void UpdateActivePage(bool pageActive);
    void UpdateActiveView(IBaseView& view, bool viewActive);

    void AllPagesInitDependencies();
    void AllPagesCleanDependencies();
    void AllPagesPrepareControls(TResizeHelper* helper);
    void AllPagesRetranslateUI();
    void AllPagesUpdateGUIToHardware();
    // With a notebook: every page's, then every open view's UpdateUI (as not active), colours and
    // control sizes.
    void AllPagesUpdateUI();
    // Every page in registration order (the UI side prepares its controls through it).
    void ForEachPage(const std::function<void(IBasePage&)>& action) const;
    // Updates the marked bound controls that belong to no page (the readings column, the
    // window's own); the pages' marks wait for their next pass.
    void ProcessWindowBindingEvents();

    IBasePage* ActivePage() const;
    IBaseView* ActiveView() const { return FBaseViews.empty() ? nullptr : FBaseViews.back(); }
    int PageCount() const { return static_cast<int>(FBasePages.size()); }

    // ---- Settings actions
    bool CheckSettingsAction(TSettingsButton button);
    bool PerformSettingsAction(TSettingsButton button);
    void UpdateSettingsActions(bool checkSupport);

    // ---- Settings files
    // Loads with the analog in/out emulators' points held against reordering while the file's
    // values arrive one at a time.
    bool LoadConfig(const std::string& fileName, const TLoadConfigRequest& request);
    bool SaveConfig(const std::string& fileName, const TSectionNames& sections, std::string* error = nullptr);
    TConfigVersions Releases() const;
    TProductInfoArray PrepareProductInfo() const;
    // The "Info" values after "SaveDate", as this logic writes them.
    TConfigInfo PrepareConfigInfo() const;

    void WriteConfigInfo(TIniFile& ini) override;
    bool SkipVariableWhileSaving(const TConfigVersions& versions, const TVariable& variable) override;
    bool CheckConfigInfo(const TIniFile& ini, TConfigInfoWords& words) override;
    bool SkipVariableWhileLoading(const TConfigVersions& versions, const TVariable& variable) override;
    void CheckLoadedConfig() override;
    void AfterLoadConfig() override;
    bool WriteAllSettingsToDevice(TDataTransferOptions options) override;
    void SetNeutralDeviceState() override;

private:
    struct TBasePageInfo {
        IBasePage* Page = nullptr;
        std::string PageName;
        int ViewIndex = 0;
        int PageIndex = 0;
    };
    void ParkActiveIndex(int viewIndex);
    void DeactivateShownPage();
    void ActivatePage(int index, int viewIndex);
    int FindPage(const std::string& pageName) const;
    // The open view dialog, else the shown page.
    IBaseView* SettingsTarget() const;
    TReleaseFilter ReleaseFilter() const;
    TUIStateAIO* AIOState() const;
    void RefreshBindings();

    TModuleSetup::TFactories FFactories;
    std::unique_ptr<TModuleSetup> FSetup;
    std::vector<std::string> FCommandLine;
    TCommandLine FParsedCommandLine;
    TConfig* FConfig = nullptr;
    TCustom* FCustom = nullptr;
    TCommon* FCommon = nullptr;
    INotebook* FNotebook = nullptr;
    IBrenmoMainForm* FMainForm = nullptr;
    std::function<bool()> FDeviceLocked;
    std::function<bool()> FInjectorTestRunning;
    std::function<void()> FOnStopRecording;
    std::function<void()> FOnBeforeChangePort;
    std::function<void()> FOnInitPort;
    std::function<void()> FOnAfterLoadConfig;
    std::function<void(int)> FOnSetWindowView;
    TUIStateChangeEvent FOnUIStateChange;
    std::function<void()> FOnDiagnosticErrorSettings;
    std::function<bool()> FOnWriteCommand;

    std::atomic<bool> FAutoSaveChanges{false};
    std::atomic<bool> FAutoSaveOverride{false};
    TAutoSaveState FAutoSaveState = asUnchanged;

    std::vector<TBasePageInfo> FBasePages;
    // The window pass's category filter holds while the registry does: a key renewed when it
    // changes spares asking every category on every pass.
    struct TFilterKey {
        uint64_t Key = 0;
        uint64_t Pages = 0;
    };
    uint64_t FPagesGeneration = 0; // bumped on each registered page
    uint64_t FFilterKeys = 0;
    TFilterKey FWindowFilter;
    uint64_t FilterKey(TFilterKey& filter);
    std::vector<IBasePage*> FCurrentPages; // by view index
    int FActiveIndex = -1;
    int FActiveIndexLast = -1;
    std::vector<IBaseView*> FBaseViews;
    bool FChangingPage = false;
    bool FUpdatingView = false;
};

} // namespace tesk
