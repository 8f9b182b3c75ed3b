/*
 * Tests for TVariableList, which pairs a device list with a UI list position by position. The
 * Twins fixture builds two lists with the same layout. Device values are 10 to 13 and UI values 0,
 * so each expected vector shows which positions a copy touched. Copies go through CopyValues or
 * CopyAllValues with options that select read-only variables, parameters, dirty handling and
 * refresh. Other tests cover ownership, appending ranges, lookups by name or position, clearing
 * and resetting by section, and pairing of event handlers through SyncEvents.
 */
#include "Model/VariableList.h"
#include "VariableErrorText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace tesk;
using ::testing::ElementsAre;

namespace {

// Two parallel lists: a read-only reading and a parameter in each of two sections.
struct Twins {
    // The two parallel lists, device side first; tests copy between them in either direction.
    TVariableList device, ui;
    // Pointers into device and ui in creation order, so index i names the same position in both
    // lists.
    std::vector<TByteVariable*> dev, uiv;

    // Creates the same four variables in the same order in both lists, then sets the device side
    // to 10, 11, 12, 13 (10 + index) while the UI side keeps 0. Positions 0 and 2 are read-only
    // readings, 1 and 3 are parameters.
    Twins() {
        for (TVariableList* list : {&device, &ui}) {
            // Chooses the pointer vector that belongs to the list being filled.
            auto& out = list == &device ? dev : uiv;
            out.push_back(list->NewVariable<TByteVariable>("AppBasic:ReadA"));
            // The kParam form with default 0 makes a parameter, which the copy options treat as
            // the write-only kind; the name-only form makes a read-only variable.
            out.push_back(list->NewVariable<TByteVariable>(kParam, "AppBasic:ParamA", 0, ""));
            out.push_back(list->NewVariable<TByteVariable>("AppInfo:ReadB"));
            out.push_back(list->NewVariable<TByteVariable>(kParam, "AppInfo:ParamB", 0, ""));
        }
        for (size_t i = 0; i < dev.size(); ++i) dev[i]->SetIntValue(static_cast<int32_t>(10 + i));
    }
    // Reads the UI values in creation order, the shape every expected vector below uses.
    std::vector<int> UiValues() const {
        std::vector<int> out;
        for (auto* v : uiv) out.push_back(v->IntValue());
        return out;
    }
};

} // namespace

TEST(VariableList, NamesAreUniqueAcrossSections) {
    TVariableList owner;
    auto* a = owner.NewVariable<TByteVariable>("AppBasic:Same");
    TVariableList global;
    // global only indexes a variable that owner already holds; OwnsObjects must be chosen while
    // the list is empty, as the error checked further down shows.
    global.SetOwnsObjects(false);
    global.Add(a);
    global.Add(a); // the same object again: one entry
    EXPECT_EQ(global.VariableCount(), 1);
    // Uniqueness is checked on the name after the colon, so a name in another section still
    // collides with "Same" and nothing is added.
    EXPECT_EQ(ErrorText([&] { owner.NewVariable<TWordVariable>("AppInfo:Same"); }),
              "TWordVariable named \"Same\" already exists");
    EXPECT_EQ(owner.VariableCount(), 1);
    EXPECT_EQ(owner.FindVariable("Same"), a);
    EXPECT_EQ(owner.FindVariable("AppBasic:Same"), nullptr); // names are searched without section
    EXPECT_EQ(owner.FindVariable("Missing"), nullptr);
    EXPECT_EQ(ErrorText([&] { owner.SetOwnsObjects(false); }), "Unable to change OwnsObjects, the list is not empty");
    // global holds one entry, so index 1 is past its end and GetVariable throws std::out_of_range
    // instead of returning null.
    EXPECT_THROW(global.GetVariable(1), std::out_of_range);
}

