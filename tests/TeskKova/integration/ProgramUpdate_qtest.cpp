// The whole program against the simulated controller while its firmware is updated: the edition
// the controller brings limits the catalogues and refuses update files older than it allows, and
// while the firmware is flashed Connect, the port menu and Off-line are disabled and refuse.
#include <QtTest>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <filesystem>

#include "Application/core/Config.h"
#include "Application/core/Controller.h"
#include "Application/core/ProgramLogic.h"
#include "Application/ui/QtController.h"
#include "BootRig.h"
#include "Bootloader/ModuleBootloader.h"
#include "Device/Manager.h"
#include "MainWindow.h"
#include "Pages/PageDeviceUpdate.h"
#include "Program.h"
#include "QTestMain.h"
#include "SimulatedProgram.h"
#include "Simulator/SimBootloader.h"
#include "Simulator/SimTesk.h"
#include "TestFolder.h"

namespace ProgramUpdate_qtest {

using namespace tesk;

namespace {

// Answers the update's questions as a user who updates without saving the settings first.
class BoxAnswerer : public QObject {
public:
    BoxAnswerer() {
        timer.setInterval(20);
        connect(&timer, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            texts << box->text();
            const bool saveQuestion = box->text().contains("Save current settings to file?");
            const auto button = [box](const QString& caption) -> QAbstractButton* {
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == caption) return b;
                return nullptr;
            };
            if (QAbstractButton* b = button(saveQuestion ? "&No" : "&Yes")) return b->click();
            if (QAbstractButton* ok = button("OK")) return ok->click();
            box->reject();
        });
        timer.start();
    }
    QTimer timer;
    QStringList texts;
};

// The simulated controller's bootloader takes application images of that size.
size_t TakesImagesOf(SimulatorOnPty& line, size_t imageSize) {
    line.simulator.Locked([&](sim::Simulator& s) { s.Controller().bootloader->applicationSize = imageSize; });
    return imageSize;
}

} // namespace

class ProgramUpdateTest : public QObject {
    Q_OBJECT

    std::filesystem::path root;

private slots:
    void initTestCase() { root = NewProgramTestFolder("tesk-program-update-"); }
    void cleanupTestCase() { std::filesystem::remove_all(root); }

