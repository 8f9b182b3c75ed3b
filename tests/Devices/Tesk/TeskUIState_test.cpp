// The controller's UI-side state: twins paired by position, the bit views, the program-side
// values, the derived values after a copy and the handlers the pages use.
#include <gtest/gtest.h>

#include <set>

#include "Model/DevState.h"
#include "Device/Manager.h"
#include "Link/Protocol.h"
#include "Tesk/TeskCalibrationBlock.h"
#include "Tesk/TeskCorrections.h"
#include "Tesk/TeskModule.h"

using namespace tesk;

namespace {

// The UI list is built from the device list it is given, so dev must be declared, and therefore
// constructed, before ui.
struct Lists {
    TDevStateTesk dev{nullptr};
    TUIStateTesk ui{nullptr, dev};
};

// As the application wires it: the module merged into the global states.
struct GlobalLists {
    // Members are built in declaration order: the protocol takes the manager's port, and the
    // module takes the manager, the protocol, the manager's internal device list and ui; only then
    // does the constructor merge the variables and sync the UI's events to the merged list.
    TManager manager;
    TTeskProtocol protocol{manager.ComPort(), 0xC3, 0xD3, 0xEE, 6};
    TGlobalUIState ui;
    TModuleTesk module{manager, protocol, &manager.InternalDevState(), &ui};
    GlobalLists() {
        manager.MergeVariables();
        ui.SyncEvents(manager.InternalDevState());
    }
};

// Requires the UI list to hold more than count variables, then checks each index below count for
// equal name, section, class, data length and raw image; an ASSERT leaves only this helper, so the
// calling test goes on.
void ExpectTwins(const TVariableList& device, const TVariableList& ui, int count) {
    ASSERT_GT(ui.VariableCount(), count);
    for (int i = 0; i < count; ++i) {
        const TVariable* d = device.GetVariable(i);
        const TVariable* u = ui.GetVariable(i);
        ASSERT_EQ(u->Name(), d->Name()) << i;
        ASSERT_EQ(u->Section(), d->Section()) << d->Name();
        ASSERT_STREQ(u->ClassName(), d->ClassName()) << d->Name();
        ASSERT_EQ(u->DataLength(), d->DataLength()) << d->Name();
        ASSERT_EQ(u->RawData(), d->RawData()) << d->Name();
    }
}

} // namespace

TEST(TeskUIState, EveryDeviceVariableHasItsTwinAtTheSameIndex) {
    Lists l;
    // Every device variable is compared by index, so all of the UI list's extra variables must
    // come after the twins.
    ExpectTwins(l.dev, l.ui, l.dev.VariableCount());
    // None of the UI-only variables is on the device side.
    for (int i = l.dev.VariableCount(); i < l.ui.VariableCount(); ++i)
        EXPECT_EQ(l.dev.FindVariable(l.ui.GetVariable(i)->Name()), nullptr) << l.ui.GetVariable(i)->Name();
}

// As the application wires it: merged into the global states, all twins come first.
TEST(TeskUIState, TwinsPairInTheGlobalStates) {
    GlobalLists g;
    auto& [manager, protocol, ui, module] = g;
    const int twins = manager.InternalDevState().VariableCount();
    EXPECT_EQ(twins, module.DevState().VariableCount());
    ExpectTwins(manager.InternalDevState(), ui, twins);
    EXPECT_EQ(ui.VariableCount(), module.UIState().VariableCount());
    // The twin count comes from the merged internal list, and the first UI variable past the twins
    // is LocalBaudRate.
    EXPECT_EQ(ui.GetVariable(twins)->Name(), "LocalBaudRate");
}

