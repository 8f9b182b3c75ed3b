#include "MainWindow.h"

#include "Application/ui/QtFormFactory.h"

#include "WaitStatusPanel.h"
#include "Widgets/QtText.h"

#include "Adapter/ModuleAdapter.h"
#include "Application/core/Config.h"
#include "Application/core/Controller.h"
#include "Application/core/Logic.h"
#include "Application/core/MainWindowLayout.h"
#include "Bootloader/ModuleBootloader.h"
#include "Device/Manager.h"
#include "Link/ComMultiPort.h"
#include "Link/PortTable.h"
#include "Model/SectionNames.h"
#include "Model/VariableList.h"
#include "Binding/BindingEngine.h"
#include "Pages/PageOBDLiveData.h"
#include "Pages/PageRecorder.h"
#include "Tesk/TeskModule.h"
#include "Services/Common.h"
#include "Services/History.h"
#include "Services/Translation.h"
#include "Teskapp/FeaturesPanel.h"
#include "Teskapp/ReadingsPanel.h"
#include "Widgets/ActionSet.h"
#include "Widgets/ActionShortcuts.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/RWNotebook.h"
#include "Widgets/ResizeHelper.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QEvent>
#include <QScreen>
#include <QScrollArea>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <mutex>

namespace tesk {

namespace {

constexpr int kNotebookMinWidth = 796;
constexpr int kNotebookMinHeight = 407;
constexpr int kReadingsWidth = 220;
// The window's client area as designed; the notebook keeps its minimum inside it.
constexpr int kClientWidth = 1016;
constexpr int kClientHeight = 529;

} // namespace

TFormMainTeskKova::TFormMainTeskKova(TConfig& config, TActionLookup controllerActions, TMainWindowHooks hooks,
                                     bool adapterStandalone, QWidget* parent)
    : QMainWindow(parent), FConfig(config), FControllerActions(std::move(controllerActions)),
      FHooks(std::move(hooks)), FAdapterStandalone(adapterStandalone),
      // A child of the window, so the window's translation reaches its own commands' texts.
      FOwnActions(std::make_unique<TActionSet>(MainWindowActionSpecs(), TActionSet::Which::WindowOwn, this)) {
    setObjectName("FormMainTeskKova");
    QFont f = font();
    f.setPointSize(9);
    setFont(f);

    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* client = new QWidget(central);
    client->setObjectName("MainPanelClient");
    client->setMinimumSize(400, 300);
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    CreateRibbon();
    FRibbon->setParent(client);
    column->addWidget(FRibbon);

    FScroll = new QScrollArea(client);
    FScroll->setObjectName("MainScrBNotebook");
    FScroll->setWidgetResizable(true);
    // A frame would take the notebook's last pixels at the designed size and bring scroll bars.
    FScroll->setFrameShape(QFrame::NoFrame);
    FNotebook = new TRWNotebook;
    FNotebook->Clear();
    FNotebook->setObjectName("MainNotebook");
    // Below this size the scroll box shows scroll bars rather than squeezing the pages.
    FNotebook->setMinimumSize(kNotebookMinWidth, kNotebookMinHeight);
    // The notebook places its pages by hand: its minimum follows the shown page's layout, else a
    // page wider than it would be squeezed (labels over their controls) instead of scrolled.
    connect(FNotebook, &TRWNotebook::PageChanged, this, [this] { FitNotebookToPage(); });
    // The shown page's needs change too (a language change, captions taking a second line).
    FNotebook->installEventFilter(this);
    FScroll->setWidget(FNotebook);
    // The window drives it from the scroll box's room (FormStart gives it its target).
    FResizeHelper = new TResizeHelper(this);
    FResizeHelper->setObjectName("MainResizeHelper");
    FResizeHelper->SetAutoFormCreate(false);
    FResizeHelper->SetAutoFormResize(false);
    FScroll->installEventFilter(this);
    connect(FResizeHelper, &TResizeHelper::UpdateControlLocation, this, [this](QWidget* control) {
        if (auto* page = FLogic ? dynamic_cast<TBasePage*>(FLogic->ActivePage()) : nullptr) page->UpdateControlSize(control);
    });
    column->addWidget(FScroll, 1);

    FBtnDebugBindingErrors = new QPushButton(client);
    FBtnDebugBindingErrors->setObjectName("BtnDebugBindingErrors");
    FBtnDebugBindingErrors->hide();
    connect(FBtnDebugBindingErrors, &QPushButton::clicked, this, [this] {
        if (!FLogic) return;
        TBindingEngine& bindings = FLogic->Bindings();
        bindings.SetRaiseBindingErrors(!bindings.RaiseBindingErrors());
        ShowBindingErrors(bindings.BindingErrorsCount(), bindings.BindingExceptionsCount(), bindings.RaiseBindingErrors());
    });
    column->addWidget(FBtnDebugBindingErrors);
    row->addWidget(client, 1);

    FReadings = new QFrame(central);
    FReadings->setObjectName("MainPanelReadings");
    FReadings->setMinimumWidth(kReadingsWidth);
    FReadings->setMaximumWidth(kReadingsWidth);
    static_cast<QFrame*>(FReadings)->setFrameShape(QFrame::StyledPanel);
    auto* readings = new QVBoxLayout(FReadings);
    readings->setContentsMargins(0, 0, 0, 0);
    row->addWidget(FReadings);
    setCentralWidget(central);

    FWaitPanel = new TWaitStatusPanel(this);
    resize(kClientWidth, kClientHeight);

    // Every controller shortcut works while this window is active, the hidden actions' too.
    FShortcuts = new TActionShortcuts(this, ShortcutActionOrder(), [this](const std::string& n) { return Action(n); });

    if (QAction* play = Action("ActRecordPlay")) SetActionShown(play, false);
    if (QAction* pause = Action("ActRecordPause")) SetActionShown(pause, false);
}

TFormMainTeskKova::~TFormMainTeskKova() {
    qDeleteAll(FChangePortActions);
}

QAction* TFormMainTeskKova::Action(const std::string& name) const {
    if (QAction* own = FOwnActions->Action(name)) return own;
    return FControllerActions ? FControllerActions(name) : nullptr;
}

void TFormMainTeskKova::CreateRibbon() {
    FRibbon = new TRibbon(MainWindowRibbonLayout(), [this](const std::string& n) { return Action(n); });
    FRibbon->OnTabChanging = [this](int from, int to) { return TabChanging(from, to); };
    connect(FRibbon->ApplicationMenu(), &TRibbonApplicationMenu::AboutToShow, this,
            [this] { MainPreviewMenuUpdateActions(); });
    for (const TMenuSwitch& sw : MenuSwitches) {
        QAction* mine = FOwnActions->Action(sw.WindowAction);
        connect(mine, &QAction::triggered, this, [this, sw] {
            if (QAction* theirs = Action(sw.ControllerAction)) theirs->trigger();
        });
    }
    for (const TMenuSwitch& view : ViewMenuItems) {
        QAction* mine = FOwnActions->Action(view.WindowAction);
        connect(mine, &QAction::triggered, this, [this, view] {
            if (QAction* theirs = Action(view.ControllerAction)) theirs->trigger();
            SyncViewMenuItems();
        });
    }
    if (QMenu* ports = FRibbon->DropDownMenu("AdvGwBDevicePort")) {
        connect(ports, &QMenu::aboutToShow, this, [this] {
            std::vector<std::string> paths, names;
            if (FHooks.ListPorts) {
                FHooks.ListPorts(paths, names);
            } else {
                for (const TSerialPortInfo& port : ListCommPorts()) {
                    paths.push_back(port.Name);
                    names.push_back(port.DisplayText());
                }
            }
            DeviceListPorts(paths, names);
        });
    }
    if (QMenu* languages = FRibbon->DropDownMenu("AdvGwBLanguageSelect")) {
        // Only the languages the program offers (those with their texts) are listed.
        std::vector<std::pair<QAction*, QAction*>> offered;
        for (const TLanguageAction& language : LanguageActions)
            if (QAction* action = Action(language.ActionName)) offered.emplace_back(action, action);
        ListShownActions(languages, std::move(offered));
    }
    auto* readingsButton = new QPushButton;
    readingsButton->setObjectName("BtnReadings");
    QAction* live = FOwnActions->Action("ActMainLiveReadings");
    readingsButton->setText(live->text());
    readingsButton->setToolTip(live->toolTip());
    readingsButton->setFocusPolicy(Qt::NoFocus);
    connect(readingsButton, &QPushButton::clicked, live, &QAction::trigger);
    FRibbon->SetCornerWidget(readingsButton);
}

void TFormMainTeskKova::MainPreviewMenuUpdateActions() {
    // The window's switches mirror the controller's actions.
    for (const TMenuSwitch& sw : MenuSwitches) {
        QAction* mine = Action(sw.WindowAction);
        QAction* theirs = Action(sw.ControllerAction);
        if (!mine || !theirs) continue;
        mine->setChecked(theirs->isChecked());
        mine->setEnabled(theirs->isEnabled());
    }
    // The window views follow the stored view, or the connected controller's. Not through the
    // menu item's command: a triggered item closes the menu, here while it is open.
    if (FController) FController->UpdateViewMenuActions(FController->StoredWindowView());
    SyncViewMenuItems();
}

void TFormMainTeskKova::SyncViewMenuItems() {
    for (const TMenuSwitch& view : ViewMenuItems) {
        QAction* mine = FOwnActions->Action(view.WindowAction);
        QAction* theirs = Action(view.ControllerAction);
        if (!mine || !theirs) continue;
        mine->setChecked(theirs->isChecked());
        mine->setEnabled(theirs->isEnabled());
    }
}

int TFormMainTeskKova::AddPage(const std::string& pageName, QWidget* contents) {
    // The window owns the page from here on, also when its name is refused.
    std::unique_ptr<QWidget> owned(contents);
    PageViewIndexOrThrow(pageName, pageName);
    auto it = FPages.find(pageName);
    if (it != FPages.end()) {
        FNotebook->DeletePage(FNotebook->IndexOfPage(it->second));
        FPages.erase(it);
    }
    TRWPage* page = FNotebook->AddPage(Q(pageName), -1, owned.release());
    page->setObjectName(Q(pageName));
    FPages[pageName] = page;
    return FNotebook->IndexOfPage(page);
}

void TFormMainTeskKova::FormStart() {
    LogHistoryFrom("FMainTeskKova", "TFormMainTeskKova.FormStart");
    // Every control bound to a setting with a long description shows it as its hint.
    if (FLogic) FLogic->Bindings().PrepareBindingsForExtraHints();
    SelectInitialPages();
    const QString caption = Q(FormatProgramVersion(TProgramVersionFormatOption::pfoFull));
    // No application display name: Qt would append it to every title, the state-bearing one too.
    setWindowTitle(caption);
    if (FAdapterStandalone) ApplyStandalone();
    // The recorder's OBD rows offer the live data page's "Read from OBD" boxes.
    auto* recorder = findChild<TPageRecorder*>("PageRecorder");
    auto* liveData = findChild<TPageOBDLiveData*>("PageOBDLiveData");
    if (recorder != nullptr && liveData != nullptr && FLogic != nullptr)
        recorder->SetAllowsBindings(&liveData->GetAllowsBindings(), liveData, &FLogic->Bindings());
    if (FLogic) {
        FLogic->AllPagesInitDependencies();
        FLogic->AllPagesPrepareControls(FResizeHelper);
    }
    PlaceFromSettings();
    auto check = [this](const char* name, bool on) {
        if (FController && FController->Actions().Exists(name))
            FController->Actions().SetChecked(name, on);
        else if (QAction* a = Action(name))
            a->setChecked(on);
    };
    check("ActSettingsAutoSave", FConfig.AutoSave);
    check("ActCheckVersionUpdate", FConfig.CheckVersionUpdate);
    check("ActShowExtraHints", FConfig.ShowExtraHints);
    check("ActSwitchToDiagnosticCodesAfterConnect", FConfig.SwitchToDiagnosticCodesAfterConnect);
    check("ActDeviceOffLine", FConfig.OfflineMode);
    if (FController) FController->UpdateViewMenuActions(FController->StoredWindowView());
    SyncViewMenuItems();
    // The snapshot at the designed size: the pages grow from there with the window.
    FNotebook->resize(DesignedNotebookSize());
    FResizeHelper->SetTarget(FNotebook);
    ResizeMainContents();
    FRibbon->SetTabCaption(rtOBD, Q(OBDTabCaption(false, true)));
    // The language the user chose last time.
    if (FController) FController->LanguageChange(FConfig.Language, false);
    // The stored port is tried first when the program connects.
    if (FLogic) FLogic->Manager().ComPort().SetComDevice(static_cast<uint8_t>(FConfig.ComPortNumber));
    DevicePortUpdatePerform();
    FRibbon->SetToolBarVisible("AdvTbStartDocumentation", false);
    // Manual writing shows the Settings tool bars.
    for (const char* bar : SettingsToolBarNames) FRibbon->SetToolBarVisible(bar, !FConfig.AutoSave);
}

void TFormMainTeskKova::SelectInitialPages() {
    FTabPages[rtStart] = "PageStatus";
    FTabPages[rtRecorder] = "PageRecorder";
    const std::pair<int, const char*> initial[] = {{rtInstallation, "ActConfigAutoSetup"},
                                                   {rtDiagnostics, "ActDiagnosticOtherTests"},
                                                   {rtInOut, "ActInOutControl"},
                                                   {rtOBD, "ActOBDTroubleCodes"}};
    for (const auto& [tab, action] : initial) ChangePage(std::string(PageOfAction(action)), Action(action), false);
    ChangePage("PageStatus", Action("ActDeviceStatus"), true);
}

void TFormMainTeskKova::FitNotebookToPage() {
    if (TRWPage* page = FNotebook->Page(FNotebook->PageIndex())) {
        // A page's contents tell of their new needs in their own layout requests.
        page->installEventFilter(this);
        for (QWidget* contents : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) contents->installEventFilter(this);
        const QSize size = page->minimumSizeHint().expandedTo(QSize(kNotebookMinWidth, kNotebookMinHeight));
        if (size != FNotebook->minimumSize()) FNotebook->setMinimumSize(size);
    }
}

QSize TFormMainTeskKova::DesignedNotebookSize() const {
    QSize size(kNotebookMinWidth, kNotebookMinHeight);
    for (int i = 0; i < FNotebook->PageCount(); ++i) size = size.expandedTo(FNotebook->Page(i)->minimumSizeHint());
    return size;
}

void TFormMainTeskKova::ResizeMainContents(bool again) {
    const TResizeInfo* designed = FResizeHelper->GetControlInfo(FNotebook);
    if (!designed) return;
    // Never below the designed size (the scroll box scrolls there), and from the room the scroll
    // box has without its scroll bars, not from the notebook: a page that outgrows the room must
    // not grow its font again, nor a scroll bar coming and going change it.
    const QSize least(designed->Snapshot.Bounds.Width, designed->Snapshot.Bounds.Height);
    FResizeHelper->UpdateTarget(FScroll->maximumViewportSize().expandedTo(least), again);
    ResizeControlOverlays();
}

bool TFormMainTeskKova::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == FScroll) ResizeMainContents();
    if (event->type() == QEvent::LayoutRequest) {
        const QObject* page = FNotebook->Page(FNotebook->PageIndex());
        if (watched == FNotebook || watched == page || (page && watched->parent() == page)) FitNotebookToPage();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFormMainTeskKova::PlaceFromSettings() {
    const QPoint stored(FConfig.PosLeft, FConfig.PosTop);
    QScreen* screen = FConfig.PosCenter ? QGuiApplication::primaryScreen() : QGuiApplication::screenAt(stored);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // The frame (title bar, borders) is known once the window has been shown; till then a guess.
    const QSize frame = isVisible() ? frameGeometry().size() - size() : QSize(8, 32);
    // Wide enough for the widest page where the screen allows it.
    int designedWidth = kClientWidth;
    for (int i = 0; i < FNotebook->PageCount(); ++i)
        designedWidth = std::max(designedWidth, FNotebook->Page(i)->minimumSizeHint().width() + kReadingsWidth);
    const TWindowSize fit = WindowSizeAtStart(FConfig.WindowWidth, FConfig.WindowHeight,
                                              {area.left(), area.top(), area.width() - frame.width(), area.height() - frame.height()},
                                              designedWidth, kClientHeight);
    resize(fit.Width, fit.Height);
    const QSize size(fit.Width + frame.width(), fit.Height + frame.height());
    const TWindowPlacement p =
        PlaceWindow({FConfig.PosCenter, FConfig.Maximized, FConfig.PosTop, FConfig.PosLeft},
                    {area.left(), area.top(), area.width(), area.height()}, size.width(), size.height());
    move(p.Left, p.Top);
    if (p.Maximized) setWindowState(windowState() | Qt::WindowMaximized);
}

void TFormMainTeskKova::StorePlacement() {
    const TWindowPlacementSettings s = tesk::StorePlacement(isMaximized(), frameGeometry().top(), frameGeometry().left());
    FConfig.Maximized = s.Maximized;
    FConfig.PosCenter = s.PosCenter;
    // A maximised window comes back maximised, and to its normal size when it is restored.
    const QSize normal = s.Maximized && normalGeometry().isValid() ? normalGeometry().size() : size();
    FConfig.WindowWidth = normal.width();
    FConfig.WindowHeight = normal.height();
    if (!s.Maximized) {
        FConfig.PosTop = s.PosTop;
        FConfig.PosLeft = s.PosLeft;
    }
}

void TFormMainTeskKova::closeEvent(QCloseEvent* event) {
    // Unwritten edits, a queued write, a running test or update may keep the window open; then
    // nothing is stored or stopped.
    if (FController ? !FController->FormCloseQuery(true) : !ApplicationCloseQuery()) {
        event->ignore();
        return;
    }
    StorePlacement();
    FResizeHelper->SetEnabled(false);
    if (FController) {
        // The program is about to end: the timers are not restored.
        FController->TimerMainStop("FormCloseQuery");
        FController->TimerThreadStop("FormCloseQuery");
    }
    if (FLogic) FLogic->AllPagesCleanDependencies();
    FConfig.SaveIniFile();
    event->accept();
}

void TFormMainTeskKova::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (FShown) return;
    FShown = true;
    if (FReadingsPanel) FReadingsPanel->FeaturesPanel().UpdateFeaturesPanel();
    if (FHooks.FirstShow) FHooks.FirstShow();
}