    void theEditionRefusesOldFilesAndTheLineIsLeftAloneWhileFlashing() {
        SimulatorOnPty line(root);
        const size_t imageSize = TakesImagesOf(line, 1500 * kUpdateRecordSize);
        TProgram program(line.ProgramArgs());
        program.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&program.Window()));
        QTRY_VERIFY_WITH_TIMEOUT(program.Manager().DeviceCompatible(), 30000);
        TFormMainTeskKova& window = program.Window();

        // The simulated controller is of the build's own edition: 28 injectors, its order.
        auto* injectors = window.findChild<QComboBox*>("CmBConfGasInjectors");
        QVERIFY(injectors);
        QTRY_COMPARE(injectors->count(), 28);
        QCOMPARE(injectors->itemData(0).toInt(), 43);

        // Its update files must carry at least "4.0E r3".
        const auto dir = root / "files";
        std::filesystem::create_directories(dir);
        WriteBytes(dir / "old.uqa", MakeUpdateFile(imageSize, {.release = 'D', .revision = 9}));
        WriteBytes(dir / "new.uqa", MakeUpdateFile(imageSize, {.release = 'E', .revision = 3}));
        auto* page = window.findChild<TPageDeviceUpdate*>("PageDeviceUpdate");
        QVERIFY(page);
        program.Actions().Action("ActUpdateDevice")->trigger();
        QCOMPARE(window.ActivePage(), std::string("PageDeviceUpdate"));
        auto* files = window.findChild<QTableWidget*>("StGFileInfo");
        QVERIFY(files);
        const auto listed = [files] {
            QStringList firmware;
            for (int r = 0; r < files->rowCount(); ++r)
                if (files->item(r, 2)) firmware << files->item(r, 2)->text();
            return firmware;
        };
        page->AddUpdateFile((dir / "old.uqa").string());
        QVERIFY(!listed().contains("4.0D r9"));
        page->AddUpdateFile((dir / "new.uqa").string());
        QVERIFY(listed().contains("4.0E r3"));

        BoxAnswerer answers;
        // At the line's speed from the first record: unpaced, the whole image is in within a second
        // or two, which a loaded machine can let pass before the slow line below is set.
        line.pty.SetPacing(true);
        window.findChild<QPushButton*>("BtBUpdateFirmware")->click();
        TModuleBootloader& boot = program.Logic().Setup().Bootloader();
        QVERIFY2(boot.UpdateInProgress(), qPrintable(answers.texts.join(" / ")));
        // A slower line keeps the flashing going while the connection commands are looked at.
        line.pty.SetPacing(true, 1200);
        QAction* connectAction = program.Actions().Action("ActDeviceConnect");
        QAction* portAction = program.Actions().Action("ActDevicePort");
        QAction* offLineAction = program.Actions().Action("ActDeviceOffLine");
        QTRY_VERIFY(!connectAction->isEnabled());
        QVERIFY(!portAction->isEnabled());
        QVERIFY(!offLineAction->isEnabled());

        // A key or a menu that reaches the commands anyway changes nothing.
        TController& controller = program.Controller();
        controller.Execute("ActDeviceConnect");
        controller.Actions().SetChecked("ActDeviceOffLine", true);
        controller.Execute("ActDeviceOffLine");
        QVERIFY(!controller.Actions().Checked("ActDeviceOffLine"));
        controller.ActDeviceChangePortExecute(static_cast<uint8_t>(program.Config().ComPortNumber + 1));
        QVERIFY(!program.Manager().OffLineMode());
        QVERIFY(boot.UpdateInProgress());
        QVERIFY(program.Manager().BootloaderMode());

        line.pty.SetPacing(false);
        QTRY_VERIFY_WITH_TIMEOUT(!boot.UpdateInProgress(), 60000);
        QCOMPARE(line.simulator.Locked([](sim::Simulator& s) { return s.Controller().bootloader->image.size(); }),
                 imageSize);
        QTRY_VERIFY_WITH_TIMEOUT(program.Manager().DeviceCompatible(), 30000);
        QVERIFY(answers.texts.contains("Update finished successfully."));
        QTRY_VERIFY(connectAction->isEnabled());
        QVERIFY(portAction->isEnabled());
        line.pty.Stop();
    }

    // Cancelled a few records in: the device stays in its bootloader and so does the program,
    // open and answering; the language and window size chosen then are kept at the exit.
    void aCancelledUpdateLeavesTheProgramOpenInBootloaderMode() {
        SimulatorOnPty line(root);
        const size_t imageSize = TakesImagesOf(line, 1500 * kUpdateRecordSize);
        const auto dir = root / "cancel";
        std::filesystem::create_directories(dir);
        WriteBytes(dir / "new.uqa", MakeUpdateFile(imageSize, {.release = 'E', .revision = 3}));
        {
            TProgram program(line.ProgramArgs());
            program.Show();
            QVERIFY(QTest::qWaitForWindowExposed(&program.Window()));
            QTRY_VERIFY_WITH_TIMEOUT(program.Manager().DeviceCompatible(), 30000);
            TFormMainTeskKova& window = program.Window();
            program.Actions().Action("ActUpdateDevice")->trigger();
            auto* page = window.findChild<TPageDeviceUpdate*>("PageDeviceUpdate");
            QVERIFY(page);
            page->AddUpdateFile((dir / "new.uqa").string());

            BoxAnswerer answers;
            line.pty.SetPacing(true, 9600);
            window.findChild<QPushButton*>("BtBUpdateFirmware")->click();
            TModuleBootloader& boot = program.Logic().Setup().Bootloader();
            QVERIFY2(boot.UpdateInProgress(), qPrintable(answers.texts.join(" / ")));
            QTRY_VERIFY_WITH_TIMEOUT(boot.UpdateStep() >= 30, 30000);
            window.findChild<QPushButton*>("BtBUpdateCancel")->click();
            QTRY_VERIFY_WITH_TIMEOUT(answers.texts.contains("Update cancelled"), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(!boot.UpdateInProgress(), 10000);
            QVERIFY(line.simulator.Locked([](sim::Simulator& s) { return s.Controller().inBootloader; }));
            QTRY_VERIFY_WITH_TIMEOUT(program.Manager().BootloaderMode(), 10000);
            QTest::qWait(500);
            QVERIFY(window.isVisible());
            QVERIFY(program.Manager().BootloaderMode());

            program.Controller().Execute("ActLanguageItalian");
            window.resize(1000, 680);
            QTRY_COMPARE(window.size(), QSize(1000, 680));
            QVERIFY(window.close());
        }
        TProgram again(line.ProgramArgs());
        QCOMPARE(again.Config().Language, std::string("it"));
        QCOMPARE(QSize(again.Config().WindowWidth, again.Config().WindowHeight), QSize(1000, 680));
        line.pty.Stop();
    }
};

TESK_QTEST_MAIN(ProgramUpdateTest)
} // namespace ProgramUpdate_qtest
#include "ProgramUpdate_qtest.moc"
