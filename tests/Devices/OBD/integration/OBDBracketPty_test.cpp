// The OBD step's allow/block bracket on the adapter behind a controller, over a paced
// pseudo-terminal: however a stop of the polling thread falls into the step, the step ends with
// the adapter blocked again.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "AccessoryRig.h"
#include "Application/core/AccessoryHosts.h"
#include "OBD/ModuleOBD.h"
#include "Simulator/SimAdapterActions.h"
#include "WaitFor.h"

using namespace tesk;
using namespace std::chrono_literals;

namespace {

struct BracketState {
    bool allowed = false;
    int allows = 0;
    int blocks = 0;
};

BracketState AdapterBracket(AccessoryRig& rig)
{
    return rig.OnSim([](sim::Simulator& s) {
        const sim::SimAdapterActions& a = *s.Adapter().actions;
        return BracketState{a.EcuTrafficAllowed(), a.allows, a.blocks};
    });
}

// Waits, looking every millisecond, until the adapter has taken more than the allows given.
bool AllowTaken(AccessoryRig& rig, int allowsBefore)
{
    const auto end = std::chrono::steady_clock::now() + Scaled(5000ms);
    while (std::chrono::steady_clock::now() < end) {
        if (AdapterBracket(rig).allows > allowsBefore) return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

TEST(OBDBracketPty, aStopAnywhereInTheStepLeavesTheAdapterBlocked)
{
    AccessoryRig rig(AccessoryRig::Line::Pty, DeviceAccessoryFactories());
    rig.OnSim([](sim::Simulator& s) {
        s.UseAdapterBehindController();
        s.Controller().identity.release = 'K';
        s.Controller().identity.applicationType = 1;
        return 0;
    });
    // At the line's own speed a step lasts long enough for stops to fall inside its exchanges.
    rig.pty->SetPacing(true);
    ASSERT_TRUE(rig.Connect());
    auto* obd = dynamic_cast<TModuleOBD*>(rig.setup->OBD());
    ASSERT_NE(obd, nullptr);
    ASSERT_TRUE(obd->ModuleCompatible());
    ASSERT_TRUE(rig.Adapter().ModuleCompatible());

    TTimerThread& polling = rig.manager.TimerThread();
    polling.Start();
    polling.SetEnabled(true);
    ASSERT_TRUE(WaitFor([&] { return AdapterBracket(rig).blocks >= 2; }, 10000ms));
    polling.SetEnabled(false);
    ASSERT_FALSE(AdapterBracket(rig).allowed);
    // Stops as a UI action makes them: at moments spread over the step (its controller and
    // adapter exchanges come first, then the OBD readings inside the bracket), and at delays
    // after the adapter took an allow.
    for (int i = 0; i < 32; ++i) {
        SCOPED_TRACE("stop " + std::to_string(i));
        const int allowsBefore = AdapterBracket(rig).allows;
        polling.SetEnabled(true);
        if (i % 2 == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds((i * 29) % 460));
        } else {
            ASSERT_TRUE(AllowTaken(rig, allowsBefore));
            std::this_thread::sleep_for(std::chrono::milliseconds((i * 5) % 80));
        }
        polling.SetEnabled(false);
        EXPECT_FALSE(AdapterBracket(rig).allowed);
    }
}

} // namespace