TEST(VariableList, AppendTakesAHalfOpenRange) {
    TVariableList source;
    for (const char* n : {"a", "b", "c"}) source.NewVariable<TByteVariable>(n);
    struct Case { int start, end; int count; };
    // Append takes positions start to end exclusive, with -1 meaning the end of the source. 5..-1
    // starts past the three entries and adds 0, 0..2 adds a and b, 1..-1 adds b and c, and 2..1 is
    // an empty range.
    for (Case c : {Case{5, -1, 0}, Case{0, 2, 2}, Case{1, -1, 2}, Case{2, 1, 0}}) {
        TVariableList target;
        // The target must not own entries that source already owns.
        target.SetOwnsObjects(false);
        target.Append(source, c.start, c.end);
        EXPECT_EQ(target.VariableCount(), c.count) << c.start << ".." << c.end;
    }
}

TEST(VariableList, CopyOptionsSelectWhatIsCopied) {
    struct Case { TVariableCopyOptions options; const char* section; std::vector<int> ui; };
    // Read-only copying fills positions 0 and 2 (10, 12) and write-only copying fills the
    // parameters at 1 and 3 (11, 13). An empty section copies every section, a named one only its
    // own, and with no options nothing is copied.
    const std::vector<Case> cases = {
        {{}, "", {0, 0, 0, 0}},
        {{vcopyReadOnly}, "", {10, 0, 12, 0}},
        {{vcopyWriteOnly}, "", {0, 11, 0, 13}},
        {{vcopyReadOnly, vcopyWriteOnly}, "", {10, 11, 12, 13}},
        {{vcopyReadOnly, vcopyWriteOnly}, "AppBasic", {10, 11, 0, 0}},
        {{vcopyWriteOnly}, "AppInfo", {0, 0, 0, 13}},
        {{vcopyReadOnly, vcopyWriteOnly}, "appbasic", {0, 0, 0, 0}}, // sections match exactly
    };
    for (const Case& c : cases) {
        // A fresh pair for each case, so one case's copy does not show in the next.
        Twins t;
        t.ui.CopyValues(t.device, c.section, c.options);
        EXPECT_EQ(t.UiValues(), c.ui) << c.section << " options " << c.options.Bits();
    }
}

// Sections interleave and grow after copies were made, as modules merge into the global lists:
// a section's copy takes every position of that section in the common range, and only those.
TEST(VariableList, SectionCopyTakesVariablesAddedAfterEarlierCopies) {
    Twins t;
    TVariableList globalDev, globalUI;
    // Non-owning index lists built from the fixture's variables, so both views share the same
    // objects.
    for (TVariableList* g : {&globalDev, &globalUI}) g->SetOwnsObjects(false);
    globalDev.Append(t.device, 0);
    globalUI.Append(t.ui, 0);
    const TVariableCopyOptions both{vcopyReadOnly, vcopyWriteOnly};
    // Only the AppInfo positions 2 and 3 are copied here, giving 0, 0, 12, 13.
    globalUI.CopyValues(globalDev, "AppInfo", both);
    EXPECT_EQ(t.UiValues(), (std::vector<int>{0, 0, 12, 13}));

    auto* devLate = t.device.NewVariable<TByteVariable>("AppBasic:Late");
    devLate->SetIntValue(7);
    // Starting at 4 appends only the late variable, so globalDev now has five entries and globalUI
    // four.
    globalDev.Append(t.device, 4);
    // Pairs run only up to the shorter list, so the AppBasic copy takes positions 0 and 1 and
    // leaves the fifth entry unpaired.
    globalUI.CopyValues(globalDev, "AppBasic", both); // the late one has no twin yet
    EXPECT_EQ(t.UiValues(), (std::vector<int>{10, 11, 12, 13}));

    auto* uiLate = t.ui.NewVariable<TByteVariable>("AppBasic:Late");
    // Now both global lists have five entries and the late pair lines up at position 4.
    globalUI.Append(t.ui, 4);
    t.dev[0]->SetIntValue(20);
    t.dev[2]->SetIntValue(30);
    // dev[2] belongs to AppInfo, so its 30 is not copied; dev[0] and the late variable are.
    globalUI.CopyValues(globalDev, "AppBasic", both);
    EXPECT_EQ(uiLate->IntValue(), 7);
    EXPECT_EQ(t.UiValues(), (std::vector<int>{20, 11, 12, 13}));
    // A section that no variable has copies nothing and raises no error.
    globalUI.CopyValues(globalDev, "Missing", both);
    EXPECT_EQ(t.UiValues(), (std::vector<int>{20, 11, 12, 13}));
}

