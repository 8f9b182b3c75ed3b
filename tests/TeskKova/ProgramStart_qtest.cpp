// What the program sets up as it starts: hints that show without waiting, a window that reaches the
// screen painted, and the OBD trouble-code texts of the edition read from the resource folder
// beside the program, which the auto-clear dialog then lists with their explanations.
#include <QtTest>

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <filesystem>
#include <fstream>

#include "Application/core/Config.h"
#include "Application/core/Controller.h"
#include "FakeUserInterface.h"
#include "MainWindow.h"
#include "Program.h"
#include "QTestMain.h"
#include "Services/Common.h"
#include "Services/Resources.h"
#include "TestFolder.h"

namespace ProgramStart_qtest {

using namespace tesk;
namespace fs = std::filesystem;

namespace {

// Resource files put beside the test program for one test, removed again afterwards.
class TResourceFiles {
public:
    TResourceFiles() : FDir(AppRelativeResourcesDir()) { FCreatedDir = fs::create_directories(FDir); }
    ~TResourceFiles() {
        std::error_code ec;
        for (const fs::path& file : FFiles) fs::remove(file, ec);
        if (FCreatedDir) fs::remove(FDir, ec); // only when nothing else is in it
    }
    void WriteScrambled(const std::string& name, std::string text) {
        CryptStream(text);
        FFiles.push_back(FDir / name);
        std::ofstream(FFiles.back(), std::ios::binary) << text;
    }

private:
    fs::path FDir;
    bool FCreatedDir = false;
    std::vector<fs::path> FFiles;
};

} // namespace

class ProgramStartTest : public QObject {
    Q_OBJECT

    fs::path root;

private slots:
    void initTestCase() {
        root = NewTestFolder("tesk-start-");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((root / "config").string()));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((root / "data").string()));
    }
    void cleanupTestCase() { fs::remove_all(root); }

    void hintsShowWithoutWaiting() {
        TProgram program({});
        auto* button = program.Window().findChild<QToolButton*>();
        QVERIFY(button);
        QCOMPARE(button->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, button), 0);
    }

    // The window reaches the screen painted: shown unpainted, it is black inside its frame, behind
    // the splash, until its first paint, the longest it ever takes.
    void theWindowIsPaintedBeforeItReachesTheScreen() {
        TProgram program({});
        // Off-line: no search for a controller asks anything meanwhile.
        program.Config().OfflineMode = true;
        struct TFirstExposure : QObject {
            QWidget* window = nullptr;
            bool painted = false, exposed = false, paintedFirst = false;
            bool eventFilter(QObject* watched, QEvent* event) override {
                if (watched == window && event->type() == QEvent::Paint) painted = true;
                if (!exposed && event->type() == QEvent::Expose && window->windowHandle() == watched) {
                    exposed = true;
                    paintedFirst = painted;
                }
                return false;
            }
        } watch;
        watch.window = &program.Window();
        qApp->installEventFilter(&watch);
        program.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&program.Window()));
        qApp->removeEventFilter(&watch);
        QVERIFY(watch.exposed);
        QVERIFY(watch.paintedFirst);
    }

    void theEditionsTroubleCodeTextsExplainTheCodesListed() {
        TResourceFiles resources;
        // Codes no other test lists: the general list and the explanations of the language.
        resources.WriteScrambled("OBD-Codes-List.lng", "P3A1C\nU3F07 whatever follows the code\n");
        resources.WriteScrambled("OBD-Codes-en.lng", "P3A1C Gas rail pressure sensor circuit\n");
        TProgram program({});
        program.Window().FormStart();
        test::FakeUserInterface ui;
        Common().SetUserInterface(&ui);

        QStringList items;
        QTimer::singleShot(0, [&items] {
            (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000);
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            if (auto* allowed = dialog->findChild<QListWidget*>("LiBAllowedCodes"))
                for (int i = 0; i < allowed->count(); ++i) items << allowed->item(i)->text();
            dialog->reject();
        });
        program.Controller().MarkDeviceOffline(true, false);
        program.Controller().Execute("ActOBDAutoClear");
        Common().SetUserInterface(nullptr);
        QCOMPARE(items, (QStringList{"P3A1C Gas rail pressure sensor circuit", "U3F07"}));
    }
};

TESK_QTEST_MAIN(ProgramStartTest)
} // namespace ProgramStart_qtest
#include "ProgramStart_qtest.moc"
