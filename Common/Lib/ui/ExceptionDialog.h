#pragma once
// The crash report dialog: every unexpected exception, from the UI thread (through the
// application's notify) or from a worker step (through the timer threads' sink), is shown here
// with a short explanation and, on demand, the technical report to copy, save or send.
#include "Services/CrashReport.h"

#include <QApplication>
#include <QDialog>

#include <atomic>

class QPlainTextEdit;
class QPushButton;
class QFrame;
class QLabel;

namespace tesk {

class TExceptionDialogMail : public QDialog {
    Q_OBJECT
    Q_PROPERTY(bool DetailsVisible READ DetailsVisible WRITE SetDetailsVisible)
public:
    // The UI thread's entry: a nested exception while one is shown gets a plain message box; an
    // EAbort nothing; anything else the dialog.
    static void ExceptionHandler(const TCaughtException& exception);
    // A worker thread's exception, already handed to the UI thread.
    static void ExceptionThreadHandler(const TCaughtException& exception) { ExceptionHandler(exception); }
    // Routes worker-step exceptions to the UI thread's handler (call once, on the UI thread).
    static void InstallWorkerSink();
    static bool Showing() { return FShowing.load(); }

    explicit TExceptionDialogMail(const TCaughtException& exception, QWidget* parent = nullptr);

    // Fills the details (the dialog does it itself once it has been painted).
    void BuildReport();
    QString ReportAsText() const;
    void CopyReportToClipboard();
    bool DetailsVisible() const { return FDetailsVisible; }
    void SetDetailsVisible(bool visible);
    // Appends the report to the file; shows the reason when it cannot.
    bool SaveTo(const QString& path);

public slots:
    void SaveBtnClick();
    void SendBtnClick();
    void DetailsBtnClick() { SetDetailsVisible(!FDetailsVisible); }

protected:
    void showEvent(QShowEvent* event) override;
    // Ctrl+C in a memo copies the whole report too, not the memo's selection.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void ShowException(const TCaughtException& exception);
    static std::atomic<bool> FShowing;

    TCrashReportInput FInput;
    QLabel* FIcon;
    QPlainTextEdit* FTextMemo;
    QPushButton* FOkBtn;
    QPushButton* FDetailsBtn;
    QPushButton* FSendBtn;
    QPushButton* FSaveBtn;
    QFrame* FBevelDetails;
    QPlainTextEdit* FDetailsMemo;
    QString FDetailsCaption;
    bool FDetailsVisible = true;
    bool FReportBuilt = false;
    int FFullHeight = 0;
    int FNonDetailsHeight = 0;
};

// The application object: an exception escaping an event handler reaches the crash report
// instead of ending the program.
class TTeskApplication : public QApplication {
    Q_OBJECT
public:
    TTeskApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace tesk
