// The crash report on screen: an exception thrown in a click handler and one thrown in a worker
// step each reach the dialog on the UI thread, with the throwing function in the report.
#include "Link/TimerThread.h"
#include "QTestMain.h"
#include "ui/ExceptionDialog.h"

#include <QClipboard>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <functional>
#include <stdexcept>

namespace ExceptionDialog_qtest {

using namespace tesk;

namespace {

[[gnu::noinline]] void ThrowInHandler() { throw std::runtime_error("Answer of the controller is too short"); }

class TThrowingTarget : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) ThrowInHandler();
        return QObject::event(e);
    }
};
[[gnu::noinline]] void ThrowInStep(TTimerThread&) { throw std::logic_error("Polling step failed"); }

// Runs check on the crash dialog once it is up and has built its report, then closes it.
void OnDialog(std::function<void(TExceptionDialogMail&)> check) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, check] {
        auto* dialog = qobject_cast<TExceptionDialogMail*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->findChild<QPushButton*>("SaveBtn")->isEnabled()) return;
        timer->stop();
        timer->deleteLater();
        check(*dialog);
        dialog->accept();
    });
    timer->start();
}

void Screenshot(QWidget& w, const char* name) {
    const QByteArray dir = qgetenv("TESK_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    w.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/") + QLatin1String(name));
}

} // namespace

class ExceptionDialogTest : public QObject {
    Q_OBJECT
private slots:
    void anEventHandlerExceptionShowsTheReport() {
        // Widget code is built without exceptions; a plain object's handler throws here so the
        // unwinding up to the application's notify passes only through exception-safe code.
        TThrowingTarget target;
        target.setObjectName(QStringLiteral("BtnWrite"));
        TTimerThread poll("PollThread", "Manager");
        poll.SetInterval(5);
        std::atomic<int> steps{0};
        poll.SetOnWorkStep([&steps](TTimerThread&) { ++steps; });
        poll.Start();
        // The thread is watched once it runs: on a loaded machine that is not at once.
        QTRY_VERIFY_WITH_TIMEOUT(steps > 0, 10000);
        QString report, text;
        bool heightFixed = false;
        OnDialog([&](TExceptionDialogMail& dialog) {
            text = dialog.findChild<QPlainTextEdit*>("TextMemo")->toPlainText();
            heightFixed = dialog.minimumHeight() == dialog.maximumHeight();
            Screenshot(dialog, "crash_report_collapsed.png");
            dialog.SetDetailsVisible(true);
            QVERIFY(dialog.minimumHeight() < dialog.maximumHeight());
            Screenshot(dialog, "crash_report_details.png");
            report = dialog.ReportAsText();
            QTest::keyClick(dialog.findChild<QPlainTextEdit*>("DetailsMemo"), Qt::Key_C, Qt::ControlModifier);
            QCOMPARE(QGuiApplication::clipboard()->text(), report);
            QVERIFY(TExceptionDialogMail::Showing());
        });
        QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
        QCoreApplication::processEvents();
        QVERIFY(text.contains(QStringLiteral("Answer of the controller is too short.")));
        QVERIFY(heightFixed);
        QVERIFY(report.contains(QStringLiteral("Exception class: std::runtime_error")));
        QVERIFY2(report.contains(QStringLiteral("ThrowInHandler")), qPrintable(report.left(3000)));
        QVERIFY(report.contains(QStringLiteral("Call stack for main thread")));
        QVERIFY2(report.contains(QRegularExpression(QStringLiteral(
                     "Call stack for thread \\d+ TTimerThread \"Manager_PollThread\"\r\nStack list, generated "))),
                 qPrintable(report.left(3000)));
        QVERIFY(!TExceptionDialogMail::Showing());
    }

    void aWorkerStepExceptionReachesTheDialogOnTheUIThread() {
        TExceptionDialogMail::InstallWorkerSink();
        QString report;
        OnDialog([&](TExceptionDialogMail& dialog) { report = dialog.ReportAsText(); });
        {
            TTimerThread thread("PollThread", "Manager");
            thread.SetOnWorkStep([&thread](TTimerThread& t) {
                thread.SetEnabled(false);
                ThrowInStep(t);
            });
            thread.Start();
            QTRY_VERIFY_WITH_TIMEOUT(!report.isEmpty(), 10000);
            thread.WaitFor();
        }
        SetWorkerExceptionSink(nullptr);
        QVERIFY(report.contains(QStringLiteral("Thread: Manager_PollThread")));
        // The failing thread's stack is the exception stack; it is not listed again.
        QVERIFY(!report.contains(QStringLiteral("Call stack for thread")));
        QVERIFY(report.contains(QStringLiteral("Exception message: Polling step failed.")));
        QVERIFY2(report.contains(QStringLiteral("ThrowInStep")), qPrintable(report.left(3000)));
    }

    void savingAppendsAndAnAbortShowsNothing() {
        TCaughtException e;
        e.ClassName = "std::runtime_error";
        e.Message = "Saved twice";
        TExceptionDialogMail dialog(e);
        dialog.BuildReport();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("filename.log"));
        QVERIFY(dialog.SaveTo(path));
        QVERIFY(dialog.SaveTo(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()).count(QStringLiteral("Saved twice.")), 4);

        TCaughtException abort;
        abort.Silent = true;
        TExceptionDialogMail::ExceptionHandler(abort); // would block in a modal dialog otherwise
        QVERIFY(!TExceptionDialogMail::Showing());
    }
};

TESK_QTEST_MAIN_APP(ExceptionDialogTest, TTeskApplication)
} // namespace ExceptionDialog_qtest
#include "ExceptionDialog_qtest.moc"