TEST(TeskUIState, BitViewsChangeOnlyTheirBit) {
    Lists l;
    std::set<std::string> names;
    int views = 0;
    // A bit view is a TBoolVariable with a source byte; each one must have a unique name, share
    // its byte's section, be read-only and not be persisted.
    for (TVariable* v : l.ui.Variables()) {
        auto* view = dynamic_cast<TBoolVariable*>(v);
        if (!view || !view->Source()) continue;
        ++views;
        EXPECT_TRUE(names.insert(v->Name()).second) << v->Name();
        EXPECT_EQ(v->Section(), view->Source()->Section()) << v->Name();
        EXPECT_TRUE(v->ReadOnly()) << v->Name();
        EXPECT_FALSE(v->Persistable()) << v->Name();
        TBoolVariable& byte = *view->Source();
        // Enabling from 0x00 must leave exactly the mask in the byte, and disabling from 0xFF must
        // clear only the mask, so each view touches its own bit and no other.
        for (int start : {0x00, 0xFF}) {
            byte.SetIntValue(start);
            view->SetEnabled(start == 0);
            EXPECT_EQ(byte.IntValue(), start ^ view->Mask()) << v->Name();
            EXPECT_EQ(view->Enabled(), start == 0) << v->Name();
        }
    }
    EXPECT_EQ(views, 195);

    // The examples: bit 0x40 of the basic options has no view and stays.
    auto& basic = l.ui.Var("ConfigBasicBitOptions");
    basic.SetIntValue(0x40);
    static_cast<TBoolVariable&>(l.ui.Var("OptionEngineTurbo")).SetEnabled(true);
    // 0x40 stays, and enabling the turbo view adds its bit 0x08, which gives 0x48.
    EXPECT_EQ(basic.IntValue(), 0x48);
    struct Case {
        const char* view;
        const char* byte;
        int mask;
        const char* from;
    };
    // Each case names a view, its source byte, its mask and the minimum release string the view
    // reports.
    for (const Case& c : {Case{"OptionTredCorrActive", "CorrsMapBitOptions", 0x08, "A"},
                          Case{"OptionCorrsMapActive", "CorrsMapBitOptions", 0x04, "A"},
                          Case{"RealPanelLedLevel4", "RealPanelOutputs", 0x01, "I"},
                          Case{"OptionPanelRgbLedSwitchNotify8violet", "PanelRgbLedSwitchNotify", 0x80, "J"},
                          Case{"RealPanelRgbLedSwitchNotify2lime", "RealPanelRgbLedSwitchNotify", 0x02, "J"},
                          Case{"GasInjsTestSelCylMask3", "GasInjsTestASelectedCylindersMask", 0x04, "A"},
                          Case{"RealIsOscilloscopeTimeout", "RealBitsInfoToSoft3", 0x02, "K, B"},
                          Case{"BlockWorkOnGasAfterInspection", "DiagnosticBitOptions", 0x01, "H"}}) {
        auto& view = static_cast<TBoolVariable&>(l.ui.Var(c.view));
        EXPECT_EQ(view.Source(), &l.ui.Var(c.byte)) << c.view;
        EXPECT_EQ(view.Mask(), c.mask) << c.view;
        EXPECT_EQ(view.MinimumVersion(), c.from) << c.view;
    }
    EXPECT_EQ(l.ui.Var("OptionMapAdaptationEnabled").VarDesc(), "ZERA*");
    EXPECT_EQ(l.ui.Var("OptionStrategiesActive").VarHint(), "Switch to petrol with autoreturn strategies");
}

TEST(TeskUIState, Bank2ViewsByCylinder) {
    Lists l;
    // The argument's 0x80 bit is ignored, so 0x83 selects view 3, and the view for 8 has mask
    // 0x80.
    EXPECT_EQ(l.ui.GetOptionBank2Injector(0x83).Name(), "OptionBank2Injector_3");
    EXPECT_EQ(l.ui.GetOptionBank2Injector(8).Mask(), 0x80);
    // Anything outside 1..8 after that, including 0x80, 0x89 and negatives, throws
    // std::out_of_range.
    for (int bad : {0, 9, 0x80, 0x89, -1}) EXPECT_THROW(l.ui.GetOptionBank2Injector(bad), std::out_of_range) << bad;
}

TEST(TeskUIState, ProgramSideValues) {
    Lists l;
    // The camshaft speed starts as the string "700"; it and the ignition security flag are never
    // persisted.
    EXPECT_EQ(static_cast<TStringVariable&>(l.ui.Var("LocalCamshaftRpmValue")).StringValue(), "700");
    EXPECT_FALSE(l.ui.Var("LocalCamshaftRpmValue").Persistable());
    EXPECT_EQ(l.ui.Var("LocalIgnitionSeqSecurity").IntValue(), 1);
    EXPECT_FALSE(l.ui.Var("LocalIgnitionSeqSecurity").Persistable());
    EXPECT_EQ(l.ui.Var("LocalBaudRate").VarHint(), "Current communication speed");
    // These are flagged as local variables; LocalInjectorsCorrActive below is not, even though it
    // is named Local.
    for (const char* n : {"LocalBaudRate", "BorderPanelRgbLedLevelG0", "DisplayPanelRgbLedState", "LocalMapCorrsRelative",
                          "LocalLastGasMapPointIdx", "LocalMapPcolRange", "LocalEditErrorAction", "LocalModelManualChange"})
        EXPECT_TRUE(l.ui.Var(n).LocalVariable()) << n;
    // Local helpers carry the section of their map or panel, here AppMapPetrol and AppPanel.
    EXPECT_EQ(l.ui.Var("LocalLastPetrolMapPointIdx").Section(), "AppMapPetrol");
    EXPECT_EQ(l.ui.Var("DisplayPanelRgbLedLevelG4").Section(), "AppPanel");
    EXPECT_EQ(l.ui.Var("LocalInjectorsCorrActive").VarDesc(), "INJ*");
    EXPECT_FALSE(l.ui.Var("LocalInjectorsCorrActive").LocalVariable());
}

