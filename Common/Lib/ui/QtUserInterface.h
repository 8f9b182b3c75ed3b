#pragma once
// The program's user interface for the core: message boxes placed over the active window with
// their buttons in a fixed order, input boxes, beeps, the wait cursor, event handling while
// waiting, deferred actions and a simple wait window. Boxes are shown on the UI thread only;
// one asked for from another thread is logged and refused.
#include "Services/UserInterface.h"

#include <QObject>

class QDialog;
class QFileDialog;
class QLineEdit;
class QMessageBox;
class QPushButton;
class QWidget;

namespace tesk {

class TQtUserInterface : public QObject, public IUserInterface {
    Q_OBJECT
public:
    // Lives on the thread that creates it, which must be the UI thread.
    explicit TQtUserInterface(QObject* parent = nullptr);

    int MessageBoxPos(const std::string& msg, const std::string& caption, TMsgDlgType type, TMsgDlgButtons buttons,
                      TMsgDefaultButton defaultButton, int x, int y) override;
    void PlayBeep(TMsgDlgType type) override;
    bool TextInputBox(const std::string& title, const std::string& text, std::string& value, int maxLength,
                      const TInputBoxValidateEvent& validate) override;
    bool NumInputBox(const std::string& title, const std::string& text, int32_t min, int32_t max, int32_t& value,
                     int maxLength, const TInputBoxValidateEvent& validate) override;
    int ShowWaitCursor() override;
    void RestoreCursor(int saved) override;
    void ProcessEvents() override;
    // Any thread; the action runs on the UI thread after the current event.
    void InvokeLater(std::function<void()> action) override;
    void ShowWaitWindow(uint32_t milliseconds, bool showProgress) override;
    bool OpenFileDialog(const TFileDialogRequest& request, std::string& path) override;
    bool SaveFileDialog(const TFileDialogRequest& request, std::string& path) override;

    // The window the boxes are centred over when no active window can be used (the main window).
    void SetMainWindow(QWidget* window) { FMainWindow = window; }

private:
    bool OnUIThread() const;
    QWidget* FMainWindow = nullptr;
};

// Sets up a file dialog from a request: folder, preselected name, the translated type list with
// its preselected entry, the default extension, and an open or a save mode.
void PrepareFileDialog(QFileDialog& dialog, const TFileDialogRequest& request, bool save);
// The list of Qt's own file dialog in the language in force: the files' types named in it, and
// each column as wide as its header, the date column as the system's dates and the type column
// as the types it lists (Qt sizes them for English headers and dates of one form); the name
// column takes the room they leave, and the dialog widens, as far as its screen allows, to give it
// the room of the longest name.
void PrepareFileList(QFileDialog& dialog);

// The input box of TextInputBox and NumInputBox: label, edit, OK and Cancel on a 512-pixel
// wide dialog. OK is enabled exactly when the validator accepts the text.
class TInputBoxDialog {
public:
    TInputBoxDialog(QWidget* owner, const std::string& title, const std::string& text, const QString& value,
                    int maxLength, std::function<bool(const std::string&)> validator, bool digitsOnly);
    ~TInputBoxDialog();
    QDialog& Dialog() { return *FDialog; }
    QLineEdit& Edit() { return *FEdit; }
    QPushButton& OkButton() { return *FOk; }

private:
    QDialog* FDialog;
    QLineEdit* FEdit;
    QPushButton* FOk;
};

} // namespace tesk
