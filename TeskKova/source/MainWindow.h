#pragma once
// The main window: the ribbon over the page notebook (in a scroll box that keeps the notebook at
// its minimum size), the readings column at the right edge and the wait status box. It places
// itself from the program settings, stores its placement when it closes, follows the connected
// hardware (tabs, tool bars, OBD caption), builds the port menu and goes off-line when the system
// suspends.
#include "Application/core/BaseView.h"
#include "Application/core/ControllerInterfaces.h"
#include "Application/core/MainWindowLayout.h"
#include "Application/core/MainWindowView.h"
#include "Application/ui/BasePage.h"
#include "ProgramPages.h"
#include "Widgets/Ribbon.h"

#include <QLabel>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QScrollArea;
class QPushButton;

namespace tesk {

class TActionSet;
class TActionShortcuts;
class TConfig;
class TController;
class TCtlReadingsPanel2;
class TLogic;
class TRWNotebook;
class TResizeHelper;
class TWaitStatusPanel;

// What the window asks of the rest of the program. Every member may stay empty: the window then
// behaves as off-line with nothing connected.
struct TMainWindowHooks {
    std::function<bool()> OffLine;
    // The controller's "device off-line" mark, with the polling thread stopped.
    std::function<void()> MarkDeviceOffline;
    // Page and tab changes: the logic's refusal and unsaved-changes rules; false keeps the page.
    std::function<bool(const std::string& pageName)> CanChangePage;
    // A port chosen in the port menu.
    std::function<void(int portNumber)> ChangePort;
    // Ports for the port menu (names "COM<n>" and display texts); by default the port table's.
    std::function<void(std::vector<std::string>& paths, std::vector<std::string>& names)> ListPorts;
    std::function<bool()> NoComPorts;
    // Whether COM<n> is among the listed ports; by default the controller's 2-s listing.
    std::function<bool(int portNumber)> PortListed;
    std::function<bool()> DeviceCompatible;
    // The first showing only: the readings panel's features and the controller's start.
    std::function<void()> FirstShow;
};

// Without an attached logic the window keeps its pages itself (tests of the window alone); with
// one, the logic's page registry decides every page and tab change.
class TFormMainTeskKova : public QMainWindow, public IBrenmoMainForm, public INotebook, public IBaseViewWidgets {
    Q_OBJECT
public:
    // controllerActions: the controller's actions by name (a lookup answering nullptr leaves
    // the control out). The window's own actions are its own.
    TFormMainTeskKova(TConfig& config, TActionLookup controllerActions, TMainWindowHooks hooks = {},
                      bool adapterStandalone = false, QWidget* parent = nullptr);
    ~TFormMainTeskKova() override;

    // The program's wiring, before the pages are created: the window becomes the logic's
    // notebook and the controller's main form, and the hooks not set follow them.
    void Attach(TLogic& logic, TController& controller);

    // Once, after every object of the program exists: translation, initial pages, caption,
    // placement, settings switches, port menu and caption.
    void FormStart();

    // ---- As the controller sees it.
    void ChangePage(const std::string& pageName, QAction* action, bool doChange);
    void ChangePage(const std::string& pageName, const std::string& action, bool doChange) override;
    void DevicePortUpdatePerform() override;
    void DeviceListPorts(const std::vector<std::string>& paths, const std::vector<std::string>& names) override;
    void UpdateGUIToHardware() override;
    void ProcessCyclicValues() override;
    std::string Caption() const override;
    void SetCaption(const std::string& caption) override;
    void Repaint() override { update(); }
    // Nothing of the window's own scales with the pages: the ribbon and readings keep their size.
    void PrepareControls(TResizeHelper* /*helper*/) override {}
    void ShowStatusLabel() override;
    void WriteAllChangedSettingsToDevice() override;
    void UpdateFormAfterRecorderBufferLoad() override;
    void UpdateFormAfterShowWaitStatusPanel() override;
    bool ApplicationCloseQuery() override;
    std::string GetStatusLabelDeviceSearching() override { return "LblStatusDeviceSearching"; }
    void UpdateUIReadingsPanel(const TUIActiveFlags& flags) override;
    void UpdateUI(bool pageActive) override;
    void Terminate() override;
    // The logic's change notification, from any thread: decided and acted on in the UI thread.
    void UIStateChange(const TUIStateChange& change);

    // ---- As the logic's page registry sees it.
    bool PagePlacement(IBasePage& page, TPlacement& placement) override;
    int AddNotebookPage(IBasePage& page) override;
    void PlaceContents(IBasePage&) override {}
    void ShowNotebookPage(int pageIndex) override;
    bool HasPager() const override { return true; }
    void ShowViewTab(int viewIndex) override;
    bool CanChangePage() override;
    void UpdateSettingsActions(bool checkSupport) override;
    void CheckActionInGroup(const std::string& action) override;