TEST(VariableList, ToDevStateClearsDirtyOnEverySourceVariable) {
    Twins t;
    for (auto* v : t.uiv) {
        v->SetIntValue(1);
        v->SetDirty(true);
    }
    // UI -> device for one section: every UI variable in the common range is clean afterwards.
    t.device.CopyValues(t.ui, "AppBasic", {vcopyReadOnly, vcopyWriteOnly, vcopyToDevState});
    // The copy runs from UI to device, and all four UI variables are checked, AppInfo ones
    // included, so clearing Dirty is not limited to the copied section.
    for (auto* v : t.uiv) EXPECT_FALSE(v->Dirty()) << v->Name();
    EXPECT_EQ(t.dev[0]->IntValue(), 1);
    // dev[2] is in AppInfo and keeps its 12.
    EXPECT_EQ(t.dev[2]->IntValue(), 12);
}

TEST(VariableList, FromDevStateSkipsDirtyUnlessRefreshed) {
    Twins t;
    // Brings the UI to the device values first, so the later copy finds only position 1 different.
    t.ui.CopyAllValues(t.device, {vcopyReadOnly, vcopyWriteOnly});
    t.uiv[1]->SetIntValue(99);
    t.uiv[1]->SetDirty(true);
    t.dev[1]->SetIntValue(50);
    std::vector<std::pair<std::string, TVariableReasonChange>> events;
    for (auto* v : t.uiv)
        v->SetOnChange([&](TVariable& s, TVariableReasonChange r) { events.emplace_back(s.Name(), r); });

    // vcopyFromDevState skips a dirty destination, so the 99 stays, and the other three already
    // equal the device and raise no OnChange.
    t.ui.CopyAllValues(t.device, {vcopyReadOnly, vcopyWriteOnly, vcopyFromDevState});
    EXPECT_EQ(t.uiv[1]->IntValue(), 99); // the user's edit survives
    EXPECT_TRUE(events.empty());         // nothing else changed

    // vcopyRefreshVariables overrides the skip: the dirty parameter takes the device's 50.
    t.ui.CopyAllValues(t.device, {vcopyReadOnly, vcopyWriteOnly, vcopyFromDevState, vcopyRefreshVariables});
    EXPECT_EQ(t.uiv[1]->IntValue(), 50);
    // Refresh notifies every copied variable, as vcCopyData, unchanged ones included.
    EXPECT_EQ(events.size(), 4u);
    for (const auto& e : events) EXPECT_EQ(e.second, vcCopyData);
}

TEST(VariableList, ParallelLookupsAndSingleCopies) {
    Twins t;
    // The parallel variable is the one at the same position in the other list; a pointer this list
    // does not hold finds nothing.
    EXPECT_EQ(t.ui.FindParallelVariable(t.device, t.uiv[2]), t.dev[2]);
    EXPECT_EQ(t.ui.FindParallelVariable(t.device, t.dev[2]), nullptr); // not in this list
    // Before the copy the UI byte is 0 and the device byte is 12.
    EXPECT_FALSE(t.ui.SameRawData(t.device, t.uiv[2]));
    t.ui.CopyVariable(t.device, t.uiv[2]);
    EXPECT_EQ(t.uiv[2]->IntValue(), 12);
    EXPECT_TRUE(t.ui.SameRawData(t.device, t.uiv[2]));
    TByteVariable stranger("stranger");
    // A variable this list does not hold has no twin, and the call reports true for it.
    EXPECT_TRUE(t.ui.SameRawData(t.device, &stranger));
}

