/*
 * Checks the main window's fixed layout tables against lists written out here: which tab each page
 * sits on, the ribbon's tool bars in order, and the action specs behind ribbon controls, menus and
 * shortcuts. FindActionSpec links these tables, so every action name used on a control, in a menu
 * entry or in the shortcut order must resolve to a spec, and that spec carries the shortcut, group
 * and caption. Order is part of what is checked, because tool bars are compared by position and a
 * shared key goes to whichever action comes first in ShortcutActionOrder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>

#include "Application/core/MainWindowLayout.h"

using namespace tesk;

// Nineteen pages map onto tabs 0 to 5, and PageTabIndex returns -1 for any name outside the table.
TEST(PageTable, EveryPageHasItsTabAndUnknownNamesHaveNone) {
    const std::map<std::string, int> expected = {
        {"PageStatus", 0},           {"PageDeviceUpdate", 0},      {"PageDiagnosticCodes", 1},
        {"PageDiagnosticInjsTest", 1}, {"PageDiagnosticOtherTests", 1}, {"PageWorkshop", 1},
        {"PageAutoSetup", 2},        {"PageConfigBasic", 2},       {"PageConfigStrategies", 2},
        {"PageModel", 2},            {"PageMap", 2},               {"PageCorrections", 2},
        {"PageRecorder", 3},         {"PageInOut", 4},             {"PageInOutEmulation1", 4},
        {"PageInOutEmulation2", 4},  {"PageOBDTroubleCodes", 5},   {"PageOBDLiveData", 5},
        {"PageOBDAdaptation", 5}};
    // Comparing sizes catches a page added to PageNameIndexArray but not listed here.
    EXPECT_EQ(PageNameIndexArray.size(), expected.size());
    for (const auto& [name, tab] : expected) EXPECT_EQ(PageTabIndex(name), tab) << name;
    // Pages of other window variants, and names differing only in case, are not shown.
    for (const char* name : {"PageMultMap", "PageReadings", "PageConfigExtended", "pagestatus", ""})
        EXPECT_EQ(PageTabIndex(name), -1) << name;
}

TEST(PageTable, RegisteringUnderAnUnknownCaptionIsAProgrammingError) {
    // A known page gives its view index. An unknown one throws logic_error, and the message names
    // the second argument (PageMultMap1) rather than the page name.
    EXPECT_EQ(PageViewIndexOrThrow("PageMap", "TPageMap"), rtInstallation);
    try {
        PageViewIndexOrThrow("PageMultMap", "PageMultMap1");
        FAIL() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Unable to set ViewIndex for: PageMultMap1, check PageNameIndexArray contents");
    }
}

// Tool bars are compared by position, so ribbon order runs tab 0 to tab 5, and only the
// documentation bar starts hidden.
TEST(Ribbon, ToolBarsByTabInOrder) {
    const std::vector<std::pair<std::string, int>> expected = {
        {"AdvTbStartDevice", 0},          {"AdvTbStartConnection", 0},        {"AdvTbStartOperations", 0},
        {"AdvTbStartDocumentation", 0},   {"AdvTbStartLanguage", 0},          {"AdvTbDiagnosticSettings", 1},
        {"AdvTbDiagnosticErrors", 1},     {"AdvTbDiagnosticTests", 1},        {"AdvTbDiagnosticWorkshop", 1},
        {"AdvTbInstallationSettings", 2}, {"AdvTbInstallationConfig", 2},     {"AdvTbInstallationCalibration", 2},
        {"AdvTbRecorder", 3},             {"AdvTbRecorderBuffer", 3},         {"AdvTbRecorderView", 3},
        {"AdvTbInOutSettings", 4},        {"AdvTbInOut", 4},                  {"AdvTbInOutEmulation", 4},
        {"AdvTbOBDSettings", 5},          {"AdvTbOBDConnection", 5},          {"AdvTbOBDScanner", 5},
        {"AdvTbOBDAdaptation", 5}};
    const auto& bars = RibbonToolBars();
    ASSERT_EQ(bars.size(), expected.size());
    for (size_t i = 0; i < bars.size(); ++i) {
        EXPECT_EQ(bars[i].Name, expected[i].first);
        EXPECT_EQ(bars[i].Tab, expected[i].second) << bars[i].Name;
        EXPECT_EQ(bars[i].HiddenAtStart, bars[i].Name == "AdvTbStartDocumentation") << bars[i].Name;
    }
    // RibbonTabs is indexed by the rt tab constants, so the entry at rtInOut must carry the In/Out
    // caption.
    EXPECT_EQ(RibbonTabs[rtInOut].Caption, std::string("In/Out"));
}

TEST(Ribbon, EveryActionOnTheRibbonAndInTheMenuIsKnown) {
    for (const TRibbonToolBar& bar : RibbonToolBars()) {
        for (const TRibbonControl& control : bar.Controls) {
            // Controls with no action name have nothing to resolve.
            if (control.ActionName.empty()) continue;
            EXPECT_NE(FindActionSpec(control.ActionName), nullptr) << control.ActionName;
        }
    }
    // The lambda is held in std::function so it can call itself on each entry's SubItems and reach
    // every menu level.
    std::function<void(const std::vector<TMenuEntry>&)> walk = [&](const std::vector<TMenuEntry>& entries) {
        for (const TMenuEntry& e : entries) {
            EXPECT_NE(FindActionSpec(e.ActionName), nullptr) << e.ActionName;
            walk(e.SubItems);
        }
    };
    walk(ApplicationMenuLeft());
    for (const auto& list : {ApplicationMenuQuickStart(), StandaloneQuickActions(), StandaloneMenuSwitches()})
        for (const std::string& name : list) EXPECT_NE(FindActionSpec(name), nullptr) << name;
    // Fixed counts catch an action added to or dropped from these lists; the two standalone lists
    // are counted together, 10 in all.
    EXPECT_EQ(ApplicationMenuQuickStart().size(), 11u);
    EXPECT_EQ(StandaloneQuickActions().size() + StandaloneMenuSwitches().size(), 10u);
}

// A group never shows one text twice (a label beside a button that says the same).
TEST(Ribbon, NoGroupShowsATextTwice) {
    // A control's shown text is its action's caption when it has an action and is not a check box;
    // a check box keeps its own caption. Empty texts are skipped, and set::insert returning false
    // marks a repeat within one bar.
    for (const TRibbonToolBar& bar : RibbonToolBars()) {
        std::set<std::string> texts;
        for (const TRibbonControl& control : bar.Controls) {
            if (control.ArrowOnly) continue; // its caption is only its hint
            std::string text = control.Caption;
            if (control.Kind != TRibbonControlKind::CheckBox && !control.ActionName.empty())
                if (const TActionSpec* spec = FindActionSpec(control.ActionName)) text = spec->Caption;
            if (!text.empty()) { EXPECT_TRUE(texts.insert(text).second) << bar.Name << ": " << text; }
        }
    }
}

// "Protocol:" stands before the protocol's drop-down and list, in their row; the drop-down shows
// its arrow alone, so the group says it once.
TEST(Ribbon, TheOBDProtocolRowStartsWithItsLabel) {
    const TRibbonToolBar* bar = FindRibbonToolBar("AdvTbOBDConnection");
    ASSERT_NE(bar, nullptr);
    ASSERT_GE(bar->Controls.size(), 3u);
    // The order is fixed: the label, then the arrow-only drop-down, then the list. The last two
    // are marked SameRow so they share the label's row.
    const TRibbonControl& label = bar->Controls[0];
    EXPECT_EQ(label.Kind, TRibbonControlKind::Label);
    EXPECT_EQ(label.Caption, "Protocol:");
    EXPECT_EQ(bar->Controls[1].ControlName, "AdvGwBOBDProtocol");
    EXPECT_TRUE(bar->Controls[1].ArrowOnly);
    EXPECT_EQ(bar->Controls[2].ControlName, "CmBOBDProtocol");
    for (size_t i : {1u, 2u}) EXPECT_TRUE(bar->Controls[i].SameRow) << bar->Controls[i].ControlName;
}

TEST(Ribbon, SettingsControlsOnFourTabsAndActionToolBarIsTheFirst) {
    // Each settings bar holds four controls: it opens with the write action as a check button and
    // ends with a check box.
    for (const char* name : SettingsToolBarNames) {
        const TRibbonToolBar* bar = FindRibbonToolBar(name);
        ASSERT_NE(bar, nullptr) << name;
        ASSERT_EQ(bar->Controls.size(), 4u);
        EXPECT_EQ(bar->Controls[0].ActionName, "ActSettingsWrite");
        EXPECT_EQ(bar->Controls[0].Kind, TRibbonControlKind::CheckButton);
        EXPECT_EQ(bar->Controls[3].Kind, TRibbonControlKind::CheckBox);
    }
    // ActSettingsWrite is on every settings bar, and FindActionToolBar returns
    // AdvTbDiagnosticSettings, the first of those bars in ribbon order. An action on no bar gives
    // nullptr.
    EXPECT_EQ(FindActionToolBar("ActSettingsWrite")->Name, "AdvTbDiagnosticSettings");
    EXPECT_EQ(FindActionToolBar("ActCalibrationMap")->Name, "AdvTbInstallationCalibration");
    EXPECT_EQ(FindActionToolBar("ActRecorder"), nullptr);
}

TEST(Shortcuts, KeysAndTheFirstActionTakesASharedKey) {
    const std::map<std::string, std::string> keys = {
        {"ActDeviceStatus", "F1"},          {"ActDiagnosticCodes", "F2"},       {"ActDiagnosticOtherTests", "F3"},
        {"ActDiagnosticInjectorsTest", "F4"}, {"ActDiagnosticWorkshop", "F5"},  {"ActConfigAutoSetup", "F6"},
        {"ActConfigBasic", "F7"},           {"ActConfigStrategies", "F8"},      {"ActCalibrationModel", "F9"},
        {"ActCalibrationMap", "F10"},       {"ActCalibrationCorrections", "F11"}, {"ActUpdateDevice", "Ctrl+F1"},
        {"ActDeviceConnect", "Ctrl+R"},     {"ActSettingsRead", "Ctrl+J"},      {"ActSettingsWrite", "Ctrl+K"},
        {"ActSettingsStandard", "Ctrl+L"},  {"ActOBDLiveData", "Shift+F1"},     {"ActOBDTroubleCodes", "Shift+F2"},
        {"ActOBDAdaptation", "Shift+F3"},   {"ActCalibrationSetModel", "Alt+F10"}, {"ActDiagnosticClearErrors", "Alt+F2"},
        {"ActMainLiveReadings", "Ctrl+F2"}};
    for (const auto& [name, key] : keys) EXPECT_EQ(FindActionSpec(name)->Shortcut, key) << name;

    // Where two actions share a key, the one earlier in the matching order takes it: the
    // window's readings button over the controller's page action, the map page over the other
    // window variant's.
    const auto& order = ShortcutActionOrder();
    // pos gives the index in the order, or the order's size when a name is absent, so a missing
    // action compares as last.
    auto pos = [&](const std::string& n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
    EXPECT_LT(pos("ActMainLiveReadings"), pos("ActPageLiveReadings"));
    EXPECT_LT(pos("ActCalibrationMap"), pos("ActPageMultMap"));
    // Every action in the matching order must have a key.
    for (const std::string& name : order) EXPECT_FALSE(FindActionSpec(name)->Shortcut.empty());
}

TEST(Shortcuts, PageActionsFormOneExclusiveGroupPerTab) {
    const std::map<int, std::set<std::string>> groups = {
        {1, {"ActDeviceStatus", "ActUpdateDevice"}},
        {2, {"ActDiagnosticCodes", "ActDiagnosticOtherTests", "ActDiagnosticInjectorsTest", "ActDiagnosticWorkshop"}},
        {4, {"ActInOutControl", "ActInOutEmulation1", "ActInOutEmulation2"}},
        {5, {"ActOBDLiveData", "ActOBDTroubleCodes", "ActOBDAdaptation"}}};
    // Group numbers 1, 2, 4 and 5 must each hold exactly the listed actions, and each of those
    // must be checkable.
    for (const auto& [group, names] : groups) {
        std::set<std::string> found;
        for (const TActionSpec& spec : MainWindowActionSpecs())
            if (spec.Group == group) {
                found.insert(spec.Name);
                EXPECT_TRUE(spec.Checkable) << spec.Name;
            }
        EXPECT_EQ(found, names) << "group " << group;
    }
}
