#pragma once
// A user interface for tests: records every box, beep, cursor change and deferred action, and
// answers boxes from a script.
#include "Services/UserInterface.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tesk::test {

struct ShownBox {
    std::string text;
    std::string caption;
    TMsgDlgType type;
    TMsgDlgButtons buttons;
    TMsgDefaultButton defaultButton;
    int x;
    int y;
};

class FakeUserInterface : public IUserInterface {
public:
    // Answers of the next boxes, in order; when none is left a box answers defaultAnswer.
    std::deque<int> answers;
    int defaultAnswer = mrCancel;
    // Runs while a box is "open" (before it answers): lets a test raise another box meanwhile.
    std::function<void(const ShownBox&)> whileOpen;

    // Input boxes: what the user "types" (nullopt-like: accept = false cancels).
    bool inputAccept = true;
    std::string inputText;
    int32_t inputNumber = 0;

    // File dialogs: the next chosen paths, in order; an empty path, or none left, cancels.
    std::deque<std::string> filePaths;
    struct ShownFileDialog {
        bool save;
        TFileDialogRequest request;
    };
    std::vector<ShownFileDialog> fileDialogs;

    std::vector<ShownBox> boxes;
    std::vector<TMsgDlgType> beeps;
    int cursorShown = 0;
    int cursorRestored = 0;
    int eventsProcessed = 0;
    std::vector<std::pair<uint32_t, bool>> waitWindows;
    std::vector<std::function<void()>> pending;

    int MessageBoxPos(const std::string& msg, const std::string& caption, TMsgDlgType type, TMsgDlgButtons buttons,
                      TMsgDefaultButton defaultButton, int x, int y) override;
    void PlayBeep(TMsgDlgType type) override { beeps.push_back(type); }
    bool TextInputBox(const std::string& title, const std::string& text, std::string& value, int maxLength,
                      const TInputBoxValidateEvent& validate) override;
    bool NumInputBox(const std::string& title, const std::string& text, int32_t min, int32_t max, int32_t& value,
                     int maxLength, const TInputBoxValidateEvent& validate) override;
    int ShowWaitCursor() override;
    void RestoreCursor(int saved) override;
    void ProcessEvents() override { ++eventsProcessed; }
    // Any thread (the polling thread defers its offers); RunPending takes them on the test's.
    void InvokeLater(std::function<void()> action) override {
        std::lock_guard lock(pendingMutex_);
        pending.push_back(std::move(action));
    }
    void ShowWaitWindow(uint32_t milliseconds, bool showProgress) override {
        waitWindows.emplace_back(milliseconds, showProgress);
    }

    bool OpenFileDialog(const TFileDialogRequest& request, std::string& path) override {
        return FileDialog(false, request, path);
    }
    bool SaveFileDialog(const TFileDialogRequest& request, std::string& path) override {
        return FileDialog(true, request, path);
    }

    // Runs the deferred actions queued so far (as the event loop would after the current event).
    void RunPending();
    // The cursor token in effect: 0 normal, 1 hourglass.
    int cursor() const { return cursor_; }

private:
    bool FileDialog(bool save, const TFileDialogRequest& request, std::string& path);
    int cursor_ = 0;
    std::mutex pendingMutex_;
};

} // namespace tesk::test
