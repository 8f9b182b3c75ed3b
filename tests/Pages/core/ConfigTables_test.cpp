// The plain configuration bindings on the controller's real UI-side variables: every item of
// every combo box stores a value that selects the same item again, and the stored values are the
// ones the installer expects.
#include "Binding/BindingEngine.h"
#include "FakeBoundControl.h"
#include "Model/UserWrite.h"
#include "Pages/core/ConfigTables.h"
#include "TeskMemoryRig.h"

#include <gtest/gtest.h>

#include <set>

using namespace tesk;
using namespace tesk::test;
using K = TPropertyKind;

namespace {

// Builds a main form, a notebook page and a combo, named after the table row, under it. The
// combo's ItemIndex is bound to the variable through OnChange. Rows with an int or double array
// hand their index-to-value table and default to the binding.
struct BoundCombo {
    FakeBoundControl form{"FormMain", "TFormMain"};
    FakeBoundControl page{"PageConfigBasic", "TPage", &form};
    FakeBoundControl combo{"", "TComboBox", &page, TControlKind::ckComboBox};
    TBinding* binding = nullptr;

    BoundCombo(TBindingEngine& engine, TVariable& var, const TPlainBinding& row) {
        form.mainForm = true;
        page.notebookPage = true;
        combo.name = row.control;
        combo.items = row.items;
        combo.Prop("ItemIndex", K::pkInteger, -1, "Integer").Event("OnChange");
        binding = &engine.Bind(var, combo, "ItemIndex", row.options, "OnChange");
        if (row.options.Contains(boIntArray))
            binding->SetArray(row.intTable, static_cast<int32_t>(row.defaultValue));
        if (row.options.Contains(boDoubleArray)) binding->SetArray(row.doubleTable, row.defaultValue);
    }
    // Sets the combo's text to the item first and then raises a user change of ItemIndex. The
    // binding turns that change into a write to the variable.
    void Pick(int index) {
        combo.text = combo.items.at(static_cast<size_t>(index));
        combo.User("ItemIndex", index);
    }
    // Sets ItemIndex to -7, an index no item uses, so a stale index cannot pass the check. It then
    // lets the engine refresh the combo from the variable and reads back the index it chose.
    int Shown(TBindingEngine& engine) {
        combo.Prop("ItemIndex", K::pkInteger, -7, "Integer");
        engine.UpdateBoundControl(*binding);
        return std::get<int32_t>(combo.Value("ItemIndex"));
    }
};

// Joins a gtest fixture with the memory rig, so UI() finds the controller's UI-side variables. One
// engine serves the whole test, so each combo is unbound after use.
class ConfigTables : public ::testing::Test, public TeskMemoryRig {
protected:
    TBindingEngine engine;
    TVariable& Var(const TPlainBinding& row) { return UI(row.variable); }
};

// Collects every row of both tables that binds ItemIndex, which is to say every combo box. The
// test below expects 47 of them.
std::vector<const TPlainBinding*> AllCombos() {
    std::vector<const TPlainBinding*> rows;
    for (const auto* table : {&InstallationBindings(), &StrategiesBindings()})
        for (const TPlainBinding& row : *table)
            if (row.property == "ItemIndex") rows.push_back(&row);
    return rows;
}

} // namespace

// For every item of every combo, picking it and then refreshing the combo from the stored value
// must select that same item again.
TEST_F(ConfigTables, EveryItemStoresAValueThatSelectsItAgain) {
    const auto rows = AllCombos();
    ASSERT_EQ(rows.size(), 47u);
    for (const TPlainBinding* row : rows) {
        TVariable& var = Var(*row);
        BoundCombo c(engine, var, *row);
        for (int i = 0; i < static_cast<int>(row->items.size()); ++i) {
            c.Pick(i);
            EXPECT_EQ(c.Shown(engine), i) << row->control << " item " << row->items[i] << " stored " << var.IntValue();
        }
        // Rows that have a disabled item must store, for item 0, either raw data filled with 0xFF
        // or a double of at least 255.
        if (row->options.Contains(boDisabledItem)) {
            c.Pick(0);
            EXPECT_TRUE(var.RawDataContainsOnly(0xFF) || var.DoubleValue() >= 255) << row->control;
        }
        // Unbinds the combo before the next row builds its own.
        engine.Unbind(c.combo);
    }
}

