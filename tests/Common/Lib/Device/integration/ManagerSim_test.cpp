// The device manager against the simulated controller and OBD adapter on a real pseudo-terminal:
// connection, polling on the worker thread, a module re-initialised after it failed, and the
// reconnection after the line closed and came back.
#include "Device/Manager.h"

#include "Link/AdapterProtocol.h"
#include "FakeLogicServices.h"
#include "Link/Protocol.h"
#include "Simulator/SimPty.h"
#include "SimLine.h"
#include "TestFolder.h"
#include "Simulator/Simulator.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace tesk {
namespace {

using namespace std::chrono_literals;

// A module that identifies its device with command 1 and polls the same command.
class IdentityModule : public TBaseModule {
public:
    // The base gets the protocol's address; a non-null parent makes this a child module, as the
    // fixture makes the adapter of the controller.
    IdentityModule(TManager& manager, TBaseProtocol& protocol, std::string name, TBaseModule* parent = nullptr)
        : TBaseModule(manager, &protocol), FName(std::move(name))
    {
        SetParent(parent);
    }

    // Atomic because the worker thread bumps them during TimerThread polling while the test thread
    // reads them inside WaitFor.
    std::atomic<int> inits{0};
    std::atomic<int> steps{0};

    std::string GetModuleName() const override { return FName; }
    // Counts every attempt and marks the module present only when the identifying exchange got
    // through; connecting plus one re-identification leaves the adapter's count at 2.
    void InitCommunication() override
    {
        ++inits;
        if (Exchange()) SetPresentInSession(true);
    }
    // The exchange's result is dropped here; the test sees a failed poll through ModuleCompatible.
    void TimerThreadWorkStep() override
    {
        ++steps;
        Exchange();
    }
    void AddRecorderVariables(TVariableRecList&) override {}
    void IsVariableRecordable(const TVariable&, bool&) override {}
    void PrepareFileSections(TSectionNames&) override {}
    void ReadInitParameters() override {}
    void WriteAllParameters(TDataTransferOptions) override {}

private:
    // Sends preamble, length 4, command 1 and 0 as four bytes; the exchange counts as good unless
    // SkipBecauseOfError, given the send result and error-frame flag, says to skip.
    bool Exchange()
    {
        TCommandArray request{Protocol()->PreambPC(), 4, 1, 0};
        TAnswerArray answer;
        uint32_t written = 0;
        bool errorFrame = false;
        bool ok = Protocol()->SendAndReceive(request, 4, written, answer, errorFrame);
        return !SkipBecauseOfError(ok, errorFrame);
    }

    std::string FName;
};

// Members are built in declaration order: the manager before the services and protocols that use
// it, the protocols before the modules, the controller before its child adapter.
struct ManagerSimTest : ::testing::Test {
    std::filesystem::path root = NewTestFolder("tesk-managersim-");
    sim::Simulator simulator;
    std::unique_ptr<sim::SimPty> pty;
    TManager manager;
    test::FakeLogicServices logic{manager};
    // The faults injected below name 0xC3 or 0xC4, the second arguments given here, to hit the
    // controller or the adapter.
    TTeskProtocol controllerProtocol{manager.ComPort(), 0xC3, 0xD3, 0xEE, 6};
    TAdapterProtocol adapterProtocol{manager.ComPort(), 0xC4, 0xD4, 0xEE, 6};
    IdentityModule controller{manager, controllerProtocol, kModuleNameTesk};
    IdentityModule adapter{manager, adapterProtocol, kModuleNameAdapter, &controller};
    uint8_t portNumber = 0;

    // The adapter is made present before the pseudo-terminal starts; UseOnlyDevice yields the port
    // number the tests open.
    ManagerSimTest()
    {
        simulator.Locked([](sim::Simulator& s) { s.Adapter().present = true; });
        pty = std::make_unique<sim::SimPty>(simulator, (root / "line").string());
        pty->Start();
        controllerProtocol.SetPreambleDetectExtraBytes(50);

        portNumber = UseOnlyDevice(manager.ComPort(), pty->DevicePath());
    }

    // The worker is stopped and awaited before the port closes, so no step touches a closed line;
    // the error_code overload keeps a failed removal from throwing out of the destructor.
    ~ManagerSimTest() override
    {
        manager.TimerThread().SetEnabled(false);
        manager.TimerThread().WaitFor();
        manager.ComPort().Close();
        pty->Stop();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

TEST_F(ManagerSimTest, connectsAndInitialisesAFailedModuleAgain)
{
    manager.ChangePort(portNumber, true, true);
    ASSERT_TRUE(manager.DeviceCompatible()) << manager.LastChangePortError();
    EXPECT_TRUE(controller.ModuleCompatible());
    EXPECT_TRUE(adapter.ModuleCompatible());
    EXPECT_TRUE(adapter.PresentInSession());
    EXPECT_EQ(logic.CountOf("ReconfigureModules(default,true)"), 1);

    // The adapter misses its request and the repeat: it drops out of this step ...
    simulator.InjectFault({sim::FaultKind::NoAnswer, 2, 0, 0xC4});
    manager.TimerThreadWorkStep();
    EXPECT_FALSE(adapter.ModuleCompatible());
    EXPECT_TRUE(manager.DeviceCompatible()) << "a child's failure leaves the connection";
    // One repeat was made for the adapter's missed request.
    EXPECT_EQ(manager.SessionCommandRepeatCount(), 1);

    // ... and is identified again on the next one.
    manager.TimerThreadWorkStep();
    EXPECT_EQ(adapter.inits, 2);
    EXPECT_TRUE(adapter.ModuleCompatible());
}

TEST_F(ManagerSimTest, reconnectsAfterTheLineClosedAndCameBack)
{
    manager.ChangePort(portNumber, true, true);
    ASSERT_TRUE(manager.DeviceCompatible()) << manager.LastChangePortError();
    // From here steps run on the worker, so every check below polls with WaitFor.
    manager.TimerThread().SetEnabled(true);
    ASSERT_TRUE(WaitFor([&] { return controller.steps >= 3; }, 5s));

    simulator.InjectFault({sim::FaultKind::CloseLine, 1, 0, 0xC3});
    ASSERT_TRUE(WaitFor([&] { return !manager.DeviceCompatible(); }, 5s));
    ASSERT_TRUE(WaitFor([&] { return manager.InitCommunicationErrorCount() >= 2; }, 10s))
        << "the worker keeps trying while the line is down";
    EXPECT_FALSE(manager.DeviceCompatible());

    pty->Reopen();
    ASSERT_TRUE(WaitFor([&] { return manager.DeviceCompatible() && !manager.InitCommunicationInProgress(); }, 10s))
        << manager.LastChangePortError();
    // Reconnecting brings the error count back to 0.
    EXPECT_EQ(manager.InitCommunicationErrorCount(), 0);
    const int stepsBefore = controller.steps;
    EXPECT_TRUE(WaitFor([&] { return controller.steps > stepsBefore + 2 && adapter.ModuleCompatible(); }, 5s));
}

} // namespace
} // namespace tesk
