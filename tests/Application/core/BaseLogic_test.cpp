/*
 * Exercises the logic base through a test logic that logs its hooks as strings in a calls list,
 * with a fake user interface and a fake form factory standing in for the GUI. Each fixture sets
 * one user interface on both Common() and the logic before Create, so boxes and deferred actions
 * from either side land in the same recorder, and unsets Common() again when it ends. The search
 * fixtures put pseudo-terminals into a port table and read back which port numbers InitPort was
 * called with. The state fixture builds a device-side and a UI-side copy of three byte variables
 * and checks how sections are copied, reset, refreshed and saved through the logic.
 */
#include "BaseLogicFixture.h"

#include "FakeModule.h"
#include "FakeUserInterface.h"
#include "Link/PortTable.h"
#include "PtyPair.h"
#include "Model/UserWrite.h"
#include "Services/Common.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <stdexcept>

namespace tesk {
namespace {

using test::TestLogic;

// Deferred actions arrive from the search thread.
class ThreadSafeUI : public test::FakeUserInterface {
public:
    // Only queues the action under the lock. Nothing runs until the test calls RunPendingNow, so a
    // test can check the state both before and after the UI-thread work.
    void InvokeLater(std::function<void()> action) override {
        std::lock_guard lock(FLock);
        pending.push_back(std::move(action));
    }
    // The queue is swapped out under the lock and run after the lock is released. An action that
    // calls InvokeLater again is queued for the next run instead of blocking on the non-recursive
    // FLock.
    void RunPendingNow() {
        std::vector<std::function<void()>> actions;
        {
            std::lock_guard lock(FLock);
            actions.swap(pending);
        }
        for (auto& action : actions) action();
    }

private:
    // Guards the inherited pending queue, which both the search thread and the test thread reach.
    std::mutex FLock;
};

// Members are built top to bottom, so manager exists before logic is built from it, and logic
// exists before forms is built from logic.
struct LogicFixture : ::testing::Test {
    TManager manager;
    ThreadSafeUI ui;
    TestLogic logic{manager};
    test::FakeFormFactory forms{logic};

