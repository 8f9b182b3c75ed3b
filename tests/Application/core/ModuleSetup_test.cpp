// The device side as the application logic builds it: the protocol objects, the modules in their
// order with their first parents, the adapter-only switch, and plans applied to the modules (with
// stand-ins for the OBD and analog in/out modules).
#include <gtest/gtest.h>

#include "AccessoryRig.h"
#include "Bootloader/ModuleBootloader.h"
#include "FakeModule.h"
#include "Services/History.h"
#include "Model/UserWrite.h"

using namespace tesk;

namespace {

class FakeOBDModule : public test::FakeModule, public IOBDRoute {
public:
    using FakeModule::FakeModule;
    void SetUsedOBDwithTesk(bool value) override { usedWithTesk = value; }
    void SetUsedOBDwithAdapter(bool value) override { usedWithAdapter = value; }
    bool usedWithTesk = false;
    bool usedWithAdapter = false;
};

TModuleSetup::TFactories Accessories()
{
    TModuleSetup::TFactories f;
    f.obd = [](TManager& m, TTeskProtocol& p, TGlobalDevState*, TGlobalUIState*) {
        return std::make_unique<FakeOBDModule>(m, kModuleNameOBD, nullptr, &p);
    };
    f.aio = [](TManager& m, TTeskProtocol& p, TGlobalDevState*, TGlobalUIState*) {
        return std::make_unique<test::FakeModule>(m, kModuleNameAIO, nullptr, &p);
    };
    return f;
}

// As the device's answer would set it: the program's own write under the variables' lock.
void SetByte(TVariable& variable, uint8_t value) {
    ProgramWrite(variable, [value](TVariable& v) { v.SetRawData(std::span<const uint8_t>(&value, 1), true); });
}

class ModuleSetup : public ::testing::Test, public AccessoryRig {
protected:
    ModuleSetup() : AccessoryRig(Line::Memory, Accessories()) {}
    FakeOBDModule& OBD() { return static_cast<FakeOBDModule&>(*setup->OBD()); }
    TBaseModule& AIO() { return *setup->AIO(); }
};

TEST_F(ModuleSetup, protocolsModulesAndFirstParents)
{
    struct Row {
        TBaseProtocol& protocol;
        uint8_t pc, mk, errorLength, extra;
    };
    TModuleSetup& s = *setup;
    const Row rows[] = {
        {s.ProtocolTesk(), 0xC3, 0xD3, 6, 50},     {s.ProtocolAdapter(), 0xC4, 0xD4, 6, 0},
        {s.ProtocolOBDcrc16(), 0xC4, 0xD4, 6, 0},  {s.ProtocolOBDcrc8(), 0xC3, 0xD3, 6, 0},
        {s.ProtocolAIOcrc16(), 0xC4, 0xD4, 6, 0},  {s.ProtocolAIOcrc8(), 0xC3, 0xD3, 6, 0},
        {s.ProtocolAdapterV1(), 0xC2, 0xD2, 4, 0}, {s.ProtocolBoot(), 0xBE, 0xBF, 6, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.pc));
        EXPECT_EQ(r.protocol.PreambPC(), r.pc);
        EXPECT_EQ(r.protocol.PreambMK(), r.mk);
        EXPECT_EQ(r.protocol.ErrFrameByte(), 0xEE);
        EXPECT_EQ(r.protocol.ErrFrameLen(), r.errorLength);
        EXPECT_EQ(r.protocol.PreambleDetectExtraBytes(), r.extra);
    }
    EXPECT_NE(dynamic_cast<TAdapterProtocol*>(&s.ProtocolOBDcrc16()), nullptr);

    std::vector<std::string> order;
    for (TBaseModule* m : manager.Modules()) order.push_back(m->ModuleName());
    EXPECT_EQ(order, (std::vector<std::string>{"Tesk", "Adapter", "OBD", "AIO", "AdapterV1", "Bootloader"}));
    EXPECT_EQ(Adapter().Parent(), &Tesk());
    EXPECT_EQ(OBD().Parent(), &Adapter());
    EXPECT_EQ(AIO().Parent(), &Adapter());
    EXPECT_EQ(AdapterV1().Parent(), &Tesk());
    EXPECT_EQ(Tesk().Parent(), nullptr);
    EXPECT_EQ(OBD().Protocol(), &s.ProtocolOBDcrc16());
    EXPECT_EQ(Tesk().Info().UpgraderFileExtension(), "*.uqa");
    EXPECT_EQ(Adapter().Info().UpgraderFileExtension(), "*.uqd");
    // The bootloader shares the controller's identity object itself.
    EXPECT_EQ(s.Bootloader().Device(), &Tesk().Info());
}

