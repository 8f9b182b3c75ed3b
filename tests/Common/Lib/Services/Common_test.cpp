/*
 * Tests the message, question, input, wait and deferred-call services of TCommon against a fake
 * user interface that records every box shown and replays queued answers, and also the headless
 * helpers for file filters, version text, resource paths and the stream cipher. The fixture wires
 * the fake in before each test. Answers in ui.answers are used in order, one per box that shows.
 * The warranty tests depend on TCommon keeping its warning flag across calls until it is reset,
 * and the headless tests check that boxes with no interface are logged to history and answered as
 * cancel.
 */
#include "Services/Common.h"
#include "FakeUserInterface.h"
#include "Services/History.h"
#include "Services/Resources.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

using namespace tesk;
using tesk::test::FakeUserInterface;

namespace {

// Each test gets a fresh fake and a fresh TCommon, so no box, answer or warranty flag carries over
// from an earlier test.
class CommonTest : public ::testing::Test {
protected:
    void SetUp() override { common.SetUserInterface(&ui); }
    // Declared before common, so common is destroyed first and never outlives the interface it
    // points to.
    FakeUserInterface ui;
    TCommon common;
};

} // namespace

TEST_F(CommonTest, FamilyBoxesHaveTheirTypeButtonsAndDefault) {
    using D = TMsgDefaultButton;
    using T = TMsgDlgType;
    // One row per question style: the call to make and the icon, button set and default button the
    // shown box must carry.
    struct Case {
        std::function<void()> ask;
        T type;
        TMsgDlgButtons buttons;
        D def;
    };
    // In the rows, the first flag picks the default button and the second picks the warning icon
    // over the confirmation one; for RetryCancelQuestion, true picks button 2 rather than button
    // 1.
    const Case cases[] = {
        {[&] { common.InformationMessage("i"); }, T::mtInformation, mbOK, D::mbDefButton1},
        {[&] { common.WarningMessage("w"); }, T::mtWarning, mbOK, D::mbDefButton1},
        {[&] { common.ErrorMessage("e"); }, T::mtError, mbOK, D::mbDefButton1},
        {[&] { common.OkCancelQuestion("q", "", true, false); }, T::mtConfirmation, mbOK | mbCancel, D::mbDefButton1},
        {[&] { common.OkCancelQuestion("q", "", false, true); }, T::mtWarning, mbOK | mbCancel, D::mbDefButton2},
        {[&] { common.RetryCancelQuestion("q", "", true, false); }, T::mtConfirmation, mbCancel | mbRetry, D::mbDefButton2},
        {[&] { common.RetryCancelQuestion("q", "", false, true); }, T::mtWarning, mbCancel | mbRetry, D::mbDefButton1},
        {[&] { common.YesNoQuestion("q", "", true, false); }, T::mtConfirmation, mbYes | mbNo, D::mbDefButton1},
        {[&] { common.YesNoQuestion("q", "", false, true); }, T::mtWarning, mbYes | mbNo, D::mbDefButton2},
        {[&] { common.YesNoCancelQuestion("q", "", true, true); }, T::mtWarning, mbYes | mbNo | mbCancel, D::mbDefButton1},
        {[&] { common.YesNoCancelQuestion("q", "", false, false); }, T::mtConfirmation, mbYes | mbNo | mbCancel, D::mbDefButton2},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Cleared per case so that boxes[0] is always the box from this case.
        ui.boxes.clear();
        cases[i].ask();
        ASSERT_EQ(ui.boxes.size(), 1u) << "case " << i;
        const auto& box = ui.boxes[0];
        EXPECT_EQ(box.type, cases[i].type) << "case " << i;
        EXPECT_EQ(box.buttons, cases[i].buttons) << "case " << i;
        EXPECT_EQ(box.defaultButton, cases[i].def) << "case " << i;
        EXPECT_EQ(box.caption, "ZELT_KOVA") << "case " << i;
        EXPECT_EQ(box.x, -1);
        EXPECT_EQ(box.y, -1);
    }
}

TEST_F(CommonTest, QuestionsReturnTheModalResult) {
    // Seven answers for seven questions; YesNoQuestion turns mrYes into true and mrNo into false.
    ui.answers = {mrYes, mrNo, mrCancel, mrOk, mrRetry, mrYes, mrNo};
    EXPECT_EQ(common.YesNoCancelQuestion("q", "Cap", true, false), mrYes);
    EXPECT_EQ(common.YesNoCancelQuestion("q", "Cap", true, false), mrNo);
    EXPECT_EQ(common.YesNoCancelQuestion("q", "Cap", true, false), mrCancel);
    EXPECT_EQ(common.OkCancelQuestion("q", "Cap", true, false), mrOk);
    EXPECT_EQ(common.RetryCancelQuestion("q", "Cap", true, false), mrRetry);
    EXPECT_TRUE(common.YesNoQuestion("q", "Cap", true, false));
    EXPECT_FALSE(common.YesNoQuestion("q", "Cap", true, false));
    // A caption that is passed in replaces the default one.
    EXPECT_EQ(ui.boxes.back().caption, "Cap");
}

