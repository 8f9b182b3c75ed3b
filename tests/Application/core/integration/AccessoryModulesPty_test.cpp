// The real OBD and analog in/out modules as the application creates them, placed by the planner
// after the controller's identity and then polled over a pseudo-terminal: the car's readings come
// through the controller in its framing, and so do the extension's.
#include <gtest/gtest.h>

#include "AIO/ModuleAIO.h"
#include "AccessoryRig.h"
#include "Application/core/AccessoryHosts.h"
#include "OBD/ModuleOBD.h"
#include "WaitFor.h"

using namespace tesk;
using namespace std::chrono_literals;

namespace {

size_t Received(AccessoryRig& rig, uint8_t code)
{
    size_t n = 0;
    for (const auto& r : rig.sim.Requests())
        if (r.size() > 2 && r[0] == 0xC3 && r[2] == code) ++n;
    return n;
}

TEST(AccessoryModulesPty, proControllerServesOBDAndTheExtensionInItsFraming)
{
    AccessoryRig rig(AccessoryRig::Line::Pty, DeviceAccessoryFactories());
    rig.OnSim([](sim::Simulator& s) {
        s.UseControllerOnly();
        s.Controller().identity.release = 'K';
        s.Controller().identity.applicationType = 3;
        s.Controller().identity.supportedModules = 0x03;
        return 0;
    });
    ASSERT_TRUE(rig.Connect());
    auto* obd = dynamic_cast<TModuleOBD*>(rig.setup->OBD());
    auto* aio = dynamic_cast<TModuleAIO*>(rig.setup->AIO());
    ASSERT_NE(obd, nullptr);
    ASSERT_NE(aio, nullptr);
    EXPECT_TRUE(obd->Enabled());
    EXPECT_EQ(obd->Parent(), &rig.Tesk());
    EXPECT_TRUE(obd->UsedOBDwithTesk);
    EXPECT_FALSE(obd->UsedOBDwithAdapter);
    EXPECT_EQ(obd->Controller()->HostReleaseText(), "K");
    EXPECT_TRUE(aio->Enabled());
    EXPECT_EQ(aio->Parent(), &rig.Tesk());
    EXPECT_FALSE(rig.Adapter().Enabled());

    rig.manager.TimerThread().Start();
    rig.manager.TimerThread().SetEnabled(true);
    EXPECT_TRUE(WaitFor([&] { return Received(rig, 0xB1) >= 2 && Received(rig, 0xD1) >= 2; }, 10000ms));
    rig.manager.TimerThread().SetEnabled(false);
}

TEST(AccessoryModulesPty, standardControllerLeavesBothAccessoriesOff)
{
    AccessoryRig rig(AccessoryRig::Line::Pty, DeviceAccessoryFactories());
    rig.OnSim([](sim::Simulator& s) {
        s.UseControllerOnly();
        s.Controller().identity.release = 'K';
        s.Controller().identity.applicationType = 1;
        return 0;
    });
    ASSERT_TRUE(rig.Connect());
    EXPECT_FALSE(rig.setup->OBD()->Enabled());
    EXPECT_FALSE(rig.setup->AIO()->Enabled());
}

} // namespace