TEST(TeskUIState, SavedModelIsTheRunOfValidPoints) {
    struct Case {
        const char* what;
        int invalidAt;     // the point given an invalid time, -1 none
        double invalidTime;
        bool onTg;
        int lastIdx;
    };
    // Each case gives one point a time outside the accepted range, and the saved model ends just
    // before it: 30001 at point 10 gives last index 9, -0.01 at point 0 gives -1, and 65535 at
    // point 14 gives 13, while exactly 30000 at point 5 is still valid.
    for (const Case& c : {Case{"all valid", -1, 0, false, 14}, Case{"Tg above", 10, 30001, true, 9},
                          Case{"point 0", 0, -0.01, false, -1}, Case{"last", 14, 65535, true, 13},
                          Case{"exactly 30000", 5, 30000, false, 14}}) {
        Lists l;
        // Fifteen points are filled with Tb = 1 + i and Tg = 1.5 + i, so every value is distinct
        // and within range.
        for (int i = 0; i < 15; ++i) {
            const TModelPoint p = GetModelPoints(l.dev, i);
            p.Tb->SetDoubleValue(1.0 + i);
            p.Tg->SetDoubleValue(1.5 + i);
        }
        if (c.invalidAt >= 0) {
            const TModelPoint p = GetModelPoints(l.dev, c.invalidAt);
            (c.onTg ? p.Tg : p.Tb)->SetDoubleValue(c.invalidTime);
        }
        // This copy of the derived values takes the saved model from the device list.
        l.ui.CopyExtraFromDevState();
        EXPECT_EQ(l.ui.OriginalModelLastIdx(), c.lastIdx) << c.what;
        for (int i = 0; i < 15; ++i) {
            const TeskModelPoint p = l.ui.GetOriginalModel(i);
            // Points up to the last index keep their times, points past it read 65535, and the
            // invalid point itself is not checked.
            if (i <= c.lastIdx && i != c.invalidAt) {
                EXPECT_DOUBLE_EQ(p.tb, 1.0 + i) << c.what << i;
                EXPECT_DOUBLE_EQ(p.tg, 1.5 + i) << c.what << i;
            } else if (i > c.lastIdx) {
                EXPECT_DOUBLE_EQ(p.tb, 65535) << c.what << i;
                EXPECT_DOUBLE_EQ(p.tg, 65535) << c.what << i;
            }
        }
    }
    Lists l;
    // A fresh list reads 65535 for every point; index 0x81 reads point 1 because its 0x80 bit is
    // ignored, while 15 lies past the fifteen points and throws.
    EXPECT_DOUBLE_EQ(l.ui.GetOriginalModel(0x81).tb, 65535); // nothing received yet; index 1
    EXPECT_THROW(l.ui.GetOriginalModel(15), std::out_of_range);
}