bool TFormMainTeskKova::PageChangeAllowed(const std::string& pageName) const {
    return !FHooks.CanChangePage || FHooks.CanChangePage(pageName);
}

bool TFormMainTeskKova::TabChanging(int, int to) {
    if (FLogic) {
        // The logic refuses, asks about unwritten edits and shows the tab's current page.
        bool allow = true;
        FLogic->ChangeView(to, allow);
        return allow;
    }
    const std::string& page = FTabPages.at(static_cast<size_t>(to));
    if (!PageChangeAllowed(page)) {
        Common().PlayBeep(TMsgDlgType::mtCustom);
        return false;
    }
    // The tab's current page comes to the front with its tab.
    if (!page.empty()) QTimer::singleShot(0, this, [this, page] { ShowPage(page); });
    return true;
}

void TFormMainTeskKova::ChangePage(const std::string& pageName, const std::string& action, bool doChange) {
    ChangePage(pageName, Action(action), doChange);
}

void TFormMainTeskKova::ChangePage(const std::string& pageName, QAction* action, bool doChange) {
    const int tab = PageTabIndex(pageName);
    if (tab < 0) return;
    const std::string actionName = action ? action->objectName().toStdString() : std::string();
    if (!doChange) {
        FTabPages[static_cast<size_t>(tab)] = pageName;
        if (FLogic)
            FLogic->SelectPage(pageName, tab, actionName);
        else if (action)
            action->setChecked(true);
        return;
    }
    const TRibbonToolBar* bar = action ? FindActionToolBar(actionName) : nullptr;
    if (!CanShowPageForAction(FRibbon->IsTabVisible(tab), !action || action->isEnabled(), bar != nullptr,
                              bar && FRibbon->IsToolBarVisible(bar->Name)))
        return;
    if (FLogic) {
        if (FLogic->ChangePage(pageName, tab, actionName)) FTabPages[static_cast<size_t>(tab)] = pageName;
        return;
    }
    if (pageName != FActivePage && !PageChangeAllowed(pageName)) {
        Common().PlayBeep(TMsgDlgType::mtCustom);
        return;
    }
    FTabPages[static_cast<size_t>(tab)] = pageName;
    if (action) action->setChecked(true);
    FRibbon->SetCurrentTab(tab);
    ShowPage(pageName);
}

