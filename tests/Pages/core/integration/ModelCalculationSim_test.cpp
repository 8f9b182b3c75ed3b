// The model calculation on the maps the simulated controller learns as its car drives: no
// calculated points with fewer than four gas points, points once the gas map reaches classes with
// petrol partners on both sides, and "set" giving the same model each time.
#include <gtest/gtest.h>

#include <cmath>

#include "Model/UserWrite.h"
#include "Pages/core/ModelCalculation.h"
#include "Pages/core/ModelPageData.h"
#include "Services/Format.h"
#include "Simulator/SimTesk.h"
#include "TeskMemoryRig.h"
#include "Tesk/TeskModule.h"

using namespace tesk;

namespace {

class ModelCalculationSim : public ::testing::Test, public TeskMemoryRig {
protected:
    ModelCalculationSim() { Sim().engine.running = false; }
    TModelCalcResult Calc(bool doSet) {
        const TUIStateTesk& ui = module->UIState();
        const TModelMaps maps = ReadModelMaps(ui);
        return CalculateAndSetModel2({ReadModelSnapshot(ui), maps.petrol, maps.petrolCount, maps.gas, maps.gasCount}, doSet);
    }
};

} // namespace

TEST_F(ModelCalculationSim, CalculatedPointsFollowTheLearnedGasMap) {
    ASSERT_TRUE(Connect('K'));
    manager.SetDeviceCompatible(true);
    // A model up to 40 ms at Tg = 1.2 Tb, written and read back, so the snapshot holds it.
    {
        TVariablesLockGuard lock(VariablesLock());
        for (int i = 0; i < 15; ++i) {
            UI(Format("ModelPoint_%d_Tb", {i})).SetDoubleValue(i < 9 ? 5.0 * i : 65535);
            UI(Format("ModelPoint_%d_Tg", {i})).SetDoubleValue(i < 9 ? 6.0 * i : 65535);
        }
    }
    ASSERT_TRUE(module->WriteModel());
    ASSERT_TRUE(module->ReadModel());
    ASSERT_EQ(ReadModelSnapshot(module->UIState()).lastIdx, 8);

    // The session's class steps turn the learned classes into pressures.
    ASSERT_TRUE(module->GetSessionVariables());
    for (int i = 0; i < 40; ++i) Sim().DriveStep(true, false);
    UI("RealLastPetrolMapPointIdx").SetIntValue(40);
    ASSERT_TRUE(module->ReadMapPetrol());

    int firstWithPoints = 0;
    for (int g = 1; g <= 24; ++g) {
        Sim().DriveStep(false, true);
        UI("RealLastGasMapPointIdx").SetIntValue(g);
        ASSERT_TRUE(module->GetMapGas());
        const TModelCalcResult r = Calc(false);
        if (g < 4) { EXPECT_TRUE(r.calculated.empty()) << g; }
        if (!r.calculated.empty() && firstWithPoints == 0) firstWithPoints = g;
    }
    EXPECT_GE(firstWithPoints, 4);
    ASSERT_GT(firstWithPoints, 0);

    const TModelCalcResult set = Calc(true);
    ASSERT_TRUE(set.modelSet);
    EXPECT_FALSE(set.calculated.empty());
    for (const TModelXY& p : set.variables) EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y));
    EXPECT_EQ(Calc(true).variables, set.variables);
}