TEST(TeskUIState, DerivedReadings) {
    Lists l;
    l.dev.Var("MinRpmForMap").SetIntValue(1200);
    l.dev.Var("MaxRpmForMap").SetIntValue(3000);
    // The beep holds inside the map's speed range with both ends included: 1199 and 3001 give
    // false, while 1200 and 3000 give true.
    for (int rpm : {1199, 1200, 2000, 3000, 3001}) {
        l.dev.Var("RealRPM").SetIntValue(rpm);
        l.ui.CopyExtraFromDevState();
        EXPECT_EQ(l.ui.RpmBaseMapBeep(), rpm >= 1200 && rpm <= 3000) << rpm;
    }

    // 20 ms period, 10 % interval and 10 % hysteresis: on at 18 ms, off at 16 ms.
    const uint8_t period[2] = {0x0E, 0x9C}; // 3740 ticks
    // The same period image is set on both sides, so the result does not depend on which side the
    // computation reads.
    l.dev.Var("RealRpmInt").SetRawData(period, false);
    l.ui.Var("RealRpmInt").SetRawData(period, false);
    l.dev.Var("GasInjFromRpmInterval").SetIntValue(10);
    l.dev.Var("GasInjFromRpmHysteresis").SetIntValue(10);
    // INT32_MAX plus 100 would overflow an int32, so the total is expected to stop at INT32_MAX;
    // within range, 3600 + 100 gives 3700.
    l.ui.Var("RealWorkTimeOnPetrol").SetIntValue(INT32_MAX);
    l.ui.Var("RealWorkTimeOnGas").SetIntValue(100);
    l.ui.CopyExtraFromDevState();
    EXPECT_NEAR(l.ui.Var("LocalDriveGasInjFromRPMonTb").DoubleValue(), 18.0, 1e-5);
    EXPECT_NEAR(l.ui.Var("LocalDriveGasInjFromRPMoffTb").DoubleValue(), 16.0, 1e-5);
    EXPECT_EQ(l.ui.Var("LocalTotalWorkTime").IntValue(), INT32_MAX); // kept in range
    l.ui.Var("RealWorkTimeOnPetrol").SetIntValue(3600);
    l.ui.CopyExtraFromDevState();
    EXPECT_EQ(l.ui.Var("LocalTotalWorkTime").IntValue(), 3700);
}

TEST(TeskUIState, CorrectionsMapTypeSetsTheRangeFormats) {
    Lists l;
    // The local ranges of both banks (created here where the map corrections are not built).
    for (const char* bank : {"ConfigMapCorrsBank1", "ConfigMapCorrsBank2"})
        for (const char* axis : {"LocalRangeX_", "LocalRangeY_"})
            for (int i = 0; i < 12; ++i) {
                const std::string name = bank + std::string(axis) + std::to_string(i);
                // Only names the list lacks are created, twelve per axis and bank, so variables
                // that already exist are kept.
                if (!l.ui.FindVariable(name))
                    l.ui.NewVariable<TDoubleVariable>(kLocal, "AppMapCorrsRanges:" + name, "", 8);
            }
    int updates = 0;
    int refreshes = 0;
    // Both hooks become counters, and the refresh must target the UI list, notify, and name the
    // map-corrections ranges section.
    l.ui.UpdateMapCorrsLocalValues = [&] { ++updates; };
    l.ui.RefreshVariables = [&](TVariableList& list, bool notify, TSectionName section) {
        EXPECT_EQ(&list, &l.ui);
        EXPECT_TRUE(notify);
        EXPECT_EQ(section, snAppMapCorrsRanges);
        ++refreshes;
    };
    // MapCorrsTypeChanged is handed this stand-alone variable, so no bank's own type is set in
    // this test.
    TByteVariable type(kLocal, "AppMapCorrsRanges:TestType");
    struct Case {
        int type;
        const char* x;
        const char* y;
        int calls;
    };
    // 0x83 acts as type 3 with its 0x80 bit ignored (X in tenths, Y whole); type 5 swaps the two;
    // type 2 uses tenths on both; types 7 and 0 call neither hook, and the formats read as they
    // were after type 2.
    for (const Case& c : {Case{0x83, "%.01f", "%.0f", 1}, Case{5, "%.0f", "%.01f", 1}, Case{2, "%.01f", "%.01f", 1},
                          Case{7, "%.01f", "%.01f", 0}, Case{0, "%.01f", "%.01f", 0}}) {
        updates = refreshes = 0;
        type.SetIntValue(c.type);
        l.ui.MapCorrsTypeChanged(type);
        EXPECT_EQ(l.ui.Var("ConfigMapCorrsBank2LocalRangeX_11").DisplayFormat(), c.x) << c.type;
        EXPECT_EQ(l.ui.Var("ConfigMapCorrsBank1LocalRangeY_0").DisplayFormat(), c.y) << c.type;
        EXPECT_EQ(updates, c.calls) << c.type;
        EXPECT_EQ(refreshes, c.calls) << c.type;
    }
}

