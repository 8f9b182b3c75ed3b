/*
 * Shows a small always-on-top wait window with a status text, an optional progress bar and an
 * optional Cancel button. TWaitForm keeps its settings while no window exists and copies each one
 * into TWaitFormWindow when the window is created. Start also starts a TWaitProgress and a timer
 * whose ticks move the bar; Show only displays the window. Hide, Cancel and the destructor free
 * the window; creating a second window while one exists throws. TDisableGuard keeps a form
 * disabled while the window is up, and RunWaitWindow blocks the caller for a given time behind
 * such a window.
 */
#include "Widgets/WaitForm.h"

#include "Widgets/QtText.h"

#include <QApplication>
#include <QEventLoop>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>

#include "Services/Translation.h"

namespace tesk {

namespace {
constexpr int kClientPanelHeight = 32;
constexpr int kProgressPanelHeight = 28;
constexpr int kCancelPanelHeight = 36;

} // namespace

// The earlier state is recorded, so a widget that was already disabled stays disabled when the
// guard ends.
TDisableGuard::TDisableGuard(QWidget* widget) : FWidget(widget), FWasEnabled(widget && widget->isEnabled()) {
    if (FWidget) FWidget->setEnabled(false);
}

TDisableGuard::~TDisableGuard() {
    if (!FWidget || !FWasEnabled) return;
    FWidget->setEnabled(true);
    // Gives the re-enabled form back the focus the wait window had while it was up.
    FWidget->activateWindow();
}

TWaitFormWindow::TWaitFormWindow(QWidget*) : QDialog(nullptr) {
    // Not a child of the form it disables: a disabled parent would disable its Cancel button too.
    setObjectName("WaitFormWindow");
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    // Showing the window does not take the focus from the form.
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FPnlClient = new QFrame(this);
    FPnlClient->setObjectName("PnlClient");
    auto* clientLayout = new QVBoxLayout(FPnlClient);
    clientLayout->setContentsMargins(8, 8, 7, 4);
    FLblStatus = new QLabel(Tr("Please wait"), FPnlClient);
    FLblStatus->setObjectName("LblStatus");
    FLblStatus->setAlignment(Qt::AlignCenter);
    clientLayout->addWidget(FLblStatus);
    layout->addWidget(FPnlClient, 1);

    FPnlProgress = new QFrame(this);
    FPnlProgress->setObjectName("PnlProgress");
    FPnlProgress->setFixedHeight(kProgressPanelHeight);
    auto* progressLayout = new QHBoxLayout(FPnlProgress);
    progressLayout->setContentsMargins(8, 0, 7, 11);
    FPrBStatus = new QProgressBar(FPnlProgress);
    FPrBStatus->setObjectName("PrBStatus");
    FPrBStatus->setTextVisible(false);
    FPrBStatus->setMinimum(0);
    progressLayout->addWidget(FPrBStatus);
    layout->addWidget(FPnlProgress);

    FPnlCancel = new QFrame(this);
    FPnlCancel->setObjectName("PnlCancel");
    FPnlCancel->setFixedHeight(kCancelPanelHeight);
    auto* cancelLayout = new QHBoxLayout(FPnlCancel);
    cancelLayout->setContentsMargins(0, 0, 0, 8);
    FBtnCancel = new QPushButton(Tr("Cancel"), FPnlCancel);
    FBtnCancel->setObjectName("BtnCancel");
    FBtnCancel->setFixedSize(80, 25);
    // The button stays disabled until SetCancelButton shows its panel.
    FBtnCancel->setEnabled(false);
    cancelLayout->addStretch();
    cancelLayout->addWidget(FBtnCancel);
    cancelLayout->addStretch();
    layout->addWidget(FPnlCancel);
    FPnlCancel->hide();
    connect(FBtnCancel, &QPushButton::clicked, this, &TWaitFormWindow::CancelPressed);
    // The starting height holds only the client and progress panels, because the cancel panel
    // starts hidden.
    setFixedSize(240, kClientPanelHeight + kProgressPanelHeight);
}

void TWaitFormWindow::SetStatusText(const QString& text) { FLblStatus->setText(text); }

void TWaitFormWindow::SetFormStyle(TWaitFormStyle style) {
    FPnlProgress->setVisible(style == TWaitFormStyle::wfsProgress);
    FLblStatus->setWordWrap(style == TWaitFormStyle::wfsMultiline);
}

void TWaitFormWindow::SetCancelButton(bool on) {
    // isVisibleTo checks the panel against this window, so the check works before the window is
    // shown.
    if (on == FPnlCancel->isVisibleTo(this)) return;
    FPnlCancel->setVisible(on);
    FBtnCancel->setEnabled(on);
    // Example: 32 + 28 + 36 = 96 pixels with the button, and 60 without it.
    setFixedHeight(kClientPanelHeight + kProgressPanelHeight + (on ? kCancelPanelHeight : 0));
    if (on) FBtnCancel->setFocus();
}

TWaitForm::TWaitForm(QObject* parent)
    : QObject(parent), FStatusText(Tr("Please wait")), FCancelText(Tr("Cancel")), FTimer(new QTimer(this)) {
    connect(FTimer, &QTimer::timeout, this, &TWaitForm::Tick);
}

TWaitForm::~TWaitForm() { Cancel(); }

// While a window exists, this returns the form captured at creation, which may be the
// application's active window rather than the one set here.
QWidget* TWaitForm::ActiveForm() const { return FWindow ? FWindowActiveForm.data() : FActiveForm.data(); }

void TWaitForm::SetActiveForm(QWidget* form) {
    if (FWindow) throw std::logic_error(_("Unable to change ActiveForm after WaitForm has been started"));
    FActiveForm = form;
}

void TWaitForm::SetCaption(const QString& caption) {
    if (caption == FCaption) return;
    FCaption = caption;
    if (FWindow) FWindow->setWindowTitle(caption);
    emit CaptionChanged();
}

void TWaitForm::SetStatusText(const QString& text) {
    if (text == FStatusText) return;
    FStatusText = text;
    if (FWindow) FWindow->SetStatusText(text);
    emit StatusChanged();
}

void TWaitForm::SetCancelButton(bool on) {
    FCancelButton = on;
    if (FWindow) FWindow->SetCancelButton(on);
}

void TWaitForm::SetCancelText(const QString& text) {
    FCancelText = text;
    if (FWindow) FWindow->BtnCancel()->setText(text);
}

void TWaitForm::SetFormStyle(TWaitFormStyle style) {
    FFormStyle = style;
    if (FWindow) FWindow->SetFormStyle(style);
}

void TWaitForm::SetHideOnTimeout(bool on) {
    FHideOnTimeout = on;
    if (FProgress) FProgress->SetHideOnTimeout(on);
}

void TWaitForm::SetInterval(int ms) {
    CheckWaitInterval(ms);
    FInterval = ms;
}

void TWaitForm::SetTimeout(int ms) {
    CheckWaitTimeout(ms);
    FTimeout = ms;
}

int TWaitForm::ProgressMax() const {
    // Before a window exists, the maximum is computed from the timeout and the interval.
    return FWindow ? FWindow->PrBStatus()->maximum() : WaitProgressMax(FTimeout, FInterval);
}
int TWaitForm::ProgressPos() const { return FWindow ? FWindow->PrBStatus()->value() : 0; }
// With no window, both Cancelled and Finished report true.
bool TWaitForm::Cancelled() const { return !FWindow || (FProgress && FProgress->Cancelled()); }
bool TWaitForm::Finished() const { return !FWindow || (FProgress && FProgress->Finished()); }
bool TWaitForm::Visible() const { return FWindow && FWindow->isVisible(); }

QWidget* TWaitForm::ParentTarget() const {
    if (FWindowActiveForm) return FWindowActiveForm;
    // Otherwise it takes the first visible top-level widget that is neither this wait window nor a
    // dialog.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != FWindow && !qobject_cast<QDialog*>(w)) return w;
    return nullptr;
}

void TWaitForm::CreateWindow() {
    if (FWindow) throw std::logic_error(_("Unable to create window more than once"));
    // The form is captured once; SetActiveForm throws from now until the window is freed.
    FWindowActiveForm = FActiveForm ? FActiveForm.data() : QApplication::activeWindow();
    FWindow = new TWaitFormWindow(FWindowActiveForm);
    FWindow->setWindowTitle(FCaption);
    FWindow->setFixedWidth(FClientWidth);
    FWindow->SetCancelButton(FCancelButton);
    FWindow->BtnCancel()->setText(FCancelText);
    FWindow->SetFormStyle(FFormStyle);
    FWindow->SetStatusText(FStatusText);
    // The progress uses the timeout and interval as they are now, so later changes to them do not
    // reach it.
    FProgress.emplace(FTimeout, FInterval, FHideOnTimeout);
    FWindow->PrBStatus()->setMaximum(FProgress->Max());
    connect(FWindow, &TWaitFormWindow::CancelPressed, this, [this] {
        if (FProgress) Apply(FProgress->Cancel());
    });
    // Centres the window over the active form's top-level window, or over the primary screen's
    // free area; the fixed size set above gives rect() its final value.
    if (const QWidget* over = FWindowActiveForm ? FWindowActiveForm->window() : nullptr) {
        FWindow->move(over->geometry().center() - FWindow->rect().center());
    } else if (const QScreen* screen = QApplication::primaryScreen()) {
        FWindow->move(screen->availableGeometry().center() - FWindow->rect().center());
    }
    emit CaptionChanged();
    emit StatusChanged();
    emit ProgressChanged();
}

void TWaitForm::Start() {
    if (FWindow) throw std::logic_error(_("Unable to start WaitForm more than once"));
    CreateWindow();
    // Only Start runs the progress and the timer; Show leaves the bar at rest.
    FProgress->Start();
    FWindow->PrBStatus()->setValue(0);
    emit ProgressChanged();
    // The guard is created after the window exists, so ParentTarget can leave the window out.
    if (FDisableParent) FParentGuard = std::make_unique<TDisableGuard>(ParentTarget());
    if (!FInvisible) FWindow->show();
    FTimer->start(FInterval);
}

void TWaitForm::Show() {
    if (FWindow) throw std::logic_error(_("Unable to show WaitForm more than once"));
    CreateWindow();
    if (FDisableParent) FParentGuard = std::make_unique<TDisableGuard>(ParentTarget());
    if (!FInvisible) FWindow->show();
}

void TWaitForm::Tick() {
    if (!FProgress) return;
    const TWaitProgress::TStep step = FProgress->Tick();
    // An Advanced step only moves the bar; every other step goes to Apply, which acts only on Hide
    // and Stopped.
    if (step == TWaitProgress::TStep::Advanced) {
        FWindow->PrBStatus()->setValue(FProgress->Position());
        emit ProgressChanged();
        return;
    }
    Apply(step);
}

void TWaitForm::Apply(TWaitProgress::TStep step) {
    if (step != TWaitProgress::TStep::Hide && step != TWaitProgress::TStep::Stopped) return;
    // FStopping stops a second Apply from running while a stop is already under way.
    if (FStopping) return;
    FStopping = true;
    FTimer->stop();
    if (FWindow) FWindow->PrBStatus()->setValue(FProgress->Position());
    if (step == TWaitProgress::TStep::Hide) {
        if (FWindow) FWindow->hide();
        // Only the Hide step hides the window and re-enables the form; after Stopped both stay as
        // they are until FreeWindow.
        FParentGuard.reset();
    }
    FStopping = false;
}

void TWaitForm::FreeWindow() {
    FTimer->stop();
    FParentGuard.reset();
    if (FWindow) {
        FWindow->hide();
        // FWindow is a QPointer, so deleting through data() leaves it null and later calls see no
        // window.
        delete FWindow.data();
    }
    FProgress.reset();
}

void TWaitForm::Cancel() {
    if (!FWindow) return;
    // Cancel reports a cancel to the progress, while Hide reports a stop; both then free the
    // window.
    if (FProgress) Apply(FProgress->Cancel());
    FreeWindow();
}

void TWaitForm::Hide() {
    if (!FWindow) return;
    if (FProgress) Apply(FProgress->Stop(false));
    FreeWindow();
}

void TWaitForm::Update() {
    if (!FWindow) return;
    // Paints and timers run, but clicks and keys do not; FWindow is checked again because the
    // events may have freed it.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (FWindow) FWindow->repaint();
    if (FWindowActiveForm) FWindowActiveForm->repaint();
}

void TWaitForm::WaitUntilFinished() {
    struct CancelOnExit {
        TWaitForm* form;
        // The window is freed however the loop ends, including by an exception.
        ~CancelOnExit() { form->Cancel(); }
    } cancelOnExit{this};
    while (FWindow && FProgress && !FProgress->Finished()) {
        // Timers run (the progress is one); clicks and keys wait until the window is gone.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
        if (FWindow) FWindow->repaint();
    }
}

void RunWaitWindow(uint32_t milliseconds, bool showProgress, QWidget* activeForm) {
    // A duration of zero returns at once without showing anything.
    if (milliseconds == 0) return;
    TWaitForm form;
    form.SetActiveForm(activeForm);
    if (showProgress) {
        form.SetTimeout(static_cast<int>(milliseconds));
        // The step interval is derived from the total duration by WaitStepInterval.
        form.SetInterval(WaitStepInterval(milliseconds));
        form.Start();
        form.WaitUntilFinished();
        return;
    }
    form.SetFormStyle(TWaitFormStyle::wfsText);
    form.Show();
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(milliseconds), &loop, &QEventLoop::quit);
    // Blocks until the single-shot timer quits the loop; when the function returns, the form's
    // destructor cancels and frees the window.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace tesk
