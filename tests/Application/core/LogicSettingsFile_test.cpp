// Settings files through the application logic: saved from a connected controller and loaded
// back into it, and opened off-line, where the file's device identity comes with it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "AIO/ModuleAIO.h"
#include "Adapter/ModuleAdapter.h"
#include "Application/core/AccessoryHosts.h"
#include "LogicRig.h"
#include "Model/UserWrite.h"
#include "RunningWorker.h"
#include "Services/IniFile.h"
#include "Services/Translation.h"
#include "Tesk/TeskModule.h"
#include "TestFolder.h"
#include "TestPaths.h"

namespace tesk {
namespace {

struct LogicFileFixture : testing::Test {
    // Each test gets a new folder of its own; the destructor removes it through the error_code
    // overload, so cleanup does not throw.
    std::filesystem::path folder = NewTestFolder("tesk-logicfile-");
    std::string file = (folder / "settings.ddf").string();
    ~LogicFileFixture() override {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // Load request with the manager's file sections and the logic's releases; WriteWithoutQuestion
    // lets a connected load write to the device without asking.
    static TLoadConfigRequest Request(test::LogicRig& rig) {
        TLoadConfigRequest request{.Sections = rig.manager.PrepareFileSections()};
        request.Versions = rig.logic.Releases();
        request.WriteWithoutQuestion = true;
        return request;
    }
};

TEST_F(LogicFileFixture, onLine_savedSettingsGoBackIntoTheController) {
    test::LogicRig rig;
    rig.logic.Start();
    ASSERT_TRUE(rig.Connect());
    TModuleTesk& tesk = rig.logic.Setup().Tesk();
    // AppBasic is read first so that the saved file holds the device's values.
    ASSERT_TRUE(tesk.ReadConfiguration({"AppBasic"}));
    TVariable& injectors = rig.UI("ConfigGasInjectors");
    const int64_t saved = injectors.IntValue();
    std::string error;
    ASSERT_TRUE(rig.logic.SaveConfig(file, rig.manager.PrepareFileSections(), &error)) << error;

    // Writes a different value to the device, so only a successful load can bring saved back.
    UserSetIntValue(injectors, saved + 1);
    ASSERT_TRUE(tesk.WriteConfiguration({"AppBasic"}));
    const bool loaded = rig.logic.LoadConfig(file, Request(rig));
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
    ASSERT_TRUE(loaded);

    // Reads back from the controller, so the check is on the device and not just the UI.
    ASSERT_TRUE(tesk.ReadConfiguration({"AppBasic"}));
    EXPECT_EQ(rig.manager.InternalDevState().FindVariable("ConfigGasInjectors")->IntValue(), saved)
        << "the controller holds the file's value";
}

// A settings file's header and the product page are composed on the UI thread while the polling
// thread writes the identities on every connect: they read them under the variables' lock.
TEST_F(LogicFileFixture, productAndConfigInfoReadTheIdentitiesUnderTheVariablesLockBesideTheWorker) {
    if (!kLockChecks) GTEST_SKIP() << "built without lock checks";
    test::LogicRig rig;
    rig.logic.Start();
    ASSERT_TRUE(rig.Connect());
    // The eight identity texts of a settings file's header.
    const auto texts = [&rig] {
        const TConfigInfo config = rig.logic.PrepareConfigInfo();
        return std::vector<std::string>{config.Device, config.Version, config.CompileDate, config.CompileTime,
                                        config.VersionFirmware, config.FirmwareInfo, config.VersionAdapter, config.AdapterInfo};
    };
    const std::vector<std::string> before = texts();
    // Index 4 is VersionFirmware, which the connect has filled.
    ASSERT_NE(before[4], "");

    std::vector<TVariable*> written = rig.logic.Setup().Tesk().UIState().Variables();
    const TVariables& adapter = rig.logic.Setup().Adapter().UIState().Variables();
    written.insert(written.end(), adapter.begin(), adapter.end());
    // The stand-in takes the polling thread's place.
    rig.manager.TimerThread().SetEnabled(false);
    TRunningWorker worker(written);
    std::vector<std::string> after;
    // BrokenLockRule returns an empty text when the reads kept the lock rules, and the texts must
    // equal the ones read before the worker started.
    EXPECT_EQ(BrokenLockRule([&] { after = texts(); }), "");
    EXPECT_EQ(after, before);
}

// In every language: the version line keeps its "Bootloader:" word as the header resolver looks
// for it, so a file saved in Greek brings its boot version back too.
TEST_F(LogicFileFixture, offLine_theFileBringsItsControllerIdentityAndValues) {
    // Restores English when the test ends, also when an ASSERT leaves the loop early.
    struct English {
        ~English() { SetTranslationLanguage("en"); }
    } english;
    SetCatalogueDir(TESK_LOCALE_BUILD_DIR);
    for (const char* language : {"en", "el"}) {
        SetTranslationLanguage(language);
        int64_t saved = 0;
        std::string bootVersion;
        {
            // The online rig lives in its own block, so it is destroyed before the off-line rig
            // opens the file.
            test::LogicRig online;
            online.logic.Start();
            ASSERT_TRUE(online.Connect());
            TVariable& injectors = online.UI("ConfigGasInjectors");
            // One above the device's value, so a matching value after the load can only come from
            // the file.
            saved = injectors.IntValue() + 1;
            UserSetIntValue(injectors, saved);
            bootVersion = online.logic.Setup().Tesk().Info().GetBootFirmwareVersion(bfoFull);
            ASSERT_TRUE(online.logic.SaveConfig(file, online.manager.PrepareFileSections()));
        }
        test::LogicRig offline;
        // Off-line mode is set before Start, and the controller has no identity until a file gives
        // it one.
        offline.manager.SetOffLineMode(true);
        offline.logic.Start();
        const TModuleTesk& tesk = offline.logic.Setup().Tesk();
        ASSERT_FALSE(tesk.Info().HasInfoData());
        TLoadConfigRequest request = Request(offline);
        const bool loaded = offline.logic.LoadConfig(file, request);
        ASSERT_TRUE(loaded) << language;
        EXPECT_EQ(offline.UI("ConfigGasInjectors").IntValue(), saved) << language;
        EXPECT_TRUE(tesk.Info().HasInfoData()) << language;
        EXPECT_EQ(tesk.Info().AppReleaseVersion().IntValue(), 'K') << language;
        // A nonzero sum of main and release shows that the boot version was resolved and not left
        // at 0.
        EXPECT_NE(tesk.Info().BootMainVersion().IntValue() + tesk.Info().BootReleaseVersion().IntValue(), 0) << language;
        EXPECT_EQ(tesk.Info().GetBootFirmwareVersion(bfoFull), bootVersion) << language;
        // The last box reports the off-line load in the current language.
        ASSERT_FALSE(offline.ui.boxes.empty());
        EXPECT_THAT(offline.ui.boxes.back().text, testing::HasSubstr(Translate("Configuration is loaded into Off-line mode")))
            << language;
    }
}

// The after-load event comes once, after the shown page has taken the loaded values. A file that
// fails to load fires nothing.
TEST_F(LogicFileFixture, afterLoadEventFiresOnceAfterTheShownPageIsUpdated) {
    {
        // Saves a file from a connected controller; that rig is gone before the off-line one
        // starts.
        test::LogicRig online;
        online.logic.Start();
        ASSERT_TRUE(online.Connect());
        ASSERT_TRUE(online.logic.SaveConfig(file, online.manager.PrepareFileSections()));
    }
    test::LogicRig rig;
    rig.manager.SetOffLineMode(true);
    test::FakePage& page = rig.AddPage("PageA", 0);
    rig.logic.Start();
    ASSERT_TRUE(rig.logic.ChangePage("PageA", 0, ""));
    std::vector<std::vector<std::string>> pageCallsAtEvent;
    // Each event call records a copy of the page's calls at that moment.
    rig.logic.SetOnAfterLoadConfig([&] { pageCallsAtEvent.push_back(page.calls); });

    // A missing file fails before any event fires.
    EXPECT_FALSE(rig.logic.LoadConfig((folder / "missing.ddf").string(), Request(rig)));
    EXPECT_TRUE(pageCallsAtEvent.empty());
    // Cleared so that the copy shows only the calls made by the successful load.
    page.calls.clear();
    ASSERT_TRUE(rig.logic.LoadConfig(file, Request(rig)));
    ASSERT_EQ(pageCallsAtEvent.size(), 1u);
    EXPECT_THAT(pageCallsAtEvent.front(), testing::Contains("UpdateCyclicValues"));
    EXPECT_EQ(pageCallsAtEvent.front().back(), "UpdateCyclicValues") << "the event comes after the page's values";
}

TEST_F(LogicFileFixture, offLine_emulatorPointsLoadAsSavedWhateverThePointsBefore) {
    const std::array<double, 3> points{3.0, 4.0, 4.5};
    // Reads the X value of model points 0 to 2 on lambda input 1.
    const auto pointsOf = [](TUIStateAIO& ui) {
        std::array<double, 3> x{};
        for (int p = 0; p < 3; ++p) x[static_cast<size_t>(p)] = ui.GetLamEmuModelPoints(1, p).X().DoubleValue();
        return x;
    };
    const auto aioOf = [](test::LogicRig& rig) -> TUIStateAIO& {
        return dynamic_cast<TModuleAIO&>(*rig.logic.Setup().AIO()).UIState();
    };
    {
        test::LogicRig rig(DeviceAccessoryFactories());
        rig.manager.SetOffLineMode(true);
        rig.logic.Start();
        TUIStateAIO& ui = aioOf(rig);
        // Input 1 is switched to AIO_TYPE_IN1_Lambda_0_5V before the points are written.
        UserSetIntValue(rig.UI("AnalogInputType1"), AIO_TYPE_IN1_Lambda_0_5V);
        // The range-changing scope on input 1 stays open until the block ends, so the save happens
        // inside it.
        TUIStateAIO::TRangeChangingScope replacing(ui, 1);
        for (int p = 0; p < 3; ++p) UserSetDoubleValue(ui.GetLamEmuModelPoints(1, p).X(), points[static_cast<size_t>(p)]);
        ASSERT_EQ(pointsOf(ui), points);
        ASSERT_TRUE(rig.logic.SaveConfig(file, rig.manager.PrepareFileSections()));
    }
    // A fresh off-line rig, with whatever points it starts with, loads the file.
    test::LogicRig fresh(DeviceAccessoryFactories());
    fresh.manager.SetOffLineMode(true);
    fresh.logic.Start();
    ASSERT_TRUE(fresh.logic.LoadConfig(file, Request(fresh)));
    EXPECT_EQ(pointsOf(aioOf(fresh)), points);
    // Loading leaves no range change open, although the file was saved inside one.
    EXPECT_FALSE(aioOf(fresh).Lam1EmuRangeChanging());
}

} // namespace
} // namespace tesk