void TFormMainTeskKova::ShowPage(const std::string& pageName) {
    auto it = FPages.find(pageName);
    if (it == FPages.end()) return;
    FNotebook->SetPageIndex(FNotebook->IndexOfPage(it->second));
    FActivePage = pageName;
}

void TFormMainTeskKova::ApplyStandalone() {
    const TStandaloneHidden hidden = StandaloneHiddenAtStart();
    for (int tab : hidden.Tabs) FRibbon->SetTabVisible(tab, false);
    for (const std::string& bar : hidden.ToolBars) FRibbon->SetToolBarVisible(bar, false);
    QAction* live = FOwnActions->Action("ActMainLiveReadings");
    live->setEnabled(false);
    SetActionShown(live, false);
    if (auto* button = FRibbon->findChild<QPushButton*>("BtnReadings")) button->hide();
    // The controller's commands for the controller's own pages and settings do not apply.
    if (FController) FController->HideActionsStandaloneAtStart();
    if (FReadingsPanel) FReadingsPanel->HidePanelsStandaloneAtStart();
    std::vector<std::string> quick = StandaloneQuickActions();
    quick.insert(quick.end(), StandaloneMenuSwitches().begin(), StandaloneMenuSwitches().end());
    FRibbon->ApplicationMenu()->SetQuickStart(quick);
    FRibbon->ApplicationMenu()->SetItemSpacing(12);
}

