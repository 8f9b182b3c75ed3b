// The analog in/out module end to end over a real pseudo-terminal: a controller of application
// type 3 with supported-module bit 1 runs the extension under it, its inputs poll on the worker
// thread, and a configuration change is written once and reads back.
#include <gtest/gtest.h>

#include "AIO/ModuleAIO.h"
#include "Simulator/SimAIO.h"
#include "Simulator/SimDevices.h"
#include "TeskRig.h"

using namespace tesk;

namespace {

// The controller rig with the extension's module under the controller, in its framing.
struct AIOPtyRig {
    // The simulator's line thread runs from the rig's start: its state changes under its lock.
    explicit AIOPtyRig(uint8_t supportedModules) {
        rig.sim.Locked([&](sim::Simulator& s) { s.Controller().identity.supportedModules = supportedModules; });
    }
    TModuleAIO* aio = nullptr;
    TeskPtyRig rig{'K', [this](TeskPtyRig& r) {
                       r.protocols.push_back(std::make_unique<TTeskProtocol>(r.manager.ComPort(), 0xC3, 0xD3, 0xEE, 6));
                       r.protocols.back()->SetPreambleDetectExtraBytes(50);
                       auto module = std::make_unique<TModuleAIO>(r.manager, r.protocols.back().get(),
                                                                  &r.manager.InternalDevState(), &r.ui);
                       module->SetParent(r.module.get());
                       aio = module.get();
                       r.accessories.push_back(std::move(module));
                   }};
    uint8_t SimConfigByte(size_t index) {
        return rig.sim.Locked([&](sim::Simulator& s) { return s.Controller().aio->config[index]; });
    }
    size_t Requests(uint8_t code) { return CountRequests(rig.sim, code); }
    double Locked(const char* name) {
        TVariablesLockGuard lock(VariablesLock());
        return aio->UIState().Var(name).DoubleValue();
    }
};

// A settings page of the in/out configuration.
struct InOutPage {
    TModuleAIO* module = nullptr;
    TPendingWriteTarget target{[this] { module->WriteConfig(TModuleAIO::ConfigSections()); }};
};

} // namespace

TEST(ModuleAIOPty, RunsUnderTheControllerPollsInputsAndWritesItsConfigurationOnce) {
    AIOPtyRig r(0x03);
    ASSERT_EQ(r.rig.sim.Locked([](sim::Simulator& s) { return s.Controller().identity.applicationType; }), 3);
    r.rig.Connect();
    ASSERT_TRUE(r.rig.manager.DeviceCompatible());
    ASSERT_TRUE(r.aio->ModuleCompatible());
    EXPECT_EQ(r.Requests(cmdAIOReadConfig), 1u);
    EXPECT_EQ(r.Requests(cmdAIOReadLam1EmuRect), 1u);
    EXPECT_EQ(r.Requests(cmdAIOReadLam2EmuRect), 1u);
    EXPECT_DOUBLE_EQ(r.Locked("Out12vParam1"), 50);

    r.rig.StartPolling();
    const size_t before = r.Requests(cmdAIOGetReadings);
    ASSERT_TRUE(WaitFor([&] { return r.Requests(cmdAIOGetReadings) >= before + 10; }));
    // The inputs move between polls.
    const double first = r.Locked("RealAnalogInput3");
    ASSERT_TRUE(WaitFor([&] { return r.Locked("RealAnalogInput3") != first; }));
    EXPECT_GT(r.aio->FTick2.load(), 0u);

    // A queued configuration change reaches the extension once, and reads back.
    InOutPage page;
    page.module = r.aio;
    {
        TVariablesLockGuard lock(VariablesLock());
        r.aio->UIState().Var("Out12vParam2").SetIntValue(7);
    }
    r.rig.manager.AddPendingSettingsWrite(page.target, 0);
    ASSERT_TRUE(WaitFor([&] { return r.Requests(cmdAIOWriteConfig) == 1 && !r.rig.manager.PendingSettingsWrite(); }));
    r.rig.StopPolling();
    EXPECT_EQ(r.SimConfigByte(35), 7); // Out12vParam2, frame byte 38
    EXPECT_EQ(r.Requests(cmdAIOWriteConfig), 1u);
    ASSERT_TRUE(r.aio->ReadConfig(TModuleAIO::ConfigSections()));
    EXPECT_EQ(r.aio->DevState().Var("Out12vParam2").IntValue(), 7);
    EXPECT_DOUBLE_EQ(r.Locked("Out12vParam2"), 7);
    EXPECT_TRUE(r.rig.manager.SessionCommandErrors().empty());
}

TEST(ModuleAIOPty, AControllerWithoutTheExtensionRefusesItsCommands) {
    AIOPtyRig r(0x01);
    r.rig.Connect();
    ASSERT_TRUE(r.rig.manager.DeviceCompatible());
    // Planned in anyway, the module's reads meet error frames and change nothing.
    EXPECT_EQ(r.Requests(cmdAIOReadConfig), 1u);
    EXPECT_FALSE(r.aio->ReadConfig(TModuleAIO::ConfigSections()));
    EXPECT_DOUBLE_EQ(r.Locked("Out12vParam1"), 50);
    EXPECT_FALSE(r.rig.manager.SessionCommandErrors().empty());
}
