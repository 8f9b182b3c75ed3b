// The bootloader module against the simulated controller and its bootloader: entering and
// leaving the bootloader, the identity answers by bootloader version, the actions, erase, factory
// data and the fast-update commands.
#include <gtest/gtest.h>

#include <algorithm>

#include "BootRig.h"

using namespace tesk;
using namespace tesk::sim;

namespace {

// Whether the simulator received a bootloader request with this command code.
bool Received(BootRig& rig, uint8_t command)
{
    const auto requests = rig.line.sim.Requests();
    return std::any_of(requests.begin(), requests.end(),
                       [&](const Bytes& r) { return r.size() > 2 && r[0] == 0xBE && r[2] == command; });
}

void EnterBootloader(BootRig& rig) { ASSERT_TRUE(rig.ConnectInBootloader()); }

// Changes the simulated identity under the simulator's lock.
template <class F>
void EditIdentity(BootRig& rig, F&& edit)
{
    rig.OnSim([&](SimController& c) { edit(c.identity); });
}

} // namespace

TEST(BootloaderSim, EntersTheBootloaderFromTheApplicationAndLeavesIt)
{
    BootRig rig;
    ASSERT_TRUE(rig.Connect());
    ASSERT_TRUE(rig.manager.DeviceCompatible());
    EXPECT_FALSE(rig.boot.ModuleCompatible());

    std::string error = "old";
    ASSERT_TRUE(rig.boot.PrepareBootloader(error));
    EXPECT_EQ(error, "");
    EXPECT_TRUE(rig.SimInBootloader());
    EXPECT_TRUE(rig.manager.BootloaderMode());
    EXPECT_FALSE(rig.manager.DeviceCompatible());
    EXPECT_TRUE(rig.boot.ModuleCompatible());
    EXPECT_FALSE(rig.boot.PrepareBootloaderInProgress());
    // The short identity reached the UI side, and the modules were re-planned for the bootloader.
    EXPECT_EQ(rig.boot.UIState().TestBootMainVersion().IntValue(), 7);
    EXPECT_EQ(rig.boot.UIState().TestBootReleaseVersion().IntValue(), 6);
    EXPECT_EQ(rig.boot.UIState().TestCompatibleApplicationFamily().IntValue(), 99);
    EXPECT_GT(rig.logic.CountOf("ReconfigureModules(Bootloader,"), 0);

    ASSERT_TRUE(rig.boot.PrepareApplication(error));
    EXPECT_EQ(error, "");
    EXPECT_FALSE(rig.SimInBootloader());
    EXPECT_FALSE(rig.manager.BootloaderMode());
    EXPECT_TRUE(rig.manager.DeviceCompatible());
    EXPECT_FALSE(rig.boot.PrepareApplicationInProgress());
    // An application answering clears the module's own flag on the next step.
    rig.boot.TimerThreadWorkStep();
    EXPECT_FALSE(rig.boot.InternalModuleCompatible());

    EXPECT_FALSE(rig.boot.PrepareApplication(error));
    EXPECT_EQ(error, "Bootloader error or device not connected");
}

TEST(BootloaderSim, ConnectingFindsABootloaderAndNoDeviceIsReported)
{
    BootRig rig;
    EnterBootloader(rig);
    EXPECT_TRUE(rig.logic.searchBootloaderModeWarning);
    EXPECT_EQ(rig.controller.Info().BootMainVersion().IntValue(), 7);

    rig.OnSim([](SimController& c) { c.present = false; });
    std::string error;
    EXPECT_FALSE(rig.boot.PrepareBootloader(error));
    EXPECT_EQ(error, "Bootloader does not respond.");
    EXPECT_FALSE(rig.manager.BootloaderMode());
}

TEST(BootloaderSim, IdentityAnswerFieldsFollowTheBootloaderVersion)
{
    struct Case {
        uint8_t release;
        int serviceMode;
        int minMajor;
        int noPetrolAdd;
    };
    // Byte 64 = hardware bits 0b010 | service bit: hardware type 2 always; the whole byte as the
    // service mode from 7.4; the minimum program version from 7.4; the petrol-add flag from 7.6.
    // The identity's own minimum, as the simulator reports it unless told otherwise.
    const int minMajor = SimIdentity{}.minSoftVersion[0];
    for (const Case& c : {Case{3, 0, 0, 0}, Case{4, 3, minMajor, 0}, Case{6, 3, minMajor, 1}}) {
        SCOPED_TRACE(c.release);
        BootRig rig;
        EditIdentity(rig, [&](SimIdentity& id) {
            id.bootReleaseVersion = c.release;
            id.hardwareVersion = 2;
            id.serviceMode = 1;
            id.noPetrolAdd = 1;
        });
        EnterBootloader(rig);
        TDeviceInfo& info = rig.controller.Info();
        EXPECT_EQ(info.BootReleaseVersion().IntValue(), c.release);
        EXPECT_EQ(info.HardwareType().IntValue(), 2);
        EXPECT_EQ(info.TesterServiceMode().IntValue(), c.serviceMode);
        EXPECT_EQ(info.MinSoftVer_Major().IntValue(), c.minMajor);
        EXPECT_EQ(info.TesterNoPetrolAdd().IntValue(), c.noPetrolAdd);
    }
}