    LogicFixture() {
        // Common() is given this fixture's ui here and cleared in the destructor, so it does not
        // keep a pointer to a ui that no longer exists after the test.
        Common().SetUserInterface(&ui);
        logic.SetUserInterface(&ui);
        logic.SetFormFactory(&forms);
        // Create comes after the UI and form factory are set; it runs the Initialize and Prepare
        // hooks that the first test expects.
        logic.Create();
    }
    ~LogicFixture() override { Common().SetUserInterface(nullptr); }
};

// Create and Destroy each take effect once. A second Create logs no hooks, and a second Destroy
// logs no second Finalize. Create also registers the logic with the manager.
TEST_F(LogicFixture, LifeCycleRunsTheHooksInOrder) {
    EXPECT_EQ(logic.calls, (std::vector<std::string>{"Initialize", "Prepare"}));
    EXPECT_EQ(manager.Logic(), &logic);
    logic.Create();
    logic.Destroy();
    logic.Destroy();
    EXPECT_EQ(logic.calls, (std::vector<std::string>{"Initialize", "Prepare", "Finalize"}));
}

// A guard stops the thread timer, then the main timer, and restores main then thread when it
// leaves scope. The inner guard finds both timers already stopped, so its getters are false and
// only the outer guard restores them. calls[0] and calls[1] hold Initialize and Prepare, which
// puts the outer stops at indexes 2 and 3.
TEST_F(LogicFixture, TimerGuardsNestAndRestoreInReverseOrder) {
    {
        TTimersGuard outer(logic, "Outer");
        {
            TTimersGuard inner(logic, "Inner");
            EXPECT_FALSE(inner.MainTimer());
            EXPECT_FALSE(inner.ThreadTimer());
        }
        EXPECT_FALSE(logic.mainTimer);
        EXPECT_FALSE(logic.threadTimer);
    }
    EXPECT_TRUE(logic.mainTimer);
    EXPECT_TRUE(logic.threadTimer);
    EXPECT_EQ(logic.calls[2], "StopThread Outer");
    EXPECT_EQ(logic.calls[3], "StopMain Outer");
    EXPECT_EQ(logic.calls[logic.calls.size() - 2], "RestoreMain Outer");
    EXPECT_EQ(logic.calls.back(), "RestoreThread Outer");
}

// The thread timer is stopped before the main timer. When stopping the main timer throws, the
// constructor itself must restore the thread, because no destructor runs for an object whose
// constructor threw.
TEST_F(LogicFixture, FailingMainTimerStopStillRestoresThePollingThread) {
    logic.onStopTimerMain = [] { throw std::runtime_error("timer"); };
    EXPECT_THROW(TTimersGuard(logic, "Load"), std::runtime_error);
    EXPECT_TRUE(logic.threadTimer);
    EXPECT_EQ(logic.calls.back(), "RestoreThread Load");
}

// Answering No returns false and leaves the cursor alone, so cursorShown stays 0. Answering Yes
// puts the device in its neutral state; afterwards cursor() is 0 again and the cursor has been
// shown once.
TEST_F(LogicFixture, FactoryResetAsksAndRestoresTheCursor) {
    ui.answers = {mrNo};
    EXPECT_FALSE(logic.ResetFactorySettings(true));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Caution! Program will write default settings into device. Save?");
    EXPECT_EQ(ui.cursorShown, 0);

    ui.answers = {mrYes};
    EXPECT_TRUE(logic.ResetFactorySettings(true));
    EXPECT_EQ(logic.calls.back(), "SetNeutralDeviceState");
    EXPECT_EQ(ui.cursor(), 0);
    EXPECT_EQ(ui.cursorShown, 1);
}

// CreateForm keeps one form per name: the second call returns the same pointer without building or
// translating it again. CloseForm untranslates and releases the form and nulls the caller's
// pointer, so a second close with null releases nothing.
TEST_F(LogicFixture, FormsAreCreatedOnceAndReleasedOnClose) {
    IForm* form = nullptr;
    logic.CreateForm("TDlgConnection", form);
    IForm* first = form;
    logic.CreateForm("TDlgConnection", form);
    EXPECT_EQ(form, first);
    EXPECT_EQ(forms.created, 1);
    EXPECT_EQ(forms.translated, 1);
    logic.CloseForm(form);
    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(forms.untranslated, 1);
    EXPECT_EQ(forms.released, 1);
    logic.CloseForm(form);
    EXPECT_EQ(forms.released, 1);
}

// Showing a view's panel translates the form it comes from before moving it; a plain move does not.
TEST_F(LogicFixture, AViewsPanelIsTranslatedThenMoved) {
    IControl destination, source;
    logic.ChangeViewFormToShow(destination, source);
    logic.ChangeControlParent(destination, source);
    using Calls = std::vector<std::pair<std::string, std::vector<const IControl*>>>;
    // forms.embeds keeps the calls in order, so the expected list fixes that the translate comes
    // before the first move.
    EXPECT_EQ(forms.embeds, (Calls{{"translate", {&source}}, {"move", {&destination, &source}}, {"move", {&destination, &source}}}));
}

// The base has no body for CreateBasePage, so the call throws logic_error with a text naming the
// method. FAIL() catches the case where nothing is thrown.
TEST_F(LogicFixture, BaseOnlyOperationsRaiseTheirTexts) {
    try {
        logic.CreateBasePage("page");
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("CreateBasePage method does not have a default implementation"),
                  std::string::npos);
    }
}

// OrderSearchPorts moves the port named with the last used number to the front and keeps the
// others in their order. A number matching no port (5), or 0, leaves the list as given. "COM" with
// no digits and "X" stay behind "COM2" when 2 was last used.
TEST(PortSearchOrder, LastUsedPortGoesFirst) {
    const std::vector<std::string> ports{"COM1", "COM3", "COM7"};
    struct Case {
        int lastUsed;
        std::vector<std::string> expected;
    } cases[] = {{3, {"COM3", "COM1", "COM7"}}, {7, {"COM7", "COM1", "COM3"}}, {5, ports}, {0, ports}};
    for (const auto& c : cases) EXPECT_EQ(OrderSearchPorts(ports, c.lastUsed), c.expected) << c.lastUsed;
    EXPECT_EQ(OrderSearchPorts({"COM", "X", "COM2"}, 2), (std::vector<std::string>{"COM2", "COM", "X"}));
}

// Three pseudo-terminals as ports 1..3, none of them answering; InitPort decides what "answers".
struct SearchFixture : LogicFixture {
    PtyPair ptys[3];
    // The table looks only in folders that do not exist, so its ports are just the three pty paths
    // added below.
    std::shared_ptr<TPortTable> table = std::make_shared<TPortTable>(
        nullptr, TPortTableOptions{"/nonexistent-sys", "/nonexistent-dev", "/nonexistent-udev"});
    std::vector<int> numbers;

