// Qt's own texts follow the language the user switches to: the recorder's save dialog (Qt's file
// dialog, as the program prepares it) shows its labels, buttons, column headers and the types of
// a folder and of a file in Italian and in Greek, and in English again after the switch
// back: none of them in a language met before.
#include <QtTest>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>

#include <filesystem>
#include <fstream>

#include "Application/core/Config.h"
#include "Application/core/Controller.h"
#include "MainWindow.h"
#include "Program.h"
#include "QTestMain.h"
#include "SimulatedProgram.h"
#include "WidgetShot.h"

namespace QtTexts_qtest {

using namespace tesk;
namespace fs = std::filesystem;

namespace {

// What Qt's file dialog shows of its own.
struct TFileDialogTexts {
    QString title, lookIn, fileName, nameHeader, dateHeader, cancel, folderType, fileType;
};

// Reads the file dialog that opens while it is installed, then closes it: it waits for the
// dialog's showing however long that takes.
class TFileDialogReader : public QObject {
public:
    TFileDialogTexts Texts;

    TFileDialogReader(QString folder, QString shot) : FFolder(std::move(folder)), FShot(std::move(shot)) {
        qApp->installEventFilter(this);
    }
    ~TFileDialogReader() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QFileDialog*>(watched))
                QMetaObject::invokeMethod(this, [this, dialog] { Read(*dialog); }, Qt::QueuedConnection);
        return false;
    }

private:
    QString FFolder, FShot;

    void Read(QFileDialog& dialog) {
        // A folder of known contents: its subfolder and its file get a type once the model has read them.
        dialog.setDirectory(FFolder);
        auto* model = dialog.findChild<QFileSystemModel*>();
        const QModelIndex sub = model ? model->index(FFolder + "/sub", 2) : QModelIndex();
        const QModelIndex file = model ? model->index(FFolder + "/car.rec", 2) : QModelIndex();
        (void)QTest::qWaitFor([&] {
            return sub.isValid() && file.isValid() && !sub.data().toString().isEmpty() && !file.data().toString().isEmpty();
        }, 60000);
        Texts.title = dialog.windowTitle();
        Texts.lookIn = dialog.findChild<QLabel*>("lookInLabel")->text();
        Texts.fileName = dialog.findChild<QLabel*>("fileNameLabel")->text();
        if (model) {
            Texts.nameHeader = model->headerData(0, Qt::Horizontal).toString();
            Texts.dateHeader = model->headerData(3, Qt::Horizontal).toString();
            Texts.folderType = sub.data().toString();
            Texts.fileType = file.data().toString();
        }
        if (auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox"))
            if (QAbstractButton* cancel = buttons->button(QDialogButtonBox::Cancel)) Texts.cancel = cancel->text();
        SaveWidgetShot(dialog, FShot);
        dialog.reject();
    }
};

} // namespace

class QtTextsTest : public QObject {
    Q_OBJECT

    fs::path root;

private slots:
    void initTestCase() {
        root = NewProgramTestFolder("tesk-qttexts-");
        fs::create_directories(root / "files" / "sub");
        // A file the dialog lists, which the system's database knows by its contents as plain text.
        std::ofstream(root / "files" / "car.rec") << "[AppBasic]\nConfigFuelType=1\n";
    }
    void cleanupTestCase() { fs::remove_all(root); }

    void theFileDialogSpeaksTheLanguageSwitchedTo() {
        TProgram program({});
        // Off-line: no search for a controller asks anything meanwhile.
        program.Config().OfflineMode = true;
        program.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&program.Window()));
        const QString folder = QString::fromStdString((root / "files").string());
        const struct {
            const char* action;
            TFileDialogTexts expected;
        } cases[] = {
            {"ActLanguageItalian",
             {"Salva come", "Cerca in:", "&Nome del file:", "Nome", "Data di modifica", "Annulla", "Cartella",
              "Documento in testo semplice"}},
            {"ActLanguageGreek",
             {"Αποθήκευση ως", "Αναζήτηση σε:", "Όνομα &αρχείου:", "Όνομα", "Ημερομηνία τροποποίησης", "Άκυρο",
              "Φάκελος", "Έγγραφο απλού κειμένου"}},
            {"ActLanguageEnglish",
             {"Save As", "Look in:", "File &name:", "Name", "Date Modified", "Cancel", "Folder", "plain text document"}},
        };
        for (const auto& c : cases) {
            program.Controller().Execute(c.action);
            TFileDialogReader reader(folder, QString("QtTexts_%1").arg(c.action));
            program.Controller().Execute("ActRecordSave");
            const TFileDialogTexts& seen = reader.Texts;
            const TFileDialogTexts& want = c.expected;
            for (const auto& [got, expected] : {std::pair{seen.title, want.title}, {seen.lookIn, want.lookIn},
                                                 {seen.fileName, want.fileName}, {seen.nameHeader, want.nameHeader},
                                                 {seen.dateHeader, want.dateHeader}, {seen.cancel, want.cancel},
                                                 {seen.folderType, want.folderType}, {seen.fileType, want.fileType}})
                QCOMPARE(got, expected);
        }
    }
};

TESK_QTEST_MAIN(QtTextsTest)
} // namespace QtTexts_qtest
#include "QtTexts_qtest.moc"
