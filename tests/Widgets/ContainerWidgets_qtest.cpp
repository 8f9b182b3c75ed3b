// The notebook, the edit with buttons and the wait window.
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>
#include <stdexcept>

#include "QTestMain.h"
#include "WidgetShot.h"
#include "Widgets/RWNotebook.h"
#include "Widgets/WaitForm.h"
#include "Widgets/YEdit.h"

namespace ContainerWidgets_qtest {

using namespace tesk;

// Each private slot runs as a separate QtTest test function and builds its own widgets on the
// stack, so no widget state carries from one test to the next.
class ContainerWidgets : public QObject {
    Q_OBJECT
private slots:
    void notebookNamesAndSelectsItsPages()
    {
        TRWNotebook notebook;
        // A new notebook already holds one page, named Page0 and captioned Default, and that page
        // is selected.
        QCOMPARE(notebook.PageCount(), 1);
        QCOMPARE(notebook.Page(0)->objectName(), QString("Page0"));
        QCOMPARE(notebook.Page(0)->Caption(), QString("Default"));
        QCOMPARE(notebook.PageIndex(), 0);

        // The label already holds the name Page1 among the notebook's children, and the test
        // expects AddPage to pass over that name and call the new page Page2.
        auto* label = new QLabel(&notebook);
        label->setObjectName("Page1");
        TRWPage* status = notebook.AddPage("Status");
        QCOMPARE(status->objectName(), QString("Page2"));
        // Adding a page selects it, so the index moves from 0 to 1.
        QCOMPARE(notebook.PageIndex(), 1);
        // With -1 as the position, the page lands after Status, as the caption list below shows,
        // and it becomes the selected page.
        notebook.AddPage("Readings", -1, new QLabel("Readings page"));
        QCOMPARE(notebook.Captions(), QStringList({"Default", "Status", "Readings"}));
        notebook.show();
        QVERIFY(QTest::qWaitForWindowExposed(&notebook));
        QVERIFY(SaveWidgetShot(notebook, "notebook-readings-page"));

        QSignalSpy changed(&notebook, &TRWNotebook::PageChanged);
        // Index 3 (one past the end), index -1 and the current index are each refused with false,
        // and none of them emits PageChanged.
        QVERIFY(!notebook.SetPageIndex(notebook.PageCount()));
        QVERIFY(!notebook.SetPageIndex(-1));
        QVERIFY(!notebook.SetPageIndex(notebook.PageIndex()));
        QCOMPARE(changed.count(), 0);

        // A refused change never happens; an allowed one shows only the new page.
        notebook.SetPageChanging([](int from, int to) { return !(from == 2 && to == 0); });
        // The veto blocks only the move from 2 to 0, so going from Readings (2) to Default (0)
        // returns false and Readings stays active.
        QVERIFY(!notebook.SetActivePage("Default"));
        QCOMPARE(notebook.ActivePage(), QString("Readings"));
        // The lookup is by object name: Page2 is the Status page at index 1, and the move from 2
        // to 1 passes the veto.
        QVERIFY(notebook.ShowPageNamed("Page2"));
        QCOMPARE(notebook.ActivePage(), QString("Status"));
        QVERIFY(!notebook.Page(2)->isVisibleTo(&notebook));
        // Showing a page widget selects it.
        notebook.Page(0)->show();
        // This is the move from 1 to 0, which the veto allows.
        QCOMPARE(notebook.PageIndex(), 0);
        // Only the moves 2 to 1 and 1 to 0 were counted; the refused and invalid requests added
        // nothing.
        QCOMPARE(changed.count(), 2);

        // Moving Readings from index 2 to 0 pushes the other two pages back by one, and Default
        // stays active at its new index 1.
        notebook.Page(2)->SetIndex(0);
        QCOMPARE(notebook.Captions(), QStringList({"Readings", "Default", "Status"}));
        QCOMPARE(notebook.ActivePage(), QString("Default"));
        // Deleting the active page at index 1 leaves index 0 selected, which is now Readings.
        notebook.DeletePage(1);
        QCOMPARE(notebook.PageIndex(), 0);
        QCOMPARE(notebook.ActivePage(), QString("Readings"));
    }

