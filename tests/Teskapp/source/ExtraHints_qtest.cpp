// The hint window of the long descriptions: made once per owner with its settings, a window that
// already has one keeps it as it is, and a long description shows as a rich, wrapped tool tip.
#include "QTestMain.h"
#include "Teskapp/ExtraHints.h"

#include "Binding/Binding.h"

#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QToolTip>
#include <QtTest>

namespace ExtraHints_qtest {

using namespace tesk;

// Qt Test class with two slots, run through TESK_QTEST_MAIN; each slot builds its own QMainWindow
// on the stack, while both ask the one TExtraHints::Instance() for hints.
class ExtraHintsTest : public QObject {
    Q_OBJECT
private slots:
    // The first call on a window gives a hint named "MainHTMLHint" with a MaxWidth of 320, and
    // later calls return that same object without resetting the settings written in between. A
    // window that already has a THTMLHint child gets that child back with its own settings
    // untouched.
    void createHTMLHintMakesOneAndKeepsAnExistingOnesSettings() {
        QMainWindow main;
        main.setObjectName(QStringLiteral("FormMainTeskKova"));
        THTMLHint* first = TExtraHints::Instance().CreateHTMLHint(&main);
        QVERIFY(first);
        QCOMPARE(first->objectName(), QStringLiteral("MainHTMLHint"));
        QCOMPARE(first->Settings().MaxWidth, 320);
        QVERIFY(TExtraHints::Instance().Initialized());
        THTMLHintSettings changed = first->Settings();
        changed.MaxWidth = 200;
        first->SetSettings(changed);
        QCOMPARE(TExtraHints::Instance().CreateHTMLHint(&main), first);
        QCOMPARE(first->Settings().MaxWidth, 200);

        QMainWindow other;
        // This hint is parented to the second window before any CreateHTMLHint call on it, so the
        // later call must find it rather than make a second one.
        auto* existing = new THTMLHint(&other);
        THTMLHintSettings own;
        own.HideTimeoutMs = 3000;
        existing->SetSettings(own);
        QCOMPARE(TExtraHints::Instance().CreateHTMLHint(&other), existing);
        QCOMPARE(existing->Settings().HideTimeoutMs, 3000);
    }

    // FormatHTMLHint takes one string with parts split by '|'. The checks show the first part
    // coming out bold and the whole text carrying the 320 px width of the hint settings.
    void aLongDescriptionShowsAsARichToolTip() {
        QMainWindow main;
        auto* label = new QLabel(QStringLiteral("Number of cylinders"), &main);
        label->setObjectName(QStringLiteral("LblCylinders"));
        main.setCentralWidget(label);
        label->setToolTip(QString::fromStdString(FormatHTMLHint(
            "Gas injectors|Choose the type of gas injectors installed in the car.|A wrong choice causes problems "
            "with the installation and with the auto-calibration.")));
        main.resize(400, 300);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        TExtraHints::Instance().CreateHTMLHint(&main);
        // A ToolTip help event sent straight to the label shows the tip at once, with no real
        // mouse hover and no hover delay.
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), label->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(label, &help);
        // The tool tip appears through the event loop, so the check polls rather than testing
        // once.
        QTRY_VERIFY(QToolTip::isVisible());
        QVERIFY(QToolTip::text().contains(QStringLiteral("width:320px")));
        QVERIFY(QToolTip::text().contains(QStringLiteral("<b>Gas injectors</b>")));
        // A screenshot is taken only when the variable is set; QTipLabel is the class of the
        // top-level window that Qt's tool tips use.
        const QByteArray dir = qgetenv("TESK_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(dir));
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->inherits("QTipLabel"))
                    w->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/extra_hint_tooltip.png"));
        }
        // Hidden so that no tool tip stays up for anything that runs later in the process.
        QToolTip::hideText();
    }
};

TESK_QTEST_MAIN(ExtraHintsTest)
} // namespace ExtraHints_qtest
#include "ExtraHints_qtest.moc"