TEST(VariableList, ClearAndResetBySection) {
    TVariableList list;
    auto* ro = list.NewVariable<TByteVariable>("AppBasic:R");
    auto* p = list.NewVariable<TWordVariable>(kParam, "AppBasic:P", 700, "");
    auto* other = list.NewVariable<TByteVariable>("AppInfo:O");
    auto* bare = list.NewVariable<TByteVariable>("Bare");
    // The casts give the initializer list a single element type.
    for (TVariable* v : {static_cast<TVariable*>(ro), static_cast<TVariable*>(other), static_cast<TVariable*>(bare)})
        v->SetIntValue(5);
    p->SetIntValue(1);

    // CopyValues copies every section for an empty section, but ClearValues with an empty section
    // touches only variables whose name had no colon.
    list.ClearValues("");
    EXPECT_EQ(bare->IntValue(), 0); // the empty section clears the variables without one
    EXPECT_EQ(ro->IntValue(), 5);

    // Resetting AppBasic sends the read-only R to 0 and the parameter P to its default 700, and
    // leaves the AppInfo variable alone.
    list.ResetDefaultValues("AppBasic");
    EXPECT_EQ(ro->IntValue(), 0);
    EXPECT_EQ(p->IntValue(), 700);
    EXPECT_EQ(other->IntValue(), 5);
    p->SetIntValue(1);
    // The empty section here resets every section: the AppInfo variable goes to 0 and P back to
    // 700.
    list.ResetDefaultValues("");
    EXPECT_EQ(other->IntValue(), 0);
    EXPECT_EQ(p->IntValue(), 700);
}

TEST(VariableList, SyncEventsTakesHandlersUntilAMismatch) {
    TVariableList device, ui;
    auto* d0 = device.NewVariable<TWordVariable>("A");
    device.NewVariable<TWordVariable>("B");
    auto* u0 = ui.NewVariable<TWordVariable>("A");
    ui.NewVariable<TWordVariable>("X");
    // Only the device side has a decoder; it takes byte 1 times two.
    d0->SetOnRawToValue([](TVariable& v, TBytes& d) { v.SetIntValue(d[1] * 2); });
    // Names are compared position by position. At index 1, B meets X, so the call throws after the
    // pair at index 0 has been handled.
    EXPECT_EQ(ErrorText([&] { ui.SyncEvents(device); }), "Incompatible variables at index 1 (B - X)");
    EXPECT_TRUE(u0->OnRawToValue().SameCode(d0->OnRawToValue()));
    // The handler copied to u0 decodes the second byte, 4, as 8.
    u0->SetRawData(TBytes{0, 4}, false);
    EXPECT_EQ(u0->IntValue(), 8);
}

// Both sides install the same text conversion, each reading a setting of its own list. Pairing
// must leave the UI twin reading the UI list (the user's unwritten edit), and give a twin without
// a conversion the device side's.
TEST(VariableList, SyncEventsKeepsATwinsOwnBindingOfTheSameConversion) {
    TVariableList device, ui;
    // One lambda expression serves both lists, so the two closures share code, but each captures
    // its own list's Unit.
    for (TVariableList* list : {&device, &ui}) {
        auto* unit = list->NewVariable<TByteVariable>(kParam, "AppBasic:Unit", 0, "");
        auto* reading = list->NewVariable<TByteVariable>("AppReadings:Reading");
        list->NewVariable<TByteVariable>("AppReadings:Plain");
        reading->SetOnValueToString([unit](TVariable& v, std::string& text) {
            text = std::to_string(v.IntValue()) + (unit->IntValue() ? " bar" : " kPa");
        });
    }
    // Only the device's Plain gets a conversion; the UI's Plain has none.
    device.GetVariable(2)->SetOnValueToString([](TVariable& v, std::string& text) { text = "#" + std::to_string(v.IntValue()); });
    // The UI Reading already holds the same code and keeps its own closure; the UI Plain takes the
    // device's.
    ui.SyncEvents(device);
    ui.GetVariable(0)->SetIntValue(1); // edited on the UI side, not yet written
    // Refresh rebuilds the text, which is otherwise built at the change.
    ui.GetVariable(1)->Refresh(false);
    // The UI unit is 1 while the device unit stays 0, so " bar" shows that the UI binding
    // survived.
    EXPECT_EQ(ui.GetVariable(1)->Formatted(), "0 bar");
    EXPECT_EQ(ui.GetVariable(2)->Formatted(), "#0");
}

