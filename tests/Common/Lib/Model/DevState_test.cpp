#include "Model/DevState.h"
#include "Model/UserWrite.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace tesk;
using ::testing::ElementsAre;

namespace {

// One module's two sides: the UI side derives from the device side and appends its own variables.
class TDevStateDemo : public TBaseDevState {
public:
    TDevStateDemo(TGlobalDevState* parent, const std::string& prefix) : TBaseDevState(parent) {
        Reading = NewVariable<TWordVariable>("AppReadings:" + prefix + "Rpm");
        Option = NewVariable<TBoolByteVariable>(kParam, "AppBasic:" + prefix + "Options", 0, "");
        Setting = NewVariable<TByteVariable>(kParam, "AppBasic:" + prefix + "Setting", 3, "");
    }
    TWordVariable* Reading;
    TBoolByteVariable* Option;
    TByteVariable* Setting;
};

class TUIStateDemo : public TDevStateDemo {
public:
    TUIStateDemo(TGlobalDevState* parent, TDevStateDemo& devTwin, const std::string& prefix)
        : TDevStateDemo(parent, prefix), DevTwin(devTwin) {
        Bit = NewVariable<TBoolByteVariable>(kMasked, "AppBasic:" + prefix + "Bit", "", *Option, 0x02u);
        Local = NewVariable<TByteVariable>(kLocal, "Local:" + prefix + "Local");
    }
    void Merge(bool devStateOnly) override { TBaseDevState::Merge(devStateOnly, DevTwin, *this); }
    void CopyExtraFromDevState() override { ++ExtraCopies; }

    TDevStateDemo& DevTwin;
    TBoolByteVariable* Bit;
    TByteVariable* Local;
    int ExtraCopies = 0;
};

std::vector<std::string> Names(const TVariableList& list) {
    std::vector<std::string> out;
    for (const TVariable* v : list.Variables()) out.push_back(v->Name());
    return out;
}

// Two modules merged the way the device manager does it, and the UI state synchronised.
struct World {
    TGlobalDevState globalDev;
    TGlobalUIState globalUI;
    TDevStateDemo devA{&globalDev, "A"};
    TUIStateDemo uiA{&globalUI, devA, "A"};
    TDevStateDemo devB{&globalDev, "B"};
    TUIStateDemo uiB{&globalUI, devB, "B"};
    std::vector<std::string> changed;
    std::vector<TUIStateChange> modified;

    World() {
        for (TUIStateDemo* s : {&uiA, &uiB}) s->Merge(true);
        for (TUIStateDemo* s : {&uiA, &uiB}) s->Merge(false);
        globalUI.CreateLocalVariables();
        globalUI.SyncEvents(globalDev);
        globalUI.PrepareTranslatableStrings();
        globalUI.SetOnVariableChange([this](TVariable* v) { changed.push_back(v ? v->Name() : "<none>"); });
        globalUI.SetOnModified([this](const TUIStateChange& c) { modified.push_back(c); });
    }
};

} // namespace

TEST(DevState, MergePairsTwinsByPositionAndAppendsUIOnlyVariables) {
    World w;
    EXPECT_THAT(Names(w.globalDev), ElementsAre("ARpm", "AOptions", "ASetting", "BRpm", "BOptions", "BSetting"));
    EXPECT_THAT(Names(w.globalUI), ElementsAre("ARpm", "AOptions", "ASetting", "BRpm", "BOptions", "BSetting", "ABit",
                                               "ALocal", "BBit", "BLocal"));
    EXPECT_EQ(w.globalUI.VariablesCountInDevState(), 6);
    EXPECT_EQ(w.globalUI.DevState(), &w.globalDev);
    EXPECT_EQ(w.globalUI.VariablesTranslation().size(), 10u);
    // SyncEvents copied the device values in: the parameters' defaults are on both sides.
    EXPECT_EQ(w.uiA.Setting->IntValue(), 3);
}

