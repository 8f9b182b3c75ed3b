#pragma once
// The core's window onto the user: message boxes, input boxes, beeps, the wait cursor and
// event handling while waiting. The Qt user interface implements it; tests use a fake; the
// core never includes a toolkit header.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tesk {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// The buttons of a message box; a box shows its buttons in this order.
enum TMsgDlgBtn : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
};
using TMsgDlgButtons = unsigned;

// Which of the shown buttons, counted from the first, is the default.
enum class TMsgDefaultButton { mbDefButton1, mbDefButton2, mbDefButton3 };

// Modal results.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrAbort = 3;
inline constexpr int mrRetry = 4;
inline constexpr int mrIgnore = 5;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;
// A question that was not asked because another box was open; matches no answer.
inline constexpr int mrSuppressed = 10;

// The translated caption of a message-box button by its modal result ("&Yes", "&No", ...);
// empty for a result without a button.
std::string DialogButtonCaption(int modalResult);

// Validation callback of the input boxes: may clear valid to keep OK disabled.
using TInputBoxValidateEvent = std::function<void(const std::string& text, bool& valid)>;
// OK is enabled exactly when these answer true (run before showing and on every change).
bool ValidateTextInput(const std::string& text, const TInputBoxValidateEvent& handler);
bool ValidateNumInput(const std::string& text, int32_t min, int32_t max, const TInputBoxValidateEvent& handler);

// One entry of a file dialog's type list: "Settings files (*.ddf)" with the pattern "*.ddf".
struct TFileFilter {
    std::string Description;
    std::string Pattern;
};

// What a file open or save dialog shows first. The open dialog accepts only an existing file;
// the save dialog asks before replacing one and appends DefaultExt to a name without extension.
struct TFileDialogRequest {
    std::string Folder;   // the folder it opens in
    std::string FileName; // the bare name preselected (may be empty)
    std::vector<TFileFilter> Filters;
    int FilterIndex = 0;    // the preselected entry of Filters
    std::string DefaultExt; // without the dot: "ddf"
};

// Filters from a dialog's filter text: pairs of description and pattern, all separated by "|".
std::vector<TFileFilter> ParseFileFilters(const std::string& text);

// Preselects the entry whose pattern, without "*.", is fileExtension without "*." (exact, case
// sensitive; the first entry when none is), and makes that extension the default one.
void SelectDefaultFileFilter(TFileDialogRequest& request, const std::string& fileExtension);

class IUserInterface {
public:
    virtual ~IUserInterface() = default;

    // Shows a modal box and returns its modal result. x or y >= 0 sets that edge; both negative
    // place it over the active window. The box beeps by its type when shown and captions its
    // buttons with DialogButtonCaption.
    virtual int MessageBoxPos(const std::string& msg, const std::string& caption, TMsgDlgType type,
                              TMsgDlgButtons buttons, TMsgDefaultButton defaultButton, int x, int y) = 0;
    // The system sound of a box type; also the plain "refused" beep.
    virtual void PlayBeep(TMsgDlgType type) = 0;

    // Modal input boxes; true on OK, with value updated. OK stays disabled until the text is valid.
    virtual bool TextInputBox(const std::string& title, const std::string& text, std::string& value, int maxLength,
                              const TInputBoxValidateEvent& validate) = 0;
    virtual bool NumInputBox(const std::string& title, const std::string& text, int32_t min, int32_t max,
                             int32_t& value, int maxLength, const TInputBoxValidateEvent& validate) = 0;

    // Shows the hourglass and returns a token of the cursor it replaced.
    virtual int ShowWaitCursor() = 0;
    virtual void RestoreCursor(int saved) = 0;
    // Handles the user-interface events that are pending now, then returns.
    virtual void ProcessEvents() = 0;
    // Runs the action on the UI thread after the current event has finished.
    virtual void InvokeLater(std::function<void()> action) = 0;
    // Shows the wait window for the time (with a progress bar when asked) and returns when it
    // has run out.
    virtual void ShowWaitWindow(uint32_t milliseconds, bool showProgress) = 0;

    // Modal file dialogs: true with the chosen file's full path, false when cancelled.
    virtual bool OpenFileDialog(const TFileDialogRequest& request, std::string& path) = 0;
    virtual bool SaveFileDialog(const TFileDialogRequest& request, std::string& path) = 0;
};

// Shows the wait cursor for its lifetime.
class WaitCursorGuard {
public:
    explicit WaitCursorGuard(IUserInterface& ui) : ui_(ui), saved_(ui.ShowWaitCursor()) {}
    ~WaitCursorGuard() { ui_.RestoreCursor(saved_); }
    WaitCursorGuard(const WaitCursorGuard&) = delete;
    WaitCursorGuard& operator=(const WaitCursorGuard&) = delete;

private:
    IUserInterface& ui_;
    int saved_;
};

} // namespace tesk
