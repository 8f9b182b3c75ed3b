// The controller module's identity texts and predicates, composed from its own identity variables.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Services/Common.h"
#include "Device/Manager.h"
#include "MemoryPort.h"
#include "Tesk/TeskModule.h"
#include "RunningWorker.h"

#include <functional>
#include <utility>

using namespace tesk;

namespace {

class TeskModuleIdentity : public ::testing::Test {
protected:
    std::shared_ptr<MemoryPort> memory = std::make_shared<MemoryPort>();
    // Members are built in declaration order, each from the one before it: the manager takes the
    // memory port, the protocol the manager's port, the module the manager and protocol, and the
    // info reference the module, so moving a declaration would hand a constructor an unbuilt
    // member.
    TManager manager{memory};
    TTeskProtocol protocol{manager.ComPort(), 0xC3, 0xD3, 0xEE, 6};
    TModuleTesk module{manager, protocol, nullptr, nullptr};
    // The module's own identity: every identity value the tests write goes through this reference,
    // and the module composes its texts and predicates from it.
    TDeviceInfo& info = module.Info();

    // Sets the module's and the manager's compatibility flags to one value, so each case starts
    // from a single consistent state whichever of the two flags a checked method consults.
    void Compatible(bool value) {
        module.SetModuleCompatible(value);
        manager.SetDeviceCompatible(value);
    }
    // Stores the release letter as its character code through uint8_t, so Release('K') and
    // SetIntValue('K') give the same stored value.
    void Release(char release) { info.AppReleaseVersion().SetIntValue(static_cast<uint8_t>(release)); }
    // Writes a UI-side state variable by name, the side the full-version and full-info texts and
    // the work-type predicates read from.
    void Ui(const char* name, int value) { module.UIState().Var(name).SetIntValue(value); }
    void MinimumSoftware(int major, int minor, int release, int build) {
        info.MinSoftVer_Major().SetIntValue(major);
        info.MinSoftVer_Minor().SetIntValue(minor);
        info.MinSoftVer_Release().SetIntValue(release);
        info.MinSoftVer_Build().SetIntValue(build);
    }
};

} // namespace

TEST_F(TeskModuleIdentity, VersionTextsFromTheIdentity) {
    // A main version of 0x40 shows as its two hex digits: "4.0" where a dot is asked for and "40"
    // where not.
    info.AppMainVersion().SetIntValue(0x40);
    info.AppReleaseVersion().SetIntValue('K');
    info.AppRevisionVersion().SetIntValue(3);
    info.BootMainVersion().SetIntValue(7);
    info.BootReleaseVersion().SetIntValue(4);
    info.BootRevisionVersion().SetIntValue(2);

    // The release letter follows the main version and the revision is prefixed by "r", so 0x40,
    // 'K' and 3 give "4.0K r3".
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
    // The offline text keeps the main version and release but shows revision 0, not the stored 3.
    EXPECT_EQ(module.GetOfflineAppFirmwareVersion(), "4.0K r0");
}