// Every device state registered with the UI side runs its hook once per copy, also one
// registered after copies already ran; a plain list registered beside them has none to run.
TEST(DevState, EachRegisteredStateRunsItsCopyHookOncePerCopy) {
    World w;
    TVariableList plain;
    w.globalUI.AddState(&plain);
    w.globalUI.AddState(&w.uiA); // registered twice, still run once
    w.globalUI.CopyFromDevState({vcopyReadOnly, vcopyWriteOnly});
    TDevStateDemo lateDev(&w.globalDev, "C");
    TUIStateDemo late(&w.globalUI, lateDev, "C");
    w.globalUI.CopyFromDevState({vcopyReadOnly, vcopyWriteOnly});
    EXPECT_EQ(w.uiA.ExtraCopies, 3); // SyncEvents' copy and these two
    EXPECT_EQ(w.uiB.ExtraCopies, 3);
    EXPECT_EQ(late.ExtraCopies, 1);
    EXPECT_EQ(w.globalUI.DevStateList().size(), 4u);
}

TEST(DevState, ANameUsedByTwoModulesIsRefused) {
    TGlobalDevState global;
    TDevStateDemo a(&global, "Same");
    TDevStateDemo b(&global, "Same");
    a.Merge(true);
    EXPECT_THROW(b.Merge(true), EVariableError);
}

TEST(DevState, DeviceCopiesNeverMarkTheStateModified) {
    World w;
    // A derived UI value set while the copy runs is not a user change either.
    w.uiA.Reading->SetOnAfterChange([&](TVariable*) { w.uiA.Setting->SetIntValue(w.uiA.Reading->IntValue() % 200); });
    w.uiA.Setting->SetDirty(true); // kept by the copy, so the derived value stays visible
    w.devA.Reading->SetIntValue(1500);
    w.devA.Option->SetIntValue(0x02);
    w.globalUI.CopyFromDevState({vcopyReadOnly, vcopyWriteOnly});
    EXPECT_EQ(w.uiA.Reading->IntValue(), 1500);
    EXPECT_EQ(w.uiA.Setting->IntValue(), 100);
    EXPECT_TRUE(w.uiA.Bit->Enabled());
    EXPECT_THAT(w.changed, ElementsAre("ARpm", "ASetting", "ABit", "AOptions"));
    EXPECT_FALSE(w.globalUI.Modified());
    EXPECT_TRUE(w.modified.empty());
    EXPECT_EQ(w.uiA.ExtraCopies, 2); // SyncEvents' copy and this one
    EXPECT_EQ(w.uiB.ExtraCopies, 2);
}

TEST(DevState, UserChangesMarkModifiedExceptLocalOrUnmonitored) {
    World w;
    UserSetIntValue(*w.uiA.Local, 1);
    EXPECT_THAT(w.changed, ElementsAre("ALocal"));
    EXPECT_FALSE(w.globalUI.Modified());

    w.globalUI.SetMonitorChanges(false);
    UserSetIntValue(*w.uiA.Setting, 7);
    EXPECT_FALSE(w.globalUI.Modified());
    w.globalUI.SetMonitorChanges(true);

    UserSetEnabled(*w.uiA.Bit, true); // through its source: the view notifies first and marks
    EXPECT_TRUE(w.globalUI.Modified());
    ASSERT_EQ(w.modified.size(), 1u);
    EXPECT_EQ(w.modified[0].Variable, w.uiA.Bit);
    EXPECT_EQ(w.modified[0].Reason, "AppBasic");
    EXPECT_EQ(w.modified[0].Source, &w.globalUI);

    UserSetIntValue(*w.uiA.Setting, 8); // already modified: not notified again
    EXPECT_EQ(w.modified.size(), 1u);
    w.globalUI.SetNotifyAllChanges(true);
    UserSetIntValue(*w.uiA.Setting, 9);
    EXPECT_EQ(w.modified.size(), 2u);
}

TEST(DevState, CheckNotifyIsAskedOnEveryMonitoredChange) {
    World w;
    std::vector<std::string> asked;
    w.globalUI.SetCheckNotifyVariableChange([&](bool value, TVariable* v) {
        asked.push_back(v->Name() + (value ? "+" : "-"));
        return v->Name() == "BSetting";
    });
    UserSetIntValue(*w.uiA.Setting, 10);
    UserSetIntValue(*w.uiA.Setting, 11);
    UserSetIntValue(*w.uiB.Setting, 12);
    EXPECT_THAT(asked, ElementsAre("ASetting+", "ASetting+", "BSetting+"));
    ASSERT_EQ(w.modified.size(), 1u);
    EXPECT_EQ(w.modified[0].Variable, w.uiB.Setting);
}

