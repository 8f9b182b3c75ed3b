/*
 * Implements the common services: boxes, questions, input boxes, waits and deferred actions go to
 * the IUserInterface set through SetUserInterface, or to a local headless interface while none is
 * set. Every message and question helper funnels through GuardedBox, which uses the atomic
 * open-box count to answer at once, without showing anything, while another box of the family is
 * open. The warranty questions read the shared warranty flag to build their text and set it only
 * on a Yes answer. The language functions wrap the translation service and run the change handler
 * only when the language really changes.
 */
#include "Services/Common.h"

#include "Services/History.h"
#include "Services/Translation.h"
#include "Version.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <thread>

namespace tesk {

namespace {

// Without a user interface nobody can answer: boxes are logged and closed.
class HeadlessUserInterface final : public IUserInterface {
public:
    // Logs the caption and message under "Common" and answers mrCancel whatever the buttons are,
    // so YesNoQuestion gives false and the other questions give mrCancel when no interface is set.
    int MessageBoxPos(const std::string& msg, const std::string& caption, TMsgDlgType, TMsgDlgButtons,
                      TMsgDefaultButton, int, int) override {
        LogHistoryFrom("Common", "[MessageBox] " + caption + ": " + msg);
        return mrCancel;
    }
    void PlayBeep(TMsgDlgType) override {}
    // Both input boxes report a cancel and leave value untouched.
    bool TextInputBox(const std::string&, const std::string&, std::string&, int,
                      const TInputBoxValidateEvent&) override {
        return false;
    }
    bool NumInputBox(const std::string&, const std::string&, int32_t, int32_t, int32_t&, int,
                     const TInputBoxValidateEvent&) override {
        return false;
    }
    // The cursor token is always 0 and RestoreCursor ignores it.
    int ShowWaitCursor() override { return 0; }
    void RestoreCursor(int) override {}
    void ProcessEvents() override {}
    // Runs the action at once on the calling thread instead of after the current event; an empty
    // function is skipped.
    void InvokeLater(std::function<void()> action) override {
        if (action) action();
    }
    // Blocks the calling thread for the whole time; the progress flag has no effect here.
    void ShowWaitWindow(uint32_t milliseconds, bool) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
    bool OpenFileDialog(const TFileDialogRequest&, std::string&) override { return false; }
    bool SaveFileDialog(const TFileDialogRequest&, std::string&) override { return false; }
};

// Function-local static: built on first use and shared by every TCommon whose interface pointer is
// null.
HeadlessUserInterface& Headless() {
    static HeadlessUserInterface ui;
    return ui;
}

// Keeps the family's open-box count right also when a box throws.
class BoxCount {
public:
    // Increments on construction and decrements on destruction, so the count returns to its old
    // value even when MessageBoxPos throws; copying is deleted so no copy can decrement it a
    // second time.
    explicit BoxCount(std::atomic<int>& count) : count_(count) { ++count_; }
    ~BoxCount() { --count_; }
    BoxCount(const BoxCount&) = delete;
    BoxCount& operator=(const BoxCount&) = delete;

private:
    std::atomic<int>& count_;
};

TMsgDlgType QuestionType(bool warning) {
    return warning ? TMsgDlgType::mtWarning : TMsgDlgType::mtConfirmation;
}

// true makes the first button the default, false the second; with Yes/No buttons, defaultYes false
// makes No the default.
TMsgDefaultButton FirstOrSecond(bool first) {
    return first ? TMsgDefaultButton::mbDefButton1 : TMsgDefaultButton::mbDefButton2;
}

} // namespace

const TProgramVersionInfo& ProgramVersionInfo() {
    // Aggregate order follows TProgramVersionInfo: description, file version, internal name,
    // product name, product version; file and product version take the same compiled-in string.
    static const TProgramVersionInfo info{"Zelt_Kova", TESK_VERSION_STRING, "TeskKova", "ZELT_KOVA",
                                          TESK_VERSION_STRING};
    return info;
}

std::string ProgramProductName() {
    const std::string& description = ProgramVersionInfo().FileDescription;
    return description.empty() ? std::string("Zelt") : description;
}

std::string FormatProgramVersion(TProgramVersionFormatOption option) {
    const TProgramVersionInfo& v = ProgramVersionInfo();
    // Each enumerator returns inside the switch; the empty string after it is reached only for a
    // value outside the enumeration.
    switch (option) {
    case TProgramVersionFormatOption::pfoFull: return v.ProductName + " - " + v.FileVersion;
    case TProgramVersionFormatOption::pfoAbout: return v.ProductName + " " + v.ProductVersion;
    case TProgramVersionFormatOption::pfoProduction: return v.FileVersion;
    }
    return {};
}

std::string CurrentVersion() {
    return ProgramVersionInfo().ProductVersion;
}

TCommon::TCommon() = default;

void TCommon::SetUserInterface(IUserInterface* ui) {
    ui_ = ui;
}

IUserInterface& TCommon::UserInterface() const {
    // The pointer is not owned, so whoever sets it must set nullptr again before that interface is
    // destroyed.
    return ui_ ? *ui_ : Headless();
}

void TCommon::SetAdapterStandaloneSource(std::function<bool()> source) {
    adapterStandalone_ = std::move(source);
}

std::string TCommon::DefaultProductName() const {
    // Calls the source on every request, so a change of its flag shows in the next box caption;
    // without a source the non-adapter name is used.
    return adapterStandalone_ && adapterStandalone_() ? "Adapter DIVe2" : "ZELT_KOVA";
}

int TCommon::MessageBoxPos(const std::string& msg, const std::string& caption, TMsgDlgType type,
                           TMsgDlgButtons buttons, TMsgDefaultButton defaultButton, int x, int y) {
    // An empty caption is replaced here, so every helper that passes {} gets the default product
    // name.
    return UserInterface().MessageBoxPos(msg, caption.empty() ? DefaultProductName() : caption, type, buttons,
                                         defaultButton, x, y);
}

void TCommon::PlayBeep(TMsgDlgType type) {
    UserInterface().PlayBeep(type);
}

int TCommon::GuardedBox(const std::string& text, const std::string& caption, TMsgDlgType type,
                        TMsgDlgButtons buttons, TMsgDefaultButton defaultButton, int whenSuppressed) {
    // Returns whenSuppressed without showing a box when any box of this family is open: mrNone for
    // the plain messages, mrSuppressed for the questions.
    if (messageCount_.load() != 0) return whenSuppressed;
    // The count stays raised for the whole MessageBoxPos call, so a box requested while this one
    // is open is suppressed.
    BoxCount open(messageCount_);
    return MessageBoxPos(text, caption, type, buttons, defaultButton, -1, -1);
}

void TCommon::InformationMessage(const std::string& text, const std::string& caption) {
    GuardedBox(text, caption, TMsgDlgType::mtInformation, mbOK, TMsgDefaultButton::mbDefButton1, mrNone);
}

void TCommon::WarningMessage(const std::string& text, const std::string& caption) {
    GuardedBox(text, caption, TMsgDlgType::mtWarning, mbOK, TMsgDefaultButton::mbDefButton1, mrNone);
}

void TCommon::ErrorMessage(const std::string& text, const std::string& caption) {
    GuardedBox(text, caption, TMsgDlgType::mtError, mbOK, TMsgDefaultButton::mbDefButton1, mrNone);
}

int TCommon::OkCancelQuestion(const std::string& text, const std::string& caption, bool defaultOk, bool warning) {
    return GuardedBox(text, caption, QuestionType(warning), mbOK | mbCancel, FirstOrSecond(defaultOk), mrSuppressed);
}

// defaultRetry is negated because Retry is the second button: defaultRetry true gives
// mbDefButton2.
int TCommon::RetryCancelQuestion(const std::string& text, const std::string& caption, bool defaultRetry,
                                 bool warning) {
    // Cancel comes first on the box, Retry second.
    return GuardedBox(text, caption, QuestionType(warning), mbCancel | mbRetry, FirstOrSecond(!defaultRetry),
                      mrSuppressed);
}

bool TCommon::YesNoQuestion(const std::string& text, const std::string& caption, bool defaultYes, bool warning) {
    // Every answer other than mrYes is false, including mrSuppressed and the headless interface's
    // mrCancel.
    return GuardedBox(text, caption, QuestionType(warning), mbYes | mbNo, FirstOrSecond(defaultYes), mrSuppressed) ==
           mrYes;
}

int TCommon::YesNoCancelQuestion(const std::string& text, const std::string& caption, bool defaultYes,
                                 bool warning) {
    return GuardedBox(text, caption, QuestionType(warning), mbYes | mbNo | mbCancel, FirstOrSecond(defaultYes),
                      mrSuppressed);
}

// Until the flag is set, prefixes the text with the warranty warning and forces warning to true so
// the question shows the warning icon; once it is set, warning stays as the caller passed it. In
// both branches a non-empty text replaces the default question.
std::string TCommon::WarrantyQuestionString(const std::string& text, bool& warning) const {
    if (!WarrantyWarningShown()) {
        warning = true;
        return _("Changing settings may invalidate warranty.") + "\r\n\r\n" +
               (text.empty() ? _("Continue and write changes to device?") : text);
    }
    return text.empty() ? _("Settings have been changed. Write to device?") : text;
}

bool TCommon::WarrantyYesNoQuestion(const std::string& text, const std::string& caption, bool defaultYes,
                                    bool warning) {
    // warning is this function's own copy, so forcing it affects only this question.
    std::string question = WarrantyQuestionString(text, warning);
    bool yes = YesNoQuestion(question, caption, defaultYes, warning);
    // Only Yes sets the flag; No, Cancel or a suppressed box leave the next write asking with the
    // warranty text again.
    if (yes) SetWarrantyWarningShown(true);
    return yes;
}

int TCommon::WarrantyYesNoCancelQuestion(const std::string& text, const std::string& caption, bool defaultYes,
                                         bool warning) {
    std::string question = WarrantyQuestionString(text, warning);
    int answer = YesNoCancelQuestion(question, caption, defaultYes, warning);
    // As in WarrantyYesNoQuestion, only mrYes sets the flag; mrNo and mrCancel leave it clear.
    if (answer == mrYes) SetWarrantyWarningShown(true);
    return answer;
}

bool TCommon::TextInputBox(const std::string& title, const std::string& text, std::string& value, int maxLength,
                           const TInputBoxValidateEvent& validate) {
    return UserInterface().TextInputBox(title, text, value, maxLength, validate);
}

bool TCommon::NumInputBox(const std::string& title, const std::string& text, int32_t min, int32_t max,
                          int32_t& value, int maxLength, const TInputBoxValidateEvent& validate) {
    return UserInterface().NumInputBox(title, text, min, max, value, maxLength, validate);
}

void TCommon::Sleep(uint32_t milliseconds, uint32_t interval, bool changeCursor) {
    using clock = std::chrono::steady_clock;
    IUserInterface& ui = UserInterface();
    // The guard is constructed only when changeCursor is true and is destroyed when Sleep returns.
    std::optional<WaitCursorGuard> cursor;
    if (changeCursor) cursor.emplace(ui);
    // A zero interval would spin the processor for the whole wait.
    const auto nap = std::chrono::milliseconds(std::max<uint32_t>(interval, 1));
    // The deadline uses the steady clock, so wall-clock changes neither shorten nor stretch the
    // wait.
    const auto end = clock::now() + std::chrono::milliseconds(milliseconds);
    while (clock::now() < end) {
        // Each nap is cut to the time left: 250 ms with a 100 ms interval naps 100, 100, then 50
        // ms, handling events after each.
        std::this_thread::sleep_for(std::min<clock::duration>(nap, end - clock::now()));
        ui.ProcessEvents();
    }
}

void TCommon::Wait(uint32_t milliseconds, bool showWaitForm, bool showProgress) {
    // Without the window no events are handled while the thread sleeps.
    if (!showWaitForm) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return;
    }
    UserInterface().ShowWaitWindow(milliseconds, showProgress);
}