TEST(BootloaderSim, ShortIdentityAnswersAreNotReadPastTheirEnd)
{
    BootRig rig;
    EnterBootloader(rig);
    TDeviceInfo& info = rig.controller.Info();
    const int hardwareType = info.HardwareType().IntValue();
    // The handlers run on the line's thread under the simulator's lock.
    rig.OnSim([](SimController& sim) {
        sim.identity.mainVersion = 0x51;
        sim.identity.bootInfoBits = 0x41;
        // 64 bytes: refused with a session error, nothing changes.
        sim.Boot().SetCommand(kCmdGetInfo, [&sim](const Request&) {
            return Reply::Answer(kCmdGetInfo, EncodeIdentityRecord(sim.identity));
        });
    });
    rig.manager.ClearSessionErrors();
    EXPECT_TRUE(rig.boot.GetInfo());
    EXPECT_NE(info.AppMainVersion().IntValue(), 0x51);
    EXPECT_EQ(rig.boot.DevState().BootInfoBitOptions().IntValue(), 0);
    const auto errors = rig.manager.SessionCommandErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "[B] Decode_GetInfo: [Answer] = 64, Offset = 3, Len = 64, Expected = 65");

    // 65 bytes: the record and the state byte; the check byte is not taken for the hardware type.
    rig.OnSim([](SimController& sim) {
        sim.Boot().SetCommand(kCmdGetInfo, [&sim](const Request&) {
            Bytes p = EncodeIdentityRecord(sim.identity);
            p.push_back(sim.identity.bootInfoBits);
            return Reply::Answer(kCmdGetInfo, p);
        });
    });
    EXPECT_TRUE(rig.boot.GetInfo());
    EXPECT_EQ(info.AppMainVersion().IntValue(), 0x51);
    EXPECT_EQ(rig.boot.DevState().BootInfoBitOptions().IntValue(), 0x41);
    EXPECT_EQ(info.HardwareType().IntValue(), hardwareType);
    EXPECT_EQ(rig.manager.SessionCommandErrorsCount(), 1);
}

TEST(BootloaderSim, EmergencyActions)
{
    BootRig rig;
    EditIdentity(rig, [](SimIdentity& id) { id.bootInfoBits = 0x81; });
    EnterBootloader(rig);
    EXPECT_TRUE(rig.boot.DoAction(doACT_BOOT_readEmergencyActive));
    EXPECT_TRUE(rig.boot.UIState().EmergencyActive().Enabled());
    EXPECT_EQ(rig.boot.GetEmergencyActiveStatus(), " [1/0/1]");
    EXPECT_TRUE(rig.boot.DoAction(doACT_BOOT_blockReturnUartTo9600));
    EXPECT_EQ(rig.OnSimBoot([](SimBootloader& b) { return b.actions; }), (std::vector<int>{1, 3}));

    // An unknown action is reported and sent all the same; the bootloader refuses it.
    rig.manager.ClearSessionErrors();
    EXPECT_FALSE(rig.boot.DoAction(9));
    const auto errors = rig.manager.SessionCommandErrors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0], "[B] Prepare_DoAction {case}: Param = 9");

    // A damaged application keeps the emergency state: no reset is tried.
    rig.OnSimBoot([](SimBootloader& b) { b.emergencyStuck = true; });
    rig.line.sim.ClearRequests();
    std::string error;
    EXPECT_FALSE(rig.boot.PrepareApplication(error));
    EXPECT_EQ(error, "Problem with restarting ECU.");
    EXPECT_FALSE(Received(rig, kCmdGoToBootloader));
    EXPECT_TRUE(rig.SimInBootloader());

    // The answer is decoded by the action it echoes: an unknown echo is named in the error.
    rig.OnSim([](SimController& c) {
        c.Boot().SetCommand(kBootDoAction, [](const Request&) { return Reply::Answer(kBootDoAction, {7, 0}); });
    });
    rig.manager.ClearSessionErrors();
    EXPECT_TRUE(rig.boot.DoAction(doACT_BOOT_readEmergencyActive));
    EXPECT_EQ(rig.manager.SessionCommandErrors(), (std::vector<std::string>{"[B] Decode_DoAction {case}: Param = 7"}));
}