TEST_F(TeskModuleIdentity, OneLineTextsReadTheIdentityAndTheUISide) {
    info.TesterApplicationType().SetIntValue(3);
    info.TesterHardwareCylinders().SetIntValue(1);
    info.TesterEmulatorType().SetIntValue(1);
    info.TesterProductName().SetIntValue(5);
    info.TesterKitType().SetIntValue(1);
    info.AppMainVersion().SetIntValue(0x40);
    Release('K');
    // The four UI-side values at 1 make up the "1111" group of the version string below.
    for (const char* n : {"AppHardwareOptions", "AppHardwareVersion", "AppSoftOptions", "AppDeviceType"}) Ui(n, 1);
    // Both values of the flag give the same text for this identity.
    EXPECT_EQ(module.GetFullVersionString(true), "311 1111 40K Teskv1 [5] ");
    EXPECT_EQ(module.GetFullVersionString(false), "311 1111 40K Teskv1 [5] ");

    struct SerialCase { int serial; bool separators; const char* text; };
    info.TesterProductionMonth().SetIntValue(3);
    info.TesterProductionYear().SetIntValue(20);
    // The serial is zero-padded to five digits (1234 gives "01234"), and a longer one keeps its
    // last five (123456 gives "23456"). Product name 5 follows as "05", then month and year as
    // "0320"; separators add the dashes.
    for (const SerialCase& c : {SerialCase{1234, true, "01234-05-0320"}, SerialCase{1234, false, "01234050320"},
                                SerialCase{123456, false, "23456050320"}}) {
        info.TesterSerialNumber().SetIntValue(c.serial);
        EXPECT_EQ(module.GetFullSN(c.separators), c.text) << c.serial;
    }

    info.TesterSerialNumber().SetIntValue(1234);
    info.TesterProductionDay().SetIntValue(15);
    info.TesterEmulatorType().SetIntValue(5);
    info.HardwareType().SetIntValue(1);
    // The comma operator runs the three UI writes in order, giving the OBD test version 1, 2, 3
    // that appears as "1.2r3".
    Ui("TestAppOBDMainVersion", 1), Ui("TestAppOBDReleaseVersion", 2), Ui("TestAppOBDRevisionVersion", 3);
    // With an unknown info type both parts fall back to "(unknown)", even though serial and
    // hardware are set.
    EXPECT_EQ(module.GetFullInfo(fitUnknown), "Serial number: (unknown)  |  Hardware: (unknown)");
    // The hardware part carries hardware type 1, the emulator text "62RL" for emulator type 5, and
    // the production date as day/month/year, 15/03/20.
    EXPECT_EQ(module.GetFullInfo(fitBootloader), "Serial number: 01234050320  |  Hardware: 1 62RL 4 15/03/20");
    // The application form appends the OBD test version "1.2r3", a second version "0.0r0", and a
    // group of three UI values.
    EXPECT_EQ(module.GetFullInfo(fitApplication),
              "Serial number: 01234050320  |  Hardware: 1 62RL 4 15/03/20   1.2r3 0.0r0  |  1 1 1");
    // With device type DT_TESK_XS128 both version parts disappear and the last group starts with 2
    // instead of 1.
    Ui("AppDeviceType", DT_TESK_XS128);
    EXPECT_EQ(module.GetFullInfo(fitApplication), "Serial number: 01234050320  |  Hardware: 1 62RL 4 15/03/20  |  2 1 1");
}

TEST_F(TeskModuleIdentity, CodeTextsAndEdition) {
    struct Case { int productName, type; bool shortText; const char* text; };
    // The short text depends on the product name (type 3 gives "EZU" for product 5 but "PRO" for
    // product 1), while the long text "PRO/EZU" does not. Type 1 has an empty short text but "std"
    // as its long one, and an unknown type such as 7 gives "ERROR[7]".
    for (const Case& c : {Case{5, 3, true, "EZU"}, Case{1, 3, true, "PRO"}, Case{5, 4, true, "EZU+"}, Case{5, 3, false, "PRO/EZU"},
                          Case{1, 1, true, ""}, Case{1, 1, false, "std"}, Case{1, 7, true, "ERROR[7]"}}) {
        info.TesterProductName().SetIntValue(c.productName);
        EXPECT_EQ(module.GetApplicationTypeString(c.type, c.shortText), c.text) << c.productName << " " << c.type;
        // The identity variable shows its short text through the module.
        info.TesterApplicationType().SetIntValue(c.type);
        // The formatted text is refreshed explicitly before it is compared, so it reflects the
        // value just set.
        info.TesterApplicationType().UpdateFormatted();
        // Only short texts are compared, because the variable's formatted form is the short one.
        if (c.shortText) {
            EXPECT_EQ(info.TesterApplicationType().Formatted(), c.text);
        }
    }
    info.TesterProductName().SetIntValue(5);
    // The custom product version follows the product name: 5 gives CPV_ZELT_KOVA and 12 gives
    // CPV_ORVAN_ZELT_VQZ.
    EXPECT_EQ(module.GetCustomProductVersion(), CPV_ZELT_KOVA);
    info.TesterProductName().SetIntValue(12);
    EXPECT_EQ(module.GetCustomProductVersion(), CPV_ORVAN_ZELT_VQZ);
    EXPECT_EQ(module.GetProductNameString(0, true), "PROD");
    EXPECT_EQ(module.GetEmulatorTypeString(6, false), "59RL");

    // ChooseVersion takes the first entry with a space in front, so two candidates give " 4.0K"
    // and an empty list a lone space.
    EXPECT_EQ(module.ChooseVersion({"4.0J"}), " 4.0J");
    EXPECT_EQ(module.ChooseVersion({"4.0K", "5.0K"}), " 4.0K");
    EXPECT_EQ(module.ChooseVersion({}), " ");
}