void TFormMainTeskKova::UpdateGUIToHardware(const TUIActiveFlags& flags, bool adapterCompatible) {
    const bool offLine = FHooks.OffLine && FHooks.OffLine();
    FRibbon->SetTabCaption(rtOBD, Q(OBDTabCaption(adapterCompatible, offLine)));
    const THardwarePlan plan = PlanGUIToHardware(flags, FAdapterStandalone, FRibbon->CurrentTab(), FActivePage);
    for (const char* bar : SettingsToolBarNames) FRibbon->SetToolBarVisible(bar, plan.SettingsToolBars);
    if (!plan.ApplyTabs) return;
    if (QAction* twin = Action("ActRecorderTwinView")) SetActionShown(twin, plan.RecorderTwinView);
    FRibbon->SetToolBarVisible("AdvTbInOutEmulation", plan.InOutEmulationToolBar);
    FRibbon->SetTabVisible(rtInOut, plan.InOutTab);
    FRibbon->SetTabVisible(rtOBD, plan.OBDTab);
    auto run = [this](const char* action) {
        if (QAction* a = Action(action)) ChangePage(std::string(PageOfAction(action)), a, true);
    };
    if (plan.MoveAway == TFollowUpPage::Status) run("ActDeviceStatus");
    if (plan.MoveAway == TFollowUpPage::InOutControl) run("ActInOutControl");
    if (plan.PostAutoContinue)
        if (QAction* a = Action("ActAutoContinue")) QTimer::singleShot(0, a, &QAction::trigger);
    // The work found running wins over unsaved edits: its page comes without the question.
    if (plan.ClearModified && FLogic) FLogic->UIState()->SetModified(false);
    if (plan.Resume == TFollowUpPage::AutoSetup) run("ActConfigAutoSetup");
    if (plan.Resume == TFollowUpPage::InjectorsTest) run("ActDiagnosticInjectorsTest");
    if (plan.Resume == TFollowUpPage::DiagnosticCodes) run("ActDiagnosticCodes");
}

