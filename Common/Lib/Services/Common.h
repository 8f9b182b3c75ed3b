#pragma once
// The common services every part of the program reaches: message boxes and questions with
// their guard and the warranty warning, input boxes, waiting, deferred actions, the language
// switch, and the program's identity. Boxes go through an IUserInterface; without one (tests,
// tools) they are logged to the execution history and answered with Cancel.
#include "Services/UserInterface.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace tesk {

enum class TProgramVersionFormatOption { pfoFull, pfoAbout, pfoProduction };

// The program's version block, compiled in.
struct TProgramVersionInfo {
    std::string FileDescription;
    std::string FileVersion;  // four decimal numbers separated by points
    std::string InternalName;
    std::string ProductName;
    std::string ProductVersion;
};
const TProgramVersionInfo& ProgramVersionInfo();
// The product name of the program's folders: the version block's file description, "Zelt" when
// that is empty.
std::string ProgramProductName();
// pfoFull: product name, " - ", file version; pfoAbout: product name, blank, product version;
// pfoProduction: the file version alone.
std::string FormatProgramVersion(TProgramVersionFormatOption option);
// The product version: the version the program compares with the devices' requirements.
std::string CurrentVersion();

class TCommon {
public:
    TCommon();
    TCommon(const TCommon&) = delete;
    TCommon& operator=(const TCommon&) = delete;

    // Not owned; nullptr falls back to the headless behaviour.
    void SetUserInterface(IUserInterface* ui);
    IUserInterface& UserInterface() const;

    // Tells whether the program runs for the OBD adapter alone (the logic base holds the flag).
    void SetAdapterStandaloneSource(std::function<bool()> source);
    // "ZELT_KOVA", or "Adapter DIVe2" for the adapter alone: the default caption of every box.
    std::string DefaultProductName() const;
    // How long, in milliseconds, the pointer rests on a control before its hint shows: hints
    // come at once.
    int HintPause() const { return 0; }

    // --- Message boxes. Only one box of this family is open at a time: one asked while another
    // is open shows nothing and answers at once (questions with mrSuppressed, or false).
    int MessageBoxPos(const std::string& msg, const std::string& caption, TMsgDlgType type, TMsgDlgButtons buttons,
                      TMsgDefaultButton defaultButton, int x = -1, int y = -1);
    void PlayBeep(TMsgDlgType type);
    void InformationMessage(const std::string& text, const std::string& caption = {});
    void WarningMessage(const std::string& text, const std::string& caption = {});
    void ErrorMessage(const std::string& text, const std::string& caption = {});
    // mrOk or mrCancel.
    int OkCancelQuestion(const std::string& text, const std::string& caption, bool defaultOk, bool warning);
    // mrRetry or mrCancel.
    int RetryCancelQuestion(const std::string& text, const std::string& caption, bool defaultRetry, bool warning);
    bool YesNoQuestion(const std::string& text, const std::string& caption, bool defaultYes, bool warning);
    // mrYes, mrNo or mrCancel.
    int YesNoCancelQuestion(const std::string& text, const std::string& caption, bool defaultYes, bool warning);

    // --- Warranty questions: until the first Yes after each connection, a settings write is
    // preceded by the warranty warning (and asked with the warning icon).
    std::string WarrantyQuestionString(const std::string& text, bool& warning) const;
    bool WarrantyYesNoQuestion(const std::string& text, const std::string& caption, bool defaultYes, bool warning);
    int WarrantyYesNoCancelQuestion(const std::string& text, const std::string& caption, bool defaultYes, bool warning);
    // The device manager clears it after every successful connection set-up (polling thread).
    bool WarrantyWarningShown() const { return warrantyWarningShown_.load(); }
    void SetWarrantyWarningShown(bool shown) { warrantyWarningShown_.store(shown); }

    // --- Input boxes (not guarded: they never stack on a question).
    bool TextInputBox(const std::string& title, const std::string& text, std::string& value, int maxLength,
                      const TInputBoxValidateEvent& validate = {});
    bool NumInputBox(const std::string& title, const std::string& text, int32_t min, int32_t max, int32_t& value,
                     int maxLength, const TInputBoxValidateEvent& validate = {});

    // --- Waiting (UI thread). Sleep handles pending events between its naps; Wait without the
    // wait window blocks the thread, with it the window runs for the time.
    void Sleep(uint32_t milliseconds, uint32_t interval, bool changeCursor);
    void Wait(uint32_t milliseconds, bool showWaitForm, bool showProgress);
    // Runs the action after the current event, on the UI thread.
    void InvokeLater(std::function<void()> action);

    // --- Language.
    // Makes the domain the default one, binds the catalogues when nobody has, decides the
    // initial language ("en", "it" or "gr" from the environment, else defaultLanguage) and
    // puts defaultLanguage in force when that is not empty (no OnLanguageChange).
    void InitGnuGetText(const std::string& domain, const std::string& defaultLanguage);
    // Switching to the language in use does nothing; otherwise OnLanguageChange runs after it.
    void SetLanguage(const std::string& language);
    std::string GetLanguage() const;
    // The first two characters of the language, lower-cased.
    std::string GetLanguageShort() const;
    const std::string& InitialLanguage() const { return initialLanguage_; }
    const std::string& DefaultGnuGetTextDomain() const { return defaultDomain_; }
    void SetOnLanguageChange(std::function<void()> handler) { onLanguageChange_ = std::move(handler); }

private:
    int GuardedBox(const std::string& text, const std::string& caption, TMsgDlgType type, TMsgDlgButtons buttons,
                   TMsgDefaultButton defaultButton, int whenSuppressed);

    IUserInterface* ui_ = nullptr;
    std::function<bool()> adapterStandalone_;
    std::atomic<int> messageCount_{0};
    std::atomic<bool> warrantyWarningShown_{false};
    std::string initialLanguage_;
    std::string defaultDomain_;
    std::function<void()> onLanguageChange_;
};

// The program's one instance of the common services.
TCommon& Common();

} // namespace tesk
