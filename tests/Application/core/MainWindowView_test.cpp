/*
 * Tests the main window's view decisions as plain functions of their inputs: where and how large
 * the window opens, the splash and wait-panel geometry, the wait text and colour, what the
 * hardware flags show or resume, whether a page change or an automatic write is allowed, and the
 * captions. Most cases are table rows checked by equality. TPortTexts keeps state between calls
 * and rebuilds its caption only on a change, and TCustom's product version decides the splash
 * colour.
 */
#include <gtest/gtest.h>

#include "Application/core/Custom.h"
#include "Application/core/MainWindowLayout.h"
#include "Application/core/MainWindowView.h"
#include "Services/Common.h"
#include "Services/Translation.h"
#include "TestPaths.h"

using namespace tesk;

namespace {
// PlaceWindow gets these sizes and returns the window's top-left corner and whether it is
// maximised.
constexpr int kW = 1032, kH = 568; // the window's outer size
} // namespace

// Centring truncates (screen - window) / 2. On 1920x1080 that gives (1920-1032)/2 = 444 and
// (1080-568)/2 = 256, and on a screen starting at x 1920 it gives x 2364. A 600-high screen puts
// the top at 0, while a 601-high one centres at 33/2 = 16. Stored settings give the top before the
// left, so {100, 200} places x 200, y 100. An off-screen corner is pulled back: x becomes
// 1920-1032 = 888, and negative values or an oversized window become 0.
TEST(Placement, CentredMaximisedOrStoredCorner) {
    struct Case {
        const char* what;
        TWindowPlacementSettings settings;
        TRect screen;
        TWindowPlacement expected;
    };
    const Case cases[] = {
        {"centred on a tall screen", {true, false, 5, 5}, {0, 0, 1920, 1080}, {444, 256, false}},
        {"600 high: top edge 0", {true, false, 0, 0}, {0, 0, 1024, 600}, {-4, 0, false}},
        {"601 high: centred", {true, false, 0, 0}, {0, 0, 1024, 601}, {-4, 16, false}},
        {"centred on a second screen", {true, false, 0, 0}, {1920, 0, 1920, 1080}, {2364, 256, false}},
        {"maximised and centred", {true, true, 0, 0}, {0, 0, 1920, 1080}, {444, 256, true}},
        {"stored corner", {false, false, 100, 200}, {0, 0, 1920, 1080}, {200, 100, false}},
        {"maximised ignores the corner", {false, true, 100, 200}, {0, 0, 1920, 1080}, {0, 0, true}},
        // A corner left over from a screen that is gone comes back onto this one.
        {"right of the screen", {false, false, 100, 5000}, {0, 0, 1920, 1080}, {1920 - kW, 100, false}},
        {"above and left", {false, false, -900, -40}, {0, 0, 1920, 1080}, {0, 0, false}},
        {"window larger than screen", {false, false, 300, 300}, {0, 0, 800, 500}, {0, 0, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(PlaceWindow(c.settings, c.screen, kW, kH), c.expected) << c.what;
}

TEST(Placement, ClosingStoresWhatTheNextStartRestores) {
    // Closing maximised stores PosCenter. Closing normal stores top 40 and left 50, which
    // PlaceWindow turns back into x 50, y 40.
    const TWindowPlacementSettings max = StorePlacement(true, 40, 50);
    EXPECT_TRUE(max.Maximized);
    EXPECT_TRUE(max.PosCenter);
    const TWindowPlacementSettings normal = StorePlacement(false, 40, 50);
    EXPECT_FALSE(normal.Maximized);
    EXPECT_FALSE(normal.PosCenter);
    EXPECT_EQ(PlaceWindow(normal, {0, 0, 1920, 1080}, kW, kH), (TWindowPlacement{50, 40, false}));
}

TEST(Placement, SizeAtStartFitsTheScreen) {
    struct Case {
        const char* what;
        int storedWidth, storedHeight;
        TRect area;
        TWindowSize expected;
    };
    const Case cases[] = {
        {"first start: most of a large screen", 0, 0, {0, 0, 1920, 1040}, {1728, 936}},
        {"first start on a small screen: the designed size", 0, 0, {0, 0, 1100, 600}, {1016, 540}},
        {"first start on a screen below the designed size: the screen", 0, 0, {0, 0, 800, 480}, {800, 480}},
        {"the size it was closed at", 1200, 700, {0, 0, 1920, 1040}, {1200, 700}},
        {"a size from a larger screen shrinks to this one", 1900, 1000, {0, 0, 1280, 760}, {1280, 760}},
    };
    // The rows show each side at 90% of the area, raised to the designed 1016x529 and capped by
    // the area. So 1920x1040 gives 1728x936; 1100x600 gives a width of 990 raised to 1016, with
    // height 540; 800x480 is capped to the screen. A stored size is kept unless it is larger than
    // the area, in which case it is capped.
    for (const Case& c : cases) EXPECT_EQ(WindowSizeAtStart(c.storedWidth, c.storedHeight, c.area, 1016, 529), c.expected) << c.what;
}

TEST(Splash, GeometryAroundTheLogo) {
    // The splash is the logo plus 90 in width and 110 in height (220x128 gives 310x238), and the
    // last two values stay 45 and 80 for the odd size too.
    EXPECT_EQ(SplashGeometry(220, 128), (TSplashGeometry{310, 238, 45, 80}));
    // Odd sizes truncate both divisions.
    EXPECT_EQ(SplashGeometry(221, 129), (TSplashGeometry{311, 239, 45, 80}));
}

TEST(WaitStatus, TextAndColourByTheFlags) {
    struct Case {
        TWaitStatusFlags flags;
        const char* text;
        uint32_t color;
    };
    // The five flags select factory settings, file read, file write, then connecting plus a
    // compatible device. A later file flag overrides an earlier one, connecting alone shows
    // nothing, and factory settings win over reading settings.
    const Case cases[] = {
        {{}, "", kWaitPanelColor},
        {{true, false, false, false, false}, "Factory settings...", kWaitPanelColor},
        {{false, true, false, false, false}, "Reading settings from file...", kWaitPanelColor},
        // The last matching flag wins.
        {{true, false, true, false, false}, "Writing settings to file...", kWaitPanelColor},
        {{false, false, false, true, true}, "Reading settings...", kReadingPanelColor},
        {{false, false, false, true, false}, "", kWaitPanelColor}, // connecting, nothing compatible yet
        {{true, false, false, true, true}, "Factory settings...", kWaitPanelColor},
    };
    for (const Case& c : cases) {
        const TWaitStatus s = WaitStatusText(true, "", c.flags);
        EXPECT_EQ(s.Text, c.text);
        EXPECT_EQ(s.Color, c.color) << c.text;
    }
    // The text stays empty when the first argument is false or a custom text is given. With no
    // flag set, the colour argument comes back as given.
    const TWaitStatusFlags busy{true, false, false, false, false};
    EXPECT_EQ(WaitStatusText(false, "", busy).Text, "");
    EXPECT_EQ(WaitStatusText(true, "custom", busy).Text, "");
    EXPECT_EQ(WaitStatusText(true, "", {}, 0x123456).Color, 0x123456u);
}

TEST(WaitStatus, ShownOnlyOverTheMainWindowGrowingAndCentred) {
    EXPECT_TRUE(WaitPanelVisible(true, "Factory settings...", true));
    EXPECT_FALSE(WaitPanelVisible(true, "Factory settings...", false)); // a dialog is active
    EXPECT_FALSE(WaitPanelVisible(true, "", true));
    EXPECT_FALSE(WaitPanelVisible(false, "x", true));

    // The box is the text width plus 128, with height 80, centred with truncation: (1016-228)/2 =
    // 394 and (529-80)/2 = 224. A 300-wide text in a 401x50 area gives width 428 and edges
    // (401-428)/2 = -13 and (50-80)/2 = -15.
    EXPECT_EQ(WaitPanelRect(100, 16, 0, 0, 1016, 529), (TRect{394, 224, 228, 80}));
    // After a long text the box keeps its size for a shorter one.
    EXPECT_EQ(WaitPanelRect(40, 16, 228, 80, 1016, 529), (TRect{394, 224, 228, 80}));
    // Larger than the client area: negative edges, truncated towards zero.
    EXPECT_EQ(WaitPanelRect(300, 16, 0, 0, 401, 50), (TRect{-13, -15, 428, 80}));
}

namespace {
TUIActiveFlags Flags(std::initializer_list<TUIActiveFlag> on) {
    // Value-initialising starts every flag false, so only the listed flags end up set.
    TUIActiveFlags f{};
    for (TUIActiveFlag flag : on) f[flag] = true;
    return f;
}
} // namespace

TEST(HardwarePlan, TabsToolBarsAndFallbacks) {
    struct Case {
        const char* what;
        TUIActiveFlags flags;
        int tab;
        const char* page;
        TFollowUpPage moveAway;
    };
    // A shown page whose tab the flags hide moves to Status. An emulation page without its flag
    // moves to the In/Out control page, which itself stays put, and the tabs follow uiTabInOut and
    // uiTabOBD.
    const Case cases[] = {
        {"In/Out hidden while shown", Flags({uiTabOBD}), rtInOut, "PageInOut", TFollowUpPage::Status},
        {"OBD hidden while shown", Flags({uiTabInOut}), rtOBD, "PageOBDLiveData", TFollowUpPage::Status},
        {"emulation page without emulation", Flags({uiTabInOut}), rtInOut, "PageInOutEmulation2",
         TFollowUpPage::InOutControl},
        // The control page stays as it is: no second unsaved-changes question.
        {"control page stays", Flags({uiTabInOut}), rtInOut, "PageInOut", TFollowUpPage::None},
        {"other tab", Flags({}), rtStart, "PageStatus", TFollowUpPage::None},
    };
    for (const Case& c : cases) {
        const THardwarePlan plan = PlanGUIToHardware(c.flags, false, c.tab, c.page);
        EXPECT_EQ(plan.MoveAway, c.moveAway) << c.what;
        EXPECT_EQ(plan.InOutTab, c.flags[uiTabInOut]) << c.what;
        EXPECT_EQ(plan.OBDTab, c.flags[uiTabOBD]) << c.what;
    }
    const THardwarePlan manual = PlanGUIToHardware(Flags({uiSettingsControls, uiRecorderTwinView}), false, 0, "");
    EXPECT_TRUE(manual.SettingsToolBars);
    EXPECT_TRUE(manual.RecorderTwinView);
    EXPECT_FALSE(manual.InOutEmulationToolBar);
}

TEST(HardwarePlan, ResumesTheFirstRunningWorkAndStandaloneStopsEarly) {
    // Resume picks the first running work in the order auto-setup, injectors test, diagnostic
    // codes. Only auto-setup posts the continue step, and with diagnostic codes alone the modified
    // mark is kept.
    const THardwarePlan all = PlanGUIToHardware(Flags({uiAutoSetup, uiInjsTest, uiDiagnosticCodes}), false, 0, "");
    EXPECT_EQ(all.Resume, TFollowUpPage::AutoSetup);
    EXPECT_TRUE(all.PostAutoContinue);
    EXPECT_TRUE(all.ClearModified);
    const THardwarePlan inj = PlanGUIToHardware(Flags({uiInjsTest, uiDiagnosticCodes}), false, 0, "");
    EXPECT_EQ(inj.Resume, TFollowUpPage::InjectorsTest);
    EXPECT_FALSE(inj.PostAutoContinue);
    const THardwarePlan codes = PlanGUIToHardware(Flags({uiDiagnosticCodes}), false, 0, "");
    EXPECT_EQ(codes.Resume, TFollowUpPage::DiagnosticCodes);
    EXPECT_FALSE(codes.ClearModified);

    // Standalone shows the settings tool bars but applies no tabs, resumes nothing and leaves no
    // page, even on the OBD tab.
    const THardwarePlan alone = PlanGUIToHardware(Flags({uiSettingsControls, uiAutoSetup}), true, rtOBD, "");
    EXPECT_TRUE(alone.SettingsToolBars);
    EXPECT_FALSE(alone.ApplyTabs);
    EXPECT_EQ(alone.Resume, TFollowUpPage::None);
    EXPECT_EQ(alone.MoveAway, TFollowUpPage::None);

    const TStandaloneHidden hidden = StandaloneHiddenAtStart();
    EXPECT_EQ(hidden.Tabs, (std::vector<int>{rtDiagnostics, rtInstallation, rtInOut}));
    EXPECT_EQ(hidden.ToolBars, (std::vector<std::string>{"AdvTbOBDAdaptation"}));
}

TEST(PageChange, RefusalsAndRibbonReach) {
    // MainCanChangePage refuses when the first flag is set and the page is the injectors test, and
    // refuses whenever the third flag is set.
    EXPECT_FALSE(MainCanChangePage(true, "PageDiagnosticInjsTest", false));
    EXPECT_TRUE(MainCanChangePage(true, "PageStatus", false));
    EXPECT_FALSE(MainCanChangePage(false, "PageStatus", true));
    EXPECT_TRUE(MainCanChangePage(false, "PageDiagnosticInjsTest", false));

    // CanShowPageForAction needs the first two flags. The fourth matters only when the third is
    // set, so an action with no ribbon button still shows its page.
    EXPECT_TRUE(CanShowPageForAction(true, true, true, true));
    EXPECT_TRUE(CanShowPageForAction(true, true, false, false)); // no ribbon button
    EXPECT_FALSE(CanShowPageForAction(false, true, true, true)); // F10 with the tab hidden
    EXPECT_FALSE(CanShowPageForAction(true, false, true, true));
    EXPECT_FALSE(CanShowPageForAction(true, true, true, false));
}

TEST(AutoWrite, QueuedOnlyOnAnAuthorisedModifiedStateWithAutoSave) {
    TUIStateChangeInput ready;
    ready.Authorized = ready.Modified = ready.AutoSave = ready.CanWrite = true;
    EXPECT_TRUE(DecideUIStateChange(ready).QueueWrite);
    EXPECT_TRUE(DecideUIStateChange(ready).SetWriteCheck);

    // Each pass copies the ready input and clears one field through a member pointer, showing that
    // each condition alone blocks the write.
    for (bool TUIStateChangeInput::*off : {&TUIStateChangeInput::Authorized, &TUIStateChangeInput::Modified,
                                           &TUIStateChangeInput::AutoSave, &TUIStateChangeInput::CanWrite}) {
        TUIStateChangeInput in = ready;
        in.*off = false;
        EXPECT_FALSE(DecideUIStateChange(in).QueueWrite);
    }
    // While communication starts or the program is off-line, the change is ignored: no write, no
    // mark and no hand-over.
    for (bool TUIStateChangeInput::*on : {&TUIStateChangeInput::InitCommunicationInProgress, &TUIStateChangeInput::OffLine}) {
        TUIStateChangeInput in = ready;
        in.*on = true;
        const TUIStateChangeDecision d = DecideUIStateChange(in);
        EXPECT_TRUE(d.Ignore);
        EXPECT_FALSE(d.QueueWrite || d.SetWriteCheck || d.HandToView);
    }
    // A view dialog takes the change and the Write mark stays; the auto-setup dialog does not.
    TUIStateChangeInput view = ready;
    view.ViewOpen = true;
    EXPECT_TRUE(DecideUIStateChange(view).HandToView);
    EXPECT_FALSE(DecideUIStateChange(view).SetWriteCheck);
    // With the auto-setup dialog also open, the view gets nothing and the Write mark is set again.
    view.AutoSetupDialogOpen = true;
    EXPECT_FALSE(DecideUIStateChange(view).HandToView);
    EXPECT_TRUE(DecideUIStateChange(view).SetWriteCheck);
}

TEST(Texts, CaptionsOfTheOBDTabPortAndBindingErrors) {
    // The adapter mark, after two spaces, appears only when the first argument is set and the
    // second is not.
    EXPECT_EQ(OBDTabCaption(true, false), "OBD  [Adapter]");
    EXPECT_EQ(OBDTabCaption(true, true), "OBD");
    EXPECT_EQ(OBDTabCaption(false, false), "OBD");

    struct Case {
        bool none, compatible, exists;
        const char* caption;
    };
    const Case cases[] = {
        {true, false, false, "Port: None"},
        {false, false, false, "Port: COM7 (?)"},
        {false, true, false, "Port: COM7"}, // never marked while a device answers
        {false, false, true, "Port: COM7"},
    };
    // The (?) mark appears only when the port neither answers compatibly nor exists.
    for (const Case& c : cases) EXPECT_EQ(PortCaption(c.none, 7, c.compatible, c.exists), c.caption);
    EXPECT_EQ(DeviceConnectedText(3), "Device connected (COM3)");
    EXPECT_EQ(DeviceLockedHint(3), "Device locked (COM3) - Double-click to unlock");

    // With both counts zero nothing is shown. Otherwise the text gives the first count, the second
    // in brackets, and Raise as 1 or 0 from the third argument.
    EXPECT_EQ(BindingErrorsCaption(0, 0, true), "");
    EXPECT_EQ(BindingErrorsCaption(2, 1, false), "EBindingError : 2 (+1)  Raise : 0");
    EXPECT_EQ(BindingErrorsCaption(0, 3, true), "EBindingError : 0 (+3)  Raise : 1");
}

// The tick asks for the port's caption 20 times a second: it is built again only when the port,
// its state or the language changed.
TEST(Texts, PortTextsChangeOnlyWithWhatTheyTell) {
    TPortTexts texts;
    const TPortTextsInput missing{false, 7, false, false};
    // Update returns true only when it rebuilt the caption, so the same input twice gives true,
    // then false.
    EXPECT_TRUE(texts.Update(missing));
    EXPECT_EQ(texts.Caption(), "Port: COM7 (?)");
    EXPECT_FALSE(texts.Update(missing));
    const TPortTextsInput connected{false, 7, true, false};
    EXPECT_TRUE(texts.Update(connected));
    EXPECT_EQ(texts.Caption(), "Port: COM7");
    EXPECT_FALSE(texts.Update(connected));

    // The Italian catalogue changes the caption even though the input is unchanged. Switching back
    // rebuilds it and leaves English in place for the tests that follow in the same process.
    SetCatalogueDir(TESK_LOCALE_BUILD_DIR);
    SetTranslationLanguage("it");
    EXPECT_TRUE(texts.Update(connected));
    EXPECT_EQ(texts.Caption(), "Porta: COM7");
    EXPECT_FALSE(texts.Update(connected));
    SetTranslationLanguage("en");
    EXPECT_TRUE(texts.Update(connected));
    EXPECT_EQ(texts.Caption(), "Port: COM7");
}

TEST(Texts, PortMenu) {
    const std::vector<std::string> paths = {"COM1", "COM3"};
    // The first name already begins with its path and is shown as it is, while the second gets its
    // path in front. The item numbered 3 is checked.
    auto items = PortMenuItems(paths, {"COM1 - /dev/ttyS0", "USB UART"}, 3);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Caption, "COM1 - /dev/ttyS0");
    EXPECT_EQ(items[1].Caption, "COM3 - USB UART");
    EXPECT_EQ(items[1].PortNumber, 3);
    EXPECT_FALSE(items[0].Checked);
    EXPECT_TRUE(items[1].Checked);

    items = PortMenuItems(paths, {"only one name"}, 9); // names that do not match are not used
    EXPECT_EQ(items[0].Caption, "COM1");
    // Port 9 matches neither item, so neither is checked.
    EXPECT_FALSE(items[0].Checked || items[1].Checked);

    items = PortMenuItems({}, {}, 1);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].Caption, "No COM ports found");
    EXPECT_EQ(items[0].PortNumber, 0);

    // COM in any letter case followed by digits gives the number. No digits, a non-digit, another
    // prefix or a number too large all give 0.
    for (const auto& [text, n] : std::vector<std::pair<std::string, int>>{
             {"COM12", 12}, {"com4", 4}, {"COM", 0}, {"COMx", 0}, {"/dev/ttyS0", 0}, {"COM99999999999", 0}})
        EXPECT_EQ(PortNumberOf(text), n) << text;
}

// The styler restyles the splash screen only for an edition that asks for a themed one.
TEST(Splash, OnlyAThemedSplashTakesTheStylesColour) {
    TCommon common;
    // The edition built into the tests asks for a themed splash, so its colour is the custom
    // dialog colour. Setting another product version before InitStylers gives no colour.
    TCustom themed(common); // the build's edition
    themed.InitStylers();
    ASSERT_TRUE(themed.ThemedSplashScreen());
    EXPECT_EQ(SplashStyleColor(themed), themed.CustomDialogColor());
    TCustom plain(common);
    plain.ApplyCustomProductVersion(CPV_MORDANITE, true);
    plain.InitStylers();
    EXPECT_EQ(SplashStyleColor(plain), std::nullopt);
}
