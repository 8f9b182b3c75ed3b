// The adapters over a real pseudo-terminal against the simulator, connected as the program
// connects: behind a controller of each release, alone in the adapter-only mode, and the
// first-generation adapter behind the controller.
#include <gtest/gtest.h>

#include "AccessoryRig.h"
#include "Simulator/SimAdapterActions.h"
#include "Simulator/SimFraming.h"
#include "WaitFor.h"

using namespace tesk;

namespace {

using Bytes = std::vector<uint8_t>;

class AdapterPty : public ::testing::Test, public AccessoryRig {
protected:
    AdapterPty() : AccessoryRig(Line::Pty) {}

    // Requests the simulator received with that start byte.
    size_t Received(uint8_t start)
    {
        size_t n = 0;
        for (const Bytes& r : sim.Requests())
            if (!r.empty() && r[0] == start) ++n;
        return n;
    }
    bool ReceivedFrame(const Bytes& frame)
    {
        for (const Bytes& r : sim.Requests())
            if (r == frame) return true;
        return false;
    }
    void StartPolling()
    {
        manager.TimerThread().Start();
        manager.TimerThread().SetEnabled(true);
    }
};

TEST_F(AdapterPty, adapterBehindTheControllerAsThePlanSays)
{
    struct Case {
        char release;
        int applicationType;
        bool adapterRuns;
    };
    const Case cases[] = {{'A', 3, true}, {'B', 4, true}, {'C', 1, true}, {'C', 2, true}, {'C', 3, false}, {'K', 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.release) + std::to_string(c.applicationType));
        OnSim([&](sim::Simulator& s) {
            s.UseAdapterBehindController();
            s.Controller().identity.release = c.release;
            s.Controller().identity.applicationType = static_cast<uint8_t>(c.applicationType);
            s.AdapterV1().present = true;
            s.ClearRequests();
            return 0;
        });

        ASSERT_TRUE(Connect());

        EXPECT_TRUE(Tesk().ModuleCompatible());
        EXPECT_EQ(Adapter().Enabled(), c.adapterRuns);
        EXPECT_EQ(Adapter().ModuleCompatible(), c.adapterRuns);
        EXPECT_EQ(Received(0xC4) > 0, c.adapterRuns);
        // The second-generation adapter answered first, so the probe stood aside unasked.
        EXPECT_FALSE(AdapterV1().Enabled());
        EXPECT_EQ(Received(0xC2), 0u);
        if (c.adapterRuns) {
            EXPECT_TRUE(ReceivedFrame({0xC4, 0x05, 0x01, 0x15, 0xE3}));
            EXPECT_EQ(Adapter().Info().TesterSerialNumber().IntValue(), 123456);
            EXPECT_EQ(Adapter().Parent(), &Tesk());
        }
    }
}

TEST_F(AdapterPty, adapterAloneIsPolledForItsState)
{
    OnSim([](sim::Simulator& s) {
        s.UseAdapterOnly();
        s.Adapter().actions->globalResult = 0x88;
        return 0;
    });
    SetAdapterOnly(true);

    ASSERT_TRUE(Connect());
    EXPECT_TRUE(manager.DeviceCompatible());
    EXPECT_TRUE(Adapter().ModuleCompatible());
    EXPECT_EQ(Adapter().Parent(), nullptr);
    EXPECT_FALSE(Tesk().Enabled());
    EXPECT_EQ(Received(0xC3), 0u);

    manager.SetThreadOptions(TThreadOptions{optAdapterState});
    StartPolling();
    EXPECT_TRUE(WaitFor([&] { return Adapter().IsTestModeActive(); }));
    manager.TimerThread().SetEnabled(false);

    EXPECT_TRUE(Adapter().IsNormalModeActive());
    // Alone, the adapter is kept alive with its identity request between the state reads.
    EXPECT_GE(OnSim([](sim::Simulator& s) {
                  size_t n = 0;
                  for (const Bytes& r : s.Requests())
                      if (r.size() > 2 && r[0] == 0xC4 && r[2] == cmdAdapterGetTest) ++n;
                  return n;
              }),
              2u);
    EXPECT_EQ(Received(0xC3), 0u);
}

// An adapter whose identity answer stops short of its release's layout, or that refuses its test
// with an error frame, is connected all the same; the short answer is read as far as it goes.
TEST_F(AdapterPty, adapterWithAShortIdentityOrARefusedTestConnects)
{
    struct Case {
        sim::FaultKind kind;
        uint8_t command;
        int param;
    };
    const Case cases[] = {{sim::FaultKind::ShortAnswer, cmdAdapterGetInfo, 3},
                          {sim::FaultKind::ErrorFrame, cmdAdapterGetTest, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.command));
        OnSim([&](sim::Simulator& s) {
            s.UseAdapterOnly();
            s.Adapter().identity = sim::DefaultAdapterIdentity();
            s.Adapter().identity.release = 'C';
            s.Adapter().identity.serialNumber = 4321;
            s.Adapter().identity.serviceMode = 1;
            s.ClearFaults();
            s.InjectFault({c.kind, -1, c.param, 0xC4, c.command});
            return 0;
        });
        SetAdapterOnly(true);

        ASSERT_TRUE(Connect());
        EXPECT_TRUE(Adapter().ModuleCompatible());
        EXPECT_EQ(Adapter().Info().TesterSerialNumber().IntValue(), 4321);
        EXPECT_EQ(Adapter().Info().TesterServiceMode().IntValue(), 1);
        OnSim([](sim::Simulator& s) {
            s.ClearFaults();
            return 0;
        });
    }
}

// A readings answer that comes attempts late (what a loaded machine makes of a slow simulator):
// each attempt still starts on a quiet line, and one connects.
TEST_F(AdapterPty, connectsOnTheAttemptAfterALateAnswer)
{
    // Five read time-outs and a bit: the first attempt's three and two of the second's.
    const int late = 1300 * TESK_TIMEOUT_FACTOR;
    OnSim([late](sim::Simulator& s) {
        s.UseAdapterBehindController();
        s.Controller().identity.release = 'A';
        s.Controller().identity.applicationType = 3;
        s.InjectFault({.kind = sim::FaultKind::LateAnswer, .count = 1, .param = late, .requestStart = 0xC3,
                       .command = cmdTeskGetReadings});
        return 0;
    });

    ASSERT_TRUE(Connect());
    EXPECT_TRUE(Tesk().ModuleCompatible());
    EXPECT_TRUE(Adapter().ModuleCompatible());
}

TEST_F(AdapterPty, firstGenerationAdapterBehindTheController)
{
    OnSim([](sim::Simulator& s) {
        s.UseControllerOnly();
        s.Controller().identity.release = 'B';
        s.AdapterV1().present = true;
        return 0;
    });

    ASSERT_TRUE(Connect());

    EXPECT_TRUE(ReceivedFrame({0xC2, 0x01, 0x01, 0x6B, 0x87}));
    EXPECT_TRUE(AdapterV1().PresentInSession());
    EXPECT_TRUE(AdapterV1().ModuleCompatible());
    // The adapter was asked first and did not answer; the found probe switches it off.
    EXPECT_FALSE(Adapter().Enabled());
}

} // namespace
