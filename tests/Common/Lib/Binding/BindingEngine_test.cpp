/*
 * Checks the binding engine against fake controls. Bind must refuse bad combinations of property,
 * options and event. Variables are copied to controls by property kind and options, and the user's
 * edits are written back. Marks and categories choose what a pass updates, and the tests also
 * cover errors, unbinding and threads. The fixture builds a main form, a notebook page, a combo
 * and an edit, with typed properties and events. It hooks the variable's change callback to
 * MarkBindingsForUpdate, so every Set marks the variable's bindings. ProcessBindingEvents then
 * updates marked bindings, while ForceBindingEvents updates whether or not they are marked.
 */
#include "Binding/BindingEngine.h"
#include "FakeBoundControl.h"
#include "HistoryWatch.h"
#include "Model/UserWrite.h"
#include "Model/Variables.h"
#include "Services/History.h"
#include "Services/LockOrder.h"
#include "RunningWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>

namespace tesk {
namespace {

using test::FakeBoundControl;
using K = TPropertyKind;

// Runs the call and returns the exception's message, or "(no error)" when nothing was thrown. A
// case table can then compare the refusals and the successes the same way.
std::string BindError(const std::function<void()>& bind) {
    try {
        bind();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

// The combo is a ckComboBox under the page with items "2", "4", "6". With the variable at 4, a
// formatted lookup therefore gives index 1.
struct EngineFixture : ::testing::Test {
    TBindingEngine engine;
    TByteVariable var{"AppBasic:Cylinders", "bar"};
    FakeBoundControl form{"FormMain", "TFormMain"};
    FakeBoundControl page{"PageBasic", "TPage", &form};
    FakeBoundControl combo{"cbCyl", "TComboBox", &page, TControlKind::ckComboBox};
    FakeBoundControl edit{"edCyl", "TEdit", &page};

    EngineFixture() {
        form.mainForm = true;
        page.notebookPage = true;
        // Font and Images are pkOther properties, used for the unsupported-type and empty-value
        // refusals. Images is also marked Empty.
        combo.Prop("ItemIndex", K::pkInteger, 0, "Integer").Prop("Font", K::pkOther, 0, "TFont").Event("OnChange");
        combo.Event("OnKeyPress", TEventKind::ekOther, "TKeyPressEvent");
        combo.Prop("Images", K::pkOther, 0, "TImageList").properties["Images"].first.Empty = true;
        combo.items = {"2", "4", "6"};
        edit.Prop("Text", K::pkString, std::string(), "string").Prop("Tag", K::pkInteger, 0, "Integer");
        edit.Prop("Checked", K::pkEnumeration, 0, "Boolean").Prop("Value", K::pkFloat, 0.0, "Double");
        // OnClick has its own event kind and type name, so a read-write bind on it is refused as
        // an unsupported event type.
        edit.Event("OnChange").Event("OnClick", TEventKind::ekUDClick, "TUDClickEvent");
        // As the UI state does: every change marks the variable's bindings.
        var.SetOnChange([this](TVariable& v, TVariableReasonChange) { engine.MarkBindingsForUpdate(v); });
        // The variable starts at 4; later checks that read 4 from a control rely on this.
        Set(var, 4);
    }
    // Writes as the user would, through UserSetIntValue, which also fires the change callback.
    static void Set(TVariable& v, int value) { UserSetIntValue(v, value); }
};

// Each refused Bind must keep no binding and leave no OnChange hook, even when the case names
// OnChange. The last check binds the same Text property with boStringValue on a TStringVariable
// and succeeds, so the earlier Text refusal comes from the variable's type.
TEST_F(EngineFixture, BindRefusesWrongCombinationsWithTheirMessagesAndKeepsNothing) {
    TStringVariable text("AppInfo:Name", "", 8);
    struct Case {
        FakeBoundControl* control;
        std::string property;
        TBindOptions options;
        std::string event;
        std::string message;
    };
    const Case cases[] = {
        {&combo, "Items.Count", {boReadOnly, boIntValue}, "", "Not found property Items.Count for control cbCyl (TComboBox)"},
        {&combo, "ItemIndex", {boReadWrite, boIntValue}, "",
         "Error while binding Cylinders to cbCyl, with [boReadWrite] option and unknown control OnChange event"},
        {&combo, "ItemIndex", {boReadOnly, boIntValue}, "OnChange",
         "Error while binding Cylinders to cbCyl, with [boReadOnly] option and non-empty control OnChange event (OnChange)"},
        {&combo, "", {boReadOnly}, "", "No required boCustomHandler option specified, while binding property is empty"},
        {&combo, "ItemIndex", {boReadOnly, boDoubleValue}, "",
         "No required binding option specified for Integer property, use one of: boFormatted, boIntValue, boBoolValue"},
        {&edit, "Value", {boReadOnly, boIntValue}, "",
         "No required binding option specified for Float property, use one of: boDoubleValue"},
        {&edit, "Checked", {boReadOnly, boFormatted}, "",
         "No required binding option specified for Enumeration property, use one of: boIntValue, boBoolValue"},
        {&edit, "Text", {boReadOnly, boIntValue}, "", "Unable to bind IntValue to property Text (string), use boFormatted instead"},
        {&edit, "Text", {boReadOnly, boStringValue}, "",
         "Unable to bind StringValue (read mode) for variable Cylinders (TByteVariable), it is not a TStringVariable"},
        {&edit, "Text", {boReadWrite, boFormatted}, "OnChange",
         "Unable to bind property Text for variable Cylinders (TByteVariable), use boStringValue instead"},
        {&edit, "Text", {boReadOnly, boDoubleValue}, "", "Unsupported combination of binding options"},
        {&edit, "Tag", {boReadWrite, boFormatted}, "OnChange",
         "Unable to bind Formatted to property Tag (Integer), use boIntValue instead"},
        {&combo, "Font", {boReadOnly, boIntValue}, "", "Binding not implemented for property: Font of type: TFont"},
        {&combo, "Images", {boReadOnly, boIntValue}, "", "Error: empty property value for property Images"},
        {&combo, "ItemIndex", {boReadWrite, boIntValue}, "OnKeyPress", "Unsupported event type TKeyPressEvent (ItemIndex)"},
        {&edit, "Value", {boReadWrite, boDoubleValue}, "OnClick", "Unsupported event type TUDClickEvent (Value)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BindError([&] { engine.Bind(var, *c.control, c.property, c.options, c.event); }), c.message);
        EXPECT_EQ(engine.BindingCount(), 0u) << c.message;
        EXPECT_TRUE(c.control->hooks["OnChange"].empty()) << c.message;
    }
    EXPECT_EQ(BindError([&] { engine.Bind(text, edit, "Text", {boReadOnly, boStringValue}); }), "(no error)");
}

// Binding the same variable and control twice is refused, and so is mixing the two with a custom
// BindReadOnly/BindReadWrite, in either order. A boVarHint bind on a control that already has a
// custom handler is allowed.
TEST_F(EngineFixture, DuplicateAndCustomHandlerRules) {
    engine.Bind(var, combo, "ItemIndex", {boReadOnly, boIntValue});
    EXPECT_EQ(BindError([&] { engine.Bind(var, combo, "ItemIndex", {boReadOnly, boIntValue}); }),
              "Control cbCyl has been already bound to Cylinders");
    EXPECT_EQ(BindError([&] { engine.BindReadOnly(var, combo, [](const TVariableChange&) {}); }),
              "Control cbCyl has been already bound to Cylinders and custom BindReadOnly/BindReadWrite is not allowed");

    engine.BindReadOnly(var, edit, [](const TVariableChange&) {});
    EXPECT_EQ(BindError([&] { engine.Bind(var, edit, "Text", {boReadOnly, boFormatted}); }),
              "Control edCyl has already custom BindReadOnly/BindReadWrite for Cylinders");
    edit.Prop("Hint", K::pkString, std::string());
    EXPECT_EQ(BindError([&] { engine.Bind(var, edit, "Hint", {boReadOnly, boVarHint}); }), "(no error)");
    // Another variable on the same control is no duplicate.
    TByteVariable other("AppBasic:Other", "");
    EXPECT_EQ(BindError([&] { engine.Bind(other, combo, "ItemIndex", {boReadOnly, boIntValue}); }), "(no error)");
}

// A control that lacks the named event gets a one-way binding, in every build: no error, the
// variable still reaches the control, and the history says that the user's edits go nowhere.
// The test programs fail a test whose run wrote that line; this one takes it.
TEST_F(EngineFixture, ReadWriteWithAnEventTheControlLacksBindsOneWay) {
    const std::string message = "Error while binding Cylinders to cbCyl, control (TComboBox) has no event OnSelect: "
                                "the user's changes are not written";
    // Cleared first, so the front history line is the one this Bind writes.
    ClearHistory();
    TBinding* b = nullptr;
    EXPECT_EQ(BindError([&] { b = &engine.Bind(var, combo, "ItemIndex", {boReadWrite, boIntValue}, "OnSelect"); }),
              "(no error)");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(engine.BindingCount(), 1u);
    // No event is kept for the binding, which is why the user's edit below leaves the variable at
    // 4.
    EXPECT_TRUE(b->SavedEvent().empty());
    engine.ForceBindingEvents("");
    EXPECT_EQ(std::get<int32_t>(combo.Value("ItemIndex")), 4);
    combo.User("ItemIndex", 2);
    EXPECT_EQ(var.IntValue(), 4);
    ASSERT_FALSE(HistoryLines().empty());
    EXPECT_NE(HistoryLines().front().find(message), std::string::npos);
    // Taking the forbidden lines both checks that there is exactly one and removes it, so this
    // test's run is not failed for it.
    const std::vector<std::string> forbidden = test::TakeForbiddenHistoryLines();
    ASSERT_EQ(forbidden.size(), 1u);
    EXPECT_NE(forbidden.front().find(message), std::string::npos);
    // A read-only binding hooks nothing, so it asks for no event.
    EXPECT_EQ(BindError([&] { engine.Bind(var, edit, "Tag", {boReadOnly, boIntValue}); }), "(no error)");
    EXPECT_TRUE(test::TakeForbiddenHistoryLines().empty());
}

// Leaves the one-way binding's line for the test program's main to find: CTest runs this test
// alone with TESK_LEAVE_FORBIDDEN_LINE set and expects the run to fail, so that the check of the
// mains stays working. Everywhere else it has nothing to do.
TEST_F(EngineFixture, LeavesAForbiddenLineWhenAsked) {
    // Without the variable set, the test is skipped, so normal runs leave no forbidden line.
    if (std::getenv("TESK_LEAVE_FORBIDDEN_LINE") == nullptr) GTEST_SKIP() << "run by ForbiddenHistoryLineFailsTheRun";
    engine.Bind(var, combo, "ItemIndex", {boReadWrite, boIntValue}, "OnSelect");
}

// Variable to control: each row binds one property and updates it from the variable's value.
TEST_F(EngineFixture, UpdateRulesByPropertyKindAndOptions) {
    TDoubleVariable dbl("AppBasic:Ratio", "", 8);
    TBoolByteVariable flag("AppBasic:Flag");
    struct Case {
        const char* what;
        TVariable* variable;
        double value;
        TControlKind kind;
        TPropertyKind propertyKind;
        TBindOptions options;
        std::function<void(TBinding&)> setup;
        TPropertyValue expected;
    };
    // Traced cases: items 2, 4, 6. Formatted 5 matches no item, giving -1, and 6 gives index 2. A
    // non-combo control gets the value itself. One-based 3 gives 2. An int array maps 6 to its
    // index 2; with no match a combo gets -1 and another control 0. A double array rounds to a
    // tenth, so 2.449999 gives 2.4 (index 1) and 2.46 gives 2.5 (index 2). A list box with no
    // match gets -1, and boVarUnit wraps the unit "bar" as "[bar]".
    const Case cases[] = {
        {"formatted combo, no such item", &var, 5, TControlKind::ckComboBox, K::pkInteger, {boReadOnly, boFormatted}, {}, -1},
        {"formatted combo, item found", &var, 6, TControlKind::ckComboBox, K::pkInteger, {boReadOnly, boFormatted}, {}, 2},
        {"formatted other control", &var, 6, TControlKind::ckOther, K::pkInteger, {boReadOnly, boFormatted}, {}, 6},
        {"one-based", &var, 3, TControlKind::ckComboBox, K::pkInteger, {boReadOnly, boIntValue, boOneBased}, {}, 2},
        {"int array, no match in a combo", &var, 9, TControlKind::ckComboBox, K::pkInteger, {boReadOnly, boIntArray},
         [](TBinding& b) { b.SetArray(std::vector<int32_t>{2, 4, 6}, 4); }, -1},
        {"int array, no match elsewhere", &var, 9, TControlKind::ckOther, K::pkInteger, {boReadOnly, boIntArray},
         [](TBinding& b) { b.SetArray(std::vector<int32_t>{2, 4, 6}, 4); }, 0},
        {"int array, match", &var, 6, TControlKind::ckOther, K::pkInteger, {boReadOnly, boIntArray},
         [](TBinding& b) { b.SetArray(std::vector<int32_t>{2, 4, 6}, 4); }, 2},
        {"double array rounds down to a tenth", &dbl, 2.449999, TControlKind::ckComboBox, K::pkInteger,
         {boReadOnly, boDoubleArray}, [](TBinding& b) { b.SetArray(std::vector<double>{2.3, 2.4, 2.5}, 2.4); }, 1},
        {"double array rounds up to a tenth", &dbl, 2.46, TControlKind::ckComboBox, K::pkInteger,
         {boReadOnly, boDoubleArray}, [](TBinding& b) { b.SetArray(std::vector<double>{2.3, 2.4, 2.5}, 2.4); }, 2},
        {"double array, no match in a list", &dbl, 7, TControlKind::ckListBox, K::pkInteger,
         {boReadOnly, boDoubleArray}, [](TBinding& b) { b.SetArray(std::vector<double>{2.3, 2.4}, 2.4); }, -1},
        {"float", &dbl, 1.25, TControlKind::ckOther, K::pkFloat, {boReadOnly, boDoubleValue}, {}, 1.25},
        {"enumeration from a bool variable", &flag, 1, TControlKind::ckCheckBox, K::pkEnumeration,
         {boReadOnly, boBoolValue}, {}, 1},
        {"enumeration ordinal", &var, 2, TControlKind::ckOther, K::pkEnumeration, {boReadOnly, boIntValue}, {}, 2},
        {"unit text", &var, 1, TControlKind::ckOther, K::pkString, {boReadOnly, boVarUnit}, {}, std::string("[bar]")},
        {"integer as text", &var, 12, TControlKind::ckOther, K::pkString, {boReadOnly, boIntAsString}, {}, std::string("12")},
    };
    for (const Case& c : cases) {
        // A fresh control per case. P starts at 77, or "x" for strings, so a result equal to its
        // start value would not prove a write for most cases.
        FakeBoundControl control("ctl", "TCtl", &page, c.kind);
        control.items = {"2", "4", "6"};
        control.Prop("P", c.propertyKind, c.propertyKind == K::pkString ? TPropertyValue(std::string("x")) : TPropertyValue(77));
        TBinding& b = engine.Bind(*c.variable, control, "P", c.options);
        if (c.setup) c.setup(b);
        // Every kind of variable is set through its double value; for the byte variable 12 becomes
        // 12.
        UserSetDoubleValue(*c.variable, c.value);
        engine.ForceBindingEvents("");
        EXPECT_EQ(control.Value("P"), c.expected) << c.what;
        // Drops the binding before the loop's control goes out of scope.
        engine.Unbind(control);
    }
}

TEST_F(EngineFixture, ArraysTakeOnlyTablesHoldingTheirDefault) {
    TBinding& plain = engine.Bind(var, combo, "ItemIndex", {boReadOnly, boIntValue});
    // A table is taken only with boIntArray or boDoubleArray, and its default must be one of its
    // entries. The double default shows with two decimals, as in "2.50".
    EXPECT_EQ(BindError([&] { plain.SetArray(std::vector<int32_t>{1}, 1); }),
              "Unable to set Integer array-index information for TBinding, use boIntArray if you need this");
    TBinding& ints = engine.Bind(var, edit, "Tag", {boReadOnly, boIntArray});
    EXPECT_EQ(BindError([&] { ints.SetArray(std::vector<int32_t>{1, 2}, 3); }), "Default value (3) not found in passed IntArray");
    TDoubleVariable ratio("AppBasic:Ratio", "", 8);
    TBinding& doubles = engine.Bind(ratio, combo, "ItemIndex", {boReadOnly, boDoubleArray});
    EXPECT_EQ(BindError([&] { doubles.SetArray(std::vector<double>{1}, 2.5); }),
              "Default value (2.50) not found in passed DoubleArray");
}

// Control to variable: the user's change lands in the variable at once.
TEST_F(EngineFixture, UserChangesWriteTheVariable) {
    struct Case {
        const char* what;
        TBindOptions options;
        std::function<void(TBinding&)> setup;
        int32_t index;
        std::string text;
        int expected;
    };
    // Each case first sets the variable to 99, so the result comes from the user's write.
    // One-based index 0 writes 1. An int array writes entry 2, which is 6, and an index of 7 falls
    // back to the default 4. Without a table the result is 0. Formatted writes the combo's text,
    // with "six" giving 0.
    const Case cases[] = {
        {"one-based: index 0 writes 1", {boReadWrite, boIntValue, boOneBased}, {}, 0, "", 1},
        {"int array: the entry", {boReadWrite, boIntArray}, [](TBinding& b) { b.SetArray(std::vector<int32_t>{2, 4, 6}, 4); }, 2, "", 6},
        {"int array: out of range gives the default", {boReadWrite, boIntArray},
         [](TBinding& b) { b.SetArray(std::vector<int32_t>{2, 4, 6}, 4); }, 7, "", 4},
        {"int array without a table gives 0", {boReadWrite, boIntArray}, {}, 1, "", 0},
        {"formatted: the combo's text", {boReadWrite, boFormatted}, {}, 1, "6", 6},
        {"formatted: text that is no number gives 0", {boReadWrite, boFormatted}, {}, 1, "six", 0},
    };
    for (const Case& c : cases) {
        Set(var, 99);
        TBinding& b = engine.Bind(var, combo, "ItemIndex", c.options, "OnChange");
        if (c.setup) c.setup(b);
        combo.text = c.text;
        combo.User("ItemIndex", c.index);
        EXPECT_EQ(var.IntValue(), c.expected) << c.what;
        // A user edit leaves the variable dirty.
        EXPECT_TRUE(var.Dirty()) << c.what;
        engine.Unbind(combo);
        // Unbinding removes the OnChange hook the read-write binding added.
        EXPECT_TRUE(combo.hooks["OnChange"].empty()) << c.what;
    }
}

// With boDisabledItem, a value of all 0xFF bytes shows as index 0, and picking index 0 writes all
// 0xFF.
TEST_F(EngineFixture, DisabledItemStandsForAllFF) {
    engine.Bind(var, combo, "ItemIndex", {boReadWrite, boIntValue, boDisabledItem}, "OnChange");
    UserWrite(var, [](TVariable& v) { v.RawDataFillWith(0xFF); });
    // The combo is set to 3 first, so reading 0 after the pass proves it was written.
    combo.Prop("ItemIndex", K::pkInteger, 3);
    engine.ProcessBindingEvents("");
    EXPECT_EQ(std::get<int32_t>(combo.Value("ItemIndex")), 0);

    Set(var, 5);
    int changes = 0;
    // Replaces the marking callback with a counter. Picking index 0 twice changes the variable
    // only once, and index 2 writes 2.
    var.SetOnChange([&](TVariable&, TVariableReasonChange) { ++changes; });
    engine.Unbind(combo);
    engine.Bind(var, combo, "ItemIndex", {boReadWrite, boIntValue, boDisabledItem}, "OnChange");
    combo.User("ItemIndex", 0);
    EXPECT_TRUE(var.RawDataContainsOnly(0xFF));
    EXPECT_EQ(changes, 1);
    combo.User("ItemIndex", 0);
    EXPECT_EQ(changes, 1);
    combo.User("ItemIndex", 2);
    EXPECT_EQ(var.IntValue(), 2);
}

// The read handler gets crInternal from a forced update; the write handler gets crUserChange from
// the user's edit.
TEST_F(EngineFixture, CustomHandlersGetTheirReasons) {
    std::vector<TChangeReason> seen;
    engine.BindReadWrite(
        var, combo, [&](const TVariableChange& c) { seen.push_back(c.Reason); },
        [&](const TVariableChange& c) { seen.push_back(c.Reason); }, "OnChange");
    engine.ForceBindingEvent(combo);
    combo.User("ItemIndex", 1);
    EXPECT_EQ(seen, (std::vector<TChangeReason>{crInternal, crUserChange}));
}

// A custom handler reads the variable it is bound to, and often its neighbours, while the polling
// thread may be copying them: the engine runs it under the variables' lock.
TEST_F(EngineFixture, CustomHandlersReadWhatTheRunningWorkerWroteWithoutBreakingTheLockRules) {
    if (!kLockChecks) GTEST_SKIP() << "built without lock checks";
    TByteVariable neighbour{"AppBasic:Pressure", "bar"};
    std::vector<int32_t> seen;
    engine.BindReadOnly(var, combo, [&](const TVariableChange& c) { seen.push_back(c.Variable->IntValue() + neighbour.IntValue()); });
    std::vector<std::string> broken;
    // Lock rule failures are collected instead of handled the default way, then compared with an
    // empty list.
    SetLockRuleFailureHandler([&](const std::string& message) { broken.push_back(message); });
    {
        // The worker writes 6 and 1 while the forced update runs the handler. The handler must see
        // their sum, 7, without breaking a lock rule.
        TRunningWorker worker({&var, &neighbour}, [&] {
            var.SetIntValue(6);
            neighbour.SetIntValue(1);
        });
        engine.ForceBindingEvent(combo);
    }
    SetLockRuleFailureHandler(nullptr);
    EXPECT_EQ(broken, std::vector<std::string>{});
    EXPECT_EQ(seen, std::vector<int32_t>{7});
}

TEST_F(EngineFixture, CategoriesChooseWhatAPageUpdates) {
    FakeBoundControl dialog("DlgBanks", "TDlgBanks");
    FakeBoundControl onDialog("edBank", "TEdit", &dialog);
    onDialog.Prop("Tag", K::pkInteger, 0);
    FakeBoundControl otherPage("PageMap", "TPage", &form);
    otherPage.notebookPage = true;
    FakeBoundControl onOther("edMap", "TEdit", &otherPage);
    onOther.Prop("Tag", K::pkInteger, 0);
    FakeBoundControl onForm("lbStatus", "TLabel", &form);
    onForm.Prop("Tag", K::pkInteger, 0);

    // A control under a notebook page gets that page's name as its category, one on a dialog
    // outside the form gets an empty one, and one straight on the form gets the form's name.
    EXPECT_EQ(engine.Bind(var, edit, "Tag", {boReadOnly, boIntValue}).Category(), "PageBasic");
    EXPECT_EQ(engine.Bind(var, onDialog, "Tag", {boReadOnly, boIntValue}).Category(), "");
    EXPECT_EQ(engine.Bind(var, onOther, "Tag", {boReadOnly, boIntValue}).Category(), "PageMap");
    EXPECT_EQ(engine.Bind(var, onForm, "Tag", {boReadOnly, boIntValue}).Category(), "FormMain");

    Set(var, 7);
    // A pass for PageBasic updates that page and the bindings with an empty category. PageMap and
    // FormMain keep their marks until the pass with an empty name.
    engine.ProcessBindingEvents("PageBasic");
    EXPECT_EQ(edit.writes, 1);
    EXPECT_EQ(onDialog.writes, 1);
    EXPECT_EQ(onOther.writes, 0);
    EXPECT_EQ(onForm.writes, 0);
    // Nothing marked: nothing written. Each binding updated leaves its line before it.
    ClearHistory();
    engine.ProcessBindingEvents("");
    EXPECT_EQ(onOther.writes, 1);
    EXPECT_EQ(onForm.writes, 1);
    // Each history line starts with the source and the thread id in braces.
    const std::string thread = " (" + std::to_string(CurrentThreadId()) + ")} ";
    EXPECT_EQ(HistoryLines(), (std::vector<std::string>{"{BaseAppLogic" + thread + "ProcessBindingEvents(PageName): edMap <= Cylinders",
                                                        "{BaseAppLogic" + thread + "ProcessBindingEvents(PageName): lbStatus <= Cylinders"}));
    engine.ProcessBindingEvents("");
    // A third pass finds nothing marked, so the write total stays 4.
    EXPECT_EQ(edit.writes + onDialog.writes + onOther.writes + onForm.writes, 4);

    ClearHistory();
    onOther.Prop("Tag", K::pkInteger, 0); // changed behind the binding's back
    // A forced pass for PageMap rewrites edMap, whose value was reset to 0, and the empty-category
    // edBank, which comes first in the history. The edit on PageBasic is not written.
    engine.ForceBindingEvents("PageMap");
    EXPECT_EQ(onOther.writes, 2);
    EXPECT_EQ(std::get<int32_t>(onOther.Value("Tag")), 7);
    EXPECT_EQ(edit.writes, 1);
    ASSERT_FALSE(HistoryLines().empty());
    EXPECT_NE(HistoryLines().front().find("} ForceBindingEvents(PageName): edBank <= Cylinders"), std::string::npos);
}

// A section's copy marks the bindings of no page and those of the page named (section words name
// no page, so in the program only the former); an empty name marks every binding. A binding that
// went is marked no more.
TEST_F(EngineFixture, MarkingAllOfAPageMarksItsBindingsAndThoseOfNoPage) {
    FakeBoundControl dialog("DlgBanks", "TDlgBanks");
    FakeBoundControl otherPage("PageMap", "TPage", &form);
    otherPage.notebookPage = true;
    std::vector<std::string> updated;
    const auto bind = [&](FakeBoundControl& control) {
        engine.BindReadOnly(var, control, [&updated, &control](const TVariableChange&) { updated.push_back(control.Name()); });
    };
    FakeBoundControl onDialog("edBank", "TEdit", &dialog), onDialog2("edBank2", "TEdit", &dialog);
    FakeBoundControl onOther("edMap", "TEdit", &otherPage);
    for (FakeBoundControl* c : {&edit, &onDialog, &onOther, &onDialog2}) bind(*c);
    // A first pass clears the marks the binds left, so each case sees only its own marks.
    engine.ProcessBindingEvents("");

    struct Case {
        std::string page;
        std::vector<std::string> updated;
    };
    // AppReadings names no page, so only the dialog's bindings update. PageMap adds edMap, in bind
    // order. An empty name updates all four.
    const Case cases[] = {
        {"AppReadings", {"edBank", "edBank2"}},
        {"PageMap", {"edBank", "edMap", "edBank2"}},
        {"", {"edCyl", "edBank", "edMap", "edBank2"}},
    };
    for (const Case& c : cases) {
        updated.clear();
        engine.MarkAllBindingsForUpdate(c.page);
        engine.ProcessBindingEvents("");
        EXPECT_EQ(updated, c.updated) << c.page;
    }
    engine.Unbind(onDialog);
    updated.clear();
    engine.MarkAllBindingsForUpdate("AppReadings");
    // Marking nullptr marks every remaining binding; the result has edCyl and edMap but not the
    // unbound edBank.
    engine.MarkBindingsForUpdate(nullptr);
    engine.ProcessBindingEvents("");
    EXPECT_EQ(updated, (std::vector<std::string>{"edCyl", "edMap", "edBank2"}));
}

// The tick's pass looks only at what was marked, among many bindings, and still updates in the
// order of a full walk (by variable, then binding); a page not shown keeps its marks until shown.
TEST_F(EngineFixture, TheTicksPassVisitsOnlyMarkedBindingsInBindingOrder) {
    FakeBoundControl otherPage("PageMap", "TPage", &form);
    otherPage.notebookPage = true;
    std::vector<std::unique_ptr<TByteVariable>> vars;
    std::vector<std::unique_ptr<FakeBoundControl>> controls;
    std::vector<std::string> order;
    // 200 variables, each bound to one label on PageBasic and one on PageMap; controls[2*i] sits
    // on PageBasic and controls[2*i+1] on PageMap.
    for (int i = 0; i < 200; ++i) {
        vars.push_back(std::make_unique<TByteVariable>("AppBasic:V" + std::to_string(i), ""));
        TByteVariable& v = *vars.back();
        v.SetOnChange([this](TVariable& changed, TVariableReasonChange) { engine.MarkBindingsForUpdate(changed); });
        for (FakeBoundControl* parent : {&page, &otherPage}) {
            controls.push_back(std::make_unique<FakeBoundControl>(parent->Name() + std::to_string(i), "TLabel", parent));
            const std::string name = controls.back()->Name();
            engine.BindReadOnly(v, *controls.back(), [&order, name](const TVariableChange&) { order.push_back(name); });
        }
    }
    engine.ProcessBindingEvents("");
    order.clear();
    // Five passes with nothing marked visit no binding.
    for (int i = 0; i < 5; ++i) engine.ProcessBindingEvents("");
    EXPECT_EQ(engine.LastTickVisits(), 0u);
    EXPECT_TRUE(order.empty());

    // A filter returning true for a category holds that category's marks back during the pass.
    const auto hideMap = [](const std::string& category) { return category == "PageMap"; };
    // Set out of order, yet the updates come in variable order: 3, 77, 150.
    for (int i : {150, 3, 77}) Set(*vars[static_cast<size_t>(i)], 9);
    engine.ProcessBindingEvents("", hideMap);
    EXPECT_EQ(order, (std::vector<std::string>{"PageBasic3", "PageBasic77", "PageBasic150"}));
    EXPECT_EQ(engine.LastTickVisits(), 3u);
    order.clear();
    engine.ProcessBindingEvents("", hideMap);
    EXPECT_EQ(engine.LastTickVisits(), 0u);
    EXPECT_TRUE(order.empty());
    // Shown, the map page gets the changes it missed, once.
    engine.ProcessBindingEvents("");
    EXPECT_EQ(order, (std::vector<std::string>{"PageMap3", "PageMap77", "PageMap150"}));
    order.clear();
    engine.ProcessBindingEvents("");
    EXPECT_TRUE(order.empty());

    // A binding that goes while its mark waits is dropped from the waiting marks too.
    Set(*vars[5], 9);
    engine.ProcessBindingEvents("", hideMap);
    order.clear();
    // controls[11] is PageMap5, whose mark waited behind the filter; after Unbind the next pass
    // updates nothing.
    engine.Unbind(*controls[11]);
    engine.ProcessBindingEvents("");
    EXPECT_TRUE(order.empty());
}

// Marks find a variable's bindings among many, bound in several rounds (the lookup table grows
// between them); a variable not bound is no one's.
TEST_F(EngineFixture, MarksReachEveryBoundVariableAmongMany) {
    std::vector<std::unique_ptr<TByteVariable>> vars;
    std::vector<std::unique_ptr<FakeBoundControl>> controls;
    for (int i = 0; i < 1500; ++i) {
        vars.push_back(std::make_unique<TByteVariable>("AppBasic:V" + std::to_string(i), ""));
        vars.back()->SetOnChange([this](TVariable& v, TVariableReasonChange) { engine.MarkBindingsForUpdate(v); });
    }
    for (size_t round = 0; round < 3; ++round) {
        // Each round binds every fourth variable from offset round, so 375 more each round.
        // Indexes with i % 4 == 3 are never bound.
        for (size_t i = round; i < vars.size(); i += 4) {
            controls.push_back(std::make_unique<FakeBoundControl>("ed" + std::to_string(i), "TEdit", &page));
            controls.back()->Prop("Tag", K::pkInteger, 0);
            engine.Bind(*vars[i], *controls.back(), "Tag", {boReadOnly, boIntValue});
        }
        // (i + round) % 200 + 1 changes every value each round and stays within 1 to 200, so every
        // bound variable is marked.
        for (size_t i = 0; i < vars.size(); ++i) Set(*vars[i], static_cast<int>((i + round) % 200) + 1);
        engine.ProcessBindingEvents("");
        size_t shown = 0;
        for (const auto& c : controls) {
            // The variable's index is read from the control's name after the "ed" prefix.
            const size_t i = std::stoul(c->name.substr(2));
            shown += std::get<int32_t>(c->Value("Tag")) == vars[i]->IntValue();
        }
        EXPECT_EQ(shown, controls.size()) << "round " << round;
        // The pass visits exactly the bound controls: 375, then 750, then 1125.
        EXPECT_EQ(engine.LastTickVisits(), controls.size());
    }
    for (size_t i = 0; i < vars.size(); ++i) EXPECT_EQ(engine.IsBound(*vars[i]), i % 4 != 3) << i;
}

// Under one filter key each category is asked once; a category first seen under that key is
// asked too, and a new key asks them all again.
TEST_F(EngineFixture, TheTicksFilterKeyAsksEachCategoryOncePerKey) {
    std::vector<std::string> asked;
    std::string hiddenPage = "PageMap";
    const auto hidden = [&](const std::string& category) {
        asked.push_back(category);
        return category == hiddenPage;
    };
    FakeBoundControl mapPage("PageMap", "TPage", &form);
    mapPage.notebookPage = true;
    FakeBoundControl onMap("edMap", "TEdit", &mapPage);
    onMap.Prop("Tag", K::pkInteger, 0);
    engine.Bind(var, edit, "Tag", {boReadOnly, boIntValue});
    for (int value : {5, 6}) {
        Set(var, value);
        // The third argument is the filter key; the two passes under key 1 ask about PageBasic
        // only once.
        engine.ProcessBindingEvents("", hidden, 1);
    }
    EXPECT_EQ(asked, (std::vector<std::string>{"PageBasic"}));
    EXPECT_EQ(std::get<int32_t>(edit.Value("Tag")), 6);

    engine.Bind(var, onMap, "Tag", {boReadOnly, boIntValue});
    Set(var, 7);
    // PageMap is first seen under key 1, so it is asked. Being hidden, edMap keeps 0.
    engine.ProcessBindingEvents("", hidden, 1);
    EXPECT_EQ(asked, (std::vector<std::string>{"PageBasic", "PageMap"}));
    EXPECT_EQ(std::get<int32_t>(onMap.Value("Tag")), 0) << "a new category under the same key is asked";
    hiddenPage = "PageBasic";
    Set(var, 8);
    // Key 2 asks again with PageBasic hidden, so edMap gets 8 and edit keeps 7.
    engine.ProcessBindingEvents("", hidden, 2);
    EXPECT_EQ(std::get<int32_t>(onMap.Value("Tag")), 8);
    EXPECT_EQ(std::get<int32_t>(edit.Value("Tag")), 7);
    // Without a key every tick asks (for a category with marks waiting).
    asked.clear();
    Set(var, 9);
    engine.ProcessBindingEvents("", hidden);
    engine.ProcessBindingEvents("", hidden);
    // The second pass without a key asks only PageBasic, the one hidden category with marks still
    // waiting.
    EXPECT_EQ(asked, (std::vector<std::string>{"PageBasic", "PageMap", "PageBasic"}));
}

// Hint and Tag are bound on the same edit, and each Set marks both. The pass rewrites only the Tag
// and never copies the control's name.
TEST_F(EngineFixture, TheTicksPassRewritesNoUnchangedHintAndCopiesNoControlName) {
    var.SetVarHint("Cylinders of the engine");
    edit.Prop("Hint", K::pkString, std::string());
    engine.Bind(var, edit, "Tag", {boReadOnly, boIntValue});
    engine.Bind(var, edit, "Hint", {boReadOnly, boVarHint});
    engine.ForceBindingEvents("");
    EXPECT_EQ(std::get<std::string>(edit.Value("Hint")), "Cylinders of the engine");
    edit.writes = 0;
    edit.nameCopies = 0;
    // Each value change marks both bindings; only the value is written again.
    for (int value : {5, 6, 7}) {
        Set(var, value);
        engine.ProcessBindingEvents("");
    }
    EXPECT_EQ(edit.writes, 3);
    EXPECT_EQ(std::get<int32_t>(edit.Value("Tag")), 7);
    EXPECT_EQ(edit.nameCopies, 0);
    // A new hint is written (the value, marked with it, is as shown); a forced pass writes even
    // an unchanged hint.
    var.SetVarHint("Cylinders");
    engine.MarkBindingsForUpdate(var);
    engine.ProcessBindingEvents("");
    EXPECT_EQ(std::get<std::string>(edit.Value("Hint")), "Cylinders");
    // The new hint is written, and the fourth write is the hint itself.
    EXPECT_EQ(edit.writes, 4);
    edit.Prop("Hint", K::pkString, std::string("set elsewhere"));
    // The hint set elsewhere is overwritten by a forced pass.
    engine.ForceBindingEvents("");
    EXPECT_EQ(std::get<std::string>(edit.Value("Hint")), "Cylinders");
}

TEST_F(EngineFixture, ForceBindingEventWithOneControlUpdatesItsFirstBindingOnly) {
    TByteVariable second("AppBasic:Second", "");
    engine.Bind(var, edit, "Tag", {boReadOnly, boIntValue});
    engine.Bind(second, edit, "Checked", {boReadOnly, boIntValue});
    Set(second, 1);
    // A forced update of one control writes only its first binding: Tag gets 4, while Checked
    // stays 0 although second is 1.
    engine.ForceBindingEvent(edit);
    EXPECT_EQ(std::get<int32_t>(edit.Value("Tag")), 4);
    EXPECT_EQ(std::get<int32_t>(edit.Value("Checked")), 0);
    IBoundControl* both[] = {&edit, &combo};
    // The array form writes Checked as 1, so it reaches the edit's second binding.
    engine.ForceBindingEvent(both);
    EXPECT_EQ(std::get<int32_t>(edit.Value("Checked")), 1);
}

// A control is written only where it shows something else than the binding would write: a mark
// whose value shows as before costs the control nothing, and a control changed behind the
// binding's back is written again at its next update.
TEST_F(EngineFixture, AnUpdateWritesOnlyWhatTheControlDoesNotShowAlready) {
    TByteVariable level("AppReadings:Level", "");
    level.SetOnChange([this](TVariable& v, TVariableReasonChange) { engine.MarkBindingsForUpdate(v); });
    engine.Bind(var, edit, "Tag", {boReadOnly, boIntValue});
    engine.Bind(level, edit, "Value", {boReadOnly, boDoubleValue});
    engine.Bind(var, combo, "ItemIndex", {boReadOnly, boFormatted});
    engine.ForceBindingEvents("");
    // Value 4 is the combo's item at index 1.
    EXPECT_EQ(std::get<int32_t>(combo.Value("ItemIndex")), 1);
    edit.writes = combo.writes = 0;

    struct Step {
        std::function<void()> change;
        int editWrites, comboWrites;
    };
    // A step counts a write only where the control shows something else than the binding would
    // write. Changing Tag elsewhere costs one edit write, changing ItemIndex one combo write.
    // Setting level writes the edit's Value only. 7 is not in the combo's items, so the combo gets
    // -1.
    const Step steps[] = {
        {[] {}, 0, 0},                                        // marked, nothing changed
        {[&] { Set(var, 6); }, 1, 1},                         // a new value: both written
        {[&] { engine.MarkBindingsForUpdate(var); }, 1, 1},   // marked again, same value
        {[&] { edit.Prop("Tag", K::pkInteger, 0); }, 2, 1},   // the control changed elsewhere
        {[&] { combo.Prop("ItemIndex", K::pkInteger, 0); }, 2, 2},
        {[&] { Set(level, 3); }, 3, 2},                       // the other variable's own property
        {[&] { Set(var, 7); }, 4, 3},                         // not in the list: index -1
    };
    for (const Step& step : steps) {
        step.change();
        // Every step marks every binding, so the counts show which ones wrote.
        engine.MarkAllBindingsForUpdate("");
        engine.ProcessBindingEvents("");
        EXPECT_EQ(edit.writes, step.editWrites);
        EXPECT_EQ(combo.writes, step.comboWrites);
    }
    EXPECT_EQ(std::get<int32_t>(edit.Value("Tag")), 7);
    EXPECT_EQ(std::get<double>(edit.Value("Value")), 3.0);
    EXPECT_EQ(std::get<int32_t>(combo.Value("ItemIndex")), -1);
}

// An update of an unnamed control fails; the failure is counted and logged with the binding's
// debug info, and nothing is thrown.
TEST_F(EngineFixture, UpdateFailuresAreCountedLoggedAndRaisedOnlyWhenAsked) {
    FakeBoundControl unnamed("", "TEdit");
    unnamed.Prop("Tag", K::pkInteger, 0);
    engine.Bind(var, unnamed, "Tag", {boReadOnly, boIntValue});
    ClearHistory();
    engine.ForceBindingEvents("");
    EXPECT_EQ(engine.BindingErrorsCount(), 1);
    const std::string line = HistoryLines().back();
    EXPECT_NE(line.find("} EBindingError: UpdateControl --- Control.Name is empty  [Binding.DebugInfo]  "
                        "Control = :TEdit  Parent = (nil)  Variable = Cylinders:TByteVariable"),
              std::string::npos)
        << line;
    // The failure line starts with "{[UpdateBoundControl] ".
    EXPECT_EQ(line.rfind("{[UpdateBoundControl] ", 0), 0u) << line;

    unnamed.name = "edX";
    unnamed.nameFails = true;
    // Once raising is on, the failure in reading the name throws out of ForceBindingEvents, and
    // the count rises to 2.
    engine.SetRaiseBindingErrors(true);
    EXPECT_NE(BindError([&] { engine.ForceBindingEvents(""); }).find("UpdateControl -- Error while reading Control.Name"),
              std::string::npos);
    EXPECT_EQ(engine.BindingErrorsCount(), 2);
}

TEST_F(EngineFixture, UnbindingAndGoneControlsDropTheirBindings) {
    FakeBoundControl panel("pnl", "TPanel", &page);
    auto inner = std::make_unique<FakeBoundControl>("edInner", "TEdit", &panel);
    inner->Prop("Tag", K::pkInteger, 0).Event("OnChange");
    engine.Bind(var, *inner, "Tag", {boReadWrite, boIntValue}, "OnChange");
    engine.Bind(var, combo, "ItemIndex", {boReadOnly, boIntValue});
    // Unbinding the panel drops the bindings of the controls inside it and removes their hooks;
    // the combo's binding stays.
    engine.UnbindControls(panel);
    EXPECT_EQ(engine.BindingCount(), 1u);
    EXPECT_TRUE(inner->hooks["OnChange"].empty());

    engine.Bind(var, *inner, "Tag", {boReadOnly, boIntValue});
    // Destroying the control drops its new binding, leaving the count at 1. The forced pass then
    // touches only the combo.
    inner.reset();
    EXPECT_EQ(engine.BindingCount(), 1u);
    engine.ForceBindingEvents("");
    EXPECT_TRUE(engine.IsBound(var));
}

TEST(FormatHTMLHint, EscapesAndSplitsAtBars) {
    // Characters < and > are escaped. A bar splits the text: the first part becomes a bold title
    // paragraph ending in <br>, and each later part its own paragraph.
    const std::pair<std::string, std::string> cases[] = {
        {"a<b", "a&lt;b"},
        {"plain", "plain"},
        {"Title|One|Two", "<p><b>Title</b><br></p><p>One</p><p>Two</p>"},
        {"T|x>y", "<p><b>T</b><br></p><p>x&gt;y</p>"},
    };
    for (auto& [in, out] : cases) EXPECT_EQ(FormatHTMLHint(in), out) << in;
}

TEST_F(EngineFixture, ExtraHintsBindTheHintOfControlsWithoutOne) {
    var.SetVarExtra("Cylinders|How many");
    var.SetDblHint("second hint");
    edit.Prop("Hint", K::pkString, std::string());
    combo.Prop("Hint", K::pkString, std::string());
    FakeBoundControl skipped("edSkip", "TEdit", &page);
    skipped.tag = -1;
    skipped.Prop("Tag", K::pkInteger, 0).Prop("Hint", K::pkString, std::string());
    engine.Bind(var, edit, "Tag", {boReadOnly, boIntValue});
    engine.Bind(var, combo, "ItemIndex", {boReadOnly, boIntValue});
    engine.Bind(var, combo, "Hint", {boReadOnly, boVarDesc});
    engine.Bind(var, skipped, "Tag", {boReadOnly, boIntValue});
    // An object that has no hint to show is left out, not refused.
    FakeBoundControl hintless("infoObject", "TObject", &page);
    hintless.Prop("Tag", K::pkInteger, 0);
    engine.Bind(var, hintless, "Tag", {boReadOnly, boIntValue});
    // One Hint binding is added, for the edit. The combo already has its Hint bound, the skipped
    // control has tag -1, and the hintless object has no Hint. Five bindings become six, the new
    // one last.
    engine.PrepareBindingsForExtraHints();
    EXPECT_EQ(engine.BindingsOf(var).size(), 6u);
    EXPECT_EQ(engine.BindingsOf(var).back()->Control(), &edit);

    // true shows the variable's extra text formatted as HTML; false shows its second hint.
    engine.UpdateBindingsForExtraHints(true);
    engine.ProcessBindingEvents("");
    EXPECT_EQ(std::get<std::string>(edit.Value("Hint")), "<p><b>Cylinders</b><br></p><p>How many</p>");
    engine.UpdateBindingsForExtraHints(false);
    engine.ProcessBindingEvents("");
    EXPECT_EQ(std::get<std::string>(edit.Value("Hint")), "second hint");
}

TEST_F(EngineFixture, OffTheUIThreadTheEngineOnlyMarks) {
    TBinding& b = engine.Bind(var, edit, "Tag", {boReadOnly, boIntValue});
    Set(var, 9);
    engine.ProcessBindingEvents("");
    // From another thread, ForceBindingEvents, UpdateBoundControl and ProcessBindingEvents write
    // nothing. The edit keeps 9 and the binding stays marked until the test thread's pass writes
    // 11.
    std::thread worker([&] {
        Set(var, 11);
        engine.ForceBindingEvents("");
        engine.UpdateBoundControl(b);
        engine.ProcessBindingEvents("");
    });
    worker.join();
    EXPECT_EQ(std::get<int32_t>(edit.Value("Tag")), 9);
    EXPECT_TRUE(b.RequiresUpdate());
    engine.ProcessBindingEvents("");
    EXPECT_EQ(std::get<int32_t>(edit.Value("Tag")), 11);
}

// The worker writes and marks while the UI thread runs its passes; the last value always shows.
TEST_F(EngineFixture, MarksFromAWorkerDuringUpdatePassesAreNeverLost) {
    constexpr int kVars = 20;
    std::vector<std::unique_ptr<TIntVariable>> vars;
    std::vector<std::unique_ptr<FakeBoundControl>> controls;
    for (int i = 0; i < kVars; ++i) {
        vars.push_back(std::make_unique<TIntVariable>("AppBasic:V" + std::to_string(i)));
        vars.back()->SetOnChange([this](TVariable& v, TVariableReasonChange) { engine.MarkBindingsForUpdate(v); });
        controls.push_back(std::make_unique<FakeBoundControl>("ed" + std::to_string(i), "TEdit", &page));
        // Every Tag starts at -1, so a missed update would show as something other than 300.
        controls.back()->Prop("Tag", K::pkInteger, -1);
        engine.Bind(*vars.back(), *controls.back(), "Tag", {boReadOnly, boIntValue});
    }
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int round = 1; round <= 300; ++round) {
            // Each round writes every variable. Every 50 rounds, marking nullptr marks every
            // binding as well.
            for (auto& v : vars) ProgramWrite(*v, [round](TVariable& x) { x.SetIntValue(round); });
            if (round % 50 == 0) engine.MarkBindingsForUpdate(nullptr);
        }
        done = true;
    });
    while (!done) engine.ProcessBindingEvents("");
    worker.join();
    // One more pass after the join picks up marks set after the loop's last pass.
    engine.ProcessBindingEvents("");
    for (auto& c : controls) EXPECT_EQ(std::get<int32_t>(c->Value("Tag")), 300) << c->name;
}

TEST_F(EngineFixture, FormattedComboDisabledItemWritesNotSet) {
    combo.items = {"Disabled", "40", "45"};
    engine.Bind(var, combo, "ItemIndex", {boReadWrite, boFormatted, boDisabledItem}, "OnChange");
    // The text "Disabled" at index 0 writes all 0xFF bytes; "45" at index 2 writes 45.
    combo.text = "Disabled";
    combo.User("ItemIndex", 0);
    EXPECT_TRUE(var.RawDataContainsOnly(0xFF));
    combo.text = "45";
    combo.User("ItemIndex", 2);
    EXPECT_EQ(var.IntValue(), 45);
}

// The variable's changed flag is stored and given to the mark of every binding it holds.
TEST(VariableBindInfo, ChangedSetsAndClearsEveryBindingsMark) {
    TByteVariable v{"AppBasic:Cylinders", ""};
    FakeBoundControl a{"edA", "TEdit"}, b{"edB", "TEdit"};
    for (FakeBoundControl* c : {&a, &b}) c->Prop("Tag", K::pkInteger, 0);
    // Built directly on one variable with two bindings, with no engine involved.
    TVariableBindInfo info(v);
    info.AddBinding(a, v, "", "Tag", {boReadOnly, boIntValue});
    info.AddBinding(b, v, "", "Tag", {boReadOnly, boIntValue});
    EXPECT_FALSE(info.Changed());
    for (bool value : {true, false}) {
        // Setting the flag true and then false must reach each binding's RequiresUpdate.
        info.SetChanged(value);
        EXPECT_EQ(info.Changed(), value);
        EXPECT_EQ(info.Binding(0).RequiresUpdate(), value);
        EXPECT_EQ(info.Binding(1).RequiresUpdate(), value);
    }
}

} // namespace
} // namespace tesk
