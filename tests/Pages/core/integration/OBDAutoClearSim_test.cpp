// The auto-clear selection against the simulated OBD function, through the controller and
// through the adapter: the chosen codes written as the ten slots, a stored code among them
// cleared with the engine stopped (counted per slot), one the car wants cleared with the engine
// off (warning), and a stored code nobody chose (notice).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "AccessoryRig.h"
#include "Application/core/AccessoryHosts.h"
#include "Model/UserWrite.h"
#include "OBD/ModuleOBD.h"
#include "OBD/OBDTypes.h"
#include "Pages/core/OBDAutoClearRules.h"
#include "Services/Format.h"

using namespace tesk;

namespace {

class OBDAutoClearSim : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam())
            rig.OnSim([](sim::Simulator& s) {
                s.UseAdapterBehindController();
                return s.Controller().identity.applicationType = 1;
            });
        ASSERT_TRUE(rig.Connect());
        obd = dynamic_cast<TModuleOBD*>(rig.setup->OBD());
        ASSERT_NE(obd, nullptr);
        ASSERT_TRUE(obd->ModuleCompatible());
        ASSERT_TRUE(obd->DoAction(doACT_OBD_CONNECT));
        for (int i = 0; i < 300 && !obd->DevState().OBDSystemConnected(); ++i) {
            obd->TimerThreadWorkStep();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(obd->DevState().OBDSystemConnected());
    }
    int Extd(const char* name) {
        EXPECT_TRUE(obd->GetExtdReadings());
        return obd->DevState().Var(name).IntValue();
    }

    AccessoryRig rig{AccessoryRig::Line::Memory, DeviceAccessoryFactories()};
    TModuleOBD* obd = nullptr;
};

TEST_P(OBDAutoClearSim, ChosenCodesAreClearedAndCountedOthersNoticed) {
    // Three of the five chosen codes fit the three usable slots.
    const TOBDACESelect chosen = OBDACESelect({}, OBDACEAllowedCodes({}), {22, 23, 24, 25, 26}, 3);
    EXPECT_TRUE(chosen.beep);
    const TOBDACESlots table = OBDACESlotsFromSelected(chosen.selected);
    ProgramWrite(obd->UIState().Var("OBDAutoClearErrorsType"), [](TVariable& v) { v.SetIntValue(1); });
    for (int i = 0; i < kOBDACESlots; ++i)
        ProgramWrite(obd->UIState().Var(Format("OBDACEUserTable%d", {i + 1})),
                     [&](TVariable& v) { v.SetIntValue(table[static_cast<size_t>(i)]); });
    ASSERT_TRUE(obd->WriteConfig(TSectionNames{snOBDSettings}));
    EXPECT_EQ(obd->DevState().Var("OBDACEUserTable2").IntValue(), 0x0421);

    // P0421 is chosen (slot 2); the engine runs: the car wants it off.
    rig.OnSim([](sim::Simulator& s) { s.OBD().SetTroubleCode(0x0421); });
    EXPECT_EQ(Extd("OBDAutoClrErrsFlags") & TUIStateOBD::kAceIgnition, TUIStateOBD::kAceIgnition);
    EXPECT_GE(obd->DevState().Var("OBDAutoClearErrorsCountERR").IntValue(), 1);

    rig.OnSim([](sim::Simulator& s) { return s.OBD().engineRunning = false; });
    EXPECT_EQ(Extd("OBDAutoClrErrsFlags"), 0);
    EXPECT_EQ(obd->DevState().Var("OBDAutoClearErrorsCountOK").IntValue(), 1);
    EXPECT_EQ(obd->DevState().Var("OBDACEcntUserTable2").IntValue(), 1);
    EXPECT_EQ(obd->DevState().Var("OBDAutoClearErrorsState").Formatted(), "FINISHED");
    EXPECT_EQ(rig.OnSim([](sim::Simulator& s) { return s.OBD().recordedCodes[0]; }), 0);

    // P0430 was not chosen: it stays and the notice comes on.
    rig.OnSim([](sim::Simulator& s) { s.OBD().SetTroubleCode(0x0430); });
    EXPECT_EQ(Extd("OBDAutoClrErrsFlags") & TUIStateOBD::kAceNoTables, TUIStateOBD::kAceNoTables);
    EXPECT_EQ(rig.OnSim([](sim::Simulator& s) { return s.OBD().recordedCodes[0]; }), 0x0430);
}

INSTANTIATE_TEST_SUITE_P(Routes, OBDAutoClearSim, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Adapter" : "Controller"; });

} // namespace