void TFormMainTeskKova::DevicePortUpdatePerform() {
    const bool none = FHooks.NoComPorts && FHooks.NoComPorts();
    const bool compatible = FHooks.DeviceCompatible && FHooks.DeviceCompatible();
    const int port = static_cast<int>(FConfig.ComPortNumber);
    // Asked only when the caption shows it: the listing is not the tick's to repeat.
    const bool exists = !PortExistenceShown(none, compatible) || (FHooks.PortListed && FHooks.PortListed(port));
    // The status labels' port texts are the status panel's, written as it shows them.
    if (FPortTexts.Update({none, port, compatible, exists})) {
        // The action table holds the caption too: its other changes (the guard during an update)
        // copy the table's caption onto the button, which the table's mirror writes too.
        if (FController) FController->Actions().SetCaption("ActDevicePort", FPortTexts.Caption());
        else if (QAction* portAction = Action("ActDevicePort")) portAction->setText(Q(FPortTexts.Caption()));
    }
    if (FController) FController->UpdateConnectionActions(none);
}

void TFormMainTeskKova::DeviceListPorts(const std::vector<std::string>& paths, const std::vector<std::string>& names) {
    QMenu* menu = FRibbon->DropDownMenu("AdvGwBDevicePort");
    if (!menu) return;
    menu->clear();
    qDeleteAll(FChangePortActions);
    FChangePortActions.clear();
    for (const TPortMenuItem& item : PortMenuItems(paths, names, static_cast<int>(FConfig.ComPortNumber))) {
        if (item.PortNumber == 0 && paths.empty()) {
            menu->addAction(Q(item.Caption));
            continue;
        }
        auto* action = new QAction(Q(item.Caption));
        action->setCheckable(true);
        action->setChecked(item.Checked);
        action->setData(item.PortNumber);
        const int number = item.PortNumber;
        connect(action, &QAction::triggered, this, [this, number] {
            if (FHooks.ChangePort) FHooks.ChangePort(number);
            else FConfig.ComPortNumber = TConfig::IntToPort(number);
            DevicePortUpdatePerform();
        });
        FChangePortActions.push_back(action);
        menu->addAction(action);
    }
}