    SearchFixture() {
        // The paths must be added before Refresh. The numbers the table assigns are read back
        // rather than assumed, and Try() builds the expected InitPort strings from them.
        for (auto& pty : ptys) table->AddExtraPath(pty.SlavePath());
        table->Refresh(false);
        for (auto& pty : ptys) numbers.push_back(table->NumberOf(pty.SlavePath()));
        logic.SetPortTable(table);
        // The logic and the manager's COM port share one table, so a number set on the port names
        // the same pty that the search tries.
        manager.ComPort().SetPortTable(table);
    }
    std::vector<std::string> Tried() {
        std::vector<std::string> tried;
        // The search thread appends to calls too, so calls is read under callsLock.
        std::lock_guard lock(logic.callsLock);
        for (const auto& call : logic.calls)
            if (call.rfind("InitPort", 0) == 0) tried.push_back(call);
        return tried;
    }
    std::string Try(int index) { return "InitPort " + std::to_string(numbers[static_cast<size_t>(index)]); }
};

// The last used port, numbers[1], is tried first, then the others in table order. When none
// answers, the COM device is set back to numbers[1] and one form is released.
TEST_F(SearchFixture, TriesLastUsedFirstAndRestoresItWhenNothingAnswers) {
    manager.ComPort().SetComDevice(static_cast<uint8_t>(numbers[1]));
    // The assertions rely on SearchPortStop having ended the search, so Tried() holds every
    // attempt.
    logic.SearchPortStart(1, "Searching");
    logic.SearchPortStop();
    EXPECT_EQ(Tried(), (std::vector<std::string>{Try(1), Try(0), Try(2)}));
    EXPECT_EQ(manager.ComPort().ComDevice(), numbers[1]);
    EXPECT_FALSE(logic.SearchPortNoComPorts());
    EXPECT_FALSE(manager.OffLineMode());
    // The configured port reaches the program settings on the UI thread only.
    EXPECT_TRUE(logic.portsChanged.empty());
    ui.RunPendingNow();
    EXPECT_EQ(logic.portsChanged, (std::vector<uint8_t>{static_cast<uint8_t>(numbers[1])}));
    EXPECT_EQ(forms.released, 1);
}

// A port on which InitPort leaves the manager in bootloader mode, or marks the device compatible,
// ends the search there. The first run stops after numbers[0], the second after numbers[1].
TEST_F(SearchFixture, BootloaderOrDeviceEndsTheSearch) {
    manager.ComPort().SetComDevice(static_cast<uint8_t>(numbers[0]));
    logic.onInitPort = [&](uint8_t num) {
        if (num == numbers[0]) manager.SetBootloaderMode(true);
    };
    logic.SearchPortStart(1, "Searching");
    logic.SearchPortStop();
    EXPECT_EQ(Tried(), (std::vector<std::string>{Try(0)}));

    // Bootloader mode and the call log are cleared so that the second search starts afresh; the
    // search thread is stopped, so calls can be cleared without the lock.
    manager.SetBootloaderMode(false);
    logic.calls.clear();
    logic.onInitPort = [&](uint8_t num) {
        if (num == numbers[1]) manager.SetDeviceCompatible(true);
    };
    logic.SearchPortStart(1, "Searching");
    logic.SearchPortStop();
    EXPECT_EQ(Tried(), (std::vector<std::string>{Try(0), Try(1)}));
}

TEST_F(SearchFixture, CancelGoesOffLineAndStopsTheThread) {
    // The fake form cancels after one step; the test then expects the manager off-line, the search
    // thread disabled and at most one port tried.
    forms.cancelAfterStep = 1;
    std::atomic<bool> release{false};
    logic.onInitPort = [&](uint8_t) {
        // The cancel arrives while this step is still changing the port.
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    // The step is let go once the cancel has been taken (the search thread is disabled and waits
    // for it), however slow the machine.
    std::thread releaser([&] {
        // The 30 s deadline only keeps a broken run from hanging. release is set either way, so
        // the blocked InitPort can return and join() finishes.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((logic.SearchPortStep() < 1 || logic.SearchPortThread().Enabled()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        release = true;
    });
    logic.SearchPortStart(1, "Searching");
    releaser.join();
    EXPECT_TRUE(manager.OffLineMode());
    EXPECT_FALSE(logic.SearchPortThread().Enabled());
    logic.SearchPortStop();
    // Timing decides whether the held step was logged before the cancel, so zero or one InitPort
    // is accepted.
    EXPECT_LE(Tried().size(), 1u);
}

// With an empty port table the search ends at once, records that there are no COM ports and
// reports a maximum of zero.
TEST_F(LogicFixture, NoPortsEndsTheSearchAndSaysSo) {
    logic.SetPortTable(std::make_shared<TPortTable>(
        nullptr, TPortTableOptions{"/nonexistent-sys", "/nonexistent-dev", "/nonexistent-udev"}));
    logic.SearchPortStart(1, "Searching");
    logic.SearchPortStop();
    EXPECT_TRUE(logic.SearchPortNoComPorts());
    EXPECT_EQ(logic.SearchPortMax(), 0);
}

} // namespace
} // namespace tesk

