// The application logic's device side and life cycle: the command line, the adapter-only mode,
// the first standard settings, the port change, the release filter of the settings files and a
// tear-down while the polling thread talks to the controller.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "Adapter/ModuleAdapter.h"
#include "Adapter/ModuleAdapterV1.h"
#include "Application/core/AccessoryHosts.h"
#include "Application/core/Config.h"
#include "Application/core/HeaderResolver.h"
#include "Binding/BindingEngine.h"
#include "Bootloader/ModuleBootloader.h"
#include "FakeBoundControl.h"
#include "Link/PortTable.h"
#include "LogicRig.h"
#include "Model/UserWrite.h"
#include "OBD/ModuleOBD.h"
#include "Services/IniFile.h"
#include "Tesk/TeskModule.h"
#include "TestFolder.h"
#include "WaitFor.h"

using namespace std::chrono_literals;
using testing::ElementsAre;

namespace tesk {
namespace {

// The adapter-only switch takes one dash in any letter case and may repeat, while a bare word or
// another dash option goes to Unknown in order. --port takes the next argument or the text after
// '='. A --port with nothing after it, or with an empty value, sets MissingPortPath and adds no
// path.
TEST(LogicCommandLine, switchesAndPorts) {
    struct Case {
        std::vector<std::string> args;
        bool adapterOnly;
        std::vector<std::string> ports;
        bool missingPath;
        std::vector<std::string> unknown;
    } cases[] = {
        {{}, false, {}, false, {}},
        {{"-adapteronly"}, true, {}, false, {}},
        {{"-AdapterOnly", "-ADAPTERONLY"}, true, {}, false, {}},
        {{"--port", "/dev/pts/7", "--port=/dev/ttyUSB1"}, false, {"/dev/pts/7", "/dev/ttyUSB1"}, false, {}},
        {{"-adapteronly", "--port"}, true, {}, true, {}},
        {{"--port="}, false, {}, true, {}},
        {{"ADAPTERONLY", "-platform"}, false, {}, false, {"ADAPTERONLY", "-platform"}},
    };
    for (const Case& c : cases) {
        const TCommandLine parsed = ParseCommandLine(c.args);
        const std::string name = testing::PrintToString(c.args);
        EXPECT_EQ(parsed.AdapterOnly, c.adapterOnly) << name;
        EXPECT_EQ(parsed.PortPaths, c.ports) << name;
        EXPECT_EQ(parsed.MissingPortPath, c.missingPath) << name;
        EXPECT_EQ(parsed.Unknown, c.unknown) << name;
    }
}

TEST(Logic, adapterOnlySwitchDetachesTheAdapterBeforeAnyConnection) {
    // The switch reaches the logic through the rig's set-up callback, so it is in place before
    // anything connects. The checks that follow expect the Tesk module disabled, both adapter
    // modules without a parent and the adapter as the manager's default module.
    test::LogicRig rig({}, [](TLogic& logic) { logic.SetCommandLine({"-AdapterOnly"}); });
    TModuleSetup& setup = rig.logic.Setup();
    EXPECT_TRUE(rig.logic.AdapterStandalone());
    EXPECT_FALSE(setup.Tesk().Enabled());
    EXPECT_EQ(setup.Adapter().Parent(), nullptr);
    EXPECT_EQ(setup.AdapterV1().Parent(), nullptr);
    EXPECT_EQ(rig.manager.DefaultModuleName(), setup.Adapter().ModuleName());
    // The bootloader updates the device whose identity it shares.
    EXPECT_EQ(setup.Bootloader().Device(), &setup.Tesk().Info());
}

// A copy that redraws a section goes through the logic: the section's bound variables are
// refreshed and their bindings marked; the others are left alone, their after-change handlers too.
TEST(Logic, aReadingsCopyRedrawsTheBoundVariablesOfItsSectionOnly) {
    test::LogicRig rig(DeviceAccessoryFactories());
    auto* obd = dynamic_cast<TModuleOBD*>(rig.logic.Setup().OBD());
    ASSERT_NE(obd, nullptr);
    TUIStateOBD& ui = obd->UIState();
    std::vector<TVariable*> readings;
    // Only readings-section variables are used: the first is bound now, the second gets only an
    // after-change handler, and the third is bound later.
    for (TVariable* v : ui.Variables())
        if (v->Section() == GetSectionName(snOBDReadings)) readings.push_back(v);
    ASSERT_GE(readings.size(), 2u);
    test::FakeBoundControl label("LblOBDBound", "TLabel");
    int redraws = 0, afterChanges = 0;
    rig.logic.Bindings().BindReadOnly(*readings[0], label, [&](const TVariableChange&) { ++redraws; }, "Readings");
    readings[1]->SetOnAfterChange([&](TVariable*) { ++afterChanges; });
    // Processing once and zeroing the counter drops any redraw the binding itself queued, so only
    // the copies are counted.
    rig.logic.Bindings().ProcessBindingEvents("");
    redraws = 0;

    // Each round sets the changed flag and copies under VariablesLock, then processes binding
    // events outside the lock. Two rounds must give two redraws, so every copy redraws, not just
    // the first.
    for (int copy = 0; copy < 2; ++copy) {
        {
            TVariablesLockGuard lock(VariablesLock());
            ui.FsnOBDReadingsChanged = true;
            ui.CopyExtraFromDevState();
        }
        rig.logic.Bindings().ProcessBindingEvents("");
    }
    EXPECT_EQ(redraws, 2) << "every copy redraws the bound control";
    // The unbound reading's handler stays at zero, so a copy does not fire after-change handlers.
    EXPECT_EQ(afterChanges, 0);

    // A control bound after those copies is redrawn by the next one.
    ASSERT_GE(readings.size(), 3u);
    test::FakeBoundControl later("LblOBDLater", "TLabel");
    int laterRedraws = 0;
    rig.logic.Bindings().BindReadOnly(*readings[2], later, [&](const TVariableChange&) { ++laterRedraws; }, "Readings");
    rig.logic.Bindings().ProcessBindingEvents("");
    laterRedraws = 0;
    {
        TVariablesLockGuard lock(VariablesLock());
        ui.FsnOBDReadingsChanged = true;
        ui.CopyExtraFromDevState();
    }
    rig.logic.Bindings().ProcessBindingEvents("");
    EXPECT_EQ(laterRedraws, 1);
}

TEST(Logic, startSetsStandardValuesInBothStatesAndThenPassesChangesOn) {
    test::LogicRig rig;
    std::vector<std::string> changes;
    rig.logic.SetOnUIStateChange([&](const TUIStateChange& change) {
        if (change.Variable) changes.push_back(change.Variable->Name());
    });
    // Before Start a user edit is not passed on. Start then fills the device state, leaves the UI
    // state unmodified and asks the manager for a standard-settings refresh.
    TVariable& injectors = rig.UI("ConfigGasInjectors");
    UserSetIntValue(injectors, injectors.IntValue() + 1);
    EXPECT_TRUE(changes.empty()) << "nothing is passed on before the start";

    rig.logic.Start();
    EXPECT_FALSE(rig.logic.UIState()->Modified());
    EXPECT_TRUE(rig.manager.RefreshStandardSettingsRequired());
    TVariable* device = rig.manager.InternalDevState().FindVariable("ConfigGasInjectors");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->IntValue(), injectors.IntValue());