    void editRefusesLettersTypedOrPasted()
    {
        TYEdit edit;
        edit.setObjectName("EdtCorrection");
        edit.SetEditCharsType(TYCharsType::etInteger);
        edit.SetButtonActive(false);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        // The "a" is dropped and the digits on either side are kept.
        QTest::keyClicks(&edit, "1a2");
        QCOMPARE(edit.text(), QString("12"));
        QApplication::clipboard()->setText("34ab");
        // The whole paste is refused rather than being stripped down to "34".
        QTest::keySequence(&edit, QKeySequence::Paste);
        QCOMPARE(edit.text(), QString("12"));
        // Characters above 255 are not filtered.
        QApplication::clipboard()->setText(QString::fromUtf8("5\u20AC"));
        QTest::keySequence(&edit, QKeySequence::Paste);
        QCOMPARE(edit.text(), QString::fromUtf8("125\u20AC"));
        // The two backspaces remove the euro sign and the 5, leaving "12".
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QApplication::clipboard()->setText("-3");
        // A minus sign is accepted in integer mode even in the middle of the text.
        QTest::keySequence(&edit, QKeySequence::Paste);
        QCOMPARE(edit.text(), QString("12-3"));
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(edit.text(), QString("12-"));
        // Letters the program put there can be edited away; none can be added.
        edit.setText("7x");
        // Typing "y" is refused and "8" is appended after the letter the program set.
        QTest::keyClicks(&edit, "y8");
        QCOMPARE(edit.text(), QString("7x8"));
        // Left puts the cursor before the 8, so the backspace removes the x.
        QTest::keyClick(&edit, Qt::Key_Left);
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(edit.text(), QString("78"));

        edit.SetEditCharsType(TYCharsType::etFloat);
        edit.SetSeparators({U',', U'.', U':'});
        edit.clear();
        // With these separators, the dot is dropped and the comma is kept from "1.5,25", which
        // gives "15,25".
        QTest::keyClicks(&edit, "1.5,25");
        QCOMPARE(edit.text(), QString("15,25"));

        // Enter is never text; it runs the button action even with the button off.
        QSignalSpy clicked(&edit, &TYEdit::ButtonClicked);
        // Return and Up each emit ButtonClicked once, which brings the count to 2.
        QTest::keyClick(&edit, Qt::Key_Return);
        QTest::keyClick(&edit, Qt::Key_Up);
        QCOMPARE(clicked.count(), 2);
        // With the filter set to fkUpArrow alone, Return no longer triggers the action, and it
        // does not add to the text either.
        edit.SetFilterKeys(fkUpArrow);
        QTest::keyClick(&edit, Qt::Key_Return);
        QCOMPARE(clicked.count(), 2);
        QCOMPARE(edit.text(), QString("15,25"));
    }

    void calendarEditWritesTheChosenDate()
    {
        QWidget form;
        form.resize(300, 60);
        auto* edit = new TYEdit(&form);
        edit->setObjectName("EdtDate");
        edit->setGeometry(150, 10, 120, 24);
        edit->SetButtonStyle(TYEditBtnStyle::bsCalendar);
        // The text cannot be read as a date, and the test checks that cancelling the calendar
        // leaves it exactly as it was.
        edit->setText("not a date");
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(SaveWidgetShot(form, "edit-with-calendar-button"));
        QSignalSpy clicked(edit, &TYEdit::ButtonClicked);

        // The button click opens the calendar and counts as the first ButtonClicked.
        edit->Button()->click();
        QVERIFY(edit->Calendar());
        // Escape closes the popup without writing anything: Calendar() is null afterwards and the
        // text is unchanged.
        QTest::keyClick(edit->Calendar(), Qt::Key_Escape);
        QVERIFY(!edit->Calendar());
        QCOMPARE(edit->text(), QString("not a date"));
        QCOMPARE(clicked.count(), 1);

        // Calling ButtonAction directly also opens the calendar and emits ButtonClicked, which
        // makes the count 2.
        edit->ButtonAction();
        QCalendarWidget* calendar = edit->Calendar();
        QVERIFY(calendar);
        const QDate date(2026, 3, 14);
        calendar->setSelectedDate(date);
        QVERIFY(SaveWidgetShot(*calendar, "edit-calendar-popup"));
        // The activated signal is emitted directly instead of double-clicking, and the edit writes
        // the date in the locale's short format.
        emit calendar->activated(date);
        QCOMPARE(edit->text(), QLocale().toString(date, QLocale::ShortFormat));
        QCOMPARE(clicked.count(), 2);
    }