// Each case picks an item by its text and checks the stored value in the variable's units. Some
// times store 1000 times the shown number, as "20" gives 20000 and "0.3" gives 300. Named modes
// store a code, as "Fullgroup" gives 3.
TEST_F(ConfigTables, ChosenItemsStoreTheVariablesUnits) {
    struct Case {
        const char* control;
        std::string item;
        double stored;
    };
    const Case cases[] = {
        {"CmBConfWorkingPressure", "1.3", 1.3},
        {"CmBConfValveOpenTime", "20", 20000},
        {"CmBConfCylinderSwitchTime", "0.3", 300},
        {"CmBConfMinimalPressureDelay", "2.5", 2500},
        {"CmBConfPetrolSeqReturnTime", "4.0", 4000},
        {"CmBConfInjectorsHeatingTemp", "Enable if Tred <15", 15},
        {"CmBConfMicroInjectionTime", "2.6", 2.6},
        {"CmBConfInjectionSystem", "Fullgroup", 3},
        {"CmBConfIgnitionSystemDivider", "/cyl * 2", 4},
        {"CmBConfSwitchingRpm", "1400", 1400},
        {"CmBConfSwitchingDelay", "90", 90},
        {"CmBConfFuelOverlapCycles", "7", 7},
        {"CmBRpmAvgSamplesCount", "16", 16},
        {"CmBPressureSensorInputType", "Analog 0 - 5 V", 5},
        {"CmBConfAutoRetRpmMin", "425", 425},
        {"CmBConfAutoRetTgasMin", "-10", -10},
        {"CmBConfAutoRetLongCutOffTime", "3", 3000},
        {"CmBConfAutoRetTgasLoadType", "and engine load >", 2},
        {"CmBConfPetrolAddRpmMin", "4300", 4300},
        {"CmBConfPetrolAddRpmMax", "9000", 9000},
        {"CmBConfPetrolAddTbValue", "2.5", 2.5},
        {"CmBConfMaxInjectionTime", "45", 45},
        {"CmBConfColdVagRpm", "1750", 1750},
        {"CmBNumberOfShiftedInj", "2", 2},
    };
    for (const Case& c : cases) {
        const TPlainBinding* row = FindPlainBinding(c.control);
        ASSERT_NE(row, nullptr) << c.control;
        BoundCombo combo(engine, Var(*row), *row);
        const auto it = std::find(row->items.begin(), row->items.end(), c.item);
        ASSERT_NE(it, row->items.end()) << c.control << " has no item " << c.item;
        combo.Pick(static_cast<int>(it - row->items.begin()));
        EXPECT_NEAR(Var(*row).DoubleValue(), c.stored, 1e-6) << c.control;
        engine.Unbind(combo.combo);
    }
}

// The vacuum row's double table is one entry longer than its items. A stored 1.1 therefore maps to
// index items.size(), past the end. All-0xFF raw data selects item 0, "Disabled". A working
// pressure of 2.55, between two items, selects -1.
TEST_F(ConfigTables, DisabledAndValuesOutsideTheListSelectNothingOrTheDisabledItem) {
    // The vacuum table has one value more than the list: a stored 1.1 selects no item.
    const TPlainBinding* pcol = FindPlainBinding("CmBConfAutoRetPcolMin");
    ASSERT_NE(pcol, nullptr);
    EXPECT_EQ(pcol->items.size() + 1, pcol->doubleTable.size());
    BoundCombo c(engine, Var(*pcol), *pcol);
    // (a list box shows no item for an index past its end).
    UserWrite(Var(*pcol), [](TVariable& v) { v.SetDoubleValue(1.1); });
    EXPECT_EQ(c.Shown(engine), static_cast<int>(pcol->items.size()));
    UserWrite(Var(*pcol), [](TVariable& v) { v.RawDataFillWith(0xFF); });
    EXPECT_EQ(c.Shown(engine), 0);
    EXPECT_EQ(pcol->items[0], "Disabled");

    // A working pressure between two items selects none.
    const TPlainBinding* pressure = FindPlainBinding("CmBConfWorkingPressure");
    BoundCombo p(engine, Var(*pressure), *pressure);
    UserWrite(Var(*pressure), [](TVariable& v) { v.SetDoubleValue(2.55); });
    EXPECT_EQ(p.Shown(engine), -1);
}

// Control names must be unique, and array lengths must equal the item count except for the vacuum
// row. The event must be empty for read-only rows, OnClick for Checked properties and OnChange
// otherwise.
TEST(ConfigTablesShape, ControlsAreUniqueAndTablesMatchTheirItems) {
    std::set<std::string> seen;
    for (const auto* table : {&InstallationBindings(), &StrategiesBindings()})
        for (const TPlainBinding& row : *table) {
            EXPECT_TRUE(seen.insert(row.control).second) << row.control;
            if (row.options.Contains(boIntArray) && row.control != "CmBConfAutoRetPcolMin") {
                EXPECT_EQ(row.intTable.size(), row.items.size()) << row.control;
            }
            if (row.options.Contains(boDoubleArray) && row.control != "CmBConfAutoRetPcolMin") {
                EXPECT_EQ(row.doubleTable.size(), row.items.size()) << row.control;
            }
            EXPECT_EQ(row.Event(), row.options.Contains(boReadOnly) ? "" : row.property == "Checked" ? "OnClick" : "OnChange");
        }
    // Going from 0.7 to 2.0 in steps of 0.1 gives 13 steps, so 14 texts. The end is included and
    // printed with one decimal as "2.0".
    EXPECT_EQ(RangeTexts(0.7, 2.0, 0.1, 1).size(), 14u);
    EXPECT_EQ(RangeTexts(0.7, 2.0, 0.1, 1).back(), "2.0");
}
