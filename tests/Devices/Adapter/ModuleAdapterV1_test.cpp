// The first-generation adapter probe on an in-memory line: its request on the wire, the answers
// that make it succeed or fail, and when it sends nothing and stands aside.
#include <gtest/gtest.h>

#include "AccessoryRig.h"

using namespace tesk;

namespace {

using Bytes = std::vector<uint8_t>;

// Fixture for the first-generation probe. Each test starts from a connected controller of release
// "B" with the probe enabled and the connect's frames forgotten, so `sent` and `Sent` show only
// what the test itself causes.
class AdapterV1Probe : public ::testing::Test, public AccessoryRig {
protected:
    // `probe` binds to the rig's module through `AdapterV1()`. This is safe because the
    // `AccessoryRig` base is built before any member of the fixture.
    AdapterV1Probe() : probe(AdapterV1())
    {
        // A controller of release "B" puts both adapter modules under itself.
        sim.UseControllerOnly();
        sim.Controller().identity.release = 'B';
        EXPECT_TRUE(Connect());
        EXPECT_TRUE(probe.Enabled());
        ForgetTraffic();
    }
    // Gives the last request matching 0xC2 and 0x01, or an empty vector when none went out, so a
    // missing request compares unequal to the expected frame.
    Bytes Probes() const
    {
        const auto requests = Sent(0xC2, 0x01);
        return requests.empty() ? Bytes{} : requests.back();
    }

    TModuleAdapterV1& probe;
};

TEST_F(AdapterV1Probe, answersDecideTheProbe)
{
    struct Case {
        Bytes answer;
        bool found;
    };
    const Case cases[] = {
        {{0xD2, 0x11, 0x22, 0x05}, true},
        {{0xD2, 0x11, 0x22, 0x06}, false}, // wrong sum
        {{0xD2, 0xEE, 0x00, 0xC0}, false}, // error frame
        {{}, false},                       // no answer
    };
    // Each case first restores presence, enablement, traffic and logged logic calls, so no case
    // inherits the last one's outcome. Only the empty answer takes the simulated adapter away; the
    // others script the reply.
    for (const Case& c : cases) {
        // The trace shows the fourth answer byte, or 0 for no answer. The first two cases differ
        // only in that byte, 0x05 against 0x06.
        SCOPED_TRACE(c.answer.size() > 3 ? c.answer[3] : 0);
        probe.SetPresentInSession(false);
        probe.SetEnabled(true);
        ForgetTraffic();
        logic.ClearCalls();
        if (c.answer.empty()) sim.AdapterV1().present = false;
        else Script(0x01, c.answer);

        EXPECT_EQ(probe.GetTest(false), c.found);

        // The same request goes out in all four cases, so a failed probe still sent exactly one
        // frame.
        EXPECT_EQ(Probes(), (Bytes{0xC2, 0x01, 0x01, 0x6B, 0x87}));
        EXPECT_EQ(probe.PresentInSession(), c.found);
        // Only a found probe asks the logic to replan once.
        EXPECT_EQ(logic.CountOf("ReconfigureModules(AdapterV1,false)"), c.found ? 1 : 0);
    }
}

TEST_F(AdapterV1Probe, foundProbeSwitchesTheSecondGenerationAdapterOff)
{
    sim.AdapterV1().present = true;
    ASSERT_TRUE(probe.GetTest(false));
    EXPECT_FALSE(Adapter().Enabled());
}

// With the second-generation adapter already in the session, the probe sends nothing and disables
// itself.
TEST_F(AdapterV1Probe, standsAsideForASecondGenerationAdapter)
{
    sim.AdapterV1().present = true;
    Adapter().SetPresentInSession(true);

    EXPECT_FALSE(probe.GetTest(false));

    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(probe.Enabled());
    EXPECT_FALSE(probe.PresentInSession());
}

TEST_F(AdapterV1Probe, initialisationLeavesTheLineToACompatibleAdapter)
{
    sim.UseAdapterBehindController();
    ASSERT_TRUE(Adapter().GetTest(false));
    // Presence is cleared after the adapter's own test, so here the probe yields to a compatible
    // adapter rather than to a present one.
    Adapter().SetPresentInSession(false);
    ForgetTraffic();

    probe.InitCommunication();

    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(probe.Enabled());
    EXPECT_FALSE(probe.InternalModuleCompatible());
}

TEST_F(AdapterV1Probe, sendsNothingWhileItsParentDoesNotAnswer)
{
    sim.AdapterV1().present = true;
    manager.SetDeviceCompatible(false);
    // With the device incompatible, the parent controller is not compatible either, so the probe
    // does not reach the line. Its type texts need no line; the short form drops the space.
    ASSERT_FALSE(Tesk().ModuleCompatible());

    EXPECT_FALSE(probe.GetTest(false));
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(probe.GetApplicationTypeString(true), "OBDv1");
    EXPECT_EQ(probe.GetApplicationTypeString(false), "OBD v1");
}

} // namespace
