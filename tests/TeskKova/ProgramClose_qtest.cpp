// Closing the program's window goes through the controller's close check: a settings write still
// queued for the device keeps the window open, and once it is gone the window closes. SIGTERM
// closes the window the same way.
#include <QtTest>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Application/core/Config.h"
#include "Application/core/Controller.h"
#include "Device/Manager.h"
#include "MainWindow.h"
#include "Model/BaseSettings.h"
#include "Program.h"
#include "QTestMain.h"
#include "TestFolder.h"

namespace ProgramClose_qtest {

using namespace tesk;

class ProgramCloseTest : public QObject {
    Q_OBJECT

    std::filesystem::path root;

private slots:
    void initTestCase() {
        root = NewTestFolder("tesk-close-");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((root / "config").string()));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((root / "data").string()));
    }
    void cleanupTestCase() { std::filesystem::remove_all(root); }

    void aQueuedWriteKeepsTheWindowOpen() {
        TProgram program({});
        program.Window().FormStart();
        // Nothing polls: the queued write stays queued.
        program.Controller().TimerThreadStop("test");
        program.Controller().TimerMainStop("test");
        QTRY_VERIFY(!program.Manager().InitCommunicationInProgress());
        TPendingWriteTarget target{[] {}};
        program.Manager().SetOffLineMode(false);
        program.Manager().AddPendingSettingsWrite(target, 0);
        QVERIFY(!program.Window().close());
        target.Withdraw();
        QVERIFY(!program.Manager().PendingSettingsWrite());
        QVERIFY(program.Window().close());
    }

    void terminateSignalClosesTheWindowAndSavesTheSettings() {
        TProgram program({});
        program.Window().FormStart();
        program.Controller().TimerThreadStop("test");
        program.Controller().TimerMainStop("test");
        QTRY_VERIFY(!program.Manager().InitCommunicationInProgress());
        const std::string ini = program.Config().IniFilePath();
        std::filesystem::remove(ini);
        program.Config().ShowExtraHints = false;
        ::raise(SIGTERM);
        // The close went through the window's own close: the settings file is written.
        QTRY_VERIFY(std::filesystem::exists(ini));
        std::stringstream saved;
        saved << std::ifstream(ini).rdbuf();
        QVERIFY2(saved.str().find("ShowExtraHints=0") != std::string::npos, saved.str().c_str());
    }
};

TESK_QTEST_MAIN(ProgramCloseTest)
} // namespace ProgramClose_qtest
#include "ProgramClose_qtest.moc"
