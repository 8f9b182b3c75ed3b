// Message boxes with their buttons in order, default and texts (English and Italian), the input
// boxes' validation, and deferred actions from another thread.
#include "QTestMain.h"
#include "TestPaths.h"
#include "Services/Common.h"
#include "Services/Translation.h"
#include "ui/QtUserInterface.h"
#include "WidgetShot.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTranslator>
#include <QTreeView>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <thread>

namespace QtUserInterface_qtest {

using namespace tesk;

namespace {
// The file list's headers in Greek.
class TLongHeaders : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override {
        if (QByteArray(context) != "QFileSystemModel") return {};
        static const QHash<QByteArray, QString> texts{{"Name", QString::fromUtf8("Όνομα")},
                                                      {"Size", QString::fromUtf8("Μέγεθος")},
                                                      {"Type", QString::fromUtf8("Τύπος")},
                                                      {"Date Modified", QString::fromUtf8("Ημερομηνία τροποποίησης")}};
        return texts.value(source);
    }
    bool isEmpty() const override { return false; }
};

struct SeenBox {
    QStringList buttons;
    QString defaultButton, text, title;
};

// Reads the box that opens next and presses the button at `press`.
void WhenBoxOpens(SeenBox& seen, int press, const QString& shot = {}) {
    // The lambda runs from the event loop once the box's own modal loop has started, so the box is
    // then the active modal widget. Call this just before the call that opens the box. `seen` is
    // captured by reference and must outlive that call.
    QTimer::singleShot(0, [&seen, press, shot] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        QList<QPushButton*> buttons;
        // The cast treats every button of the box as a QPushButton.
        for (QAbstractButton* b : box->buttons()) buttons << static_cast<QPushButton*>(b);
        // Sorting by x gives the on-screen left-to-right order, which is what the tests compare,
        // not the order in which the box added its buttons.
        std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
        for (QPushButton* b : buttons) seen.buttons << b->text();
        // The default is recorded as an empty string when the box has none.
        seen.defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        seen.text = box->text();
        seen.title = box->windowTitle();
        const QString dir = qEnvironmentVariable("TESK_SCREENSHOT_DIR");
        // A screenshot is saved only when a name is given, the environment variable is set and its
        // directory exists or can be made.
        if (!shot.isEmpty() && !dir.isEmpty() && QDir().mkpath(dir)) box->grab().save(dir + "/" + shot);
        // `press` indexes the sorted list, so 0 is the leftmost button. The click closes the box
        // and returns its answer to the call under test.
        buttons.at(press)->click();
    });
}
} // namespace

