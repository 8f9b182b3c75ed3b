/*
 * Shows a report dialog for caught exceptions, with copy, save and mail actions. ExceptionHandler
 * uses the atomic FShowing flag to admit one dialog at a time; an exception raised meanwhile is
 * logged and shown in a plain critical message box. The constructor gathers context into FInput
 * (title, thread, stacks, screens, focus chain) and shows the short message with the report head.
 * After the first show, BuildReport adds history and details and enables the buttons. ReportAsText
 * turns both memos back into CRLF text for the clipboard, the appended log file and the mail link.
 * TTeskApplication sends exceptions escaping event dispatch, and from worker threads, into
 * ExceptionHandler.
 */
#include "ui/ExceptionDialog.h"

#include "Services/Common.h"
#include "Services/Format.h"
#include "Services/History.h"
#include "Services/Translation.h"
#include "Widgets/QtText.h"
#include "ui/QtUserInterface.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSizeGrip>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace tesk {

namespace {

// Sets the "an exception is being shown" flag for a scope.
class TShowingScope {
public:
    // The caller has already set the flag through compare_exchange; this scope only clears it.
    explicit TShowingScope(std::atomic<bool>& flag) : FFlag(flag) {}
    // The flag is cleared on any exit from ShowException, including by an exception, so a later
    // exception gets a dialog again.
    ~TShowingScope() { FFlag = false; }
    TShowingScope(const TShowingScope&) = delete;
    TShowingScope& operator=(const TShowingScope&) = delete;

private:
    std::atomic<bool>& FFlag;
};

} // namespace

std::atomic<bool> TExceptionDialogMail::FShowing{false};

void TExceptionDialogMail::ExceptionHandler(const TCaughtException& exception) {
    // Silent exceptions are dropped here without a log line or any window.
    if (exception.Silent) return;
    bool expected = false;
    // Only the caller that swaps false to true shows the dialog. A nested exception, for example
    // one raised from the dialog's own event loop, takes this branch instead.
    if (!FShowing.compare_exchange_strong(expected, true)) {
        LogHistoryTimedFrom("ExceptionDialog", "Exception while another is shown: " + exception.Message);
        QMessageBox::critical(QApplication::activeWindow(), Q(FormatProgramVersion(TProgramVersionFormatOption::pfoFull)),
                              Q(CrashExceptionMessage(exception)));
        return;
    }
    TShowingScope scope(FShowing);
    ShowException(exception);
}

void TExceptionDialogMail::InstallWorkerSink() {
    // The sink runs on the worker thread, where widgets cannot be shown. It queues the handler
    // onto the application object's event loop, capturing the exception by value. With no
    // application instance the exception is not shown.
    SetWorkerExceptionSink([](const TCaughtException& exception) {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [exception] { ExceptionThreadHandler(exception); }, Qt::QueuedConnection);
    });
}

void TExceptionDialogMail::ShowException(const TCaughtException& exception) {
    // exec runs a nested event loop. Events dispatched inside it still pass through
    // TTeskApplication::notify.
    TExceptionDialogMail dialog(exception, QApplication::activeWindow());
    dialog.exec();
}