namespace tesk {
namespace {

// Three byte parameters, one in each of the AppBasic, DevInfo and AppModel sections, with defaults
// 3, 7 and 5. The same class serves as the device-side state and, through TwoSectionsUI, as the
// UI-side state.
class TwoSections : public TBaseDevState {
public:
    explicit TwoSections(TGlobalDevState* parent) : TBaseDevState(parent) {
        Basic = NewVariable<TByteVariable>(kParam, "AppBasic:Setting", 3, "");
        Info = NewVariable<TByteVariable>(kParam, "DevInfo:Release", 7, "");
        Map = NewVariable<TByteVariable>(kParam, "AppModel:Cell", 5, "");
    }
    TByteVariable* Basic;
    TByteVariable* Info;
    TByteVariable* Map;
};

class TwoSectionsUI : public TwoSections {
public:
    // The UI twin: Merge pulls from the device-side twin it was built with, through the base's
    // three-argument Merge.
    TwoSectionsUI(TGlobalDevState* parent, TwoSections& devTwin) : TwoSections(parent), DevTwin(devTwin) {}
    void Merge(bool devStateOnly) override { TBaseDevState::Merge(devStateOnly, DevTwin, *this); }
    // Held by reference, so the device-side object must outlive this one; ModuleLogic owns both
    // and declares dev before ui.
    TwoSections& DevTwin;
};

// Logs each notification by variable name, section or page, so tests can see what a call asked to
// refresh. The test sets bound and generation directly.
class RecordingBindings : public IBindingEngine {
public:
    std::vector<std::string> marked, sections, forced;
    std::set<const TVariable*> bound;
    void MarkBindingsForUpdate(TVariable& v) override { marked.push_back(v.Name()); }
    void MarkAllBindingsForUpdate(const std::string& section) override { sections.push_back(section); }
    void ForceBindingEvents(const std::string& page) override { forced.push_back(page); }
    bool IsBound(const TVariable& v) const override { return bound.count(&v) > 0; }
    uint64_t BoundGeneration() const override { return generation; }
    uint64_t generation = 0;
    // Marks only bound variables, and returns whether the variable was bound even when mark is
    // false.
    bool MarkIfBoundLocked(TVariable& v, bool mark) override {
        if (!IsBound(v)) return false;
        if (mark) MarkBindingsForUpdate(v);
        return true;
    }
};

// A logic whose Initialize creates one module with variables in three sections.
class ModuleLogic : public test::TestLogic {
public:
    using TestLogic::TestLogic;
    std::unique_ptr<test::FakeModule> module;
    std::unique_ptr<TwoSections> dev;
    std::unique_ptr<TwoSectionsUI> ui;
    // dev hangs off the manager's internal device state and ui off the logic's UI state. Only ui
    // is given to the module; dev is reached through ui's DevTwin.
    void Initialize() override {
        module = std::make_unique<test::FakeModule>(Manager(), "Fake");
        dev = std::make_unique<TwoSections>(&Manager().InternalDevState());
        ui = std::make_unique<TwoSectionsUI>(UIState(), *dev);
        module->SetUIStates({ui.get()});
    }
};

// bindings and userInterface are declared before logic, so they are destroyed after it.
struct StateFixture : ::testing::Test {
    TManager manager;
    ThreadSafeUI userInterface;
    RecordingBindings bindings;
    ModuleLogic logic{manager};

