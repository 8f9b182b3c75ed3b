// The OBD adaptation page's Read and Write against the simulated controller, with OBD served by
// the controller and by the adapter behind it: a write that switches the inverted-corrections
// mode clears the learnt tables, one that changes only the maximum correction keeps them, and a
// write the device did not take keeps them too.
#include <gtest/gtest.h>

#include <memory>

#include "AccessoryRig.h"
#include "Application/core/AccessoryHosts.h"
#include "Model/UserWrite.h"
#include "OBD/ModuleOBD.h"
#include "OBD/OBDTypes.h"
#include "Pages/core/OBDAdaptationRules.h"
#include "Simulator/SimTesk.h"
#include "Tesk/TeskCommands.h"
#include "Tesk/TeskOBDAdaptBlock.h"

using namespace tesk;

namespace {

class OBDAdaptationSim : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // A controller whose application type has no OBD of its own uses the adapter behind it.
        if (GetParam())
            rig.OnSim([](sim::Simulator& s) {
                s.UseAdapterBehindController();
                return s.Controller().identity.applicationType = 1;
            });
        ASSERT_TRUE(rig.Connect());
        obd = dynamic_cast<TModuleOBD*>(rig.setup->OBD());
        ASSERT_NE(obd, nullptr);
        ASSERT_TRUE(obd->ModuleCompatible());
        ASSERT_EQ(obd->UsedOBDwithAdapter.load(), GetParam());
        // The car ran on gas for a while: both tables hold learnt values.
        rig.OnSim([](sim::Simulator& s) {
            s.Controller().tesk->SetBlock(cmdTeskReadOBDAdaptTableB1, 0, sim::Bytes(25, 3));
            s.Controller().tesk->SetBlock(cmdTeskReadOBDAdaptTableB2, 0, sim::Bytes(25, 0xFE));
        });
        ASSERT_TRUE(OBDAdaptationRead(*obd, rig.Tesk()));
        ASSERT_EQ(GetOBDAdaptTable(rig.Tesk().UIState(), 1, 4, 4).IntValue(), 3);
        ASSERT_EQ(GetOBDAdaptTable(rig.Tesk().UIState(), 2, 0, 0).IntValue(), -2);
    }

    void SetUI(const char* name, int value) {
        ProgramWrite(obd->UIState().Var(name), [value](TVariable& v) { v.SetIntValue(value); });
    }
    bool TablesKept() {
        return rig.OnSim([](sim::Simulator& s) {
            return s.Controller().tesk->Block(cmdTeskReadOBDAdaptTableB1) == sim::Bytes(25, 3) &&
                   s.Controller().tesk->Block(cmdTeskReadOBDAdaptTableB2) == sim::Bytes(25, 0xFE);
        });
    }

    AccessoryRig rig{AccessoryRig::Line::Memory, DeviceAccessoryFactories()};
    TModuleOBD* obd = nullptr;
};

TEST_P(OBDAdaptationSim, MaximumCorrectionAloneKeepsTheTables) {
    SetUI("OBDAdaptMaxCorr_EE", 17);
    EXPECT_TRUE(OBDAdaptationWrite(*obd, rig.Tesk()));
    EXPECT_EQ(obd->DevState().Var("OBDAdaptMaxCorr_EE").IntValue(), 17);
    EXPECT_TRUE(TablesKept());
}

TEST_P(OBDAdaptationSim, SwitchingTheCorrectionModeClearsBothTables) {
    for (const char* bit : {"OBDConfig_1_EE_isCorrectionsInverted", "OBDConfig_1_EE_isAdaptControlLtFt"}) {
        SCOPED_TRACE(bit);
        SetUp();
        SetUI(bit, obd->UIState().Var(bit).IntValue() ? 0 : 1);
        EXPECT_TRUE(OBDAdaptationWrite(*obd, rig.Tesk()));
        EXPECT_FALSE(TablesKept());
        ASSERT_TRUE(OBDAdaptationRead(*obd, rig.Tesk()));
        EXPECT_EQ(GetOBDAdaptTable(rig.Tesk().UIState(), 1, 4, 4).IntValue(), 0);
    }
}

TEST_P(OBDAdaptationSim, AFailedWriteKeepsTheTables) {
    SetUI("OBDConfig_1_EE_isCorrectionsInverted", 1);
    rig.OnSim([](sim::Simulator& s) {
        sim::Fault fault;
        fault.kind = sim::FaultKind::ErrorFrame;
        fault.command = cmdOBDWriteConfig;
        fault.count = -1;
        s.InjectFault(fault);
    });
    EXPECT_FALSE(OBDAdaptationWrite(*obd, rig.Tesk()));
    rig.OnSim([](sim::Simulator& s) { s.ClearFaults(); });
    EXPECT_TRUE(TablesKept());
}

TEST_P(OBDAdaptationSim, TablesLearnWhileTheCarRunsOnGas) {
    auto now = std::make_shared<double>(100.0);
    rig.OnSim([now](sim::Simulator& s) {
        sim::SimTeskController& tesk = *s.Controller().tesk;
        tesk.driving = true;
        tesk.engine.forceGas = true;
        tesk.engine.clock = [now] { return *now; };
        return 0;
    });
    for (int i = 0; i < 4; ++i) {
        *now += 1.5;
        ASSERT_TRUE(rig.Tesk().GetReadings());
    }
    ASSERT_TRUE(OBDAdaptationRead(*obd, rig.Tesk()));
    int learned = 0;
    for (int bank = 1; bank <= 2; ++bank)
        for (int c = 0; c < kOBDAdaptTableSize; ++c) learned += GetOBDAdaptTable(rig.Tesk().UIState(), bank, 0, c).IntValue() > (bank == 1 ? 3 : -2);
    EXPECT_GE(learned, 2); // at least the operating cell of each bank
}

INSTANTIATE_TEST_SUITE_P(Routes, OBDAdaptationSim, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Adapter" : "Controller"; });

} // namespace