// As the module wires it: a type change recomputes both banks' local ranges from their raw
// ranges and steps; a type outside 1..6 leaves them as they are.
TEST(TeskUIState, CorrectionsMapTypeRecomputesBothBanks) {
    TManager manager;
    TTeskProtocol protocol{manager.ComPort(), 0xC3, 0xD3, 0xEE, 6};
    // The module is built with no global UI list, and ui is the module's own state.
    TModuleTesk module(manager, protocol, &manager.InternalDevState(), nullptr);
    TUIStateTesk& ui = module.UIState();
    const TMapCorrs banks[2] = {ConfigMapCorrsBank1(ui), ConfigMapCorrsBank2(ui)};
    for (const TMapCorrs& b : banks) {
        b.CorrsVariant().SetIntValue(1);
        b.CorrsType().SetIntValue(3); // vacuum rows of 0.01 bar, engine speed columns of 100 r/min
        // Raw X of step i is 10 i and raw Y is 5 (i + 1): X[2] = 20 hundredths of a bar gives 0.2,
        // and Y[11] = 60 hundreds of r/min gives 6000.
        for (int i = 0; i < 12; ++i) {
            const uint8_t x = static_cast<uint8_t>(10 * i);
            const uint8_t y = static_cast<uint8_t>(5 * (i + 1));
            b.GetRangeX(i).SetRawData(std::span<const uint8_t>(&x, 1), false);
            b.GetRangeY(i).SetRawData(std::span<const uint8_t>(&y, 1), false);
        }
    }
    int changes = 0;
    banks[1].LocalRangeY(11).SetOnChange(
        THandler<void(TVariable&, TVariableReasonChange)>([&](TVariable&, TVariableReasonChange) { ++changes; }));
    ASSERT_DOUBLE_EQ(banks[1].LocalRangeX(2).DoubleValue(), 0); // not recomputed yet
    // Only bank 1's type variable is passed, yet the values of both banks are checked.
    ui.MapCorrsTypeChanged(banks[0].CorrsType());
    for (const TMapCorrs& b : banks) {
        EXPECT_NEAR(b.LocalRangeX(2).DoubleValue(), 0.2, 1e-9);
        EXPECT_DOUBLE_EQ(b.LocalRangeY(11).DoubleValue(), 6000);
        EXPECT_EQ(b.LocalRangeY(11).Formatted(), "6000");
    }
    // The refresh notifies, so the handler on bank 2's Y[11] runs at least once.
    EXPECT_GE(changes, 1); // refreshed with notification

    // Type 7 lies outside 1..6: bank 2's raw X[2] moves to 50, yet its local value stays 0.2 and
    // no change is reported.
    banks[0].CorrsType().SetIntValue(7);
    const uint8_t raw = 50;
    banks[1].GetRangeX(2).SetRawData(std::span<const uint8_t>(&raw, 1), false);
    changes = 0;
    ui.MapCorrsTypeChanged(banks[0].CorrsType());
    EXPECT_NEAR(banks[1].LocalRangeX(2).DoubleValue(), 0.2, 1e-9);
    EXPECT_EQ(changes, 0);
}

TEST(TeskUIState, PressureSensorInputTypeRefreshesTheReading) {
    Lists l;
    int changes = 0;
    l.ui.Var("RealPressureSensorInputValue").SetOnChange(
        THandler<void(TVariable&, TVariableReasonChange)>([&](TVariable&, TVariableReasonChange) { ++changes; }));
    // Setting the input type on the UI side refreshes the reading, and the change handler counts
    // it.
    l.ui.Var("ConfigPressureSensorInputType").SetIntValue(2);
    EXPECT_GE(changes, 1);
    EXPECT_FALSE(l.dev.Var("ConfigPressureSensorInputType").OnAfterChange()); // the UI side only
}

TEST(TeskUIState, DevStateProperty) {
    Lists l;
    TDevStateTesk other(nullptr);
    EXPECT_EQ(&l.ui.DevState(), &l.dev);
    // Setting the same list again changes nothing; after the switch, copies read other, whose
    // point 0 has Tb = -1, so the saved model's last index is -1.
    l.ui.SetDevState(l.dev);
    EXPECT_EQ(&l.ui.DevState(), &l.dev);
    l.ui.SetDevState(other);
    GetModelPoints(other, 0).Tb->SetDoubleValue(-1);
    l.ui.CopyExtraFromDevState();
    EXPECT_EQ(l.ui.OriginalModelLastIdx(), -1);

    // Every derived value now comes from the new list, none from the one it replaced.
    l.dev.Var("MinRpmForMap").SetIntValue(1500);
    l.dev.Var("MaxRpmForMap").SetIntValue(3000);
    l.dev.Var("RealRPM").SetIntValue(2000);
    // The old list would beep at 2000 within 1500..3000, and the new one beeps at 800 within
    // 500..1000; since both give true, only the step to 1001 below tells them apart.
    other.Var("MinRpmForMap").SetIntValue(500);
    other.Var("MaxRpmForMap").SetIntValue(1000);
    other.Var("RealRPM").SetIntValue(800);
    // Interval and period are set only on other, and its 20 ms period with a 10 % interval gives
    // the 18 ms on-point.
    other.Var("GasInjFromRpmInterval").SetIntValue(10);
    const uint8_t period[2] = {0x0E, 0x9C}; // 20 ms
    other.Var("RealRpmInt").SetRawData(period, false);
    l.ui.CopyExtraFromDevState();
    EXPECT_TRUE(l.ui.RpmBaseMapBeep());
    EXPECT_NEAR(l.ui.Var("LocalDriveGasInjFromRPMonTb").DoubleValue(), 18.0, 1e-5);
    other.Var("RealRPM").SetIntValue(1001);
    l.ui.CopyExtraFromDevState();
    EXPECT_FALSE(l.ui.RpmBaseMapBeep());
}