TEST_F(CommonTest, ABoxWhileAnotherIsOpenIsDropped) {
    std::vector<int> inner;
    // Runs while the outer box is still open, so every box asked for here comes while another is
    // showing; it clears itself first so it runs only once.
    ui.whileOpen = [&](const test::ShownBox&) {
        ui.whileOpen = nullptr;
        common.WarningMessage("dropped");
        inner.push_back(common.YesNoCancelQuestion("q", "", true, false));
        inner.push_back(common.OkCancelQuestion("q", "", true, false));
        inner.push_back(common.RetryCancelQuestion("q", "", true, false));
        inner.push_back(common.YesNoQuestion("q", "", true, false) ? 1 : 0);
    };
    ui.answers = {mrNo};
    EXPECT_EQ(common.YesNoCancelQuestion("outer", "", true, false), mrNo) << "the user's answer still counts";
    // Each dropped question answers mrSuppressed, and YesNoQuestion turns that into false (0); the
    // dropped warning shows nothing.
    EXPECT_EQ(inner, (std::vector<int>{mrSuppressed, mrSuppressed, mrSuppressed, 0}));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "outer");
    // Closed again: the next box shows.
    common.InformationMessage("next");
    EXPECT_EQ(ui.boxes.size(), 2u);
}

TEST_F(CommonTest, AFailingBoxDoesNotBlockLaterOnes) {
    // The throw escapes while the box counts as open; if that state stayed set, the later question
    // would be dropped and return false.
    ui.whileOpen = [&](const test::ShownBox&) { throw std::runtime_error("box failed"); };
    EXPECT_THROW(common.ErrorMessage("x"), std::runtime_error);
    ui.whileOpen = nullptr;
    ui.answers = {mrYes};
    EXPECT_TRUE(common.YesNoQuestion("again", "", true, false));
}

// The warranty text is put in front of the question until one is answered Yes; an empty question
// gets a built-in text, as the expected strings show.
TEST_F(CommonTest, WarrantyWarningUntilTheFirstYes) {
    const std::string warranty = "Changing settings may invalidate warranty.\r\n\r\n";
    ui.answers = {mrNo, mrYes, mrYes};
    EXPECT_FALSE(common.WarrantyYesNoQuestion("", "", false, false));
    EXPECT_EQ(ui.boxes[0].text, warranty + "Continue and write changes to device?");
    EXPECT_EQ(ui.boxes[0].type, TMsgDlgType::mtWarning);
    EXPECT_FALSE(common.WarrantyWarningShown()) << "No keeps the warning for the next question";

    EXPECT_TRUE(common.WarrantyYesNoQuestion("Load configuration into device?", "", false, false));
    EXPECT_EQ(ui.boxes[1].text, warranty + "Load configuration into device?");
    EXPECT_TRUE(common.WarrantyWarningShown());

    EXPECT_TRUE(common.WarrantyYesNoQuestion("", "", true, false));
    EXPECT_EQ(ui.boxes[2].text, "Settings have been changed. Write to device?");
    // Once the flag is set, the caller's flags alone pick the icon: here the first flag gives a
    // confirmation box.
    EXPECT_EQ(ui.boxes[2].type, TMsgDlgType::mtConfirmation) << "the caller's icon once warned";
}

// mrCancel and mrNo leave the flag unset; only mrYes sets it.
TEST_F(CommonTest, WarrantyYesNoCancelSetsTheFlagOnlyOnYes) {
    ui.answers = {mrCancel, mrYes, mrNo};
    EXPECT_EQ(common.WarrantyYesNoCancelQuestion("", "", true, false), mrCancel);
    EXPECT_FALSE(common.WarrantyWarningShown());
    EXPECT_EQ(common.WarrantyYesNoCancelQuestion("", "", true, false), mrYes);
    EXPECT_TRUE(common.WarrantyWarningShown());
    EXPECT_EQ(common.WarrantyYesNoCancelQuestion("Write?", "", true, true), mrNo);
    EXPECT_EQ(ui.boxes[2].text, "Write?");
    // With the flag set, the second flag still asks for the warning icon, but no warranty text is
    // added.
    EXPECT_EQ(ui.boxes[2].type, TMsgDlgType::mtWarning);
    // A new connection asks again.
    common.SetWarrantyWarningShown(false);
    // WarrantyQuestionString reports through its out parameter whether it added the warning.
    bool warning = false;
    EXPECT_NE(common.WarrantyQuestionString("x", warning).find("warranty"), std::string::npos);
    EXPECT_TRUE(warning);
}