    // ---- IBaseViewWidgets: the window has no settings controls of its own.
    void UpdateControlSize(QWidget*) override {}
    void UpdateGUIToHardware(const TUIActiveFlags& flags, bool adapterCompatible);
    // Shows or hides the wait status box by the manager's flags.
    void ShowWaitStatusPanel(bool showPanel, const std::string& waitMsg, const TWaitStatusFlags& flags);
    void ShowBindingErrors(int errors, int exceptions, bool raise);

    // ---- Pieces, for the program's wiring and for tests.
    QAction* Action(const std::string& name) const; // the window's own, then the controller's
    TRibbon* Ribbon() const { return FRibbon; }
    TRWNotebook* Notebook() const { return FNotebook; }
    TResizeHelper* MainResizeHelper() const { return FResizeHelper; }
    QWidget* ReadingsColumn() const { return FReadings; }
    // The readings side panel moves into the readings column; the window drives it from then on.
    void EmbedReadingsPanel(TCtlReadingsPanel2* panel);
    TCtlReadingsPanel2* ReadingsPanel() const { return FReadingsPanel; }
    TWaitStatusPanel* WaitPanel() const { return FWaitPanel; }
    const std::string& ActivePage() const { return FActivePage; }
    // The page last chosen in a tab.
    const std::string& CurrentPageOfTab(int tab) const { return FTabPages.at(static_cast<size_t>(tab)); }
    // Registers a page's contents under its name; a name missing from the page table throws.
    // Returns the notebook index.
    int AddPage(const std::string& pageName, QWidget* contents);
    // The placement the settings now hold (also stored by a permitted close).
    void StorePlacement();
    // The logind suspend signal: going to sleep on-line switches off-line and offers to reconnect.
    void PrepareForSleep(bool start);

signals:
    // The retry question's answer after a suspend, for tests.
    void SuspendHandled(bool reconnect);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateRibbon();
    // The notebook no smaller than its shown page needs, so the scroll box scrolls rather than
    // squeezing the page.
    void FitNotebookToPage();
    // The size the pages are designed at: the notebook's least, or the largest page's needs.
    QSize DesignedNotebookSize() const;
    // The pages' fonts and the sizes their layouts take follow the room the scroll box gives.
    // again: scale even when the room has not changed (the contents were laid out anew).
    void ResizeMainContents(bool again = false);
    // The application menu's switches and window views take the check marks and enabled states
    // of the controller's actions they mirror.
    void MainPreviewMenuUpdateActions();
    // The menu's window views take the check marks and enabled states of the controller's.
    void SyncViewMenuItems();
    void SelectInitialPages();
    void PlaceFromSettings();
    void ShowPage(const std::string& pageName);
    bool TabChanging(int from, int to);
    void ApplyStandalone();
    bool PageChangeAllowed(const std::string& pageName) const;
    void ApplyUIStateChange(const TUIStateChange& change);

    TLogic* FLogic = nullptr;
    TController* FController = nullptr;
    bool FShowingViewTab = false;

    TConfig& FConfig;
    TActionLookup FControllerActions;
    TMainWindowHooks FHooks;
    bool FAdapterStandalone;
    bool FShown = false;
    std::unique_ptr<TActionSet> FOwnActions;
    TRibbon* FRibbon = nullptr;
    QScrollArea* FScroll = nullptr;
    TRWNotebook* FNotebook = nullptr;
    TResizeHelper* FResizeHelper = nullptr;
    QWidget* FReadings = nullptr;
    // The readings column's connection labels, looked up once (the port caption runs every tick).
    TPortTexts FPortTexts;
    TCtlReadingsPanel2* FReadingsPanel = nullptr;
    QPushButton* FBtnDebugBindingErrors = nullptr;
    // What the button was last given for (errors, exceptions, raise); unset before the first time.
    std::optional<std::array<int, 3>> FBindingErrorsShown;
    TWaitStatusPanel* FWaitPanel = nullptr;
    QPointer<QWidget> FLastActiveWindow; // the program's window that was active last
    TActionShortcuts* FShortcuts = nullptr;
    std::map<std::string, QWidget*> FPages; // the notebook's pages by page name
    std::array<std::string, kRibbonTabCount> FTabPages;
    std::string FActivePage;
    std::vector<QAction*> FChangePortActions; // the port menu's actions, owned
};

// Every page of the page table from its factory, owned by the window and registered with the logic
// (or added to the window without one). A page without a factory is a programming error.
std::vector<TBasePage*> CreateNotebookPages(TFormMainTeskKova& window, TLogic* logic, const TPageFactories& factories);

} // namespace tesk