class QtUserInterfaceTest : public QObject {
    Q_OBJECT
    TQtUserInterface* ui = nullptr;
    // Qt's file dialog keeps its list's column widths in the user's settings: a run starts anew.
    QTemporaryDir settings;

private slots:
    // The config directory is moved before any dialog opens, so saved column widths land in the
    // temporary directory. The catalogue directory is set before the UI exists. Installing the UI
    // in Common routes Common's question calls to it.
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
        SetCatalogueDir(TESK_LOCALE_BUILD_DIR);
        ui = new TQtUserInterface(this);
        Common().SetUserInterface(ui);
    }
    // The UI is taken out of Common here because it is parented to this test object and is
    // destroyed with it.
    void cleanupTestCase() { Common().SetUserInterface(nullptr); }
    // Runs after each test, so a test that switches language or shows the warranty warning leaves
    // the next one in English with the flag cleared.
    void cleanup() {
        SetTranslationLanguage("en");
        Common().SetWarrantyWarningShown(false);
    }

    // Each row holds a language, the expected button texts from left to right (with their &
    // mnemonics) and the expected message text.
    void questionsShowTheirButtonsInOrderWithTheDefault_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("text");
        QTest::newRow("en") << "en" << QStringList{"&Yes", "&No"}
                            << "Changing settings may invalidate warranty.\n\nContinue and write changes to device?";
        QTest::newRow("it") << "it" << QStringList{"&Sì", "&No"}
                            << "La modifica delle impostazioni può invalidare la garanzia.\n\n"
                               "Continuare e scrivere le modifiche nel dispositivo?";
    }
    // Pressing the leftmost button (Yes) makes the question answer true. The default must be the
    // second button, No, in both languages.
    void questionsShowTheirButtonsInOrderWithTheDefault() {
        QFETCH(QString, language);
        QFETCH(QStringList, buttons);
        QFETCH(QString, text);
        SetTranslationLanguage(language.toStdString());
        SeenBox seen;
        WhenBoxOpens(seen, 0, "warranty-question-" + language + ".png");
        QVERIFY(Common().WarrantyYesNoQuestion("", "", false, false));
        QCOMPARE(seen.buttons, buttons);
        QCOMPARE(seen.defaultButton, buttons.at(1));
        QCOMPARE(seen.text, text);
        QCOMPARE(seen.title, QString("ZELT_KOVA"));
    }

    // Index 1 of the sorted Cancel/Retry row is Retry, giving mrRetry. Index 2 of Yes/No/Cancel is
    // Cancel, giving mrCancel. This shows that each button maps to its own result.
    void eachButtonAnswersItsResult() {
        SeenBox seen;
        WhenBoxOpens(seen, 1);
        QCOMPARE(Common().RetryCancelQuestion("Press Retry to reconnect.", "Link", true, true), mrRetry);
        QCOMPARE(seen.buttons, (QStringList{"Cancel", "&Retry"}));
        QCOMPARE(seen.defaultButton, QString("&Retry"));
        SeenBox three;
        WhenBoxOpens(three, 2);
        QCOMPARE(Common().YesNoCancelQuestion("Save?", "", true, false), mrCancel);
        QCOMPARE(three.buttons, (QStringList{"&Yes", "&No", "Cancel"}));
        QCOMPARE(three.defaultButton, QString("&Yes"));
    }

    // No watcher is queued here, so the test expects the call from a non-UI thread to return
    // mrSuppressed without opening any box.
    void aBoxAskedFromAWorkerIsRefused() {
        int answer = 0;
        std::thread worker([&] { answer = ui->MessageBoxPos("from the worker", "", TMsgDlgType::mtWarning, mbYes | mbNo,
                                                            TMsgDefaultButton::mbDefButton1, -1, -1); });
        worker.join();
        QCOMPARE(answer, mrSuppressed);
    }

    void invokeLaterRunsOnTheUIThreadAfterTheCurrentEvent() {
        std::thread::id ranOn;
        bool ran = false;
        // After join the callback is only queued. It cannot have run yet because this thread has
        // not returned to its event loop. QTRY_VERIFY spins that loop until it runs, and the
        // thread id proves it ran on the UI thread.
        std::thread worker([&] { Common().InvokeLater([&] { ranOn = std::this_thread::get_id(); ran = true; }); });
        worker.join();
        QVERIFY(!ran);
        QTRY_VERIFY(ran);
        QCOMPARE(ranOn, std::this_thread::get_id());
    }

    void numberBoxKeepsOkDisabledUntilTheNumberIsInRange() {
        bool okAtStart = true, okInRange = false, okTooBig = true;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            // QVERIFY/QCOMPARE inside the lambda only leave the lambda. So the flags are read here
            // and checked after the box returns.
            QCOMPARE(dialog->width(), 512);
            auto* edit = dialog->findChild<QLineEdit*>("edt");
            auto* ok = dialog->findChild<QPushButton*>("btnOK");
            okAtStart = ok->isEnabled();
            edit->clear();
            // "x12" leaves "12", showing the edit drops the non-digit. 12 lies in 1..9999, so OK
            // enables.
            QTest::keyClicks(edit, "x12");
            okInRange = ok->isEnabled();
            QCOMPARE(edit->text(), QString("12"));
            // Appending "345" makes 12345, above 9999, so OK must disable again.
            QTest::keyClicks(edit, "345");
            okTooBig = ok->isEnabled();
            edit->setText("77");
            const QString dir = qEnvironmentVariable("TESK_SCREENSHOT_DIR");
            if (!dir.isEmpty() && QDir().mkpath(dir)) dialog->grab().save(dir + "/number-input-box.png");
            ok->click();
        });
        int32_t value = 0;
        // The call blocks in the dialog's loop until the timer lambda clicks OK. Range 1..9999;
        // the accepted value comes back in `value`.
        QVERIFY(Common().NumInputBox("Code", "Enter the code:", 1, 9999, value, 5));
        QVERIFY(!okAtStart);
        QVERIFY(okInRange);
        QVERIFY(!okTooBig);
        QCOMPARE(value, 77);
    }

    // The validator always sets `valid` false, so OK stays disabled. Cancel then makes the box
    // answer false and leave `value` as it was.
    void textBoxAsksItsValidator() {
        QTimer::singleShot(0, [] {
            QWidget* dialog = QApplication::activeModalWidget();
            auto* ok = dialog->findChild<QPushButton*>("btnOK");
            QVERIFY(!ok->isEnabled());
            dialog->findChild<QPushButton*>("btnCancel")->click();
        });
        std::string value = "old";
        QVERIFY(!Common().TextInputBox("Name", "Name:", value, 10, [](const std::string&, bool& valid) { valid = false; }));
        QCOMPARE(value, std::string("old"));
    }

    void fileDialogsShowTheRequestAndAnswerThePathOrCancel() {
        QTemporaryDir dir;
        QFile existing(dir.filePath("car.ddf"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        // Fields: the starting directory with a trailing slash, the preselected name, the filter
        // pairs, the index of the selected filter (1, the second) and the default suffix. A label
        // without a pattern, "Settings files", is expected to show as "Settings files (*.ddf)"; a
        // label that already has one is kept as is.
        TFileDialogRequest request{dir.path().toStdString() + "/", "car.ddf",
                                   {{"Recorder files (*.rec)", "*.rec"}, {"Settings files", "*.ddf"}}, 1, "ddf"};
        struct Case {
            bool save;
            bool accept;
        };
        // Open accepted, save accepted and open rejected. Rejecting is tried once, on the open
        // dialog.
        for (const Case c : {Case{false, true}, Case{true, true}, Case{false, false}}) {
            bool checked = false;
            QTimer::singleShot(0, [&] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                QCOMPARE(dialog->nameFilters(), QStringList({"Recorder files (*.rec)", "Settings files (*.ddf)"}));
                QCOMPARE(dialog->selectedNameFilter(), QString("Settings files (*.ddf)"));
                QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
                QCOMPARE(dialog->acceptMode(), c.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
                QCOMPARE(dialog->defaultSuffix(), QString("ddf"));
                checked = true;
                // A new name: replacing the existing file would ask first.
                if (c.save) dialog->selectFile(dir.filePath("new.ddf"));
                if (c.accept)
                    static_cast<QDialog*>(dialog)->accept();
                else
                    dialog->reject();
            });
            // The sentinel shows that a rejected dialog leaves the caller's string untouched.
            std::string path = "unchanged";
            const bool chosen = c.save ? ui->SaveFileDialog(request, path) : ui->OpenFileDialog(request, path);
            QVERIFY(checked);
            QCOMPARE(chosen, c.accept);
            // An accepted open returns the preselected car.ddf; an accepted save returns the name
            // selected inside the lambda.
            if (c.accept)
                QCOMPARE(QFileInfo(QString::fromStdString(path)).fileName(), QString(c.save ? "new.ddf" : "car.ddf"));
            else
                QCOMPARE(path, std::string("unchanged"));
        }
    }

    // Qt's file dialog in a language with long column headers: each column of its list holds its
    // header whole, the date and type columns their dates and types too (a type comes once the
    // model has read the file), the names their longest (the dialog widens for it, as the screen
    // allows), and the list is no wider than its view.
    void fileDialogColumnsHoldTheirHeadersDatesTypesAndNames() {
        TLongHeaders headers;
        // Installed before the dialog is built, so its headers come out in Greek. It is removed
        // after the dialog closes so later tests are unaffected.
        QCoreApplication::installTranslator(&headers);
        QTemporaryDir dir;
        QFile existing(dir.filePath("the customer's car.ddf"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        // The file gets content, and its type column is expected to read "plain text document"
        // once the model has examined it.
        existing.write("[AppBasic]\nConfigFuelType=1\n");
        existing.close();
        const TFileDialogRequest request{dir.path().toStdString() + "/", "", {{"Settings files", "*.ddf"}}, 0, "ddf"};
        QStringList cut;
        QString type;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            auto* tree = dialog ? dialog->findChild<QTreeView*>("treeView") : nullptr;
            auto* model = tree ? qobject_cast<QFileSystemModel*>(tree->model()) : nullptr;
            if (!model) return;
            // Column 2 of the file's row is its type. Its text stays empty until the model has
            // read the file.
            const QModelIndex file = model->index(existing.fileName(), 2);
            const QHeaderView* header = tree->header();
            const auto shortColumns = [&] {
                QStringList shortOnes;
                for (int column = 0; column < header->count(); ++column) {
                    // A column's need is the larger of its header hint and its contents hint.
                    // Column 1 is judged by its header alone. Example: a section of 150 px whose
                    // header needs 180 is reported as "<header>: 150 < 180".
                    const int need = std::max(header->sectionSizeHint(column),
                                              column != 1 ? static_cast<const QAbstractItemView*>(tree)->sizeHintForColumn(column) : 0);
                    if (!header->isSectionHidden(column) && header->sectionSize(column) < need)
                        shortOnes << QString("%1: %2 < %3").arg(model->headerData(column, Qt::Horizontal).toString())
                                         .arg(header->sectionSize(column)).arg(need);
                }
                return shortOnes;
            };
            // The dialog's new width reaches the list with its next layout.
            (void)QTest::qWaitFor([&] { return !file.data().toString().isEmpty() && shortColumns().isEmpty(); }, 10000);
            type = file.data().toString();
            cut = shortColumns();
            // A header longer than the viewport means the list would need to scroll sideways; that
            // is reported as well.
            if (header->length() > tree->viewport()->width())
                cut << QString("the list: %1 > %2").arg(header->length()).arg(tree->viewport()->width());
            SaveWidgetShot(*dialog, "file-dialog-long-headers");
            dialog->reject();
        });
        std::string path;
        // The lambda rejects the dialog, so the open answers false.
        QVERIFY(!ui->OpenFileDialog(request, path));
        QCoreApplication::removeTranslator(&headers);
        QCOMPARE(type, QString("plain text document"));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("\n")));
    }
};

TESK_QTEST_MAIN(QtUserInterfaceTest)
} // namespace QtUserInterface_qtest
#include "QtUserInterface_qtest.moc"
