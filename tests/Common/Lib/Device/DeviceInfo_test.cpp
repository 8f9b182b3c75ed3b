/*
 * Tests the device info object built over a main module and a variable list. It checks the
 * identity variables it creates with the module name as prefix, and how an identity answer fills
 * those variables and their texts. It also covers the rule for having info data, and the
 * registration in the supported devices list for as long as the object lives. Calls such as
 * firmware version and test go through to the main module.
 */
#include <gtest/gtest.h>

#include "Device/DeviceInfo.h"
#include "Simulator/SimDevices.h"

using namespace tesk;

namespace {

// Returns fixed texts and counts GetTest calls; name becomes the prefix of each variable created.
struct FakeMainModule : IDeviceMainModule {
    std::string name = "Tesk";
    int tests = 0;
    std::string GetModuleName() override { return name; }
    std::string GetOfflineAppFirmwareVersion() override { return "4.0K r0"; }
    std::string GetAppFirmwareVersion(TVersionAppFormatOption option) override { return option == foFull ? "full" : "other"; }
    std::string GetBootFirmwareVersion(TVersionBootFormatOption) override { return "boot"; }
    bool GetTest(bool repeat) override { ++tests; return repeat; }
    bool GetInfo() override { return true; }
    bool GoToBootloader() override { return false; }
};

// Builds a framed info answer from the given identity, the same way the identity tests do.
sim::Bytes InfoAnswer(const sim::SimIdentity& id)
{
    sim::SimController controller;
    controller.identity = id;
    return sim::BuildAnswer(sim::ControllerFraming(), 2, controller.InfoPayload());
}

} // namespace

TEST(DeviceInfo, CreatesTheIdentityVariablesInOrder)
{
    FakeMainModule module;
    TVariableList list;
    TDeviceInfo info(module, list);
    // Thirty variables are created in a fixed order; the asserted indexes and data lengths pin
    // that layout.
    ASSERT_EQ(list.VariableCount(), 30);
    EXPECT_EQ(list.GetVariable(0)->Name(), "TeskAppProductFamilyName");
    EXPECT_EQ(list.GetVariable(0)->Section(), "DevInfo");
    EXPECT_EQ(list.GetVariable(6)->Name(), "TeskAppDateCompilation");
    EXPECT_EQ(list.GetVariable(6)->DataLength(), 11);
    EXPECT_EQ(list.GetVariable(21)->Name(), "TeskTesterSerialNumber");
    EXPECT_EQ(list.GetVariable(21)->DataLength(), 4);
    EXPECT_EQ(list.GetVariable(29)->Name(), "TeskMinSoftVer_Build");
    EXPECT_FALSE(info.TesterProductName().ReadOnly());
    EXPECT_FALSE(info.TesterProductName().Persistable());
    EXPECT_FALSE(info.TesterSerialNumber().Persistable());
    EXPECT_TRUE(info.AppMainVersion().ReadOnly());

    FakeMainModule adapter;
    adapter.name = "Adapter";
    TDeviceInfo adapterInfo(adapter, list);
    // A second info appends its own block of thirty to the same list, so index 30 + 2 is the same
    // slot as index 2 in the first block.
    EXPECT_EQ(list.GetVariable(30 + 2)->Name(), "AdapterAppMainVersion");
}

TEST(DeviceInfo, IdentityRecordFillsTheVariablesAndTheirTexts)
{
    FakeMainModule module;
    TVariableList list;
    TDeviceInfo info(module, list);
    // The version texts come from these handlers, so they are installed before any record is read.
    info.AppMainVersion().SetOnValueToString(MakeHandler<&TDeviceInfo::FormatMainVersionAsString>());
    info.AppReleaseVersion().SetOnValueToString(MakeHandler<&TDeviceInfo::FormatReleaseVersionAsString>());
    EXPECT_FALSE(info.HasInfoData());
    // Before any record arrives, the release still formats as "0".
    EXPECT_EQ(info.AppReleaseVersion().Formatted(), "0");

    sim::SimIdentity id = sim::DefaultControllerIdentity();
    id.mainVersion = 0x40;
    id.release = 'F';
    id.serialNumber = 1234;
    ASSERT_TRUE(info.ReadIdentityRecord(InfoAnswer(id)));
    EXPECT_TRUE(info.HasInfoData());
    EXPECT_EQ(info.AppMainVersion().Formatted(), "4.0");
    EXPECT_EQ(info.AppReleaseVersion().Formatted(), "F");
    EXPECT_EQ(info.AppProductFamilyName().Formatted(), "Tesk");
    EXPECT_EQ(info.BootProductFamilyName().Formatted(), "Bootlader");
    EXPECT_EQ(info.AppDateCompilation().Formatted(), "2020-10-26");
    EXPECT_EQ(info.BootDateCompilation().Formatted(), "2019-03-15");
    EXPECT_EQ(info.AppTimeCompilation().StringValue(), "10:20:30");
    EXPECT_EQ(info.TesterSerialNumber().IntValue(), 1234);
    // The serial number text is padded to five digits, so 1234 shows as "01234".
    EXPECT_EQ(info.TesterSerialNumber().Formatted(), "01234");
    EXPECT_EQ(info.TesterProductionMonth().IntValue(), 3);
    EXPECT_EQ(info.BootMainVersion().IntValue(), 7);
}