void TFormMainTeskKova::ShowWaitStatusPanel(bool showPanel, const std::string& waitMsg, const TWaitStatusFlags& flags) {
    const TWaitStatus status = WaitStatusText(showPanel, waitMsg, flags);
    // The program's active window; while another program has the focus, the one that was active
    // last, unless it has been closed since (then, as at start, the main window).
    if (QWidget* window = QApplication::activeWindow()) FLastActiveWindow = window;
    const bool active = !status.Text.empty() && QApplication::activeModalWidget() == nullptr &&
                        (!FLastActiveWindow || !FLastActiveWindow->isVisible() || FLastActiveWindow == this);
    if (FWaitPanel->Show(status, WaitPanelVisible(showPanel, status.Text, active))) FNotebook->repaint();
}

void TFormMainTeskKova::ShowBindingErrors(int errors, int exceptions, bool raise) {
    // Asked on every tick: the caption is made again only when the counts or the mode changed.
    const std::array<int, 3> shown{errors, exceptions, raise ? 1 : 0};
    if (FBindingErrorsShown == shown) return;
    FBindingErrorsShown = shown;
    const std::string caption = BindingErrorsCaption(errors, exceptions, raise);
    if (FBtnDebugBindingErrors->isHidden() != caption.empty()) FBtnDebugBindingErrors->setVisible(!caption.empty());
    if (const QString text = Q(caption); FBtnDebugBindingErrors->text() != text) FBtnDebugBindingErrors->setText(text);
}

void TFormMainTeskKova::PrepareForSleep(bool start) {
    if (!start) return;
    if (!FHooks.OffLine || FHooks.OffLine()) return;
    if (FHooks.MarkDeviceOffline) FHooks.MarkDeviceOffline();
    // Asked after the signal's handler has returned: the system goes on suspending meanwhile and
    // the question waits for the user after the wake-up.
    QTimer::singleShot(0, this, [this] {
        const int answer = Common().RetryCancelQuestion(
            _("Connection with device has been broken. Switching to OFF-LINE mode.") + "\n\n" +
                _("Press Retry to reconnect."),
            "", true, true);
        const bool retry = answer == mrRetry;
        if (retry)
            if (QAction* connectAction = Action("ActDeviceConnect"))
                QTimer::singleShot(0, connectAction, &QAction::trigger);
        emit SuspendHandled(retry);
    });
}