TEST(VariableList, SizeMismatchStopsTheCopyWithTheLockReleased) {
    TVariableList device, ui;
    device.NewVariable<TByteVariable>("A")->SetIntValue(1);
    device.NewVariable<TByteVariable>("B")->SetIntValue(2);
    device.NewVariable<TByteVariable>("C")->SetIntValue(3);
    auto* a = ui.NewVariable<TByteVariable>("A");
    ui.NewVariable<TWordVariable>("B");
    auto* c = ui.NewVariable<TByteVariable>("C");
    // Position 1 pairs a two-byte word with a one-byte source. The copy stops there with A already
    // copied and C not reached.
    EXPECT_EQ(ErrorText([&] { ui.CopyAllValues(device, {vcopyReadOnly}); }),
              "Internal data size (2) and passed data size (1) do not match");
    EXPECT_EQ(a->IntValue(), 1);
    EXPECT_EQ(c->IntValue(), 0);
    // The lock is tried from another thread, so the result shows whether any thread still holds it
    // after the exception.
    auto other = std::async(std::launch::async, [] {
        const bool got = VariablesLock().try_lock();
        if (got) VariablesLock().unlock();
        return got;
    });
    EXPECT_TRUE(other.get());
}

// A section copy skips a section in which nothing changed since its last copy; every change on
// either side, and a different source or set of options, must still bring the device's bytes.
TEST(VariableList, SectionCopyAfterAChangeOnEitherSideBringsTheDeviceBytes) {
    // Both copy kinds plus vcopyFromDevState; used for every copy whose skip is tested.
    const TVariableCopyOptions fromDev{vcopyReadOnly, vcopyWriteOnly, vcopyFromDevState};
    struct Case {
        const char* what;
        std::function<void(Twins&, TVariableList& other)> change;
        std::vector<int> ui; // after copying AppBasic again from the first device list
    };
    const std::vector<Case> cases = {
        {"nothing changed", [](Twins&, TVariableList&) {}, {10, 11, 0, 0}},
        {"device value back to an earlier one",
         [](Twins& t, TVariableList&) {
             // The UI takes 20, then the device returns to 10. The next copy must bring 10 back
             // even though the section's values equal an earlier state.
             t.dev[0]->SetIntValue(20);
             t.ui.CopyValues(t.device, "AppBasic", {vcopyReadOnly, vcopyWriteOnly, vcopyFromDevState});
             EXPECT_EQ(t.uiv[0]->IntValue(), 20);
             t.dev[0]->SetIntValue(10);
         },
         {10, 11, 0, 0}},
        {"UI value set by the program", [](Twins& t, TVariableList&) { t.uiv[1]->SetIntValue(99); }, {10, 11, 0, 0}},
        {"UI value edited by the user", [](Twins& t, TVariableList&) {
             // A dirty UI parameter is kept by vcopyFromDevState, so 99 survives the next copy.
             t.uiv[1]->SetIntValue(99);
             t.uiv[1]->SetDirty(true);
         },
         {10, 99, 0, 0}},
        {"user's edit sent (clean again), device unchanged", [](Twins& t, TVariableList&) {
             t.uiv[1]->SetIntValue(99);
             t.uiv[1]->SetDirty(true);
             t.ui.CopyValues(t.device, "AppBasic", {vcopyReadOnly, vcopyWriteOnly, vcopyFromDevState});
             // Once the parameter is clean again, the next copy must replace the 99 with the
             // device's 11.
             t.uiv[1]->SetDirty(false);
         },
         {10, 11, 0, 0}},
        {"UI values cleared", [](Twins& t, TVariableList&) { t.ui.ClearValues(); }, {10, 11, 0, 0}},
        {"copied from another device list in between", [](Twins& t, TVariableList& other) {
             // The UI now holds other's 50 and 51; the next copy from t.device must restore 10 and
             // 11.
             t.ui.CopyValues(other, "AppBasic", {vcopyReadOnly, vcopyWriteOnly, vcopyFromDevState});
             EXPECT_EQ(t.uiv[0]->IntValue(), 50);
         },
         {10, 11, 0, 0}},
        {"read-only copy first", [](Twins& t, TVariableList&) {
             // Without vcopyWriteOnly the parameter is not copied and stays 11; the full copy
             // afterwards must still bring 21.
             t.dev[1]->SetIntValue(21);
             t.ui.CopyValues(t.device, "AppBasic", {vcopyReadOnly, vcopyFromDevState});
             EXPECT_EQ(t.uiv[1]->IntValue(), 11);
         },
         {10, 21, 0, 0}},
    };
    for (const Case& c : cases) {
        Twins t;
        TVariableList other;
        other.NewVariable<TByteVariable>("AppBasic:ReadA")->SetIntValue(50);
        other.NewVariable<TByteVariable>(kParam, "AppBasic:ParamA", 0, "")->SetIntValue(51);
        // Copying twice makes the second and later copies ones that find nothing changed, which is
        // where a skip could apply.
        t.ui.CopyValues(t.device, "AppBasic", fromDev);
        t.ui.CopyValues(t.device, "AppBasic", fromDev);
        c.change(t, other);
        t.ui.CopyValues(t.device, "AppBasic", fromDev);
        EXPECT_EQ(t.UiValues(), c.ui) << c.what;
    }
}

