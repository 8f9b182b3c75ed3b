// The controller's settings-file, factory-settings, firmware-update plan, recorder and language
// commands against the in-process simulator.
#include "TestPaths.h"
#include "ControllerRig.h"
#include "FakeBoundControl.h"
#include "TestFolder.h"
#include "Model/UserWrite.h"

#include "Application/core/ControllerActions.h"
#include "Application/core/Custom.h"
#include "Binding/BindingEngine.h"
#include "Recorder/DataRecorder.h"
#include "Services/IniFile.h"
#include "Services/Resources.h"
#include "Services/Translation.h"
#include "Simulator/SimTesk.h"
#include "Tesk/TeskCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace tesk {
namespace {

using test::ControllerRig;
namespace fs = std::filesystem;

bool HasSection(const std::string& path, const std::string& section) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("[" + section + "]", 0) == 0) return true;
    return false;
}

bool SimGot(ControllerRig& rig, int action) {
    return rig.sim.Locked([&](sim::Simulator& s) {
        const auto& a = s.Controller().tesk->actions;
        return std::find(a.begin(), a.end(), action) != a.end();
    });
}

class ControllerFiles : public ::testing::Test {
protected:
    ~ControllerFiles() override {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path folder = NewTestFolder("controller-files-");
    std::string PathOf(const std::string& name) const { return (folder / name).string(); }
    std::string Folder() const { return folder.string() + "/"; }
};

TEST_F(ControllerFiles, SaveWritesTheDeviceSectionsAndRemembersTheFile) {
    ControllerRig rig;
    rig.Start();
    ASSERT_TRUE(rig.manager.DeviceCompatible());
    rig.ui.filePaths.push_back(PathOf("car.ddf"));

    EXPECT_TRUE(rig.controller->PerformSaveConfigFile());

    ASSERT_EQ(rig.ui.fileDialogs.size(), 1u);
    EXPECT_TRUE(rig.ui.fileDialogs[0].save);
    EXPECT_EQ(rig.ui.fileDialogs[0].request.DefaultExt, "ddf");
    EXPECT_TRUE(HasSection(PathOf("car.ddf"), "AppBasic"));
    EXPECT_EQ(rig.controller->LastOpenSaveConfigPath(), PathOf("car.ddf"));
    EXPECT_EQ(rig.controller->LastOpenSaveConfigFileName(), "car.ddf");
    EXPECT_EQ(rig.config.ProgramDataDir(), Folder());
    EXPECT_FALSE(rig.manager.WritingSettingsToFile());
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes[0].text;
    EXPECT_TRUE(rig.controller->TimerMainEnabled());
}

TEST_F(ControllerFiles, SaveRefusalsAndFailuresAreToldAndKeepThePreviousFile) {
    ControllerRig rig;
    rig.Start();
    rig.ui.filePaths.push_back(PathOf("first.ddf"));
    ASSERT_TRUE(rig.controller->PerformSaveConfigFile());

    // Cancelled dialog: nothing said, nothing changed.
    EXPECT_FALSE(rig.controller->PerformSaveConfigFile());
    EXPECT_TRUE(rig.ui.boxes.empty());

    // A folder that does not exist: the error is reported, the last file stays the saved one.
    rig.ui.filePaths.push_back(PathOf("missing/second.ddf"));
    EXPECT_FALSE(rig.controller->PerformSaveConfigFile());
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_NE(rig.ui.boxes[0].text.find("Error while saving configuration file."), std::string::npos);
    EXPECT_EQ(rig.controller->LastOpenSaveConfigPath(), PathOf("first.ddf"));
    EXPECT_EQ(rig.controller->LastOpenSaveConfigFileName(), "first.ddf");

    // Unwritten changes that the main window could not write: no file, and the user is told why.
    rig.logic.UIState()->SetModified(true);
    rig.ui.filePaths.push_back(PathOf("third.ddf"));
    EXPECT_FALSE(rig.controller->PerformSaveConfigFile());
    EXPECT_FALSE(fs::exists(PathOf("third.ddf")));
    ASSERT_EQ(rig.ui.boxes.size(), 2u);
    EXPECT_EQ(rig.ui.boxes[1].text,
              "Settings were not saved to a file.\r\n\r\nThe changed settings could not be written to the device first.");
}

TEST_F(ControllerFiles, OffLineSaveWithoutOBDAndInOutTabsWarnsOfAnInvalidFile) {
    ControllerRig rig;
    rig.config.OfflineMode = true;
    rig.Start();
    TSectionNames sections{snAppBasic, snOBDSettings, snAIOSettings, snAIOLam1Emulation};
    std::string warning;
    rig.controller->CheckFileSections(sections, warning);
    EXPECT_EQ(sections, (TSectionNames{snAppBasic}));
    EXPECT_EQ(warning, "");

    TSectionNames noBasic{snAppStrategies};
    rig.controller->CheckFileSections(noBasic, warning);
    EXPECT_EQ(warning, "Saved file is probably invalid");

    rig.ui.filePaths.push_back(PathOf("offline.ddf"));
    EXPECT_TRUE(rig.controller->PerformSaveConfigFile());
    EXPECT_TRUE(fs::exists(PathOf("offline.ddf")));
    EXPECT_FALSE(HasSection(PathOf("offline.ddf"), "OBDSettings"));
    EXPECT_FALSE(HasSection(PathOf("offline.ddf"), "AIOSettings"));
}

TEST_F(ControllerFiles, LoadBringsSavedValuesBackOnlineAndOffLine) {
    for (const bool offLine : {false, true}) {
        SCOPED_TRACE(offLine ? "off-line" : "on-line");
        ControllerRig rig;
        rig.config.OfflineMode = offLine;
        rig.Start();
        TVariable& v = *rig.Tesk().UIState().FindVariable("ConfigCylindersCount");
        const int saved = v.IntValue();
        rig.ui.filePaths.push_back(PathOf(offLine ? "off.ddf" : "on.ddf"));
        ASSERT_TRUE(rig.controller->PerformSaveConfigFile());
        const int edited = saved == 4 ? 6 : 4;
        UserSetIntValue(v, edited);
        rig.logic.UIState()->SetModified(false);

        rig.controller->Execute("ActFileLoadConfigFile"); // dialog cancelled
        EXPECT_EQ(v.IntValue(), edited);
        rig.ui.filePaths.push_back(PathOf(offLine ? "off.ddf" : "on.ddf"));
        rig.ui.defaultAnswer = mrYes;
        rig.controller->Execute("ActFileLoadConfigFile");
        ASSERT_EQ(rig.ui.fileDialogs.size(), 3u);
        EXPECT_FALSE(rig.ui.fileDialogs[2].save);
        EXPECT_EQ(v.IntValue(), saved);
        EXPECT_FALSE(rig.manager.ReadingSettingsFromFile());
    }
}

TEST_F(ControllerFiles, FactoryResetLoadsTheStandardFileBeforeReleaseF) {
    // A standard file whose values differ from the device's.
    std::string standard;
    {
        ControllerRig rig;
        rig.config.OfflineMode = true;
        rig.Start();
        rig.ui.filePaths.push_back(PathOf("Default_KOVA.ddf"));
        ASSERT_TRUE(rig.controller->PerformSaveConfigFile());
        standard = PathOf("Default_KOVA.ddf");
    }
    for (const char release : {'E', 'F'}) {
        SCOPED_TRACE(release);
        ControllerRig rig;
        rig.sim.Locked([&](sim::Simulator& s) { s.Controller().identity.release = release; });
        rig.controller->SetDefaultConfigFileLPG(standard);
        rig.Start();
        ASSERT_TRUE(rig.manager.DeviceCompatible());
        rig.ui.filePaths.push_back(PathOf("mine.ddf"));
        ASSERT_TRUE(rig.controller->PerformSaveConfigFile());
        rig.ui.answers = {mrYes};
        rig.ui.defaultAnswer = mrYes;
        rig.controller->Execute("ActFactorySettings");
        EXPECT_TRUE(SimGot(rig, doACT_APP_resetEepromFirmware));
        EXPECT_EQ(rig.ui.boxes[0].text, "Caution! Program will write default settings into device. Save?");
        // The standard file is remembered by name only: the user's folder stays the dialogs' start.
        EXPECT_EQ(rig.controller->LastOpenSaveConfigPath(), PathOf("mine.ddf"));
        EXPECT_EQ(rig.controller->LastOpenSaveConfigFileName(), release == 'E' ? standard : "mine.ddf");
        EXPECT_FALSE(rig.manager.ResettingDeviceSettings());
        EXPECT_TRUE(rig.manager.DeviceCompatible());
    }
}

TEST_F(ControllerFiles, FactoryResetRefusalsAndFailures) {
    ControllerRig rig;
    rig.Start();
    // No to the question: nothing sent.
    rig.ui.answers = {mrNo};
    EXPECT_FALSE(rig.controller->FactorySettingsFirmwareUserExecute());
    EXPECT_FALSE(SimGot(rig, doACT_APP_resetEepromFirmware));

    // A device that stops answering: the reset is reported as failed. Polling stops first, or a
    // poll that finds no answer could drop the connection before the reset is even sent.
    rig.ui.answers = {mrYes};
    rig.manager.TimerThread().SetEnabled(false);
    rig.answering = false;
    EXPECT_FALSE(rig.controller->FactorySettingsFirmwareUserExecute());
    ASSERT_GE(rig.ui.boxes.size(), 3u);
    EXPECT_EQ(rig.ui.boxes[2].text, "Factory settings could not be written into the device.\r\n\r\nGAS ECU");

    // A missing standard file.
    rig.answering = true;
    EXPECT_FALSE(rig.controller->FileLoadConfigResource(PathOf("none.ddf"), false, dtoAllOptions));
    EXPECT_EQ(rig.ui.boxes.back().text,
              "Error while reading configuration file.\r\n\r\n" + PathOf("none.ddf") + " - file not found!");
}

TEST_F(ControllerFiles, CancelledSaveBeforeAnUpdateLeavesNoReloadPlan) {
    ControllerRig rig;
    rig.Start();
    rig.ui.filePaths.push_back(PathOf("before.ddf"));
    ASSERT_TRUE(rig.controller->PerformSaveConfigFile());

    int result = mrNone;
    rig.ui.answers = {mrYes};
    rig.controller->SaveSettingsFileQuestion(true, result); // dialog cancelled
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(rig.controller->RestoreConfigType(), rctNone);
    EXPECT_EQ(rig.controller->LastOpenSaveConfigPath(), PathOf("before.ddf"));
    EXPECT_EQ(rig.ui.boxes[0].text,
              "Attention! Update process will write default settings into Gas ECU.\r\nIt is recommended to save "
              "settings to a file and load them back after update.\r\n\r\nSave current settings to file?");

    // A failed write drops the plan too.
    rig.ui.answers = {mrYes};
    rig.ui.filePaths.push_back(PathOf("missing/x.ddf"));
    rig.controller->SaveSettingsFileQuestion(true, result);
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(rig.controller->RestoreConfigType(), rctNone);
    EXPECT_EQ(rig.controller->LastOpenSaveConfigPath(), PathOf("before.ddf"));
    result = mrNone;
    rig.controller->RestoreSettingsFileQuestion(true, result);
    EXPECT_EQ(result, mrNone);
}

TEST_F(ControllerFiles, SavedSettingsAreReloadedAfterAnUpdate) {
    ControllerRig rig;
    rig.Start();
    int result = mrNone;
    rig.ui.answers = {mrYes};
    rig.ui.filePaths.push_back(PathOf("update.ddf"));
    rig.controller->SaveSettingsFileQuestion(true, result);
    EXPECT_EQ(result, mrYes);
    EXPECT_EQ(rig.controller->RestoreConfigType(), rctDevice);

    rig.ui.answers = {mrYes};
    rig.ui.defaultAnswer = mrYes;
    rig.ui.filePaths.push_back(PathOf("update.ddf"));
    rig.controller->RestoreSettingsFileQuestion(true, result);
    EXPECT_EQ(result, mrYes);
    EXPECT_EQ(rig.controller->RestoreConfigType(), rctNone);
    ASSERT_EQ(rig.ui.fileDialogs.size(), 2u);
    EXPECT_EQ(rig.ui.fileDialogs[1].request.FileName, "update.ddf");
    const auto asked = std::find_if(rig.ui.boxes.begin(), rig.ui.boxes.end(),
                                    [](const auto& b) { return b.caption == "Load settings after update"; });
    ASSERT_NE(asked, rig.ui.boxes.end());
    EXPECT_EQ(asked->text, "Update finished successfully.\r\n\r\nLoad settings saved before Gas ECU update?");
}

// ---------------------------------------------------------------- recorder and language

class ControllerRecorder : public ControllerFiles {
protected:
    ControllerRecorder() {
        rig.Start();
        // The samples are the test's own: no polling step may add one.
        rig.logic.restoreThread = false;
        rig.controller->TimerThreadStop("test");
        recorder.SetManager(&rig.manager);
        recorder.PrepareSettings(false);
        rig.controller->SetDataRecorder(&recorder);
    }
    ~ControllerRecorder() override { recorder.SetManager(nullptr); }
    void Samples(int n) {
        std::lock_guard lock(rig.manager.AtomicSection());
        for (int i = 0; i < n; ++i) recorder.AddSample();
    }
    ControllerRig rig;
    TDataRecorder recorder{&rig.common};
};

TEST_F(ControllerRecorder, StartAndStopSwitchTheirActions) {
    auto& actions = rig.controller->Actions();
    rig.controller->Execute("ActRecordStart");
    EXPECT_TRUE(recorder.Recording());
    EXPECT_TRUE(actions.Checked("ActRecordStart"));
    EXPECT_FALSE(actions.Visible("ActRecordStart"));
    EXPECT_TRUE(actions.Visible("ActRecordStop"));
    EXPECT_TRUE(actions.Enabled("ActRecordStop"));
    rig.controller->Execute("ActRecordStop");
    EXPECT_FALSE(recorder.Recording());
    EXPECT_FALSE(actions.Checked("ActRecordStart"));
    EXPECT_TRUE(actions.Visible("ActRecordStart"));
    EXPECT_FALSE(actions.Visible("ActRecordStop"));
    EXPECT_FALSE(actions.Enabled("ActRecordStop"));
}

// Recording stops by itself where a longer recording would not load back: the next tick turns the
// actions to stopped and tells the user once; Record then is refused at once with the same
// warning, and the recording saves and loads back whole.
TEST_F(ControllerRecorder, ARecordingFullToTheLimitsStopsSaysSoAndLoadsBack) {
    recorder.SetLimits(TRecordingLimits{kRecordingSetSamples + kRecordingBlockSamples + 4});
    auto& actions = rig.controller->Actions();
    rig.controller->Execute("ActRecordStart");
    Samples(6);
    EXPECT_EQ(recorder.DataCount(), 4);
    EXPECT_FALSE(recorder.Recording());
    rig.Tick();
    rig.Tick();
    EXPECT_FALSE(actions.Checked("ActRecordStart"));
    EXPECT_TRUE(actions.Visible("ActRecordStart"));
    EXPECT_FALSE(actions.Enabled("ActRecordStop"));
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_EQ(rig.ui.boxes[0].type, TMsgDlgType::mtWarning);
    EXPECT_EQ(rig.ui.boxes[0].text, "The recording has stopped: it holds as much as a recording file can load back. "
                                    "What it holds is kept; save it, then clear the recorder to record on.");
    // Record again without clearing: refused at once, the same way.
    rig.controller->Execute("ActRecordStart");
    EXPECT_FALSE(recorder.Recording());
    EXPECT_FALSE(actions.Checked("ActRecordStart"));
    EXPECT_FALSE(actions.Enabled("ActRecordStop"));
    ASSERT_EQ(rig.ui.boxes.size(), 2u);
    EXPECT_EQ(rig.ui.boxes[1].text, rig.ui.boxes[0].text);

    rig.ui.filePaths.push_back(PathOf("full.rec"));
    rig.controller->Execute("ActRecordSave");
    rig.ui.filePaths.push_back(PathOf("full.rec"));
    rig.controller->Execute("ActRecordLoad");
    EXPECT_EQ(recorder.DataCount(), 4);
    EXPECT_EQ(rig.ui.boxes.size(), 2u) << rig.ui.boxes.back().text;
}

// The recorder as the program hooks it up: in the full program (the controller's, the OBD and the
// analog in/out channels), or in the one for the OBD adapter alone (far fewer channels).
class ProgramRecorder {
public:
    explicit ProgramRecorder(bool adapterAlone) : rig("/nonexistent/ttyUSB9", true, nullptr, true) {
        rig.config.OfflineMode = true;
        rig.logic.SetAdapterStandalone(adapterAlone);
        rig.Start();
        recorder.SetManager(&rig.manager);
        recorder.PrepareSettings(false);
        rig.controller->SetDataRecorder(&recorder);
    }
    ~ProgramRecorder() { recorder.SetManager(nullptr); }
    void Samples(int n) {
        std::lock_guard lock(rig.manager.AtomicSection());
        for (int i = 0; i < n; ++i) recorder.AddSample();
    }
    void Execute(const std::string& action, const std::string& path) {
        rig.ui.filePaths.push_back(path);
        rig.controller->Execute(action);
    }
    ControllerRig rig;
    TDataRecorder recorder{&rig.common};
};

// Whatever either program saves loads whole in both: a recording that stopped at the limits in
// one loads in the other, and what that one saves of it loads back in the first.
TEST_F(ControllerFiles, ARecordingAtTheLimitsLoadsWholeInTheProgramWithOtherChannels) {
    const TRecordingLimits limits{400};
    for (const bool adapterAloneRecords : {true, false}) {
        SCOPED_TRACE(adapterAloneRecords ? "the adapter-alone program records" : "the full program records");
        ProgramRecorder from(adapterAloneRecords);
        ProgramRecorder to(!adapterAloneRecords);
        ASSERT_GT(std::max(from.recorder.CurrentVariables().Count(), to.recorder.CurrentVariables().Count()),
                  2 * std::min(from.recorder.CurrentVariables().Count(), to.recorder.CurrentVariables().Count()));
        from.recorder.SetLimits(limits);
        to.recorder.SetLimits(limits);
        from.rig.controller->Execute("ActRecordStart");
        from.Samples(500);
        ASSERT_FALSE(from.recorder.Recording()) << "stopped at the limits";
        const int saved = from.recorder.DataCount();
        from.Execute("ActRecordSave", PathOf("full.rec"));
        to.Execute("ActRecordLoad", PathOf("full.rec"));
        EXPECT_EQ(to.recorder.DataCount(), saved);
        to.Execute("ActRecordSave", PathOf("again.rec"));
        from.Execute("ActRecordLoad", PathOf("again.rec"));
        EXPECT_EQ(from.recorder.DataCount(), saved);
        for (const ProgramRecorder* program : {&from, &to})
            for (const auto& box : program->rig.ui.boxes)
                EXPECT_EQ(box.text.find("too large"), std::string::npos) << box.text;
    }
}

TEST_F(ControllerRecorder, SavingARunningRecordingLosesAndRepeatsNoSample) {
    rig.controller->Execute("ActRecordStart");
    Samples(3);
    rig.ui.filePaths.push_back(PathOf("run.rec"));
    rig.controller->Execute("ActRecordSave");
    EXPECT_TRUE(recorder.Recording());
    Samples(2);
    EXPECT_EQ(recorder.DataCount(), 5);

    // The file holds the three samples taken before the save.
    TDataRecorder other(&rig.common);
    other.SetManager(&rig.manager);
    other.PrepareSettings(false);
    TOrderArray order{};
    const bool read = other.ReadBuffer(PathOf("run.rec"), order);
    other.SetManager(nullptr);
    recorder.SetManager(&rig.manager);
    ASSERT_TRUE(read);
    EXPECT_EQ(other.DataCount(), 3);

    // Loading stops the recording through the Stop command.
    rig.ui.filePaths.push_back(PathOf("run.rec"));
    rig.controller->Execute("ActRecordLoad");
    EXPECT_FALSE(recorder.Recording());
    EXPECT_FALSE(rig.controller->Actions().Checked("ActRecordStart"));
    EXPECT_EQ(recorder.DataCount(), 3);
}

TEST_F(ControllerRecorder, ClearingARunningRecordingRestartsIt) {
    rig.controller->Execute("ActRecordStart");
    Samples(4);
    rig.ui.answers = {mrNo, mrYes};
    rig.controller->Execute("ActRecordClear");
    EXPECT_EQ(recorder.DataCount(), 4);
    rig.controller->Execute("ActRecordClear");
    EXPECT_EQ(rig.ui.boxes[1].text, "Clear recorder buffer?");
    EXPECT_TRUE(recorder.Recording());
    Samples(1);
    EXPECT_EQ(recorder.DataCount(), 1);
}

TEST_F(ControllerRecorder, TheRecordingDialogsOfferBothTypesAndRememberTheFolder) {
    rig.ui.filePaths.push_back(PathOf("a.rec"));
    rig.controller->Execute("ActRecordSave"); // empty buffer: the recorder reports it
    ASSERT_EQ(rig.ui.fileDialogs.size(), 1u);
    const TFileDialogRequest& first = rig.ui.fileDialogs[0].request;
    ASSERT_EQ(first.Filters.size(), 2u);
    EXPECT_EQ(first.Filters[1].Pattern, "*.reca");
    EXPECT_EQ(first.FilterIndex, 0);
    rig.logic.SetAdapterStandalone(true);
    rig.controller->Execute("ActRecordLoad"); // cancelled
    const TFileDialogRequest& second = rig.ui.fileDialogs[1].request;
    EXPECT_EQ(second.FilterIndex, 1);
    EXPECT_EQ(second.DefaultExt, "reca");
    EXPECT_EQ(second.Folder, Folder());
    EXPECT_EQ(second.FileName, "a.rec");
    rig.logic.SetAdapterStandalone(false);
}

// Closing asks about a recording that was never saved, after the settings: Yes saves it through
// the Save command (a cancelled save keeps the program open), No lets it go, Cancel keeps the
// program open. A saved or loaded recording asks nothing until a sample is added, and a view
// dialog's close never asks.
TEST_F(ControllerRecorder, ClosingAsksToSaveARecordingThatWasNeverSaved) {
    const std::string question = "The recording is not saved. Save it?";
    auto close = [this](bool mainWindow = true) {
        rig.ui.boxes.clear();
        return rig.controller->FormCloseQuery(mainWindow);
    };
    EXPECT_TRUE(close()) << "nothing recorded";
    EXPECT_TRUE(rig.ui.boxes.empty());
    rig.controller->Execute("ActRecordStart");
    Samples(3);
    EXPECT_TRUE(close(false));
    EXPECT_TRUE(rig.ui.boxes.empty());

    const struct {
        int answer;
        const char* file; // chosen in the save dialog; empty cancels it
        bool closes;
    } cases[] = {{mrCancel, "", false}, {mrYes, "", false}, {mrNo, "", true}, {mrYes, "drive.rec", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        rig.ui.answers = {c.answer};
        if (*c.file) rig.ui.filePaths.push_back(PathOf(c.file));
        EXPECT_EQ(close(), c.closes);
        ASSERT_EQ(rig.ui.boxes.size(), 1u);
        EXPECT_EQ(rig.ui.boxes[0].text, question);
    }
    EXPECT_TRUE(fs::exists(PathOf("drive.rec")));
    EXPECT_TRUE(close());
    EXPECT_TRUE(rig.ui.boxes.empty()) << "saved";
    Samples(1);
    rig.ui.answers = {mrCancel};
    EXPECT_FALSE(close()) << "a sample after the save";

    rig.ui.filePaths.push_back(PathOf("drive.rec"));
    rig.controller->Execute("ActRecordLoad");
    EXPECT_TRUE(close());
    EXPECT_TRUE(rig.ui.boxes.empty()) << "loaded";

    // Off-line the settings question comes first.
    rig.controller->Execute("ActRecordStart");
    Samples(2);
    rig.controller->MarkDeviceOffline(true, false);
    rig.ui.answers = {mrNo, mrCancel};
    EXPECT_FALSE(close());
    ASSERT_EQ(rig.ui.boxes.size(), 2u);
    EXPECT_EQ(rig.ui.boxes[0].text, "Do you want to save settings to file?");
    EXPECT_EQ(rig.ui.boxes[1].text, question);
}

TEST_F(ControllerFiles, ItalianAndBackRetranslatesAndReloadsTheOBDTexts) {
    SetCatalogueDir(TESK_LOCALE_BUILD_DIR);
    for (const auto& [lang, text] : {std::pair{"en", "P0133 O2 Sensor Circuit Slow Response\n"},
                                     std::pair{"it", "P0133 Sensore O2 risposta lenta\n"}}) {
        std::string data = text;
        CryptStream(data);
        std::ofstream(PathOf(std::string("OBD-Codes-") + lang + ".lng"), std::ios::binary) << data;
    }
    TCommon customCommon;
    TCustom custom(customCommon);
    custom.SetResourceDir(Folder());
    ControllerRig rig;
    rig.controller = std::make_unique<TController>(rig.logic, rig.manager, rig.common, rig.config, &custom);
    rig.logic.controller = rig.controller.get();
    rig.controller->SetBrenmoForm(&rig.form);
    rig.common.InitGnuGetText("Teskapp", "en");
    auto& actions = rig.controller->Actions();
    const int translations = rig.logic.translations;
    // A variable's own texts, shown through bindings, follow the language too.
    const TVariable* tgas = rig.logic.UIState()->FindVariable("RealTgas");
    ASSERT_NE(tgas, nullptr);
    ASSERT_EQ(tgas->VarHint(), "Gas temperature");

    rig.controller->Execute("ActLanguageItalian");
    EXPECT_EQ(tgas->VarHint(), "Temperatura gas");
    EXPECT_EQ(rig.config.Language, "it");
    EXPECT_TRUE(actions.Checked("ActLanguageItalian"));
    EXPECT_FALSE(actions.Checked("ActLanguageEnglish"));
    EXPECT_EQ(rig.logic.translations, translations + 1);
    EXPECT_EQ(_("Clear recorder buffer?"), "Cancellare il buffer del registratore?");
    EXPECT_EQ(Translate(actions.Get("ActFileLoadConfig").Caption.c_str()), "Carica impostazioni");
    EXPECT_EQ(custom.ExplainOBDErrorCode("P0133", false), "P0133 Sensore O2 risposta lenta");
    EXPECT_FALSE(rig.controller->LanguageChangeInProgress());

    rig.controller->Execute("ActLanguageEnglish");
    EXPECT_EQ(rig.config.Language, "en");
    EXPECT_TRUE(actions.Checked("ActLanguageEnglish"));
    EXPECT_FALSE(actions.Checked("ActLanguageItalian"));
    EXPECT_EQ(_("Clear recorder buffer?"), "Clear recorder buffer?");
    EXPECT_EQ(tgas->VarHint(), "Gas temperature");
    EXPECT_EQ(custom.ExplainOBDErrorCode("P0133", false), "P0133 O2 Sensor Circuit Slow Response");
}

// A value's text made by its variable (the sensor input's type) was made in the language of the
// value's last change: a switch makes it again, and the controls bound to it show the new one.
// The switch at the start forces no binding: the next pass writes them, and the pass after that
// writes nothing. A switch from the menu writes them at once.
TEST(ControllerLanguage, TheTextsVariablesMakeOfTheirValuesFollowEverySwitch) {
    SetCatalogueDir(TESK_LOCALE_BUILD_DIR);
    ControllerRig rig;
    rig.common.InitGnuGetText("Teskapp", "en");
    TVariable& inputType = *rig.logic.UIState()->FindVariable("ConfigPressureSensorInputType");
    test::FakeBoundControl label("LblPressSensorInputType", "TLabel");
    label.Prop("Caption", TPropertyKind::pkString, std::string(), "string");
    TBindingEngine& engine = rig.logic.Bindings();
    engine.Bind(inputType, label, "Caption", {boReadOnly, boFormatted});
    engine.ForceBindingEvent(label);
    const auto shown = [&label] { return std::get<std::string>(label.Value("Caption")); };
    ASSERT_EQ(shown(), "Disabled");

    rig.controller->LanguageChange("gr", false);
    EXPECT_EQ(UserReadFormatted(inputType), "Ανενεργό");
    engine.ProcessBindingEvents("");
    EXPECT_EQ(shown(), "Ανενεργό");
    const int writes = label.writes;
    engine.ProcessBindingEvents("");
    EXPECT_EQ(label.writes, writes);

    for (const auto& [action, text] : {std::pair{"ActLanguageItalian", "Disattivato"}, std::pair{"ActLanguageEnglish", "Disabled"}}) {
        rig.controller->Execute(action);
        EXPECT_EQ(shown(), text) << action;
    }
}

// The languages are one choice, and so are the window views: checking one (as the window does for
// the item the user clicked, before the switch) unchecks the one before it first, so no change
// anyone hears shows two of a choice on. A switch alone in its group stays as it is.
TEST(ControllerLanguage, CheckingOneOfAChoiceUnchecksTheOtherFirst) {
    TControllerActions actions;
    const auto on = [&](const char* member) {
        std::vector<std::string> names;
        for (const TActionState& a : actions.All())
            if (a.AutoCheck && a.Checked && a.GroupIndex == actions.Get(member).GroupIndex) names.push_back(a.Name);
        return names;
    };
    size_t most = 0;
    actions.SetOnChange([&](const std::string&) { most = std::max({most, on("ActLanguageEnglish").size(), on("ActViewDevicePro").size()}); });
    for (const char* name : {"ActLanguageItalian", "ActLanguageGreek", "ActLanguageEnglish", "ActViewDevicePlus", "ActViewDevicePro"}) {
        actions.SetChecked(name, true);
        EXPECT_EQ(on(name), std::vector<std::string>{name});
    }
    EXPECT_EQ(most, 1u);
    actions.SetChecked("ActRecorderViewScalePanel", true);
    EXPECT_TRUE(actions.Checked("ActRecorderTwinView"));
    EXPECT_TRUE(actions.Checked("ActRecorderViewValuePanel"));
}

TEST(ControllerLanguage, AFailingRetranslationLeavesNoFlagAndRestoresTheTimers) {
    ControllerRig rig;
    rig.Start();
    ASSERT_TRUE(rig.controller->TimerMainEnabled());
    rig.logic.onTranslate = [] { throw std::runtime_error("retranslation failed"); };
    EXPECT_THROW(rig.controller->LanguageChange("en", true), std::runtime_error);
    EXPECT_FALSE(rig.controller->LanguageChangeInProgress());
    EXPECT_TRUE(rig.controller->TimerMainEnabled());
    EXPECT_TRUE(rig.manager.TimerThread().Enabled());
    EXPECT_EQ(rig.ui.cursor(), 0);
}

} // namespace
} // namespace tesk
