#pragma once
// A small top-most "Please wait" window with a progress bar that fills over a time and then
// hides itself, or a plain or multi-line text, optionally with Cancel. The form that started it
// is disabled while it is up and enabled again however the wait ends, also by an exception.
#include <QDialog>
#include <QPointer>
#include <memory>
#include <optional>

#include "Widgets/core/WaitProgress.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QFrame;

namespace tesk {

enum class TWaitFormStyle { wfsProgress = 0, wfsText = 1, wfsMultiline = 2 };

// Disables a widget for its lifetime; enables (and focuses) it again when it goes.
class TDisableGuard {
public:
    explicit TDisableGuard(QWidget* widget);
    ~TDisableGuard();
    TDisableGuard(const TDisableGuard&) = delete;
    TDisableGuard& operator=(const TDisableGuard&) = delete;

private:
    QPointer<QWidget> FWidget;
    bool FWasEnabled = false;
};

class TWaitFormWindow : public QDialog {
    Q_OBJECT
public:
    // Stands over the active form without being its child.
    explicit TWaitFormWindow(QWidget* activeForm);

    QLabel* LblStatus() const { return FLblStatus; }
    QProgressBar* PrBStatus() const { return FPrBStatus; }
    QPushButton* BtnCancel() const { return FBtnCancel; }
    QFrame* PnlCancel() const { return FPnlCancel; }

    void SetStatusText(const QString& text);
    void SetFormStyle(TWaitFormStyle style);
    void SetCancelButton(bool on);

signals:
    void CancelPressed();

protected:
    void reject() override { emit CancelPressed(); }

private:
    QFrame* FPnlClient;
    QLabel* FLblStatus;
    QFrame* FPnlProgress;
    QProgressBar* FPrBStatus;
    QFrame* FPnlCancel;
    QPushButton* FBtnCancel;
};

class TWaitForm : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString StatusText READ StatusText WRITE SetStatusText)
    Q_PROPERTY(int ProgressPos READ ProgressPos)
    Q_PROPERTY(int ProgressMax READ ProgressMax)

public:
    explicit TWaitForm(QObject* parent = nullptr);
    ~TWaitForm() override;

    // Window life: Start runs the progress, Show only shows; Cancel and Hide free the window.
    // Start or Show while a window exists throws std::logic_error.
    void Start();
    void Show();
    void Cancel();
    void Hide();
    // Handles pending events except user input (no click or key can start a command meanwhile),
    // then repaints.
    void Update();
    // Runs until the progress has finished, handling events except user input. Cancels the
    // window on the way out, also when an event handler throws.
    void WaitUntilFinished();

    QWidget* ActiveForm() const;
    // Throws std::logic_error while the window exists.
    void SetActiveForm(QWidget* form);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& caption);
    QString StatusText() const { return FStatusText; }
    void SetStatusText(const QString& text);
    bool CancelButton() const { return FCancelButton; }
    void SetCancelButton(bool on);
    QString CancelText() const { return FCancelText; }
    void SetCancelText(const QString& text);
    bool DisableParent() const { return FDisableParent; }
    void SetDisableParent(bool on) { FDisableParent = on; }
    TWaitFormStyle FormStyle() const { return FFormStyle; }
    void SetFormStyle(TWaitFormStyle style);
    bool HideOnTimeout() const { return FHideOnTimeout; }
    void SetHideOnTimeout(bool on);
    bool Invisible() const { return FInvisible; }
    void SetInvisible(bool on) { FInvisible = on; }
    int Interval() const { return FInterval; }
    void SetInterval(int ms); // throws std::invalid_argument for 0 or less
    int Timeout() const { return FTimeout; }
    void SetTimeout(int ms); // throws std::invalid_argument for 0 or less
    int ClientWidth() const { return FClientWidth; }
    void SetClientWidth(int w) { FClientWidth = w; }

    int ProgressMax() const;
    int ProgressPos() const;
    bool Cancelled() const;
    bool Finished() const;
    bool Visible() const;
    TWaitFormWindow* Window() const { return FWindow; }

signals:
    void CaptionChanged();
    void StatusChanged();
    void ProgressChanged();

private:
    void CreateWindow();
    void FreeWindow();
    void Apply(TWaitProgress::TStep step);
    void Tick();
    QWidget* ParentTarget() const;

    QPointer<QWidget> FActiveForm;
    QString FCaption;
    QString FStatusText;
    QString FCancelText;
    bool FCancelButton = false;
    bool FDisableParent = true;
    bool FHideOnTimeout = true;
    bool FInvisible = false;
    TWaitFormStyle FFormStyle = TWaitFormStyle::wfsProgress;
    int FInterval = 500;
    int FTimeout = 5000;
    int FClientWidth = 240;

    QPointer<TWaitFormWindow> FWindow;
    QPointer<QWidget> FWindowActiveForm;
    QTimer* FTimer;
    std::optional<TWaitProgress> FProgress;
    std::unique_ptr<TDisableGuard> FParentGuard;
    bool FStopping = false;
};

// The common services' wait: the window with progress for the time, or the text alone.
void RunWaitWindow(uint32_t milliseconds, bool showProgress, QWidget* activeForm = nullptr);

} // namespace tesk
