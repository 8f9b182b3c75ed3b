// Closing the program's window goes through the controller's close check: a settings write still
// queued for the device keeps the window open, and once it is gone the window closes.
#include <QtTest>

#include <filesystem>

#include "Application/core/Controller.h"
#include "Device/Manager.h"
#include "MainWindow.h"
#include "Model/BaseSettings.h"
#include "Program.h"
#include "TestFolder.h"

using namespace tesk;

class ProgramCloseTest : public QObject {
    Q_OBJECT

    std::filesystem::path root;

    struct Target : IBaseSettings {
        ~Target() override { WithdrawPendingWrites(); }
        void WriteSettings() override {}
    };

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
        Target target;
        program.Manager().SetOffLineMode(false);
        program.Manager().AddPendingSettingsWrite(&target, 0);
        QVERIFY(!program.Window().close());
        target.WithdrawPendingWrites();
        QVERIFY(!program.Manager().PendingSettingsWrite());
        QVERIFY(program.Window().close());
    }
};

QTEST_MAIN(ProgramCloseTest)
#include "ProgramClose_qtest.moc"