TEST(DevState, ClearingModifiedNotifiesWithoutVariable) {
    for (bool twice : {false, true}) {
        World w;
        w.globalUI.SetDoubleNotifyChanges(twice);
        UserSetIntValue(*w.uiA.Setting, 10);
        w.changed.clear();
        w.modified.clear();
        w.globalUI.SetModified(false);
        EXPECT_THAT(w.changed, ElementsAre("<none>"));
        EXPECT_EQ(w.modified.size(), twice ? 2u : 1u);
        for (const auto& c : w.modified) {
            EXPECT_EQ(c.Variable, nullptr);
            EXPECT_EQ(c.Reason, "");
        }
        w.modified.clear();
        w.globalUI.SetModified(false); // unchanged: notified only with double notification
        EXPECT_EQ(w.modified.size(), twice ? 2u : 0u);
    }
    World w;
    w.globalUI.SetModificationState(true, std::string("Loaded"));
    ASSERT_EQ(w.modified.size(), 1u);
    EXPECT_EQ(w.modified[0].Reason, "Loaded");
    EXPECT_TRUE(w.globalUI.Modified());
}

TEST(DevState, CopiesToTheDeviceSideAndSingleVariables) {
    World w;
    for (TVariable* v : w.globalUI.Variables()) v->SetDirty(true);
    UserSetIntValue(*w.uiA.Setting, 42);
    UserSetIntValue(*w.uiB.Setting, 43);
    w.globalUI.CopyToDevState("AppBasic", {vcopyWriteOnly});
    EXPECT_EQ(w.devA.Setting->IntValue(), 42);
    for (int i = 0; i < w.globalUI.VariableCount(); ++i)
        EXPECT_EQ(w.globalUI.GetVariable(i)->Dirty(), i >= 6) << w.globalUI.GetVariable(i)->Name();

    UserSetIntValue(*w.uiB.Setting, 50);
    EXPECT_FALSE(w.globalUI.CompareRawDataFromDevState(w.uiB.Setting));
    w.globalUI.CopyVariableToDevState(w.uiB.Setting);
    EXPECT_EQ(w.devB.Setting->IntValue(), 50);
    w.devB.Reading->SetIntValue(900);
    w.globalUI.CopyVariableFromDevState(w.uiB.Reading);
    EXPECT_EQ(w.uiB.Reading->IntValue(), 900);

    w.globalUI.SetPreventCopyToDevState(true);
    UserSetIntValue(*w.uiB.Setting, 51);
    w.globalUI.CopyToDevState({vcopyWriteOnly});
    EXPECT_EQ(w.devB.Setting->IntValue(), 50);
    w.globalUI.SetPreventCopyFromDevState(true);
    w.devB.Reading->SetIntValue(901);
    w.globalUI.CopyFromDevState({vcopyReadOnly});
    EXPECT_EQ(w.uiB.Reading->IntValue(), 900);
}

TEST(DevState, RefreshAllVariablesNotifiesEveryCopiedVariable) {
    World w;
    w.changed.clear();
    w.globalUI.SetRefreshAllVariables(true);
    w.globalUI.CopyFromDevState("AppReadings", {vcopyReadOnly});
    EXPECT_THAT(w.changed, ElementsAre("ARpm", "BRpm"));
}

TEST(DevState, ClearValuesKeepsUIOnlyVariables) {
    World w;
    UserSetIntValue(*w.uiA.Local, 5);
    UserSetIntValue(*w.uiA.Setting, 5);
    w.globalUI.SetModified(false);
    TRankedMutex stateLock(TLockRank::State, "device state's lock");
    w.globalUI.SetDeviceStateLock(&stateLock);
    w.globalUI.ClearValues();
    EXPECT_EQ(w.uiA.Setting->IntValue(), 0);
    EXPECT_EQ(w.uiA.Local->IntValue(), 5);
    EXPECT_FALSE(w.globalUI.Modified());
    w.globalUI.ClearValues("Local");
    EXPECT_EQ(w.uiA.Local->IntValue(), 0);
}

