/*
 * Boxes and dialogs take their answers from queues the test fills; deferred actions wait in a
 * locked queue until RunPending.
 */
#include "FakeUserInterface.h"

namespace tesk::test {

int FakeUserInterface::MessageBoxPos(const std::string& msg, const std::string& caption, TMsgDlgType type,
                                     TMsgDlgButtons buttons, TMsgDefaultButton defaultButton, int x, int y) {
    ShownBox box{msg, caption, type, buttons, defaultButton, x, y};
    boxes.push_back(box);
    beeps.push_back(type);
    // whileOpen runs before this box takes its answer, so a box raised inside it answers first:
    // with answers {mrYes, mrNo} the inner box gets mrYes and the outer mrNo.
    if (whileOpen) whileOpen(box);
    if (answers.empty()) return defaultAnswer;
    int answer = answers.front();
    answers.pop_front();
    return answer;
}

bool FakeUserInterface::FileDialog(bool save, const TFileDialogRequest& request, std::string& path) {
    fileDialogs.push_back({save, request});
    if (filePaths.empty()) return false;
    std::string chosen = filePaths.front();
    filePaths.pop_front();
    // An empty entry is consumed and cancels, leaving path unchanged.
    if (chosen.empty()) return false;
    path = chosen;
    return true;
}

bool FakeUserInterface::TextInputBox(const std::string&, const std::string&, std::string& value, int maxLength,
                                     const TInputBoxValidateEvent& validate) {
    // "abcdef" with maxLength 3 becomes "abc"; a maxLength of zero or less gives an empty string.
    std::string typed = inputText.substr(0, static_cast<size_t>(maxLength > 0 ? maxLength : 0));
    if (!inputAccept || !ValidateTextInput(typed, validate)) return false;
    value = typed;
    return true;
}

bool FakeUserInterface::NumInputBox(const std::string&, const std::string&, int32_t min, int32_t max,
                                    int32_t& value, int, const TInputBoxValidateEvent& validate) {
    if (!inputAccept || !ValidateNumInput(std::to_string(inputNumber), min, max, validate)) return false;
    value = inputNumber;
    return true;
}

int FakeUserInterface::ShowWaitCursor() {
    ++cursorShown;
    int saved = cursor_;
    cursor_ = 1;
    return saved;
}

void FakeUserInterface::RestoreCursor(int saved) {
    ++cursorRestored;
    cursor_ = saved;
}

void FakeUserInterface::RunPending() {
    std::vector<std::function<void()>> actions;
    {
        std::lock_guard lock(pendingMutex_);
        // Runs the actions outside the lock so one may call InvokeLater without deadlock; those
        // wait for the next RunPending. clear makes the moved-from vector surely empty.
        actions = std::move(pending);
        pending.clear();
    }
    for (auto& action : actions) action();
}

} // namespace tesk::test