TEST_F(TeskModuleIdentity, ApplicationTypeValidOnlyForTheFourKnownTypes) {
    // Type 0 and type 5 bracket the valid range 1..4, so the loop checks both neighbours of the
    // valid types.
    for (int type = 0; type <= 5; ++type) {
        info.TesterApplicationType().SetIntValue(type);
        std::string supported;
        EXPECT_EQ(module.CheckApplicationTypeValid(supported), type >= 1 && type <= 4) << type;
        // The list of supported types is filled on every call, whether the stored type is valid or
        // not.
        EXPECT_EQ(supported, "std, PLUS, PRO/EZU, PRO+/EZU+");
    }
}

TEST_F(TeskModuleIdentity, ProgramOlderThanTheFirmwareMinimumIsIncompatible) {
    struct Case { char release; bool compatible; int minimum[4]; const char* minimumText; bool incompatible; };
    for (const Case& c : {Case{'D', true, {4, 0, 11, 0}, "4.0.11.0", true}, Case{'D', true, {4, 0, 10, 4}, "4.0.10.4", false},
                          Case{'K', true, {4, 0, 10, 5}, "4.0.10.5", true}, Case{'D', true, {4, 1, 0, 0}, "4.1.0.0", true},
                          Case{'D', true, {3, 9, 99, 9}, "3.9.99.9", false}, Case{'C', true, {4, 0, 11, 0}, "4.0.11.0", false},
                          Case{'D', false, {4, 0, 11, 0}, "4.0.11.0", false}}) {
        Compatible(c.compatible);
        Release(c.release);
        MinimumSoftware(c.minimum[0], c.minimum[1], c.minimum[2], c.minimum[3]);
        std::string strF, strS;
        EXPECT_EQ(module.IncompatibleFirmwareSoftware(strF, strS, "4.0.10.4"), c.incompatible) << c.release;
        // Both texts are given even when the rule does not apply.
        EXPECT_EQ(strF, c.minimumText);
        EXPECT_EQ(strS, "4.0.10.4");
    }
    std::string strF, strS;
    MinimumSoftware(0, 0, 0, 0);
    EXPECT_FALSE(module.IncompatibleFirmwareSoftware(strF, strS));
    EXPECT_EQ(strS, ProgramVersionInfo().FileVersion);
}