void TCommon::InvokeLater(std::function<void()> action) {
    // An empty action is dropped before it reaches the interface.
    if (action) UserInterface().InvokeLater(std::move(action));
}

void TCommon::InitGnuGetText(const std::string& domain, const std::string& defaultLanguage) {
    defaultDomain_ = domain;
    // Catalogues are bound only when no directory is set yet, so an earlier binding is kept.
    if (CatalogueDir().empty()) BindCatalogues();
    SetDefaultTextDomain(domain);
    // substr keeps the whole text when it is shorter than two characters.
    std::string detected = DetectSystemLanguage().substr(0, 2);
    // The program's own code for Greek is "gr"; the system's is "el".
    if (detected == "el") detected = "gr";
    // An environment language starting "it" gives "it"; one starting "de" gives defaultLanguage.
    // This value is only stored: the language put in force below is defaultLanguage.
    initialLanguage_ = detected == "en" || detected == "it" || detected == "gr" ? detected : defaultLanguage;
    // Put in force even when it equals the language the environment names, and without the
    // change notice: nothing has been translated yet.
    if (!defaultLanguage.empty()) SetTranslationLanguage(defaultLanguage);
}

void TCommon::SetLanguage(const std::string& language) {
    // Exact string comparison with the language in force; equal strings neither reset the
    // translation nor run the handler.
    if (language == GetLanguage()) return;
    SetTranslationLanguage(language);
    if (onLanguageChange_) onLanguageChange_();
}

std::string TCommon::GetLanguage() const {
    return TranslationLanguage();
}

std::string TCommon::GetLanguageShort() const {
    // Lower-cases through unsigned char so bytes above 127 are valid input to std::tolower.
    std::string s = GetLanguage().substr(0, 2);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

TCommon& Common() {
    // Function-local static: constructed once on first call, and that construction is thread-safe
    // in C++11 and later.
    static TCommon common;
    return common;
}

} // namespace tesk