    void waitWindowRunsItsProgressAndBlocksInput()
    {
        QWidget form;
        form.resize(300, 120);
        auto* button = new QPushButton("Read", &form);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QSignalSpy clicks(button, &QPushButton::clicked);

        TWaitForm wait;
        wait.SetActiveForm(&form);
        wait.SetTimeout(1000);
        wait.SetInterval(200);
        // The progress maximum is the timeout divided by the interval: 1000 / 200 = 5 steps.
        QCOMPARE(wait.ProgressMax(), 5);
        // Before Start, the wait reports both cancelled and finished.
        QVERIFY(wait.Cancelled() && wait.Finished());
        wait.SetCancelButton(true);
        wait.Start();
        // While the wait is running, a second Start and a change of the active form each throw
        // logic_error.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, wait.Start());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, wait.SetActiveForm(nullptr));
        QVERIFY(!form.isEnabled());
        QVERIFY(wait.Visible());
        // The window with its cancel button is expected to be 96 pixels high.
        QCOMPARE(wait.Window()->height(), 96);
        QVERIFY(SaveWidgetShot(*wait.Window(), "wait-window"));

        // A click waiting in the queue is not handled while the window is up.
        const QPoint centre = button->rect().center();
        QApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, centre, button->mapToGlobal(centre),
                                                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, centre,
                                                        button->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                                                        Qt::NoModifier));
        // Update gives the queued press and release a chance to run, and with the form disabled
        // they produce no click.
        wait.Update();
        QCOMPARE(clicks.count(), 0);

        // Cancelling hides the window and enables the form again.
        wait.Window()->BtnCancel()->click();
        QVERIFY(wait.Cancelled());
        QVERIFY(!wait.Visible());
        QVERIFY(form.isEnabled());
        // After the further Cancel, Window() returns null.
        wait.Cancel();
        QVERIFY(!wait.Window());

        // Run to the end: the bar fills and the window goes by itself.
        wait.SetCancelButton(false);
        // 60 / 20 gives three progress steps, with no cancel button.
        wait.SetTimeout(60);
        wait.SetInterval(20);
        wait.Start();
        // This returns once the run has ended; the window is gone and the form is enabled without
        // any Cancel.
        wait.WaitUntilFinished();
        QVERIFY(!wait.Window());
        QVERIFY(form.isEnabled());

        // A zero interval or a zero timeout is rejected with invalid_argument.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, wait.SetInterval(0));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, wait.SetTimeout(0));
    }

    void waitWindowGivesTheFormBackAfterAnException()
    {
        QWidget form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        try {
            // The wait lives inside the try block, so its destructor runs during unwinding; the
            // check after the catch shows that destruction gives the form back.
            TWaitForm wait;
            wait.SetActiveForm(&form);
            // Even with no window shown, Start still disables the form.
            wait.SetInvisible(true);
            wait.Start();
            QVERIFY(!form.isEnabled());
            QVERIFY(!wait.Visible());
            throw std::runtime_error("the device went away");
        } catch (const std::runtime_error&) {
        }
        QVERIFY(form.isEnabled());
    }
};

TESK_QTEST_MAIN(ContainerWidgets)
} // namespace ContainerWidgets_qtest
#include "ContainerWidgets_qtest.moc"