// Refreshing copies decode and notify every variable again, changed or not.
TEST(VariableList, RefreshingSectionCopyNotifiesUnchangedVariables) {
    Twins t;
    const TVariableCopyOptions both{vcopyReadOnly, vcopyWriteOnly};
    // The first copy brings 10 and 11 before any handler watches.
    t.ui.CopyValues(t.device, "AppBasic", both);
    int notified = 0;
    for (auto* v : t.uiv) v->SetOnChange([&](TVariable&, TVariableReasonChange) { ++notified; });
    // The same values again raise no OnChange.
    t.ui.CopyValues(t.device, "AppBasic", both);
    EXPECT_EQ(notified, 0);
    // Adding vcopyRefreshVariables notifies both AppBasic variables although their values are
    // unchanged.
    t.ui.CopyValues(t.device, "AppBasic", both + vcopyRefreshVariables);
    EXPECT_EQ(notified, 2);
}

// A copied value that decodes through a handler reaches the change handlers once, with its new
// value; outside a copy the value's own notice stays.
TEST(VariableList, CopyNotifiesADecodedValueOnce) {
    TVariableList device, ui;
    // Arguments are the name, the unit and a two-byte image.
    TDoubleVariable* dev = device.NewVariable<TDoubleVariable>("AppReadings:Volts", "V", 2);
    TDoubleVariable* mine = ui.NewVariable<TDoubleVariable>("AppReadings:Volts", "V", 2);
    for (TDoubleVariable* v : {dev, mine})
        v->SetOnRawToValue([](TVariable& sender, TBytes& data) { sender.SetDoubleValue((data[0] << 8 | data[1]) / 1000.0); });
    std::vector<std::pair<TVariableReasonChange, double>> notices;
    mine->SetOnChange([&](TVariable& v, TVariableReasonChange reason) { notices.emplace_back(reason, v.DoubleValue()); });
    // 0x04D2 is 1234, so the decoder gives 1.234.
    const uint8_t image[2] = {0x04, 0xD2};
    dev->SetRawData(image, false);
    // The copy reaches mine's handler once, as vcCopyData carrying the decoded 1.234, with no
    // separate notice from the decoder's own value write.
    ui.CopyValues(device, "AppReadings", {vcopyReadOnly});
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].first, vcCopyData);
    EXPECT_DOUBLE_EQ(notices[0].second, 1.234);

    notices.clear();
    const uint8_t other[2] = {0x00, 0x01};
    // Outside a copy, the notice comes from the decoder's SetDoubleValue and carries vcValue.
    mine->SetRawData(other, false);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].first, vcValue);
}