// A question dropped because another box is open counts as a refusal and must not set the warranty
// flag.
TEST_F(CommonTest, SuppressedWarrantyQuestionIsARefusal) {
    ui.whileOpen = [&](const test::ShownBox&) {
        ui.whileOpen = nullptr;
        EXPECT_EQ(common.WarrantyYesNoCancelQuestion("", "", true, false), mrSuppressed);
        EXPECT_FALSE(common.WarrantyYesNoQuestion("", "", true, false));
    };
    ui.answers = {mrOk};
    common.InformationMessage("open");
    EXPECT_FALSE(common.WarrantyWarningShown());
}

TEST_F(CommonTest, ProductNameFollowsTheAdapterStandaloneFlag) {
    bool adapterAlone = false;
    // The callback is called on each use, so changing the captured bool takes effect without
    // setting the source again; box captions follow it.
    common.SetAdapterStandaloneSource([&] { return adapterAlone; });
    EXPECT_EQ(common.DefaultProductName(), "ZELT_KOVA");
    adapterAlone = true;
    EXPECT_EQ(common.DefaultProductName(), "Adapter DIVe2");
    common.ErrorMessage("e");
    EXPECT_EQ(ui.boxes.back().caption, "Adapter DIVe2");
}

TEST_F(CommonTest, InputBoxesValidateBeforeOk) {
    // A number box opened with 0 for the range 1..9999 starts with OK disabled.
    EXPECT_FALSE(ValidateNumInput("0", 1, 9999, {}));
    EXPECT_TRUE(ValidateNumInput("9999", 1, 9999, {}));
    EXPECT_FALSE(ValidateNumInput("10000", 1, 9999, {}));
    EXPECT_FALSE(ValidateNumInput("", 1, 9999, {}));
    EXPECT_FALSE(ValidateNumInput("12a", 1, 9999, {}));
    EXPECT_FALSE(ValidateNumInput("99999999999", 1, 9999, {}));
    auto notFive = [](const std::string& text, bool& valid) { if (text == "5") valid = false; };
    EXPECT_FALSE(ValidateNumInput("5", 1, 9999, notFive));
    EXPECT_TRUE(ValidateTextInput("", {}));
    EXPECT_FALSE(ValidateTextInput("5", notFive));

    int32_t value = 0;
    ui.inputNumber = 0;
    // The fake returns 0, outside 1..9999, so the box is refused and value is left as it was.
    EXPECT_FALSE(common.NumInputBox("Code", "Enter code", 1, 9999, value, 4));
    ui.inputNumber = 1234;
    EXPECT_TRUE(common.NumInputBox("Code", "Enter code", 1, 9999, value, 4));
    EXPECT_EQ(value, 1234);
    std::string text = "old";
    ui.inputAccept = false;
    // With the fake's cancel, the box returns false and the text is kept.
    EXPECT_FALSE(common.TextInputBox("Name", "Enter name", text, 10));
    EXPECT_EQ(text, "old") << "Cancel leaves the value";
}

TEST_F(CommonTest, SleepHandlesEventsUnderTheWaitCursor) {
    // 30 with an interval of 5 and the wait cursor: the cursor is shown once and restored once,
    // leaving its depth at 0.
    common.Sleep(30, 5, true);
    EXPECT_GE(ui.eventsProcessed, 1);
    EXPECT_EQ(ui.cursorShown, 1);
    EXPECT_EQ(ui.cursorRestored, 1);
    EXPECT_EQ(ui.cursor(), 0);
    // Without the cursor flag, the cursor count stays at 1.
    common.Sleep(5, 0, false);  // a zero interval must not hang
    EXPECT_EQ(ui.cursorShown, 1);
}

TEST_F(CommonTest, WaitUsesTheWaitWindowOnlyWhenAsked) {
    auto start = std::chrono::steady_clock::now();
    // Without the window flag the call blocks for at least the time asked, and no wait window is
    // opened.
    common.Wait(20, false, false);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    EXPECT_TRUE(ui.waitWindows.empty());
    common.Wait(2500, true, true);
    ASSERT_EQ(ui.waitWindows.size(), 1u);
    // The fake records the time and the last flag of the request.
    EXPECT_EQ(ui.waitWindows[0], std::make_pair(2500u, true));
}

TEST_F(CommonTest, InvokeLaterRunsAfterTheCurrentEvent) {
    int runs = 0;
    // Nothing runs until the fake runs its pending calls; the empty callable runs nothing.
    common.InvokeLater([&] { ++runs; });
    common.InvokeLater({});
    EXPECT_EQ(runs, 0);
    ui.RunPending();
    EXPECT_EQ(runs, 1);
}