TEST(BootloaderSim, EraseAnsweredByAnErrorFrameAndFirstTimeFlag)
{
    BootRig rig;
    bool error = true;
    uint8_t status = 9;
    EXPECT_FALSE(rig.boot.FlashMassErase(error, status));  // no bootloader yet: nothing sent
    EXPECT_FALSE(error);
    EXPECT_EQ(status, 0);

    EnterBootloader(rig);
    rig.line.sim.InjectFault({.kind = FaultKind::ErrorFrame, .requestStart = 0xBE, .command = kBootFlashMassErase});
    EXPECT_FALSE(rig.boot.FlashMassErase(error, status));
    EXPECT_TRUE(error);
    EXPECT_EQ(status, 0xEE);

    // The good path of erase (the same decoding) runs in every full update.
    EXPECT_TRUE(rig.boot.EepromSetFirstTimeFlag(error, status));
    EXPECT_FALSE(error);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(rig.OnSimBoot([](SimBootloader& b) { return b.firstTimeFlag; }));
}

TEST(BootloaderSim, FactoryDataAndSpecialArea)
{
    BootRig rig;
    EditIdentity(rig, [](SimIdentity& id) {
        id.productName = 6;
        id.serialNumber = 0x01020304;
        id.productionYear = 21;
        id.noPetrolAdd = 1;
    });
    EnterBootloader(rig);
    TDeviceInfo& info = rig.controller.Info();
    info.TesterNoPetrolAdd().SetIntValue(0);
    ASSERT_TRUE(rig.boot.FlashReadCommon1(7));
    EXPECT_EQ(info.TesterProductName().IntValue(), 6);
    EXPECT_EQ(info.TesterNoPetrolAdd().IntValue(), 1);
    ASSERT_TRUE(rig.boot.FlashReadCommon2());
    EXPECT_EQ(info.TesterSerialNumber().IntValue(), 0x01020304);
    EXPECT_EQ(info.TesterProductionYear().IntValue(), 21);

    info.TesterSerialNumber().SetIntValue(777);
    info.TesterKitType().SetIntValue(0);
    ASSERT_TRUE(rig.boot.FlashWriteCommon2());
    ASSERT_TRUE(rig.boot.FlashWriteCommon1(5));
    const SimIdentity written = rig.OnSim([](SimController& c) { return c.identity; });
    EXPECT_EQ(written.serialNumber, 777u);
    EXPECT_EQ(written.kitType, 0);

    ASSERT_TRUE(rig.boot.EepromWriteSpecialSector(1, {9, 8, 7, 6}));
    EXPECT_EQ(rig.OnSimBoot([](SimBootloader& b) { return b.specialArea[4]; }), 9);
    EXPECT_TRUE(rig.boot.EepromReadSpecialArea());
}

// Bootloaders 5 and 7 from release 4, 8 from 2 and 9 from 4 take the fast rate and go to the
// application; any other main version is not held back from the fast rate.
TEST(BootloaderSim, FastUpdateCommandsByBootloaderVersion)
{
    struct Case {
        uint8_t main, release;
        const char* required;
        bool goToApp;
    };
    for (const Case& c : {Case{7, 6, "", true}, Case{7, 3, " 7.4", false}, Case{8, 1, " 8.2", false},
                          Case{8, 2, "", true}, Case{6, 0, "", false}}) {
        SCOPED_TRACE(std::to_string(c.main) + "." + std::to_string(c.release));
        BootRig rig;
        EditIdentity(rig, [&](SimIdentity& id) {
            id.bootMainVersion = c.main;
            id.bootReleaseVersion = c.release;
        });
        EnterBootloader(rig);
        std::string required = "old";
        EXPECT_EQ(rig.boot.CheckFastUpdateAvailableMinVer(required), *c.required == 0);
        EXPECT_EQ(required, c.required);
        rig.line.sim.ClearRequests();
        const bool accepted = rig.boot.ChangeBaudRate(BR_38400);
        // Main version 6 is let through but its bootloader does not know the command.
        EXPECT_EQ(accepted, *c.required == 0 && c.goToApp);
        EXPECT_EQ(Received(rig, kBootChangeBaudRate), *c.required == 0);
        EXPECT_EQ(rig.OnSimBoot([](SimBootloader& b) { return b.acceptedBaudRate; }), accepted ? BR_38400 : 0);
        EXPECT_EQ(rig.boot.GoToAppService(), c.goToApp);
        EXPECT_EQ(Received(rig, kBootGoToAppService), c.goToApp);
        EXPECT_EQ(rig.SimInBootloader(), !c.goToApp);
    }
}