void TFormMainTeskKova::Attach(TLogic& logic, TController& controller) {
    FLogic = &logic;
    FController = &controller;
    controller.SetBrenmoForm(this);
    // Hidden in the controller's own states, which every later mirror (a language change, a
    // state change) writes back to the actions.
    controller.Actions().SetVisible("ActRecordPlay", false);
    controller.Actions().SetVisible("ActRecordPause", false);
    logic.SetNotebook(this);
    logic.SetMainForm(this);
    logic.SetOnUIStateChange([this](const TUIStateChange& change) { UIStateChange(change); });
    logic.SetOnInitPort([&controller] { controller.ActDevicePortUpdate(); });
    logic.SetOnShowStatusLabels([this] {
        // The search dialog and the writes report from their own threads too.
        QMetaObject::invokeMethod(this, [this] {
            ShowStatusLabel();
            DevicePortUpdatePerform();
        }, QThread::currentThread() == thread() ? Qt::DirectConnection : Qt::QueuedConnection);
    });
    TManager& manager = logic.Manager();
    if (!FHooks.OffLine) FHooks.OffLine = [&manager] { return manager.OffLineMode(); };
    if (!FHooks.MarkDeviceOffline) FHooks.MarkDeviceOffline = [&controller] { controller.MarkDeviceOffline(true, true); };
    if (!FHooks.CanChangePage)
        FHooks.CanChangePage = [&logic](const std::string&) {
            return MainCanChangePage(logic.Setup().Tesk().WorkTypeGasInjsEfficiencyTestActive(),
                                     logic.ActivePage() ? logic.ActivePage()->PageName() : std::string(),
                                     logic.Setup().Bootloader().UpdateInProgress());
        };
    if (!FHooks.ChangePort)
        FHooks.ChangePort = [&controller](int port) { controller.ActDeviceChangePortExecute(static_cast<uint8_t>(port)); };
    if (!FHooks.ListPorts)
        FHooks.ListPorts = [&logic](std::vector<std::string>& paths, std::vector<std::string>& names) {
            logic.ListAllCommPorts(paths, names);
        };
    if (!FHooks.NoComPorts) FHooks.NoComPorts = [&logic] { return logic.SearchPortNoComPorts(); };
    if (!FHooks.PortListed) FHooks.PortListed = [&controller](int port) { return controller.CommPortListed(port); };
    if (!FHooks.DeviceCompatible) FHooks.DeviceCompatible = [&manager] { return manager.DeviceCompatible(); };
    if (!FHooks.FirstShow) FHooks.FirstShow = [&controller] { controller.Initialize(); };
}

// ---- The window as the controller's main form

void TFormMainTeskKova::UpdateGUIToHardware() {
    if (!FController) return;
    const TUIActiveFlags flags = FController->UpdateUIToHardware();
    const bool adapterCompatible = FLogic && FLogic->Setup().Adapter().ModuleCompatible();
    UpdateGUIToHardware(flags, adapterCompatible);
    // The adapter-alone program keeps the actions and reading groups it chose at start.
    if (FAdapterStandalone) return;
    FController->ShowOrHideActionsGUIToHardware(flags);
    UpdateUIReadingsPanel(flags);
}

void TFormMainTeskKova::UpdateUIReadingsPanel(const TUIActiveFlags& flags) {
    if (!FReadingsPanel) return;
    FReadingsPanel->ShowOrHideReadingsPanels(flags);
    FReadingsPanel->FixReadingsPanelSize();
}

void TFormMainTeskKova::UpdateUI(bool pageActive) {
    if (!FLogic) return;
    if (pageActive) {
        // As for a page being shown: no decode stores into the device side halfway through.
        std::lock_guard lock(FLogic->Manager().DeviceStateLock());
        FLogic->CopySectionsFromDevState(TSectionNames{snAppReadings}, TVariableCopyOptions{vcopyReadOnly, vcopyWriteOnly});
    }
    FLogic->AllPagesUpdateUI();
}

void TFormMainTeskKova::EmbedReadingsPanel(TCtlReadingsPanel2* panel) {
    FReadingsPanel = panel;
    TQtControl destination(FReadings), source(panel->Panel());
    FLogic->ChangeViewFormToShow(destination, source);
}

void TFormMainTeskKova::ProcessCyclicValues() {
    // While the application menu is open its switches follow the controller's at every tick.
    if (FRibbon->ApplicationMenu()->isVisible()) MainPreviewMenuUpdateActions();
    if (!FLogic) return;
    // Every marked binding, on the pages not shown too: handlers read the hidden forms' controls.
    FLogic->Bindings().ProcessBindingEvents("");
    ShowBindingErrors(FLogic->Bindings().BindingErrorsCount(), FLogic->Bindings().BindingExceptionsCount(),
                      FLogic->Bindings().RaiseBindingErrors());
}

std::string TFormMainTeskKova::Caption() const { return windowTitle().toStdString(); }

void TFormMainTeskKova::SetCaption(const std::string& caption) { setWindowTitle(Q(caption)); }

void TFormMainTeskKova::ShowStatusLabel() {
    if (!FLogic) return;
    const TManager& manager = FLogic->Manager();
    TWaitStatusFlags flags;
    flags.ResettingDeviceSettings = manager.ResettingDeviceSettings();
    flags.ReadingSettingsFromFile = manager.ReadingSettingsFromFile();
    flags.WritingSettingsToFile = manager.WritingSettingsToFile();
    flags.InitCommunicationInProgress = manager.InitCommunicationInProgress();
    flags.DeviceCompatible = manager.DeviceCompatible();
    ShowWaitStatusPanel(true, "", flags);
    if (FReadingsPanel) FReadingsPanel->ShowStatusLabel();
}

void TFormMainTeskKova::WriteAllChangedSettingsToDevice() {
    const int tab = FRibbon->CurrentTab();
    TabChanging(tab, tab);
}