    StateFixture() {
        Common().SetUserInterface(&userInterface);
        logic.SetUserInterface(&userInterface);
        logic.SetBindingEngine(&bindings);
        logic.Create();
        {
            // Every device-side value is set to 100 under the variables lock, while the UI side
            // keeps 3, 7 and 5 until something copies it. Because 100 differs from every default,
            // each test can tell which side a value came from.
            TVariablesLockGuard lock(VariablesLock());
            for (TVariable* v : logic.dev->Variables()) v->SetIntValue(100);
        }
    }
    ~StateFixture() override {
        logic.Destroy();
        Common().SetUserInterface(nullptr);
    }
    // Returned in the order Basic, Info, Map.
    std::vector<int> UIValues() {
        TVariablesLockGuard lock(VariablesLock());
        return {logic.ui->Basic->IntValue(), logic.ui->Info->IntValue(), logic.ui->Map->IntValue()};
    }
};

TEST_F(StateFixture, CopiesBySectionOrAllAndMarksBindingsWhenAsked) {
    // Copying snAppBasic moves only Basic, giving 100, 7, 5. Without vcopyRefreshBindings no
    // section is marked.
    logic.CopyFromDevState(snAppBasic, TVariableCopyOptions{vcopyReadOnly, vcopyWriteOnly});
    EXPECT_EQ(UIValues(), (std::vector<int>{100, 7, 5}));
    EXPECT_TRUE(bindings.sections.empty());

    logic.CopySectionsFromDevState(TSectionNames{snAppModel, snDevInfo},
                                   TVariableCopyOptions{vcopyReadOnly, vcopyWriteOnly, vcopyRefreshBindings});
    // With the flag each section is marked once, DevInfo before AppModel, even though the sections
    // were given the other way round.
    EXPECT_EQ(bindings.sections, (std::vector<std::string>{"DevInfo", "AppModel"}));

    // snUnknown copies every section, and the marking is reported with an empty section name.
    logic.CopyFromDevState(snUnknown, TVariableCopyOptions{vcopyReadOnly, vcopyWriteOnly, vcopyRefreshBindings});
    EXPECT_EQ(UIValues(), (std::vector<int>{100, 100, 100}));
    EXPECT_EQ(bindings.sections.back(), "");
}

TEST_F(StateFixture, StandardSettingsResetOnlyTheSectionsAsked) {
    logic.CopyFromDevState(snUnknown, TVariableCopyOptions{vcopyReadOnly, vcopyWriteOnly});
    // Standard settings for snAppModel reset only Map back to 5 and hand the same section set to
    // the module. An empty set then resets all three values to 3, 7 and 5.
    logic.SetStandardSettings(TSectionNames{snAppModel});
    EXPECT_EQ(UIValues(), (std::vector<int>{100, 100, 5}));
    EXPECT_EQ(logic.module->lastStandardSections, (TSectionNames{snAppModel}));
    logic.SetStandardSettings(TSectionNames{});
    EXPECT_EQ(UIValues(), (std::vector<int>{3, 7, 5}));
}

// The factory reset hands the module a set without the identity sections DevInfo and AppInfo and
// calls its factory hook once. It then forces the binding events with an empty page name.
TEST_F(StateFixture, FactoryResetKeepsTheIdentitySections) {
    logic.CopyFromDevState(snUnknown, TVariableCopyOptions{vcopyReadOnly, vcopyWriteOnly});
    ASSERT_TRUE(logic.ResetFactorySettings(false));
    EXPECT_FALSE(logic.module->lastStandardSections.Contains(snDevInfo));
    EXPECT_FALSE(logic.module->lastStandardSections.Contains(snAppInfo));
    EXPECT_TRUE(logic.module->lastStandardSections.Contains(snAppModel));
    EXPECT_EQ(logic.module->factoryCount, 1);
    // The refresh at the end shows the device side again.
    EXPECT_EQ(UIValues(), (std::vector<int>{100, 100, 100}));
    EXPECT_EQ(bindings.forced, (std::vector<std::string>{""}));
}

// Both a user edit of 9 and the modified mark are undone. The UI shows the device values again,
// and neither Modified nor RefreshAllVariables is left set.
TEST_F(StateFixture, ForceRefreshShowsTheDeviceSideAndClearsTheModifiedMark) {
    UserSetIntValue(*logic.ui->Basic, 9);
    logic.UIState()->SetModified(true);
    logic.ForceRefreshUI();
    EXPECT_EQ(UIValues(), (std::vector<int>{100, 100, 100}));
    EXPECT_FALSE(logic.UIState()->Modified());
    EXPECT_FALSE(logic.UIState()->RefreshAllVariables());
}

TEST_F(StateFixture, RefreshVariablesTouchesOnlyBoundVariablesOfTheSection) {
    // With Basic and Map bound, refreshing snAppBasic marks only Basic: Map is bound but lies in
    // another section, and Info is not bound.
    bindings.bound = {logic.ui->Basic, logic.ui->Map};
    bindings.marked.clear();
    logic.RefreshVariables(*logic.UIState(), true, snAppBasic);
    EXPECT_EQ(bindings.marked, (std::vector<std::string>{logic.ui->Basic->Name()}));

    // The engine's generation says when the bound variables changed since the last redraw.
    bindings.bound.erase(logic.ui->Basic);
    ++bindings.generation;
    bindings.marked.clear();
    logic.RefreshVariables(*logic.UIState(), true, snAppBasic);
    EXPECT_TRUE(bindings.marked.empty());
}

// The settings files work on the logic base itself: off-line, a saved section comes back as saved.
TEST_F(StateFixture, SettingsFileSavedAndLoadedThroughTheLogicOffLine) {
    manager.SetOffLineMode(true);
    const auto folder = NewTestFolder("tesk-logic-");
    const std::string file = (folder / "settings.ddf").string();
    // 42 goes into the file and 9 then overwrites the UI value, so reading 42 back shows that the
    // load came from the file.
    UserSetIntValue(*logic.ui->Basic, 42);
    std::string error;
    ASSERT_TRUE(SaveConfig(logic, Common(), file, TSectionNames{snAppBasic}, {"K", ""}, &error)) << error;
    UserSetIntValue(*logic.ui->Basic, 9);
    ASSERT_TRUE(LoadConfig(logic, Common(), file, {.Sections = TSectionNames{snAppBasic}}));
    EXPECT_EQ(UIValues()[0], 42);
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing inside the test.
    std::filesystem::remove_all(folder, ec);
}

// While the timer thread is enabled, changing AdapterStandalone throws and the value stays true.
// The thread is disabled again before the fixture's teardown.
TEST_F(StateFixture, AdapterStandaloneCannotChangeWhilePolling) {
    logic.SetAdapterStandalone(true);
    EXPECT_TRUE(logic.AdapterStandalone());
    manager.SetTimerThreadSkipExecute(true);
    manager.TimerThread().SetEnabled(true);
    try {
        logic.SetAdapterStandalone(false);
        ADD_FAILURE();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "ERROR: Disable TimerThread before changing AdapterStandalone!!!");
    }
    manager.TimerThread().SetEnabled(false);
    EXPECT_TRUE(logic.AdapterStandalone());
}

} // namespace
} // namespace tesk