TEST_F(TeskModuleIdentity, PredicatesNeedACompatibleController) {
    using Predicate = bool (TModuleTesk::*)();
    // The predicate holds for the values first..last of its variable and for no neighbour.
    struct Case { const char* name; std::function<void(int)> set; int first, last; Predicate predicate; bool gated; };
    // The application-type predicates read the device-side variable, so cases write it there
    // rather than through Ui.
    auto testApp = [this](int v) { module.DevState().Var("TestAppApplicationType").SetIntValue(v); };
    auto workType = [this](int v) { Ui("RealSystemWorkType", v); };
    const Case cases[] = {
        {"ServiceMode", [this](int v) { info.TesterServiceMode().SetIntValue(v); }, 1, 1, &TModuleTesk::ServiceModeActive, true},
        {"NoPetrolAdd", [this](int v) { info.TesterNoPetrolAdd().SetIntValue(v); }, 1, 1, &TModuleTesk::NoPetrolAddActive, true},
        {"Standard", testApp, 1, 1, &TModuleTesk::AppTypeStandard, true},
        {"Plus", testApp, 2, 2, &TModuleTesk::AppTypePlus, true},
        {"Pro_G", testApp, 3, 3, &TModuleTesk::AppTypePro_G, true},
        {"Pro_XDG", testApp, 4, 4, &TModuleTesk::AppTypePro_XDG, true},
        {"Normal", workType, 0, 0, &TModuleTesk::WorkTypeNormalActive, true},
        {"Calibration", workType, 1, 1, &TModuleTesk::WorkTypeCalibrationActive, true},
        {"AutoSetup", workType, 2, 2, &TModuleTesk::WorkTypeAutoSetupActive, true},
        {"GasInjsEfficiencyTest", workType, 3, 3, &TModuleTesk::WorkTypeGasInjsEfficiencyTestActive, true},
        {"AutoSetupWithCalibration", workType, 4, 4, &TModuleTesk::WorkTypeAutoSetupWithCalibrationActive, true},
        {"EmulatorRL", [this](int v) { info.TesterEmulatorType().SetIntValue(v); }, 5, 6, &TModuleTesk::EmulatorRL, false},
    };
    // Each case checks the values that hold, the neighbour on each side, and then the first value
    // again with the controller incompatible. Every predicate except EmulatorRL must then turn
    // false, while EmulatorRL keeps holding.
    for (const Case& c : cases) {
        Compatible(true);
        for (int v = c.first; v <= c.last; ++v) {
            c.set(v);
            EXPECT_TRUE((module.*c.predicate)()) << c.name << " " << v;
        }
        for (int other : {c.first - 1, c.last + 1}) {
            // A neighbour below zero is skipped, so for Normal (value 0) only 1 is tried.
            if (other < 0) continue;
            c.set(other);
            EXPECT_FALSE((module.*c.predicate)()) << c.name << " " << other;
        }
        // Restores a value for which the predicate held, so a false result below can come only
        // from the compatibility gate.
        c.set(c.first);
        Compatible(false);
        EXPECT_EQ((module.*c.predicate)(), !c.gated) << c.name << " not compatible";
    }
    // The work type is the UI side's, the application type the device side's.
    Compatible(true);
    // The device side says calibration (1) and the UI side normal (0); the normal predicate still
    // holds, which shows it reads the UI side.
    module.DevState().Var("RealSystemWorkType").SetIntValue(1);
    Ui("RealSystemWorkType", 0);
    EXPECT_TRUE(module.WorkTypeNormalActive());
    // Device side 0 and UI side 2: AppTypePlus is false, which shows it reads the device side.
    testApp(0);
    Ui("TestAppApplicationType", 2);
    EXPECT_FALSE(module.AppTypePlus());
}

TEST_F(TeskModuleIdentity, FastCommunicationFromReleaseFOnACompatibleController) {
    struct Case { char release; bool compatible; bool available; };
    // Release 'F' and later allow fast communication, and a lowercase 'f' counts like 'F'. Release
    // 'E', or an incompatible controller, does not.
    for (const Case& c : {Case{'E', true, false}, Case{'F', true, true}, Case{'f', true, true}, Case{'F', false, false}}) {
        Compatible(c.compatible);
        Release(c.release);
        EXPECT_EQ(module.CheckFastCommunicationAvailable(), c.available) << c.release << c.compatible;
    }
}