void TFormMainTeskKova::UpdateFormAfterShowWaitStatusPanel() { FNotebook->repaint(); }

void TFormMainTeskKova::UpdateFormAfterRecorderBufferLoad() {
    // The load re-laid the recorder's rows: their bounds and fonts follow the window again.
    ResizeMainContents(true);
    if (auto* recorder = findChild<TPageRecorder*>("PageRecorder")) {
        recorder->UpdateControlSize(nullptr);
        recorder->RefreshValueLabels();
    }
}

bool TFormMainTeskKova::ApplicationCloseQuery() {
    if (!FLogic || !FLogic->UIState()->Modified()) return true;
    const int tab = FRibbon->CurrentTab();
    return TabChanging(tab, tab);
}

void TFormMainTeskKova::Terminate() {
    QTimer::singleShot(0, qApp, [] { QApplication::exit(1); });
}

void TFormMainTeskKova::UIStateChange(const TUIStateChange& change) {
    // The notification comes under the variables' lock, from whichever thread changed the
    // variable; queueing a write takes the manager's lock, which ranks before it. So the decision
    // runs after the current event, on the UI thread.
    QMetaObject::invokeMethod(this, [this, change] { ApplyUIStateChange(change); }, Qt::QueuedConnection);
}

void TFormMainTeskKova::ApplyUIStateChange(const TUIStateChange& change) {
    if (!FLogic) return;
    TLogic& logic = *FLogic;
    TUIStateChangeInput in;
    in.InitCommunicationInProgress = logic.Manager().InitCommunicationInProgress();
    in.OffLine = logic.Manager().OffLineMode();
    in.ViewOpen = logic.ActiveView() != nullptr;
    in.AutoSetupDialogOpen = logic.DlgAutoSetup != nullptr;
    in.Modified = logic.UIState()->Modified();
    in.AutoSave = logic.AutoSaveChanges();
    const TUIStateChangeDecision early = DecideUIStateChange(in);
    if (early.Ignore) return;
    // Asked only when it can matter: a page's write support is the last condition.
    in.Authorized = logic.AuthorizedAction();
    in.CanWrite = in.Authorized && in.Modified && in.AutoSave && logic.CheckSettingsAction(sbWrite);
    const TUIStateChangeDecision decision = DecideUIStateChange(in);
    if (decision.HandToView) logic.ActiveView()->UIStateChange(change);
    if (decision.SetWriteCheck && FController) FController->Actions().SetChecked("ActSettingsWrite", in.Modified);
    if (decision.QueueWrite) logic.PerformSettingsAction(sbWrite);
}

// ---- The window as the logic's notebook

bool TFormMainTeskKova::PagePlacement(IBasePage& page, TPlacement& placement) {
    placement.ViewIndex = PageViewIndexOrThrow(page.PageName(), page.PageName());
    placement.InNotebook = true;
    return true;
}

int TFormMainTeskKova::AddNotebookPage(IBasePage& page) {
    auto* base = dynamic_cast<TBasePage*>(&page);
    if (!base) throw std::logic_error("The main notebook holds widget pages only: " + page.PageName());
    return AddPage(page.PageName(), base->PnlPage());
}

void TFormMainTeskKova::ShowNotebookPage(int pageIndex) {
    FNotebook->SetPageIndex(pageIndex);
    if (TRWPage* page = FNotebook->Page(pageIndex)) FActivePage = page->objectName().toStdString();
}

void TFormMainTeskKova::ShowViewTab(int viewIndex) { FRibbon->SetCurrentTab(viewIndex); }

bool TFormMainTeskKova::CanChangePage() { return PageChangeAllowed(FActivePage); }

void TFormMainTeskKova::UpdateSettingsActions(bool checkSupport) {
    if (FController) FController->UpdateSettingsActions(checkSupport);
}

void TFormMainTeskKova::CheckActionInGroup(const std::string& action) {
    if (action.empty()) return;
    if (FController && FController->Actions().Exists(action)) {
        TControllerActions& actions = FController->Actions();
        const int group = actions.Get(action).GroupIndex;
        if (group > 0)
            for (const TActionState& other : actions.All())
                if (other.GroupIndex == group && other.Name != action && other.Checked) actions.SetChecked(other.Name, false);
        actions.SetChecked(action, true);
        return;
    }
    if (QAction* a = Action(action)) a->setChecked(true);
}

// ---- The notebook's pages

std::vector<TBasePage*> CreateNotebookPages(TFormMainTeskKova& window, TLogic* logic, const TPageFactories& factories) {
    std::vector<TBasePage*> pages;
    for (const TPageNameIndex& entry : PageNameIndexArray) {
        auto factory = factories.find(entry.PageName);
        if (factory == factories.end()) throw std::logic_error(std::string("No page is made for ") + entry.PageName);
        TBasePage* page = factory->second(&window, logic); // registers itself while it is created
        page->hide();
        if (!logic) window.AddPage(entry.PageName, page->PnlPage());
        pages.push_back(page);
    }
    return pages;
}

} // namespace tesk
