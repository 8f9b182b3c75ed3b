// The controller module's version texts, composed from its own identity variables.
#include <gtest/gtest.h>

#include "Manager.h"
#include "MemoryPort.h"
#include "Tesk/TeskModule.h"

using namespace tesk;

TEST(TeskModuleIdentity, VersionTextsFromTheIdentity) {
    auto memory = std::make_shared<MemoryPort>();
    TManager manager{memory};
    TTeskProtocol protocol{manager.ComPort(), 0xC3, 0xD3, 0xEE, 6};
    TModuleTesk module{manager, protocol, nullptr, nullptr};
    TDeviceInfo& info = module.Info();
    info.AppMainVersion().SetIntValue(0x40);
    info.AppReleaseVersion().SetIntValue('K');
    info.AppRevisionVersion().SetIntValue(3);
    info.BootMainVersion().SetIntValue(7);
    info.BootReleaseVersion().SetIntValue(4);
    info.BootRevisionVersion().SetIntValue(2);

    EXPECT_EQ(module.GetAppFirmwareVersion(foFull), "4.0K r3");
    EXPECT_EQ(module.GetAppFirmwareVersion(foMainRelease), "40K");
    EXPECT_EQ(module.GetAppFirmwareVersion(foMainVersion), "4.0");
    EXPECT_EQ(module.GetAppFirmwareVersion(foMain), "40");
    EXPECT_EQ(module.GetAppFirmwareVersion(foMainVerRelease), "4.0K");
    EXPECT_EQ(module.GetBootFirmwareVersion(bfoFull), "7.4 r2");
    EXPECT_EQ(module.GetBootFirmwareVersion(bfoVersion), "7.4");
    EXPECT_EQ(module.GetBootFirmwareVersion(bfoMain), "74");
    // The identity hands the same texts on for its module.
    EXPECT_EQ(info.GetAppFirmwareVersion(foFull), "4.0K r3");
    EXPECT_EQ(module.GetOfflineAppFirmwareVersion(), "4.0K r0");
}
