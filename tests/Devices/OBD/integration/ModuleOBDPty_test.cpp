#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "FakeModule.h"
#include "Link/AdapterProtocol.h"
#include "OBD/ModuleOBD.h"
#include "OBDRig.h"
#include "TeskRig.h"

namespace tesk {
namespace {

using namespace std::chrono_literals;

// The controller module as the OBD module sees it.
class TeskHost : public IOBDHostDevice {
public:
    explicit TeskHost(TModuleTesk& tesk) : FTesk(tesk) {}
    bool HostCompatible() const override { return FTesk.ModuleCompatible(); }
    bool HostReleaseAtLeast(std::string_view letter) const override { return FTesk.CheckMinReleaseVersion(letter); }
    std::string HostReleaseText() const override { return FTesk.DeviceReleaseText(); }

private:
    TModuleTesk& FTesk;
};

// Polls until the condition holds or a limit that only ends a hung test has passed.
template <class F>
bool PollUntil(TModuleOBD& obd, F done)
{
    const auto end = std::chrono::steady_clock::now() + 30s * TESK_TIMEOUT_FACTOR;
    while (std::chrono::steady_clock::now() < end) {
        obd.TimerThreadWorkStep();
        if (done()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// Detects, connects, watches values move, loses the car and gets it back.
void DriveTheCar(TeskPtyRig& rig, TModuleOBD& obd)
{
    TDevStateOBD& ui = obd.UIState();
    ASSERT_TRUE(obd.ModuleCompatible());
    ASSERT_TRUE(obd.DoAction(doACT_OBD_DETECT_PROTOCOL)) << testing::PrintToString(rig.manager.SessionCommandErrors());
    ASSERT_TRUE(PollUntil(obd, [&] { return ui.Var("OBDactionDetect").IntValue() == 8; }));
    EXPECT_EQ(ui.Var("OBDactualProtocol").Formatted(), "CAN_11_500k");

    ui.Var("OBDProtocol_EE").SetIntValue(ui.Var("OBDactualProtocol").IntValue());
    ASSERT_TRUE(obd.DoAction(doACT_OBD_CONNECT));
    ASSERT_TRUE(PollUntil(obd, [&] { return ui.OBDSystemConnected(); }));
    const double rpm = ui.Var("OBDRPM").DoubleValue();
    EXPECT_GT(rpm, 700);
    EXPECT_NE(ui.Var("OBDRPM").Formatted(), "-----");
    EXPECT_TRUE(PollUntil(obd, [&] { return ui.Var("OBDRPM").DoubleValue() != rpm; }));
    EXPECT_EQ(ui.Var("OBDControlModuleVoltage").DoubleValue(), 14.1);

    rig.sim.Locked([](sim::Simulator& s) { s.OBD().ignition = false; });
    (void)obd.MemOBDClearRequired();
    ASSERT_TRUE(PollUntil(obd, [&] { return ui.OBDSystemDisconnected(); }));
    EXPECT_TRUE(obd.MemOBDClearRequired());
    EXPECT_EQ(ui.Var("OBDRPM").Formatted(), "-----");

    rig.sim.Locked([](sim::Simulator& s) { s.OBD().ignition = true; });
    ASSERT_TRUE(PollUntil(obd, [&] { return ui.OBDSystemConnected(); }));
    EXPECT_TRUE(obd.MemOBDClearRequired());
    EXPECT_EQ(rig.manager.SessionCommandErrors(), std::vector<std::string>{});
}

TEST(ModuleOBDPty, CarThroughTheController)
{
    TeskPtyRig rig('K');
    TTeskProtocol protocol{rig.manager.ComPort(), 0xC3, 0xD3, 0xEE, 6};
    TModuleOBD obd(rig.manager, &protocol, nullptr, nullptr);
    TeskHost host(*rig.module);
    obd.SetParent(rig.module.get());
    obd.SetController(&host);
    obd.UsedOBDwithTesk = true;
    rig.Connect();
    ASSERT_TRUE(rig.module->ModuleCompatible());
    obd.InitCommunication();
    DriveTheCar(rig, obd);
}

TEST(ModuleOBDPty, CarThroughTheAdapter)
{
    TeskPtyRig rig('K');
    rig.sim.Locked([](sim::Simulator& s) {
        s.Controller().present = false;
        s.Adapter().present = true;
    });
    TAdapterProtocol protocol{rig.manager.ComPort(), 0xC4, 0xD4, 0xEE, 6};
    // The adapter's own module is not part of this test: a stand-in parent that has answered.
    test::FakeModule adapter(rig.manager, "Adapter");
    test::FakeOBDHost host{'E'};
    TModuleOBD obd(rig.manager, &protocol, nullptr, nullptr);
    obd.SetParent(&adapter);
    obd.SetAdapter(&host);
    obd.UsedOBDwithAdapter = true;
    rig.manager.ComPort().Open();
    rig.manager.SetDeviceCompatible(true);
    adapter.SetModuleCompatible(true);
    obd.InitCommunication();
    DriveTheCar(rig, obd);
}

// Reads the codes the car holds now, as the trouble-code page does.
void ReadCodes(TModuleOBD& obd)
{
    ASSERT_TRUE(obd.StartReadingTroubleCodes());
    ASSERT_TRUE(PollUntil(obd, [&] { return obd.InternalReadErrorsFinished.load(); }));
}

// Clears the codes and returns the clearing's outcome as the page shows it.
std::string ClearCodes(TModuleOBD& obd)
{
    if (!obd.StartClearingTroubleCodes()) return "refused";
    if (!PollUntil(obd, [&] { return obd.InternalClearErrorsFinished.load(); })) return "no finish";
    return obd.UIState().Var("OBDstateClearErrors").Formatted();
}

// The OBD module behind a connected controller; ConnectCar connects it to the car.
class CarPty : public ::testing::Test {
protected:
    CarPty()
    {
        obd.SetParent(rig.module.get());
        obd.SetController(&host);
        obd.UsedOBDwithTesk = true;
        rig.Connect();
        obd.InitCommunication();
    }
    // False when the module or the car did not connect.
    bool ConnectCar()
    {
        return obd.ModuleCompatible() && obd.DoAction(doACT_OBD_CONNECT) &&
               PollUntil(obd, [&] { return obd.UIState().OBDSystemConnected(); });
    }

    TeskPtyRig rig{'K'};
    TTeskProtocol protocol{rig.manager.ComPort(), 0xC3, 0xD3, 0xEE, 6};
    TModuleOBD obd{rig.manager, &protocol, nullptr, nullptr};
    TeskHost host{*rig.module};
    TUIStateOBD& ui = obd.UIState();
};

TEST_F(CarPty, TroubleCodesFreezeFrameClearingAndSettings)
{
    ASSERT_TRUE(ConnectCar());

    rig.sim.Locked([](sim::Simulator& s) { s.OBD().SetTroubleCode(0x0133); });
    ReadCodes(obd);
    EXPECT_EQ(OBDTroubleCodeText(static_cast<uint16_t>(ui.GetOBDRecordedErrors(0).IntValue())), "P0133");
    EXPECT_EQ(ui.GetOBDPendingErrors(0).IntValue(), 0x0133);
    EXPECT_EQ(ui.Var("OBDstateReadTroubleCodes").Formatted(), "OK");
    const TOBDFreezeFrame& frame = ui.GetOBDFreezeFrameTable(0);
    EXPECT_EQ(frame.ErrorCode().IntValue(), 0x0133);
    EXPECT_GE(frame.RPM().IntValue(), 800);
    EXPECT_EQ(frame.FuelSysStatB1().Formatted(), "Closed loop");

    EXPECT_EQ(ClearCodes(obd), "Warning: Ignition only!");
    ReadCodes(obd);
    EXPECT_EQ(ui.GetOBDRecordedErrors(0).IntValue(), 0x0133);

    rig.sim.Locked([](sim::Simulator& s) { s.OBD().engineRunning = false; });
    EXPECT_EQ(ClearCodes(obd), "OK");
    ReadCodes(obd);
    EXPECT_EQ(ui.GetOBDRecordedErrors(0).IntValue(), 0);
    EXPECT_EQ(ui.GetOBDPendingErrors(0).IntValue(), 0);
    EXPECT_EQ(frame.ErrorCode().IntValue(), 0);

    // A settings change is written once and is what the function then reports.
    rig.sim.Locked([](sim::Simulator& s) { s.ClearRequests(); });
    ui.Var("OBDAdaptMaxCorr_EE").SetIntValue(17);
    ASSERT_TRUE(obd.WriteConfig(TSectionNames{snOBDAllows, snOBDSettings}));
    ui.Var("OBDAdaptMaxCorr_EE").SetIntValue(10);
    ASSERT_TRUE(obd.ReadConfig(TSectionNames{snOBDAllows, snOBDSettings}));
    EXPECT_EQ(ui.Var("OBDAdaptMaxCorr_EE").IntValue(), 17);
    size_t writes = 0;
    for (const auto& r : rig.sim.Requests()) writes += r.size() > 2 && r[2] == cmdOBDWriteConfig;
    EXPECT_EQ(writes, 1u);
    EXPECT_EQ(rig.manager.SessionCommandErrors(), std::vector<std::string>{});
}

// The codes stay until the user clears them: a lost car, the user's disconnect and a new
// connection leave them. The status flags are read on every step: a read finished as the
// connection starts is acted on with the readings poll off.
TEST_F(CarPty, CodesStayUntilClearedAndFlagsAreReadOnEveryStep)
{
    ASSERT_TRUE(ConnectCar());
    rig.sim.Locked([](sim::Simulator& s) { s.OBD().SetTroubleCode(0x0133); });
    ReadCodes(obd);
    ASSERT_EQ(ui.GetOBDRecordedErrors(0).IntValue(), 0x0133);

    (void)obd.MemOBDClearRequired();
    rig.sim.Locked([](sim::Simulator& s) { s.OBD().ignition = false; });
    ASSERT_TRUE(PollUntil(obd, [&] { return ui.OBDSystemDisconnected(); }));
    EXPECT_TRUE(obd.MemOBDClearRequired());
    EXPECT_EQ(ui.GetOBDRecordedErrors(0).IntValue(), 0x0133);
    ASSERT_TRUE(obd.DoAction(doACT_OBD_DISCONNECT));
    EXPECT_EQ(ui.GetOBDRecordedErrors(0).IntValue(), 0x0133);
    EXPECT_EQ(ui.GetOBDFreezeFrameTable(0).ErrorCode().IntValue(), 0x0133);

    // The car finishes a read just as the connection starts again.
    rig.sim.Locked([](sim::Simulator& s) { s.OBD().ignition = true; });
    ASSERT_TRUE(obd.GetReadings());
    rig.sim.Locked([](sim::Simulator& s) { s.OBD().stateRead = 2; });
    std::this_thread::sleep_for(400ms);
    rig.manager.SetThreadOptions(TThreadOptions{});
    obd.InitCommunication();
    EXPECT_EQ(ui.GetOBDRecordedErrors(0).IntValue(), 0x0133);
    ASSERT_FALSE(obd.InternalReadErrorsFinished);
    const auto tableReads = [&] {
        size_t n = 0;
        for (const auto& r : rig.sim.Requests()) n += r.size() > 2 && r[2] == cmdOBDGetAllErrorsTables;
        return n;
    };
    const size_t before = tableReads();
    obd.TimerThreadWorkStep();
    EXPECT_TRUE(obd.InternalReadErrorsFinished);
    EXPECT_EQ(tableReads(), before + 1);
    EXPECT_EQ(rig.manager.SessionCommandErrors(), std::vector<std::string>{});
}

} // namespace
} // namespace tesk
