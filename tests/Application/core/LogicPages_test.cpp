// The page registry, navigation and the Read / Write / Standard actions with auto-save, on a
// notebook and pages that record what the logic asks of them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FakeBoundControl.h"
#include "ControllerRig.h"
#include "LogicRig.h"
#include "Model/UserWrite.h"
#include "Services/History.h"
#include "Tesk/TeskModule.h"

using testing::ElementsAre;
using testing::HasSubstr;

namespace tesk {
namespace {

// Pages A and B on tab 0, C on tab 1, D in a container of its own.
struct PagesFixture : testing::Test {
    // Members initialise in declaration order, so the rig exists before the pages, and all four
    // pages are added before the constructor body calls Start.
    test::LogicRig rig;
    test::FakePage& a = rig.AddPage("PageA", 0);
    test::FakePage& b = rig.AddPage("PageB", 0);
    test::FakePage& c = rig.AddPage("PageC", 1);
    // The third argument false keeps PageD out of the notebook, as the registration test shows.
    test::FakePage& d = rig.AddPage("PageD", 0, false);

    PagesFixture() { rig.logic.Start(); }

    // Texts of every message box the logic has shown, in order.
    std::vector<std::string> Boxes() const {
        std::vector<std::string> texts;
        for (const auto& box : rig.ui.boxes) texts.push_back(box.text);
        return texts;
    }
};

TEST_F(PagesFixture, registrationFillsTheNotebookAndTheFirstPageOfATabIsItsCurrentOne) {
    // Pages with a notebook place are added in order, and PageD is listed apart; no page is active
    // before the first ChangePage.
    EXPECT_THAT(rig.notebook.notebookPages, ElementsAre("PageA", "PageB", "PageC"));
    EXPECT_THAT(rig.notebook.placedElsewhere, ElementsAre("PageD"));
    EXPECT_EQ(rig.logic.ActivePage(), nullptr);

    bool allow = true;
    rig.logic.ChangeView(1, allow);
    EXPECT_EQ(rig.logic.ActivePage(), nullptr) << "the window shows the first page itself";
    // Once a page has been shown, returning to tab 0 makes its first page, A, active at notebook
    // position 0.
    ASSERT_TRUE(rig.logic.ChangePage("PageC", 1, ""));
    rig.logic.ChangeView(0, allow);
    EXPECT_TRUE(allow);
    EXPECT_EQ(rig.logic.ActivePage(), &a);
    EXPECT_EQ(rig.notebook.shownPage, 0);

    // A page never added through the rig is not in the registry, whether it is given by reference
    // or by name.
    test::FakePage stranger("PageX");
    EXPECT_THROW(rig.logic.CreateBasePage(stranger), std::logic_error);
    EXPECT_THROW(rig.logic.CreateBasePage(std::string("PageX")), std::logic_error);
}

TEST_F(PagesFixture, theMainWindowPreparesItsControlsAfterEveryPage) {
    // The form records whether PageD, the last registered page, had already prepared its controls
    // when the main window's turn came.
    struct Form : test::FakeMainForm {
        const std::vector<std::string>* lastPage = nullptr;
        bool afterPages = false;
        void PrepareControls(TResizeHelper*) override { afterPages = !lastPage->empty() && lastPage->back() == "PrepareControls"; }
    } form;
    form.lastPage = &d.calls;
    rig.logic.AllPagesPrepareControls(nullptr);
    EXPECT_FALSE(form.afterPages) << "no main window given yet";
    rig.logic.SetMainForm(&form);
    rig.logic.AllPagesPrepareControls(nullptr);
    EXPECT_TRUE(form.afterPages);
    // Pages are still prepared once a main window is set.
    EXPECT_EQ(a.calls.back(), "PrepareControls");
}

TEST_F(PagesFixture, changePageActivatesInOrderAndEachTabRemembersItsPage) {
    // Activation runs thread on, a shown UI update, colours and size in that order, shows the
    // page's tab and position, checks the given action and counts one page change.
    ASSERT_TRUE(rig.logic.ChangePage("PageB", 0, "ActPageB"));
    EXPECT_TRUE(b.active);
    EXPECT_THAT(b.calls, ElementsAre("ThreadOn", "UpdateUI on", "UpdateControlColors", "UpdateControlSize"));
    EXPECT_EQ(rig.notebook.shownTab, 0);
    EXPECT_EQ(rig.notebook.shownPage, 1);
    EXPECT_THAT(rig.notebook.checkedActions, ElementsAre("ActPageB"));
    EXPECT_EQ(rig.notebook.pageChanges, 1);

    bool allow = true;
    // Leaving tab 0 turns B's thread off and activates C, the page tab 1 remembers.
    rig.logic.ChangeView(1, allow);
    EXPECT_FALSE(b.active);
    EXPECT_EQ(b.calls.back(), "ThreadOff");
    EXPECT_EQ(rig.logic.ActivePage(), &c);
    rig.logic.ChangeView(0, allow);
    EXPECT_EQ(rig.logic.ActivePage(), &b) << "tab 0 remembers the page shown on it last";
}

TEST_F(PagesFixture, aTabWithoutPagesParksTheShownPageAndGivesItBack) {
    ASSERT_TRUE(rig.logic.ChangePage("PageC", 1, ""));
    bool allow = true;
    // Index -1 is a tab with no pages: the shown page is deactivated and parked, and the change is
    // still allowed.
    rig.logic.ChangeView(-1, allow);
    EXPECT_TRUE(allow);
    EXPECT_EQ(rig.logic.ActivePage(), nullptr);
    EXPECT_FALSE(c.active);
    rig.logic.ChangeView(-1, allow); // a second tab without pages keeps the parked one
    // Coming back to tab 1 reactivates the parked page C.
    rig.logic.ChangeView(1, allow);
    EXPECT_EQ(rig.logic.ActivePage(), &c);
    EXPECT_TRUE(c.active);
}

TEST_F(PagesFixture, refusedChangesLeaveTabAndPageAsTheyWere) {
    ASSERT_TRUE(rig.logic.ChangePage("PageA", 0, ""));
    a.calls.clear();

    // A notebook veto refuses the view change with one beep and also makes ChangePage fail.
    rig.notebook.veto = true;
    bool allow = true;
    rig.logic.ChangeView(1, allow);
    EXPECT_FALSE(allow);
    EXPECT_EQ(rig.ui.beeps.size(), 1u);
    EXPECT_FALSE(rig.logic.ChangePage("PageC", 1, ""));
    rig.notebook.veto = false;

    // An unknown page name and an unknown tab index each show an error box with the bad value.
    EXPECT_FALSE(rig.logic.ChangePage("PageNone", 0, ""));
    allow = true;
    rig.logic.ChangeView(7, allow);
    EXPECT_FALSE(allow);
    EXPECT_THAT(Boxes(), ElementsAre("ChangePage error, incorrect page: PageNone",
                                     "ChangePage error, incorrect index: 7"));
    // The shown page was never left: still active and polled.
    EXPECT_EQ(rig.logic.ActivePage(), &a);
    EXPECT_TRUE(a.active);
    EXPECT_TRUE(a.calls.empty());
}

TEST_F(PagesFixture, leavingUnwrittenEditsAsksAndOnlyAWrittenOrDiscardedEditGoes) {
    // Each case answers the unsaved-changes question once; left says whether PageB became active,
    // modifiedAfter whether the mark survives.
    struct Case {
        const char* name;
        int answer;
        bool writeSucceeds;
        bool left;
        bool modifiedAfter;
    } cases[] = {
        {"Yes, written", mrYes, true, true, false},
        {"Yes, write failed", mrYes, false, false, true},
        {"No, discarded", mrNo, true, true, false},
        {"Cancel", mrCancel, true, false, true},
        {"another box open", mrSuppressed, true, false, true},
    };
    TVariable& injectors = rig.UI("ConfigGasInjectors");
    const int64_t stored = injectors.IntValue();
    for (const Case& k : cases) {
        ASSERT_TRUE(rig.logic.ChangePage("PageA", 0, "")) << k.name;
        int writes = 0;
        // The write action counts its calls; only a Yes answer should reach it, exactly once.
        a.settings.SetAction(sbWrite, [&] {
            ++writes;
            return k.writeSucceeds;
        });
        // A user-style edit together with the modified mark is what makes leaving the page ask.
        UserSetIntValue(injectors, stored + 1);
        rig.logic.UIState()->SetModified(true);
        // The case's answer is queued for the question box.
        rig.ui.answers = {k.answer};

        EXPECT_EQ(rig.logic.ChangePage("PageB", 0, ""), k.left) << k.name;
        EXPECT_EQ(rig.logic.ActivePage(), k.left ? &b : &a) << k.name;
        EXPECT_EQ(rig.logic.UIState()->Modified(), k.modifiedAfter) << k.name;
        EXPECT_EQ(writes, k.answer == mrYes ? 1 : 0) << k.name;
        // A discarded edit puts the injectors back at the device's value.
        if (k.answer == mrNo) { EXPECT_EQ(injectors.IntValue(), stored) << "the device's value is back"; }
        // Reset between cases: the mark is cleared, the value restored, and the mark cleared again
        // so the next case starts unmodified whatever the restore did.
        rig.logic.UIState()->SetModified(false);
        UserSetIntValue(injectors, stored);
        rig.logic.UIState()->SetModified(false);
    }
}

TEST_F(PagesFixture, activationKeepsTheModifiedMark) {
    rig.logic.SetAutoSaveChanges(true); // no question with auto-save
    rig.logic.UIState()->SetModified(true);
    ASSERT_TRUE(rig.logic.ChangePage("PageA", 0, ""));
    ASSERT_TRUE(rig.logic.ChangePage("PageB", 0, ""));
    // Reactivating the shown page must not clear the mark that was set before.
    rig.logic.UpdateActivePage(true);
    EXPECT_TRUE(rig.logic.UIState()->Modified());
}

TEST_F(PagesFixture, aViewThatUpdatesUnderTheManagersLockCannotStopThePollingThread) {
    // Stopping the polling thread from inside UpdateUI is refused with a logic_error that escapes
    // ChangePage.
    a.onUpdateUI = [this] {
        bool running = false;
        rig.logic.StopTimerThread(running, "PageA.UpdateUI");
    };
    EXPECT_THROW(rig.logic.ChangePage("PageA", 0, ""), std::logic_error);
    // The flag that blocks copying device state into the UI is released even though activation
    // threw.
    EXPECT_FALSE(rig.logic.UIState()->PreventCopyFromDevState());
    // Outside UpdateUI it works as ever.
    bool running = true;
    rig.logic.StopTimerThread(running, "test");
    rig.logic.RestoreTimerThread(running, "test");
}

TEST_F(PagesFixture, settingsActionsGoToTheOpenViewBeforeThePage) {
    ASSERT_TRUE(rig.logic.ChangePage("PageA", 0, ""));
    std::vector<std::string> done;
    a.settings.SetAction(sbRead, [&] { return done.push_back("page read"), true; });
    test::FakePage view("DlgView");
    view.settings.SetAction(sbRead, [&] { return done.push_back("view read"), true; });
    // A view registered twice is still one open view, and a single UnregisterView removes it.
    rig.logic.RegisterView(view);
    rig.logic.RegisterView(view);
    EXPECT_EQ(rig.logic.ActiveView(), &view);
    // Check only reports whether the target offers an action: the view has Read but no Standard.
    EXPECT_TRUE(rig.logic.CheckSettingsAction(sbRead));
    EXPECT_FALSE(rig.logic.CheckSettingsAction(sbStandard));
    // With a view open, Read goes to the view alone; the page's read comes only after the view is
    // unregistered.
    EXPECT_TRUE(rig.logic.PerformSettingsAction(sbRead));
    rig.logic.UnregisterView(view);
    EXPECT_TRUE(rig.logic.PerformSettingsAction(sbRead));
    EXPECT_THAT(done, ElementsAre("view read", "page read"));
}

// Every page, then every open view, updates as not shown, with its colours and sizes; without a
// notebook nothing does.
TEST_F(PagesFixture, allPagesUpdateUIReachesEveryPageThenTheOpenViews) {
    test::FakePage view("DlgView");
    rig.logic.RegisterView(view);
    // Clears earlier calls so that each list holds this pass only.
    for (test::FakePage* p : {&a, &b, &c, &d}) p->calls.clear();
    rig.logic.AllPagesUpdateUI();
    const std::vector<std::string> each{"UpdateUI off", "UpdateControlColors", "UpdateControlSize"};
    for (test::FakePage* p : {&a, &b, &c, &d, &view}) EXPECT_EQ(p->calls, each) << p->PageName();

    // Without a notebook the pass reaches neither the pages nor the views.
    rig.logic.SetNotebook(nullptr);
    for (test::FakePage* p : {&a, &view}) p->calls.clear();
    rig.logic.AllPagesUpdateUI();
    EXPECT_TRUE(a.calls.empty());
    EXPECT_TRUE(view.calls.empty());
    rig.logic.UnregisterView(view);
}

TEST_F(PagesFixture, aLockedDeviceOnlyReads) {
    ASSERT_TRUE(rig.logic.ChangePage("PageA", 0, ""));
    for (TSettingsButton button : {sbRead, sbWrite, sbStandard}) a.settings.SetAction(button, [] { return true; });
    // With the lock predicate true, Read still runs, Write and Standard return false, and Check
    // reports Write as unavailable.
    rig.logic.SetDeviceLocked([] { return true; });
    EXPECT_TRUE(rig.logic.PerformSettingsAction(sbRead));
    EXPECT_FALSE(rig.logic.PerformSettingsAction(sbWrite));
    EXPECT_FALSE(rig.logic.PerformSettingsAction(sbStandard));
    EXPECT_FALSE(rig.logic.CheckSettingsAction(sbWrite));
}

TEST_F(PagesFixture, aWriteThatThrowsStillRestoresTheMonitorAndTheWritingFlag) {
    ASSERT_TRUE(rig.logic.ChangePage("PageA", 0, ""));
    bool sawWriting = false;
    a.settings.SetAction(sbWrite, [&]() -> bool {
        // Inside the write the manager reports writing and UI monitoring is off; the throw checks
        // that both are restored on the way out.
        sawWriting = rig.manager.WritingSettingsToDevice() && !rig.logic.UIState()->MonitorChanges();
        throw std::runtime_error("line gone");
    });
    EXPECT_THROW(rig.logic.PerformSettingsAction(sbWrite), std::runtime_error);
    EXPECT_TRUE(sawWriting);
    EXPECT_FALSE(rig.manager.WritingSettingsToDevice());
    EXPECT_TRUE(rig.logic.UIState()->MonitorChanges());
}

TEST_F(PagesFixture, autoSaveWithNothingToQueueWritesNothing) {
    rig.logic.SetAutoSaveChanges(true);
    // No page has been shown in this fixture, so auto-save finds nothing to queue and the write
    // returns false.
    EXPECT_FALSE(rig.logic.PerformSettingsAction(sbWrite));
    EXPECT_TRUE(rig.manager.PendingSettingsWrites().empty());
}

// Auto-save as the program runs it: every change of the UI state reaches the main window, which
// asks the logic to write; the logic queues the page and the worker writes it once.
struct AutoSaveFixture : PagesFixture {
    void SetUp() override {
        // Connects first so the Tesk module can write; page B's write goes through it unless
        // writeSucceeds is false.
        ASSERT_TRUE(rig.Connect());
        TModuleTesk& tesk = rig.logic.Setup().Tesk();
        b.settings = TPageSettings(
            TSectionNames{snAppBasic}, nullptr,
            [&tesk, this](const TSectionNames&) { return writeSucceeds && tesk.WriteConfiguration({"AppBasic"}); },
            nullptr);
        // Plays the main window's part: with auto-save on, each variable change asks for a write,
        // and the logic queues the page instead of writing at once.
        rig.logic.SetOnUIStateChange([this](const TUIStateChange& change) {
            if (change.Variable && rig.logic.AutoSaveChanges()) rig.logic.PerformSettingsAction(sbWrite);
        });
        rig.logic.SetAutoSaveChanges(true);
        ASSERT_TRUE(rig.logic.ChangePage("PageB", 0, ""));
    }
    // Moves the rig's clock by the pending-write delay and runs one worker step, which performs
    // the queued write.
    void Step() {
        rig.Advance(TManager::kPendingWriteDelay);
        rig.manager.TimerThreadWorkStep();
    }
    bool writeSucceeds = true;
};

TEST_F(AutoSaveFixture, twoEditsMakeOneWrite) {
    TVariable& injectors = rig.UI("ConfigGasInjectors");
    // Count taken before the edits; the worker's single write must raise it by exactly one.
    const size_t before = rig.Received(8);
    UserSetIntValue(injectors, injectors.IntValue() + 1);
    UserSetIntValue(injectors, injectors.IntValue() + 1);
    EXPECT_TRUE(injectors.Dirty());
    // Both edits collapse into one queued entry aimed at page B.
    ASSERT_EQ(rig.manager.PendingSettingsWrites().size(), 1u);
    EXPECT_EQ(rig.manager.PendingSettingsWrites().front().Target, &b.PendingWriteTarget());
    EXPECT_EQ(b.writes, 0) << "nothing is written before the delay";

    Step();
    EXPECT_EQ(b.writes, 1);
    EXPECT_EQ(rig.Received(8), before + 1);
    EXPECT_TRUE(rig.manager.WritingSettingsFinished());
    EXPECT_TRUE(rig.manager.PendingSettingsWrites().empty());
}

TEST_F(AutoSaveFixture, aFailedWriteIsNotFinishedAndKeepsTheMark) {
    writeSucceeds = false;
    TVariable& injectors = rig.UI("ConfigGasInjectors");
    UserSetIntValue(injectors, injectors.IntValue() + 1);
    ASSERT_TRUE(rig.logic.UIState()->Modified());
    Step();
    // The write is attempted once but, having failed, is not reported finished, and the modified
    // mark stays.
    EXPECT_EQ(b.writes, 1);
    EXPECT_FALSE(rig.manager.WritingSettingsFinished()) << "the UI tick must not take it for written";
    EXPECT_TRUE(rig.logic.UIState()->Modified());
}

TEST(PageSettings, offersOnlyWhatItWasGivenAndAFailedWriteThrows) {
    int reads = 0;
    // Sections snAppBasic, a read that counts its calls, a write that always fails and no Standard
    // action.
    TPageSettings settings(
        TSectionNames{snAppBasic},
        [&](const TSectionNames& s) { return ++reads, s.Contains(snAppBasic); }, [](const TSectionNames&) { return false; },
        nullptr);
    // With false the action is only checked: Read is offered but not run, so reads stays 0.
    EXPECT_TRUE(settings.SettingsAction(sbRead, false));
    EXPECT_EQ(reads, 0);
    EXPECT_TRUE(settings.SettingsAction(sbRead, true));
    EXPECT_EQ(reads, 1);
    // No Standard action was given, so it is neither offered nor run.
    EXPECT_FALSE(settings.SettingsAction(sbStandard, false));
    EXPECT_FALSE(settings.SettingsAction(sbStandard, true));
    const TPageSettings copy = settings;
    EXPECT_TRUE(copy.SettingsAction(sbRead, true)) << "a copy keeps its sections";
    // A write that returns false, like a settings object with no write at all, throws
    // ESettingsWriteFailed.
    EXPECT_THROW(settings.WriteSettings(), ESettingsWriteFailed);
    EXPECT_THROW(TPageSettings().WriteSettings(), ESettingsWriteFailed);
}

// The connection set-up's window pass updates the bindings of no page and of the window; the
// pages' marks wait for the tick. It decides once per registry which categories wait: a page
// registered after a pass changes the answer.
TEST_F(PagesFixture, theWindowPassLeavesThePagesBindingsForTheTick) {
    TVariable& v = rig.UI("ConfigCylindersCount");
    // Four controls on one variable: on a registered page, on a page name not yet registered, on
    // the main window, and with no owner name.
    test::FakeBoundControl onA("EdtA", "TEdit"), onE("EdtE", "TEdit"), onForm("EdtForm", "TEdit"), onDialog("EdtDialog", "TEdit");
    TBindingEngine& engine = rig.logic.Bindings();
    for (auto* c : {&onA, &onE, &onForm, &onDialog}) c->Prop("Tag", TPropertyKind::pkInteger, int32_t{0});
    engine.Bind(v, onA, "Tag", {boReadOnly, boIntValue}, {}, "PageA");
    engine.Bind(v, onE, "Tag", {boReadOnly, boIntValue}, {}, "PageE");
    engine.Bind(v, onForm, "Tag", {boReadOnly, boIntValue}, {}, "FormMainTeskKova");
    engine.Bind(v, onDialog, "Tag", {boReadOnly, boIntValue});
    ASSERT_TRUE(rig.logic.ChangePage("PageA", 0, ""));
    // Each flip is a program write that switches the value between 4 and 6, so every pass has a
    // new value to show.
    const auto flip = [&] { ProgramWrite(v, [](TVariable& var) { var.SetIntValue(var.IntValue() == 4 ? 6 : 4); }); };
    const auto shows = [&](const test::FakeBoundControl& c) { return std::get<int32_t>(c.Value("Tag")) == v.IntValue(); };

    flip();
    // The window pass updates the window's and unowned bindings and skips those of every
    // registered page.
    rig.logic.ProcessWindowBindingEvents();
    EXPECT_TRUE(shows(onForm));
    EXPECT_TRUE(shows(onDialog));
    EXPECT_FALSE(shows(onA)) << "a registered page, shown or not, waits for the tick";
    EXPECT_TRUE(shows(onE)) << "no page of that name yet";
    rig.AddPage("PageE", 0);
    flip();
    rig.logic.ProcessWindowBindingEvents();
    EXPECT_TRUE(shows(onForm));
    EXPECT_FALSE(shows(onE)) << "its page is registered now";
    // The engine's own pass then brings both page controls up to date.
    engine.ProcessBindingEvents("");
    EXPECT_TRUE(shows(onA));
    EXPECT_TRUE(shows(onE));
}

} // namespace
} // namespace tesk