// The date is shown from the stored text, which ends at the first zero byte: a date the device
// leaves empty or cuts short shows as nothing, not as zero bytes in a date.
TEST(DeviceInfo, DateOfAnEmptyOrShortTextShowsEmpty)
{
    FakeMainModule module;
    TVariableList list;
    TDeviceInfo info(module, list);
    sim::SimIdentity id = sim::DefaultControllerIdentity();
    ASSERT_TRUE(info.ReadIdentityRecord(InfoAnswer(id)));
    ASSERT_EQ(info.AppDateCompilation().Formatted(), "2020-10-26");

    sim::Bytes answer = InfoAnswer(id);
    // These 11 zero bytes match the date variable's length of 11.
    std::fill(answer.begin() + 16, answer.begin() + 27, 0);                // application date empty
    std::fill(answer.begin() + 40 + 6, answer.begin() + 51, 0);            // boot date cut after "Mar 15"
    ASSERT_TRUE(info.ReadIdentityRecord(answer));
    EXPECT_EQ(info.AppDateCompilation().Formatted(), "");
    EXPECT_EQ(info.BootDateCompilation().Formatted(), "");
}

TEST(DeviceInfo, ShortAnswerChangesNothing)
{
    FakeMainModule module;
    TVariableList list;
    TDeviceInfo info(module, list);
    sim::Bytes answer = InfoAnswer(sim::DefaultControllerIdentity());
    answer.resize(62);
    // A failed read writes nothing, so every variable keeps its all-zero raw data.
    EXPECT_FALSE(info.ReadIdentityRecord(answer));
    for (TVariable* v : list.Variables())
        EXPECT_TRUE(v->RawDataContainsOnly(0)) << v->Name();
}

TEST(DeviceInfo, HasInfoDataNeedsVersionAndRelease)
{
    FakeMainModule module;
    TVariableList list;
    TDeviceInfo info(module, list);
    struct Case {
        uint8_t main, release;
        bool has;
    };
    // Main version 0 or a release of 0 or '9' means no info data, while 'F' and 'a' both count.
    for (const Case& c : {Case{0x40, 'F', true}, Case{0x40, 'a', true}, Case{0, 'F', false}, Case{0x40, 0, false},
                          Case{0x40, '9', false}}) {
        info.AppMainVersion().SetIntValue(c.main);
        info.AppReleaseVersion().SetIntValue(c.release);
        EXPECT_EQ(info.HasInfoData(), c.has) << int(c.main) << " " << int(c.release);
    }
}

TEST(DeviceInfo, RegistersWhileItLivesAndForwardsToItsModule)
{
    FakeMainModule module;
    TVariableList list;
    // The devices list is shared by every test, so the test compares against the size before and
    // not an absolute count.
    const size_t before = SupportedDevices().DevicesList().size();
    {
        TDeviceInfo info(module, list);
        EXPECT_EQ(SupportedDevices().DevicesList().size(), before + 1);
        // Construction appends this object to the end of the list, and leaving the scope removes
        // it again.
        EXPECT_EQ(SupportedDevices().DevicesList().back(), &info);
        EXPECT_EQ(info.ModuleName(), "Tesk");
        EXPECT_EQ(info.GetAppFirmwareVersion(foFull), "full");
        EXPECT_EQ(info.GetBootFirmwareVersion(bfoMain), "boot");
        EXPECT_TRUE(info.GetTest(true));
        EXPECT_EQ(module.tests, 1);
        EXPECT_FALSE(info.GoToBootloader());
    }
    EXPECT_EQ(SupportedDevices().DevicesList().size(), before);
    // From {"D", "B"} the result is "D", and an empty list gives an empty text.
    EXPECT_EQ(TDeviceInfo::SelectMinimumVersion({"D", "B"}), "D");
    EXPECT_EQ(TDeviceInfo::SelectMinimumVersion({}), "");
}

TEST(DeviceInfo, BaudRateCodes)
{
    // Pins the numeric value of each baud rate code, so any renumbering of the list is caught.
    EXPECT_EQ(BR_UNKNOWN, 0);
    EXPECT_EQ(BR_9600, 1);
    EXPECT_EQ(BR_19200, 2);
    EXPECT_EQ(BR_38400, 3);
    EXPECT_EQ(BR_57600, 4);
    EXPECT_EQ(BR_115200, 5);
}