TEST(CommonHeadless, FileFiltersAndTheirPreselection) {
    // Text is read as description|pattern pairs, and an empty string gives no filters.
    EXPECT_TRUE(ParseFileFilters("").empty());
    const auto odd = ParseFileFilters("Text|*.txt|Lonely");
    ASSERT_EQ(odd.size(), 1u) << "a description without its pattern is dropped";
    EXPECT_EQ(odd[0].Pattern, "*.txt");
    TFileDialogRequest request{"", "", ParseFileFilters("A|*.rec|B|*.reca|C|*.Reca"), 0, "rec"};
    // "*.reca" matches index 1 exactly and not "*.Reca", so matching keeps case; DefaultExt takes
    // the extension without "*.".
    SelectDefaultFileFilter(request, "*.reca");
    EXPECT_EQ(request.FilterIndex, 1);
    EXPECT_EQ(request.DefaultExt, "reca");
    // A bare extension is matched too: "Reca" picks "*.Reca" at index 2.
    SelectDefaultFileFilter(request, "Reca");
    EXPECT_EQ(request.FilterIndex, 2);
    // "*." has an empty extension: index 0 is chosen and DefaultExt stays "Reca".
    SelectDefaultFileFilter(request, "*.");
    EXPECT_EQ(request.FilterIndex, 0);
    EXPECT_EQ(request.DefaultExt, "Reca") << "an empty extension keeps the default one";
}

TEST(CommonHeadless, BoxesWithoutUserInterfaceAreLoggedAndCancelled) {
    TCommon common;
    ClearHistory();
    // With no interface, each question is written to history as "caption: text" and answered
    // mrCancel, or false for YesNoQuestion.
    EXPECT_EQ(common.YesNoCancelQuestion("Write?", "Device", true, false), mrCancel);
    EXPECT_FALSE(common.YesNoQuestion("Write?", "", true, false));
    auto lines = HistoryLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Device: Write?"), std::string::npos);
    // An empty caption is logged with the default product name.
    EXPECT_NE(lines[1].find("ZELT_KOVA: Write?"), std::string::npos);
}

TEST(ProgramVersion, FormatsOfTheCompiledInVersion) {
    const auto& v = ProgramVersionInfo();
    EXPECT_EQ(FormatProgramVersion(TProgramVersionFormatOption::pfoFull), v.ProductName + " - " + v.FileVersion);
    EXPECT_EQ(FormatProgramVersion(TProgramVersionFormatOption::pfoAbout), v.ProductName + " " + v.ProductVersion);
    EXPECT_EQ(FormatProgramVersion(TProgramVersionFormatOption::pfoProduction), v.FileVersion);
    EXPECT_EQ(CurrentVersion(), v.ProductVersion);
    EXPECT_EQ(v.FileDescription, "Zelt_Kova");
    // Four decimal numbers, so that device requirements compare against it.
    int parts = 0;
    // Three dots mean four numbers.
    for (char c : v.FileVersion) parts += c == '.';
    EXPECT_EQ(parts, 3);
}

TEST(Resources, PathsBesideTheProgram) {
    std::string dir = ExecutableDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    EXPECT_EQ(AppRelativeResourcesDir(), dir + "Resource/");
    // Resource file names get a leading underscore.
    EXPECT_EQ(AppRelativeResourcePath("x.jpg"), dir + "Resource/_x.jpg");
    // Built as "_" + language + "_" + name + extension, so the name's own underscore doubles, and
    // an empty language gives three underscores before "NO".
    EXPECT_EQ(LangImagePath("it", "_Logo", ".png"), dir + "Resource/_it__Logo.png");
    EXPECT_EQ(LangImagePath("", "_NO", ".jpg"), dir + "Resource/___NO.jpg");
}

TEST(Resources, CryptStreamIsItsOwnInverseAndWorksPerBlock) {
    std::string plain;
    // 2500 bytes span two full 1024-byte blocks and part of a third.
    for (int i = 0; i < 2500; ++i) plain += static_cast<char>('A' + i % 26);
    std::string data = plain;
    CryptStream(data);
    EXPECT_NE(data, plain);
    // The mask depends only on the position within a 1024-byte block.
    for (size_t i = 0; i + 1024 < data.size(); ++i)
        ASSERT_EQ(static_cast<uint8_t>(data[i] ^ plain[i]), static_cast<uint8_t>(data[i + 1024] ^ plain[i + 1024]));
    // A second pass restores the text, so the same call both encrypts and decrypts.
    CryptStream(data);
    EXPECT_EQ(data, plain);
    std::string empty;
    CryptStream(empty);
    EXPECT_TRUE(empty.empty());
}