TEST(DevState, MissingDeviceStateRaises) {
    TGlobalUIState ui;
    TByteVariable v("v");
    auto text = [](auto&& f) {
        try {
            f();
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("<none>");
    };
    EXPECT_EQ(text([&] { ui.CopyFromDevState({vcopyReadOnly}); }), "Unknown copy source, DevState is not set");
    EXPECT_EQ(text([&] { ui.CopyToDevState({vcopyReadOnly}); }), "Unknown copy destination, DevState is not set");
    EXPECT_EQ(text([&] { ui.CopyVariableFromDevState(&v); }), "Unknown copy source, DevState is not set");
    EXPECT_EQ(text([&] { ui.CopyVariableToDevState(&v); }), "Unknown copy destination, DevState is not set");
    EXPECT_EQ(text([&] { ui.CompareRawDataFromDevState(&v); }), "Cannot compare, DevState is not set");
}

TEST(DevState, RealAnalogReadingIsSignedThousandths) {
    TDoubleVariable v("AppReadings:RealVolts", "V", 2);
    v.SetOnRawToValue(MakeHandler<&TBaseDevState::RealAnalogRawToValue>());
    struct Case { uint8_t hi, lo; double volts; };
    for (Case c : {Case{0x13, 0x88, 5.0}, Case{0xFF, 0x38, -0.2}, Case{0x80, 0x00, -32.768}}) {
        v.SetRawData(TBytes{c.hi, c.lo}, false);
        EXPECT_DOUBLE_EQ(v.DoubleValue(), c.volts);
    }
    // An image of another length is a data-model error, not a read past the image.
    TDoubleVariable wide("AppReadings:Wide", "V", 1);
    EXPECT_THROW(wide.SetOnRawToValue(MakeHandler<&TBaseDevState::RealAnalogRawToValue>()), EVariableError);
}

// The worker copies the device side while the user edits on the UI thread: the user's edit
// must still mark the state modified (and so be auto-saved).
TEST(DevState, UserEditDuringADeviceCopyIsMarkedModified) {
    World w;
    std::mutex m;
    std::condition_variable cv;
    bool copyPaused = false, userEdited = false;
    // The copy-extra pass runs inside the copy, between variables, with no lock held.
    w.globalUI.SetCopyExtraFromDevState([&] {
        std::unique_lock<std::mutex> lock(m);
        copyPaused = true;
        cv.notify_all();
        cv.wait(lock, [&] { return userEdited; });
    });
    w.devA.Reading->SetIntValue(1234);
    std::thread worker([&] { w.globalUI.CopyFromDevState({vcopyReadOnly, vcopyWriteOnly}); });
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return copyPaused; });
    }
    UserSetIntValue(*w.uiB.Setting, 77); // the user's edit, on this thread
    {
        std::lock_guard<std::mutex> lock(m);
        userEdited = true;
    }
    cv.notify_all();
    worker.join();
    EXPECT_TRUE(w.globalUI.Modified());
    ASSERT_FALSE(w.modified.empty());
    EXPECT_EQ(w.modified.back().Variable, w.uiB.Setting);
    EXPECT_EQ(w.uiA.Reading->IntValue(), 1234);
}

namespace {
// A reading whose value a conversion handler sets: decoding it fires a value change.
void HalfRawToValue(TVariable& sender, TBytes& data) { sender.SetIntValue(((data[0] << 8) | data[1]) / 2); }
} // namespace

TEST(DevState, SingleVariableCopyFromTheDeviceIsNoUserChange) {
    World w;
    w.devA.Reading->SetOnRawToValue(MakeHandler<&HalfRawToValue>());
    w.uiA.Reading->SetOnRawToValue(MakeHandler<&HalfRawToValue>());
    const uint8_t raw[2] = {0x03, 0xE8};
    w.devA.Reading->SetRawData(raw, false);
    w.globalUI.CopyVariableFromDevState(w.uiA.Reading);
    EXPECT_EQ(w.uiA.Reading->IntValue(), 500);
    EXPECT_FALSE(w.globalUI.Modified());
    EXPECT_TRUE(w.modified.empty());
}

