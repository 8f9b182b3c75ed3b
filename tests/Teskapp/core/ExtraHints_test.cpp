/*
 * Checks the extra-hint table and how bindings show its hints. Every entry must name a variable
 * that exists in its module's UI state, and no name may repeat in any module. The per-module
 * counts are fixed. A bound control shows the translated, formatted long hint only while long
 * descriptions are on, and shows the plain hint otherwise. UIStates builds one UI state per
 * module, and Of sends each table entry to the matching variable list.
 */
#include "TestPaths.h"
#include "Teskapp/core/ExtraHints.h"

#include "AIO/AIOUIState.h"
#include "Binding/BindingEngine.h"
#include "FakeBoundControl.h"
#include "Model/UserWrite.h"
#include "OBD/OBDUIState.h"
#include "Services/Translation.h"
#include "Tesk/TeskUIState.h"

#include <gtest/gtest.h>

#include <set>

namespace tesk {
namespace {

// Members are built in declaration order, and each UI state takes its device state by reference,
// so every device state is declared before the UI state that uses it.
struct UIStates {
    TDevStateTesk teskDev{nullptr};
    TUIStateTesk tesk{nullptr, teskDev};
    TDevStateOBD obdDev{nullptr};
    TUIStateOBD obd{nullptr, obdDev};
    TDevStateAIO aioDev{nullptr};
    TUIStateAIO aio{nullptr, aioDev};
    // Any module other than Tesk and OBD falls through to the AIO state.
    TVariableList& Of(TExtraHintModule m) {
        return m == TExtraHintModule::Tesk ? static_cast<TVariableList&>(tesk)
               : m == TExtraHintModule::OBD ? static_cast<TVariableList&>(obd)
                                            : static_cast<TVariableList&>(aio);
    }
};

TEST(ExtraHints, EveryEntryNamesAnExistingVariableOnce) {
    UIStates states;
    std::set<std::string> names;
    int perModule[3] = {};
    for (const TExtraHint& hint : ExtraHintsTable()) {
        EXPECT_NE(states.Of(hint.Module).FindVariable(hint.Variable), nullptr) << hint.Variable;
        // A single set serves all modules, so a name used by two modules also fails.
        EXPECT_TRUE(names.insert(hint.Variable).second) << hint.Variable;
        // Indexed by the enum's underlying value, so the three modules must map to 0, 1 and 2.
        ++perModule[static_cast<int>(hint.Module)];
    }
    EXPECT_EQ(perModule[0], 67);
    EXPECT_EQ(perModule[1], 13);
    EXPECT_EQ(perModule[2], 6);
    // The returned count must equal the Tesk entries counted above, so every Tesk entry was
    // assigned.
    EXPECT_EQ(AssignExtraHints(TExtraHintModule::Tesk, states.tesk), 67);
    // The stored extra holds a title and a text joined by "|".
    EXPECT_EQ(states.tesk.FindVariable("ConfigCylindersCount")->VarExtra(),
              "Number of cylinders|Enter amount of cylinders.");
}

TEST(ExtraHints, ShownInItalianWithLongDescriptionsOnAndPlainHintOtherwise) {
    UIStates states;
    AssignExtraHints(TExtraHintModule::Tesk, states.tesk);
    TVariable& cylinders = *states.tesk.FindVariable("ConfigCylindersCount");
    TVariable& plain = *states.tesk.FindVariable("ConfigWorkingPressure");
    {
        // The setup writes are made while holding the variables lock and inside a program write
        // scope.
        TVariablesLockGuard lock(VariablesLock());
        TProgramWriteScope write;
        cylinders.SetDblHint("Cylinders");
        // With its extra cleared, this variable has only a plain hint, so with long descriptions
        // on its control's hint stays empty.
        plain.SetVarExtra("");
        plain.SetVarHint("Pressure");
    }
    TBindingEngine bindings;
    test::FakeBoundControl page("PageConfigBasic", "TPage");
    test::FakeBoundControl combo("CmbCylinders", "QComboBox", &page), edit("EdPressure", "QLineEdit", &page);
    for (auto* c : {&combo, &edit}) c->Prop("ItemIndex", TPropertyKind::pkInteger, 0).Prop("Hint", TPropertyKind::pkString, std::string());
    bindings.Bind(cylinders, combo, "ItemIndex", TBindOptions{boReadOnly, boIntValue});
    bindings.Bind(plain, edit, "ItemIndex", TBindOptions{boReadOnly, boIntValue});
    // Prepare runs once before any update, and each update is followed by processing the binding
    // events.
    bindings.PrepareBindingsForExtraHints();

    SetCatalogueDir(TESK_LOCALE_BUILD_DIR);
    SetTranslationLanguage("it");
    bindings.UpdateBindingsForExtraHints(true);
    // Control properties change only when the queued binding events are processed.
    bindings.ProcessBindingEvents("");
    // The "title|text" extra becomes a bold title paragraph followed by a text paragraph.
    EXPECT_EQ(std::get<std::string>(combo.Value("Hint")), "<p><b>Numero di cilindri</b><br></p><p>Inserire il numero di cilindri.</p>");
    EXPECT_EQ(std::get<std::string>(edit.Value("Hint")), "");

    SetTranslationLanguage("gr");
    bindings.UpdateBindingsForExtraHints(true);
    bindings.ProcessBindingEvents("");
    // rfind with position 0 tests only the prefix.
    EXPECT_EQ(std::get<std::string>(combo.Value("Hint")).rfind("<p><b>Αριθμός κυλίνδρων</b>", 0), 0u);

    // With long descriptions off, the control falls back to the plain hint set through SetDblHint.
    bindings.UpdateBindingsForExtraHints(false);
    bindings.ProcessBindingEvents("");
    EXPECT_EQ(std::get<std::string>(combo.Value("Hint")), "Cylinders");
    // Resets the language so later tests start from English.
    SetTranslationLanguage("en");
}

} // namespace
} // namespace tesk