// The pages and the caption ask for these texts on the UI thread while the polling thread writes the
// identity on every connect: each reads under the variables' lock, and still gives the identity's
// texts. An unlocked read of a variable the running worker wrote fails the lock checks at once.
TEST_F(TeskModuleIdentity, IdentityTextsAndPredicatesReadUnderTheVariablesLockBesideTheWorker) {
    // Without lock checks a missing lock would go unnoticed, so the test has nothing to prove.
    if (!kLockChecks) GTEST_SKIP() << "built without lock checks";
    Compatible(true);
    // The worker writes exactly the identity the expected texts below are built from, so each read
    // must give the same text however it interleaves with the writes.
    TRunningWorker worker(module.UIState().Variables(), [this] {
        info.AppMainVersion().SetIntValue(0x40);
        Release('K');
        info.AppRevisionVersion().SetIntValue(3);
        info.BootMainVersion().SetIntValue(7);
        info.BootReleaseVersion().SetIntValue(4);
        info.BootRevisionVersion().SetIntValue(2);
        info.TesterApplicationType().SetIntValue(3);
        info.TesterProductName().SetIntValue(5);
        info.TesterEmulatorType().SetIntValue(5);
        info.TesterSerialNumber().SetIntValue(1234);
        info.TesterProductionMonth().SetIntValue(3);
        info.TesterProductionYear().SetIntValue(20);
        MinimumSoftware(4, 0, 11, 0);
    });
    // BrokenLockRule returns the text of a broken lock rule. A bare ByteValue outside the lock
    // names the variable, which proves the checks are live before the texts are tried.
    EXPECT_THAT(BrokenLockRule([this] { (void)info.AppMainVersion().ByteValue(); }),
                ::testing::HasSubstr("\"TeskAppMainVersion\" read without the variables' lock"));

    std::string strF, strS, supported;
    const std::pair<const char*, std::function<std::string()>> reads[] = {
        {"GetAppFirmwareVersion", [&] { return module.GetAppFirmwareVersion(foFull); }},
        {"GetBootFirmwareVersion", [&] { return module.GetBootFirmwareVersion(bfoFull); }},
        {"HasInfoData", [&] { return std::to_string(info.HasInfoData()); }},
        {"DeviceReleaseText", [&] { return module.DeviceReleaseText(); }},
        {"CheckMinReleaseVersion", [&] { return std::to_string(module.CheckMinReleaseVersion("K")); }},
        {"GetFullSN", [&] { return module.GetFullSN(true); }},
        {"GetFullVersionString", [&] { return module.GetFullVersionString(true); }},
        {"GetFullInfo", [&] { return module.GetFullInfo(fitApplication).substr(0, 29); }},
        {"GetApplicationTypeString", [&] { return module.GetApplicationTypeString(3, true); }},
        {"GetCustomProductVersion", [&] { return std::to_string(module.GetCustomProductVersion() == CPV_ZELT_KOVA); }},
        {"CheckApplicationTypeValid", [&] { return std::to_string(module.CheckApplicationTypeValid(supported)); }},
        {"EmulatorRL", [&] { return std::to_string(module.EmulatorRL()); }},
        {"IncompatibleFirmwareSoftware",
         [&] { return std::to_string(module.IncompatibleFirmwareSoftware(strF, strS, "4.0.10.4")) + " " + strF; }},
    };
    // Expected texts, in the order of the reads. GetFullInfo is cut to its first 29 characters so
    // only the serial part is compared.
    const char* expected[] = {"4.0K r3", "7.4 r2", "1", "K", "1", "01234-05-0320", "305 0000 40K UNK [5-PROD] 62RL",
                              "Serial number: 01234050320  |", "EZU", "1", "1", "1", "1 4.0.11.0"};
    for (size_t k = 0; k < std::size(reads); ++k) {
        std::string text;
        // An empty result means the read broke no lock rule; the text itself is checked on the
        // next line.
        EXPECT_EQ(BrokenLockRule([&] { text = reads[k].second(); }), "") << reads[k].first;
        EXPECT_EQ(text, expected[k]) << reads[k].first;
    }
}
