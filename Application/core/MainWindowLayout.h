#pragma once
// What the main window is made of: the page table (which page belongs to which ribbon tab), the
// ribbon's tabs, tool bars and the actions their controls carry, the application menu, and the
// order in which shortcut keys are matched to actions. Plain data; the widgets build from it.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "Widgets/core/RibbonLayout.h"

namespace tesk {

// Ribbon tab indexes, as the page table names them.
enum TRibbonTab : int { rtStart = 0, rtDiagnostics = 1, rtInstallation = 2, rtRecorder = 3, rtInOut = 4, rtOBD = 5 };
inline constexpr int kRibbonTabCount = 6;

struct TPageNameIndex {
    const char* PageName;
    int TabIndex;
};
extern const std::array<TPageNameIndex, 19> PageNameIndexArray;

// The tab of a page name (compared exactly), or -1 for a name the window does not have.
int PageTabIndex(std::string_view pageName);
// The tab a registering page gets; a caption missing from the table is a programming error:
// throws std::logic_error "Unable to set ViewIndex for: <component>, check PageNameIndexArray contents".
int PageViewIndexOrThrow(std::string_view pageCaption, std::string_view componentName);

// The page each page action brings to the front (pages of other window variants included: their
// names are not in the page table, so those actions change nothing).
struct TPageAction {
    const char* ActionName;
    const char* PageName;
};
extern const std::array<TPageAction, 22> PageActions;
// The page of a page action, or an empty view.
std::string_view PageOfAction(std::string_view actionName);

extern const std::array<TRibbonTabSpec, kRibbonTabCount> RibbonTabs;

// Every tool bar of every tab, tabs in order and tool bars left to right.
const std::vector<TRibbonToolBar>& RibbonToolBars();
const TRibbonToolBar* FindRibbonToolBar(std::string_view name);
// The tool bar whose button carries the action (first in ribbon order), or nullptr.
const TRibbonToolBar* FindActionToolBar(std::string_view actionName);

// The four "Settings" tool bars, shown only while automatic writing is off.
extern const std::array<const char*, 4> SettingsToolBarNames;

// The OBD protocol and auto-connect drop-down items.
extern const std::array<const char*, 7> OBDProtocolItems;
extern const std::array<const char*, 3> OBDAutoConnectItems;

// ---- Application menu.
// Left column, in order.
const std::vector<TMenuEntry>& ApplicationMenuLeft();
// Right column ("Quick start"), in order; the adapter-alone program fills it with its own set.
const std::vector<std::string>& ApplicationMenuQuickStart();
const std::vector<std::string>& StandaloneQuickActions();   // six quick actions
const std::vector<std::string>& StandaloneMenuSwitches();   // four switches
// Each switch of the menu mirrors one controller action.
struct TMenuSwitch {
    const char* WindowAction;
    const char* ControllerAction;
};
extern const std::array<TMenuSwitch, 5> MenuSwitches;
// The menu's window views mirror the controller's view actions the same way.
extern const std::array<TMenuSwitch, 3> ViewMenuItems;

// The 16 language actions with their codes and English names, in menu order.
struct TLanguageAction {
    const char* ActionName;
    const char* Caption;
    const char* Code;
    const char* EnglishName;
};
extern const std::array<TLanguageAction, 16> LanguageActions;

// ---- Actions the ribbon, the menu and the keyboard reach (TActionSpec).
const std::vector<TActionSpec>& MainWindowActionSpecs();
const TActionSpec* FindActionSpec(std::string_view name);
// The window's ribbon and application menu as the ribbon widget takes them.
const TRibbonLayout& MainWindowRibbonLayout();

// Actions whose keys the window dispatches, in matching order: the window's own first, then the
// controller's in their declaration order, so that where two share a key the first one takes it.
const std::vector<std::string>& ShortcutActionOrder();

// Actions that share a group index above 0 are exclusive: checking one unchecks the others, so
// the button of the page shown stays lit. Page actions use 1 to 5 (one per tab), languages 99.
inline constexpr int kLanguageGroup = 99;

} // namespace tesk