// The derived values are made again only when a value they come from changed; through the global
// states every copy of the poll (of any section) ends in them, so each change must still show.
TEST(TeskUIState, DerivedValuesFollowEachChangeWhateverSectionIsCopied) {
    GlobalLists g;
    TGlobalUIState& ui = g.ui;
    TDevStateTesk& dev = g.module.DevState();
    TUIStateTesk& state = g.module.UIState();
    const TVariableCopyOptions both{vcopyReadOnly, vcopyWriteOnly};
    // The copy names another module's section, yet the derived values must still follow each
    // change.
    const std::string unrelated = GetSectionName(snOBDReadings); // another module's copy
    dev.Var("MinRpmForMap").SetIntValue(1200);
    dev.Var("MaxRpmForMap").SetIntValue(3000);
    // Each copy, and each direct access to the module's state below, is made while holding
    // VariablesLock.
    const auto copy = [&] {
        TVariablesLockGuard lock(VariablesLock());
        ui.CopyFromDevState(unrelated, both);
    };
    const auto total = [&] {
        TVariablesLockGuard lock(VariablesLock());
        return state.Var("LocalTotalWorkTime").IntValue();
    };
    // The speeds return to earlier values, and each is copied twice, so a result must neither go
    // stale after a return nor be lost on a copy with nothing new.
    for (int rpm : {2000, 3001, 2000, 3001}) { // each back to an earlier value
        dev.Var("RealRPM").SetIntValue(rpm);
        copy();
        EXPECT_EQ(state.RpmBaseMapBeep(), rpm <= 3000) << rpm;
        copy();
        EXPECT_EQ(state.RpmBaseMapBeep(), rpm <= 3000) << rpm;
    }
    {
        TVariablesLockGuard lock(VariablesLock());
        state.Var("RealWorkTimeOnGas").SetIntValue(100);
    }
    copy();
    EXPECT_EQ(total(), 100);
    {
        TVariablesLockGuard lock(VariablesLock());
        state.Var("LocalTotalWorkTime").SetIntValue(5); // not the sum: made again at the next copy
    }
    // No source of the total changed before this copy, yet 100 is expected back.
    copy();
    EXPECT_EQ(total(), 100);

    // Tb also returns to 4.0; between checks, RealRPM moves to 4000 or 5000, outside 1200..3000,
    // so a reading changes before every copy.
    for (double tb : {4.0, 5.0, 4.0}) { // the saved model, after readings-only copies
        GetModelPoints(dev, 0).Tb->SetDoubleValue(tb);
        GetModelPoints(dev, 0).Tg->SetDoubleValue(6.0);
        copy();
        EXPECT_DOUBLE_EQ(state.GetOriginalModel(0).tb, tb);
        dev.Var("RealRPM").SetIntValue(static_cast<int>(1000 * tb));
        copy();
    }

    // other would not beep at 3001, while dev beeps at 2000, so the beep after SetDevState shows
    // which list the copy read.
    TDevStateTesk other{nullptr}; // a device list swapped in on a reconnect
    other.Var("MinRpmForMap").SetIntValue(1200);
    other.Var("MaxRpmForMap").SetIntValue(3000);
    other.Var("RealRPM").SetIntValue(3001);
    dev.Var("RealRPM").SetIntValue(2000);
    copy();
    ASSERT_TRUE(state.RpmBaseMapBeep());
    state.SetDevState(other);
    copy();
    EXPECT_FALSE(state.RpmBaseMapBeep());
}