TExceptionDialogMail::TExceptionDialogMail(const TCaughtException& exception, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ExceptionDialogMail"));
    FInput.AppTitle = FormatProgramVersion(TProgramVersionFormatOption::pfoFull);
    FInput.AppFile = QCoreApplication::applicationFilePath().toStdString();
    FInput.Exception = exception;
    // A thread id of 0 is taken to mean the main thread, so the stacks below are gathered against
    // a real id.
    if (exception.ThreadId == 0) FInput.Exception.ThreadId = MainThreadId();
    FInput.MainStack = CaptureStack();
    FInput.OtherStacks = WatchedThreadStacks(FInput.Exception.ThreadId);
    for (QScreen* screen : QGuiApplication::screens())
        FInput.Screens.push_back({screen->size().width(), screen->size().height(), screen->depth()});
    // Walks from the focused widget up to its window, recording class and object name, innermost
    // first.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        FInput.ActiveControls.emplace_back(w->metaObject()->className(), w->objectName().toStdString());
    setWindowTitle(Q(Format(_("%s - application error"), {FInput.AppTitle})));

    FIcon = new QLabel(this);
    FIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    FIcon->setAlignment(Qt::AlignTop);
    FTextMemo = new QPlainTextEdit(this);
    FTextMemo->setObjectName(QStringLiteral("TextMemo"));
    FTextMemo->setReadOnly(true);
    FTextMemo->setFrameShape(QFrame::NoFrame);
    FTextMemo->setToolTip(Q(_("Use Ctrl+C to copy the report to the clipboard")));
    // The memos hold plain "\n" line ends; ReportAsText converts them back to CRLF.
    FTextMemo->setPlainText(Q(CrashMessageText(FInput.Exception)).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    FTextMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FTextMemo->setBackgroundRole(QPalette::Window);
    // Room for the explanation and a short message; a longer one scrolls.
    FTextMemo->setFixedHeight(fontMetrics().lineSpacing() * 8 + 2 * FTextMemo->frameWidth() + 8);
    FOkBtn = new QPushButton(Q(_("&OK")), this);
    FOkBtn->setObjectName(QStringLiteral("OkBtn"));
    FOkBtn->setDefault(true);
    FDetailsCaption = Q(_("&Details"));
    FDetailsBtn = new QPushButton(this);
    FDetailsBtn->setObjectName(QStringLiteral("DetailsBtn"));
    // Enabled only by BuildReport, once the details exist.
    FDetailsBtn->setEnabled(false);
    FSendBtn = new QPushButton(Q(_("&Send")), this);
    FSendBtn->setObjectName(QStringLiteral("SendBtn"));
    FSendBtn->setToolTip(Q(_("Send bug report using default mail client")));
    FSaveBtn = new QPushButton(Q(_("&Save")), this);
    FSaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    FSaveBtn->setToolTip(Q(_("Save bug report")));
    FBevelDetails = new QFrame(this);
    FBevelDetails->setObjectName(QStringLiteral("BevelDetails"));
    FBevelDetails->setFrameShape(QFrame::HLine);
    FBevelDetails->setFrameShadow(QFrame::Sunken);
    FDetailsMemo = new QPlainTextEdit(this);
    FDetailsMemo->setObjectName(QStringLiteral("DetailsMemo"));
    FDetailsMemo->setReadOnly(true);
    FDetailsMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    FDetailsMemo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    FDetailsMemo->setPlainText(Q(CrashReportHead(FInput)).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    auto* grip = new QSizeGrip(this);
    grip->setObjectName(QStringLiteral("PaintBoxGrip"));

    auto* top = new QHBoxLayout;
    top->addWidget(FIcon);
    top->addSpacing(15);
    top->addWidget(FTextMemo, 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {FOkBtn, FDetailsBtn, FSendBtn, FSaveBtn}) buttons->addWidget(b);
    buttons->addStretch();
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(FBevelDetails);
    layout->addWidget(FDetailsMemo, 1);
    layout->addWidget(grip, 0, Qt::AlignRight | Qt::AlignBottom);
    layout->setContentsMargins(8, 8, 8, 6);

    connect(FOkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(FDetailsBtn, &QPushButton::clicked, this, &TExceptionDialogMail::DetailsBtnClick);
    connect(FSendBtn, &QPushButton::clicked, this, &TExceptionDialogMail::SendBtnClick);
    connect(FSaveBtn, &QPushButton::clicked, this, &TExceptionDialogMail::SaveBtnClick);
    auto* copy = new QShortcut(QKeySequence::Copy, this);
    copy->setContext(Qt::WindowShortcut);
    connect(copy, &QShortcut::activated, this, &TExceptionDialogMail::CopyReportToClipboard);
    // Both memos are filtered so that Ctrl+C inside them copies the whole report, not just the
    // selection.
    FTextMemo->installEventFilter(this);
    FDetailsMemo->installEventFilter(this);

    resize(560, 420);
    // 420 is the height restored the first time the details are opened.
    FFullHeight = 420;
    SetDetailsVisible(false);
}

void TExceptionDialogMail::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Send and Save stay disabled, and the beep sounds, only until the report is built.
    if (FReportBuilt) return;
    FSendBtn->setEnabled(false);
    FSaveBtn->setEnabled(false);
    QApplication::beep();
    // The report takes a moment: build it once the dialog has been painted.
    QTimer::singleShot(0, this, [this] {
        if (!FReportBuilt) BuildReport();
    });
}

bool TExceptionDialogMail::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        CopyReportToClipboard();
        // Returning true consumes the key, so the memo's own copy does not overwrite the
        // clipboard.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TExceptionDialogMail::BuildReport() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // History and the timestamp are taken when the report is built, not when the exception was
    // caught.
    FInput.History = HistoryLines();
    FInput.Now = std::chrono::system_clock::now();
    // Appended after the head placed by the constructor, then scrolled back to the top.
    FDetailsMemo->appendPlainText(Q(CrashReportDetails(FInput)).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    FDetailsMemo->moveCursor(QTextCursor::Start);
    for (QPushButton* b : {FSendBtn, FSaveBtn, FOkBtn, FDetailsBtn}) b->setEnabled(true);
    FOkBtn->setFocus();
    FReportBuilt = true;
    QApplication::restoreOverrideCursor();
}

QString TExceptionDialogMail::ReportAsText() const {
    auto crlf = [](QString s) { return s.replace(QLatin1String("\n"), QLatin1String("\r\n")); };
    return Q(CrashReportAsText(crlf(FTextMemo->toPlainText()).toStdString(),
                               crlf(FDetailsMemo->toPlainText()).toStdString()));
}

void TExceptionDialogMail::CopyReportToClipboard() {
    QGuiApplication::clipboard()->setText(ReportAsText());
    QApplication::beep();
}

void TExceptionDialogMail::SetDetailsVisible(bool visible) {
    // "&Details" becomes "Details", shown as "Details >>" when collapsed and "<< Details" when
    // open.
    const QString caption = QString(FDetailsCaption).remove(QLatin1Char('&')).trimmed();
    if (visible) {
        FDetailsBtn->setText(QStringLiteral("<< ") + caption);
        // Open: the details get at least 100 px above the collapsed height, up to the screen's
        // available height.
        setMinimumHeight(FNonDetailsHeight + 100);
        setMaximumHeight(screen() ? screen()->availableGeometry().height() : QWIDGETSIZE_MAX);
        FDetailsMemo->show();
        FDetailsMemo->setEnabled(true);
        // Example: FFullHeight 420 and a collapsed height of 180 resize to 420. After the user
        // shrank the dialog to 250 before collapsing, it reopens at 280.
        resize(width(), std::max(FFullHeight, FNonDetailsHeight + 100));
    } else {
        FDetailsBtn->setText(caption + QStringLiteral(" >>"));
        // The user's height is remembered only when shown details are being hidden, so reopening
        // restores it.
        if (FDetailsVisible && isVisible()) FFullHeight = height();
        FDetailsMemo->hide();
        FDetailsMemo->setEnabled(false);
        // Computed once, on the first collapse in the constructor: top margin, the top row, two
        // spacings, the bevel, the grip and the bottom margin.
        if (FNonDetailsHeight == 0) {
            // Down to the line above the details, with the grip below it.
            auto* box = static_cast<QVBoxLayout*>(layout());
            const QMargins m = box->contentsMargins();
            FNonDetailsHeight = m.top() + box->itemAt(0)->sizeHint().height() + 2 * box->spacing() +
                                FBevelDetails->sizeHint().height() + findChild<QSizeGrip*>()->sizeHint().height() +
                                m.bottom();
        }
        // Equal minimum and maximum pin the height, so the collapsed dialog can be resized only in
        // width.
        setMinimumHeight(FNonDetailsHeight);
        setMaximumHeight(FNonDetailsHeight);
        resize(width(), FNonDetailsHeight);
    }
    FDetailsVisible = visible;
}

bool TExceptionDialogMail::SaveTo(const QString& path) {
    std::string error;
    // AppendCrashLog reports failure through its error string, which is shown and turned into
    // false.
    if (AppendCrashLog(path.toStdString(), ReportAsText().toStdString(), std::chrono::system_clock::now(), error))
        return true;
    QMessageBox::warning(this, windowTitle(), Q(error));
    return false;
}

void TExceptionDialogMail::SaveBtnClick() {
    QFileDialog dialog(this, Q(_("Save log as...")), QStringLiteral("filename.log"),
                       Q(_("Log Files (*.log)")) + QStringLiteral(";;") + Q(_("All files (*.*)")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("log"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite); // the report is appended, nothing is lost
    PrepareFileList(dialog);
    // Nothing is saved if the dialog is cancelled or returns no file.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    SaveTo(dialog.selectedFiles().front());
}

void TExceptionDialogMail::SendBtnClick() {
    const std::string link = CrashMailLink(kCrashReportAddress, FInput.AppTitle, ReportAsText().toStdString());
    // TolerantMode accepts the link as built, and the system's default handler opens it.
    QDesktopServices::openUrl(QUrl(Q(link), QUrl::TolerantMode));
}

TTeskApplication::TTeskApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // The sink is installed as soon as the application exists, so worker exceptions are routed
    // from the start.
    TExceptionDialogMail::InstallWorkerSink();
}

bool TTeskApplication::notify(QObject* receiver, QEvent* event) {
    try {
        // Any exception escaping an event handler is caught here, logged and reported. The event
        // then counts as not handled (false).
        return QApplication::notify(receiver, event);
    } catch (...) {
        const TCaughtException exception = DescribeCurrentException();
        LogHistoryTimedFrom("Application", "Unhandled exception: " + exception.Message);
        TExceptionDialogMail::ExceptionHandler(exception);
    }
    return false;
}

} // namespace tesk
