// The controller's commands that lead somewhere and its device commands against the in-process
// simulator: page and forwarding commands, the documents with their English fallback, the view
// dialogs with their refusals and preparation, the remembered switches, and the refusals, questions
// and thread rules of the calibration and diagnostic commands.
#include "ControllerRig.h"
#include "TestFolder.h"

#include "Application/core/ControllerNavigation.h"
#include "Application/core/MainWindowLayout.h"
#include "Bootloader/ModuleBootloader.h"
#include "Model/UserWrite.h"
#include "Simulator/SimTesk.h"
#include "Tesk/TeskCommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace tesk {
namespace {

using test::ControllerRig;

class RecordingOpener : public IDocumentOpener {
public:
    std::vector<std::string> opened;
    std::string failWith; // empty: every document opens
    bool OpenDocument(const std::string& path, std::string& reason) override {
        opened.push_back(path);
        reason = failWith;
        return failWith.empty();
    }
};

// View dialogs that note what the controller does with them.
class RecordingDialog : public IForm, public IControllerDialogForm {
public:
    // The log is shared with the factory that made the dialog, so "create", "buttons", "place" and
    // "show" entries land in one sequence in the order the controller caused them.
    RecordingDialog(std::vector<std::string>& log, std::string formClass, bool throwOnShow)
        : FLog(log), FClass(std::move(formClass)), FThrow(throwOnShow) {}
    // The show is logged before the throw, so a failing dialog still appears in the log; "
    // closable" is added only when a close query was installed and returns true, which lets tests
    // see that the controller handed over its DialogCloseQuery.
    int ShowModal() override {
        FLog.push_back("show " + FClass + (closeQuery && closeQuery() ? " closable" : ""));
        if (FThrow) throw std::runtime_error("dialog failed");
        return mrOk;
    }
    void SetModalResult(int) override {}
    // The two texts tell a dialog with Read and Write buttons from one with only the standard
    // button, as chosen by the controller's auto-save switch.
    void AttachSettingsButtons(bool readWriteShown) override {
        FLog.push_back(readWriteShown ? "buttons read standard write" : "buttons standard");
    }
    void PlaceOverOwner(bool maximised) override { FLog.push_back(maximised ? "place maximised" : "place"); }
    // Kept so ShowModal can call it; until it is set, ShowModal logs no " closable".
    void SetOnCloseQuery(std::function<bool()> query) override { closeQuery = std::move(query); }
    std::function<bool()> closeQuery;

private:
    std::vector<std::string>& FLog;
    std::string FClass;
    bool FThrow;
};

// Forms live in this factory until it is destroyed; Release only counts, so a form the controller
// has let go of stays valid for the rest of the test and the count shows how many were given back.
class DialogFactory : public IFormFactory {
public:
    std::vector<std::string> log;
    bool throwOnShow = false;
    int released = 0;
    // Each call logs the class and builds a new dialog that takes the current throwOnShow, so
    // changing the flag affects only forms made afterwards.
    IForm* NewForm(const std::string& formClass) override {
        log.push_back("create " + formClass);
        forms.push_back(std::make_unique<RecordingDialog>(log, formClass, throwOnShow));
        return forms.back().get();
    }
    void Translate(IForm&) override {}
    void UnTranslate(IForm&) override {}
    void Release(IForm&) override { ++released; }

private:
    std::vector<std::unique_ptr<IForm>> forms;
};

// Page names are compared by content through string_view, not by pointer; linear search over
// PageNameIndexArray.
bool Listed(const char* page) {
    for (const TPageNameIndex& entry : PageNameIndexArray)
        if (std::string_view(page) == entry.PageName) return true;
    return false;
}

TEST(ControllerNavigation, EveryPageCommandAsksTheWindowForItsPage) {
    ControllerRig rig;
    // The first seventeen commands lead to pages of this window, the rest to other variants'.
    const auto& actions = NavigationPageActions();
    // Expected split: indices 0 to 16 are pages this window lists, indices 17 to 28 are not, yet
    // each must still reach ChangePage.
    ASSERT_EQ(actions.size(), 29u);
    for (size_t i = 0; i < actions.size(); ++i) {
        SCOPED_TRACE(actions[i].ActionName);
        EXPECT_EQ(Listed(actions[i].PageName), i < 17);
        rig.form.calls.clear();
        rig.controller->Execute(actions[i].ActionName);
        // Exactly one form call per command: the page change and nothing else.
        EXPECT_EQ(rig.form.calls, std::vector<std::string>{std::string("ChangePage ") + actions[i].PageName});
    }
    // No beep means no command was refused along the way.
    EXPECT_TRUE(rig.ui.beeps.empty());
}

TEST(ControllerNavigation, QuickStartAndWarningCommandsRunTheirTargets) {
    struct Case {
        const char* action;
        const char* page; // or the document opened
    };
    ControllerRig rig;
    RecordingOpener opener;
    rig.controller->SetDocumentOpener(&opener);
    // Only the English schema exists, so the schema command resolves to it; the manual command
    // opens the Docs folder itself, with its trailing slash.
    const std::filesystem::path dir = NewTestFolder("tesk-docs-");
    std::filesystem::create_directories(dir / "Docs");
    std::ofstream(dir / "Docs" / "_en_schema.pdf") << "%PDF";
    rig.controller->SetProgramDir(dir.string() + "/");
    for (const Case c : {Case{"ActQuickConfigAutoSetup", "PageAutoSetup"},
                         Case{"ActQuickDiagnosticOtherTests", "PageDiagnosticOtherTests"},
                         Case{"ActQuickConfigBasic", "PageConfigBasic"}, Case{"ActQuickCalibrationModel", "PageModel"},
                         Case{"ActQuickOBDLiveData", "PageOBDLiveData"},
                         Case{"ActQuickOBDTroubleCodes", "PageOBDTroubleCodes"}, Case{"ActQuickRecorder", "PageRecorder"},
                         Case{"ActDiagnosticCodesWarning", "PageDiagnosticCodes"},
                         Case{"ActOBDTroubleCodesWarning", "PageOBDTroubleCodes"}}) {
        SCOPED_TRACE(c.action);
        rig.form.calls.clear();
        rig.controller->Execute(c.action);
        EXPECT_EQ(rig.form.calls, std::vector<std::string>{std::string("ChangePage ") + c.page});
    }
    rig.controller->Execute("ActQuickInstallManual");
    rig.controller->Execute("ActQuickInstallSchemas");
    // Opened in command order: the manual's folder first, then the schema file.
    EXPECT_EQ(opener.opened, (std::vector<std::string>{dir.string() + "/Docs/", dir.string() + "/Docs/_en_schema.pdf"}));
    EXPECT_TRUE(rig.ui.beeps.empty());
    std::filesystem::remove_all(dir);
}

// SchemaDocumentPath asks the given check whether the language's document exists; "it" with it
// present gives the Italian one, without it the English one, and adapter-alone cases use the
// schemaAdapter name in the same way; "en" ends on English even when the check says missing.
TEST(ControllerNavigation, SchemaOfTheLanguageElseTheEnglishOne) {
    struct Case {
        const char* language;
        bool adapterAlone;
        bool exists;
        const char* path;
    };
    for (const Case c : {Case{"it", false, true, "/p/Docs/_it_schema.pdf"}, Case{"it", false, false, "/p/Docs/_en_schema.pdf"},
                         Case{"gr", true, true, "/p/Docs/_gr_schemaAdapter.pdf"},
                         Case{"gr", true, false, "/p/Docs/_en_schemaAdapter.pdf"},
                         Case{"en", false, false, "/p/Docs/_en_schema.pdf"}}) {
        std::vector<std::string> asked;
        // The check records every path it is asked about and answers the case's exists flag, so
        // the test can count the queries.
        const std::string path = SchemaDocumentPath("/p/", c.language, c.adapterAlone, [&](const std::string& p) {
            asked.push_back(p);
            return c.exists;
        });
        EXPECT_EQ(path, c.path) << c.language << c.adapterAlone << c.exists;
        // Only the language's own document is looked for; the English one is taken unchecked.
        EXPECT_EQ(asked.size(), 1u);
    }
}

TEST(ControllerNavigation, DocumentThatCannotBeOpenedIsReportedWithTheReason) {
    ControllerRig rig;
    RecordingOpener opener;
    // The opener's reason must reach the warning text unchanged after the blank line.
    opener.failWith = "Permission denied";
    rig.controller->SetDocumentOpener(&opener);
    const std::filesystem::path dir = NewTestFolder("tesk-docs-");
    std::filesystem::create_directories(dir / "Docs");
    std::ofstream(dir / "Docs" / "_en_schema.pdf") << "%PDF";
    rig.controller->SetProgramDir(dir.string() + "/");
    // The non-quick schema command leads to the same English document as the quick one.
    rig.controller->Execute("ActInstallSchemas");
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_EQ(rig.ui.boxes[0].text,
              "Problem while opening: " + dir.string() + "/Docs/_en_schema.pdf\r\n\r\nPermission denied");
    EXPECT_EQ(rig.ui.boxes[0].type, TMsgDlgType::mtWarning);
    std::filesystem::remove_all(dir);
}

// A document the system cannot reach is not handed to the desktop: the warning names the path
// and gives the system's reason, as for any other failure to open it.
TEST(ControllerNavigation, DocumentsThatAreMissingAreReportedWithTheSystemsReason) {
    struct Case {
        const char* setting;
        const char* command;
        const char* path;   // below the program's folder
        const char* reason; // empty: opened
    };
    const char* const noSuch = "No such file or directory";
    const char* const notDir = "Not a directory";
    // Three folder setups per command: no Docs at all fails both with the missing-file reason; an
    // empty Docs opens the folder but not the schema; Docs as a plain file fails both as not a
    // directory.
    for (const Case c : {Case{"no Docs", "ActInstallManual", "Docs/", noSuch},
                         Case{"no Docs", "ActInstallSchemas", "Docs/_en_schema.pdf", noSuch},
                         Case{"empty Docs", "ActInstallManual", "Docs/", ""},
                         Case{"empty Docs", "ActInstallSchemas", "Docs/_en_schema.pdf", noSuch},
                         Case{"Docs a file", "ActInstallManual", "Docs/", notDir},
                         Case{"Docs a file", "ActInstallSchemas", "Docs/_en_schema.pdf", notDir}}) {
        SCOPED_TRACE(std::string(c.setting) + " " + c.command);
        const std::filesystem::path dir = NewTestFolder("tesk-docs-");
        // Only this setup makes the folder; "no Docs" leaves the test folder empty.
        if (std::string(c.setting) == "empty Docs") std::filesystem::create_directories(dir / "Docs");
        if (std::string(c.setting) == "Docs a file") std::ofstream(dir / "Docs") << "%PDF";
        ControllerRig rig;
        RecordingOpener opener;
        rig.controller->SetDocumentOpener(&opener);
        rig.controller->SetProgramDir(dir.string() + "/");
        rig.controller->Execute(c.command);
        const std::string path = dir.string() + "/" + c.path;
        // An empty reason marks the case where the manual's folder opens.
        if (!*c.reason) {
            EXPECT_EQ(opener.opened, std::vector<std::string>{path});
            EXPECT_TRUE(rig.ui.boxes.empty());
        } else {
            // A missing path never reaches the opener: the warning comes from the controller's own
            // check.
            EXPECT_TRUE(opener.opened.empty());
            ASSERT_EQ(rig.ui.boxes.size(), 1u);
            EXPECT_EQ(rig.ui.boxes[0].text, "Problem while opening: " + path + "\r\n\r\n" + c.reason);
            EXPECT_EQ(rig.ui.boxes[0].type, TMsgDlgType::mtWarning);
        }
        std::filesystem::remove_all(dir);
    }
}

// Each refusal input is built by position; a failing case prints InjectorTestRunning,
// UpdateInProgress, OBDCompatible and OffLine in that order. Traced: none leaves only the third
// flag on and refuses nothing; with the third flag off OBDAutoClear is refused unless the fourth
// is on; the first flag refuses LiveReadings but not OBDAutoClear; Banks and DiagnosticSettings
// stay allowed with the first two flags on and the third off.
TEST(ControllerNavigation, DialogRefusals) {
    using D = TControllerDialog;
    struct Case {
        D dialog;
        TDialogRefusalInput in;
        bool refused;
    };
    const TDialogRefusalInput none{false, false, true, false};
    for (const Case c : {
             Case{D::LiveReadings, none, false},
             Case{D::LiveReadings, {true, false, true, false}, true},
             Case{D::LiveReadings, {false, true, true, false}, true},
             Case{D::OBDAutoClear, none, false},
             Case{D::OBDAutoClear, {false, false, false, false}, true},
             Case{D::OBDAutoClear, {false, false, false, true}, false},
             Case{D::OBDAutoClear, {false, true, true, false}, true},
             Case{D::OBDAutoClear, {true, false, true, false}, false},
             Case{D::Banks, {true, true, false, false}, false},
             Case{D::DiagnosticSettings, {true, true, false, false}, false},
         })
        EXPECT_EQ(ControllerDialogRefused(c.dialog, c.in), c.refused)
            << ControllerDialogSpecOf(c.dialog).Operation << c.in.InjectorTestRunning << c.in.UpdateInProgress
            << c.in.OBDCompatible << c.in.OffLine;
}

// The factory is installed before Start, and off-line mode lets the rig start without a compatible
// device.
struct DialogRig : ::testing::Test {
    DialogRig() {
        rig.logic.SetFormFactory(&factory);
        rig.config.OfflineMode = true;
        rig.Start();
    }
    ControllerRig rig;
    DialogFactory factory;
};

// Each case calls a show method through a member pointer and expects the full log plus exactly one
// release.
TEST_F(DialogRig, EachDialogIsPreparedShownAndFreed) {
    struct Case {
        const char* operation;
        void (TController::*show)();
        std::vector<std::string> log;
    };
    // With auto-save checked, the dialogs log "buttons standard"; the readings dialog gets no
    // buttons line at all.
    rig.controller->Actions().SetChecked("ActSettingsAutoSave", true);
    // Makes every logged show end in " closable", proving the query was attached before ShowModal.
    rig.controller->DialogCloseQuery = [] { return true; };
    const Case cases[] = {
        {"banks", &TController::ShowBanksConfigDialog,
         {"create TDlgBanksConfig", "buttons standard", "place", "show TDlgBanksConfig closable"}},
        {"panel", &TController::ShowPanelConfigDialog,
         {"create TDlgPanelConfig", "buttons standard", "place maximised", "show TDlgPanelConfig closable"}},
        {"map corrections", &TController::ShowMapCorrConfigDialog,
         {"create TDlgMapCorrConfig", "buttons standard", "place maximised", "show TDlgMapCorrConfig closable"}},
        {"readings", &TController::ShowLiveReadingsDialog,
         {"create TDlgReadings", "place maximised", "show TDlgReadings closable"}},
        {"action settings", &TController::ActDiagnosticErrorSettingsExecute,
         {"create TDlgDiagnosticSettings", "buttons standard", "place maximised", "show TDlgDiagnosticSettings closable"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        factory.log.clear();
        const int released = factory.released;
        (rig.controller.get()->*c.show)();
        EXPECT_EQ(factory.log, c.log);
        // After each show the matching ControllerDialog slot is expected to be null again, as the
        // loop below checks for every slot.
        EXPECT_EQ(factory.released, released + 1);
    }
    for (size_t d = 0; d < kControllerDialogCount; ++d)
        EXPECT_EQ(rig.controller->ControllerDialog(static_cast<TControllerDialog>(d)), nullptr);
    // Writing by hand: Read and Write stay on the dialog.
    rig.controller->Actions().SetChecked("ActSettingsAutoSave", false);
    factory.log.clear();
    rig.controller->ShowBanksConfigDialog();
    // Index 1 is the entry right after "create".
    EXPECT_EQ(factory.log[1], "buttons read standard write");
    EXPECT_TRUE(rig.ui.beeps.empty());
}

// Even when ShowModal throws, the form is released and its slot cleared, so the second show
// creates and releases a fresh one.
TEST_F(DialogRig, DialogThatThrowsIsStillFreedAndCanOpenAgain) {
    factory.throwOnShow = true;
    EXPECT_THROW(rig.controller->ShowMapCorrConfigDialog(), std::runtime_error);
    EXPECT_EQ(factory.released, 1);
    EXPECT_EQ(rig.controller->ControllerDialog(TControllerDialog::MapCorrConfig), nullptr);
    factory.throwOnShow = false;
    rig.controller->ShowMapCorrConfigDialog();
    EXPECT_EQ(factory.released, 2);
}

// Both runs show the warning first and then the dialog, which is why two releases are expected.
TEST_F(DialogRig, AutoClearWarnsBeforeEveryOpeningAlsoOffLine) {
    for (int i = 0; i < 2; ++i) rig.controller->Execute("ActOBDAutoClear");
    ASSERT_EQ(rig.ui.boxes.size(), 2u);
    for (const auto& box : rig.ui.boxes) {
        EXPECT_EQ(box.type, TMsgDlgType::mtWarning);
        EXPECT_EQ(box.text.rfind("The Auto-Clear tool allows automatic ereasing OBD2/EOBD data trouble codes (DTC) "
                                 "not related to fuel dose.\r\nDo not use the Auto-Clear tool for frequent errors.\r\n",
                                 0),
                  0u);
        EXPECT_NE(box.text.find("\r\nYou activate Auto-Clear tool on your own responsibility."), std::string::npos);
    }
    EXPECT_EQ(factory.released, 2);
}

// On-line without an OBD module, AutoClear is refused; with RealSystemWorkType at 3 the readings
// dialog and the error settings refuse too: three beeps, no box, no form.
TEST(ControllerDialogs, RefusedOperationsOnlyBeep) {
    ControllerRig rig;
    rig.Start();
    ASSERT_TRUE(rig.manager.DeviceCompatible());
    DialogFactory factory;
    rig.logic.SetFormFactory(&factory);
    // On-line without an OBD module: no automatic clearing.
    rig.controller->ShowOBDAutoClearDialog();
    UserSetIntValue(rig.Tesk().UIState().Var("RealSystemWorkType"), 3);
    rig.controller->ShowLiveReadingsDialog();
    rig.controller->Execute("ActDiagnosticErrorSettings");
    EXPECT_EQ(rig.ui.beeps.size(), 3u);
    EXPECT_TRUE(rig.ui.boxes.empty());
    EXPECT_TRUE(factory.log.empty());

    UserSetIntValue(rig.Tesk().UIState().Var("RealSystemWorkType"), 0);
    // An update in progress refuses the readings dialog on its own; clearing it lets the dialog be
    // created.
    rig.logic.Modules().Bootloader().SetUpdateInProgress(true);
    rig.controller->ShowLiveReadingsDialog();
    EXPECT_EQ(rig.ui.beeps.size(), 4u);
    rig.logic.Modules().Bootloader().SetUpdateInProgress(false);
    rig.controller->ShowLiveReadingsDialog();
    EXPECT_EQ(factory.log.front(), "create TDlgReadings");
}

// The action's check state is set and the config is set to its opposite, so the config ending
// equal to the check state shows the command copies it rather than leaving the old value; the
// update hint is cleared and a reminder is scheduled.
TEST(ControllerSwitches, VersionReminderSwitchStoresAndMakesTheReminderDue) {
    for (bool on : {false, true}) {
        ControllerRig rig;
        rig.controller->Actions().SetHint("ActDeviceUpdate", "A newer firmware is available");
        rig.controller->Actions().SetChecked("ActCheckVersionUpdate", on);
        rig.config.CheckVersionUpdate = !on;
        rig.controller->Execute("ActCheckVersionUpdate");
        EXPECT_EQ(rig.config.CheckVersionUpdate, on);
        EXPECT_EQ(rig.controller->Actions().Get("ActDeviceUpdate").Hint, "");
        EXPECT_TRUE(rig.controller->UpgradeReminderScheduled());
    }
    ControllerRig rig;
    // The other two switches also copy their unchecked state into the config; by the end at least
    // one retranslation has run.
    rig.controller->Actions().SetChecked("ActSwitchToDiagnosticCodesAfterConnect", false);
    rig.controller->Execute("ActSwitchToDiagnosticCodesAfterConnect");
    EXPECT_FALSE(rig.config.SwitchToDiagnosticCodesAfterConnect);
    rig.controller->Actions().SetChecked("ActShowExtraHints", false);
    rig.controller->Execute("ActShowExtraHints");
    EXPECT_FALSE(rig.config.ShowExtraHints);
    EXPECT_GE(rig.logic.translations, 1);
}

// None of these commands may beep or touch the window; only the oscilloscope command beeps, once.
TEST(ControllerNavigation, CommandsWithoutEffectDoNothingAndTheOscilloscopeBeeps) {
    ControllerRig rig;
    for (const char* name : {"ActUpdateCancel", "ActUpdateOpenFile", "ActPageConfigDI", "ActDlgConfigDI", "ActPageDebugDI",
                             "ActPageOscilloscopeDI", "ActOscilloscopeSaveFile", "ActOscilloscopeLoadFile",
                             "ActCalibrationSetModelZelt", "ActOBDProtocol", "ActOBDAdaptEnable"})
        rig.controller->Execute(name);
    EXPECT_TRUE(rig.ui.beeps.empty());
    EXPECT_TRUE(rig.form.calls.empty());
    rig.controller->Execute("ActStartOscilloscope");
    EXPECT_EQ(rig.ui.beeps.size(), 1u);
}

} // namespace
} // namespace tesk