    UserSetIntValue(injectors, injectors.IntValue() + 1);
    EXPECT_THAT(changes, testing::Contains("ConfigGasInjectors"));
}

TEST(Logic, portChangeReachesTheSettingsOnTheUIThreadOnly) {
    const auto folder = NewTestFolder("tesk-logic-");
    // The XDG variables point the config and data folders into the fresh test folder, so nothing
    // the config writes reaches the user's folders.
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    TConfig config(Common());
    int initPorts = 0;
    test::LogicRig rig({}, [&](TLogic& logic) {
        logic.SetConfig(&config);
        logic.SetOnInitPort([&] { ++initPorts; });
    });
    // On the calling thread, PortChanged stores the number and runs the init-port callback at
    // once.
    rig.logic.PortChanged(7);
    EXPECT_EQ(config.ComPortNumber, 7u);
    EXPECT_EQ(initPorts, 1);

    // From another thread, NotePortChange only queues one task for the UI thread; running that
    // task stores 9 and calls the callback a second time.
    std::thread([&] { rig.logic.NotePortChange(9); }).join();
    EXPECT_EQ(config.ComPortNumber, 7u) << "another thread only posts the change";
    ASSERT_EQ(rig.ui.pending.size(), 1u);
    rig.ui.RunPending();
    EXPECT_EQ(config.ComPortNumber, 9u);
    EXPECT_EQ(initPorts, 2);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

TEST(Logic, portSwitchPutsTheDeviceInTheTableAndMakesItTheConfiguredPort) {
    const auto folder = NewTestFolder("tesk-logic-");
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    // An empty file at this path is the device passed with --port. With the sysfs and dev roots
    // inside the test folder, the table's only extra path is that device.
    const std::string device = (folder / "ttySIM").string();
    std::ofstream(device) << "";
    TPortTableOptions options;
    options.SysfsRoot = (folder / "sys").string();
    options.DevRoot = (folder / "dev").string();
    auto table = std::make_shared<TPortTable>(nullptr, options);
    TConfig config(Common());
    test::LogicRig rig({}, [&](TLogic& logic) {
        logic.SetConfig(&config);
        logic.SetPortTable(table);
        logic.SetCommandLine({"--port", device});
    });
    const int number = table->NumberOf(device);
    EXPECT_GT(number, 0);
    EXPECT_EQ(config.ComPortNumber, static_cast<uint32_t>(number));
    EXPECT_THAT(table->ExtraPaths(), ElementsAre(device));
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

TEST(Logic, releaseFilterOfSettingsFiles) {
    // A one-letter minimum is compared with the first release: C is skipped under D, while D, K
    // and an empty minimum pass. For J/D, the second flag tests the first release against J and
    // the third tests the second release against D. With neither flag set, such a variable is
    // skipped.
    const TReleaseFilter none{true, false, false}, viaTesk{true, true, false}, viaAdapter{true, false, true};
    struct Case {
        const char* minimum;
        TConfigVersions releases;
        TReleaseFilter filter;
        bool skipped;
    } cases[] = {
        {"D", {"C", ""}, none, true},
        {"D", {"D", ""}, none, false},
        {"A", {"K", ""}, none, false},
        {"", {"A", ""}, none, false},
        {"D", {"C", ""}, TReleaseFilter{}, false}, // no identity: everything is saved
        {"J/D", {"C", "D"}, viaAdapter, false},
        {"J/D", {"C", "C"}, viaAdapter, true},
        {"J/D", {"J", "A"}, viaTesk, false},
        {"J/D", {"F", "Z"}, viaTesk, true},
        {"J/D", {"Z", "Z"}, none, true}, // an OBD variable without OBD
    };
    for (const Case& c : cases)
        EXPECT_EQ(SkipVariableForReleases(c.releases, c.minimum, c.filter), c.skipped)
            << c.minimum << " " << c.releases[0] << "/" << c.releases[1];
    // A minimum of three parts, or two letters without a slash, throws logic_error instead of
    // being read.
    EXPECT_THROW(SkipVariableForReleases({"K", "K"}, "J/D/E", none), std::logic_error);
    EXPECT_THROW(SkipVariableForReleases({"K", "K"}, "JD", none), std::logic_error);
}

TEST(Logic, infoHeaderDescribesTheConnectedControllerSoAFileRebuildsItsIdentity) {
    test::LogicRig rig;
    // The product name is set under the simulator lock before connecting, and the lambda's return
    // value is not used.
    rig.sim.Locked([](sim::Simulator& s) { return s.Controller().identity.productName = 1; });
    ASSERT_TRUE(rig.Connect());
    TIniFile ini;
    rig.logic.WriteConfigInfo(ini);
    const TModuleTesk& tesk = rig.logic.Setup().Tesk();
    EXPECT_EQ(ini.ReadString("Info", "Device", ""),
              ProgramVersionInfo().FileDescription + " " + rig.logic.Setup().Tesk().GetAppFirmwareVersion(foFull));
    EXPECT_EQ(ini.ReadString("Info", "Product", ""), ProgramVersionInfo().ProductName);

    THeaderResolver resolver;
    // ConfigInfoLines turns the written section back into header lines, and the resolver must
    // rebuild the controller's release, main version, tester type and boot family from those lines
    // alone.
    ASSERT_TRUE(resolver.ResolveHeader(ConfigInfoLines(ini)));
    EXPECT_EQ(resolver.Controller().DeviceReleaseVer, 'K');
    EXPECT_EQ(resolver.Controller().DeviceMainVer, tesk.Info().AppMainVersion().IntValue());
    EXPECT_EQ(resolver.Controller().TesterAppType, tesk.Info().TesterApplicationType().IntValue());
    EXPECT_EQ(resolver.Controller().BootCompatFamily, kProductFamilyTesk);
}

// Run under ThreadSanitizer too: the logic goes while the worker polls the controller.
TEST(Logic, tearDownWhileThePollingThreadTalksToTheController) {
    // Each of the three rounds builds a fresh rig, so Destroy meets the polling thread at a
    // different point in its exchange.
    for (int round = 0; round < 3; ++round) {
        auto rig = std::make_unique<test::LogicRig>(DeviceAccessoryFactories());
        ASSERT_TRUE(rig->Connect());
        rig->manager.TimerThread().Start();
        rig->manager.TimerThread().SetEnabled(true);
        // Waiting for two more 0x06 entries in the rig's Received count shows that the timer
        // thread is exchanging with the controller when Destroy runs.
        const size_t before = rig->Received(0x06);
        EXPECT_TRUE(WaitFor([&] { return rig->Received(0x06) >= before + 2; }, 10000ms)) << round;
        rig->logic.Destroy();
        EXPECT_TRUE(rig->manager.Modules().empty()) << "modules go after the thread, before the manager";
        EXPECT_TRUE(rig->manager.TimerThread().Finishing()) << "the polling thread has ended";
    }
}

} // namespace
} // namespace tesk