// While a polling thread runs, a read of a UI variable it wrote last holds the variables' lock; with
// lock checks an unlocked read fails at once, however the read is made.
TEST(DevState, UnlockedReadOfAVariableTheRunningWorkerWroteFailsTheLockChecks) {
    if (!kLockChecks) GTEST_SKIP() << "built without lock checks";
    World w;
    std::mutex m;
    std::condition_variable cv;
    int stage = 0;
    const auto advance = [&](int to) {
        std::lock_guard<std::mutex> lock(m);
        stage = to;
        cv.notify_all();
    };
    const auto await = [&](int at) {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return stage >= at; });
    };
    std::thread worker([&] {
        lockorder::WorkerBusy();
        w.devA.Reading->SetIntValue(1500);
        w.globalUI.CopyFromDevState({vcopyReadOnly, vcopyWriteOnly});
        advance(1);
        await(2);
        lockorder::WorkerIdle();
        advance(3);
    });
    await(1);
    struct Throwing {
        Throwing() { SetLockRuleFailureHandler([](const std::string& message) { throw std::logic_error(message); }); }
        ~Throwing() { SetLockRuleFailureHandler(nullptr); }
    } throwing;
    const std::pair<const char*, std::function<void()>> reads[] = {
        {"IntValue", [&] { (void)w.uiA.Reading->IntValue(); }},
        {"DoubleValue", [&] { (void)w.uiA.Reading->DoubleValue(); }},
        {"Formatted", [&] { (void)w.uiA.Reading->Formatted(); }},
        {"IntValueOf", [&] { (void)w.globalUI.IntValueOf("ARpm"); }},
    };
    for (const auto& [name, read] : reads) {
        std::string message;
        try {
            read();
        } catch (const std::logic_error& e) {
            message = e.what();
        }
        EXPECT_THAT(message, ::testing::HasSubstr("\"ARpm\" read without the variables' lock")) << name;
    }
    // Under the lock, and of a variable the worker did not write, a read is fine.
    EXPECT_EQ(UserReadInt(w.globalUI, "ARpm"), 1500);
    EXPECT_EQ(UserRead([&] { return w.uiA.Reading->IntValue(); }), 1500);
    EXPECT_EQ(w.uiB.Reading->IntValue(), 0);
    advance(2);
    await(3);
    // A worker that is not running writes nothing meanwhile.
    EXPECT_EQ(w.uiA.Reading->IntValue(), 1500);
    worker.join();
}

// The texts of copied variables are built when read: by the UI under the variables' lock while
// the polling thread, which wrote them, reads them too; each reader sees the copied value.
TEST(DevState, CopiedTextsAreRightForTheUIAndThePollingThreadAlike) {
    World w;
    constexpr int kRounds = 300;
    std::mutex m;
    std::condition_variable cv;
    int copied = 0, seen = 0;
    std::vector<std::string> workerTexts;
    std::thread worker([&] {
        lockorder::WorkerBusy();
        for (int i = 1; i <= kRounds; ++i) {
            w.devA.Reading->SetIntValue(i);
            w.devA.Option->SetIntValue(i % 2 ? 0x02 : 0x00);
            w.globalUI.CopyFromDevState({vcopyReadOnly, vcopyWriteOnly});
            {
                std::lock_guard<std::mutex> lock(m);
                copied = i;
            }
            cv.notify_all();
            // The polling thread reads what it copied, without the lock, as the UI reads it.
            workerTexts.push_back(w.uiA.Reading->Formatted() + "/" + w.uiA.Bit->Formatted());
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return seen >= i; });
        }
        lockorder::WorkerIdle();
    });
    std::vector<std::string> uiTexts;
    for (int i = 1; i <= kRounds; ++i) {
        {
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return copied >= i; });
        }
        uiTexts.push_back(UserRead([&] { return w.uiA.Reading->Formatted() + "/" + w.uiA.Bit->Formatted(); }));
        {
            std::lock_guard<std::mutex> lock(m);
            seen = i;
        }
        cv.notify_all();
    }
    worker.join();
    std::vector<std::string> expected;
    for (int i = 1; i <= kRounds; ++i) expected.push_back(std::to_string(i) + "/" + (i % 2 ? "1" : "0"));
    EXPECT_EQ(uiTexts, expected);
    EXPECT_EQ(workerTexts, expected);
}
