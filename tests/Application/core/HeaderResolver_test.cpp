/*
 * Checks that THeaderResolver turns the key=value identity lines reported by a controller or an
 * adapter into TControllerHeader and TAdapterHeader fields, and that its static converters read
 * version, emulator and cylinder tokens. ResolveHeader takes a list of lines and returns false
 * when a line's layout runs past its end; values resolved before that point stay. Controller() and
 * Adapter() expose the results, and the compatibility and ProPlus flags are queried afterwards.
 * FillTeskInfoData then copies a resolved controller into a device's info and UI state, and a fuzz
 * entry feeds hostile and random bytes through the same path.
 */
#include "Application/core/HeaderResolver.h"

#include "Device/DeviceInfo.h"

#include "SettingsFileRig.h"
#include "TeskWiredRig.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace tesk;

namespace {

// PRO+ version line; the word "PRO+:" puts one more space-separated token before "4.0E" than
// kStandard has, where "4.0E" is token 3 counting from 0.
const std::string kProPlus =
    "VersionFirmware=Tesk - Zelt PRO+: 4.0E r3, 2020-10-26, 12:34:56 | Bootloader: 2.1 r4, 2019-01-02, 01:02:03";
const std::string kStandard =
    "VersionFirmware=Tesk - Zelt: 4.0E r3, 2020-10-26, 12:34:56 | Bootloader: 2.1 r4, 2019-01-02, 01:02:03";
// Details line: serial token, bar, hardware fields with two module versions, bar, three
// application numbers.
const std::string kFirmwareInfo =
    "FirmwareInfo=Serial number: 12345010620 | Hardware: 3 94R 6 15/06/20 1.2r3 2.0r1 | 7 8 9";
const std::string kAdapter =
    "VersionAdapter=Adapter - Orvan DIVe2: 1.0B r5, 2021-02-03, 04:05:06 | Bootloader: 1.2 r0, 2020-01-01, 00:00:00";
// The adapter's details carry one module version, 1.1r2, where the controller's carry two.
const std::string kAdapterInfo = "AdapterInfo=Serial number: 54321020721 | Hardware: 2 03/07/21 1.1r2 | 4 5 6";

TEST(HeaderResolver, proPlusControllerWithDetails) {
    THeaderResolver r;
    // A save-date line sits beside the two identity lines and does not make the call fail.
    ASSERT_TRUE(r.ResolveHeader({"SaveDate=2020-01-01 10:00:00", kProPlus, kFirmwareInfo}));
    TControllerHeader expected;
    expected.BootCompatFamily = 99;
    expected.TesterProductName = 1;
    expected.TesterAppType = 4;
    // Version 4.0E r3 gives main 0x40, release 'E' and revision 3; the boot part 2.1 r4 gives 2, 1
    // and 4.
    expected.DeviceMainVer = 0x40;
    expected.DeviceReleaseVer = 'E';
    expected.DeviceRevisionVer = 3;
    expected.CompilationDate = "2020-10-26";
    expected.CompilationTime = "12:34:56";
    expected.DeviceBootMainVer = 2;
    expected.DeviceBootReleaseVer = 1;
    expected.DeviceBootRevisionVer = 4;
    expected.DeviceBootCompilationDate = "2019-01-02";
    expected.DeviceBootCompilationTime = "01:02:03";
    // The serial token 12345010620 is expected to yield serial 12345, month 6 and year 20, and
    // 15/06/20 gives day 15.
    expected.TesterSerialNum = 12345;
    expected.TesterProdMonth = 6;
    expected.TesterProdYear = 20;
    expected.HardwareType = 3;
    expected.TesterEmulatorType = 2;
    expected.TesterHardCyls = 2;
    expected.TesterProdDay = 15;
    // OBD 1.2r3 and AIO 2.0r1 fill the two module triples; 7 8 9 after the second bar are device
    // type, soft options and hard options.
    expected.TesterOBDMainVer = 1;
    expected.TesterOBDRelVer = 2;
    expected.TesterOBDRevVer = 3;
    expected.TesterAIOMainVer = 2;
    expected.TesterAIORelVer = 0;
    expected.TesterAIORevVer = 1;
    expected.AppDeviceType = 7;
    expected.AppSoftOptions = 8;
    expected.AppHardOptions = 9;
    EXPECT_EQ(r.Controller(), expected);
    // With both module versions present, AIO and OBD compatibility hold; no adapter line was
    // given.
    EXPECT_TRUE(r.AIOCompatible());
    EXPECT_TRUE(r.OBDCompatible());
    EXPECT_TRUE(r.ProPlus());
    EXPECT_FALSE(r.AdapterCompatible());
}

TEST(HeaderResolver, standardProductTakesTheVersionFromToken3) {
    THeaderResolver r;
    ASSERT_TRUE(r.ResolveHeader({kStandard}));
    // The standard product resolves app type 4 for PRO+ but 1 here, and without a details line
    // none of the three flags is set.
    EXPECT_EQ(r.Controller().TesterAppType, 1);
    EXPECT_EQ(r.Controller().DeviceMainVer, 0x40);
    EXPECT_EQ(r.Controller().DeviceRevisionVer, 3);
    EXPECT_FALSE(r.AIOCompatible() || r.OBDCompatible() || r.ProPlus());
}

TEST(HeaderResolver, shortOrForeignLinesLeaveTheirValuesEmpty) {
    THeaderResolver r;
    // Thirteen tokens: no function versions, the whole line is skipped.
    ASSERT_TRUE(r.ResolveHeader({kStandard, "FirmwareInfo=Serial number: 12345010620 | Hardware: 3 94R 6 15/06/20 | 7 8 9"}));
    // Every value of the refused details line stays 0, the numbers after its second bar included.
    EXPECT_EQ(r.Controller().TesterSerialNum, 0);
    EXPECT_EQ(r.Controller().HardwareType, 0);
    EXPECT_EQ(r.Controller().AppSoftOptions, 0);

    // A bootloader word in another language: versions 0, date and time still from the end.
    ASSERT_TRUE(r.ResolveHeader(
        {"VersionFirmware=Tesk - Zelt: 4.0E r3, 2020-10-26, 12:34:56 | Avviatore: 2.1 r4, 2019-01-02, 01:02:03"}));
    EXPECT_EQ(r.Controller().DeviceBootMainVer, 0);
    EXPECT_EQ(r.Controller().DeviceBootRevisionVer, 0);
    EXPECT_EQ(r.Controller().DeviceBootCompilationDate, "2019-01-02");
    EXPECT_EQ(r.Controller().DeviceBootCompilationTime, "01:02:03");

    // Adapter details without the adapter's version line are not read.
    ASSERT_TRUE(r.ResolveHeader({kAdapterInfo}));
    EXPECT_FALSE(r.AdapterCompatible());
    EXPECT_EQ(r.Adapter().TesterSerialNum, 0);
}

TEST(HeaderResolver, adapterIdentity) {
    THeaderResolver r;
    ASSERT_TRUE(r.ResolveHeader({kAdapter, kAdapterInfo}));
    const TAdapterHeader& a = r.Adapter();
    // Adapter version 1.0B r5 resolves like the controller's, to 0x10, 'B' and 5; its boot family
    // is 98 where the controller's is 99.
    EXPECT_EQ(a.BootCompatFamily, 98);
    EXPECT_EQ(a.TesterProductName, 2);
    EXPECT_EQ(a.TesterAppType, 1);
    EXPECT_EQ(a.DeviceMainVer, 0x10);
    EXPECT_EQ(a.DeviceReleaseVer, 'B');
    EXPECT_EQ(a.DeviceRevisionVer, 5);
    EXPECT_EQ(a.CompilationDate, "2021-02-03");
    EXPECT_EQ(a.DeviceBootMainVer, 1);
    EXPECT_EQ(a.DeviceBootReleaseVer, 2);
    EXPECT_EQ(a.TesterSerialNum, 54321);
    EXPECT_EQ(a.TesterProdMonth, 7);
    EXPECT_EQ(a.TesterProdYear, 21);
    EXPECT_EQ(a.HardwareType, 2);
    // The adapter's hardware field 2 03/07/21 holds no emulator or cylinder token, yet both
    // resolve to 1.
    EXPECT_EQ(a.TesterEmulatorType, 1);
    EXPECT_EQ(a.TesterHardCyls, 1);
    EXPECT_EQ(a.TesterProdDay, 3);
    EXPECT_EQ(a.TesterOBDRelVer, 1);
    EXPECT_EQ(a.TesterOBDRevVer, 2);
    EXPECT_EQ(a.AppDeviceType, 4);
    EXPECT_EQ(a.AppHardOptions, 6);
    // A resolved adapter header sets adapter and OBD compatibility.
    EXPECT_TRUE(r.AdapterCompatible());
    EXPECT_TRUE(r.OBDCompatible());
}

TEST(HeaderResolver, tokenConverters) {
    struct Case {
        std::string token;
        int main, rel, rev;
    } modules[] = {{"1.2r3", 1, 2, 3}, {"12.34r56", 12, 34, 56}, {".2r3", 0, 0, 0}, {"1.2", 1, 0, 0}, {"", 0, 0, 0}};
    for (const Case& c : modules) {
        EXPECT_EQ(THeaderResolver::ResolveModuleMainVersion(c.token), c.main) << c.token;
        EXPECT_EQ(THeaderResolver::ResolveModuleRelVersion(c.token), c.rel) << c.token;
        EXPECT_EQ(THeaderResolver::ResolveModuleRevVersion(c.token), c.rev) << c.token;
    }
    // The revision is read from the digits after r and stops at the comma: "r3," gives 3, a bare
    // comma 0.
    EXPECT_EQ(THeaderResolver::ResolveDeviceRevisionVersion("r12"), 12);
    EXPECT_EQ(THeaderResolver::ResolveDeviceRevisionVersion("r3,"), 3);
    EXPECT_EQ(THeaderResolver::ResolveDeviceRevisionVersion(","), 0);
    EXPECT_EQ(THeaderResolver::ResolveDeviceMainVersion("4"), 0x40) << "a short token reads no further";
    EXPECT_EQ(THeaderResolver::ResolveDeviceReleaseVersion(""), 0);
    // Emulator letters are case-sensitive: "59RL" gives 6, the same letters in lower case give 0.
    EXPECT_EQ(THeaderResolver::ResolveEmulatorType("59RL"), 6);
    EXPECT_EQ(THeaderResolver::ResolveEmulatorType("59rl"), 0);
    EXPECT_EQ(THeaderResolver::ResolveHardwareCylinders("8"), 3);
    EXPECT_EQ(THeaderResolver::ResolveBootCompatFamily("Bootloader"), 1);
}

TEST(HeaderResolver, fillsTheControllersIdentityAndUIState) {
    TeskWiredRig rig('K');
    THeaderResolver r;
    ASSERT_TRUE(r.ResolveHeader({kProPlus, kFirmwareInfo}));
    // Writes into the rig's device info and UI state; compile dates are reformatted, so 2020-10-26
    // becomes "Oct 26 2020".
    r.FillTeskInfoData(rig.module->Info(), &rig.ui);
    const TDeviceInfo& info = rig.module->Info();
    EXPECT_EQ(info.TesterApplicationType().IntValue(), 4);
    EXPECT_EQ(info.AppMainVersion().IntValue(), 0x40);
    EXPECT_EQ(info.AppReleaseVersion().IntValue(), 'E');
    EXPECT_EQ(info.AppDateCompilation().StringValue(), "Oct 26 2020");
    EXPECT_EQ(info.BootDateCompilation().StringValue(), "Jan 02 2019");
    EXPECT_EQ(info.TesterSerialNumber().IntValue(), 12345);
    EXPECT_EQ(info.TesterProductionDay().IntValue(), 15);
    // Module versions and options that the device info does not hold land in UI variables, found
    // by name.
    EXPECT_EQ(rig.ui.FindVariable("TestAppAIOMainVersion")->IntValue(), 2);
    EXPECT_EQ(rig.ui.FindVariable("AppHardwareOptions")->IntValue(), 9);
    EXPECT_FALSE(rig.ui.Modified()) << "the program's own change, not the user's";
}

// A longer translated "Serial number:" moves the bar so that the options lie past the line.
TEST(HeaderResolver, layoutThatRunsPastTheLineIsRefused) {
    THeaderResolver r;
    // The longer translated serial label adds tokens, so the second bar and the three application
    // numbers fall past the line's end and the call returns false.
    EXPECT_FALSE(r.ResolveHeader(
        {kProPlus, "FirmwareInfo=Numero di serie del dispositivo: 12345010620 | Hardware: 3 94R 6 15/06/20 1.2r3 2.0r1"}));
    // kProPlus comes before the refused line in the same list and has already been resolved.
    EXPECT_EQ(r.Controller().TesterAppType, 4) << "what was resolved before stays";
    // An adapter pair fails the same way and leaves the adapter not compatible.
    EXPECT_FALSE(r.ResolveHeader({kAdapter, "AdapterInfo=Numero di serie del: 54321020721 | Hardware: 2 03/07/21 1.1r2 | 4"}));
    EXPECT_FALSE(r.AdapterCompatible());
}

TEST(HeaderResolver, hostileLinesAndRandomBytesAreHarmless) {
    // Empty, repeated or runaway separators, an unterminated quote, a run of 5000 spaces, a
    // lower-case key and oversized numbers.
    const std::vector<std::string> hostile = {
        "VersionFirmware=: : : : : : : :",
        "VersionFirmware=a b c d e f g h",
        "VersionFirmware=Tesk - : \"unterminated quote x y z w v",
        "VersionFirmware=Tesk - Zelt PRO+: 4 r , , | Bootloader: . r",
        "FirmwareInfo=| | | | | | | | | | | | | |",
        "FirmwareInfo=a | b c d e f g h i j k l m",
        "VersionAdapter=" + std::string(5000, ' ') + "x",
        "AdapterInfo=s n: 1 | h: 2 3 4 | 5 6 7 8 9",
        "=", "", "VersionFirmware", "versionfirmware=Tesk - Zelt: 9.9Z r999999999999, x, y | Bootloader: 9 r9, d, t",
    };
    for (const std::string& line : hostile) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(line.data());
        // Each hostile line must make the fuzz entry return true, and the line is printed as the
        // failure message.
        EXPECT_TRUE(test::FuzzHeaderResolver(bytes, line.size())) << line;
    }
    // Fixed seed, so the 500 random inputs are the same on every run and a failure can be
    // reproduced.
    std::mt19937 random(110);
    // Letters of the keys, the separators used in the lines above, digits, r, a quote and a
    // newline, so random strings often come close to valid lines.
    const std::string alphabet = "VersionFirmwareAdapterInfo=|:., r0123456789-\"\n";
    for (int i = 0; i < 500; ++i) {
        std::string input;
        // Each input is 0 to 299 characters long.
        for (int k = static_cast<int>(random() % 300); k > 0; --k) input += alphabet[random() % alphabet.size()];
        EXPECT_TRUE(test::FuzzHeaderResolver(reinterpret_cast<const uint8_t*>(input.data()), input.size())) << input;
    }
}

} // namespace