TEST_F(ModuleSetup, adapterOnlySwitchAndBack)
{
    SetAdapterOnly(true);
    EXPECT_FALSE(Tesk().Enabled());
    EXPECT_EQ(Adapter().Parent(), nullptr);
    EXPECT_EQ(AdapterV1().Parent(), nullptr);
    EXPECT_EQ(manager.DefaultModuleName(), "Adapter");

    SetAdapterOnly(false);
    EXPECT_TRUE(Tesk().Enabled());
    EXPECT_EQ(Adapter().Parent(), &Tesk());
    EXPECT_EQ(AdapterV1().Parent(), &Tesk());
    EXPECT_EQ(manager.DefaultModuleName(), "");
}

TEST_F(ModuleSetup, controllerWithBothFunctionsRunsThemInItsFraming)
{
    sim.UseControllerOnly();
    sim.Controller().identity.release = 'C';
    sim.Controller().identity.applicationType = 3;
    sim.Controller().identity.supportedModules = 3;
    sim.Controller().identity.compatBootVersion = 9;
    ASSERT_TRUE(Connect());

    EXPECT_TRUE(OBD().Enabled());
    EXPECT_EQ(OBD().Parent(), &Tesk());
    EXPECT_EQ(OBD().Protocol(), &setup->ProtocolOBDcrc8());
    EXPECT_TRUE(OBD().usedWithTesk);
    EXPECT_FALSE(OBD().usedWithAdapter);
    EXPECT_TRUE(AIO().Enabled());
    EXPECT_EQ(AIO().Parent(), &Tesk());
    EXPECT_EQ(AIO().Protocol(), &setup->ProtocolAIOcrc8());
    EXPECT_FALSE(Adapter().Enabled());
    EXPECT_FALSE(AdapterV1().Enabled());
    EXPECT_EQ(Tesk().Info().UpgraderFileExtension(), "*.uqc");
    // Neither adapter was asked: the plan had switched them off before their turn.
    EXPECT_TRUE(Sent(0xC4, cmdAdapterGetTest).empty());
    EXPECT_TRUE(Sent(0xC2, 0x01).empty());
}

// The route flags choose which OBD variables a settings file keeps; switching the module off
// leaves them as they were.
TEST_F(ModuleSetup, disabledOBDModuleKeepsItsRoute)
{
    TModulePlan plan;
    plan.obd = TModulePlacement{true, TPlanParent::Adapter};
    setup->Planner().Apply(plan);
    EXPECT_TRUE(OBD().usedWithAdapter);
    EXPECT_EQ(OBD().Protocol(), &setup->ProtocolOBDcrc16());

    plan.obd = TModulePlacement{};
    setup->Planner().Apply(plan);
    EXPECT_FALSE(OBD().Enabled());
    EXPECT_TRUE(OBD().usedWithAdapter);
    EXPECT_FALSE(OBD().usedWithTesk);

    plan.obd = TModulePlacement{true, TPlanParent::Tesk};
    setup->Planner().Apply(plan);
    EXPECT_TRUE(OBD().usedWithTesk);
    EXPECT_FALSE(OBD().usedWithAdapter) << "enabling sets the route afresh";
}

TEST_F(ModuleSetup, bootloaderWorksWithTheIdentityOfTheDeviceItServes)
{
    auto& boot = setup->Bootloader();
    SetByte(boot.UIState().TestCompatibleApplicationFamily(), 98);
    setup->ReconfigureModules("Bootloader", false);
    EXPECT_EQ(boot.Device(), &Adapter().Info());
    EXPECT_EQ(Tesk().Info().UpgraderFileExtension(), "*.uqa");

    SetByte(boot.UIState().TestCompatibleApplicationFamily(), 99);
    SetByte(boot.UIState().TestBootMainVersion(), 5);
    setup->ReconfigureModules("Bootloader", false);
    EXPECT_EQ(boot.Device(), &Tesk().Info());
    EXPECT_EQ(Tesk().Info().UpgraderFileExtension(), "*.uqb");

    boot.SetDevice(&Adapter().Info());
    setup->ReconfigureModules("default", true);
    EXPECT_EQ(boot.Device(), &Tesk().Info());
}

// A module the planner does not know asks for a plan from the polling thread: the error is
// recorded with its text, and the identity read that asked goes on.
TEST_F(ModuleSetup, unknownSenderIsRecordedAndDoesNotEndTheStep)
{
    ClearHistory();
    test::FakeModule stray(manager, "Stray");
    stray.Reconfigure();
    bool found = false;
    for (const std::string& line : HistoryLines())
        found = found || line.find("} Unknown module in ReconfigureModules: Stray") != std::string::npos;
    EXPECT_TRUE(found);
}

} // namespace
